#include "ZizevaSection.h"

#include "MovieScene.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "Rendering/DrawElements.h"
#include "SZizevaKeyHandles.h"
#include "SequencerSectionPainter.h"
#include "Engine/Texture2D.h"
#include "Slate/DeferredCleanupSlateBrush.h"
#include "Styling/AppStyle.h"
#include "Styling/CoreStyle.h"
#include "TimeToPixel.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLayoutMath.h"
#include "ZizevaLink.h"
#include "ZizevaProjectSettings.h"
#include "ZizevaSceneMirror.h"
#include "ZizevaSpanMath.h"
#include "ZizevaSyncService.h"
#include "ZizevaTrackEditor.h"
#include "ZizevaTrackTime.h"

#define LOCTEXT_NAMESPACE "ZizevaTrackEditor"

namespace
{
	FString Hyphenated(const FGuid& Id)
	{
		return Id.ToString(EGuidFormats::DigitsWithHyphens);
	}

	bool IsRefinedMarker(const FZizevaEditorServices* Services, const FGuid& MarkerId)
	{
		return Services != nullptr && Services->Link.IsValid() && Services->Link->IsRefined(MarkerId);
	}

	bool IsHeldMarker(const FZizevaEditorServices* Services, const FGuid& MarkerId)
	{
		return Services != nullptr && Services->Sync.IsValid() && Services->Sync->IsHeld(MarkerId);
	}

	ZizevaSpanMath::FZizevaRational FocusedTickResolution(const FZizevaTrackEditor& Editor)
	{
		const UMovieScene* MovieScene = Editor.FocusedMovieScene();
		return MovieScene != nullptr ? ZizevaTrack::ToRational(MovieScene->GetTickResolution()) : ZizevaSpanMath::FZizevaRational(0, 1);
	}

	/** Paints one element after another, each on the next layer, in the section's local space. */
	struct FSectionCanvas
	{
		FSequencerSectionPainter& Painter;
		int32 Layer;
		ESlateDrawEffect Effect;

		FPaintGeometry At(const FVector2D& Position, const FVector2D& Size) const
		{
			return Painter.SectionGeometry.ToPaintGeometry(Size, FSlateLayoutTransform(Position));
		}
		void Box(const FVector2D& Position, const FVector2D& Size, const FSlateBrush* Brush, const FLinearColor& Tint)
		{
			FSlateDrawElement::MakeBox(Painter.DrawElements, ++Layer, At(Position, Size), Brush, Effect, Tint);
		}
		void CentredBox(float CentreX, float CentreY, float Size, const FSlateBrush* Brush, const FLinearColor& Tint)
		{
			Box(FVector2D(CentreX - Size * 0.5f, CentreY - Size * 0.5f), FVector2D(Size, Size), Brush, Tint);
		}
		void Gradient(const FVector2D& Position, const FVector2D& Size, TArray<FSlateGradientStop> Stops, EOrientation Orientation)
		{
			FSlateDrawElement::MakeGradient(Painter.DrawElements, ++Layer, At(Position, Size), MoveTemp(Stops), Orientation, Effect);
		}
		void Text(const FVector2D& Position, const FVector2D& Size, const FText& InText, const FSlateFontInfo& Font, const FLinearColor& Tint)
		{
			FSlateDrawElement::MakeText(Painter.DrawElements, ++Layer, At(Position, Size), InText, Font, Effect, Tint);
		}
	};

	FLinearColor Palette(EZizevaPaletteColor Color)
	{
		return FZizevaStyle::GetPaletteColor(Color);
	}

	FLinearColor WithAlpha(FLinearColor Color, float Alpha)
	{
		Color.A = Alpha;
		return Color;
	}
}

double ZizevaTrackEditor::SpanSeconds(const UMovieSceneZizevaSection& Section, const FZizevaTrackEditor& Editor)
{
	const UMovieScene* MovieScene = Editor.FocusedMovieScene();
	if (MovieScene == nullptr)
	{
		return 0.0;
	}
	return ZizevaSpanMath::FramesToSeconds(Section.GetSpanEnd().Value - int64(Section.GetMarkerFrame().Value), ZizevaTrack::ToRational(MovieScene->GetTickResolution()));
}

