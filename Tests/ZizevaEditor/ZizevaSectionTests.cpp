// The marker section's look in Sequencer: status and reason texts, title and tooltip, and the painting read
// back element by element from the stand-in painter's records.
#include "ZizevaTrackEditorTestSupport.h"

#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Engine/Texture2D.h"
#include "Rendering/DrawElements.h"
#include "Styling/ISlateStyle.h"
#include "SZizevaKeyHandles.h"
#include "ZizevaLink.h"
#include "ZizevaSceneMirror.h"
#include "ZizevaSection.h"
#include "ZizevaStyle.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Scenes.h"
#include "zizeva/unreal/v1/ZizevaUnrealV1Sync.h"

using namespace ZizevaMarkerTest;
using namespace ZizevaTrackEditorTest;

namespace
{
	FLinearColor Palette(EZizevaPaletteColor Color)
	{
		return FZizevaStyle::GetPaletteColor(Color);
	}

	FLinearColor WithAlpha(FLinearColor Color, float Alpha)
	{
		Color.A = Alpha;
		return Color;
	}

	// The tests paint a section with the helpers below and then filter the recorded draw elements
	// by brush, tint or type. Changes to the section, the link, the mirror or the sync service
	// show up at the next Paint, since nothing painted is kept between calls.
	class FSectionTest : public FTrackEditorFixture
	{
	protected:
		// Needs an open Sequencer, so OpenEditor comes first. The cast is unchecked and holds for
		// marker sections because their interface is an FZizevaSection.
		TSharedPtr<FZizevaSection> InterfaceOf(UMovieSceneZizevaSection* Section) const
		{
			return StaticCastSharedPtr<FZizevaSection>(FStandInSequencer::GetSectionInterface(Sequencer.ToSharedRef(), Section));
		}

		// At the default 400 px a span of 120000 ticks, 5 s, is drawn at 80 px a second. Most
		// positions expected below follow from the section's span spread over this width; 42 is
		// the section's own height.
		TArray<FSlateDrawElement> Paint(UMovieSceneZizevaSection* Section, const FVector2D& Size = FVector2D(400.0, 42.0)) const
		{
			FSlateWindowElementList Elements;
			FStandInSequencer::PaintSection(Sequencer.ToSharedRef(), Section, Size, Elements);
			return Elements.GetUncachedDrawElements();
		}

		static TArray<FSlateDrawElement> WithBrush(const TArray<FSlateDrawElement>& Elements, const TCHAR* Brush)
		{
			return Elements.FilterByPredicate([Brush](const FSlateDrawElement& Element) { return Element.GetBrushResourceName() == FName(Brush); });
		}

		static TArray<FSlateDrawElement> StillBrushes(const TArray<FSlateDrawElement>& Elements)
		{
			// The still's brush is told by its address, which works because the style hands out
			// the same brush object for a name each time.
			const FSlateBrush* Still = FZizevaStyle::Get().GetBrush(TEXT("Zizeva.Icon.Still"));
			return Elements.FilterByPredicate([Still](const FSlateDrawElement& Element) { return Element.GetBrush() == Still; });
		}

		static TArray<FSlateDrawElement> WithTint(const TArray<FSlateDrawElement>& Elements, const FLinearColor& Tint)
		{
			// The small tolerance leaves room for float rounding in the tint.
			return Elements.FilterByPredicate([&Tint](const FSlateDrawElement& Element) { return Element.GetTint().Equals(Tint, 1e-4f); });
		}

		// Texts come back in the order they were painted, so a comparison of the whole list also
		// checks that order.
		static TArray<FString> Texts(const TArray<FSlateDrawElement>& Elements)
		{
			TArray<FString> Result;
			for (const FSlateDrawElement& Element : Elements)
			{
				if (Element.GetElementType() == FSlateDrawElement::EElementType::ET_Text)
				{
					Result.Add(Element.GetText());
				}
			}
			return Result;
		}

		void Link(EZizevaSyncTarget Target)
		{
			// Sets the shared link record that painting reads, and leaves the track's own link
			// untouched.
			Services->Link->SetLink(TEXT("proj_1"), Sequence->GetPathName(), TEXT("00000000-0000-0000-0000-000000000001"), Target);
		}

