/*
 * Implements reading and writing the named fields of a JSON object, kept in the Values map as
 * shared pointers to typed values. The TryGet methods go through TryGetField and report a missing
 * or unconvertible field by returning false; the plain getters fetch the value with GetField and
 * use it without a check of their own. Setters wrap their argument in the matching FJsonValue
 * class and add it to the map, where a field of the same name is replaced. Setters that take a
 * const name copy it and pass it to the overload that moves the name in.
 */
#include "Dom/JsonObject.h"

// Returns a null pointer both for a missing name and for a name stored with a null pointer, so
// callers need a single IsValid test.
TSharedPtr<FJsonValue> FJsonObject::TryGetField(FStringView FieldName) const
{
	const TSharedPtr<FJsonValue>* Field = Values.Find(FString(FieldName));
	return Field != nullptr ? *Field : TSharedPtr<FJsonValue>();
}

// A name held with a null pointer counts as absent, but a JSON null counts as present because it
// is a real value object.
bool FJsonObject::HasField(FStringView FieldName) const
{
	const TSharedPtr<FJsonValue>* Field = Values.Find(FString(FieldName));
	return Field != nullptr && Field->IsValid();
}

// Compares the stored type exactly and tries no conversion: the string "5" is not a Number field
// here.
bool FJsonObject::HasTypedField(FStringView FieldName, EJson JsonType) const
{
	const TSharedPtr<FJsonValue>* Field = Values.Find(FString(FieldName));
	return Field != nullptr && Field->IsValid() && (*Field)->Type == JsonType;
}

// Stores the pointer itself, so the value is shared with the caller and not copied.
void FJsonObject::SetField(FString&& FieldName, const TSharedPtr<FJsonValue>& Value)
{
	Values.Add(MoveTemp(FieldName), Value);
}

void FJsonObject::SetField(const FString& FieldName, const TSharedPtr<FJsonValue>& Value)
{
	// The temporary copy selects the overload that takes FString&&; passing FieldName itself would
	// call this same function without end.
	SetField(FString(FieldName), Value);
}

void FJsonObject::RemoveField(FStringView FieldName)
{
	Values.Remove(FString(FieldName));
}

double FJsonObject::GetNumberField(FStringView FieldName) const
{
	return GetField<EJson::None>(FieldName)->AsNumber();
}

int32 FJsonObject::GetIntegerField(FStringView FieldName) const
{
	// Starts at 0 because the success flag is ignored: a conversion that fails without writing
	// gives 0.
	int32 Result = 0;
	GetField<EJson::None>(FieldName)->TryGetNumber(Result);
	return Result;
}

namespace
{
	// Shared body of the number overloads below. T selects the matching TryGetNumber overload, so
	// the value object itself decides whether it can be given as that type.
	template <typename T>
	bool TryGetNumberFieldOf(const FJsonObject& Object, FStringView FieldName, T& OutNumber)
	{
		// Holding the shared pointer keeps the value alive during the conversion.
		const TSharedPtr<FJsonValue> Field = Object.TryGetField(FieldName);
		return Field.IsValid() && Field->TryGetNumber(OutNumber);
	}
}

