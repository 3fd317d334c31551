// Key functions of the map members of the generated message structs.
#pragma once

#include "CoreMinimal.h"

/**
 * Exact key matching for a TMap keyed by FString. Protobuf map keys are byte strings: keys that differ only
 * in letter case are distinct entries on the wire, and the engine's default key functions, which ignore
 * case, would merge them and lose one value. Every map member of a message struct (and the map of
 * google.protobuf.Struct) uses these; other FString maps keep the engine's default.
 */
template <typename ValueType>
struct TProtoCaseSensitiveKeyFuncs : TDefaultMapHashableKeyFuncs<FString, ValueType, false>
{
	static bool Matches(const FString& A, const FString& B)
	{
		return A.Equals(B, ESearchCase::CaseSensitive);
	}

	static uint32 GetKeyHash(const FString& Key)
	{
		return FCrc::StrCrc32(*Key);
	}
};
