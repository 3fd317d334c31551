// The per-pixel maps of an object-id capture at the size of the beauty picture, and what the panel derives
// from them: pixel owners, pixel counts, box selection, unclaimed geometry, the depth range with its
// histogram, and the depth bands from natural breaks on a logarithmic depth scale.

#include "ObjectPreview/ZizevaObjectPreview.h"

namespace
{
	/** The most rows the owner map can name (0 is no owner, 65535 stays free). */
	constexpr int32 MaxOwnerRows = 65534;

	/** The index of the point in the map, only for a map that fits its size. */
	template <typename T>
	int32 MapIndexAt(TArrayView<const T> Map, FIntPoint MapSize, FIntPoint Point, FIntPoint GridSize)
	{
		return ZizevaObjectPreview::FitsSize(Map, MapSize) ? ZizevaObjectPreview::PixelIndexAt(MapSize, Point, GridSize) : INDEX_NONE;
	}

	/** For each target coordinate, the source coordinate under it (top-left aligned nearest cell). */
	TArray<int32> SourceCoordinates(int32 SourceLength, int32 TargetLength)
	{
		TArray<int32> Coordinates;
		Coordinates.SetNumUninitialized(TargetLength);
		for (int32 Target = 0; Target < TargetLength; ++Target)
		{
			Coordinates[Target] = int32((int64(Target) * SourceLength) / TargetLength);
		}
		return Coordinates;
	}

	template <typename T>
	TArray<T> Resample(TArrayView<const T> Source, FIntPoint SourceSize, FIntPoint TargetSize)
	{
		TArray<T> Result;
		if (!ZizevaObjectPreview::FitsSize(Source, SourceSize) || !ZizevaObjectPreview::HasPositiveSize(TargetSize) || int64(TargetSize.X) * TargetSize.Y > int64(MAX_int32))
		{
			return Result;
		}
		if (SourceSize == TargetSize)
		{
			Result.Append(Source.GetData(), Source.Num());
			return Result;
		}
		const TArray<int32> Columns = SourceCoordinates(SourceSize.X, TargetSize.X);
		Result.SetNumUninitialized(TargetSize.X * TargetSize.Y);
		T* Out = Result.GetData();
		for (int32 Y = 0; Y < TargetSize.Y; ++Y)
		{
			const T* SourceRow = Source.GetData() + ((int64(Y) * SourceSize.Y) / TargetSize.Y) * SourceSize.X;
			for (int32 X = 0; X < TargetSize.X; ++X)
			{
				*Out++ = SourceRow[Columns[X]];
			}
		}
		return Result;
	}

	/** Both limits positive and finite, near below far. */
	bool IsUsableRange(double Near, double Far)
	{
		return Near > 0.0 && Near < Far && FMath::IsFinite(Far);
	}

	double DepthToUnitPrecise(double Depth, double Near, double Far)
	{
		if (!IsUsableRange(Near, Far))
		{
			return 0.0;
		}
		const double Clamped = FMath::IsNaN(Depth) ? Near : FMath::Clamp(Depth, Near, Far);
		return FMath::Loge(Clamped / Near) / FMath::Loge(Far / Near);
	}
}

int32 ZizevaObjectPreview::PixelIndexAt(FIntPoint MapSize, FIntPoint Point, FIntPoint GridSize)
{
	if (MapSize.X < 1 || MapSize.Y < 1 || GridSize.X < 1 || GridSize.Y < 1 || Point.X < 0 || Point.Y < 0 || Point.X >= GridSize.X || Point.Y >= GridSize.Y)
	{
		return INDEX_NONE;
	}
	const int64 Column = (int64(MapSize.X) * Point.X) / GridSize.X;
	const int64 Row = (int64(MapSize.Y) * Point.Y) / GridSize.Y;
	const int64 Index = Row * MapSize.X + Column;
	return Index <= int64(MAX_int32) ? int32(Index) : INDEX_NONE;
}

uint8 ZizevaObjectPreview::IdAtPoint(TArrayView<const uint8> Ids, FIntPoint MapSize, FIntPoint Point, FIntPoint GridSize)
{
	const int32 Index = MapIndexAt(Ids, MapSize, Point, GridSize);
	return Index == INDEX_NONE ? 0 : Ids[Index];
}

int32 ZizevaObjectPreview::OwnerAtPoint(TArrayView<const uint16> Owners, FIntPoint MapSize, FIntPoint Point, FIntPoint GridSize)
{
	const int32 Index = MapIndexAt(Owners, MapSize, Point, GridSize);
	return Index == INDEX_NONE ? INDEX_NONE : int32(Owners[Index]) - 1;
}

