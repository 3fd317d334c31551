// The capture configuration: which marker track's settings apply, how host-command passes, a track's own
// settings and the project's resolve, the five edits with their undo steps, and the "Capture" menu section.
#include "Track/ZizevaMarkerTrackTestSupport.h"

#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "Sections/MovieSceneSubSection.h"
#include "StandIn/StandInMenus.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInSlate.h"
#include "Tracks/MovieSceneSubTrack.h"
#include "Capture/ZizevaCaptureConfig.h"
#include "ZizevaEditorServices.h"

using namespace ZizevaMarkerTest;

void PrintTo(const TArray<FString>& Lines, std::ostream* Stream)
{
	*Stream << "[" << TCHAR_TO_UTF8(*FString::Join(Lines, TEXT(" | "))) << "]";
}

namespace
{
	using FConfig = ZizevaCaptureConfig::FConfig;

	std::string Str(const FText& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text.ToString()));
	}

	FZizevaCaptureSwitches Switches(bool bFade, bool bMotionBlur, bool bDepthOfField)
	{
		FZizevaCaptureSwitches Result;
		Result.bFade = bFade;
		Result.bMotionBlur = bMotionBlur;
		Result.bDepthOfField = bDepthOfField;
		return Result;
	}

	/** Passes and switches as one line: "beauty,depth|f0m0d1". */
	std::string Describe(const FConfig& Config)
	{
		return TCHAR_TO_UTF8(*FString::Printf(TEXT("%s|f%dm%dd%d"), *FString::Join(Config.Passes, TEXT(",")), Config.Switches.bFade ? 1 : 0,
			Config.Switches.bMotionBlur ? 1 : 0, Config.Switches.bDepthOfField ? 1 : 0));
	}

	/** The fixture's editor and sequence, with the project's capture defaults set to known values and put back. */
	class FCaptureConfigTest : public FMarkerTrackFixture
	{
	protected:
		void SetUp() override
		{
			FMarkerTrackFixture::SetUp();
			UZizevaProjectSettings* Project = GetMutableDefault<UZizevaProjectSettings>();
			SavedPasses = Project->CapturePasses;
			SavedSwitches = Project->CaptureSwitches();
			SetProject({TEXT("beauty")}, Switches(false, false, true));
		}

		void TearDown() override
		{
			FStandInSequencer::CloseAll();
			SetProject(SavedPasses, SavedSwitches);
			FMarkerTrackFixture::TearDown();
		}

		static void SetProject(const TArray<FString>& Passes, const FZizevaCaptureSwitches& InSwitches)
		{
			UZizevaProjectSettings* Project = GetMutableDefault<UZizevaProjectSettings>();
			Project->CapturePasses = Passes;
			Project->bCaptureFade = InSwitches.bFade;
			Project->bCaptureMotionBlur = InSwitches.bMotionBlur;
			Project->bCaptureDepthOfField = InSwitches.bDepthOfField;
		}

		/** A new sequence with a marker track (linked when asked); the track. */
		UMovieSceneZizevaTrack* NewTrack(bool bLinked)
		{
			MakeSequence(FFrameRate(24000, 1), FFrameRate(24, 1));
			if (bLinked)
			{
				Track->SetLink(TEXT("proj_1"), EZizevaSyncTarget::Scenes);
			}
			return Track;
		}

		TSharedPtr<FZizevaEditorServices> Services = MakeShared<FZizevaEditorServices>();
		TArray<FString> SavedPasses;
		FZizevaCaptureSwitches SavedSwitches;
	};
}

TEST_F(FCaptureConfigTest, PickTrack)
{
	UMovieSceneZizevaTrack* LinkedA = NewTrack(true);
	UMovieSceneZizevaTrack* LinkedB = NewTrack(true);
	UMovieSceneZizevaTrack* UnlinkedA = NewTrack(false);
	UMovieSceneZizevaTrack* UnlinkedB = NewTrack(false);
	struct FCase
	{
		const char* Name;
		UMovieSceneZizevaTrack* Focused;
		UMovieSceneZizevaTrack* Root;
		UMovieSceneZizevaTrack* Expected;
	};
	const FCase Cases[] = {
		{"no tracks", nullptr, nullptr, nullptr},
		{"unlinked focused over unlinked root", UnlinkedA, UnlinkedB, UnlinkedA},
		{"unlinked root alone", nullptr, UnlinkedB, nullptr},
		{"unlinked focused under linked root", UnlinkedA, LinkedB, LinkedB},
		{"no focused track under linked root", nullptr, LinkedB, LinkedB},
		{"linked focused keeps its track", LinkedA, LinkedB, LinkedA},
		{"root focused, linked", LinkedA, LinkedA, LinkedA},
		{"root focused, unlinked", UnlinkedA, UnlinkedA, UnlinkedA},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ZizevaCaptureConfig::PickTrack(Case.Focused, Case.Root), Case.Expected) << Case.Name;
	}
}

