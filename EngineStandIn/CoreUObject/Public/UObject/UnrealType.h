// Properties: the reflected members of structs and classes, with their values read, written, compared
// and converted to and from the engine's text form (the form config files and struct texts use).
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/Field.h"
#include "UObject/Class.h"
#include "UObject/PropertyPortFlags.h"
#include "UObject/ObjectPtr.h"
#include "UObject/WeakObjectPtrTemplates.h"

#include <new>
#include <type_traits>

class FOutputDevice;

/** How values of one C++ type are made, destroyed, copied and compared in raw memory. */
struct FStandInPropertyValueOps
{
	void (*Construct)(void* Dest);
	void (*Destruct)(void* Dest);
	void (*Copy)(void* Dest, const void* Src);
	/** Null when the type has no operator==. */
	bool (*Equal)(const void* A, const void* B);
	int32 Alignment;
};

template <typename T, bool bWithEquality = false>
struct TStandInPropertyValueOps
{
	static const FStandInPropertyValueOps* Get()
	{
		static const FStandInPropertyValueOps Ops = {
			[](void* Dest) { ::new (Dest) T(); },
			[](void* Dest) { static_cast<T*>(Dest)->~T(); },
			[](void* Dest, const void* Src) {
				if constexpr (std::is_copy_assignable_v<T>)
				{
					*static_cast<T*>(Dest) = *static_cast<const T*>(Src);
				}
			},
			EqualFunction(),
			(int32)alignof(T),
		};
		return &Ops;
	}

private:
	/** Only asked for types whose operator== is known to compile (containers declare one for any element). */
	static constexpr bool (*EqualFunction())(const void*, const void*)
	{
		if constexpr (bWithEquality)
		{
			return [](const void* A, const void* B) -> bool { return *static_cast<const T*>(A) == *static_cast<const T*>(B); };
		}
		else
		{
			return nullptr;
		}
	}
};