float ZizevaObjectPreview::DepthAtPoint(TArrayView<const float> Depth, FIntPoint MapSize, FIntPoint Point, FIntPoint GridSize)
{
	const int32 Index = MapIndexAt(Depth, MapSize, Point, GridSize);
	return Index == INDEX_NONE ? 0.f : Depth[Index];
}

TArray<uint8> ZizevaObjectPreview::ResampleIds(TArrayView<const uint8> Source, FIntPoint SourceSize, FIntPoint TargetSize)
{
	return Resample(Source, SourceSize, TargetSize);
}

TArray<uint16> ZizevaObjectPreview::ResampleOwners(TArrayView<const uint16> Source, FIntPoint SourceSize, FIntPoint TargetSize)
{
	return Resample(Source, SourceSize, TargetSize);
}

TArray<float> ZizevaObjectPreview::ResampleDepth(TArrayView<const float> Source, FIntPoint SourceSize, FIntPoint TargetSize)
{
	return Resample(Source, SourceSize, TargetSize);
}

TArray<uint16> ZizevaObjectPreview::BuildOwnerMap(TArrayView<const uint8> Ids, TArrayView<const uint16> RowIndices, int32 PixelCount, TArrayView<const FZizevaPreviewObject> Rows)
{
	TArray<uint16> Owners;
	if (PixelCount <= 0)
	{
		return Owners;
	}
	Owners.SetNumZeroed(PixelCount);

	const int32 RowCount = FMath::Min(Rows.Num(), MaxOwnerRows);
	uint16 OwnerOfId[256] = {};
	TArray<bool> ClaimsOwnId;
	ClaimsOwnId.SetNumZeroed(RowCount + 1);
	for (int32 Index = 0; Index < RowCount; ++Index)
	{
		if (HasOwnId(Rows[Index]))
		{
			OwnerOfId[Rows[Index].ObjectId] = uint16(Index + 1);
			ClaimsOwnId[Index + 1] = true;
		}
	}

	const bool bHasIds = Ids.Num() == PixelCount;
	const bool bHasRowIndices = RowIndices.Num() == PixelCount;
	for (int32 Pixel = 0; Pixel < PixelCount; ++Pixel)
	{
		uint16 Owner = bHasIds ? OwnerOfId[Ids[Pixel]] : uint16(0);
		if (Owner == 0)
		{
			if (!bHasRowIndices)
			{
				continue;
			}
			Owner = RowIndices[Pixel];
			// An object with an own id keeps only the pixels that carry it.
			if (Owner == 0 || Owner > RowCount || (bHasIds && ClaimsOwnId[Owner]))
			{
				continue;
			}
		}
		Owners[Pixel] = Owner;
	}
	return Owners;
}

TArray<int32> ZizevaObjectPreview::CountOwnerPixels(TArrayView<const uint16> Owners, int32 RowCount)
{
	TArray<int32> Counts;
	Counts.SetNumZeroed(int32(FMath::Clamp<int64>(int64(RowCount) + 1, 1, MAX_int32)));
	const int32 Length = Counts.Num();
	for (const uint16 Owner : Owners)
	{
		if (Owner < Length)
		{
			++Counts[Owner];
		}
	}
	return Counts;
}

TArray<int32> ZizevaObjectPreview::OwnersInBox(TArrayView<const uint16> Owners, FIntPoint Size, const FIntRect& Box, TArrayView<const int32> PixelCounts)
{
	TArray<int32> Result;
	if (!FitsSize(Owners, Size))
	{
		return Result;
	}
	const int32 MinX = FMath::Clamp(Box.Min.X, 0, Size.X);
	const int32 MaxX = FMath::Clamp(Box.Max.X, 0, Size.X);
	const int32 MinY = FMath::Clamp(Box.Min.Y, 0, Size.Y);
	const int32 MaxY = FMath::Clamp(Box.Max.Y, 0, Size.Y);
	const int32 OwnerLimit = PixelCounts.Num();
	TArray<int32> Inside;
	Inside.SetNumZeroed(FMath::Max(OwnerLimit, 1));
	for (int32 Y = MinY; Y < MaxY; ++Y)
	{
		const uint16* Row = Owners.GetData() + int64(Y) * Size.X;
		for (int32 X = MinX; X < MaxX; ++X)
		{
			if (Row[X] < OwnerLimit)
			{
				++Inside[Row[X]];
			}
		}
	}
	for (int32 Owner = 1; Owner < OwnerLimit; ++Owner)
	{
		const int64 Total = PixelCounts[Owner];
		if (Total > 0 && int64(Inside[Owner]) * 2 >= Total)
		{
			Result.Add(Owner);
		}
	}
	return Result;
}

