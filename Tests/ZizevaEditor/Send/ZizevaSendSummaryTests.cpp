// The send summary: the rows and notes the project settings give (presets, size overrides, still format,
// aspect policy, passes, clip switches, a render graph), the numbers' forms, and the widget, which lays the
// model out and re-creates its content only when what it shows changed.
#include "StandIn/StandInPropertySnapshot.h"
#include "StandIn/StandInSlate.h"
#include "Styling/AppStyle.h"
#include "Styling/SlateColor.h"
#include "UObject/UnrealType.h"
#include "Widgets/Layout/SGridPanel.h"
#include "Widgets/Text/STextBlock.h"
#include "ZizevaProjectSettings.h"
#include "Send/ZizevaSendSummary.h"

#include <functional>
#include <gtest/gtest.h>

namespace
{
	// The expected texts are written out in full, so a changed word in the summary fails the tests
	// until it is changed here too. This one belongs to the Native policy; Letterbox and Crop both
	// give the next one.
	const TCHAR* const AspectCamera = TEXT("Sizes are long edges. The camera aspect sets the short edge.");
	const TCHAR* const AspectProject = TEXT("Sizes are long edges. The aspect of the Zizeva project sets the short edge.");
	const TCHAR* const PassesNote = TEXT("A sequence can override the still passes from the Zizeva menu in Sequencer.");
	// The cases expect at most one of the exact-still notes. Equal still and clip sizes under
	// Native give the format note, unequal sizes give ExactSize, and a Letterbox or Crop policy
	// gives ExactAspect. With bClipExactStills off there is no such note at all.
	const TCHAR* const ExactJpeg = TEXT("Exact stills after a clip render: JPEG q95, same size as the clip.");
	const TCHAR* const ExactSize = TEXT("Exact stills after a clip render: off. They need equal still and clip sizes.");
	const TCHAR* const ExactAspect = TEXT("Exact stills after a clip render: off. They need the Native aspect policy.");
	// Takes the place of the exact-still note when a render graph is set. The clip, matte and clay
	// clip rows are then gone as well.
	const TCHAR* const GraphNote =
		TEXT("Clips: the render graph decides their size and format. They carry no subject matte and no clay clip, and the stills keep their fast captures.");

	/** The project settings' default object set to every row on, restored after each test. */
	class FSendSummaryTest : public ::testing::Test
	{
	protected:
		// The snapshot has to come before SetEveryRowOn. Taken after it, the snapshot would hold
		// the test's own values, and TearDown would leave those in the default object that the
		// whole process shares.
		void SetUp() override
		{
			FStandInSlate::Initialize();
			Saved = FStandInPropertySnapshot::Take(GetMutableDefault<UZizevaProjectSettings>(), CPF_None);
			SetEveryRowOn();
		}

		// Widgets that a test creates are locals of its body, so they are gone before Slate is
		// shut down here.
		void TearDown() override
		{
			Saved.Restore(GetMutableDefault<UZizevaProjectSettings>());
			FStandInSlate::Shutdown();
		}

		// Also called before each case of the table test, so it must assign each field that a case
		// changes. A field left out would carry its value from one case into the next.
		static void SetEveryRowOn()
		{
			UZizevaProjectSettings* Settings = GetMutableDefault<UZizevaProjectSettings>();
			Settings->CaptureQuality = EZizevaCaptureQuality::Standard;
			Settings->StillFormat = EZizevaStillFormat::Jpeg;
			// Zero means no override: the size then comes from the preset, 1920 px for Standard,
			// and the heading carries no "with size overrides".
			Settings->CaptureLongEdge = 0;
			Settings->ClipLongEdge = 0;
			Settings->ClipWarmUpFrames = 0;
			Settings->CaptureAspectPolicy = EZizevaCaptureAspectPolicy::Native;
			// Each of these names gives one still row. The clip rows do not depend on this list
			// but on the clip switches and the render graph.
			Settings->CapturePasses = {TEXT("beauty"), TEXT("clay"), TEXT("depth"), TEXT("object_id")};
			Settings->bClipSubjectMatte = true;
			Settings->bClipClay = true;
			Settings->bClipExactStills = true;
			Settings->RenderGraph.Reset();
		}