EZizevaPaletteColor ZizevaTrackEditor::SectionStatus(const UMovieSceneZizevaSection& Section, double Seconds)
{
	if (Seconds < 2.999 || Seconds > 10.001)
	{
		return EZizevaPaletteColor::Error;
	}
	if (Section.bOrphaned)
	{
		return EZizevaPaletteColor::Muted;
	}
	if (Section.SpanStatus.Equals(TEXT("invalid_span"), ESearchCase::IgnoreCase) || Section.SpanStatus.Equals(TEXT("missing_end"), ESearchCase::IgnoreCase))
	{
		return EZizevaPaletteColor::Error;
	}
	return Section.DirtyReasons.Num() > 0 ? EZizevaPaletteColor::Pending : EZizevaPaletteColor::Synced;
}

FText ZizevaTrackEditor::SpanStatusText(const FString& SpanStatus)
{
	if (SpanStatus.IsEmpty() || SpanStatus.Equals(TEXT("ok"), ESearchCase::IgnoreCase))
	{
		return FText::GetEmpty();
	}
	if (SpanStatus.Equals(TEXT("invalid_span"), ESearchCase::IgnoreCase))
	{
		return LOCTEXT("SpanInvalid", "The marker span is not a valid clip length.");
	}
	if (SpanStatus.Equals(TEXT("missing_end"), ESearchCase::IgnoreCase))
	{
		return LOCTEXT("SpanMissingEnd", "The marker has no end.");
	}
	return FText::FromString(SpanStatus);
}

FText ZizevaTrackEditor::DirtyReasonText(const FString& Reason)
{
	struct FReasonText
	{
		const TCHAR* Reason;
		FText Text;
	};
	const FReasonText Table[] = {
		{ TEXT("still_changed"), LOCTEXT("DirtyStillChanged", "The capture changed after this clip was made") },
		{ TEXT("last_frame_changed"), LOCTEXT("DirtyLastFrameChanged", "The next marker's capture changed") },
		{ TEXT("duration_changed"), LOCTEXT("DirtyDurationChanged", "The marker span no longer matches the clip") },
		{ TEXT("restyle_stale"), LOCTEXT("DirtyRestyleStale", "The refined still came from an older capture") },
		{ TEXT("previs_changed"), LOCTEXT("DirtyPrevisChanged", "The refined clip came from an older previs") },
		{ TEXT("invalid_span"), LOCTEXT("DirtyInvalidSpan", "The marker span is not a valid clip length") },
		{ TEXT("content_changed"), LOCTEXT("DirtyContentChanged", "The level changed since the clip was made") },
	};
	for (const FReasonText& Row : Table)
	{
		if (Reason.Equals(Row.Reason, ESearchCase::IgnoreCase))
		{
			return Row.Text;
		}
	}
	return FText::FromString(Reason);
}

FText ZizevaTrackEditor::DirtyReasonsText(const TArray<FString>& DirtyReasons, const FString& SpanStatus)
{
	const bool bStatusShown = !SpanStatusText(SpanStatus).IsEmpty();
	TArray<FText> Collected;
	for (const FString& Reason : DirtyReasons)
	{
		if (bStatusShown && Reason.Equals(SpanStatus, ESearchCase::IgnoreCase))
		{
			continue;
		}
		Collected.Add(DirtyReasonText(Reason));
	}
	if (Collected.Num() == 0)
	{
		return FText::GetEmpty();
	}
	return FText::Format(LOCTEXT("OutOfDate", "Out of date: {0}."), FText::Join(FText::FromString(TEXT(". ")), Collected));
}

FZizevaSection::FZizevaSection(UMovieSceneSection& InSection, TWeakPtr<FZizevaTrackEditor> InTrackEditor)
	: Section(&InSection)
	, TrackEditor(MoveTemp(InTrackEditor))
{
}

FZizevaSection::~FZizevaSection() = default;

UMovieSceneZizevaSection* FZizevaSection::MarkerSection() const
{
	return Cast<UMovieSceneZizevaSection>(Section.Get());
}

UMovieSceneSection* FZizevaSection::GetSectionObject()
{
	return Section.Get();
}