TEST_F(FCaptureConfigTest, TheActiveTrackFollowsSequencerIntoAndOutOfAShot)
{
	ULevelSequence* Root = Sequence;
	UMovieSceneZizevaTrack* RootTrack = Track;
	RootTrack->SetLink(TEXT("proj_1"), EZizevaSyncTarget::Scenes);
	UMovieSceneZizevaTrack* ShotTrack = NewTrack(false);
	ULevelSequence* Shot = Sequence;
	UMovieSceneSubSection* SubSection = Root->GetMovieScene()->AddTrack<UMovieSceneSubTrack>()->AddSequence(Shot, FFrameNumber(0), 240000);

	EXPECT_EQ(ZizevaCaptureConfig::ActiveTrack(nullptr), nullptr);
	EXPECT_EQ(ZizevaCaptureConfig::ActiveTrack(Services), nullptr) << "no Sequencer";
	TSharedPtr<ISequencer> Sequencer = FStandInSequencer::Open(Root);
	Services->Sequencer = Sequencer;
	EXPECT_EQ(ZizevaCaptureConfig::ActiveTrack(Services), RootTrack);

	// An unlinked shot track under a linked root gives the root's; once linked, the shot's own.
	Sequencer->FocusSequenceInstance(*SubSection);
	EXPECT_EQ(ZizevaCaptureConfig::ActiveTrack(Services), RootTrack);
	ShotTrack->SetLink(TEXT("proj_2"), EZizevaSyncTarget::Scenes);
	EXPECT_EQ(ZizevaCaptureConfig::ActiveTrack(Services), ShotTrack);
	Sequencer->PopToSequenceInstance(MovieSceneSequenceID::Root);
	EXPECT_EQ(ZizevaCaptureConfig::ActiveTrack(Services), RootTrack);

	FStandInSequencer::Close(Sequencer.ToSharedRef());
	Sequencer.Reset();
	EXPECT_EQ(ZizevaCaptureConfig::ActiveTrack(Services), nullptr);
	EXPECT_EQ(Describe(ZizevaCaptureConfig::EffectiveSwitches(Services)), "beauty|f0m0d1") << "project values without Sequencer";
	Services->PassOverride = {TEXT("object_id")};
	EXPECT_EQ(Describe(ZizevaCaptureConfig::EffectiveSwitches(Services)), "object_id|f0m0d1");
}

TEST_F(FCaptureConfigTest, HostCommandPassesThenTheTracksOwnThenTheProjects)
{
	const FConfig Project = ZizevaCaptureConfig::ProjectDefaults();
	EXPECT_EQ(Describe(Project), "beauty|f0m0d1");
	const TArray<FString> HostPasses = {TEXT("beauty"), TEXT("object_id")};
	EXPECT_EQ(Describe(ZizevaCaptureConfig::Resolve({}, nullptr, Project)), "beauty|f0m0d1") << "no track";
	EXPECT_EQ(Describe(ZizevaCaptureConfig::Resolve({}, Track, Project)), "beauty|f0m0d1") << "a new track inherits";
	EXPECT_EQ(Describe(ZizevaCaptureConfig::Resolve(HostPasses, nullptr, Project)), "beauty,object_id|f0m0d1");

	Track->SetCaptureSettings({TEXT("beauty"), TEXT("depth")}, Switches(true, true, false));
	EXPECT_FALSE(Track->UsesProjectCaptureDefaults());
	EXPECT_EQ(Describe(ZizevaCaptureConfig::Resolve({}, Track, Project)), "beauty,depth|f1m1d0");
	EXPECT_EQ(Describe(ZizevaCaptureConfig::Resolve(HostPasses, Track, Project)), "beauty,object_id|f1m1d0");

	// An own empty list is the track's choice too.
	Track->SetCaptureSettings({}, Switches(false, false, true));
	EXPECT_EQ(Describe(ZizevaCaptureConfig::EffectivePasses(Track)), "|f0m0d1");
	EXPECT_EQ(Describe(ZizevaCaptureConfig::EffectivePassesForSequence(Sequence)), "|f0m0d1");
	EXPECT_EQ(Describe(ZizevaCaptureConfig::EffectivePassesForSequence(nullptr)), "beauty|f0m0d1");
}

