// The readers of host command arguments. They look only at the argument object and what the caller hands in
// (FindSequenceNameByGuid also at the loaded marker tracks), never change it, and leave the reporting to the
// command handlers.
#include "Commands/ZizevaCommandRouter.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Misc/PackageName.h"
#include "MovieSceneSequence.h"
#include "MovieSceneZizevaTrack.h"
#include "UObject/UObjectIterator.h"
#include "ZizevaOutsideText.h"

namespace
{
	/** Longest text a message or log line repeats from a command. */
	constexpr int32 MaxEchoChars = 200;

	/** The id, path and name arguments, each one text. */
	const TCHAR* const TextArguments[] = {TEXT("sequence_guid"), TEXT("sequence_path"), TEXT("level"), TEXT("marker_id"), TEXT("key_id"), TEXT("path")};
	/** The list arguments whose elements are texts. */
	const TCHAR* const ListArguments[] = {TEXT("passes"), TEXT("paths"), TEXT("marker_ids"), TEXT("markerIds")};

	/** Whether the argument object and everything in it come to more than Limit: names and texts by their
	 *  characters, every value one more. Walks without recursion and stops as soon as the limit is passed. */
	bool IsLargerThan(const TSharedPtr<FJsonObject>& Args, int64 Limit)
	{
		// Measured as names plus texts plus one per value: {"a":"bc"} comes to 1 for the name, 1
		// for the value and 2 for its text, so 4.
		int64 Size = 0;
		// Plain pointers are enough because Args keeps the whole tree alive and nothing changes it
		// during the walk. Values come off the end in no meaningful order, which is fine as only
		// the sum counts, and deep nesting grows this array instead of the call stack.
		TArray<const FJsonValue*> Open;
		const auto AddObject = [&Size, &Open](const FJsonObject& Object)
		{
			for (const TPair<FString, TSharedPtr<FJsonValue>>& Field : Object.Values)
			{
				Size += ZizevaOutsideText::NumCharacters(Field.Key);
				if (Field.Value.IsValid())
				{
					Open.Add(Field.Value.Get());
				}
			}
		};
		AddObject(*Args);
		while (!Open.IsEmpty() && Size <= Limit)
		{
			const FJsonValue* Value = Open.Pop();
			Size += 1;
			if (Value->Type == EJson::String)
			{
				Size += ZizevaOutsideText::NumCharacters(Value->AsString());
			}
			else if (Value->Type == EJson::Array)
			{
				for (const TSharedPtr<FJsonValue>& Element : Value->AsArray())
				{
					if (Element.IsValid())
					{
						Open.Add(Element.Get());
					}
				}
			}
			else if (Value->Type == EJson::Object && Value->AsObject().IsValid())
			{
				AddObject(*Value->AsObject());
			}
		}
		return Size > Limit;
	}

	/** A JSON number truncated toward zero into the signed 64-bit range (outside it, its nearest end). */
	int64 TruncateToInt64(double Number)
	{
		// 2^63 is the first double past the largest int64.
		constexpr double Limit = 9223372036854775808.0;
		// The comparison includes 2^63 itself, which int64 cannot hold. MAX_int64 has no exact
		// double, so the bound is tested against Limit instead.
		if (Number >= Limit)
		{
			return MAX_int64;
		}
		// Strictly less, because -2^63 is exactly MIN_int64 and converts as it is.
		if (Number < -Limit)
		{
			return MIN_int64;
		}
		// The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
		return static_cast<int64>(Number);
	}
}

FString FZizevaCommandRouter::Echo(const FString& Text)
{
	// The three dots count toward the limit: a text of 201 characters keeps its first 197 and
	// comes out at 200.
	return ZizevaOutsideText::NumCharacters(Text) <= MaxEchoChars ? Text : ZizevaOutsideText::LeftCharacters(Text, MaxEchoChars - 3) + TEXT("...");
}

