// The object-id overlay picture and the geometry between the image, the view, the zoom and the pointer.

#include "ObjectPreview/ZizevaObjectPreview.h"

namespace
{
	const FColor Amber(255, 200, 40, 255);
	const FColor SelectedEdge(56, 160, 255, 255);
	const FColor HoverEdge(255, 255, 255, 255);
	const FColor SharedGrey(160, 160, 160, 255);

	/** (A x (256 - W) + B x W) >> 8 per colour channel. */
	FORCEINLINE void Blend(FColor& Pixel, const FColor& Other, uint32 Keep, uint32 Take)
	{
		Pixel.R = uint8((Pixel.R * Keep + Other.R * Take) >> 8);
		Pixel.G = uint8((Pixel.G * Keep + Other.G * Take) >> 8);
		Pixel.B = uint8((Pixel.B * Keep + Other.B * Take) >> 8);
	}

	FORCEINLINE void Scale(FColor& Pixel, uint32 Factor)
	{
		Pixel.R = uint8((Pixel.R * Factor) >> 8);
		Pixel.G = uint8((Pixel.G * Factor) >> 8);
		Pixel.B = uint8((Pixel.B * Factor) >> 8);
	}

	bool IsUsableView(const FVector2D& ViewSize, FIntPoint ImageSize)
	{
		return ZizevaObjectPreview::HasPositiveSize(ImageSize) && ViewSize.X > 0.0 && ViewSize.Y > 0.0;
	}

	/** The scale that fits the whole image into the view. */
	double FitScale(const FVector2D& ViewSize, FIntPoint ImageSize)
	{
		return FMath::Min(ViewSize.X / ImageSize.X, ViewSize.Y / ImageSize.Y);
	}

	/** The zoom as the view uses it: at least 1, and 1 for a value that is not a number. */
	double EffectiveZoom(float Zoom)
	{
		return FMath::IsFinite(Zoom) && Zoom > 1.f ? double(Zoom) : 1.0;
	}
}

FColor ZizevaObjectPreview::IdColor(int32 ObjectId)
{
	if (ObjectId <= 0)
	{
		return FColor(0, 0, 0, 0);
	}
	if (ObjectId >= 255)
	{
		return SharedGrey;
	}
	// Steps of the golden ratio spread neighbouring ids far apart on the hue circle.
	const float Turns = float(ObjectId) * 0.618034f;
	const float Hue = (Turns - FMath::FloorToFloat(Turns)) * 360.f;
	const float Value = (ObjectId % 2 == 1) ? 0.75f : 0.95f;
	return FLinearColor(Hue, 0.75f, Value, 1.f).HSVToLinearRGB().ToFColorSRGB();
}

void ZizevaObjectPreview::BuildIdPalette(FColor (&OutPalette)[256])
{
	OutPalette[0] = FColor(0, 0, 0, 255);
	for (int32 Id = 1; Id < 255; ++Id)
	{
		OutPalette[Id] = IdColor(Id);
	}
	OutPalette[255] = SharedGrey;
}

