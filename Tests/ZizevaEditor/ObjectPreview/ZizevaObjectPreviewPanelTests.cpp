// The object-id panel: its tab, its render at the playhead through the frame capture (Follow playhead, the
// deferred renders, the first render, the texts of each state), the tree built from a result, the reset of the
// shown result and the cancel of a render, the layout's rules and the view choices saved per project.
#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Framework/Docking/TabManager.h"
#include "Misc/FileHelper.h"
#include "Selection.h"
#include "Widgets/Input/SSearchBox.h"
#include "Styling/AppStyle.h"
#include "Styling/SlateIconFinder.h"
#include "ObjectPreview/SZizevaDepthRange.h"
#include "ObjectPreview/SZizevaIdFrame.h"
#include "StandIn/StandInStringPrinters.h"
#include "UObject/UnrealType.h"
#include "Widgets/Docking/SDockTab.h"
#include "Widgets/Layout/SSplitter.h"
#include "ObjectPreview/ZizevaObjectPreviewPanelTestSupport.h"
#include "ZizevaProjectSettings.h"
#include "StandIn/StandInSelection.h"

using namespace ZizevaPanelTest;
using FItemPtr = SZizevaObjectPreview::FItemPtr;

namespace
{
	std::string U8(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	class SZizevaObjectPreviewTest : public FPanelTest
	{
	};

	class ZizevaObjectPreviewTab : public FPanelTest
	{
	protected:
		void SetUp() override
		{
			FPanelTest::SetUp();
			ZizevaObjectPreview::RegisterTab();
		}
		void TearDown() override
		{
			ZizevaObjectPreview::CloseTab();
			ZizevaObjectPreview::UnregisterTab();
			FStandInSlate::ResetTabManager();
			FPanelTest::TearDown();
		}

		TSharedPtr<SDockTab> LiveTab() const { return FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(ZizevaObjectPreview::ObjectIdsTabId)); }
	};

	/** Ten objects: four with own ids, three on the shared id, three never. */
	TArray<FZizevaPreviewObject> TenObjects()
	{
		TArray<FZizevaPreviewObject> Objects;
		const TCHAR* Labels[] = {TEXT("Door"), TEXT("Wall"), TEXT("Lamp"), TEXT("Car"), TEXT("Rock"), TEXT("Bush"), TEXT("Bin"), TEXT("Glass"), TEXT("Sky"), TEXT("Fog")};
		for (int32 Index = 0; Index < 10; ++Index)
		{
			const bool bOwn = Index < 4;
			const bool bNever = Index >= 7;
			Objects.Add(Object(Labels[Index], bOwn ? Index + 1 : (bNever ? 0 : 255), bNever ? EZizevaIdReason::Never : (bOwn ? EZizevaIdReason::Measured : EZizevaIdReason::Shared),
				100.f * (Index + 1), 0.01f * (10 - Index)));
		}
		return Objects;
	}

	TArray<FString> Labels(const TArray<FItemPtr>& Items)
	{
		TArray<FString> Result;
		for (const FItemPtr& Item : Items)
		{
			Result.Add(Item->Label);
		}
		return Result;
	}
}

// ---- The tab ----

TEST_F(ZizevaObjectPreviewTab, RegistersInTheWindowMenu)
{
	const TSharedPtr<FTabSpawnerEntry> Entry = FGlobalTabmanager::Get()->FindTabSpawnerFor(ZizevaObjectPreview::ObjectIdsTabId);
	ASSERT_TRUE(Entry.IsValid());
	EXPECT_EQ(Entry->GetDisplayName().ToString(), TEXT("Zizeva Object Ids"));
	EXPECT_EQ(Entry->GetTooltipText().ToString(), TEXT("Check which actors get an object id at the playhead, and why. Nothing uploads."));
	EXPECT_EQ(Entry->GetIcon().GetStyleName(), FName(TEXT("Zizeva.Icon")));
	EXPECT_TRUE(Entry->GetGroup().IsValid());
	EXPECT_FALSE(LiveTab().IsValid());
}

TEST_F(ZizevaObjectPreviewTab, OpeningForASequencerSpawnsHandsItOverAndRendersOnce)
{
	ZizevaObjectPreview::OpenTabAndRefresh(Services, Sequencer);
	const TSharedPtr<SZizevaObjectPreview> Opened = ZizevaObjectPreview::GetOpenPanel();
	ASSERT_TRUE(Opened.IsValid());
	ASSERT_TRUE(LiveTab().IsValid());
	EXPECT_EQ(LiveTab()->GetContent(), Opened);
	EXPECT_EQ(Opened->CachedSequencer.Pin(), Sequencer);
	EXPECT_TRUE(Opened->bRendering);
	EXPECT_EQ(Opened->RenderSerial, 1);
	ASSERT_TRUE(TickUntil([&]() { return !Opened->bRendering; }));
	// The first-render timer found a frame on show and left it alone.
	for (int32 Index = 0; Index < 10; ++Index)
	{
		Tick();
	}
	EXPECT_EQ(Opened->RenderSerial, 1);
	EXPECT_FALSE(Opened->FramePixels.IsEmpty());

	// Open again for another Sequencer: the same panel takes it and renders.
	ULevelSequence* Other = ZizevaCaptureTest::MakeSequence(0, 240000);
	ZizevaCaptureTest::AddCut(Other, FStandInLevelSequences::BindPossessable(*Other, *Camera, World), 0, 240000);
	const TSharedPtr<ISequencer> OtherSequencer = FStandInSequencer::Open(Other, false, World);
	ZizevaObjectPreview::OpenTabAndRefresh(Services, OtherSequencer);
	EXPECT_EQ(ZizevaObjectPreview::GetOpenPanel(), Opened);
	EXPECT_EQ(Opened->CachedSequencer.Pin(), OtherSequencer);
	EXPECT_EQ(Opened->RenderSerial, 2);
	ASSERT_TRUE(TickUntil([&]() { return !Opened->bRendering; }));
}

TEST_F(ZizevaObjectPreviewTab, TheFirstOpeningRendersByItselfOnlyWithASequence)
{
	// From the window menu with nothing to render from: the empty state stays.
	FGlobalTabmanager::Get()->TryInvokeTab(FTabId(ZizevaObjectPreview::ObjectIdsTabId));
	TSharedPtr<SZizevaObjectPreview> Opened = ZizevaObjectPreview::GetOpenPanel();
	ASSERT_TRUE(Opened.IsValid());
	Tick();
	Tick();
	EXPECT_EQ(Opened->RenderSerial, 0);
	EXPECT_EQ(Opened->GetPlaceholderText().ToString(), TEXT("Open a sequence in Sequencer, then choose Refresh."));
	LiveTab()->RequestCloseTab();
	EXPECT_TRUE(Opened->bClosed);

	// The editor's current Sequencer is found through the services: one render by itself.
	Services->Sequencer = Sequencer;
	ZizevaObjectPreview::OpenTab(Services, nullptr);
	Opened = ZizevaObjectPreview::GetOpenPanel();
	ASSERT_TRUE(Opened.IsValid());
	EXPECT_EQ(Opened->RenderSerial, 0);
	Tick();
	EXPECT_EQ(Opened->RenderSerial, 1);
	ASSERT_TRUE(TickUntil([&]() { return !Opened->bRendering; }));
	LiveTab()->RequestCloseTab();

	// A play session blocks the silent first render.
	FStandInEditor::StartPlaySession();
	ZizevaObjectPreview::OpenTab(Services, nullptr);
	Opened = ZizevaObjectPreview::GetOpenPanel();
	Tick();
	Tick();
	EXPECT_EQ(Opened->RenderSerial, 0);
	EXPECT_TRUE(Opened->ProblemText.IsEmpty());
	FStandInEditor::EndPlaySession();
}

