#include "StandIn/StandInPropertySnapshot.h"

#include "UObject/UnrealType.h"

#include <cstring>
#include <new>

namespace
{
	SIZE_T ValueAlignment(const FProperty* Property)
	{
		return (SIZE_T)FMath::Max(Property->GetMinAlignment(), (int32)alignof(std::max_align_t));
	}

	void VisitElement(const FProperty* Property, void* Value, TFunctionRef<void(UObject*& Reference)> Visit);

	void VisitSingle(const FProperty* Property, void* Value, TFunctionRef<void(UObject*& Reference)> Visit)
	{
		if (const FObjectPropertyBase* ObjectProperty = CastField<FObjectPropertyBase>(Property))
		{
			UObject* Reference = ObjectProperty->GetObjectPropertyValue(Value);
			UObject* const Before = Reference;
			Visit(Reference);
			if (Reference != Before)
			{
				ObjectProperty->SetObjectPropertyValue(Value, Reference);
			}
		}
		else if (const FStructProperty* StructProperty = CastField<FStructProperty>(Property))
		{
			UE::StandIn::ForEachObjectReference(StructProperty->Struct, Value, Visit);
		}
		else if (const FArrayProperty* ArrayProperty = CastField<FArrayProperty>(Property))
		{
			FScriptArrayHelper Helper(ArrayProperty, Value);
			for (int32 Index = 0; Index < Helper.Num(); ++Index)
			{
				VisitElement(ArrayProperty->Inner, Helper.GetRawPtr(Index), Visit);
			}
		}
		else if (const FMapProperty* MapProperty = CastField<FMapProperty>(Property))
		{
			struct FContext
			{
				const FProperty* ValueProp;
				TFunctionRef<void(UObject*& Reference)>* Visit;
			} Context{MapProperty->ValueProp, &Visit};
			// Values are changed in place; keys are left alone (changing them would break the map's hashing).
			MapProperty->MapOps->ForEach(Value, [](void* RawContext, const void* Key, const void* MapValue) {
				FContext* Typed = (FContext*)RawContext;
				VisitElement(Typed->ValueProp, const_cast<void*>(MapValue), *Typed->Visit);
			}, &Context);
		}
	}

	void VisitElement(const FProperty* Property, void* Value, TFunctionRef<void(UObject*& Reference)> Visit)
	{
		VisitSingle(Property, Value, Visit);
	}
}

namespace UE::StandIn
{
	void ForEachObjectReferenceInValue(const FProperty* Property, void* Value, TFunctionRef<void(UObject*& Reference)> Visit)
	{
		for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
		{
			VisitSingle(Property, (uint8*)Value + (SIZE_T)Index * Property->ElementSize, Visit);
		}
	}

	void ForEachObjectReference(const UStruct* Struct, void* Container, TFunctionRef<void(UObject*& Reference)> Visit, EPropertyFlags ExcludedFlags)
	{
		if (!Struct || !Container)
		{
			return;
		}
		for (FProperty* Property = Struct->PropertyLink; Property; Property = Property->PropertyLinkNext)
		{
			if (!Property->HasAnyPropertyFlags(ExcludedFlags))
			{
				ForEachObjectReferenceInValue(Property, Property->ContainerPtrToValuePtr<void>(Container), Visit);
			}
		}
	}
}

FStandInPropertySnapshot::FStandInPropertySnapshot(FStandInPropertySnapshot&& Other)
	: Values(MoveTemp(Other.Values))
{
	Other.Values.Reset();
}

FStandInPropertySnapshot& FStandInPropertySnapshot::operator=(FStandInPropertySnapshot&& Other)
{
	if (this != &Other)
	{
		Release();
		Values = MoveTemp(Other.Values);
		Other.Values.Reset();
	}
	return *this;
}

FStandInPropertySnapshot::~FStandInPropertySnapshot()
{
	Release();
}

void FStandInPropertySnapshot::Release()
{
	for (FValue& Value : Values)
	{
		Value.Property->DestroyValue(Value.Memory);
		::operator delete(Value.Memory, std::align_val_t(ValueAlignment(Value.Property)));
	}
	Values.Reset();
}

FStandInPropertySnapshot FStandInPropertySnapshot::Take(const UObject* Object, EPropertyFlags ExcludedFlags)
{
	FStandInPropertySnapshot Snapshot;
	for (FProperty* Property = Object->GetClass()->PropertyLink; Property; Property = Property->PropertyLinkNext)
	{
		if (Property->HasAnyPropertyFlags(ExcludedFlags))
		{
			continue;
		}
		const SIZE_T Size = (SIZE_T)FMath::Max(Property->GetSize(), 1);
		void* Memory = ::operator new(Size, std::align_val_t(ValueAlignment(Property)));
		std::memset(Memory, 0, Size);
		Property->InitializeValue(Memory);
		Property->CopyCompleteValue(Memory, Property->ContainerPtrToValuePtr<void>(Object));
		Snapshot.Values.Add(FValue{Property, Memory});
	}
	return Snapshot;
}

void FStandInPropertySnapshot::Restore(UObject* Object) const
{
	for (const FValue& Value : Values)
	{
		Value.Property->CopyCompleteValue(Value.Property->ContainerPtrToValuePtr<void>(Object), Value.Memory);
	}
}

TArray<FName> FStandInPropertySnapshot::ChangedProperties(const UObject* Object) const
{
	TArray<FName> Changed;
	for (const FValue& Value : Values)
	{
		for (int32 Index = 0; Index < Value.Property->ArrayDim; ++Index)
		{
			const SIZE_T Offset = (SIZE_T)Index * Value.Property->ElementSize;
			if (!Value.Property->Identical((const uint8*)Value.Memory + Offset, Value.Property->ContainerPtrToValuePtr<void>(Object, Index)))
			{
				Changed.Add(Value.Property->GetFName());
				break;
			}
		}
	}
	return Changed;
}

void FStandInPropertySnapshot::ForEachObjectReference(TFunctionRef<void(UObject*& Reference)> Visit)
{
	for (FValue& Value : Values)
	{
		UE::StandIn::ForEachObjectReferenceInValue(Value.Property, Value.Memory, Visit);
	}
}
