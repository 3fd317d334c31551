/*
 * Converts between read space, which is 0..1 of a layout's destination rect, and 0..1 of the whole
 * output frame. ShapeBoundsInOutput and OutputBoxToRead apply the same linear mapping in opposite
 * directions and clamp the result. ScaleLayout fits a layout to the pixel size of another read
 * picture, keeping its proportions up to rounding.
 */
#include "ObjectIds/ZizevaObjectIdsGeometry.h"

#include "Capture/ZizevaCaptureTypes.h"

namespace
{
	double Clamp01(double Value)
	{
		return FMath::Clamp(Value, 0.0, 1.0);
	}
}

FBox2D ZizevaObjectIds::ShapeBoundsInOutput(TArrayView<const FZizevaIdShape> Shapes, const FZizevaCaptureLayout& Layout)
{
	FBox2D Union;
	for (const FZizevaIdShape& Shape : Shapes)
	{
		if (!Shape.Box.bIsValid)
		{
			continue;
		}
		if (Union.bIsValid)
		{
			Union.Min = Union.Min.ComponentMin(Shape.Box.Min);
			Union.Max = Union.Max.ComponentMax(Shape.Box.Max);
		}
		else
		{
			Union = Shape.Box;
		}
	}
	const FIntRect& Dest = Layout.DestRect;
	const double W = Dest.Width();
	const double H = Dest.Height();
	if (!Union.bIsValid || W <= 0.0 || H <= 0.0 || Layout.OutputSize.X <= 0 || Layout.OutputSize.Y <= 0)
	{
		return FBox2D();
	}
	const auto ToOutput = [&](const FVector2D& Point)
	{
		// With an output 1000 wide and a rect from 100 to 900, a read position of 0.25 becomes
		// (800 * 0.25 + 100) / 1000 = 0.3.
		return FVector2D(Clamp01((W * Point.X + Dest.Min.X) / Layout.OutputSize.X), Clamp01((H * Point.Y + Dest.Min.Y) / Layout.OutputSize.Y));
	};
	return FBox2D(ToOutput(Union.Min), ToOutput(Union.Max));
}

FBox2D ZizevaObjectIds::OutputBoxToRead(const FBox2D& Box, const FZizevaCaptureLayout& Layout)
{
	const FIntRect& Dest = Layout.DestRect;
	const double W = Dest.Width();
	const double H = Dest.Height();
	if (!Box.bIsValid || W <= 0.0 || H <= 0.0)
	{
		return FBox2D();
	}
	const auto ToRead = [&](const FVector2D& Point)
	{
		// The inverse of the mapping in ShapeBoundsInOutput: in an output 1000 wide with a rect
		// from 100 to 900, 0.3 becomes (300 - 100) / 800 = 0.25.
		return FVector2D(Clamp01((Layout.OutputSize.X * Point.X - Dest.Min.X) / W), Clamp01((Layout.OutputSize.Y * Point.Y - Dest.Min.Y) / H));
	};
	const FBox2D Read(ToRead(Box.Min), ToRead(Box.Max));
	// A box beside the rect has both ends clamped to the same edge, so it loses its width or
	// height and is returned as invalid.
	return (Read.Min.X < Read.Max.X && Read.Min.Y < Read.Max.Y) ? Read : FBox2D();
}

FZizevaCaptureLayout ZizevaObjectIds::ScaleLayout(const FZizevaCaptureLayout& Layout, FIntPoint ReadSize)
{
	FZizevaCaptureLayout Scaled = Layout;
	const int32 W = Layout.DestRect.Width();
	const int32 H = Layout.DestRect.Height();
	if (W > 0 && H > 0 && ReadSize.X > 0 && ReadSize.Y > 0)
	{
		const double ScaleX = double(ReadSize.X) / W;
		const double ScaleY = double(ReadSize.Y) / H;
		const FIntPoint Min(ZizevaFrameCapture::RoundHalfUp(Layout.DestRect.Min.X * ScaleX), ZizevaFrameCapture::RoundHalfUp(Layout.DestRect.Min.Y * ScaleY));
		// The far corner is the rounded near corner plus ReadSize. Rounding both corners on their
		// own could make the rect a pixel too large or small. The sum saturates instead of
		// overflowing.
		const FIntPoint Max(int32(FMath::Min<int64>(int64(Min.X) + ReadSize.X, MAX_int32)), int32(FMath::Min<int64>(int64(Min.Y) + ReadSize.Y, MAX_int32)));
		Scaled.DestRect = FIntRect(Min, Max);
		// The output never ends before the rect's far corner, even if the given layout's rect
		// reaches beyond its output.
		Scaled.OutputSize = FIntPoint(FMath::Max(Max.X, ZizevaFrameCapture::RoundHalfUp(Layout.OutputSize.X * ScaleX)), FMath::Max(Max.Y, ZizevaFrameCapture::RoundHalfUp(Layout.OutputSize.Y * ScaleY)));
		Scaled.RenderSize = FIntPoint(ZizevaFrameCapture::RoundHalfUp(Layout.RenderSize.X * ScaleX), ZizevaFrameCapture::RoundHalfUp(Layout.RenderSize.Y * ScaleY));
	}
	else
	{
		Scaled.OutputSize = ReadSize;
		Scaled.RenderSize = ReadSize;
		Scaled.DestRect = FIntRect(FIntPoint(0, 0), ReadSize);
	}
	return Scaled;
}
