// Object-id rules: wildcards, tag reading and writing, folder groups, the ruling's precedence and keys, and
// the tag writes on actors of an editor world with their undo step.
#include "Editor.h"
#include "Editor/TransBuffer.h"
#include "Editor/Transactor.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInStringPrinters.h"
#include "StandIn/StandInWorlds.h"
#include "ObjectIds/ZizevaObjectRules.h"

#include <gtest/gtest.h>

namespace
{
	// With GroupName left empty, a Group rule names its group after the last segment of the value
	// it matched. The rulings table uses this: the folder rule without a name gives "Doors" for
	// "GEO/Buildings/MainTower/Doors".
	FZizevaObjectRule Rule(EZizevaObjectMatch Match, const TCHAR* Pattern, EZizevaObjectAction Action, const TCHAR* GroupName = TEXT(""))
	{
		FZizevaObjectRule Result;
		Result.Match = Match;
		Result.Pattern = Pattern;
		Result.Action = Action;
		Result.GroupName = GroupName;
		return Result;
	}

	// In Unreal an empty text becomes NAME_None here, and FName equality ignores case. A test
	// about spelling or spacing therefore has to look at the text of the tag.
	TArray<FName> Names(std::initializer_list<const TCHAR*> Texts)
	{
		TArray<FName> Result;
		for (const TCHAR* Text : Texts)
		{
			Result.Add(FName(Text));
		}
		return Result;
	}

	// Keeps the order of the tags, so comparing the result checks their position as well as their
	// presence.
	TArray<FString> Texts(const TArray<FName>& Tags)
	{
		TArray<FString> Result;
		for (const FName& Tag : Tags)
		{
			Result.Add(Tag.ToString());
		}
		return Result;
	}

	/** The door of the rule examples: a blueprint door in a tower's folder, in a props sublevel. */
	FZizevaActorFacts DoorFacts()
	{
		// The values overlap on purpose: label, parent class, folder, sublevel and tag can each be
		// hit by a different rule, so a test can set two of them against each other. "Interactive"
		// is not a reserved tag, so it decides nothing until a Tag rule matches it.
		FZizevaActorFacts Facts;
		Facts.Label = TEXT("Door_L");
		Facts.Classes = {TEXT("BP_Door_C"), TEXT("StaticMeshActor"), TEXT("Actor")};
		Facts.Folder = TEXT("GEO/Buildings/MainTower/Doors");
		Facts.Sublevel = TEXT("/Game/Maps/Temple_Props");
		Facts.Tags = Names({TEXT("Interactive")});
		return Facts;
	}

	// What a ruling must hold, field by field. RuleIndex is -1 when no rule decided, and Tag is
	// empty when no tag decided. GroupName and Key are filled only in the rows whose choice is
	// Group.
	struct FExpectedRuling
	{
		EZizevaIdChoice Choice;
		EZizevaIdSource Source;
		const TCHAR* GroupName;
		const TCHAR* Key;
		int32 RuleIndex;
		const TCHAR* Tag;
	};

	void ExpectRuling(const FZizevaIdRuling& Ruling, const FExpectedRuling& Expected, const FString& Case)
	{
		// Adds the row's name to each failure below. The checks are EXPECT and not ASSERT, so one
		// wrong row still reports its other fields and the table goes on.
		SCOPED_TRACE(TCHAR_TO_UTF8(*Case));
		EXPECT_EQ(Ruling.Choice, Expected.Choice);
		EXPECT_EQ(Ruling.Source, Expected.Source);
		EXPECT_EQ(Ruling.GroupName, FString(Expected.GroupName));
		EXPECT_EQ(Ruling.Key, FString(Expected.Key));
		EXPECT_EQ(Ruling.RuleIndex, Expected.RuleIndex);
		// An empty expected Tag turns into NAME_None, which prints as "None". Sending the expected
		// text through FName too makes it comparable with a ruling that names no tag; comparing
		// with the raw empty text would fail.
		EXPECT_EQ(Ruling.Tag.ToString(), FName(Expected.Tag).ToString());
	}
}