TEST_F(ZizevaObjectPreviewTab, ClosingDuringARenderCancelsItAndDropsTheLateResult)
{
	ZizevaObjectPreview::OpenTabAndRefresh(Services, Sequencer);
	const TSharedPtr<SZizevaObjectPreview> Opened = ZizevaObjectPreview::GetOpenPanel();
	ASSERT_TRUE(Opened->bRendering);
	const int32 Serial = Opened->RenderSerial;
	EXPECT_NE(Opened->PendingJobId, 0);
	ASSERT_TRUE(LiveTab()->RequestCloseTab());
	EXPECT_TRUE(Opened->bClosed);
	EXPECT_FALSE(Opened->bRendering);
	EXPECT_EQ(Opened->PendingJobId, 0);
	EXPECT_TRUE(TickUntil([]() { return FZizevaFrameCapture::Get().IsIdle(); }));

	// A result that still arrives for the old request changes nothing.
	Opened->OnCaptureDone(Serial, true, Payload(FIntPoint(4, 2), {Object(TEXT("Late"), 3, EZizevaIdReason::Measured)}), TEXT("Cam"), FString());
	EXPECT_TRUE(Opened->FramePixels.IsEmpty());
	EXPECT_TRUE(Opened->Objects.IsEmpty());
	// Nothing of the editor reaches the closed panel.
	Opened->RefreshAtPlayhead();
	EXPECT_FALSE(Opened->bRendering);
	StandInSelection::Select(GEditor->GetSelectedActors(), Crate);
	GEditor->NoteSelectionChange();
	EXPECT_FALSE(Opened->bHasLevelSelection);
	Opened->PostUndo(true);
	EXPECT_EQ(Opened->RefreshDeadline, 0.0);
}

TEST_F(ZizevaObjectPreviewTab, ShutDownWithTheTabOpenAndClosed)
{
	ZizevaObjectPreview::OpenTabAndRefresh(Services, Sequencer);
	const TSharedPtr<SZizevaObjectPreview> Opened = ZizevaObjectPreview::GetOpenPanel();
	ZizevaObjectPreview::CloseTab();
	EXPECT_TRUE(Opened->bClosed);
	EXPECT_EQ(Opened->PendingJobId, 0);
	EXPECT_FALSE(LiveTab().IsValid());
	EXPECT_FALSE(ZizevaObjectPreview::GetOpenPanel().IsValid());
	ZizevaObjectPreview::UnregisterTab();
	EXPECT_FALSE(FGlobalTabmanager::Get()->HasTabSpawner(ZizevaObjectPreview::ObjectIdsTabId));

	// With the tab closed only the spawner goes.
	ZizevaObjectPreview::RegisterTab();
	ZizevaObjectPreview::CloseTab();
	ZizevaObjectPreview::UnregisterTab();
	EXPECT_FALSE(FGlobalTabmanager::Get()->HasTabSpawner(ZizevaObjectPreview::ObjectIdsTabId));
}

// ---- Rendering at the playhead ----

TEST_F(SZizevaObjectPreviewTest, RendersTheObjectIdsOfTheSyntheticSceneAtThePlayhead)
{
	MakePanel();
	RenderNow();
	LayOut();
	EXPECT_TRUE(Panel->ProblemText.IsEmpty()) << Panel->ProblemText.ToString();
	EXPECT_EQ(Panel->FrameSize, FIntPoint(1280, 720));
	EXPECT_EQ(Panel->FramePixels.Num(), 1280 * 720);
	EXPECT_EQ(Panel->ObjectMap.Num(), 1280 * 720);
	EXPECT_EQ(Panel->DepthPixels.Num(), 1280 * 720);
	ASSERT_TRUE(Panel->HasPicture());
	const int32 Frame = Panel->PlayheadFrame.GetValue();
	EXPECT_EQ(Panel->ResultFrame.GetValue(), Frame);
	EXPECT_EQ(Panel->GetStatusText().ToString(), FString::Printf(TEXT("Cam \u00b7 frame %d"), Frame));

	TArray<FString> Found;
	for (const FZizevaPreviewObject& Record : Panel->Objects)
	{
		Found.Add(Record.Label);
	}
	EXPECT_TRUE(Found.Contains(TEXT("Crate"))) << U8(FString::Join(Found, TEXT(",")));
	EXPECT_TRUE(Found.Contains(TEXT("Wall"))) << U8(FString::Join(Found, TEXT(",")));
	// Every object with an own id owns pixels in the map, and the rows list them.
	for (int32 Index = 0; Index < Panel->Objects.Num(); ++Index)
	{
		if (ZizevaObjectPreview::HasOwnId(Panel->Objects[Index]) && Panel->Objects[Index].ScreenShare > 0.f)
		{
			EXPECT_GT(Panel->ObjectPixelCounts[Index + 1], 0) << U8(Panel->Objects[Index].Label);
		}
	}
	EXPECT_EQ(Panel->Rows.Num(), Panel->Objects.Num());
	EXPECT_EQ(Panel->TreeView->GetItems().Num(), Panel->FilteredRows.Num());
	EXPECT_TRUE(Panel->FooterTexts.RenderTimeText.ToString().StartsWith(TEXT("Rendered in ")));
	EXPECT_GT(Panel->FrameDepthFar, Panel->FrameDepthNear);
}

TEST_F(SZizevaObjectPreviewTest, RequestsDuringARenderCollapseIntoOne)
{
	MakePanel();
	Panel->RefreshAtPlayhead();
	ASSERT_TRUE(Panel->bRendering);
	EXPECT_EQ(Panel->GetStatusText().ToString(), TEXT("Rendering the frame at the playhead\u2026"));
	EXPECT_EQ(Panel->GetPlaceholderText().ToString(), TEXT("Rendering the object ids\u2026"));
	for (int32 Press = 0; Press < 3; ++Press)
	{
		Panel->RefreshAtPlayhead();
	}
	EXPECT_TRUE(Panel->bRenderAgain);
	EXPECT_EQ(Panel->RenderSerial, 1);
	ASSERT_TRUE(TickUntil([this]() { return Panel->RenderSerial == 2; }));
	EXPECT_TRUE(Panel->bRendering);
	EXPECT_FALSE(Panel->bRenderAgain);
	ASSERT_TRUE(TickUntil([this]() { return !Panel->bRendering; }));
	for (int32 Index = 0; Index < 30; ++Index)
	{
		Tick();
	}
	EXPECT_EQ(Panel->RenderSerial, 2);
}

TEST_F(SZizevaObjectPreviewTest, FollowRendersWhenThePlayheadRests)
{
	MakePanel();
	Panel->bFollowPlayhead = true;
	Panel->StartFollowTimer();
	// 24,000 ticks a second at 24 frames a second: 1,000 ticks a frame.
	auto MoveTo = [this](int32 Frame) { Sequencer->SetGlobalTime(FFrameTime(FFrameNumber(Frame * 1000))); };
	auto Wait = [this](double Seconds)
	{
		for (double Waited = 0.0; Waited < Seconds - 1e-6; Waited += 0.05)
		{
			Tick(0.05);
		}
	};
	// Scrubbing: a new frame every 0.1 s renders nothing.
	for (int32 Frame = 10; Frame < 20; ++Frame)
	{
		MoveTo(Frame);
		Wait(0.1);
	}
	EXPECT_EQ(Panel->RenderSerial, 0);

	// Resting on frame 20: one render once 0.4 s have passed.
	MoveTo(20);
	ASSERT_EQ(SZizevaObjectPreview::PlayheadDisplayFrame(Sequencer), 20);
	Wait(0.3);
	EXPECT_EQ(Panel->RenderSerial, 0);
	// The timer looks every 0.1 s, so the render comes at most a little over two looks after the rest.
	Wait(0.5);
	EXPECT_EQ(Panel->RenderSerial, 1);
	ASSERT_TRUE(TickUntil([this]() { return !Panel->bRendering; }));
	EXPECT_EQ(Panel->ResultFrame.Get(-1), 20);
	Wait(1.0);
	EXPECT_EQ(Panel->RenderSerial, 1);

	// Visiting other frames and coming back to the last requested one renders nothing.
	MoveTo(25);
	Wait(0.1);
	MoveTo(20);
	Wait(1.0);
	EXPECT_EQ(Panel->RenderSerial, 1);
}

