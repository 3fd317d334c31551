// FEngineShowFlags: what a view draws, one switch per named flag.
#pragma once

#include "CoreMinimal.h"

/** The flags of a view, by name. */
struct ENGINE_API FEngineShowFlags
{
	FEngineShowFlags();

	/** The index of the flag of that name (letter case ignored), or INDEX_NONE. CommaSeparatedNames, when given,
	 *  is the list searched in place of the flags' own names. */
	static int32 FindIndexByName(const TCHAR* Name, const TCHAR* CommaSeparatedNames = nullptr);

	bool GetSingleFlag(uint32 Index) const;
	void SetSingleFlag(uint32 Index, bool bSet);

	/** Named accessors of the flags plugin code sets directly. */
	bool GetTemporalAA() const;
	void SetTemporalAA(bool bSet);

	bool operator==(const FEngineShowFlags& Other) const { return Flags == Other.Flags; }

private:
	TArray<bool> Flags;
};