		static UZizevaProjectSettings& Settings() { return *GetMutableDefault<UZizevaProjectSettings>(); }

		/** Tells the listeners that a setting changed, as the settings page does after an edit. */
		static void ReportChange()
		{
			// The event carries no property, so a listener can't learn from it which setting
			// changed and has to compare what it shows.
			FPropertyChangedEvent Event(nullptr);
			Settings().OnSettingChanged().Broadcast(&Settings(), Event);
		}

		// Holds the values from before the test between SetUp and TearDown.
		FStandInPropertySnapshot Saved;
	};

	/** A row as "label|size|format|bitrate|estimate". */
	FString Columns(const FZizevaSendSummaryRow& Row)
	{
		// Empty columns keep their separators, so a still, which has no bitrate or estimate, ends
		// in two bars: "Still|1920 px|JPEG q95||". The tooltip is left out here and has its own
		// test.
		return FString::Join(TArray<FString>{Row.Label.ToString(), Row.Size.ToString(), Row.Format.ToString(), Row.Bitrate.ToString(), Row.Estimate.ToString()},
			TEXT("|"));
	}

	// One row of the table test. Change starts from the state that SetEveryRowOn leaves, so a case
	// states only what differs from it. Rows and Notes are in the order shown.
	struct FSummaryCase
	{
		const char* Name;
		std::function<void(UZizevaProjectSettings&)> Change;
		const TCHAR* Heading;
		TArray<FString> Rows;
		TArray<FString> Notes;
	};
}

