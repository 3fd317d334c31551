// Support for the X.gen.cpp files the header tool writes: type construction and the property factory,
// which picks the property class from the member's C++ type.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/Class.h"
#include "UObject/UnrealType.h"
#include "UObject/Package.h"
#include "UObject/SoftObjectPath.h"
#include "UObject/SoftObjectPtr.h"
#include "UObject/ScriptDelegates.h"
#include "Templates/SubclassOf.h"

#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <typeinfo>

#define PRAGMA_DISABLE_INVALID_OFFSETOF_WARNINGS _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
#define PRAGMA_ENABLE_INVALID_OFFSETOF_WARNINGS _Pragma("GCC diagnostic pop")

namespace UECodeGen_Private
{
	struct FMetaDataPairParam
	{
		const TCHAR* NameUTF8;
		const TCHAR* ValueUTF8;
	};

	/** Where a type's reflection object is kept; filled on first use. */
	struct FTypeSlot
	{
		std::atomic<UObject*> Published{nullptr};
		UObject* InProgress = nullptr;
	};

	struct FStructParams
	{
		const TCHAR* PackageName;
		const TCHAR* Name;
		const TCHAR* CppName;
		UScriptStruct* (*SuperFunc)();
		UScriptStruct::ICppStructOps* (*StructOpsFunc)();
		void (*BuildFunc)(UStruct*);
		uint32 StructFlags;
		std::initializer_list<FMetaDataPairParam> MetaData;
	};

	/** An interface named among a class's bases: its U-class (null for a base that is no interface). */
	struct FImplementedInterfaceParams
	{
		UClass* (*ClassFunc)();
	};

	template <typename Base>
	UClass* InterfaceClassOf()
	{
		if constexpr (requires { typename Base::UClassType; } && !std::is_base_of_v<UObject, Base>)
		{
			return Base::UClassType::StaticClass();
		}
		else
		{
			return nullptr;
		}
	}

	/** A UFUNCTION of a class: its name, the native code that unpacks its parameters and calls it, its flags, and
	 *  what adds the properties of its parameters (null without parameters), from which the size of its parameters
	 *  is taken. */
	struct FFunctionParams
	{
		const TCHAR* Name;
		void (*NativeFunc)(UObject* Context, void* Parms);
		uint32 FunctionFlags;
		void (*BuildFunc)(UStruct*);
	};

	struct FClassParams
	{
		const TCHAR* PackageName;
		const TCHAR* Name;
		const TCHAR* CppName;
		UClass* (*SuperFunc)();
		void (*ClassConstructor)(const FObjectInitializer&);
		void (*BuildFunc)(UStruct*);
		uint32 ClassSize;
		uint32 ClassAlignment;
		uint32 ClassFlags;
		const TCHAR* ConfigName;
		const char* TypeIdName;
		std::initializer_list<FMetaDataPairParam> MetaData;
		std::initializer_list<FImplementedInterfaceParams> Interfaces;
		std::initializer_list<FFunctionParams> Functions;
	};

	struct FEnumParams
	{
		const TCHAR* PackageName;
		const TCHAR* Name;
		const TCHAR* CppType;
		void (*BuildFunc)(TArray<TPair<FName, int64>>& Names, TArray<TPair<FString, FString>>& MetaData);
		UEnum::ECppForm CppForm;
		uint32 EnumFlags;
		uint32 UnderlyingSize;
		bool bUnderlyingSigned;
		std::initializer_list<FMetaDataPairParam> MetaData;
	};

	COREUOBJECT_API UScriptStruct* ConstructUScriptStruct(FTypeSlot& Slot, const FStructParams& Params);
	COREUOBJECT_API UClass* ConstructUClass(FTypeSlot& Slot, const FClassParams& Params);
	COREUOBJECT_API UEnum* ConstructUEnum(FTypeSlot& Slot, const FEnumParams& Params);

	/** Records a compiled-in type so that it can be found by path before its first use. */
	struct COREUOBJECT_API FRegisterCompiledInType
	{
		FRegisterCompiledInType(const TCHAR* PackageName, const TCHAR* Name, UObject* (*GetFunc)(), const char* TypeIdName = nullptr);
	};

	/** The class registered for typeid(T*).name(), constructing it when needed; null when unknown. */
	COREUOBJECT_API UClass* FindClassByTypeId(const char* TypeIdName);

	[[noreturn]] COREUOBJECT_API void AbstractClassConstructed(const TCHAR* ClassName);

