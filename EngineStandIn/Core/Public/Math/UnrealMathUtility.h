// FMath: the engine's basic math helpers. Rounding follows the engine: RoundToInt rounds halves up
// (towards +infinity), and the double overloads of the *ToInt functions return int64.
#pragma once

#include "CoreTypes.h"
#include "Math/NumericLimits.h"

#include <cmath>
#include <type_traits>

// Supplies the numeric constants and scalar helpers that the vector, rotator and transform types
// build on. Most helpers are stateless wrappers over the standard math library, with float and
// double overloads so that the argument type picks the precision. Some add handling for awkward
// input, such as a near-zero divisor or a cosine slightly above 1. The random functions are the
// exception to statelessness, because they draw from shared generators.
#define UE_PI (3.1415926535897932f)
// Has no f suffix, so templates can write T(UE_DOUBLE_PI) and get pi rounded to their own
// precision.
#define UE_DOUBLE_PI (3.141592653589793238462643383279502884197169399)
// A float literal: widened to double it is close to, but not exactly, UE_DOUBLE_SMALL_NUMBER.
#define UE_SMALL_NUMBER (1.e-8f)
#define UE_KINDA_SMALL_NUMBER (1.e-4f)
#define UE_BIG_NUMBER (3.4e+38f)
#define UE_DOUBLE_SMALL_NUMBER (1.e-8)
#define UE_DOUBLE_KINDA_SMALL_NUMBER (1.e-4)
#define UE_DOUBLE_BIG_NUMBER (3.4e+38)
#define UE_EULERS_NUMBER (2.71828182845904523536f)
#define UE_INV_PI (0.31830988618f)
#define UE_HALF_PI (1.57079632679f)

#ifndef PI
// If PI is already defined when this header is read, that definition stays, with its own value and
// type.
#define PI UE_PI
#endif
#define SMALL_NUMBER UE_SMALL_NUMBER
#define KINDA_SMALL_NUMBER UE_KINDA_SMALL_NUMBER
#define BIG_NUMBER UE_BIG_NUMBER
#define DOUBLE_SMALL_NUMBER UE_DOUBLE_SMALL_NUMBER
#define DOUBLE_KINDA_SMALL_NUMBER UE_DOUBLE_KINDA_SMALL_NUMBER

struct CORE_API FMath
{
	// Comparison and sign

	template <typename T>
	[[nodiscard]] static constexpr T Min(const T A, const T B) { return B < A ? B : A; }
	// Comparisons with NaN are false, so both Min and Max return their first argument when either
	// one is NaN.
	template <typename T>
	[[nodiscard]] static constexpr T Max(const T A, const T B) { return A < B ? B : A; }
	// Mixed floating-point arguments resolve to the wider type, as the engine's overloads do.
	template <typename T, typename U>
		requires(!std::is_same_v<T, U> && std::is_arithmetic_v<T> && std::is_arithmetic_v<U> && (std::is_floating_point_v<T> || std::is_floating_point_v<U>))
	[[nodiscard]] static constexpr auto Min(const T A, const U B) { using R = std::common_type_t<T, U>; return Min<R>(static_cast<R>(A), static_cast<R>(B)); }
	// Two different integer types match neither overload and do not compile, which rules out
	// silent signed and unsigned mixing. Max(1, 2.5f) compares as float.
	template <typename T, typename U>
		requires(!std::is_same_v<T, U> && std::is_arithmetic_v<T> && std::is_arithmetic_v<U> && (std::is_floating_point_v<T> || std::is_floating_point_v<U>))
	[[nodiscard]] static constexpr auto Max(const T A, const U B) { using R = std::common_type_t<T, U>; return Max<R>(static_cast<R>(A), static_cast<R>(B)); }
	template <typename T, typename U, typename V>
		requires((!std::is_same_v<T, U> || !std::is_same_v<T, V>) && std::is_arithmetic_v<T> && std::is_arithmetic_v<U> && std::is_arithmetic_v<V>
			&& (std::is_floating_point_v<T> || std::is_floating_point_v<U> || std::is_floating_point_v<V>))
	[[nodiscard]] static constexpr auto Clamp(const T X, const U MinValue, const V MaxValue)
	{
		using R = std::common_type_t<T, U, V>;
		// Three arguments of type R fail the constraint above, so this reaches the single-type
		// Clamp and does not call itself.
		return Clamp<R>(static_cast<R>(X), static_cast<R>(MinValue), static_cast<R>(MaxValue));
	}

