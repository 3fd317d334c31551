// Reads JSON documents into FJsonObject / FJsonValue trees and writes trees through a TJsonWriter.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonWriter.h"

class FJsonSerializer
{
public:
	enum class EFlags
	{
		None = 0,
		/** Numbers are kept as FJsonValueNumberString with their text, so they are written back exactly. */
		StoreNumbersAsStrings = 1,
	};

	/**
	 * Reads a document whose top level is an array. A document whose top level is an object reads
	 * successfully too and gives an empty array.
	 */
	template <class CharType>
	static bool Deserialize(const TSharedRef<TJsonReader<CharType>>& Reader, TArray<TSharedPtr<FJsonValue>>& OutArray, EFlags InOptions = EFlags::None)
	{
		TSharedPtr<FJsonValue> Root;
		if (!Reader->ReadDocument(Root, InOptions == EFlags::StoreNumbersAsStrings))
		{
			return false;
		}
		const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
		OutArray = Root->TryGetArray(Array) ? *Array : TArray<TSharedPtr<FJsonValue>>();
		return true;
	}

	/**
	 * Reads a document whose top level is an object. A document whose top level is an array reads
	 * successfully too and gives a null object, so callers check the object as well.
	 */
	template <class CharType>
	static bool Deserialize(const TSharedRef<TJsonReader<CharType>>& Reader, TSharedPtr<FJsonObject>& OutObject, EFlags InOptions = EFlags::None)
	{
		TSharedPtr<FJsonValue> Root;
		if (!Reader->ReadDocument(Root, InOptions == EFlags::StoreNumbersAsStrings))
		{
			return false;
		}
		const TSharedPtr<FJsonObject>* Object = nullptr;
		OutObject = Root->TryGetObject(Object) ? *Object : TSharedPtr<FJsonObject>();
		return true;
	}

	/** Reads a document into a value: an FJsonValueObject or an FJsonValueArray. */
	template <class CharType>
	static bool Deserialize(const TSharedRef<TJsonReader<CharType>>& Reader, TSharedPtr<FJsonValue>& OutValue, EFlags InOptions = EFlags::None)
	{
		TSharedPtr<FJsonValue> Root;
		if (!Reader->ReadDocument(Root, InOptions == EFlags::StoreNumbersAsStrings))
		{
			return false;
		}
		OutValue = MoveTemp(Root);
		return true;
	}

	template <class CharType, class PrintPolicy>
	static bool Serialize(const TArray<TSharedPtr<FJsonValue>>& Array, const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer, bool bCloseWriter = true)
	{
		return SerializeValue(MakeShared<FJsonValueArray>(Array), FString(), Writer, bCloseWriter);
	}

	template <class CharType, class PrintPolicy>
	static bool Serialize(const TArray<TSharedPtr<FJsonValue>>& Array, const FString& Identifier, const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer, bool bCloseWriter = true)
	{
		return SerializeValue(MakeShared<FJsonValueArray>(Array), Identifier, Writer, bCloseWriter);
	}

	template <class CharType, class PrintPolicy>
	static bool Serialize(const TSharedRef<FJsonObject>& Object, const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer, bool bCloseWriter = true)
	{
		return SerializeValue(MakeShared<FJsonValueObject>(TSharedPtr<FJsonObject>(Object)), FString(), Writer, bCloseWriter);
	}

	template <class CharType, class PrintPolicy>
	static bool Serialize(const TSharedRef<FJsonObject>& Object, const FString& Identifier, const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer, bool bCloseWriter = true)
	{
		return SerializeValue(MakeShared<FJsonValueObject>(TSharedPtr<FJsonObject>(Object)), Identifier, Writer, bCloseWriter);
	}

	/** Writes a value; with an identifier it becomes a member of the object the writer is in. */
	template <class CharType, class PrintPolicy>
	static bool Serialize(const TSharedPtr<FJsonValue>& Value, const FString& Identifier, const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer, bool bCloseWriter = true)
	{
		return SerializeValue(Value, Identifier, Writer, bCloseWriter);
	}

private:
	struct FElement
	{
		TSharedPtr<FJsonValue> Value;
		FString Identifier;
		bool bHasBeenProcessed = false;
	};

