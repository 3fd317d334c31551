// The object-id preview model: row status and problems, counts, the list filters, the sort order of every
// column, the rows' actors against the level selection, and the capture request of a refresh.
#include "ObjectPreview/ZizevaObjectPreviewTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ZizevaObjectPreviewTest;
namespace P = ZizevaObjectPreview;

namespace
{
	using ER = EZizevaIdReason;
	using EC = EZizevaPreviewColumn;

	// A depth of 0 stands for "not known". Such rows sort last in the depth column and fail every
	// depth window that is not fully open.
	constexpr float Unknown = 0.f;

	/** The six rows of the sort table: Pebble, Glass, Wall, Hero, Crate, Hidden. */
	TArray<FZizevaPreviewObject> SortRowsTable()
	{
		// The numbers after the reason are the on-screen share, the bounds share and the depth.
		// The table holds ties on purpose of the sort checks: three rows share id 255, and two
		// each have no on-screen share and no depth.
		return {
			Row(TEXT("Pebble"), 255, ER::BelowMin, 0.00002f, 0.001f, 150.f),
			Row(TEXT("Glass"), 0, ER::Never, 0.f, 0.f, Unknown),
			Row(TEXT("Wall"), 2, ER::Measured, 0.4f, 0.5f, 2000.f),
			Row(TEXT("Hero"), 1, ER::Subject, 0.05f, 0.06f, 300.f),
			Row(TEXT("Crate"), 255, ER::Shared, 0.01f, 0.02f, 800.f),
			Row(TEXT("Hidden"), 255, ER::NotMeasured, 0.f, 0.03f, Unknown),
		};
	}

	// Joins the labels in row order, so one string comparison checks a whole ordering and a
	// failure prints the full sequence.
	std::string Labels(const TArray<FZizevaPreviewObject>& Rows)
	{
		FString Joined;
		for (const FZizevaPreviewObject& Entry : Rows)
		{
			Joined += (Joined.IsEmpty() ? TEXT("") : TEXT(",")) + Entry.Label;
		}
		return Str(Joined);
	}

	// A group row with an id of its own and two members, whose paths differ from the labels the
	// search tests pass in separately.
	FZizevaPreviewObject Doors()
	{
		FZizevaPreviewObject Result = Row(TEXT("Doors"), 3, ER::Group, 0.1f, 0.1f, 500.f);
		Result.MemberPaths = {TEXT("/Game/Map.Map:PersistentLevel.Door_L"), TEXT("/Game/Map.Map:PersistentLevel.Door_R")};
		return Result;
	}
}

TEST(ZizevaObjectPreviewModel, AFreshRowIsNotMeasuredWithoutRuleOrTag)
{
	// Default-constructed without the Row helper, so these are the values of the type itself. The
	// rule index is -1 because 0 is already a real rule.
	const FZizevaPreviewObject Fresh;
	EXPECT_EQ(Fresh.Reason, ER::NotMeasured);
	EXPECT_EQ(Fresh.DecidedBy, EZizevaIdSource::None);
	EXPECT_EQ(Fresh.RuleIndex, -1);
	EXPECT_TRUE(Fresh.Tag.IsNone());
	EXPECT_EQ(P::RowStatus(Fresh), EZizevaIdStatus::NoId);
}

