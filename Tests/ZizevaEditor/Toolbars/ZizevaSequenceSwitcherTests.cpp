// The sequence switcher: which rows a search shows, the scene texts and times, scene records built from a
// service reply, and the popup itself (selection, keys, count, empty line, status line and row widgets) over
// linked sequences of the editor and a scene cache the tests fill.
#include "Toolbars/ZizevaSequenceSwitcherTestSupport.h"

#include "Editor.h"
#include "Engine/World.h"
#include "ISequencer.h"
#include "Internationalization/Text.h"
#include "Misc/App.h"
#include "StandIn/StandInPackages.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInWorlds.h"
#include "Subsystems/AssetEditorSubsystem.h"
#include "ZizevaApi.h"
#include "ZizevaLink.h"
#include "ZizevaTestPump.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Scenes.h"

using namespace ZizevaSwitcherTest;

namespace
{
	// Builds an index entry from plain text, so the row tests need no assets. Pass a full object
	// path such as "/Game/Cine/Seq_Intro.Seq_Intro", because the asset name is read from it. An
	// empty project name or level stands for a sequence without one.
	FZizevaSequenceIndexEntry Entry(const TCHAR* ObjectPath, const TCHAR* ProjectId, const TCHAR* ProjectName, const TCHAR* Guid, const TCHAR* Level)
	{
		FZizevaSequenceIndexEntry Result;
		Result.Path = FSoftObjectPath(ObjectPath);
		Result.ProjectId = ProjectId;
		Result.ProjectName = ProjectName;
		Result.SequenceGuid = Guid;
		Result.Level = Level;
		return Result;
	}

	/** Seq_Intro (two loaded scenes) and Seq_Finale (no list), both of the project Trailer. */
	struct FTwoSequences
	{
		// The entries stand in the order the rows are expected in: Seq_Intro comes before
		// Seq_Finale although its path sorts after, so BuildRows has to keep the order it is
		// given. The shared project lets "trailer" find both, and the different levels let
		// "desert" find one.
		TArray<FZizevaSequenceIndexEntry> Entries = {
			Entry(TEXT("/Game/Cine/Seq_Intro.Seq_Intro"), TEXT("p-trailer"), TEXT("Trailer"), TEXT("guid-intro"), TEXT("/Game/Maps/Forest")),
			Entry(TEXT("/Game/Cine/Seq_Finale.Seq_Finale"), TEXT("p-trailer"), TEXT("Trailer"), TEXT("guid-finale"), TEXT("/Game/Maps/Desert")),
		};
		// Lists by scene key, which is the project id, a bar and the sequence GUID. Seq_Finale has
		// no key here, which means its scenes are unknown; an empty list under its key would mean
		// a known count of 0.
		TMap<FString, TArray<FZizevaSwitcherScene>> Scenes;

		FTwoSequences()
		{
			// Keys are matched without regard to case.
			Scenes.Add(TEXT("P-TRAILER|GUID-INTRO"), {MakeScene(TEXT("m1"), TEXT("Dawn"), 1), MakeScene(TEXT("m2"), TEXT("Wolf chase"), 2)});
		}
	};

	// One scene as the service replies it. A null marker id leaves the scene without a binding,
	// and the frames and rate are then ignored; an empty marker id still makes a binding, so both
	// forms of an unbound scene can be tested.
	FZizevaProjectsV1Scene ReplyScene(const TCHAR* Name, int32 Position, float Duration, const TCHAR* MarkerId, int64 MarkerFrame, int64 NextMarkerFrame,
		const TCHAR* TickResolution)
	{
		FZizevaProjectsV1Scene Scene;
		Scene.Name = Name;
		Scene.Position = Position;
		Scene.Duration = Duration;
		if (MarkerId != nullptr)
		{
			Scene.bHasBinding = true;
			Scene.Binding.MarkerId = MarkerId;
			Scene.Binding.MarkerFrame = MarkerFrame;
			Scene.Binding.NextMarkerFrame = NextMarkerFrame;
			Scene.Binding.TickResolution = TickResolution;
		}
		return Scene;
	}

	/** A time to a thousandth, or "?" when unknown (negative). */
	FString TimeText(double Seconds)
	{
		return Seconds < 0.0 ? FString(TEXT("?")) : FString::Printf(TEXT("%.3f"), Seconds);
	}

	/** "#number name marker start length" per record. */
	std::vector<std::string> Records(const TArray<FZizevaSwitcherScene>& Scenes)
	{
		std::vector<std::string> Lines;
		for (const FZizevaSwitcherScene& Scene : Scenes)
		{
			// The whole record goes into one line, so a single comparison covers order, number,
			// name, marker and both times. A scene starting at frame 48000 with its next marker at
			// 96000 reads "#2 B b 2.000 2.000" at 24000 ticks a second.
			Lines.push_back(Str(FString::Printf(TEXT("#%d %s %s %s %s"), Scene.Number, *Scene.Name, *Scene.MarkerId, *TimeText(Scene.StartSeconds),
				*TimeText(Scene.LengthSeconds))));
		}
		return Lines;
	}
}

// ---- Rows ----

TEST(ZizevaSequenceSwitcherRowsTest, ASceneListsOnlyWhenAWordNamesTheSceneItself)
{
	const FTwoSequences Data;
	struct FCase
	{
		const TCHAR* Search;
		std::vector<std::string> Rows;
	};
	// Words are matched apart, and all of them must be found in the sequence's fields or the
	// scene's title. For "intro scene 1", "intro" is in the asset name while "scene" and "1" are
	// in "Scene 1 · Dawn"; scene 2 drops out for want of a "1". "trailer" is answered by the
	// sequences alone, so no scene is listed. "finale wolf" finds nothing, because the wolf scene
	// belongs to Seq_Intro and Seq_Finale has no list.
	const FCase Cases[] = {
		{TEXT(""), {"Seq_Intro (2)", "Seq_Finale"}},
		{TEXT("   "), {"Seq_Intro (2)", "Seq_Finale"}},
		{TEXT("intro"), {"Seq_Intro"}},
		{TEXT("desert"), {"Seq_Finale"}},
		{TEXT("WOLF"), {"Seq_Intro", "  Scene 2 · Wolf chase [m2]"}},
		{TEXT("intro scene 1"), {"Seq_Intro", "  Scene 1 · Dawn [m1]"}},
		{TEXT("trailer"), {"Seq_Intro", "Seq_Finale"}},
		{TEXT("finale wolf"), {}},
		{TEXT("dawn"), {"Seq_Intro", "  Scene 1 · Dawn [m1]"}},
		{TEXT("scene"), {"Seq_Intro", "  Scene 1 · Dawn [m1]", "  Scene 2 · Wolf chase [m2]"}},
		{TEXT("forest chase"), {"Seq_Intro", "  Scene 2 · Wolf chase [m2]"}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Str(FString(Case.Search)));
		// Comparing the complete lists makes a missing, extra or misplaced row fail alike. The two
		// leading spaces in a line tell a scene row from a sequence row.
		EXPECT_EQ(Describe(SZizevaSequenceSwitcher::BuildRows(Data.Entries, Data.Scenes, Case.Search)), Case.Rows);
	}

	// A scene row carries its sequence's entry and a copy of the scene; counts are unknown while searching.
	const TArray<FZizevaSwitcherRow> Rows = SZizevaSequenceSwitcher::BuildRows(Data.Entries, Data.Scenes, TEXT("dawn"));
	// Stops the test on a wrong count, since the checks below index the second row.
	ASSERT_EQ(Rows.Num(), 2);
	// Minus one means unknown, even though two scenes of this sequence are loaded. Describe then
	// leaves out the count in brackets.
	EXPECT_EQ(Rows[0].SceneCount, -1);
	EXPECT_TRUE(Rows[1].bIsScene);
	EXPECT_EQ(Rows[1].Sequence.SequenceGuid, "guid-intro");
	EXPECT_EQ(Rows[1].Scene.MarkerId, "m1");
	EXPECT_EQ(Rows[1].SceneCount, -1);
}

