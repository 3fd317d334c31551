#include "SequencerTestFixture.h"

#include "Framework/Notifications/NotificationManager.h"
#include "Sections/MovieSceneSubSection.h"
#include "SequencerToolMenuContext.h"
#include "StandIn/StandInMenus.h"
#include "ToolMenus.h"
#include "Tracks/MovieSceneSubTrack.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "StandIn/StandInToolMenus.h"
#include "StandIn/StandInMovieScene.h"

namespace
{
	TArray<FString> ElementSummary(const FSlateWindowElementList& Elements)
	{
		TArray<FString> Lines;
		for (const FSlateDrawElement& Element : Elements.GetUncachedDrawElements())
		{
			Lines.Add(FString::Printf(TEXT("%d %s %s at %.0f,%.0f size %.0f,%.0f"), Element.GetLayer(),
				Element.GetElementType() == FSlateDrawElement::EElementType::ET_Box ? TEXT("box") : TEXT("other"), *Element.GetBrushResourceName().ToString(),
				Element.GetPosition().X, Element.GetPosition().Y, Element.GetSize().X, Element.GetSize().Y));
		}
		return Lines;
	}
}

TEST(TimeToPixelTest, FramesAndPixelsMapAcrossTheViewRange)
{
	struct FCase
	{
		const char* Name;
		double ViewStart;
		double ViewEnd;
		float Width;
		int32 Frame;
		float Pixel;
	};
	// 24000 ticks a second over a 200-pixel widget.
	const FCase Cases[] = {
		{"start of the range", 0.0, 2.0, 200.0f, 0, 0.0f},
		{"one second in", 0.0, 2.0, 200.0f, 24000, 100.0f},
		{"end of the range", 0.0, 2.0, 200.0f, 48000, 200.0f},
		{"range starting at 1 s", 1.0, 3.0, 200.0f, 36000, 50.0f},
		{"before the range", 1.0, 3.0, 200.0f, 0, -100.0f},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FTimeToPixel Converter(Case.Width, TRange<double>(Case.ViewStart, Case.ViewEnd), FFrameRate(24000, 1));
		EXPECT_FLOAT_EQ(Converter.FrameToPixel(FFrameTime(FFrameNumber(Case.Frame))), Case.Pixel);
		EXPECT_EQ(Converter.PixelToFrame(Case.Pixel).RoundToFrame(), FFrameNumber(Case.Frame));
	}
	const FTimeToPixel Converter(200.0f, TRange<double>(0.0, 2.0), FFrameRate(24000, 1));
	EXPECT_FLOAT_EQ(Converter.FrameDeltaToPixel(FFrameTime(FFrameNumber(12000))), 50.0f);
	EXPECT_FLOAT_EQ(Converter.RelativeTo(FFrameTime(FFrameNumber(24000))).FrameToPixel(FFrameTime(FFrameNumber(24000))), 0.0f);
	const UE::Sequencer::FTimeToPixelSpace& Space = Converter;
	EXPECT_FLOAT_EQ(Space.SecondsToPixel(0.5), 50.0f);
}

