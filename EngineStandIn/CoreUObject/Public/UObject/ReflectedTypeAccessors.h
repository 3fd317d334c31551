// Typed access to the reflection objects: StaticClass<T>(), StaticStruct<T>() and StaticEnum<T>().
// The header tool declares the StaticStruct and StaticEnum specializations in each X.generated.h
// and defines them in X.gen.cpp.
#pragma once

class UClass;
class UScriptStruct;
class UEnum;

template <typename ClassType>
UClass* StaticClass()
{
	return ClassType::StaticClass();
}

template <typename StructType>
UScriptStruct* StaticStruct();

template <typename EnumType>
UEnum* StaticEnum();

/** True for enum classes declared with UENUM. */
template <typename T>
struct TIsUEnumClass
{
	enum { Value = false };
};
