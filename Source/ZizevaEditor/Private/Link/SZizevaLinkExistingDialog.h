// "Link to Zizeva project": the user's projects (fetched page by page before the window opens, newest update
// first), a word search over their names, the sync target, and the link of the picked project once the window
// has closed through Link or a double-click.
#pragma once

#include "CoreMinimal.h"
#include "Types/SlateEnums.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/Views/SListView.h"
#include "Link/ZizevaLinkFlow.h"

class FZizevaApi;
class ITableRow;
class STableViewBase;
class SWindow;
struct FZizevaEditorServices;

/** One project of the list. */
struct FZizevaProjectRow
{
	FString Id;
	FString Name;
	FString AspectRatio;
};

class SZizevaLinkExistingDialog : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SZizevaLinkExistingDialog) {}
	SLATE_END_ARGS()

	using FRowArray = TArray<TSharedPtr<FZizevaProjectRow>>;
	/** The end of a fetch: every page arrived, the error text otherwise, and whether the service held more. */
	using FFetchDone = TFunction<void(bool bOk, const FString& Error, bool bCapped)>;

	/** Projects fetched per page, and the last page a fetch asks for. */
	static constexpr int32 PerPage = 100;
	static constexpr int32 MaxPages = 10;

	virtual ~SZizevaLinkExistingDialog() override;

	/**
	 * Fetches the projects, then opens the dialog: modally with OnShown unbound, otherwise shown at once and
	 * handed to OnShown. Nothing without a holder or with an API holder that was shut down (also while the
	 * projects are on their way); a failed fetch shows its error instead.
	 */
	static void Open(const TSharedPtr<FZizevaEditorServices>& Services, TFunction<void(const TSharedRef<SWindow>&)> OnShown);

	/** Fetches the page and, one after another, the pages after it (up to MaxPages) into Rows; Done once. A page
	 *  that answers after the API holder was shut down is the last one asked for. */
	static void RequestProjects(const TSharedPtr<FZizevaApi>& Api, int32 Page, const TSharedRef<FRowArray>& Rows, FFetchDone Done);

	/** Links as a storyboard unless the project already holds this sequence's link (then says so); nothing with
	 *  an API holder that was shut down. */
	static void LinkAsStoryboard(const TSharedPtr<FZizevaEditorServices>& Services, const FZizevaLinkRequest& Request);

	void Construct(const FArguments& InArgs, const TSharedRef<SWindow>& InWindow, const FRowArray& InRows, bool bCapped);

	/** Links the pick with the chosen target; nothing without a pick or a holder. */
	void BuildLinkRequest(const TSharedPtr<FZizevaEditorServices>& Services);

private:
	/** The fetch's end: a message box on failure, else the dialog in its window. */
	static void OpenWindow(const TWeakPtr<FZizevaEditorServices>& Services, const TSharedRef<FRowArray>& Rows, const TFunction<void(const TSharedRef<SWindow>&)>& OnShown,
		bool bOk, const FString& Error, bool bCapped);
	/** After the window has closed: a close other than Link or a double-click counts as Cancel. */
	void OnWindowClosed(const TSharedPtr<FZizevaEditorServices>& Services);

	TSharedRef<ITableRow> MakeProjectRow(TSharedPtr<FZizevaProjectRow> Item, const TSharedRef<STableViewBase>& OwnerTable);
	TSharedRef<SWidget> MakeTargetItem(TSharedPtr<FString> Option) const;
	void OnSearchChanged(const FText& Text);
	void OnProjectSelected(TSharedPtr<FZizevaProjectRow> Row, ESelectInfo::Type SelectInfo);
	void OnProjectDoubleClicked(TSharedPtr<FZizevaProjectRow> Row);
	void OnTargetChanged(TSharedPtr<FString> Option, ESelectInfo::Type SelectInfo);
	bool HasPick() const;
	FText LinkButtonTip() const;
	FText EmptyListText() const;
	FReply OnLinkClicked();
	FReply OnCancelClicked();

	TWeakPtr<SWindow> Window;
	FRowArray AllRows;
	FRowArray VisibleRows;
	TSharedPtr<SListView<TSharedPtr<FZizevaProjectRow>>> ProjectList;
	TSharedPtr<FZizevaProjectRow> Pick;
	TArray<TSharedPtr<FString>> TargetOptions;
	TSharedPtr<FString> SelectedTarget;
	/** Set by Link and by a double-click: only these closes link the pick. */
	bool bLinkClicked = false;
};