TEST_F(SZizevaObjectPreviewTest, FollowDoesNotRetryAFailedFrame)
{
	MakePanel();
	// A cut that ends before the playhead leaves the capture without a camera: the render fails.
	Sequencer->SetGlobalTime(FFrameTime(FFrameNumber(16000)));
	Panel->bFollowPlayhead = true;
	Panel->StartFollowTimer();
	for (int32 Step = 0; Step < 10; ++Step)
	{
		Tick(0.1);
	}
	ASSERT_EQ(Panel->RenderSerial, 1);
	ASSERT_TRUE(TickUntil([this]() { return !Panel->bRendering; }));
	Panel->ProblemText = FText::FromString(TEXT("The capture failed."));
	for (int32 Step = 0; Step < 20; ++Step)
	{
		Tick(0.1);
	}
	EXPECT_EQ(Panel->RenderSerial, 1);

	// Switching Follow on again on the last requested frame renders nothing either.
	Panel->bFollowPlayhead = false;
	Tick(0.1);
	Panel->bFollowPlayhead = true;
	Panel->FollowFrame.Reset();
	Panel->StartFollowTimer();
	for (int32 Step = 0; Step < 10; ++Step)
	{
		Tick(0.1);
	}
	EXPECT_EQ(Panel->RenderSerial, 1);
}

TEST_F(SZizevaObjectPreviewTest, UndoAndObjectSettingsRenderAgainLater)
{
	MakePanel();
	// Only the empty state on show: an undo renders nothing.
	Panel->PostUndo(true);
	for (int32 Step = 0; Step < 6; ++Step)
	{
		Tick(0.1);
	}
	EXPECT_EQ(Panel->RenderSerial, 0);
	EXPECT_EQ(Panel->RefreshDeadline, 0.0);
	EXPECT_FALSE(Panel->bFollowTimerActive);

	RenderNow();
	ASSERT_EQ(Panel->RenderSerial, 1);
	Panel->PostRedo(true);
	Tick(0.1);
	Tick(0.1);
	EXPECT_EQ(Panel->RenderSerial, 1);
	for (int32 Step = 0; Step < 4; ++Step)
	{
		Tick(0.1);
	}
	EXPECT_EQ(Panel->RenderSerial, 2);
	ASSERT_TRUE(TickUntil([this]() { return !Panel->bRendering; }));

	// During a render the deadline waits for it.
	Panel->RefreshAtPlayhead();
	Panel->PostUndo(true);
	for (int32 Step = 0; Step < 5; ++Step)
	{
		Tick(0.1);
		if (Panel->bRendering)
		{
			EXPECT_EQ(Panel->RenderSerial, 3);
		}
	}
	ASSERT_TRUE(TickUntil([this]() { return Panel->RenderSerial == 4; }, 600));
	ASSERT_TRUE(TickUntil([this]() { return !Panel->bRendering; }));

	// A setting of the "Objects" category renders again half a second later; another category does not.
	UZizevaProjectSettings* Settings = GetMutableDefault<UZizevaProjectSettings>();
	FProperty* Objects = UZizevaProjectSettings::StaticClass()->FindPropertyByName(TEXT("MinListedShare"));
	FProperty* Other = UZizevaProjectSettings::StaticClass()->FindPropertyByName(TEXT("SyncDebounceMs"));
	ASSERT_NE(Objects, nullptr);
	ASSERT_NE(Other, nullptr);
	FPropertyChangedEvent OtherEvent(Other);
	Settings->OnSettingChanged().Broadcast(Settings, OtherEvent);
	EXPECT_EQ(Panel->RefreshDeadline, 0.0);
	FPropertyChangedEvent ObjectsEvent(Objects);
	Settings->OnSettingChanged().Broadcast(Settings, ObjectsEvent);
	for (int32 Step = 0; Step < 4; ++Step)
	{
		Tick(0.1);
	}
	EXPECT_EQ(Panel->RenderSerial, 4);
	for (int32 Step = 0; Step < 4; ++Step)
	{
		Tick(0.1);
	}
	EXPECT_EQ(Panel->RenderSerial, 5);
	ASSERT_TRUE(TickUntil([this]() { return !Panel->bRendering; }));
	for (int32 Step = 0; Step < 3; ++Step)
	{
		Tick(0.1);
	}
	EXPECT_FALSE(Panel->bFollowTimerActive);
}

TEST_F(SZizevaObjectPreviewTest, RefusedRequestsAndFailuresShowTheirTexts)
{
	MakePanel(false);
	Panel->RefreshAtPlayhead();
	EXPECT_FALSE(Panel->bRendering);
	EXPECT_EQ(Panel->GetStatusText().ToString(), TEXT("Open a sequence in Sequencer, then choose Refresh."));

	Panel->SetServices(Services, Sequencer);
	FStandInEditor::StartPlaySession();
	Panel->RefreshAtPlayhead();
	EXPECT_FALSE(Panel->bRendering);
	EXPECT_EQ(Panel->GetStatusText().ToString(), TEXT("Stop the play session first."));
	EXPECT_EQ(Panel->GetPlaceholderText().ToString(), TEXT("Stop the play session first."));
	FStandInEditor::EndPlaySession();

	const struct
	{
		bool bOk;
		bool bBeauty;
		const TCHAR* Error;
		const TCHAR* Text;
	} Cases[] = {
		{false, true, TEXT("Sequencer closed"), TEXT("Sequencer closed")},
		{false, true, TEXT(""), TEXT("The capture failed.")},
		{true, false, TEXT(""), TEXT("The capture returned no picture.")},
	};
	for (const auto& Case : Cases)
	{
		Feed(Payload(FIntPoint(4, 2), {Object(TEXT("Door"), 3, EZizevaIdReason::Measured)}, {3, 3, 3, 3, 0, 0, 0, 0}, FIntPoint(4, 2)));
		ASSERT_FALSE(Panel->FramePixels.IsEmpty());
		FZizevaCapturePayload Result = Payload(FIntPoint(4, 2), {Object(TEXT("Door"), 3, EZizevaIdReason::Measured)});
		if (!Case.bBeauty)
		{
			Result.Passes.Reset();
		}
		Panel->OnCaptureDone(Panel->RenderSerial, Case.bOk, Result, TEXT("Cam"), Case.Error);
		EXPECT_TRUE(Panel->FramePixels.IsEmpty()) << U8(Case.Text);
		EXPECT_TRUE(Panel->Rows.IsEmpty()) << U8(Case.Text);
		EXPECT_FALSE(Panel->ResultFrame.IsSet());
		EXPECT_EQ(Panel->GetStatusText().ToString(), Case.Text);
		EXPECT_EQ(Panel->GetPlaceholderText().ToString(), Case.Text);
	}
}

TEST_F(SZizevaObjectPreviewTest, ResultsWithoutAnIdMapExplainWhy)
{
	MakePanel();
	const struct
	{
		TArray<FZizevaPreviewObject> Objects;
		const TCHAR* Status;
		bool bProblem;
	} Cases[] = {
		{{}, TEXT("No actors in this frame."), false},
		{{Object(TEXT("Glass"), 0, EZizevaIdReason::Never)}, TEXT("No actor in this frame takes an id."), false},
		{{Object(TEXT("Glass"), 0, EZizevaIdReason::Never), Object(TEXT("Door"), 4, EZizevaIdReason::Always)},
			TEXT("This frame has no object id map. The list still shows each decision."), true},
	};
	for (const auto& Case : Cases)
	{
		Panel->PlayheadFrame = 12;
		Feed(Payload(FIntPoint(4, 2), Case.Objects));
		EXPECT_FALSE(Panel->FramePixels.IsEmpty());
		EXPECT_EQ(Panel->Rows.Num(), Case.Objects.Num());
		EXPECT_TRUE(Panel->IdPixels.IsEmpty());
		EXPECT_EQ(Panel->GetStatusText().ToString(), Case.Status);
		EXPECT_EQ(Panel->ProblemText.IsEmpty(), !Case.bProblem);
		EXPECT_EQ(Panel->ResultFrame.Get(-1), 12);
	}
	// With the map the status is the source line, with or without a camera name.
	Feed(Payload(FIntPoint(4, 2), {Object(TEXT("Door"), 4, EZizevaIdReason::Always)}, {4, 4, 0, 0, 4, 4, 0, 0}, FIntPoint(4, 2)), TEXT("Cam_2"));
	EXPECT_EQ(Panel->GetStatusText().ToString(), TEXT("Cam_2 \u00b7 frame 12"));
	Panel->PlayheadFrame = 12345;
	Feed(Payload(FIntPoint(4, 2), {Object(TEXT("Door"), 4, EZizevaIdReason::Always)}, {4, 4, 0, 0, 4, 4, 0, 0}, FIntPoint(4, 2)), FString());
	EXPECT_EQ(Panel->GetStatusText().ToString(), TEXT("frame 12345"));
}

