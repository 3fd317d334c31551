// The written-down record of what the plugin owes the service ("owed.json" in the state folder): the words the exit could
// not send, each with its service, its user and its request, and no secret. Written whole and atomically; read back at
// the next start, where each word goes once its user is signed in on its service. A file that cannot be read is kept as
// it is until there are words to write over it.
#include "ZizevaOwed.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/FileHelper.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Policies/PrettyJsonPrintPolicy.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "ZizevaApi.h"
#include "ZizevaOutsideText.h"
#include "ZizevaOwedCalls.h"
#include "ZizevaStatePaths.h"

// Turns owed words into JSON text and back, and keeps that text in the one file named by Path.
// KeepIn sets Path and reads the file through ReadText and ReadWord, then hands the accepted words
// to OweFromFile. Save goes the other way through WriteText, and does nothing while Path is empty,
// so KeepIn has to come first. The two share bReadFailed, which stops an empty Save from deleting
// a file that KeepIn could not make sense of.
DEFINE_LOG_CATEGORY_STATIC(LogZizevaOwedFile, Log, All);

const TCHAR* const FZizevaOwed::FileName = TEXT("owed.json");

namespace
{
	// ReadText compares for equality, so raising this number makes it refuse every file written
	// under the old one, not just the words that changed.
	constexpr int32 RecordVersion = 1;
	/** Far more than MaxWritten words of MaxRequestChars each take; a larger file is no record of the plugin's. */
	constexpr int64 MaxFileBytes = 20 * 1024 * 1024;
	// These limits are applied on reading only. WriteText does not check them, so a word has to
	// keep within them to be accepted again at the next start.
	constexpr int32 MaxThingChars = 1024;
	constexpr int32 MaxUserChars = 256;
	constexpr int32 MaxServiceChars = 2048;
	constexpr int32 MaxUndoers = 64;
	constexpr int32 MaxIdChars = 256;

	/** The request's text as the message of its call reads it. */
	bool IsRequestOf(EZizevaOwedCall Call, const FString& Json)
	{
		// The generic visitor takes the request by value, so decltype names the plain message type
		// and its static FromJson can be called. The parsed copy is dropped, as only the verdict
		// counts. The function that would make the call is ignored, so nothing is sent from here.
		return ZizevaOwedCalls::Visit(Call, [&Json](auto Request, auto) { return decltype(Request)::FromJson(Json, Request); });
	}

	/** A string member of at most MaxChars characters; false when it is missing, of another type or too long. */
	bool ReadString(const TSharedPtr<FJsonObject>& Object, const TCHAR* Name, int32 MaxChars, bool bMayBeEmpty, FString& OutValue, FString& OutWhy)
	{
		// The type is checked by hand because TryGetStringField would also accept a number or a
		// bool and convert it to text.
		const TSharedPtr<FJsonValue> Value = Object->TryGetField(Name);
		if (!Value.IsValid() || Value->Type != EJson::String)
		{
			OutWhy = FString::Printf(TEXT("its \"%s\" is no text"), Name);
			return false;
		}
		OutValue = Value->AsString();
		if (OutValue.Len() > MaxChars || (!bMayBeEmpty && OutValue.IsEmpty()))
		{
			// An empty value gets this far only when bMayBeEmpty is false, so emptiness alone
			// tells the two reasons apart.
			OutWhy = OutValue.IsEmpty() ? FString::Printf(TEXT("its \"%s\" is empty"), Name) : FString::Printf(TEXT("its \"%s\" is longer than %d characters"), Name, MaxChars);
			return false;
		}
		return true;
	}

