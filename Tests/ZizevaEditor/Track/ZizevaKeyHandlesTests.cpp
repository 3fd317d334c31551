// The key handles over a marker section: geometry, hit test, landing frames, the left-button drag, the
// right-button menu, the keyboard, read-only sections and the tooltip. A widget of 400 x 42 px over the span
// [24000, 120000) at 24000 ticks a second and 24 fps.
#include "Track/ZizevaTrackEditorTestSupport.h"

#include "Track/SZizevaKeyHandles.h"
#include "StandIn/StandInMenus.h"

using namespace ZizevaMarkerTest;
using namespace ZizevaTrackEditorTest;

namespace
{
	// This repeats the size that MakeMarker lays the widget out at, because the static HitTestKey
	// is given a size instead of reading one from a widget. The two must stay equal, or the hit
	// points and the mouse points stop meaning the same place.
	const FVector2f Size(400.0f, 42.0f);

	class FKeyHandlesTest : public FTrackEditorFixture
	{
	protected:
		/** The marker with its still at 24000 and keys at 48000 and 96000 (when asked), and its widget laid out. */
		void MakeMarker(bool bWithKeys = true)
		{
			// The span is 96000 ticks over 400 px, so one pixel is 240 ticks and one display frame
			// of 1000 ticks is a little over 4 px. The pixel positions in the tests below follow
			// from this.
			Section = AddMarker(24000, 120000);
			if (bWithKeys)
			{
				AddKey(Section, 48000, &KeyA);
				AddKey(Section, 96000, &KeyB);
			}
			OpenEditor();
			// The widget is asked for after the keys are added and the editor is open, and it gets
			// its geometry before a test sends it any mouse event.
			Widget = FStandInSequencer::GetSectionWidget(Sequencer.ToSharedRef(), Section);
			FStandInSlate::LayOut(Widget.ToSharedRef(), FVector2D(400.0, 42.0));
			// The cast is unchecked, so it relies on the section widget really being an
			// SZizevaKeyHandles. Widget and Handles share one object: events go in through the
			// first, state is read through the second.
			Handles = StaticCastSharedPtr<SZizevaKeyHandles>(Widget);
		}

		// Neither helper checks for null, so the section must exist and the id must belong to a
		// key it still holds.
		FGuid StillId() const { return Section->FindStillKey()->Id; }
		int32 FrameOf(const FGuid& Id) const { return Section->FindKey(Id)->Frame.Value; }

		// The button stays down afterwards. The caller ends the gesture itself with a release,
		// Escape or a loss of capture.
		void Drag(const FVector2D& From, const FVector2D& To)
		{
			FStandInSlate::MouseDown(Widget.ToSharedRef(), From);
			FStandInSlate::MouseMove(Widget.ToSharedRef(), To);
		}

		UMovieSceneZizevaSection* Section = nullptr;
		FGuid KeyA;
		FGuid KeyB;
		TSharedPtr<SWidget> Widget;
		TSharedPtr<SZizevaKeyHandles> Handles;
	};
}

TEST(FKeyHandlesGeometryTest, CentresSizesAndFrames)
{
	// Frame 24000 lies at x 0, but the centre is held half a handle inside the widget: 14 / 2 = 7
	// on the left and 400 - 7 = 393 on the right. Frame 48000 is a quarter of the way, (48000 -
	// 24000) / 96000 * 400 = 100, and needs no clamping.
	EXPECT_FLOAT_EQ(SZizevaKeyHandles::GetKeyCentreX(24000, 120000, 400.0f, 24000, 14.0f), 7.0f);
	EXPECT_FLOAT_EQ(SZizevaKeyHandles::GetKeyCentreX(24000, 120000, 400.0f, 120000, 14.0f), 393.0f);
	EXPECT_FLOAT_EQ(SZizevaKeyHandles::GetKeyCentreX(24000, 120000, 400.0f, 48000, 10.0f), 100.0f);
	// An empty span would divide by zero, so the centre falls back to the left edge plus half the
	// handle, 10 / 2 = 5.
	EXPECT_FLOAT_EQ(SZizevaKeyHandles::GetKeyCentreX(24000, 24000, 400.0f, 48000, 10.0f), 5.0f);
	EXPECT_FLOAT_EQ(SZizevaKeyHandles::FrameToLocalX(24000, 120000, 400.0f, 48000), 100.0f);
	EXPECT_EQ(SZizevaKeyHandles::LocalXToFrame(24000, 120000, 400.0f, 100.0f), 48000);
	// With no width there is no scale to invert, and the span start is the answer.
	EXPECT_EQ(SZizevaKeyHandles::LocalXToFrame(24000, 120000, 0.0f, 100.0f), 24000);
	FZizevaSectionKey Still;
	Still.bCover = true;
	EXPECT_EQ(SZizevaKeyHandles::GetKeySize(Still), 14.0f);
	EXPECT_EQ(SZizevaKeyHandles::GetKeySize(FZizevaSectionKey()), 10.0f);
}