bool FJsonObject::TryGetNumberField(FStringView FieldName, float& OutNumber) const { return TryGetNumberFieldOf(*this, FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(FStringView FieldName, double& OutNumber) const { return TryGetNumberFieldOf(*this, FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(FStringView FieldName, int8& OutNumber) const { return TryGetNumberFieldOf(*this, FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(FStringView FieldName, int16& OutNumber) const { return TryGetNumberFieldOf(*this, FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(FStringView FieldName, int32& OutNumber) const { return TryGetNumberFieldOf(*this, FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(FStringView FieldName, int64& OutNumber) const { return TryGetNumberFieldOf(*this, FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(FStringView FieldName, uint8& OutNumber) const { return TryGetNumberFieldOf(*this, FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(FStringView FieldName, uint16& OutNumber) const { return TryGetNumberFieldOf(*this, FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(FStringView FieldName, uint32& OutNumber) const { return TryGetNumberFieldOf(*this, FieldName, OutNumber); }
bool FJsonObject::TryGetNumberField(FStringView FieldName, uint64& OutNumber) const { return TryGetNumberFieldOf(*this, FieldName, OutNumber); }

// Numbers are held as double, so whole numbers beyond 2^53 may be rounded: 9007199254740993 is
// stored as 9007199254740992.
void FJsonObject::SetNumberField(FString&& FieldName, double Number)
{
	Values.Add(MoveTemp(FieldName), MakeShared<FJsonValueNumber>(Number));
}

void FJsonObject::SetNumberField(const FString& FieldName, double Number)
{
	SetNumberField(FString(FieldName), Number);
}

FString FJsonObject::GetStringField(FStringView FieldName) const
{
	return GetField<EJson::None>(FieldName)->AsString();
}

bool FJsonObject::TryGetStringField(FStringView FieldName, FString& OutString) const
{
	const TSharedPtr<FJsonValue> Field = TryGetField(FieldName);
	return Field.IsValid() && Field->TryGetString(OutString);
}

// Succeeds only when the field is an array and every element can be read as a string; an empty
// array succeeds and adds nothing.
bool FJsonObject::TryGetStringArrayField(FStringView FieldName, TArray<FString>& OutArray) const
{
	const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
	if (!TryGetArrayField(FieldName, Array))
	{
		return false;
	}
	for (const TSharedPtr<FJsonValue>& Element : *Array)
	{
		FString String;
		if (!Element.IsValid() || !Element->TryGetString(String))
		{
			return false;
		}
		// Appends to what OutArray already holds. Elements are added as they are read, so after a
		// false result those before the failing one are in the array; callers should use it only
		// on true.
		OutArray.Add(MoveTemp(String));
	}
	return true;
}

void FJsonObject::SetStringField(FString&& FieldName, const FString& StringValue)
{
	Values.Add(MoveTemp(FieldName), MakeShared<FJsonValueString>(StringValue));
}

void FJsonObject::SetStringField(const FString& FieldName, const FString& StringValue)
{
	SetStringField(FString(FieldName), StringValue);
}

bool FJsonObject::GetBoolField(FStringView FieldName) const
{
	return GetField<EJson::None>(FieldName)->AsBool();
}

bool FJsonObject::TryGetBoolField(FStringView FieldName, bool& OutBool) const
{
	const TSharedPtr<FJsonValue> Field = TryGetField(FieldName);
	return Field.IsValid() && Field->TryGetBool(OutBool);
}

void FJsonObject::SetBoolField(FString&& FieldName, bool InValue)
{
	Values.Add(MoveTemp(FieldName), MakeShared<FJsonValueBoolean>(InValue));
}

void FJsonObject::SetBoolField(const FString& FieldName, bool InValue)
{
	SetBoolField(FString(FieldName), InValue);
}

// The reference leads into the stored value, so it must not be used after the field is replaced or
// removed.
const TArray<TSharedPtr<FJsonValue>>& FJsonObject::GetArrayField(FStringView FieldName) const
{
	return GetField<EJson::Array>(FieldName)->AsArray();
}

// On success OutArray points at the array inside the stored value, with no copy made. The local
// pointer ends here, but the map still owns the value and keeps the array alive.
bool FJsonObject::TryGetArrayField(FStringView FieldName, const TArray<TSharedPtr<FJsonValue>>*& OutArray) const
{
	const TSharedPtr<FJsonValue> Field = TryGetField(FieldName);
	return Field.IsValid() && Field->TryGetArray(OutArray);
}

// Takes over the caller's array, which avoids copying the list of pointers.
void FJsonObject::SetArrayField(FString&& FieldName, TArray<TSharedPtr<FJsonValue>>&& Array)
{
	Values.Add(MoveTemp(FieldName), MakeShared<FJsonValueArray>(MoveTemp(Array)));
}

// Copies the list but not the elements: both arrays then point at the same value objects.
void FJsonObject::SetArrayField(FString&& FieldName, const TArray<TSharedPtr<FJsonValue>>& Array)
{
	Values.Add(MoveTemp(FieldName), MakeShared<FJsonValueArray>(Array));
}

void FJsonObject::SetArrayField(const FString& FieldName, TArray<TSharedPtr<FJsonValue>>&& Array)
{
	// Array is a named variable here, so without MoveTemp the copying overload would be chosen.
	SetArrayField(FString(FieldName), MoveTemp(Array));
}

void FJsonObject::SetArrayField(const FString& FieldName, const TArray<TSharedPtr<FJsonValue>>& Array)
{
	SetArrayField(FString(FieldName), Array);
}

const TSharedPtr<FJsonObject>& FJsonObject::GetObjectField(FStringView FieldName) const
{
	return GetField<EJson::Object>(FieldName)->AsObject();
}

// As with arrays, OutObject points at the pointer inside the stored value; copy the shared pointer
// to keep the object beyond the life of the field.
bool FJsonObject::TryGetObjectField(FStringView FieldName, const TSharedPtr<FJsonObject>*& OutObject) const
{
	const TSharedPtr<FJsonValue> Field = TryGetField(FieldName);
	return Field.IsValid() && Field->TryGetObject(OutObject);
}

void FJsonObject::SetObjectField(FString&& FieldName, const TSharedPtr<FJsonObject>& JsonObject)
{
	// A null object becomes an explicit JSON null, so the name stays in the map and HasField is
	// true for it, while HasTypedField with Object is false.
	if (JsonObject.IsValid())
	{
		Values.Add(MoveTemp(FieldName), MakeShared<FJsonValueObject>(JsonObject));
	}
	else
	{
		Values.Add(MoveTemp(FieldName), MakeShared<FJsonValueNull>());
	}
}

void FJsonObject::SetObjectField(const FString& FieldName, const TSharedPtr<FJsonObject>& JsonObject)
{
	SetObjectField(FString(FieldName), JsonObject);
}

// Merges Source into Dest: fields of the same name are replaced and the other fields of Dest stay.
// If either pointer is null, nothing happens.
void FJsonObject::Duplicate(const TSharedPtr<const FJsonObject>& Source, const TSharedPtr<FJsonObject>& Dest)
{
	if (!Source.IsValid() || !Dest.IsValid())
	{
		return;
	}
	for (const auto& Pair : Source->Values)
	{
		// Each value goes through FJsonValue::Duplicate, where a plain SetField of Pair.Value
		// would leave both objects sharing it.
		Dest->SetField(Pair.Key, FJsonValue::Duplicate(Pair.Value));
	}
}

void FJsonObject::Duplicate(const TSharedPtr<FJsonObject>& Source, TSharedPtr<FJsonObject>& Dest)
{
	// The conversions select the overload above; with the arguments passed unchanged, this
	// function would call itself.
	Duplicate(TSharedPtr<const FJsonObject>(Source), static_cast<const TSharedPtr<FJsonObject>&>(Dest));
}