// Dispatch calls this before the link guard and before any handler, also for commands that run on
// the next tick. It judges sizes only; whether an argument is required or well formed is left to
// the readers below.
bool FZizevaCommandRouter::CheckArgumentBounds(const TSharedPtr<FJsonObject>& Args, FString& OutError)
{
	// Must come first, since IsLargerThan dereferences Args.
	if (!Args.IsValid())
	{
		return true;
	}
	// The total also covers arguments that the two name tables do not list, and anything nested
	// inside them.
	if (IsLargerThan(Args, MaxArgumentChars))
	{
		OutError = FString::Printf(TEXT("The arguments are larger than %d characters."), MaxArgumentChars);
		return false;
	}
	FString Text;
	for (const TCHAR* Name : TextArguments)
	{
		if (Args->TryGetStringField(Name, Text) && ZizevaOutsideText::NumCharacters(Text) > MaxTextChars)
		{
			OutError = FString::Printf(TEXT("%s is longer than %d characters."), Name, MaxTextChars);
			return false;
		}
	}
	if (Args->TryGetStringField(TEXT("name"), Text) && ZizevaOutsideText::NumCharacters(Text) > MaxMarkerNameChars)
	{
		OutError = FString::Printf(TEXT("name is longer than %d characters."), MaxMarkerNameChars);
		return false;
	}
	for (const TCHAR* Name : ListArguments)
	{
		const TArray<TSharedPtr<FJsonValue>>* Values = nullptr;
		if (!Args->TryGetArrayField(Name, Values))
		{
			// An absent list, or a field that is not an array, has nothing to bound here.
			continue;
		}
		if (Values->Num() > MaxListElements)
		{
			OutError = FString::Printf(TEXT("%s has more than %d elements."), Name, MaxListElements);
			return false;
		}
		for (const TSharedPtr<FJsonValue>& Value : *Values)
		{
			if (Value.IsValid() && Value->TryGetString(Text) && ZizevaOutsideText::NumCharacters(Text) > MaxTextChars)
			{
				OutError = FString::Printf(TEXT("%s holds a text longer than %d characters."), Name, MaxTextChars);
				return false;
			}
		}
	}
	return true;
}

bool FZizevaCommandRouter::ParseFrameArg(const TSharedPtr<FJsonObject>& Args, const ZizevaSpanMath::FZizevaRational& TickResolution, int64& OutFrame, FString& OutError)
{
	const bool bFrame = Args.IsValid() && Args->HasTypedField(TEXT("frame"), EJson::Number);
	const bool bSeconds = Args.IsValid() && Args->HasTypedField(TEXT("seconds"), EJson::Number);
	// Equal flags cover both wrong cases at once: neither argument given, and both given. Only
	// JSON numbers count, so a frame sent as the text "24" is treated as not given.
	if (bFrame == bSeconds)
	{
		OutError = TEXT("Pass exactly one of frame or seconds.");
		return false;
	}
	if (bFrame)
	{
		OutFrame = TruncateToInt64(Args->GetNumberField(TEXT("frame")));
		return true;
	}
	// Checked only on the seconds path: a frame is taken as it stands and works without a tick
	// resolution.
	if (TickResolution.Numerator <= 0 || TickResolution.Denominator <= 0)
	{
		OutError = TEXT("The sequence has no usable tick resolution.");
		return false;
	}
	OutFrame = ZizevaSpanMath::SecondsToFrames(Args->GetNumberField(TEXT("seconds")), TickResolution);
	return true;
}