	template <typename T>
	[[nodiscard]] static constexpr T Min3(const T A, const T B, const T C) { return Min(Min(A, B), C); }
	template <typename T>
	[[nodiscard]] static constexpr T Max3(const T A, const T B, const T C) { return Max(Max(A, B), C); }
	// A NaN X fails both tests and yields MaxValue. MinValue is tested first, so with swapped
	// limits Clamp(5, 10, 0) gives 10, while Clamp(20, 10, 0) gives 0.
	template <typename T>
	[[nodiscard]] static constexpr T Clamp(const T X, const T MinValue, const T MaxValue) { return X < MinValue ? MinValue : (X < MaxValue ? X : MaxValue); }
	// The lowest value of a signed integer type has no positive counterpart, so it must not be
	// passed.
	template <typename T>
	[[nodiscard]] static constexpr T Abs(const T A) { return A < T(0) ? -A : A; }
	// Zero and NaN both give 0, since neither comparison holds.
	template <typename T>
	[[nodiscard]] static constexpr T Sign(const T A) { return A > T(0) ? T(1) : (A < T(0) ? T(-1) : T(0)); }
	template <typename T>
	[[nodiscard]] static constexpr T Square(const T A) { return A * A; }
	template <typename T>
	[[nodiscard]] static constexpr T Cube(const T A) { return A * A * A; }

	// The upper end is excluded, which suits index checks: IsWithin(10, 0, 10) is false, whereas
	// IsWithinInclusive accepts it.
	template <typename T>
	[[nodiscard]] static constexpr bool IsWithin(const T& Value, const T& MinValue, const T& MaxValue) { return Value >= MinValue && Value < MaxValue; }
	template <typename T>
	[[nodiscard]] static constexpr bool IsWithinInclusive(const T& Value, const T& MinValue, const T& MaxValue) { return Value >= MinValue && Value <= MaxValue; }

	// Rounding

	[[nodiscard]] static constexpr int32 TruncToInt32(float F) { return static_cast<int32>(F); }
	// The cast drops the fraction, so -2.7 becomes -2. The truncated value must fit the integer
	// type; for larger values or NaN the cast is undefined behavior.
	[[nodiscard]] static constexpr int32 TruncToInt32(double F) { return static_cast<int32>(F); }
	[[nodiscard]] static constexpr int64 TruncToInt64(double F) { return static_cast<int64>(F); }
	[[nodiscard]] static constexpr int32 TruncToInt(float F) { return TruncToInt32(F); }
	// The argument type decides the return type here, so changing a variable from float to double
	// also widens the result to int64. An integer argument is ambiguous between the two overloads.
	[[nodiscard]] static constexpr int64 TruncToInt(double F) { return TruncToInt64(F); }
	[[nodiscard]] static float TruncToFloat(float F) { return std::trunc(F); }
	[[nodiscard]] static double TruncToDouble(double F) { return std::trunc(F); }

	// The floor must come before the cast, because the cast alone moves towards zero: -2.5 gives
	// -3 here, not -2.
	[[nodiscard]] static int32 FloorToInt32(float F) { return static_cast<int32>(std::floor(F)); }
	[[nodiscard]] static int32 FloorToInt32(double F) { return static_cast<int32>(std::floor(F)); }
	[[nodiscard]] static int64 FloorToInt64(double F) { return static_cast<int64>(std::floor(F)); }
	[[nodiscard]] static int32 FloorToInt(float F) { return FloorToInt32(F); }
	[[nodiscard]] static int64 FloorToInt(double F) { return FloorToInt64(F); }
	[[nodiscard]] static float FloorToFloat(float F) { return std::floor(F); }
	[[nodiscard]] static double FloorToDouble(double F) { return std::floor(F); }
	[[nodiscard]] static float Floor(float F) { return std::floor(F); }
	[[nodiscard]] static double Floor(double F) { return std::floor(F); }

	// Moves towards positive infinity: 2.1 gives 3 and -2.5 gives -2.
	[[nodiscard]] static int32 CeilToInt32(float F) { return static_cast<int32>(std::ceil(F)); }
	[[nodiscard]] static int32 CeilToInt32(double F) { return static_cast<int32>(std::ceil(F)); }
	[[nodiscard]] static int64 CeilToInt64(double F) { return static_cast<int64>(std::ceil(F)); }
	[[nodiscard]] static int32 CeilToInt(float F) { return CeilToInt32(F); }
	[[nodiscard]] static int64 CeilToInt(double F) { return CeilToInt64(F); }
	[[nodiscard]] static float CeilToFloat(float F) { return std::ceil(F); }
	[[nodiscard]] static double CeilToDouble(double F) { return std::ceil(F); }
	[[nodiscard]] static float Ceil(float F) { return std::ceil(F); }
	[[nodiscard]] static double Ceil(double F) { return std::ceil(F); }

