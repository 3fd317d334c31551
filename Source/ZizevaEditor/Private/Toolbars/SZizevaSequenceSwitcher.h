// The sequence switcher: a search popup of the level editor that lists the project's linked level sequences
// and, while the user types a search, the scenes of those sequences that match it. Picking a row opens its
// sequence in Sequencer; a scene row then moves the playhead to the scene's marker. Scene lists come from the
// service (GetLinkState) into one scene cache per editor process, which outlives the popups. Game thread only.
#pragma once

#include "CoreMinimal.h"
#include "Containers/ArrayView.h"
#include "Delegates/Delegate.h"
#include "Input/Reply.h"
#include "Types/WidgetActiveTimerDelegate.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/Views/SListView.h"
#include "Link/ZizevaSequenceIndex.h"

class ITableRow;
class SSearchBox;
class STableViewBase;
struct FZizevaProjectsV1Scene;

/** One scene of a linked sequence that is bound to a marker. */
struct FZizevaSwitcherScene
{
	/** The marker the scene is bound to. */
	FString MarkerId;
	/** The scene's name; may be empty. */
	FString Name;
	/** 1-based place among all scenes of the sequence in position order, unbound scenes counted. */
	int32 Number = 0;
	/** Start of the scene's marker in seconds; negative when unknown. */
	double StartSeconds = -1.0;
	/** Length of the scene in seconds; negative when unknown. */
	double LengthSeconds = -1.0;
};

/** One row of the switcher's list: a linked sequence, or one of its scenes right below it. */
struct FZizevaSwitcherRow
{
	bool bIsScene = false;
	/** The sequence's entry; scene rows carry their sequence's entry too. */
	FZizevaSequenceIndexEntry Sequence;
	/** The scene of a scene row; default on sequence rows. */
	FZizevaSwitcherScene Scene;
	/** Scenes in the sequence's loaded list, on a sequence row without a search; -1 otherwise or when not loaded. */
	int32 SceneCount = -1;
};

/** The scene list of one sequence as fetched from the service. */
struct FZizevaSwitcherSceneState
{
	/** A request for this sequence is in flight. */
	bool bLoading = false;
	/** Scenes holds a list the service sent. */
	bool bLoaded = false;
	TArray<FZizevaSwitcherScene> Scenes;
	/** What the last failed fetch said; empty after a success. */
	FString Error;
};

/** The scene lists of every linked sequence fetched in this editor process, for the signed-in user. */
class FZizevaSwitcherSceneCache
{
public:
	/** The process-wide cache, made on first use. */
	static FZizevaSwitcherSceneCache& Get();

	/** The user whose lists are held. */
	FString Owner;
	/** By scene key ("<project id>|<sequence GUID>", letter case ignored). */
	TMap<FString, FZizevaSwitcherSceneState> States;
	/** A reply from the service was stored. */
	FSimpleMulticastDelegate OnChanged;
};

class SZizevaSequenceSwitcher : public SCompoundWidget
{
public:
	using FRowPtr = TSharedPtr<FZizevaSwitcherRow>;