TEST(ZizevaObjectPreviewModel, StatusAndProblemOfARow)
{
	struct FCase
	{
		FZizevaPreviewObject Row;
		EZizevaIdStatus Status;
		bool bProblem;
	};
	FZizevaPreviewObject PriorityShared = Row(TEXT("Hero"), 255, ER::Shared);
	// A priority row is a problem as soon as it has no id of its own, whether it shares one or is
	// set to Never. With id 9 it is none.
	PriorityShared.bPriority = true;
	FZizevaPreviewObject PriorityOwn = Row(TEXT("Hero"), 9, ER::Subject);
	PriorityOwn.bPriority = true;
	FZizevaPreviewObject PriorityNever = Row(TEXT("Hero"), 0, ER::Never);
	PriorityNever.bPriority = true;
	FZizevaPreviewObject Matched = Row(TEXT("Statue"), 7, ER::Measured);
	// A depth match makes a problem even of a row that has its own id.
	Matched.bDepthMatch = true;
	// Status and problem are judged apart: the priority Never row keeps the status Never and is a
	// problem as well. An id of 0, 255 or below zero is no own id, even when the reason says
	// Measured, as row H shows.
	const FCase Cases[] = {
		{Row(TEXT("A"), 7, ER::Measured), EZizevaIdStatus::Own, false},
		{Row(TEXT("B"), 255, ER::Shared), EZizevaIdStatus::NoId, false},
		{Row(TEXT("C"), 255, ER::BelowMin), EZizevaIdStatus::NoId, false},
		{Row(TEXT("D"), 255, ER::NotMeasured), EZizevaIdStatus::NoId, false},
		{Row(TEXT("E"), 0, ER::NoPixels), EZizevaIdStatus::NoId, false},
		{Row(TEXT("F"), 0, ER::Never), EZizevaIdStatus::Never, false},
		// A Never row keeps its status whatever id it carries.
		{Row(TEXT("G"), 12, ER::Never), EZizevaIdStatus::Never, false},
		{Row(TEXT("H"), -3, ER::Measured), EZizevaIdStatus::NoId, false},
		{PriorityShared, EZizevaIdStatus::NoId, true},
		{PriorityOwn, EZizevaIdStatus::Own, false},
		{PriorityNever, EZizevaIdStatus::Never, true},
		{Matched, EZizevaIdStatus::Own, true},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(P::RowStatus(Case.Row), Case.Status) << Case.Row.Label;
		EXPECT_EQ(P::IsProblem(Case.Row), Case.bProblem) << Case.Row.Label;
	}
}

TEST(ZizevaObjectPreviewModel, CountsOfSixRows)
{
	const TArray<FZizevaPreviewObject> Rows = {
		Row(TEXT("A"), 7, ER::Measured),
		Row(TEXT("B"), 4, ER::Measured),
		Row(TEXT("C"), 255, ER::Shared),
		Row(TEXT("D"), 255, ER::BelowMin),
		Row(TEXT("E"), 255, ER::NotMeasured),
		Row(TEXT("F"), 0, ER::Never),
	};
	const FZizevaPreviewCounts Counts = P::CountRows(Rows);
	EXPECT_EQ(Counts.All, 6);
	// Own, no id and never split the rows without overlap: 2 + 3 + 1 = 6. Problem and Shared are
	// counted across that split.
	EXPECT_EQ(Counts.OwnId, 2);
	EXPECT_EQ(Counts.NoId, 3);
	EXPECT_EQ(Counts.Never, 1);
	EXPECT_EQ(Counts.Problem, 0);
	// C, D and E all carry id 255 and all count as shared, although only C has the reason Shared.
	EXPECT_EQ(Counts.Shared, 3);

	const FZizevaPreviewCounts None = P::CountRows({});
	EXPECT_EQ(None.All + None.OwnId + None.NoId + None.Never + None.Problem + None.Shared, 0);
}

TEST(ZizevaObjectPreviewModel, ReasonOrderListsEveryReasonOnce)
{
	const TArrayView<const EZizevaIdReason> Order = P::ReasonOrder();
	ASSERT_EQ(Order.Num(), 9);
	// The enumeration's numeric values in the order of ranking, each of 0 to 8 once. Renumbering
	// the enumeration or reordering the list breaks this check, and the sort by reason depends on
	// the same order.
	const uint8 Expected[] = {0, 2, 4, 3, 5, 8, 6, 7, 1};
	for (int32 Index = 0; Index < 9; ++Index)
	{
		EXPECT_EQ(uint8(Order[Index]), Expected[Index]);
	}
	// A value outside the enumeration ranks after the nine known ones, whose ranks are 0 to 8.
	EXPECT_EQ(P::ReasonRank(EZizevaIdReason(42)), 9);
}

TEST(ZizevaObjectPreviewModel, SearchFindsLabelPathOrMemberLabel)
{
	const FZizevaPreviewObject Group = Doors();
	const TArray<FString> MemberLabels = {TEXT("Door Left"), TEXT("Door Right")};
	// The search text is trimmed first. Blanks alone leave nothing to look for, so every row
	// matches; the next line shows that case is ignored too.
	EXPECT_TRUE(P::MatchesSearch(Group, MemberLabels, TEXT("   ")));
	EXPECT_TRUE(P::MatchesSearch(Group, MemberLabels, TEXT(" doo ")));
	EXPECT_TRUE(P::MatchesSearch(Group, MemberLabels, TEXT("PersistentLevel")));
	// "right" occurs in a member label but not in the member path, which ends in Door_R. Without
	// the labels the same search fails below, so callers have to supply them.
	EXPECT_TRUE(P::MatchesSearch(Group, MemberLabels, TEXT("right")));
	EXPECT_FALSE(P::MatchesSearch(Group, MemberLabels, TEXT("Window")));
	EXPECT_FALSE(P::MatchesSearch(Group, {}, TEXT("right")));
}

