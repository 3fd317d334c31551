/*
 * Converts between JSON text and protobuf binary for message types found by name at run time, and
 * copies the registered definitions into plain schema records. Both conversions follow one path:
 * find the descriptor, create a message in a local arena, fill it from the input, then encode it
 * in the other form. The schema side runs from GetSchemaSnapshot through DescribeFile down to
 * messages, fields, enums and services, and GetMethods flattens that snapshot. No state is kept
 * here between calls, so each one looks up the definitions again.
 */
#include "ZizevaProtoReflection.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "ZizevaProtoWire.h"
#include "ZizevaProtobufLibrary.h"
#include "ZizevaUpbProtocolRegistryInternal.h"

using namespace ZizevaProtobufLibrary;

namespace
{
	FString Utf8ToString(const std::string& Text)
	{
		// The view below takes an int32 length, so longer text becomes an empty string instead of
		// being cut or given a wrapped length.
		if (Text.size() > static_cast<size_t>(MAX_int32))
		{
			return FString();
		}
		return ProtoText::Utf8ToString(TArrayView<const uint8>(reinterpret_cast<const uint8*>(Text.data()), static_cast<int32>(Text.size())));
	}

	/** The definition of the named message, the name converted to UTF-8 up to its first NUL; null when unknown. */
	const FDescriptor* FindMessage(const FString& TypeName)
	{
		const FTCHARToUTF8 Name(*TypeName);
		return ToDescriptor(ZizevaProtobuf_FindMessageDef(Name.Get()));
	}