class COREUOBJECT_API FProperty : public FField
{
	DECLARE_FIELD(FProperty, FField, CASTCLASS_FProperty)

public:
	FProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, int32 InElementSize, const FStandInPropertyValueOps* InValueOps);

	int32 ArrayDim = 1;
	int32 ElementSize = 0;
	EPropertyFlags PropertyFlags = CPF_None;
	/** All properties of a struct, its own first and then the inherited ones (UStruct::PropertyLink). */
	FProperty* PropertyLinkNext = nullptr;

	FORCEINLINE int32 GetOffset_ForInternal() const { return Offset_Internal; }
	/** The offset of a parameter in its function's parameter block (UObject::ProcessEvent's Parms). */
	FORCEINLINE int32 GetOffset_ForUFunction() const { return Offset_Internal; }
	void SetOffset_Internal(int32 NewOffset) { Offset_Internal = NewOffset; }
	FORCEINLINE int32 GetOffset_ForDebug() const { return Offset_Internal; }
	FORCEINLINE int32 GetSize() const { return ArrayDim * ElementSize; }
	FORCEINLINE int32 GetElementSize() const { return ElementSize; }
	int32 GetMinAlignment() const { return ValueOps ? ValueOps->Alignment : 1; }
	void SetArrayDim(int32 InArrayDim) { ArrayDim = InArrayDim; }

	FORCEINLINE EPropertyFlags GetPropertyFlags() const { return PropertyFlags; }
	FORCEINLINE void SetPropertyFlags(EPropertyFlags NewFlags) { PropertyFlags |= NewFlags; }
	FORCEINLINE void ClearPropertyFlags(EPropertyFlags FlagsToClear) { PropertyFlags &= ~FlagsToClear; }
	FORCEINLINE bool HasAnyPropertyFlags(uint64 FlagsToCheck) const { return (PropertyFlags & FlagsToCheck) != 0 || FlagsToCheck == CPF_AllFlags; }
	FORCEINLINE bool HasAllPropertyFlags(uint64 FlagsToCheck) const { return (PropertyFlags & FlagsToCheck) == FlagsToCheck; }

	template <typename ValueType>
	FORCEINLINE ValueType* ContainerPtrToValuePtr(void* ContainerPtr, int32 ArrayIndex = 0) const
	{
		check(ArrayIndex >= 0 && ArrayIndex < ArrayDim);
		return (ValueType*)((uint8*)ContainerPtr + Offset_Internal + (SIZE_T)ElementSize * ArrayIndex);
	}
	template <typename ValueType>
	FORCEINLINE const ValueType* ContainerPtrToValuePtr(const void* ContainerPtr, int32 ArrayIndex = 0) const
	{
		check(ArrayIndex >= 0 && ArrayIndex < ArrayDim);
		return (const ValueType*)((const uint8*)ContainerPtr + Offset_Internal + (SIZE_T)ElementSize * ArrayIndex);
	}

	// Values (of all ArrayDim elements unless the name says single)
	virtual void InitializeValue(void* Dest) const;
	virtual void DestroyValue(void* Dest) const;
	virtual void CopySingleValue(void* Dest, const void* Src) const;
	void CopyCompleteValue(void* Dest, const void* Src) const;
	/** Compares one element. */
	virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const = 0;

	void InitializeValue_InContainer(void* Container) const { InitializeValue(ContainerPtrToValuePtr<void>(Container)); }
	void DestroyValue_InContainer(void* Container) const { DestroyValue(ContainerPtrToValuePtr<void>(Container)); }
	void CopyCompleteValue_InContainer(void* Dest, const void* Src) const { CopyCompleteValue(ContainerPtrToValuePtr<void>(Dest), ContainerPtrToValuePtr<void>(Src)); }
	void CopySingleValue_InContainer(void* Dest, const void* Src, int32 ArrayIndex) const { CopySingleValue(ContainerPtrToValuePtr<void>(Dest, ArrayIndex), ContainerPtrToValuePtr<void>(Src, ArrayIndex)); }
	bool Identical_InContainer(const void* A, const void* B, int32 ArrayIndex = 0, uint32 PortFlags = 0) const
	{
		return Identical(ContainerPtrToValuePtr<void>(A, ArrayIndex), B ? ContainerPtrToValuePtr<void>(B, ArrayIndex) : nullptr, PortFlags);
	}

	// Text
	/** Appends the value's text to ValueStr. */
	void ExportTextItem_Direct(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope = nullptr) const
	{
		ExportText_Internal(ValueStr, PropertyValue, DefaultValue, Parent, PortFlags, ExportRootScope);
	}
	void ExportTextItem_InContainer(FString& ValueStr, const void* Container, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope = nullptr) const
	{
		ExportText_Internal(ValueStr, ContainerPtrToValuePtr<void>(Container), DefaultValue, Parent, PortFlags, ExportRootScope);
	}
	/** Exports the value unless it is identical to Delta; true when something was written. */
	bool ExportText_Direct(FString& ValueStr, const void* Data, const void* Delta, UObject* Parent, int32 PortFlags, UObject* ExportRootScope = nullptr) const;
	bool ExportText_InContainer(int32 Index, FString& ValueStr, const void* Data, const void* Delta, UObject* Parent, int32 PortFlags, UObject* ExportRootScope = nullptr) const
	{
		return ExportText_Direct(ValueStr, ContainerPtrToValuePtr<void>(Data, Index), Delta ? ContainerPtrToValuePtr<void>(Delta, Index) : nullptr, Parent, PortFlags, ExportRootScope);
	}
	/** Reads a value from Buffer; returns where reading stopped, or null when the text is not a value of
	 *  this property (the value is then left as it was). */
	const TCHAR* ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText = nullptr) const;
	const TCHAR* ImportText_InContainer(const TCHAR* Buffer, void* Container, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText = nullptr) const
	{
		return ImportText_Direct(Buffer, ContainerPtrToValuePtr<void>(Container), OwnerObject, PortFlags, ErrorText);
	}

	/** Whether text export includes this property. */
	bool ShouldPort(uint32 PortFlags = 0) const;
	virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const = 0;
	bool SameType(const FProperty* Other) const { return Other && GetClass() == Other->GetClass(); }
	/** How values of the member's C++ type are made, copied and compared. */
	const FStandInPropertyValueOps* GetValueOps() const { return ValueOps; }

protected:
	friend class UStruct;

	virtual void ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const = 0;
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const = 0;

	int32 Offset_Internal = 0;
	const FStandInPropertyValueOps* ValueOps = nullptr;
};

/** Typed access to the values of a property of C++ type InTCppType. */
template <typename InTCppType, class TInPropertyBaseClass>
class TProperty : public TInPropertyBaseClass
{
public:
	typedef InTCppType TCppType;

	TProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags)
		: TInPropertyBaseClass(InOwner, InName, InObjectFlags, InOffset, InFlags, (int32)sizeof(TCppType), TStandInPropertyValueOps<TCppType>::Get())
	{
	}

	static FORCEINLINE TCppType* GetPropertyValuePtr(void* A) { return (TCppType*)A; }
	static FORCEINLINE const TCppType* GetPropertyValuePtr(const void* A) { return (const TCppType*)A; }
	static FORCEINLINE const TCppType& GetPropertyValue(const void* A) { return *GetPropertyValuePtr(A); }
	static FORCEINLINE void SetPropertyValue(void* A, const TCppType& Value) { *GetPropertyValuePtr(A) = Value; }
	static FORCEINLINE TCppType GetDefaultPropertyValue() { return TCppType(); }

	FORCEINLINE TCppType* GetPropertyValuePtr_InContainer(void* A, int32 ArrayIndex = 0) const { return GetPropertyValuePtr(this->template ContainerPtrToValuePtr<void>(A, ArrayIndex)); }
	FORCEINLINE const TCppType* GetPropertyValuePtr_InContainer(const void* A, int32 ArrayIndex = 0) const { return GetPropertyValuePtr(this->template ContainerPtrToValuePtr<void>(A, ArrayIndex)); }
	FORCEINLINE TCppType GetPropertyValue_InContainer(const void* A, int32 ArrayIndex = 0) const { return *GetPropertyValuePtr_InContainer(A, ArrayIndex); }
	FORCEINLINE void SetPropertyValue_InContainer(void* A, const TCppType& Value, int32 ArrayIndex = 0) const { *GetPropertyValuePtr_InContainer(A, ArrayIndex) = Value; }
};