TSharedRef<SWidget> FZizevaSection::GenerateSectionWidget()
{
	const TSharedRef<SZizevaKeyHandles> Widget = SNew(SZizevaKeyHandles, MarkerSection(), TrackEditor);
	KeyHandles = Widget;
	return Widget;
}

FReply FZizevaSection::OnSectionDoubleClicked(const FGeometry& SectionGeometry, const FPointerEvent& MouseEvent)
{
	const TSharedPtr<FZizevaTrackEditor> Editor = TrackEditor.Pin();
	if (!Editor.IsValid())
	{
		return FReply::Unhandled();
	}
	Editor->OpenMarkerScene(MarkerSection());
	return FReply::Handled();
}

FText FZizevaSection::GetSectionTitle() const
{
	const UMovieSceneZizevaSection* Marker = MarkerSection();
	if (Marker == nullptr)
	{
		return FText::GetEmpty();
	}
	const TSharedPtr<SZizevaKeyHandles> Handles = KeyHandles.Pin();
	if (Handles.IsValid() && Handles->IsDragMoved() && Handles->GetDraggedKey().IsValid())
	{
		return FText::GetEmpty();
	}
	return Marker->Name.IsEmpty() ? LOCTEXT("MarkerFallbackName", "Marker") : FText::FromString(Marker->Name);
}

FText FZizevaSection::GetSectionToolTip() const
{
	const UMovieSceneZizevaSection* Marker = MarkerSection();
	if (Marker == nullptr)
	{
		return FText::GetEmpty();
	}
	const TSharedPtr<FZizevaTrackEditor> Editor = TrackEditor.Pin();
	TArray<FText> Lines;
	if (Editor.IsValid())
	{
		Lines.Add(ZizevaTrackEditor::SecondsText(ZizevaTrackEditor::SpanSeconds(*Marker, *Editor)));
	}
	const UMovieSceneZizevaTrack* Track = Marker->GetTypedOuter<UMovieSceneZizevaTrack>();
	if (Track != nullptr && ZizevaLayoutMath::SpanCrossesBoundary(Marker->GetMarkerFrame().Value, Marker->GetSpanEnd().Value, Track->GetShotEdges()))
	{
		Lines.Add(LOCTEXT("TipCrossesCut", "Crosses a camera cut. Animate morphs across it; Render clip keeps it."));
	}
	if (Marker->bOrphaned)
	{
		Lines.Add(LOCTEXT("TipOrphaned", "The scene no longer exists in Zizeva. Use Recreate scene."));
	}
	Lines.Add(ZizevaTrackEditor::SpanStatusText(Marker->SpanStatus));
	Lines.Add(ZizevaTrackEditor::DirtyReasonsText(Marker->DirtyReasons, Marker->SpanStatus));
	if (Editor.IsValid())
	{
		const FZizevaEditorServices* Services = Editor->GetServices().Get();
		Lines.Add(FZizevaTrackEditor::HoldText(IsRefinedMarker(Services, Marker->MarkerId), IsHeldMarker(Services, Marker->MarkerId)));
	}
	Lines.Add(LOCTEXT("TipMarkerHint", "Drag an edge to change the length. Right-click for actions."));
	Lines.RemoveAll([](const FText& Line) { return Line.IsEmpty(); });
	return FText::Join(FText::FromString(TEXT("\n")), Lines);
}

float FZizevaSection::GetSectionHeight(const UE::Sequencer::FViewDensityInfo& ViewDensity) const
{
	return 42.0f;
}

void FZizevaSection::BuildSectionContextMenu(FMenuBuilder& MenuBuilder, const FGuid& ObjectBinding)
{
	const TSharedPtr<FZizevaTrackEditor> Editor = TrackEditor.Pin();
	if (Editor.IsValid())
	{
		Editor->BuildSectionMenu(MenuBuilder, MarkerSection());
	}
}

