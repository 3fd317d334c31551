#include "UObject/GeneratedCppIncludes.h"

#include "ObjectConstruction.h"
#include "UObject/StrongObjectPtr.h"
#include "UObject/Package.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

DEFINE_LOG_CATEGORY_STATIC(LogCodeGen, Log, All);

namespace
{
	/** Types are built under the type lock. A type that refers to itself (directly or through its members)
	 *  gets the object being built; types become visible to other threads when the outermost
	 *  construction is done. */
	struct FConstructionState
	{
		int32 Depth = 0;
		std::vector<UECodeGen_Private::FTypeSlot*> Pending;
	};

	FConstructionState& GetConstructionState()
	{
		static FConstructionState* State = new FConstructionState();
		return *State;
	}

	struct FConstructionScope
	{
		FConstructionScope()
			: Lock(UE::StandIn::Private::GetTypeLock())
		{
			++GetConstructionState().Depth;
		}

		~FConstructionScope()
		{
			FConstructionState& State = GetConstructionState();
			if (--State.Depth == 0)
			{
				for (UECodeGen_Private::FTypeSlot* Slot : State.Pending)
				{
					Slot->Published.store(Slot->InProgress, std::memory_order_release);
				}
				State.Pending.clear();
			}
		}

		std::lock_guard<std::recursive_mutex> Lock;
	};

	void BeginType(UECodeGen_Private::FTypeSlot& Slot, UObject* Object)
	{
		Slot.InProgress = Object;
		GetConstructionState().Pending.push_back(&Slot);
	}

	template <typename T>
	T* ExistingType(UECodeGen_Private::FTypeSlot& Slot)
	{
		if (UObject* Published = Slot.Published.load(std::memory_order_acquire))
		{
			return (T*)Published;
		}
		return (T*)Slot.InProgress;
	}

	void ApplyMetaData(UField* Field, std::initializer_list<UECodeGen_Private::FMetaDataPairParam> MetaData)
	{
		for (const UECodeGen_Private::FMetaDataPairParam& Pair : MetaData)
		{
			Field->SetMetaData(FName(Pair.NameUTF8), Pair.ValueUTF8);
		}
	}

	struct FCompiledInType
	{
		const TCHAR* PackageName;
		const TCHAR* Name;
		UObject* (*GetFunc)();
		const char* TypeIdName;
		bool bConstructed = false;
	};

	std::vector<FCompiledInType>& GetCompiledInTypes()
	{
		static std::vector<FCompiledInType>* Types = new std::vector<FCompiledInType>();
		return *Types;
	}
}

namespace UECodeGen_Private
{
	struct FFunctionBuilder
	{
		static void Add(UClass* Class, const FFunctionParams& Params)
		{
			UFunction* Function = new UFunction(nullptr, RF_Public | RF_Standalone | RF_Transient | RF_MarkAsNative, Class, FName(Params.Name));
			FStandInObjectConstruction::SetClass(Function, UFunction::StaticClass());
			Function->FunctionFlags = (EFunctionFlags)Params.FunctionFlags | FUNC_Native;
			Function->NativeFunc = Params.NativeFunc;
			if (Params.BuildFunc)
			{
				Params.BuildFunc(Function);
			}
			Function->Link();
			// As the engine's UFunction takes them from its parameters once linked: ParmsSize ends at the end of the
			// last parameter, without the padding a struct of them would have after it.
			for (TFieldIterator<FProperty> It(Function, EFieldIteratorFlags::ExcludeSuper); It && It->HasAnyPropertyFlags(CPF_Parm); ++It)
			{
				++Function->NumParms;
				Function->ParmsSize = (uint16)(It->GetOffset_ForUFunction() + It->GetSize());
				if (It->HasAnyPropertyFlags(CPF_ReturnParm))
				{
					Function->ReturnValueOffset = (uint16)It->GetOffset_ForUFunction();
				}
			}
			Class->AddFunctionToFunctionMap(Function, Function->GetFName());
		}
	};

