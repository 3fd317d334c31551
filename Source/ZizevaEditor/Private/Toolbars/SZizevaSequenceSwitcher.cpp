#include "Toolbars/SZizevaSequenceSwitcher.h"

#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "InputCoreTypes.h"
#include "Misc/PackageName.h"
#include "Styling/AppStyle.h"
#include "Styling/SlateColor.h"
#include "Widgets/Input/SSearchBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SSeparator.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SOverlay.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"
#include "Commands/ZizevaCommandRouter.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "ZizevaNotifications.h"
#include "Shared/ZizevaSearch.h"
#include "ZizevaSession.h"

#define LOCTEXT_NAMESPACE "ZizevaSequenceSwitcher"

namespace
{
	/** The longest time the time text writes: 99,999 hours less a second. Longer or unknown times are cut to it. */
	constexpr double MaxTimeSeconds = 359999999.0;

	constexpr float PopupWidth = 480.0f;
	constexpr float ListMaxHeight = 360.0f;
}

FZizevaSwitcherSceneCache& FZizevaSwitcherSceneCache::Get()
{
	static FZizevaSwitcherSceneCache Cache;
	return Cache;
}

// ---- Rows and search ----

FString SZizevaSequenceSwitcher::SceneKey(const FZizevaSequenceIndexEntry& Entry)
{
	return Entry.ProjectId + TEXT("|") + Entry.SequenceGuid;
}

FString SZizevaSequenceSwitcher::SequenceName(const FZizevaSequenceIndexEntry& Entry)
{
	return Entry.Path.GetAssetName();
}

FString SZizevaSequenceSwitcher::LevelName(const FZizevaSequenceIndexEntry& Entry)
{
	return Entry.Level.IsEmpty() ? FString() : FPackageName::GetShortName(Entry.Level);
}

TArray<FString> SZizevaSequenceSwitcher::SequenceSearchFields(const FZizevaSequenceIndexEntry& Entry)
{
	return {SequenceName(Entry), Entry.ProjectName.IsEmpty() ? Entry.ProjectId : Entry.ProjectName, LevelName(Entry)};
}

TArray<FString> SZizevaSequenceSwitcher::SceneSearchFields(const FZizevaSwitcherScene& Scene)
{
	return {SceneLabel(Scene).ToString(), Scene.Name};
}

TArray<FZizevaSwitcherRow> SZizevaSequenceSwitcher::BuildRows(TArrayView<const FZizevaSequenceIndexEntry> InEntries,
	const TMap<FString, TArray<FZizevaSwitcherScene>>& ScenesByKey, const FString& InSearchText)
{
	const TArray<FString> Words = ZizevaSearch::SplitWords(InSearchText);
	TArray<FZizevaSwitcherRow> Result;
	for (const FZizevaSequenceIndexEntry& Entry : InEntries)
	{
		const TArray<FZizevaSwitcherScene>* Scenes = ScenesByKey.Find(SceneKey(Entry));
		FZizevaSwitcherRow SequenceRow;
		SequenceRow.Sequence = Entry;
		if (Words.Num() == 0)
		{
			SequenceRow.SceneCount = Scenes != nullptr ? Scenes->Num() : -1;
			Result.Add(MoveTemp(SequenceRow));
			continue;
		}

		const TArray<FString> SequenceFields = SequenceSearchFields(Entry);
		TArray<FZizevaSwitcherRow> SceneRows;
		if (Scenes != nullptr)
		{
			for (const FZizevaSwitcherScene& Scene : *Scenes)
			{
				// A scene lists only when a word points at the scene itself; its sequence may answer the rest.
				const TArray<FString> SceneFields = SceneSearchFields(Scene);
				const bool bNamed = Words.ContainsByPredicate([&SceneFields](const FString& Word) { return ZizevaSearch::MatchesAnyField(Word, SceneFields); });
				if (!bNamed)
				{
					continue;
				}
				TArray<FString> Fields = SequenceFields;
				Fields.Append(SceneFields);
				if (ZizevaSearch::MatchesAllWords(Words, Fields))
				{
					FZizevaSwitcherRow& SceneRow = SceneRows.AddDefaulted_GetRef();
					SceneRow.bIsScene = true;
					SceneRow.Sequence = Entry;
					SceneRow.Scene = Scene;
				}
			}
		}

		if (SceneRows.Num() > 0 || ZizevaSearch::MatchesAllWords(Words, SequenceFields))
		{
			Result.Add(MoveTemp(SequenceRow));
			Result.Append(MoveTemp(SceneRows));
		}
	}
	return Result;
}