TEST_F(SZizevaObjectPreviewTest, PerPixelDataIsBroughtToThePictureSize)
{
	MakePanel();
	// An id pass at half the size is resampled; the object numbers come from the own ids.
	const TArray<FZizevaPreviewObject> Objects = {Object(TEXT("Door"), 7, EZizevaIdReason::Measured), Object(TEXT("Rock"), 255, EZizevaIdReason::Shared)};
	Feed(Payload(FIntPoint(4, 2), Objects, {7, 255}, FIntPoint(2, 1), {1, 1, 2, 2, 1, 1, 2, 2}, {100.f, 100.f, 200.f, 200.f, 100.f, 100.f, 200.f, 200.f}));
	EXPECT_EQ(Panel->IdPixels, (TArray<uint8>{7, 7, 255, 255, 7, 7, 255, 255}));
	EXPECT_EQ(Panel->ObjectMap, (TArray<uint16>{1, 1, 2, 2, 1, 1, 2, 2}));
	EXPECT_EQ(Panel->ObjectPixelCounts, (TArray<int32>{0, 4, 4}));
	EXPECT_FLOAT_EQ(Panel->SharedIdShare, 0.5f);
	EXPECT_FLOAT_EQ(Panel->UnclaimedShare.Get(-1.f), 0.f);
	EXPECT_EQ(Panel->DepthPixels.Num(), 8);
	EXPECT_FLOAT_EQ(Panel->FrameDepthNear, 100.f);
	EXPECT_FLOAT_EQ(Panel->FrameDepthFar, 200.f);
	EXPECT_EQ(Panel->DepthHistogram.Num(), 48);
	EXPECT_EQ(Panel->FooterTexts.OwnIdsText.ToString(), TEXT("1 / 254 own ids"));
	EXPECT_EQ(Panel->FooterTexts.UnclaimedText.ToString(), TEXT("0.0% unclaimed"));

	// Buffers whose value count does not match their size give no ids and no unclaimed share, and nothing is
	// read out of bounds.
	FZizevaCapturePayload Bad = Payload(FIntPoint(4, 2), Objects, {7, 255}, FIntPoint(2, 1));
	Bad.PreviewIds = {1, 2, 1};
	Bad.PreviewIdsSize = FIntPoint(4, 2);
	Bad.PreviewDepth = {1.f};
	Bad.PreviewDepthSize = FIntPoint(4, 2);
	Feed(Bad);
	EXPECT_FALSE(Panel->FramePixels.IsEmpty());
	EXPECT_EQ(Panel->IdPixels.Num(), 8);
	EXPECT_EQ(Panel->ObjectMap, (TArray<uint16>{1, 1, 0, 0, 1, 1, 0, 0}));
	EXPECT_TRUE(Panel->DepthPixels.IsEmpty());
	EXPECT_FALSE(Panel->UnclaimedShare.IsSet());
	// Without pixel depths the range comes from the objects, with no histogram.
	EXPECT_FLOAT_EQ(Panel->FrameDepthNear, 500.f);
	EXPECT_TRUE(Panel->DepthHistogram.IsEmpty());
	EXPECT_TRUE(Panel->FooterTexts.UnclaimedText.IsEmpty());
}

TEST_F(SZizevaObjectPreviewTest, TheSelectionSurvivesARenderByKey)
{
	MakePanel();
	TArray<FZizevaPreviewObject> Objects = {Object(TEXT("Door"), 1, EZizevaIdReason::Measured), Object(TEXT("Wall"), 2, EZizevaIdReason::Measured),
		Object(TEXT("Lamp"), 3, EZizevaIdReason::Measured)};
	Feed(Payload(FIntPoint(4, 2), Objects));
	Panel->SetSelection(TArray<FItemPtr>{Item(TEXT("r:/Game/Map.Map:PersistentLevel.Door")), Item(TEXT("r:/Game/Map.Map:PersistentLevel.Lamp"))}, false, false);
	EXPECT_EQ(Panel->SelectedKeys.Num(), 2);

	// The next frame lists Lamp first, spells Door's path in other letter case and has no Wall.
	TArray<FZizevaPreviewObject> Next = {Objects[2], Objects[0]};
	Next[1].Path = Next[1].Path.ToUpper();
	Feed(Payload(FIntPoint(4, 2), Next));
	TArray<FString> Selected;
	for (const FItemPtr& Selection : Panel->TreeView->GetSelectedItems())
	{
		Selected.Add(Selection->Label);
	}
	Selected.Sort();
	EXPECT_EQ(Selected, (TArray<FString>{TEXT("Door"), TEXT("Lamp")}));

	// A key that is gone drops out.
	Feed(Payload(FIntPoint(4, 2), {Objects[1]}));
	EXPECT_EQ(Panel->TreeView->GetNumItemsSelected(), 0);
	EXPECT_TRUE(Panel->SelectedKeys.IsEmpty());
}

TEST_F(SZizevaObjectPreviewTest, KeepsItsSequencerWhileItHasASequence)
{
	MakePanel();
	ULevelSequence* Other = ZizevaCaptureTest::MakeSequence(0, 240000);
	const TSharedPtr<ISequencer> Current = FStandInSequencer::Open(Other, false, World);
	Services->Sequencer = Current;
	EXPECT_EQ(Panel->GetSequencer(), Sequencer);

	// The cached one goes away: the editor's current one takes over and is kept.
	FStandInSequencer::Close(Sequencer.ToSharedRef());
	const TWeakPtr<ISequencer> Closed = Sequencer;
	Sequencer.Reset();
	EXPECT_FALSE(Closed.IsValid());
	EXPECT_EQ(Panel->GetSequencer(), Current);
	EXPECT_EQ(Panel->CachedSequencer.Pin(), Current);

	// Neither has a Sequencer: the request says so.
	Services->Sequencer.Reset();
	Panel->CachedSequencer.Reset();
	EXPECT_FALSE(Panel->GetSequencer().IsValid());
}

// ---- Construction, filters and selection ----

TEST_F(SZizevaObjectPreviewTest, ConstructsWithTheDefaults)
{
	MakePanel();
	EXPECT_EQ(Panel->SortColumn, 2);
	EXPECT_EQ(Panel->GetColumnSortMode(TEXT("OnScreen")), EColumnSortMode::Descending);
	EXPECT_EQ(Panel->GetColumnSortMode(TEXT("Depth")), EColumnSortMode::None);
	EXPECT_FLOAT_EQ(Panel->FrameSplit, 0.55f);
	EXPECT_EQ(Panel->OverlayMode, EZizevaIdOverlay::Tint);
	EXPECT_FLOAT_EQ(Panel->Opacity, 0.6f);
	EXPECT_FALSE(Panel->bFollowPlayhead);
	EXPECT_FALSE(Panel->bIsolate);
	EXPECT_TRUE(Panel->HiddenColumns.IsEmpty());
	EXPECT_FALSE(Panel->bFollowTimerActive);
	EXPECT_EQ(Panel->GetPlaceholderText().ToString(), TEXT("Open a sequence in Sequencer, then choose Refresh."));
	EXPECT_EQ(Panel->GetStatusText().ToString(), TEXT("Open a sequence in Sequencer, then choose Refresh."));
	ASSERT_TRUE(Panel->HeaderRow.IsValid());
	TArray<FName> Columns;
	for (const SHeaderRow::FColumn& Column : Panel->HeaderRow->GetColumns())
	{
		Columns.Add(Column.ColumnId);
	}
	EXPECT_EQ(Columns, (TArray<FName>{TEXT("Id"), TEXT("Object"), TEXT("OnScreen"), TEXT("Depth"), TEXT("Bounds"), TEXT("Reason"), TEXT("DecidedBy")}));
	// Every control works on no rows: zero counts, the band disabled.
	EXPECT_EQ(FStandInSlate::FindWidgetByText(Panel.ToSharedRef(), TEXT("All 0")).IsValid(), true);
	EXPECT_FALSE(Panel->DepthRange->IsEnabled());
	EXPECT_EQ(Panel->BandTooltip(0).ToString(), TEXT("This frame has too few depths for this band."));
	// Nothing is written by construction.
	FString Value;
	EXPECT_FALSE(GConfig->GetString(SZizevaObjectPreview::SettingsSection, TEXT("Overlay"), Value, GEditorPerProjectIni));
}

