// FName: a case-insensitive, interned name. The first spelling added to the name table is the one kept
// and returned by ToString. NAME_None is the empty name, spelled "None".
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"
#include "Containers/StringView.h"
#include "Templates/TypeHash.h"
#include "UObject/UnrealNames.h"

enum EFindName
{
	/** Only find an existing name; NAME_None when it is not in the table. */
	FNAME_Find,
	/** Find or add the name. */
	FNAME_Add,
};

class CORE_API FName
{
public:
	constexpr FName() = default;
	constexpr FName(EName Name) : Index(static_cast<uint32>(Name)) {}

	FName(const TCHAR* Name, EFindName FindType = FNAME_Add);
	FName(const ANSICHAR* Name, EFindName FindType = FNAME_Add);
	explicit FName(const FString& Name, EFindName FindType = FNAME_Add) : FName(*Name, FindType) {}
	explicit FName(FStringView Name, EFindName FindType = FNAME_Add);
	FName(int32 Len, const TCHAR* Name, EFindName FindType = FNAME_Add) : FName(FStringView(Name, Len), FindType) {}

	[[nodiscard]] FString ToString() const;
	void ToString(FString& Out) const;
	/** Appends the name to Out. */
	void AppendString(FString& Out) const;
	[[nodiscard]] FString GetPlainNameString() const { return ToString(); }

	[[nodiscard]] constexpr bool IsNone() const { return Index == 0; }
	[[nodiscard]] constexpr bool IsValid() const { return true; }
	[[nodiscard]] constexpr uint32 GetComparisonIndex() const { return Index; }

	/** Case-insensitive, as names are. */
	[[nodiscard]] bool IsEqual(const FName& Other) const { return Index == Other.Index; }

	[[nodiscard]] friend constexpr bool operator==(FName A, FName B) { return A.Index == B.Index; }
	[[nodiscard]] friend bool operator==(FName A, const TCHAR* B) { return A.EqualsText(B); }
	[[nodiscard]] friend bool operator==(FName A, const ANSICHAR* B) { return A.EqualsText(*FString(B)); }
	[[nodiscard]] friend constexpr bool operator==(FName A, EName B) { return A.Index == static_cast<uint32>(B); }

	/** Orders by the text, ignoring case. */
	[[nodiscard]] bool LexicalLess(const FName& Other) const { return Compare(Other) < 0; }
	/** Orders by table index: fast and stable within a run, not alphabetical. */
	[[nodiscard]] bool FastLess(const FName& Other) const { return Index < Other.Index; }
	/** <0, 0 or >0 comparing the text, ignoring case. */
	[[nodiscard]] int32 Compare(const FName& Other) const;
	[[nodiscard]] friend bool operator<(FName A, FName B) { return A.LexicalLess(B); }

	[[nodiscard]] friend uint32 GetTypeHash(FName Name) { return GetTypeHash(Name.Index); }

private:
	bool EqualsText(const TCHAR* Text) const;

	uint32 Index = 0;
};

[[nodiscard]] inline FString LexToString(const FName& Name)
{
	return Name.ToString();
}

inline void LexFromString(FName& OutName, const TCHAR* Buffer)
{
	OutName = FName(Buffer);
}

/** Case-insensitive lexical order, for sorting. */
struct FNameLexicalLess
{
	bool operator()(const FName& A, const FName& B) const { return A.LexicalLess(B); }
};

struct FNameFastLess
{
	bool operator()(const FName& A, const FName& B) const { return A.FastLess(B); }
};