	/** Writes a tree without recursion, so deep nesting does not exhaust the stack. */
	template <class CharType, class PrintPolicy>
	static bool SerializeValue(const TSharedPtr<FJsonValue>& StartingValue, const FString& StartingIdentifier, const TSharedRef<TJsonWriter<CharType, PrintPolicy>>& Writer, bool bCloseWriter)
	{
		TArray<FElement> ElementStack;
		ElementStack.Add(FElement{ StartingValue, StartingIdentifier, false });

		while (ElementStack.Num() > 0)
		{
			FElement Element = ElementStack.Pop();
			const bool bNamed = !Element.Identifier.IsEmpty();
			const FJsonValue* Value = Element.Value.Get();
			const EJson Type = Value ? Value->Type : EJson::Null;

			switch (Type)
			{
			case EJson::Number:
			{
				if (const FJsonValueNumberString* NumberString = dynamic_cast<const FJsonValueNumberString*>(Value))
				{
					// Exactly as given, laid out as any number.
					UE::Json::Private::FNumberText Text;
					NumberString->TryGetString(Text.Text);
					if (bNamed)
					{
						Writer->WriteValue(Element.Identifier, Text);
					}
					else
					{
						Writer->WriteValue(Text);
					}
				}
				else if (bNamed)
				{
					Writer->WriteValue(Element.Identifier, Value->AsNumber());
				}
				else
				{
					Writer->WriteValue(Value->AsNumber());
				}
				break;
			}
			case EJson::Boolean:
				if (bNamed)
				{
					Writer->WriteValue(Element.Identifier, Value->AsBool());
				}
				else
				{
					Writer->WriteValue(Value->AsBool());
				}
				break;
			case EJson::String:
				if (bNamed)
				{
					Writer->WriteValue(Element.Identifier, Value->AsString());
				}
				else
				{
					Writer->WriteValue(Value->AsString());
				}
				break;
			case EJson::Array:
				if (Element.bHasBeenProcessed)
				{
					Writer->WriteArrayEnd();
				}
				else
				{
					if (bNamed)
					{
						Writer->WriteArrayStart(Element.Identifier);
					}
					else
					{
						Writer->WriteArrayStart();
					}
					const TArray<TSharedPtr<FJsonValue>>& Values = Value->AsArray();
					Element.bHasBeenProcessed = true;
					ElementStack.Add(MoveTemp(Element));
					for (int32 Index = Values.Num() - 1; Index >= 0; --Index)
					{
						ElementStack.Add(FElement{ Values[Index], FString(), false });
					}
				}
				break;
			case EJson::Object:
				if (Element.bHasBeenProcessed)
				{
					Writer->WriteObjectEnd();
				}
				else
				{
					if (bNamed)
					{
						Writer->WriteObjectStart(Element.Identifier);
					}
					else
					{
						Writer->WriteObjectStart();
					}
					const TSharedPtr<FJsonObject> Object = Value->AsObject();
					Element.bHasBeenProcessed = true;
					ElementStack.Add(MoveTemp(Element));
					if (Object.IsValid())
					{
						TArray<FElement> Members;
						Members.Reserve(Object->Values.Num());
						for (const auto& Pair : Object->Values)
						{
							Members.Add(FElement{ Pair.Value, Pair.Key, false });
						}
						for (int32 Index = Members.Num() - 1; Index >= 0; --Index)
						{
							ElementStack.Add(MoveTemp(Members[Index]));
						}
					}
				}
				break;
			case EJson::None:
			case EJson::Null:
			default:
				if (bNamed)
				{
					Writer->WriteNull(Element.Identifier);
				}
				else
				{
					Writer->WriteNull();
				}
				break;
			}
		}

		return bCloseWriter ? Writer->Close() : true;
	}
};
