// The reflection structs of the core structs (FGuid, FVector, FFrameNumber, ...), which have no StaticStruct
// of their own. Their members are reflected where they are public, so that struct texts name them.

#include "UObject/GeneratedCppIncludes.h"

#include "Math/IntPoint.h"

#include <cstddef>

PRAGMA_DISABLE_INVALID_OFFSETOF_WARNINGS

namespace
{
	template <typename T>
	UScriptStruct* MakeCoreStruct(UECodeGen_Private::FTypeSlot& Slot, const TCHAR* Name, const TCHAR* CppName, void (*Build)(UStruct*))
	{
		const UECodeGen_Private::FStructParams Params = {
			TEXT("/Script/CoreUObject"), Name, CppName, nullptr, &UECodeGen_Private::MakeStructOps<T>, Build, 0, {},
		};
		return UECodeGen_Private::ConstructUScriptStruct(Slot, Params);
	}

	template <typename Owner, typename Member>
	void AddMember(UStruct* Struct, const TCHAR* Name, SIZE_T Offset)
	{
		UECodeGen_Private::AddProperty<Member>(Struct, Name, (int32)Offset, (EPropertyFlags)(CPF_Edit | CPF_NativeAccessSpecifierPublic), {});
	}
}

#define UE_STANDIN_MEMBER(Type, Member) AddMember<Type, decltype(Type::Member)>(Struct, TEXT(#Member), offsetof(Type, Member))

UScriptStruct* TBaseStructure<FGuid>::Get()
{
	static UECodeGen_Private::FTypeSlot Slot;
	return MakeCoreStruct<FGuid>(Slot, TEXT("Guid"), TEXT("FGuid"), [](UStruct* Struct) {
		UE_STANDIN_MEMBER(FGuid, A);
		UE_STANDIN_MEMBER(FGuid, B);
		UE_STANDIN_MEMBER(FGuid, C);
		UE_STANDIN_MEMBER(FGuid, D);
	});
}

UScriptStruct* TBaseStructure<FDateTime>::Get()
{
	static UECodeGen_Private::FTypeSlot Slot;
	return MakeCoreStruct<FDateTime>(Slot, TEXT("DateTime"), TEXT("FDateTime"), nullptr);
}

UScriptStruct* TBaseStructure<FVector>::Get()
{
	static UECodeGen_Private::FTypeSlot Slot;
	return MakeCoreStruct<FVector>(Slot, TEXT("Vector"), TEXT("FVector"), [](UStruct* Struct) {
		UE_STANDIN_MEMBER(FVector, X);
		UE_STANDIN_MEMBER(FVector, Y);
		UE_STANDIN_MEMBER(FVector, Z);
	});
}

UScriptStruct* TBaseStructure<FVector4>::Get()
{
	static UECodeGen_Private::FTypeSlot Slot;
	return MakeCoreStruct<FVector4>(Slot, TEXT("Vector4"), TEXT("FVector4"), [](UStruct* Struct) {
		UE_STANDIN_MEMBER(FVector4, X);
		UE_STANDIN_MEMBER(FVector4, Y);
		UE_STANDIN_MEMBER(FVector4, Z);
		UE_STANDIN_MEMBER(FVector4, W);
	});
}

UScriptStruct* TBaseStructure<FRotator>::Get()
{
	static UECodeGen_Private::FTypeSlot Slot;
	return MakeCoreStruct<FRotator>(Slot, TEXT("Rotator"), TEXT("FRotator"), [](UStruct* Struct) {
		UE_STANDIN_MEMBER(FRotator, Pitch);
		UE_STANDIN_MEMBER(FRotator, Yaw);
		UE_STANDIN_MEMBER(FRotator, Roll);
	});
}

UScriptStruct* TBaseStructure<FColor>::Get()
{
	static UECodeGen_Private::FTypeSlot Slot;
	return MakeCoreStruct<FColor>(Slot, TEXT("Color"), TEXT("FColor"), [](UStruct* Struct) {
		UE_STANDIN_MEMBER(FColor, B);
		UE_STANDIN_MEMBER(FColor, G);
		UE_STANDIN_MEMBER(FColor, R);
		UE_STANDIN_MEMBER(FColor, A);
	});
}

UScriptStruct* TBaseStructure<FIntPoint>::Get()
{
	static UECodeGen_Private::FTypeSlot Slot;
	return MakeCoreStruct<FIntPoint>(Slot, TEXT("IntPoint"), TEXT("FIntPoint"), [](UStruct* Struct) {
		UE_STANDIN_MEMBER(FIntPoint, X);
		UE_STANDIN_MEMBER(FIntPoint, Y);
	});
}

UScriptStruct* TBaseStructure<FFrameNumber>::Get()
{
	static UECodeGen_Private::FTypeSlot Slot;
	return MakeCoreStruct<FFrameNumber>(Slot, TEXT("FrameNumber"), TEXT("FFrameNumber"), [](UStruct* Struct) {
		UE_STANDIN_MEMBER(FFrameNumber, Value);
	});
}

UScriptStruct* TBaseStructure<FFrameRate>::Get()
{
	static UECodeGen_Private::FTypeSlot Slot;
	return MakeCoreStruct<FFrameRate>(Slot, TEXT("FrameRate"), TEXT("FFrameRate"), [](UStruct* Struct) {
		UE_STANDIN_MEMBER(FFrameRate, Numerator);
		UE_STANDIN_MEMBER(FFrameRate, Denominator);
	});
}

UScriptStruct* TBaseStructure<FFrameTime>::Get()
{
	static UECodeGen_Private::FTypeSlot Slot;
	return MakeCoreStruct<FFrameTime>(Slot, TEXT("FrameTime"), TEXT("FFrameTime"), [](UStruct* Struct) {
		UE_STANDIN_MEMBER(FFrameTime, FrameNumber);
	});
}

#undef UE_STANDIN_MEMBER

PRAGMA_ENABLE_INVALID_OFFSETOF_WARNINGS