bool FZizevaCommandRouter::ParseKeyArgs(const TSharedPtr<FJsonObject>& Args, bool bNeedSeconds, FGuid& OutKeyId, FGuid& OutMarkerId, double& OutSeconds, FString& OutError)
{
	// The outputs are reset first so that no value from an earlier call survives. A later failure
	// can still leave OutKeyId filled, so callers must go by the return value.
	OutKeyId.Invalidate();
	OutMarkerId.Invalidate();
	OutSeconds = 0.0;

	FString KeyText;
	if (!Args.IsValid() || !Args->TryGetStringField(TEXT("key_id"), KeyText) || !FGuid::Parse(KeyText, OutKeyId))
	{
		OutKeyId.Invalidate();
		OutError = TEXT("key_id is required.");
		return false;
	}

	FString MarkerText;
	// An absent or empty marker_id is accepted and leaves OutMarkerId invalid, which tells the
	// caller that no marker was named. Only a non-empty text that does not parse is an error.
	if (Args->TryGetStringField(TEXT("marker_id"), MarkerText) && !MarkerText.IsEmpty() && !FGuid::Parse(MarkerText, OutMarkerId))
	{
		OutMarkerId.Invalidate();
		OutError = TEXT("marker_id is not a marker id.");
		return false;
	}

	if (bNeedSeconds)
	{
		double Seconds = 0.0;
		// The finite test is needed beside the sign test, because NaN < 0.0 is false and would
		// pass.
		if (!Args->TryGetNumberField(TEXT("seconds"), Seconds) || !FMath::IsFinite(Seconds) || Seconds < 0.0)
		{
			OutError = TEXT("seconds must be a number of 0 or more.");
			return false;
		}
		OutSeconds = Seconds;
	}
	return true;
}

TArray<FString> FZizevaCommandRouter::ParsePassesArg(const TSharedPtr<FJsonObject>& Args)
{
	TArray<FString> Passes;
	const TArray<TSharedPtr<FJsonValue>>* Values = nullptr;
	if (!Args.IsValid() || !Args->TryGetArrayField(TEXT("passes"), Values) || Values->Num() == 0)
	{
		// An empty result means the command asked for no passes. Once the list has any element,
		// the result starts with beauty: ["Depth", "beauty", "depth"] gives beauty, Depth.
		return Passes;
	}
	Passes.Add(TEXT("beauty"));
	// Names compare and hash ignoring case in the set.
	TSet<FString> Seen;
	Seen.Add(Passes[0]);
	for (const TSharedPtr<FJsonValue>& Value : *Values)
	{
		FString Name;
		if (Value.IsValid() && Value->TryGetString(Name) && !Name.IsEmpty() && !Seen.Contains(Name))
		{
			// Added to the set before the move below empties Name.
			Seen.Add(Name);
			Passes.Add(MoveTemp(Name));
		}
	}
	return Passes;
}

// The result points into Args, so it is valid only while that object lives unchanged. Null means
// no list was sent, while an empty list comes back as a pointer to an empty array. If both
// spellings are present, marker_ids wins.
const TArray<TSharedPtr<FJsonValue>>* FZizevaCommandRouter::GetMarkerIdsArg(const TSharedPtr<FJsonObject>& Args)
{
	const TArray<TSharedPtr<FJsonValue>>* Values = nullptr;
	if (!Args.IsValid())
	{
		return nullptr;
	}
	// The web editor spells the list "markerIds".
	if (Args->TryGetArrayField(TEXT("marker_ids"), Values) || Args->TryGetArrayField(TEXT("markerIds"), Values))
	{
		return Values;
	}
	return nullptr;
}

FZizevaRecapture FZizevaCommandRouter::ReadRecaptureArg(const TSharedPtr<FJsonObject>& Args)
{
	bool bKeepRefined = false;
	if (Args.IsValid())
	{
		Args->TryGetBoolField(TEXT("keep_refined"), bKeepRefined);
	}
	return bKeepRefined ? FZizevaRecapture::Everything() : FZizevaRecapture::Everything().ByUser();
}

bool FZizevaCommandRouter::ParseWidthArg(const TSharedPtr<FJsonObject>& Args, int32& OutWidth, FString& OutError)
{
	// Zero stands for no width asked for, and is also what a width below 1 gives, without an
	// error.
	OutWidth = 0;
	const TSharedPtr<FJsonValue> Value = Args.IsValid() ? Args->TryGetField(TEXT("width")) : nullptr;
	if (!Value.IsValid() || Value->IsNull())
	{
		return true;
	}
	if (Value->Type != EJson::Number)
	{
		OutError = TEXT("width must be a number of pixels.");
		return false;
	}
	// Clamped while still a double: a width past the 32-bit range must not wrap into a small or negative one.
	const double Width = Value->AsNumber();
	if (Width >= 1.0)
	{
		// With the fraction dropped after clamping, 5 gives 16, 1920.7 gives 1920 and 100000 gives
		// 8192.
		OutWidth = static_cast<int32>(FMath::Clamp(Width, 16.0, 8192.0));
	}
	return true;
}