void ZizevaObjectPreview::ComposeIdOverlay(const FZizevaOverlayInput& Input, TArray<FColor>& OutPixels)
{
	const FIntPoint Size = Input.Size;
	if (!FitsSize(Input.Beauty, Size))
	{
		OutPixels.Reset();
		return;
	}
	const int32 Width = Size.X;
	const int32 Height = Size.Y;
	OutPixels.SetNumUninitialized(Width * Height);

	FColor Palette[256];
	BuildIdPalette(Palette);

	const float Opacity = FMath::IsFinite(Input.Opacity) ? FMath::Clamp(Input.Opacity, 0.f, 1.f) : 0.f;
	const uint32 TintWeight = uint32(FMath::FloorToInt(200.f * Opacity + 0.5f));
	const uint32 DimFactor = Input.bIsolate ? 70u : 196u;
	const bool bHasIds = FitsSize(Input.Ids, Size);
	const bool bHasOwners = FitsSize(Input.Owners, Size);
	const bool bDepthWindow = FitsSize(Input.Depth, Size) && !Input.DepthWindow.IsFullyOpen();
	const FZizevaDepthFilter& Window = Input.DepthWindow;
	const EZizevaIdOverlay Mode = Input.Mode;
	const int32 FlagCount = Input.OwnerFlags.Num();
	const int32 ColorCount = Input.OwnerColors.Num();
	const FColor LevelEdge(Input.LevelColor.R, Input.LevelColor.G, Input.LevelColor.B, 255);

	const FColor* Beauty = Input.Beauty.GetData();
	const uint8* Ids = bHasIds ? Input.Ids.GetData() : nullptr;
	const uint16* Owners = bHasOwners ? Input.Owners.GetData() : nullptr;
	const float* Depth = bDepthWindow ? Input.Depth.GetData() : nullptr;
	FColor* Out = OutPixels.GetData();

	for (int32 Y = 0; Y < Height; ++Y)
	{
		const int32 RowStart = Y * Width;
		for (int32 X = 0; X < Width; ++X)
		{
			const int32 Index = RowStart + X;
			FColor Pixel = Beauty[Index];
			Pixel.A = 255;

			const uint8 Id = Ids ? Ids[Index] : uint8(0);
			if (Mode == EZizevaIdOverlay::Tint)
			{
				if (Id != 0)
				{
					Blend(Pixel, Palette[Id], 256u - TintWeight, TintWeight);
				}
			}
			else if (Mode == EZizevaIdOverlay::IdMap)
			{
				Pixel = Palette[Id];
			}

			const int32 Owner = Owners ? int32(Owners[Index]) : 0;
			const uint8 Flags = (Owner != 0 && Owner < FlagCount) ? Input.OwnerFlags[Owner] : uint8(0);
			if (Flags & ZizevaOwnerFlags::Selected)
			{
				Blend(Pixel, Owner < ColorCount ? Input.OwnerColors[Owner] : Amber, 106u, 150u);
			}
			else if (Flags & ZizevaOwnerFlags::Emphasised)
			{
				Blend(Pixel, Amber, 136u, 120u);
			}
			else if (Input.bDimOthers)
			{
				Scale(Pixel, DimFactor);
			}

			if (Depth)
			{
				const float PixelDepth = Depth[Index];
				const bool bOutside = IsValidDepth(PixelDepth)
					? ((!Window.bOpenNear && PixelDepth < Window.Near) || (!Window.bOpenFar && PixelDepth > Window.Far))
					: !Window.bOpenFar;
				if (bOutside)
				{
					Scale(Pixel, 56u);
				}
			}

			if (Flags != 0)
			{
				const int32 EdgeWidth = (Flags & ZizevaOwnerFlags::Selected) ? 2 : 1;
				bool bEdge = false;
				for (int32 Distance = 1; Distance <= EdgeWidth && !bEdge; ++Distance)
				{
					bEdge = (X - Distance >= 0 && Owners[Index - Distance] != Owner)
						|| (X + Distance < Width && Owners[Index + Distance] != Owner)
						|| (Y - Distance >= 0 && Owners[Index - Distance * Width] != Owner)
						|| (Y + Distance < Height && Owners[Index + Distance * Width] != Owner);
				}
				if (bEdge)
				{
					if (Flags & ZizevaOwnerFlags::Selected)
					{
						Pixel = SelectedEdge;
					}
					else if (Flags & (ZizevaOwnerFlags::Hovered | ZizevaOwnerFlags::Emphasised))
					{
						Pixel = HoverEdge;
					}
					else
					{
						Pixel = LevelEdge;
					}
				}
			}
			Out[Index] = Pixel;
		}
	}
}

FBox2D ZizevaObjectPreview::FitRect(const FVector2D& ViewSize, FIntPoint ImageSize)
{
	if (!IsUsableView(ViewSize, ImageSize))
	{
		return FBox2D();
	}
	const double Scale = FitScale(ViewSize, ImageSize);
	const FVector2D Drawn(Scale * ImageSize.X, Scale * ImageSize.Y);
	const FVector2D Min((ViewSize.X - Drawn.X) / 2.0, (ViewSize.Y - Drawn.Y) / 2.0);
	return FBox2D(Min, Min + Drawn);
}

FVector2D ZizevaObjectPreview::ClampViewCentre(const FVector2D& ViewSize, FIntPoint ImageSize, float Zoom, const FVector2D& Centre)
{
	if (!IsUsableView(ViewSize, ImageSize))
	{
		return FVector2D(0.5, 0.5);
	}
	const double Scale = FitScale(ViewSize, ImageSize) * EffectiveZoom(Zoom);
	const auto ClampAxis = [](double View, double Drawn, double Value)
	{
		if (Drawn > View)
		{
			const double Half = (View / 2.0) / Drawn;
			// A value that is not a number sits at the middle.
			return FMath::IsFinite(Value) ? FMath::Clamp(Value, Half, 1.0 - Half) : 0.5;
		}
		return 0.5;
	};
	return FVector2D(ClampAxis(ViewSize.X, Scale * ImageSize.X, Centre.X), ClampAxis(ViewSize.Y, Scale * ImageSize.Y, Centre.Y));
}

FBox2D ZizevaObjectPreview::ImageRectInView(const FVector2D& ViewSize, FIntPoint ImageSize, float Zoom, const FVector2D& Centre)
{
	if (!IsUsableView(ViewSize, ImageSize))
	{
		return FBox2D();
	}
	const FVector2D Clamped = ClampViewCentre(ViewSize, ImageSize, Zoom, Centre);
	const double Scale = FitScale(ViewSize, ImageSize) * EffectiveZoom(Zoom);
	const FVector2D Drawn(Scale * ImageSize.X, Scale * ImageSize.Y);
	const FVector2D Min(ViewSize.X / 2.0 - Drawn.X * Clamped.X, ViewSize.Y / 2.0 - Drawn.Y * Clamped.Y);
	return FBox2D(Min, Min + Drawn);
}