TEST(ZizevaObjectRules, WildcardsMatchTheWholeValueIgnoringCase)
{
	struct FCase
	{
		const TCHAR* Value;
		const TCHAR* Pattern;
		bool bMatches;
	};
	// "?" stands for exactly one character, so "Wall_0?" takes "Wall_01" but not "Wall_010". "*"
	// also runs across slashes. An empty value fails even against "*", and an empty pattern
	// matches nothing, so a missing fact or a half-filled rule catches no actor.
	const FCase Cases[] = {
		{TEXT("Wall_01"), TEXT("wall_*"), true},
		{TEXT("Wall_01"), TEXT("Wall_0?"), true},
		{TEXT("Wall_010"), TEXT("Wall_0?"), false},
		{TEXT(""), TEXT("*"), false},
		{TEXT("Wall"), TEXT(""), false},
		{TEXT("Wall_01"), TEXT("Wall"), false},
		{TEXT("GEO/Buildings/Gate"), TEXT("GEO/Buildings/*"), true},
		{TEXT("/Game/Maps/Temple_Props"), TEXT("*props"), true},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ZizevaObjectRules::MatchesPattern(Case.Value, Case.Pattern), Case.bMatches) << TCHAR_TO_UTF8(Case.Value) << " ~ " << TCHAR_TO_UTF8(Case.Pattern);
	}
}

// MatchRule returns the matched value itself, and empty text means no match. That is unambiguous
// because an empty value can't match any pattern.
TEST(ZizevaObjectRules, RulesMatchTheirFactAndGiveTheMatchedValue)
{
	const FZizevaActorFacts Facts = DoorFacts();
	// "BP_Door_C" does not fit the pattern, so the search goes on to the parent class. The result
	// is the class name as the facts hold it, not the pattern's spelling.
	EXPECT_EQ(ZizevaObjectRules::MatchRule(Facts, Rule(EZizevaObjectMatch::Class, TEXT("staticmesh*"), EZizevaObjectAction::Never)), TEXT("StaticMeshActor"));
	EXPECT_EQ(ZizevaObjectRules::MatchRule(Facts, Rule(EZizevaObjectMatch::Folder, TEXT("GEO/*"), EZizevaObjectAction::Group)), TEXT("GEO/Buildings/MainTower/Doors"));
	EXPECT_EQ(ZizevaObjectRules::MatchRule(Facts, Rule(EZizevaObjectMatch::Tag, TEXT("inter*"), EZizevaObjectAction::Always)), TEXT("Interactive"));
	EXPECT_EQ(ZizevaObjectRules::MatchRule(Facts, Rule(EZizevaObjectMatch::Label, TEXT("Window*"), EZizevaObjectAction::Never)), TEXT(""));
	// An unknown match kind matches nothing.
	EXPECT_EQ(ZizevaObjectRules::MatchRule(Facts, Rule(static_cast<EZizevaObjectMatch>(9), TEXT("*"), EZizevaObjectAction::Never)), TEXT(""));
}

