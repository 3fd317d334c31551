/*
 * Shows a read-only summary, in a Slate widget, of what the current project settings would send:
 * one grid row per still pass or clip, followed by notes. Construct builds it once and then
 * subscribes to settings changes, and each change runs Rebuild again. Rebuild turns the settings
 * into plain data through BuildRows, flattens that data with SummaryText, and replaces the child
 * widgets only when the flattened text differs from LastText. The remaining helpers format single
 * cells and hold no state.
 */
#include "Send/ZizevaSendSummary.h"

#include "Styling/AppStyle.h"
#include "Styling/SlateColor.h"
#include "UObject/UnrealType.h"
#include "Widgets/Layout/SGridPanel.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ZizevaProjectSettings.h"

#define LOCTEXT_NAMESPACE "ZizevaSendSummary"

namespace
{
	FText PresetName(EZizevaCaptureQuality Quality)
	{
		switch (Quality)
		{
		case EZizevaCaptureQuality::Draft:
			return LOCTEXT("Draft", "Draft");
		case EZizevaCaptureQuality::High:
			return LOCTEXT("High", "High");
		// Standard shares this branch with any value that has no case above, so an unknown preset
		// is labelled Standard.
		default:
			return LOCTEXT("Standard", "Standard");
		}
	}
}

SZizevaSendSummary::~SZizevaSendSummary() = default;

TSharedRef<SWidget> SZizevaSendSummary::Create()
{
	return SNew(SZizevaSendSummary);
}

void SZizevaSendSummary::Construct(const FArguments& InArgs)
{
	Rebuild();
	// Bound weakly: once the widget is gone the binding lapses and is never called.
	GetMutableDefault<UZizevaProjectSettings>()->OnSettingChanged().AddSP(this, &SZizevaSendSummary::HandleSettingChanged);
}

// Both arguments are ignored: whichever property changed, the summary is recomputed, and the text
// comparison in Rebuild drops changes that don't affect it.
void SZizevaSendSummary::HandleSettingChanged(UObject* Settings, FPropertyChangedEvent& Event)
{
	Rebuild();
}

void SZizevaSendSummary::Rebuild()
{
	const FZizevaSendSummary Summary = BuildRows(*UZizevaProjectSettings::Get());
	FString Text = SummaryText(Summary);
	// Equal text means every visible string and tooltip is the same, so the existing widgets stay
	// and no layout work is done.
	if (Text == LastText)
	{
		return;
	}
	LastText = MoveTemp(Text);

	const FSlateFontInfo NormalFont = FAppStyle::GetFontStyle(TEXT("PropertyWindow.NormalFont"));
	const FSlateFontInfo BoldFont = FAppStyle::GetFontStyle(TEXT("PropertyWindow.BoldFont"));

	const TSharedRef<SGridPanel> Grid = SNew(SGridPanel);
	for (int32 RowIndex = 0; RowIndex < Summary.Rows.Num(); ++RowIndex)
	{
		const FZizevaSendSummaryRow& Row = Summary.Rows[RowIndex];
		// The order of this array is the column order. Still rows leave Bitrate and Estimate empty
		// but still get those slots, and all cells of a row share its tooltip.
		const FText* Cells[] = {&Row.Label, &Row.Size, &Row.Format, &Row.Bitrate, &Row.Estimate};
		for (int32 Column = 0; Column < (int32)UE_ARRAY_COUNT(Cells); ++Column)
		{
			Grid->AddSlot(Column, RowIndex)
				.Padding(FMargin(0.0f, 2.0f, 16.0f, 2.0f))
				[
					SNew(STextBlock)
					.Text(*Cells[Column])
					.Font(NormalFont)
					.ToolTipText(Row.Tooltip)
				];
		}
	}

	const TSharedRef<SVerticalBox> Box = SNew(SVerticalBox)
		+ SVerticalBox::Slot()
		.AutoHeight()
		.Padding(FMargin(0.0f, 4.0f, 0.0f, 4.0f))
		[
			SNew(STextBlock)
			.Text(Summary.Heading)
			.Font(BoldFont)
		]
		+ SVerticalBox::Slot()
		.AutoHeight()
		[
			Grid
		];
	for (const FText& Note : Summary.Notes)
	{
		Box->AddSlot()
			.AutoHeight()
			.Padding(FMargin(0.0f, 4.0f, 0.0f, 0.0f))
			[
				SNew(STextBlock)
				.Text(Note)
				.Font(NormalFont)
				.ColorAndOpacity(FSlateColor::UseSubduedForeground())
				.AutoWrapText(true)
			];
	}
	// Assigning the slot replaces the previous tree as a whole, so rows and notes from the last
	// build can't linger.
	ChildSlot
	[
		Box
	];
}