	/** The class constructor of a reflected class: placement-new of T in the object's memory. */
	template <typename T, bool bWithInitializer>
	void ConstructObject(const FObjectInitializer& ObjectInitializer, const TCHAR* ClassName)
	{
		if constexpr (std::is_abstract_v<T>)
		{
			AbstractClassConstructed(ClassName);
		}
		else if constexpr (bWithInitializer)
		{
			::new (ObjectInitializer.GetObj()) T(ObjectInitializer);
		}
		else
		{
			::new (ObjectInitializer.GetObj()) T();
		}
	}

	COREUOBJECT_API void SetMetaData(FField* Field, std::initializer_list<FMetaDataPairParam> MetaData);

	template <typename T>
	UScriptStruct::ICppStructOps* MakeStructOps()
	{
		return new UScriptStruct::TCppStructOps<T>();
	}

	template <typename T>
	UScriptStruct* StaticStructOf()
	{
		return TBaseStructure<T>::Get();
	}

	template <typename T>
	UClass* StaticClassOf()
	{
		if constexpr (requires { sizeof(T); })
		{
			static_assert(std::is_base_of_v<UObject, T>, "Object references must point to UObject types");
			return T::StaticClass();
		}
		else
		{
			// Only declared in the reflected header: look the class up by its C++ type.
			return FindClassByTypeId(typeid(T*).name());
		}
	}

	// Container operations for the member's C++ type
	template <typename T>
	struct TIsTArray : std::false_type
	{
	};
	template <typename E, typename A>
	struct TIsTArray<TArray<E, A>> : std::true_type
	{
		using ElementType = E;
	};

	template <typename T>
	struct TIsTSet : std::false_type
	{
	};
	template <typename E, typename K, typename A>
	struct TIsTSet<TSet<E, K, A>> : std::true_type
	{
		using ElementType = E;
	};

	template <typename T>
	struct TIsTMap : std::false_type
	{
	};
	template <typename K, typename V, typename A, typename F>
	struct TIsTMap<TMap<K, V, A, F>> : std::true_type
	{
		using KeyType = K;
		using ValueType = V;
	};

	template <typename T>
	struct TIsTObjectPtr : std::false_type
	{
	};
	template <typename U>
	struct TIsTObjectPtr<TObjectPtr<U>> : std::true_type
	{
		using ObjectType = U;
	};

	template <typename T>
	struct TIsTSubclassOf : std::false_type
	{
	};
	template <typename U>
	struct TIsTSubclassOf<TSubclassOf<U>> : std::true_type
	{
		using ObjectType = U;
	};

	template <typename T>
	struct TIsTWeakObjectPtr : std::false_type
	{
	};
	template <typename U, typename B>
	struct TIsTWeakObjectPtr<TWeakObjectPtr<U, B>> : std::true_type
	{
		using ObjectType = U;
	};

	template <typename T>
	struct TIsTSoftObjectPtr : std::false_type
	{
	};
	template <typename U>
	struct TIsTSoftObjectPtr<TSoftObjectPtr<U>> : std::true_type
	{
		using ObjectType = U;
	};

	template <typename ArrayType>
	const FStandInArrayOps* ArrayOpsOf()
	{
		static const FStandInArrayOps Ops = {
			[](const void* Array) -> int32 { return static_cast<const ArrayType*>(Array)->Num(); },
			[](void* Array) -> void* { return static_cast<ArrayType*>(Array)->GetData(); },
			[](void* Array, int32 NewNum) { static_cast<ArrayType*>(Array)->SetNum(NewNum); },
		};
		return &Ops;
	}

	template <typename SetType>
	const FStandInSetOps* SetOpsOf()
	{
		static const FStandInSetOps Ops = {
			[](const void* Set) -> int32 { return static_cast<const SetType*>(Set)->Num(); },
			[](const void* Set, void (*Visit)(void*, const void*), void* Context) {
				for (const auto& Element : *static_cast<const SetType*>(Set))
				{
					Visit(Context, &Element);
				}
			},
			[](void* Set, const void* Element) { static_cast<SetType*>(Set)->Add(*static_cast<const typename TIsTSet<SetType>::ElementType*>(Element)); },
			[](void* Set) { static_cast<SetType*>(Set)->Empty(); },
		};
		return &Ops;
	}

	template <typename MapType>
	const FStandInMapOps* MapOpsOf()
	{
		using KeyType = typename TIsTMap<MapType>::KeyType;
		using ValueType = typename TIsTMap<MapType>::ValueType;
		static const FStandInMapOps Ops = {
			[](const void* Map) -> int32 { return static_cast<const MapType*>(Map)->Num(); },
			[](const void* Map, void (*Visit)(void*, const void*, const void*), void* Context) {
				for (const auto& Pair : *static_cast<const MapType*>(Map))
				{
					Visit(Context, &Pair.Key, &Pair.Value);
				}
			},
			[](void* Map, const void* Key, const void* Value) { static_cast<MapType*>(Map)->Add(*static_cast<const KeyType*>(Key), *static_cast<const ValueType*>(Value)); },
			[](void* Map) { static_cast<MapType*>(Map)->Empty(); },
		};
		return &Ops;
	}

