// What a sync captures and what a clip render sends under the current project settings: a read-only panel
// of the project settings page. The model is a plain value built afresh from the settings; the widget
// rebuilds its content only when the model's text changed. Game thread only.
#pragma once

#include "CoreMinimal.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

class UObject;
class UZizevaProjectSettings;
struct FPropertyChangedEvent;

/** One row of the summary; the first five texts are its columns. */
struct FZizevaSendSummaryRow
{
	FText Label;
	/** "{0} px" of the long edge. */
	FText Size;
	/** "JPEG q95", "PNG" or "MP4". */
	FText Format;
	/** Clip rows only. */
	FText Bitrate;
	/** Clip rows only: the data a few seconds of clip take. */
	FText Estimate;
	FText Tooltip;
};

/** The summary of one set of settings: a heading naming the preset, rows and notes in display order. */
struct FZizevaSendSummary
{
	FText Heading;
	TArray<FZizevaSendSummaryRow> Rows;
	TArray<FText> Notes;
};

class ZIZEVAEDITOR_API SZizevaSendSummary : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SZizevaSendSummary) {}
	SLATE_END_ARGS()

	virtual ~SZizevaSendSummary() override;

	/** A new summary widget, showing the settings as they are now and following their changes. */
	static TSharedRef<SWidget> Create();

	void Construct(const FArguments& InArgs);

	/** Rebuilds the shown content when the summary of the current settings differs from what is shown. */
	void Rebuild();

	/** The settings' changed event: any change may alter the summary. */
	void HandleSettingChanged(UObject* Settings, FPropertyChangedEvent& Event);

	/** The text key of the summary now shown; empty before the first build. */
	const FString& GetLastText() const { return LastText; }

	// The model, free of UI state.

	static FZizevaSendSummary BuildRows(const UZizevaProjectSettings& Settings);
	static FZizevaSendSummaryRow MakeStillRow(const FText& Label, const FString& Pass, int32 LongEdge, bool bJpeg, const FText& Tooltip);
	static FZizevaSendSummaryRow MakeClipRow(const FText& Label, int32 LongEdge, float AverageMbps, const FText& Tooltip);
	/** "{0} px", without digit grouping. */
	static FText LongEdgeText(int32 LongEdge);
	/** "JPEG q95" when the pass is written as JPEG, else "PNG". */
	static FText StillFormatText(const FString& Pass, bool bJpeg);
	/** Everything the model shows, tooltips included, as one string. */
	static FString SummaryText(const FZizevaSendSummary& Summary);
	/** Megabytes that many seconds take at the bitrate (decimal megabits per second). */
	static double EstimateMegabytes(float Mbps, double Seconds);

	/** The JPEG quality stills are written at. */
	static constexpr int32 JpegQuality = 95;
	/** A clay clip is never rendered larger than this. */
	static constexpr int32 ClayClipMaxLongEdge = 1920;
	/** The clip length the estimate column covers. */
	static constexpr int32 EstimateSeconds = 5;

private:
	FString LastText;
};
