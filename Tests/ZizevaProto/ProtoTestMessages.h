// Every message struct of the ZizevaProto module as a type-erased row, so that suites can walk all of them.
// The list itself (AllMessageTypes) is written by ZizevaProtoGen --test-list into the build tree.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaProtoDesc.h"

#include <type_traits>

class UScriptStruct;

namespace ZizevaProtoTest
{
	/** One message struct: its names, its descriptor and its operations on untyped instances. */
	struct FMessageType
	{
		const char* FullName;
		const char* StructName;
		const FProtoMessageDesc& (*Desc)();
		UScriptStruct* (*StaticStruct)();
		FString (*ProtoFullName)();
		void* (*New)();
		void* (*NewCopy)(const void* Source);
		void (*Delete)(void* Message);
		void (*Reset)(void* Message);
		bool (*ToProtoBytes)(const void* Message, TArray<uint8>& OutBytes);
		bool (*FromProtoBytes)(TArrayView<const uint8> Bytes, void* Message);
		FString (*ToJson)(const void* Message);
		bool (*FromJson)(const FString& Json, void* Message);
		bool bTriviallyCopyable;
		size_t Size;
	};

	template <typename MessageType>
	FMessageType MakeMessageType(const char* FullName, const char* StructName)
	{
		return FMessageType{
			FullName,
			StructName,
			&MessageType::StaticProtoDesc,
			&MessageType::StaticStruct,
			&MessageType::ProtoFullName,
			[]() -> void* { return new MessageType(); },
			[](const void* Source) -> void* { return new MessageType(*static_cast<const MessageType*>(Source)); },
			[](void* Message) { delete static_cast<MessageType*>(Message); },
			[](void* Message) { static_cast<MessageType*>(Message)->Reset(); },
			[](const void* Message, TArray<uint8>& OutBytes) { return static_cast<const MessageType*>(Message)->ToProtoBytes(OutBytes); },
			[](TArrayView<const uint8> Bytes, void* Message) { return MessageType::FromProtoBytes(Bytes, *static_cast<MessageType*>(Message)); },
			[](const void* Message) { return static_cast<const MessageType*>(Message)->ToJson(); },
			[](const FString& Json, void* Message) { return MessageType::FromJson(Json, *static_cast<MessageType*>(Message)); },
			std::is_trivially_copyable_v<MessageType>,
			sizeof(MessageType),
		};
	}

	/** All message structs of the module, in registration order. */
	TArrayView<const FMessageType> AllMessageTypes();

	/** The row of a full name ("zizeva.auth.v1.ApiKey"), or null. */
	const FMessageType* FindMessageType(const FString& FullName);

	/** A message owned by a test, created and destroyed through its row. */
	class FMessageInstance
	{
	public:
		explicit FMessageInstance(const FMessageType& InType)
			: Type(&InType)
			, Message(InType.New())
		{
		}
		FMessageInstance(const FMessageInstance&) = delete;
		FMessageInstance& operator=(const FMessageInstance&) = delete;
		~FMessageInstance() { Type->Delete(Message); }

		void* Get() const { return Message; }

	private:
		const FMessageType* Type;
		void* Message;
	};
}