TEST(ZizevaSequenceSwitcherRowsTest, SearchFieldsAreTheAssetTheProjectAndTheLevelName)
{
	// The two project ids share the prefix "p-4", so one search for it shows which of them is
	// searched by id: the named sequence must stay out and the unnamed one must be found.
	const FZizevaSequenceIndexEntry Named = Entry(TEXT("/Game/Cine/Seq_Intro.Seq_Intro"), TEXT("p-42"), TEXT("Trailer"), TEXT("g"), TEXT("/Game/Maps/Forest"));
	const FZizevaSequenceIndexEntry Unnamed = Entry(TEXT("/Game/Cine/Seq_Other.Seq_Other"), TEXT("p-43"), TEXT(""), TEXT("g2"), TEXT(""));
	EXPECT_EQ(SZizevaSequenceSwitcher::SequenceSearchFields(Named), TArray<FString>({TEXT("Seq_Intro"), TEXT("Trailer"), TEXT("Forest")}));
	// A missing level leaves an empty third field instead of a shorter array, and the project id
	// takes the place of the missing project name.
	EXPECT_EQ(SZizevaSequenceSwitcher::SequenceSearchFields(Unnamed), TArray<FString>({TEXT("Seq_Other"), TEXT("p-43"), TEXT("")}));
	// KeyOf in the fixture joins the same two parts by hand. Both forms must agree, or the scene
	// lists the popup tests store would not be found.
	EXPECT_EQ(SZizevaSequenceSwitcher::SceneKey(Named), "p-42|g");

	const TArray<FZizevaSequenceIndexEntry> Entries = {Named, Unnamed};
	const TMap<FString, TArray<FZizevaSwitcherScene>> NoScenes;
	EXPECT_EQ(Describe(SZizevaSequenceSwitcher::BuildRows(Entries, NoScenes, TEXT("p-4"))), std::vector<std::string>({"Seq_Other"}))
		<< "the project id is searched only without a project name";
	// These words occur only in the asset's folder, the level's folder and a GUID. A search over
	// full paths or ids would wrongly find rows for them.
	for (const TCHAR* NotSearched : {TEXT("Cine"), TEXT("Maps"), TEXT("g2")})
	{
		EXPECT_TRUE(SZizevaSequenceSwitcher::BuildRows(Entries, NoScenes, NotSearched).IsEmpty()) << Str(FString(NotSearched));
	}
	EXPECT_TRUE(SZizevaSequenceSwitcher::BuildRows(TArray<FZizevaSequenceIndexEntry>(), NoScenes, TEXT("")).IsEmpty());

	// Marker ids and times are not searched; a loaded but empty list counts 0.
	TMap<FString, TArray<FZizevaSwitcherScene>> Scenes;
	// The scene has no name, so its title is the label alone and a match on "1,234" can come only
	// from the formatted number.
	Scenes.Add(TEXT("p-42|g"), {MakeScene(TEXT("marker-x"), TEXT(""), 1234, 8.0, 4.0)});
	Scenes.Add(TEXT("p-43|g2"), {});
	EXPECT_EQ(Describe(SZizevaSequenceSwitcher::BuildRows(Entries, Scenes, TEXT(""))), std::vector<std::string>({"Seq_Intro (1)", "Seq_Other (0)"}));
	EXPECT_TRUE(SZizevaSequenceSwitcher::BuildRows(Entries, Scenes, TEXT("marker-x")).IsEmpty());
	EXPECT_TRUE(SZizevaSequenceSwitcher::BuildRows(Entries, Scenes, TEXT("1234")).IsEmpty()) << "the label reads Scene 1,234";
	// The search sees the label as it is shown, digit grouping included. The expected text
	// therefore holds for a culture that separates thousands with a comma.
	EXPECT_EQ(Describe(SZizevaSequenceSwitcher::BuildRows(Entries, Scenes, TEXT("1,234"))), std::vector<std::string>({"Seq_Intro", "  Scene 1,234 [marker-x]"}));
}

// IsSameRow compares identity and not content: a changed count or scene number still gives the
// same row, while another kind, asset path or marker does not. The popup's selection test below
// relies on a row being recognised after its list was rebuilt.
TEST(ZizevaSequenceSwitcherRowsTest, RowsAreTheSameWhenKindAssetAndMarkerAgree)
{
	FZizevaSwitcherRow A;
	A.Sequence.Path = FSoftObjectPath(TEXT("/Game/Cine/Seq_Intro.Seq_Intro"));
	FZizevaSwitcherRow B = A;
	B.SceneCount = 3;
	EXPECT_TRUE(SZizevaSequenceSwitcher::IsSameRow(A, B));
	A.bIsScene = B.bIsScene = true;
	A.Scene.MarkerId = TEXT("aaaa-bbbb");
	B.Scene.MarkerId = TEXT("AAAA-BBBB");
	B.Scene.Number = 9;
	EXPECT_TRUE(SZizevaSequenceSwitcher::IsSameRow(A, B)) << "marker ids ignore case";
	B.Scene.MarkerId = TEXT("other");
	EXPECT_FALSE(SZizevaSequenceSwitcher::IsSameRow(A, B));
	// Copying A again clears the earlier differences, so each of the last two checks varies one
	// property only.
	B = A;
	B.bIsScene = false;
	EXPECT_FALSE(SZizevaSequenceSwitcher::IsSameRow(A, B));
	B = A;
	B.Sequence.Path = FSoftObjectPath(TEXT("/Game/Cine/Seq_Copy.Seq_Copy"));
	EXPECT_FALSE(SZizevaSequenceSwitcher::IsSameRow(A, B));
}

// ---- Texts ----

