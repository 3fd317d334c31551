// The texts of the object-id preview: numbers, reasons, the "Decided by" cell, the id cell, the hover and
// source lines, the footer, refusals, the level summary, the suggested group name and why a render cannot
// start now.
#include "ObjectPreview/ZizevaObjectPreviewTestSupport.h"

#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "LevelSequence.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInSequencer.h"
#include "ZizevaEditorServices.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ZizevaObjectPreviewTest;
namespace P = ZizevaObjectPreview;

namespace
{
	using ER = EZizevaIdReason;

	// Only the pattern is set, and the other fields keep their defaults. An empty pattern is
	// allowed, and the "Decided by" cases rely on it.
	FZizevaObjectRule Rule(const TCHAR* Pattern)
	{
		FZizevaObjectRule Result;
		Result.Pattern = Pattern;
		return Result;
	}
}

// Shares come in as fractions of one and are shown times 100 with two decimals kept, so 0.03 reads
// "3.00%" rather than "3%". Zero still gives a text here, while a zero depth gives a blank one.
TEST(ZizevaObjectPreviewTexts, Percentages)
{
	EXPECT_EQ(Str(P::PercentText(0.1234f)), "12.34%");
	EXPECT_EQ(Str(P::PercentText(0.0124f)), "1.24%");
	EXPECT_EQ(Str(P::PercentText(0.0001f)), "0.01%");
	EXPECT_EQ(Str(P::PercentText(0.03f)), "3.00%");
	EXPECT_EQ(Str(P::PercentText(0.f)), "0.00%");
}

TEST(ZizevaObjectPreviewTexts, Depths)
{
	struct FCase
	{
		float Depth;
		bool bFromBounds;
		const char* Expected;
	};
	// Depths are in centimetres: 1240 is 12.4 m. One decimal is kept for short distances and
	// dropped when it is zero, so 1300 reads "13 m", while 24040 (240.4 m) loses its decimal.
	// 99999 is still below the kilometre limit, so its 999.99 m rounds up to "1000 m". Zero,
	// negative, not-a-number, infinite and 1000000 or 10 km inputs give a blank text, even when
	// the depth comes from bounds and would otherwise get the ≈ sign.
	const FCase Cases[] = {
		{80.f, false, "0.8 m"},
		{1240.f, false, "12.4 m"},
		{1300.f, false, "13 m"},
		{24040.f, false, "240 m"},
		{240000.f, false, "2.4 km"},
		{4000.f, true, "≈40 m"},
		// The unit is chosen before rounding.
		{99999.f, false, "1000 m"},
		{100000.f, false, "1 km"},
		{0.f, false, ""},
		{-5.f, true, ""},
		{1000000.f, false, ""},
		{std::numeric_limits<float>::quiet_NaN(), false, ""},
		{std::numeric_limits<float>::infinity(), true, ""},
	};
	for (const FCase& Case : Cases)
	{
		// The cases share one assertion, so the depth is streamed to show which one failed.
		EXPECT_EQ(Str(P::DepthText(Case.Depth, Case.bFromBounds)), Case.Expected) << Case.Depth;
	}
}

TEST(ZizevaObjectPreviewTexts, ReasonsHaveLabelsAndExplanations)
{
	// The position in this array is the numeric value of the reason. Reordering or inserting an
	// enumerator shifts the labels, and a new one also needs an entry here and a higher loop
	// bound.
	const char* Labels[] = {"Always", "Never", "Subject", "Size", "Group", "Too small", "Ids ran out", "Not measured", "Hidden"};
	for (int32 Value = 0; Value < 9; ++Value)
	{
		EXPECT_EQ(Str(P::ReasonLabel(EZizevaIdReason(Value))), Labels[Value]);
		EXPECT_FALSE(P::ReasonWhy(EZizevaIdReason(Value)).IsEmpty());
	}
	EXPECT_EQ(Str(P::ReasonWhy(ER::Shared)), "It shows, but the 254 ids ran out. It shares id 255.");
	// A reason beyond the enumeration reads as not measured.
	EXPECT_EQ(Str(P::ReasonLabel(EZizevaIdReason(200))), "Not measured");
	EXPECT_EQ(Str(P::ReasonWhy(EZizevaIdReason(200))), "No measurement pass reached it.");
}

