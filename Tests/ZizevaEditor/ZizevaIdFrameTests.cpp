// The id frame widget: frames into a transient texture (a new one per size, region updates for the same size),
// zoom and centre rules, hover, click versus rubber band, Alt-click, panning, the right-click menu, the wheel,
// F, leaving, cursors and the hover label.
#include "Engine/Texture2D.h"
#include "Framework/Application/SlateApplication.h"
#include "Rendering/DrawElements.h"
#include "SZizevaIdFrame.h"
#include "StandIn/StandInRenderTargets.h"
#include "StandIn/StandInSlate.h"
#include "StandIn/StandInStringPrinters.h"
#include "Widgets/Text/STextBlock.h"

#include <gtest/gtest.h>

namespace
{
	TArray<FColor> Pixels(FIntPoint Size, FColor Color)
	{
		TArray<FColor> Result;
		Result.Init(Color, Size.X * Size.Y);
		return Result;
	}

	/** A 200 x 200 widget that records what it reports; frames of 100 x 50 show at (0, 50)-(200, 150) fitted. */
	class FZizevaIdFrameTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			FStandInSlate::Initialize();
			Frame = SNew(SZizevaIdFrame)
				.HoverText_Lambda([this]() { return FText::FromString(Hover); })
				.OnHoverPixel_Lambda([this](TOptional<FIntPoint> Pixel) { Hovers.Add(Pixel); })
				.OnClickPixel_Lambda([this](TOptional<FIntPoint> Pixel, const FModifierKeysState& Modifiers)
				{
					Clicks.Add(Pixel);
					bClickShift = Modifiers.IsShiftDown();
				})
				.OnAltClickPixel_Lambda([this](TOptional<FIntPoint> Pixel) { AltClicks.Add(Pixel); })
				.OnBoxSelect_Lambda([this](const FIntRect& Box, const FModifierKeysState&, bool bFinal) { Boxes.Add({Box, bFinal}); });
			FStandInSlate::LayOut(Frame.ToSharedRef(), FVector2D(200.0, 200.0));
		}

		void TearDown() override
		{
			FStandInSlate::SetModifierKeys(false, false, false);
			Frame.Reset();
			FStandInSlate::Shutdown();
		}

		TSharedRef<SWidget> Widget() const { return Frame.ToSharedRef(); }

		void ShowFrame(FIntPoint Size = FIntPoint(100, 50), FColor Color = FColor(10, 20, 30, 255)) { Frame->SetFrame(Pixels(Size, Color), Size); }

		FSlateWindowElementList Paint()
		{
			FSlateWindowElementList Elements;
			LastLayer = FStandInSlate::Paint(Widget(), Frame->GetCachedGeometry(), FSlateRect(0.f, 0.f, 1000.f, 1000.f), Elements, 0, true);
			return Elements;
		}

		TSharedPtr<SZizevaIdFrame> Frame;
		FString Hover;
		TArray<TOptional<FIntPoint>> Hovers;
		TArray<TOptional<FIntPoint>> Clicks;
		TArray<TOptional<FIntPoint>> AltClicks;
		TArray<TPair<FIntRect, bool>> Boxes;
		bool bClickShift = false;
		int32 LastLayer = 0;
	};
}

