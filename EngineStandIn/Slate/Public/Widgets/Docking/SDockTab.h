// SDockTab: a tab of the editor's docking system with a label and content. Closing it (RequestCloseTab)
// runs OnTabClosed and takes it out of its tab manager.
#pragma once

#include "CoreMinimal.h"
#include "Styling/SlateBrush.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

class FTabManager;

enum ETabRole : uint8
{
	MajorTab,
	PanelTab,
	NomadTab,
	DocumentTab,
	NumRoles,
};

class SLATE_API SDockTab : public SCompoundWidget
{
public:
	DECLARE_DELEGATE_OneParam(FOnTabClosedCallback, TSharedRef<SDockTab>);
	DECLARE_DELEGATE_RetVal(bool, FCanCloseTab);
	DECLARE_DELEGATE_OneParam(FOnTabActivatedCallback, TSharedRef<SDockTab>);

	SLATE_BEGIN_ARGS(SDockTab)
		: _Content()
		, _TabRole(ETabRole::PanelTab)
		, _Label()
		, _ShouldAutosize(false)
		{}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_ARGUMENT(ETabRole, TabRole)
		SLATE_ATTRIBUTE(FText, Label)
		SLATE_ARGUMENT(bool, ShouldAutosize)
		SLATE_EVENT(FOnTabClosedCallback, OnTabClosed)
		SLATE_EVENT(FCanCloseTab, OnCanCloseTab)
		SLATE_ATTRIBUTE(FText, ToolTipText)
	SLATE_END_ARGS()

	SDockTab();
	void Construct(const FArguments& InArgs);

	void SetContent(TSharedRef<SWidget> InContent) { ChildSlot.AttachWidget(InContent); }
	TSharedRef<SWidget> GetContent() { return ChildSlot.GetWidget(); }
	FText GetTabLabel() const { return TabLabel.Get(); }
	void SetLabel(const TAttribute<FText>& InTabLabel) { TabLabel = InTabLabel; }
	ETabRole GetTabRole() const { return TabRole; }
	FName GetLayoutIdentifier() const { return LayoutIdentifier; }
	void SetOnTabClosed(const FOnTabClosedCallback& InDelegate) { OnTabClosed = InDelegate; }
	void SetCanCloseTab(const FCanCloseTab& InDelegate) { OnCanCloseTab = InDelegate; }

	/** Closes the tab unless its can-close test refuses: OnTabClosed runs and the tab leaves its manager.
	 *  Returns whether it closed. */
	bool RequestCloseTab();
	bool IsForeground() const { return !bClosed; }
	void ActivateInParent(uint8 InActivationCause) { ++ActivationCount; }
	void DrawAttention() { ++ActivationCount; }
	bool IsClosed() const { return bClosed; }
	/** How often the tab was brought to the front. */
	int32 GetActivationCount() const { return ActivationCount; }

	/** Set by the tab manager that spawned the tab. */
	void SetLayoutIdentifier(FName InId) { LayoutIdentifier = InId; }

private:
	TAttribute<FText> TabLabel;
	ETabRole TabRole = ETabRole::PanelTab;
	FName LayoutIdentifier;
	FOnTabClosedCallback OnTabClosed;
	FCanCloseTab OnCanCloseTab;
	int32 ActivationCount = 0;
	bool bClosed = false;
};