TEST(ZizevaSequenceSwitcherTextTest, TimesLabelsAndTitles)
{
	struct FCase
	{
		double Seconds;
		const char* Text;
	};
	// Fractions are cut off, so 75.5 reads 01:15, but a value within half a millisecond of the
	// next second counts as that second: 59.9995 gives 01:00 while 59.998 stays 00:59. Hours
	// appear from 3600 on, and 3723 is 1 hour, 2 minutes and 3 seconds. Negative values and NaN
	// read as zero. Huge values stop at 99999:59:59, which is 359,999,999 seconds; the bound
	// matters because converting a double that does not fit an integer is undefined.
	const FCase Cases[] = {
		{8.0, "00:08"},
		{75.5, "01:15"},
		{3723.0, "1:02:03"},
		{0.0, "00:00"},
		{-1.0, "00:00"},
		{59.9995, "01:00"},
		{59.998, "00:59"},
		{3599.9995, "1:00:00"},
		{36000.0, "10:00:00"},
		{1e300, "99999:59:59"},
		{-1e300, "00:00"},
		{std::numeric_limits<double>::infinity(), "99999:59:59"},
		{std::numeric_limits<double>::quiet_NaN(), "00:00"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Str(SZizevaSequenceSwitcher::FormatTime(Case.Seconds)), Case.Text) << Case.Seconds;
	}

	// The name is given here to show that the label leaves it out; only the title adds it.
	EXPECT_EQ(Str(SZizevaSequenceSwitcher::SceneLabel(MakeScene(TEXT("m"), TEXT("Chase"), 3))), "Scene 3");
	EXPECT_EQ(Str(SZizevaSequenceSwitcher::SceneLabel(MakeScene(TEXT("m"), TEXT(""), 1234))), "Scene 1,234");
	EXPECT_EQ(Str(SZizevaSequenceSwitcher::SceneTitle(MakeScene(TEXT("m"), TEXT("Chase"), 3))), "Scene 3 · Chase");
	// Without a name the separator goes too, so no dangling dot is left behind the number.
	EXPECT_EQ(Str(SZizevaSequenceSwitcher::SceneTitle(MakeScene(TEXT("m"), TEXT(""), 3))), "Scene 3");

	EXPECT_EQ(Str(SZizevaSequenceSwitcher::SequenceSubtitle(Entry(TEXT("/Game/A.A"), TEXT("p-1"), TEXT("Trailer"), TEXT("g"), TEXT("/Game/Maps/Forest")))),
		"Trailer · Forest");
	// The project id stands in for the missing name, as it does in the search fields, so what the
	// row shows is also what a search finds.
	EXPECT_EQ(Str(SZizevaSequenceSwitcher::SequenceSubtitle(Entry(TEXT("/Game/A.A"), TEXT("p-1"), TEXT(""), TEXT("g"), TEXT("/Game/Maps/Forest")))), "p-1 · Forest");
	EXPECT_EQ(Str(SZizevaSequenceSwitcher::SequenceSubtitle(Entry(TEXT("/Game/A.A"), TEXT("p-1"), TEXT("Trailer"), TEXT("g"), TEXT("")))), "Trailer");
}

// ---- Scene records ----

TEST(ZizevaSequenceSwitcherScenesTest, RecordsFollowPositionsAndCountUnboundScenes)
{
	// The reply is out of order on purpose: positions 2, 0 and 1. The records must come out by
	// position, and the unbound "Notes" uses up a number without giving a record.
	const TArray<FZizevaProjectsV1Scene> Reply = {
		ReplyScene(TEXT("Chase"), 2, 5.0f, TEXT("bbbbbbbb-0000-0000-0000-000000000002"), 192000, 0, TEXT("24000/1")),
		ReplyScene(TEXT("Opening"), 0, 0.0f, TEXT("aaaaaaaa-0000-0000-0000-000000000001"), 0, 96000, TEXT("24000/1")),
		ReplyScene(TEXT("Notes"), 1, 0.0f, nullptr, 0, 0, TEXT("")),
	};
	const TArray<FZizevaSwitcherScene> Scenes = SZizevaSequenceSwitcher::BuildScenes(Reply);
	ASSERT_EQ(Scenes.Num(), 2);
	EXPECT_EQ(Scenes[0].Name, "Opening");
	EXPECT_EQ(Scenes[0].MarkerId, "aaaaaaaa-0000-0000-0000-000000000001");
	EXPECT_EQ(Scenes[0].Number, 1);
	EXPECT_NEAR(Scenes[0].StartSeconds, 0.0, 0.0001);
	// The length is the distance to the next marker divided by the tick rate: (96000 - 0) / 24000
	// = 4 seconds. The scene's duration of 0 is not needed.
	EXPECT_NEAR(Scenes[0].LengthSeconds, 4.0, 0.0001);
	EXPECT_EQ(Scenes[1].Name, "Chase");
	EXPECT_EQ(Scenes[1].Number, 3) << "the unbound scene takes number 2";
	// 192000 / 24000 = 8 seconds. The next marker frame of 0 lies before this one, so the length
	// below falls back to the duration.
	EXPECT_NEAR(Scenes[1].StartSeconds, 8.0, 0.0001);
	EXPECT_NEAR(Scenes[1].LengthSeconds, 5.0, 0.0001) << "its next marker is not after it: the duration";

	// Covers both unbound forms, a scene with no binding and one whose binding has an empty marker
	// id. Their valid durations must not bring them into the list.
	EXPECT_TRUE(SZizevaSequenceSwitcher::BuildScenes({ReplyScene(TEXT("A"), 0, 3.0f, nullptr, 0, 0, TEXT("")),
		ReplyScene(TEXT("B"), 1, 3.0f, TEXT(""), 0, 0, TEXT("24000/1"))}).IsEmpty()) << "unbound scenes only";
}