TEST_F(FKeyHandlesTest, HitsAndMisses)
{
	MakeMarker();
	struct FCase
	{
		FVector2f Point;
		FGuid Expected;
	};
	// Handles sit at mid height, y 21. The still's centre is 7, so x 3 is inside its 14 px. KeyB's
	// centre is (96000 - 24000) / 240 = 300, so (305, 26) lies 5 px off on both axes and the
	// corner of the 10 px handle still counts as a hit. Points at y 2 share a handle's x but are
	// too high.
	const FCase Cases[] = {
		{FVector2f(3.0f, 21.0f), StillId()},
		{FVector2f(100.0f, 21.0f), KeyA},
		{FVector2f(305.0f, 26.0f), KeyB},
		{FVector2f(3.0f, 2.0f), FGuid()},
		{FVector2f(200.0f, 21.0f), FGuid()},
		{FVector2f(100.0f, 2.0f), FGuid()},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(testing::Message() << Case.Point.X << "," << Case.Point.Y);
		// A miss is reported as an invalid id, which is what a default FGuid is.
		EXPECT_EQ(SZizevaKeyHandles::HitTestKey(Section, Case.Point, Size), Case.Expected);
	}
	// A miss is left to Sequencer; a hit is taken.
	EXPECT_FALSE(FStandInSlate::MouseDown(Widget.ToSharedRef(), FVector2D(3.0, 2.0)).IsEventHandled());
	EXPECT_EQ(FStandInSlate::QueryCursor(Widget.ToSharedRef(), FVector2D(100.0, 21.0)), EMouseCursor::GrabHand);
}

TEST_F(FKeyHandlesTest, LandingFramesOfADrag)
{
	MakeMarker();
	struct FCase
	{
		const char* Name;
		bool bKeyA;
		float X;
		int32 Expected;
	};
	// At 240 ticks a pixel, x 205 is 24000 + 49200 = 73200 and snaps to 73000. The end is
	// exclusive, so 119000 is the last landing frame. x 100.5 is 48120, whose frame 48000 KeyA
	// holds; 49000 is 880 ticks away and 47000 is 1120, so the later one wins. At x 300 the
	// pointer is exactly on 96000, and the tie goes to the earlier 95000.
	const FCase Cases[] = {
		{"x 205", true, 205.0f, 73000},
		{"onto the other key", true, 300.0f, 95000},
		{"past the end", true, 1000.0f, 119000},
		{"before the start, the still there", true, -50.0f, 25000},
		{"the taken frame's neighbour", false, 100.5f, 49000},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		int32 Frame = 0;
		// This only computes a landing and moves nothing, so each case starts from the same keys.
		// The last case depends on KeyA still holding 48000.
		EXPECT_TRUE(SZizevaKeyHandles::ResolveDragFrame(Section, Case.bKeyA ? KeyA : KeyB, Case.X, 400.0f, Frame));
		EXPECT_EQ(Frame, Case.Expected);
	}
	int32 Frame = 0;
	// An id that no key holds has nothing to drag, and the call answers false.
	EXPECT_FALSE(SZizevaKeyHandles::ResolveDragFrame(Section, FGuid::NewGuid(), 100.0f, 400.0f, Frame));
}

TEST_F(FKeyHandlesTest, TheStillAndAKeyDraggedBeforeTheStart)
{
	Section = AddMarker(24000, 120000);
	AddKey(Section, 48000, &KeyA);
	OpenEditor();
	int32 Frame = 0;
	// A key's own frame does not count as taken, so the still dragged left of the span stays on
	// 24000. KeyA dragged to the same place finds it occupied and gets 25000.
	ASSERT_TRUE(SZizevaKeyHandles::ResolveDragFrame(Section, Section->FindStillKey()->Id, -50.0f, 400.0f, Frame));
	EXPECT_EQ(Frame, 24000);
	ASSERT_TRUE(SZizevaKeyHandles::ResolveDragFrame(Section, KeyA, -50.0f, 400.0f, Frame));
	EXPECT_EQ(Frame, 25000);
	// Once the still has left 24000 that frame is free, and the same drag of KeyA lands on it.
	Section->MoveKey(Section->FindStillKey()->Id, FFrameNumber(72000));
	ASSERT_TRUE(SZizevaKeyHandles::ResolveDragFrame(Section, KeyA, -50.0f, 400.0f, Frame));
	EXPECT_EQ(Frame, 24000);
}

