#include "StructUtils/InstancedStruct.h"

#include "UObject/GeneratedCppIncludes.h"

#include <new>

namespace
{
	SIZE_T StructSize(const UScriptStruct* Struct)
	{
		return (SIZE_T)FMath::Max(Struct->GetStructureSize(), 1);
	}

	std::align_val_t StructAlignment(const UScriptStruct* Struct)
	{
		return std::align_val_t((SIZE_T)FMath::Max(Struct->GetMinAlignment(), 1));
	}
}

UScriptStruct* FInstancedStruct::StaticStruct()
{
	static UECodeGen_Private::FTypeSlot Slot;
	static const UECodeGen_Private::FStructParams Params = {
		TEXT("/Script/CoreUObject"), TEXT("InstancedStruct"), TEXT("FInstancedStruct"), nullptr, &UECodeGen_Private::MakeStructOps<FInstancedStruct>, nullptr, 0, {},
	};
	return UECodeGen_Private::ConstructUScriptStruct(Slot, Params);
}

FInstancedStruct::FInstancedStruct(const UScriptStruct* InScriptStruct)
{
	InitializeAs(InScriptStruct, nullptr);
}

FInstancedStruct::FInstancedStruct(const FInstancedStruct& Other)
{
	InitializeAs(Other.ScriptStruct, Other.StructMemory);
}

FInstancedStruct::FInstancedStruct(FInstancedStruct&& Other)
	: ScriptStruct(Other.ScriptStruct)
	, StructMemory(Other.StructMemory)
{
	Other.ScriptStruct = nullptr;
	Other.StructMemory = nullptr;
}

FInstancedStruct& FInstancedStruct::operator=(const FInstancedStruct& Other)
{
	if (this != &Other)
	{
		InitializeAs(Other.ScriptStruct, Other.StructMemory);
	}
	return *this;
}

FInstancedStruct& FInstancedStruct::operator=(FInstancedStruct&& Other)
{
	if (this != &Other)
	{
		Reset();
		ScriptStruct = Other.ScriptStruct;
		StructMemory = Other.StructMemory;
		Other.ScriptStruct = nullptr;
		Other.StructMemory = nullptr;
	}
	return *this;
}

FInstancedStruct::~FInstancedStruct()
{
	Reset();
}

void FInstancedStruct::InitializeAs(const UScriptStruct* InScriptStruct, const uint8* InStructMemory)
{
	if (InScriptStruct && InScriptStruct == ScriptStruct && StructMemory)
	{
		// Same struct: assign in place (also safe when InStructMemory is this value).
		if (InStructMemory)
		{
			if (InStructMemory != StructMemory)
			{
				ScriptStruct->CopyScriptStruct(StructMemory, InStructMemory);
			}
		}
		else
		{
			ScriptStruct->ClearScriptStruct(StructMemory);
		}
		return;
	}
	Reset();
	if (!InScriptStruct)
	{
		return;
	}
	uint8* Memory = static_cast<uint8*>(::operator new(StructSize(InScriptStruct), StructAlignment(InScriptStruct)));
	InScriptStruct->InitializeStruct(Memory);
	if (InStructMemory)
	{
		InScriptStruct->CopyScriptStruct(Memory, InStructMemory);
	}
	ScriptStruct = InScriptStruct;
	StructMemory = Memory;
}

void FInstancedStruct::Reset()
{
	if (ScriptStruct && StructMemory)
	{
		ScriptStruct->DestroyStruct(StructMemory);
		::operator delete(StructMemory, StructAlignment(ScriptStruct));
	}
	ScriptStruct = nullptr;
	StructMemory = nullptr;
}
