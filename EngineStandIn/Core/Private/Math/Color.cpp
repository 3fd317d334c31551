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

	float LinearToSRGB(float Channel)
	{
		const double C = Channel;
		return static_cast<float>(C <= 0.0031308 ? C * 12.92 : 1.055 * std::pow(C, 1.0 / 2.4) - 0.055);
	}

	uint8 Quantize(float Channel)
	{
		const float Clamped = Channel < 0.0f ? 0.0f : (Channel > 1.0f ? 1.0f : Channel);
		return static_cast<uint8>(std::floor(Clamped * 255.999f));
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
		const float Clamped = Channel < 0.0f ? 0.0f : (Channel > 1.0f ? 1.0f : Channel);
		return Quantize(bSRGB ? LinearToSRGB(Clamped) : Clamped);
	};
	return FColor(Encode(R), Encode(G), Encode(B), Quantize(A));
}

bool FLinearColor::Equals(const FLinearColor& C, float Tolerance) const
{
	return std::fabs(R - C.R) <= Tolerance && std::fabs(G - C.G) <= Tolerance && std::fabs(B - C.B) <= Tolerance && std::fabs(A - C.A) <= Tolerance;
}
