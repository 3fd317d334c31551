// The reflection objects: UField (metadata), UStruct (properties), UScriptStruct (USTRUCT), UClass
// (UCLASS, with its class default object and config name) and UEnum (UENUM).
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/Field.h"
#include "Math/Vector4.h"
#include "Misc/FrameRate.h"

#include <type_traits>

class FOutputDevice;
class FStandInFunctionChange;
struct FTopLevelAssetPath;
namespace UECodeGen_Private
{
	struct FFunctionBuilder;
}

class COREUOBJECT_API UField : public UObject
{
public:
	typedef UField ThisClass;
	typedef UObject Super;
	static UClass* StaticClass();

	UField(UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
		: UObject(InClass, InFlags, InOuter, InName)
	{
	}

	UField* Next = nullptr;

	// Metadata: the meta=(...) values of the declaration, plus Comment, ToolTip and ModuleRelativePath.
	const FString& GetMetaData(const TCHAR* Key) const;
	const FString& GetMetaData(const FName& Key) const;
	bool HasMetaData(const TCHAR* Key) const;
	bool HasMetaData(const FName& Key) const;
	const FString* FindMetaData(const TCHAR* Key) const;
	const FString* FindMetaData(const FName& Key) const;
	void SetMetaData(const TCHAR* Key, const TCHAR* InValue);
	void SetMetaData(const FName& Key, const TCHAR* InValue);
	void RemoveMetaData(const TCHAR* Key);
	bool GetBoolMetaData(const TCHAR* Key) const;
	int32 GetIntMetaData(const TCHAR* Key) const;
	float GetFloatMetaData(const TCHAR* Key) const;
	const TMap<FName, FString>& GetMetaDataMap() const { return MetaData; }

	/** DisplayName metadata, else the name as the editor shows it ("ZizevaProjectSettings" reads "Zizeva Project Settings"). */
	virtual FText GetDisplayNameText() const;
	/** ToolTip metadata, else the display name. */
	virtual FText GetToolTipText(bool bShortTooltip = false) const;

	UClass* GetOwnerClass() const;
	UStruct* GetOwnerStruct() const;

protected:
	TMap<FName, FString> MetaData;
};

class COREUOBJECT_API UStruct : public UField
{
public:
	typedef UStruct ThisClass;
	typedef UField Super;
	static UClass* StaticClass();

	UStruct(UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
		: UField(InClass, InFlags, InOuter, InName)
	{
	}
	virtual ~UStruct() override;

	/** The struct's own properties, in declaration order. */
	FField* ChildProperties = nullptr;
	/** Every property: the struct's own, then those of its super structs. */
	FProperty* PropertyLink = nullptr;

	UStruct* GetSuperStruct() const { return SuperStruct; }
	void SetSuperStruct(UStruct* NewSuperStruct) { SuperStruct = NewSuperStruct; }
	bool IsChildOf(const UStruct* SomeBase) const;
	template <class T>
	bool IsChildOf() const
	{
		return IsChildOf(T::StaticClass());
	}

	int32 GetPropertiesSize() const { return PropertiesSize; }
	int32 GetMinAlignment() const { return MinAlignment; }
	int32 GetStructureSize() const { return (PropertiesSize + MinAlignment - 1) / MinAlignment * MinAlignment; }
	void SetPropertiesSize(int32 NewSize) { PropertiesSize = NewSize; }
	void SetMinAlignment(int32 NewAlignment) { MinAlignment = NewAlignment; }

	/** Finds a property of this struct or its super structs by name (ignoring case). */
	FProperty* FindPropertyByName(FName InName) const;

	/** Appends a property to the struct's own properties and takes ownership of it. */
	void AddCppProperty(FProperty* Property);
	/** Builds PropertyLink once the properties are added (the super struct must be linked first). */
	virtual void Link();

	/** "F" for structs, "U" or "A" for classes. */
	virtual FString GetPrefixCPP() const { return FString(); }
	/** The C++ name ("FZizevaObjectRule", "UZizevaProjectSettings"). */
	FString GetStructCPPName(uint32 CPPExportFlags = 0) const { return CppName.IsEmpty() ? GetPrefixCPP() + GetName() : CppName; }
	void SetStructCPPName(const FString& InCppName) { CppName = InCppName; }

	virtual void InitializeStruct(void* Dest, int32 ArrayDim = 1) const;
	virtual void DestroyStruct(void* Dest, int32 ArrayDim = 1) const;

protected:
	UStruct* SuperStruct = nullptr;
	int32 PropertiesSize = 0;
	int32 MinAlignment = 1;
	FString CppName;
};

// ---------------------------------------------------------------------------------------------------
// USTRUCT

/** Traits a struct may specialize to give its type-erased operations native behaviour. */
template <class CPPSTRUCT>
struct TStructOpsTypeTraitsBase2
{
	enum
	{
		WithZeroConstructor = false,
		WithNoDestructor = false,
		WithCopy = std::is_copy_assignable_v<CPPSTRUCT>,
		WithIdenticalViaEquality = false,
		WithIdentical = false,
		WithExportTextItem = false,
		WithImportTextItem = false,
	};
};

template <class CPPSTRUCT>
struct TStructOpsTypeTraits : public TStructOpsTypeTraitsBase2<CPPSTRUCT>
{
};

class COREUOBJECT_API UScriptStruct : public UStruct
{
public:
	typedef UScriptStruct ThisClass;
	typedef UStruct Super;
	static UClass* StaticClass();