TEST(ZizevaSequenceSwitcherScenesTest, TimesFromHostileOrMissingValuesStayUnknown)
{
	struct FCase
	{
		const char* Name;
		TArray<FZizevaProjectsV1Scene> Reply;
		std::vector<std::string> Records;
	};
	const int64 Huge = MAX_int64;
	// NaN fails any ordered comparison, but infinity passes a test for "greater than zero", so a
	// duration has to be checked for being finite as well as positive.
	const float NaN = std::numeric_limits<float>::quiet_NaN();
	const float Inf = std::numeric_limits<float>::infinity();
	// In the shared rate case, A has no rate but is read at B's 24000: it starts at 24000 / 24000
	// = 1 second. C names 48000 and is still read at 24000, so it starts at 96000 / 24000 = 4 and
	// lasts (120000 - 96000) / 24000 = 1. A rate of "0/1" must count as unreadable, as it would
	// divide by zero. A negative frame makes only the start unknown; the length from -24000 to
	// 24000 is still 2 seconds.
	const FCase Cases[] = {
		{"equal positions keep the reply's order",
			{ReplyScene(TEXT("B"), 1, 0.0f, TEXT("b"), 0, 0, TEXT("")), ReplyScene(TEXT("A"), 1, 0.0f, TEXT("a"), 0, 0, TEXT(""))},
			{"#1 B b ? ?", "#2 A a ? ?"}},
		{"the first rate that reads applies to every scene",
			{ReplyScene(TEXT("A"), 0, 0.0f, TEXT("a"), 24000, 48000, TEXT("")), ReplyScene(TEXT("B"), 1, 0.0f, TEXT("b"), 48000, 96000, TEXT("24000/1")),
				ReplyScene(TEXT("C"), 2, 0.0f, TEXT("c"), 96000, 120000, TEXT("48000/1"))},
			{"#1 A a 1.000 1.000", "#2 B b 2.000 2.000", "#3 C c 4.000 1.000"}},
		{"no rate reads: times unknown, lengths from positive durations",
			{ReplyScene(TEXT("A"), 0, 2.5f, TEXT("a"), 0, 100, TEXT("0/1")), ReplyScene(TEXT("B"), 1, 0.0f, TEXT("b"), 0, 100, TEXT("fast")),
				ReplyScene(TEXT("C"), 2, -3.0f, TEXT("c"), 0, 100, TEXT(""))},
			{"#1 A a ? 2.500", "#2 B b ? ?", "#3 C c ? ?"}},
		{"equal frames and a next frame of 0 give no length from the frames",
			{ReplyScene(TEXT("A"), 0, 0.0f, TEXT("a"), 24000, 24000, TEXT("24000/1")), ReplyScene(TEXT("B"), 1, 0.0f, TEXT("b"), 48000, 0, TEXT("24000/1"))},
			{"#1 A a 1.000 ?", "#2 B b 2.000 ?"}},
		{"a negative marker frame starts at an unknown time",
			{ReplyScene(TEXT("A"), 0, 0.0f, TEXT("a"), -24000, 24000, TEXT("24000/1"))},
			{"#1 A a ? 2.000"}},
		{"non-finite durations are ignored",
			{ReplyScene(TEXT("A"), 0, NaN, TEXT("a"), 0, 0, TEXT("")), ReplyScene(TEXT("B"), 1, Inf, TEXT("b"), 0, 0, TEXT(""))},
			{"#1 A a ? ?", "#2 B b ? ?"}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_EQ(Records(SZizevaSequenceSwitcher::BuildScenes(Case.Reply)), Case.Records);
	}

	// Enormous frames: the distance of the extremes does not fit a signed number and stays unknown; the start
	// is a finite number that the time text bounds.
	const TArray<FZizevaSwitcherScene> Extreme = SZizevaSequenceSwitcher::BuildScenes(
		{ReplyScene(TEXT("A"), 0, 0.0f, TEXT("a"), MIN_int64, Huge, TEXT("1/1")), ReplyScene(TEXT("B"), 1, 0.0f, TEXT("b"), Huge - 10, Huge, TEXT("1/1"))});
	ASSERT_EQ(Extreme.Num(), 2);
	// Below zero is the mark for an unknown time. The distance between the two extremes is 2^64 -
	// 1, about twice what a signed 64-bit number holds, so the length is unknown too.
	EXPECT_LT(Extreme[0].StartSeconds, 0.0);
	EXPECT_LT(Extreme[0].LengthSeconds, 0.0);
	// The frames must be subtracted as integers before they become a double. Near 2^63
	// neighbouring doubles lie 1024 or more apart, so both frames would turn into the same value
	// and the length would be 0 instead of 10.
	EXPECT_NEAR(Extreme[1].LengthSeconds, 10.0, 0.0001);
	EXPECT_EQ(Str(SZizevaSequenceSwitcher::FormatTime(Extreme[1].StartSeconds)), "99999:59:59");
}

// ---- Popup ----

namespace
{
	// The popup over three linked sequences, with a signed-in session but no API holder. Opening
	// it sends no request, so the scene cache holds exactly what a test puts there.
	class FZizevaSequenceSwitcherPopupTest : public FSwitcherFixture
	{
	protected:
		void SetUp() override
		{
			FSwitcherFixture::SetUp();
			// StartModule fills the services holder that SignInWithoutService then changes, so the
			// two cannot swap places.
			StartModule();
			SignInWithoutService();
			Intro = MakeLinked(TEXT("/Game/Cine/Seq_Intro"), TEXT("p-trailer"), TEXT("Trailer"), TEXT("/Game/Maps/Forest"));
			Finale = MakeLinked(TEXT("/Game/Cine/Seq_Finale"), TEXT("p-trailer"), TEXT("Trailer"), TEXT("/Game/Maps/Desert"));
			// With neither a project name nor a level, this sequence sorts under its id. "p-other"
			// comes before "Trailer" only when case is ignored, which is why the tests expect it
			// as the first row.
			Outro = MakeLinked(TEXT("/Game/Cine/Seq_Outro"), TEXT("p-other"), TEXT(""), TEXT(""));
			// The key contains the GUID that MakeLinked gave the track, so the list can be stored
			// only after the sequence exists. The -1 leaves the second scene's length unknown,
			// which the row test uses. The other two sequences get no list at all.
			StoreScenes(KeyOf(Intro, TEXT("p-trailer")), {MakeScene(TEXT("m1"), TEXT("Dawn"), 1, 0.0, 4.0), MakeScene(TEXT("m2"), TEXT("Wolf chase"), 2, 4.0, -1.0)});
		}

		ULevelSequence* Intro = nullptr;
		ULevelSequence* Finale = nullptr;
		ULevelSequence* Outro = nullptr;
	};
}

TEST_F(FZizevaSequenceSwitcherPopupTest, OpensAtTheCursorWithTheFirstRowSelectedAndFocusesTheSearchBoxOnTheNextTick)
{
	// The cursor is placed before opening, because the popup is summoned at the position it has at
	// that moment.
	FSlateApplication::Get().SetCursorPos(FVector2D(300.0, 200.0));
	const TSharedPtr<SZizevaSequenceSwitcher> Switcher = OpenSwitcher();
	ASSERT_TRUE(Switcher.IsValid());
	const FStandInMenuPush Push = FStandInSlate::GetMenuPush(Menu.ToSharedRef());
	EXPECT_EQ(Push.ParentWidget.Pin(), StaticCastSharedPtr<SWidget>(RootWindow));
	EXPECT_EQ(Push.SummonLocation, FVector2D(300.0, 200.0));
	EXPECT_EQ(Push.Transition, FPopupTransitionEffect::ComboButton);
	EXPECT_TRUE(Push.bFocusImmediately);
	EXPECT_FALSE(Push.Method.IsSet());
	EXPECT_EQ(Push.FocusUserIndex, INDEX_NONE);

	// Sorted by project name (the id where there is none), then path.
	EXPECT_EQ(Describe(Switcher->GetRows()), std::vector<std::string>({"Seq_Outro", "Seq_Finale", "Seq_Intro (2)"}));
	EXPECT_EQ(Selected(Switcher), "Seq_Outro");
	EXPECT_EQ(Str(Switcher->CountText()), "3 of 3");

	EXPECT_NE(FSlateApplication::Get().GetKeyboardFocusedWidget(), Switcher->GetSearchBox()) << "focus waits for the next tick";
	FStandInSlate::Tick();
	const TSharedPtr<SWidget> Focused = FSlateApplication::Get().GetKeyboardFocusedWidget();
	ASSERT_TRUE(Focused.IsValid());
	// Focus may sit on the search box itself or on the editable text inside it, so an enclosing
	// search box is accepted as well.
	EXPECT_TRUE(Focused == Switcher->GetSearchBox() || FStandInSlate::FindAncestorOfType(Focused.ToSharedRef(), FName(TEXT("SSearchBox"))) == Switcher->GetSearchBox());

	// Typing filters at once; the count counts sequence rows only.
	Type(Switcher, TEXT("trailer scene"));
	// "trailer" fits both sequences of that project, but "scene" is found only in the titles of
	// loaded scenes, so Seq_Finale, which has no list, drops out. Of the three rows left one is a
	// sequence, hence "1 of 3".
	EXPECT_EQ(Describe(Switcher->GetRows()), std::vector<std::string>({"Seq_Intro", "  Scene 1 · Dawn [m1]", "  Scene 2 · Wolf chase [m2]"}));
	EXPECT_EQ(Str(Switcher->CountText()), "1 of 3");

	// Without a root window nothing opens.
	FStandInSlate::ResetTabManager();
	// The menu count is taken after the root window was removed and before the call, so the check
	// sees only what this call opens.
	const int32 Open = FStandInSlate::GetOpenMenus().Num();
	SZizevaSequenceSwitcher::OpenPopup();
	EXPECT_EQ(FStandInSlate::GetOpenMenus().Num(), Open);
}

TEST_F(FZizevaSequenceSwitcherPopupTest, KeysMoveTheSelectionWithoutWrappingEnterWithoutARowStaysAndEscapeCloses)
{
	const TSharedPtr<SZizevaSequenceSwitcher> Switcher = OpenSwitcher();
	ASSERT_TRUE(Switcher.IsValid());
	Type(Switcher, TEXT("intro wolf"));
	ASSERT_EQ(Describe(Switcher->GetRows()), std::vector<std::string>({"Seq_Intro", "  Scene 2 · Wolf chase [m2]"}));
	EXPECT_EQ(Selected(Switcher), "Seq_Intro");

	// PressKey returns whether the key was handled. Up and Down are handled even where the
	// selection cannot move.
	EXPECT_TRUE(PressKey(Switcher, EKeys::Up));
	EXPECT_EQ(Selected(Switcher), "Seq_Intro") << "Up on the first row stays";
	EXPECT_TRUE(PressKey(Switcher, EKeys::Down));
	EXPECT_EQ(Selected(Switcher), "  Scene 2 · Wolf chase [m2]") << "scene rows are stepped over like sequence rows";
	EXPECT_TRUE(PressKey(Switcher, EKeys::Down));
	EXPECT_EQ(Selected(Switcher), "  Scene 2 · Wolf chase [m2]") << "Down on the last row stays";

	// Clearing the selection makes a state with rows but no selected one. Up must then pick the
	// first row and not count back from a missing index.
	Switcher->GetListView()->ClearSelection();
	EXPECT_TRUE(PressKey(Switcher, EKeys::Up));
	EXPECT_EQ(Selected(Switcher), "Seq_Intro") << "without a selection any step selects the first row";

	// Other keys edit the text.
	EXPECT_FALSE(Switcher->GetListView()->GetSelectedItems().IsEmpty());
	// The key is sent to the text inside the search box, as in real typing, and takes one letter
	// off "intro wolf".
	EXPECT_TRUE(PressKey(Switcher, EKeys::BackSpace));
	EXPECT_EQ(Str(Switcher->GetSearchBox()->GetText()), "intro wol");

	// Nothing matches: the empty line, no selection; Up, Down and Enter do nothing and the popup stays.
	Type(Switcher, TEXT("nothing"));
	EXPECT_TRUE(Switcher->GetRows().IsEmpty());
	EXPECT_EQ(Selected(Switcher), "");
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Switcher.ToSharedRef(), TEXT("No sequence or scene matches the search.")).IsValid());
	EXPECT_TRUE(PressKey(Switcher, EKeys::Down));
	EXPECT_EQ(Selected(Switcher), "");
	// Enter has no row to act on here. It is still handled, but it must neither close the popup
	// nor show a message.
	EXPECT_TRUE(PressKey(Switcher, EKeys::Enter));
	EXPECT_TRUE(IsOpen(Menu));
	EXPECT_TRUE(FStandInNotifications::GetAllToasts().IsEmpty());

	Type(Switcher, TEXT(""));
	EXPECT_FALSE(FStandInSlate::FindWidgetByText(Switcher.ToSharedRef(), TEXT("No sequence or scene matches the search.")).IsValid());
	EXPECT_TRUE(PressKey(Switcher, EKeys::Escape));
	EXPECT_FALSE(IsOpen(Menu));
	EXPECT_TRUE(FStandInNotifications::GetAllToasts().IsEmpty()) << "Escape opens nothing";
}

