/*
 * Turns text into small indices and back through one process-wide table, so that an FName holds an
 * index. The constructors all go through FindOrAdd, and the text functions read the spelling back
 * with GetText. One mutex guards the table after its construction. Index 0 stands for None and is
 * also the answer for empty text and for a failed find.
 */
#include "UObject/NameTypes.h"

#include "Containers/Map.h"

#include <mutex>

namespace
{
	// The process-wide name table: index -> first spelling, and a case-insensitive lookup by text.
	class FNameTable
	{
	public:
		static FNameTable& Get()
		{
			static FNameTable Table;
			return Table;
		}

		uint32 FindOrAdd(FStringView Text, EFindName FindType)
		{
			if (Text.IsEmpty())
			{
				return 0;
			}
			std::lock_guard<std::mutex> Lock(Mutex);
			// The text is looked up in a key kept for it, so that finding a name allocates nothing.
			Key.Reset();
			Key.Append(Text);
			if (const uint32* Found = Lookup.Find(Key))
			{
				return *Found;
			}
			if (FindType == FNAME_Find)
			{
				return 0;
			}
			// Entries and Lookup grow together under the lock, so the position in Entries is the
			// index. Entries are never removed here, which keeps issued indices valid.
			const uint32 Index = static_cast<uint32>(Entries.Add(Key));
			Lookup.Add(Key, Index);
			return Index;
		}

		FString GetText(uint32 Index)
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			// Returns a copy made under the lock, because a later Add may move the entries. An
			// index outside the table reads as None.
			return Entries.IsValidIndex(static_cast<int32>(Index)) ? Entries[static_cast<int32>(Index)] : FString(TEXT("None"));
		}

	private:
		FNameTable()
		{
			// Position becomes index: None gets 0 and Editor gets 7. None must stay first because
			// FindOrAdd returns 0 for empty or unfound text.
			static const TCHAR* const Hardcoded[] = {TEXT("None"), TEXT("Zlib"), TEXT("Gzip"), TEXT("LZ4"), TEXT("Oodle"), TEXT("Game"), TEXT("Engine"), TEXT("Editor")};
			static_assert(UE_ARRAY_COUNT(Hardcoded) == static_cast<std::size_t>(EName::MaxHardcodedNameIndex), "every EName needs its text");
			for (const TCHAR* Text : Hardcoded)
			{
				const uint32 Index = static_cast<uint32>(Entries.Add(FString(Text)));
				Lookup.Add(FString(Text), Index);
			}
		}

		std::mutex Mutex;
		FString Key;
		TArray<FString> Entries;
		TMap<FString, uint32> Lookup;
	};
}

FName::FName(const TCHAR* Name, EFindName FindType)
	: Index(FNameTable::Get().FindOrAdd(FStringView(Name), FindType))
{
}

FName::FName(const ANSICHAR* Name, EFindName FindType)
	: Index(FNameTable::Get().FindOrAdd(FStringView(FString(Name)), FindType))
{
}

FName::FName(FStringView Name, EFindName FindType)
	: Index(FNameTable::Get().FindOrAdd(Name, FindType))
{
}

FString FName::ToString() const
{
	return FNameTable::Get().GetText(Index);
}

void FName::ToString(FString& Out) const
{
	Out = ToString();
}

void FName::AppendString(FString& Out) const
{
	Out += ToString();
}

int32 FName::Compare(const FName& Other) const
{
	if (Index == Other.Index)
	{
		return 0;
	}
	// Different indices are ordered by text, not by age in the table, so the order doesn't depend
	// on which name was created first.
	return ToString().Compare(Other.ToString(), ESearchCase::IgnoreCase);
}

bool FName::EqualsText(const TCHAR* Text) const
{
	if (!Text || !*Text)
	{
		return IsNone();
	}
	return FCString::Stricmp(*ToString(), Text) == 0;
}