	UScriptStruct* ConstructUScriptStruct(FTypeSlot& Slot, const FStructParams& Params)
	{
		UE::StandIn::Private::CheckObjectSystemStands(TEXT("A struct (StaticStruct)"));
		if (UObject* Published = Slot.Published.load(std::memory_order_acquire))
		{
			return (UScriptStruct*)Published;
		}
		FConstructionScope Scope;
		if (UScriptStruct* Existing = ExistingType<UScriptStruct>(Slot))
		{
			return Existing;
		}
		UPackage* Package = UE::StandIn::Private::FindOrCreatePackage(Params.PackageName);
		if (UScriptStruct* Existing = ExistingType<UScriptStruct>(Slot))
		{
			return Existing;
		}
		UScriptStruct* Struct = new UScriptStruct(nullptr, RF_Public | RF_Standalone | RF_Transient | RF_MarkAsNative, Package, FName(Params.Name));
		BeginType(Slot, Struct);
		FStandInObjectConstruction::SetClass(Struct, UScriptStruct::StaticClass());
		Struct->SetStructCPPName(Params.CppName);
		Struct->SetSuperStruct(Params.SuperFunc ? Params.SuperFunc() : nullptr);
		UScriptStruct::ICppStructOps* Ops = Params.StructOpsFunc ? Params.StructOpsFunc() : nullptr;
		EStructFlags Flags = (EStructFlags)Params.StructFlags | STRUCT_Native;
		if (Ops)
		{
			Struct->SetPropertiesSize(Ops->GetSize());
			Struct->SetMinAlignment(Ops->GetAlignment());
			if (Ops->HasIdentical())
			{
				Flags |= STRUCT_IdenticalNative;
			}
			if (Ops->HasExportTextItem())
			{
				Flags |= STRUCT_ExportTextItemNative;
			}
			if (Ops->HasImportTextItem())
			{
				Flags |= STRUCT_ImportTextItemNative;
			}
			if (Ops->HasCopy())
			{
				Flags |= STRUCT_CopyNative;
			}
			if (Ops->HasZeroConstructor())
			{
				Flags |= STRUCT_ZeroConstructor;
			}
			if (!Ops->HasDestructor())
			{
				Flags |= STRUCT_NoDestructor;
			}
		}
		Struct->StructFlags = Flags;
		Struct->SetCppStructOps(Ops);
		ApplyMetaData(Struct, Params.MetaData);
		if (Params.BuildFunc)
		{
			Params.BuildFunc(Struct);
		}
		Struct->Link();
		return Struct;
	}

	UClass* ConstructUClass(FTypeSlot& Slot, const FClassParams& Params)
	{
		UE::StandIn::Private::CheckObjectSystemStands(TEXT("A class (StaticClass)"));
		if (UObject* Published = Slot.Published.load(std::memory_order_acquire))
		{
			return (UClass*)Published;
		}
		FConstructionScope Scope;
		if (UClass* Existing = ExistingType<UClass>(Slot))
		{
			return Existing;
		}
		// Making the package may make this very class (the classes of CoreUObject are made that way).
		UPackage* Package = UE::StandIn::Private::FindOrCreatePackage(Params.PackageName);
		if (UClass* Existing = ExistingType<UClass>(Slot))
		{
			return Existing;
		}
		UClass* Class = new UClass(nullptr, RF_Public | RF_Standalone | RF_Transient | RF_MarkAsNative, Package, FName(Params.Name));
		BeginType(Slot, Class);
		FStandInObjectConstruction::SetClass(Class, UClass::StaticClass());
		Class->SetStructCPPName(Params.CppName);
		UClass* SuperClass = Params.SuperFunc ? Params.SuperFunc() : nullptr;
		Class->SetSuperStruct(SuperClass);
		EClassFlags Flags = (EClassFlags)Params.ClassFlags | CLASS_Native | CLASS_Constructed;
		if (SuperClass)
		{
			Flags |= SuperClass->ClassFlags & CLASS_Inherit;
		}
		Class->ClassFlags = Flags;
		Class->ClassConfigName = Params.ConfigName ? FName(Params.ConfigName) : (SuperClass ? SuperClass->ClassConfigName : FName());
		Class->ClassConstructor = Params.ClassConstructor;
		Class->SetPropertiesSize((int32)Params.ClassSize);
		Class->SetMinAlignment((int32)Params.ClassAlignment);
		ApplyMetaData(Class, Params.MetaData);
		for (const FImplementedInterfaceParams& Interface : Params.Interfaces)
		{
			if (UClass* InterfaceClass = Interface.ClassFunc ? Interface.ClassFunc() : nullptr)
			{
				UClass::FImplementedInterface& Entry = Class->Interfaces.AddDefaulted_GetRef();
				Entry.Class = InterfaceClass;
			}
		}
		if (Params.BuildFunc)
		{
			Params.BuildFunc(Class);
		}
		for (const FFunctionParams& Function : Params.Functions)
		{
			FFunctionBuilder::Add(Class, Function);
		}
		Class->Link();
		return Class;
	}

