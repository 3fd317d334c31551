// TRange: a range of values between two TRangeBounds. The default form of a range of frames is [Lower, Upper):
// the lower bound inclusive and the upper bound exclusive.
#pragma once

#include "CoreTypes.h"
#include "Math/RangeBound.h"
#include "Misc/AssertionMacros.h"

template <typename ElementType>
class TRange
{
public:
	typedef TRangeBound<ElementType> BoundsType;

	/** An empty range. */
	TRange()
		: LowerBound(BoundsType::Exclusive(ElementType()))
		, UpperBound(BoundsType::Exclusive(ElementType()))
	{
	}

	/** The single value A: [A, A]. */
	explicit TRange(const ElementType& A)
		: LowerBound(BoundsType::Inclusive(A))
		, UpperBound(BoundsType::Inclusive(A))
	{
	}

	/** [A, B). */
	TRange(const ElementType& A, const ElementType& B)
		: LowerBound(BoundsType::Inclusive(A))
		, UpperBound(BoundsType::Exclusive(B))
	{
	}

	TRange(const BoundsType& InLowerBound, const BoundsType& InUpperBound)
		: LowerBound(InLowerBound)
		, UpperBound(InUpperBound)
	{
	}

	static TRange All() { return TRange(BoundsType::Open(), BoundsType::Open()); }
	static TRange Empty() { return TRange(BoundsType::Exclusive(ElementType()), BoundsType::Exclusive(ElementType())); }
	static TRange AtLeast(const ElementType& Value) { return TRange(BoundsType::Inclusive(Value), BoundsType::Open()); }
	static TRange AtMost(const ElementType& Value) { return TRange(BoundsType::Open(), BoundsType::Inclusive(Value)); }
	static TRange GreaterThan(const ElementType& Value) { return TRange(BoundsType::Exclusive(Value), BoundsType::Open()); }
	static TRange LessThan(const ElementType& Value) { return TRange(BoundsType::Open(), BoundsType::Exclusive(Value)); }
	static TRange Exclusive(const ElementType& Min, const ElementType& Max) { return TRange(BoundsType::Exclusive(Min), BoundsType::Exclusive(Max)); }
	static TRange Inclusive(const ElementType& Min, const ElementType& Max) { return TRange(BoundsType::Inclusive(Min), BoundsType::Inclusive(Max)); }

	BoundsType GetLowerBound() const { return LowerBound; }
	BoundsType GetUpperBound() const { return UpperBound; }
	const ElementType& GetLowerBoundValue() const { return LowerBound.GetValue(); }
	const ElementType& GetUpperBoundValue() const { return UpperBound.GetValue(); }
	bool HasLowerBound() const { return LowerBound.IsClosed(); }
	bool HasUpperBound() const { return UpperBound.IsClosed(); }

	void SetLowerBound(const BoundsType& NewBound) { LowerBound = NewBound; }
	void SetUpperBound(const BoundsType& NewBound) { UpperBound = NewBound; }
	void SetLowerBoundValue(const ElementType& NewValue) { LowerBound.SetValue(NewValue); }
	void SetUpperBoundValue(const ElementType& NewValue) { UpperBound.SetValue(NewValue); }

	/** No value lies inside: the bounds cross, or meet at one value that either side excludes. */
	bool IsEmpty() const
	{
		if (LowerBound.IsClosed() && UpperBound.IsClosed())
		{
			if (UpperBound.GetValue() < LowerBound.GetValue())
			{
				return true;
			}
			return LowerBound.GetValue() == UpperBound.GetValue() && (LowerBound.IsExclusive() || UpperBound.IsExclusive());
		}
		return false;
	}

	/** Exactly one value lies inside: [A, A]. */
	bool IsDegenerate() const { return LowerBound.IsInclusive() && LowerBound == UpperBound; }

	bool Contains(const ElementType& Element) const
	{
		if (LowerBound.IsClosed() && (LowerBound.IsInclusive() ? Element < LowerBound.GetValue() : !(LowerBound.GetValue() < Element)))
		{
			return false;
		}
		if (UpperBound.IsClosed() && (UpperBound.IsInclusive() ? UpperBound.GetValue() < Element : !(Element < UpperBound.GetValue())))
		{
			return false;
		}
		return true;
	}

	/** Other lies entirely inside this range. */
	bool Contains(const TRange& Other) const
	{
		return BoundsType::MinLower(LowerBound, Other.LowerBound) == LowerBound && BoundsType::MaxUpper(UpperBound, Other.UpperBound) == UpperBound;
	}

	/** The ranges share at least one value. */
	bool Overlaps(const TRange& Other) const { return !Intersection(*this, Other).IsEmpty() && !IsEmpty() && !Other.IsEmpty(); }

	/** The ranges touch without overlapping: one ends where the other starts, exactly one of the two including that value. */
	bool Adjoins(const TRange& Other) const
	{
		if (IsEmpty() || Other.IsEmpty())
		{
			return false;
		}
		auto Meet = [](const BoundsType& Upper, const BoundsType& Lower) {
			return Upper.IsClosed() && Lower.IsClosed() && Upper.GetValue() == Lower.GetValue() && Upper.IsInclusive() != Lower.IsInclusive();
		};
		return Meet(UpperBound, Other.LowerBound) || Meet(Other.UpperBound, LowerBound);
	}

	/** Upper value minus lower value; both bounds must be closed. */
	template <typename DifferenceType = ElementType>
	DifferenceType Size() const
	{
		check(LowerBound.IsClosed() && UpperBound.IsClosed());
		return UpperBound.GetValue() - LowerBound.GetValue();
	}

	static TRange Intersection(const TRange& X, const TRange& Y)
	{
		if (X.IsEmpty())
		{
			return Empty();
		}
		if (Y.IsEmpty())
		{
			return Empty();
		}
		return TRange(BoundsType::MaxLower(X.LowerBound, Y.LowerBound), BoundsType::MinUpper(X.UpperBound, Y.UpperBound));
	}

	/** The smallest range holding both. */
	static TRange Hull(const TRange& X, const TRange& Y)
	{
		if (X.IsEmpty())
		{
			return Y;
		}
		if (Y.IsEmpty())
		{
			return X;
		}
		return TRange(BoundsType::MinLower(X.LowerBound, Y.LowerBound), BoundsType::MaxUpper(X.UpperBound, Y.UpperBound));
	}

	/** Two empty ranges are equal; otherwise both bounds must be. */
	bool operator==(const TRange& Other) const
	{
		if (IsEmpty() && Other.IsEmpty())
		{
			return true;
		}
		return LowerBound == Other.LowerBound && UpperBound == Other.UpperBound;
	}
	bool operator!=(const TRange& Other) const { return !(*this == Other); }

	friend uint32 GetTypeHash(const TRange& Range) { return HashCombine(GetTypeHash(Range.LowerBound), GetTypeHash(Range.UpperBound)); }

private:
	BoundsType LowerBound;
	BoundsType UpperBound;
};
