// The hand-written members of the JSON-like value tree of google/protobuf/struct.proto: Value's deep copy,
// its kind setters, and the assignments of Value, Struct and ListValue.
//
// A Value reaches nested Structs and ListValues through shared pointers, so the source of an assignment
// can live inside the target's own tree (a Value assigned from an entry of its own StructValue). Every
// assignment therefore reads its source in full into a temporary before it releases anything of the
// target.

#include "google/protobuf/ZizevaGoogleProtobufStruct.h"

namespace
{
	TSharedPtr<FZizevaGoogleProtobufStruct, ESPMode::ThreadSafe> CopyOf(const TSharedPtr<FZizevaGoogleProtobufStruct, ESPMode::ThreadSafe>& Source)
	{
		if (!Source.IsValid())
		{
			return nullptr;
		}
		return MakeShared<FZizevaGoogleProtobufStruct, ESPMode::ThreadSafe>(*Source);
	}

	TSharedPtr<FZizevaGoogleProtobufListValue, ESPMode::ThreadSafe> CopyOf(const TSharedPtr<FZizevaGoogleProtobufListValue, ESPMode::ThreadSafe>& Source)
	{
		if (!Source.IsValid())
		{
			return nullptr;
		}
		return MakeShared<FZizevaGoogleProtobufListValue, ESPMode::ThreadSafe>(*Source);
	}
}

// Value ---------------------------------------------------------------------------------------------------

FZizevaGoogleProtobufValue::FZizevaGoogleProtobufValue(const FZizevaGoogleProtobufValue& Other)
	: KindCase(Other.KindCase)
	, NullValue(Other.NullValue)
	, NumberValue(Other.NumberValue)
	, StringValue(Other.StringValue)
	, BoolValue(Other.BoolValue)
	, StructValue(CopyOf(Other.StructValue))
	, ListValue(CopyOf(Other.ListValue))
{
}

FZizevaGoogleProtobufValue& FZizevaGoogleProtobufValue::operator=(const FZizevaGoogleProtobufValue& Other)
{
	if (this != &Other)
	{
		*this = FZizevaGoogleProtobufValue(Other);
	}
	return *this;
}

FZizevaGoogleProtobufValue& FZizevaGoogleProtobufValue::operator=(FZizevaGoogleProtobufValue&& Other)
{
	if (this != &Other)
	{
		FZizevaGoogleProtobufValue Taken(MoveTemp(Other));
		KindCase = Taken.KindCase;
		NullValue = Taken.NullValue;
		NumberValue = Taken.NumberValue;
		StringValue = MoveTemp(Taken.StringValue);
		BoolValue = Taken.BoolValue;
		StructValue = MoveTemp(Taken.StructValue);
		ListValue = MoveTemp(Taken.ListValue);
	}
	return *this;
}

// Each setter stores its argument first, while the argument may still live in a member that is reset
// afterwards, then resets the other members of the kind and sets the case last.

void FZizevaGoogleProtobufValue::SetNullValue(int32 InValue)
{
	NullValue = InValue;
	NumberValue = 0.0;
	StringValue = FString();
	BoolValue = false;
	StructValue.Reset();
	ListValue.Reset();
	KindCase = static_cast<int32>(EZizevaGoogleProtobufValueKindCase::NullValue);
}

void FZizevaGoogleProtobufValue::SetNumberValue(double InValue)
{
	NumberValue = InValue;
	NullValue = 0;
	StringValue = FString();
	BoolValue = false;
	StructValue.Reset();
	ListValue.Reset();
	KindCase = static_cast<int32>(EZizevaGoogleProtobufValueKindCase::NumberValue);
}

void FZizevaGoogleProtobufValue::SetStringValue(const FString& InValue)
{
	StringValue = InValue;
	NullValue = 0;
	NumberValue = 0.0;
	BoolValue = false;
	StructValue.Reset();
	ListValue.Reset();
	KindCase = static_cast<int32>(EZizevaGoogleProtobufValueKindCase::StringValue);
}

void FZizevaGoogleProtobufValue::SetBoolValue(bool InValue)
{
	BoolValue = InValue;
	NullValue = 0;
	NumberValue = 0.0;
	StringValue = FString();
	StructValue.Reset();
	ListValue.Reset();
	KindCase = static_cast<int32>(EZizevaGoogleProtobufValueKindCase::BoolValue);
}

void FZizevaGoogleProtobufValue::SetStructValue(const TSharedPtr<FZizevaGoogleProtobufStruct, ESPMode::ThreadSafe>& InValue)
{
	StructValue = InValue;
	NullValue = 0;
	NumberValue = 0.0;
	StringValue = FString();
	BoolValue = false;
	ListValue.Reset();
	KindCase = static_cast<int32>(EZizevaGoogleProtobufValueKindCase::StructValue);
}

void FZizevaGoogleProtobufValue::SetListValue(const TSharedPtr<FZizevaGoogleProtobufListValue, ESPMode::ThreadSafe>& InValue)
{
	ListValue = InValue;
	NullValue = 0;
	NumberValue = 0.0;
	StringValue = FString();
	BoolValue = false;
	StructValue.Reset();
	KindCase = static_cast<int32>(EZizevaGoogleProtobufValueKindCase::ListValue);
}

void FZizevaGoogleProtobufValue::ClearKind()
{
	NullValue = 0;
	NumberValue = 0.0;
	StringValue = FString();
	BoolValue = false;
	StructValue.Reset();
	ListValue.Reset();
	KindCase = static_cast<int32>(EZizevaGoogleProtobufValueKindCase::NotSet);
}

// Struct and ListValue --------------------------------------------------------------------------------------

FZizevaGoogleProtobufStruct& FZizevaGoogleProtobufStruct::operator=(const FZizevaGoogleProtobufStruct& Other)
{
	if (this != &Other)
	{
		FZizevaGoogleProtobufStruct Copy(Other);
		Fields = MoveTemp(Copy.Fields);
	}
	return *this;
}

FZizevaGoogleProtobufStruct& FZizevaGoogleProtobufStruct::operator=(FZizevaGoogleProtobufStruct&& Other)
{
	if (this != &Other)
	{
		decltype(Fields) Taken = MoveTemp(Other.Fields);
		Fields = MoveTemp(Taken);
	}
	return *this;
}

FZizevaGoogleProtobufListValue& FZizevaGoogleProtobufListValue::operator=(const FZizevaGoogleProtobufListValue& Other)
{
	if (this != &Other)
	{
		FZizevaGoogleProtobufListValue Copy(Other);
		Values = MoveTemp(Copy.Values);
	}
	return *this;
}

FZizevaGoogleProtobufListValue& FZizevaGoogleProtobufListValue::operator=(FZizevaGoogleProtobufListValue&& Other)
{
	if (this != &Other)
	{
		decltype(Values) Taken = MoveTemp(Other.Values);
		Values = MoveTemp(Taken);
	}
	return *this;
}
