#include "HostContactSheet.h"
#include "ZizevaOutsideText.h"

#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Modules/ModuleManager.h"

namespace
{
	// The sheet's geometry, in pixels.
	constexpr int32 CellWidth = 256;
	constexpr int32 Gap = 8;
	constexpr int32 FontScale = 2;
	constexpr int32 GlyphWidth = 5;
	constexpr int32 GlyphHeight = 7;
	constexpr int32 TextHeight = GlyphHeight * FontScale;
	constexpr int32 Advance = (GlyphWidth + 1) * FontScale;
	constexpr int32 LabelHeight = TextHeight + 2 * Gap;
	constexpr int32 MaxLabelWidth = 1200;

	const FColor Background(32, 32, 32, 255);
	const FColor EmptyCell(56, 56, 56, 255);
	const FColor Ink(235, 235, 235, 255);

	/** Written across the cell of a pass that the row's still lacks. */
	const FString NotCaptured(TEXT("not captured"));

	/**
	 * A 5 x 7 bitmap font for ' ' to '_' (lower-case letters are drawn as capitals); one byte per row, the
	 * leftmost pixel in bit 4.
	 */
	const uint8 Glyphs[][GlyphHeight] = {
		{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // ' '
		{0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}, // !
		{0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00}, // "
		{0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}, // #
		{0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}, // $
		{0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}, // %
		{0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}, // &
		{0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}, // '
		{0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}, // (
		{0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}, // )
		{0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}, // *
		{0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}, // +
		{0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}, // ,
		{0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}, // -
		{0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}, // .
		{0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}, // /
		{0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, // 0
		{0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}, // 1
		{0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, // 2
		{0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}, // 3
		{0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, // 4
		{0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}, // 5
		{0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, // 6
		{0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}, // 7
		{0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, // 8
		{0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}, // 9
		{0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}, // :
		{0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08}, // ;
		{0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}, // <
		{0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}, // =
		{0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}, // >
		{0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}, // ?
		{0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E}, // @
		{0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, // A
		{0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}, // B
		{0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}, // C
		{0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}, // D
		{0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, // E
		{0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}, // F
		{0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}, // G
		{0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, // H
		{0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, // I
		{0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}, // J
		{0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, // K
		{0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}, // L
		{0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}, // M
		{0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}, // N
		{0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, // O
		{0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}, // P
		{0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}, // Q
		{0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}, // R
		{0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}, // S
		{0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, // T
		{0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, // U
		{0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}, // V
		{0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}, // W
		{0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}, // X
		{0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}, // Y
		{0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}, // Z
		{0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E}, // [
		{0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00}, // backslash
		{0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E}, // ]
		{0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00}, // ^
		{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}, // _
	};

	/** The glyph of a character; one the font lacks is drawn as '?'. */
	const uint8* GlyphOf(uint32 Char)
	{
		if (Char >= uint32('a') && Char <= uint32('z'))
		{
			Char = Char - uint32('a') + uint32('A');
		}
		if (Char < uint32(' ') || Char > uint32('_'))
		{
			Char = uint32('?');
		}
		return Glyphs[Char - uint32(' ')];
	}

	/** The characters of a text: a surrogate pair is one, and so is a unit that pairs with none. */
	TArray<uint32> CharactersOf(const FString& Text)
	{
		TArray<uint32> Out;
		Out.Reserve(Text.Len());
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			const uint32 Unit = uint32(Text[Index]);
			const uint32 Next = Index + 1 < Text.Len() ? uint32(Text[Index + 1]) : 0;
			if (Unit >= 0xD800 && Unit <= 0xDBFF && Next >= 0xDC00 && Next <= 0xDFFF)
			{
				Out.Add(0x10000 + ((Unit - 0xD800) << 10) + (Next - 0xDC00));
				++Index;
			}
			else
			{
				Out.Add(Unit);
			}
		}
		return Out;
	}

	/** The width of a line of text as the canvas writes it. */
	int32 TextWidth(const FString& Line)
	{
		return FMath::Max(ZizevaOutsideText::NumCharacters(Line) * Advance - FontScale, 0);
	}

	struct FCanvas
	{
		int32 Width = 0;
		int32 Height = 0;
		TArray<FColor> Pixels;

		FCanvas(int32 InWidth, int32 InHeight)
			: Width(InWidth)
			, Height(InHeight)
		{
			Pixels.Init(Background, Width * Height);
		}

		void Fill(int32 X, int32 Y, int32 W, int32 H, FColor Color)
		{
			for (int32 Row = FMath::Max(Y, 0); Row < FMath::Min(Y + H, Height); ++Row)
			{
				for (int32 Column = FMath::Max(X, 0); Column < FMath::Min(X + W, Width); ++Column)
				{
					Pixels[Row * Width + Column] = Color;
				}
			}
		}

		/**
		 * Writes the text and then End from (X, Y), one glyph per character. Where the two would pass MaxWidth, the text
		 * is cut short with "..", and End follows whole (cut with the text only when it does not fit beside the mark).
		 */
		void Text(int32 X, int32 Y, const FString& Line, int32 MaxWidth, const FString& End = FString())
		{
			TArray<uint32> Shown = CharactersOf(Line);
			TArray<uint32> Kept = CharactersOf(End);
			const int32 Fits = FMath::Max(MaxWidth / Advance, 0);
			if (Shown.Num() + Kept.Num() > Fits)
			{
				if (Kept.Num() + 2 > Fits)
				{
					Shown.Append(Kept);
					Kept.Reset();
				}
				Shown.SetNum(FMath::Max(Fits - Kept.Num() - 2, 0));
				Shown.Append({uint32('.'), uint32('.')});
			}
			Shown.Append(Kept);
			for (int32 Index = 0; Index < Shown.Num(); ++Index)
			{
				const uint8* Glyph = GlyphOf(Shown[Index]);
				for (int32 Row = 0; Row < GlyphHeight; ++Row)
				{
					for (int32 Column = 0; Column < GlyphWidth; ++Column)
					{
						if (Glyph[Row] & (0x10 >> Column))
						{
							Fill(X + Index * Advance + Column * FontScale, Y + Row * FontScale, FontScale, FontScale, Ink);
						}
					}
				}
			}
		}

		/** Draws the image (B, G, R, A rows) scaled to fit the box, centred, each pixel the mean of those it covers. */
		void Image(int32 X, int32 Y, int32 BoxWidth, int32 BoxHeight, const TArray<uint8>& Bgra, int32 ImageWidth, int32 ImageHeight)
		{
			if (ImageWidth <= 0 || ImageHeight <= 0 || int64(Bgra.Num()) < int64(ImageWidth) * ImageHeight * 4)
			{
				return;
			}
			const double Scale = FMath::Min(double(BoxWidth) / ImageWidth, double(BoxHeight) / ImageHeight);
			const int32 W = FMath::Max(1, int32(ImageWidth * Scale));
			const int32 H = FMath::Max(1, int32(ImageHeight * Scale));
			const int32 Left = X + (BoxWidth - W) / 2;
			const int32 Top = Y + (BoxHeight - H) / 2;
			for (int32 Row = 0; Row < H; ++Row)
			{
				const int32 Y0 = int32(int64(Row) * ImageHeight / H);
				const int32 Y1 = FMath::Max(Y0 + 1, int32(int64(Row + 1) * ImageHeight / H));
				for (int32 Column = 0; Column < W; ++Column)
				{
					const int32 X0 = int32(int64(Column) * ImageWidth / W);
					const int32 X1 = FMath::Max(X0 + 1, int32(int64(Column + 1) * ImageWidth / W));
					uint32 Sum[3] = {0, 0, 0};
					for (int32 SourceY = Y0; SourceY < Y1; ++SourceY)
					{
						for (int32 SourceX = X0; SourceX < X1; ++SourceX)
						{
							const uint8* P = &Bgra[(SourceY * ImageWidth + SourceX) * 4];
							Sum[0] += P[0];
							Sum[1] += P[1];
							Sum[2] += P[2];
						}
					}
					const uint32 Count = uint32((Y1 - Y0) * (X1 - X0));
					const int32 OutX = Left + Column;
					const int32 OutY = Top + Row;
					if (OutX >= 0 && OutX < Width && OutY >= 0 && OutY < Height)
					{
						Pixels[OutY * Width + OutX] = FColor(uint8(Sum[2] / Count), uint8(Sum[1] / Count), uint8(Sum[0] / Count), 255);
					}
				}
			}
		}
	};

	/** Object ids are small grey values; each gets a colour of its own on the sheet (0, no object, stays black). */
	void ColourIds(TArray<uint8>& Bgra)
	{
		for (int32 Index = 0; Index + 3 < Bgra.Num(); Index += 4)
		{
			const uint32 Id = Bgra[Index + 2];
			if (Id == 0)
			{
				continue;
			}
			const uint32 Mixed = Id * 2654435761u;
			Bgra[Index] = uint8(64 + ((Mixed >> 8) & 0xBF));
			Bgra[Index + 1] = uint8(64 + ((Mixed >> 16) & 0xBF));
			Bgra[Index + 2] = uint8(64 + ((Mixed >> 24) & 0xBF));
		}
	}
}

bool FHostContactSheet::Draw(const TArray<FString>& Columns, const TArray<FRow>& Rows, FReadCell ReadCell, TArray<uint8>& OutPng, FString& OutError)
{
	const int32 ShownRows = FMath::Min(Rows.Num(), MaxRows);
	// The cells take the shape of the first picture, as it was written: nothing read from the folder sizes them.
	int32 CellHeight = 0;
	for (int32 Row = 0; Row < ShownRows && CellHeight == 0; ++Row)
	{
		for (const FCell& Cell : Rows[Row].Cells)
		{
			if (Cell.Width > 0 && Cell.Height > 0)
			{
				CellHeight = FMath::Clamp(int32(int64(CellWidth) * Cell.Height / Cell.Width), 16, 4 * CellWidth);
				break;
			}
		}
	}
	if (CellHeight == 0)
	{
		CellHeight = CellWidth * 9 / 16;
	}

	int32 LabelWidth = 0;
	for (int32 Row = 0; Row < ShownRows; ++Row)
	{
		LabelWidth = FMath::Max(LabelWidth, (ZizevaOutsideText::NumCharacters(Rows[Row].Label) + ZizevaOutsideText::NumCharacters(Rows[Row].LabelEnd)) * Advance);
	}
	// Wide enough for the labels too, up to a bound; longer ones are cut short.
	const int32 SheetWidth = FMath::Max(Gap + Columns.Num() * (CellWidth + Gap), FMath::Min(LabelWidth, MaxLabelWidth) + 2 * Gap);
	const int32 HeaderHeight = LabelHeight;
	const int32 RowHeight = CellHeight + LabelHeight;
	FCanvas Canvas(SheetWidth, HeaderHeight + ShownRows * RowHeight);
	for (int32 Column = 0; Column < Columns.Num(); ++Column)
	{
		Canvas.Text(Gap + Column * (CellWidth + Gap), Gap, Columns[Column], CellWidth);
	}
	TArray<uint8> Bgra;
	for (int32 Row = 0; Row < ShownRows; ++Row)
	{
		const int32 Top = HeaderHeight + Row * RowHeight;
		for (int32 Column = 0; Column < Columns.Num(); ++Column)
		{
			const int32 Left = Gap + Column * (CellWidth + Gap);
			const FCell Cell = Rows[Row].Cells.IsValidIndex(Column) ? Rows[Row].Cells[Column] : FCell();
			Canvas.Fill(Left, Top, CellWidth, CellHeight, EmptyCell);
			Bgra.Reset();
			if (Cell.Width > 0 && Cell.Height > 0 && ReadCell(Row, Column, Bgra) && Bgra.Num() == int64(Cell.Width) * Cell.Height * 4)
			{
				if (Columns[Column].Equals(TEXT("object_id"), ESearchCase::IgnoreCase))
				{
					ColourIds(Bgra);
				}
				Canvas.Image(Left, Top, CellWidth, CellHeight, Bgra, Cell.Width, Cell.Height);
			}
			if (!Cell.bCaptured)
			{
				Canvas.Text(Left + (CellWidth - TextWidth(NotCaptured)) / 2, Top + (CellHeight - TextHeight) / 2, NotCaptured, CellWidth);
			}
		}
		Canvas.Text(Gap, Top + CellHeight + Gap, Rows[Row].Label, SheetWidth - 2 * Gap, Rows[Row].LabelEnd);
	}
	Bgra.Empty();

	IImageWrapperModule& Wrappers = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
	const TSharedPtr<IImageWrapper> Png = Wrappers.CreateImageWrapper(EImageFormat::PNG);
	if (!Png.IsValid() || !Png->SetRaw(Canvas.Pixels.GetData(), int64(Canvas.Pixels.Num()) * 4, Canvas.Width, Canvas.Height, ERGBFormat::BGRA, 8))
	{
		OutError = TEXT("the image wrapper does not take the contact sheet");
		return false;
	}
	const TArray64<uint8> Compressed = Png->GetCompressed();
	OutPng.Reset();
	OutPng.Append(Compressed.GetData(), int32(Compressed.Num()));
	if (OutPng.IsEmpty())
	{
		OutError = TEXT("the image wrapper does not take the contact sheet");
		return false;
	}
	return true;
}