TEST(ZizevaObjectPreviewTexts, DecidedBy)
{
	const TArray<FZizevaObjectRule> Rules = {Rule(TEXT("Hero*")), Rule(TEXT("")), Rule(TEXT("Cam*")), Rule(TEXT("GEO/Trees/*"))};
	struct FCase
	{
		EZizevaIdSource Source;
		int32 RuleIndex;
		const TCHAR* Tag;
		const TCHAR* Label;
		bool bDepthMatch;
		const char* Expected;
	};
	// A source of None does not settle the answer: a rule index or a tag on the row still decides
	// the text, and "Automatic" remains when neither is set. A blank pattern (index 1) or an index
	// past the list (12) leaves just the number. An unknown source value reads "Automatic" even
	// though its index 2 names a real rule.
	const FCase Cases[] = {
		{EZizevaIdSource::None, -1, nullptr, TEXT("Rock"), false, "Automatic"},
		{EZizevaIdSource::Rule, 3, nullptr, TEXT("Oak"), false, "Rule 3 · GEO/Trees/*"},
		{EZizevaIdSource::Rule, 1, nullptr, TEXT("Oak"), false, "Rule 1"},
		{EZizevaIdSource::Rule, 12, nullptr, TEXT("Oak"), false, "Rule 12"},
		{EZizevaIdSource::None, 3, nullptr, TEXT("Oak"), false, "Rule 3 · GEO/Trees/*"},
		{EZizevaIdSource::Tag, -1, TEXT("Zizeva.Single"), TEXT("Door"), false, "Tag Zizeva.Single"},
		{EZizevaIdSource::None, -1, TEXT("Zizeva.Never"), TEXT("Glass"), false, "Tag Zizeva.Never"},
		{EZizevaIdSource::Folder, -1, nullptr, TEXT("Tree"), false, "Folder Tree"},
		{EZizevaIdSource::Environment, -1, nullptr, TEXT("Landscape"), true, "Environment Landscape · depth match"},
		{EZizevaIdSource(9), 2, nullptr, TEXT("Odd"), false, "Automatic"},
	};
	for (const FCase& Case : Cases)
	{
		FZizevaPreviewObject Entry = Row(Case.Label, 4, ER::Measured);
		Entry.DecidedBy = Case.Source;
		Entry.RuleIndex = Case.RuleIndex;
		// A null tag becomes the default FName, which stands for a row without a tag.
		Entry.Tag = Case.Tag ? FName(Case.Tag) : FName();
		Entry.bDepthMatch = Case.bDepthMatch;
		EXPECT_EQ(Str(P::DecidedByText(Entry, Rules)), Case.Expected) << FString(Case.Label);
	}
}

TEST(ZizevaObjectPreviewTexts, IdCell)
{
	EXPECT_EQ(Str(P::IdCellText(Row(TEXT("A"), 12, ER::Measured))), "12");
	EXPECT_EQ(Str(P::IdCellText(Row(TEXT("A"), 255, ER::Shared))), "255");
	EXPECT_EQ(Str(P::IdCellText(Row(TEXT("A"), 0, ER::NoPixels))), "—");
	// The reason outranks the number: a row marked Never shows a dash even though it carries id 7.
	EXPECT_EQ(Str(P::IdCellText(Row(TEXT("A"), 7, ER::Never))), "—");
	// Ids outside the range must not be cut to eight bits: 1256 would then read as 232, and -4 as
	// 252, both of which look like real ids.
	EXPECT_EQ(Str(P::IdCellText(Row(TEXT("A"), 1256, ER::Measured))), "—");
	EXPECT_EQ(Str(P::IdCellText(Row(TEXT("A"), -4, ER::Measured))), "—");
}

