// The rules by which ZizevaProtoGen turns the schema into engine types: names, member representations,
// presence, declaration order and the operation tables a field needs. The emitters ask these functions and
// decide nothing about the schema themselves.
#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace ProtoGen
{
	namespace pb = google::protobuf;

	/** A schema the generator cannot represent; the message names the element and the reason. */
	class FGenError : public std::runtime_error
	{
	public:
		using std::runtime_error::runtime_error;
	};

	/** How the presence of a single value is recorded (the codec's EProtoFieldPresence). */
	enum class EPresence
	{
		None,
		Optional,
		Oneof,
		SubMessage,
	};

	// Names ---------------------------------------------------------------------------------------------

	/** "created_at" gives "CreatedAt": split at underscores, drop empty pieces, upper-case each first letter. */
	std::string PascalCase(const std::string& SnakeName);

	/** "Zizeva" and the package's parts with their first letter upper-cased, a leading "zizeva" part left out. */
	std::string TypePrefix(const std::string& Package);

	/** The struct of a message: "F", the type prefix, the names of any containing messages, the message name. */
	std::string StructName(const pb::Descriptor* Message);

	/** The engine enum of a schema enum: as StructName with "E". */
	std::string EnumName(const pb::EnumDescriptor* Enum);

	/** The schema value name without underscores ("NULL_VALUE" gives "NULLVALUE"). */
	std::string EnumeratorName(const pb::EnumValueDescriptor* Value);

	/** The case enum of a real oneof: "E", the struct name without its "F", the oneof in PascalCase, "Case". */
	std::string CaseEnumName(const pb::OneofDescriptor* Oneof);

	/** The int32 case member of a real oneof: the oneof in PascalCase, then "Case". */
	std::string CaseMemberName(const pb::OneofDescriptor* Oneof);

	/** The member that holds a field's value: the field name in PascalCase. */
	std::string MemberName(const pb::FieldDescriptor* Field);

	/** The bool presence flag of a field: "bHas" and the member name. */
	std::string HasFlagName(const pb::FieldDescriptor* Field);

	/** Module-relative path of a .proto file's header or source, without extension:
	 *  "zizeva/auth/v1/api_keys.proto" gives "zizeva/auth/v1/ZizevaAuthV1ApiKeys". */
	std::string FileStem(const pb::FileDescriptor* File);

	/** The file name part of FileStem ("ZizevaAuthV1ApiKeys"). */
	std::string FileBaseName(const pb::FileDescriptor* File);

	/** A C++ identifier unique to the file, for its generated tables ("ZizevaAuthV1ApiKeys"). */
	inline std::string FileSymbol(const pb::FileDescriptor* File) { return FileBaseName(File); }

	// Fields --------------------------------------------------------------------------------------------

	/** A map field's value field (field 2 of its entry message); null for other fields. */
	const pb::FieldDescriptor* MapValueField(const pb::FieldDescriptor* Field);

	/** A map field's key field (field 1 of its entry message); null for other fields. */
	const pb::FieldDescriptor* MapKeyField(const pb::FieldDescriptor* Field);

	/** The real (not synthetic) oneof of a field, or null. */
	const pb::OneofDescriptor* RealOneof(const pb::FieldDescriptor* Field);

	/** The real oneofs of a message, in declaration order. */
	std::vector<const pb::OneofDescriptor*> RealOneofs(const pb::Descriptor* Message);

	EPresence Presence(const pb::FieldDescriptor* Field);

	/** The EProtoFieldKind enumerator name for a field type ("String", "Message", ...). */
	std::string KindName(pb::FieldDescriptor::Type Type);

	/** The member type that holds one value of the type (no container): "int32", "FString", a struct name. */
	std::string ScalarCppType(const pb::FieldDescriptor* ValueField);

	/** The initialiser that gives a value of ScalarCppType its default, or "" for class types. */
	std::string DefaultInitializer(const pb::FieldDescriptor* ValueField);

	/** The key functions of a map member: protobuf keys differ in letter case, so they compare exactly. */
	std::string MapKeyFuncs(const pb::FieldDescriptor* Field);

	/** Complete member type of the field: arrays, maps and shared pointers included. */
	std::string MemberCppType(const pb::FieldDescriptor* Field);

	/** A field that holds its message through a thread-safe shared pointer: a single message field whose
	 *  type leads back to the field's own message, which could not hold it by value. */
	bool IsIndirect(const pb::FieldDescriptor* Field);

	/** Whether the engine's reflection sees the member. Maps with exact key matching and shared pointers
	 *  are beyond it. */
	bool IsReflected(const pb::FieldDescriptor* Field);

	/** A single enum field outside any oneof whose enum comes from the field's own .proto file: it gets the
	 *  typed getter and setter. */
	bool HasTypedEnumAccessors(const pb::FieldDescriptor* Field);

	/** The condition (C++ expression over Expr, an int32) that holds when the enum names the number. */
	std::string EnumNamesNumber(const pb::EnumDescriptor* Enum, const std::string& Expr);

	/** Messages of the file that get a struct (top-level messages, map entries skipped), in declaration order. */
	std::vector<const pb::Descriptor*> FileMessages(const pb::FileDescriptor* File);

	/** The same messages in declaration order for a header: each after the messages of its file that it
	 *  holds (by value, in arrays, in oneofs or as map values), otherwise the earliest in the file first. */
	std::vector<const pb::Descriptor*> DeclarationOrder(const pb::FileDescriptor* File);

	/** Leading comment of an element, as lines without the one blank that "//" leaves; empty when none. */
	std::vector<std::string> CommentLines(const pb::SourceLocation& Location);

	/** The message types whose special members and oneof accessors are written by hand, not generated. */
	bool HasHandWrittenCopy(const pb::Descriptor* Message);
	bool HasHandWrittenOneofAccessors(const pb::Descriptor* Message);
}
