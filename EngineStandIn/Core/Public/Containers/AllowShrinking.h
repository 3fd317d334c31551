// Whether a container may give memory back when elements are removed.
#pragma once

#include "CoreTypes.h"

enum class EAllowShrinking : uint8
{
	No,
	Yes,
	Default = Yes,
};

namespace UE::Core::Private
{
	constexpr EAllowShrinking AllowShrinkingFromBool(bool bAllowShrinking)
	{
		return bAllowShrinking ? EAllowShrinking::Yes : EAllowShrinking::No;
	}
}