TEST_F(SZizevaObjectPreviewTest, TheSplitterKeepsTheFrameShareWithinItsLimits)
{
	MakePanel();
	const TSharedPtr<SWidget> Found = FStandInSlate::FindWidgetByType(Panel.ToSharedRef(), TEXT("SSplitter"));
	ASSERT_TRUE(Found.IsValid());
	SSplitter& Splitter = static_cast<SSplitter&>(*Found);
	ASSERT_EQ(Splitter.GetOrientation(), Orient_Vertical);
	Splitter.DragHandle(0, 0.95f);
	EXPECT_FLOAT_EQ(Panel->FrameSplit, 0.9f);
	float Saved = 0.f;
	EXPECT_TRUE(GConfig->GetFloat(SZizevaObjectPreview::SettingsSection, TEXT("FrameSplit"), Saved, GEditorPerProjectIni));
	EXPECT_FLOAT_EQ(Saved, 0.9f);
	Splitter.DragHandle(0, 0.05f);
	EXPECT_FLOAT_EQ(Panel->FrameSplit, 0.1f);
	EXPECT_FLOAT_EQ(Splitter.SlotAt(0).GetSizeValue(), 0.1f);
	EXPECT_FLOAT_EQ(Splitter.SlotAt(1).GetSizeValue(), 0.9f);
}

TEST_F(SZizevaObjectPreviewTest, HeaderHidingAndSortingAreSaved)
{
	MakePanel();
	Feed(Payload(FIntPoint(4, 2), TenObjects()));
	Panel->HeaderRow->SetShowGeneratedColumn(TEXT("Reason"), false);
	EXPECT_EQ(Panel->HiddenColumns, (TArray<FName>{TEXT("Reason")}));
	FString Saved;
	ASSERT_TRUE(GConfig->GetString(SZizevaObjectPreview::SettingsSection, TEXT("HiddenColumns"), Saved, GEditorPerProjectIni));
	EXPECT_EQ(Saved, TEXT("Reason"));
	// The object column is always generated and cannot be hidden.
	const SHeaderRow::FColumn* ObjectColumn = Panel->HeaderRow->GetColumns().FindByPredicate([](const SHeaderRow::FColumn& Column) { return Column.ColumnId == FName(TEXT("Object")); });
	ASSERT_NE(ObjectColumn, nullptr);
	EXPECT_TRUE(ObjectColumn->ShouldGenerateWidget.Get(false));

	Panel->OnColumnSort(EColumnSortPriority::Primary, TEXT("Depth"), EColumnSortMode::Ascending);
	EXPECT_EQ(Panel->SortColumn, 3);
	EXPECT_EQ(Labels(Panel->FilteredRows).Last(), TEXT("Fog"));
	EXPECT_EQ(Labels(Panel->FilteredRows)[0], TEXT("Door"));
	ASSERT_TRUE(GConfig->GetString(SZizevaObjectPreview::SettingsSection, TEXT("SortColumn"), Saved, GEditorPerProjectIni));
	EXPECT_EQ(Saved, TEXT("Depth"));
	bool bDescending = true;
	ASSERT_TRUE(GConfig->GetBool(SZizevaObjectPreview::SettingsSection, TEXT("SortDescending"), bDescending, GEditorPerProjectIni));
	EXPECT_FALSE(bDescending);

	// An unknown column changes nothing.
	GConfig->SetString(SZizevaObjectPreview::SettingsSection, TEXT("SortColumn"), TEXT("Marker"), GEditorPerProjectIni);
	Panel->OnColumnSort(EColumnSortPriority::Primary, TEXT("Class"), EColumnSortMode::Descending);
	EXPECT_EQ(Panel->SortColumn, 3);
	ASSERT_TRUE(GConfig->GetString(SZizevaObjectPreview::SettingsSection, TEXT("SortColumn"), Saved, GEditorPerProjectIni));
	EXPECT_EQ(Saved, TEXT("Marker"));
}

TEST_F(SZizevaObjectPreviewTest, ChipCountsFollowEveryFilterButTheChip)
{
	MakePanel();
	Feed(Payload(FIntPoint(4, 2), TenObjects()));
	auto Counts = [this]() { return TArray<int32>{Panel->MatchCount, Panel->OwnCount, Panel->SharedCount, Panel->NeverCount}; };
	EXPECT_EQ(Counts(), (TArray<int32>{10, 4, 3, 3}));
	EXPECT_EQ(Panel->FilteredRows.Num(), 10);
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Panel.ToSharedRef(), TEXT("Own id 4")).IsValid());

	Panel->Filter.Status = EZizevaIdStatus::Own;
	Panel->ApplyFilters();
	EXPECT_EQ(Counts(), (TArray<int32>{10, 4, 3, 3}));
	EXPECT_EQ(Panel->FilteredRows.Num(), 4);

	FStandInSlate::TypeText(Panel->SearchBox.ToSharedRef(), TEXT("  o  "));
	// "o" is in Door, Lamp (no), ... : Door, Rock, Fog by label, and every path holds "Map.Map:PersistentLevel".
	EXPECT_EQ(Panel->Filter.Search, TEXT("  o  "));
	FStandInSlate::TypeText(Panel->SearchBox.ToSharedRef(), TEXT("r"));
	// Door, Car, Rock, Glass? no: labels with "r": Door, Car, Rock; paths hold "PersistentLevel" (r) too.
	EXPECT_EQ(Panel->MatchCount, 10);
	FStandInSlate::TypeText(Panel->SearchBox.ToSharedRef(), TEXT("Level.B"));
	EXPECT_EQ(Counts(), (TArray<int32>{2, 0, 2, 0}));
	EXPECT_EQ(Panel->FilteredRows.Num(), 0);
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Panel.ToSharedRef(), TEXT("No id 2")).IsValid());
}

TEST_F(SZizevaObjectPreviewTest, AFilteredOutMemberIsDeselectedWithOneFollowUp)
{
	MakePanel();
	FZizevaPreviewObject Group = Object(TEXT("Doors"), 5, EZizevaIdReason::Group);
	Group.MemberPaths = {TEXT("/Game/Map.Map:PersistentLevel.Door_L"), TEXT("/Game/Map.Map:PersistentLevel.Door_R")};
	Feed(Payload(FIntPoint(4, 2), {Group, Object(TEXT("Wall"), 2, EZizevaIdReason::Measured)}));
	const FItemPtr Member = Item(TEXT("m:/Game/Map.Map:PersistentLevel.Door_L"));
	const FItemPtr WallRow = Item(TEXT("r:/Game/Map.Map:PersistentLevel.Wall"));
	ASSERT_TRUE(Member.IsValid());
	Panel->SetSelection(TArray<FItemPtr>{Member, WallRow}, false, false);
	ASSERT_EQ(Panel->SelectedKeys.Num(), 2);

	// A filter that keeps both rows leaves the selection alone.
	Panel->SelectedKeys.Add(TEXT("marker"));
	Panel->Filter.Search = TEXT("a");
	Panel->ApplyFilters();
	EXPECT_EQ(Panel->SelectedKeys.Num(), 3);

	// Hiding the group deselects its member and runs the follow-up once.
	Panel->Filter.Grouping = EZizevaIdGrouping::Single;
	Panel->ApplyFilters();
	EXPECT_EQ(Panel->SelectedKeys, (TArray<FString>{TEXT("r:/Game/Map.Map:PersistentLevel.Wall")}));
	EXPECT_FALSE(Panel->TreeView->IsItemSelected(Member));
}

