// The JSON writer: writes objects, arrays and values one call at a time into a string, laid out by its
// print policy. Layout (pretty policy): each member on its own line; a named object's '{' on the line
// after its name; numbers, booleans and nulls in an array on one line ("[ 1, 2 ]"), strings, objects and
// arrays in an array one per line; an empty array as "[]".
#pragma once

#include "CoreMinimal.h"
#include "Policies/PrettyJsonPrintPolicy.h"
#include "Serialization/JsonTypes.h"

namespace UE::Json::Private
{
	/** A number given as its JSON text (an FJsonValueNumberString), written as it stands. */
	struct FNumberText
	{
		FString Text;
	};
}

template <class CharType = TCHAR, class PrintPolicy = TPrettyJsonPrintPolicy<CharType>>
class TJsonWriter
{
public:
	virtual ~TJsonWriter()
	{
		Flush();
	}

	int32 GetIndentLevel() const { return IndentLevel; }

	bool CanWriteValueWithoutIdentifier() const
	{
		return Stack.Num() <= 0 || Stack.Top() == EJson::Array || PreviousTokenWritten == EJsonToken::Identifier;
	}

	void WriteObjectStart()
	{
		check(CanWriteValueWithoutIdentifier());
		if (PreviousTokenWritten != EJsonToken::None)
		{
			WriteCommaIfNeeded();
			PrintPolicy::WriteLineTerminator(Stream);
			PrintPolicy::WriteTabs(Stream, IndentLevel);
		}
		PrintPolicy::WriteChar(Stream, CharType('{'));
		++IndentLevel;
		Stack.Push(EJson::Object);
		PreviousTokenWritten = EJsonToken::CurlyOpen;
	}

	void WriteObjectStart(const FString& Identifier)
	{
		check(Stack.Num() > 0 && Stack.Top() == EJson::Object);
		WriteIdentifier(Identifier);
		PrintPolicy::WriteLineTerminator(Stream);
		PrintPolicy::WriteTabs(Stream, IndentLevel);
		PrintPolicy::WriteChar(Stream, CharType('{'));
		++IndentLevel;
		Stack.Push(EJson::Object);
		PreviousTokenWritten = EJsonToken::CurlyOpen;
	}

	void WriteObjectEnd()
	{
		check(Stack.Num() > 0 && Stack.Top() == EJson::Object);
		PrintPolicy::WriteLineTerminator(Stream);
		--IndentLevel;
		PrintPolicy::WriteTabs(Stream, IndentLevel);
		PrintPolicy::WriteChar(Stream, CharType('}'));
		Stack.Pop();
		PreviousTokenWritten = EJsonToken::CurlyClose;
		FlushIfComplete();
	}

	void WriteArrayStart()
	{
		check(CanWriteValueWithoutIdentifier());
		if (PreviousTokenWritten != EJsonToken::None)
		{
			WriteCommaIfNeeded();
			PrintPolicy::WriteLineTerminator(Stream);
			PrintPolicy::WriteTabs(Stream, IndentLevel);
		}
		PrintPolicy::WriteChar(Stream, CharType('['));
		++IndentLevel;
		Stack.Push(EJson::Array);
		PreviousTokenWritten = EJsonToken::SquareOpen;
	}

	void WriteArrayStart(const FString& Identifier)
	{
		check(Stack.Num() > 0 && Stack.Top() == EJson::Object);
		WriteIdentifier(Identifier);
		PrintPolicy::WriteSpace(Stream);
		PrintPolicy::WriteChar(Stream, CharType('['));
		++IndentLevel;
		Stack.Push(EJson::Array);
		PreviousTokenWritten = EJsonToken::SquareOpen;
	}

	void WriteArrayEnd()
	{
		check(Stack.Num() > 0 && Stack.Top() == EJson::Array);
		--IndentLevel;
		if (PreviousTokenWritten == EJsonToken::SquareClose || PreviousTokenWritten == EJsonToken::CurlyClose || PreviousTokenWritten == EJsonToken::String)
		{
			PrintPolicy::WriteLineTerminator(Stream);
			PrintPolicy::WriteTabs(Stream, IndentLevel);
		}
		else if (PreviousTokenWritten != EJsonToken::SquareOpen)
		{
			PrintPolicy::WriteSpace(Stream);
		}
		PrintPolicy::WriteChar(Stream, CharType(']'));
		Stack.Pop();
		PreviousTokenWritten = EJsonToken::SquareClose;
		FlushIfComplete();
	}