TEST(ZizevaObjectRules, FolderGroupsAndSegments)
{
	// The path has four segments and the first three are kept, which drops "Doors".
	EXPECT_EQ(ZizevaObjectRules::FolderAtDepth(TEXT("GEO/Buildings/MainTower/Doors"), 3), TEXT("GEO/Buildings/MainTower"));
	// Leading, doubled and trailing slashes make no segments: the path counts as GEO, Buildings,
	// MainTower, and depth 2 keeps the first two.
	EXPECT_EQ(ZizevaObjectRules::FolderAtDepth(TEXT("/GEO//Buildings/MainTower/"), 2), TEXT("GEO/Buildings"));
	// A folder with fewer segments than the depth gives empty text instead of its own shorter
	// path, so an actor there joins no folder group. Depth 0 and negative depths turn folder
	// groups off in the same way.
	EXPECT_EQ(ZizevaObjectRules::FolderAtDepth(TEXT("GEO/Buildings"), 3), TEXT(""));
	EXPECT_EQ(ZizevaObjectRules::FolderAtDepth(TEXT("GEO/Buildings"), 0), TEXT(""));
	EXPECT_EQ(ZizevaObjectRules::FolderAtDepth(TEXT("GEO/Buildings"), -4), TEXT(""));
	EXPECT_EQ(ZizevaObjectRules::LastSegment(TEXT("GEO/Buildings/MainTower")), TEXT("MainTower"));
	// Only a slash separates segments. Splitting at the dot as well would cut a numbered name such
	// as "Wall.001" down to "001".
	EXPECT_EQ(ZizevaObjectRules::LastSegment(TEXT("Props/Wall.001")), TEXT("Wall.001"));
	EXPECT_EQ(ZizevaObjectRules::LastSegment(TEXT("Props/")), TEXT(""));
	EXPECT_EQ(ZizevaObjectRules::LastSegment(TEXT("Props")), TEXT("Props"));

	// At depth 3 the tower and its doors share one group; a tower of that name elsewhere is another.
	FZizevaActorFacts Tower;
	Tower.Folder = TEXT("GEO/Buildings/MainTower");
	FZizevaActorFacts Doors;
	Doors.Folder = TEXT("GEO/Buildings/MainTower/Doors");
	FZizevaActorFacts Ruins;
	Ruins.Folder = TEXT("FX/Ruins/MainTower");
	// No tags and no rules are given, so the ruling falls through to the folder depth. The key
	// holds the folder path cut at that depth, while GroupName is just its last segment.
	const FZizevaIdRuling TowerRuling = ZizevaObjectRules::RuleKeyFor(Tower, {}, 3);
	const FZizevaIdRuling DoorsRuling = ZizevaObjectRules::RuleKeyFor(Doors, {}, 3);
	const FZizevaIdRuling RuinsRuling = ZizevaObjectRules::RuleKeyFor(Ruins, {}, 3);
	EXPECT_EQ(TowerRuling.Key, TEXT("folder:geo/buildings/maintower"));
	EXPECT_EQ(DoorsRuling.Key, TowerRuling.Key);
	EXPECT_EQ(DoorsRuling.GroupName, TEXT("MainTower"));
	EXPECT_EQ(RuinsRuling.GroupName, TEXT("MainTower"));
	// Identity must be taken from Key. GroupName is for showing, and two unrelated folders may
	// share it.
	EXPECT_NE(RuinsRuling.Key, TowerRuling.Key);
}

TEST(ZizevaObjectRules, TagsReadWithAFixedPrecedence)
{
	struct FCase
	{
		TArray<FName> Tags;
		EZizevaIdChoice Choice;
		const TCHAR* GroupName;
		const TCHAR* Tag;
	};
	// The table fixes the order Never, Always, Single, Group, whatever the order of the tags in
	// the array. Among group tags the first one with a name wins: "Zizeva.Group. " is blank and
	// skipped, so "Old" is taken before "New". The name comes back trimmed, while the tag comes
	// back as the actor carries it, spaces included.
	const FCase Cases[] = {
		{{}, EZizevaIdChoice::Automatic, TEXT("untouched"), TEXT("Untouched")},
		{Names({TEXT("Zizeva.Group.Doors")}), EZizevaIdChoice::Group, TEXT("Doors"), TEXT("Zizeva.Group.Doors")},
		{Names({TEXT("zizeva.group.  Doors ")}), EZizevaIdChoice::Group, TEXT("Doors"), TEXT("zizeva.group.  Doors ")},
		{Names({TEXT("Zizeva.Always"), TEXT("Zizeva.Never")}), EZizevaIdChoice::Never, TEXT("untouched"), TEXT("Zizeva.Never")},
		{Names({TEXT("Zizeva.Group.Doors"), TEXT("Zizeva.Always")}), EZizevaIdChoice::Always, TEXT("untouched"), TEXT("Zizeva.Always")},
		{Names({TEXT("Zizeva.Group.")}), EZizevaIdChoice::Automatic, TEXT("untouched"), TEXT("Untouched")},
		{Names({TEXT("Zizeva.Group. "), TEXT("Zizeva.Group.Old"), TEXT("Zizeva.Group.New")}), EZizevaIdChoice::Group, TEXT("Old"), TEXT("Zizeva.Group.Old")},
		{Names({TEXT("Zizeva.Group.Doors"), TEXT("Zizeva.Single")}), EZizevaIdChoice::Single, TEXT("untouched"), TEXT("Zizeva.Single")},
		{Names({TEXT("Zizeva.Single"), TEXT("Zizeva.Always")}), EZizevaIdChoice::Always, TEXT("untouched"), TEXT("Zizeva.Always")},
		{Names({TEXT("Zizeva.Single"), TEXT("ZIZEVA.NEVER")}), EZizevaIdChoice::Never, TEXT("untouched"), TEXT("Zizeva.Never")},
		{Names({TEXT("Keep"), TEXT("Zizeva.Single")}), EZizevaIdChoice::Single, TEXT("untouched"), TEXT("Zizeva.Single")},
	};
	for (int32 Index = 0; Index < int32(UE_ARRAY_COUNT(Cases)); ++Index)
	{
		const FCase& Case = Cases[Index];
		// Both outputs start with a marker text, which shows when they are left alone: GroupName
		// is written only for a Group choice, and Tag only when a reserved tag decided. A caller
		// must set its own defaults first.
		FString GroupName = TEXT("untouched");
		FName Tag(TEXT("Untouched"));
		EXPECT_EQ(ZizevaObjectRules::ChoiceFromTags(Case.Tags, &GroupName, &Tag), Case.Choice) << "case " << Index;
		EXPECT_EQ(GroupName, FString(Case.GroupName)) << "case " << Index;
		EXPECT_EQ(Tag, FName(Case.Tag)) << "case " << Index;
	}
	// Both outputs are optional.
	EXPECT_EQ(ZizevaObjectRules::ChoiceFromTags(Names({TEXT("Zizeva.Group.Doors")})), EZizevaIdChoice::Group);
}

