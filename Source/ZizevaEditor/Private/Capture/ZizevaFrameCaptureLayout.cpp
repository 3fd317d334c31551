// The framing every picture shares: stills, exact stills and clips, object-id measurements. Aspects are
// single-precision ratios; sizes are worked out in double precision on the widened ratio.
#include "Capture/ZizevaFrameCapture.h"

#include "Misc/CString.h"

namespace
{
	const float DefaultAspectRatio = 16.0f / 9.0f;

	/** The leading decimal number of the trimmed text, 0 when there is none. */
	double ReadNumber(const FString& Text)
	{
		return FCString::Atod(*Text.TrimStartAndEnd());
	}

	/** The nearest even number, a value halfway between two going up, never below 2. */
	int32 Even(double Value)
	{
		return 2 * FMath::Max(1, ZizevaFrameCapture::RoundHalfUp(Value / 2.0));
	}

	/** The frame of an aspect at a long edge: the long edge across a landscape or square frame, else down. */
	FIntPoint BaseFrame(float Aspect, int32 LongEdge)
	{
		const double A = Aspect;
		if (Aspect >= 1.0f)
		{
			return FIntPoint(Even(LongEdge), Even(LongEdge / A));
		}
		return FIntPoint(Even(LongEdge * A), Even(LongEdge));
	}

	/** The whole render target read into the whole output. */
	FZizevaCaptureLayout PlainLayout(FIntPoint Size)
	{
		FZizevaCaptureLayout Layout;
		Layout.OutputSize = Size;
		Layout.RenderSize = Size;
		Layout.ReadRect = FBox2D(FVector2D(0.0, 0.0), FVector2D(1.0, 1.0));
		Layout.DestRect = FIntRect(0, 0, Size.X, Size.Y);
		return Layout;
	}
}

namespace ZizevaFrameCapture
{
	float ParseAspectRatio(const FString& Text)
	{
		FString Left;
		FString Right;
		if (Text.Split(TEXT(":"), &Left, &Right))
		{
			const float Width = (float)ReadNumber(Left);
			const float Height = (float)ReadNumber(Right);
			return Width > 0.0f && Height > 0.0f ? Width / Height : DefaultAspectRatio;
		}
		const float Ratio = (float)ReadNumber(Text);
		return Ratio > 0.0f ? Ratio : DefaultAspectRatio;
	}

	bool RendersWithoutBar(FIntPoint FrameSize, float CameraAspect)
	{
		if (FrameSize.X <= 0 || FrameSize.Y <= 0)
		{
			return false;
		}
		if (CameraAspect <= 0.0f)
		{
			return true;
		}
		const float FrameAspect = (float)FrameSize.X / (float)FrameSize.Y;
		if (CameraAspect > FrameAspect)
		{
			return FMath::CeilToDouble((double)FrameSize.X / (double)CameraAspect) == (double)FrameSize.Y;
		}
		return FMath::CeilToDouble((double)((float)FrameSize.Y * CameraAspect)) == (double)FrameSize.X;
	}

	FIntPoint NativeSize(float CameraAspect, int32 LongEdge)
	{
		for (int32 Edge = LongEdge; Edge > LongEdge - 64 && Edge >= 16; Edge -= 2)
		{
			const FIntPoint Candidate = BaseFrame(CameraAspect, Edge);
			if (Candidate.X > 0 && Candidate.Y > 0 && RendersWithoutBar(Candidate, CameraAspect))
			{
				return Candidate;
			}
		}
		return BaseFrame(CameraAspect, LongEdge);
	}

