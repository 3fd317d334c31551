// A JSON object: members by name, in the order they were added. Names are FString map keys, so they
// match without regard to letter case, and setting a member that exists replaces its value in place.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonValue.h"
#include "JsonGlobals.h"

class JSON_API FJsonObject
{
public:
	TMap<FString, TSharedPtr<FJsonValue>> Values;

	/** The member when it exists and has the kind asked for (any kind for EJson::None); else a null value, with a warning logged. */
	template <EJson JsonType>
	TSharedPtr<FJsonValue> GetField(FStringView FieldName) const
	{
		const TSharedPtr<FJsonValue>* Field = Values.Find(FString(FieldName));
		if (Field != nullptr && Field->IsValid())
		{
			if (JsonType == EJson::None || (*Field)->Type == JsonType)
			{
				return *Field;
			}
			UE_LOG(LogJson, Warning, TEXT("Field %s is of the wrong type."), *FString(FieldName));
		}
		else
		{
			UE_LOG(LogJson, Warning, TEXT("Field %s was not found."), *FString(FieldName));
		}
		return MakeShared<FJsonValueNull>();
	}

	/** The member, or a null pointer when there is none. */
	TSharedPtr<FJsonValue> TryGetField(FStringView FieldName) const;

	bool HasField(FStringView FieldName) const;

	template <EJson JsonType>
	bool HasTypedField(FStringView FieldName) const
	{
		return HasTypedField(FieldName, JsonType);
	}
	bool HasTypedField(FStringView FieldName, EJson JsonType) const;

	void SetField(FString&& FieldName, const TSharedPtr<FJsonValue>& Value);
	void SetField(const FString& FieldName, const TSharedPtr<FJsonValue>& Value);
	void RemoveField(FStringView FieldName);

	/** The member as a number; 0 with a warning or error logged when it is missing or has no number. */
	double GetNumberField(FStringView FieldName) const;
	/** The member as an int32 (rounded half away from zero); 0 when it is missing or out of range. */
	int32 GetIntegerField(FStringView FieldName) const;
	bool TryGetNumberField(FStringView FieldName, float& OutNumber) const;
	bool TryGetNumberField(FStringView FieldName, double& OutNumber) const;
	bool TryGetNumberField(FStringView FieldName, int8& OutNumber) const;
	bool TryGetNumberField(FStringView FieldName, int16& OutNumber) const;
	bool TryGetNumberField(FStringView FieldName, int32& OutNumber) const;
	bool TryGetNumberField(FStringView FieldName, int64& OutNumber) const;
	bool TryGetNumberField(FStringView FieldName, uint8& OutNumber) const;
	bool TryGetNumberField(FStringView FieldName, uint16& OutNumber) const;
	bool TryGetNumberField(FStringView FieldName, uint32& OutNumber) const;
	bool TryGetNumberField(FStringView FieldName, uint64& OutNumber) const;
	void SetNumberField(FString&& FieldName, double Number);
	void SetNumberField(const FString& FieldName, double Number);

	/** The member as text (a number or boolean gives its text form); empty with a log line when it has none. */
	FString GetStringField(FStringView FieldName) const;
	bool TryGetStringField(FStringView FieldName, FString& OutString) const;
	/** Appends each element's text; false when the member is not an array or an element has no text. */
	bool TryGetStringArrayField(FStringView FieldName, TArray<FString>& OutArray) const;
	void SetStringField(FString&& FieldName, const FString& StringValue);
	void SetStringField(const FString& FieldName, const FString& StringValue);

	bool GetBoolField(FStringView FieldName) const;
	bool TryGetBoolField(FStringView FieldName, bool& OutBool) const;
	void SetBoolField(FString&& FieldName, bool InValue);
	void SetBoolField(const FString& FieldName, bool InValue);

	const TArray<TSharedPtr<FJsonValue>>& GetArrayField(FStringView FieldName) const;
	bool TryGetArrayField(FStringView FieldName, const TArray<TSharedPtr<FJsonValue>>*& OutArray) const;
	void SetArrayField(FString&& FieldName, TArray<TSharedPtr<FJsonValue>>&& Array);
	void SetArrayField(FString&& FieldName, const TArray<TSharedPtr<FJsonValue>>& Array);
	void SetArrayField(const FString& FieldName, TArray<TSharedPtr<FJsonValue>>&& Array);
	void SetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>& Array);

	const TSharedPtr<FJsonObject>& GetObjectField(FStringView FieldName) const;
	bool TryGetObjectField(FStringView FieldName, const TSharedPtr<FJsonObject>*& OutObject) const;
	void SetObjectField(FString&& FieldName, const TSharedPtr<FJsonObject>& JsonObject);
	void SetObjectField(const FString& FieldName, const TSharedPtr<FJsonObject>& JsonObject);

	/** Copies every member of Source into Dest as a deep copy. */
	static void Duplicate(const TSharedPtr<const FJsonObject>& Source, const TSharedPtr<FJsonObject>& Dest);
	static void Duplicate(const TSharedPtr<FJsonObject>& Source, TSharedPtr<FJsonObject>& Dest);
};
