// Reading a member of parsed JSON that is itself an object, for the module's parsers of service messages.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"

namespace ZizevaJsonRead
{
	/** The member when it is a JSON object; null for anything else. */
	inline TSharedPtr<FJsonObject> ReadObject(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key)
	{
		const TSharedPtr<FJsonObject>* Found = nullptr;
		if (Object.IsValid() && Object->TryGetObjectField(Key, Found) && Found && Found->IsValid())
		{
			return *Found;
		}
		return nullptr;
	}
}