TEST(ZizevaObjectPreviewModel, StatusReasonAndGroupingFilters)
{
	const FZizevaPreviewObject Group = Doors();
	EXPECT_TRUE(P::MatchesStatusFilter(Group, EZizevaIdStatus::All));
	EXPECT_TRUE(P::MatchesStatusFilter(Group, EZizevaIdStatus::Own));
	EXPECT_FALSE(P::MatchesStatusFilter(Group, EZizevaIdStatus::NoId));
	EXPECT_FALSE(P::MatchesStatusFilter(Group, EZizevaIdStatus::Never));
	EXPECT_FALSE(P::MatchesStatusFilter(Group, EZizevaIdStatus::Problem));
	// An unknown status matches no row, whereas an unknown grouping, checked at the end of this
	// test, matches every row.
	EXPECT_FALSE(P::MatchesStatusFilter(Group, EZizevaIdStatus(5)));

	FZizevaPreviewObject NeverProblem = Row(TEXT("Hero"), 0, ER::Never);
	EXPECT_TRUE(P::MatchesStatusFilter(NeverProblem, EZizevaIdStatus::Never));
	// The row has id 0 and still does not count as NoId: Never takes precedence over the id.
	EXPECT_FALSE(P::MatchesStatusFilter(NeverProblem, EZizevaIdStatus::NoId));
	EXPECT_FALSE(P::MatchesStatusFilter(NeverProblem, EZizevaIdStatus::Problem));
	NeverProblem.bPriority = true;
	EXPECT_TRUE(P::MatchesStatusFilter(NeverProblem, EZizevaIdStatus::Problem));

	EXPECT_TRUE(P::IsReasonShown(Group, 0));
	// The mask has one bit for each reason value. 16 is bit 4, which belongs to Group. The value
	// 36 used below lands on the same bit, since 36 modulo 32 is 4.
	EXPECT_FALSE(P::IsReasonShown(Group, 16));
	// A reason beyond the enumeration is hidden by its bit modulo 32.
	EXPECT_FALSE(P::IsReasonShown(Row(TEXT("X"), 1, EZizevaIdReason(36)), 16));

	const FZizevaPreviewObject Single = Row(TEXT("Lamp"), 5, ER::Measured);
	EXPECT_TRUE(P::MatchesGrouping(Group, EZizevaIdGrouping::Groups));
	EXPECT_FALSE(P::MatchesGrouping(Single, EZizevaIdGrouping::Groups));
	EXPECT_TRUE(P::MatchesGrouping(Single, EZizevaIdGrouping::Single));
	EXPECT_FALSE(P::MatchesGrouping(Group, EZizevaIdGrouping::Single));
	EXPECT_TRUE(P::MatchesGrouping(Group, EZizevaIdGrouping(9)));
}

TEST(ZizevaObjectPreviewModel, DepthWindow)
{
	// An open end ignores its limit, so Near has no effect while bOpenNear is set, and the same
	// goes for Far.
	const auto Window = [](float Near, float Far, bool bOpenNear, bool bOpenFar)
	{
		FZizevaDepthFilter Filter;
		Filter.Near = Near;
		Filter.Far = Far;
		Filter.bOpenNear = bOpenNear;
		Filter.bOpenFar = bOpenFar;
		return Filter;
	};
	const auto AtDepth = [](float Depth)
	{
		return Row(TEXT("R"), 1, ER::Measured, 0.1f, 0.1f, Depth);
	};
	const float NaN = std::numeric_limits<float>::quiet_NaN();

	// With both ends open no depth is tested at all, so unknown and NaN depths pass.
	EXPECT_TRUE(P::PassesDepthFilter(AtDepth(Unknown), Window(0.f, 0.f, true, true)));
	EXPECT_TRUE(P::PassesDepthFilter(AtDepth(NaN), Window(0.f, 0.f, true, true)));
	const FZizevaDepthFilter Closed = Window(100.f, 600.f, false, false);
	EXPECT_TRUE(P::PassesDepthFilter(AtDepth(500.f), Closed));
	// Both limits belong to the window: 100 and 600 pass.
	EXPECT_TRUE(P::PassesDepthFilter(AtDepth(100.f), Closed));
	EXPECT_TRUE(P::PassesDepthFilter(AtDepth(600.f), Closed));
	EXPECT_FALSE(P::PassesDepthFilter(AtDepth(Unknown), Closed));
	EXPECT_FALSE(P::PassesDepthFilter(AtDepth(900.f), Closed));

	EXPECT_FALSE(Window(100.f, 600.f, false, false).Passes(1000000.f));
	EXPECT_TRUE(Window(100.f, 600.f, false, true).Passes(1000000.f));
	// Passes by itself lets NaN through when the far end is open, since it only compares with the
	// limits. Dropping unknown depths is the work of PassesDepthFilter.
	EXPECT_TRUE(Window(100.f, 600.f, false, true).Passes(NaN));
	const FZizevaDepthFilter OpenFar = Window(100.f, 600.f, false, true);
	EXPECT_FALSE(P::PassesDepthFilter(AtDepth(50.f), OpenFar));
	EXPECT_TRUE(P::PassesDepthFilter(AtDepth(90000.f), OpenFar));
	// A window that is not fully open drops unknown depths even with its far end open.
	EXPECT_FALSE(P::PassesDepthFilter(AtDepth(Unknown), OpenFar));
}

