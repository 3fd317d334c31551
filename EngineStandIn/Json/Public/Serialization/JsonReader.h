// The JSON reader: holds a JSON document for FJsonSerializer::Deserialize and reports why it could not
// be read. A document is one object or one array (scalars are refused at the top level), followed by
// nothing but white space, with objects and arrays nested at most MaxNestingDepth levels deep.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonValue.h"

namespace UE::Json
{
	/** The deepest nesting of objects and arrays a document may have; the top-level container is level 1. */
	inline constexpr int32 MaxNestingDepth = 512;
}

namespace UE::Json::Private
{
	struct FParseResult
	{
		TSharedPtr<FJsonValue> Root;
		FString ErrorMessage;
		uint32 LineNumber = 1;
		uint32 CharacterNumber = 0;
	};

	/** Parses a document; numbers become FJsonValueNumber, or FJsonValueNumberString with their text when asked. */
	JSON_API bool ParseDocument(const TCHAR* Text, int32 Length, bool bStoreNumbersAsStrings, FParseResult& OutResult);
	JSON_API bool ParseDocument(const UTF8CHAR* Text, int32 Length, bool bStoreNumbersAsStrings, FParseResult& OutResult);
}

template <class CharType = TCHAR>
class TJsonReader
{
public:
	virtual ~TJsonReader() = default;

	/** Why the last read failed; empty when it did not. */
	const FString& GetErrorMessage() const { return ErrorMessage; }
	/** Where the last read failed: the line (from 1) and the character within it. */
	uint32 GetLineNumber() const { return LineNumber; }
	uint32 GetCharacterNumber() const { return CharacterNumber; }

	/** Reads the whole document; FJsonSerializer::Deserialize calls this. */
	bool ReadDocument(TSharedPtr<FJsonValue>& OutRoot, bool bStoreNumbersAsStrings)
	{
		UE::Json::Private::FParseResult Result;
		const bool bOk = UE::Json::Private::ParseDocument(Content.GetData(), Content.Num(), bStoreNumbersAsStrings, Result);
		ErrorMessage = MoveTemp(Result.ErrorMessage);
		LineNumber = Result.LineNumber;
		CharacterNumber = Result.CharacterNumber;
		OutRoot = bOk ? MoveTemp(Result.Root) : TSharedPtr<FJsonValue>();
		return bOk;
	}

protected:
	explicit TJsonReader(TArray<CharType>&& InContent)
		: Content(MoveTemp(InContent))
	{
	}

	TArray<CharType> Content;
	FString ErrorMessage;
	uint32 LineNumber = 1;
	uint32 CharacterNumber = 0;
};

/** The reader over a string. */
template <class CharType = TCHAR>
class TJsonStringReader : public TJsonReader<CharType>
{
public:
	static TSharedRef<TJsonStringReader<TCHAR>> Create(const FString& JsonString)
	{
		TArray<TCHAR> Chars;
		Chars.Append(*JsonString, JsonString.Len());
		return MakeShareable(new TJsonStringReader<TCHAR>(MoveTemp(Chars)));
	}

	static TSharedRef<TJsonStringReader<TCHAR>> Create(FString&& JsonString)
	{
		return Create(static_cast<const FString&>(JsonString));
	}

protected:
	explicit TJsonStringReader(TArray<CharType>&& InContent)
		: TJsonReader<CharType>(MoveTemp(InContent))
	{
	}
};

/** A reader over a copy of the characters of a view (TCHAR or UTF-8 text, such as a response body as received). */
template <class CharType = TCHAR>
class TJsonStringViewReader : public TJsonReader<CharType>
{
public:
	static TSharedRef<TJsonStringViewReader<CharType>> Create(TStringView<CharType> JsonString)
	{
		TArray<CharType> Chars;
		Chars.Append(JsonString.GetData(), JsonString.Len());
		return MakeShareable(new TJsonStringViewReader<CharType>(MoveTemp(Chars)));
	}

protected:
	explicit TJsonStringViewReader(TArray<CharType>&& InContent)
		: TJsonReader<CharType>(MoveTemp(InContent))
	{
	}
};

template <class CharType = TCHAR>
class TJsonReaderFactory
{
public:
	static TSharedRef<TJsonReader<TCHAR>> Create(const FString& JsonString)
	{
		return TJsonStringReader<TCHAR>::Create(JsonString);
	}

	static TSharedRef<TJsonReader<TCHAR>> Create(FString&& JsonString)
	{
		return TJsonStringReader<TCHAR>::Create(MoveTemp(JsonString));
	}

	static TSharedRef<TJsonReader<TCHAR>> CreateFromView(FStringView JsonString)
	{
		return TJsonStringViewReader<TCHAR>::Create(JsonString);
	}
};

template <>
class TJsonReaderFactory<UTF8CHAR>
{
public:
	/** A reader over UTF-8 text; it is validated while read. */
	static TSharedRef<TJsonReader<UTF8CHAR>> CreateFromView(FUtf8StringView JsonString)
	{
		return TJsonStringViewReader<UTF8CHAR>::Create(JsonString);
	}
};
