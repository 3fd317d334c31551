// Script: the flags of reflected functions (UFunction::FunctionFlags). ObjectMacros.h includes it, as in the
// engine, once its flag operators are defined.
#pragma once

#include "CoreTypes.h"

#ifndef UE_STANDIN_ENUM_FLAGS
#include "UObject/ObjectMacros.h"
#endif

/** Flags of a reflected function (UFunction::FunctionFlags). */
enum EFunctionFlags : uint32
{
	FUNC_None = 0x00000000,
	FUNC_Final = 0x00000001,
	FUNC_Native = 0x00000400,
	FUNC_Static = 0x00002000,
	FUNC_Public = 0x00020000,
	FUNC_Private = 0x00040000,
	FUNC_Protected = 0x00080000,
	FUNC_HasOutParms = 0x00400000,
	FUNC_BlueprintCallable = 0x04000000,
	FUNC_BlueprintPure = 0x10000000,
	FUNC_Const = 0x40000000,
};
UE_STANDIN_ENUM_FLAGS(EFunctionFlags, uint32)
