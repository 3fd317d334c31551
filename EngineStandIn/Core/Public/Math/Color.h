// FColor: an 8-bit-per-channel colour stored in B, G, R, A order (the layout of a BGRA8 pixel in memory).
// The default constructor leaves the channels uninitialized, as the engine's does.
// FLinearColor: a colour of four floats in linear space. Converting between the two uses the sRGB curve
// on red, green and blue; alpha is scaled by 255. Quantizing to 8 bits rounds to the nearest step.
#pragma once

#include "CoreTypes.h"
#include "Math/MathFwd.h"

struct FLinearColor;

struct FColor
{
	uint8 B;
	uint8 G;
	uint8 R;
	uint8 A;

	FColor() = default;
	constexpr FColor(uint8 InR, uint8 InG, uint8 InB, uint8 InA = 255) : B(InB), G(InG), R(InR), A(InA) {}

	[[nodiscard]] constexpr bool operator==(const FColor& C) const { return B == C.B && G == C.G && R == C.R && A == C.A; }
	[[nodiscard]] constexpr bool operator!=(const FColor& C) const { return !(*this == C); }

	/** The channels divided by 255, without the sRGB curve. */
	[[nodiscard]] CORE_API FLinearColor ReinterpretAsLinear() const;

	CORE_API static const FColor White;
	CORE_API static const FColor Black;
	CORE_API static const FColor Transparent;
};

static_assert(sizeof(FColor) == 4, "FColor is one 32-bit BGRA pixel");

struct FLinearColor
{
	float R = 0.0f;
	float G = 0.0f;
	float B = 0.0f;
	float A = 0.0f;

	constexpr FLinearColor() = default;
	constexpr FLinearColor(float InR, float InG, float InB, float InA = 1.0f) : R(InR), G(InG), B(InB), A(InA) {}
	/** From an sRGB colour: the sRGB curve on red, green and blue, alpha divided by 255. */
	CORE_API FLinearColor(const FColor& Color);

	[[nodiscard]] CORE_API static FLinearColor FromSRGBColor(const FColor& Color);

	/** To 8 bits per channel, clamped to [0, 1] and rounded to the nearest step; with bSRGB the sRGB curve is
	 *  applied to red, green and blue first. */
	[[nodiscard]] CORE_API FColor ToFColor(const bool bSRGB) const;
	[[nodiscard]] FColor ToFColorSRGB() const { return ToFColor(true); }

	/** Reads R as the hue in degrees, G as the saturation and B as the value (alpha kept) and returns the RGB
	 *  colour of that hue, saturation and value, with no curve applied. */
	[[nodiscard]] CORE_API FLinearColor HSVToLinearRGB() const;

	[[nodiscard]] constexpr FLinearColor CopyWithNewOpacity(float NewOpacity) const { return FLinearColor(R, G, B, NewOpacity); }

	[[nodiscard]] constexpr FLinearColor operator+(const FLinearColor& C) const { return FLinearColor(R + C.R, G + C.G, B + C.B, A + C.A); }
	[[nodiscard]] constexpr FLinearColor operator-(const FLinearColor& C) const { return FLinearColor(R - C.R, G - C.G, B - C.B, A - C.A); }
	[[nodiscard]] constexpr FLinearColor operator*(const FLinearColor& C) const { return FLinearColor(R * C.R, G * C.G, B * C.B, A * C.A); }
	[[nodiscard]] constexpr FLinearColor operator*(float Scalar) const { return FLinearColor(R * Scalar, G * Scalar, B * Scalar, A * Scalar); }
	[[nodiscard]] constexpr FLinearColor operator/(float Scalar) const { return FLinearColor(R / Scalar, G / Scalar, B / Scalar, A / Scalar); }
	FLinearColor& operator*=(const FLinearColor& C) { R *= C.R; G *= C.G; B *= C.B; A *= C.A; return *this; }
	FLinearColor& operator*=(float Scalar) { R *= Scalar; G *= Scalar; B *= Scalar; A *= Scalar; return *this; }
	FLinearColor& operator+=(const FLinearColor& C) { R += C.R; G += C.G; B += C.B; A += C.A; return *this; }

	[[nodiscard]] constexpr bool operator==(const FLinearColor& C) const { return R == C.R && G == C.G && B == C.B && A == C.A; }
	[[nodiscard]] constexpr bool operator!=(const FLinearColor& C) const { return !(*this == C); }
	[[nodiscard]] CORE_API bool Equals(const FLinearColor& C, float Tolerance = 1.e-4f) const;

	CORE_API static const FLinearColor White;
	CORE_API static const FLinearColor Gray;
	CORE_API static const FLinearColor Black;
	CORE_API static const FLinearColor Transparent;
	CORE_API static const FLinearColor Red;
	CORE_API static const FLinearColor Green;
	CORE_API static const FLinearColor Blue;
	CORE_API static const FLinearColor Yellow;
};

[[nodiscard]] inline constexpr FLinearColor operator*(float Scalar, const FLinearColor& Color) { return Color * Scalar; }