	/** A number, boolean or null in an array (or as the whole document). */
	template <class FValue>
	void WriteValue(FValue Value)
	{
		check(CanWriteValueWithoutIdentifier());
		WriteCommaIfNeeded();
		if (PreviousTokenWritten == EJsonToken::SquareOpen || EJsonToken_IsShortValue(PreviousTokenWritten))
		{
			PrintPolicy::WriteSpace(Stream);
		}
		else if (PreviousTokenWritten != EJsonToken::None)
		{
			PrintPolicy::WriteLineTerminator(Stream);
			PrintPolicy::WriteTabs(Stream, IndentLevel);
		}
		PreviousTokenWritten = WriteValueOnly(Value);
		FlushIfComplete();
	}

	/** A string in an array (or as the whole document): always on a line of its own. */
	void WriteValue(const FString& Value)
	{
		check(CanWriteValueWithoutIdentifier());
		WriteCommaIfNeeded();
		if (PreviousTokenWritten != EJsonToken::None)
		{
			PrintPolicy::WriteLineTerminator(Stream);
			PrintPolicy::WriteTabs(Stream, IndentLevel);
		}
		PreviousTokenWritten = WriteValueOnly(Value);
		FlushIfComplete();
	}

	void WriteValue(const TCHAR* Value)
	{
		WriteValue(FString(Value));
	}

	/** A member of the object being written. */
	template <class FValue>
	void WriteValue(const FString& Identifier, FValue Value)
	{
		check(Stack.Num() > 0 && Stack.Top() == EJson::Object);
		WriteIdentifier(Identifier);
		PrintPolicy::WriteSpace(Stream);
		PreviousTokenWritten = WriteValueOnly(Value);
	}

	void WriteValue(const FString& Identifier, const TCHAR* Value)
	{
		WriteValue(Identifier, FString(Value));
	}

	void WriteValue(const FString& Identifier, const FString& Value)
	{
		check(Stack.Num() > 0 && Stack.Top() == EJson::Object);
		WriteIdentifier(Identifier);
		PrintPolicy::WriteSpace(Stream);
		PreviousTokenWritten = WriteValueOnly(Value);
	}

	/** A member that is an array of strings. */
	void WriteValue(const FString& Identifier, const TArray<FString>& Array)
	{
		WriteArrayStart(Identifier);
		for (const FString& Element : Array)
		{
			WriteValue(Element);
		}
		WriteArrayEnd();
	}

	void WriteNull(const FString& Identifier)
	{
		WriteValue(Identifier, nullptr);
	}

	void WriteNull()
	{
		WriteValue(nullptr);
	}

	/** A member whose value is JSON text already, written as it stands. */
	void WriteRawJSONValue(FStringView Identifier, FStringView Value)
	{
		check(Stack.Num() > 0 && Stack.Top() == EJson::Object);
		WriteIdentifier(FString(Identifier));
		PrintPolicy::WriteSpace(Stream);
		PrintPolicy::WriteString(Stream, FString(Value));
		PreviousTokenWritten = EJsonToken::String;
	}

	/** JSON text written as an array element (or as the whole document), as it stands. */
	void WriteRawJSONValue(FStringView Value)
	{
		check(CanWriteValueWithoutIdentifier());
		WriteCommaIfNeeded();
		if (PreviousTokenWritten != EJsonToken::None)
		{
			PrintPolicy::WriteLineTerminator(Stream);
			PrintPolicy::WriteTabs(Stream, IndentLevel);
		}
		PrintPolicy::WriteString(Stream, FString(Value));
		PreviousTokenWritten = EJsonToken::String;
		FlushIfComplete();
	}

	/** Whether the document is complete: every object and array closed. Hands what was written to the string. */
	virtual bool Close()
	{
		Flush();
		return (PreviousTokenWritten == EJsonToken::None
				|| PreviousTokenWritten == EJsonToken::CurlyClose
				|| PreviousTokenWritten == EJsonToken::SquareClose)
			&& Stack.Num() == 0;
	}

	/** The writer for a string: the output is appended to *InStream whenever the top-level value is complete, on Close and at the latest when the writer goes away. */
	static TSharedRef<TJsonWriter> Create(FString* const InStream, int32 InitialIndentLevel = 0)
	{
		return MakeShareable(new TJsonWriter(InStream, InitialIndentLevel));
	}

protected:
	TJsonWriter(FString* const InStream, int32 InitialIndentLevel)
		: OutString(InStream)
		, Stream(&Buffer)
		, PreviousTokenWritten(EJsonToken::None)
		, IndentLevel(InitialIndentLevel)
	{
		check(OutString != nullptr);
	}