TEST(ZizevaObjectRules, WritingAChoiceReplacesEveryReservedTag)
{
	struct FCase
	{
		EZizevaIdChoice Choice;
		const TCHAR* GroupName;
		TArray<FString> Expected;
	};
	// The reserved tags go first and the new one is appended, so "Keep" moves to the front. A
	// blank group name writes no tag, which leaves the actor on Automatic, and Automatic itself
	// ignores the name passed with it.
	const FCase Cases[] = {
		{EZizevaIdChoice::Always, TEXT(""), {TEXT("Keep"), TEXT("Zizeva.Always")}},
		{EZizevaIdChoice::Group, TEXT("  Doors "), {TEXT("Keep"), TEXT("Zizeva.Group.Doors")}},
		{EZizevaIdChoice::Group, TEXT(" "), {TEXT("Keep")}},
		{EZizevaIdChoice::Never, TEXT(""), {TEXT("Keep"), TEXT("Zizeva.Never")}},
		{EZizevaIdChoice::Automatic, TEXT("Doors"), {TEXT("Keep")}},
		{EZizevaIdChoice::Single, TEXT(""), {TEXT("Keep"), TEXT("Zizeva.Single")}},
	};
	for (const FCase& Case : Cases)
	{
		// ApplyChoiceToTags edits the array in place, so each row needs a new one.
		TArray<FName> Tags = Names({TEXT("Keep"), TEXT("Zizeva.Never"), TEXT("Zizeva.Group.Old")});
		ZizevaObjectRules::ApplyChoiceToTags(Tags, Case.Choice, Case.GroupName);
		EXPECT_EQ(Texts(Tags), Case.Expected) << static_cast<int32>(Case.Choice) << " '" << TCHAR_TO_UTF8(Case.GroupName) << "'";
	}

	// Writes in turn: each one replaces the last.
	TArray<FName> Tags = Names({TEXT("Keep")});
	ZizevaObjectRules::ApplyChoiceToTags(Tags, EZizevaIdChoice::Single, TEXT(""));
	ZizevaObjectRules::ApplyChoiceToTags(Tags, EZizevaIdChoice::Group, TEXT("Doors"));
	EXPECT_EQ(Texts(Tags), TArray<FString>({TEXT("Keep"), TEXT("Zizeva.Group.Doors")}));
	ZizevaObjectRules::ApplyChoiceToTags(Tags, EZizevaIdChoice::Single, TEXT(""));
	EXPECT_EQ(Texts(Tags), TArray<FString>({TEXT("Keep"), TEXT("Zizeva.Single")}));

	// The bare prefix "Zizeva.Group." is removed and counted although it reads as no choice.
	// Removal goes by prefix and ignores case, and the other tags keep their order.
	TArray<FName> Reserved = Names({TEXT("zizeva.always"), TEXT("A"), TEXT("Zizeva.Group."), TEXT("B"), TEXT("ZIZEVA.SINGLE")});
	EXPECT_EQ(ZizevaObjectRules::RemoveIdTags(Reserved), 3);
	EXPECT_EQ(Texts(Reserved), TArray<FString>({TEXT("A"), TEXT("B")}));
}