// ---------------------------------------------------------------------------------------------------
// Numbers

class COREUOBJECT_API FNumericProperty : public FProperty
{
	DECLARE_FIELD(FNumericProperty, FProperty, CASTCLASS_FNumericProperty)

public:
	using FProperty::FProperty;

	virtual bool IsFloatingPoint() const { return false; }
	virtual bool IsInteger() const { return true; }
	virtual UEnum* GetIntPropertyEnum() const { return nullptr; }
	bool IsEnum() const { return GetIntPropertyEnum() != nullptr; }

	virtual void SetIntPropertyValue(void* Data, uint64 Value) const = 0;
	virtual void SetIntPropertyValue(void* Data, int64 Value) const = 0;
	virtual void SetFloatingPointPropertyValue(void* Data, double Value) const = 0;
	virtual void SetNumericPropertyValueFromString(void* Data, const TCHAR* Value) const = 0;
	virtual int64 GetSignedIntPropertyValue(const void* Data) const = 0;
	virtual uint64 GetUnsignedIntPropertyValue(const void* Data) const = 0;
	virtual double GetFloatingPointPropertyValue(const void* Data) const = 0;
	virtual FString GetNumericPropertyValueToString(const void* Data) const = 0;
};

namespace UE::StandIn::Private
{
	/** The engine's text of a number: integers in decimal, floating-point values with "%f". */
	COREUOBJECT_API FString NumberToText(int64 Value);
	COREUOBJECT_API FString NumberToText(uint64 Value);
	COREUOBJECT_API FString NumberToText(double Value);
	/** Reads a number at Buffer; null when there is none or it does not fit. */
	COREUOBJECT_API const TCHAR* ReadInteger(const TCHAR* Buffer, bool bSigned, int32 Size, uint64& OutBits);
	COREUOBJECT_API const TCHAR* ReadFloat(const TCHAR* Buffer, double& OutValue);
}

template <typename InTCppType>
class TProperty_Numeric : public TProperty<InTCppType, FNumericProperty>
{
	using Base = TProperty<InTCppType, FNumericProperty>;

public:
	using Base::Base;
	typedef InTCppType TCppType;

	virtual bool IsFloatingPoint() const override { return std::is_floating_point_v<TCppType>; }
	virtual bool IsInteger() const override { return std::is_integral_v<TCppType>; }

	virtual void SetIntPropertyValue(void* Data, uint64 Value) const override { *(TCppType*)Data = (TCppType)Value; }
	virtual void SetIntPropertyValue(void* Data, int64 Value) const override { *(TCppType*)Data = (TCppType)Value; }
	virtual void SetFloatingPointPropertyValue(void* Data, double Value) const override { *(TCppType*)Data = (TCppType)Value; }
	virtual void SetNumericPropertyValueFromString(void* Data, const TCHAR* Value) const override { ImportText_Internal(Value, Data, PPF_None, nullptr, nullptr); }
	virtual int64 GetSignedIntPropertyValue(const void* Data) const override { return (int64)*(const TCppType*)Data; }
	virtual uint64 GetUnsignedIntPropertyValue(const void* Data) const override { return (uint64)*(const TCppType*)Data; }
	virtual double GetFloatingPointPropertyValue(const void* Data) const override { return (double)*(const TCppType*)Data; }
	virtual FString GetNumericPropertyValueToString(const void* Data) const override
	{
		const TCppType Value = *(const TCppType*)Data;
		if constexpr (std::is_floating_point_v<TCppType>)
		{
			return UE::StandIn::Private::NumberToText((double)Value);
		}
		else if constexpr (std::is_signed_v<TCppType>)
		{
			return UE::StandIn::Private::NumberToText((int64)Value);
		}
		else
		{
			return UE::StandIn::Private::NumberToText((uint64)Value);
		}
	}

	virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override
	{
		const TCppType ValueB = B ? *(const TCppType*)B : TCppType();
		return *(const TCppType*)A == ValueB;
	}

protected:
	virtual void ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override
	{
		ValueStr += GetNumericPropertyValueToString(PropertyValue);
	}

	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const override
	{
		if constexpr (std::is_floating_point_v<TCppType>)
		{
			double Value = 0.0;
			const TCHAR* End = UE::StandIn::Private::ReadFloat(Buffer, Value);
			if (End)
			{
				*(TCppType*)Data = (TCppType)Value;
			}
			return End;
		}
		else
		{
			uint64 Bits = 0;
			const TCHAR* End = UE::StandIn::Private::ReadInteger(Buffer, std::is_signed_v<TCppType>, (int32)sizeof(TCppType), Bits);
			if (End)
			{
				*(TCppType*)Data = (TCppType)Bits;
			}
			return End;
		}
	}
};

#define UE_STANDIN_NUMERIC_PROPERTY(TClass, TCppType, CppName) \
	class COREUOBJECT_API TClass : public TProperty_Numeric<TCppType> \
	{ \
		DECLARE_FIELD(TClass, FNumericProperty, CASTCLASS_##TClass) \
	public: \
		using TProperty_Numeric<TCppType>::TProperty_Numeric; \
		virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override { return TEXT(CppName); } \
	};

UE_STANDIN_NUMERIC_PROPERTY(FInt8Property, int8, "int8")
UE_STANDIN_NUMERIC_PROPERTY(FInt16Property, int16, "int16")
UE_STANDIN_NUMERIC_PROPERTY(FIntProperty, int32, "int32")
UE_STANDIN_NUMERIC_PROPERTY(FInt64Property, int64, "int64")
UE_STANDIN_NUMERIC_PROPERTY(FUInt16Property, uint16, "uint16")
UE_STANDIN_NUMERIC_PROPERTY(FUInt32Property, uint32, "uint32")
UE_STANDIN_NUMERIC_PROPERTY(FUInt64Property, uint64, "uint64")
UE_STANDIN_NUMERIC_PROPERTY(FFloatProperty, float, "float")
UE_STANDIN_NUMERIC_PROPERTY(FDoubleProperty, double, "double")

/** uint8, optionally holding the values of an enum (an old-style enum stored as a byte). */
class COREUOBJECT_API FByteProperty : public TProperty_Numeric<uint8>
{
	DECLARE_FIELD(FByteProperty, FNumericProperty, CASTCLASS_FByteProperty)

public:
	FByteProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, UEnum* InEnum = nullptr)
		: TProperty_Numeric<uint8>(InOwner, InName, InObjectFlags, InOffset, InFlags)
		, Enum(InEnum)
	{
	}

	UEnum* Enum = nullptr;

	virtual UEnum* GetIntPropertyEnum() const override { return Enum; }
	virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;

protected:
	virtual void ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const override;
};

// ---------------------------------------------------------------------------------------------------
// bool: a native bool, or one bit of a bit-field (uint8 bFlag : 1)

class COREUOBJECT_API FBoolProperty : public FProperty
{
	DECLARE_FIELD(FBoolProperty, FProperty, CASTCLASS_FBoolProperty)

public:
	/** InOffset is the offset of the field holding the bit; InBitMask the bit within that field. */
	FBoolProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, uint32 InBitMask, uint32 InElementSize, bool bIsNativeBool);

	void SetBoolSize(uint32 InSize, bool bIsNativeBool = false, uint32 InBitMask = 0);
	FORCEINLINE bool IsNativeBool() const { return FieldMask == 0xff; }
	FORCEINLINE uint8 GetByteOffset() const { return ByteOffset; }
	FORCEINLINE uint8 GetFieldMask() const { return FieldMask; }

	FORCEINLINE bool GetPropertyValue(const void* A) const { return (((const uint8*)A)[ByteOffset] & FieldMask) != 0; }
	FORCEINLINE void SetPropertyValue(void* A, bool Value) const
	{
		uint8* ByteValue = (uint8*)A + ByteOffset;
		*ByteValue = ((*ByteValue) & ~FieldMask) | (Value ? ByteMask : 0);
	}
	FORCEINLINE bool GetPropertyValue_InContainer(const void* A, int32 ArrayIndex = 0) const { return GetPropertyValue(ContainerPtrToValuePtr<void>(A, ArrayIndex)); }
	FORCEINLINE void SetPropertyValue_InContainer(void* A, bool Value, int32 ArrayIndex = 0) const { SetPropertyValue(ContainerPtrToValuePtr<void>(A, ArrayIndex), Value); }
	static FORCEINLINE bool GetDefaultPropertyValue() { return false; }

	virtual void InitializeValue(void* Dest) const override;
	virtual void DestroyValue(void* Dest) const override {}
	virtual void CopySingleValue(void* Dest, const void* Src) const override;
	virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;

protected:
	virtual void ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const override;

private:
	uint8 FieldSize = 1;
	uint8 ByteOffset = 0;
	uint8 ByteMask = 1;
	uint8 FieldMask = 1;
};

