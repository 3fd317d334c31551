// The readers of host command arguments. They look only at the argument object and what the caller hands in
// (FindSequenceNameByGuid also at the loaded marker tracks), never change it, and leave the reporting to the
// command handlers.
#include "ZizevaCommandRouter.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Misc/PackageName.h"
#include "MovieSceneSequence.h"
#include "MovieSceneZizevaTrack.h"
#include "UObject/UObjectIterator.h"

namespace
{
	bool ContainsIgnoringCase(const TArray<FString>& Texts, const FString& Text)
	{
		return Texts.ContainsByPredicate([&Text](const FString& Each) { return Each.Equals(Text, ESearchCase::IgnoreCase); });
	}

	/** A JSON number truncated toward zero into the signed 64-bit range (outside it, its nearest end). */
	int64 TruncateToInt64(double Number)
	{
		// 2^63 is the first double past the largest int64.
		constexpr double Limit = 9223372036854775808.0;
		if (Number >= Limit)
		{
			return MAX_int64;
		}
		// The lower end is tested with a plain less-than because -2^63 itself fits an int64, while
		// +2^63 does not.
		if (Number < -Limit)
		{
			return MIN_int64;
		}
		return static_cast<int64>(Number);
	}
}

bool FZizevaCommandRouter::ParseFrameArg(const TSharedPtr<FJsonObject>& Args, const ZizevaSpanMath::FZizevaRational& TickResolution, int64& OutFrame, FString& OutError)
{
	const bool bFrame = Args.IsValid() && Args->HasTypedField(TEXT("frame"), EJson::Number);
	const bool bSeconds = Args.IsValid() && Args->HasTypedField(TEXT("seconds"), EJson::Number);
	// Equal flags mean that both or neither were passed. A number written as a JSON string counts
	// as absent.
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
	// Checked after the frame branch: a frame needs no conversion and is accepted even when the
	// rate is unset (0/0).
	if (TickResolution.Numerator <= 0 || TickResolution.Denominator <= 0)
	{
		OutError = TEXT("The sequence has no usable tick resolution.");
		return false;
	}
	OutFrame = ZizevaSpanMath::SecondsToFrames(Args->GetNumberField(TEXT("seconds")), TickResolution);
	return true;
}

// key_id is required, marker_id optional. The outputs are cleared first, so a value from an
// earlier call cannot survive a failure.
bool FZizevaCommandRouter::ParseKeyArgs(const TSharedPtr<FJsonObject>& Args, bool bNeedSeconds, FGuid& OutKeyId, FGuid& OutMarkerId, double& OutSeconds, FString& OutError)
{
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
	// A missing or empty marker_id is no error; it leaves OutMarkerId invalid, which tells the
	// caller that none was named.
	if (Args->TryGetStringField(TEXT("marker_id"), MarkerText) && !MarkerText.IsEmpty() && !FGuid::Parse(MarkerText, OutMarkerId))
	{
		OutMarkerId.Invalidate();
		OutError = TEXT("marker_id is not a marker id.");
		return false;
	}

	// Without bNeedSeconds the field is not looked at, and OutSeconds stays 0 whatever it holds.
	if (bNeedSeconds)
	{
		double Seconds = 0.0;
		if (!Args->TryGetNumberField(TEXT("seconds"), Seconds) || !FMath::IsFinite(Seconds) || Seconds < 0.0)
		{
			OutError = TEXT("seconds must be a number of 0 or more.");
			return false;
		}
		OutSeconds = Seconds;
	}
	return true;
}

