// Draw effects that a painted element can carry.
#pragma once

#include "CoreMinimal.h"

// Bit flags, one bit per effect, combined with operator| and tested with EnumHasAnyFlags; the
// eight effects fill the uint8, so another one needs a wider underlying type and wider casts in
// the operators below.
enum class ESlateDrawEffect : uint8
{
	None = 0,
	NoBlending = 1 << 0,
	PreMultipliedAlpha = 1 << 1,
	NoGamma = 1 << 2,
	InvertAlpha = 1 << 3,
	NoPixelSnapping = 1 << 4,
	DisabledEffect = 1 << 5,
	IgnoreTextureAlpha = 1 << 6,
	ReverseGamma = 1 << 7,
};

inline constexpr ESlateDrawEffect operator|(ESlateDrawEffect A, ESlateDrawEffect B) { return ESlateDrawEffect(uint8(A) | uint8(B)); }
inline constexpr ESlateDrawEffect operator&(ESlateDrawEffect A, ESlateDrawEffect B) { return ESlateDrawEffect(uint8(A) & uint8(B)); }
inline constexpr bool EnumHasAnyFlags(ESlateDrawEffect Flags, ESlateDrawEffect Contains) { return (uint8(Flags) & uint8(Contains)) != 0; }