// ---------------------------------------------------------------------------------------------------
// Enum (enum class with an underlying integer property)

class COREUOBJECT_API FEnumProperty : public FProperty
{
	DECLARE_FIELD(FEnumProperty, FProperty, CASTCLASS_FEnumProperty)

public:
	FEnumProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, UEnum* InEnum);
	virtual ~FEnumProperty() override;

	/** Takes ownership of the integer property the enum is stored as. */
	void AddCppProperty(FProperty* Inner);
	FNumericProperty* GetUnderlyingProperty() const { return UnderlyingProp; }
	UEnum* GetEnum() const { return Enum; }
	void SetEnum(UEnum* InEnum) { Enum = InEnum; }

	virtual void InitializeValue(void* Dest) const override;
	virtual void DestroyValue(void* Dest) const override {}
	virtual void CopySingleValue(void* Dest, const void* Src) const override;
	virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;

protected:
	virtual void ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const override;

private:
	FNumericProperty* UnderlyingProp = nullptr;
	UEnum* Enum = nullptr;
};

// ---------------------------------------------------------------------------------------------------
// Strings

class COREUOBJECT_API FStrProperty : public TProperty<FString, FProperty>
{
	DECLARE_FIELD(FStrProperty, FProperty, CASTCLASS_FStrProperty)

public:
	using TProperty<FString, FProperty>::TProperty;

	/** Case-sensitive, so that a change of letter case counts as a change. */
	virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override { return TEXT("FString"); }

protected:
	virtual void ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const override;
};

class COREUOBJECT_API FNameProperty : public TProperty<FName, FProperty>
{
	DECLARE_FIELD(FNameProperty, FProperty, CASTCLASS_FNameProperty)

public:
	using TProperty<FName, FProperty>::TProperty;

	virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override { return TEXT("FName"); }

protected:
	virtual void ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const override;
};

class COREUOBJECT_API FTextProperty : public TProperty<FText, FProperty>
{
	DECLARE_FIELD(FTextProperty, FProperty, CASTCLASS_FTextProperty)

public:
	using TProperty<FText, FProperty>::TProperty;

	virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override { return TEXT("FText"); }

protected:
	virtual void ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const override;
};

// ---------------------------------------------------------------------------------------------------
// Structs

class COREUOBJECT_API FStructProperty : public FProperty
{
	DECLARE_FIELD(FStructProperty, FProperty, CASTCLASS_FStructProperty)

public:
	FStructProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, UScriptStruct* InStruct, int32 InElementSize, const FStandInPropertyValueOps* InValueOps);

	UScriptStruct* Struct = nullptr;

	virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;

protected:
	virtual void ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const override;
};

// ---------------------------------------------------------------------------------------------------
// Object references

namespace UE::StandIn::Private
{
	/**
	 * A class a property names (FObjectPropertyBase::PropertyClass, FClassProperty::MetaClass). It reads as the class,
	 * as the engine's TObjectPtr<UClass> member does, and is looked up on its first read, so that a member may point
	 * to a class made after the property.
	 */
	class FPropertyClassRef
	{
	public:
		explicit FPropertyClassRef(UClass* (*InGetter)())
			: Getter(InGetter)
		{
		}
		FPropertyClassRef(const FPropertyClassRef&) = delete;
		FPropertyClassRef& operator=(const FPropertyClassRef&) = delete;

		FPropertyClassRef& operator=(UClass* InClass)
		{
			Class = InClass;
			Getter = nullptr;
			return *this;
		}

		UClass* Get() const
		{
			if (!Class && Getter)
			{
				Class = Getter();
			}
			return Class;
		}
		operator UClass*() const { return Get(); }
		UClass* operator->() const { return Get(); }

	private:
		mutable UClass* Class = nullptr;
		UClass* (*Getter)() = nullptr;
	};
}

class COREUOBJECT_API FObjectPropertyBase : public FProperty
{
	DECLARE_FIELD(FObjectPropertyBase, FProperty, CASTCLASS_FObjectPropertyBase)

public:
	/** The class is looked up on first use, so that a member may point to a class declared later. */
	FObjectPropertyBase(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, UClass* (*InClassGetter)(), int32 InElementSize, const FStandInPropertyValueOps* InValueOps);

	/** The class every referenced object must be (or derive from). */
	UE::StandIn::Private::FPropertyClassRef PropertyClass;
	void SetPropertyClass(UClass* NewPropertyClass) { PropertyClass = NewPropertyClass; }

