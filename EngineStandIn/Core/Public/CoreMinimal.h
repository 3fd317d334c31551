// The engine's umbrella header: the core types most code uses.
#pragma once

#include "CoreTypes.h"
#if __has_include("Templates/UnrealTemplate.h")
#include "Templates/UnrealTemplate.h"
#endif
#if __has_include("Templates/TypeHash.h")
#include "Templates/TypeHash.h"
#endif
#if __has_include("Templates/Tuple.h")
#include "Templates/Tuple.h"
#endif
#if __has_include("Templates/SharedPointer.h")
#include "Templates/SharedPointer.h"
#endif
#if __has_include("Templates/UniquePtr.h")
#include "Templates/UniquePtr.h"
#endif
#if __has_include("Templates/Function.h")
#include "Templates/Function.h"
#endif
#if __has_include("Containers/ContainerAllocationPolicies.h")
#include "Containers/ContainerAllocationPolicies.h"
#endif
#if __has_include("Containers/Array.h")
#include "Containers/Array.h"
#endif
#if __has_include("Containers/ArrayView.h")
#include "Containers/ArrayView.h"
#endif
#if __has_include("Containers/Set.h")
#include "Containers/Set.h"
#endif
#if __has_include("Containers/Map.h")
#include "Containers/Map.h"
#endif
#if __has_include("Misc/Optional.h")
#include "Misc/Optional.h"
#endif
#if __has_include("Misc/Char.h")
#include "Misc/Char.h"
#endif
#if __has_include("Misc/CString.h")
#include "Misc/CString.h"
#endif
#if __has_include("Misc/Crc.h")
#include "Misc/Crc.h"
#endif
#if __has_include("Math/UnrealMathUtility.h")
#include "Math/UnrealMathUtility.h"
#endif
#if __has_include("Containers/UnrealString.h")
#include "Containers/UnrealString.h"
#endif
#if __has_include("Containers/StringView.h")
#include "Containers/StringView.h"
#endif
#if __has_include("Containers/StringConv.h")
#include "Containers/StringConv.h"
#endif
#if __has_include("UObject/NameTypes.h")
#include "UObject/NameTypes.h"
#endif
#if __has_include("Delegates/Delegate.h")
#include "Delegates/Delegate.h"
#endif
#if __has_include("Internationalization/Text.h")
#include "Internationalization/Text.h"
#endif
#if __has_include("Misc/OutputDevice.h")
#include "Misc/OutputDevice.h"
#endif
#if __has_include("HAL/PlatformMisc.h")
#include "HAL/PlatformMisc.h"
#endif
#if __has_include("CoreGlobals.h")
#include "CoreGlobals.h"
#endif
#if __has_include("Logging/LogMacros.h")
#include "Logging/LogMacros.h"
#endif
#if __has_include("HAL/PlatformTime.h")
#include "HAL/PlatformTime.h"
#endif
#if __has_include("Misc/DateTime.h")
#include "Misc/DateTime.h"
#endif
#if __has_include("Misc/Timespan.h")
#include "Misc/Timespan.h"
#endif
#if __has_include("Misc/Guid.h")
#include "Misc/Guid.h"
#endif
#if __has_include("HAL/CriticalSection.h")
#include "HAL/CriticalSection.h"
#endif
#if __has_include("Misc/ScopeLock.h")
#include "Misc/ScopeLock.h"
#endif
#if __has_include("Math/MathFwd.h")
#include "Math/MathFwd.h"
#endif
#if __has_include("Math/Vector.h")
#include "Math/Vector.h"
#endif
#if __has_include("Math/Quat.h")
#include "Math/Quat.h"
#endif
#if __has_include("Math/Rotator.h")
#include "Math/Rotator.h"
#endif
#if __has_include("Math/Transform.h")
#include "Math/Transform.h"
#endif
#if __has_include("Math/Box.h")
#include "Math/Box.h"
#endif
#if __has_include("Math/BoxSphereBounds.h")
#include "Math/BoxSphereBounds.h"
#endif
#if __has_include("Math/RangeBound.h")
#include "Math/RangeBound.h"
#endif
#if __has_include("Math/Range.h")
#include "Math/Range.h"
#endif
#if __has_include("Math/Color.h")
#include "Math/Color.h"
#endif
#if __has_include("Math/IntPoint.h")
#include "Math/IntPoint.h"
#endif
#if __has_include("Math/IntRect.h")
#include "Math/IntRect.h"
#endif
#if __has_include("Math/Vector2D.h")
#include "Math/Vector2D.h"
#endif
#if __has_include("Math/RandomStream.h")
#include "Math/RandomStream.h"
#endif
