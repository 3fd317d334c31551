// The numeric part of an engine version.
#pragma once

#include "CoreTypes.h"

// Holds the numeric part of a version and compares two of them, giving the newer one and the
// component that decided it. The stored changelist also carries a flag in its top bit, which the
// getters separate from the number.
enum class EVersionComponent
{
	Major,
	Minor,
	Patch,
	Changelist,
	Branch,
};

enum class EVersionComparison
{
	Neither,
	First,
	Second,
};

class CORE_API FEngineVersionBase
{
public:
	FEngineVersionBase() = default;
	FEngineVersionBase(uint16 InMajor, uint16 InMinor, uint16 InPatch = 0, uint32 InChangelist = 0)
		: Major(InMajor), Minor(InMinor), Patch(InPatch), Changelist(InChangelist)
	{
	}

	uint32 GetMajor() const { return Major; }
	uint32 GetMinor() const { return Minor; }
	uint32 GetPatch() const { return Patch; }
	uint32 GetChangelist() const { return Changelist & 0x7fffffffu; }
	// A stored 0x80000005 reads as changelist 5 but is not promoted; a plain 5 is.
	bool IsPromotedBuild() const { return Changelist != 0 && (Changelist & 0x80000000u) == 0; }
	bool HasChangelist() const { return GetChangelist() != 0; }
	// The changelist is left out, so 0.0.0 with changelist 7 still counts as empty.
	bool IsEmpty() const { return Major == 0 && Minor == 0 && Patch == 0; }

	/** Which version is newer, and the first component that differs. */
	static EVersionComparison GetNewest(const FEngineVersionBase& First, const FEngineVersionBase& Second, EVersionComponent* OutComponent);

protected:
	uint16 Major = 0;
	uint16 Minor = 0;
	uint16 Patch = 0;
	uint32 Changelist = 0;
};