	// Adding a half and then flooring sends ties upwards: 2.5 gives 3, -2.5 gives -2, and -2.6
	// gives -3.
	[[nodiscard]] static int32 RoundToInt32(float F) { return FloorToInt32(F + 0.5f); }
	[[nodiscard]] static int32 RoundToInt32(double F) { return FloorToInt32(F + 0.5); }
	[[nodiscard]] static int64 RoundToInt64(double F) { return FloorToInt64(F + 0.5); }
	[[nodiscard]] static int32 RoundToInt(float F) { return RoundToInt32(F); }
	[[nodiscard]] static int64 RoundToInt(double F) { return RoundToInt64(F); }
	[[nodiscard]] static float RoundToFloat(float F) { return std::floor(F + 0.5f); }
	[[nodiscard]] static double RoundToDouble(double F) { return std::floor(F + 0.5); }
	// Ties move away from zero, so -2.5 gives -3 where RoundToFloat gives -2.
	[[nodiscard]] static float RoundHalfFromZero(float F) { return std::round(F); }
	[[nodiscard]] static double RoundHalfFromZero(double F) { return std::round(F); }
	[[nodiscard]] static float RoundToZero(float F) { return std::trunc(F); }
	[[nodiscard]] static double RoundToZero(double F) { return std::trunc(F); }

	// Measures up from the floor, so -1.25 gives 0.75, where Fractional keeps the sign and gives
	// -0.25. A tiny negative input can round to exactly 1.
	[[nodiscard]] static float Frac(float F) { return F - std::floor(F); }
	[[nodiscard]] static double Frac(double F) { return F - std::floor(F); }
	[[nodiscard]] static float Fractional(float F) { return F - std::trunc(F); }
	[[nodiscard]] static double Fractional(double F) { return F - std::trunc(F); }

	// Meant for a non-negative Dividend and a positive Divisor: 7 over 3 becomes 9 / 3 = 3. The
	// intermediate sum must also fit in T.
	template <typename T>
		requires std::is_integral_v<T>
	[[nodiscard]] static constexpr T DivideAndRoundUp(T Dividend, T Divisor) { return (Dividend + Divisor - 1) / Divisor; }
	// Integer division discards the fraction, so a negative quotient moves towards zero: -7 over 2
	// gives -3.
	template <typename T>
		requires std::is_integral_v<T>
	[[nodiscard]] static constexpr T DivideAndRoundDown(T Dividend, T Divisor) { return Dividend / Divisor; }
	template <typename T>
		requires std::is_integral_v<T>
	[[nodiscard]] static constexpr T DivideAndRoundNearest(T Dividend, T Divisor) { return (Dividend >= 0) ? (Dividend + Divisor / 2) / Divisor : (Dividend - Divisor / 2 + 1) / Divisor; }

	// Powers, roots, logarithms, trigonometry