TEST(ZizevaObjectRules, RulingsOfTheDoor)
{
	using EM = EZizevaObjectMatch;
	using EA = EZizevaObjectAction;
	using EC = EZizevaIdChoice;
	using ES = EZizevaIdSource;
	// The door matches all three rules, so only their order in the list, or its tags, can decide
	// between them.
	const FZizevaObjectRule NeverMeshes = Rule(EM::Class, TEXT("staticmesh*"), EA::Never);
	const FZizevaObjectRule AlwaysDoors = Rule(EM::Label, TEXT("door_*"), EA::Always);
	const FZizevaObjectRule GeoGroup = Rule(EM::Folder, TEXT("GEO/*"), EA::Group, TEXT("Geo"));

	FZizevaActorFacts Tagged = DoorFacts();
	Tagged.Tags.Add(TEXT("Zizeva.Always"));
	FZizevaActorFacts Gate = DoorFacts();
	Gate.Folder = TEXT("GEO/Buildings/Gate/Doors");
	// No label, folder or environment competes here. The lower-case name is there to be compared
	// with the rule group " Temple ": both lead to the key "group:temple", so tagged actors and
	// rule-matched ones land in one group.
	FZizevaActorFacts TempleTagged;
	TempleTagged.Label = TEXT("Bell");
	TempleTagged.Tags = Names({TEXT("Zizeva.Group.temple")});
	FZizevaActorFacts InLandscape = DoorFacts();
	InLandscape.Environment = TEXT("Landscape");
	// Copied from InLandscape, so it has a folder and an environment that could both group it. The
	// Single tag has to hold off both of them.
	FZizevaActorFacts Single = InLandscape;
	Single.Tags.Add(TEXT("Zizeva.Single"));

	struct FCase
	{
		const TCHAR* Name;
		FZizevaActorFacts Facts;
		TArray<FZizevaObjectRule> Rules;
		int32 Depth;
		FExpectedRuling Expected;
	};
	// A ruling tries the tags first, then the rules in list order, then the folder depth, then the
	// environment. A Single tag only blocks grouping: Group rules, folder and environment are
	// passed over, but an Always or Never rule still applies. RuleIndex counts in the full list,
	// so with GeoGroup skipped the next rule reports 1. A Group rule without a name builds its key
	// from its index and the matched value, which keeps the doors of MainTower and Gate apart.
	const FCase Cases[] = {
		{TEXT("a parent class matches"), DoorFacts(), {NeverMeshes, AlwaysDoors}, 0, {EC::Never, ES::Rule, TEXT(""), TEXT(""), 0, TEXT("")}},
		{TEXT("rules swapped"), DoorFacts(), {AlwaysDoors, NeverMeshes}, 0, {EC::Always, ES::Rule, TEXT(""), TEXT(""), 0, TEXT("")}},
		{TEXT("a tag beats every rule"), Tagged, {NeverMeshes, AlwaysDoors}, 3, {EC::Always, ES::Tag, TEXT(""), TEXT(""), -1, TEXT("Zizeva.Always")}},
		{TEXT("a rule beats the folder depth"), DoorFacts(), {Rule(EM::Folder, TEXT("GEO/Buildings/*"), EA::Group)}, 2,
			{EC::Group, ES::Rule, TEXT("Doors"), TEXT("rule0:geo/buildings/maintower/doors"), 0, TEXT("")}},
		{TEXT("same last segment, other key"), Gate, {Rule(EM::Folder, TEXT("GEO/Buildings/*"), EA::Group)}, 2,
			{EC::Group, ES::Rule, TEXT("Doors"), TEXT("rule0:geo/buildings/gate/doors"), 0, TEXT("")}},
		{TEXT("a named rule group"), DoorFacts(), {Rule(EM::Sublevel, TEXT("*props"), EA::Group, TEXT(" Temple "))}, 0,
			{EC::Group, ES::Rule, TEXT("Temple"), TEXT("group:temple"), 0, TEXT("")}},
		{TEXT("a group tag of the same name"), TempleTagged, {}, 0, {EC::Group, ES::Tag, TEXT("temple"), TEXT("group:temple"), -1, TEXT("Zizeva.Group.temple")}},
		{TEXT("a tag rule"), DoorFacts(), {Rule(EM::Tag, TEXT("inter*"), EA::Always)}, 0, {EC::Always, ES::Rule, TEXT(""), TEXT(""), 0, TEXT("")}},
		{TEXT("no match falls through"), DoorFacts(), {Rule(EM::Label, TEXT("Window*"), EA::Never)}, 0, {EC::Automatic, ES::None, TEXT(""), TEXT(""), -1, TEXT("")}},
		{TEXT("an empty pattern never matches"), DoorFacts(), {Rule(EM::Label, TEXT(""), EA::Never)}, 0, {EC::Automatic, ES::None, TEXT(""), TEXT(""), -1, TEXT("")}},
		{TEXT("folder before environment"), InLandscape, {}, 3, {EC::Group, ES::Folder, TEXT("MainTower"), TEXT("folder:geo/buildings/maintower"), -1, TEXT("")}},
		{TEXT("environment group"), InLandscape, {}, 0, {EC::Group, ES::Environment, TEXT("Landscape"), TEXT("env:Landscape"), -1, TEXT("")}},
		{TEXT("single skips group rules"), Single, {GeoGroup, Rule(EM::Label, TEXT("door_*"), EA::Never)}, 2, {EC::Never, ES::Rule, TEXT(""), TEXT(""), 1, TEXT("")}},
		{TEXT("single keeps always rules"), Single, {GeoGroup, Rule(EM::Class, TEXT("staticmesh*"), EA::Always)}, 2, {EC::Always, ES::Rule, TEXT(""), TEXT(""), 1, TEXT("")}},
		{TEXT("single stands alone"), Single, {GeoGroup}, 3, {EC::Automatic, ES::Tag, TEXT(""), TEXT(""), -1, TEXT("Zizeva.Single")}},
		{TEXT("single without rules"), Single, {}, 0, {EC::Automatic, ES::Tag, TEXT(""), TEXT(""), -1, TEXT("Zizeva.Single")}},
		{TEXT("without the single tag the rule groups"), InLandscape, {GeoGroup}, 3, {EC::Group, ES::Rule, TEXT("Geo"), TEXT("group:geo"), 0, TEXT("")}},
	};
	for (const FCase& Case : Cases)
	{
		ExpectRuling(ZizevaObjectRules::RuleKeyFor(Case.Facts, Case.Rules, Case.Depth), Case.Expected, Case.Name);
	}
}