	virtual UObject* GetObjectPropertyValue(const void* PropertyValueAddress) const = 0;
	virtual void SetObjectPropertyValue(void* PropertyValueAddress, UObject* Value) const = 0;
	UObject* GetObjectPropertyValue_InContainer(const void* ContainerAddress, int32 ArrayIndex = 0) const { return GetObjectPropertyValue(ContainerPtrToValuePtr<void>(ContainerAddress, ArrayIndex)); }
	void SetObjectPropertyValue_InContainer(void* ContainerAddress, UObject* Value, int32 ArrayIndex = 0) const { SetObjectPropertyValue(ContainerPtrToValuePtr<void>(ContainerAddress, ArrayIndex), Value); }

	virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;

protected:
	virtual void ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const override;
};

/** A TObjectPtr<T> or T* member. */
class COREUOBJECT_API FObjectProperty : public FObjectPropertyBase
{
	DECLARE_FIELD(FObjectProperty, FObjectPropertyBase, CASTCLASS_FObjectProperty)

public:
	FObjectProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, UClass* (*InClassGetter)());

	virtual UObject* GetObjectPropertyValue(const void* PropertyValueAddress) const override { return *(UObject* const*)PropertyValueAddress; }
	virtual void SetObjectPropertyValue(void* PropertyValueAddress, UObject* Value) const override { *(UObject**)PropertyValueAddress = Value; }
	virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
};

/** A TSubclassOf<T> member: a reference to a class (PropertyClass is UClass) that is MetaClass or derived from it. */
class COREUOBJECT_API FClassProperty : public FObjectProperty
{
	DECLARE_FIELD(FClassProperty, FObjectProperty, CASTCLASS_FClassProperty)

public:
	FClassProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, UClass* (*InMetaClassGetter)());

	/** The class every referenced class must be or derive from. */
	UE::StandIn::Private::FPropertyClassRef MetaClass;
	void SetMetaClass(UClass* NewMetaClass) { MetaClass = NewMetaClass; }

	virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
};

class COREUOBJECT_API FWeakObjectProperty : public FObjectPropertyBase
{
	DECLARE_FIELD(FWeakObjectProperty, FObjectPropertyBase, CASTCLASS_FWeakObjectProperty)

public:
	FWeakObjectProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, UClass* (*InClassGetter)());

	virtual UObject* GetObjectPropertyValue(const void* PropertyValueAddress) const override { return ((const FWeakObjectPtr*)PropertyValueAddress)->Get(); }
	virtual void SetObjectPropertyValue(void* PropertyValueAddress, UObject* Value) const override { *(FWeakObjectPtr*)PropertyValueAddress = Value; }
	virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;
};

/** A TSoftObjectPtr<T> member: a reference by path that does not keep the object. */
class COREUOBJECT_API FSoftObjectProperty : public FObjectPropertyBase
{
	DECLARE_FIELD(FSoftObjectProperty, FObjectPropertyBase, CASTCLASS_FSoftObjectProperty)

public:
	FSoftObjectProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, UClass* (*InClassGetter)(), int32 InElementSize, const FStandInPropertyValueOps* InValueOps);

	/** The object while it is in memory; the value is not loaded. */
	virtual UObject* GetObjectPropertyValue(const void* PropertyValueAddress) const override;
	virtual void SetObjectPropertyValue(void* PropertyValueAddress, UObject* Value) const override;
	virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;

protected:
	virtual void ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const override;
};

// ---------------------------------------------------------------------------------------------------
// Containers. Their memory is reached through operation tables made for the C++ type of the member.

struct FStandInArrayOps
{
	int32 (*Num)(const void* Array);
	void* (*GetData)(void* Array);
	/** Sets the number of elements; new elements are default-constructed. */
	void (*Resize)(void* Array, int32 NewNum);
};

struct FStandInSetOps
{
	int32 (*Num)(const void* Set);
	void (*ForEach)(const void* Set, void (*Visit)(void* Context, const void* Element), void* Context);
	void (*Add)(void* Set, const void* Element);
	void (*Empty)(void* Set);
};

struct FStandInMapOps
{
	int32 (*Num)(const void* Map);
	void (*ForEach)(const void* Map, void (*Visit)(void* Context, const void* Key, const void* Value), void* Context);
	void (*Add)(void* Map, const void* Key, const void* Value);
	void (*Empty)(void* Map);
};

class COREUOBJECT_API FArrayProperty : public FProperty
{
	DECLARE_FIELD(FArrayProperty, FProperty, CASTCLASS_FArrayProperty)

public:
	FArrayProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, int32 InElementSize, const FStandInPropertyValueOps* InValueOps, const FStandInArrayOps* InArrayOps);
	virtual ~FArrayProperty() override;

	/** The element property; it bears the array's name. */
	FProperty* Inner = nullptr;
	const FStandInArrayOps* ArrayOps = nullptr;

	/** Takes ownership of the element property. */
	void AddCppProperty(FProperty* Property);

	virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;

protected:
	virtual void ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const override;
};