	FZizevaCaptureLayout ComputeCaptureLayout(const FString& AspectText, int32 LongEdge, float CameraAspect, EZizevaCaptureAspectPolicy Policy)
	{
		const float ProjectAspect = ParseAspectRatio(AspectText);
		const float Camera = CameraAspect > 0.0f ? CameraAspect : ProjectAspect;
		const int32 Edge = FMath::Clamp(LongEdge, 16, 8192);
		const FIntPoint Base = BaseFrame(ProjectAspect, Edge);
		const int32 W = Base.X;
		const int32 H = Base.Y;

		if (Policy != EZizevaCaptureAspectPolicy::Letterbox && Policy != EZizevaCaptureAspectPolicy::Crop)
		{
			return PlainLayout(CameraAspect > 0.0f ? NativeSize(CameraAspect, Edge) : Base);
		}
		if (FMath::Abs(Camera - ProjectAspect) <= 0.001f)
		{
			return PlainLayout(Base);
		}

		FZizevaCaptureLayout Layout;
		const double C = Camera;
		if (Policy == EZizevaCaptureAspectPolicy::Crop)
		{
			// Render wider or taller than the frame and read the centred band that fills it.
			const FIntPoint Render = Camera > ProjectAspect ? FIntPoint(Even(H * C), H) : FIntPoint(W, Even(W / C));
			const int32 ReadW = FMath::Max(1, FMath::Min(W, Render.X));
			const int32 ReadH = FMath::Max(1, FMath::Min(H, Render.Y));
			const int32 OffX = (Render.X - ReadW) / 2;
			const int32 OffY = (Render.Y - ReadH) / 2;
			Layout.RenderSize = Render;
			Layout.ReadRect = FBox2D(FVector2D((double)OffX / Render.X, (double)OffY / Render.Y),
				FVector2D((double)(OffX + ReadW) / Render.X, (double)(OffY + ReadH) / Render.Y));
			Layout.OutputSize = FIntPoint(ReadW, ReadH);
			Layout.DestRect = FIntRect(0, 0, ReadW, ReadH);
			return Layout;
		}

		// Letterbox: render the whole camera view and place it centred, bars around it.
		const FIntPoint Render = Camera > ProjectAspect ? FIntPoint(W, Even(W / C)) : FIntPoint(Even(H * C), H);
		const int32 DestW = FMath::Max(1, FMath::Min(Render.X, W));
		const int32 DestH = FMath::Max(1, FMath::Min(Render.Y, H));
		const int32 PadX = (W - DestW) / 2;
		const int32 PadY = (H - DestH) / 2;
		Layout.OutputSize = FIntPoint(W, H);
		Layout.RenderSize = Render;
		Layout.ReadRect = FBox2D(FVector2D(0.0, 0.0), FVector2D(1.0, 1.0));
		Layout.DestRect = FIntRect(PadX, PadY, PadX + DestW, PadY + DestH);
		return Layout;
	}

	bool ProjectBounds(const FBox& Box, const FVector& CameraLocation, const FRotator& CameraRotation, float FovDegrees, const FZizevaCaptureLayout& Layout, FBox2D& OutRect)
	{
		const double ReadW = Layout.ReadRect.Max.X - Layout.ReadRect.Min.X;
		const double ReadH = Layout.ReadRect.Max.Y - Layout.ReadRect.Min.Y;
		if (!Box.IsValid || Layout.RenderSize.X <= 0 || Layout.RenderSize.Y <= 0 || Layout.OutputSize.X <= 0 || Layout.OutputSize.Y <= 0
			|| !(ReadW > 0.0) || !(ReadH > 0.0))
		{
			return false;
		}

		const float Fov = FMath::Clamp(FovDegrees, 1.0f, 170.0f);
		const double HalfTan = FMath::Tan((double)Fov * 0.008726646259971648);
		const double RenderAspect = (double)Layout.RenderSize.X / (double)Layout.RenderSize.Y;
		const double DestW = Layout.DestRect.Max.X - Layout.DestRect.Min.X;
		const double DestH = Layout.DestRect.Max.Y - Layout.DestRect.Min.Y;

		double MinX = TNumericLimits<double>::Max();
		double MinY = TNumericLimits<double>::Max();
		double MaxX = -TNumericLimits<double>::Max();
		double MaxY = -TNumericLimits<double>::Max();
		bool bAnyInFront = false;
		for (int32 Corner = 0; Corner < 8; ++Corner)
		{
			const FVector Point((Corner & 1) ? Box.Max.X : Box.Min.X, (Corner & 2) ? Box.Max.Y : Box.Min.Y, (Corner & 4) ? Box.Max.Z : Box.Min.Z);
			// X forward, Y right, Z up in the camera's frame.
			const FVector Local = CameraRotation.UnrotateVector(Point - CameraLocation);
			bAnyInFront |= Local.X > 1.0;
			const double Scale = 1.0 / (FMath::Max(Local.X, 1.0) * HalfTan);
			const double U = 0.5 + 0.5 * Local.Y * Scale;
			const double V = 0.5 - 0.5 * Local.Z * Scale * RenderAspect;
			const double X = (Layout.DestRect.Min.X + (U - Layout.ReadRect.Min.X) / ReadW * DestW) / Layout.OutputSize.X;
			const double Y = (Layout.DestRect.Min.Y + (V - Layout.ReadRect.Min.Y) / ReadH * DestH) / Layout.OutputSize.Y;
			const double ClampedX = FMath::Clamp(X, -1.0, 2.0);
			const double ClampedY = FMath::Clamp(Y, -1.0, 2.0);
			MinX = FMath::Min(MinX, ClampedX);
			MaxX = FMath::Max(MaxX, ClampedX);
			MinY = FMath::Min(MinY, ClampedY);
			MaxY = FMath::Max(MaxY, ClampedY);
		}
		if (!bAnyInFront)
		{
			return false;
		}

		MinX = FMath::Clamp(MinX, 0.0, 1.0);
		MaxX = FMath::Clamp(MaxX, 0.0, 1.0);
		MinY = FMath::Clamp(MinY, 0.0, 1.0);
		MaxY = FMath::Clamp(MaxY, 0.0, 1.0);
		if (!(MaxX > MinX) || !(MaxY > MinY))
		{
			return false;
		}
		OutRect = FBox2D(FVector2D(MinX, MinY), FVector2D(MaxX, MaxY));
		return true;
	}
}