	/** The number of object members in JSON text: one ':' outside strings per member. */
	int32 CountMembers(const FString& Text)
	{
		// Relies on Text being valid JSON. {"a:b":{"c":1}} gives 2: the colon inside the first
		// name is skipped, and the ones after "a:b" and "c" count.
		int32 Members = 0;
		bool bInString = false;
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			const TCHAR C = Text[Index];
			if (bInString)
			{
				if (C == TEXT('\\'))
				{
					++Index;
				}
				else if (C == TEXT('"'))
				{
					bInString = false;
				}
			}
			else if (C == TEXT('"'))
			{
				bInString = true;
			}
			else if (C == TEXT(':'))
			{
				++Members;
			}
		}
		return Members;
	}

	/** The members of a parsed tree; false when one has an empty name, which the engine writer cannot write. */
	bool CountTreeMembers(const TSharedPtr<FJsonValue>& Value, int32& InOutMembers)
	{
		// A missing value adds no members and is not a failure.
		if (!Value.IsValid())
		{
			return true;
		}
		if (Value->Type == EJson::Object && Value->AsObject().IsValid())
		{
			for (const TPair<FString, TSharedPtr<FJsonValue>>& Member : Value->AsObject()->Values)
			{
				// Counted before the checks, and a false return leaves the walk part-way, so the
				// total means something only when the result is true.
				++InOutMembers;
				if (Member.Key.IsEmpty() || !CountTreeMembers(Member.Value, InOutMembers))
				{
					return false;
				}
			}
		}
		else if (Value->Type == EJson::Array)
		{
			// Elements are not members themselves, but objects inside them hold members:
			// [{"a":1},{"a":2}] adds 2.
			for (const TSharedPtr<FJsonValue>& Element : Value->AsArray())
			{
				if (!CountTreeMembers(Element, InOutMembers))
				{
					return false;
				}
			}
		}
		return true;
	}

	/**
	 * Text of a JSON object or array laid out by the engine's pretty writer (tabs, CR LF); other text unchanged.
	 * The engine's JSON objects cannot hold a member with an empty name (its writer stops on one) nor two
	 * names that differ only in case (one replaces the other); text with such members stays compact, so that
	 * pretty output never loses a member.
	 */
	FString PrettyPrintJson(const FString& Text)
	{
		if (Text.IsEmpty())
		{
			return Text;
		}
		TSharedPtr<FJsonValue> Root;
		const TSharedRef<TJsonReader<TCHAR>> Reader = TJsonReaderFactory<TCHAR>::Create(Text);
		// Text the engine cannot parse is handed back as it came, so layout problems never turn
		// into an error for the caller.
		if (!FJsonSerializer::Deserialize(Reader, Root) || !Root.IsValid())
		{
			return Text;
		}
		int32 TreeMembers = 0;
		// Compares what the tree kept with what the text held. {"a":1,"A":2} has 2 members in the
		// text but 1 in the tree, so it is returned compact. The tree walk must run first, because
		// it fills TreeMembers.
		if (!CountTreeMembers(Root, TreeMembers) || TreeMembers != CountMembers(Text))
		{
			return Text;
		}
		FString Pretty;
		const TSharedRef<TJsonWriter<TCHAR>> Writer = TJsonWriterFactory<TCHAR>::Create(&Pretty);
		// Stays false for a root that is neither object nor array, such as a bare string or
		// number, and the original text is returned.
		bool bWritten = false;
		if (Root->Type == EJson::Object)
		{
			bWritten = FJsonSerializer::Serialize(Root->AsObject().ToSharedRef(), Writer);
		}
		else if (Root->Type == EJson::Array)
		{
			bWritten = FJsonSerializer::Serialize(Root->AsArray(), Writer);
		}
		return bWritten ? Pretty : Text;
	}

	/** Encodes an empty or decoded message as JSON text; false when it has no JSON form. */
	bool EncodeToString(FZizevaDefPool& Pool, const FMessage& Message, EJsonStyle Style, FString& OutText, FString& OutError)
	{
		// Only one output is written: OutError on failure, OutText on success. The other keeps
		// whatever the caller had in it.
		std::string Text;
		std::string Error;
		if (!EncodeJson(Pool, Message, Style, Text, Error))
		{
			OutError = Utf8ToString(Error);
			return false;
		}
		OutText = Utf8ToString(Text);
		return true;
	}

	// Takes the part after the last dot: "pkg.Outer.Inner" gives "Inner". A name without a dot is
	// returned whole.
	FString ShortName(const FString& FullName)
	{
		int32 Dot = INDEX_NONE;
		return FullName.FindLastChar(TEXT('.'), Dot) ? FullName.RightChop(Dot + 1) : FullName;
	}

	/** The scalar type names, by the field's value type; sint32 and sfixed32 read as int32, and so on. */
	const TCHAR* ScalarTypeName(const FFieldDescriptor* Field)
	{
		switch (Field->type())
		{
		case FFieldDescriptor::TYPE_BOOL:
			return TEXT("bool");
		case FFieldDescriptor::TYPE_FLOAT:
			return TEXT("float");
		case FFieldDescriptor::TYPE_DOUBLE:
			return TEXT("double");
		case FFieldDescriptor::TYPE_INT32:
		case FFieldDescriptor::TYPE_SINT32:
		case FFieldDescriptor::TYPE_SFIXED32:
			return TEXT("int32");
		case FFieldDescriptor::TYPE_UINT32:
		case FFieldDescriptor::TYPE_FIXED32:
			return TEXT("uint32");
		case FFieldDescriptor::TYPE_INT64:
		case FFieldDescriptor::TYPE_SINT64:
		case FFieldDescriptor::TYPE_SFIXED64:
			return TEXT("int64");
		case FFieldDescriptor::TYPE_UINT64:
		case FFieldDescriptor::TYPE_FIXED64:
			return TEXT("uint64");
		case FFieldDescriptor::TYPE_STRING:
			return TEXT("string");
		case FFieldDescriptor::TYPE_BYTES:
			return TEXT("bytes");
		// Enum and message types end up here. DescribeFieldType tests for those before calling, so
		// its callers see their full names instead.
		default:
			return TEXT("scalar");
		}
	}

	bool IsMessageTyped(const FFieldDescriptor* Field)
	{
		return Field->cpp_type() == FFieldDescriptor::CPPTYPE_MESSAGE;
	}

	bool IsEnumTyped(const FFieldDescriptor* Field)
	{
		return Field->cpp_type() == FFieldDescriptor::CPPTYPE_ENUM;
	}

	// Builds the readable type text, such as "repeated message pkg.Item", "enum pkg.Color" or
	// "map<string, pkg.Item>". Maps must be tested first: protobuf models a map as a repeated
	// message field, so it would otherwise read as a repeated entry message. Inside a map the
	// value's type name carries no "message" or "enum" prefix.
	FString DescribeFieldType(const FFieldDescriptor* Field)
	{
		if (Field->is_map())
		{
			const FDescriptor* Entry = Field->message_type();
			// In a protobuf map entry, field 1 is the key and field 2 the value. Keys cannot be
			// messages or enums, so the scalar name is enough for them. A field that is not found
			// shows as "?".
			const FFieldDescriptor* Key = Entry->FindFieldByNumber(1);
			const FFieldDescriptor* Value = Entry->FindFieldByNumber(2);
			const FString KeyText = Key ? FString(ScalarTypeName(Key)) : FString(TEXT("?"));
			FString ValueText = TEXT("?");
			if (Value)
			{
				if (IsMessageTyped(Value))
				{
					ValueText = Utf8ToString(Value->message_type()->full_name());
				}
				else if (IsEnumTyped(Value))
				{
					ValueText = Utf8ToString(Value->enum_type()->full_name());
				}
				else
				{
					ValueText = ScalarTypeName(Value);
				}
			}
			return FString::Printf(TEXT("map<%s, %s>"), *KeyText, *ValueText);
		}

		FString Base;
		if (IsMessageTyped(Field))
		{
			Base = FString::Printf(TEXT("message %s"), *Utf8ToString(Field->message_type()->full_name()));
		}
		else if (IsEnumTyped(Field))
		{
			Base = FString::Printf(TEXT("enum %s"), *Utf8ToString(Field->enum_type()->full_name()));
		}
		else
		{
			Base = ScalarTypeName(Field);
		}
		return Field->is_repeated() ? FString::Printf(TEXT("repeated %s"), *Base) : Base;
	}

	FProtoSchemaField DescribeField(const FFieldDescriptor* Field)
	{
		FProtoSchemaField Record;
		Record.Name = Utf8ToString(Field->name());
		Record.Number = Field->number();
		Record.TypeName = DescribeFieldType(Field);
		// The "real" variant leaves out the one-member oneof that protobuf creates behind a proto3
		// optional field, so such a field gets no OneofName.
		if (const google::protobuf::OneofDescriptor* Oneof = Field->real_containing_oneof())
		{
			Record.OneofName = Utf8ToString(Oneof->name());
		}
		Record.bDeprecated = Field->options().deprecated();

		// A map's own message type is its generated entry, which DescribeFile drops from the
		// messages. The links therefore come from the value: map<string, pkg.Item> sets
		// MessageType to pkg.Item, and map<string, int32> sets neither link.
		const FFieldDescriptor* Typed = Field;
		if (Field->is_map())
		{
			Typed = Field->message_type()->FindFieldByNumber(2);
		}
		if (Typed && IsMessageTyped(Typed))
		{
			Record.MessageType = Utf8ToString(Typed->message_type()->full_name());
		}
		else if (Typed && IsEnumTyped(Typed))
		{
			Record.EnumType = Utf8ToString(Typed->enum_type()->full_name());
		}
		return Record;
	}

	FProtoSchemaEnum DescribeEnum(const google::protobuf::EnumDescriptor* Enum)
	{
		FProtoSchemaEnum Record;
		Record.FullName = Utf8ToString(Enum->full_name());
		Record.Name = ShortName(Record.FullName);
		Record.bDeprecated = Enum->options().deprecated();
		// Values keep their declaration order. Where an enum allows aliases, two names with the
		// same number give two records, so Number is not a unique key.
		for (int32 Index = 0; Index < Enum->value_count(); ++Index)
		{
			const google::protobuf::EnumValueDescriptor* Value = Enum->value(Index);
			FProtoSchemaEnumValue& ValueRecord = Record.Values.AddDefaulted_GetRef();
			ValueRecord.Name = Utf8ToString(Value->name());
			ValueRecord.Number = Value->number();
			ValueRecord.bDeprecated = Value->options().deprecated();
		}
		return Record;
	}

	/** Appends Message, its nested enums and then its nested messages (depth-first, pre-order) to File. */
	void WalkMessage(const FDescriptor* Message, FProtoSchemaFile& File)
	{
		FProtoSchemaMessage Record;
		Record.FullName = Utf8ToString(Message->full_name());
		Record.Name = ShortName(Record.FullName);
		Record.bDeprecated = Message->options().deprecated();
		// Map entries are recorded like other messages here; the flag lets DescribeFile remove
		// them afterwards.
		Record.bMapEntry = Message->options().map_entry();
		for (int32 Index = 0; Index < Message->field_count(); ++Index)
		{
			Record.Fields.Add(DescribeField(Message->field(Index)));
		}
		// Added before the recursion so that a parent comes ahead of its nested messages: Outer
		// holding A and B gives Outer, A, B. Record has been moved from and must not be read after
		// this.
		File.Messages.Add(MoveTemp(Record));

		for (int32 Index = 0; Index < Message->enum_type_count(); ++Index)
		{
			File.Enums.Add(DescribeEnum(Message->enum_type(Index)));
		}
		for (int32 Index = 0; Index < Message->nested_type_count(); ++Index)
		{
			WalkMessage(Message->nested_type(Index), File);
		}
	}

	FProtoSchemaFile DescribeFile(const FFileDescriptor* File)
	{
		FProtoSchemaFile Record;
		Record.Name = Utf8ToString(File->name());
		Record.Package = Utf8ToString(File->package());
		for (int32 Index = 0; Index < File->message_type_count(); ++Index)
		{
			WalkMessage(File->message_type(Index), Record);
		}
		// Runs once all walks are done, since entries are nested in the messages that use them.
		// The map fields remain, described by their key and value types.
		Record.Messages.RemoveAll([](const FProtoSchemaMessage& Message) { return Message.bMapEntry; });
		// WalkMessage has already added the nested enums, so those declared at file level follow
		// them in the list.
		for (int32 Index = 0; Index < File->enum_type_count(); ++Index)
		{
			Record.Enums.Add(DescribeEnum(File->enum_type(Index)));
		}
		for (int32 Index = 0; Index < File->service_count(); ++Index)
		{
			const google::protobuf::ServiceDescriptor* Service = File->service(Index);
			// The reference stays valid through the method loop because only this record's Methods
			// array grows, not Services.
			FProtoSchemaService& ServiceRecord = Record.Services.AddDefaulted_GetRef();
			ServiceRecord.FullName = Utf8ToString(Service->full_name());
			ServiceRecord.Name = ShortName(ServiceRecord.FullName);
			ServiceRecord.bDeprecated = Service->options().deprecated();
			for (int32 MethodIndex = 0; MethodIndex < Service->method_count(); ++MethodIndex)
			{
				const google::protobuf::MethodDescriptor* Method = Service->method(MethodIndex);
				FProtoSchemaMethod& MethodRecord = ServiceRecord.Methods.AddDefaulted_GetRef();
				MethodRecord.Name = Utf8ToString(Method->name());
				// Uses the full service name: method Hello of pkg.Greeter gives
				// "/pkg.Greeter/Hello", the form of a gRPC request path.
				MethodRecord.Path = FString::Printf(TEXT("/%s/%s"), *ServiceRecord.FullName, *MethodRecord.Name);
				MethodRecord.InputType = Utf8ToString(Method->input_type()->full_name());
				MethodRecord.OutputType = Utf8ToString(Method->output_type()->full_name());
				MethodRecord.bClientStreaming = Method->client_streaming();
				MethodRecord.bServerStreaming = Method->server_streaming();
				MethodRecord.bDeprecated = Method->options().deprecated();
			}
		}
		return Record;
	}
}

