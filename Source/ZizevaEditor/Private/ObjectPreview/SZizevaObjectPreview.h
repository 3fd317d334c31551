// The "Zizeva Object Ids" panel: renders the object ids of the frame at the Sequencer playhead through the
// frame capture, shows the picture with its id overlay, lists the frame's objects in a filtered, sorted tree
// and carries selections and id choices between the tab and the level. Its view choices live in the
// per-project editor settings. Everything runs on the game thread; callables handed to widgets, menus,
// timers and the capture hold the panel weakly.
#pragma once

#include "CoreMinimal.h"
#include "EditorUndoClient.h"
#include "Framework/SlateDelegates.h"
#include "GenericPlatform/GenericApplication.h"
#include "Math/IntRect.h"
#include "Textures/SlateIcon.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/Views/SHeaderRow.h"
#include "Widgets/Views/STableRow.h"
#include "Capture/ZizevaCaptureTypes.h"
#include "ObjectPreview/ZizevaObjectPreview.h"

class AActor;
class FSpawnTabArgs;
class IMenu;
class ISequencer;
class ITableRow;
class SDockTab;
class SSearchBox;
class STableViewBase;
class SZizevaDepthRange;
class SZizevaIdFrame;
class UObject;
enum class ERGBFormat : int8;
struct FPropertyChangedEvent;
struct FZizevaEditorServices;
template <typename ItemType> class STreeView;

class SZizevaObjectPreview : public SCompoundWidget, public FEditorUndoClient
{
public:
	/** One row of the object tree: an object of the frame, or one actor of a group object. */
	struct FItem
	{
		/** Index of the object in Objects; a member row carries its object row's index. */
		int32 Index = INDEX_NONE;
		/** A copy of the object's record; defaults in member rows. */
		FZizevaPreviewObject Object;
		/** Object path of a member row's actor; empty in object rows. */
		FString MemberName;
		/** Text of the Object column. */
		FString Label;
		/** Labels of a group object's member rows, in member order. */
		TArray<FString> MemberLabels;
		/** What decided the object's id; empty in member rows. */
		FText DecidedBy;
		FSlateIcon Icon;
		/** 0 none, 1 some, 2 all of the row's actors are selected in the level. */
		uint8 InLevel = 0;
		TArray<TSharedPtr<FItem>> Children;
		TWeakPtr<FItem> Parent;
	};
	using FItemPtr = TSharedPtr<FItem>;

	SLATE_BEGIN_ARGS(SZizevaObjectPreview) {}
	SLATE_END_ARGS()

	SZizevaObjectPreview();
	virtual ~SZizevaObjectPreview() override;

	void Construct(const FArguments& InArgs);

	// SWidget
	virtual FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override;
	virtual bool SupportsKeyboardFocus() const override { return true; }

	// FEditorUndoClient
	virtual void PostUndo(bool bSuccess) override;
	virtual void PostRedo(bool bSuccess) override;

	/** The editor services, and the Sequencer to render from when one is given. */
	void SetServices(const TSharedPtr<FZizevaEditorServices>& InServices, const TSharedPtr<ISequencer>& InSequencer);
	/** Removes every registration, cancels a render in flight and closes the panel for good. */
	void Detach();

	// Rendering at the playhead.

	/** Renders the frame at the playhead, or marks one more render while one runs. */
	void RefreshAtPlayhead();
	/** The playhead in the focused sequence's display rate. */
	static int32 PlayheadDisplayFrame(const TSharedPtr<ISequencer>& Sequencer);
	/** The Sequencer to render from: the cached one while it has a sequence open, else the editor's. */
	TSharedPtr<ISequencer> GetSequencer();
	/** Renders once on the next tick, when a Sequencer with a sequence is found and nothing blocks it. */
	void ScheduleFirstRefresh();
	/** Renders again after the delay (seconds) when a picture or a problem is on show. */
	void ScheduleRefresh(double DelaySeconds);
	void StartFollowTimer();
	/** The intake of a capture result of the request with that serial. */
	void OnCaptureDone(int32 Serial, bool bOk, const FZizevaCapturePayload& Result, const FString& CameraName, const FString& Error);
	/** Decodes a PNG or JPEG into 8-bit pixels of the format; false when it does not hold width x height of them. */
	static bool DecodeFrame(const TArray<uint8>* Encoded, ERGBFormat Format, TArray<uint8>& OutPixels, FIntPoint& OutSize);
	/** Drops the shown result and shows the text in its place. */
	void ShowProblem(const FText& Text);
	/** The label where the id frame has no picture. */
	FText GetPlaceholderText() const;
	/** The toolbar's status line. */
	FText GetStatusText() const;