TEST(ZizevaObjectPreviewModel, CombinedFilter)
{
	const FZizevaPreviewObject Group = Doors();
	const TArray<FString> MemberLabels = {TEXT("Door Left"), TEXT("Door Right")};
	// A default filter restricts nothing. From here on each step undoes the previous restriction
	// before it adds the next, so a rejection has a single cause.
	FZizevaPreviewFilter Filter;
	Filter.Search = TEXT("door");
	EXPECT_TRUE(P::RowPassesFilter(Group, MemberLabels, Filter, false));
	Filter.Status = EZizevaIdStatus::Never;
	EXPECT_FALSE(P::RowPassesFilter(Group, MemberLabels, Filter, false));
	// The last argument switches off the status test alone: the Never filter no longer rejects
	// this row, while reasons, grouping, depth and search still apply below.
	EXPECT_TRUE(P::RowPassesFilter(Group, MemberLabels, Filter, true));
	Filter.HiddenReasons = 16;
	EXPECT_FALSE(P::RowPassesFilter(Group, MemberLabels, Filter, true));
	Filter.HiddenReasons = 0;
	Filter.Grouping = EZizevaIdGrouping::Single;
	EXPECT_FALSE(P::RowPassesFilter(Group, MemberLabels, Filter, true));
	Filter.Grouping = EZizevaIdGrouping::All;
	Filter.Depth.bOpenFar = false;
	// The group lies at depth 500, beyond the limit of 400 that takes effect now that the far end
	// is closed.
	Filter.Depth.Far = 400.f;
	EXPECT_FALSE(P::RowPassesFilter(Group, MemberLabels, Filter, true));
	Filter.Depth.bOpenFar = true;
	Filter.Search = TEXT("gate");
	EXPECT_FALSE(P::RowPassesFilter(Group, MemberLabels, Filter, true));
}

TEST(ZizevaObjectPreviewModel, SortTable)
{
	struct FCase
	{
		EC Column;
		bool bDescending;
		const char* Expected;
	};
	// Rows without a value stay last in both directions, as Glass and Hidden do under Depth. Ties
	// fall back to the label, ascending either way: by Id, the three rows with 255 read Crate,
	// Hidden, Pebble both upwards and downwards. Reason has no such missing value, so its two
	// orders are exact mirrors.
	const FCase Cases[] = {
		{EC::OnScreen, true, "Wall,Hero,Crate,Pebble,Glass,Hidden"},
		{EC::OnScreen, false, "Pebble,Crate,Hero,Wall,Glass,Hidden"},
		{EC::Id, false, "Hero,Wall,Crate,Hidden,Pebble,Glass"},
		{EC::Id, true, "Crate,Hidden,Pebble,Wall,Hero,Glass"},
		{EC::Depth, false, "Pebble,Hero,Crate,Wall,Glass,Hidden"},
		{EC::Depth, true, "Wall,Crate,Hero,Pebble,Glass,Hidden"},
		{EC::Object, false, "Crate,Glass,Hero,Hidden,Pebble,Wall"},
		{EC::Object, true, "Wall,Pebble,Hidden,Hero,Glass,Crate"},
		{EC::Bounds, true, "Wall,Hero,Hidden,Crate,Pebble,Glass"},
		{EC::Bounds, false, "Pebble,Crate,Hidden,Hero,Wall,Glass"},
		{EC::Reason, false, "Hero,Wall,Pebble,Crate,Hidden,Glass"},
		{EC::Reason, true, "Glass,Hidden,Crate,Pebble,Wall,Hero"},
		// Every row is automatic: the labels decide, ascending in both directions.
		{EC::DecidedBy, true, "Crate,Glass,Hero,Hidden,Pebble,Wall"},
		{EZizevaPreviewColumn(17), true, "Crate,Glass,Hero,Hidden,Pebble,Wall"},
	};
	const TArray<FZizevaPreviewObject> Rows = SortRowsTable();
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Labels(P::SortRows(Rows, Case.Column, Case.bDescending)), Case.Expected)
			<< "column " << int(Case.Column) << (Case.bDescending ? " descending" : " ascending");
	}
}