bool SZizevaSequenceSwitcher::IsSameRow(const FZizevaSwitcherRow& A, const FZizevaSwitcherRow& B)
{
	return A.bIsScene == B.bIsScene && A.Sequence.Path == B.Sequence.Path && A.Scene.MarkerId.Equals(B.Scene.MarkerId, ESearchCase::IgnoreCase);
}

bool SZizevaSequenceSwitcher::IsSignedIn()
{
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	return Services.IsValid() && Services->Session.IsValid() && Services->Session->HasTokens();
}

FText SZizevaSequenceSwitcher::SceneLabel(const FZizevaSwitcherScene& Scene)
{
	return FText::Format(LOCTEXT("SceneLabel", "Scene {0}"), FText::AsNumber(Scene.Number));
}

FText SZizevaSequenceSwitcher::SceneTitle(const FZizevaSwitcherScene& Scene)
{
	if (Scene.Name.IsEmpty())
	{
		return SceneLabel(Scene);
	}
	return FText::Format(LOCTEXT("SceneTitle", "{0} \u00B7 {1}"), SceneLabel(Scene), FText::FromString(Scene.Name));
}

FText SZizevaSequenceSwitcher::FormatTime(double Seconds)
{
	// The times come from the service: bound them before they become a whole number.
	const double Lifted = Seconds + 0.001;
	const double Bounded = FMath::IsNaN(Lifted) ? 0.0 : FMath::Clamp(Lifted, 0.0, MaxTimeSeconds);
	const int32 Total = static_cast<int32>(FMath::FloorToDouble(Bounded));
	const int32 Hours = Total / 3600;
	if (Hours >= 1)
	{
		return FText::FromString(FString::Printf(TEXT("%d:%02d:%02d"), Hours, (Total / 60) % 60, Total % 60));
	}
	return FText::FromString(FString::Printf(TEXT("%02d:%02d"), Total / 60, Total % 60));
}

void SZizevaSequenceSwitcher::Refilter()
{
	TMap<FString, TArray<FZizevaSwitcherScene>> ScenesByKey;
	if (IsSignedIn())
	{
		for (const TPair<FString, FZizevaSwitcherSceneState>& State : FZizevaSwitcherSceneCache::Get().States)
		{
			if (State.Value.bLoaded)
			{
				ScenesByKey.Add(State.Key, State.Value.Scenes);
			}
		}
	}

	TArray<FRowPtr> Selected;
	if (ListView.IsValid())
	{
		Selected = ListView->GetSelectedItems();
	}

	Rows.Reset();
	for (FZizevaSwitcherRow& Row : BuildRows(Entries, ScenesByKey, SearchText))
	{
		Rows.Add(MakeShared<FZizevaSwitcherRow>(MoveTemp(Row)));
	}

	if (!ListView.IsValid())
	{
		return;
	}
	FRowPtr ToSelect = Rows.Num() > 0 ? Rows[0] : FRowPtr();
	if (Selected.Num() > 0 && Selected[0].IsValid())
	{
		const FZizevaSwitcherRow& Before = *Selected[0];
		if (const FRowPtr* Same = Rows.FindByPredicate([&Before](const FRowPtr& Row) { return IsSameRow(*Row, Before); }))
		{
			ToSelect = *Same;
		}
	}
	ListView->RequestListRefresh();
	if (ToSelect.IsValid())
	{
		ListView->SetSelection(ToSelect, ESelectInfo::Direct);
		ListView->RequestScrollIntoView(ToSelect);
	}
	else
	{
		ListView->ClearSelection();
	}
}

FText SZizevaSequenceSwitcher::EmptyListText() const
{
	if (Entries.Num() == 0)
	{
		return LOCTEXT("NoLinked", "No linked sequences yet. Link one from the Zizeva menu in Sequencer.");
	}
	return LOCTEXT("NoMatch", "No sequence or scene matches the search.");
}

// ---- Popup ----

