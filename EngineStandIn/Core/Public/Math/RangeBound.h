// TRangeBound: one end of a TRange, inclusive, exclusive or open (unbounded).
#pragma once

#include "CoreTypes.h"
#include "Templates/TypeHash.h"

namespace ERangeBoundTypes
{
	enum Type
	{
		Exclusive,
		Inclusive,
		Open,
	};
}

template <typename ElementType>
class TRangeBound
{
public:
	/** An open bound. */
	TRangeBound()
		: Type(ERangeBoundTypes::Open)
		, Value()
	{
	}

	/** An inclusive bound at InValue. */
	TRangeBound(const ElementType& InValue)
		: Type(ERangeBoundTypes::Inclusive)
		, Value(InValue)
	{
	}

	static TRangeBound Exclusive(const ElementType& InValue)
	{
		TRangeBound Result;
		Result.Type = ERangeBoundTypes::Exclusive;
		Result.Value = InValue;
		return Result;
	}

	static TRangeBound Inclusive(const ElementType& InValue) { return TRangeBound(InValue); }
	static TRangeBound Open() { return TRangeBound(); }

	/** Turns an inclusive bound into an exclusive one and the other way round; an open bound stays open. */
	static TRangeBound FlipInclusion(const TRangeBound& Bound)
	{
		if (Bound.IsExclusive())
		{
			return Inclusive(Bound.Value);
		}
		if (Bound.IsInclusive())
		{
			return Exclusive(Bound.Value);
		}
		return Bound;
	}

	const ElementType& GetValue() const
	{
		check(Type != ERangeBoundTypes::Open);
		return Value;
	}

	void SetValue(const ElementType& NewValue)
	{
		check(Type != ERangeBoundTypes::Open);
		Value = NewValue;
	}

	bool IsClosed() const { return Type != ERangeBoundTypes::Open; }
	bool IsExclusive() const { return Type == ERangeBoundTypes::Exclusive; }
	bool IsInclusive() const { return Type == ERangeBoundTypes::Inclusive; }
	bool IsOpen() const { return Type == ERangeBoundTypes::Open; }

	/** The lower of two lower bounds (an open bound is the lowest; at one value inclusive is lower). */
	static const TRangeBound& MinLower(const TRangeBound& A, const TRangeBound& B)
	{
		if (A.IsOpen())
		{
			return A;
		}
		if (B.IsOpen())
		{
			return B;
		}
		if (A.Value < B.Value)
		{
			return A;
		}
		if (B.Value < A.Value)
		{
			return B;
		}
		return A.IsInclusive() ? A : B;
	}

	/** The higher of two lower bounds. */
	static const TRangeBound& MaxLower(const TRangeBound& A, const TRangeBound& B)
	{
		if (A.IsOpen())
		{
			return B;
		}
		if (B.IsOpen())
		{
			return A;
		}
		if (A.Value < B.Value)
		{
			return B;
		}
		if (B.Value < A.Value)
		{
			return A;
		}
		return A.IsExclusive() ? A : B;
	}

	/** The lower of two upper bounds (at one value exclusive is lower). */
	static const TRangeBound& MinUpper(const TRangeBound& A, const TRangeBound& B)
	{
		if (A.IsOpen())
		{
			return B;
		}
		if (B.IsOpen())
		{
			return A;
		}
		if (A.Value < B.Value)
		{
			return A;
		}
		if (B.Value < A.Value)
		{
			return B;
		}
		return A.IsExclusive() ? A : B;
	}

	/** The higher of two upper bounds (an open bound is the highest). */
	static const TRangeBound& MaxUpper(const TRangeBound& A, const TRangeBound& B)
	{
		if (A.IsOpen())
		{
			return A;
		}
		if (B.IsOpen())
		{
			return B;
		}
		if (A.Value < B.Value)
		{
			return B;
		}
		if (B.Value < A.Value)
		{
			return A;
		}
		return A.IsInclusive() ? A : B;
	}

	/** Two open bounds are equal; closed bounds are equal when kind and value are. */
	bool operator==(const TRangeBound& Other) const { return Type == Other.Type && (IsOpen() || Value == Other.Value); }
	bool operator!=(const TRangeBound& Other) const { return !(*this == Other); }

	friend uint32 GetTypeHash(const TRangeBound& Bound)
	{
		return Bound.IsOpen() ? (uint32)Bound.Type : HashCombine((uint32)Bound.Type, GetTypeHash(Bound.Value));
	}

private:
	ERangeBoundTypes::Type Type;
	ElementType Value;
};