// Depends on the passed settings alone and creates no widgets. Rows and notes appear on screen in
// the order they are added here.
FZizevaSendSummary SZizevaSendSummary::BuildRows(const UZizevaProjectSettings& Settings)
{
	const FZizevaCaptureQualityValues Quality = Settings.ResolveQuality();
	const bool bJpeg = Settings.StillFormat == EZizevaStillFormat::Jpeg;
	// Either override above zero counts. The flag only changes the heading; the sizes shown come
	// from ResolveQuality.
	const bool bOverridden = Settings.CaptureLongEdge > 0 || Settings.ClipLongEdge > 0;
	const bool bNativeAspect = Settings.CaptureAspectPolicy == EZizevaCaptureAspectPolicy::Native;

	FZizevaSendSummary Summary;
	Summary.Heading = FText::Format(bOverridden ? LOCTEXT("HeadingOverrides", "{0} preset with size overrides") : LOCTEXT("Heading", "{0} preset"),
		PresetName(Settings.CaptureQuality));

	// The beauty row is added unconditionally, whereas the passes below depend on CapturePasses.
	Summary.Rows.Add(MakeStillRow(LOCTEXT("Still", "Still"), TEXT("beauty"), Quality.StillLongEdge, bJpeg,
		LOCTEXT("StillTip", "The still of each marker and key that a sync captures.")));
	struct FExtraPass
	{
		const TCHAR* Pass;
		FText Label;
		FText Tooltip;
	};
	// Each pass name is used twice, to look the pass up in CapturePasses and to choose its file
	// format, so it must match the names ZizevaFrameCapture knows.
	const FExtraPass ExtraPasses[] = {
		{TEXT("clay"), LOCTEXT("ClayStill", "Clay still"), LOCTEXT("ClayStillTip", "The clay pass of each still: grey lit geometry.")},
		{TEXT("depth"), LOCTEXT("Depth", "Depth"), LOCTEXT("DepthTip", "The depth pass of each still.")},
		{TEXT("object_id"), LOCTEXT("ObjectId", "Object ID"), LOCTEXT("ObjectIdTip", "The object ID pass of each still.")},
	};
	for (const FExtraPass& Extra : ExtraPasses)
	{
		if (ZizevaFrameCapture::HasPass(Settings.CapturePasses, Extra.Pass))
		{
			Summary.Rows.Add(MakeStillRow(Extra.Label, Extra.Pass, Quality.StillLongEdge, bJpeg, Extra.Tooltip));
		}
	}

	Summary.Notes.Add(bNativeAspect ? LOCTEXT("AspectCamera", "Sizes are long edges. The camera aspect sets the short edge.")
									: LOCTEXT("AspectProject", "Sizes are long edges. The aspect of the Zizeva project sets the short edge."));

	// With a render graph set, one note stands in for all clip rows, and the matte, clay and
	// exact-still settings have no effect on the summary.
	if (!Settings.RenderGraph.IsNull())
	{
		Summary.Notes.Add(LOCTEXT("GraphNote", "Clips: the render graph decides their size and format. They carry no subject matte and no clay clip, and the stills keep their fast captures."));
	}
	else
	{
		const FText ClipTip = LOCTEXT("ClipTip", "The clip of a marker span that \"Render clip to Zizeva\" renders.");
		Summary.Rows.Add(MakeClipRow(LOCTEXT("Clip", "Clip"), Quality.ClipLongEdge, Quality.ClipAverageMbps, ClipTip));
		if (Settings.bClipSubjectMatte)
		{
			Summary.Rows.Add(MakeClipRow(LOCTEXT("Matte", "Subject matte"), Quality.ClipLongEdge, Quality.ClipAverageMbps,
				LOCTEXT("MatteTip", "Sent as the clip's object_id pass. It renders only when the sequence animates an actor.")));
		}
		if (Settings.bClipClay)
		{
			// The smaller value wins: a clip below the cap keeps its own long edge, a larger one
			// is shown at the cap. The bitrate is the separate clay one.
			Summary.Rows.Add(MakeClipRow(LOCTEXT("ClayClip", "Clay clip"), FMath::Min(Quality.ClipLongEdge, ClayClipMaxLongEdge), Quality.ClayAverageMbps,
				FText::Format(LOCTEXT("ClayClipTip", "Sent as the clip's clay pass. Its long edge stops at {0}."), LongEdgeText(ClayClipMaxLongEdge))));
		}
		if (Settings.bClipExactStills)
		{
			// Aspect is tested before size, so when both conditions fail only the aspect note
			// appears.
			if (!bNativeAspect)
			{
				Summary.Notes.Add(LOCTEXT("ExactAspect", "Exact stills after a clip render: off. They need the Native aspect policy."));
			}
			else if (Quality.ClipLongEdge == Quality.StillLongEdge)
			{
				Summary.Notes.Add(FText::Format(LOCTEXT("Exact", "Exact stills after a clip render: {0}, same size as the clip."), StillFormatText(TEXT("beauty"), bJpeg)));
			}
			else
			{
				Summary.Notes.Add(LOCTEXT("ExactSize", "Exact stills after a clip render: off. They need equal still and clip sizes."));
			}
		}
	}

	Summary.Notes.Add(LOCTEXT("PassesNote", "A sequence can override the still passes from the Zizeva menu in Sequencer."));
	return Summary;
}