	/** Type-erased operations of the native struct. */
	struct COREUOBJECT_API ICppStructOps
	{
		ICppStructOps(int32 InSize, int32 InAlignment)
			: Size(InSize)
			, Alignment(InAlignment)
		{
		}
		virtual ~ICppStructOps() = default;

		virtual bool HasZeroConstructor() const = 0;
		virtual void Construct(void* Dest) = 0;
		virtual bool HasDestructor() const = 0;
		virtual void Destruct(void* Dest) = 0;
		virtual bool HasCopy() const = 0;
		virtual bool Copy(void* Dest, const void* Src, int32 ArrayDim) = 0;
		virtual bool HasIdentical() const = 0;
		virtual bool Identical(const void* A, const void* B, uint32 PortFlags, bool& bOutResult) = 0;
		virtual bool HasExportTextItem() const = 0;
		virtual bool ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) = 0;
		virtual bool HasImportTextItem() const = 0;
		virtual bool ImportTextItem(const TCHAR*& Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) = 0;

		FORCEINLINE int32 GetSize() const { return Size; }
		FORCEINLINE int32 GetAlignment() const { return Alignment; }

	private:
		int32 Size;
		int32 Alignment;
	};

	template <class CPPSTRUCT>
	struct TCppStructOps final : public ICppStructOps
	{
		typedef TStructOpsTypeTraits<CPPSTRUCT> TTraits;

		TCppStructOps()
			: ICppStructOps((int32)sizeof(CPPSTRUCT), (int32)alignof(CPPSTRUCT))
		{
		}