		/** A mirrored scene for the marker with a voiceover of Seconds. */
		void GiveVoiceover(UMovieSceneZizevaSection* Section, double Seconds)
		{
			// The scene id is the same on each call, so a second call updates the mirrored scene
			// with the new length. The section finds the scene through its SceneId.
			FZizevaProjectsV1Scene Scene;
			Scene.Id = TEXT("scene_vo");
			Scene.bHasVoiceoverResource = true;
			Scene.VoiceoverResource.Duration = Seconds;
			Services->SceneMirror->ApplyScene(Scene);
			Section->SceneId = Scene.Id;
		}

		// Makes a real PNG in memory, so the thumbnail store has something it can decode. The
		// pixels are opaque and take four bytes, so 32 by 18 gives 576 pixels and 2304 raw bytes.
		static TArray<uint8> Png(int32 Width, int32 Height)
		{
			IImageWrapperModule& Module = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
			const TSharedPtr<IImageWrapper> Wrapper = Module.CreateImageWrapper(EImageFormat::PNG);
			TArray<uint8> Raw;
			for (int32 Pixel = 0; Pixel < Width * Height; ++Pixel)
			{
				Raw.Append({1, 2, 3, 255});
			}
			EXPECT_TRUE(Wrapper->SetRaw(Raw.GetData(), Raw.Num(), Width, Height, ERGBFormat::BGRA, 8));
			// The wrapper returns a 64-bit array while the store is given a plain TArray, hence
			// the copy.
			const TArray64<uint8> Compressed = Wrapper->GetCompressed();
			return TArray<uint8>(Compressed.GetData(), (int32)Compressed.Num());
		}
	};
}

// The cases fix an order of precedence: a live span of a wrong length wins over an orphaned scene,
// that over the server's span verdict, and the verdict over the dirty reasons.
TEST_F(FSectionTest, StatusFollowsTheLiveSpanThenTheServerVerdicts)
{
	struct FCase
	{
		const char* Name;
		int32 End;
		bool bOrphaned;
		const TCHAR* SpanStatus;
		const TCHAR* Reason;
		EZizevaPaletteColor Expected;
	};
	// Ends are ticks at 24000 a second, so 72000 is 3 s and 174000 is 7.25 s. Lengths of 3 s and
	// 10 s still pass, 2.5 s and 10.5 s don't, and a length need not be whole seconds.
	const FCase Cases[] = {
		{"3 s", 72000, false, TEXT(""), nullptr, EZizevaPaletteColor::Synced},
		{"5 s", 120000, false, TEXT(""), nullptr, EZizevaPaletteColor::Synced},
		{"7.25 s", 174000, false, TEXT(""), nullptr, EZizevaPaletteColor::Synced},
		{"10 s", 240000, false, TEXT(""), nullptr, EZizevaPaletteColor::Synced},
		{"2.5 s", 60000, false, TEXT(""), nullptr, EZizevaPaletteColor::Error},
		{"10.5 s", 252000, false, TEXT(""), nullptr, EZizevaPaletteColor::Error},
		{"span_changed", 120000, false, TEXT(""), TEXT("span_changed"), EZizevaPaletteColor::Pending},
		{"invalid_span over reasons", 120000, false, TEXT("INVALID_SPAN"), TEXT("span_changed"), EZizevaPaletteColor::Error},
		{"missing_end", 120000, false, TEXT("missing_end"), nullptr, EZizevaPaletteColor::Error},
		{"orphaned over the verdict", 120000, true, TEXT("invalid_span"), nullptr, EZizevaPaletteColor::Muted},
		{"orphaned 2 s", 48000, true, TEXT(""), nullptr, EZizevaPaletteColor::Error},
	};
	UMovieSceneZizevaSection* Section = AddMarker(0, 120000);
	OpenEditor();
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Section->SetSpan(FFrameNumber(0), FFrameNumber(Case.End));
		Section->bOrphaned = Case.bOrphaned;
		Section->SpanStatus = Case.SpanStatus;
		// One section serves all cases, so the reasons of the case before have to go first.
		Section->DirtyReasons.Reset();
		if (Case.Reason)
		{
			Section->DirtyReasons.Add(Case.Reason);
		}
		// The section holds ticks and not seconds, so the length is worked out with the editor's
		// help and passed in.
		EXPECT_EQ(ZizevaTrackEditor::SectionStatus(*Section, ZizevaTrackEditor::SpanSeconds(*Section, *Editor)), Case.Expected);
	}
}