TEST_F(FSequencerTest, OpeningMakesInitialisesAndClosingReleasesTheRegisteredTrackEditors)
{
	struct FCase
	{
		const char* Name;
		bool bSupportsSequence;
		bool bUnregistered;
		TArray<FString> LogAfterOpen;
		TArray<FString> LogAfterClose;
	};
	const FCase Cases[] = {
		{"supported: made, commands bound, initialised; released and destroyed on close", true, false,
			{TEXT("Made"), TEXT("BindCommands"), TEXT("Initialize")}, {TEXT("Made"), TEXT("BindCommands"), TEXT("Initialize"), TEXT("Release"), TEXT("Destroyed")}},
		{"not for this sequence: made and dropped", false, false, {TEXT("Made"), TEXT("Destroyed")}, {TEXT("Made"), TEXT("Destroyed")}},
		{"unregistered: not made", true, true, {}, {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FSequencerTestTrackEditor::Log().Reset();
		FSequencerTestTrackEditor::bSupportsSequences() = Case.bSupportsSequence;
		if (Case.bUnregistered)
		{
			Module->UnRegisterTrackEditor(TrackEditorHandle);
		}
		int32 Created = 0;
		const FDelegateHandle CreatedHandle = Module->RegisterOnSequencerCreated(FOnSequencerCreated::FDelegate::CreateLambda([&Created](TSharedRef<ISequencer>) { ++Created; }));
		TArray<FString> CloseLog;
		{
			TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence);
			Sequencer->OnCloseEvent().AddLambda([&CloseLog](TSharedRef<ISequencer>) { CloseLog.Add(TEXT("Closed")); });
			EXPECT_EQ(Created, 1);
			EXPECT_EQ(FSequencerTestTrackEditor::Log(), Case.LogAfterOpen);
			EXPECT_EQ(FStandInSequencer::GetTrackEditors(Sequencer).Num(), Case.LogAfterOpen.Contains(TEXT("Initialize")) ? 1 : 0);
			EXPECT_EQ(FStandInSequencer::FindOpenSequencer(Sequence), TSharedPtr<ISequencer>(Sequencer));
			FStandInSequencer::Close(Sequencer);
			EXPECT_EQ(CloseLog, TArray<FString>{TEXT("Closed")});
			EXPECT_FALSE(FStandInSequencer::FindOpenSequencer(Sequence).IsValid());
		}
		EXPECT_EQ(FSequencerTestTrackEditor::Log(), Case.LogAfterClose);
		Module->UnregisterOnSequencerCreated(CreatedHandle);
		if (Case.bUnregistered)
		{
			TrackEditorHandle = Module->RegisterTrackEditor(FOnCreateTrackEditor::CreateStatic(&FSequencerTestTrackEditor::Make));
		}
	}
}

TEST_F(FSequencerTest, EverySectionGetsAnInterfaceFromTheEditorOfItsTrackRebuiltAfterStructuralChanges)
{
	USequencerTestSection* First = Track->AddTestSection(0, 24000, TEXT("First"));
	UMovieSceneSubTrack* OtherTrack = MovieScene->AddTrack<UMovieSceneSubTrack>();
	UMovieSceneSection* Other = OtherTrack->CreateNewSection();
	OtherTrack->AddSection(*Other);
	TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence);

	const TSharedPtr<ISequencerSection> FirstInterface = FStandInSequencer::GetSectionInterface(Sequencer, First);
	ASSERT_TRUE(FirstInterface.IsValid());
	EXPECT_EQ(FirstInterface->GetSectionTitle().ToString(), TEXT("First"));
	EXPECT_EQ(FirstInterface->GetSectionObject(), First);
	const TSharedPtr<ISequencerSection> OtherInterface = FStandInSequencer::GetSectionInterface(Sequencer, Other);
	ASSERT_TRUE(OtherInterface.IsValid());
	EXPECT_EQ(OtherInterface->GetSectionTitle().ToString(), TEXT(""));

	struct FCase
	{
		const char* Name;
		EMovieSceneDataChangeType Kind;
		bool bRebuiltOnTick;
	};
	const FCase Cases[] = {
		{"track value change keeps the interfaces", EMovieSceneDataChangeType::TrackValueChanged, false},
		{"an added item rebuilds on the tick", EMovieSceneDataChangeType::MovieSceneStructureItemAdded, true},
		{"unknown rebuilds on the tick", EMovieSceneDataChangeType::Unknown, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TArray<EMovieSceneDataChangeType> Heard;
		const FDelegateHandle Handle = Sequencer->OnMovieSceneDataChanged().AddLambda([&Heard](EMovieSceneDataChangeType Kind) { Heard.Add(Kind); });
		USequencerTestSection* Added = Track->AddTestSection(48000, 72000, TEXT("Added"));
		Sequencer->NotifyMovieSceneDataChanged(Case.Kind);
		EXPECT_EQ(Heard, TArray<EMovieSceneDataChangeType>{Case.Kind});
		EXPECT_EQ(FStandInSequencer::GetDataChanges(Sequencer).Last(), Case.Kind);
		FStandInSequencer::Tick(Sequencer);
		EXPECT_EQ(FStandInSequencer::GetSectionInterface(Sequencer, First), FirstInterface);
		EXPECT_TRUE(FStandInSequencer::GetSectionInterface(Sequencer, Added).IsValid());
		Track->RemoveSection(*Added);
		Sequencer->OnMovieSceneDataChanged().Remove(Handle);
	}
}

TEST_F(FSequencerTest, FocusingASubSequenceMovesTheFocusTimeAndTemplateId)
{
	ULevelSequence* Inner = NewObject<ULevelSequence>();
	Inner->Initialize();
	UMovieSceneSubTrack* SubTrack = MovieScene->AddTrack<UMovieSceneSubTrack>();
	UMovieSceneSubSection* SubSection = Cast<UMovieSceneSubSection>(SubTrack->CreateNewSection());
	StandInMovieScene::SetSequence(SubSection, Inner);
	SubSection->SetRange(TRange<FFrameNumber>(FFrameNumber(24000), FFrameNumber(96000)));
	SubTrack->AddSection(*SubSection);
	TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence);
	USequencerTestSection* Section = Track->AddTestSection(0, 100, TEXT("S"));
	Sequencer->SelectSection(Section);

	TArray<FMovieSceneSequenceID> Activated;
	Sequencer->OnActivateSequence().AddLambda([&Activated](FMovieSceneSequenceIDRef Id) { Activated.Add(Id); });
	EXPECT_EQ(Sequencer->GetFocusedMovieSceneSequence(), Sequence);
	EXPECT_EQ(Sequencer->GetFocusedTemplateID(), MovieSceneSequenceID::Root);

	Sequencer->FocusSequenceInstance(*SubSection);
	EXPECT_EQ(Sequencer->GetRootMovieSceneSequence(), Sequence);
	EXPECT_EQ(Sequencer->GetFocusedMovieSceneSequence(), Inner);
	EXPECT_EQ(Sequencer->GetFocusedTemplateID(), SubSection->GetSequenceID());
	EXPECT_EQ(Sequencer->FindSubSection(SubSection->GetSequenceID()), SubSection);
	EXPECT_EQ(Sequencer->GetSubSequenceHierarchy().Num(), 2);
	TArray<UMovieSceneSection*> Selected;
	Sequencer->GetSelectedSections(Selected);
	EXPECT_EQ(Selected.Num(), 0);

	// Root time 1.5 s is half a second into the sub-section, which starts the inner sequence at its 0.
	Sequencer->SetGlobalTime(FFrameTime(FFrameNumber(36000)));
	EXPECT_EQ(Sequencer->GetLocalTime().Time, FFrameTime(FFrameNumber(12000)));
	Sequencer->SetLocalTime(FFrameTime(FFrameNumber(24000)));
	EXPECT_EQ(Sequencer->GetGlobalTime().Time, FFrameTime(FFrameNumber(48000)));

	Sequencer->PopToSequenceInstance(MovieSceneSequenceID::Root);
	EXPECT_EQ(Sequencer->GetFocusedMovieSceneSequence(), Sequence);
	EXPECT_EQ(Activated, (TArray<FMovieSceneSequenceID>{SubSection->GetSequenceID(), MovieSceneSequenceID::Root}));
	EXPECT_EQ(Sequencer->GetLocalTime().Time, FFrameTime(FFrameNumber(48000)));
}

