// The contact sheet of a host run's pictures: one row per marker, one column per pass, the pass names above the
// columns and the marker's name and tick under its row; "not captured" across the cell of a pass that the row's
// still lacks. It is drawn one cell at a time, so that besides the sheet it holds the pixels of one picture only.
#pragma once

#include "CoreMinimal.h"

class FHostContactSheet
{
public:
	/** More rows than this are left off the sheet (their files stay in the folder). */
	static constexpr int32 MaxRows = 200;

	struct FCell
	{
		/** The row's still has this pass. */
		bool bCaptured = false;
		/** The size of the pass's picture as the host wrote it; 0 when there is no picture to show. */
		int32 Width = 0;
		int32 Height = 0;
	};

	struct FRow
	{
		FString Label;
		/** Written whole after the label: a label too long for the sheet is cut short before it. */
		FString LabelEnd;
		/** One per column. */
		TArray<FCell> Cells;
	};

	/** The B, G, R, A rows of a cell's picture, exactly its Width x Height; false leaves the cell empty. */
	using FReadCell = TFunctionRef<bool(int32 Row, int32 Column, TArray<uint8>& OutBgra)>;

	/**
	 * Draws the sheet and compresses it to PNG. The cells take the shape of the first picture of the rows; each
	 * cell's picture is read when its cell is drawn and let go before the next one is read. A pass named
	 * "object_id" holds small grey ids, which the sheet shows in colours of their own. False with OutError when
	 * the image wrapper does not take the sheet.
	 */
	static bool Draw(const TArray<FString>& Columns, const TArray<FRow>& Rows, FReadCell ReadCell, TArray<uint8>& OutPng, FString& OutError);
};