TEST(ZizevaObjectPreviewTexts, HoverLines)
{
	// The row's last three values are screen share, bounds share and depth. The bounds share never
	// appears in the expected lines.
	const FZizevaPreviewObject Wall = Row(TEXT("Wall"), 12, ER::Measured, 0.0124f, 0.02f, 1240.f);
	const FZizevaPreviewObject Rock = Row(TEXT("Rock"), 255, ER::Shared, 0.0029f, 0.01f, 4000.f);
	FZizevaPreviewObject Bush = Row(TEXT("Bush"), 0, ER::NoPixels, 0.f, 0.01f, 900.f);
	Bush.bDepthFromBounds = true;
	const FZizevaPreviewObject Glass = Row(TEXT("Glass"), 0, ER::Never, 0.f, 0.f, 0.f);

	EXPECT_EQ(Str(P::HoverText(&Wall, 12, 0.f, 0.f)), "Wall · id 12 · 1.24% · 12.4 m");
	// A positive depth passed in replaces the row's own: 1300 gives "13 m" where the row alone
	// gave "12.4 m". Zero falls back to the row.
	EXPECT_EQ(Str(P::HoverText(&Wall, 12, 0.f, 1300.f)), "Wall · id 12 · 1.24% · 13 m");
	EXPECT_EQ(Str(P::HoverText(&Rock, 255, 0.f, 0.f)), "Rock · shares id 255 · 0.29% · 40 m");
	// A zero screen share drops the percentage instead of printing "0.00%", and the depth taken
	// from bounds brings the ≈ sign.
	EXPECT_EQ(Str(P::HoverText(&Bush, 0, 0.f, 0.f)), "Bush · no id · ≈9 m");
	EXPECT_EQ(Str(P::HoverText(&Glass, 0, 0.f, 0.f)), "Glass · no id");
	// Without a row, the share for id 255 comes from the third argument.
	EXPECT_EQ(Str(P::HoverText(nullptr, 255, 0.03f, 0.f)), "Shared id 255 · 3.00%");
	EXPECT_EQ(Str(P::HoverText(nullptr, 255, 0.03f, 250.f)), "Shared id 255 · 3.00% · 2.5 m");
	EXPECT_EQ(Str(P::HoverText(nullptr, 0, 0.f, 250.f)), "No object · 2.5 m");
	// No row, no id and a depth too far to print leave nothing to say, so the line is blank rather
	// than "No object".
	EXPECT_EQ(Str(P::HoverText(nullptr, 0, 0.f, 1000000.f)), "");
	EXPECT_EQ(Str(P::HoverText(nullptr, 40, 0.f, 0.f)), "Id 40");
	EXPECT_EQ(Str(P::HoverText(nullptr, 40, 0.f, 80.f)), "Id 40 · 0.8 m");
}

TEST(ZizevaObjectPreviewTexts, SourceLine)
{
	EXPECT_EQ(Str(P::SourceText(TEXT("CineCam_A"), 1234)), "CineCam_A · frame 1234");
	// Frame numbers have no thousands separator, unlike the counts in the footer. An empty camera
	// name also drops the dot before the frame.
	EXPECT_EQ(Str(P::SourceText(TEXT(""), 12345)), "frame 12345");
	// Without a frame the whole line is blank, even though the camera is known.
	EXPECT_EQ(Str(P::SourceText(TEXT("CineCam_A"), {})), "");
}