	void Flush()
	{
		if (!Buffer.empty())
		{
			OutString->Append(Buffer.data(), int32(Buffer.size()));
			Buffer.clear();
		}
	}

	void FlushIfComplete()
	{
		if (Stack.Num() == 0)
		{
			Flush();
		}
	}

	void WriteIdentifier(const FString& Identifier)
	{
		WriteCommaIfNeeded();
		PrintPolicy::WriteLineTerminator(Stream);
		PrintPolicy::WriteTabs(Stream, IndentLevel);
		UE::Json::Private::AppendQuotedString(*Stream, Identifier);
		PrintPolicy::WriteChar(Stream, CharType(':'));
	}

	void WriteCommaIfNeeded()
	{
		if (PreviousTokenWritten != EJsonToken::CurlyOpen && PreviousTokenWritten != EJsonToken::SquareOpen
			&& PreviousTokenWritten != EJsonToken::Identifier && PreviousTokenWritten != EJsonToken::None)
		{
			PrintPolicy::WriteChar(Stream, CharType(','));
		}
	}

	EJsonToken WriteValueOnly(bool Value)
	{
		PrintPolicy::WriteString(Stream, Value ? TEXT("true") : TEXT("false"));
		return Value ? EJsonToken::True : EJsonToken::False;
	}

	EJsonToken WriteValueOnly(float Value)
	{
		PrintPolicy::WriteFloat(Stream, Value);
		return EJsonToken::Number;
	}

	EJsonToken WriteValueOnly(double Value)
	{
		PrintPolicy::WriteDouble(Stream, Value);
		return EJsonToken::Number;
	}

	EJsonToken WriteValueOnly(int32 Value)
	{
		return WriteValueOnly(int64(Value));
	}

	EJsonToken WriteValueOnly(int64 Value)
	{
		UE::Json::Private::AppendInt64(*Stream, Value);
		return EJsonToken::Number;
	}

	EJsonToken WriteValueOnly(uint32 Value)
	{
		return WriteValueOnly(uint64(Value));
	}

	EJsonToken WriteValueOnly(uint64 Value)
	{
		UE::Json::Private::AppendUInt64(*Stream, Value);
		return EJsonToken::Number;
	}

	EJsonToken WriteValueOnly(decltype(nullptr))
	{
		PrintPolicy::WriteString(Stream, TEXT("null"));
		return EJsonToken::Null;
	}

	EJsonToken WriteValueOnly(const UE::Json::Private::FNumberText& Value)
	{
		PrintPolicy::WriteString(Stream, Value.Text);
		return EJsonToken::Number;
	}

	EJsonToken WriteValueOnly(const TCHAR* Value)
	{
		UE::Json::Private::AppendQuotedString(*Stream, FString(Value));
		return EJsonToken::String;
	}

	EJsonToken WriteValueOnly(const FString& Value)
	{
		UE::Json::Private::AppendQuotedString(*Stream, Value);
		return EJsonToken::String;
	}

	FString* const OutString;
	UE::Json::Private::FOutputBuffer Buffer;
	UE::Json::Private::FOutputBuffer* const Stream;
	TArray<EJson> Stack;
	EJsonToken PreviousTokenWritten;
	int32 IndentLevel;
};

/** The writer into a string. */
template <class CharType = TCHAR, class PrintPolicy = TPrettyJsonPrintPolicy<CharType>>
class TJsonStringWriter : public TJsonWriter<CharType, PrintPolicy>
{
public:
	static TSharedRef<TJsonStringWriter> Create(FString* const InStream, int32 InitialIndent = 0)
	{
		return MakeShareable(new TJsonStringWriter(InStream, InitialIndent));
	}

protected:
	TJsonStringWriter(FString* const InOutString, int32 InitialIndent)
		: TJsonWriter<CharType, PrintPolicy>(InOutString, InitialIndent)
	{
	}
};

template <class CharType = TCHAR, class PrintPolicy = TPrettyJsonPrintPolicy<CharType>>
class TJsonWriterFactory
{
public:
	static TSharedRef<TJsonWriter<CharType, PrintPolicy>> Create(FString* const Stream, int32 InitialIndent = 0)
	{
		return TJsonStringWriter<CharType, PrintPolicy>::Create(Stream, InitialIndent);
	}
};