TEST_F(FZizevaSequenceSwitcherPopupTest, TheSelectionFollowsTheSameRowWhileTheSearchNarrowsAndWidens)
{
	const TSharedPtr<SZizevaSequenceSwitcher> Switcher = OpenSwitcher();
	ASSERT_TRUE(Switcher.IsValid());
	// The rows are Seq_Intro, scene 1 and scene 2 with the first one selected, so two steps down
	// reach scene 2.
	Type(Switcher, TEXT("scene"));
	ASSERT_TRUE(PressKey(Switcher, EKeys::Down));
	ASSERT_TRUE(PressKey(Switcher, EKeys::Down));
	ASSERT_EQ(Selected(Switcher), "  Scene 2 · Wolf chase [m2]");

	// Scene 1 drops out and scene 2 moves from index 2 to index 1; the wider search below moves it
	// back. A selection kept by index would end on another row or on none.
	Type(Switcher, TEXT("scene 2"));
	EXPECT_EQ(Selected(Switcher), "  Scene 2 · Wolf chase [m2]") << "narrowed";
	Type(Switcher, TEXT("sc"));
	EXPECT_EQ(Selected(Switcher), "  Scene 2 · Wolf chase [m2]") << "widened";

	// A reply that renames the marker in other letters keeps the row; the cache's broadcast rebuilds at once.
	StoreScenes(KeyOf(Intro, TEXT("p-trailer")), {MakeScene(TEXT("m1"), TEXT("Dawn"), 1), MakeScene(TEXT("M2"), TEXT("Wolf chase"), 2)});
	// Writing to the cache directly tells nobody, so the test sends the notice itself to make the
	// open popup rebuild its rows.
	FZizevaSwitcherSceneCache::Get().OnChanged.Broadcast();
	Settle(Switcher);
	EXPECT_EQ(Selected(Switcher), "  Scene 2 · Wolf chase [M2]");

	Type(Switcher, TEXT("dawn"));
	EXPECT_EQ(Selected(Switcher), "Seq_Intro") << "gone: the first row";
	Type(Switcher, TEXT("nothing at all"));
	EXPECT_EQ(Selected(Switcher), "");

}

TEST_F(FZizevaSequenceSwitcherPopupTest, AClosedPopupLeavesNoSubscriptionBehind)
{
	// A weak pointer watches the widget without keeping it alive.
	TWeakPtr<SZizevaSequenceSwitcher> Weak;
	{
		// The widget is made directly and not through a menu, so no menu holds it and the end of
		// this block drops the test's only strong reference.
		const TSharedRef<SZizevaSequenceSwitcher> Switcher = SNew(SZizevaSequenceSwitcher);
		Weak = Switcher;
		// Checked first, because the later "not bound" check would prove nothing if the popup had
		// never subscribed.
		EXPECT_TRUE(FZizevaSwitcherSceneCache::Get().OnChanged.IsBound());
	}
	FStandInSlate::Tick();
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_FALSE(FZizevaSwitcherSceneCache::Get().OnChanged.IsBound());
	// A reply stored later only updates the cache.
	FZizevaSwitcherSceneCache::Get().OnChanged.Broadcast();
}

TEST_F(FZizevaSequenceSwitcherPopupTest, SignedOutUsesNoSceneListAndTheStatusLineSaysWhy)
{
	// The list stored during set-up is still in the cache. The missing count and the empty search
	// for "dawn" show that the popup ignores it while signed out.
	Services->Session->SignOut();
	const TSharedPtr<SZizevaSequenceSwitcher> Switcher = OpenSwitcher();
	ASSERT_TRUE(Switcher.IsValid());
	EXPECT_EQ(Describe(Switcher->GetRows()), std::vector<std::string>({"Seq_Outro", "Seq_Finale", "Seq_Intro"}));
	Type(Switcher, TEXT("dawn"));
	EXPECT_TRUE(Switcher->GetRows().IsEmpty());
	EXPECT_EQ(Str(Switcher->ScenesStatusText()), "Scenes unavailable");
	EXPECT_EQ(Str(Switcher->ScenesSignInTip()), "Sign in to Zizeva to search the scenes of each sequence.");
	const TSharedPtr<SWidget> Status = FStandInSlate::FindWidgetByText(Switcher.ToSharedRef(), TEXT("Scenes unavailable"));
	ASSERT_TRUE(Status.IsValid());
	EXPECT_EQ(Str(FStandInSlate::GetToolTipText(Status.ToSharedRef())), "Sign in to Zizeva to search the scenes of each sequence.");
}