FVector2D ZizevaObjectPreview::ZoomAtPoint(const FVector2D& ViewSize, FIntPoint ImageSize, float Zoom, const FVector2D& Centre, float NewZoom, const FVector2D& Point)
{
	if (!IsUsableView(ViewSize, ImageSize))
	{
		return FVector2D(0.5, 0.5);
	}
	const FBox2D Current = ImageRectInView(ViewSize, ImageSize, Zoom, Centre);
	const FVector2D CurrentDrawn = Current.GetSize();
	const double U = (Point.X - Current.Min.X) / CurrentDrawn.X;
	const double V = (Point.Y - Current.Min.Y) / CurrentDrawn.Y;
	const double Scale = FitScale(ViewSize, ImageSize) * EffectiveZoom(NewZoom);
	const FVector2D Drawn(Scale * ImageSize.X, Scale * ImageSize.Y);
	const FVector2D NewCentre((ViewSize.X / 2.0 - (Point.X - U * Drawn.X)) / Drawn.X, (ViewSize.Y / 2.0 - (Point.Y - V * Drawn.Y)) / Drawn.Y);
	return ClampViewCentre(ViewSize, ImageSize, NewZoom, NewCentre);
}

TOptional<FIntPoint> ZizevaObjectPreview::PixelAtPoint(const FVector2D& Point, const FBox2D& ImageRect, FIntPoint ImageSize)
{
	if (!ImageRect.bIsValid || !HasPositiveSize(ImageSize))
	{
		return {};
	}
	// Outside [Min, Max) on either axis (letterbox bars, a point that is not a number) there is no pixel.
	if (!(Point.X >= ImageRect.Min.X && Point.X < ImageRect.Max.X && Point.Y >= ImageRect.Min.Y && Point.Y < ImageRect.Max.Y))
	{
		return {};
	}
	const double FractionX = (Point.X - ImageRect.Min.X) / (ImageRect.Max.X - ImageRect.Min.X);
	const double FractionY = (Point.Y - ImageRect.Min.Y) / (ImageRect.Max.Y - ImageRect.Min.Y);
	const int32 X = FMath::Clamp(int32(FMath::Min(FMath::FloorToDouble(FractionX * ImageSize.X), double(ImageSize.X))), 0, ImageSize.X - 1);
	const int32 Y = FMath::Clamp(int32(FMath::Min(FMath::FloorToDouble(FractionY * ImageSize.Y), double(ImageSize.Y))), 0, ImageSize.Y - 1);
	return FIntPoint(X, Y);
}

FZizevaViewFocus ZizevaObjectPreview::FocusViewOnRect(const FVector2D& ViewSize, FIntPoint ImageSize, const FIntRect& Rect, float Fill, float ZoomCap)
{
	FZizevaViewFocus Focus;
	if (!IsUsableView(ViewSize, ImageSize) || Rect.Width() <= 0 || Rect.Height() <= 0)
	{
		return Focus;
	}
	const double Share = FMath::Max(FMath::IsFinite(Fill) ? FMath::Min(double(Fill), 1.0) : 1.0, 0.05);
	const double Scale = FitScale(ViewSize, ImageSize);
	const double Vertical = Scale * Rect.Height() / ViewSize.Y;
	const double Horizontal = Scale * Rect.Width() / ViewSize.X;
	const double Cap = FMath::IsFinite(ZoomCap) ? FMath::Max(double(ZoomCap), 1.0) : 1.0;
	const double Zoom = FMath::Max(FMath::Min(Share / FMath::Max(Vertical, Horizontal), Cap), 1.0);
	Focus.Zoom = float(Zoom);
	const FVector2D Centre((Rect.Min.X + Rect.Width() / 2.0) / ImageSize.X, (Rect.Min.Y + Rect.Height() / 2.0) / ImageSize.Y);
	Focus.Centre = ClampViewCentre(ViewSize, ImageSize, Focus.Zoom, Centre);
	return Focus;
}

FIntRect ZizevaObjectPreview::MarkedIdBounds(TArrayView<const uint16> Owners, FIntPoint Size, TArrayView<const uint8> OwnerFlags, uint8 Mask)
{
	if (!FitsSize(Owners, Size))
	{
		return FIntRect();
	}
	int32 MinX = MAX_int32;
	int32 MinY = MAX_int32;
	int32 MaxX = -1;
	int32 MaxY = -1;
	const int32 FlagCount = OwnerFlags.Num();
	for (int32 Y = 0; Y < Size.Y; ++Y)
	{
		const uint16* Row = Owners.GetData() + int64(Y) * Size.X;
		for (int32 X = 0; X < Size.X; ++X)
		{
			const int32 Owner = Row[X];
			if (Owner != 0 && Owner < FlagCount && (OwnerFlags[Owner] & Mask) != 0)
			{
				MinX = FMath::Min(MinX, X);
				MaxX = FMath::Max(MaxX, X);
				MinY = FMath::Min(MinY, Y);
				MaxY = FMath::Max(MaxY, Y);
			}
		}
	}
	return MaxX < 0 ? FIntRect() : FIntRect(MinX, MinY, MaxX + 1, MaxY + 1);
}
