// Numeric limits with the engine's names.
#pragma once

#include "CoreTypes.h"

#include <limits>

// Offers number limits as macros for fixed types and as a template that forwards to
// std::numeric_limits, usable in constant expressions.
#define MIN_uint8 ((uint8)0x00)
#define MIN_uint16 ((uint16)0x0000)
#define MIN_uint32 ((uint32)0x00000000)
#define MIN_uint64 ((uint64)0x0000000000000000)
#define MIN_int8 ((int8)-128)
#define MIN_int16 ((int16)-32768)
// The hex literal is the bit pattern with only the sign bit set, which the cast turns into
// -2147483648.
#define MIN_int32 ((int32)0x80000000)
#define MIN_int64 ((int64)0x8000000000000000)

#define MAX_uint8 ((uint8)0xff)
#define MAX_uint16 ((uint16)0xffff)
#define MAX_uint32 ((uint32)0xffffffff)
#define MAX_uint64 ((uint64)0xffffffffffffffff)
#define MAX_int8 ((int8)0x7f)
#define MAX_int16 ((int16)0x7fff)
#define MAX_int32 ((int32)0x7fffffff)
#define MAX_int64 ((int64)0x7fffffffffffffff)

// For floating point this is the smallest positive normal value; the most negative one is
// -MAX_flt.
#define MIN_flt (1.175494351e-38F)
#define MAX_flt (3.402823466e+38F)
#define MIN_dbl (2.2250738585072014e-308)
#define MAX_dbl (1.7976931348623158e+308)

template <typename NumericType>
struct TNumericLimits
{
	using ValueType = NumericType;

	/** The smallest positive value for floating-point types, the lowest value for integers. */
	static constexpr NumericType Min()
	{
		if constexpr (std::numeric_limits<NumericType>::is_integer)
		{
			return std::numeric_limits<NumericType>::lowest();
		}
		else
		{
			return std::numeric_limits<NumericType>::min();
		}
	}
	static constexpr NumericType Max() { return std::numeric_limits<NumericType>::max(); }
	// The starting value for a running maximum: unlike Min, it is below every finite number for
	// floating-point types too, so negative inputs still replace it.
	static constexpr NumericType Lowest() { return std::numeric_limits<NumericType>::lowest(); }
};