TEST_F(SZizevaObjectPreviewTest, DepthBandsAndTheDepthRange)
{
	MakePanel();
	Panel->FrameDepthNear = 100.f;
	Panel->FrameDepthFar = 10000.f;
	Panel->DepthBands = {FVector2f(100.f, 400.f), FVector2f(400.f, 2000.f), FVector2f(2000.f, 10000.f)};

	Panel->SelectDepthBand(1);
	EXPECT_FALSE(Panel->Filter.Depth.bOpenNear);
	EXPECT_FALSE(Panel->Filter.Depth.bOpenFar);
	EXPECT_FLOAT_EQ(Panel->Filter.Depth.Near, 400.f);
	EXPECT_FLOAT_EQ(Panel->Filter.Depth.Far, 2000.f);
	EXPECT_TRUE(Panel->IsDepthBandActive(1));
	EXPECT_FALSE(Panel->IsDepthBandActive(0));
	Panel->SelectDepthBand(1);
	EXPECT_TRUE(Panel->Filter.Depth.IsFullyOpen());
	Panel->SelectDepthBand(0);
	EXPECT_TRUE(Panel->Filter.Depth.bOpenNear);
	EXPECT_FLOAT_EQ(Panel->Filter.Depth.Far, 400.f);
	// Within 0.1 % of the band's ends it still counts as chosen.
	Panel->Filter.Depth.Far = 400.3f;
	EXPECT_TRUE(Panel->IsDepthBandActive(0));
	Panel->Filter.Depth.Far = 401.f;
	EXPECT_FALSE(Panel->IsDepthBandActive(0));

	// Two bands: no middle band, the background takes the second.
	Panel->DepthBands.SetNum(2);
	Panel->Filter.Depth = FZizevaDepthFilter();
	EXPECT_FALSE(Panel->IsDepthBandActive(1));
	Panel->SelectDepthBand(1);
	EXPECT_TRUE(Panel->Filter.Depth.IsFullyOpen());
	Panel->SelectDepthBand(2);
	EXPECT_FLOAT_EQ(Panel->Filter.Depth.Near, 400.f);
	EXPECT_TRUE(Panel->Filter.Depth.bOpenFar);
	EXPECT_FALSE(Panel->Filter.Depth.bOpenNear);
	EXPECT_TRUE(Panel->IsDepthBandActive(2));

	// A handle moved within 0.001 of the near end opens it; the near label shows the frame's nearest depth.
	Panel->OnDepthRangeChanged(0.0009f, 0.5f, true);
	EXPECT_TRUE(Panel->Filter.Depth.bOpenNear);
	EXPECT_FALSE(Panel->Filter.Depth.bOpenFar);
	EXPECT_NEAR(Panel->Filter.Depth.Far, 1000.f, 0.5f);
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Panel.ToSharedRef(), TEXT("1 m")).IsValid());
	Panel->OnDepthRangeChanged(0.002f, 0.9995f, false);
	EXPECT_FALSE(Panel->Filter.Depth.bOpenNear);
	EXPECT_TRUE(Panel->Filter.Depth.bOpenFar);

	// Without a valid frame range the band ignores its handles.
	Panel->FrameDepthNear = Panel->FrameDepthFar = 0.f;
	const FZizevaDepthFilter Before = Panel->Filter.Depth;
	Panel->OnDepthRangeChanged(0.5f, 0.6f, true);
	EXPECT_EQ(Panel->Filter.Depth.Near, Before.Near);
	EXPECT_EQ(Panel->Filter.Depth.bOpenNear, Before.bOpenNear);
}

// ---- The tree ----

TEST_F(SZizevaObjectPreviewTest, BuildsTheTreeFromTheObjects)
{
	MakePanel();
	Feed(Payload(FIntPoint(4, 2), {}));
	EXPECT_TRUE(Panel->Rows.IsEmpty());
	EXPECT_TRUE(Panel->ItemsByKey.IsEmpty());
	EXPECT_EQ(Panel->ObjectColors, (TArray<FColor>{FColor(255, 200, 40, 255)}));

	FZizevaPreviewObject Group = Object(TEXT("Props"), 9, EZizevaIdReason::Group);
	Group.MemberPaths = {Crate->GetPathName(), TEXT("/Game/Map.Map:PersistentLevel.Lamp_01"), TEXT("NoDot"), TEXT("/Game/Map.Map:PersistentLevel.")};
	Group.DecidedBy = EZizevaIdSource::Folder;
	FZizevaPreviewObject Environment = Object(TEXT("Landscape"), 255, EZizevaIdReason::Shared);
	Environment.MemberPaths = {TEXT("/Game/Map.Map:PersistentLevel.Gone"), Wall->GetPathName()};
	Environment.DecidedBy = EZizevaIdSource::Environment;
	FZizevaPreviewObject Lost = Environment;
	Lost.Label = TEXT("Lost");
	Lost.Path = TEXT("/Game/Map.Map:PersistentLevel.Lost");
	Lost.MemberPaths = {TEXT("/Game/Map.Map:PersistentLevel.Gone")};
	FZizevaPreviewObject Tagged = Lost;
	Tagged.Label = TEXT("Tagged");
	Tagged.DecidedBy = EZizevaIdSource::Tag;
	FZizevaPreviewObject Single = Object(TEXT("Crate"), 7, EZizevaIdReason::Measured);
	Single.Path = Crate->GetPathName();
	FZizevaPreviewObject Twin = Object(TEXT("Twin"), 0, EZizevaIdReason::Never);
	Twin.Path = Single.Path;
	Feed(Payload(FIntPoint(4, 2), {Group, Environment, Lost, Tagged, Single, Twin}));

	ASSERT_EQ(Panel->Rows.Num(), 6);
	const FItemPtr GroupRow = Panel->Rows[0];
	EXPECT_EQ(Labels(GroupRow->Children), (TArray<FString>{TEXT("Crate"), TEXT("Lamp_01"), TEXT("NoDot"), TEXT("")}));
	EXPECT_EQ(GroupRow->MemberLabels, Labels(GroupRow->Children));
	for (const FItemPtr& Member : GroupRow->Children)
	{
		EXPECT_EQ(Member->Index, 0);
		EXPECT_EQ(Member->Parent.Pin(), GroupRow);
		EXPECT_TRUE(Member->DecidedBy.IsEmpty());
	}
	EXPECT_EQ(GroupRow->Icon.GetStyleName(), FName(TEXT("Icons.FolderClosed")));
	EXPECT_EQ(GroupRow->Children[0]->Icon.GetStyleName(), FSlateIconFinder::FindIconForClass(Crate->GetClass()).GetStyleName());
	EXPECT_EQ(GroupRow->Children[1]->Icon.GetStyleName(), FSlateIconFinder::FindIconForClass(AActor::StaticClass()).GetStyleName());
	EXPECT_EQ(Panel->Rows[1]->Icon.GetStyleName(), FSlateIconFinder::FindIconForClass(Wall->GetClass()).GetStyleName());
	EXPECT_EQ(Panel->Rows[2]->Icon.GetStyleName(), FName(TEXT("ClassIcon.GroupActor")));
	EXPECT_EQ(Panel->Rows[3]->Icon.GetStyleName(), FName(TEXT("ClassIcon.GroupActor")));
	EXPECT_EQ(Panel->Rows[4]->Icon.GetStyleName(), FSlateIconFinder::FindIconForClass(Crate->GetClass()).GetStyleName());

	// Colours: own ids in their colour, the shared id, no id and Never in the default.
	ASSERT_EQ(Panel->ObjectColors.Num(), 7);
	EXPECT_EQ(Panel->ObjectColors[1], ZizevaObjectPreview::IdColor(9));
	EXPECT_EQ(Panel->ObjectColors[2], FColor(255, 200, 40, 255));
	EXPECT_EQ(Panel->ObjectColors[5], ZizevaObjectPreview::IdColor(7));
	EXPECT_EQ(Panel->ObjectColors[6], FColor(255, 200, 40, 255));

	// Keys in any letter case; of two rows with one path the later one is found.
	EXPECT_EQ(Item(TEXT("M:/GAME/MAP.MAP:PERSISTENTLEVEL.LAMP_01")), GroupRow->Children[1]);
	EXPECT_EQ(Item(TEXT("r:") + Crate->GetPathName().ToLower()), Panel->Rows[5]);
	EXPECT_EQ(SZizevaObjectPreview::RowKey(*GroupRow), TEXT("r:/Game/Map.Map:PersistentLevel.Props"));
	for (const FItemPtr& Row : Panel->Rows)
	{
		EXPECT_EQ(Row->InLevel, 0);
	}
	EXPECT_FALSE(Panel->bHasLevelSelection);

	// Rows for object numbers: shown rows only.
	EXPECT_EQ(Panel->RowForObjectNumber(1), GroupRow);
	EXPECT_FALSE(Panel->RowForObjectNumber(0).IsValid());
	EXPECT_FALSE(Panel->RowForObjectNumber(7).IsValid());
	Panel->Filter.Status = EZizevaIdStatus::Own;
	Panel->ApplyFilters();
	EXPECT_FALSE(Panel->RowForObjectNumber(2).IsValid());
	EXPECT_EQ(Panel->RowForObjectNumber(5), Panel->Rows[4]);
}