TEST(ZizevaObjectPreviewModel, ARowNeverSortsBeforeItself)
{
	TArray<FZizevaPreviewObject> Rows = SortRowsTable();
	// Values that easily upset a comparison: a NaN share, a negative one, an infinite depth, and
	// an id, reason and source out of range.
	FZizevaPreviewObject Odd = Row(TEXT("Odd"), 300, EZizevaIdReason(77), std::numeric_limits<float>::quiet_NaN(), -1.f, std::numeric_limits<float>::infinity());
	Odd.DecidedBy = EZizevaIdSource(9);
	Rows.Add(Odd);
	// Columns 0 to 6 are the named ones; 7 lies past the end and takes the path for unknown
	// columns.
	for (int32 Column = 0; Column <= 7; ++Column)
	{
		for (const bool bDescending : {false, true})
		{
			for (const FZizevaPreviewObject& Entry : Rows)
			{
				// A sort relies on a strict ordering. If a row came before itself, the resulting
				// order would be undefined.
				EXPECT_FALSE(P::CompareRows(Entry, Entry, EC(Column), bDescending)) << Entry.Label << " column " << Column;
			}
		}
	}
}

TEST(ZizevaObjectPreviewModel, DecidedByAndTieBreaks)
{
	// The order under test is automatic, tag, rule, environment, then unknown sources. Zed, Yak
	// and Xen run against the alphabet, so the label fallback could not produce it.
	FZizevaPreviewObject Automatic = Row(TEXT("Zed"), 1, ER::Measured);
	FZizevaPreviewObject Tagged = Row(TEXT("Yak"), 2, ER::Always);
	Tagged.Tag = FName(TEXT("Zizeva.Always"));
	FZizevaPreviewObject Ruled = Row(TEXT("Xen"), 3, ER::Always);
	Ruled.RuleIndex = 0;
	FZizevaPreviewObject Environment = Row(TEXT("Ant"), 4, ER::Group);
	Environment.DecidedBy = EZizevaIdSource::Environment;
	FZizevaPreviewObject Unknown = Row(TEXT("Bee"), 5, ER::Group);
	Unknown.DecidedBy = EZizevaIdSource(7);
	EXPECT_EQ(Labels(P::SortRows({Ruled, Unknown, Environment, Tagged, Automatic}, EC::DecidedBy, false)), "Zed,Yak,Xen,Ant,Bee");

	FZizevaPreviewObject RuleTwo = Ruled;
	// By label this row would come first. CompareColumn looks at the column alone, so rule 0 still
	// precedes rule 2.
	RuleTwo.Label = TEXT("Aaa");
	RuleTwo.RuleIndex = 2;
	EXPECT_EQ(P::CompareColumn(Ruled, RuleTwo, EC::DecidedBy), -1);
	EXPECT_EQ(P::CompareColumn(RuleTwo, Ruled, EC::DecidedBy), 1);

	// Same label: the path decides, ignoring case, whatever the direction.
	FZizevaPreviewObject First = Row(TEXT("Rock"), 9, ER::Measured);
	First.Path = TEXT("/game/a");
	FZizevaPreviewObject Second = Row(TEXT("rock"), 9, ER::Measured);
	// A case-sensitive comparison would put this path first, since "G" sorts before "g". Ignoring
	// case, "a" comes before "b" and First wins.
	Second.Path = TEXT("/Game/B");
	EXPECT_TRUE(P::CompareRows(First, Second, EC::Id, true));
	EXPECT_FALSE(P::CompareRows(Second, First, EC::Id, true));
	// "Rock" and "rock" count as the same label, so the path decides here too, and descending
	// order does not turn it round.
	EXPECT_EQ(Labels(P::SortRows({Second, First}, EC::Object, true)), "Rock,rock");
}

