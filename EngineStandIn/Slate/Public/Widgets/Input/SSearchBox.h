// SSearchBox: an editable text box for searching, with the hint "Search" unless another is given. Its
// change notifications are not delayed while typing (the stand-in sends them as typed).
#pragma once

#include "CoreMinimal.h"
#include "Widgets/Input/SEditableTextBox.h"

class SLATE_API SSearchBox : public SEditableTextBox
{
public:
	enum SearchDirection
	{
		Previous,
		Next,
	};
	DECLARE_DELEGATE_OneParam(FOnSearch, SearchDirection);

	SLATE_BEGIN_ARGS(SSearchBox)
		: _Style(&FSearchBoxStyle::GetDefault())
		, _HintText(NSLOCTEXT("SearchBox", "HelpHint", "Search"))
		, _InitialText()
		, _SelectAllTextWhenFocused(true)
		, _MinDesiredWidth(0.0f)
		, _DelayChangeNotificationsWhileTyping(false)
		{}
		SLATE_STYLE_ARGUMENT(FSearchBoxStyle, Style)
		SLATE_ATTRIBUTE(FText, HintText)
		SLATE_ATTRIBUTE(FText, InitialText)
		SLATE_EVENT(FOnTextChanged, OnTextChanged)
		SLATE_EVENT(FOnTextCommitted, OnTextCommitted)
		SLATE_EVENT(FOnKeyDown, OnKeyDownHandler)
		SLATE_EVENT(FOnSearch, OnSearch)
		SLATE_ATTRIBUTE(bool, SelectAllTextWhenFocused)
		SLATE_ATTRIBUTE(float, MinDesiredWidth)
		SLATE_ATTRIBUTE(bool, DelayChangeNotificationsWhileTyping)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
};
