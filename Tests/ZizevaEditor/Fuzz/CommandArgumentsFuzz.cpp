// Fuzzes the host command router's argument readers: the input is a command's argument object as JSON text
// (anything that is no object reads as none, as the realtime channel hands it on). Every reader takes it;
// none may crash, and what each gives keeps its rules: the bounds check refuses with a message or passes
// without one, a read key id is a GUID, "beauty" leads the passes and no pass or actor path comes twice
// (ignoring case), paths are trimmed and not blank, a width is 0 or within the capture's range, and a
// refused sequence target is the trimmed, non-empty text sent.
#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInLog.h"
#include "ZizevaCommandRouter.h"

#include <cstddef>
#include <cstdint>

namespace
{
	void Check(bool bHolds)
	{
		if (!bHolds)
		{
			__builtin_trap();
		}
	}

	/** No two texts equal ignoring case, none empty. */
	bool AllDistinct(const TArray<FString>& Texts)
	{
		TSet<FString> Seen;
		for (const FString& Text : Texts)
		{
			if (Text.IsEmpty() || Seen.Contains(Text))
			{
				return false;
			}
			Seen.Add(Text);
		}
		return true;
	}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	FStandInGameThread::MarkCurrentThread();
	FStandInLog::SetEchoToStderr(false);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	if (Size > (1 << 20))
	{
		return 0;
	}
	const FString Text(int32(Size), reinterpret_cast<const UTF8CHAR*>(Data));
	TSharedPtr<FJsonObject> Args;
	FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Text), Args);

	FString Error;
	const bool bWithinBounds = FZizevaCommandRouter::CheckArgumentBounds(Args, Error);
	Check(bWithinBounds == Error.IsEmpty());

	int64 Frame = 0;
	Error.Reset();
	Check(FZizevaCommandRouter::ParseFrameArg(Args, ZizevaSpanMath::FZizevaRational(24000, 1), Frame, Error) == Error.IsEmpty());
	Error.Reset();
	FZizevaCommandRouter::ParseFrameArg(Args, ZizevaSpanMath::FZizevaRational(0, 1), Frame, Error);

	for (const bool bNeedSeconds : {true, false})
	{
		FGuid KeyId;
		FGuid MarkerId;
		double Seconds = -1.0;
		Error.Reset();
		if (FZizevaCommandRouter::ParseKeyArgs(Args, bNeedSeconds, KeyId, MarkerId, Seconds, Error))
		{
			Check(KeyId.IsValid() && Error.IsEmpty() && FMath::IsFinite(Seconds) && Seconds >= 0.0 && (bNeedSeconds || Seconds == 0.0));
		}
		else
		{
			Check(!Error.IsEmpty());
		}
	}

	const TArray<FString> Passes = FZizevaCommandRouter::ParsePassesArg(Args);
	Check(Passes.IsEmpty() || (Passes[0] == TEXT("beauty") && AllDistinct(Passes)));
	FZizevaCommandRouter::GetMarkerIdsArg(Args);
	FZizevaCommandRouter::ReadRecaptureArg(Args);

	int32 Width = -1;
	Error.Reset();
	if (FZizevaCommandRouter::ParseWidthArg(Args, Width, Error))
	{
		Check(Width == 0 || (Width >= 16 && Width <= 8192));
	}

	const TArray<FString> Paths = FZizevaCommandRouter::ReadActorPaths(Args);
	Check(AllDistinct(Paths));
	for (const FString& Path : Paths)
	{
		Check(Path.TrimStartAndEnd().Len() == Path.Len());
	}
	if (bWithinBounds)
	{
		// A list within its bound, and one more for "path".
		Check(Passes.Num() <= FZizevaCommandRouter::MaxListElements + 1 && Paths.Num() <= FZizevaCommandRouter::MaxListElements + 1);
	}

	FString Level;
	if (Args.IsValid() && Args->TryGetStringField(TEXT("level"), Level))
	{
		Check(FZizevaCommandRouter::LevelPackageName(Level).Len() <= Level.Len());
	}
	FString Target;
	if (FZizevaCommandRouter::TargetsOtherSequence(Args, TEXT("11111111-2222-3333-4444-555555555555"), Target))
	{
		Check(!Target.IsEmpty() && Target.TrimStartAndEnd().Len() == Target.Len());
	}
	else
	{
		Check(Target.IsEmpty());
	}
	return 0;
}