		virtual bool HasZeroConstructor() const override { return TTraits::WithZeroConstructor; }
		virtual void Construct(void* Dest) override { ::new (Dest) CPPSTRUCT(); }
		virtual bool HasDestructor() const override { return !(TTraits::WithNoDestructor || std::is_trivially_destructible_v<CPPSTRUCT>); }
		virtual void Destruct(void* Dest) override { static_cast<CPPSTRUCT*>(Dest)->~CPPSTRUCT(); }
		virtual bool HasCopy() const override { return TTraits::WithCopy; }
		virtual bool Copy(void* Dest, const void* Src, int32 ArrayDim) override
		{
			if constexpr (std::is_copy_assignable_v<CPPSTRUCT>)
			{
				CPPSTRUCT* TypedDest = static_cast<CPPSTRUCT*>(Dest);
				const CPPSTRUCT* TypedSrc = static_cast<const CPPSTRUCT*>(Src);
				for (int32 Index = 0; Index < ArrayDim; ++Index)
				{
					TypedDest[Index] = TypedSrc[Index];
				}
				return true;
			}
			else
			{
				return false;
			}
		}
		virtual bool HasIdentical() const override { return TTraits::WithIdentical || TTraits::WithIdenticalViaEquality; }
		virtual bool Identical(const void* A, const void* B, uint32 PortFlags, bool& bOutResult) override
		{
			if constexpr (TTraits::WithIdentical)
			{
				bOutResult = static_cast<const CPPSTRUCT*>(A)->Identical(static_cast<const CPPSTRUCT*>(B), PortFlags);
				return true;
			}
			else if constexpr (TTraits::WithIdenticalViaEquality)
			{
				bOutResult = *static_cast<const CPPSTRUCT*>(A) == *static_cast<const CPPSTRUCT*>(B);
				return true;
			}
			else
			{
				return false;
			}
		}
		virtual bool HasExportTextItem() const override { return TTraits::WithExportTextItem; }
		virtual bool ExportTextItem(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) override
		{
			if constexpr (TTraits::WithExportTextItem)
			{
				const CPPSTRUCT& Default = DefaultValue ? *static_cast<const CPPSTRUCT*>(DefaultValue) : *static_cast<const CPPSTRUCT*>(PropertyValue);
				return static_cast<const CPPSTRUCT*>(PropertyValue)->ExportTextItem(ValueStr, Default, Parent, PortFlags, ExportRootScope);
			}
			else
			{
				return false;
			}
		}
		virtual bool HasImportTextItem() const override { return TTraits::WithImportTextItem; }
		virtual bool ImportTextItem(const TCHAR*& Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) override
		{
			if constexpr (TTraits::WithImportTextItem)
			{
				return static_cast<CPPSTRUCT*>(Data)->ImportTextItem(Buffer, PortFlags, OwnerObject, ErrorText);
			}
			else
			{
				return false;
			}
		}
	};

	UScriptStruct(UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
		: UStruct(InClass, InFlags, InOuter, InName)
	{
	}
	virtual ~UScriptStruct() override;

	EStructFlags StructFlags = STRUCT_NoFlags;

	ICppStructOps* GetCppStructOps() const { return CppStructOps; }
	/** Takes ownership of the operations. */
	void SetCppStructOps(ICppStructOps* InCppStructOps);

	virtual FString GetPrefixCPP() const override { return TEXT("F"); }

	/** Default-constructs ArrayDim values at Dest. */
	virtual void InitializeStruct(void* Dest, int32 ArrayDim = 1) const override;
	virtual void DestroyStruct(void* Dest, int32 ArrayDim = 1) const override;
	void CopyScriptStruct(void* Dest, const void* Src, int32 ArrayDim = 1) const;
	/** Resets the values to a default-constructed struct. */
	void ClearScriptStruct(void* Dest, int32 ArrayDim = 1) const;
	/** Native comparison when the struct has one, else property by property. */
	bool CompareScriptStruct(const void* A, const void* B, uint32 PortFlags) const;

	/** The struct as text: "(Name=Value,...)", or the struct's own text form when it has one. */
	void ExportText(FString& ValueStr, const void* Value, const void* Defaults, UObject* OwnerObject, int32 PortFlags, UObject* ExportRootScope, bool bAllowNativeOverride = true) const;
	/** Reads "(Name=Value,...)"; members not named keep their values. Returns where reading stopped, or
	 *  null on malformed text. */
	const TCHAR* ImportText(const TCHAR* Buffer, void* Value, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText, const FString& StructName, bool bAllowNativeOverride = true) const;

private:
	ICppStructOps* CppStructOps = nullptr;
};

// ---------------------------------------------------------------------------------------------------
// UFUNCTION

/**
 * A reflected function of a class (UFUNCTION). UObject::ProcessEvent calls it with its parameters in one block of
 * memory laid out as a struct of them in declaration order (values, not references), the return value last
 * (ReturnValue); ParmsSize ends at the end of the last of them (the struct's padding after it not counted), 0 for a
 * function without parameters or result. Out parameters and the result are written back into the block.
 *
 * The function's own properties are its parameters, in that order, each flagged CPF_Parm at its offset in the block
 * (FProperty::GetOffset_ForUFunction): a parameter taken by const reference CPF_ConstParm | CPF_OutParm |
 * CPF_ReferenceParm as well, except a const FString reference, which has CPF_Parm alone; one taken by non-const
 * reference CPF_OutParm, a const value CPF_ConstParm, and the return value CPF_OutParm | CPF_ReturnParm. NumParms
 * counts them all, the return value included; ReturnValueOffset is the return value's offset, MAX_uint16 without one.
 */
class COREUOBJECT_API UFunction : public UStruct
{
public:
	typedef UFunction ThisClass;
	typedef UStruct Super;
	static UClass* StaticClass();