FZizevaSendSummaryRow SZizevaSendSummary::MakeStillRow(const FText& Label, const FString& Pass, int32 LongEdge, bool bJpeg, const FText& Tooltip)
{
	FZizevaSendSummaryRow Row;
	Row.Label = Label;
	Row.Size = LongEdgeText(LongEdge);
	Row.Format = StillFormatText(Pass, bJpeg);
	Row.Tooltip = Tooltip;
	return Row;
}

FZizevaSendSummaryRow SZizevaSendSummary::MakeClipRow(const FText& Label, int32 LongEdge, float AverageMbps, const FText& Tooltip)
{
	// Bitrate drops a zero fraction (12 stays "12", 12.5 stays "12.5"), while the estimate keeps
	// one decimal, so 15 reads "15.0".
	FNumberFormattingOptions BitrateDigits;
	BitrateDigits.SetMinimumFractionalDigits(0).SetMaximumFractionalDigits(1);
	FNumberFormattingOptions OneDigit;
	OneDigit.SetMinimumFractionalDigits(1).SetMaximumFractionalDigits(1);
	const float Megabytes = static_cast<float>(EstimateMegabytes(AverageMbps, EstimateSeconds));

	FZizevaSendSummaryRow Row;
	Row.Label = Label;
	Row.Size = LongEdgeText(LongEdge);
	Row.Format = LOCTEXT("Mp4", "MP4");
	Row.Bitrate = FText::Format(LOCTEXT("Mbps", "{0} Mbps"), FText::AsNumber(AverageMbps, &BitrateDigits));
	Row.Estimate = FText::Format(LOCTEXT("PerSample", "\u2248 {0} MB per {1} s"), FText::AsNumber(Megabytes, &OneDigit), FText::AsNumber(EstimateSeconds));
	Row.Tooltip = Tooltip;
	return Row;
}

// Grouping is off so that 1920 reads "1920 px" rather than "1,920 px".
FText SZizevaSendSummary::LongEdgeText(int32 LongEdge)
{
	return FText::Format(LOCTEXT("LongEdge", "{0} px"), FText::AsNumber(LongEdge, &FNumberFormattingOptions::DefaultNoGrouping()));
}

FText SZizevaSendSummary::StillFormatText(const FString& Pass, bool bJpeg)
{
	// UsesJpeg decides per pass, so the bJpeg setting alone doesn't settle the label.
	return ZizevaFrameCapture::UsesJpeg(Pass, bJpeg) ? FText::Format(LOCTEXT("Jpeg", "JPEG q{0}"), FText::AsNumber(JpegQuality)) : LOCTEXT("Png", "PNG");
}

// The result serves as Rebuild's change key. A new displayed field must be added here too, or a
// change in it alone won't refresh the widget.
FString SZizevaSendSummary::SummaryText(const FZizevaSendSummary& Summary)
{
	FString Text = Summary.Heading.ToString();
	for (const FZizevaSendSummaryRow& Row : Summary.Rows)
	{
		Text += FString::Join(TArray<FString>{Row.Label.ToString(), Row.Size.ToString(), Row.Format.ToString(), Row.Bitrate.ToString(), Row.Estimate.ToString(),
								  Row.Tooltip.ToString()},
			TEXT("|"));
		Text += TEXT("\n");
	}
	for (const FText& Note : Summary.Notes)
	{
		Text += Note.ToString();
		Text += TEXT("\n");
	}
	return Text;
}

double SZizevaSendSummary::EstimateMegabytes(float Mbps, double Seconds)
{
	// Megabits become megabytes at eight bits per byte: 12 Mbps over 10 s is 120 megabits, times
	// 0.125 gives 15 MB.
	return Mbps * Seconds * 0.125;
}

#undef LOCTEXT_NAMESPACE