TEST_F(FSequencerTest, SettingTheLocalTimeSnapsToDisplayFramesWhenAsked)
{
	TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence);
	EXPECT_EQ(Sequencer->GetFocusedDisplayRate(), FFrameRate(30, 1));
	EXPECT_EQ(Sequencer->GetFocusedTickResolution(), FFrameRate(24000, 1));
	struct FCase
	{
		const char* Name;
		int32 Time;
		ESnapTimeMode Snap;
		int32 Expected;
	};
	// A display frame is 800 ticks.
	const FCase Cases[] = {
		{"no snapping", 1000, ESnapTimeMode::STM_None, 1000},
		{"rounds down to frame 1", 1100, ESnapTimeMode::STM_Interval, 800},
		{"rounds up to frame 2", 1300, ESnapTimeMode::STM_Interval, 1600},
		{"a frame stays", 2400, ESnapTimeMode::STM_Interval, 2400},
	};
	int32 Changes = 0;
	Sequencer->OnGlobalTimeChanged().AddLambda([&Changes]() { ++Changes; });
	const int32 EvaluationsBefore = FStandInSequencer::GetEvaluationCount(Sequencer);
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Sequencer->SetLocalTime(FFrameTime(FFrameNumber(Case.Time)), Case.Snap);
		EXPECT_EQ(Sequencer->GetLocalTime().Time, FFrameTime(FFrameNumber(Case.Expected)));
		EXPECT_EQ(Sequencer->GetGlobalTime().Rate, FFrameRate(24000, 1));
	}
	EXPECT_EQ(Changes, 4);
	EXPECT_EQ(FStandInSequencer::GetEvaluationCount(Sequencer), EvaluationsBefore + 4);
	Sequencer->SetGlobalTime(FFrameTime(FFrameNumber(5)), false);
	EXPECT_EQ(FStandInSequencer::GetEvaluationCount(Sequencer), EvaluationsBefore + 4);
}