TEST_F(FZizevaIdFrameTest, FramesIntoATexture)
{
	EXPECT_EQ(Frame->ComputeDesiredSize(1.f), FVector2D(480.0, 270.0));
	EXPECT_TRUE(Frame->SupportsKeyboardFocus());
	EXPECT_EQ(Frame->GetClipping(), EWidgetClipping::ClipToBounds);

	ShowFrame(FIntPoint(100, 50), FColor(10, 20, 30, 255));
	UTexture2D* First = Frame->GetTexture();
	ASSERT_NE(First, nullptr);
	EXPECT_EQ(First->GetSizeX(), 100);
	EXPECT_EQ(First->GetPixelFormat(), PF_B8G8R8A8);
	EXPECT_EQ(FStandInRenderTargets::GetResourceUpdateCount(*First), 1);
	EXPECT_EQ(Frame->GetBrush().GetResourceObject(), First);
	EXPECT_EQ(Frame->GetBrush().ImageSize, FVector2D(100.0, 50.0));
	const uint8* Bytes = static_cast<const uint8*>(First->GetPlatformData()->Mips[0].BulkData.LockReadOnly());
	EXPECT_EQ(Bytes[0], 30);
	EXPECT_EQ(Bytes[2], 10);
	First->GetPlatformData()->Mips[0].BulkData.Unlock();

	// The same size: one region update into the same texture; zoom and centre stay.
	Frame->Zoom = 3.f;
	Frame->FocusOnPixelRect(FIntRect(40, 20, 50, 30));
	const FVector2D Centre = Frame->GetCentre();
	ShowFrame(FIntPoint(100, 50), FColor(200, 100, 50, 255));
	EXPECT_EQ(Frame->GetTexture(), First);
	EXPECT_EQ(FStandInRenderTargets::GetRegionUpdateCount(*First), 1);
	Bytes = static_cast<const uint8*>(First->GetPlatformData()->Mips[0].BulkData.LockReadOnly());
	EXPECT_EQ(Bytes[4 * 5000 - 4], 50);
	EXPECT_EQ(Bytes[4 * 5000 - 2], 200);
	First->GetPlatformData()->Mips[0].BulkData.Unlock();
	EXPECT_FLOAT_EQ(Frame->Zoom, 8.f);
	EXPECT_EQ(Frame->GetCentre(), Centre);

	// Another size: a new texture and the fit.
	ShowFrame(FIntPoint(64, 64));
	EXPECT_NE(Frame->GetTexture(), First);
	EXPECT_FLOAT_EQ(Frame->Zoom, 1.f);
	EXPECT_EQ(Frame->GetCentre(), FVector2D(0.5, 0.5));

	// A frame that does not fit its size clears the picture and keeps the view.
	Frame->Zoom = 2.f;
	Frame->SetFrame(Pixels(FIntPoint(10, 10), FColor::Black), FIntPoint(10, 11));
	EXPECT_EQ(Frame->GetTexture(), nullptr);
	EXPECT_EQ(Frame->GetImageSize(), FIntPoint(0, 0));
	EXPECT_EQ(Frame->GetBrush().GetResourceObject(), nullptr);
	EXPECT_FLOAT_EQ(Frame->Zoom, 2.f);
	Frame->SetFrame({}, FIntPoint(0, 0));
	EXPECT_EQ(Frame->GetTexture(), nullptr);
	EXPECT_EQ(Paint().GetUncachedDrawElements().Num(), 0);
	// Without a frame every pixel is unset and the wheel is not taken.
	FStandInSlate::MouseMove(Widget(), FVector2D(100.0, 100.0));
	EXPECT_FALSE(Hovers.Last().IsSet());
	EXPECT_FALSE(FStandInSlate::MouseWheel(Widget(), FVector2D(100.0, 100.0), 1.f).IsEventHandled());
	// The next valid frame resets the view.
	ShowFrame();
	EXPECT_FLOAT_EQ(Frame->Zoom, 1.f);
}

TEST_F(FZizevaIdFrameTest, PaintsThePictureAtTheImageRectangle)
{
	ShowFrame();
	FSlateWindowElementList Elements = Paint();
	ASSERT_EQ(Elements.GetUncachedDrawElements().Num(), 1);
	const FSlateDrawElement& Picture = Elements.GetUncachedDrawElements()[0];
	EXPECT_EQ(Picture.GetPosition(), FVector2D(0.0, 50.0));
	EXPECT_EQ(Picture.GetSize(), FVector2D(200.0, 100.0));
	EXPECT_EQ(Picture.GetBrushResourceObject(), Frame->GetTexture());
	EXPECT_EQ(LastLayer, 0);
}

