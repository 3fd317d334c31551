// The switcher's scenes: fetching the scene lists of the linked sequences into the process-wide cache,
// turning a reply into scene records, the two kinds of row widgets and the status line under the list.
#include "Toolbars/SZizevaSequenceSwitcher.h"

#include "Styling/ISlateStyle.h"
#include "Styling/SlateColor.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"
#include "Widgets/Views/STableRow.h"
#include "ZizevaApi.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "ZizevaErrors.h"
#include "ZizevaLink.h"
#include "ZizevaSpanMath.h"
#include "ZizevaStyle.h"
#include "ZizevaTrackEditor.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Scenes.h"
#include "zizeva/unreal/v1/ZizevaUnrealV1Sync.h"

#define LOCTEXT_NAMESPACE "ZizevaSequenceSwitcher"

namespace
{
	/** Stores the reply of a scene request made for the user, unless the signed-in user changed since. */
	void StoreSceneReply(const FString& Key, const FString& UserId, const TProtoResult<FZizevaUnrealV1GetLinkStateResponse>& Result)
	{
		FZizevaSwitcherSceneCache& Cache = FZizevaSwitcherSceneCache::Get();
		if (!Cache.Owner.Equals(UserId, ESearchCase::IgnoreCase))
		{
			return;
		}
		FZizevaSwitcherSceneState* State = Cache.States.Find(Key);
		if (State == nullptr)
		{
			return;
		}
		State->bLoading = false;
		if (Result.bOk)
		{
			State->bLoaded = true;
			State->Scenes = SZizevaSequenceSwitcher::BuildScenes(Result.Value().Scenes);
			State->Error.Reset();
		}
		else
		{
			// A list loaded before stays in use.
			State->Error = ZizevaErrors::DisplayText(Result.Error());
		}
		Cache.OnChanged.Broadcast();
	}

	/** Frames in seconds at the rate; negative when the result is not a finite number. */
	double FiniteSeconds(int64 Frames, const ZizevaSpanMath::FZizevaRational& Rate)
	{
		const double Seconds = ZizevaSpanMath::FramesToSeconds(Frames, Rate);
		return FMath::IsFinite(Seconds) ? Seconds : -1.0;
	}

	/** The text of a sequence's package ("/Game/Cine/Seq_Intro"); empty for an empty path. */
	FText PackageText(const FZizevaSequenceIndexEntry& Entry)
	{
		return FText::FromString(Entry.Path.GetLongPackageName());
	}
}

// ---- Fetching ----

void SZizevaSequenceSwitcher::FetchScenes(TArrayView<const FZizevaSequenceIndexEntry> InEntries)
{
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	if (!IsSignedIn() || !Services->Api.IsValid())
	{
		return;
	}

	FZizevaSwitcherSceneCache& Cache = FZizevaSwitcherSceneCache::Get();
	if (!Cache.Owner.Equals(Services->UserId, ESearchCase::IgnoreCase))
	{
		Cache.States.Reset();
		Cache.Owner = Services->UserId;
	}

	for (const FZizevaSequenceIndexEntry& Entry : InEntries)
	{
		if (Entry.ProjectId.IsEmpty() || Entry.SequenceGuid.IsEmpty())
		{
			continue;
		}
		const FString Key = SceneKey(Entry);
		FZizevaSwitcherSceneState& State = Cache.States.FindOrAdd(Key);
		if (State.bLoading)
		{
			continue;
		}
		State.bLoading = true;

		FZizevaUnrealV1GetLinkStateRequest Request;
		Request.ProjectId = Entry.ProjectId;
		Request.SequenceGuid = Entry.SequenceGuid;
		Services->Api->Sync()->GetLinkState(Request, [Key, UserId = Services->UserId](const TProtoResult<FZizevaUnrealV1GetLinkStateResponse>& Result)
			{
				StoreSceneReply(Key, UserId, Result);
			});
	}
}