// An absent or empty list gives an empty result, which differs from a list that names no usable
// pass: that one still gives beauty. Beauty comes first and once, so ["depth", "Beauty", "depth"]
// becomes beauty, depth.
TArray<FString> FZizevaCommandRouter::ParsePassesArg(const TSharedPtr<FJsonObject>& Args)
{
	TArray<FString> Passes;
	const TArray<TSharedPtr<FJsonValue>>* Values = nullptr;
	if (!Args.IsValid() || !Args->TryGetArrayField(TEXT("passes"), Values) || Values->Num() == 0)
	{
		return Passes;
	}
	Passes.Add(TEXT("beauty"));
	for (const TSharedPtr<FJsonValue>& Value : *Values)
	{
		FString Name;
		if (Value.IsValid() && Value->TryGetString(Name) && !Name.IsEmpty() && !ContainsIgnoringCase(Passes, Name))
		{
			Passes.Add(Name);
		}
	}
	return Passes;
}

// The returned pointer leads into the argument object's own array, so it must not outlive Args.
// Null means that no list was given, as opposed to an empty one.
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
	// A missing keep_refined counts as false, so the ByUser form is the default and a caller must
	// ask for the other.
	return bKeepRefined ? FZizevaRecapture::Everything() : FZizevaRecapture::Everything().ByUser();
}

// Succeeds with OutWidth 0 when no width was asked for: no arguments, no field, or a JSON null.
bool FZizevaCommandRouter::ParseWidthArg(const TSharedPtr<FJsonObject>& Args, int32& OutWidth, FString& OutError)
{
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
	// Below 1 the width stays 0, as if none were given. From there it is clamped and truncated: 5
	// gives 16, 640.9 gives 640 and 100000 gives 8192.
	if (Width >= 1.0)
	{
		OutWidth = static_cast<int32>(FMath::Clamp(Width, 16.0, 8192.0));
	}
	return true;
}

// Merges the "paths" list with the single "path", the list first. Each path is trimmed, and blanks
// and repeats that differ only in case are dropped.
TArray<FString> FZizevaCommandRouter::ReadActorPaths(const TSharedPtr<FJsonObject>& Args)
{
	TArray<FString> Paths;
	if (!Args.IsValid())
	{
		return Paths;
	}
	auto AddPath = [&Paths](const FString& Text)
	{
		const FString Path = Text.TrimStartAndEnd();
		if (!Path.IsEmpty() && !ContainsIgnoringCase(Paths, Path))
		{
			Paths.Add(Path);
		}
	};
	const TArray<TSharedPtr<FJsonValue>>* Values = nullptr;
	if (Args->TryGetArrayField(TEXT("paths"), Values))
	{
		for (const TSharedPtr<FJsonValue>& Value : *Values)
		{
			// The type is tested because AsString would turn a number into text as well.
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

// Accepts an object path or a package name: "/Game/Maps/Town.Town" and "/Game/Maps/Town" both give
// "/Game/Maps/Town". The dot tells them apart.
FString FZizevaCommandRouter::LevelPackageName(const FString& Level)
{
	const FString Trimmed = Level.TrimStartAndEnd();
	int32 Dot = INDEX_NONE;
	return Trimmed.FindChar(TEXT('.'), Dot) ? FPackageName::ObjectPathToPackageName(Trimmed) : Trimmed;
}

// True only for a target that differs from the focused sequence. A missing or blank sequence_guid
// means the focused one, so it gives false and an empty OutTarget.
bool FZizevaCommandRouter::TargetsOtherSequence(const TSharedPtr<FJsonObject>& Args, const FString& FocusedGuid, FString& OutTarget)
{
	OutTarget.Reset();
	FString Target;
	if (!Args.IsValid() || !Args->TryGetStringField(TEXT("sequence_guid"), Target))
	{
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
	// Compared as parsed ids, so that the same id with and without hyphens matches. If either text
	// is no GUID, the texts themselves are compared.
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
		return FString();
	}
	for (TObjectIterator<UMovieSceneZizevaTrack> It; It; ++It)
	{
		if (It->GetSequenceGuid() != Guid)
		{
			continue;
		}
		// A matching track outside any sequence has no name to give, so the search goes on to the
		// next one.
		if (const UMovieSceneSequence* Sequence = It->GetTypedOuter<UMovieSceneSequence>())
		{
			return Sequence->GetName();
		}
	}
	return FString();
}