TEST_F(FSequencerTest, SelectionAndPlaybackEventsFireOnChangesOnly)
{
	USequencerTestSection* A = Track->AddTestSection(0, 100, TEXT("A"));
	USequencerTestSection* B = Track->AddTestSection(100, 200, TEXT("B"));
	TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence);
	TArray<int32> SelectionSizes;
	Sequencer->GetSelectionChangedSections().AddLambda([&SelectionSizes](TArray<UMovieSceneSection*> Sections) { SelectionSizes.Add(Sections.Num()); });
	TArray<FString> Events;
	Sequencer->OnPlayEvent().AddLambda([&Events]() { Events.Add(TEXT("Play")); });
	Sequencer->OnStopEvent().AddLambda([&Events]() { Events.Add(TEXT("Stop")); });
	Sequencer->OnBeginScrubbingEvent().AddLambda([&Events]() { Events.Add(TEXT("BeginScrub")); });
	Sequencer->OnEndScrubbingEvent().AddLambda([&Events]() { Events.Add(TEXT("EndScrub")); });

	Sequencer->SelectSection(A);
	Sequencer->SelectSection(A);
	Sequencer->SelectSection(B);
	Sequencer->EmptySelection();
	Sequencer->EmptySelection();
	EXPECT_EQ(SelectionSizes, (TArray<int32>{1, 2, 0}));

	Sequencer->OnPlay();
	EXPECT_EQ(Sequencer->GetPlaybackStatus(), EMovieScenePlayerStatus::Playing);
	Sequencer->OnPlay();
	Sequencer->OnBeginScrubbing();
	EXPECT_EQ(Sequencer->GetPlaybackStatus(), EMovieScenePlayerStatus::Scrubbing);
	Sequencer->OnEndScrubbing();
	Sequencer->Pause();
	EXPECT_EQ(Events, (TArray<FString>{TEXT("Play"), TEXT("Stop"), TEXT("BeginScrub"), TEXT("EndScrub")}));
}

TEST_F(FSequencerTest, SectionPaintingRecordsTheBackgroundThenTheInterfacesElements)
{
	USequencerTestSection* Section = Track->AddTestSection(24000, 72000, TEXT("Painted"));
	TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence);
	struct FCase
	{
		const char* Name;
		FStandInSectionPaintOptions Options;
		TArray<FString> Expected;
		ESlateDrawEffect Effect;
	};
	FStandInSectionPaintOptions Plain;
	FStandInSectionPaintOptions Selected;
	Selected.bSelected = true;
	FStandInSectionPaintOptions Disabled;
	Disabled.bParentEnabled = false;
	Disabled.LayerId = 10;
	const FCase Cases[] = {
		{"plain", Plain,
			{TEXT("0 box Sequencer.Section.Background at 0,0 size 200,40"), TEXT("1 box Sequencer.Section.BackgroundTint at 0,0 size 200,40"),
				TEXT("3 box WhiteBrush at 1,0 size 1,40")},
			ESlateDrawEffect::None},
		{"selected: the overlay inside the border", Selected,
			{TEXT("0 box Sequencer.Section.Background at 0,0 size 200,40"), TEXT("1 box Sequencer.Section.BackgroundTint at 0,0 size 200,40"),
				TEXT("2 box Sequencer.Section.SelectedSectionOverlay at 1,1 size 198,38"), TEXT("3 box WhiteBrush at 1,0 size 1,40")},
			ESlateDrawEffect::None},
		{"parent disabled, from layer 10", Disabled,
			{TEXT("10 box Sequencer.Section.Background at 0,0 size 200,40"), TEXT("11 box Sequencer.Section.BackgroundTint at 0,0 size 200,40"),
				TEXT("13 box WhiteBrush at 1,0 size 1,40")},
			ESlateDrawEffect::DisabledEffect},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FSlateWindowElementList Elements;
		const int32 LastLayer = FStandInSequencer::PaintSection(Sequencer, Section, FVector2D(200.0, 40.0), Elements, Case.Options);
		EXPECT_EQ(ElementSummary(Elements), Case.Expected);
		EXPECT_EQ(LastLayer, Case.Options.LayerId + 3);
		EXPECT_EQ(Elements.GetUncachedDrawElements()[0].GetDrawEffects(), Case.Effect);
		EXPECT_EQ(Elements.GetUncachedDrawElements()[0].GetClippingRect(), FSlateRect(0.0f, 0.0f, 200.0f, 40.0f));
	}
	// The tint of a track without its own colour is the base section colour.
	FSlateWindowElementList Elements;
	FStandInSequencer::PaintSection(Sequencer, Section, FVector2D(200.0, 40.0), Elements);
	EXPECT_EQ(Elements.GetUncachedDrawElements()[1].GetTint(), FSequencerSectionPainter::BlendColor(FLinearColor(0.0f, 0.0f, 0.0f, 0.0f)));
}