TEST_F(FKeyHandlesTest, ADragMovesTheKeyOnReleaseInOneUndoStep)
{
	MakeMarker();
	Drag(FVector2D(100.0, 21.0), FVector2D(205.0, 21.0));
	// While the button is down the section is untouched. Only the displayed frame follows the
	// pointer, so a cancelled drag has nothing to roll back.
	EXPECT_EQ(FrameOf(KeyA), 48000);
	EXPECT_EQ(Handles->GetDisplayedFrame(*Section->FindKey(KeyA)), 73000);
	EXPECT_EQ(FStandInSlate::QueryCursor(Widget.ToSharedRef(), FVector2D(205.0, 21.0)), EMouseCursor::GrabHandClosed);
	EXPECT_TRUE(FStandInSlate::MouseUp(Widget.ToSharedRef(), FVector2D(205.0, 21.0)).IsEventHandled());
	EXPECT_EQ(FrameOf(KeyA), 73000);
	// The whole gesture is a single edit made on release, however many moves came before it.
	EXPECT_EQ(UndoSteps(), 1);
	EXPECT_TRUE(Dirty().Contains(Section->MarkerId));
	EXPECT_EQ(Handles->GetSelectedKey(), KeyA);
	EXPECT_FALSE(Handles->GetDraggedKey().IsValid());
}

TEST_F(FKeyHandlesTest, APressWithoutAFivePixelMoveOnlySelects)
{
	MakeMarker();
	// The pointer travels 3 px on each axis, about 4.2 px in all, which is under the five pixels
	// that turn a press into a drag.
	Drag(FVector2D(100.0, 21.0), FVector2D(103.0, 24.0));
	FStandInSlate::MouseUp(Widget.ToSharedRef(), FVector2D(103.0, 24.0));
	EXPECT_EQ(FrameOf(KeyA), 48000);
	EXPECT_EQ(UndoSteps(), 0);
	EXPECT_EQ(Handles->GetSelectedKey(), KeyA);
	// A left press on empty space clears the selection and stays Sequencer's.
	EXPECT_FALSE(FStandInSlate::MouseDown(Widget.ToSharedRef(), FVector2D(200.0, 21.0)).IsEventHandled());
	EXPECT_FALSE(Handles->GetSelectedKey().IsValid());
}

TEST_F(FKeyHandlesTest, EscapeCancelsTheDragAndCaptureLossEndsIt)
{
	MakeMarker();
	Drag(FVector2D(100.0, 21.0), FVector2D(205.0, 21.0));
	// Escape is handled during a drag, and it drops the selection together with the drag. The
	// release that follows must find no drag to commit.
	EXPECT_TRUE(FStandInSlate::PressKey(EKeys::Escape, Widget));
	FStandInSlate::MouseUp(Widget.ToSharedRef(), FVector2D(205.0, 21.0));
	EXPECT_EQ(FrameOf(KeyA), 48000);
	EXPECT_FALSE(Handles->GetSelectedKey().IsValid());
	EXPECT_EQ(UndoSteps(), 0);

	// The second drag starts on the same key at the same place, which also shows that the
	// cancelled one left no state behind.
	Drag(FVector2D(100.0, 21.0), FVector2D(205.0, 21.0));
	FStandInSlate::LoseMouseCapture();
	// A release can still arrive after capture is gone. It must not commit the landing frame of
	// the drag that has ended.
	FStandInSlate::MouseUp(Widget.ToSharedRef(), FVector2D(205.0, 21.0));
	EXPECT_EQ(FrameOf(KeyA), 48000);
	// The key press is evaluated first. The check holds when Escape goes unhandled, or when it is
	// handled and leaves no key selected.
	EXPECT_FALSE(FStandInSlate::PressKey(EKeys::Escape, Widget) && Handles->GetSelectedKey().IsValid());
}