TEST_F(FSectionTest, TimeStatusAndReasonTexts)
{
	// Two decimals at most, rounded, with trailing zeros dropped and no thousands separator.
	EXPECT_EQ(Str(ZizevaTrackEditor::SecondsText(1.375)), "1.38 s");
	EXPECT_EQ(Str(ZizevaTrackEditor::SecondsText(4.0)), "4 s");
	EXPECT_EQ(Str(ZizevaTrackEditor::SecondsText(1234.5)), "1234.5 s");

	EXPECT_EQ(Str(ZizevaTrackEditor::SpanStatusText(TEXT("ok"))), "");
	EXPECT_EQ(Str(ZizevaTrackEditor::SpanStatusText(TEXT(""))), "");
	EXPECT_EQ(Str(ZizevaTrackEditor::SpanStatusText(TEXT("invalid_span"))), "The marker span is not a valid clip length.");
	EXPECT_EQ(Str(ZizevaTrackEditor::SpanStatusText(TEXT("Missing_End"))), "The marker has no end.");
	// A status the editor has no text for is shown as it came, so a new value from the server
	// isn't swallowed. Reasons are treated the same way below.
	EXPECT_EQ(Str(ZizevaTrackEditor::SpanStatusText(TEXT("future_status"))), "future_status");

	EXPECT_EQ(Str(ZizevaTrackEditor::DirtyReasonText(TEXT("still_changed"))), "The capture changed after this clip was made");
	EXPECT_EQ(Str(ZizevaTrackEditor::DirtyReasonText(TEXT("RESTYLE_STALE"))), "The refined still came from an older capture");
	EXPECT_EQ(Str(ZizevaTrackEditor::DirtyReasonText(TEXT("previs_changed"))), "The refined clip came from an older previs");
	EXPECT_EQ(Str(ZizevaTrackEditor::DirtyReasonText(TEXT("future_reason"))), "future_reason");

	struct FCase
	{
		TArray<FString> Reasons;
		const TCHAR* Status;
		const char* Expected;
	};
	// The invalid_span reason is left out when the span status already says the same, and kept
	// when the status is ok. Several reasons are joined as sentences behind one "Out of date:".
	const FCase Cases[] = {
		{{}, TEXT("ok"), ""},
		{{TEXT("still_changed"), TEXT("content_changed")}, TEXT("ok"),
			"Out of date: The capture changed after this clip was made. The level changed since the clip was made."},
		{{TEXT("invalid_span")}, TEXT("invalid_span"), ""},
		{{TEXT("invalid_span")}, TEXT("ok"), "Out of date: The marker span is not a valid clip length."},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Str(ZizevaTrackEditor::DirtyReasonsText(Case.Reasons, Case.Status)), Case.Expected);
	}
}