TEST_F(FCaptureConfigTest, EditsOfAnInheritingTrack)
{
	struct FStep
	{
		const char* Name;
		TFunction<void(UMovieSceneZizevaTrack*)> Edit;
		bool bInherits;
		const char* Effective;
	};
	const FStep Steps[] = {
		{"toggle a pass the project lacks", [](UMovieSceneZizevaTrack* T) { ZizevaCaptureConfig::TogglePass(T, TEXT("clay")); }, false, "beauty,clay|f0m0d1"},
		{"toggle it back", [](UMovieSceneZizevaTrack* T) { ZizevaCaptureConfig::TogglePass(T, TEXT("CLAY")); }, false, "beauty|f0m0d1"},
		{"beauty is never toggled", [](UMovieSceneZizevaTrack* T) { ZizevaCaptureConfig::TogglePass(T, TEXT("Beauty")); }, false, "beauty|f0m0d1"},
		{"fade", [](UMovieSceneZizevaTrack* T) { ZizevaCaptureConfig::ToggleSwitch(T, 0); }, false, "beauty|f1m0d1"},
		{"all passes", [](UMovieSceneZizevaTrack* T) { ZizevaCaptureConfig::ToggleAllPasses(T); }, false, "beauty,depth,object_id,clay|f1m0d1"},
		{"all passes again", [](UMovieSceneZizevaTrack* T) { ZizevaCaptureConfig::ToggleAllPasses(T); }, false, "beauty|f1m0d1"},
		{"project defaults", [](UMovieSceneZizevaTrack* T) { ZizevaCaptureConfig::UseProjectDefaults(T); }, true, "beauty|f0m0d1"},
		{"this sequence", [](UMovieSceneZizevaTrack* T) { ZizevaCaptureConfig::UseSequenceSettings(T); }, false, "beauty|f0m0d1"},
	};
	for (const FStep& Step : Steps)
	{
		Step.Edit(Track);
		EXPECT_EQ(Track->UsesProjectCaptureDefaults(), Step.bInherits) << Step.Name;
		EXPECT_EQ(Describe(ZizevaCaptureConfig::EffectivePasses(Track)), Step.Effective) << Step.Name;
		EXPECT_EQ(Describe(ZizevaCaptureConfig::ProjectDefaults()), "beauty|f0m0d1") << "the project is never written: " << Step.Name;
	}
	ZizevaCaptureConfig::UseProjectDefaults(Track);
	EXPECT_TRUE(Track->GetCapturePasses().IsEmpty());

	// With depth in the project list, "all passes" appends the two missing ones and keeps the order.
	SetProject({TEXT("custom"), TEXT("beauty"), TEXT("depth")}, Switches(false, false, true));
	ZizevaCaptureConfig::ToggleAllPasses(Track);
	EXPECT_EQ(Describe(ZizevaCaptureConfig::EffectivePasses(Track)), "custom,beauty,depth,object_id,clay|f0m0d1");
	ZizevaCaptureConfig::ToggleAllPasses(Track);
	EXPECT_EQ(Describe(ZizevaCaptureConfig::EffectivePasses(Track)), "custom,beauty|f0m0d1");
}