namespace
{
	// gtest builds a new fixture for each test, so every test starts with its own editor, map and
	// undo history.
	class FZizevaObjectRulesWorldTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			FStandInEditor::Start();
			World = FStandInWorlds::CreateMap(TEXT("/Game/Maps/Rules"));
			FStandInEditor::OpenMap(World);
		}

		// Also runs when an ASSERT ends a test early, so the editor does not stay up for the next
		// test.
		void TearDown() override { FStandInEditor::Stop(); }

		AActor* Spawn(const TCHAR* Label, std::initializer_list<const TCHAR*> Tags)
		{
			AActor* Actor = FStandInWorlds::SpawnBox(World, Label, FVector::ZeroVector, FVector(50));
			// Writing Tags directly, outside a transaction, adds no undo step. The tests can
			// therefore count steps from zero after spawning.
			Actor->Tags = Names(Tags);
			return Actor;
		}

		/** The objects the newest undo step recorded. */
		TArray<UObject*> LastStepObjects() const
		{
			const int32 Length = GEditor->Trans->GetQueueLength();
			// The newest step is at the end of the queue. Without the length check an empty queue
			// would ask for index -1.
			return Length > 0 ? GEditor->Trans->GetTransaction(Length - 1)->GetTransactionObjects() : TArray<UObject*>();
		}

		UWorld* World = nullptr;
	};
}