bool FProtoReflection::HasMessage(const FString& FullName)
{
	return FindMessage(FullName) != nullptr;
}

bool FProtoReflection::JsonToProto(const FString& TypeName, const FString& Json, TArray<uint8>& OutBytes, FString& OutError)
{
	// Emptied before the first check, so every failure leaves no bytes behind. OutError is written
	// only on failure.
	OutBytes.Reset();

	const FDescriptor* Descriptor = FindMessage(TypeName);
	if (!Descriptor)
	{
		OutError = FString::Printf(TEXT("unknown message type '%s'"), *TypeName);
		return false;
	}
	FZizevaDefPool* Pool = ZizevaProtobuf_DefPool();
	// NewMessage builds the message with this arena, so the arena has to outlive every use of
	// Message. A null pool and a null message end in the same error.
	FArena Arena;
	FMessage* Message = Pool ? NewMessage(*Pool, Descriptor, Arena) : nullptr;
	if (!Message)
	{
		OutError = TEXT("out of memory");
		return false;
	}

	// One UTF-16 unit becomes at most three UTF-8 bytes.
	if (Json.Len() > MAX_int32 / 3)
	{
		OutError = TEXT("JSON decode failed: input too large");
		return false;
	}
	const FTCHARToUTF8 Utf8(*Json, Json.Len());
	std::string Error;
	// Empty input passes an explicit length of 0 instead of relying on what the converter reports.
	if (!DecodeJson(*Pool, Utf8.Get(), Json.Len() > 0 ? Utf8.Length() : 0, *Message, Error))
	{
		OutError = FString::Printf(TEXT("JSON decode failed: %s"), *Utf8ToString(Error));
		return false;
	}

	std::string Bytes;
	if (!SerializeBinary(*Message, Bytes))
	{
		OutError = TEXT("proto encode failed");
		return false;
	}
	// Zero bytes can be a correct result: in protobuf, a message with no fields set encodes to
	// nothing. Callers must go by the return value, not by the size of OutBytes.
	OutBytes.Append(reinterpret_cast<const uint8*>(Bytes.data()), static_cast<int32>(Bytes.size()));
	return true;
}