	UEnum* ConstructUEnum(FTypeSlot& Slot, const FEnumParams& Params)
	{
		UE::StandIn::Private::CheckObjectSystemStands(TEXT("An enum (StaticEnum)"));
		if (UObject* Published = Slot.Published.load(std::memory_order_acquire))
		{
			return (UEnum*)Published;
		}
		FConstructionScope Scope;
		if (UEnum* Existing = ExistingType<UEnum>(Slot))
		{
			return Existing;
		}
		UPackage* Package = UE::StandIn::Private::FindOrCreatePackage(Params.PackageName);
		if (UEnum* Existing = ExistingType<UEnum>(Slot))
		{
			return Existing;
		}
		UEnum* Enum = new UEnum(nullptr, RF_Public | RF_Standalone | RF_Transient | RF_MarkAsNative, Package, FName(Params.Name));
		BeginType(Slot, Enum);
		FStandInObjectConstruction::SetClass(Enum, UEnum::StaticClass());
		Enum->CppType = Params.CppType;
		TArray<TPair<FName, int64>> Names;
		TArray<TPair<FString, FString>> ValueMetaData;
		if (Params.BuildFunc)
		{
			Params.BuildFunc(Names, ValueMetaData);
		}
		Enum->SetEnums(Names, Params.CppForm, (EEnumFlags)Params.EnumFlags);
		ApplyMetaData(Enum, Params.MetaData);
		for (const TPair<FString, FString>& Pair : ValueMetaData)
		{
			Enum->UField::SetMetaData(*Pair.Key, *Pair.Value);
		}
		return Enum;
	}

	FRegisterCompiledInType::FRegisterCompiledInType(const TCHAR* PackageName, const TCHAR* Name, UObject* (*GetFunc)(), const char* TypeIdName)
	{
		std::lock_guard<std::recursive_mutex> Lock(UE::StandIn::Private::GetTypeLock());
		GetCompiledInTypes().push_back(FCompiledInType{PackageName, Name, GetFunc, TypeIdName});
	}

	UClass* FindClassByTypeId(const char* TypeIdName)
	{
		UObject* (*GetFunc)() = nullptr;
		{
			std::lock_guard<std::recursive_mutex> Lock(UE::StandIn::Private::GetTypeLock());
			for (const FCompiledInType& Type : GetCompiledInTypes())
			{
				if (Type.TypeIdName && std::strcmp(Type.TypeIdName, TypeIdName) == 0)
				{
					GetFunc = Type.GetFunc;
					break;
				}
			}
		}
		if (!GetFunc)
		{
			UE_LOG(LogCodeGen, Warning, TEXT("No reflected class for the C++ type %hs"), TypeIdName);
			return nullptr;
		}
		return (UClass*)GetFunc();
	}

	void AbstractClassConstructed(const TCHAR* ClassName)
	{
		FDebug::CheckFailed("!AbstractClass", __FILE__, __LINE__, TEXT("%s is abstract in C++ and cannot be constructed"), ClassName);
	}

	void SetMetaData(FField* Field, std::initializer_list<FMetaDataPairParam> MetaData)
	{
		for (const FMetaDataPairParam& Pair : MetaData)
		{
			Field->SetMetaData(FName(Pair.NameUTF8), Pair.ValueUTF8);
		}
	}

	namespace
	{
		struct FPendingBitfield
		{
			const UClass* Owner = nullptr;
			FBoolProperty* Property = nullptr;
			void (*SetBit)(void*, bool) = nullptr;
		};

		/** Bit-fields of classes whose default object has not been made yet (guarded by the type lock). */
		std::vector<FPendingBitfield>& PendingBitfields()
		{
			static std::vector<FPendingBitfield> Pending;
			return Pending;
		}