TEST_F(FZizevaIdFrameTest, FocusOnPixelRect)
{
	ShowFrame();
	Frame->FocusOnPixelRect(FIntRect(40, 20, 50, 30));
	EXPECT_FLOAT_EQ(Frame->Zoom, 8.f);
	EXPECT_NEAR(Frame->GetCentre().X, 0.45, 1e-9);
	EXPECT_NEAR(Frame->GetCentre().Y, 0.5, 1e-9);
	FStandInSlate::MouseMove(Widget(), FVector2D(100.0, 100.0));
	EXPECT_EQ(Hovers.Last(), TOptional<FIntPoint>(FIntPoint(45, 25)));
	Frame->FocusOnPixelRect(FIntRect(10, 10, 11, 11));
	EXPECT_FLOAT_EQ(Frame->Zoom, 16.f);
	Frame->FocusOnPixelRect(FIntRect(0, 0, 10, 10));
	EXPECT_FLOAT_EQ(Frame->Zoom, 8.f);
	EXPECT_NEAR(Frame->GetCentre().X, 0.0625, 1e-9);
	EXPECT_NEAR(Frame->GetCentre().Y, 0.125, 1e-9);
	Frame->FocusOnPixelRect(FIntRect(0, 0, 100, 50));
	EXPECT_FLOAT_EQ(Frame->Zoom, 1.f);
	Frame->FocusOnPixelRect(FIntRect(3, 3, 3, 8));
	EXPECT_FLOAT_EQ(Frame->Zoom, 1.f);
	EXPECT_EQ(Frame->GetCentre(), FVector2D(0.5, 0.5));
	Frame->ClearFrame();
	Frame->FocusOnPixelRect(FIntRect(0, 0, 4, 4));
	EXPECT_FLOAT_EQ(Frame->Zoom, 1.f);
	EXPECT_EQ(Frame->GetCentre(), FVector2D(0.5, 0.5));
}

TEST_F(FZizevaIdFrameTest, WheelZoomKeepsThePixelUnderTheCursor)
{
	ShowFrame();
	// From zoom 2 the image covers the whole widget, so nothing holds it back while it zooms about the cursor.
	Frame->Zoom = 2.f;
	const FVector2D Point(50.0, 90.0);
	FStandInSlate::MouseMove(Widget(), Point);
	const TOptional<FIntPoint> Before = Hovers.Last();
	EXPECT_EQ(Before, TOptional<FIntPoint>(FIntPoint(37, 22)));
	EXPECT_TRUE(FStandInSlate::MouseWheel(Widget(), Point, 1.f).IsEventHandled());
	EXPECT_FLOAT_EQ(Frame->Zoom, 2.5f);
	EXPECT_EQ(Hovers.Last(), Before);
	FStandInSlate::MouseWheel(Widget(), Point, 3.f);
	EXPECT_NEAR(Frame->Zoom, 2.f * 1.25f * 1.25f * 1.25f * 1.25f, 1e-5f);
	EXPECT_EQ(Hovers.Last(), Before);
	FStandInSlate::MouseWheel(Widget(), Point, 40.f);
	EXPECT_FLOAT_EQ(Frame->Zoom, 16.f);
	FStandInSlate::MouseWheel(Widget(), Point, -80.f);
	EXPECT_FLOAT_EQ(Frame->Zoom, 1.f);
	EXPECT_EQ(Frame->GetCentre(), FVector2D(0.5, 0.5));
}