TArray<FZizevaSwitcherScene> SZizevaSequenceSwitcher::BuildScenes(TArrayView<const FZizevaProjectsV1Scene> Scenes)
{
	TArray<const FZizevaProjectsV1Scene*> Sorted;
	Sorted.Reserve(Scenes.Num());
	for (const FZizevaProjectsV1Scene& Scene : Scenes)
	{
		Sorted.Add(&Scene);
	}
	Sorted.StableSort([](const FZizevaProjectsV1Scene& A, const FZizevaProjectsV1Scene& B) { return A.Position < B.Position; });

	// One rate for all scenes: the first tick resolution that reads as a rate.
	ZizevaSpanMath::FZizevaRational Rate;
	for (const FZizevaProjectsV1Scene* Scene : Sorted)
	{
		if (Rate.IsValid())
		{
			break;
		}
		if (Scene->bHasBinding)
		{
			ZizevaSpanMath::ParseRational(Scene->Binding.TickResolution, Rate);
		}
	}

	TArray<FZizevaSwitcherScene> Result;
	int32 Number = 0;
	for (const FZizevaProjectsV1Scene* Scene : Sorted)
	{
		++Number;
		if (!Scene->bHasBinding || Scene->Binding.MarkerId.IsEmpty())
		{
			continue;
		}
		const FZizevaProjectsV1SceneBinding& Binding = Scene->Binding;
		FZizevaSwitcherScene& Record = Result.AddDefaulted_GetRef();
		Record.MarkerId = Binding.MarkerId;
		Record.Name = Scene->Name;
		Record.Number = Number;
		if (Rate.IsValid())
		{
			Record.StartSeconds = FiniteSeconds(Binding.MarkerFrame, Rate);
			if (Binding.MarkerFrame < Binding.NextMarkerFrame)
			{
				// The distance of two frames the service sent may not fit a signed number.
				const uint64 Distance = static_cast<uint64>(Binding.NextMarkerFrame) - static_cast<uint64>(Binding.MarkerFrame);
				if (Distance <= static_cast<uint64>(MAX_int64))
				{
					Record.LengthSeconds = FiniteSeconds(static_cast<int64>(Distance), Rate);
				}
			}
		}
		if (Record.LengthSeconds < 0.0 && Scene->Duration > 0.0f && FMath::IsFinite(Scene->Duration))
		{
			Record.LengthSeconds = Scene->Duration;
		}
	}
	return Result;
}

// ---- Row widgets ----

TSharedRef<ITableRow> SZizevaSequenceSwitcher::MakeRowWidget(FRowPtr Row, const TSharedRef<STableViewBase>& OwnerTable)
{
	const FZizevaSwitcherRow& Data = *Row;
	FText RowTip;
	if (Data.bIsScene)
	{
		RowTip = FText::Format(LOCTEXT("OpenSceneTip", "Open {0} and move the playhead to {1}."), PackageText(Data.Sequence), SceneLabel(Data.Scene));
	}
	else if (!Data.Sequence.Level.IsEmpty())
	{
		RowTip = FText::Format(LOCTEXT("OpenLinkedTipLevel", "Load {1}, then open {0}."), PackageText(Data.Sequence), FText::FromString(Data.Sequence.Level));
	}
	else
	{
		RowTip = FText::Format(LOCTEXT("OpenLinkedTipNoLevel", "Open {0} in the current level."), PackageText(Data.Sequence));
	}
	return SNew(STableRow<FRowPtr>, OwnerTable)
		.Padding(FMargin(8.0f, 2.0f))
		.ToolTipText(RowTip)
		[
			Data.bIsScene ? MakeSceneRowContent(Data) : MakeSequenceRowContent(Data)
		];
}

TSharedRef<SWidget> SZizevaSequenceSwitcher::MakeSceneRowContent(const FZizevaSwitcherRow& Row)
{
	const FZizevaSwitcherScene& Scene = Row.Scene;
	return SNew(SHorizontalBox)
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.VAlign(VAlign_Center)
		.Padding(FMargin(16.0f, 0.0f, 8.0f, 0.0f))
		[
			RowIcon(FName(TEXT("Zizeva.Icon.Scene.Small")))
		]
		+ SHorizontalBox::Slot()
		.FillWidth(1.0f)
		.VAlign(VAlign_Center)
		[
			SNew(STextBlock)
			.Text(SceneTitle(Scene))
			.OverflowPolicy(ETextOverflowPolicy::Ellipsis)
		]
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.VAlign(VAlign_Center)
		.Padding(FMargin(8.0f, 0.0f, 0.0f, 0.0f))
		[
			SNew(STextBlock)
			.Text(FormatTime(Scene.StartSeconds))
			.ColorAndOpacity(FSlateColor::UseSubduedForeground())
			.Visibility(Scene.StartSeconds < 0.0 ? EVisibility::Collapsed : EVisibility::Visible)
		]
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.VAlign(VAlign_Center)
		.Padding(FMargin(8.0f, 0.0f, 0.0f, 0.0f))
		[
			SNew(STextBlock)
			.Text(ZizevaTrackEditor::SecondsText(Scene.LengthSeconds))
			.ColorAndOpacity(FSlateColor::UseSubduedForeground())
			.Visibility(Scene.LengthSeconds < 0.0 ? EVisibility::Collapsed : EVisibility::Visible)
		];
}