TEST_F(FSectionTest, TitleHeightAndTooltipLines)
{
	UMovieSceneZizevaSection* Named = AddMarker(0, 120000, TEXT("Opening"));
	UMovieSceneZizevaSection* Unnamed = AddMarker(120000, 240000, TEXT(""));
	// This key is the one dragged below: 168000 lies 48000 ticks into a span of 120000, which is x
	// = 160 at a width of 400.
	AddKey(Unnamed, 168000);
	OpenEditor();
	const TSharedPtr<FZizevaSection> Interface = InterfaceOf(Unnamed);
	ASSERT_TRUE(Interface.IsValid());
	EXPECT_EQ(Str(InterfaceOf(Named)->GetSectionTitle()), "Opening");
	EXPECT_EQ(Str(Interface->GetSectionTitle()), "Marker");
	EXPECT_EQ(Interface->GetSectionHeight(UE::Sequencer::FViewDensityInfo()), 42.0f);

	// While a key is dragged the title makes room for the drag's time chip.
	const TSharedRef<SWidget> Widget = FStandInSequencer::GetSectionWidget(Sequencer.ToSharedRef(), Unnamed);
	// The widget needs its size before the mouse events, since it turns pixel positions into
	// frames with it.
	FStandInSlate::LayOut(Widget, FVector2D(400.0, 42.0));
	FStandInSlate::MouseDown(Widget, FVector2D(160.0, 21.0));
	FStandInSlate::MouseMove(Widget, FVector2D(260.0, 21.0));
	EXPECT_EQ(Str(Interface->GetSectionTitle()), "");
	// Escape gives up the drag, after which the title returns.
	FStandInSlate::PressKey(EKeys::Escape, Widget);
	EXPECT_EQ(Str(Interface->GetSectionTitle()), "Marker");

	// Of the two cuts just 200000 lies inside 120000 to 240000, so the cut line appears in the
	// tooltip once.
	Track->SetShotEdges({60000, 200000});
	Unnamed->bOrphaned = true;
	Unnamed->SpanStatus = TEXT("invalid_span");
	Unnamed->DirtyReasons = {TEXT("invalid_span"), TEXT("still_changed")};
	// The lines come in a fixed order: length, cut, orphaned scene, span status, reasons, hint.
	// The invalid_span reason is not repeated, because the status line above it already says so.
	EXPECT_EQ(Str(Interface->GetSectionToolTip()),
		"5 s\nCrosses a camera cut. Animate morphs across it; Render clip keeps it.\nThe scene no longer exists in Zizeva. Use Recreate scene.\n"
		"The marker span is not a valid clip length.\nOut of date: The capture changed after this clip was made.\n"
		"Drag an edge to change the length. Right-click for actions.");
	// A cut on the marker frame or the span end does not cross.
	Track->SetShotEdges({120000, 240000});
	// With the orphan flag, status and reasons cleared, any further line in the tooltip could only
	// come from the cuts.
	Unnamed->bOrphaned = false;
	Unnamed->SpanStatus.Empty();
	Unnamed->DirtyReasons.Empty();
	EXPECT_EQ(Str(Interface->GetSectionToolTip()), "5 s\nDrag an edge to change the length. Right-click for actions.");
}

TEST_F(FSectionTest, StoryboardStillIsPaintedFromTheLocalStoreAndItsBrushReused)
{
	UMovieSceneZizevaSection* Section = AddMarker(0, 120000);
	OpenEditor();
	Link(EZizevaSyncTarget::Storyboard);
	EXPECT_EQ(WithBrush(Paint(Section), TEXT("Texture2D")).Num(), 0);

	// The local still is stored under the marker id in hyphenated form, the same key the section
	// looks it up by.
	Services->SceneMirror->StoreLocalThumbnail(Section->MarkerId.ToString(EGuidFormats::DigitsWithHyphens), Png(32, 18));
	const TArray<FSlateDrawElement> First = Paint(Section);
	const TArray<FSlateDrawElement> Pictures = First.FilterByPredicate([](const FSlateDrawElement& Element) { return Element.GetBrushResourceObject() != nullptr; });
	ASSERT_EQ(Pictures.Num(), 1);
	EXPECT_EQ(Pictures[0].GetPosition(), FVector2D(1.0, 1.0));
	// The picture fills the 42 px height less 1 px at the top and bottom, so 40 px, and keeps its
	// shape: 40 * 32 / 18 is about 71.1 px wide.
	EXPECT_NEAR(Pictures[0].GetSize().X, 40.0 * 32.0 / 18.0, 1e-3);
	EXPECT_NEAR(Pictures[0].GetSize().Y, 40.0, 1e-3);
	const FSlateBrush* Brush = Pictures[0].GetBrush();
	const TArray<FSlateDrawElement> Second = Paint(Section);
	const FSlateDrawElement* Again = Second.FindByPredicate([](const FSlateDrawElement& Element) { return Element.GetBrushResourceObject() != nullptr; });
	ASSERT_NE(Again, nullptr);
	// The same brush address in both paints shows that the brush is kept and not made anew for
	// each one.
	EXPECT_EQ(Again->GetBrush(), Brush);
	// The shade and the fade follow the picture.
	const int32 Gradients = First.FilterByPredicate([](const FSlateDrawElement& Element) { return Element.GetElementType() == FSlateDrawElement::EElementType::ET_Gradient; }).Num();
	EXPECT_EQ(Gradients, 2);
}