TEST_F(SZizevaObjectPreviewTest, RowsShowTheirCellsColoursAndProblems)
{
	MakePanel();
	FZizevaPreviewObject Group = Object(TEXT("Doors"), 12, EZizevaIdReason::Group, 150.f, 0.5f);
	Group.MemberPaths = {TEXT("/Game/Map.Map:PersistentLevel.Door_L"), TEXT("/Game/Map.Map:PersistentLevel.Door_R"), TEXT("/Game/Map.Map:PersistentLevel.Door_B")};
	FZizevaPreviewObject Never = Object(TEXT("Glass"), 0, EZizevaIdReason::Never, 99999.f);
	FZizevaPreviewObject Shared = Object(TEXT("Rock"), 255, EZizevaIdReason::Shared, 150000.f);
	Shared.bPriority = true;
	FZizevaPreviewObject Matched = Object(TEXT("Hero"), 3, EZizevaIdReason::Subject, 150.f);
	Matched.bDepthMatch = true;
	Matched.bPriority = true;
	Matched.bDepthFromBounds = true;
	FZizevaPreviewObject Unmeasured = Object(TEXT("Far"), 0, EZizevaIdReason::NotMeasured, 1000000.f, 0.25f);
	Feed(Payload(FIntPoint(4, 2), {Group, Never, Shared, Matched, Unmeasured}));
	Panel->TreeView->SetItemExpansion(Panel->Rows[0], true);
	LayOut();

	auto Row = [this](const FItemPtr& RowItem) { return StaticCastSharedPtr<SZizevaObjectRow>(Panel->TreeView->WidgetFromItem(RowItem)); };
	auto CellText = [&](const FItemPtr& RowItem, const TCHAR* Column)
	{
		const TSharedPtr<SWidget> Cell = Row(RowItem)->GetWidgetFromColumnId(Column);
		if (!Cell.IsValid() || Cell == SNullWidget::NullWidget)
		{
			return FString(TEXT("<none>"));
		}
		const TSharedPtr<SWidget> Text = FStandInSlate::FindWidgetByType(Cell.ToSharedRef(), TEXT("STextBlock"), false);
		return Text.IsValid() ? FStandInSlate::GetWidgetText(Text.ToSharedRef()).ToString() : FString(TEXT("<no text>"));
	};
	ASSERT_TRUE(Row(Panel->Rows[0]).IsValid());
	EXPECT_EQ(CellText(Panel->Rows[0], TEXT("Id")), TEXT("12"));
	EXPECT_EQ(CellText(Panel->Rows[0], TEXT("OnScreen")), TEXT("50.00%"));
	EXPECT_EQ(CellText(Panel->Rows[0], TEXT("Depth")), TEXT("1.5 m"));
	EXPECT_EQ(CellText(Panel->Rows[1], TEXT("Id")), TEXT("\u2014"));
	EXPECT_EQ(CellText(Panel->Rows[1], TEXT("OnScreen")), TEXT(""));
	EXPECT_EQ(CellText(Panel->Rows[1], TEXT("Bounds")), TEXT(""));
	EXPECT_EQ(CellText(Panel->Rows[1], TEXT("Depth")), TEXT("1000 m"));
	EXPECT_EQ(CellText(Panel->Rows[1], TEXT("Reason")), TEXT("Never"));
	EXPECT_EQ(CellText(Panel->Rows[2], TEXT("Id")), TEXT("255"));
	EXPECT_EQ(CellText(Panel->Rows[2], TEXT("Depth")), TEXT("1.5 km"));
	EXPECT_EQ(CellText(Panel->Rows[3], TEXT("Depth")), TEXT("\u22481.5 m"));
	EXPECT_EQ(CellText(Panel->Rows[4], TEXT("OnScreen")), TEXT(""));
	EXPECT_EQ(CellText(Panel->Rows[4], TEXT("Bounds")), TEXT("25.00%"));
	EXPECT_EQ(CellText(Panel->Rows[4], TEXT("Depth")), TEXT(""));
	EXPECT_EQ(CellText(Panel->Rows[4], TEXT("Id")), TEXT("\u2014"));
	const FItemPtr Member = Panel->Rows[0]->Children[1];
	EXPECT_EQ(CellText(Member, TEXT("Object")), TEXT("Door_R"));
	EXPECT_EQ(CellText(Member, TEXT("Id")), TEXT("<none>"));
	EXPECT_EQ(CellText(Member, TEXT("Reason")), TEXT("<none>"));

	// The problem texts.
	EXPECT_EQ(SZizevaObjectPreview::RowProblemText(Matched).ToString(), TEXT("This actor writes no custom depth. Its id comes from a depth match."));
	EXPECT_EQ(SZizevaObjectPreview::RowProblemText(Shared).ToString(),
		TEXT("It should get an id ahead of larger props, but it has none. It shows, but the 254 ids ran out. It shares id 255."));

	// The level stripe follows InLevel without a rebuild.
	const TSharedPtr<SWidget> Stripe = FStandInSlate::FindWidget(Row(Panel->Rows[2]).ToSharedRef(), [](const TSharedRef<SWidget>& Widget)
		{ return Widget->GetType() == FName(TEXT("SImage")) && !FStandInSlate::GetToolTipText(Widget).IsEmpty() && FStandInSlate::GetToolTipText(Widget).ToString().Contains(TEXT("level")); }, false);
	ASSERT_TRUE(Stripe.IsValid());
	EXPECT_EQ(Stripe->GetVisibility(), EVisibility::Hidden);
	Panel->Rows[2]->InLevel = 1;
	EXPECT_EQ(Stripe->GetVisibility(), EVisibility::Visible);
	EXPECT_EQ(FStandInSlate::GetToolTipText(Stripe.ToSharedRef()).ToString(), TEXT("Some of its actors are selected in the level."));
	Panel->Rows[2]->InLevel = 2;
	EXPECT_EQ(FStandInSlate::GetToolTipText(Stripe.ToSharedRef()).ToString(), TEXT("Selected in the level."));
}

// ---- Reset and cancel ----