TSharedRef<SWidget> SZizevaSequenceSwitcher::MakeSequenceRowContent(const FZizevaSwitcherRow& Row)
{
	const FZizevaSequenceIndexEntry& Entry = Row.Sequence;
	return SNew(SHorizontalBox)
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.VAlign(VAlign_Center)
		.Padding(FMargin(0.0f, 0.0f, 8.0f, 0.0f))
		[
			RowIcon(FName(TEXT("Zizeva.Icon.Sequence.Small")))
		]
		+ SHorizontalBox::Slot()
		.FillWidth(1.0f)
		.VAlign(VAlign_Center)
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot()
			.AutoWidth()
			.VAlign(VAlign_Center)
			[
				SNew(STextBlock)
				.Text(FText::FromString(SequenceName(Entry)))
				.OverflowPolicy(ETextOverflowPolicy::Ellipsis)
			]
			+ SHorizontalBox::Slot()
			.AutoWidth()
			.VAlign(VAlign_Center)
			.Padding(FMargin(4.0f, 0.0f, 0.0f, 0.0f))
			[
				SNew(SBox)
				.WidthOverride(8.0f)
				.HeightOverride(8.0f)
				.ToolTipText(LOCTEXT("OpenNowTip", "Open in Sequencer"))
				.Visibility(IsOpenNow(Entry) ? EVisibility::Visible : EVisibility::Collapsed)
				[
					SNew(SImage)
					.Image(FZizevaStyle::Get().GetBrush(FName(TEXT("Zizeva.Dot"))))
					.ColorAndOpacity(FSlateColor(FZizevaStyle::GetPaletteColor(EZizevaPaletteColor::Accent)))
				]
			]
		]
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.MaxWidth(200.0f)
		.VAlign(VAlign_Center)
		.Padding(FMargin(8.0f, 0.0f, 0.0f, 0.0f))
		[
			SNew(STextBlock)
			.Text(SequenceSubtitle(Entry))
			.ColorAndOpacity(FSlateColor::UseSubduedForeground())
			.OverflowPolicy(ETextOverflowPolicy::Ellipsis)
		]
		+ SHorizontalBox::Slot()
		.AutoWidth()
		.VAlign(VAlign_Center)
		.Padding(FMargin(8.0f, 0.0f, 0.0f, 0.0f))
		[
			SNew(STextBlock)
			.Text(FText::Format(LOCTEXT("SceneCount", "{0} {0}|plural(one=scene,other=scenes)"), FMath::Max(Row.SceneCount, 0)))
			.ColorAndOpacity(FSlateColor::UseSubduedForeground())
			.Visibility(Row.SceneCount == -1 ? EVisibility::Collapsed : EVisibility::Visible)
		];
}

TSharedRef<SWidget> SZizevaSequenceSwitcher::RowIcon(const FName& BrushName)
{
	return SNew(SBox)
		.WidthOverride(16.0f)
		.HeightOverride(16.0f)
		[
			SNew(SImage)
			.Image(FZizevaStyle::Get().GetBrush(BrushName))
			.ColorAndOpacity(FSlateColor::UseSubduedForeground())
		];
}

FText SZizevaSequenceSwitcher::SequenceSubtitle(const FZizevaSequenceIndexEntry& Entry)
{
	const FString& Head = Entry.ProjectName.IsEmpty() ? Entry.ProjectId : Entry.ProjectName;
	const FString Place = LevelName(Entry);
	return FText::FromString(Place.IsEmpty() ? Head : FString::Printf(TEXT("%s \u00B7 %s"), *Head, *Place));
}

bool SZizevaSequenceSwitcher::IsOpenNow(const FZizevaSequenceIndexEntry& Entry)
{
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	if (!Services.IsValid() || !Services->Link.IsValid() || !Services->Link->IsLinked())
	{
		return false;
	}
	if (Entry.SequenceGuid.IsEmpty())
	{
		return Entry.Path.ToString().Equals(Services->Link->GetSequencePath(), ESearchCase::IgnoreCase);
	}
	return Entry.SequenceGuid.Equals(Services->Link->GetSequenceGuid(), ESearchCase::IgnoreCase);
}

// ---- Status line ----

FText SZizevaSequenceSwitcher::ScenesStatusText() const
{
	if (Entries.Num() == 0)
	{
		return FText::GetEmpty();
	}
	if (!IsSignedIn())
	{
		return LOCTEXT("ScenesUnavailable", "Scenes unavailable");
	}
	const FZizevaSwitcherSceneCache& Cache = FZizevaSwitcherSceneCache::Get();
	bool bUnavailable = false;
	for (const FZizevaSequenceIndexEntry& Entry : Entries)
	{
		const FZizevaSwitcherSceneState* State = Cache.States.Find(SceneKey(Entry));
		if (State == nullptr || State->bLoaded)
		{
			continue;
		}
		if (State->bLoading)
		{
			return LOCTEXT("LoadingScenes", "Loading scenes\u2026");
		}
		bUnavailable |= !State->Error.IsEmpty();
	}
	return bUnavailable ? LOCTEXT("ScenesUnavailable", "Scenes unavailable") : FText::GetEmpty();
}

FText SZizevaSequenceSwitcher::ScenesSignInTip() const
{
	if (!IsSignedIn())
	{
		return LOCTEXT("ScenesSignInTip", "Sign in to Zizeva to search the scenes of each sequence.");
	}
	const FZizevaSwitcherSceneCache& Cache = FZizevaSwitcherSceneCache::Get();
	for (const FZizevaSequenceIndexEntry& Entry : Entries)
	{
		const FZizevaSwitcherSceneState* State = Cache.States.Find(SceneKey(Entry));
		if (State != nullptr && !State->bLoaded && !State->Error.IsEmpty())
		{
			return FText::FromString(State->Error);
		}
	}
	return FText::GetEmpty();
}

#undef LOCTEXT_NAMESPACE
