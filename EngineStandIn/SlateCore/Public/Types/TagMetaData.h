// A name tag on a widget, so that tools and tests can find it.
#pragma once

#include "CoreMinimal.h"
#include "Types/ISlateMetaData.h"

class FTagMetaData : public ISlateMetaData
{
public:
	SLATE_METADATA_TYPE(FTagMetaData, ISlateMetaData)

	explicit FTagMetaData(FName InTag) : Tag(InTag) {}
	FTagMetaData(const TCHAR* InTag) : Tag(InTag) {}

	FName Tag;
};
