// One JSON value. The kinds convert into each other where it makes sense: a number or a boolean reads
// as a string ("12.5", "true"), a numeric string reads as a number, a number reads as a boolean (not 0).
#pragma once

#include "CoreMinimal.h"
#include "Serialization/JsonTypes.h"

class FJsonObject;

class JSON_API FJsonValue
{
public:
	virtual ~FJsonValue() = default;

	/** The number, or 0 with an error logged when the value has none. */
	double AsNumber() const;
	/** The text, or an empty string with an error logged when the value has none (null, arrays, objects). */
	FString AsString() const;
	/** The boolean, or false with an error logged when the value has none. */
	bool AsBool() const;
	/** The elements, or a shared empty array with an error logged when the value is not an array. */
	const TArray<TSharedPtr<FJsonValue>>& AsArray() const;
	/** The object, or a shared empty object with an error logged when the value is not an object. */
	const TSharedPtr<FJsonObject>& AsObject() const;

	virtual bool TryGetNumber(double& OutNumber) const { return false; }
	/** The integer overloads round half away from zero and fail when the value lies outside the type's range. */
	virtual bool TryGetNumber(float& OutNumber) const;
	virtual bool TryGetNumber(int8& OutNumber) const;
	virtual bool TryGetNumber(int16& OutNumber) const;
	virtual bool TryGetNumber(int32& OutNumber) const;
	virtual bool TryGetNumber(int64& OutNumber) const;
	virtual bool TryGetNumber(uint8& OutNumber) const;
	virtual bool TryGetNumber(uint16& OutNumber) const;
	virtual bool TryGetNumber(uint32& OutNumber) const;
	virtual bool TryGetNumber(uint64& OutNumber) const;
	virtual bool TryGetString(FString& OutString) const { return false; }
	virtual bool TryGetBool(bool& OutBool) const { return false; }
	virtual bool TryGetArray(const TArray<TSharedPtr<FJsonValue>>*& OutArray) const { return false; }
	virtual bool TryGetArray(TArray<TSharedPtr<FJsonValue>>*& OutArray) { return false; }
	virtual bool TryGetObject(const TSharedPtr<FJsonObject>*& Object) const { return false; }
	virtual bool TryGetObject(TSharedPtr<FJsonObject>*& Object) { return false; }

	bool IsNull() const { return Type == EJson::Null || Type == EJson::None; }

	EJson Type;

	/** A deep copy (objects and arrays are copied, not shared). */
	static TSharedPtr<FJsonValue> Duplicate(const TSharedPtr<const FJsonValue>& Src);
	static TSharedPtr<FJsonValue> Duplicate(const TSharedPtr<FJsonValue>& Src);

	/** Whether two values are equal in kind and content (strings compare without regard to case, as FString does). */
	static bool CompareEqual(const FJsonValue& Lhs, const FJsonValue& Rhs);

	friend bool operator==(const FJsonValue& Lhs, const FJsonValue& Rhs) { return CompareEqual(Lhs, Rhs); }
	friend bool operator!=(const FJsonValue& Lhs, const FJsonValue& Rhs) { return !CompareEqual(Lhs, Rhs); }

protected:
	FJsonValue()
		: Type(EJson::None)
	{
	}

	static const TArray<TSharedPtr<FJsonValue>> EMPTY_ARRAY;
	static const TSharedPtr<FJsonObject> EMPTY_OBJECT;

	virtual FString GetType() const = 0;

	void ErrorMessage(const FString& InType) const;
};

class JSON_API FJsonValueString : public FJsonValue
{
public:
	FJsonValueString(const FString& InString)
		: Value(InString)
	{
		Type = EJson::String;
	}
	FJsonValueString(FString&& InString)
		: Value(MoveTemp(InString))
	{
		Type = EJson::String;
	}

	virtual bool TryGetString(FString& OutString) const override
	{
		OutString = Value;
		return true;
	}
	/** A numeric string ("12", "-3.5") reads as its number. */
	virtual bool TryGetNumber(double& OutDouble) const override;
	virtual bool TryGetNumber(float& OutDouble) const override;
	/** Integer reads need the string to hold an integral number inside the type's range. */
	virtual bool TryGetNumber(int8& OutValue) const override;
	virtual bool TryGetNumber(int16& OutValue) const override;
	virtual bool TryGetNumber(int32& OutValue) const override;
	virtual bool TryGetNumber(int64& OutValue) const override;
	virtual bool TryGetNumber(uint8& OutValue) const override;
	virtual bool TryGetNumber(uint16& OutValue) const override;
	virtual bool TryGetNumber(uint32& OutValue) const override;
	virtual bool TryGetNumber(uint64& OutValue) const override;
	/** "true", "yes", "on" (any case) or a non-zero number read as true; anything else as false. */
	virtual bool TryGetBool(bool& OutBool) const override;

protected:
	FString Value;