TEST(SequencerSectionPainterTest, BlendColorMixesOverTheBaseSectionColourByAlpha)
{
	const FLinearColor Base(FColor(71, 71, 71));
	struct FCase
	{
		const char* Name;
		FLinearColor In;
		FLinearColor Expected;
	};
	const FCase Cases[] = {
		{"transparent: the base", FLinearColor(1.0f, 0.0f, 0.0f, 0.0f), FLinearColor(Base.R, Base.G, Base.B, 1.0f)},
		{"opaque: the colour", FLinearColor(1.0f, 0.0f, 0.0f, 1.0f), FLinearColor(1.0f, 0.0f, 0.0f, 1.0f)},
		{"half", FLinearColor(1.0f, 0.0f, 0.0f, 0.5f), FLinearColor(Base.R * 0.5f + 0.5f, Base.G * 0.5f, Base.B * 0.5f, 1.0f)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const FLinearColor Out = FSequencerSectionPainter::BlendColor(Case.In);
		EXPECT_NEAR(Out.R, Case.Expected.R, 1e-6f);
		EXPECT_NEAR(Out.G, Case.Expected.G, 1e-6f);
		EXPECT_NEAR(Out.B, Case.Expected.B, 1e-6f);
		EXPECT_NEAR(Out.A, Case.Expected.A, 1e-6f);
	}
}

TEST_F(FSequencerTest, SectionInterfacesKeepTheEnginesDefaults)
{
	USequencerTestSection* Section = Track->AddTestSection(24000, 72000, TEXT("Defaults"));
	const TSharedRef<ISequencerSection> Plain = MakeShared<FSequencerSection>(*Section);
	EXPECT_EQ(Plain->GetContentPadding(), FMargin(11.0f, 6.0f));
	EXPECT_FLOAT_EQ(Plain->GetSectionHeight(UE::Sequencer::FViewDensityInfo()), 27.0f);
	EXPECT_EQ(Plain->GetSectionToolTip().ToString(), Plain->GetSectionTitle().ToString());
	EXPECT_FALSE(Plain->OnSectionDoubleClicked(FGeometry(), FPointerEvent()).IsEventHandled());

	TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence);
	const TSharedPtr<ISequencerSection> Interface = FStandInSequencer::GetSectionInterface(Sequencer, Section);
	// The density-aware height follows an override of the parameterless one.
	EXPECT_FLOAT_EQ(Interface->GetSectionHeight(UE::Sequencer::FViewDensityInfo()), 42.0f);
	// The sidebar shows the context menu unless overridden.
	EXPECT_EQ(FStandInMenus::Describe(FStandInSequencer::BuildSectionSidebarMenu(Sequencer, Section)), TArray<FString>{TEXT("Section entry")});
	EXPECT_EQ(FStandInMenus::Describe(FStandInSequencer::BuildSectionContextMenu(Sequencer, Section)), TArray<FString>{TEXT("Section entry")});
	// The painter's converter puts the section's start at 0 and its end at the width.
	FSlateWindowElementList Elements;
	FStandInSequencer::PaintSection(Sequencer, Section, FVector2D(300.0, 20.0), Elements);
	EXPECT_EQ(FSequencerTestSection::GetLastPaintPixels(), FVector2D(0.0, 300.0));
	// A double click nobody handles is still taken by the section view.
	EXPECT_TRUE(FStandInSequencer::DoubleClickSection(Sequencer, Section, FVector2D(300.0, 20.0), FVector2D(5.0, 5.0)).IsEventHandled());
}