	// Rows.

	/** The tree's items, keys and object colours of the frame's objects. */
	void RebuildItems();
	/** Forgets the shown result (the selected keys and the texts stay). */
	void ClearResult();
	/** Gives up the render in flight; its completion is ignored. */
	void CancelCapture();
	void ClearSelection();
	/** Filters, counts and sorts the rows into the tree's items. */
	void ApplyFilters();
	/** Replaces (neither flag), adds to (bAdd) or removes from (bDeselect) the tree's selection. */
	void SetSelection(TArrayView<const FItemPtr> Items, bool bAdd, bool bDeselect);
	TSharedRef<ITableRow> OnGenerateRow(FItemPtr Item, const TSharedRef<STableViewBase>& OwnerTable);
	void GetChildRows(FItemPtr Item, TArray<FItemPtr>& OutChildren);
	/** "r:" and the object's path, or "m:" and the member's path. */
	static FString RowKey(const FItem& Item);
	/** The shown object row of a 1-based object number, else null. */
	FItemPtr RowForObjectNumber(int32 ObjectNumber) const;
	static FText RowProblemText(const FZizevaPreviewObject& Object);

	// Header, columns and the depth filter.

	void OnHiddenColumnsChanged();
	void OnColumnSort(EColumnSortPriority::Type Priority, const FName& ColumnId, EColumnSortMode::Type NewMode);
	EColumnSortMode::Type GetColumnSortMode(FName ColumnId) const;
	void OnRowExpansionChanged(FItemPtr Item, bool bExpanded);
	void OnDepthRangeChanged(float Lo, float Hi, bool bCommit);
	bool IsDepthBandActive(int32 Band) const;
	void SelectDepthBand(int32 Band);

	// Persisted view choices.

	void LoadSettings();
	void SaveSettings() const;

	// Overlay.

	void UpdateHighlights();
	void UpdateOverlay();

	// Level selection.

	/** Object paths of the actors selected in the level. */
	TSet<FString> GetLevelSelectionPaths() const;
	/** Marks each row by how many of its actors the paths hold; true when a row gained or lost its mark. */
	bool MarkLevelSelection(const TSet<FString>& Paths);
	void OnTreeSelectionChanged();

	void OnLevelSelectionChanged(UObject* Selection);
	void OnLevelSelectNone();
	/** The unique live actors of the selected rows. */
	TArray<AActor*> GetSelectedRowActors() const;
	/** The distinct actor paths of the selected rows. */
	int32 CountSelectedActors() const;
	/** Replaces the level selection with the actors of the selected rows; reports what the level refused. */
	void SelectRowsInLevel();
	/** Replaces the tab's selection with the rows of the actors selected in the level. */
	void SelectRowsFromLevel();

	// The id frame.

	FText GetHoverText() const;
	void OnFrameHover(TOptional<FIntPoint> Pixel);
	void OnFrameClick(TOptional<FIntPoint> Pixel, const FModifierKeysState& Modifiers);
	void OnFrameAltClick(TOptional<FIntPoint> Pixel);
	void OnFrameBoxSelect(const FIntRect& Box, const FModifierKeysState& Modifiers, bool bCommit);
	TSharedPtr<SWidget> OnFrameContextMenu(TOptional<FIntPoint> Pixel);
	void FrameSelection();
	/** The object number at a picture pixel; 0 for none. */
	uint16 RowNumberAt(TOptional<FIntPoint> Pixel) const;

	// Toolbar, menus and tag actions.