TEST_F(FZizevaObjectRulesWorldTest, OneUndoStepRecordsOnlyTheActorsWhoseTagsChange)
{
	AActor* Already = Spawn(TEXT("Already"), {TEXT("Keep"), TEXT("Zizeva.Group.Doors")});
	AActor* Plain = Spawn(TEXT("Plain"), {TEXT("Keep")});
	AActor* Never = Spawn(TEXT("Never"), {TEXT("Zizeva.Never"), TEXT("Other")});
	AActor* Gone = Spawn(TEXT("Gone"), {});
	// The pointer stays non-null after this, so a plain null check in SetObjectIdChoice would not
	// be enough to skip the actor.
	Gone->MarkAsGarbage();

	TArray<AActor*> Actors = {Already, nullptr, Plain, Never, Gone};
	// The name is trimmed before comparing, so Already counts as unchanged although " Doors "
	// differs from its tag as text.
	ZizevaObjectRules::SetObjectIdChoice(Actors, EZizevaIdChoice::Group, TEXT(" Doors "));

	EXPECT_EQ(FStandInEditor::GetUndoTitles(), TArray<FString>({TEXT("Set Zizeva object id")}));
	// Already is missing because its tags would not change. Recording it would make undo touch an
	// actor that the user's step never altered.
	EXPECT_EQ(LastStepObjects(), TArray<UObject*>({Plain, Never}));
	EXPECT_EQ(Texts(Already->Tags), TArray<FString>({TEXT("Keep"), TEXT("Zizeva.Group.Doors")}));
	EXPECT_EQ(Texts(Plain->Tags), TArray<FString>({TEXT("Keep"), TEXT("Zizeva.Group.Doors")}));
	EXPECT_EQ(Texts(Never->Tags), TArray<FString>({TEXT("Other"), TEXT("Zizeva.Group.Doors")}));
	EXPECT_TRUE(Gone->Tags.IsEmpty());

	ASSERT_TRUE(FStandInEditor::UndoStep(TEXT("Set Zizeva object id")));
	EXPECT_EQ(Texts(Plain->Tags), TArray<FString>({TEXT("Keep")}));
	// Undo brings back the old array as it was, with "Zizeva.Never" in front again, and not merely
	// the old set of tags.
	EXPECT_EQ(Texts(Never->Tags), TArray<FString>({TEXT("Zizeva.Never"), TEXT("Other")}));

	// Actors that already hold the choice leave no undo step at all.
	FStandInEditor::RedoStep(TEXT("Set Zizeva object id"));
	// The redo puts Plain and Never back into the group, otherwise the next call would change
	// them. Emptying the history then removes the first step, so a title found below could only
	// come from the second call.
	GEditor->Trans->Reset(FText::GetEmpty());
	ZizevaObjectRules::SetObjectIdChoice(Actors, EZizevaIdChoice::Group, TEXT("Doors"));
	EXPECT_TRUE(FStandInEditor::GetUndoTitles().IsEmpty());
}

TEST_F(FZizevaObjectRulesWorldTest, AnOverLongGroupNameChangesNoActor)
{
	AActor* Actor = Spawn(TEXT("Crate"), {TEXT("Zizeva.Always")});
	// The name is built from the constant, so the test follows the limit if it changes. OverLimit
	// is one character longer.
	const FString AtLimit = FString::ChrN(ZizevaObjectRules::MaxGroupNameLength, TEXT('a'));
	const FString OverLimit = AtLimit + TEXT("a");

	TArray<AActor*> Actors = {Actor};
	// The call is refused as a whole: the actor keeps "Zizeva.Always" and no undo step appears.
	// Clearing the old choice without writing a new one would lose the user's setting.
	ZizevaObjectRules::SetObjectIdChoice(Actors, EZizevaIdChoice::Group, OverLimit);
	EXPECT_EQ(Texts(Actor->Tags), TArray<FString>({TEXT("Zizeva.Always")}));
	EXPECT_TRUE(FStandInEditor::GetUndoTitles().IsEmpty());

	TArray<FName> Tags = Actor->Tags;
	// On a bare array the result differs from the actor call above: the reserved tag is removed
	// and no group tag is added. The length must therefore be checked before calling this for an
	// actor.
	ZizevaObjectRules::ApplyChoiceToTags(Tags, EZizevaIdChoice::Group, OverLimit);
	EXPECT_TRUE(Tags.IsEmpty());

	// The longest allowed name makes a tag of the engine's longest name.
	ZizevaObjectRules::SetObjectIdChoice(Actors, EZizevaIdChoice::Group, AtLimit);
	// An ASSERT, because the next line reads element 0. It also shows that the old "Zizeva.Always"
	// is gone.
	ASSERT_EQ(Actor->Tags.Num(), 1);
	// The prefix "Zizeva.Group." has 13 characters, so the two limits must stay 13 apart. Changing
	// the prefix means changing MaxGroupNameLength too.
	EXPECT_EQ(Actor->Tags[0].ToString().Len(), ZizevaObjectRules::MaxNameLength);
}

