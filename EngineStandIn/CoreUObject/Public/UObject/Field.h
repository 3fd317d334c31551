// FField: the base of properties, which are not objects. FFieldClass describes a kind of field and
// answers IsA for CastField.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"

class FField;
class FProperty;

class COREUOBJECT_API FFieldClass
{
public:
	FFieldClass(const TCHAR* InCPPName, FFieldClass* InSuperClass);
	FFieldClass(const FFieldClass&) = delete;
	FFieldClass& operator=(const FFieldClass&) = delete;

	/** The class name without its F ("IntProperty"). */
	FName GetFName() const { return Name; }
	FString GetName() const { return Name.ToString(); }
	FFieldClass* GetSuperClass() const { return SuperClass; }
	bool IsChildOf(const FFieldClass* InClass) const
	{
		for (const FFieldClass* Class = this; Class; Class = Class->SuperClass)
		{
			if (Class == InClass)
			{
				return true;
			}
		}
		return false;
	}

private:
	FName Name;
	FFieldClass* SuperClass;
};

#define DECLARE_FIELD(TClass, TSuperClass, TStaticFlags) \
public: \
	typedef TSuperClass Super; \
	typedef TClass ThisClass; \
	static FFieldClass* StaticClass(); \
	virtual FFieldClass* GetClass() const override { return StaticClass(); }