	template <typename>
	inline constexpr bool TAlwaysFalse = false;

	/** Makes the property for a member of C++ type T. Container elements get the container's name
	 *  (a map's key gets "<Name>_Key"). */
	template <typename T>
	FORCENOINLINE FProperty* NewProperty(FFieldVariant Owner, const FName& Name, int32 Offset, EPropertyFlags Flags)
	{
		const EObjectFlags ObjectFlags = RF_Public | RF_MarkAsNative | RF_Transient;
		if constexpr (std::is_same_v<T, bool>)
		{
			return new FBoolProperty(Owner, Name, ObjectFlags, Offset, Flags, 1, sizeof(bool), true);
		}
		else if constexpr (std::is_enum_v<T>)
		{
			using UnderlyingType = std::underlying_type_t<T>;
			UEnum* Enum = StaticEnum<T>();
			constexpr bool bScoped = !std::is_convertible_v<T, UnderlyingType>;
			if constexpr (!bScoped && sizeof(T) == 1)
			{
				return new FByteProperty(Owner, Name, ObjectFlags, Offset, Flags, Enum);
			}
			else
			{
				FEnumProperty* Property = new FEnumProperty(Owner, Name, ObjectFlags, Offset, Flags, Enum);
				Property->AddCppProperty(NewProperty<UnderlyingType>(Property, FName(TEXT("UnderlyingType")), 0, CPF_None));
				return Property;
			}
		}
		else if constexpr (std::is_integral_v<T>)
		{
			static_assert(!std::is_same_v<T, TCHAR> && !std::is_same_v<T, ANSICHAR> && !std::is_same_v<T, wchar_t>, "Character types are not reflected");
			if constexpr (std::is_signed_v<T>)
			{
				if constexpr (sizeof(T) == 1) { return new FInt8Property(Owner, Name, ObjectFlags, Offset, Flags); }
				else if constexpr (sizeof(T) == 2) { return new FInt16Property(Owner, Name, ObjectFlags, Offset, Flags); }
				else if constexpr (sizeof(T) == 4) { return new FIntProperty(Owner, Name, ObjectFlags, Offset, Flags); }
				else { return new FInt64Property(Owner, Name, ObjectFlags, Offset, Flags); }
			}
			else
			{
				if constexpr (sizeof(T) == 1) { return new FByteProperty(Owner, Name, ObjectFlags, Offset, Flags); }
				else if constexpr (sizeof(T) == 2) { return new FUInt16Property(Owner, Name, ObjectFlags, Offset, Flags); }
				else if constexpr (sizeof(T) == 4) { return new FUInt32Property(Owner, Name, ObjectFlags, Offset, Flags); }
				else { return new FUInt64Property(Owner, Name, ObjectFlags, Offset, Flags); }
			}
		}
		else if constexpr (std::is_same_v<T, float>)
		{
			return new FFloatProperty(Owner, Name, ObjectFlags, Offset, Flags);
		}
		else if constexpr (std::is_same_v<T, double>)
		{
			return new FDoubleProperty(Owner, Name, ObjectFlags, Offset, Flags);
		}
		else if constexpr (std::is_same_v<T, FString>)
		{
			return new FStrProperty(Owner, Name, ObjectFlags, Offset, Flags);
		}
		else if constexpr (std::is_same_v<T, FName>)
		{
			return new FNameProperty(Owner, Name, ObjectFlags, Offset, Flags);
		}
		else if constexpr (std::is_same_v<T, FText>)
		{
			return new FTextProperty(Owner, Name, ObjectFlags, Offset, Flags);
		}
		else if constexpr (TIsTArray<T>::value)
		{
			FArrayProperty* Property = new FArrayProperty(Owner, Name, ObjectFlags, Offset, Flags, (int32)sizeof(T), TStandInPropertyValueOps<T>::Get(), ArrayOpsOf<T>());
			Property->AddCppProperty(NewProperty<typename TIsTArray<T>::ElementType>(Property, Name, 0, Flags & CPF_PropagateToArrayInner));
			return Property;
		}
		else if constexpr (TIsTSet<T>::value)
		{
			FSetProperty* Property = new FSetProperty(Owner, Name, ObjectFlags, Offset, Flags, (int32)sizeof(T), TStandInPropertyValueOps<T>::Get(), SetOpsOf<T>());
			Property->AddCppProperty(NewProperty<typename TIsTSet<T>::ElementType>(Property, Name, 0, Flags & CPF_PropagateToSetElement));
			return Property;
		}
		else if constexpr (TIsTMap<T>::value)
		{
			FMapProperty* Property = new FMapProperty(Owner, Name, ObjectFlags, Offset, Flags, (int32)sizeof(T), TStandInPropertyValueOps<T>::Get(), MapOpsOf<T>());
			Property->AddCppProperty(NewProperty<typename TIsTMap<T>::KeyType>(Property, FName(*(Name.ToString() + TEXT("_Key"))), 0, Flags & CPF_PropagateToMapKey));
			Property->AddCppProperty(NewProperty<typename TIsTMap<T>::ValueType>(Property, Name, 0, Flags & CPF_PropagateToMapValue));
			return Property;
		}
		else if constexpr (TIsTSubclassOf<T>::value)
		{
			return new FClassProperty(Owner, Name, ObjectFlags, Offset, Flags | CPF_UObjectWrapper, &StaticClassOf<typename TIsTSubclassOf<T>::ObjectType>);
		}
		else if constexpr (TIsTObjectPtr<T>::value)
		{
			return new FObjectProperty(Owner, Name, ObjectFlags, Offset, Flags | CPF_UObjectWrapper, &StaticClassOf<typename TIsTObjectPtr<T>::ObjectType>);
		}
		else if constexpr (std::is_pointer_v<T> && std::is_class_v<std::remove_cv_t<std::remove_pointer_t<T>>>)
		{
			return new FObjectProperty(Owner, Name, ObjectFlags, Offset, Flags, &StaticClassOf<std::remove_cv_t<std::remove_pointer_t<T>>>);
		}
		else if constexpr (TIsTWeakObjectPtr<T>::value)
		{
			return new FWeakObjectProperty(Owner, Name, ObjectFlags, Offset, Flags | CPF_UObjectWrapper, &StaticClassOf<std::remove_cv_t<typename TIsTWeakObjectPtr<T>::ObjectType>>);
		}
		else if constexpr (TIsTSoftObjectPtr<T>::value)
		{
			return new FSoftObjectProperty(Owner, Name, ObjectFlags, Offset, Flags | CPF_UObjectWrapper, &StaticClassOf<std::remove_cv_t<typename TIsTSoftObjectPtr<T>::ObjectType>>, (int32)sizeof(T), TStandInPropertyValueOps<T>::Get());
		}
		else if constexpr (std::is_base_of_v<FMulticastScriptDelegate, T>)
		{
			return new FMulticastInlineDelegateProperty(Owner, Name, ObjectFlags, Offset, Flags, (int32)sizeof(T), TStandInPropertyValueOps<T, true>::Get());
		}
		else if constexpr (std::is_base_of_v<FScriptDelegate, T>)
		{
			return new FDelegateProperty(Owner, Name, ObjectFlags, Offset, Flags, (int32)sizeof(T), TStandInPropertyValueOps<T, true>::Get());
		}
		else if constexpr (requires { T::StaticStruct(); } || UE::StandIn::Private::TIsCoreBaseStructure<T>::Value)
		{
			return new FStructProperty(Owner, Name, ObjectFlags, Offset, Flags, StaticStructOf<T>(), (int32)sizeof(T), TStandInPropertyValueOps<T>::Get());
		}
		else
		{
			static_assert(TAlwaysFalse<T>, "This member type cannot be a UPROPERTY (no reflected kind matches it)");
			return nullptr;
		}
	}

