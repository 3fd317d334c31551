/*
 * Turns error codes into readable text and stores metadata values under case-insensitive keys.
 * Both error methods share one test of domain and range, so a number is read as a Connect code
 * only where it is one. Metadata lives in two maps keyed by the lower-cased name, one for the
 * values and one for the spelling first seen, and each lookup lowers its key the same way.
 */
#include "ZizevaProtoResult.h"

/** The Connect protocol's names of the codes 1..16, indexed by code. */
static const TCHAR* const ConnectCodeNames[] = {
	nullptr,
	TEXT("canceled"),
	TEXT("unknown"),
	TEXT("invalid_argument"),
	TEXT("deadline_exceeded"),
	TEXT("not_found"),
	TEXT("already_exists"),
	TEXT("permission_denied"),
	TEXT("resource_exhausted"),
	TEXT("failed_precondition"),
	TEXT("aborted"),
	TEXT("out_of_range"),
	TEXT("unimplemented"),
	TEXT("internal"),
	TEXT("unavailable"),
	TEXT("data_loss"),
	TEXT("unauthenticated"),
};

// Returns null outside 1..16, so callers must check the range before building a string from the
// result.
const TCHAR* ZizevaConnectCodeName(int32 Code)
{
	return (Code >= 1 && Code <= 16) ? ConnectCodeNames[Code] : nullptr;
}

namespace ZizevaProtoResultPrivate
{
	/** True when the error's RawCode is one of the Connect codes 1..16 of a domain that uses them. */
	static bool HasConnectCode(const FZizevaProtoError& Error)
	{
		// Other domains may use the same small numbers with other meanings, so their codes stay
		// plain numbers.
		const bool bConnectDomain = Error.Domain == EZizevaProtoErrorDomain::Rpc || Error.Domain == EZizevaProtoErrorDomain::Local;
		return bConnectDomain && Error.RawCode >= 1 && Error.RawCode <= 16;
	}

	static const TCHAR* DomainText(EZizevaProtoErrorDomain Domain)
	{
		switch (Domain)
		{
		case EZizevaProtoErrorDomain::Rpc: return TEXT("rpc");
		case EZizevaProtoErrorDomain::Realtime: return TEXT("realtime");
		case EZizevaProtoErrorDomain::Auth: return TEXT("auth");
		case EZizevaProtoErrorDomain::Local: return TEXT("local");
		}
		// A value outside the enum (only reachable through a cast) still prints something readable.
		return TEXT("rpc");
	}

	/** Names whose values are single items that may themselves hold commas (HTTP dates). */
	static bool IsUnsplittableHeader(const FString& LowerKey)
	{
		return LowerKey.Equals(TEXT("date"), ESearchCase::IgnoreCase)
			|| LowerKey.Equals(TEXT("last-modified"), ESearchCase::IgnoreCase)
			|| LowerKey.Equals(TEXT("expires"), ESearchCase::IgnoreCase);
	}
}

EZizevaConnectCode FZizevaProtoError::GetConnectCode() const
{
	if (ZizevaProtoResultPrivate::HasConnectCode(*this))
	{
		return static_cast<EZizevaConnectCode>(RawCode);
	}
	// Callers that need the actual number of such an error must read RawCode.
	return EZizevaConnectCode::Unknown;
}

FString FZizevaProtoError::ToString() const
{
	using namespace ZizevaProtoResultPrivate;

	const TCHAR* DomainName = DomainText(Domain);
	// Rpc with code 5 gives "[rpc:not_found]", while Realtime with code 5 gives "[realtime:5]".
	const FString CodeText = HasConnectCode(*this) ? FString(ZizevaConnectCodeName(RawCode)) : FString::Printf(TEXT("%d"), RawCode);
	if (Message.IsEmpty())
	{
		return FString::Printf(TEXT("[%s:%s]"), DomainName, *CodeText);
	}
	return FString::Printf(TEXT("[%s:%s] %s"), DomainName, *CodeText, *Message);
}

void FZizevaConnectMetadata::Add(const FString& Key, const FString& Value)
{
	const FString LowerKey = Key.ToLower();
	// The first spelling wins: "X-Id" followed by "x-id" keeps "X-Id" and collects both values.
	if (!OriginalKeys.Contains(LowerKey))
	{
		OriginalKeys.Add(LowerKey, Key);
	}
	Entries.FindOrAdd(LowerKey).Add(Value);
}

void FZizevaConnectMetadata::AddSplit(const FString& Key, const FString& Value)
{
	const FString LowerKey = Key.ToLower();
	// A comma may sit inside a quoted part, so a value with a quote is kept whole.
	if (ZizevaProtoResultPrivate::IsUnsplittableHeader(LowerKey) || Value.Contains(TEXT("\"")))
	{
		Add(Key, Value.TrimStartAndEnd());
		return;
	}

	TArray<FString> Pieces;
	// Empty pieces are kept: "a,,b" adds "a", "" and "b".
	Value.ParseIntoArray(Pieces, TEXT(","), /*InCullEmpty*/ false);
	if (Pieces.Num() <= 1)
	{
		Add(Key, Value.TrimStartAndEnd());
		return;
	}

	for (const FString& Piece : Pieces)
	{
		Add(Key, Piece.TrimStartAndEnd());
	}
}

bool FZizevaConnectMetadata::Contains(const FString& Key) const
{
	return Entries.Contains(Key.ToLower());
}

const TArray<FString>& FZizevaConnectMetadata::Get(const FString& Key) const
{
	// Static because the method returns a reference, which must outlive the call.
	static const TArray<FString> Empty;
	const TArray<FString>* Found = Entries.Find(Key.ToLower());
	return Found ? *Found : Empty;
}

FString FZizevaConnectMetadata::GetFirst(const FString& Key) const
{
	const TArray<FString>& Values = Get(Key);
	return Values.Num() > 0 ? Values[0] : FString();
}

int32 FZizevaConnectMetadata::Num() const
{
	// Counts distinct keys, not values.
	return Entries.Num();
}

void FZizevaConnectMetadata::Reset()
{
	// Both maps are cleared together; a leftover spelling would otherwise win over that of a later
	// Add.
	Entries.Reset();
	OriginalKeys.Reset();
}