TEST_F(FZizevaIdFrameTest, ClickAltClickAndRubberBand)
{
	ShowFrame();
	// Less than 4 units of travel: a click, with the modifiers.
	FStandInSlate::SetModifierKeys(true, false, false);
	EXPECT_TRUE(FStandInSlate::MouseDown(Widget(), FVector2D(100.0, 100.0)).IsEventHandled());
	EXPECT_EQ(FStandInSlate::GetMouseCaptor(), Frame);
	EXPECT_TRUE(FSlateApplication::Get().GetKeyboardFocusedWidget() == Frame);
	EXPECT_TRUE(FStandInSlate::MouseMove(Widget(), FVector2D(102.0, 102.0)).IsEventHandled());
	EXPECT_TRUE(FStandInSlate::MouseUp(Widget(), FVector2D(102.0, 102.0)).IsEventHandled());
	ASSERT_EQ(Clicks.Num(), 1);
	EXPECT_EQ(Clicks[0], TOptional<FIntPoint>(FIntPoint(51, 26)));
	EXPECT_TRUE(bClickShift);
	EXPECT_TRUE(Boxes.IsEmpty());
	EXPECT_FALSE(FStandInSlate::GetMouseCaptor().IsValid());

	// With Alt the click goes to the Alt handler; a click in the letterbox reports no pixel.
	FStandInSlate::SetModifierKeys(false, false, true);
	FStandInSlate::MouseDown(Widget(), FVector2D(10.0, 20.0));
	FStandInSlate::MouseUp(Widget(), FVector2D(10.0, 20.0));
	ASSERT_EQ(AltClicks.Num(), 1);
	EXPECT_FALSE(AltClicks[0].IsSet());
	EXPECT_EQ(Clicks.Num(), 1);
	FStandInSlate::SetModifierKeys(false, false, false);

	// A longer drag is a rubber band: reported while dragging, then final on release, and no click.
	Hovers.Reset();
	FStandInSlate::MouseDown(Widget(), FVector2D(20.0, 60.0));
	FStandInSlate::MouseMove(Widget(), FVector2D(24.0, 60.0));
	EXPECT_TRUE(Frame->IsRubberBandActive());
	ASSERT_EQ(Hovers.Num(), 1);
	EXPECT_FALSE(Hovers[0].IsSet());
	EXPECT_EQ(FStandInSlate::QueryCursor(Widget(), FVector2D(24.0, 60.0)), EMouseCursor::Crosshairs);
	FStandInSlate::MouseMove(Widget(), FVector2D(60.0, 90.0));
	ASSERT_EQ(Boxes.Num(), 2);
	EXPECT_EQ(Boxes[1].Key, FIntRect(10, 5, 30, 20));
	EXPECT_FALSE(Boxes[1].Value);
	// The band is clamped to the image.
	FStandInSlate::MouseMove(Widget(), FVector2D(250.0, 190.0));
	EXPECT_EQ(Boxes.Last().Key, FIntRect(10, 5, 100, 50));
	FStandInSlate::MouseMove(Widget(), FVector2D(60.5, 90.5));
	EXPECT_EQ(Boxes.Last().Key, FIntRect(10, 5, 31, 21));
	// Leaving while the button is down keeps the hover.
	const int32 HoverCount = Hovers.Num();
	FStandInSlate::MouseLeave(Widget());
	EXPECT_EQ(Hovers.Num(), HoverCount);
	FSlateWindowElementList Elements = Paint();
	EXPECT_EQ(LastLayer, 2);
	EXPECT_EQ(Elements.GetUncachedDrawElements().Last().GetPoints().Num(), 5);
	FStandInSlate::MouseUp(Widget(), FVector2D(60.5, 90.5));
	EXPECT_TRUE(Boxes.Last().Value);
	EXPECT_EQ(Boxes.Last().Key, FIntRect(10, 5, 31, 21));
	EXPECT_EQ(Clicks.Num(), 1);
	EXPECT_FALSE(Frame->IsRubberBandActive());

	// A band over no image gives the empty rectangle.
	Frame->ClearFrame();
	FStandInSlate::MouseDown(Widget(), FVector2D(20.0, 60.0));
	FStandInSlate::MouseMove(Widget(), FVector2D(80.0, 90.0));
	EXPECT_EQ(Boxes.Last().Key, FIntRect());
	FStandInSlate::MouseUp(Widget(), FVector2D(80.0, 90.0));
}

