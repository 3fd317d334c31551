// SToolTip: a tooltip showing a text (read when shown) or a content widget.
#pragma once

#include "CoreMinimal.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/IToolTip.h"
#include "Widgets/SCompoundWidget.h"

class SLATECORE_API SToolTip : public SCompoundWidget, public IToolTip
{
public:
	SLATE_BEGIN_ARGS(SToolTip) {}
		SLATE_ATTRIBUTE(FText, Text)
		SLATE_DEFAULT_SLOT(FArguments, Content)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	/** The tooltip's text, read now (empty when it shows a content widget). */
	FText GetTextTooltip() const { return TextContent.Get(); }

	virtual TSharedRef<SWidget> AsWidget() override { return AsShared(); }
	virtual TSharedRef<SWidget> GetContentWidget() override { return ChildSlot.GetWidget(); }
	virtual void SetContentWidget(const TSharedRef<SWidget>& InContentWidget) override { ChildSlot.AttachWidget(InContentWidget); }
	virtual bool IsEmpty() const override;
	virtual bool IsInteractive() const override { return false; }

private:
	TAttribute<FText> TextContent;
	bool bHasContentWidget = false;
};