	// Fills OutWord as it goes, so after false it may be half filled and has to be thrown away, as
	// ReadText does. The call is read first because the check of the request depends on it.
	bool ReadWord(const TSharedPtr<FJsonObject>& Object, FZizevaOwedWord& OutWord, FString& OutWhy)
	{
		if (!Object.IsValid())
		{
			OutWhy = TEXT("it is no object");
			return false;
		}
		FString CallName;
		if (!ReadString(Object, TEXT("call"), 64, false, CallName, OutWhy))
		{
			return false;
		}
		if (!FZizevaOwedWord::CallFromName(CallName, OutWord.Call))
		{
			OutWhy = FString::Printf(TEXT("\"%s\" is no call the plugin owes"), *ZizevaOutsideText::OneLine(CallName, 64));
			return false;
		}
		// The chain stops at the first member that fails, so OutWhy names that one.
		if (!ReadString(Object, TEXT("thing"), MaxThingChars, false, OutWord.Thing, OutWhy) || !ReadString(Object, TEXT("what"), MaxThingChars, false, OutWord.What, OutWhy)
			|| !ReadString(Object, TEXT("service"), MaxServiceChars, false, OutWord.Service, OutWhy) || !ReadString(Object, TEXT("user"), MaxUserChars, false, OutWord.UserId, OutWhy))
		{
			return false;
		}
		const TSharedPtr<FJsonObject>* Request = nullptr;
		if (!Object->TryGetObjectField(TEXT("request"), Request) || Request == nullptr || !Request->IsValid())
		{
			OutWhy = TEXT("its \"request\" is no object");
			return false;
		}
		// The request is an object in the file but a string in the word. Printing it condensed
		// before measuring keeps the file's indentation from counting towards MaxRequestChars.
		FJsonSerializer::Serialize(Request->ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&OutWord.Request));
		if (OutWord.Request.Len() > FZizevaOwed::MaxRequestChars || !IsRequestOf(OutWord.Call, OutWord.Request))
		{
			OutWhy = FString::Printf(TEXT("its \"request\" is no %s request"), *CallName);
			return false;
		}
		const TArray<TSharedPtr<FJsonValue>>* Undoers = nullptr;
		// The list is optional: WriteText leaves it out when empty, and a word without it is
		// accepted with no undoers. A single bad id refuses the whole word, not just that id.
		if (Object->TryGetArrayField(TEXT("undoers"), Undoers) && Undoers != nullptr)
		{
			if (Undoers->Num() > MaxUndoers)
			{
				OutWhy = FString::Printf(TEXT("it names more than %d pictures"), MaxUndoers);
				return false;
			}
			for (const TSharedPtr<FJsonValue>& Undoer : *Undoers)
			{
				if (!Undoer.IsValid() || Undoer->Type != EJson::String || Undoer->AsString().IsEmpty() || Undoer->AsString().Len() > MaxIdChars)
				{
					OutWhy = TEXT("a picture it names is no id");
					return false;
				}
				OutWord.Undoers.Add(Undoer->AsString());
			}
		}
		FString NotBefore;
		// A missing or empty time is accepted and leaves NotBefore as the word was created with;
		// only text that does not parse refuses the word.
		if (Object->TryGetStringField(TEXT("notBefore"), NotBefore) && !NotBefore.IsEmpty() && !FDateTime::ParseIso8601(*NotBefore, OutWord.NotBefore))
		{
			OutWhy = TEXT("its \"notBefore\" is no time");
			return false;
		}
		return true;
	}
}

FString FZizevaOwed::WriteText(const TArray<FZizevaOwedWord>& Words)
{
	const TSharedRef<FJsonObject> Root = MakeShared<FJsonObject>();
	Root->SetNumberField(TEXT("version"), RecordVersion);
	TArray<TSharedPtr<FJsonValue>> Listed;
	for (const FZizevaOwedWord& Word : Words)
	{
		TSharedPtr<FJsonObject> Request;
		if (!FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Word.Request), Request) || !Request.IsValid())
		{
			// A request that does not parse costs only its own word; the others are still written.
			continue;
		}
		const TSharedRef<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetStringField(TEXT("call"), FZizevaOwedWord::CallName(Word.Call));
		Object->SetStringField(TEXT("thing"), Word.Thing);
		Object->SetStringField(TEXT("what"), Word.What);
		Object->SetStringField(TEXT("service"), Word.Service);
		Object->SetStringField(TEXT("user"), Word.UserId);
		Object->SetObjectField(TEXT("request"), Request);
		if (!Word.Undoers.IsEmpty())
		{
			TArray<TSharedPtr<FJsonValue>> Undoers;
			for (const FString& Undoer : Word.Undoers)
			{
				Undoers.Add(MakeShared<FJsonValueString>(Undoer));
			}
			Object->SetArrayField(TEXT("undoers"), Undoers);
		}
		// Zero ticks stand for no time set, and the member is then left out.
		if (Word.NotBefore.GetTicks() > 0)
		{
			Object->SetStringField(TEXT("notBefore"), Word.NotBefore.ToIso8601());
		}
		Listed.Add(MakeShared<FJsonValueObject>(Object));
	}
	Root->SetArrayField(TEXT("words"), Listed);
	FString Text;
	FJsonSerializer::Serialize(Root, TJsonWriterFactory<TCHAR, TPrettyJsonPrintPolicy<TCHAR>>::Create(&Text));
	return Text;
}