TEST_F(FZizevaIdFrameTest, PanningLeavingAndCursors)
{
	ShowFrame();
	Frame->Zoom = 4.f;
	EXPECT_TRUE(FStandInSlate::MouseDown(Widget(), FVector2D(100.0, 100.0), EKeys::MiddleMouseButton).IsEventHandled());
	EXPECT_TRUE(Frame->IsPanning());
	EXPECT_EQ(FStandInSlate::QueryCursor(Widget(), FVector2D(100.0, 100.0)), EMouseCursor::GrabHandClosed);
	Hovers.Reset();
	// The image is 800 x 400 at zoom 4: 80 units right move the centre 0.1 left.
	EXPECT_TRUE(FStandInSlate::MouseMove(Widget(), FVector2D(180.0, 100.0)).IsEventHandled());
	EXPECT_NEAR(Frame->GetCentre().X, 0.4, 1e-9);
	EXPECT_EQ(Hovers.Num(), 0);
	FStandInSlate::MouseMove(Widget(), FVector2D(2000.0, 100.0));
	EXPECT_NEAR(Frame->GetCentre().X, 0.125, 1e-9);
	FStandInSlate::MouseLeave(Widget());
	EXPECT_EQ(Hovers.Num(), 0);
	EXPECT_TRUE(FStandInSlate::MouseUp(Widget(), FVector2D(0.0, 0.0), EKeys::MiddleMouseButton).IsEventHandled());
	EXPECT_FALSE(Frame->IsPanning());
	EXPECT_EQ(FStandInSlate::QueryCursor(Widget(), FVector2D(100.0, 100.0)), EMouseCursor::Default);

	FStandInSlate::MouseMove(Widget(), FVector2D(100.0, 100.0));
	FStandInSlate::MouseLeave(Widget());
	EXPECT_FALSE(Hovers.Last().IsSet());
	EXPECT_FALSE(FStandInSlate::MouseDown(Widget(), FVector2D(100.0, 100.0), EKeys::ThumbMouseButton).IsEventHandled());
}

TEST_F(FZizevaIdFrameTest, FocusKey)
{
	ShowFrame();
	Frame->Zoom = 5.f;
	EXPECT_TRUE(FStandInSlate::PressKey(EKeys::F, Frame));
	EXPECT_FLOAT_EQ(Frame->Zoom, 1.f);
	Frame->Zoom = 5.f;
	for (const FModifierKeysState& Held : {FModifierKeysState(true, false, false, false, false, false, false, false, false), FModifierKeysState(false, false, true, false, false, false, false, false, false),
			 FModifierKeysState(false, false, false, false, true, false, false, false, false), FModifierKeysState(false, false, false, false, false, false, true, false, false)})
	{
		FStandInSlate::SetModifierKeys(Held);
		EXPECT_FALSE(FStandInSlate::PressKey(EKeys::F, Frame));
	}
	FStandInSlate::SetModifierKeys(false, false, false);
	EXPECT_FLOAT_EQ(Frame->Zoom, 5.f);
	EXPECT_FALSE(FStandInSlate::PressKey(EKeys::G, Frame));

	int32 Focused = 0;
	const TSharedRef<SZizevaIdFrame> Bound = SNew(SZizevaIdFrame).OnFocusSelection_Lambda([&Focused]() { ++Focused; });
	Bound->Zoom = 5.f;
	EXPECT_TRUE(FStandInSlate::PressKey(EKeys::F, Bound));
	EXPECT_EQ(Focused, 1);
	EXPECT_FLOAT_EQ(Bound->Zoom, 5.f);
}