void FZizevaSection::ResizeSection(ESequencerSectionResizeMode ResizeMode, FFrameNumber ResizeFrameNumber)
{
	UMovieSceneZizevaSection* Marker = MarkerSection();
	UMovieSceneZizevaTrack* Track = Marker != nullptr ? Marker->GetTypedOuter<UMovieSceneZizevaTrack>() : nullptr;
	if (Track == nullptr)
	{
		return;
	}
	const bool bSnapToSeconds = UZizevaProjectSettings::Get()->bSnapMarkersToSeconds;
	if (ResizeMode == SSRM_TrailingEdge)
	{
		Track->MoveEndEdge(Marker, ResizeFrameNumber.Value, bSnapToSeconds);
	}
	else
	{
		Track->MoveStartEdge(Marker, ResizeFrameNumber.Value, bSnapToSeconds);
	}
	Track->NormalizeSpans();
}

const FSlateBrush* FZizevaSection::ThumbnailFor(const UMovieSceneZizevaSection& Marker, const FZizevaTrackEditor& Editor) const
{
	const FZizevaEditorServices* Services = Editor.GetServices().Get();
	if (Services == nullptr || !Services->SceneMirror.IsValid())
	{
		return nullptr;
	}
	FString Key;
	UTexture2D* Texture = nullptr;
	if (Services->Link.IsValid() && Services->Link->IsStoryboard())
	{
		Key = Hyphenated(Marker.MarkerId);
		Texture = Services->SceneMirror->FindLocalThumbnail(Key);
	}
	else
	{
		Key = Marker.SceneId;
		if (Key.IsEmpty() && Services->Link.IsValid())
		{
			Key = Services->Link->SceneIdForMarker(Marker.MarkerId);
		}
		Texture = Key.IsEmpty() ? nullptr : Services->SceneMirror->GetThumbnail(Key);
	}
	if (Key.IsEmpty() || Texture == nullptr)
	{
		return nullptr;
	}
	if (!ThumbnailBrush.IsValid() || !ThumbnailKey.Equals(Key, ESearchCase::IgnoreCase))
	{
		ThumbnailBrush = FDeferredCleanupSlateBrush::CreateBrush(Texture, FLinearColor::White, ESlateBrushTileType::NoTile, ESlateBrushImageType::FullColor, ESlateBrushDrawType::Image, FMargin(0.0f));
		ThumbnailKey = Key;
	}
	return ThumbnailBrush->GetSlateBrush();
}