	TSharedRef<SWidget> MakeReasonsMenu();
	TSharedRef<SWidget> MakeObjectIdMenu();
	TSharedPtr<SWidget> OnTreeContextMenu();
	/** The opacity box's text: the value rounded to a whole number, then " %". */
	static FText OpacityDisplayText(float Value);
	FText SelectedCountText() const;
	/** Writes the choice on the actors of the selected rows in one undo step, then renders again. */
	void ApplyChoiceToSelection(EZizevaIdChoice Choice);
	/** Opens the group-name prompt at the anchor, or at the cursor without one. */
	void PromptGroupName(TSharedPtr<SWidget> Anchor);
	/** Groups the actors of the selected rows under the trimmed name, then renders again. */
	void ApplyGroupName(const FString& Name);

	// Bound getters.

	FText BandTooltip(int32 Band) const;
	bool HasValidDepthRange() const { return FrameDepthNear > 0.f && FrameDepthNear < FrameDepthFar; }
	/** The depth band's handles in units, (0, 1) without a valid frame range. */
	FVector2D GetDepthRangeValue() const;
	FText StatusChipLabel(EZizevaIdStatus Status) const;
	FText ReasonFilterLabel() const;
	/** Room under the list for the selection bar while rows are selected. */
	FMargin GetListPadding() const;
	/** The id frame shows a picture. */
	bool HasPicture() const;

	/** The column ids in column order; SortColumn indexes it. */
	static TArrayView<const FName> GetColumnIds();
	/** The config section of the panel's saved view choices. */
	static const TCHAR* SettingsSection;

	// Saved view choices.
	uint8 SortColumn = uint8(EZizevaPreviewColumn::OnScreen);
	bool bSortDescending = true;
	EZizevaIdOverlay OverlayMode = EZizevaIdOverlay::Tint;
	float Opacity = 0.6f;
	bool bFollowPlayhead = false;
	float FrameSplit = 0.55f;
	TArray<FName> HiddenColumns;
	bool bIsolate = false;

	/** The list filter; every panel starts unfiltered. */
	FZizevaPreviewFilter Filter;

	// Render state.
	TWeakPtr<FZizevaEditorServices> Services;
	TWeakPtr<ISequencer> CachedSequencer;
	FString CaptureAspect;
	int32 PendingJobId = 0;
	int32 RenderSerial = 0;
	bool bRendering = false;
	bool bRenderAgain = false;
	bool bClosed = false;
	double RenderStartTime = 0.0;
	FText ProblemText;
	FText EmptyText;
	TOptional<int32> PlayheadFrame;
	double RefreshDeadline = 0.0;
	bool bFollowTimerActive = false;
	TOptional<int32> FollowFrame;
	double FollowFrameSince = 0.0;

	// The shown result.
	TOptional<int32> ResultFrame;
	FString ResultCamera;
	TOptional<double> RenderSeconds;
	TArray<FColor> FramePixels;
	FIntPoint FrameSize = FIntPoint(0, 0);
	TArray<uint8> IdPixels;
	TArray<uint16> ObjectMap;
	TArray<float> DepthPixels;
	TArray<int32> ObjectPixelCounts;
	float SharedIdShare = 0.f;
	TOptional<float> UnclaimedShare;
	float FrameDepthNear = 0.f;
	float FrameDepthFar = 0.f;
	TArray<float> DepthHistogram;
	TArray<FVector2f> DepthBands;
	TArray<FZizevaPreviewObject> Objects;
	FZizevaPreviewCounts FrameCounts;
	FZizevaPreviewFooter FooterTexts;
	TArray<uint8> Highlights;
	TArray<FColor> ObjectColors;
	TArray<FColor> OverlayPixels;
	int32 HoveredObject = 0;
	TOptional<FIntPoint> HoveredPixel;
	TArray<int32> BoxObjects;

	// Rows.
	TArray<FItemPtr> Rows;
	TArray<FItemPtr> FilteredRows;
	TArray<uint8> RowShown;
	TMap<FString, FItemPtr> ItemsByKey;
	int32 MatchCount = 0;
	int32 OwnCount = 0;
	int32 SharedCount = 0;
	int32 NeverCount = 0;
	int32 LackingCount = 0;
	TSet<FString> ExpandedKeys;