TArray<FString> FZizevaCommandRouter::ReadActorPaths(const TSharedPtr<FJsonObject>& Args)
{
	TArray<FString> Paths;
	if (!Args.IsValid())
	{
		return Paths;
	}
	TSet<FString> Seen;
	auto AddPath = [&Paths, &Seen](const FString& Text)
	{
		// Trimmed before the lookup, so paths differing only in outer spaces count as one. The set
		// ignores case, and the first spelling is kept.
		FString Path = Text.TrimStartAndEnd();
		if (!Path.IsEmpty() && !Seen.Contains(Path))
		{
			Seen.Add(Path);
			Paths.Add(MoveTemp(Path));
		}
	};
	const TArray<TSharedPtr<FJsonValue>>* Values = nullptr;
	if (Args->TryGetArrayField(TEXT("paths"), Values))
	{
		for (const TSharedPtr<FJsonValue>& Value : *Values)
		{
			// The type is tested so that numbers and booleans are skipped instead of being read as
			// text.
			if (Value.IsValid() && Value->Type == EJson::String)
			{
				AddPath(Value->AsString());
			}
		}
	}
	FString Path;
	if (Args->TryGetStringField(TEXT("path"), Path))
	{
		AddPath(Path);
	}
	return Paths;
}

FString FZizevaCommandRouter::LevelPackageName(const FString& Level)
{
	const FString Trimmed = Level.TrimStartAndEnd();
	int32 Dot = INDEX_NONE;
	// "/Game/Maps/Town.Town" becomes "/Game/Maps/Town"; a text without a dot is returned trimmed
	// but otherwise unchecked.
	return Trimmed.FindChar(TEXT('.'), Dot) ? FPackageName::ObjectPathToPackageName(Trimmed) : Trimmed;
}

bool FZizevaCommandRouter::TargetsOtherSequence(const TSharedPtr<FJsonObject>& Args, const FString& FocusedGuid, FString& OutTarget)
{
	OutTarget.Reset();
	FString Target;
	if (!Args.IsValid() || !Args->TryGetStringField(TEXT("sequence_guid"), Target))
	{
		// Without a target the command is meant for whichever sequence is focused, so
		// PassesLinkGuard lets it through.
		return false;
	}
	Target.TrimStartAndEndInline();
	if (Target.IsEmpty())
	{
		return false;
	}

	bool bSame = false;
	FGuid TargetGuid;
	FGuid Focused;
	// Comparing parsed ids makes different spellings of one GUID match, such as with and without
	// hyphens. If either side does not parse, the texts are compared instead, so an empty
	// FocusedGuid never matches a target.
	if (FGuid::Parse(Target, TargetGuid) && FGuid::Parse(FocusedGuid, Focused))
	{
		bSame = TargetGuid == Focused;
	}
	else
	{
		bSame = Target.Equals(FocusedGuid, ESearchCase::IgnoreCase);
	}
	if (bSame)
	{
		return false;
	}
	OutTarget = Target;
	return true;
}

FString FZizevaCommandRouter::FindSequenceNameByGuid(const FString& GuidText)
{
	FGuid Guid;
	if (!FGuid::Parse(GuidText, Guid))
	{
		// An empty name is a normal answer: PassesLinkGuard then words its message without one.
		return FString();
	}
	for (TObjectIterator<UMovieSceneZizevaTrack> It; It; ++It)
	{
		if (It->GetSequenceGuid() != Guid)
		{
			continue;
		}
		// A matching track that lies in no sequence does not end the search; a later one may still
		// give the name.
		if (const UMovieSceneSequence* Sequence = It->GetTypedOuter<UMovieSceneSequence>())
		{
			return Sequence->GetName();
		}
	}
	return FString();
}
