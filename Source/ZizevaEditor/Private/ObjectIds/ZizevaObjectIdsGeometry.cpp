/*
 * Reduces a frame's depth picture to a coarse grid of nearest and farthest depths and estimates
 * from it how much of the frame a candidate's projected boxes could fill. For each box, CellRectOf
 * finds the touched cells, CellCanShow drops those whose depths do not meet the box, and
 * CellCoverage gives the fraction covered. CoverShape merges these per cell and PriorShare sums
 * them to one share. Boxes are measured in 0..1 across the grid, depths in centimetres. Two
 * helpers read the world instead: a box's depth range from the camera and an actor's facing
 * direction.
 */
#include "ObjectIds/ZizevaObjectIdsGeometry.h"

#include "Components/SkinnedMeshComponent.h"
#include "GameFramework/Actor.h"

namespace
{
	bool IsProperBox(const FBox2D& Box)
	{
		// The strict comparisons also turn away boxes without area and boxes with NaN corners.
		return Box.bIsValid && Box.Min.X < Box.Max.X && Box.Min.Y < Box.Max.Y;
	}
}

bool FZizevaDepthGrid::IsUsable() const
{
	if (Columns <= 0 || Rows <= 0)
	{
		return false;
	}
	// Multiplied in 64 bits, so large sizes cannot wrap around to a count that happens to match
	// the arrays.
	const int64 Cells = int64(Columns) * Rows;
	return MinDepth.Num() == Cells && MaxDepth.Num() == Cells;
}

bool ZizevaObjectIds::IsValidDepth(float Depth)
{
	return FMath::IsFinite(Depth) && Depth > 0.f && Depth < BackgroundDepth;
}

float ZizevaObjectIds::SanitizeDepth(float Depth)
{
	return (!FMath::IsFinite(Depth) || Depth <= 0.f || Depth > BackgroundDepth) ? BackgroundDepth : Depth;
}

FZizevaDepthGrid ZizevaObjectIds::BuildDepthGrid(TArrayView<const float> Depth, FIntPoint Size, int32 Columns, int32 Rows)
{
	FZizevaDepthGrid Grid;
	if (Size.X <= 0 || Size.Y <= 0 || Columns <= 0 || Rows <= 0 || Depth.Num() < int64(Size.X) * Size.Y || int64(Columns) * Rows > MAX_int32)
	{
		return Grid;
	}
	Grid.Columns = Columns;
	Grid.Rows = Rows;
	// The inverted start values let the first sample replace both. When the grid is finer than the
	// picture some cells get no sample: 2 pixels over 4 columns fill columns 0 and 2, while 1 and
	// 3 keep a maximum below their minimum, which CellCanShow reads as empty.
	Grid.MinDepth.Init(TNumericLimits<float>::Max(), Columns * Rows);
	Grid.MaxDepth.Init(-TNumericLimits<float>::Max(), Columns * Rows);
	for (int32 Y = 0; Y < Size.Y; ++Y)
	{
		const int32 RowStart = int32(int64(Y) * Rows / Size.Y) * Columns;
		const float* Line = Depth.GetData() + int64(Y) * Size.X;
		for (int32 X = 0; X < Size.X; ++X)
		{
			const float Sample = SanitizeDepth(Line[X]);
			// Rounds down, so the last pixel stays inside the grid: with 1920 pixels over 64
			// columns, pixels 0 to 29 fall in column 0 and pixel 1919 in column 63.
			const int32 Cell = RowStart + int32(int64(X) * Columns / Size.X);
			Grid.MinDepth[Cell] = FMath::Min(Grid.MinDepth[Cell], Sample);
			Grid.MaxDepth[Cell] = FMath::Max(Grid.MaxDepth[Cell], Sample);
		}
	}
	return Grid;
}

float ZizevaObjectIds::DepthTolerance(float NearDepth)
{
	// The floor applies up to a near depth of 500: 200 gives 25, 1000 gives 50.
	return FMath::Max(0.05f * FMath::Max(NearDepth, 0.f), 25.f);
}