TEST_F(FSequencerTest, EdgeResizesClampAtTheOtherEdge)
{
	struct FCase
	{
		const char* Name;
		ESequencerSectionResizeMode Mode;
		int32 Frame;
		int32 ExpectedStart;
		int32 ExpectedEnd;
	};
	const FCase Cases[] = {
		{"leading edge earlier", SSRM_LeadingEdge, 1000, 1000, 5000},
		{"leading edge past the end stops at the last frame", SSRM_LeadingEdge, 9000, 4999, 5000},
		{"trailing edge later", SSRM_TrailingEdge, 8000, 2000, 8000},
		{"trailing edge before the start stops at the start", SSRM_TrailingEdge, 0, 2000, 2000},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		USequencerTestSection* Section = Track->AddTestSection(2000, 5000, TEXT("Edge"));
		FSequencerSection Interface(*Section);
		Interface.ResizeSection(Case.Mode, FFrameNumber(Case.Frame));
		EXPECT_EQ(Section->GetInclusiveStartFrame(), FFrameNumber(Case.ExpectedStart));
		EXPECT_EQ(Section->GetExclusiveEndFrame(), FFrameNumber(Case.ExpectedEnd));
		Track->RemoveSection(*Section);
	}
}

TEST_F(FSequencerTest, MenusKeysAndToolbarComeFromTheTrackEditors)
{
	Track->AddTestSection(0, 100, TEXT("S"));
	TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence);
	EXPECT_EQ(FStandInMenus::Describe(FStandInSequencer::BuildAddTrackMenu(Sequencer)), TArray<FString>{TEXT("Test track")});
	EXPECT_EQ(FStandInMenus::Describe(FStandInSequencer::BuildTrackContextMenu(Sequencer, Track)), TArray<FString>{TEXT("Track entry")});
	// The base editor's sidebar menu is its context menu.
	EXPECT_EQ(FStandInMenus::Describe(FStandInSequencer::BuildTrackSidebarMenu(Sequencer, Track)), TArray<FString>{TEXT("Track entry")});

	// The command the editor bound runs by its chord.
	EXPECT_FALSE(FStandInSequencer::PressKey(Sequencer, EKeys::M));
	EXPECT_TRUE(FStandInSequencer::PressKey(Sequencer, EKeys::M, EModifierKey::Shift));
	EXPECT_EQ(FSequencerTestTrackEditor::Runs(), 1);

	// The main toolbar carries a dynamic section that finds this Sequencer through the menu context.
	TWeakPtr<ISequencer> FoundSequencer;
	UToolMenu* ToolBar = FStandInToolMenus::ExtendMenu(FName(TEXT("Sequencer.MainToolBar")));
	ToolBar->AddDynamicSection(FName(TEXT("Test")), FNewToolMenuDelegate::CreateLambda([&FoundSequencer](UToolMenu* Menu) {
		if (const USequencerToolMenuContext* Context = Menu->FindContext<USequencerToolMenuContext>())
		{
			FoundSequencer = Context->WeakSequencer;
			Menu->FindOrAddSection(FName(TEXT("Test"))).AddEntry(FToolMenuEntry::InitToolBarButton(FSequencerTestCommands::Get().AddMarker));
		}
	}));
	const TSharedRef<SWidget> ToolBarWidget = FStandInSequencer::GenerateMainToolBar(Sequencer);
	EXPECT_EQ(FoundSequencer.Pin(), TSharedPtr<ISequencer>(Sequencer));
	const FStandInMenuEntry Entry = FStandInMenus::FindEntry(ToolBarWidget, TEXT("Add marker"));
	EXPECT_EQ(Entry.Type, EMultiBlockType::ToolBarButton);
	EXPECT_TRUE(Entry.bEnabled);
	EXPECT_TRUE(FStandInMenus::RunEntry(ToolBarWidget, TEXT("Add marker")));
	EXPECT_EQ(FSequencerTestTrackEditor::Runs(), 2);
}