TOptional<float> ZizevaObjectPreview::UnclaimedShare(TArrayView<const uint16> Owners, FIntPoint OwnerSize, TArrayView<const float> Depth, FIntPoint DepthSize)
{
	if (!FitsSize(Owners, OwnerSize) || !FitsSize(Depth, DepthSize))
	{
		return {};
	}
	// The depth pixel under each owner pixel, as PixelIndexAt finds it with the owner map as the grid.
	const TArray<int32> Columns = SourceCoordinates(DepthSize.X, OwnerSize.X);
	int64 Unclaimed = 0;
	for (int32 Y = 0; Y < OwnerSize.Y; ++Y)
	{
		const uint16* OwnerRow = Owners.GetData() + int64(Y) * OwnerSize.X;
		const float* DepthRow = Depth.GetData() + ((int64(Y) * DepthSize.Y) / OwnerSize.Y) * DepthSize.X;
		for (int32 X = 0; X < OwnerSize.X; ++X)
		{
			if (OwnerRow[X] == 0 && IsValidDepth(DepthRow[Columns[X]]))
			{
				++Unclaimed;
			}
		}
	}
	return float(double(Unclaimed) / double(Owners.Num()));
}

FZizevaDepthRange ZizevaObjectPreview::DepthRange(TArrayView<const float> Depth, TArrayView<const FZizevaPreviewObject> Rows, int32 Bins)
{
	FZizevaDepthRange Range;
	float Near = TNumericLimits<float>::Max();
	float Far = 0.f;
	bool bFromMap = false;
	for (const float Value : Depth)
	{
		if (IsValidDepth(Value))
		{
			Near = FMath::Min(Near, Value);
			Far = FMath::Max(Far, Value);
			bFromMap = true;
		}
	}
	bool bKnown = bFromMap;
	if (!bFromMap)
	{
		for (const FZizevaPreviewObject& Row : Rows)
		{
			if (IsValidDepth(Row.Depth))
			{
				Near = FMath::Min(Near, Row.Depth);
				Far = FMath::Max(Far, Row.Depth);
				bKnown = true;
			}
		}
	}
	if (!bKnown)
	{
		return Range;
	}
	Range.Near = Near;
	Range.Far = FMath::Max(Near * 1.01f, Far);
	if (bFromMap && Bins > 0)
	{
		TArray<int32> Counts;
		Counts.SetNumZeroed(Bins);
		for (const float Value : Depth)
		{
			if (IsValidDepth(Value))
			{
				const double Bin = FMath::FloorToDouble(double(Bins) * DepthToUnitPrecise(Value, Range.Near, Range.Far));
				++Counts[int32(FMath::Clamp(Bin, 0.0, double(Bins - 1)))];
			}
		}
		int32 Fullest = 1;
		for (const int32 Count : Counts)
		{
			Fullest = FMath::Max(Fullest, Count);
		}
		Range.Histogram.SetNumUninitialized(Bins);
		for (int32 Bin = 0; Bin < Bins; ++Bin)
		{
			Range.Histogram[Bin] = float(double(Counts[Bin]) / double(Fullest));
		}
	}
	return Range;
}

TArray<FVector2f> ZizevaObjectPreview::DepthBands(TArrayView<const FZizevaPreviewObject> Rows, float Near, float Far)
{
	TArray<FVector2f> Bands;
	if (!IsUsableRange(Near, Far))
	{
		return Bands;
	}
	TArray<float> Values;
	TArray<float> Weights;
	for (const FZizevaPreviewObject& Row : Rows)
	{
		if (Row.ScreenShare > 0.f && IsValidDepth(Row.Depth) && !Row.bDepthFromBounds)
		{
			Values.Add(float(FMath::Loge(double(FMath::Clamp(Row.Depth, Near, Far)))));
			Weights.Add(Row.ScreenShare);
		}
	}
	if (Values.Num() == 0)
	{
		return Bands;
	}
	TArray<float> Edges;
	Edges.Add(Near);
	for (const float Break : NaturalBreaks(Values, Weights, 3))
	{
		float Next = TNumericLimits<float>::Max();
		bool bHasNext = false;
		for (const float Value : Values)
		{
			if (Value > Break && Value < Next)
			{
				Next = Value;
				bHasNext = true;
			}
		}
		// The geometric middle between the two neighbouring depths.
		const double Edge = bHasNext ? FMath::Exp((double(Break) + double(Next)) / 2.0) : FMath::Exp(double(Break));
		Edges.Add(FMath::Clamp(float(Edge), Near, Far));
	}
	Edges.Add(Far);
	for (int32 Index = 0; Index + 1 < Edges.Num(); ++Index)
	{
		Bands.Add(FVector2f(Edges[Index], Edges[Index + 1]));
	}
	return Bands;
}