bool ZizevaObjectIds::CellCanShow(const FZizevaDepthGrid& Grid, int32 Cell, const FZizevaIdShape& Shape)
{
	if (Cell < 0 || Cell >= Grid.MinDepth.Num() || Cell >= Grid.MaxDepth.Num())
	{
		return false;
	}
	const float CellMin = Grid.MinDepth[Cell];
	const float CellMax = Grid.MaxDepth[Cell];
	if (CellMax < CellMin)
	{
		return false;
	}
	const float Tolerance = DepthTolerance(Shape.NearDepth);
	// Two ranges overlap when each starts before the other ends. A shape from 1000 to 1200 has a
	// slack of 50, so a cell of 1100 to 5000 passes, while one of 300 to 900 fails because all it
	// holds lies in front of the shape. Passing means the shape may show there, not that a pixel
	// lies at its depth.
	return CellMin <= Shape.FarDepth + Tolerance && CellMax >= Shape.NearDepth - Tolerance;
}

FZizevaCellRect ZizevaObjectIds::CellRectOf(const FZizevaDepthGrid& Grid, const FZizevaIdShape& Shape)
{
	const FBox2D& Box = Shape.Box;
	if (!IsProperBox(Box) || Grid.Columns <= 0 || Grid.Rows <= 0)
	{
		return FZizevaCellRect();
	}
	const double W = Grid.Columns;
	const double H = Grid.Rows;
	// Clamped as doubles first, so a huge or non-finite box never reaches an integer conversion.
	const auto Cell = [](double Value, int32 Last) { return int32(FMath::Clamp(Value, 0.0, double(Last))); };
	FZizevaCellRect Rect;
	Rect.MinColumn = Cell(FMath::FloorToDouble(Box.Min.X * W), Grid.Columns - 1);
	Rect.MinRow = Cell(FMath::FloorToDouble(Box.Min.Y * H), Grid.Rows - 1);
	// Rounding up and stepping back one keeps an edge on a border out of the next cell: 0.5 of 64
	// columns gives 31, 0.51 gives 32. A box wholly outside the frame is clamped onto border
	// cells, where CellCoverage then returns 0.
	Rect.MaxColumn = Cell(FMath::CeilToDouble(Box.Max.X * W) - 1.0, Grid.Columns - 1);
	Rect.MaxRow = Cell(FMath::CeilToDouble(Box.Max.Y * H) - 1.0, Grid.Rows - 1);
	return Rect;
}

double ZizevaObjectIds::CellCoverage(const FZizevaDepthGrid& Grid, int32 Column, int32 Row, const FZizevaIdShape& Shape)
{
	if (Grid.Columns <= 0 || Grid.Rows <= 0)
	{
		return 0.0;
	}
	const double W = Grid.Columns;
	const double H = Grid.Rows;
	const FBox2D& Box = Shape.Box;
	const double OverlapX = FMath::Min((Column + 1) / W, Box.Max.X) - FMath::Max(Column / W, Box.Min.X);
	// Written as a negation so that a NaN overlap also counts as none.
	if (!(OverlapX > 0.0))
	{
		return 0.0;
	}
	const double OverlapY = FMath::Min((Row + 1) / H, Box.Max.Y) - FMath::Max(Row / H, Box.Min.Y);
	if (!(OverlapY > 0.0))
	{
		return 0.0;
	}
	// Multiplying by the cell count turns a share of the frame into a share of one cell; the cap
	// absorbs rounding just above 1.
	return FMath::Min(OverlapX * OverlapY * W * H, 1.0);
}