TEST_F(FSequencerTest, TheOutlinerAddButtonShowsItsTextWhileHoveredAndOpensItsMenu)
{
	TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence);
	bool bHovered = false;
	const TSharedPtr<SWidget> Button = FStandInSequencer::BuildOutlinerEditWidget(Sequencer, Track, MakeAttributeLambda([&bHovered]() { return bHovered; }));
	ASSERT_TRUE(Button.IsValid());
	EXPECT_FALSE(FStandInSlate::FindWidgetByText(Button.ToSharedRef(), TEXT("Add")).IsValid());
	bHovered = true;
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Button.ToSharedRef(), TEXT("Add")).IsValid());
	EXPECT_TRUE(Button->IsEnabled());
	FStandInSlate::LayOut(Button.ToSharedRef(), FVector2D(60.0, 20.0));
	// The click lands on the combo's button.
	const TSharedPtr<SWidget> Inner = FStandInSlate::FindWidgetByType(Button.ToSharedRef(), FName(TEXT("SButton")));
	ASSERT_TRUE(Inner.IsValid());
	EXPECT_TRUE(FStandInSlate::Click(Inner.ToSharedRef()));
	ASSERT_EQ(FStandInSlate::GetOpenMenus().Num(), 1);
	EXPECT_EQ(FStandInMenus::Describe(FStandInSlate::GetOpenMenus()[0]->GetContent().ToSharedRef()), TArray<FString>{TEXT("Inside")});

	// A read-only Sequencer disables it.
	TSharedRef<ISequencer> ReadOnly = FStandInSequencer::Open(Sequence, true);
	EXPECT_FALSE(FStandInSequencer::BuildOutlinerEditWidget(ReadOnly, Track)->IsEnabled());
}

TEST_F(FSequencerTest, BoundObjectsAreFoundInThePlaybackContext)
{
	UObject* Context = NewObject<UObject>();
	UObject* Bound = NewObject<USequencerTestSection>(Context);
	const FGuid Guid = MovieScene->AddPossessable(TEXT("Bound"), Bound->GetClass());
	Sequence->BindPossessableObject(Guid, *Bound, Context);
	TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence, false, TAttribute<UObject*>(Context));
	EXPECT_EQ(Sequencer->GetPlaybackContext(), Context);
	const TArrayView<TWeakObjectPtr<>> Objects = Sequencer->FindBoundObjects(Guid, MovieSceneSequenceID::Root);
	ASSERT_EQ(Objects.Num(), 1);
	EXPECT_EQ(Objects[0].Get(), Bound);
	EXPECT_EQ(Sequencer->FindObjectsInCurrentSequence(Guid).Num(), 1);
	EXPECT_EQ(Sequencer->FindBoundObjects(FGuid::NewGuid(), MovieSceneSequenceID::Root).Num(), 0);
}

TEST_F(FSequencerTest, SmokeOpenSequencerBuildItsMenusPaintASectionAndShowAToast)
{
	USequencerTestSection* Section = Track->AddTestSection(0, 48000, TEXT("Smoke"));
	TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence);
	EXPECT_EQ(FStandInSequencer::GetTrackEditors(Sequencer).Num(), 1);
	EXPECT_EQ(FStandInMenus::Describe(FStandInSequencer::BuildAddTrackMenu(Sequencer)), TArray<FString>{TEXT("Test track")});
	EXPECT_EQ(FStandInMenus::Describe(FStandInSequencer::BuildTrackContextMenu(Sequencer, Track)), TArray<FString>{TEXT("Track entry")});
	FSlateWindowElementList Elements;
	EXPECT_EQ(FStandInSequencer::PaintSection(Sequencer, Section, FVector2D(400.0, 42.0), Elements), 3);
	EXPECT_EQ(Elements.GetUncachedDrawElements().Num(), 3);
	FNotificationInfo Info(FText::FromString(TEXT("Painted the section")));
	const TSharedPtr<SNotificationItem> Toast = FSlateNotificationManager::Get().AddNotification(Info);
	ASSERT_TRUE(Toast.IsValid());
	const TArray<TSharedRef<SNotificationItem>> Live = FStandInNotifications::GetLiveToasts();
	ASSERT_EQ(Live.Num(), 1);
	EXPECT_EQ(FStandInNotifications::GetText(Live[0]).ToString(), TEXT("Painted the section"));
}