/** Untyped access to the elements of an array property's value. */
class FScriptArrayHelper
{
public:
	FScriptArrayHelper(const FArrayProperty* InProperty, const void* InArray)
		: Property(InProperty)
		, Array(const_cast<void*>(InArray))
	{
	}

	int32 Num() const { return Property->ArrayOps->Num(Array); }
	bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Num(); }
	uint8* GetRawPtr(int32 Index = 0)
	{
		check(Index == 0 || IsValidIndex(Index));
		return (uint8*)Property->ArrayOps->GetData(Array) + (SIZE_T)Index * Property->Inner->ElementSize;
	}
	void Resize(int32 NewNum) { Property->ArrayOps->Resize(Array, NewNum); }
	void EmptyValues() { Resize(0); }
	void EmptyAndAddValues(int32 Count)
	{
		Resize(0);
		Resize(Count);
	}
	int32 AddValue()
	{
		const int32 Index = Num();
		Resize(Index + 1);
		return Index;
	}
	int32 AddValues(int32 Count)
	{
		const int32 Index = Num();
		Resize(Index + Count);
		return Index;
	}

private:
	const FArrayProperty* Property;
	void* Array;
};

class FScriptArrayHelper_InContainer : public FScriptArrayHelper
{
public:
	FScriptArrayHelper_InContainer(const FArrayProperty* InProperty, const void* InContainer, int32 FixedArrayIndex = 0)
		: FScriptArrayHelper(InProperty, InProperty->ContainerPtrToValuePtr<void>(InContainer, FixedArrayIndex))
	{
	}
};

class COREUOBJECT_API FSetProperty : public FProperty
{
	DECLARE_FIELD(FSetProperty, FProperty, CASTCLASS_FSetProperty)

public:
	FSetProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, int32 InElementSize, const FStandInPropertyValueOps* InValueOps, const FStandInSetOps* InSetOps);
	virtual ~FSetProperty() override;

	FProperty* ElementProp = nullptr;
	const FStandInSetOps* SetOps = nullptr;

	void AddCppProperty(FProperty* Property);

	virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;

protected:
	virtual void ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const override;
};

class COREUOBJECT_API FMapProperty : public FProperty
{
	DECLARE_FIELD(FMapProperty, FProperty, CASTCLASS_FMapProperty)

public:
	FMapProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, int32 InElementSize, const FStandInPropertyValueOps* InValueOps, const FStandInMapOps* InMapOps);
	virtual ~FMapProperty() override;

	/** The key property ("<Name>_Key") and the value property ("<Name>"). */
	FProperty* KeyProp = nullptr;
	FProperty* ValueProp = nullptr;
	const FStandInMapOps* MapOps = nullptr;

	/** The first call sets the key property, the second the value property. */
	void AddCppProperty(FProperty* Property);

	virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override;

protected:
	virtual void ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override;
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const override;
};

// ---------------------------------------------------------------------------------------------------
// Dynamic delegates (no text form)

class COREUOBJECT_API FDelegateProperty : public FProperty
{
	DECLARE_FIELD(FDelegateProperty, FProperty, CASTCLASS_FDelegateProperty)

public:
	using FProperty::FProperty;

	virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override { return TEXT("FScriptDelegate"); }

protected:
	virtual void ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override {}
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const override { return nullptr; }
};

class COREUOBJECT_API FMulticastDelegateProperty : public FProperty
{
	DECLARE_FIELD(FMulticastDelegateProperty, FProperty, CASTCLASS_FMulticastDelegateProperty)

public:
	using FProperty::FProperty;

	virtual bool Identical(const void* A, const void* B, uint32 PortFlags = 0) const override;
	virtual FString GetCPPType(FString* ExtendedTypeText = nullptr, uint32 CPPExportFlags = 0) const override { return TEXT("FMulticastScriptDelegate"); }

protected:
	virtual void ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const override {}
	virtual const TCHAR* ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const override { return nullptr; }
};

class COREUOBJECT_API FMulticastInlineDelegateProperty : public FMulticastDelegateProperty
{
	DECLARE_FIELD(FMulticastInlineDelegateProperty, FMulticastDelegateProperty, CASTCLASS_FMulticastInlineDelegateProperty)

public:
	using FMulticastDelegateProperty::FMulticastDelegateProperty;
};

// ---------------------------------------------------------------------------------------------------
// Iteration over the properties of a struct or class

namespace EFieldIteratorFlags
{
	enum SuperClassFlags
	{
		ExcludeSuper = 0,
		IncludeSuper,
	};
	enum DeprecatedPropertyFlags
	{
		ExcludeDeprecated = 0,
		IncludeDeprecated,
	};
	enum InterfaceClassFlags
	{
		ExcludeInterfaces = 0,
		IncludeInterfaces,
	};
}