	SLATE_BEGIN_ARGS(SZizevaSequenceSwitcher) {}
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);
	virtual ~SZizevaSequenceSwitcher() override;

	/** Pushes a new switcher as a menu at the mouse cursor over the root window; nothing without one. */
	static void OpenPopup();
	/** Opens the row's sequence and, for a scene row, moves the playhead to its marker once Sequencer shows it. */
	static void OpenRow(const FZizevaSwitcherRow& Row);

	// Rows and search.

	/**
	 * The rows for the entries, the loaded scene lists (by scene key) and the search text: one sequence row
	 * per entry without a search; with one, the sequences whose own fields match, and the scenes that a word
	 * names and whose fields together with their sequence's match every word, below their sequence.
	 */
	static TArray<FZizevaSwitcherRow> BuildRows(TArrayView<const FZizevaSequenceIndexEntry> InEntries,
		const TMap<FString, TArray<FZizevaSwitcherScene>>& ScenesByKey, const FString& InSearchText);
	static FString SceneKey(const FZizevaSequenceIndexEntry& Entry);
	/** Asset name, project name (the id without one) and level name. */
	static TArray<FString> SequenceSearchFields(const FZizevaSequenceIndexEntry& Entry);
	/** Scene label and name. */
	static TArray<FString> SceneSearchFields(const FZizevaSwitcherScene& Scene);
	/** The asset name of the entry's object path. */
	static FString SequenceName(const FZizevaSequenceIndexEntry& Entry);
	/** The short name of the entry's level; empty without a level. */
	static FString LevelName(const FZizevaSequenceIndexEntry& Entry);
	/** Same kind, same asset, same marker (letter case ignored). */
	static bool IsSameRow(const FZizevaSwitcherRow& A, const FZizevaSwitcherRow& B);
	/** The editor's session holds tokens. */
	static bool IsSignedIn();

	/** "Scene 1,234" (the number grouped as the culture does). */
	static FText SceneLabel(const FZizevaSwitcherScene& Scene);
	/** "Scene 3 · Chase", or the label alone without a name. */
	static FText SceneTitle(const FZizevaSwitcherScene& Scene);
	/** "mm:ss" below an hour, else "h:mm:ss"; whole seconds, a millisecond's margin up. */
	static FText FormatTime(double Seconds);

	/** Rebuilds the rows from the entries, the cached scene lists and the search text, keeping the selected row. */
	void Refilter();
	FText EmptyListText() const;

	// Scenes.

	/** Asks the service for the scenes of every entry that has both ids and no request in flight; signed in only. */
	static void FetchScenes(TArrayView<const FZizevaSequenceIndexEntry> InEntries);
	/** The bound scenes of a reply in position order, with their numbers and times. */
	static TArray<FZizevaSwitcherScene> BuildScenes(TArrayView<const FZizevaProjectsV1Scene> Scenes);

	TSharedRef<ITableRow> MakeRowWidget(FRowPtr Row, const TSharedRef<STableViewBase>& OwnerTable);
	static TSharedRef<SWidget> MakeSceneRowContent(const FZizevaSwitcherRow& Row);
	static TSharedRef<SWidget> MakeSequenceRowContent(const FZizevaSwitcherRow& Row);
	static TSharedRef<SWidget> RowIcon(const FName& BrushName);
	/** "Trailer · Forest": the project, and the level when there is one. */
	static FText SequenceSubtitle(const FZizevaSequenceIndexEntry& Entry);
	/** The entry is the sequence the editor has linked now. */
	static bool IsOpenNow(const FZizevaSequenceIndexEntry& Entry);
	/** "Loading scenes…", "Scenes unavailable" or empty. */
	FText ScenesStatusText() const;
	/** The sign-in hint, or the error of the first sequence whose scenes never loaded. */
	FText ScenesSignInTip() const;

	// Popup.

	/** Moves the selection by Delta rows without wrapping; the first row when nothing is selected. */
	void MoveSelection(int32 Delta);
	/** Closes the popup, then opens a copy of the row; nothing for a null row. */
	void ActivateRow(FRowPtr Row);
	/** Closes the menu that holds the switcher. */
	void Dismiss();
	/** "{shown sequences} of {linked sequences}". */
	FText CountText() const;

	const TArray<FZizevaSequenceIndexEntry>& GetEntries() const { return Entries; }
	const TArray<FRowPtr>& GetRows() const { return Rows; }
	TSharedPtr<SListView<FRowPtr>> GetListView() const { return ListView; }
	TSharedPtr<SSearchBox> GetSearchBox() const { return SearchBox; }

private:
	void OnSearchTextChanged(const FText& NewText);
	FReply OnSearchKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent);
	EActiveTimerReturnType FocusSearchBox(double InCurrentTime, float InDeltaTime);

	TArray<FZizevaSequenceIndexEntry> Entries;
	FString SearchText;
	TArray<FRowPtr> Rows;
	TSharedPtr<SSearchBox> SearchBox;
	TSharedPtr<SListView<FRowPtr>> ListView;
	FDelegateHandle SceneCacheHandle;
};
