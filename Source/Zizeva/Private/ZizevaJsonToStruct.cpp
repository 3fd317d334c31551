#include "ZizevaJsonToStruct.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "ZizevaJsonToStructInternal.h"

FZizevaGoogleProtobufStruct ZizevaJsonToStruct(const TSharedPtr<FJsonObject>& Object)
{
	return JsonObjectToStruct(Object);
}

FZizevaGoogleProtobufStruct JsonObjectToStruct(const TSharedPtr<FJsonObject>& Object)
{
	FZizevaGoogleProtobufStruct Result;
	if (!Object.IsValid())
	{
		return Result;
	}
	for (const TPair<FString, TSharedPtr<FJsonValue>>& Member : Object->Values)
	{
		FZizevaGoogleProtobufValue Value = JsonValueToProtoValue(Member.Value);
		// Adding under a name already present replaces the entry (name and value), as the map's Add does.
		Result.Fields.Remove(Member.Key);
		Result.Fields.Add(Member.Key, MoveTemp(Value));
	}
	return Result;
}

FZizevaGoogleProtobufValue JsonValueToProtoValue(const TSharedPtr<FJsonValue>& Value)
{
	FZizevaGoogleProtobufValue Result;
	if (!Value.IsValid())
	{
		Result.SetNullValue(0);
		return Result;
	}
	switch (Value->Type)
	{
	case EJson::String:
		Result.SetStringValue(Value->AsString());
		break;
	case EJson::Number:
		Result.SetNumberValue(Value->AsNumber());
		break;
	case EJson::Boolean:
		Result.SetBoolValue(Value->AsBool());
		break;
	case EJson::Array:
	{
		TSharedPtr<FZizevaGoogleProtobufListValue, ESPMode::ThreadSafe> List = MakeShared<FZizevaGoogleProtobufListValue, ESPMode::ThreadSafe>();
		const TArray<TSharedPtr<FJsonValue>>& Elements = Value->AsArray();
		List->Values.Reserve(Elements.Num());
		for (const TSharedPtr<FJsonValue>& Element : Elements)
		{
			List->Values.Add(JsonValueToProtoValue(Element));
		}
		Result.SetListValue(List);
		break;
	}
	case EJson::Object:
	{
		// An object value without an object still becomes a struct value (an empty Struct), not null.
		const TSharedPtr<FJsonObject>* Object = nullptr;
		FZizevaGoogleProtobufStruct Nested = Value->TryGetObject(Object) && Object != nullptr ? JsonObjectToStruct(*Object) : FZizevaGoogleProtobufStruct();
		Result.SetStructValue(MakeShared<FZizevaGoogleProtobufStruct, ESPMode::ThreadSafe>(MoveTemp(Nested)));
		break;
	}
	default:
		Result.SetNullValue(0);
		break;
	}
	return Result;
}