TEST_F(FKeyHandlesTest, TheRightButtonOpensTheKeyMenuOnlyOverThePressedKey)
{
	MakeMarker();
	FStandInSlate::MouseDown(Widget.ToSharedRef(), FVector2D(100.0, 21.0), EKeys::RightMouseButton);
	EXPECT_EQ(Handles->GetSelectedKey(), KeyA);
	// The right press selects KeyA, but the release is over KeyB at x 300. Press and release must
	// be on the same key for a menu to open.
	FStandInSlate::MouseUp(Widget.ToSharedRef(), FVector2D(300.0, 21.0), EKeys::RightMouseButton);
	EXPECT_EQ(FStandInSlate::GetPushedMenus().Num(), 0);

	FStandInSlate::MouseDown(Widget.ToSharedRef(), FVector2D(300.0, 21.0), EKeys::RightMouseButton);
	// A release 1 px away is still over KeyB, so it counts as the same key.
	FStandInSlate::MouseUp(Widget.ToSharedRef(), FVector2D(301.0, 21.0), EKeys::RightMouseButton);
	const TArray<TSharedRef<IMenu>> Menus = FStandInSlate::GetPushedMenus();
	ASSERT_EQ(Menus.Num(), 1);
	const FStandInMenuPush Push = FStandInSlate::GetMenuPush(Menus[0]);
	EXPECT_EQ(Push.ParentWidget.Pin(), Widget);
	EXPECT_EQ(Push.Transition, FPopupTransitionEffect::ContextMenu);
	// The menu opens at the release point, x 301, and not at the press point, x 300.
	EXPECT_EQ(Push.SummonLocation, FVector2D(301.0, 21.0));
	EXPECT_FALSE(Push.bOwnerPathValid);
	EXPECT_TRUE(FStandInMenus::Describe(Push.Content.ToSharedRef()).Contains(TEXT("Set as still")));
}

TEST_F(FKeyHandlesTest, DeleteRemovesTheSelectedKeyAndTheOnlyKeyStays)
{
	MakeMarker();
	FStandInSlate::MouseDown(Widget.ToSharedRef(), FVector2D(100.0, 21.0));
	FStandInSlate::MouseUp(Widget.ToSharedRef(), FVector2D(100.0, 21.0));
	EXPECT_TRUE(FStandInSlate::PressKey(EKeys::Delete, Widget));
	EXPECT_EQ(Section->FindKey(KeyA), nullptr);
	EXPECT_FALSE(Handles->GetSelectedKey().IsValid());
	// The deletion cleared the selection, so the next key press has no target and is left
	// unhandled.
	EXPECT_FALSE(FStandInSlate::PressKey(EKeys::BackSpace, Widget));
}

TEST_F(FKeyHandlesTest, DeleteOnTheOnlyKeyWarnsAndKeepsTheSelection)
{
	MakeMarker(false);
	// The lone still is centred at x 7 and is 14 px wide, so x 3 selects it.
	FStandInSlate::MouseDown(Widget.ToSharedRef(), FVector2D(3.0, 21.0));
	FStandInSlate::MouseUp(Widget.ToSharedRef(), FVector2D(3.0, 21.0));
	// The press is handled even though the removal is refused. The user gets a toast, and both the
	// key and its selection stay.
	EXPECT_TRUE(FStandInSlate::PressKey(EKeys::Delete, Widget));
	EXPECT_EQ(ToastTexts(), TArray<FString>({TEXT("A marker keeps one key, its still.")}));
	EXPECT_EQ(Handles->GetSelectedKey(), StillId());
	EXPECT_EQ(Section->Keys.Num(), 1);
}

TEST_F(FKeyHandlesTest, AReadOnlySectionTakesNoPressAndOffersNoGrab)
{
	MakeMarker();
	// The lock is set after the widget was built and laid out, so the widget has to look at the
	// section's state on each event rather than remember it from construction.
	Section->SetIsLocked(true);
	EXPECT_FALSE(FStandInSlate::MouseDown(Widget.ToSharedRef(), FVector2D(100.0, 21.0)).IsEventHandled());
	EXPECT_FALSE(Handles->GetSelectedKey().IsValid());
	FStandInSlate::MouseMove(Widget.ToSharedRef(), FVector2D(100.0, 21.0));
	EXPECT_FALSE(Handles->GetHoveredKey().IsValid());
	EXPECT_NE(FStandInSlate::QueryCursor(Widget.ToSharedRef(), FVector2D(100.0, 21.0)), EMouseCursor::GrabHand);
}

TEST_F(FKeyHandlesTest, TheTooltipNamesTheHoveredKey)
{
	MakeMarker();
	EXPECT_EQ(Str(Handles->GetKeyToolTipText()), "");
	FStandInSlate::MouseMove(Widget.ToSharedRef(), FVector2D(100.0, 21.0));
	// Time and frame count from the marker's start: (48000 - 24000) / 24000 = 1 s, and 24000 /
	// 1000 = 24 frames. The still is key 1, which makes KeyA key 2.
	EXPECT_EQ(Str(Handles->GetKeyToolTipText()),
		"Key 2 \u00B7 1 s \u00B7 frame 24\nDrag to move the key. It snaps to the nearest free frame inside the span. Click to select it and press Delete to remove it. "
		"Right-click for key actions.");
	FStandInSlate::MouseLeave(Widget.ToSharedRef());
	EXPECT_EQ(Str(Handles->GetKeyToolTipText()), "");
}