TEST_F(FSendSummaryTest, SettingsGiveTheirRowsAndNotes)
{
	const FString Still1920 = TEXT("Still|1920 px|JPEG q95||");
	const FString ClayStill1920 = TEXT("Clay still|1920 px|JPEG q95||");
	const FString Depth1920 = TEXT("Depth|1920 px|PNG||");
	const FString ObjectId1920 = TEXT("Object ID|1920 px|PNG||");
	// The estimate is the bitrate times five seconds, divided by eight bits per byte: 9 * 5 / 8 =
	// 5.625, shown as 5.6.
	const FString Clip1920 = TEXT("Clip|1920 px|MP4|9 Mbps|\u2248 5.6 MB per 5 s");
	const FString Matte1920 = TEXT("Subject matte|1920 px|MP4|9 Mbps|\u2248 5.6 MB per 5 s");
	// The clay clip has a lower bitrate than the clip: 3 * 5 / 8 = 1.875, shown as 1.9. High uses
	// this same row, because the clay clip's long edge stops at 1920 px while the clip goes to
	// 3840 px.
	const FString ClayClip1920 = TEXT("Clay clip|1920 px|MP4|3 Mbps|\u2248 1.9 MB per 5 s");

	// Size overrides change sizes but not bitrates, which stay with the preset: a 2560 px Standard
	// clip still has 9 Mbps. The clay clip takes the smaller of the clip's long edge and 1920, so
	// a 2560 px clip gives 1920 px and a 1280 px clip gives 1280 px. In the case of mixed pass
	// names, "DEPTH" and "depth" give one row, "normals" gives none, and the rows keep their fixed
	// order whatever the order of the list.
	const FSummaryCase Cases[] = {
		{"standard, every row", [](UZizevaProjectSettings&) {}, TEXT("Standard preset"),
			{Still1920, ClayStill1920, Depth1920, ObjectId1920, Clip1920, Matte1920, ClayClip1920}, {AspectCamera, ExactJpeg, PassesNote}},
		{"high", [](UZizevaProjectSettings& S) { S.CaptureQuality = EZizevaCaptureQuality::High; }, TEXT("High preset"),
			{TEXT("Still|3840 px|JPEG q95||"), TEXT("Clay still|3840 px|JPEG q95||"), TEXT("Depth|3840 px|PNG||"), TEXT("Object ID|3840 px|PNG||"),
				TEXT("Clip|3840 px|MP4|22 Mbps|\u2248 13.8 MB per 5 s"), TEXT("Subject matte|3840 px|MP4|22 Mbps|\u2248 13.8 MB per 5 s"), ClayClip1920},
			{AspectCamera, ExactJpeg, PassesNote}},
		{"draft", [](UZizevaProjectSettings& S) { S.CaptureQuality = EZizevaCaptureQuality::Draft; }, TEXT("Draft preset"),
			{TEXT("Still|1280 px|JPEG q95||"), TEXT("Clay still|1280 px|JPEG q95||"), TEXT("Depth|1280 px|PNG||"), TEXT("Object ID|1280 px|PNG||"),
				TEXT("Clip|1280 px|MP4|4 Mbps|\u2248 2.5 MB per 5 s"), TEXT("Subject matte|1280 px|MP4|4 Mbps|\u2248 2.5 MB per 5 s"),
				TEXT("Clay clip|1280 px|MP4|1.5 Mbps|\u2248 0.9 MB per 5 s")},
			{AspectCamera, ExactJpeg, PassesNote}},
		{"a quality out of range reads as standard", [](UZizevaProjectSettings& S) { S.CaptureQuality = static_cast<EZizevaCaptureQuality>(7); },
			TEXT("Standard preset"), {Still1920, ClayStill1920, Depth1920, ObjectId1920, Clip1920, Matte1920, ClayClip1920}, {AspectCamera, ExactJpeg, PassesNote}},
		{"a larger clip", [](UZizevaProjectSettings& S) { S.ClipLongEdge = 2560; }, TEXT("Standard preset with size overrides"),
			{Still1920, ClayStill1920, Depth1920, ObjectId1920, TEXT("Clip|2560 px|MP4|9 Mbps|\u2248 5.6 MB per 5 s"),
				TEXT("Subject matte|2560 px|MP4|9 Mbps|\u2248 5.6 MB per 5 s"), ClayClip1920},
			{AspectCamera, ExactSize, PassesNote}},
		{"a smaller clip", [](UZizevaProjectSettings& S) { S.ClipLongEdge = 1280; }, TEXT("Standard preset with size overrides"),
			{Still1920, ClayStill1920, Depth1920, ObjectId1920, TEXT("Clip|1280 px|MP4|9 Mbps|\u2248 5.6 MB per 5 s"),
				TEXT("Subject matte|1280 px|MP4|9 Mbps|\u2248 5.6 MB per 5 s"), TEXT("Clay clip|1280 px|MP4|3 Mbps|\u2248 1.9 MB per 5 s")},
			{AspectCamera, ExactSize, PassesNote}},
		{"still and clip overridden alike", [](UZizevaProjectSettings& S) { S.CaptureLongEdge = 2560; S.ClipLongEdge = 2560; },
			TEXT("Standard preset with size overrides"),
			{TEXT("Still|2560 px|JPEG q95||"), TEXT("Clay still|2560 px|JPEG q95||"), TEXT("Depth|2560 px|PNG||"), TEXT("Object ID|2560 px|PNG||"),
				TEXT("Clip|2560 px|MP4|9 Mbps|\u2248 5.6 MB per 5 s"), TEXT("Subject matte|2560 px|MP4|9 Mbps|\u2248 5.6 MB per 5 s"), ClayClip1920},
			{AspectCamera, ExactJpeg, PassesNote}},
		{"a warm-up override is no size override", [](UZizevaProjectSettings& S) { S.ClipWarmUpFrames = 4; }, TEXT("Standard preset"),
			{Still1920, ClayStill1920, Depth1920, ObjectId1920, Clip1920, Matte1920, ClayClip1920}, {AspectCamera, ExactJpeg, PassesNote}},
		{"png stills", [](UZizevaProjectSettings& S) { S.StillFormat = EZizevaStillFormat::Png; }, TEXT("Standard preset"),
			{TEXT("Still|1920 px|PNG||"), TEXT("Clay still|1920 px|PNG||"), Depth1920, ObjectId1920, Clip1920, Matte1920, ClayClip1920},
			{AspectCamera, TEXT("Exact stills after a clip render: PNG, same size as the clip."), PassesNote}},
		{"beauty only, clip switches off",
			[](UZizevaProjectSettings& S)
			{
				// Dropping passes removes still rows only; the matte and clay clip rows go because
				// of the two switches below.
				S.CapturePasses = {TEXT("beauty")};
				S.bClipSubjectMatte = false;
				S.bClipClay = false;
				S.bClipExactStills = false;
			},
			TEXT("Standard preset"), {Still1920, Clip1920}, {AspectCamera, PassesNote}},
		{"letterbox", [](UZizevaProjectSettings& S) { S.CaptureAspectPolicy = EZizevaCaptureAspectPolicy::Letterbox; }, TEXT("Standard preset"),
			{Still1920, ClayStill1920, Depth1920, ObjectId1920, Clip1920, Matte1920, ClayClip1920}, {AspectProject, ExactAspect, PassesNote}},
		{"crop", [](UZizevaProjectSettings& S) { S.CaptureAspectPolicy = EZizevaCaptureAspectPolicy::Crop; }, TEXT("Standard preset"),
			{Still1920, ClayStill1920, Depth1920, ObjectId1920, Clip1920, Matte1920, ClayClip1920}, {AspectProject, ExactAspect, PassesNote}},
		{"a render graph", [](UZizevaProjectSettings& S) { S.RenderGraph = FSoftObjectPath(TEXT("/Game/Render/Graph.Graph")); }, TEXT("Standard preset"),
			{Still1920, ClayStill1920, Depth1920, ObjectId1920}, {AspectCamera, GraphNote, PassesNote}},
		{"pass names in any case and order, one row each",
			[](UZizevaProjectSettings& S) { S.CapturePasses = {TEXT("DEPTH"), TEXT("Clay"), TEXT("beauty"), TEXT("depth"), TEXT("normals")}; },
			TEXT("Standard preset"), {Still1920, ClayStill1920, Depth1920, Clip1920, Matte1920, ClayClip1920}, {AspectCamera, ExactJpeg, PassesNote}},
		{"no digit grouping in sizes",
			[](UZizevaProjectSettings& S)
			{
				S.CaptureQuality = EZizevaCaptureQuality::Draft;
				// Five digits, so a grouped number would show as "12,000 px". The clip keeps the
				// Draft size of 1280 px, which makes the sizes unequal and gives the ExactSize
				// note.
				S.CaptureLongEdge = 12000;
				S.CapturePasses = {TEXT("beauty")};
				S.bClipSubjectMatte = false;
				S.bClipClay = false;
			},
			TEXT("Draft preset with size overrides"), {TEXT("Still|12000 px|JPEG q95||"), TEXT("Clip|1280 px|MP4|4 Mbps|\u2248 2.5 MB per 5 s")},
			{AspectCamera, ExactSize, PassesNote}},
	};

	for (const FSummaryCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Undoes the case before, since all cases edit the same default object.
		SetEveryRowOn();
		Case.Change(Settings());
		const FZizevaSendSummary Summary = SZizevaSendSummary::BuildRows(Settings());
		EXPECT_EQ(Summary.Heading.ToString(), Case.Heading);
		TArray<FString> Rows;
		for (const FZizevaSendSummaryRow& Row : Summary.Rows)
		{
			Rows.Add(Columns(Row));
		}
		// Comparing the joined lists checks count, order and text at once, and a failure prints
		// both lists whole. The checks are EXPECT, so the remaining cases still run.
		EXPECT_EQ(FString::Join(Rows, TEXT("\n")), FString::Join(Case.Rows, TEXT("\n")));
		TArray<FString> Notes;
		for (const FText& Note : Summary.Notes)
		{
			Notes.Add(Note.ToString());
		}
		EXPECT_EQ(FString::Join(Notes, TEXT("\n")), FString::Join(Case.Notes, TEXT("\n")));
	}
}

