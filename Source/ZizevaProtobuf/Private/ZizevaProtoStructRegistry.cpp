#include "ZizevaProtoStructRegistry.h"

#include "CoreGlobals.h"

namespace ZizevaProtoStructRegistryPrivate
{
	/** Full name (case-insensitive key) to entry. */
	static TMap<FString, FProtoStructEntry>& ByName()
	{
		static TMap<FString, FProtoStructEntry> Map;
		return Map;
	}

	/** Struct to the name it was last registered under. Holds only non-null structs. */
	static TMap<const UScriptStruct*, FString>& ByStruct()
	{
		static TMap<const UScriptStruct*, FString> Map;
		return Map;
	}

	/** Drops the reverse-index entry of whatever is registered under FullName. */
	static void ForgetStructOf(const FString& FullName)
	{
		if (const FProtoStructEntry* Existing = ByName().Find(FullName))
		{
			if (Existing->Struct)
			{
				ByStruct().Remove(Existing->Struct);
			}
		}
	}
}

void FProtoStructRegistry::Register(const FString& FullName, const FProtoStructEntry& Entry)
{
	using namespace ZizevaProtoStructRegistryPrivate;
	check(IsInGameThread());

	ForgetStructOf(FullName);

	// Remove first so that the stored key takes the spelling of this registration; TMap::Add would keep
	// the key already there when it compares equal ignoring case.
	ByName().Remove(FullName);
	ByName().Add(FullName, Entry);

	if (Entry.Struct)
	{
		ByStruct().Add(Entry.Struct, FullName);
	}
}

void FProtoStructRegistry::Unregister(const FString& FullName)
{
	using namespace ZizevaProtoStructRegistryPrivate;
	check(IsInGameThread());

	ForgetStructOf(FullName);
	ByName().Remove(FullName);
}

const FProtoStructEntry* FProtoStructRegistry::Find(const FString& FullName)
{
	using namespace ZizevaProtoStructRegistryPrivate;
	check(IsInGameThread());

	return ByName().Find(FullName);
}

const FProtoStructEntry* FProtoStructRegistry::FindByStruct(const UScriptStruct* Struct, FString* OutFullName)
{
	using namespace ZizevaProtoStructRegistryPrivate;
	check(IsInGameThread());

	if (!Struct || ByStruct().Num() == 0)
	{
		return nullptr;
	}
	const FString* Name = ByStruct().Find(Struct);
	if (!Name)
	{
		return nullptr;
	}
	if (OutFullName)
	{
		*OutFullName = *Name;
	}
	return ByName().Find(*Name);
}