TEST(ZizevaObjectPreviewTexts, Footer)
{
	FZizevaPreviewCounts Counts;
	Counts.OwnId = 2;
	Counts.Shared = 3;
	Counts.Never = 1;
	FZizevaPreviewFooter Footer = P::BuildFooterTexts(Counts, {}, {});
	// The fill is the own ids over the 254 available: 2 / 254 = 0.007874.
	EXPECT_FLOAT_EQ(Footer.OwnIdsFill, 0.007874016f);
	EXPECT_EQ(Str(Footer.OwnIdsText), "2 / 254 own ids");
	EXPECT_EQ(Str(Footer.SharedText), "3 share id 255");
	EXPECT_EQ(Str(Footer.NeverText), "1 never");
	// Values that were not given yield empty texts, not zeros.
	EXPECT_TRUE(Footer.UnclaimedText.IsEmpty());
	EXPECT_TRUE(Footer.RenderTimeText.IsEmpty());

	Footer = P::BuildFooterTexts(Counts, 0.004f, 0.3123);
	EXPECT_EQ(Str(Footer.UnclaimedText), "0.4% unclaimed");
	EXPECT_EQ(Str(Footer.RenderTimeText), "Rendered in 0.31 s");

	Counts.OwnId = 254;
	EXPECT_FLOAT_EQ(P::BuildFooterTexts(Counts, {}, {}).OwnIdsFill, 1.f);
	// Past the limit the bar stays at full while the text keeps the true count, so 4000 fills 1
	// and reads "4,000 / 254".
	Counts.OwnId = 4000;
	Footer = P::BuildFooterTexts(Counts, {}, {});
	EXPECT_FLOAT_EQ(Footer.OwnIdsFill, 1.f);
	EXPECT_EQ(Str(Footer.OwnIdsText), "4,000 / 254 own ids");
}

TEST(ZizevaObjectPreviewTexts, LevelSummaryAndRefusals)
{
	EXPECT_EQ(Str(P::SelectedInLevelText(6, 7)), "Selected 6 of 7 actors in the level.");
	// The plural follows the level's total, not the number selected.
	EXPECT_EQ(Str(P::SelectedInLevelText(0, 1)), "Selected 0 of 1 actor in the level.");

	TArray<FZizevaLevelRefusal> Refusals = {
		{TEXT("BP_PathSpline"), EZizevaLevelRefusal::Parent, TEXT("LI_Town")},
		{TEXT("SM_Rock"), EZizevaLevelRefusal::Locked, TEXT("")},
	};
	EXPECT_EQ(Str(P::SelectionRefusalText(Refusals)), "BP_PathSpline: selected its parent LI_Town.\nSM_Rock: its level is locked.");
	Refusals.Add({TEXT("BP_Fx"), EZizevaLevelRefusal::Unselectable, TEXT("")});
	Refusals.Add({TEXT("A"), EZizevaLevelRefusal::Locked, TEXT("")});
	// This fifth refusal has an unknown kind and falls beyond the three lines that are spelled
	// out, so it only adds to the count: 5 - 3 = 2 more.
	Refusals.Add({TEXT("B"), EZizevaLevelRefusal(9), TEXT("")});
	EXPECT_EQ(Str(P::SelectionRefusalText(Refusals)),
		"BP_PathSpline: selected its parent LI_Town.\nSM_Rock: its level is locked.\nBP_Fx: you cannot select it in the level.\nAnd 2 more.");
	EXPECT_EQ(Str(P::SelectionRefusalText({})), "");
}