		/**
		 * Finds the member's byte and bit on a real object: its bytes are compared with the member cleared and
		 * set through SetBit, and then the member gets its value back.
		 */
		void LocateBitfield(FBoolProperty* Property, void* Object, SIZE_T ObjectSize, void (*SetBit)(void*, bool))
		{
			const uint8* Bytes = static_cast<const uint8*>(Object);
			const std::vector<uint8> Before(Bytes, Bytes + ObjectSize);
			SetBit(Object, false);
			const std::vector<uint8> Cleared(Bytes, Bytes + ObjectSize);
			SetBit(Object, true);
			SIZE_T ByteIndex = 0;
			while (ByteIndex < ObjectSize && Bytes[ByteIndex] == Cleared[ByteIndex])
			{
				++ByteIndex;
			}
			checkf(ByteIndex < ObjectSize, TEXT("Bit-field %s sets no bit"), *Property->GetName());
			const uint8 Mask = uint8(Bytes[ByteIndex] ^ Cleared[ByteIndex]);
			checkf((Mask & (Mask - 1)) == 0, TEXT("Bit-field %s is wider than one bit"), *Property->GetName());
			SetBit(Object, (Before[ByteIndex] & Mask) != 0);

			const SIZE_T FieldSize = (SIZE_T)Property->GetElementSize();
			const SIZE_T FieldStart = ByteIndex - ByteIndex % FieldSize;
			Property->SetOffset_Internal((int32)FieldStart);
			Property->SetBoolSize((uint32)FieldSize, false, (uint32)Mask << (8 * (ByteIndex - FieldStart)));
		}
	}

	void AddBitfieldBoolProperty(UStruct* Owner, const TCHAR* Name, SIZE_T FieldSize, void (*SetBit)(void*, bool), EPropertyFlags Flags, std::initializer_list<FMetaDataPairParam> MetaData)
	{
		// Placed at the first bit of the first byte until the member is found on a real object.
		FBoolProperty* Property = new FBoolProperty(Owner, FName(Name), RF_Public | RF_MarkAsNative | RF_Transient, 0, Flags, 1, (uint32)FieldSize, false);
		SetMetaData(Property, MetaData);
		Owner->AddCppProperty(Property);

		if (UClass* Class = Cast<UClass>(Owner))
		{
			std::lock_guard<std::recursive_mutex> Lock(UE::StandIn::Private::GetTypeLock());
			PendingBitfields().push_back({Class, Property, SetBit});
			return;
		}
		UScriptStruct* Struct = Cast<UScriptStruct>(Owner);
		UScriptStruct::ICppStructOps* Ops = Struct ? Struct->GetCppStructOps() : nullptr;
		checkf(Ops != nullptr, TEXT("Bit-field %s belongs to a struct without struct operations"), Name);
		void* Value = ::operator new((SIZE_T)Ops->GetSize(), std::align_val_t((SIZE_T)Ops->GetAlignment()));
		Ops->Construct(Value);
		LocateBitfield(Property, Value, (SIZE_T)Ops->GetSize(), SetBit);
		Ops->Destruct(Value);
		::operator delete(Value, std::align_val_t((SIZE_T)Ops->GetAlignment()));
	}

	void LocateClassBitfields(const UClass* Class, UObject* DefaultObject)
	{
		std::lock_guard<std::recursive_mutex> Lock(UE::StandIn::Private::GetTypeLock());
		std::vector<FPendingBitfield>& Pending = PendingBitfields();
		for (size_t Index = 0; Index < Pending.size();)
		{
			if (Pending[Index].Owner == Class)
			{
				LocateBitfield(Pending[Index].Property, DefaultObject, (SIZE_T)Class->GetPropertiesSize(), Pending[Index].SetBit);
				Pending.erase(Pending.begin() + std::ptrdiff_t(Index));
			}
			else
			{
				++Index;
			}
		}
	}
}

namespace UE::StandIn::Private
{
	void ProcessCompiledInTypes()
	{
		std::lock_guard<std::recursive_mutex> Lock(GetTypeLock());
		std::vector<FCompiledInType>& Types = GetCompiledInTypes();
		// Types are only ever appended, so everything before this index is constructed; object lookups call this
		// each time and must not walk every type.
		static size_t FirstUnprocessed = 0;
		// Constructing a type may register nothing new, but index-based iteration stays valid either way.
		for (size_t Index = FirstUnprocessed; Index < Types.size(); ++Index)
		{
			if (!Types[Index].bConstructed)
			{
				Types[Index].bConstructed = true;
				Types[Index].GetFunc();
			}
		}
		FirstUnprocessed = Types.size();
	}
}