TArray<float> ZizevaObjectPreview::NaturalBreaks(TArrayView<const float> Values, TArrayView<const float> Weights, int32 Classes)
{
	TArray<float> Breaks;
	struct FEntry
	{
		double Value;
		double Weight;
	};
	TArray<FEntry> Pairs;
	const int32 PairCount = FMath::Min(Values.Num(), Weights.Num());
	for (int32 Index = 0; Index < PairCount; ++Index)
	{
		if (FMath::IsFinite(Values[Index]) && FMath::IsFinite(Weights[Index]) && Weights[Index] > 0.f)
		{
			Pairs.Add({double(Values[Index]), double(Weights[Index])});
		}
	}
	Pairs.Sort([](const FEntry& A, const FEntry& B) { return A.Value < B.Value; });

	TArray<FEntry> Entries;
	for (const FEntry& Pair : Pairs)
	{
		if (Entries.Num() > 0 && Entries.Last().Value == Pair.Value)
		{
			Entries.Last().Weight += Pair.Weight;
		}
		else
		{
			Entries.Add(Pair);
		}
	}
	const int32 Count = Entries.Num();
	const int32 ClassCount = FMath::Min(Classes, Count);
	if (ClassCount < 2)
	{
		return Breaks;
	}

	TArray<double> S0, S1, S2;
	S0.SetNumZeroed(Count + 1);
	S1.SetNumZeroed(Count + 1);
	S2.SetNumZeroed(Count + 1);
	for (int32 Index = 0; Index < Count; ++Index)
	{
		const FEntry& Entry = Entries[Index];
		S0[Index + 1] = S0[Index] + Entry.Weight;
		S1[Index + 1] = S1[Index] + Entry.Weight * Entry.Value;
		S2[Index + 1] = S2[Index] + Entry.Weight * Entry.Value * Entry.Value;
	}
	// The weighted sum of squared deviations of the entries First..Last.
	const auto Cost = [&S0, &S1, &S2](int32 First, int32 Last)
	{
		const double Weight = S0[Last + 1] - S0[First];
		if (Weight <= 0.0)
		{
			return 0.0;
		}
		const double Sum = S1[Last + 1] - S1[First];
		return (S2[Last + 1] - S2[First]) - Sum * Sum / Weight;
	};

	// Best[c][i]: the least cost of c + 1 classes over the entries 0..i; First[c][i]: where its last class starts.
	TArray<TArray<double>> Best;
	TArray<TArray<int32>> First;
	Best.SetNum(ClassCount);
	First.SetNum(ClassCount);
	for (int32 Class = 0; Class < ClassCount; ++Class)
	{
		Best[Class].SetNumZeroed(Count);
		First[Class].SetNumZeroed(Count);
	}
	for (int32 Last = 0; Last < Count; ++Last)
	{
		Best[0][Last] = Cost(0, Last);
	}
	for (int32 Class = 1; Class < ClassCount; ++Class)
	{
		for (int32 Last = Class; Last < Count; ++Last)
		{
			double Least = TNumericLimits<double>::Max();
			int32 LeastFirst = Class;
			for (int32 Start = Class; Start <= Last; ++Start)
			{
				const double Candidate = Cost(Start, Last) + Best[Class - 1][Start - 1];
				if (Candidate < Least)
				{
					Least = Candidate;
					LeastFirst = Start;
				}
			}
			Best[Class][Last] = Least;
			First[Class][Last] = LeastFirst;
		}
	}

	Breaks.SetNumUninitialized(ClassCount - 1);
	int32 Last = Count - 1;
	for (int32 Class = ClassCount - 1; Class >= 1; --Class)
	{
		const int32 Start = First[Class][Last];
		Breaks[Class - 1] = float(Entries[Start - 1].Value);
		Last = Start - 1;
	}
	return Breaks;
}

float ZizevaObjectPreview::DepthToUnit(float Depth, float Near, float Far)
{
	return float(DepthToUnitPrecise(Depth, Near, Far));
}

float ZizevaObjectPreview::UnitToDepth(float Unit, float Near, float Far)
{
	if (!IsUsableRange(Near, Far))
	{
		return Near;
	}
	const double Position = FMath::IsNaN(Unit) ? 0.0 : FMath::Clamp(double(Unit), 0.0, 1.0);
	const double LogNear = FMath::Loge(double(Near));
	return float(FMath::Exp(LogNear + (FMath::Loge(double(Far)) - LogNear) * Position));
}