// False means the text as a whole was refused, and OutWords is then empty, since those checks all
// come before the loop. True may still come with words left out, each with its reason in
// OutSkipped.
bool FZizevaOwed::ReadText(const FString& Text, TArray<FZizevaOwedWord>& OutWords, TArray<FString>& OutSkipped, FString& OutError)
{
	OutWords.Reset();
	OutSkipped.Reset();
	TSharedPtr<FJsonObject> Root;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Text), Root) || !Root.IsValid())
	{
		OutError = TEXT("it is not a JSON object");
		return false;
	}
	double Version = 0.0;
	// With RecordVersion 1, both 1 and 1.0 pass, while 1.5 and 2 are refused.
	if (!Root->TryGetNumberField(TEXT("version"), Version) || Version != double(RecordVersion))
	{
		OutError = FString::Printf(TEXT("it is not of version %d"), RecordVersion);
		return false;
	}
	const TArray<TSharedPtr<FJsonValue>>* Words = nullptr;
	if (!Root->TryGetArrayField(TEXT("words"), Words) || Words == nullptr)
	{
		OutError = TEXT("it lists no words");
		return false;
	}
	// Too long a list is refused outright, not cut short, so KeepIn treats the file as unreadable
	// and no words are silently lost.
	if (Words->Num() > MaxWritten)
	{
		OutError = FString::Printf(TEXT("it lists more than %d words"), MaxWritten);
		return false;
	}
	for (int32 Index = 0; Index < Words->Num(); ++Index)
	{
		const TSharedPtr<FJsonValue>& Value = (*Words)[Index];
		FZizevaOwedWord Word;
		FString Why;
		if (!ReadWord(Value.IsValid() && Value->Type == EJson::Object ? Value->AsObject() : nullptr, Word, Why))
		{
			// Counted from one for the reader of the log: Index 0 is reported as "word 1".
			OutSkipped.Add(FString::Printf(TEXT("word %d: %s"), Index + 1, *Why));
			continue;
		}
		OutWords.Add(MoveTemp(Word));
	}
	return true;
}

void FZizevaOwed::KeepIn(const FString& InPath)
{
	Path = InPath;
	bReadFailed = false;
	IFileManager& Files = IFileManager::Get();
	if (Path.IsEmpty() || !Files.FileExists(*Path))
	{
		return;
	}
	FString Text;
	FString Error;
	TArray<FZizevaOwedWord> Words;
	TArray<FString> Skipped;
	// The size is checked before loading, so an oversized file is never brought into memory.
	if (Files.FileSize(*Path) > MaxFileBytes)
	{
		Error = FString::Printf(TEXT("it is larger than %lld bytes"), static_cast<long long>(MaxFileBytes));
	}
	else if (!FFileHelper::LoadFileToString(Text, *Path))
	{
		Error = TEXT("it cannot be read");
	}
	// ReadText runs only if no error is set yet; otherwise it would parse an empty Text and
	// replace the real reason.
	if (!Error.IsEmpty() || !ReadText(Text, Words, Skipped, Error))
	{
		bReadFailed = true;
		UE_LOG(LogZizevaOwedFile, Warning, TEXT("%s is not a record of what Zizeva owes the service (%s); it is kept as it is"), *Path, *Error);
		return;
	}
	for (const FString& Why : Skipped)
	{
		UE_LOG(LogZizevaOwedFile, Warning, TEXT("%s: %s; it is left out"), *Path, *Why);
	}
	if (Words.IsEmpty())
	{
		return;
	}
	UE_LOG(LogZizevaOwedFile, Log, TEXT("%s holds %d word(s) an earlier run owed the service; each goes once its user is signed in"), *Path, Words.Num());
	// Comes last, when Path and bReadFailed are settled and the count has been logged, since the
	// move gives Words away.
	OweFromFile(MoveTemp(Words));
}

// Words is the full list of what is owed, not an addition: whatever the file held besides is
// replaced.
void FZizevaOwed::Save(const TArray<FZizevaOwedWord>& Words)
{
	if (Path.IsEmpty())
	{
		return;
	}
	IFileManager& Files = IFileManager::Get();
	if (Words.IsEmpty())
	{
		// Nothing is owed: the record goes, unless it could not be read (it is the user's to look at then).
		if (!bReadFailed && Files.FileExists(*Path) && !Files.Delete(*Path))
		{
			UE_LOG(LogZizevaOwedFile, Warning, TEXT("could not remove %s, though nothing it holds is owed any more"), *Path);
		}
		return;
	}
	FString Why;
	if (!ZizevaStatePaths::SaveStringAtomically(WriteText(Words), Path, Why))
	{
		UE_LOG(LogZizevaOwedFile, Warning, TEXT("could not write %s: %s; it keeps what it held"), *Path, *Why);
		return;
	}
	// Cleared only after a successful write, when the file holds the plugin's own text again.
	// After a failed read, for example, Save with no words leaves the file alone, Save with one
	// word overwrites it, and a later Save with none deletes it.
	bReadFailed = false;
}