/** Visits the fields of type T of a struct in declaration order, then those of its super structs. */
template <class T>
class TFieldIterator
{
public:
	explicit TFieldIterator(const UStruct* InStruct, EFieldIteratorFlags::SuperClassFlags InSuperClassFlags = EFieldIteratorFlags::IncludeSuper,
		EFieldIteratorFlags::DeprecatedPropertyFlags InDeprecatedFieldFlags = EFieldIteratorFlags::IncludeDeprecated,
		EFieldIteratorFlags::InterfaceClassFlags InInterfaceFieldFlags = EFieldIteratorFlags::ExcludeInterfaces)
		: Struct(InStruct)
		, Field(InStruct ? InStruct->ChildProperties : nullptr)
		, bIncludeSuper(InSuperClassFlags == EFieldIteratorFlags::IncludeSuper)
		, bIncludeDeprecated(InDeprecatedFieldFlags == EFieldIteratorFlags::IncludeDeprecated)
	{
		IterateToNext();
	}

	explicit operator bool() const { return Field != nullptr; }
	bool operator!() const { return Field == nullptr; }
	bool operator==(const TFieldIterator& Rhs) const { return Field == Rhs.Field; }
	bool operator!=(const TFieldIterator& Rhs) const { return Field != Rhs.Field; }

	void operator++()
	{
		check(Field);
		Field = Field->Next;
		IterateToNext();
	}

	T* operator*() const { return (T*)Field; }
	T* operator->() const { return (T*)Field; }
	const UStruct* GetStruct() const { return Struct; }

private:
	void IterateToNext()
	{
		for (;;)
		{
			while (Field)
			{
				if (Field->IsA(T::StaticClass()) && (bIncludeDeprecated || !Field->IsA(FProperty::StaticClass()) || !((FProperty*)Field)->HasAnyPropertyFlags(CPF_Deprecated)))
				{
					return;
				}
				Field = Field->Next;
			}
			if (!bIncludeSuper || !Struct)
			{
				return;
			}
			Struct = Struct->GetSuperStruct();
			if (!Struct)
			{
				return;
			}
			Field = Struct->ChildProperties;
		}
	}

	const UStruct* Struct;
	FField* Field;
	bool bIncludeSuper;
	bool bIncludeDeprecated;
};

template <typename T>
struct TFieldRange
{
	explicit TFieldRange(const UStruct* Struct, EFieldIteratorFlags::SuperClassFlags SuperClassFlags = EFieldIteratorFlags::IncludeSuper)
		: Begin(Struct, SuperClassFlags)
	{
	}

	friend TFieldIterator<T> begin(const TFieldRange& Range) { return Range.Begin; }
	friend TFieldIterator<T> end(const TFieldRange& Range) { return TFieldIterator<T>(nullptr); }

	TFieldIterator<T> Begin;
};

// ---------------------------------------------------------------------------------------------------
// Property change notifications (editor)

namespace EPropertyChangeType
{
	typedef uint32 Type;

	const Type Unspecified = 1 << 0;
	const Type ArrayAdd = 1 << 1;
	const Type ArrayRemove = 1 << 2;
	const Type ArrayClear = 1 << 3;
	const Type ValueSet = 1 << 4;
	const Type Duplicate = 1 << 5;
	const Type Interactive = 1 << 6;
	const Type Redirected = 1 << 7;
	const Type ArrayMove = 1 << 8;
	const Type ToggleEditable = 1 << 9;
}

struct FPropertyChangedEvent
{
	FPropertyChangedEvent(FProperty* InProperty, EPropertyChangeType::Type InChangeType = EPropertyChangeType::Unspecified, TArrayView<const UObject* const> InTopLevelObjects = TArrayView<const UObject* const>())
		: Property(InProperty)
		, MemberProperty(InProperty)
		, ChangeType(InChangeType)
		, TopLevelObjects(InTopLevelObjects)
	{
	}

	void SetActiveMemberProperty(FProperty* InActiveMemberProperty) { MemberProperty = InActiveMemberProperty; }

	/** The name of the changed property, NAME_None when unknown. */
	FName GetPropertyName() const { return Property ? Property->GetFName() : NAME_None; }
	/** The name of the member of the edited object that contains the change. */
	FName GetMemberPropertyName() const { return MemberProperty ? MemberProperty->GetFName() : NAME_None; }
	int32 GetNumObjectsBeingEdited() const { return TopLevelObjects.Num(); }
	const UObject* GetObjectBeingEdited(int32 Index) const { return TopLevelObjects.IsValidIndex(Index) ? TopLevelObjects[Index] : nullptr; }

	/** The property that changed (the innermost one for a change inside a struct). */
	FProperty* Property;
	/** The member of the edited object the change is in. */
	FProperty* MemberProperty;
	EPropertyChangeType::Type ChangeType;
	int32 ObjectIteratorIndex = INDEX_NONE;

private:
	TArrayView<const UObject* const> TopLevelObjects;
};