bool FProtoReflection::ProtoToJson(const FString& TypeName, TArrayView<const uint8> Bytes, bool bPretty, FString& OutJson, FString& OutError)
{
	// OutJson is assigned only at the very end, so on failure it keeps its earlier content.
	const FDescriptor* Descriptor = FindMessage(TypeName);
	if (!Descriptor)
	{
		OutError = FString::Printf(TEXT("unknown message type '%s'"), *TypeName);
		return false;
	}
	FZizevaDefPool* Pool = ZizevaProtobuf_DefPool();
	FArena Arena;
	FMessage* Message = Pool ? NewMessage(*Pool, Descriptor, Arena) : nullptr;
	if (!Message)
	{
		OutError = TEXT("out of memory");
		return false;
	}
	// An empty array is valid protobuf input and stands for a message with no fields set.
	if (!ParseBinary(*Message, Bytes.GetData(), Bytes.Num()))
	{
		OutError = TEXT("proto decode failed");
		return false;
	}

	FString Text;
	FString Error;
	if (!EncodeToString(*Pool, *Message, EJsonStyle::Canonical, Text, Error))
	{
		OutError = FString::Printf(TEXT("JSON encode failed: %s"), *Error);
		return false;
	}
	// Even with bPretty set the result may be compact, when PrettyPrintJson finds that the
	// engine's tree would lose a member.
	OutJson = bPretty ? PrettyPrintJson(Text) : MoveTemp(Text);
	return true;
}

