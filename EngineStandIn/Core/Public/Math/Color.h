// FColor: an 8-bit-per-channel colour stored in B, G, R, A order (the layout of a BGRA8 pixel in memory).
// The default constructor leaves the channels uninitialized, as the engine's does.
#pragma once

#include "CoreTypes.h"
#include "Math/MathFwd.h"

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
};

static_assert(sizeof(FColor) == 4, "FColor is one 32-bit BGRA pixel");
