// Builders of the object-id preview suites: preview rows in one line each.
#pragma once

#include "CoreMinimal.h"
#include "StandIn/StandInStringPrinters.h"
#include "ObjectPreview/ZizevaObjectPreview.h"

#include <string>

namespace ZizevaObjectPreviewTest
{
	/** A row with a label, an id, a reason and a path made from the label. */
	inline FZizevaPreviewObject Row(const TCHAR* Label, int32 ObjectId, EZizevaIdReason Reason)
	{
		FZizevaPreviewObject Result;
		Result.Label = Label;
		Result.Path = FString::Printf(TEXT("/Game/Map.Map:PersistentLevel.%s"), Label);
		Result.ObjectId = ObjectId;
		Result.Reason = Reason;
		return Result;
	}

	/** A row with its shares and depth too. */
	inline FZizevaPreviewObject Row(const TCHAR* Label, int32 ObjectId, EZizevaIdReason Reason, float ScreenShare, float BoundsShare, float Depth)
	{
		FZizevaPreviewObject Result = Row(Label, ObjectId, Reason);
		Result.ScreenShare = ScreenShare;
		Result.BoundsShare = BoundsShare;
		Result.Depth = Depth;
		return Result;
	}

	inline std::string Str(const FText& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text.ToString()));
	}

	inline std::string Str(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}
}