// Encodes a new message that no input was read into, so the output depends only on the type and on
// the Template style. Failures are reported by the return value alone; the encoder's error text is
// dropped and OutJson is left as it was.
bool FProtoReflection::TemplateJson(const FString& TypeName, FString& OutJson)
{
	const FDescriptor* Descriptor = FindMessage(TypeName);
	if (!Descriptor)
	{
		return false;
	}
	FZizevaDefPool* Pool = ZizevaProtobuf_DefPool();
	FArena Arena;
	FMessage* Message = Pool ? NewMessage(*Pool, Descriptor, Arena) : nullptr;
	if (!Message)
	{
		return false;
	}

	// Stands in when encoding succeeds with empty text, so the caller still receives a JSON
	// object.
	FString Text = TEXT("{}");
	FString Encoded;
	FString Error;
	if (!EncodeToString(*Pool, *Message, EJsonStyle::Template, Encoded, Error))
	{
		return false;
	}
	if (!Encoded.IsEmpty())
	{
		Text = MoveTemp(Encoded);
	}
	OutJson = PrettyPrintJson(Text);
	return true;
}

FProtoSchemaSnapshot FProtoReflection::GetSchemaSnapshot()
{
	FProtoSchemaSnapshot Snapshot;
	for (const FZizevaFileDef* File : ZizevaProtobuf_GetRegisteredFiles())
	{
		// Null entries are skipped, so Files can be shorter than the registered list; the order is
		// otherwise kept.
		if (File)
		{
			Snapshot.Files.Add(DescribeFile(ToFileDescriptor(File)));
		}
	}
	return Snapshot;
}

TArray<FProtoReflection::FMethodEntry> FProtoReflection::GetMethods()
{
	TArray<FMethodEntry> Methods;
	// Builds the whole snapshot, messages and enums included, to read only the services. The
	// entries copy their strings, so they outlive it.
	const FProtoSchemaSnapshot Snapshot = GetSchemaSnapshot();
	for (const FProtoSchemaFile& File : Snapshot.Files)
	{
		for (const FProtoSchemaService& Service : File.Services)
		{
			for (const FProtoSchemaMethod& Method : Service.Methods)
			{
				// The order is by file, then service, then method. Deprecated methods are listed
				// too, but the entry does not carry their flag.
				FMethodEntry& Entry = Methods.AddDefaulted_GetRef();
				Entry.Service = Service.FullName;
				Entry.Method = Method.Name;
				Entry.Path = Method.Path;
				Entry.InputType = Method.InputType;
				Entry.OutputType = Method.OutputType;
				Entry.bServerStreaming = Method.bServerStreaming;
				Entry.bClientStreaming = Method.bClientStreaming;
			}
		}
	}
	return Methods;
}