	// Selection.
	bool bSettingSelection = false;
	bool bSyncingSelection = false;
	bool bHasLevelSelection = false;
	TArray<FString> SelectedKeys;
	TWeakPtr<IMenu> GroupPromptMenu;

	// Editor hooks.
	FDelegateHandle SelectionChangedHandle;
	FDelegateHandle SelectNoneHandle;
	FDelegateHandle SettingsChangedHandle;

	// Widgets.
	TSharedPtr<SZizevaIdFrame> IdFrame;
	TSharedPtr<SZizevaDepthRange> DepthRange;
	TSharedPtr<STreeView<FItemPtr>> TreeView;
	TSharedPtr<SHeaderRow> HeaderRow;
	TSharedPtr<SSearchBox> SearchBox;
	TSharedPtr<SWidget> GroupButton;
	TSharedPtr<SWidget> SelectionBar;

private:
	// Layout pieces.
	TSharedRef<SWidget> MakeToolbar();
	TSharedRef<SWidget> MakeFilterBar();
	TSharedRef<SWidget> MakeDepthRow();
	TSharedRef<SWidget> MakeFrameHeader();
	TSharedRef<SWidget> MakeFooter();
	TSharedRef<SWidget> MakeSelectionBar();
	TSharedRef<SHeaderRow> MakeHeaderRow();
	TSharedRef<SWidget> MakeBandButton(int32 Band, FText Label);
	/** The DepthBands entry of a band, or INDEX_NONE when the frame has no such band. */
	int32 BandEntry(int32 Band) const;
	TSharedRef<SWidget> MakeBarButton(const FSlateBrush* Icon, FText Label, FText Tip, FOnClicked OnClicked);
	static TSharedRef<SWidget> MakeBarSeparator();
	/** Keyboard focus is in the search box or in an editable text. */
	bool IsTyping() const;

	// Timers and editor events.
	EActiveTimerReturnType OnFollowTimer(double CurrentTime, float DeltaTime);
	void OnProjectSettingChanged(UObject* Settings, FPropertyChangedEvent& Event);

public:
	/** The label of a member path whose actor is not loaded: the text after its last ".". */
	static FString ShortNameFromPath(const FString& Path);
};

/** One row of the object tree. */
class SZizevaObjectRow : public SMultiColumnTableRow<SZizevaObjectPreview::FItemPtr>
{
public:
	SLATE_BEGIN_ARGS(SZizevaObjectRow) {}
		SLATE_ARGUMENT(SZizevaObjectPreview::FItemPtr, Item)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs, const TSharedRef<STableViewBase>& OwnerTable);

	virtual void ConstructChildren(ETableViewMode::Type InOwnerTableMode, const TAttribute<FMargin>& InPadding, const TSharedRef<SWidget>& InContent) override;
	virtual TSharedRef<SWidget> GenerateWidgetForColumn(const FName& ColumnName) override;

	SZizevaObjectPreview::FItemPtr Item;

private:
	TSharedRef<SWidget> MakeObjectCell(const FSlateColor& Color);
	TSharedRef<SWidget> MakeIdCell(const FSlateColor& Color);
	TSharedRef<SWidget> MakeTextCell(const FName& ColumnName, const FSlateColor& Color);
	FSlateColor RowColor() const;
};

namespace ZizevaObjectPreview
{
	/** The id of the nomad tab. */
	extern const FName ObjectIdsTabId;

	/** Registers the tab's spawner in the level editor's category of the window menu. */
	void RegisterTab();
	TSharedRef<SDockTab> SpawnTab(const FSpawnTabArgs& Args);
	/** Opens (or brings forward) the tab and hands its panel the services and the Sequencer. */
	void OpenTab(const TSharedPtr<FZizevaEditorServices>& Services, const TSharedPtr<ISequencer>& Sequencer);
	/** OpenTab, then a render at the playhead. */
	void OpenTabAndRefresh(const TSharedPtr<FZizevaEditorServices>& Services, const TSharedPtr<ISequencer>& Sequencer);
	/** Detaches the open panel and closes its tab. */
	void CloseTab();
	void UnregisterTab();
	/** The open panel, or null. */
	TSharedPtr<SZizevaObjectPreview> GetOpenPanel();
}