	UFunction(UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
		: UStruct(InClass, InFlags, InOuter, InName)
	{
	}

	EFunctionFlags FunctionFlags = FUNC_None;
	uint8 NumParms = 0;
	uint16 ParmsSize = 0;
	uint16 ReturnValueOffset = MAX_uint16;

	FORCEINLINE bool HasAnyFunctionFlags(EFunctionFlags FlagsToCheck) const { return (FunctionFlags & FlagsToCheck) != 0; }
	/** The class that declares the function. */
	UClass* GetOuterUClass() const;

private:
	friend class UObject;
	friend struct UECodeGen_Private::FFunctionBuilder;
	/** The native code the header tool writes for the function: unpacks the parameters and calls it. */
	void (*NativeFunc)(UObject* Context, void* Parms) = nullptr;
};

namespace EIncludeSuperFlag
{
	enum Type
	{
		ExcludeSuper,
		IncludeSuper,
	};
}

// ---------------------------------------------------------------------------------------------------
// UCLASS

class COREUOBJECT_API UClass : public UStruct
{
public:
	typedef UClass ThisClass;
	typedef UStruct Super;
	static UClass* StaticClass();

	typedef void (*ClassConstructorType)(const FObjectInitializer&);

	UClass(UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
		: UStruct(InClass, InFlags, InOuter, InName)
	{
	}

	/** Makes an object of this class in memory FObjectInitializer::GetObj(); null for classes that
	 *  cannot be made (reflection types, abstract C++ classes). */
	ClassConstructorType ClassConstructor = nullptr;
	EClassFlags ClassFlags = CLASS_None;
	/** The config file name ("Engine", "EditorPerProjectUserSettings"), inherited from the super class. */
	FName ClassConfigName;

	/** An interface the class implements (its U-class). */
	struct FImplementedInterface
	{
		UClass* Class = nullptr;
		bool bImplementedByK2 = false;
	};
	/** The interfaces the class itself declares (those of its super classes are on them). */
	TArray<FImplementedInterface> Interfaces;

	/** Whether this class or one of its super classes implements the interface (or one derived from it). */
	bool ImplementsInterface(const UClass* SomeInterface) const;

	UClass* GetSuperClass() const { return (UClass*)GetSuperStruct(); }
	/** "/Script/Module.Class". */
	FTopLevelAssetPath GetClassPathName() const;
	FORCEINLINE bool HasAnyClassFlags(EClassFlags FlagsToCheck) const { return (ClassFlags & FlagsToCheck) != 0; }
	FORCEINLINE bool HasAllClassFlags(EClassFlags FlagsToCheck) const { return (ClassFlags & FlagsToCheck) == FlagsToCheck; }
	FORCEINLINE EClassFlags GetClassFlags() const { return ClassFlags; }
	bool IsNative() const { return HasAnyClassFlags(CLASS_Native); }

	/** The class default object, made on first use (its config properties loaded). Null for classes
	 *  whose C++ type cannot be constructed. */
	UObject* GetDefaultObject(bool bCreateIfNeeded = true) const;
	template <class T>
	T* GetDefaultObject() const
	{
		UObject* Result = GetDefaultObject();
		check(Result == nullptr || Result->IsA(T::StaticClass()));
		return (T*)Result;
	}

	/** The config file of the class: GEngineIni for "Engine", GEditorPerProjectIni for
	 *  "EditorPerProjectUserSettings", and so on. */
	FString GetConfigName() const;

	virtual FString GetPrefixCPP() const override;

	/** A function of this class by name (ignoring case), or of its super classes when asked. */
	UFunction* FindFunctionByName(FName InName, EIncludeSuperFlag::Type IncludeSuper = EIncludeSuperFlag::IncludeSuper) const;
	void AddFunctionToFunctionMap(UFunction* Function, FName FuncName);

private:
	friend struct FStandInObjectConstruction;
	friend class FStandInFunctionChange;
	mutable UObject* ClassDefaultObject = nullptr;
	TMap<FName, UFunction*> FuncMap;
};

template <class T>
bool UObject::Implements() const
{
	return GetClass()->ImplementsInterface(T::StaticClass());
}

template <class T>
inline const T* GetDefault()
{
	return (const T*)T::StaticClass()->GetDefaultObject();
}

template <class T>
inline T* GetMutableDefault()
{
	return (T*)T::StaticClass()->GetDefaultObject();
}

template <class T>
inline const T* GetDefault(UClass* Class)
{
	check(Class->IsChildOf(T::StaticClass()));
	return (const T*)Class->GetDefaultObject();
}

template <class T>
inline T* GetMutableDefault(UClass* Class)
{
	check(Class->IsChildOf(T::StaticClass()));
	return (T*)Class->GetDefaultObject();
}

// ---------------------------------------------------------------------------------------------------
// UENUM

enum class EGetByNameFlags
{
	None = 0,
	ErrorIfNotFound = 0x01,
	CaseSensitive = 0x02,
	CheckAuthoredName = 0x04,
};
UE_STANDIN_ENUM_FLAGS(EGetByNameFlags, int32)

class COREUOBJECT_API UEnum : public UField
{
public:
	typedef UEnum ThisClass;
	typedef UField Super;
	static UClass* StaticClass();