	/** Floating-point remainder; 0 when Y is (nearly) zero rather than NaN. */
	[[nodiscard]] static float Fmod(float X, float Y) { return std::fabs(Y) <= 1.e-8f ? 0.0f : std::fmod(X, Y); }
	// The result takes the sign of X: Fmod(-450, 360) is -90. This is why TRotator::NormalizeAxis
	// adds 360 to negative remainders.
	[[nodiscard]] static double Fmod(double X, double Y) { return std::fabs(Y) <= 1.e-8 ? 0.0 : std::fmod(X, Y); }
	[[nodiscard]] static float Pow(float A, float B) { return std::pow(A, B); }
	[[nodiscard]] static double Pow(double A, double B) { return std::pow(A, B); }
	[[nodiscard]] static float Sqrt(float Value) { return std::sqrt(Value); }
	[[nodiscard]] static double Sqrt(double Value) { return std::sqrt(Value); }
	// Value must be above zero for a finite result; nothing here checks it.
	[[nodiscard]] static float InvSqrt(float Value) { return 1.0f / std::sqrt(Value); }
	[[nodiscard]] static double InvSqrt(double Value) { return 1.0 / std::sqrt(Value); }
	[[nodiscard]] static float Exp(float Value) { return std::exp(Value); }
	[[nodiscard]] static double Exp(double Value) { return std::exp(Value); }
	[[nodiscard]] static float Exp2(float Value) { return std::exp2(Value); }
	[[nodiscard]] static double Exp2(double Value) { return std::exp2(Value); }
	[[nodiscard]] static float Loge(float Value) { return std::log(Value); }
	[[nodiscard]] static double Loge(double Value) { return std::log(Value); }
	// Divides two natural logarithms, so LogX(2, 8) is 3 up to rounding. A Base of 1 makes the
	// divisor zero.
	[[nodiscard]] static float LogX(float Base, float Value) { return std::log(Value) / std::log(Base); }
	[[nodiscard]] static double LogX(double Base, double Value) { return std::log(Value) / std::log(Base); }
	[[nodiscard]] static float Log2(float Value) { return std::log2(Value); }
	[[nodiscard]] static double Log2(double Value) { return std::log2(Value); }
	[[nodiscard]] static float Sin(float Value) { return std::sin(Value); }
	[[nodiscard]] static double Sin(double Value) { return std::sin(Value); }
	[[nodiscard]] static float Cos(float Value) { return std::cos(Value); }
	[[nodiscard]] static double Cos(double Value) { return std::cos(Value); }
	[[nodiscard]] static float Tan(float Value) { return std::tan(Value); }
	[[nodiscard]] static double Tan(double Value) { return std::tan(Value); }
	[[nodiscard]] static float Atan(float Value) { return std::atan(Value); }
	[[nodiscard]] static double Atan(double Value) { return std::atan(Value); }
	// Takes Y first and uses both signs to find the quadrant: Atan2(1, -1) is three quarters of
	// pi, while Atan(-1) is minus a quarter of pi.
	[[nodiscard]] static float Atan2(float Y, float X) { return std::atan2(Y, X); }
	[[nodiscard]] static double Atan2(double Y, double X) { return std::atan2(Y, X); }
	// Rounding can push the dot product of two unit vectors just past 1, where std::acos returns
	// NaN; the clamp makes that 0. It also hides a NaN input, which Clamp turns into 1.
	[[nodiscard]] static float Acos(float Value) { return std::acos(Clamp(Value, -1.0f, 1.0f)); }
	[[nodiscard]] static double Acos(double Value) { return std::acos(Clamp(Value, -1.0, 1.0)); }
	[[nodiscard]] static float Asin(float Value) { return std::asin(Clamp(Value, -1.0f, 1.0f)); }
	[[nodiscard]] static double Asin(double Value) { return std::asin(Clamp(Value, -1.0, 1.0)); }
	// The factor is computed in T, so T must be a floating-point type: with int it would be 180 /
	// 3 = 60.
	template <typename T>
	[[nodiscard]] static constexpr T RadiansToDegrees(const T& Rad) { return Rad * (T(180) / T(UE_DOUBLE_PI)); }
	template <typename T>
	[[nodiscard]] static constexpr T DegreesToRadians(const T& Deg) { return Deg * (T(UE_DOUBLE_PI) / T(180)); }

	// Floating-point classification and comparison

	template <typename T>
		requires std::is_floating_point_v<T>
	[[nodiscard]] static bool IsNaN(T A) { return std::isnan(A); }
	template <typename T>
		requires std::is_floating_point_v<T>
	[[nodiscard]] static bool IsFinite(T A) { return std::isfinite(A); }
	// Reads the sign bit, which tells -0.0 from 0.0; a test for A < 0 cannot.
	[[nodiscard]] static bool IsNegativeOrNegativeZero(double A) { return std::signbit(A); }

	// The tolerance is absolute, not relative. Neighboring floats near 1000 are about 0.00006
	// apart, so the default there accepts only identical values. NaN is never nearly equal to
	// anything.
	[[nodiscard]] static bool IsNearlyEqual(float A, float B, float ErrorTolerance = UE_SMALL_NUMBER) { return std::fabs(A - B) <= ErrorTolerance; }
	[[nodiscard]] static bool IsNearlyEqual(double A, double B, double ErrorTolerance = UE_DOUBLE_SMALL_NUMBER) { return std::fabs(A - B) <= ErrorTolerance; }
	[[nodiscard]] static bool IsNearlyZero(float Value, float ErrorTolerance = UE_SMALL_NUMBER) { return std::fabs(Value) <= ErrorTolerance; }
	[[nodiscard]] static bool IsNearlyZero(double Value, double ErrorTolerance = UE_DOUBLE_SMALL_NUMBER) { return std::fabs(Value) <= ErrorTolerance; }