TEST(ZizevaObjectPreviewModel, ColumnNames)
{
	// Listed in the enumeration's order, as the index doubles as the column value. Names and
	// columns must convert both ways without loss.
	const char* Names[] = {"Id", "Object", "OnScreen", "Depth", "Bounds", "Reason", "DecidedBy"};
	for (int32 Index = 0; Index < 7; ++Index)
	{
		EXPECT_EQ(P::ColumnName(EC(Index)), FName(Names[Index]));
		ASSERT_TRUE(P::ColumnFromName(FName(Names[Index])).IsSet());
		EXPECT_EQ(P::ColumnFromName(FName(Names[Index])).GetValue(), EC(Index));
	}
	EXPECT_FALSE(P::ColumnFromName(FName(TEXT("Colour"))).IsSet());
	EXPECT_TRUE(P::ColumnName(EC(12)).IsNone());
}

TEST(ZizevaObjectPreviewModel, RowsAgainstTheLevelSelection)
{
	const FZizevaPreviewObject Lamp = Row(TEXT("Lamp"), 5, ER::Measured);
	FZizevaPreviewObject Group = Doors();
	const FString DoorL = Group.MemberPaths[0];
	const FString DoorR = Group.MemberPaths[1];

	// The result is 0 when none of the row's actors is selected, 1 when some are and 2 when all
	// are.
	EXPECT_EQ(P::SelectionMatch(Lamp, {}), 0);
	// Upper-casing the path changes nothing: paths are compared without regard to case.
	EXPECT_EQ(P::SelectionMatch(Lamp, {Lamp.Path.ToUpper()}), 2);
	EXPECT_EQ(P::SelectionMatch(Lamp, {DoorL}), 0);
	EXPECT_EQ(P::SelectionMatch(Group, {DoorL, DoorR}), 2);
	EXPECT_EQ(P::SelectionMatch(Group, {DoorR}), 1);
	EXPECT_EQ(P::SelectionMatch(Group, {Lamp.Path}), 0);
	// A group reads its members, not its own path.
	EXPECT_EQ(P::SelectionMatch(Group, {Group.Path, DoorL}), 1);
	FZizevaPreviewObject NoPath = Lamp;
	NoPath.Path.Reset();
	// The selection holds an empty string on purpose: a row without a path must not match it.
	EXPECT_EQ(P::SelectionMatch(NoPath, {Lamp.Path, FString()}), 0);

	// A group yields its members' paths, a single row its own path, and a row without a path an
	// empty list rather than an empty name.
	EXPECT_EQ(P::RowNames(Group), Group.MemberPaths);
	EXPECT_EQ(P::RowNames(Lamp), TArray<FString>({Lamp.Path}));
	EXPECT_EQ(P::RowNames(NoPath).Num(), 0);

	// The first flag outranks the second: with both set the answer is Parent. With neither set,
	// Unselectable remains as the general answer.
	EXPECT_EQ(P::RefusalKind(true, true), EZizevaLevelRefusal::Parent);
	EXPECT_EQ(P::RefusalKind(false, true), EZizevaLevelRefusal::Locked);
	EXPECT_EQ(P::RefusalKind(false, false), EZizevaLevelRefusal::Unselectable);
}

TEST(ZizevaObjectPreviewModel, CaptureRequestOfARefresh)
{
	// This is the settings object shared by the whole process, so the old value is saved and put
	// back right after the call; otherwise later tests would run with the changed setting.
	UZizevaProjectSettings* Project = GetMutableDefault<UZizevaProjectSettings>();
	const bool bSavedObjectList = Project->bCaptureObjectList;
	// Switched off so that the object list expected below can only come from the request itself,
	// not from the project setting.
	Project->bCaptureObjectList = false;
	const FZizevaCaptureSettings Settings = P::MakeCaptureParams(TEXT("9:16"));
	Project->bCaptureObjectList = bSavedObjectList;

	EXPECT_EQ(Settings.AspectRatio, TEXT("9:16"));
	EXPECT_EQ(Settings.LongEdge, 1280);
	EXPECT_EQ(Settings.WarmUpCaptures, 0);
	EXPECT_EQ(Settings.Passes, TArray<FString>({TEXT("object_id")}));
	EXPECT_TRUE(Settings.bObjectList);
	EXPECT_TRUE(Settings.bPreview);
	EXPECT_FALSE(Settings.bBackground);
}
