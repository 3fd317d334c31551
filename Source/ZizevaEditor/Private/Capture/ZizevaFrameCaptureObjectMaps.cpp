// The object-id map of a captured frame read as data: whether a read-back map holds stencil ids at all, the
// objects it lists with their coverage and parents, the box of every id in the delivered frame, and masks
// painted into it. Pure and reentrant; the encoding task calls them off the game thread.
#include "Capture/ZizevaFrameCapture.h"

#include "HAL/UnrealMemory.h"

namespace
{
	/** Objects of the facts list get their own ids 1..254; 255 is shared, 0 the background. */
	constexpr int32 MaxListedObjects = 254;

	bool IsForeign(uint8 Value, int32 MaxId)
	{
		return Value != 0 && Value > FMath::Min(MaxId, 254) && !(Value == 255 && MaxId > 254);
	}

	template <typename ValueType>
	void PaintMaskInto(TArray<ValueType>& Map, const TBitArray<>& Mask, ValueType Value)
	{
		const int32 Count = FMath::Min(Map.Num(), Mask.Num());
		for (int32 Index = 0; Index < Count; ++Index)
		{
			if (Mask[Index])
			{
				Map[Index] = Value;
			}
		}
	}
}

namespace ZizevaFrameCapture
{
	bool IsStencilMap(const TArray<uint8>& Ids, int32 MaxId)
	{
		int64 Foreign = 0;
		for (const uint8 Value : Ids)
		{
			Foreign += IsForeign(Value, MaxId) ? 1 : 0;
		}
		return (int64)Ids.Num() >= 2 * Foreign;
	}

	void ListObjects(TConstArrayView<uint8> Ids, TArray<FZizevaFactsObject>& Objects)
	{
		Objects.RemoveAll([](const FZizevaFactsObject& Object) { return Object.Id < 1 || Object.Id > MaxListedObjects; });

		if (!Ids.IsEmpty())
		{
			// Four interleaved tables keep runs of one value from waiting on one counter.
			uint32 Lanes[4][256] = {};
			const uint8* Data = Ids.GetData();
			const int32 Count = Ids.Num();
			int32 Index = 0;
			for (; Index + 4 <= Count; Index += 4)
			{
				++Lanes[0][Data[Index]];
				++Lanes[1][Data[Index + 1]];
				++Lanes[2][Data[Index + 2]];
				++Lanes[3][Data[Index + 3]];
			}
			for (; Index < Count; ++Index)
			{
				++Lanes[0][Data[Index]];
			}
			uint32 Counts[256];
			for (int32 Value = 0; Value < 256; ++Value)
			{
				Counts[Value] = Lanes[0][Value] + Lanes[1][Value] + Lanes[2][Value] + Lanes[3][Value];
			}
			const float Total = (float)Ids.Num();
			for (FZizevaFactsObject& Object : Objects)
			{
				Object.Coverage = (float)Counts[Object.Id] / Total;
			}
			Objects.RemoveAll([](const FZizevaFactsObject& Object) { return !(Object.Coverage > 0.0f); });
			Objects.StableSort([](const FZizevaFactsObject& A, const FZizevaFactsObject& B) { return A.Coverage > B.Coverage; });
		}
		else
		{
			for (FZizevaFactsObject& Object : Objects)
			{
				Object.Coverage = 0.0f;
			}
			Objects.StableSort([](const FZizevaFactsObject& A, const FZizevaFactsObject& B) { return A.Id < B.Id; });
		}

		if (Objects.Num() > MaxListedObjects)
		{
			Objects.SetNum(MaxListedObjects);
		}

		bool Listed[256] = {};
		for (const FZizevaFactsObject& Object : Objects)
		{
			Listed[Object.Id] = true;
		}
		for (FZizevaFactsObject& Object : Objects)
		{
			if (Object.Parent == Object.Id || Object.Parent < 0 || Object.Parent > 255 || !Listed[Object.Parent])
			{
				Object.Parent = 0;
			}
		}
	}

	void ComputeStencilBoxes(TConstArrayView<uint8> Ids, FIntPoint Size, const FZizevaCaptureLayout& Layout, TArray<FBox2D>& OutBoxes)
	{
		OutBoxes.Reset();
		OutBoxes.SetNum(256);

		const int32 W = Size.X;
		const int32 H = Size.Y;
		const FIntRect& Dest = Layout.DestRect;
		const int32 OW = Layout.OutputSize.X;
		const int32 OH = Layout.OutputSize.Y;
		if (W < 1 || H < 1 || (int64)Ids.Num() < (int64)W * H || Dest.Max.X - Dest.Min.X < 1 || Dest.Max.Y - Dest.Min.Y < 1 || OW < 1 || OH < 1)
		{
			return;
		}

		int32 MinColumn[256];
		int32 MaxColumn[256];
		int32 MinRow[256];
		int32 MaxRow[256];
		for (int32 Value = 0; Value < 256; ++Value)
		{
			MinColumn[Value] = MAX_int32;
			MaxColumn[Value] = -1;
			MinRow[Value] = MAX_int32;
			MaxRow[Value] = -1;
		}

		// Row by row in runs of one value: an id map is mostly long runs, so each run updates its value once.
		for (int32 Row = 0; Row < H; ++Row)
		{
			const uint8* Line = Ids.GetData() + (int64)Row * W;
			int32 Column = 0;
			while (Column < W)
			{
				const uint8 Value = Line[Column];
				const int32 First = Column;
				// Eight pixels at a time while they all hold the value.
				const uint64 Repeated = 0x0101010101010101ull * Value;
				while (Column + 8 <= W)
				{
					uint64 Word;
					FMemory::Memcpy(&Word, Line + Column, sizeof(Word));
					if (Word != Repeated)
					{
						break;
					}
					Column += 8;
				}
				while (Column < W && Line[Column] == Value)
				{
					++Column;
				}
				MinColumn[Value] = FMath::Min(MinColumn[Value], First);
				MaxColumn[Value] = FMath::Max(MaxColumn[Value], Column - 1);
				MinRow[Value] = FMath::Min(MinRow[Value], Row);
				MaxRow[Value] = Row;
			}
		}

		const double ScaleX = (double)(Dest.Max.X - Dest.Min.X) / W;
		const double ScaleY = (double)(Dest.Max.Y - Dest.Min.Y) / H;
		for (int32 Value = 1; Value < 256; ++Value)
		{
			if (MaxRow[Value] < 0)
			{
				continue;
			}
			const FVector2D Min(FMath::Clamp((ScaleX * MinColumn[Value] + Dest.Min.X) / OW, 0.0, 1.0), FMath::Clamp((ScaleY * MinRow[Value] + Dest.Min.Y) / OH, 0.0, 1.0));
			const FVector2D Max(
				FMath::Clamp((ScaleX * (MaxColumn[Value] + 1) + Dest.Min.X) / OW, 0.0, 1.0), FMath::Clamp((ScaleY * (MaxRow[Value] + 1) + Dest.Min.Y) / OH, 0.0, 1.0));
			OutBoxes[Value] = FBox2D(Min, Max);
		}
	}

	void PaintMask(TArray<uint8>& Map, const TBitArray<>& Mask, uint8 Value)
	{
		PaintMaskInto<uint8>(Map, Mask, Value);
	}

	void PaintMask(TArray<uint16>& Map, const TBitArray<>& Mask, uint16 Value)
	{
		PaintMaskInto<uint16>(Map, Mask, Value);
	}
}