void SZizevaSequenceSwitcher::Construct(const FArguments& InArgs)
{
	Entries = ZizevaSequenceIndex::ListLinkedSequences();
	SceneCacheHandle = FZizevaSwitcherSceneCache::Get().OnChanged.AddSP(this, &SZizevaSequenceSwitcher::Refilter);

	const FSlateColor Subdued = FSlateColor::UseSubduedForeground();
	ChildSlot
	[
		SNew(SBorder)
		.BorderImage(FAppStyle::GetBrush(FName(TEXT("Menu.Background"))))
		.Padding(FMargin(4.0f))
		[
			SNew(SBox)
			.WidthOverride(PopupWidth)
			[
				SNew(SVerticalBox)
				+ SVerticalBox::Slot()
				.AutoHeight()
				.Padding(FMargin(0.0f, 0.0f, 0.0f, 4.0f))
				[
					SAssignNew(SearchBox, SSearchBox)
					.HintText(LOCTEXT("SearchHint", "Search sequences, projects, levels, scenes"))
					.OnTextChanged_Lambda([this](const FText& NewText) { OnSearchTextChanged(NewText); })
					.OnKeyDownHandler(this, &SZizevaSequenceSwitcher::OnSearchKeyDown)
				]
				+ SVerticalBox::Slot()
				.AutoHeight()
				[
					SNew(SOverlay)
					+ SOverlay::Slot()
					[
						SNew(SBox)
						.MaxDesiredHeight(ListMaxHeight)
						[
							SAssignNew(ListView, SListView<FRowPtr>)
							.ListItemsSource(&Rows)
							.SelectionMode(ESelectionMode::Single)
							.IsFocusable(false)
							.OnGenerateRow(this, &SZizevaSequenceSwitcher::MakeRowWidget)
							.OnMouseButtonClick(this, &SZizevaSequenceSwitcher::ActivateRow)
						]
					]
					+ SOverlay::Slot()
					.Padding(FMargin(8.0f, 2.0f))
					[
						SNew(STextBlock)
						.ColorAndOpacity(Subdued)
						.AutoWrapText(true)
						.Text_Lambda([this]() { return EmptyListText(); })
						.Visibility_Lambda([this]() { return Rows.Num() == 0 ? EVisibility::Visible : EVisibility::Collapsed; })
					]
				]
				+ SVerticalBox::Slot()
				.AutoHeight()
				.Padding(FMargin(8.0f, 2.0f))
				[
					SNew(STextBlock)
					.ColorAndOpacity(Subdued)
					.Text_Lambda([this]() { return ScenesStatusText(); })
					.ToolTipText_Lambda([this]() { return ScenesSignInTip(); })
					.Visibility_Lambda([this]() { return ScenesStatusText().IsEmpty() ? EVisibility::Collapsed : EVisibility::Visible; })
				]
				+ SVerticalBox::Slot()
				.AutoHeight()
				.Padding(FMargin(0.0f, 4.0f))
				[
					SNew(SSeparator)
				]
				+ SVerticalBox::Slot()
				.AutoHeight()
				.Padding(FMargin(8.0f, 2.0f))
				[
					SNew(SHorizontalBox)
					+ SHorizontalBox::Slot()
					.FillWidth(1.0f)
					[
						SNew(STextBlock)
						.ColorAndOpacity(Subdued)
						.Text(LOCTEXT("KeyHint", "\u2191\u2193 select \u00B7 Enter open \u00B7 Esc close"))
					]
					+ SHorizontalBox::Slot()
					.AutoWidth()
					[
						SNew(STextBlock)
						.ColorAndOpacity(Subdued)
						.Text_Lambda([this]() { return CountText(); })
					]
				]
			]
		]
	];

	FetchScenes(Entries);
	Refilter();
	RegisterActiveTimer(0.0f, FWidgetActiveTimerDelegate::CreateSP(this, &SZizevaSequenceSwitcher::FocusSearchBox));
}

SZizevaSequenceSwitcher::~SZizevaSequenceSwitcher()
{
	if (SceneCacheHandle.IsValid())
	{
		FZizevaSwitcherSceneCache::Get().OnChanged.Remove(SceneCacheHandle);
	}
}

void SZizevaSequenceSwitcher::OnSearchTextChanged(const FText& NewText)
{
	SearchText = NewText.ToString();
	Refilter();
}

FReply SZizevaSequenceSwitcher::OnSearchKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent)
{
	const FKey Key = InKeyEvent.GetKey();
	if (Key == EKeys::Up)
	{
		MoveSelection(-1);
		return FReply::Handled();
	}
	if (Key == EKeys::Down)
	{
		MoveSelection(1);
		return FReply::Handled();
	}
	if (Key == EKeys::Enter)
	{
		const TArray<FRowPtr> Selected = ListView.IsValid() ? ListView->GetSelectedItems() : TArray<FRowPtr>();
		ActivateRow(Selected.Num() > 0 ? Selected[0] : FRowPtr());
		return FReply::Handled();
	}
	if (Key == EKeys::Escape)
	{
		Dismiss();
		return FReply::Handled();
	}
	return FReply::Unhandled();
}

