// An axis-aligned rectangle given by its edges (clipping and culling rectangles).
#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"

// Stores four float edges and derives size, corners and centre from them on demand; edges are kept
// as given, not sorted, and operations return new values.
class FSlateRect
{
public:
	float Left = -1.0f;
	float Top = -1.0f;
	float Right = -1.0f;
	float Bottom = -1.0f;

	FSlateRect() = default;
	FSlateRect(float InLeft, float InTop, float InRight, float InBottom) : Left(InLeft), Top(InTop), Right(InRight), Bottom(InBottom) {}
	FSlateRect(const FVector2D& InStartPos, const FVector2D& InEndPos)
		: Left(float(InStartPos.X)), Top(float(InStartPos.Y)), Right(float(InEndPos.X)), Bottom(float(InEndPos.Y))
	{
	}

	static FSlateRect FromPointAndExtent(const FVector2D& TopLeft, const FVector2D& Size) { return FSlateRect(TopLeft, TopLeft + Size); }

	// Four edges of -1 mark an unset rectangle, so one really placed there also counts as invalid;
	// zero width or height is accepted.
	bool IsValid() const { return !(Left == -1 && Right == -1 && Bottom == -1 && Top == -1) && Right >= Left && Bottom >= Top; }
	// Tests the squared diagonal, so both sides must be near zero: 100 by 0 gives 10000 and is not
	// empty.
	bool IsEmpty() const { return GetSize().SizeSquared() < 1.e-8; }
	FVector2D GetSize() const { return FVector2D(Right - Left, Bottom - Top); }
	FVector2D GetTopLeft() const { return FVector2D(Left, Top); }
	FVector2D GetBottomRight() const { return FVector2D(Right, Bottom); }
	FVector2D GetCenter() const { return FVector2D((Left + Right) * 0.5, (Top + Bottom) * 0.5); }
	bool ContainsPoint(const FVector2D& Point) const { return Point.X >= Left && Point.X <= Right && Point.Y >= Top && Point.Y <= Bottom; }
	FSlateRect OffsetBy(const FVector2D& Offset) const { return FSlateRect(GetTopLeft() + Offset, GetBottomRight() + Offset); }

	FSlateRect IntersectionWith(const FSlateRect& Other) const
	{
		FSlateRect Result(FMath::Max(Left, Other.Left), FMath::Max(Top, Other.Top), FMath::Min(Right, Other.Right), FMath::Min(Bottom, Other.Bottom));
		// Spans 0..10 and 20..30 give Left 20 and Right 10, so the result collapses to zeros,
		// which still passes IsValid. Rectangles that only touch keep their shared edge.
		if (Result.Left > Result.Right || Result.Top > Result.Bottom)
		{
			return FSlateRect(0, 0, 0, 0);
		}
		return Result;
	}

	bool operator==(const FSlateRect& Other) const { return Left == Other.Left && Top == Other.Top && Right == Other.Right && Bottom == Other.Bottom; }
	bool operator!=(const FSlateRect& Other) const { return !(*this == Other); }
};