TEST_F(FZizevaSequenceSwitcherPopupTest, TheStatusLineReportsFirstLoadsOnly)
{
	const FString IntroKey = KeyOf(Intro, TEXT("p-trailer"));
	const FString FinaleKey = KeyOf(Finale, TEXT("p-trailer"));
	const FString OutroKey = KeyOf(Outro, TEXT("p-other"));
	// The cases change this shared cache under the open popup without a broadcast, so the status
	// and tip texts must be worked out from the cache at the time they are asked for.
	FZizevaSwitcherSceneCache& Cache = FZizevaSwitcherSceneCache::Get();

	const TSharedPtr<SZizevaSequenceSwitcher> Switcher = OpenSwitcher();
	ASSERT_TRUE(Switcher.IsValid());
	EXPECT_EQ(Str(Switcher->ScenesStatusText()), "") << "every fetched sequence loaded; the others were never fetched";
	EXPECT_FALSE(FStandInSlate::FindWidgetByText(Switcher.ToSharedRef(), TEXT("Loading scenes…")).IsValid());

	struct FCase
	{
		const char* Name;
		TFunction<void()> Arrange;
		const char* Status;
		const char* Tip;
	};
	// The cases build on each other and cannot be reordered. Seq_Finale starts loading; Seq_Outro
	// then fails beside it; Seq_Finale fails too, and the tip shows the error of Seq_Outro because
	// it comes first in the list; Seq_Finale is removed while Seq_Outro retries with its old error
	// kept; last, only Seq_Intro is left, loaded but with a failed refresh.
	const FCase Cases[] = {
		{"a first load in flight", [&]() { Cache.States.FindOrAdd(FinaleKey).bLoading = true; }, "Loading scenes…", ""},
		{"a failed first load besides it: loading wins",
			[&]() { Cache.States.FindOrAdd(OutroKey).Error = TEXT("The service is unavailable."); }, "Loading scenes…", "The service is unavailable."},
		{"failed first loads only: the first failed sequence's error",
			[&]() { Cache.States.FindOrAdd(FinaleKey) = {false, false, {}, TEXT("Finale failed.")}; }, "Scenes unavailable", "The service is unavailable."},
		{"a failed retry in flight still shows its last error",
			[&]() { Cache.States.Remove(FinaleKey); Cache.States.FindOrAdd(OutroKey).bLoading = true; }, "Loading scenes…", "The service is unavailable."},
		{"a loaded list whose refresh failed is not reported",
			[&]() { Cache.States.Remove(OutroKey); StoreScenes(IntroKey, {MakeScene(TEXT("m1"), TEXT("Dawn"), 1)}, TEXT("Refresh failed.")); }, "", ""},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Case.Arrange();
		EXPECT_EQ(Str(Switcher->ScenesStatusText()), Case.Status);
		EXPECT_EQ(Str(Switcher->ScenesSignInTip()), Case.Tip);
	}

	// The loaded list stays in use after the failed refresh.
	Type(Switcher, TEXT("dawn"));
	EXPECT_EQ(Describe(Switcher->GetRows()), std::vector<std::string>({"Seq_Intro", "  Scene 1 · Dawn [m1]"}));
	Type(Switcher, TEXT(""));
	// The last case replaced the list of two scenes by one of a single scene, so the count is now
	// 1.
	EXPECT_EQ(Describe(Switcher->GetRows()), std::vector<std::string>({"Seq_Outro", "Seq_Finale", "Seq_Intro (1)"}));
}

TEST_F(FZizevaSequenceSwitcherPopupTest, RowsShowTheirTextsTooltipsAndTheOpenNowDot)
{
	// A loaded but empty list, so this row reads "0 scenes" while Seq_Outro, whose list is
	// unknown, shows no count.
	StoreScenes(KeyOf(Finale, TEXT("p-trailer")), {});
	// The path belongs to no listed sequence and the GUID is in lower case, so the dot can appear
	// only if the link is matched by GUID without regard to case.
	Services->Link->SetLink(TEXT("p-trailer"), TEXT("/Game/Elsewhere.Elsewhere"), GuidOf(Intro).ToLower(), EZizevaSyncTarget::Scenes);
	const TSharedPtr<SZizevaSequenceSwitcher> Switcher = OpenSwitcher();
	ASSERT_TRUE(Switcher.IsValid());
	const TSharedRef<SWidget> Root = Switcher.ToSharedRef();

	// Finds a text and climbs to the table row around it; null when the text is not shown. Slate
	// names a widget type by its spelling at creation, so the name looked for has to match that
	// spelling letter for letter.
	auto RowOf = [&](const TCHAR* Text) -> TSharedPtr<SWidget>
	{
		const TSharedPtr<SWidget> Found = FStandInSlate::FindWidgetByText(Root, Text);
		return Found.IsValid() ? FStandInSlate::FindAncestorOfType(Found.ToSharedRef(), FName(TEXT("STableRow<FRowPtr>"))) : nullptr;
	};
	const TSharedPtr<SWidget> IntroRow = RowOf(TEXT("Seq_Intro"));
	const TSharedPtr<SWidget> FinaleRow = RowOf(TEXT("Seq_Finale"));
	const TSharedPtr<SWidget> OutroRow = RowOf(TEXT("Seq_Outro"));
	ASSERT_TRUE(IntroRow.IsValid() && FinaleRow.IsValid() && OutroRow.IsValid());
	EXPECT_EQ(Str(FStandInSlate::GetToolTipText(IntroRow.ToSharedRef())), "Load /Game/Maps/Forest, then open /Game/Cine/Seq_Intro.");
	EXPECT_EQ(Str(FStandInSlate::GetToolTipText(OutroRow.ToSharedRef())), "Open /Game/Cine/Seq_Outro in the current level.");
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(IntroRow.ToSharedRef(), TEXT("Trailer · Forest")).IsValid());
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(IntroRow.ToSharedRef(), TEXT("2 scenes")).IsValid());
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(FinaleRow.ToSharedRef(), TEXT("0 scenes")).IsValid());
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(OutroRow.ToSharedRef(), TEXT("p-other")).IsValid());
	// The two texts are the sequence name and its subtitle; a scene count would be a third.
	EXPECT_TRUE(FStandInSlate::FindWidgetsByType(OutroRow.ToSharedRef(), FName(TEXT("STextBlock"))).Num() == 2) << "no count while the list is unknown";

	// The dot: the linked sequence's GUID in other letters; shown on that row only.
	auto Dots = [](const TSharedPtr<SWidget>& Row) { return FStandInSlate::FindAllWidgets(Row.ToSharedRef(), [](const TSharedRef<SWidget>& Widget)
		{ return FStandInSlate::GetToolTipText(Widget).ToString() == TEXT("Open in Sequencer"); }).Num(); };
	EXPECT_EQ(Dots(IntroRow), 1);
	EXPECT_EQ(Dots(FinaleRow), 0);
	EXPECT_EQ(Dots(OutroRow), 0);

	// Scene rows: title, start (00:00 shown) and length; the tooltip names the package and label.
	Type(Switcher, TEXT("scene"));
	const TSharedPtr<SWidget> DawnRow = RowOf(TEXT("Scene 1 · Dawn"));
	const TSharedPtr<SWidget> WolfRow = RowOf(TEXT("Scene 2 · Wolf chase"));
	ASSERT_TRUE(DawnRow.IsValid() && WolfRow.IsValid());
	EXPECT_EQ(Str(FStandInSlate::GetToolTipText(DawnRow.ToSharedRef())), "Open /Game/Cine/Seq_Intro and move the playhead to Scene 1.");
	// A start of 0 is a known time and has to be shown; only a negative one is unknown.
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(DawnRow.ToSharedRef(), TEXT("00:00")).IsValid());
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(DawnRow.ToSharedRef(), TEXT("4 s")).IsValid());
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(WolfRow.ToSharedRef(), TEXT("00:04")).IsValid());
	// The title and the start remain, since this scene was stored with a length of -1.
	EXPECT_EQ(FStandInSlate::FindWidgetsByType(WolfRow.ToSharedRef(), FName(TEXT("STextBlock"))).Num(), 2) << "no length while it is unknown";
}