TEST_F(FCaptureConfigTest, EachEditIsOneUndoStepAndGuardsOpenNone)
{
	const auto Titles = []() { return FStandInEditor::GetUndoTitles(); };
	ZizevaCaptureConfig::ToggleSwitch(Track, 1);
	EXPECT_EQ(Titles(), (TArray<FString>{TEXT("Toggle Capture Switch")}));
	ASSERT_TRUE(FStandInEditor::UndoStep(TEXT("Toggle Capture Switch")));
	EXPECT_TRUE(Track->UsesProjectCaptureDefaults()) << "undoing the first write makes the track inherit again";
	EXPECT_EQ(Describe(ZizevaCaptureConfig::EffectivePasses(Track)), "beauty|f0m0d1");

	ZizevaCaptureConfig::ToggleSwitch(Track, 1);
	ZizevaCaptureConfig::ToggleSwitch(Track, 2);
	ASSERT_TRUE(FStandInEditor::UndoStep(TEXT("Toggle Capture Switch")));
	EXPECT_FALSE(Track->UsesProjectCaptureDefaults());
	EXPECT_EQ(Describe(ZizevaCaptureConfig::EffectivePasses(Track)), "beauty|f0m1d1");

	ZizevaCaptureConfig::UseProjectDefaults(Track);
	EXPECT_TRUE(Track->UsesProjectCaptureDefaults());
	ASSERT_TRUE(FStandInEditor::UndoStep(TEXT("Use Project Capture Defaults")));
	EXPECT_FALSE(Track->UsesProjectCaptureDefaults());
	EXPECT_EQ(Describe(ZizevaCaptureConfig::EffectivePasses(Track)), "beauty|f0m1d1");

	// Refused edits leave no empty undo entry.
	GEditor->ResetTransaction(FText::GetEmpty());
	ZizevaCaptureConfig::UseSequenceSettings(Track);
	ZizevaCaptureConfig::TogglePass(Track, TEXT("BEAUTY"));
	ZizevaCaptureConfig::ToggleSwitch(nullptr, 0);
	ZizevaCaptureConfig::UseProjectDefaults(nullptr);
	EXPECT_TRUE(Titles().IsEmpty());
	ZizevaCaptureConfig::UseProjectDefaults(Track);
	ZizevaCaptureConfig::UseProjectDefaults(Track);
	ZizevaCaptureConfig::UseSequenceSettings(Track);
	// Newest first.
	EXPECT_EQ(Titles(), (TArray<FString>{TEXT("Use Sequence Capture Settings"), TEXT("Use Project Capture Defaults")}));
	EXPECT_EQ(ZizevaCaptureConfig::CountToggleablePasses({TEXT("Depth"), TEXT("depth"), TEXT("beauty"), TEXT("clay")}), 2);
}

namespace
{
	/** The "Capture" section built for a holder, read entry by entry. */
	class FCaptureMenuTest : public FCaptureConfigTest
	{
	protected:
		void SetUp() override
		{
			FCaptureConfigTest::SetUp();
			FStandInSlate::Initialize();
		}

		TSharedRef<SWidget> BuildMenu()
		{
			FMenuBuilder Builder(true, nullptr);
			ZizevaCaptureConfig::BuildMenu(Builder, Services);
			return Builder.MakeWidget();
		}

		TSharedRef<SWidget> SubMenu(const TCHAR* Label) { return FStandInMenus::OpenSubMenu(BuildMenu(), Label).ToSharedRef(); }

		/** Label, enabled flag and check state ("+", "-", "?") of each entry: "Fade e+". */
		TArray<FString> States(const TSharedRef<SWidget>& Menu)
		{
			TArray<FString> Lines;
			for (const FStandInMenuEntry& Entry : FStandInMenus::Read(Menu))
			{
				const TCHAR* Check = Entry.CheckState == ECheckBoxState::Checked ? TEXT("+") : (Entry.CheckState == ECheckBoxState::Undetermined ? TEXT("?") : TEXT("-"));
				Lines.Add(FString::Printf(TEXT("%s %s%s"), *Entry.Label.ToString(), Entry.bEnabled ? TEXT("e") : TEXT("d"), Check));
			}
			return Lines;
		}

		std::string Tip(const TSharedRef<SWidget>& Menu, const TCHAR* Label) { return Str(FStandInMenus::FindEntry(Menu, Label).ToolTip); }
	};
}