TEST(ZizevaObjectPreviewTexts, SuggestedGroupName)
{
	struct FCase
	{
		TArray<FString> Groups;
		TArray<FString> Labels;
		TArray<FString> Folders;
		const char* Expected;
	};
	// Groups are tried first, then labels, then folders, then "Group". Group names are trimmed,
	// blanks skipped and case ignored, so "Doors" and "doors" agree, while "Doors" and "Gates"
	// pass the choice to the labels. SM_Rock_01 and sm_rock_17 lose their numbers and give
	// "SM_Rock", spelled as in the first. Bush and Bin share just one letter, which is not enough,
	// so the deepest common folder wins. "12_3" has nothing left once its digits go.
	const FCase Cases[] = {
		{{TEXT("Doors"), TEXT("doors")}, {TEXT("Chair_01"), TEXT("Table")}, {}, "Doors"},
		{{TEXT(" Doors "), TEXT(""), TEXT("  ")}, {}, {}, "Doors"},
		{{TEXT("Doors"), TEXT("Gates")}, {TEXT("Fence_01"), TEXT("Fence_12")}, {}, "Fence"},
		{{}, {TEXT("SM_Rock_01"), TEXT("SM_Rock_02"), TEXT("sm_rock_17")}, {}, "SM_Rock"},
		{{}, {TEXT("Lamp 3")}, {}, "Lamp"},
		{{}, {TEXT("Bush"), TEXT("Bin")}, {TEXT("GEO/Street/Props"), TEXT("GEO/Street/Props/Small")}, "Props"},
		{{}, {TEXT("Bush"), TEXT("Car")}, {TEXT("A/B"), TEXT("C")}, "Group"},
		{{}, {TEXT("Bush"), TEXT("Car")}, {TEXT("/geo//Street/"), TEXT("GEO/street/Lamps")}, "Street"},
		{{}, {}, {}, "Group"},
		{{}, {TEXT("12_3")}, {TEXT("")}, "Group"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Str(P::SuggestGroupName(Case.Groups, Case.Labels, Case.Folders)), Case.Expected);
	}
}

class FZizevaObjectPreviewBusyTest : public ::testing::Test
{
protected:
	void SetUp() override { FStandInEditor::Start(); }

	void TearDown() override
	{
		// Sequencers are closed while the editor is still running, so none outlives it.
		FStandInSequencer::CloseAll();
		FStandInEditor::Stop();
	}

	TSharedPtr<ISequencer> OpenSequencer()
	{
		ULevelSequence* Sequence = FStandInLevelSequences::Create(TEXT("/Game/Cine/Preview"), FFrameRate(24000, 1), FFrameRate(24, 1));
		return FStandInSequencer::Open(Sequence);
	}
};

TEST_F(FZizevaObjectPreviewBusyTest, BusyReasonsInOrder)
{
	const TSharedPtr<FZizevaEditorServices> Services = MakeShared<FZizevaEditorServices>();
	EXPECT_EQ(Str(P::BusyReason(Services, nullptr)), "Open a sequence in Sequencer first.");

	const TSharedPtr<ISequencer> Sequencer = OpenSequencer();
	EXPECT_EQ(Str(P::BusyReason(Services, Sequencer)), "");
	// Missing services do not count as a reason to wait.
	EXPECT_EQ(Str(P::BusyReason(nullptr, Sequencer)), "");

	FStandInEditor::StartPlaySession();
	EXPECT_EQ(Str(P::BusyReason(Services, Sequencer)), "Stop the play session first.");
	// With both obstacles present the missing sequence is reported first, so the user sees one
	// reason at a time.
	EXPECT_EQ(Str(P::BusyReason(Services, nullptr)), "Open a sequence in Sequencer first.");
	FStandInEditor::EndPlaySession();

	FStandInEditor::StartPlaySession(true);
	EXPECT_EQ(Str(P::BusyReason(nullptr, Sequencer)), "Stop the play session first.");
	FStandInEditor::EndPlaySession();

	// A session asked for but not started yet counts too.
	FStandInEditor::QueuePlaySession();
	EXPECT_EQ(Str(P::BusyReason(Services, Sequencer)), "Stop the play session first.");
	// The tick turns the queued request into a running session. The two checks after it prove the
	// change, so the next text rests on the session itself and no longer on the request.
	FStandInEditor::Tick(0.f);
	EXPECT_TRUE(GEditor->IsPlaySessionInProgress());
	EXPECT_FALSE(GEditor->IsPlaySessionRequestQueued());
	EXPECT_EQ(Str(P::BusyReason(Services, Sequencer)), "Stop the play session first.");
	FStandInEditor::EndPlaySession();
	// The reason is worked out anew on each call and clears once the session ends.
	EXPECT_EQ(Str(P::BusyReason(Services, Sequencer)), "");
}