TEST_F(FZizevaSequenceSwitcherPopupTest, WithoutLinkedSequencesTheListSaysHowToLinkOne)
{
	for (ULevelSequence* Linked : {Intro, Finale, Outro})
	{
		// Only the link goes; the sequences, their tracks and the cached scene list stay. The
		// popup must therefore go by the links and not by what exists or is cached.
		ZizevaTrackEditor::FindZizevaTrack(Linked->GetMovieScene())->ClearLink();
	}
	const TSharedPtr<SZizevaSequenceSwitcher> Switcher = OpenSwitcher();
	ASSERT_TRUE(Switcher.IsValid());
	const FString NoLinked = TEXT("No linked sequences yet. Link one from the Zizeva menu in Sequencer.");
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Switcher.ToSharedRef(), NoLinked).IsValid());
	Type(Switcher, TEXT("intro"));
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Switcher.ToSharedRef(), NoLinked).IsValid()) << "whatever the search";
	EXPECT_EQ(Str(Switcher->CountText()), "0 of 0");
	EXPECT_EQ(Str(Switcher->ScenesStatusText()), "") << "the status line is hidden";
	EXPECT_TRUE(PressKey(Switcher, EKeys::Enter));
	EXPECT_TRUE(IsOpen(Menu));
}

// ---- Acting on a row ----

namespace
{
	/** Warning and error toasts as "warning: text" and "error: text", oldest first. */
	std::vector<std::string> Toasts()
	{
		std::vector<std::string> Lines;
		for (const TSharedRef<SNotificationItem>& Toast : FStandInNotifications::GetAllToasts())
		{
			// Only the failed state reads as an error. A toast in any other state is listed as a
			// warning.
			const bool bError = Toast->GetCompletionState() == SNotificationItem::CS_Fail;
			Lines.push_back((bError ? "error: " : "warning: ") + Str(FStandInNotifications::GetText(Toast)));
		}
		return Lines;
	}

	/**
	 * The editor with a saved map open and Sequencer loaded, the editor module started (its track editor makes
	 * each new Sequencer the followed one), and Seq_Intro linked with two markers whose scenes are cached.
	 */
	class FZizevaSequenceSwitcherOpenTest : public FSwitcherFixture
	{
	protected:
		void SetUp() override
		{
			FSwitcherFixture::SetUp();
			FModuleManager::Get().LoadModule(TEXT("Sequencer"));
			UWorld* Main = FStandInWorlds::CreateMap(TEXT("/Game/Maps/Main"));
			// Saved before it is opened, so the tests start in a level without unsaved changes.
			FStandInPackages::SavePackage(Main->GetOutermost());
			FStandInEditor::OpenMap(Main);
			FStandInSequencer::SetDefaultPlaybackContext(TAttribute<UObject*>(Main));
			StartModule();
			SignInWithoutService();

			Intro = MakeLinked(TEXT("/Game/Cine/Seq_Intro"), TEXT("p-trailer"), TEXT("Trailer"), TEXT(""));
			// The marker helpers edit the fixture's track: make it Seq_Intro's.
			Track = ZizevaTrackEditor::FindZizevaTrack(Intro->GetMovieScene());
			// The section runs from frame 0 to 96000, which is 4 seconds at 24000 ticks a second
			// and agrees with the scene times cached below.
			Dawn = AddMarker(0, 96000, TEXT("Dawn"));
			Wolf = AddMarker(96000, 192000, TEXT("Wolf chase"));
			// The cached scenes carry the ids of the real markers, because a seek looks its marker
			// up by id on the opened sequence.
			StoreScenes(KeyOf(Intro, TEXT("p-trailer")), {MakeScene(*IdOf(Dawn), TEXT("Dawn"), 1, 0.0, 4.0), MakeScene(*IdOf(Wolf), TEXT("Wolf chase"), 2, 4.0, 4.0)});
			// Drops toasts raised during set-up, so each test counts only its own.
			FStandInNotifications::Reset();
		}

		void TearDown() override
		{
			// Open Sequencers and a play session left by a test are ended before the base fixture
			// unloads the editor module and shuts Slate down.
			FStandInSequencer::CloseAll();
			if (GEditor != nullptr && GEditor->IsPlaySessionInProgress())
			{
				FStandInEditor::EndPlaySession();
			}
			FSwitcherFixture::TearDown();
		}

		static FString IdOf(const UMovieSceneZizevaSection* Section) { return Section->MarkerId.ToString(EGuidFormats::DigitsWithHyphens); }

		/** The popup, searched for the text, with its selection on the row whose line is given. */
		TSharedPtr<SZizevaSequenceSwitcher> OpenOn(const TCHAR* Search, const std::string& Row)
		{
			TSharedPtr<SZizevaSequenceSwitcher> Switcher = OpenSwitcher();
			if (!Switcher.IsValid())
			{
				return nullptr;
			}
			Type(Switcher, Search);
			// Takes at most one step per row. Down does not wrap, so a row that is not listed ends
			// the loop with another selection, and the caller gets null.
			for (int32 Step = 0; Step < Switcher->GetRows().Num() && Selected(Switcher) != Row; ++Step)
			{
				PressKey(Switcher, EKeys::Down);
			}
			return Selected(Switcher) == Row ? Switcher : nullptr;
		}

		/** The sequence the followed Sequencer shows, and its playhead. */
		UMovieSceneSequence* Shown() const
		{
			// The holder keeps a weak pointer, so before a Sequencer is up or after it closed
			// there is nothing to pin and the result is null.
			const TSharedPtr<ISequencer> Sequencer = Services->Sequencer.Pin();
			return Sequencer.IsValid() ? Sequencer->GetFocusedMovieSceneSequence() : nullptr;
		}

		// Needs an open Sequencer, as the pinned pointer is used unchecked. Ask Shown first when
		// it may not be up yet.
		int32 Playhead() const { return Services->Sequencer.Pin()->GetLocalTime().Time.FrameNumber.Value; }

		ZizevaTest::FScopedVirtualClock Clock;
		ULevelSequence* Intro = nullptr;
		UMovieSceneZizevaSection* Dawn = nullptr;
		UMovieSceneZizevaSection* Wolf = nullptr;
	};
}

