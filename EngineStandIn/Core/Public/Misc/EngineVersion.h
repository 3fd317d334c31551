// An engine version: major.minor.patch, changelist and branch.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Misc/EngineVersionBase.h"

// Adds a branch name to the numeric version kept by the base class, so a full version can be
// compared, printed and read back from text. Both equality operators go through ExactMatch, while
// IsCompatibleWith accepts the numeric base, so a version that has no branch can be passed to it
// too.
class CORE_API FEngineVersion : public FEngineVersionBase
{
public:
	FEngineVersion() = default;
	FEngineVersion(uint16 InMajor, uint16 InMinor, uint16 InPatch, uint32 InChangelist, const FString& InBranch);

	void Set(uint16 InMajor, uint16 InMinor, uint16 InPatch, uint32 InChangelist, const FString& InBranch);
	void Empty();

	bool ExactMatch(const FEngineVersion& Other) const;
	bool IsCompatibleWith(const FEngineVersionBase& Other) const;

	/** "5.6.0-0+++UE5+Release-5.6" up to the component asked for ("5.6" for Minor). */
	FString ToString(EVersionComponent LastComponent = EVersionComponent::Branch) const;

	/** Reads the form ToString writes. */
	static bool Parse(const FString& Text, FEngineVersion& OutVersion);

	FString GetBranch() const { return Branch; }
	// Returns a reference into this object, so it must not outlive the version and it follows
	// later changes to Branch; GetBranch returns a copy.
	const FString& GetBranchDescriptor() const { return Branch; }

	/** The running engine: 5.6.0. */
	static const FEngineVersion& Current();
	static const FEngineVersion& CompatibleWith();

	friend bool operator==(const FEngineVersion& A, const FEngineVersion& B) { return A.ExactMatch(B); }
	friend bool operator!=(const FEngineVersion& A, const FEngineVersion& B) { return !A.ExactMatch(B); }

private:
	FString Branch;
};