	// Subtracting 1 flips the lowest set bit and the zeros below it: 8 & 7 is 0, but 12 & 11 is 8.
	// Zero would pass the bit test, hence the check for a positive value.
	template <typename T>
		requires std::is_integral_v<T>
	[[nodiscard]] static constexpr bool IsPowerOfTwo(T Value) { return Value > 0 && (Value & (Value - 1)) == 0; }
	// Doubles from 1 until Arg is reached: 5 gives 8, 8 stays 8, and 0 gives 1.
	[[nodiscard]] static constexpr uint32 RoundUpToPowerOfTwo(uint32 Arg)
	{
		uint32 Result = 1;
		// Stopping at the top bit is essential: one more shift would make Result 0, and the loop
		// would never end.
		while (Result < Arg && Result != 0x80000000u)
		{
			Result <<= 1;
		}
		// Above 0x80000000 no power of two fits in 32 bits, so 0 signals failure to the caller.
		return Result < Arg ? 0 : Result;
	}

	// Interpolation

	template <typename T, typename U>
	[[nodiscard]] static constexpr T Lerp(const T& A, const T& B, const U& Alpha) { return static_cast<T>(A + Alpha * (B - A)); }
	// The fraction is not clamped: 15 in the range 0 to 10 gives 1.5. Reversed ranges work too:
	// 2.5 in 10 to 0 gives 0.75.
	template <typename T>
	[[nodiscard]] static constexpr T GetRangePct(T MinValue, T MaxValue, T Value)
	{
		const T Divisor = MaxValue - MinValue;
		// An empty range becomes a step, 0 below the limit and 1 from it upwards, which avoids
		// dividing by zero.
		return Divisor == T(0) ? (Value >= MaxValue ? T(1) : T(0)) : (Value - MinValue) / Divisor;
	}
	template <typename T>
	[[nodiscard]] static constexpr T GetMappedRangeValueClamped(T InMin, T InMax, T OutMin, T OutMax, T Value)
	{
		// Clamping the fraction, not the output, lets the output range run downwards: mapping 12
		// from 0..10 to 100..0 clamps 1.2 to 1 and gives 0.
		const T ClampedPct = Clamp<T>(GetRangePct(InMin, InMax, Value), T(0), T(1));
		return Lerp(OutMin, OutMax, ClampedPct);
	}
	template <typename T>
	[[nodiscard]] static constexpr T GetMappedRangeValueUnclamped(T InMin, T InMax, T OutMin, T OutMax, T Value)
	{
		// Continues the line beyond both ends: mapping 12 from 0..10 to 100..0 gives -20.
		return Lerp(OutMin, OutMax, GetRangePct(InMin, InMax, Value));
	}

	// Random numbers: one process-wide generator behind Rand, FRand and the ranges (RandInit seeds it), and another
	// behind SRand (SRandInit seeds it). The engine's start seeds both; until then each starts from a fixed seed.

	static void RandInit(int32 Seed);
	/** In [0, RAND_MAX]. */
	[[nodiscard]] static int32 Rand();
	/** In [0, 1], both ends included: a draw of Rand, scaled. */
	[[nodiscard]] static float FRand();
	static void SRandInit(int32 Seed);
	/** In [0, 1), from the seed SRandInit gave. */
	[[nodiscard]] static float SRand();
	/** In [0, A); 0 when A <= 0. */
	[[nodiscard]] static int32 RandHelper(int32 A);
	[[nodiscard]] static int64 RandHelper64(int64 A);
	/** In [Min, Max], both included. */
	[[nodiscard]] static int32 RandRange(int32 Min, int32 Max);
	[[nodiscard]] static int64 RandRange(int64 Min, int64 Max);
	/** In [Min, Max], as FRand is in [0, 1]. */
	[[nodiscard]] static float RandRange(float Min, float Max) { return Min + (Max - Min) * FRand(); }
	// The draw is a float even here, so the result has no finer steps than FRand offers, however
	// wide the range.
	[[nodiscard]] static double RandRange(double Min, double Max) { return Min + (Max - Min) * static_cast<double>(FRand()); }
	[[nodiscard]] static float FRandRange(float Min, float Max) { return RandRange(Min, Max); }
	[[nodiscard]] static double FRandRange(double Min, double Max) { return RandRange(Min, Max); }
	// The integer literals select the int32 overload, whose ends are both included. Float literals
	// would select a continuous range that hardly ever equals 1.
	[[nodiscard]] static bool RandBool() { return RandRange(0, 1) == 1; }
};