#define IMPLEMENT_FIELD(TClass) \
	FFieldClass* TClass::StaticClass() \
	{ \
		static FFieldClass Class(TEXT(#TClass), TClass::Super::StaticClass()); \
		return &Class; \
	}

/** The owner of a field: an object (a struct or class) or another field (the inner of a container). */
class COREUOBJECT_API FFieldVariant
{
public:
	FFieldVariant() = default;
	FFieldVariant(std::nullptr_t) {}
	FFieldVariant(const FField* InField)
		: Field(const_cast<FField*>(InField))
	{
	}
	FFieldVariant(const UObject* InObject)
		: Object(const_cast<UObject*>(InObject))
		, bIsUObject(true)
	{
	}
	template <typename T, typename = std::enable_if_t<std::is_base_of_v<UObject, T> || std::is_base_of_v<FField, T>>>
	FFieldVariant(const T* InValue)
		: FFieldVariant(static_cast<std::conditional_t<std::is_base_of_v<UObject, T>, const UObject*, const FField*>>(InValue))
	{
	}

	bool IsUObject() const { return bIsUObject; }
	bool IsValid() const { return bIsUObject ? Object != nullptr : Field != nullptr; }
	explicit operator bool() const { return IsValid(); }
	FField* ToField() const { return bIsUObject ? nullptr : Field; }
	UObject* ToUObject() const { return bIsUObject ? Object : nullptr; }
	FName GetFName() const;

	bool operator==(const FFieldVariant& Other) const { return bIsUObject == Other.bIsUObject && (bIsUObject ? Object == Other.Object : Field == Other.Field); }

private:
	FField* Field = nullptr;
	UObject* Object = nullptr;
	bool bIsUObject = false;
};

class COREUOBJECT_API FField
{
public:
	typedef FField Super;
	typedef FField ThisClass;
	static FFieldClass* StaticClass();
	virtual FFieldClass* GetClass() const { return StaticClass(); }

	FField(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags);
	FField(const FField&) = delete;
	FField& operator=(const FField&) = delete;
	virtual ~FField();

	/** The field that owns this one, or the struct. */
	FFieldVariant Owner;
	/** The next field of the same owner, in declaration order. */
	FField* Next = nullptr;

	bool IsA(const FFieldClass* FieldType) const { return GetClass()->IsChildOf(FieldType); }
	template <typename T>
	bool IsA() const
	{
		return IsA(T::StaticClass());
	}

	FName GetFName() const { return NamePrivate; }
	FString GetName() const { return NamePrivate.ToString(); }
	FString GetAuthoredName() const { return GetName(); }
	EObjectFlags GetFlags() const { return FlagsPrivate; }
	bool HasAnyFlags(EObjectFlags FlagsToCheck) const { return (FlagsPrivate & FlagsToCheck) != 0; }

	FFieldVariant GetOwnerVariant() const { return Owner; }
	/** The closest object owner: the struct or class the field belongs to. */
	UObject* GetOwnerUObject() const;
	UStruct* GetOwnerStruct() const;
	UClass* GetOwnerClass() const;
	FField* GetOwnerField() const { return Owner.ToField(); }
	template <typename T>
	T* GetOwner() const
	{
		if constexpr (std::is_base_of_v<UObject, T>)
		{
			UObject* OwnerObject = Owner.ToUObject();
			return OwnerObject && OwnerObject->IsA(T::StaticClass()) ? (T*)OwnerObject : nullptr;
		}
		else
		{
			FField* OwnerField = Owner.ToField();
			return OwnerField && OwnerField->IsA(T::StaticClass()) ? (T*)OwnerField : nullptr;
		}
	}

	/** "/Script/Module.Struct:Property". */
	FString GetPathName(const UObject* StopOuter = nullptr) const;
	/** "IntProperty /Script/Module.Struct:Property". */
	FString GetFullName() const;

	// Metadata (the UPROPERTY meta=(...) values, Category, ToolTip, ...)
	bool HasMetaData(const TCHAR* Key) const;
	bool HasMetaData(const FName& Key) const;
	/** The value, or an empty string. */
	const FString& GetMetaData(const TCHAR* Key) const;
	const FString& GetMetaData(const FName& Key) const;
	const FString* FindMetaData(const TCHAR* Key) const;
	const FString* FindMetaData(const FName& Key) const;
	void SetMetaData(const TCHAR* Key, const TCHAR* InValue);
	void SetMetaData(const FName& Key, const TCHAR* InValue);
	void SetMetaData(const FName& Key, FString&& InValue);
	void RemoveMetaData(const TCHAR* Key);
	bool GetBoolMetaData(const TCHAR* Key) const;
	bool GetBoolMetaData(const FName& Key) const;
	int32 GetIntMetaData(const TCHAR* Key) const;
	float GetFloatMetaData(const TCHAR* Key) const;
	const TMap<FName, FString>* GetMetaDataMap() const { return &MetaDataMap; }
	/** DisplayName metadata, else the name as the editor shows it ("bShowToasts" reads "Show Toasts"). */
	FText GetDisplayNameText() const;
	/** ToolTip metadata, else the display name. */
	FText GetToolTipText(bool bShortTooltip = false) const;

protected:
	FName NamePrivate;
	EObjectFlags FlagsPrivate;
	TMap<FName, FString> MetaDataMap;
};

template <typename FieldType>
FORCEINLINE FieldType* CastField(FField* Src)
{
	return Src && Src->IsA(FieldType::StaticClass()) ? static_cast<FieldType*>(Src) : nullptr;
}

template <typename FieldType>
FORCEINLINE const FieldType* CastField(const FField* Src)
{
	return Src && Src->IsA(FieldType::StaticClass()) ? static_cast<const FieldType*>(Src) : nullptr;
}

template <typename FieldType>
FORCEINLINE FieldType* ExactCastField(FField* Src)
{
	return Src && Src->GetClass() == FieldType::StaticClass() ? static_cast<FieldType*>(Src) : nullptr;
}

template <typename FieldType>
FORCEINLINE FieldType* CastFieldChecked(FField* Src)
{
	FieldType* Result = CastField<FieldType>(Src);
	checkf(Result != nullptr, TEXT("CastFieldChecked to %s failed"), *FieldType::StaticClass()->GetName());
	return Result;
}

template <typename FieldType>
FORCEINLINE const FieldType* CastFieldChecked(const FField* Src)
{
	const FieldType* Result = CastField<FieldType>(Src);
	checkf(Result != nullptr, TEXT("CastFieldChecked to %s failed"), *FieldType::StaticClass()->GetName());
	return Result;
}
