// Flags for importing and exporting property values as text.
#pragma once

#include "CoreTypes.h"

enum EPropertyPortFlags
{
	PPF_None = 0x00000000,
	PPF_Localized = 0x00000001,
	/** Strings are quoted and escaped: the value sits inside a struct or container text. */
	PPF_Delimited = 0x00000002,
	PPF_CheckReferences = 0x00000004,
	PPF_ExportsNotFullyQualified = 0x00000008,
	PPF_AttemptNonQualifiedSearch = 0x00000010,
	PPF_RestrictImportTypes = 0x00000020,
	PPF_ParsingDefaultProperties = 0x00000040,
	PPF_SkipCompileCheck = 0x00000080,
	PPF_Copy = 0x00000100,
	PPF_DebugDump = 0x00000200,
	PPF_ConsoleVariable = 0x00000400,
	PPF_InstanceSubobjects = 0x00000800,
	PPF_ExportCpp = 0x00001000,
	PPF_IncludeTransient = 0x00002000,
	PPF_PropertyWindow = 0x00004000,
	PPF_ExternalEditor = 0x00008000,
	PPF_BlueprintDebugView = 0x00010000,
	PPF_SerializedAsImportText = 0x00020000,
	PPF_ForceTaggedSerialization = 0x00040000,
	PPF_UseDeprecatedProperties = 0x00080000,
	PPF_DeepCompareInstances = 0x00100000,
	PPF_Duplicate = 0x00200000,
};