void SZizevaSequenceSwitcher::MoveSelection(int32 Delta)
{
	if (Rows.Num() == 0 || !ListView.IsValid())
	{
		return;
	}
	const TArray<FRowPtr> Selected = ListView->GetSelectedItems();
	const int32 Index = Selected.Num() > 0 ? Rows.Find(Selected[0]) : INDEX_NONE;
	int32 Target = 0;
	if (Index != INDEX_NONE)
	{
		Target = FMath::Max(FMath::Min(Index + Delta, Rows.Num() - 1), 0);
	}
	ListView->SetSelection(Rows[Target], ESelectInfo::OnNavigation);
	ListView->RequestScrollIntoView(Rows[Target], 0);
}

void SZizevaSequenceSwitcher::ActivateRow(FRowPtr Row)
{
	if (!Row.IsValid())
	{
		return;
	}
	// The dismissal may destroy this popup, its list and its rows: act on a copy only.
	const FZizevaSwitcherRow Picked = *Row;
	Dismiss();
	OpenRow(Picked);
}

void SZizevaSequenceSwitcher::Dismiss()
{
	if (FSlateApplication::IsInitialized())
	{
		FSlateApplication::Get().DismissMenuByWidget(SharedThis(this));
	}
}

EActiveTimerReturnType SZizevaSequenceSwitcher::FocusSearchBox(double InCurrentTime, float InDeltaTime)
{
	if (FSlateApplication::IsInitialized())
	{
		FSlateApplication::Get().SetKeyboardFocus(SearchBox, EFocusCause::SetDirectly);
	}
	return EActiveTimerReturnType::Stop;
}

FText SZizevaSequenceSwitcher::CountText() const
{
	int32 Shown = 0;
	for (const FRowPtr& Row : Rows)
	{
		Shown += Row->bIsScene ? 0 : 1;
	}
	return FText::Format(LOCTEXT("Count", "{0} of {1}"), FText::AsNumber(Shown), FText::AsNumber(Entries.Num()));
}

// ---- Opening ----

void SZizevaSequenceSwitcher::OpenPopup()
{
	if (!FSlateApplication::IsInitialized())
	{
		return;
	}
	const TSharedPtr<SWindow> RootWindow = FGlobalTabmanager::Get()->GetRootWindow();
	if (!RootWindow.IsValid())
	{
		return;
	}
	const TSharedRef<SZizevaSequenceSwitcher> Switcher = SNew(SZizevaSequenceSwitcher);
	FSlateApplication::Get().PushMenu(RootWindow.ToSharedRef(), FWidgetPath(), Switcher, FSlateApplication::Get().GetCursorPos(),
		FPopupTransitionEffect(FPopupTransitionEffect::ComboButton), true, FVector2D(0.0, 0.0), TOptional<EPopupMethod>(), true, INDEX_NONE);
}

void SZizevaSequenceSwitcher::OpenRow(const FZizevaSwitcherRow& Row)
{
	const FZizevaOpenSequenceResult Opened = FZizevaCommandRouter::OpenSequence(Row.Sequence.Path.ToString(), Row.Sequence.SequenceGuid, Row.Sequence.Level);
	if (!Opened.Sequence.IsValid())
	{
		if (!Opened.Message.IsEmpty())
		{
			ZizevaNotifications::ShowError(FText::FromString(Opened.Message));
		}
		return;
	}
	if (!Opened.Notice.IsEmpty())
	{
		ZizevaNotifications::ShowWarning(FText::FromString(Opened.Notice));
	}
	if (!Row.bIsScene)
	{
		return;
	}

	// The seek holds copies only: the popup and its rows are gone by the time Sequencer shows the sequence.
	const FText SequenceText = FText::FromString(SequenceName(Row.Sequence));
	const FText SceneText = SceneLabel(Row.Scene);
	const FString MarkerId = Row.Scene.MarkerId;
	FZizevaCommandRouter::TickPending(FZizevaEditorModule::GetServices(), Opened.Sequence, TFunction<bool()>(),
		[SequenceText, SceneText, MarkerId](bool bFocused)
		{
			if (!bFocused)
			{
				ZizevaNotifications::ShowWarning(FText::Format(
					LOCTEXT("SeekNoFocus", "{0} did not take focus in Sequencer, so the playhead did not move to {1}."), SequenceText, SceneText));
				return;
			}
			int64 Frame = 0;
			FString Code;
			FString Message;
			if (!FZizevaCommandRouter::SeekToMarker(FZizevaEditorModule::GetServices(), MarkerId, Frame, Code, Message))
			{
				ZizevaNotifications::ShowWarning(FText::Format(LOCTEXT("SeekFailed", "The playhead did not move to {0}: {1}"), SceneText, FText::FromString(Message)));
			}
		});
}

#undef LOCTEXT_NAMESPACE