void ZizevaObjectIds::CoverShape(const FZizevaDepthGrid& Grid, TArrayView<const FZizevaIdShape> Shapes, TArray<float>& Coverage, TArray<int32>& Touched)
{
	// SetNumZeroed zeroes only entries it adds, so old values have to be cleared through Touched
	// first. Coverage and Touched must therefore travel together between calls. The index check
	// covers a Touched list left from a larger grid.
	for (const int32 Cell : Touched)
	{
		if (Coverage.IsValidIndex(Cell))
		{
			Coverage[Cell] = 0.f;
		}
	}
	Touched.Reset();
	const int32 Cells = FMath::Max(Grid.Columns, 0) * FMath::Max(Grid.Rows, 0);
	Coverage.SetNumZeroed(Cells);
	if (!Grid.IsUsable())
	{
		return;
	}

	for (const FZizevaIdShape& Shape : Shapes)
	{
		const FZizevaCellRect Rect = CellRectOf(Grid, Shape);
		for (int32 Row = Rect.MinRow; Row <= Rect.MaxRow; ++Row)
		{
			for (int32 Column = Rect.MinColumn; Column <= Rect.MaxColumn; ++Column)
			{
				const int32 Cell = Row * Grid.Columns + Column;
				if (!CellCanShow(Grid, Cell, Shape))
				{
					continue;
				}
				const float Covered = float(CellCoverage(Grid, Column, Row, Shape));
				// The largest fraction wins instead of a sum, so overlapping shapes of one
				// candidate do not count the same area twice.
				if (Coverage[Cell] < Covered)
				{
					// A cell is listed once, when it first rises above 0. PriorShare and
					// RankNextPassPicks sum over Touched, so a repeated entry would be counted
					// again.
					if (Coverage[Cell] <= 0.f)
					{
						Touched.Add(Cell);
					}
					Coverage[Cell] = Covered;
				}
			}
		}
	}
}

float ZizevaObjectIds::PriorShare(const FZizevaDepthGrid& Grid, TArrayView<const FZizevaIdShape> Shapes)
{
	if (!Grid.IsUsable())
	{
		return 0.f;
	}
	TArray<float> Coverage;
	TArray<int32> Touched;
	CoverShape(Grid, Shapes, Coverage, Touched);
	double Sum = 0.0;
	for (const int32 Cell : Touched)
	{
		Sum += Coverage[Cell];
	}
	// On a 64 x 27 grid, three full cells and one half cell give 3.5 / 1728, about 0.002.
	return float(Sum / (double(Grid.Columns) * Grid.Rows));
}

TPair<float, float> ZizevaObjectIds::DepthRangeAlongView(const FBox& Box, const FVector& CameraLocation, const FRotator& CameraRotation)
{
	double Near = TNumericLimits<double>::Max();
	double Far = -TNumericLimits<double>::Max();
	for (int32 Corner = 0; Corner < 8; ++Corner)
	{
		// Each bit of Corner picks the maximum or minimum of one axis: 5 (binary 101) is maximum
		// X, minimum Y, maximum Z.
		const FVector Point((Corner & 1) ? Box.Max.X : Box.Min.X, (Corner & 2) ? Box.Max.Y : Box.Min.Y, (Corner & 4) ? Box.Max.Z : Box.Min.Z);
		// Undoing the camera rotation brings the offset into camera space, where X runs along the
		// view.
		const double Depth = CameraRotation.UnrotateVector(Point - CameraLocation).X;
		Near = FMath::Min(Near, Depth);
		Far = FMath::Max(Far, Depth);
	}
	// Corners behind the camera have negative depths; a box wholly behind it yields 0 and 0.
	return TPair<float, float>(float(FMath::Max(Near, 0.0)), float(FMath::Max(Far, 0.0)));
}

FVector ZizevaObjectIds::FacingForward(const AActor* Actor)
{
	const USceneComponent* Root = Actor ? Actor->GetRootComponent() : nullptr;
	if (const USkinnedMeshComponent* RootSkin = Cast<USkinnedMeshComponent>(Root))
	{
		// Skeletal characters are by convention modelled facing +Y, so their forward vector would
		// point out of their side.
		return RootSkin->GetRightVector();
	}
	if (Actor)
	{
		if (const USkinnedMeshComponent* Skin = Actor->FindComponentByClass<USkinnedMeshComponent>())
		{
			return Skin->GetRightVector();
		}
	}
	return Root ? Root->GetForwardVector() : FVector(1.0, 0.0, 0.0);
}