TEST_F(FSectionTest, VoiceoverBarStatusStripChipsAndLock)
{
	UMovieSceneZizevaSection* Section = AddMarker(0, 120000);
	OpenEditor();
	struct FCase
	{
		const char* Name;
		double Voiceover;
		EZizevaPaletteColor Bar;
		double BarWidth;
	};
	// At 80 px a second 4 s of voiceover takes 320 px. 6 s takes 480 px, more than the 400 px
	// section, so the bar is not cut to the span and changes colour instead.
	const FCase Cases[] = {
		{"inside the span", 4.0, EZizevaPaletteColor::Voiceover, 320.0},
		{"past the span end", 6.0, EZizevaPaletteColor::VoiceoverOverflow, 480.0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		GiveVoiceover(Section, Case.Voiceover);
		// The position picks the bar out among elements with this brush: its top edge is at 35, 7
		// px above the bottom.
		const TArray<FSlateDrawElement> Bars = WithBrush(Paint(Section), TEXT("Sequencer.Section.Background_Collapsed")).FilterByPredicate(
			[](const FSlateDrawElement& Element) { return Element.GetPosition().Y == 42.0 - 7.0; });
		ASSERT_EQ(Bars.Num(), 1);
		EXPECT_TRUE(Bars[0].GetTint().Equals(Palette(Case.Bar)));
		EXPECT_NEAR(Bars[0].GetSize().X, Case.BarWidth, 1e-3);
	}

	// A quiet synced strip, then a held one: 2 px in the pending colour with its chip.
	auto Strip = [&]()
	{
		const TArray<FSlateDrawElement> Elements = WithBrush(Paint(Section), TEXT("WhiteBrush")).FilterByPredicate(
			[](const FSlateDrawElement& Element) { return Element.GetSize().X == 400.0 && Element.GetPosition().Y >= 38.0; });
		// If there isn't exactly one strip a default element comes back, so the size and tint
		// checks fail in place of an index out of range.
		return Elements.Num() == 1 ? Elements[0] : FSlateDrawElement();
	};
	EXPECT_EQ(Strip().GetSize().Y, 1.0);
	EXPECT_TRUE(Strip().GetTint().Equals(WithAlpha(Palette(EZizevaPaletteColor::Synced), 0.5f)));
	EXPECT_EQ(Texts(Paint(Section)), TArray<FString>({TEXT("5 s")}));
	// The hold is put straight into the sync service's set. The section itself isn't touched, so
	// the painting has to ask the service.
	FZizevaSyncServiceTestAccess::Held(*Services->Sync).Add(Section->MarkerId);
	EXPECT_EQ(Strip().GetSize().Y, 2.0);
	EXPECT_TRUE(Strip().GetTint().Equals(Palette(EZizevaPaletteColor::Pending)));
	EXPECT_EQ(Texts(Paint(Section)), TArray<FString>({TEXT("5 s"), TEXT("Changed \u00B7 Recapture to send")}));

	// A refined marker shows the lock where there is room; a narrow section leaves chips and lock out.
	Link(EZizevaSyncTarget::Scenes);
	// The refined flag reaches the link record by way of the server's link state, where the scene
	// is tied to the marker through its binding.
	FZizevaUnrealV1GetLinkStateResponse State;
	FZizevaProjectsV1Scene& Scene = State.Scenes.AddDefaulted_GetRef();
	Scene.Id = TEXT("scene_vo");
	Scene.Refined = true;
	Scene.bHasBinding = true;
	Scene.Binding.MarkerId = Section->MarkerId.ToString(EGuidFormats::DigitsWithHyphens);
	Services->Link->ReconcileFromLinkState(State);
	// Checked first, so that a missing lock below points to the painting and not to the link
	// record.
	ASSERT_TRUE(Services->Link->IsRefined(Section->MarkerId));
	EXPECT_EQ(WithBrush(Paint(Section), TEXT("Icons.Lock")).Num(), 1);
	// 60 px is too narrow for the lock and the chips, so the length text goes as well.
	EXPECT_EQ(WithBrush(Paint(Section, FVector2D(60.0, 42.0)), TEXT("Icons.Lock")).Num(), 0);
	EXPECT_EQ(Texts(Paint(Section, FVector2D(60.0, 42.0))).Num(), 0);
}

TEST_F(FSectionTest, CutLinesOnlyStrictlyInsideTheSpan)
{
	// The span is 96000 ticks over 400 px, or 240 ticks a pixel.
	UMovieSceneZizevaSection* Section = AddMarker(24000, 120000);
	OpenEditor();
	Track->SetShotEdges({0, 24000, 48000, 96000, 120000, 200000});
	const TArray<FSlateDrawElement> Lines = WithTint(Paint(Section), Palette(EZizevaPaletteColor::FrameMark));
	ASSERT_EQ(Lines.Num(), 2);
	// The cut at 48000 is 24000 ticks into the span, so at 100 px, and the line starts half a
	// pixel before it. The cut at 96000 lands at 300 px in the same way. Cuts on 24000 and 120000,
	// the span's own ends, draw nothing.
	EXPECT_NEAR(Lines[0].GetPosition().X, 99.5, 1e-3);
	EXPECT_NEAR(Lines[1].GetPosition().X, 299.5, 1e-3);
}

TEST_F(FSectionTest, KeysDrawWholeTheStillLargerAndTheDraggedKeyAtItsLandingFrame)
{
	UMovieSceneZizevaSection* Section = AddMarker(24000, 120000);
	AddKey(Section, 48000);
	OpenEditor();
	const TArray<FSlateDrawElement> Stills = WithTint(StillBrushes(Paint(Section)), Palette(EZizevaPaletteColor::StillKeyFill));
	ASSERT_EQ(Stills.Num(), 1);
	// Centred on the marker frame the 14 px glyph would start at -7, so it is pushed inside to 0.
	// The height centres it: (42 - 14) / 2 = 14.
	EXPECT_EQ(Stills[0].GetPosition(), FVector2D(0.0, 14.0));
	EXPECT_EQ(Stills[0].GetSize(), FVector2D(14.0, 14.0));
	const TArray<FSlateDrawElement> Keys = WithTint(WithBrush(Paint(Section), TEXT("Sequencer.KeyDiamond")), Palette(EZizevaPaletteColor::KeyFill));
	ASSERT_EQ(Keys.Num(), 1);
	// 48000 is at 100 px, so a 10 px diamond centred there starts at 95.
	EXPECT_EQ(Keys[0].GetPosition(), FVector2D(95.0, 16.0));
	EXPECT_EQ(Keys[0].GetSize(), FVector2D(10.0, 10.0));

	// The still moved onto the last display frame is still drawn whole.
	Section->MoveKey(Section->FindStillKey()->Id, FFrameNumber(119000));
	const TArray<FSlateDrawElement> AtEnd = WithTint(StillBrushes(Paint(Section)), Palette(EZizevaPaletteColor::StillKeyFill));
	ASSERT_EQ(AtEnd.Num(), 1);
	// Frame 119000 is at about 395.8 px, so a centred glyph would end near 402.8; it is moved back
	// to end at 400.
	EXPECT_EQ(AtEnd[0].GetPosition().X + AtEnd[0].GetSize().X, 400.0);

	// A dragged key is drawn in the accent colour at its landing frame with its time chip.
	const TSharedRef<SWidget> Widget = FStandInSequencer::GetSectionWidget(Sequencer.ToSharedRef(), Section);
	FStandInSlate::LayOut(Widget, FVector2D(400.0, 42.0));
	// Grabs the key at 48000, which is drawn around x = 100.
	FStandInSlate::MouseDown(Widget, FVector2D(100.0, 21.0));
	FStandInSlate::MouseMove(Widget, FVector2D(205.0, 21.0));
	const TArray<FSlateDrawElement> Elements = Paint(Section);
	const TArray<FSlateDrawElement> Dragged = WithTint(WithBrush(Elements, TEXT("Sequencer.KeyDiamond")), Palette(EZizevaPaletteColor::Accent));
	ASSERT_EQ(Dragged.Num(), 1);
	// 205 px is 49200 ticks into the span, which snaps to the display frame at 49000 (1000 ticks a
	// frame). The diamond is drawn there, 5 px to the left for half its width, and the chip shows
	// 49000 / 24000 = 2.04 s from the marker's start.
	EXPECT_NEAR(Dragged[0].GetPosition().X, 49000.0 * 400.0 / 96000.0 - 5.0, 1e-3);
	// No key is left in the normal colour, so the dragged one isn't also drawn at its old place.
	EXPECT_EQ(WithTint(WithBrush(Elements, TEXT("Sequencer.KeyDiamond")), Palette(EZizevaPaletteColor::KeyFill)).Num(), 0);
	EXPECT_TRUE(Texts(Elements).Contains(TEXT("2.04 s")));
	// The drag is drawn but not yet written to the section. Index 0 is this key because the still
	// was moved behind it to 119000 and the keys are kept in frame order.
	EXPECT_EQ(Section->Keys[0].Frame.Value, 48000);
}

TEST_F(FSectionTest, CaptureOutlineWhileThisMarkerIsCaptured)
{
	UMovieSceneZizevaSection* Section = AddMarker(0, 120000);
	UMovieSceneZizevaSection* Other = AddMarker(120000, 240000);
	OpenEditor();
	auto Outline = [&](UMovieSceneZizevaSection* Painted)
	{
		return WithTint(WithBrush(Paint(Painted), TEXT("WhiteBrush")), Palette(EZizevaPaletteColor::Accent)).Num();
	};
	EXPECT_EQ(Outline(Section), 0);
	FZizevaSyncServiceTestAccess::SetRunning(*Services->Sync, true);
	FZizevaSyncServiceTestAccess::MutableProgress(*Services->Sync).Phase = TEXT("Capturing");
	// The id is given in lower case and the phase with a capital letter, so both have to be
	// compared without regard to case.
	FZizevaSyncServiceTestAccess::MutableProgress(*Services->Sync).Item = Section->MarkerId.ToString(EGuidFormats::DigitsWithHyphens).ToLower();
	// The outline is four separate boxes, one for each side.
	EXPECT_EQ(Outline(Section), 4);
	EXPECT_EQ(Outline(Other), 0);
	FZizevaSyncServiceTestAccess::MutableProgress(*Services->Sync).Phase = TEXT("uploading");
	EXPECT_EQ(Outline(Section), 0);
	// The flag was set by hand and there is no real run that would clear it.
	FZizevaSyncServiceTestAccess::SetRunning(*Services->Sync, false);
}

TEST_F(FSectionTest, ScenesLinkPaintsTheMirroredThumbnailFoundThroughTheLinkRecord)
{
	UMovieSceneZizevaSection* Section = AddMarker(0, 120000);
	OpenEditor();
	Link(EZizevaSyncTarget::Scenes);
	FZizevaUnrealV1GetLinkStateResponse State;
	FZizevaProjectsV1Scene& Bound = State.Scenes.AddDefaulted_GetRef();
	Bound.Id = TEXT("scene_thumb");
	Bound.bHasBinding = true;
	Bound.Binding.MarkerId = Section->MarkerId.ToString(EGuidFormats::DigitsWithHyphens);
	Services->Link->ReconcileFromLinkState(State);
	// The section knows no scene id, so the picture can only be found through the binding in the
	// link record.
	ASSERT_TRUE(Section->SceneId.IsEmpty());

	// The mirrored scene's picture, already in the mirror's cache under its address.
	FZizevaProjectsV1Scene Scene;
	Scene.Id = TEXT("scene_thumb");
	Scene.bHasResource = true;
	Scene.Resource.ThumbnailSmallUrl = TEXT("cached://scene_thumb/small.png");
	Services->SceneMirror->ApplyScene(Scene);
	// The store takes a picture's address as a key just as it takes a marker id, so the mirror
	// finds the picture at hand and needs no download.
	Services->SceneMirror->StoreLocalThumbnail(Scene.Resource.ThumbnailSmallUrl, Png(16, 16));
	const TArray<FSlateDrawElement> Pictures = Paint(Section).FilterByPredicate([](const FSlateDrawElement& Element) { return Element.GetBrushResourceObject() != nullptr; });
	ASSERT_EQ(Pictures.Num(), 1);
	// The brush uses the mirror's own texture, not a copy of it.
	EXPECT_EQ(Pictures[0].GetBrushResourceObject(), static_cast<UObject*>(Services->SceneMirror->GetThumbnail(TEXT("scene_thumb"))));
	EXPECT_NEAR(Pictures[0].GetSize().X, 40.0, 1e-3);

	// The same marker on a storyboard link shows no scene picture (its local still is missing).
	Services->Link->SetSyncTarget(EZizevaSyncTarget::Storyboard);
	// The target alone decides where the picture comes from: the mirrored scene is still there,
	// but a storyboard link looks under the marker id, where nothing was stored.
	EXPECT_EQ(Paint(Section).FilterByPredicate([](const FSlateDrawElement& Element) { return Element.GetBrushResourceObject() != nullptr; }).Num(), 0);
}