	virtual FString GetType() const override { return TEXT("String"); }
};

class JSON_API FJsonValueNumber : public FJsonValue
{
public:
	FJsonValueNumber(double InNumber)
		: Value(InNumber)
	{
		Type = EJson::Number;
	}

	virtual bool TryGetNumber(double& OutNumber) const override
	{
		OutNumber = Value;
		return true;
	}
	using FJsonValue::TryGetNumber;
	virtual bool TryGetBool(bool& OutBool) const override
	{
		OutBool = (Value != 0.0);
		return true;
	}
	/** The number with up to six fractional digits and no trailing zeros ("3", "0.5"). */
	virtual bool TryGetString(FString& OutString) const override;

protected:
	double Value;

	virtual FString GetType() const override { return TEXT("Number"); }
};

/** A number kept as its text, so that it is written back exactly as given (big integers, decimals). */
class JSON_API FJsonValueNumberString : public FJsonValue
{
public:
	FJsonValueNumberString(const FString& InString)
		: Value(InString)
	{
		Type = EJson::Number;
	}
	FJsonValueNumberString(FString&& InString)
		: Value(MoveTemp(InString))
	{
		Type = EJson::Number;
	}

	virtual bool TryGetString(FString& OutString) const override
	{
		OutString = Value;
		return true;
	}
	virtual bool TryGetNumber(double& OutDouble) const override;
	virtual bool TryGetNumber(float& OutDouble) const override;
	virtual bool TryGetNumber(int8& OutValue) const override;
	virtual bool TryGetNumber(int16& OutValue) const override;
	virtual bool TryGetNumber(int32& OutValue) const override;
	virtual bool TryGetNumber(int64& OutValue) const override;
	virtual bool TryGetNumber(uint8& OutValue) const override;
	virtual bool TryGetNumber(uint16& OutValue) const override;
	virtual bool TryGetNumber(uint32& OutValue) const override;
	virtual bool TryGetNumber(uint64& OutValue) const override;
	virtual bool TryGetBool(bool& OutBool) const override;

protected:
	FString Value;

	virtual FString GetType() const override { return TEXT("NumberString"); }
};

class JSON_API FJsonValueBoolean : public FJsonValue
{
public:
	FJsonValueBoolean(bool InBool)
		: Value(InBool)
	{
		Type = EJson::Boolean;
	}

	virtual bool TryGetNumber(double& OutNumber) const override
	{
		OutNumber = Value ? 1 : 0;
		return true;
	}
	using FJsonValue::TryGetNumber;
	virtual bool TryGetBool(bool& OutBool) const override
	{
		OutBool = Value;
		return true;
	}
	virtual bool TryGetString(FString& OutString) const override
	{
		OutString = Value ? TEXT("true") : TEXT("false");
		return true;
	}

protected:
	bool Value;

	virtual FString GetType() const override { return TEXT("Boolean"); }
};

class JSON_API FJsonValueArray : public FJsonValue
{
public:
	FJsonValueArray(const TArray<TSharedPtr<FJsonValue>>& InArray)
		: Value(InArray)
	{
		Type = EJson::Array;
	}
	FJsonValueArray(TArray<TSharedPtr<FJsonValue>>&& InArray)
		: Value(MoveTemp(InArray))
	{
		Type = EJson::Array;
	}

	virtual bool TryGetArray(const TArray<TSharedPtr<FJsonValue>>*& OutArray) const override
	{
		OutArray = &Value;
		return true;
	}
	virtual bool TryGetArray(TArray<TSharedPtr<FJsonValue>>*& OutArray) override
	{
		OutArray = &Value;
		return true;
	}

protected:
	TArray<TSharedPtr<FJsonValue>> Value;

	virtual FString GetType() const override { return TEXT("Array"); }
};

class JSON_API FJsonValueObject : public FJsonValue
{
public:
	FJsonValueObject(TSharedPtr<FJsonObject> InObject)
		: Value(MoveTemp(InObject))
	{
		Type = EJson::Object;
	}

	virtual bool TryGetObject(const TSharedPtr<FJsonObject>*& OutObject) const override
	{
		OutObject = &Value;
		return true;
	}
	virtual bool TryGetObject(TSharedPtr<FJsonObject>*& OutObject) override
	{
		OutObject = &Value;
		return true;
	}

protected:
	TSharedPtr<FJsonObject> Value;

	virtual FString GetType() const override { return TEXT("Object"); }
};

class JSON_API FJsonValueNull : public FJsonValue
{
public:
	FJsonValueNull()
	{
		Type = EJson::Null;
	}

protected:
	virtual FString GetType() const override { return TEXT("Null"); }
};