TEST_F(SZizevaObjectPreviewTest, ClearResultKeepsTheSelectedKeysAndTheTexts)
{
	MakePanel();
	// On a panel that never rendered nothing changes and no selection event runs.
	Panel->ClearResult();
	EXPECT_TRUE(Panel->SelectedKeys.IsEmpty());

	const TArray<FZizevaPreviewObject> Objects = {Object(TEXT("Door"), 1, EZizevaIdReason::Measured), Object(TEXT("Wall"), 2, EZizevaIdReason::Measured),
		Object(TEXT("Lamp"), 3, EZizevaIdReason::Measured)};
	Feed(Payload(FIntPoint(4, 2), Objects, {1, 1, 2, 2, 3, 3, 0, 0}, FIntPoint(4, 2)));
	ASSERT_TRUE(Panel->HasPicture());
	Panel->SetSelection(Panel->Rows, false, false);
	ASSERT_EQ(Panel->SelectedKeys.Num(), 3);
	Panel->ProblemText = FText::FromString(TEXT("kept"));

	Panel->ClearResult();
	EXPECT_EQ(Panel->TreeView->GetNumItemsSelected(), 0);
	EXPECT_EQ(Panel->SelectedKeys.Num(), 3);
	EXPECT_TRUE(Panel->FramePixels.IsEmpty());
	EXPECT_TRUE(Panel->Rows.IsEmpty());
	EXPECT_TRUE(Panel->ItemsByKey.IsEmpty());
	EXPECT_TRUE(Panel->Highlights.IsEmpty());
	EXPECT_EQ(Panel->MatchCount, 0);
	EXPECT_FALSE(Panel->ResultFrame.IsSet());
	EXPECT_FALSE(Panel->HasPicture());
	EXPECT_EQ(Panel->ProblemText.ToString(), TEXT("kept"));
	EXPECT_EQ(Panel->GetStatusText().ToString(), TEXT("kept"));

	// The next result with the same keys selects them again.
	Feed(Payload(FIntPoint(4, 2), Objects));
	EXPECT_EQ(Panel->TreeView->GetNumItemsSelected(), 3);
}

TEST_F(SZizevaObjectPreviewTest, CancelCaptureDropsTheRenderInFlight)
{
	MakePanel();
	// Without a render it only moves the serial.
	Panel->CancelCapture();
	EXPECT_EQ(Panel->RenderSerial, 1);
	EXPECT_FALSE(Panel->bRendering);

	Panel->RefreshAtPlayhead();
	Panel->RefreshAtPlayhead();
	ASSERT_TRUE(Panel->bRenderAgain);
	const int32 Serial = Panel->RenderSerial;
	ASSERT_NE(Panel->PendingJobId, 0);
	Panel->CancelCapture();
	EXPECT_EQ(Panel->PendingJobId, 0);
	EXPECT_FALSE(Panel->bRendering);
	EXPECT_FALSE(Panel->bRenderAgain);
	EXPECT_TRUE(TickUntil([]() { return FZizevaFrameCapture::Get().IsIdle(); }));
	for (int32 Index = 0; Index < 10; ++Index)
	{
		Tick();
	}
	EXPECT_EQ(Panel->RenderSerial, Serial + 1);
	EXPECT_TRUE(Panel->FramePixels.IsEmpty());
	Panel->OnCaptureDone(Serial, true, Payload(FIntPoint(4, 2), {}), TEXT("Cam"), FString());
	EXPECT_TRUE(Panel->FramePixels.IsEmpty());
}

TEST_F(SZizevaObjectPreviewTest, ACaptureAnsweringInsideTheRequestLeavesNoPendingJob)
{
	MakePanel();
	// The frame capture answers later; a request whose result came before the call returned keeps no job.
	Panel->RefreshAtPlayhead();
	const int32 Serial = Panel->RenderSerial;
	Panel->OnCaptureDone(Serial, true, Payload(FIntPoint(4, 2), {Object(TEXT("Door"), 1, EZizevaIdReason::Measured)}), TEXT("Cam"), FString());
	EXPECT_FALSE(Panel->bRendering);
	EXPECT_EQ(Panel->PendingJobId, 0);
	EXPECT_EQ(Panel->Rows.Num(), 1);
}

// ---- Saved view choices ----

TEST_F(SZizevaObjectPreviewTest, ViewChoicesRoundTripThroughTheIniWithClamps)
{
	FString Ini;
	Ini += TEXT("[Zizeva.ObjectIds]\n");
	Ini += TEXT("Overlay=7\nOpacity=1.5\nFrameSplit=0.95\nFollowPlayhead=False\nSortDescending=False\nSortColumn=Marker\n");
	Ini += TEXT("HiddenColumns=,Object,Depth,,foo, Bounds,\nIsolate=True\n");
	ASSERT_TRUE(FFileHelper::SaveStringToFile(Ini, *GEditorPerProjectIni));
	GConfig->UnloadFile(GEditorPerProjectIni);

	MakePanel();
	EXPECT_EQ(Panel->OverlayMode, EZizevaIdOverlay::IdMap);
	EXPECT_FLOAT_EQ(Panel->Opacity, 1.0f);
	EXPECT_FLOAT_EQ(Panel->FrameSplit, 0.9f);
	EXPECT_FALSE(Panel->bSortDescending);
	EXPECT_EQ(Panel->SortColumn, 2);
	EXPECT_EQ(Panel->HiddenColumns, (TArray<FName>{TEXT("Depth")}));
	EXPECT_EQ(Panel->HeaderRow->GetHiddenColumnIds(), (TArray<FName>{TEXT("Depth")}));
	EXPECT_TRUE(Panel->bIsolate);
	// Loading writes nothing.
	FString Text;
	ASSERT_TRUE(GConfig->GetString(SZizevaObjectPreview::SettingsSection, TEXT("HiddenColumns"), Text, GEditorPerProjectIni));
	EXPECT_EQ(Text, TEXT(",Object,Depth,,foo, Bounds,"));

	// A change writes every key, in order, from the fields.
	Panel->OnColumnSort(EColumnSortPriority::Primary, TEXT("depth"), EColumnSortMode::Descending);
	GConfig->Flush(false, GEditorPerProjectIni);
	FString File;
	ASSERT_TRUE(FFileHelper::LoadFileToString(File, *GEditorPerProjectIni));
	const int32 Overlay = File.Find(TEXT("Overlay=2"));
	const int32 Opacity = File.Find(TEXT("Opacity=1"));
	const int32 Hidden = File.Find(TEXT("HiddenColumns=Depth"));
	const int32 Sort = File.Find(TEXT("SortColumn=Depth"));
	EXPECT_NE(Overlay, INDEX_NONE) << U8(File);
	EXPECT_NE(Opacity, INDEX_NONE) << U8(File);
	EXPECT_NE(Hidden, INDEX_NONE) << U8(File);
	EXPECT_NE(Sort, INDEX_NONE) << U8(File);
	EXPECT_TRUE(File.Contains(TEXT("SortDescending=True"))) << U8(File);
	EXPECT_TRUE(File.Contains(TEXT("Isolate=True"))) << U8(File);

	// A panel built later reads what this one saved; Overlay -3 loads as Off, FrameSplit 0 as 0.1.
	GConfig->SetInt(SZizevaObjectPreview::SettingsSection, TEXT("Overlay"), -3, GEditorPerProjectIni);
	GConfig->SetFloat(SZizevaObjectPreview::SettingsSection, TEXT("FrameSplit"), 0.f, GEditorPerProjectIni);
	GConfig->SetFloat(SZizevaObjectPreview::SettingsSection, TEXT("Opacity"), -0.2f, GEditorPerProjectIni);
	GConfig->SetString(SZizevaObjectPreview::SettingsSection, TEXT("HiddenColumns"), TEXT(""), GEditorPerProjectIni);
	const TSharedRef<SZizevaObjectPreview> Later = SNew(SZizevaObjectPreview);
	EXPECT_EQ(Later->OverlayMode, EZizevaIdOverlay::Off);
	EXPECT_FLOAT_EQ(Later->FrameSplit, 0.1f);
	EXPECT_FLOAT_EQ(Later->Opacity, 0.f);
	EXPECT_EQ(Later->SortColumn, 3);
	EXPECT_TRUE(Later->HiddenColumns.IsEmpty());
	Later->Detach();
}

TEST_F(SZizevaObjectPreviewTest, FollowPlayheadSavedStartsTheTimerAtConstruction)
{
	GConfig->SetBool(SZizevaObjectPreview::SettingsSection, TEXT("FollowPlayhead"), true, GEditorPerProjectIni);
	MakePanel();
	EXPECT_TRUE(Panel->bFollowPlayhead);
	EXPECT_TRUE(Panel->bFollowTimerActive);
}