	/** How the enum is declared: plain enum, enum inside a namespace (E::Type) or enum class. */
	enum class ECppForm
	{
		Regular,
		Namespaced,
		EnumClass,
	};

	UEnum(UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
		: UField(InClass, InFlags, InOuter, InName)
	{
	}

	/** The C++ type ("EZizevaEnvironment", "ELegacy::Type"). */
	FString CppType;

	/** Sets the names ("EEnum::Value" for enum classes) and values; adds the generated "EEnum_MAX" entry
	 *  (value: the largest value plus one) unless the enum declares its own MAX. */
	bool SetEnums(TArray<TPair<FName, int64>>& InNames, ECppForm InCppForm, EEnumFlags InFlags = EEnumFlags::None, bool bAddMaxKeyIfMissing = true);

	ECppForm GetCppForm() const { return CppForm; }
	bool HasAnyEnumFlags(EEnumFlags InFlags) const { return (EnumFlags & InFlags) != EEnumFlags::None; }

	/** The number of names, the generated _MAX included. */
	int32 NumEnums() const { return Names.Num(); }
	FName GetNameByIndex(int32 Index) const;
	int64 GetValueByIndex(int32 Index) const;
	FName GetNameByValue(int64 InValue) const;
	/** The name without the "EEnum::" part. */
	FString GetNameStringByIndex(int32 Index) const;
	FString GetNameStringByValue(int64 InValue) const;
	bool FindNameStringByValue(FString& Out, int64 InValue) const;
	FString GetAuthoredNameStringByIndex(int32 Index) const { return GetNameStringByIndex(Index); }
	FString GetAuthoredNameStringByValue(int64 InValue) const { return GetNameStringByValue(InValue); }
	int32 GetIndexByValue(int64 InValue) const;
	/** Accepts the full name ("EEnum::Value") or the short one ("Value"); ignores case unless asked. */
	int32 GetIndexByName(const FName InName, EGetByNameFlags Flags = EGetByNameFlags::None) const;
	int64 GetValueByName(const FName InName, EGetByNameFlags Flags = EGetByNameFlags::None) const;
	int32 GetIndexByNameString(const FString& SearchString, EGetByNameFlags Flags = EGetByNameFlags::None) const;
	/** INDEX_NONE when no name matches. */
	int64 GetValueByNameString(const FString& SearchString, EGetByNameFlags Flags = EGetByNameFlags::None) const;

	/** DisplayName metadata of the value, else its name as the editor shows it. */
	FText GetDisplayNameTextByIndex(int32 Index) const;
	FText GetDisplayNameTextByValue(int64 InValue) const;
	FText GetToolTipTextByIndex(int32 Index) const;

	/** The largest value, which is the generated _MAX entry when there is one. */
	int64 GetMaxEnumValue() const;
	bool IsValidEnumValue(int64 InValue) const;
	bool IsValidEnumName(FName InName) const;
	bool ContainsExistingMax() const;

	/** Metadata of the enum (NameIndex INDEX_NONE) or of one of its values ("<Value>.<Key>"). */
	FString GetMetaData(const TCHAR* Key, int32 NameIndex = INDEX_NONE, bool bAllowRemap = true) const;
	bool HasMetaData(const TCHAR* Key, int32 NameIndex = INDEX_NONE) const;
	void SetMetaData(const TCHAR* Key, const TCHAR* InValue, int32 NameIndex = INDEX_NONE);
	void RemoveMetaData(const TCHAR* Key, int32 NameIndex = INDEX_NONE);

	/** "EEnum::Value" for enum classes and namespaced enums, "Value" for plain ones. */
	FString GenerateFullEnumName(const TCHAR* InEnumName) const;
	FString GenerateEnumPrefix() const;

	/** The full name of a value ("EEnum::Value"). */
	template <typename EnumType>
	static FString GetValueAsString(const EnumType EnumeratorValue)
	{
		return StaticEnum<EnumType>()->GetNameByValue((int64)EnumeratorValue).ToString();
	}
	template <typename EnumType>
	static FName GetValueAsName(const EnumType EnumeratorValue)
	{
		return StaticEnum<EnumType>()->GetNameByValue((int64)EnumeratorValue);
	}
	template <typename EnumType>
	static FText GetDisplayValueAsText(const EnumType EnumeratorValue)
	{
		return StaticEnum<EnumType>()->GetDisplayNameTextByValue((int64)EnumeratorValue);
	}

protected:
	TArray<TPair<FName, int64>> Names;
	ECppForm CppForm = ECppForm::Regular;
	EEnumFlags EnumFlags = EEnumFlags::None;
};

/** The reflection struct of a struct: its StaticStruct, or for the core structs (which have none of their
 *  own) the struct CoreUObject makes for them. */
template <class T>
struct TBaseStructure
{
	static UScriptStruct* Get() { return T::StaticStruct(); }
};

namespace UE::StandIn::Private
{
	/** True for the core structs that TBaseStructure describes without a StaticStruct. */
	template <class T>
	struct TIsCoreBaseStructure
	{
		static constexpr bool Value = false;
	};
}

#define UE_STANDIN_CORE_BASE_STRUCTURE(Type) \
	template <> \
	struct TBaseStructure<Type> \
	{ \
		COREUOBJECT_API static UScriptStruct* Get(); \
	}; \
	template <> \
	struct UE::StandIn::Private::TIsCoreBaseStructure<Type> \
	{ \
		static constexpr bool Value = true; \
	}; \
	template <> \
	struct TStructOpsTypeTraits<Type> : public TStructOpsTypeTraitsBase2<Type> \
	{ \
		enum \
		{ \
			WithIdenticalViaEquality = true, \
		}; \
	};

UE_STANDIN_CORE_BASE_STRUCTURE(FGuid)
UE_STANDIN_CORE_BASE_STRUCTURE(FDateTime)
UE_STANDIN_CORE_BASE_STRUCTURE(FVector)
UE_STANDIN_CORE_BASE_STRUCTURE(FVector4)
UE_STANDIN_CORE_BASE_STRUCTURE(FRotator)
UE_STANDIN_CORE_BASE_STRUCTURE(FColor)
UE_STANDIN_CORE_BASE_STRUCTURE(FIntPoint)
UE_STANDIN_CORE_BASE_STRUCTURE(FFrameNumber)
UE_STANDIN_CORE_BASE_STRUCTURE(FFrameRate)
UE_STANDIN_CORE_BASE_STRUCTURE(FFrameTime)