int32 FZizevaSection::OnPaintSection(FSequencerSectionPainter& Painter) const
{
	const int32 BackgroundLayer = Painter.PaintSectionBackground(Palette(EZizevaPaletteColor::SectionBackground));
	const UMovieSceneZizevaSection* Marker = MarkerSection();
	const TSharedPtr<FZizevaTrackEditor> Editor = TrackEditor.Pin();
	if (Marker == nullptr || !Editor.IsValid())
	{
		return BackgroundLayer;
	}
	FSectionCanvas Canvas{ Painter, BackgroundLayer, Painter.bParentEnabled ? ESlateDrawEffect::None : ESlateDrawEffect::DisabledEffect };
	const FZizevaEditorServices* Services = Editor->GetServices().Get();
	const FVector2D LocalSize = FVector2D(Painter.SectionGeometry.GetLocalSize());
	const float H = static_cast<float>(LocalSize.Y);
	const float Width = static_cast<float>(LocalSize.X);
	const float W = FMath::Max(Width, 8.0f);
	const int64 MarkerFrame = Marker->GetMarkerFrame().Value;
	const int64 End = Marker->GetSpanEnd().Value;
	const FTimeToPixel& Time = Painter.GetTimeConverter();
	const float MarkerX = Time.FrameToPixel(FFrameTime(FFrameNumber(static_cast<int32>(MarkerFrame))));
	auto XOf = [&Time, MarkerX](int64 Frame) { return Time.FrameToPixel(FFrameTime(ZizevaTrack::ToFrame(Frame))) - MarkerX; };
	const FVector2D ClipTopLeft = Painter.SectionGeometry.AbsoluteToLocal(FVector2D(Painter.SectionClippingRect.Left, Painter.SectionClippingRect.Top));
	const FVector2D ClipBottomRight = Painter.SectionGeometry.AbsoluteToLocal(FVector2D(Painter.SectionClippingRect.Right, Painter.SectionClippingRect.Bottom));
	const float VisibleLeft = FMath::Max(1.0f, static_cast<float>(ClipTopLeft.X));
	const float VisibleRight = FMath::Min(static_cast<float>(ClipBottomRight.X), W - 1.0f);
	const FSlateBrush* White = FAppStyle::GetBrush(TEXT("WhiteBrush"));
	const FSlateBrush* Collapsed = FAppStyle::GetBrush(TEXT("Sequencer.Section.Background_Collapsed"));
	const FLinearColor Black = Palette(EZizevaPaletteColor::Black);

	// The scene's picture, shaded at the top and faded into the section on its right half.
	if (const FSlateBrush* Thumbnail = ThumbnailFor(*Marker, *Editor))
	{
		const FVector2D ImageSize = FVector2D(Thumbnail->GetImageSize());
		const float Aspect = ImageSize.Y > 0.0 ? static_cast<float>(ImageSize.X / ImageSize.Y) : 16.0f / 9.0f;
		const float ThumbHeight = H - 2.0f;
		const float ThumbWidth = FMath::Min(Aspect * ThumbHeight, W - 2.0f);
		Canvas.Box(FVector2D(1.0f, 1.0f), FVector2D(ThumbWidth, ThumbHeight), Thumbnail, FLinearColor::White);
		Canvas.Gradient(FVector2D(1.0f, 1.0f), FVector2D(ThumbWidth, ThumbHeight),
			{ FSlateGradientStop(FVector2D(0.0, 0.0), WithAlpha(Black, 0.5f)), FSlateGradientStop(FVector2D(0.0, 0.6 * ThumbHeight), WithAlpha(Black, 0.0f)) },
			Orient_Horizontal);
		const FLinearColor Blended = FSequencerSectionPainter::BlendColor(Palette(EZizevaPaletteColor::SectionBackground));
		Canvas.Gradient(FVector2D(ThumbWidth * 0.5f + 1.0f, 1.0f), FVector2D(ThumbWidth * 0.5f, ThumbHeight),
			{ FSlateGradientStop(FVector2D(0.0, 0.0), WithAlpha(Blended, 0.0f)), FSlateGradientStop(FVector2D(ThumbWidth * 0.5f, 0.0), Blended) },
			Orient_Vertical);
	}

	Canvas.Box(FVector2D(1.0f, 0.0f), FVector2D(1.0f, H), White, WithAlpha(Black, 0.5f));

	// Camera cuts strictly inside the span.
	if (const UMovieSceneZizevaTrack* Track = Marker->GetTypedOuter<UMovieSceneZizevaTrack>())
	{
		const TArray<int64>& Cuts = Track->GetShotEdges();
		int32 First = 0;
		for (int32 Last = Cuts.Num(); First < Last;)
		{
			const int32 Middle = First + (Last - First) / 2;
			if (Cuts[Middle] <= MarkerFrame)
			{
				First = Middle + 1;
			}
			else
			{
				Last = Middle;
			}
		}
		for (int32 Index = First; Index < Cuts.Num() && Cuts[Index] < End; ++Index)
		{
			Canvas.Box(FVector2D(XOf(Cuts[Index]) - 0.5f, 0.0f), FVector2D(1.0f, H), White, Palette(EZizevaPaletteColor::FrameMark));
		}
	}

	const ZizevaSpanMath::FZizevaRational TickResolution = FocusedTickResolution(*Editor);
	const double VoiceoverSeconds = Editor->GetVoiceoverSeconds(Marker);
	if (VoiceoverSeconds > 0.0)
	{
		const int64 VoiceoverEnd = MarkerFrame + ZizevaSpanMath::SecondsToFrames(VoiceoverSeconds, TickResolution);
		Canvas.Box(FVector2D(0.0f, H - 7.0f), FVector2D(FMath::Max(XOf(VoiceoverEnd), 2.0f), 2.0f), Collapsed,
			Palette(VoiceoverEnd > End ? EZizevaPaletteColor::VoiceoverOverflow : EZizevaPaletteColor::Voiceover));
	}

	// Status strip along the bottom.
	const bool bRefined = IsRefinedMarker(Services, Marker->MarkerId);
	const bool bHeld = IsHeldMarker(Services, Marker->MarkerId);
	const double Seconds = ZizevaTrackEditor::SpanSeconds(*Marker, *Editor);
	const EZizevaPaletteColor Status = ZizevaTrackEditor::SectionStatus(*Marker, Seconds);
	const bool bQuiet = !bHeld && Status == EZizevaPaletteColor::Synced;
	const FLinearColor StripColor = WithAlpha(Palette(bHeld && Status == EZizevaPaletteColor::Synced ? EZizevaPaletteColor::Pending : Status), bQuiet ? 0.5f : 1.0f);
	const float Thickness = bQuiet ? 1.0f : 2.0f;
	Canvas.Box(FVector2D(0.0f, H - 1.0f - Thickness), FVector2D(W, Thickness), White, StripColor);

	// Chips right to left, clear of the title.
	const FMargin Padding = GetContentPadding();
	const FSlateFontInfo TitleFont = FAppStyle::GetFontStyle(TEXT("NormalFont"));
	const float TitleRight = Padding.Left + VisibleLeft + static_cast<float>(FZizevaStyle::MeasureText(GetSectionTitle(), TitleFont).X);
	const float CenterY = FZizevaStyle::MaxCharacterHeight(TitleFont) * 0.5f + Padding.Top;
	const FSlateFontInfo ChipFont = FCoreStyle::GetDefaultFontStyle(TEXT("Regular"), 8);
	const FLinearColor ChipBack = WithAlpha(Black, 0.55f);
	float Cursor = VisibleRight - 4.0f;
	auto DrawChip = [&](const FVector2D& Position, const FVector2D& Size, const FText& Text, const FLinearColor& Color)
	{
		Canvas.Box(Position, Size, Collapsed, ChipBack);
		Canvas.Text(Position + FVector2D(4.0, 1.0), Size - FVector2D(8.0, 2.0), Text, ChipFont, Color);
	};
	auto PlaceChip = [&](const FText& Text, const FLinearColor& Color)
	{
		const FVector2D Measured = FZizevaStyle::MeasureText(Text, ChipFont);
		const FVector2D Size(Measured.X + 8.0, Measured.Y + 2.0);
		const float X = Cursor - static_cast<float>(Size.X);
		if (X >= TitleRight + 8.0f)
		{
			DrawChip(FVector2D(X, CenterY - Size.Y * 0.5), Size, Text, Color);
			Cursor = X - 4.0f;
		}
	};
	PlaceChip(ZizevaTrackEditor::SecondsText(Seconds), Palette(EZizevaPaletteColor::Muted));
	if (bHeld)
	{
		PlaceChip(LOCTEXT("HeldChip", "Changed \u00B7 Recapture to send"), Palette(EZizevaPaletteColor::Pending));
	}
	if (bRefined && Cursor - 12.0f >= TitleRight + 8.0f)
	{
		Canvas.Box(FVector2D(Cursor - 12.0f, CenterY - 6.0f), FVector2D(12.0f, 12.0f), FAppStyle::GetBrush(TEXT("Icons.Lock")), Palette(EZizevaPaletteColor::Muted));
	}

	// Keys, the dragged one last at its landing frame.
	const FSlateBrush* Diamond = FAppStyle::GetBrush(TEXT("Sequencer.KeyDiamond"));
	const FSlateBrush* Border = FAppStyle::GetBrush(TEXT("Sequencer.KeyDiamondBorder"));
	const FSlateBrush* Still = FZizevaStyle::Get().GetBrush(TEXT("Zizeva.Icon.Still"));
	const float CY = H * 0.5f;
	const TSharedPtr<SZizevaKeyHandles> Handles = KeyHandles.Pin();
	const FGuid Hovered = Handles.IsValid() ? Handles->GetHoveredKey() : FGuid();
	const FGuid Selected = Handles.IsValid() ? Handles->GetSelectedKey() : FGuid();
	const FGuid Dragged = Handles.IsValid() && Handles->IsDragMoved() ? Handles->GetDraggedKey() : FGuid();
	auto DrawKey = [&](const FZizevaSectionKey& Key, float CentreX, float Size, const FLinearColor& Fill)
	{
		if (Key.bCover)
		{
			Canvas.CentredBox(CentreX, CY, Size + 2.0f, Still, Palette(EZizevaPaletteColor::KeyOutline));
			Canvas.CentredBox(CentreX, CY, Size, Still, Fill);
		}
		else
		{
			Canvas.CentredBox(CentreX, CY, Size, Diamond, Fill);
			Canvas.CentredBox(CentreX, CY, Size, Border, Palette(EZizevaPaletteColor::KeyOutline));
		}
	};
	const FZizevaSectionKey* DraggedKey = nullptr;
	for (const FZizevaSectionKey& Key : Marker->Keys)
	{
		if (Dragged.IsValid() && Key.Id == Dragged)
		{
			DraggedKey = &Key;
			continue;
		}
		const float Size = SZizevaKeyHandles::GetKeySize(Key);
		const float CentreX = SZizevaKeyHandles::GetKeyCentreX(MarkerFrame, End, Width, Key.Frame.Value, Size);
		if (Hovered.IsValid() && Key.Id == Hovered)
		{
			Canvas.CentredBox(CentreX, CY, Size + 4.0f, Key.bCover ? Still : Diamond, Palette(EZizevaPaletteColor::Accent));
		}
		if (Selected.IsValid() && Key.Id == Selected)
		{
			Canvas.CentredBox(CentreX, CY, Size + 4.0f, Key.bCover ? Still : Border, Palette(EZizevaPaletteColor::Highlight));
		}
		DrawKey(Key, CentreX, Size, Palette(Key.bCover ? EZizevaPaletteColor::StillKeyFill : EZizevaPaletteColor::KeyFill));
	}
	if (DraggedKey != nullptr)
	{
		const int32 Frame = Handles->GetDisplayedFrame(*DraggedKey);
		const float Size = SZizevaKeyHandles::GetKeySize(*DraggedKey);
		const float CentreX = SZizevaKeyHandles::GetKeyCentreX(MarkerFrame, End, Width, Frame, Size);
		DrawKey(*DraggedKey, CentreX, Size, Palette(EZizevaPaletteColor::Accent));
		const FText TimeText = ZizevaTrackEditor::SecondsText(ZizevaSpanMath::FramesToSeconds(int64(Frame) - MarkerFrame, TickResolution));
		const FVector2D Measured = FZizevaStyle::MeasureText(TimeText, ChipFont);
		const FVector2D ChipSize(Measured.X + 8.0, Measured.Y + 2.0);
		const float ChipX = FMath::Max(FMath::Min(CentreX - static_cast<float>(ChipSize.X) * 0.5f, FMath::Max(VisibleRight - static_cast<float>(ChipSize.X), VisibleLeft)), VisibleLeft);
		const float ChipY = FMath::Max(CY - Size * 0.5f - 2.0f - static_cast<float>(ChipSize.Y), 1.0f);
		DrawChip(FVector2D(ChipX, ChipY), ChipSize, TimeText, Palette(EZizevaPaletteColor::Accent));
	}

	// Outline while this marker is being captured.
	if (Services != nullptr && Services->Sync.IsValid() && Services->Sync->IsRunning())
	{
		const FZizevaSyncProgress& Progress = Services->Sync->GetProgress();
		if (Progress.Phase.Equals(TEXT("capturing"), ESearchCase::IgnoreCase) && Progress.Item.Equals(Hyphenated(Marker->MarkerId), ESearchCase::IgnoreCase))
		{
			const FLinearColor Accent = Palette(EZizevaPaletteColor::Accent);
			Canvas.Box(FVector2D(1.0f, 1.0f), FVector2D(W - 2.0f, 2.0f), White, Accent);
			Canvas.Box(FVector2D(1.0f, H - 3.0f), FVector2D(W - 2.0f, 2.0f), White, Accent);
			Canvas.Box(FVector2D(1.0f, 1.0f), FVector2D(2.0f, H - 2.0f), White, Accent);
			Canvas.Box(FVector2D(W - 3.0f, 1.0f), FVector2D(2.0f, H - 2.0f), White, Accent);
		}
	}
	return Canvas.Layer;
}

#undef LOCTEXT_NAMESPACE
