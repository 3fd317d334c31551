#include "HostStillRenderer.h"

namespace
{
	constexpr int32 PostCount = 12;

	// Post colours, B, G, R.
	const uint8 PostColours[PostCount][3] = {
		{40, 40, 220}, {40, 160, 230}, {40, 220, 220}, {40, 200, 60}, {200, 200, 40}, {220, 80, 40},
		{200, 40, 160}, {120, 40, 200}, {90, 90, 90}, {230, 230, 230}, {20, 100, 160}, {160, 200, 120},
	};

	void Put(TArray<uint8>& Pixels, int32 Width, int32 X, int32 Y, uint8 B, uint8 G, uint8 R)
	{
		uint8* P = Pixels.GetData() + (int64(Y) * Width + X) * 4;
		P[0] = B;
		P[1] = G;
		P[2] = R;
		P[3] = 255;
	}

	double WrapDegrees(double Angle)
	{
		Angle = FMath::Fmod(Angle + 180.0, 360.0);
		return Angle < 0.0 ? Angle + 180.0 : Angle - 180.0;
	}
}

void FHostStillRenderer::Render(const FHostSequence& Sequence, int64 Frame, TArray<uint8>& OutBgra)
{
	const FHostMarker* Marker = Sequence.FindMarkerAt(Frame);
	FHostCameraPose Pose;
	float Focal = 35.0f;
	float Sensor = 36.0f;
	float Progress = 0.0f;
	if (Marker)
	{
		if (Marker->bHasCamera)
		{
			Pose = FHostSequence::PoseAt(*Marker, Frame);
			Focal = Marker->Camera.FocalLengthMm;
			Sensor = Marker->Camera.SensorWidthMm;
		}
		Progress = float(double(Frame - Marker->Start) / double(Marker->End - Marker->Start));
	}
	RenderPose(Pose, Focal, Sensor, Progress, Sequence.StillWidth, Sequence.StillHeight, OutBgra);
}

void FHostStillRenderer::RenderPose(const FHostCameraPose& Pose, float FocalLengthMm, float SensorWidthMm, float Progress, int32 Width, int32 Height, TArray<uint8>& OutBgra)
{
	OutBgra.SetNumUninitialized(Width * Height * 4);
	const double HalfFov = FMath::Atan(double(SensorWidthMm) / (2.0 * double(FocalLengthMm)));
	const double DegreesPerPixel = FMath::RadiansToDegrees(2.0 * HalfFov) / double(Width);
	// The horizon moves down as the camera tilts up, and rises with the camera's height less than it would
	// in a true projection, which keeps it on screen for the moves a marker makes.
	const double Horizon = Height * 0.5 + Pose.Rotation.Pitch / DegreesPerPixel + Pose.Location.Z * 0.05;
	const double RollSlope = FMath::Tan(FMath::DegreesToRadians(FMath::Clamp(double(Pose.Rotation.Roll), -60.0, 60.0)));

	for (int32 Y = 0; Y < Height; ++Y)
	{
		for (int32 X = 0; X < Width; ++X)
		{
			const double LocalHorizon = Horizon + (X - Width * 0.5) * RollSlope;
			if (Y < LocalHorizon)
			{
				// Sky: bluer towards the top.
				const double T = FMath::Clamp(double(Y) / FMath::Max(LocalHorizon, 1.0), 0.0, 1.0);
				Put(OutBgra, Width, X, Y, uint8(230 - 40 * T), uint8(150 + 60 * T), uint8(90 + 120 * T));
			}
			else
			{
				// Ground: bands whose spacing shrinks towards the horizon and slides as the camera travels.
				const double Depth = 400.0 / FMath::Max(double(Y) - LocalHorizon, 1.0);
				const double Travel = (Pose.Location.X + Pose.Location.Y) / 100.0;
				const bool bBand = (int64(FMath::FloorToDouble(Depth + Travel)) & 1) != 0;
				Put(OutBgra, Width, X, Y, bBand ? 60 : 50, bBand ? 120 : 100, bBand ? 80 : 70);
			}
		}
	}

	// Posts every 30 degrees of yaw around the camera, each in its own colour.
	for (int32 Post = 0; Post < PostCount; ++Post)
	{
		const double Offset = WrapDegrees(Post * 30.0 - Pose.Rotation.Yaw);
		const double Centre = Width * 0.5 + Offset / DegreesPerPixel;
		const int32 HalfWidth = FMath::Max(2, Width / 60);
		for (int32 X = FMath::Max(0, int32(Centre) - HalfWidth); X < FMath::Min(Width, int32(Centre) + HalfWidth); ++X)
		{
			const int32 Top = FMath::Clamp(int32(Horizon - Height * 0.25), 0, Height);
			const int32 Bottom = FMath::Clamp(int32(Horizon + Height * 0.1), 0, Height);
			for (int32 Y = Top; Y < Bottom; ++Y)
			{
				Put(OutBgra, Width, X, Y, PostColours[Post][0], PostColours[Post][1], PostColours[Post][2]);
			}
		}
	}

	// The progress strip along the bottom edge.
	const int32 Strip = FMath::Max(2, Height / 60);
	const int32 Filled = FMath::Clamp(int32(FMath::RoundToDouble(double(Progress) * Width)), 0, Width);
	for (int32 Y = Height - Strip; Y < Height; ++Y)
	{
		for (int32 X = 0; X < Width; ++X)
		{
			const uint8 Level = X < Filled ? 250 : 20;
			Put(OutBgra, Width, X, Y, Level, Level, Level);
		}
	}
}
