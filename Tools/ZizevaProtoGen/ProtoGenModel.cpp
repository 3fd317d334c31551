/*
 * Turns protobuf descriptors into the names, C++ type spellings and ordering decisions needed to
 * generate Unreal structs and enums from .proto files. The naming functions build on one another,
 * from Split and PascalCase up to struct, enum and file names, so one package prefix runs through
 * them. The type functions work per field: map, repeated, recursive and plain fields are told
 * apart here, and the answers also decide the order in which messages can be declared. Nothing is
 * written out and no state changes between calls; unsupported schemas end in an FGenError.
 */
#include "ProtoGenModel.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <sstream>

namespace ProtoGen
{
	namespace
	{
		// Keeps empty pieces and always returns at least one: "a__b" split on '_' gives "a", ""
		// and "b", and an empty text gives one empty piece.
		std::vector<std::string> Split(const std::string& Text, char Separator)
		{
			std::vector<std::string> Parts;
			std::string Part;
			for (char Ch : Text)
			{
				if (Ch == Separator)
				{
					Parts.push_back(Part);
					Part.clear();
				}
				else
				{
					Part += Ch;
				}
			}
			Parts.push_back(Part);
			return Parts;
		}

		std::string UpperFirst(std::string Text)
		{
			if (!Text.empty())
			{
				// toupper is undefined for negative values other than EOF, so a char that may be
				// signed goes through unsigned char first.
				Text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(Text[0])));
			}
			return Text;
		}

		/** Names of the containing messages of a nested type, outermost first, joined. */
		std::string ContainingNames(const pb::Descriptor* Containing)
		{
			std::string Names;
			for (; Containing != nullptr; Containing = Containing->containing_type())
			{
				// The walk goes from the inside out, so each name is put in front: for C inside B
				// inside A, the containers of C give "AB".
				Names = Containing->name() + Names;
			}
			return Names;
		}
	}

	// "user_id" becomes "UserId". Empty pieces add nothing, so leading, trailing and doubled
	// underscores disappear; letters after the first in each piece keep their case.
	std::string PascalCase(const std::string& SnakeName)
	{
		std::string Result;
		for (const std::string& Piece : Split(SnakeName, '_'))
		{
			Result += UpperFirst(Piece);
		}
		return Result;
	}

	// "zizeva.chat.v1" gives "ZizevaChatV1". The first part is dropped only when it is exactly
	// "zizeva", so that the word is not doubled; "google.protobuf" gives "ZizevaGoogleProtobuf"
	// and an empty package gives plain "Zizeva".
	std::string TypePrefix(const std::string& Package)
	{
		std::vector<std::string> Parts = Split(Package, '.');
		if (!Parts.empty() && Parts.front() == "zizeva")
		{
			Parts.erase(Parts.begin());
		}
		std::string Prefix = "Zizeva";
		for (const std::string& Part : Parts)
		{
			Prefix += UpperFirst(Part);
		}
		return Prefix;
	}

	// Nested messages are flattened into one name: Inner inside Outer in package zizeva.chat
	// becomes "FZizevaChatOuterInner".
	std::string StructName(const pb::Descriptor* Message)
	{
		return "F" + TypePrefix(Message->file()->package()) + ContainingNames(Message->containing_type()) + Message->name();
	}

	std::string EnumName(const pb::EnumDescriptor* Enum)
	{
		return "E" + TypePrefix(Enum->file()->package()) + ContainingNames(Enum->containing_type()) + Enum->name();
	}

	std::string EnumeratorName(const pb::EnumValueDescriptor* Value)
	{
		std::string Name = Value->name();
		// Only underscores go and the case stays, so "KIND_TEXT" becomes "KINDTEXT", unlike the
		// names that pass through PascalCase.
		Name.erase(std::remove(Name.begin(), Name.end(), '_'), Name.end());
		return Name;
	}

	std::string CaseEnumName(const pb::OneofDescriptor* Oneof)
	{
		// substr(1) removes the "F" that StructName puts in front, so that the enum can carry "E"
		// instead. A change to that one-letter prefix must be matched here.
		return "E" + StructName(Oneof->containing_type()).substr(1) + PascalCase(Oneof->name()) + "Case";
	}

	std::string CaseMemberName(const pb::OneofDescriptor* Oneof)
	{
		return PascalCase(Oneof->name()) + "Case";
	}

	std::string MemberName(const pb::FieldDescriptor* Field)
	{
		return PascalCase(Field->name());
	}

	std::string HasFlagName(const pb::FieldDescriptor* Field)
	{
		return "bHas" + MemberName(Field);
	}

	// Drops the directory and the ".proto" ending, then adds the package prefix:
	// "zizeva/chat/chat_room.proto" in package zizeva.chat gives "ZizevaChatChatRoom".
	std::string FileBaseName(const pb::FileDescriptor* File)
	{
		std::string Base = File->name();
		const size_t Slash = Base.rfind('/');
		if (Slash != std::string::npos)
		{
			Base = Base.substr(Slash + 1);
		}
		const std::string Suffix = ".proto";
		if (Base.size() > Suffix.size() && Base.compare(Base.size() - Suffix.size(), Suffix.size(), Suffix) == 0)
		{
			Base.resize(Base.size() - Suffix.size());
		}
		return TypePrefix(File->package()) + PascalCase(Base);
	}

	// Puts the directory back, including its final slash, so output paths mirror the source tree.
	// A file without a directory yields the base name alone.
	std::string FileStem(const pb::FileDescriptor* File)
	{
		const std::string& Name = File->name();
		const size_t Slash = Name.rfind('/');
		const std::string Directory = Slash == std::string::npos ? std::string() : Name.substr(0, Slash + 1);
		return Directory + FileBaseName(File);
	}

	const pb::FieldDescriptor* MapKeyField(const pb::FieldDescriptor* Field)
	{
		return Field->is_map() ? Field->message_type()->map_key() : nullptr;
	}

	const pb::FieldDescriptor* MapValueField(const pb::FieldDescriptor* Field)
	{
		return Field->is_map() ? Field->message_type()->map_value() : nullptr;
	}

	// Protobuf wraps a proto3 "optional" field in a synthetic oneof. That wrapper counts as no
	// oneof here, which lets Presence report such a field as Optional.
	const pb::OneofDescriptor* RealOneof(const pb::FieldDescriptor* Field)
	{
		return Field->real_containing_oneof();
	}

	std::vector<const pb::OneofDescriptor*> RealOneofs(const pb::Descriptor* Message)
	{
		std::vector<const pb::OneofDescriptor*> Oneofs;
		for (int Index = 0; Index < Message->real_oneof_decl_count(); ++Index)
		{
			// Protobuf places synthetic oneofs after the real ones, so the indices below
			// real_oneof_decl_count are exactly the real oneofs.
			Oneofs.push_back(Message->oneof_decl(Index));
		}
		return Oneofs;
	}

	// The order of the tests matters. Map fields are also repeated and leave at the first test; a
	// message inside a oneof is Oneof, and one marked optional is Optional, so SubMessage is left
	// for plain singular messages.
	EPresence Presence(const pb::FieldDescriptor* Field)
	{
		if (Field->is_repeated())
		{
			return EPresence::None;
		}
		if (RealOneof(Field) != nullptr)
		{
			return EPresence::Oneof;
		}
		if (Field->has_optional_keyword())
		{
			return EPresence::Optional;
		}
		if (Field->type() == pb::FieldDescriptor::TYPE_MESSAGE)
		{
			return EPresence::SubMessage;
		}
		return EPresence::None;
	}

	// Keeps each protobuf kind distinct, because kinds that share a C++ type are encoded
	// differently: int32, sint32 and sfixed32 are all held as int32.
	std::string KindName(pb::FieldDescriptor::Type Type)
	{
		switch (Type)
		{
		case pb::FieldDescriptor::TYPE_INT32: return "Int32";
		case pb::FieldDescriptor::TYPE_INT64: return "Int64";
		case pb::FieldDescriptor::TYPE_UINT32: return "UInt32";
		case pb::FieldDescriptor::TYPE_UINT64: return "UInt64";
		case pb::FieldDescriptor::TYPE_SINT32: return "SInt32";
		case pb::FieldDescriptor::TYPE_SINT64: return "SInt64";
		case pb::FieldDescriptor::TYPE_FIXED32: return "Fixed32";
		case pb::FieldDescriptor::TYPE_FIXED64: return "Fixed64";
		case pb::FieldDescriptor::TYPE_SFIXED32: return "SFixed32";
		case pb::FieldDescriptor::TYPE_SFIXED64: return "SFixed64";
		case pb::FieldDescriptor::TYPE_FLOAT: return "Float";
		case pb::FieldDescriptor::TYPE_DOUBLE: return "Double";
		case pb::FieldDescriptor::TYPE_BOOL: return "Bool";
		case pb::FieldDescriptor::TYPE_ENUM: return "Enum";
		case pb::FieldDescriptor::TYPE_STRING: return "String";
		case pb::FieldDescriptor::TYPE_BYTES: return "Bytes";
		case pb::FieldDescriptor::TYPE_MESSAGE: return "Message";
		case pb::FieldDescriptor::TYPE_GROUP: break;
		}
		throw FGenError("groups are not supported");
	}

	// Gives the type of a single value and ignores repetition, which MemberCppType adds. For maps,
	// pass the value field of the entry rather than the map field itself.
	std::string ScalarCppType(const pb::FieldDescriptor* ValueField)
	{
		switch (ValueField->type())
		{
		case pb::FieldDescriptor::TYPE_INT32:
		case pb::FieldDescriptor::TYPE_SINT32:
		case pb::FieldDescriptor::TYPE_SFIXED32:
		case pb::FieldDescriptor::TYPE_ENUM:
			return "int32";
		// Unsigned 32-bit values are held in 64 bits so that every value keeps its sign; the 64-bit unsigned
		// kinds are held bit for bit in the signed type that Blueprints support.
		case pb::FieldDescriptor::TYPE_INT64:
		case pb::FieldDescriptor::TYPE_SINT64:
		case pb::FieldDescriptor::TYPE_SFIXED64:
		case pb::FieldDescriptor::TYPE_UINT32:
		case pb::FieldDescriptor::TYPE_FIXED32:
		case pb::FieldDescriptor::TYPE_UINT64:
		case pb::FieldDescriptor::TYPE_FIXED64:
			return "int64";
		case pb::FieldDescriptor::TYPE_FLOAT: return "float";
		case pb::FieldDescriptor::TYPE_DOUBLE: return "double";
		case pb::FieldDescriptor::TYPE_BOOL: return "bool";
		case pb::FieldDescriptor::TYPE_STRING: return "FString";
		case pb::FieldDescriptor::TYPE_BYTES: return "TArray<uint8>";
		case pb::FieldDescriptor::TYPE_MESSAGE: return StructName(ValueField->message_type());
		case pb::FieldDescriptor::TYPE_GROUP: break;
		}
		throw FGenError("field " + ValueField->full_name() + ": groups are not supported");
	}

	std::string DefaultInitializer(const pb::FieldDescriptor* ValueField)
	{
		const std::string Type = ScalarCppType(ValueField);
		if (Type == "int32" || Type == "int64")
		{
			return "0";
		}
		if (Type == "float")
		{
			return "0.0f";
		}
		if (Type == "double")
		{
			return "0.0";
		}
		if (Type == "bool")
		{
			return "false";
		}
		// Strings, byte arrays and structs have default constructors, so they get no initializer
		// text.
		return "";
	}

	// The field must be a map: for others MapValueField returns null, which ScalarCppType would
	// dereference.
	std::string MapKeyFuncs(const pb::FieldDescriptor* Field)
	{
		return "TProtoCaseSensitiveKeyFuncs<" + ScalarCppType(MapValueField(Field)) + ">";
	}

	std::string MemberCppType(const pb::FieldDescriptor* Field)
	{
		// This test must come before is_repeated, since protobuf models a map as a repeated entry
		// message and it would otherwise become a TArray of entries.
		if (Field->is_map())
		{
			const pb::FieldDescriptor* Key = MapKeyField(Field);
			if (Key->type() != pb::FieldDescriptor::TYPE_STRING)
			{
				throw FGenError("map field " + Field->full_name() + ": only string keys are supported");
			}
			const std::string Value = ScalarCppType(MapValueField(Field));
			// Unreal's default FString keys ignore case while protobuf keys do not, so "a" and "A"
			// need the custom key functions to stay apart. The allocator is spelled out only
			// because it precedes them in the template parameters.
			return "TMap<FString, " + Value + ", FDefaultSetAllocator, " + MapKeyFuncs(Field) + ">";
		}
		const std::string Element = ScalarCppType(Field);
		if (Field->is_repeated())
		{
			return "TArray<" + Element + ">";
		}
		// A struct cannot contain itself by value, so a singular field on a recursive path is held
		// through a pointer.
		if (IsIndirect(Field))
		{
			return "TSharedPtr<" + Element + ", ESPMode::ThreadSafe>";
		}
		return Element;
	}

	// Searches the graph of message types, starting at the field's type. A field of the containing
	// type itself matches on the first step. Repeated and map fields return false at once, since
	// their containers already hold elements out of line.
	bool IsIndirect(const pb::FieldDescriptor* Field)
	{
		if (Field->is_repeated() || Field->type() != pb::FieldDescriptor::TYPE_MESSAGE)
		{
			return false;
		}
		// Does the field's message type lead back to the containing message through any message field?
		const pb::Descriptor* Target = Field->containing_type();
		std::set<const pb::Descriptor*> Seen;
		std::vector<const pb::Descriptor*> Pending = {Field->message_type()};
		while (!Pending.empty())
		{
			const pb::Descriptor* Message = Pending.back();
			Pending.pop_back();
			if (Message == Target)
			{
				return true;
			}
			// Stops cycles that do not pass through the target: if A holds B and B refers only to
			// itself, the search from A visits B once and ends.
			if (!Seen.insert(Message).second)
			{
				continue;
			}
			for (int Index = 0; Index < Message->field_count(); ++Index)
			{
				const pb::FieldDescriptor* Inner = Message->field(Index);
				// Repeated and map fields inside other messages are followed too, so with A
				// holding one B and B holding repeated A, the field in A is indirect.
				const pb::FieldDescriptor* Value = Inner->is_map() ? MapValueField(Inner) : Inner;
				if (Value->type() == pb::FieldDescriptor::TYPE_MESSAGE)
				{
					Pending.push_back(Value->message_type());
				}
			}
		}
		return false;
	}

	// Unreal properties support neither TSharedPtr nor maps with custom key functions, the two
	// forms excluded here.
	bool IsReflected(const pb::FieldDescriptor* Field)
	{
		return !Field->is_map() && !IsIndirect(Field);
	}

	bool HasTypedEnumAccessors(const pb::FieldDescriptor* Field)
	{
		return Field->type() == pb::FieldDescriptor::TYPE_ENUM && !Field->is_repeated() && RealOneof(Field) == nullptr
			&& Field->enum_type()->file() == Field->file();
	}

	std::string EnumNamesNumber(const pb::EnumDescriptor* Enum, const std::string& Expr)
	{
		// The set sorts the numbers and merges aliases, so two names for one number count once.
		// Protobuf requires at least one value, so reading both ends is valid.
		std::set<int> Numbers;
		for (int Index = 0; Index < Enum->value_count(); ++Index)
		{
			Numbers.insert(Enum->value(Index)->number());
		}
		const int Max = *Numbers.rbegin();
		// Distinct numbers that start at 0 and total Max + 1 have no gaps. For 0, 1, 2 one
		// comparison "<= 2u" is enough, and the unsigned cast turns negative input into large
		// values that fail it.
		if (*Numbers.begin() == 0 && static_cast<int>(Numbers.size()) == Max + 1)
		{
			return "static_cast<uint32>(" + Expr + ") <= " + std::to_string(Max) + "u";
		}
		// With gaps, as in 0, 1, 5, every number is compared. Expr is repeated each time, so it
		// should be free of side effects, and the result has no outer parentheses for use inside a
		// larger condition.
		std::string Condition;
		for (int Number : Numbers)
		{
			Condition += (Condition.empty() ? "" : " || ") + Expr + " == " + std::to_string(Number);
		}
		return Condition;
	}

	std::vector<const pb::Descriptor*> FileMessages(const pb::FileDescriptor* File)
	{
		std::vector<const pb::Descriptor*> Messages;
		std::function<void(const pb::Descriptor*)> Add = [&](const pb::Descriptor* Message)
		{
			// Map entries are messages that protobuf generates for map fields; they become TMap
			// members and get no struct of their own.
			if (Message->options().map_entry())
			{
				return;
			}
			Messages.push_back(Message);
			for (int Index = 0; Index < Message->nested_type_count(); ++Index)
			{
				Add(Message->nested_type(Index));
			}
		};
		for (int Index = 0; Index < File->message_type_count(); ++Index)
		{
			Add(File->message_type(Index));
		}
		return Messages;
	}

	std::vector<const pb::Descriptor*> DeclarationOrder(const pb::FileDescriptor* File)
	{
		const std::vector<const pb::Descriptor*> Messages = FileMessages(File);
		std::map<const pb::Descriptor*, std::set<const pb::Descriptor*>> Needs;
		for (const pb::Descriptor* Message : Messages)
		{
			std::set<const pb::Descriptor*>& MessageNeeds = Needs[Message];
			for (int Index = 0; Index < Message->field_count(); ++Index)
			{
				const pb::FieldDescriptor* Field = Message->field(Index);
				const pb::FieldDescriptor* Value = Field->is_map() ? MapValueField(Field) : Field;
				// Records which structs must be complete first. Array elements and map values
				// count as well as plain members; pointers do not. A message's use of itself is
				// skipped, since it could never be declared before itself.
				if (Value->type() == pb::FieldDescriptor::TYPE_MESSAGE && !IsIndirect(Field)
					&& Value->message_type()->file() == File && Value->message_type() != Message)
				{
					MessageNeeds.insert(Value->message_type());
				}
			}
		}

		std::vector<const pb::Descriptor*> Order;
		std::set<const pb::Descriptor*> Declared;
		while (Order.size() < Messages.size())
		{
			bool bFound = false;
			for (const pb::Descriptor* Message : Messages)
			{
				if (Declared.count(Message) != 0)
				{
					continue;
				}
				const std::set<const pb::Descriptor*>& MessageNeeds = Needs[Message];
				const bool bReady = std::all_of(MessageNeeds.begin(), MessageNeeds.end(),
					[&](const pb::Descriptor* Need) { return Declared.count(Need) != 0; });
				if (bReady)
				{
					Order.push_back(Message);
					Declared.insert(Message);
					bFound = true;
					// Restarting from the top keeps the order near that of the file. If A needs B
					// and C needs nothing, the result is B, A, C.
					break;
				}
			}
			// A full pass without progress means the remaining messages wait on each other. Arrays
			// count too, so two messages holding repeated fields of each other end here.
			if (!bFound)
			{
				throw FGenError(File->name() + ": its messages hold each other by value in a cycle");
			}
		}
		return Order;
	}

	std::vector<std::string> CommentLines(const pb::SourceLocation& Location)
	{
		std::string Text = Location.leading_comments;
		while (!Text.empty() && (Text.back() == '\n' || Text.back() == ' '))
		{
			Text.pop_back();
		}
		if (Text.empty())
		{
			return {};
		}
		std::vector<std::string> Lines = Split(Text, '\n');
		for (std::string& Line : Lines)
		{
			if (!Line.empty() && Line.front() == ' ')
			{
				// Removes just the one space that usually follows the comment marker, so deeper
				// indentation in the text survives.
				Line.erase(0, 1);
			}
			while (!Line.empty() && (Line.back() == ' ' || Line.back() == '\t' || Line.back() == '\r'))
			{
				Line.pop_back();
			}
			// The text must neither close the generated comment early nor open a nested one ("image/*").
			for (const char* Pair : {"*/", "/*"})
			{
				for (size_t At = Line.find(Pair); At != std::string::npos; At = Line.find(Pair, At))
				{
					Line.insert(At + 1, " ");
				}
			}
		}
		return Lines;
	}

	// Matches by full protobuf name, package included, so a message called Value in another
	// package is not affected.
	bool HasHandWrittenCopy(const pb::Descriptor* Message)
	{
		static const std::set<std::string> Names = {
			"google.protobuf.Value", "google.protobuf.Struct", "google.protobuf.ListValue"};
		return Names.count(Message->full_name()) != 0;
	}

	bool HasHandWrittenOneofAccessors(const pb::Descriptor* Message)
	{
		// Of the three types above, Value is the one that contains a oneof.
		return Message->full_name() == "google.protobuf.Value";
	}
}