TEST_F(FZizevaIdFrameTest, RightClickMenu)
{
	ShowFrame();
	EXPECT_FALSE(FStandInSlate::MouseUp(Widget(), FVector2D(100.0, 100.0), EKeys::RightMouseButton).IsEventHandled());

	TArray<TOptional<FIntPoint>> Asked;
	TSharedPtr<SWidget> Menu;
	const TSharedRef<SZizevaIdFrame> WithMenu = SNew(SZizevaIdFrame).OnPixelContextMenu_Lambda([&Asked, &Menu](TOptional<FIntPoint> Pixel)
	{
		Asked.Add(Pixel);
		return Menu;
	});
	FStandInSlate::LayOut(WithMenu, FVector2D(200.0, 200.0));
	WithMenu->SetFrame(Pixels(FIntPoint(100, 50), FColor::White), FIntPoint(100, 50));
	const int32 MenusBefore = FStandInSlate::GetPushedMenus().Num();
	EXPECT_TRUE(FStandInSlate::MouseDown(WithMenu, FVector2D(100.0, 100.0), EKeys::RightMouseButton).IsEventHandled());
	EXPECT_TRUE(FStandInSlate::MouseUp(WithMenu, FVector2D(100.0, 100.0), EKeys::RightMouseButton).IsEventHandled());
	EXPECT_EQ(FStandInSlate::GetPushedMenus().Num(), MenusBefore);
	Menu = SNew(STextBlock).Text(FText::FromString(TEXT("Menu")));
	EXPECT_TRUE(FStandInSlate::MouseUp(WithMenu, FVector2D(100.0, 100.0), EKeys::RightMouseButton).IsEventHandled());
	ASSERT_EQ(FStandInSlate::GetPushedMenus().Num(), MenusBefore + 1);
	const FStandInMenuPush Push = FStandInSlate::GetMenuPush(FStandInSlate::GetPushedMenus().Last());
	EXPECT_EQ(Push.Content, Menu);
	EXPECT_EQ(Push.ParentWidget.Pin(), WithMenu);
	EXPECT_EQ(Push.Transition, FPopupTransitionEffect::ContextMenu);
	EXPECT_TRUE(Push.bFocusImmediately);
	EXPECT_EQ(Push.SummonLocationSize, FVector2D(0.0, 0.0));
	ASSERT_EQ(Asked.Num(), 2);
	EXPECT_EQ(Asked[0], TOptional<FIntPoint>(FIntPoint(50, 25)));
}

TEST_F(FZizevaIdFrameTest, HoverLabelStaysInside)
{
	ShowFrame();
	Hover = TEXT("Wall");
	FStandInSlate::MouseMove(Widget(), FVector2D(20.0, 60.0));
	FSlateWindowElementList Elements = Paint();
	EXPECT_EQ(LastLayer, 2);
	const TArray<FSlateDrawElement>& Drawn = Elements.GetUncachedDrawElements();
	ASSERT_EQ(Drawn.Num(), 3);
	const FVector2D TextSize = Drawn[2].GetSize();
	EXPECT_EQ(Drawn[1].GetPosition(), FVector2D(34.0, 74.0));
	EXPECT_EQ(Drawn[1].GetSize(), TextSize + FVector2D(12.0, 6.0));
	EXPECT_EQ(Drawn[2].GetPosition(), FVector2D(40.0, 77.0));
	EXPECT_EQ(Drawn[2].GetText(), TEXT("Wall"));

	// Near the right and bottom edges the label is pushed back inside.
	FStandInSlate::MouseMove(Widget(), FVector2D(195.0, 145.0));
	Elements = Paint();
	const FSlateDrawElement& Box = Elements.GetUncachedDrawElements()[1];
	EXPECT_DOUBLE_EQ(Box.GetPosition().X + Box.GetSize().X, 200.0);
	EXPECT_LE(Box.GetPosition().Y + Box.GetSize().Y, 200.0);

	// No label for an empty text or while panning.
	Hover.Reset();
	Paint();
	EXPECT_EQ(LastLayer, 0);
	Hover = TEXT("Wall");
	FStandInSlate::MouseDown(Widget(), FVector2D(100.0, 100.0), EKeys::MiddleMouseButton);
	Paint();
	EXPECT_EQ(LastLayer, 0);
	FStandInSlate::MouseUp(Widget(), FVector2D(100.0, 100.0), EKeys::MiddleMouseButton);
}