TEST_F(FZizevaSequenceSwitcherOpenTest, ASequenceRowClosesThePopupThenOpensTheSequence)
{
	const TSharedPtr<SZizevaSequenceSwitcher> Switcher = OpenOn(TEXT("intro"), "Seq_Intro");
	ASSERT_TRUE(Switcher.IsValid());
	bool bClosedFirst = false;
	// The check runs inside the callback, at the moment the asset editor opens. Looking at the
	// menu afterwards could not tell which of the two came first.
	const FDelegateHandle Opened = GEditor->GetEditorSubsystem<UAssetEditorSubsystem>()->OnAssetEditorOpened().AddLambda(
		[this, &bClosedFirst](UObject* Asset) { bClosedFirst = Asset == Intro && !IsOpen(Menu); });

	const TSharedPtr<SWidget> Row = FStandInSlate::FindWidgetByText(Switcher.ToSharedRef(), TEXT("Seq_Intro"));
	ASSERT_TRUE(Row.IsValid());
	EXPECT_TRUE(FStandInSlate::Click(Row.ToSharedRef()));
	// The callback holds a reference to a local variable, so it has to be removed before the test
	// returns.
	GEditor->GetEditorSubsystem<UAssetEditorSubsystem>()->OnAssetEditorOpened().Remove(Opened);
	EXPECT_FALSE(IsOpen(Menu));
	EXPECT_TRUE(bClosedFirst) << "the popup is closed before the sequence opens";
	EXPECT_EQ(Shown(), Intro);
	const int32 Before = Playhead();
	// Six seconds outlast the five-second wait of a seek (50 polls of 0.1 s), so a seek started by
	// mistake would show by now.
	ZizevaTest::StepVirtual(6.0, 0.1);
	EXPECT_EQ(Playhead(), Before) << "a sequence row does not move the playhead";
	EXPECT_EQ(Toasts(), std::vector<std::string>());
}

TEST_F(FZizevaSequenceSwitcherOpenTest, ASceneRowSeeksToItsMarkerOnceSequencerShowsTheSequence)
{
	// The sequence's level does not exist: it opens in the current level with a notice, and the seek goes on.
	ZizevaSequenceIndex::MirrorLink(ZizevaTrackEditor::FindZizevaTrack(Intro->GetMovieScene()), TEXT("/Game/Maps/Gone"), FString());
	FStandInSequencer::SetAssetEditorOpenDelay(3);
	// The marker id is not a fixed text, so the expected line is built with Describe. The row's
	// empty sequence does not matter, since a scene row's line shows only the title and the marker
	// id.
	const TSharedPtr<SZizevaSequenceSwitcher> Switcher = OpenOn(TEXT("wolf"), Describe(FZizevaSwitcherRow{true, {}, MakeScene(*IdOf(Wolf), TEXT("Wolf chase"), 2), -1}));
	ASSERT_TRUE(Switcher.IsValid());
	EXPECT_TRUE(PressKey(Switcher, EKeys::Enter));
	EXPECT_FALSE(IsOpen(Menu));
	EXPECT_NE(Shown(), Intro) << "Sequencer comes up a few ticks later";

	// The order of the two conditions matters: the playhead may be read only once a Sequencer
	// shows the sequence. Frame 96000 is where the "Wolf chase" marker starts.
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([this]() { return Shown() == Intro && Playhead() == 96000; }, 1.0, 0.1));
	EXPECT_EQ(Toasts(), std::vector<std::string>({"warning: " + Str(FString(FApp::GetProjectName())) + " has no level Gone, so the sequence opened in the current level."}));
}

TEST_F(FZizevaSequenceSwitcherOpenTest, ASeekThatCannotHappenSaysWhyAndAFailedOpenShowsOneError)
{
	// Sequencer never shows the sequence: after 50 polls of 0.1 s.
	FStandInSequencer::SetAssetEditorOpenDelay(INDEX_NONE);
	FZizevaSwitcherRow Row{true, {}, MakeScene(*IdOf(Wolf), TEXT("Wolf chase"), 2), -1};
	// The fixture links a single sequence, so the first entry is Seq_Intro.
	Row.Sequence = ZizevaSequenceIndex::ListLinkedSequences()[0];
	SZizevaSequenceSwitcher::OpenRow(Row);
	// 49 polls have passed and the wait is still on, so no toast may show. The next 0.3 seconds go
	// past the 50th poll at 5.0 seconds and bring the warning.
	ZizevaTest::StepVirtual(4.9, 0.1);
	EXPECT_EQ(Toasts(), std::vector<std::string>());
	ZizevaTest::StepVirtual(0.3, 0.1);
	EXPECT_EQ(Toasts(), std::vector<std::string>({"warning: Seq_Intro did not take focus in Sequencer, so the playhead did not move to Scene 2."}));

	// The marker was deleted from the sequence.
	FStandInSequencer::CloseAll();
	FStandInNotifications::Reset();
	const FString Deleted = TEXT("11111111-2222-3333-4444-555555555555");
	// A well-formed id that no marker has. The rest of the row stays valid, so the sequence opens
	// and only the marker lookup fails.
	Row.Scene.MarkerId = Deleted;
	SZizevaSequenceSwitcher::OpenRow(Row);
	ZizevaTest::StepVirtual(0.2, 0.1);
	EXPECT_EQ(Toasts(), std::vector<std::string>({"warning: The playhead did not move to Scene 2: No marker '" + Str(Deleted) + "' on this sequence."}));

	// Opening fails: one error toast, no seek warning even after the focus wait's time.
	FStandInNotifications::Reset();
	// The running play session is what makes the open fail; tear-down ends it.
	FStandInEditor::StartPlaySession();
	const TSharedPtr<SZizevaSequenceSwitcher> Switcher = OpenOn(TEXT("dawn"), Describe(FZizevaSwitcherRow{true, {}, MakeScene(*IdOf(Dawn), TEXT("Dawn"), 1), -1}));
	ASSERT_TRUE(Switcher.IsValid());
	EXPECT_TRUE(PressKey(Switcher, EKeys::Enter));
	EXPECT_FALSE(IsOpen(Menu)) << "the popup closed before the open was tried";
	// Runs past the five-second focus wait, so a seek still pending after the failed open would
	// add a second toast.
	ZizevaTest::StepVirtual(6.0, 0.1);
	ASSERT_EQ(Toasts().size(), 1u);
	// A result of 0 means the line begins with "error: ". The rest of the message is not pinned
	// down.
	EXPECT_EQ(Toasts()[0].rfind("error: ", 0), 0u) << Toasts()[0];
}

TEST_F(FZizevaSequenceSwitcherOpenTest, WithSuccessToastsOffOnlyTheErrorShows)
{
	// The base fixture puts the saved preference back at tear-down.
	Environment.Prefs->bShowToasts = false;
	ZizevaSequenceIndex::MirrorLink(ZizevaTrackEditor::FindZizevaTrack(Intro->GetMovieScene()), TEXT("/Game/Maps/Gone"), FString());
	// The missing marker would raise the seek warning and the missing level above the notice, so
	// this one row covers both messages that must stay silent.
	FZizevaSwitcherRow Row{true, {}, MakeScene(TEXT("11111111-2222-3333-4444-555555555555"), TEXT("Gone"), 3), -1};
	Row.Sequence = ZizevaSequenceIndex::ListLinkedSequences()[0];
	SZizevaSequenceSwitcher::OpenRow(Row);
	ZizevaTest::StepVirtual(0.3, 0.1);
	// The sequence has to open all the same; the preference silences messages and does not stop
	// the work.
	EXPECT_EQ(Shown(), Intro);
	EXPECT_EQ(Toasts(), std::vector<std::string>()) << "neither the notice nor the failed seek";

	FStandInSequencer::CloseAll();
	FStandInEditor::StartPlaySession();
	SZizevaSequenceSwitcher::OpenRow(Row);
	// The error is expected straight after the call, without stepping the clock, and in spite of
	// the preference being off.
	ASSERT_EQ(Toasts().size(), 1u);
	EXPECT_EQ(Toasts()[0].rfind("error: ", 0), 0u) << Toasts()[0];
}