TEST_F(FCaptureMenuTest, WithoutASequenceEveryEditIsDisabledAndSaysWhy)
{
	const TSharedRef<SWidget> Menu = BuildMenu();
	EXPECT_EQ(FStandInMenus::Describe(Menu), (TArray<FString>{TEXT("[Capture]"), TEXT("Project defaults"), TEXT("This sequence"), TEXT("Passes"), TEXT("Switches")}));
	const FStandInMenuEntry Passes = FStandInMenus::FindEntry(Menu, TEXT("Passes"));
	EXPECT_TRUE(Passes.bIsSubMenu);
	EXPECT_EQ(Passes.Icon.GetStyleSetName(), FName(TEXT("ZizevaStyle")));
	EXPECT_EQ(Passes.Icon.GetStyleName(), FName(TEXT("Zizeva.Icon.Passes")));
	EXPECT_EQ(Str(Passes.ToolTip), "The passes each capture of this sequence uploads.");
	EXPECT_EQ(FStandInMenus::FindEntry(Menu, TEXT("Switches")).SectionName, FName(TEXT("ZizevaCapture")));

	const std::string NoSequence = "Open a sequence in Sequencer first.";
	EXPECT_EQ(States(Menu)[1], TEXT("Project defaults d+"));
	EXPECT_EQ(States(Menu)[2], TEXT("This sequence d-"));
	EXPECT_EQ(Tip(Menu, TEXT("Project defaults")), NoSequence);
	EXPECT_EQ(Tip(Menu, TEXT("This sequence")), NoSequence);
	const TSharedRef<SWidget> PassMenu = SubMenu(TEXT("Passes"));
	EXPECT_EQ(States(PassMenu), (TArray<FString>{TEXT("All passes d-"), TEXT("Beauty d+"), TEXT("Depth d-"), TEXT("Object ID d-"), TEXT("Clay (lighting only) d-")}));
	EXPECT_EQ(Tip(PassMenu, TEXT("Depth")), NoSequence);
	EXPECT_EQ(Tip(PassMenu, TEXT("Beauty")), "The scene still. Always captured.");
	const TSharedRef<SWidget> SwitchMenu = SubMenu(TEXT("Switches"));
	EXPECT_EQ(States(SwitchMenu), (TArray<FString>{TEXT("Fade d-"), TEXT("Motion blur d-"), TEXT("Depth of field d+")}));
	EXPECT_EQ(Tip(SwitchMenu, TEXT("Motion blur")), NoSequence);
	EXPECT_FALSE(FStandInMenus::RunEntry(SwitchMenu, TEXT("Fade")));

	// A sequence without a linked track anywhere: the no-track reason.
	ASSERT_TRUE(Sequence->GetMovieScene()->RemoveTrack(*Track));
	Services->Sequencer = FStandInSequencer::Open(Sequence);
	EXPECT_EQ(Tip(SubMenu(TEXT("Switches")), TEXT("Depth of field")), "This sequence has no Zizeva track. Link it to a Zizeva project first.");
	EXPECT_EQ(States(SubMenu(TEXT("Passes")))[0], TEXT("All passes d-"));
}

