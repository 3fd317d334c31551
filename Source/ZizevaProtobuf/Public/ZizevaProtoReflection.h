// Reflection over the registered schema, by full message name and without generated structs: conversion of
// one message between protobuf binary and JSON, a JSON template of a type, a snapshot of every registered
// file, message, field, enum, service and method, and the list of RPC methods with their HTTP paths.
#pragma once

#include "CoreMinimal.h"

struct FProtoSchemaField
{
	/** The name as declared ("expires_at"), never the JSON name. */
	FString Name;
	int32 Number = 0;
	/** Readable type: "int64", "repeated string", "message google.protobuf.Timestamp", "map<string, int32>". */
	FString TypeName;
	/** Full name of the message type (of the value, for a map); empty otherwise. */
	FString MessageType;
	/** Full name of the enum type (of the value, for a map); empty otherwise. */
	FString EnumType;
	/** The real oneof holding the field; empty outside oneofs and for proto3 optional fields. */
	FString OneofName;
	bool bDeprecated = false;
};

struct FProtoSchemaMessage
{
	FString FullName;
	FString Name;
	TArray<FProtoSchemaField> Fields;
	bool bDeprecated = false;
	/** A synthetic map entry; such records never reach a snapshot. */
	bool bMapEntry = false;
};

struct FProtoSchemaEnumValue
{
	FString Name;
	int32 Number = 0;
	bool bDeprecated = false;
};

struct FProtoSchemaEnum
{
	FString FullName;
	FString Name;
	TArray<FProtoSchemaEnumValue> Values;
	bool bDeprecated = false;
};

struct FProtoSchemaMethod
{
	FString Name;
	/** "/<service full name>/<method name>". */
	FString Path;
	FString InputType;
	FString OutputType;
	bool bClientStreaming = false;
	bool bServerStreaming = false;
	bool bDeprecated = false;
};

struct FProtoSchemaService
{
	FString FullName;
	FString Name;
	TArray<FProtoSchemaMethod> Methods;
	bool bDeprecated = false;
};

struct FProtoSchemaFile
{
	/** The file's name as its descriptor gives it ("google/protobuf/duration.proto"). */
	FString Name;
	FString Package;
	/** Every message, nested ones included (depth-first, pre-order), map entries left out. */
	TArray<FProtoSchemaMessage> Messages;
	/** Enums nested in messages in walk order, then the top-level enums. */
	TArray<FProtoSchemaEnum> Enums;
	TArray<FProtoSchemaService> Services;
};

struct FProtoSchemaSnapshot
{
	/** One record per registered file, in registration order. */
	TArray<FProtoSchemaFile> Files;
};

namespace FProtoReflection
{
	/** One RPC method. */
	struct FMethodEntry
	{
		/** Full name of the service ("zizeva.auth.v1.ApiKeysService"). */
		FString Service;
		/** The method's name ("CreateApiKey"). */
		FString Method;
		/** "/zizeva.auth.v1.ApiKeysService/CreateApiKey". */
		FString Path;
		FString InputType;
		FString OutputType;
		bool bServerStreaming = false;
		bool bClientStreaming = false;
	};

	/** True when the pool holds a message of exactly this full name. */
	ZIZEVAPROTOBUF_API bool HasMessage(const FString& FullName);

	/**
	 * Converts JSON text of the named type to protobuf binary. OutBytes is emptied first; on failure OutError
	 * holds the reason (it is written only on failure).
	 */
	ZIZEVAPROTOBUF_API bool JsonToProto(const FString& TypeName, const FString& Json, TArray<uint8>& OutBytes, FString& OutError);

	/**
	 * Converts protobuf binary of the named type to JSON text, pretty-printed (tabs, CR LF) when bPretty.
	 * On failure OutJson is unchanged and OutError holds the reason; a message that has no JSON form fails.
	 */
	ZIZEVAPROTOBUF_API bool ProtoToJson(const FString& TypeName, TArrayView<const uint8> Bytes, bool bPretty, FString& OutJson, FString& OutError);

	/**
	 * A pretty JSON template of the named type: every field without presence at its default, under its
	 * declared name. False, with OutJson unchanged, when the type is unknown or the template cannot be encoded.
	 */
	ZIZEVAPROTOBUF_API bool TemplateJson(const FString& TypeName, FString& OutJson);

	/** Every registered file with its messages, enums and services. Empty when there is no pool. */
	ZIZEVAPROTOBUF_API FProtoSchemaSnapshot GetSchemaSnapshot();

	/** Every RPC method of every registered service, in file, service and method order. */
	ZIZEVAPROTOBUF_API TArray<FMethodEntry> GetMethods();
}