TEST_F(FSendSummaryTest, TooltipsNameWhatEachRowIs)
{
	// Brings the clay clip below its cap, so a tooltip built from the row's size would read 1280
	// instead of 1920.
	Settings().ClipLongEdge = 1280;
	const FZizevaSendSummary Summary = SZizevaSendSummary::BuildRows(Settings());
	TArray<FString> Tips;
	for (const FZizevaSendSummaryRow& Row : Summary.Rows)
	{
		Tips.Add(Row.Tooltip.ToString());
	}
	const TArray<FString> Expected = {
		TEXT("The still of each marker and key that a sync captures."),
		TEXT("The clay pass of each still: grey lit geometry."),
		TEXT("The depth pass of each still."),
		TEXT("The object ID pass of each still."),
		TEXT("The clip of a marker span that \"Render clip to Zizeva\" renders."),
		TEXT("Sent as the clip's object_id pass. It renders only when the sequence animates an actor."),
		// The clay clip here is 1280 px; the tooltip names the cap, not the clip's size.
		TEXT("Sent as the clip's clay pass. Its long edge stops at 1920 px."),
	};
	// The arrays are compared whole, so a missing, added or moved row fails here too.
	EXPECT_EQ(Tips, Expected);
}

TEST_F(FSendSummaryTest, NumbersKeepTheirForms)
{
	// Megabits become megabytes by dividing by eight: 9 * 5 / 8 = 5.625 and 22 * 2 / 8 = 5.5.
	EXPECT_NEAR(SZizevaSendSummary::EstimateMegabytes(9.0f, 5.0), 5.625, 0.0001);
	EXPECT_NEAR(SZizevaSendSummary::EstimateMegabytes(22.0f, 2.0), 5.5, 0.0001);
	EXPECT_EQ(SZizevaSendSummary::LongEdgeText(12000).ToString(), TEXT("12000 px"));

	struct FClipCase
	{
		float Mbps;
		const TCHAR* Bitrate;
		const TCHAR* Estimate;
	};
	// Bitrates drop a zero decimal (4, not 4.0) while estimates always keep one (0.0). Both group
	// thousands, unlike sizes: 1600 * 5 / 8 gives "1,000.0". Values such as 2.25 and 13.75 are
	// exact in binary, so they are true ties and do test the rounding rule; 2.25 shows as 2.2.
	const FClipCase Clips[] = {
		{4.0f, TEXT("4 Mbps"), TEXT("\u2248 2.5 MB per 5 s")},
		{1.5f, TEXT("1.5 Mbps"), TEXT("\u2248 0.9 MB per 5 s")},
		// Half to even at the last shown digit: 13.75 shows as 13.8, 5.625 as 5.6.
		{22.0f, TEXT("22 Mbps"), TEXT("\u2248 13.8 MB per 5 s")},
		{9.0f, TEXT("9 Mbps"), TEXT("\u2248 5.6 MB per 5 s")},
		{2.25f, TEXT("2.2 Mbps"), TEXT("\u2248 1.4 MB per 5 s")},
		{0.0f, TEXT("0 Mbps"), TEXT("\u2248 0.0 MB per 5 s")},
		{1600.0f, TEXT("1,600 Mbps"), TEXT("\u2248 1,000.0 MB per 5 s")},
	};
	for (const FClipCase& Case : Clips)
	{
		// The bitrate is passed in and not derived from the size, so a fixed 1920 serves all
		// cases.
		const FZizevaSendSummaryRow Row = SZizevaSendSummary::MakeClipRow(FText::FromString(TEXT("Clip")), 1920, Case.Mbps, FText::GetEmpty());
		EXPECT_EQ(Row.Bitrate.ToString(), Case.Bitrate) << Case.Mbps;
		EXPECT_EQ(Row.Estimate.ToString(), Case.Estimate) << Case.Mbps;
	}

	// Still formats follow the capture's encoding rule.
	EXPECT_EQ(SZizevaSendSummary::StillFormatText(TEXT("BEAUTY"), true).ToString(), TEXT("JPEG q95"));
	// The flag asks for JPEG, but only the beauty and clay passes follow it. Object ID stays PNG
	// even when it is true, and with false beauty is PNG as well.
	EXPECT_EQ(SZizevaSendSummary::StillFormatText(TEXT("clay"), true).ToString(), TEXT("JPEG q95"));
	EXPECT_EQ(SZizevaSendSummary::StillFormatText(TEXT("object_id"), true).ToString(), TEXT("PNG"));
	EXPECT_EQ(SZizevaSendSummary::StillFormatText(TEXT("beauty"), false).ToString(), TEXT("PNG"));
}