TEST_F(FCaptureMenuTest, AnInheritingTrackShowsTheProjectValuesAndItsEditsMakeItsOwn)
{
	SetProject({TEXT("beauty"), TEXT("depth")}, Switches(false, false, true));
	Services->Sequencer = FStandInSequencer::Open(Sequence);
	const TSharedRef<SWidget> Menu = BuildMenu();
	EXPECT_EQ(States(Menu)[1], TEXT("Project defaults e+"));
	EXPECT_EQ(States(Menu)[2], TEXT("This sequence e-"));
	EXPECT_EQ(Tip(Menu, TEXT("Project defaults")), "Capture with the passes and switches of Project Settings > Plugins > Zizeva. Applies from the next capture.");
	EXPECT_EQ(Tip(Menu, TEXT("This sequence")),
		"Store the passes and switches on " + Str(Sequence->GetDisplayName()) + ", starting from the project defaults. Applies from the next capture.");

	const TSharedRef<SWidget> PassMenu = SubMenu(TEXT("Passes"));
	EXPECT_EQ(States(PassMenu), (TArray<FString>{TEXT("All passes e?"), TEXT("Beauty d+"), TEXT("Depth e+"), TEXT("Object ID e-"), TEXT("Clay (lighting only) e-")}));
	EXPECT_EQ(Tip(PassMenu, TEXT("Depth")), "Upload this pass with every marker capture and every Sequencer send. Applies from the next capture. "
		"The change gives this sequence its own capture settings.");

	// "This sequence" changes no value shown, but the radio and the tooltips follow.
	ASSERT_TRUE(FStandInMenus::RunEntry(Menu, TEXT("This sequence")));
	EXPECT_FALSE(Track->UsesProjectCaptureDefaults());
	EXPECT_EQ(States(Menu)[1], TEXT("Project defaults e-"));
	EXPECT_EQ(States(Menu)[2], TEXT("This sequence e+"));
	EXPECT_EQ(States(PassMenu)[2], TEXT("Depth e+"));
	EXPECT_EQ(Tip(PassMenu, TEXT("Depth")), "Upload this pass with every marker capture and every Sequencer send. Applies from the next capture.");

	ASSERT_TRUE(FStandInMenus::RunEntry(PassMenu, TEXT("All passes")));
	EXPECT_EQ(States(PassMenu)[0], TEXT("All passes e+"));
	ASSERT_TRUE(FStandInMenus::RunEntry(PassMenu, TEXT("All passes")));
	EXPECT_EQ(States(PassMenu), (TArray<FString>{TEXT("All passes e-"), TEXT("Beauty d+"), TEXT("Depth e-"), TEXT("Object ID e-"), TEXT("Clay (lighting only) e-")}));
	ASSERT_TRUE(FStandInMenus::RunEntry(PassMenu, TEXT("Object ID")));
	EXPECT_EQ(Track->GetCapturePasses(), (TArray<FString>{TEXT("beauty"), TEXT("object_id")}));
	EXPECT_FALSE(FStandInMenus::RunEntry(PassMenu, TEXT("Beauty")));

	const TSharedRef<SWidget> SwitchMenu = SubMenu(TEXT("Switches"));
	ASSERT_TRUE(FStandInMenus::RunEntry(SwitchMenu, TEXT("Motion blur")));
	EXPECT_EQ(States(SwitchMenu), (TArray<FString>{TEXT("Fade e-"), TEXT("Motion blur e+"), TEXT("Depth of field e+")}));
	ASSERT_TRUE(FStandInMenus::RunEntry(Menu, TEXT("Project defaults")));
	EXPECT_TRUE(Track->UsesProjectCaptureDefaults());
	EXPECT_EQ(States(SwitchMenu), (TArray<FString>{TEXT("Fade e-"), TEXT("Motion blur e-"), TEXT("Depth of field e+")}));
	EXPECT_EQ(FStandInEditor::GetUndoTitles().Num(), 6);
}

TEST_F(FCaptureMenuTest, InAShotWithoutALinkedTrackTheMenuEditsTheRootsTrack)
{
	ULevelSequence* Root = Sequence;
	UMovieSceneZizevaTrack* RootTrack = Track;
	RootTrack->SetLink(TEXT("proj_1"), EZizevaSyncTarget::Scenes);
	NewTrack(false);
	ULevelSequence* Shot = Sequence;
	UMovieSceneSubSection* SubSection = Root->GetMovieScene()->AddTrack<UMovieSceneSubTrack>()->AddSequence(Shot, FFrameNumber(0), 240000);
	TSharedPtr<ISequencer> Sequencer = FStandInSequencer::Open(Root);
	Services->Sequencer = Sequencer;
	Sequencer->FocusSequenceInstance(*SubSection);

	const TSharedRef<SWidget> Menu = BuildMenu();
	EXPECT_EQ(Tip(Menu, TEXT("This sequence")), "Store the passes and switches on " + Str(Root->GetDisplayName()) + ", starting from the project defaults. Applies from the next capture.");
	ASSERT_TRUE(FStandInMenus::RunEntry(SubMenu(TEXT("Switches")), TEXT("Fade")));
	EXPECT_FALSE(RootTrack->UsesProjectCaptureDefaults());
	EXPECT_TRUE(RootTrack->GetCaptureSwitches().bFade);
	EXPECT_TRUE(Track->UsesProjectCaptureDefaults()) << "the shot's own unlinked track is left alone";

	// The entries hold the holder weakly: once it is gone they act as without a track.
	const TSharedRef<SWidget> SwitchMenu = SubMenu(TEXT("Switches"));
	Services.Reset();
	EXPECT_EQ(Tip(SwitchMenu, TEXT("Fade")), "Open a sequence in Sequencer first.");
	EXPECT_FALSE(FStandInMenus::RunEntry(SwitchMenu, TEXT("Fade")));
	EXPECT_TRUE(RootTrack->GetCaptureSwitches().bFade);
}