	template <typename MemberType>
	FORCENOINLINE void AddProperty(UStruct* Owner, const TCHAR* Name, int32 Offset, EPropertyFlags Flags, std::initializer_list<FMetaDataPairParam> MetaData)
	{
		FProperty* Property;
		if constexpr (std::is_array_v<MemberType>)
		{
			Property = NewProperty<std::remove_cv_t<std::remove_extent_t<MemberType>>>(Owner, FName(Name), Offset, Flags);
			Property->SetArrayDim((int32)std::extent_v<MemberType>);
		}
		else
		{
			Property = NewProperty<std::remove_cv_t<MemberType>>(Owner, FName(Name), Offset, Flags);
		}
		SetMetaData(Property, MetaData);
		Owner->AddCppProperty(Property);
	}

	/**
	 * A bool bit-field member. SetBit assigns the member of a real object; its byte and bit are found by
	 * clearing and setting it on one (for a struct, a value made with its struct operations; for a class, the
	 * class default object right after its constructor ran) and comparing the bytes.
	 */
	COREUOBJECT_API void AddBitfieldBoolProperty(UStruct* Owner, const TCHAR* Name, SIZE_T FieldSize, void (*SetBit)(void*, bool), EPropertyFlags Flags, std::initializer_list<FMetaDataPairParam> MetaData);
}