TEST_F(FSendSummaryTest, TextKeyCoversEverythingShown)
{
	const FZizevaSendSummary Summary = SZizevaSendSummary::BuildRows(Settings());
	// The heading runs straight into the first row without a separator. Each of the five columns
	// ends in a bar, then come the tooltip and a line break; the three bars after "JPEG q95"
	// enclose the empty bitrate and estimate. Notes end in a line break too.
	const FString Key = SZizevaSendSummary::SummaryText(Summary);
	EXPECT_TRUE(Key.StartsWith(TEXT("Standard presetStill|1920 px|JPEG q95|||The still of each marker and key that a sync captures.\n")));
	EXPECT_TRUE(Key.EndsWith(FString(PassesNote) + TEXT("\n")));

	// A tooltip alone changes the key.
	FZizevaSendSummary Changed = Summary;
	// The tooltip is changed in a copy, with all visible columns left alone. If the key left
	// tooltips out, such a change could not be told from no change.
	Changed.Rows.Last().Tooltip = FText::FromString(TEXT("other"));
	EXPECT_NE(SZizevaSendSummary::SummaryText(Changed), Key);
}

TEST_F(FSendSummaryTest, WidgetLaysOutTheSummary)
{
	const TSharedRef<SWidget> Widget = SZizevaSendSummary::Create();
	// The assertion must precede the cast below: StaticCastSharedPtr does not check the type, and
	// a null result would be dereferenced.
	const TSharedPtr<SWidget> HeadingBlock = FStandInSlate::FindWidgetByText(Widget, TEXT("Standard preset"));
	ASSERT_TRUE(HeadingBlock.IsValid());
	EXPECT_EQ(StaticCastSharedPtr<STextBlock>(HeadingBlock)->GetFont(), FAppStyle::GetFontStyle(TEXT("PropertyWindow.BoldFont")));

	const TSharedPtr<SGridPanel> Grid = StaticCastSharedPtr<SGridPanel>(FStandInSlate::FindWidgetByType(Widget, FName(TEXT("SGridPanel"))));
	ASSERT_TRUE(Grid.IsValid());
	// Seven rows of five cells, empty cells included, each with its row's tooltip.
	ASSERT_EQ(Grid->NumSlots(), 35);
	for (int32 Index = 0; Index < Grid->NumSlots(); ++Index)
	{
		const SGridPanel::FSlot& Slot = Grid->GetSlot(Index);
		// Slots are added row by row, so the index gives the cell: slot 13 is column 3 of row 2.
		EXPECT_EQ(Slot.GetColumn(), Index % 5);
		EXPECT_EQ(Slot.GetRow(), Index / 5);
		EXPECT_EQ(Slot.GetPadding(), FMargin(0.0f, 2.0f, 16.0f, 2.0f));
	}
	// Row 2 is Depth and column 3 the bitrate, which a still leaves empty. The cell must exist all
	// the same, so that the row's tooltip also shows over the gap.
	const TSharedRef<SWidget> DepthBitrate = Grid->GetSlot(2 * 5 + 3).GetWidget();
	EXPECT_TRUE(FStandInSlate::GetWidgetText(DepthBitrate).IsEmpty());
	EXPECT_EQ(FStandInSlate::GetToolTipText(DepthBitrate).ToString(), TEXT("The depth pass of each still."));
	// Row 4 is the clip and column 4 its estimate.
	EXPECT_EQ(FStandInSlate::GetWidgetText(Grid->GetSlot(4 * 5 + 4).GetWidget()).ToString(), TEXT("\u2248 5.6 MB per 5 s"));

	const TSharedPtr<SWidget> NoteBlock = FStandInSlate::FindWidgetByText(Widget, PassesNote);
	ASSERT_TRUE(NoteBlock.IsValid());
	const TSharedPtr<STextBlock> Note = StaticCastSharedPtr<STextBlock>(NoteBlock);
	EXPECT_TRUE(Note->GetAutoWrapText());
	EXPECT_EQ(Note->GetColorAndOpacity(), FSlateColor::UseSubduedForeground());
	EXPECT_EQ(Note->GetFont(), FAppStyle::GetFontStyle(TEXT("PropertyWindow.NormalFont")));
}

