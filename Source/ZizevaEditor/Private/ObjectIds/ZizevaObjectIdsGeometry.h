// The geometry of the object-id steps: depth conventions, the coarse depth grid of a frame, how much of it a
// candidate's shapes can cover (its prior share), the depth range of a world box along the view axis and
// the direction an actor faces. Depths are centimetres along the camera's view axis; a depth is valid when
// finite, above 0 and below the background depth.
#pragma once

#include "CoreMinimal.h"
#include "ObjectIds/ZizevaIdCandidate.h"

class AActor;
struct FZizevaCaptureLayout;

/** The nearest and farthest depth seen in each cell of a frame. */
struct FZizevaDepthGrid
{
	int32 Columns = 0;
	int32 Rows = 0;
	/** Per cell, row by row; an empty cell keeps MinDepth at the largest float and MaxDepth at its negation. */
	TArray<float> MinDepth;
	TArray<float> MaxDepth;

	/** Both sizes above 0 and both arrays of Columns x Rows entries. */
	bool IsUsable() const;
};

/** An inclusive range of grid cells; (0, 0, -1, -1) is empty. */
struct FZizevaCellRect
{
	int32 MinColumn = 0;
	int32 MinRow = 0;
	int32 MaxColumn = -1;
	int32 MaxRow = -1;
};

namespace ZizevaObjectIds
{
	/** The depth of sky and of pixels where nothing was drawn. */
	inline constexpr float BackgroundDepth = 1000000.f;
	/** The grid the capture builds from its scene depth. */
	inline constexpr int32 DepthGridColumns = 64;
	inline constexpr int32 DepthGridRows = 27;

	/** Finite, above 0 and below the background depth. */
	bool IsValidDepth(float Depth);

	/** The background depth for a value that is not finite, not above 0 or beyond the background; the value
	 *  itself otherwise. */
	float SanitizeDepth(float Depth);

	/** The grid of a row-major depth picture; all zeros when the sizes or the picture do not fit. */
	FZizevaDepthGrid BuildDepthGrid(TArrayView<const float> Depth, FIntPoint Size, int32 Columns, int32 Rows);

	/** The slack of the depth test: 5 % of the near depth, at least 25 cm. */
	float DepthTolerance(float NearDepth);

	/** Whether the cell holds depths within the shape's widened depth range. */
	bool CellCanShow(const FZizevaDepthGrid& Grid, int32 Cell, const FZizevaIdShape& Shape);

	/** The cells the shape's box touches; a box edge on a cell border does not reach the next cell. */
	FZizevaCellRect CellRectOf(const FZizevaDepthGrid& Grid, const FZizevaIdShape& Shape);

	/** The fraction of the cell inside the shape's box. */
	double CellCoverage(const FZizevaDepthGrid& Grid, int32 Column, int32 Row, const FZizevaIdShape& Shape);

	/** Fills Coverage with the best fraction any shape covers of each cell that can show it, and Touched with
	 *  the cells above 0. Only the cells the previous call touched are reset, so one pair of buffers serves
	 *  every candidate. */
	void CoverShape(const FZizevaDepthGrid& Grid, TArrayView<const FZizevaIdShape> Shapes, TArray<float>& Coverage, TArray<int32>& Touched);

	/** The share of the grid the shapes can cover; 0 for an unusable grid. */
	float PriorShare(const FZizevaDepthGrid& Grid, TArrayView<const FZizevaIdShape> Shapes);

	/** The union of the shapes' valid boxes, from read space to 0..1 of the whole output frame; invalid when
	 *  no box is valid or the layout is degenerate. */
	FBox2D ShapeBoundsInOutput(TArrayView<const FZizevaIdShape> Shapes, const FZizevaCaptureLayout& Layout);

	/** A box in 0..1 of the output frame mapped into read space (the layout's destination rect), clamped;
	 *  invalid when nothing of it lies in the read rect. */
	FBox2D OutputBoxToRead(const FBox2D& Box, const FZizevaCaptureLayout& Layout);

	/** The layout rescaled so that its destination rect measures exactly ReadSize and stays in the output;
	 *  a degenerate layout becomes ReadSize throughout. */
	FZizevaCaptureLayout ScaleLayout(const FZizevaCaptureLayout& Layout, FIntPoint ReadSize);

	/** The nearest and farthest depth of the box's corners along the view axis, each at least 0. */
	TPair<float, float> DepthRangeAlongView(const FBox& Box, const FVector& CameraLocation, const FRotator& CameraRotation);

	/** The direction the actor faces: a skinned mesh's +Y (its root, else its first skinned mesh component),
	 *  else the root's forward vector, else +X. */
	FVector FacingForward(const AActor* Actor);
}
