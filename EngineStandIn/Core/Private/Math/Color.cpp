#include "Math/Color.h"

#include <cmath>

const FColor FColor::White(255, 255, 255, 255);
const FColor FColor::Black(0, 0, 0, 255);
const FColor FColor::Transparent(0, 0, 0, 0);

const FLinearColor FLinearColor::White(1.0f, 1.0f, 1.0f, 1.0f);
const FLinearColor FLinearColor::Gray(0.5f, 0.5f, 0.5f, 1.0f);
const FLinearColor FLinearColor::Black(0.0f, 0.0f, 0.0f, 1.0f);
const FLinearColor FLinearColor::Transparent(0.0f, 0.0f, 0.0f, 0.0f);
const FLinearColor FLinearColor::Red(1.0f, 0.0f, 0.0f, 1.0f);
const FLinearColor FLinearColor::Green(0.0f, 1.0f, 0.0f, 1.0f);
const FLinearColor FLinearColor::Blue(0.0f, 0.0f, 1.0f, 1.0f);
const FLinearColor FLinearColor::Yellow(1.0f, 1.0f, 0.0f, 1.0f);

namespace
{
	float SRGBToLinear(uint8 Channel)
	{
		const double C = Channel / 255.0;
		return static_cast<float>(C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4));
	}

	double LinearToSRGB(double C)
	{
		return C <= 0.0031308 ? C * 12.92 : 1.055 * std::pow(C, 1.0 / 2.4) - 0.055;
	}

	double Clamp01(float Channel)
	{
		// A channel that is not a number reads as 0.
		return Channel > 0.0f ? (Channel < 1.0f ? double(Channel) : 1.0) : 0.0;
	}

	/** The nearest of the 256 steps. */
	uint8 Quantize(double Unit)
	{
		return static_cast<uint8>(std::floor(Unit * 255.0 + 0.5));
	}
}

FLinearColor FColor::ReinterpretAsLinear() const
{
	return FLinearColor(R / 255.0f, G / 255.0f, B / 255.0f, A / 255.0f);
}

FLinearColor::FLinearColor(const FColor& Color)
	: R(SRGBToLinear(Color.R))
	, G(SRGBToLinear(Color.G))
	, B(SRGBToLinear(Color.B))
	, A(Color.A / 255.0f)
{
}

FLinearColor FLinearColor::FromSRGBColor(const FColor& Color)
{
	return FLinearColor(Color);
}

FColor FLinearColor::ToFColor(const bool bSRGB) const
{
	const auto Encode = [bSRGB](float Channel) {
		const double Clamped = Clamp01(Channel);
		return Quantize(bSRGB ? LinearToSRGB(Clamped) : Clamped);
	};
	return FColor(Encode(R), Encode(G), Encode(B), Quantize(Clamp01(A)));
}

FLinearColor FLinearColor::HSVToLinearRGB() const
{
	const float Hue = R;
	const float Saturation = G;
	const float Value = B;

	// Six sectors of 60 degrees; in each, one channel is the value, one the floor and one ramps between them.
	const float Sector = Hue / 60.0f;
	const float SectorFloor = std::floor(Sector);
	const float Fraction = Sector - SectorFloor;
	const float Levels[4] = {
		Value,
		Value * (1.0f - Saturation),
		Value * (1.0f - Fraction * Saturation),
		Value * (1.0f - (1.0f - Fraction) * Saturation),
	};
	static constexpr uint8 Pick[6][3] = {
		{0, 3, 1},
		{2, 0, 1},
		{1, 0, 3},
		{1, 2, 0},
		{3, 1, 0},
		{0, 1, 2},
	};
	// The sector index wraps as an unsigned number does (hues of 360 and beyond start over).
	const uint32 Index = (std::isfinite(SectorFloor) && SectorFloor >= 0.0f && SectorFloor < 4294967296.0f ? static_cast<uint32>(SectorFloor) : 0u) % 6u;
	return FLinearColor(Levels[Pick[Index][0]], Levels[Pick[Index][1]], Levels[Pick[Index][2]], A);
}

bool FLinearColor::Equals(const FLinearColor& C, float Tolerance) const
{
	return std::fabs(R - C.R) <= Tolerance && std::fabs(G - C.G) <= Tolerance && std::fabs(B - C.B) <= Tolerance && std::fabs(A - C.A) <= Tolerance;
}