TEST_F(FSendSummaryTest, WidgetFollowsOnlyChangesItShows)
{
	// Create is cast back to the concrete type because GetLastText belongs to SZizevaSendSummary.
	const TSharedRef<SZizevaSendSummary> Widget = StaticCastSharedRef<SZizevaSendSummary>(SZizevaSendSummary::Create());
	// This strong reference keeps the first content alive after the widget drops it. New content
	// therefore can't get the same address, and comparing pointers below tells reliably whether
	// the content was re-created.
	const TSharedRef<SWidget> Shown = Widget->GetChildren()->GetChildAt(0);
	const FString Key = Widget->GetLastText();
	EXPECT_FALSE(Key.IsEmpty());

	// Settings the summary does not show: the same widgets stay.
	Settings().ClipWarmUpFrames = 12;
	// Flipped instead of set to a fixed value, so it is a real change whatever the setting held
	// before.
	Settings().bCaptureFade = !Settings().bCaptureFade;
	ReportChange();
	// The same child shows that nothing was rebuilt; an equal key alone would not, since a rebuild
	// from the same texts gives the same key.
	EXPECT_EQ(Widget->GetChildren()->GetChildAt(0), Shown);
	EXPECT_EQ(Widget->GetLastText(), Key);

	// A shown setting: new content.
	Settings().CaptureQuality = EZizevaCaptureQuality::High;
	ReportChange();
	EXPECT_NE(Widget->GetChildren()->GetChildAt(0), Shown);
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Widget, TEXT("High preset")).IsValid());
	// The old heading must be gone, which shows that the new content replaced the old and was not
	// added beside it.
	EXPECT_FALSE(FStandInSlate::FindWidgetByText(Widget, TEXT("Standard preset")).IsValid());
}

TEST_F(FSendSummaryTest, DestroyedWidgetNoLongerListens)
{
	TWeakPtr<SWidget> Weak;
	{
		// The inner scope ends the only strong reference the test holds, so the widget is
		// destroyed at the closing brace.
		const TSharedRef<SWidget> Widget = SZizevaSendSummary::Create();
		Weak = Widget;
	}
	// Fails if something else, such as a binding with a strong reference, keeps the widget alive.
	// It is an ASSERT because the broadcast below tests a lapsed listener only once the widget is
	// gone.
	ASSERT_FALSE(Weak.IsValid());
	Settings().CaptureQuality = EZizevaCaptureQuality::Draft;
	// Has no expectation of its own: the broadcast has to return without reaching into the
	// destroyed widget.
	ReportChange();

	// A live widget still follows the settings beside the lapsed binding.
	const TSharedRef<SWidget> Live = SZizevaSendSummary::Create();
	// Live was built while the quality was Draft, so the High heading can only come from the
	// broadcast that follows.
	Settings().CaptureQuality = EZizevaCaptureQuality::High;
	ReportChange();
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Live, TEXT("High preset")).IsValid());
}