// A name is in use only if the actor's tags read as Group. "Attic" loses to Always and "Zebra" to
// Single, and the blank name of F is no name, which leaves "Doors" and "Old".
TEST_F(FZizevaObjectRulesWorldTest, GroupNamesInUseCountOnceIgnoringCase)
{
	Spawn(TEXT("A"), {TEXT("Zizeva.Group.Doors")});
	Spawn(TEXT("B"), {TEXT("Zizeva.Group.doors")});
	Spawn(TEXT("C"), {TEXT("Zizeva.Group.Old")});
	Spawn(TEXT("D"), {TEXT("Zizeva.Group.Attic"), TEXT("Zizeva.Always")});
	Spawn(TEXT("E"), {TEXT("Zizeva.Group.Zebra"), TEXT("Zizeva.Single")});
	Spawn(TEXT("F"), {TEXT("Zizeva.Group.  ")});

	EXPECT_EQ(ZizevaObjectRules::ListGroupNames(World), TArray<FString>({TEXT("Doors"), TEXT("Old")}));
	EXPECT_TRUE(ZizevaObjectRules::ListGroupNames(nullptr).IsEmpty());
}

TEST_F(FZizevaObjectRulesWorldTest, FactsOfAnActor)
{
	AActor* Crate = Spawn(TEXT("Crate"), {TEXT("Keep")});
	Crate->SetFolderPath(TEXT("Props/Crates"));
	AActor* Loose = Spawn(TEXT("Loose"), {});

	// Environment and sublevel are handed in by the caller and stored as given; label, classes,
	// folder and tags are read from the actor.
	const FZizevaActorFacts Facts = ZizevaObjectRules::DescribeActor(Crate, TEXT("Foliage"), TEXT("/Game/Maps/Sub"));
	EXPECT_EQ(Facts.Label, TEXT("Crate"));
	// Runs from the actor's own class up to Actor and stops there. The names have no "A" prefix,
	// so class patterns must be written without it.
	EXPECT_EQ(Facts.Classes, TArray<FString>({TEXT("StaticMeshActor"), TEXT("Actor")}));
	EXPECT_EQ(Facts.Folder, TEXT("Props/Crates"));
	EXPECT_EQ(Facts.Sublevel, TEXT("/Game/Maps/Sub"));
	EXPECT_EQ(Facts.Environment, TEXT("Foliage"));
	EXPECT_EQ(Texts(Facts.Tags), TArray<FString>({TEXT("Keep")}));

	// An actor outside any folder has no folder: it joins no folder group and no folder rule matches it.
	const FZizevaActorFacts LooseFacts = ZizevaObjectRules::DescribeActor(Loose, TEXT(""), TEXT(""));
	// In Unreal an unset folder path is NAME_None, which prints as "None". Passed on as text it
	// would form a folder group at depth 1 and match the pattern "*".
	EXPECT_EQ(LooseFacts.Folder, TEXT(""));
	EXPECT_EQ(ZizevaObjectRules::RuleKeyFor(LooseFacts, {}, 1).Choice, EZizevaIdChoice::Automatic);
	const FZizevaObjectRule AnyFolder = Rule(EZizevaObjectMatch::Folder, TEXT("*"), EZizevaObjectAction::Group);
	EXPECT_EQ(ZizevaObjectRules::RuleKeyFor(LooseFacts, MakeArrayView(&AnyFolder, 1), 0).Choice, EZizevaIdChoice::Automatic);

	// Without an actor the given environment and sublevel are dropped too. Kept, the environment
	// would put a null actor into the Landscape group.
	const FZizevaActorFacts None = ZizevaObjectRules::DescribeActor(nullptr, TEXT("Landscape"), TEXT("/Game/Sub"));
	EXPECT_TRUE(None.Label.IsEmpty() && None.Classes.IsEmpty() && None.Environment.IsEmpty() && None.Sublevel.IsEmpty());
}
