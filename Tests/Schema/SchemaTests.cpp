// Checks the built descriptor sets of the protocol schema against the figures of SchemaFigures.h: the
// twenty embedded files in registration order, their messages, enums, services and fields, the
// validation rules that travel without their import, and the Centrifuge client schema.

#include "SchemaFigures.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/util/message_differencer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
	namespace pb = google::protobuf;
	namespace Figures = ZizevaSchemaFigures;

	// Both the options of fields and the options of oneofs are searched for this record number
	// when the rules are collected.
	constexpr int ValidateExtension = 1159;
	// The full set must hold a file of this name, and that file brings in the types the rule
	// payloads are parsed as.
	constexpr const char* ValidateImport = "buf/validate/validate.proto";

	// Splits on whitespace, so runs of spaces or line breaks count as one gap and an empty text
	// gives an empty list. "A B:N" gives the two words "A" and "B:N". Text must not be null.
	std::vector<std::string> Words(const char* Text)
	{
		std::istringstream In(Text);
		return {std::istream_iterator<std::string>(In), std::istream_iterator<std::string>()};
	}

	// A file that cannot be opened gives an empty string instead of an error; the file counts
	// asserted later are what make a wrong path show up. Binary mode keeps the platform from
	// translating line ends inside the serialized bytes.
	std::string ReadFile(const char* Path)
	{
		std::ifstream In(Path, std::ios::binary);
		return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
	}

	// The `file` entries of a serialized FileDescriptorSet, byte for byte.
	std::vector<std::string> RawFileEntries(const std::string& SetBytes)
	{
		std::vector<std::string> Entries;
		pb::io::CodedInputStream In(reinterpret_cast<const uint8_t*>(SetBytes.data()), static_cast<int>(SetBytes.size()));
		// ReadTag returns 0 at the end of the input, which ends the loop.
		while (const uint32_t Tag = In.ReadTag())
		{
			uint32_t Length = 0;
			std::string Entry;
			// (1 << 3) | 2 is 10, the tag of field 1 with a length-delimited payload. The checks
			// run left to right, so the length is read before the bytes it measures. Another tag
			// or a cut-off entry drops everything gathered so far, and the caller then sees a
			// wrong entry count.
			if (Tag != ((1u << 3) | 2u) || !In.ReadVarint32(&Length) || !In.ReadString(&Entry, static_cast<int>(Length)))
			{
				return {};
			}
			Entries.push_back(std::move(Entry));
		}
		return Entries;
	}

	// The payloads of every record of one field number in an unknown field set, joined; parsing the joined
	// bytes gives the merged message, as a reader that knows the extension would see it.
	std::string JoinedPayload(const pb::UnknownFieldSet& Fields, int Number, int* Records)
	{
		std::string Joined;
		*Records = 0;
		for (int i = 0; i < Fields.field_count(); ++i)
		{
			const pb::UnknownField& Field = Fields.field(i);
			// The type test has to come before length_delimited(), which may be called only on a
			// field of that type. A record with the same number but another wire type is passed
			// over.
			if (Field.number() == Number && Field.type() == pb::UnknownField::TYPE_LENGTH_DELIMITED)
			{
				Joined += Field.length_delimited();
				// An empty payload still counts as a record though it adds no bytes, so callers
				// test the count and not the string. Payloads "ab" and "cd" give "abcd" and a
				// count of 2.
				++*Records;
			}
		}
		return Joined;
	}

	// Takes the name by value and edits that copy: "FOO_BAR" becomes "FOOBAR". Letter case is
	// kept.
	std::string StripUnderscores(std::string Name)
	{
		Name.erase(std::remove(Name.begin(), Name.end(), '_'), Name.end());
		return Name;
	}

	// The row of the field-kind table that a field counts under.
	std::string FieldKind(const pb::FieldDescriptor& Field)
	{
		// Names the bare type without regard to repetition, presence or oneof. Three well-known
		// types keep their full name, other messages fall together as "message", enums as "enum",
		// and scalars go by their proto name, such as "string".
		auto TypeName = [](const pb::FieldDescriptor& F) -> std::string {
			switch (F.type())
			{
			case pb::FieldDescriptor::TYPE_MESSAGE:
			{
				const std::string& Name = F.message_type()->full_name();
				if (Name == "google.protobuf.Timestamp" || Name == "google.protobuf.Struct" || Name == "google.protobuf.Value")
				{
					return Name;
				}
				return "message";
			}
			case pb::FieldDescriptor::TYPE_ENUM:
				return "enum";
			default:
				return F.type_name();
			}
		};
		// Maps must be tested first, because a map field is also a repeated field of its entry
		// message and would otherwise count as "repeated message". A map from string to Timestamp
		// gives "map<string, google.protobuf.Timestamp>".
		if (Field.is_map())
		{
			const std::string Value = TypeName(*Field.message_type()->map_value());
			return "map<" + TypeName(*Field.message_type()->map_key()) + ", " + Value + ">";
		}
		if (Field.is_repeated())
		{
			return "repeated " + TypeName(Field);
		}
		// real_containing_oneof() is null for the synthetic oneof that wraps a proto3 optional
		// field, so such a field passes on to the optional case below. containing_oneof() would
		// catch it here.
		if (Field.real_containing_oneof() != nullptr)
		{
			// The members of Value's own oneof share one row, whatever their types.
			if (Field.containing_type()->full_name() == "google.protobuf.Value")
			{
				return "google.protobuf.Value oneof member";
			}
			// Message members fall together even for the well-known types, so a Timestamp in a
			// oneof counts as "oneof member of message type", while a string counts as "oneof
			// member string".
			return Field.type() == pb::FieldDescriptor::TYPE_MESSAGE ? "oneof member of message type" : "oneof member " + TypeName(Field);
		}
		const std::string Type = TypeName(Field);
		if (Field.has_optional_keyword())
		{
			// rfind with position 0 can match only at the start, which makes it a prefix test. An
			// optional Timestamp therefore becomes "optional message", though a plain one keeps
			// its full name, and an optional string becomes "optional string".
			return "optional " + (Type.rfind("google.protobuf.", 0) == 0 ? std::string("message") : Type);
		}
		return Type;
	}

	// Fixture that reads and builds both descriptor sets once for the whole suite. The tests share
	// the results through static pointers and must leave the sets and pools unchanged, since a
	// change would carry over into later tests. Descriptor pointers taken from the pools stay
	// valid until the suite is torn down.
	class FSchemaTest : public ::testing::Test
	{
	protected:
		static void SetUpTestSuite()
		{
			EmbeddedBytes = new std::string(ReadFile(ZIZEVA_EMBEDDED_DESCRIPTORS_PATH));
			Embedded = new pb::FileDescriptorSet();
			Full = new pb::FileDescriptorSet();
			EmbeddedPool = new pb::DescriptorPool();
			FullPool = new pb::DescriptorPool();
			BuildErrors = new std::vector<std::string>();
			Embedded->ParseFromString(*EmbeddedBytes);
			Full->ParseFromString(ReadFile(ZIZEVA_DESCRIPTOR_SET_PATH));

			// The embedded files go in one by one, in their order: a file whose imports are not in yet fails.
			for (const pb::FileDescriptorProto& File : Embedded->file())
			{
				// BuildFile returns null for a file it rejects. Names are gathered here instead of
				// failing at once, so one test can report them together. A rejected file also
				// makes later files that import it fail, so the first name in the list is the one
				// to look at.
				if (EmbeddedPool->BuildFile(File) == nullptr)
				{
					BuildErrors->push_back(File.name());
				}
			}
			// This pool is filled in list order too, so the full set has to list imports ahead of
			// the files that use them. A file that fails here shows up later as a null lookup.
			for (const pb::FileDescriptorProto& File : Full->file())
			{
				FullPool->BuildFile(File);
			}
			FullFactory = new pb::DynamicMessageFactory(FullPool);
		}

		static void TearDownTestSuite()
		{
			// The factory goes before FullPool, because the message types it made rest on
			// descriptors that the pool owns.
			delete FullFactory;
			delete FullPool;
			delete EmbeddedPool;
			delete Full;
			delete Embedded;
			delete EmbeddedBytes;
			delete BuildErrors;
		}

		// Every top-level message of the embedded files that the figures cover, in registration order.
		static std::vector<const pb::Descriptor*> AllMessages()
		{
			std::vector<const pb::Descriptor*> Messages;
			for (const Figures::FFile& Expected : Figures::Files)
			{
				// A file missing from the pool is skipped without a failure here; the tests that
				// look files up by name assert on it. Nested messages are not gathered, which
				// leaves the entry types of map fields out of the field counts.
				if (const pb::FileDescriptor* File = EmbeddedPool->FindFileByName(Expected.Name))
				{
					for (int i = 0; i < File->message_type_count(); ++i)
					{
						Messages.push_back(File->message_type(i));
					}
				}
			}
			return Messages;
		}

		// The raw bytes are kept beside the parsed set because the canonical-form test needs the
		// entries exactly as they were stored.
		static std::string* EmbeddedBytes;
		static pb::FileDescriptorSet* Embedded;
		static pb::FileDescriptorSet* Full;
		static pb::DescriptorPool* EmbeddedPool;
		// Supplies the buf.validate rule types that the payloads of both sets are parsed with.
		static pb::DescriptorPool* FullPool;
		static pb::DynamicMessageFactory* FullFactory;
		// Names of the embedded files that the pool rejected, in the order they were tried.
		static std::vector<std::string>* BuildErrors;
	};

	std::string* FSchemaTest::EmbeddedBytes = nullptr;
	pb::FileDescriptorSet* FSchemaTest::Embedded = nullptr;
	pb::FileDescriptorSet* FSchemaTest::Full = nullptr;
	pb::DescriptorPool* FSchemaTest::EmbeddedPool = nullptr;
	pb::DescriptorPool* FSchemaTest::FullPool = nullptr;
	pb::DynamicMessageFactory* FSchemaTest::FullFactory = nullptr;
	std::vector<std::string>* FSchemaTest::BuildErrors = nullptr;

	TEST_F(FSchemaTest, EmbeddedFilesStandInRegistrationOrderWithTheirImports)
	{
		// Must be an assertion that stops the test, as the loop below uses the row of the embedded
		// set as an index into the figures.
		ASSERT_EQ(Embedded->file_size(), static_cast<int>(Figures::Files.size()));
		EXPECT_TRUE(BuildErrors->empty()) << "files that do not build in registration order: " << ::testing::PrintToString(*BuildErrors);
		for (int Row = 0; Row < Embedded->file_size(); ++Row)
		{
			const pb::FileDescriptorProto& File = Embedded->file(Row);
			const Figures::FFile& Expected = Figures::Files[Row];
			SCOPED_TRACE(Expected.Name);
			EXPECT_EQ(File.name(), Expected.Name);
			EXPECT_EQ(File.package(), Expected.Package);
			EXPECT_EQ(File.syntax(), "proto3");
			std::vector<std::string> ExpectedImports;
			for (int32_t ImportRow : Expected.Imports)
			{
				// Import rows count from one, so an import of 1 means Files[0]. The names are then
				// compared as a list, which makes the order of the imports matter too.
				ExpectedImports.push_back(Figures::Files[ImportRow - 1].Name);
			}
			EXPECT_EQ(std::vector<std::string>(File.dependency().begin(), File.dependency().end()), ExpectedImports);
			EXPECT_EQ(File.public_dependency_size(), 0);
			EXPECT_EQ(File.weak_dependency_size(), 0);
			EXPECT_FALSE(File.has_source_code_info());
			EXPECT_EQ(File.extension_size(), 0);
		}
	}

	TEST_F(FSchemaTest, FullSetHoldsTheSameFilesWithSourceInfoAndTheValidateImport)
	{
		std::map<std::string, const pb::FileDescriptorProto*> ByName;
		for (const pb::FileDescriptorProto& File : Full->file())
		{
			// The pointers lead into Full, which outlives this map.
			ByName[File.name()] = &File;
		}
		ASSERT_TRUE(ByName.count(ValidateImport));
		for (const Figures::FFile& Expected : Figures::Files)
		{
			SCOPED_TRACE(Expected.Name);
			// Stops before the lookup below, since operator[] on a missing name would insert a
			// null pointer that is then dereferenced.
			ASSERT_TRUE(ByName.count(Expected.Name));
			const pb::FileDescriptorProto& File = *ByName[Expected.Name];
			EXPECT_TRUE(File.has_source_code_info());
			// The build results of the full pool are not kept during set-up, so this lookup is
			// what shows that the file was accepted.
			EXPECT_NE(FullPool->FindFileByName(Expected.Name), nullptr);
		}
	}

	TEST_F(FSchemaTest, MessagesOfEachFileInDeclarationOrder)
	{
		int32_t Messages = 0;
		int32_t MapEntries = 0;
		int32_t Enums = 0;
		for (const Figures::FFile& Expected : Figures::Files)
		{
			SCOPED_TRACE(Expected.Name);
			const pb::FileDescriptor* File = EmbeddedPool->FindFileByName(Expected.Name);
			ASSERT_NE(File, nullptr);
			std::vector<std::string> Names;
			int32_t FileMapEntries = 0;
			int32_t FileEnums = File->enum_type_count();
			for (int i = 0; i < File->message_type_count(); ++i)
			{
				const pb::Descriptor* Message = File->message_type(i);
				Names.push_back(Message->name());
				for (int n = 0; n < Message->nested_type_count(); ++n)
				{
					// The only nested messages are the entries of map fields.
					EXPECT_TRUE(Message->nested_type(n)->options().map_entry()) << Message->nested_type(n)->full_name();
					// A nested message that is not a map entry fails the check above and is left
					// out of the count.
					FileMapEntries += Message->nested_type(n)->options().map_entry() ? 1 : 0;
				}
				// Nested enums are added to the count and also refused by the next check, so a
				// passing file has top-level enums only.
				FileEnums += Message->enum_type_count();
				EXPECT_EQ(Message->enum_type_count(), 0) << "nested enum in " << Message->full_name();
			}
			EXPECT_EQ(Names, Words(Expected.Messages));
			EXPECT_EQ(FileMapEntries, Expected.MapEntries);
			EXPECT_EQ(FileEnums, Expected.Enums);
			Messages += File->message_type_count();
			MapEntries += FileMapEntries;
			Enums += FileEnums;
		}
		// The totals are compared as well as the rows, which catches a table whose rows and stated
		// totals disagree.
		EXPECT_EQ(Messages, Figures::TotalMessages);
		EXPECT_EQ(MapEntries, Figures::TotalMapEntries);
		EXPECT_EQ(Enums, Figures::TotalEnums);
	}

	TEST_F(FSchemaTest, EnumsAndTheirValues)
	{
		int32_t Listed = 0;
		for (const Figures::FEnum& Expected : Figures::Enums)
		{
			SCOPED_TRACE(Expected.FullName);
			const pb::EnumDescriptor* Enum = EmbeddedPool->FindEnumTypeByName(Expected.FullName);
			ASSERT_NE(Enum, nullptr);
			EXPECT_EQ(Enum->file()->name(), Expected.File);
			EXPECT_EQ(Enum->containing_type(), nullptr);
			std::vector<std::string> Values;
			for (int i = 0; i < Enum->value_count(); ++i)
			{
				// The figures are compared without underscores, so a value FOO_BAR has to be
				// listed as FOOBAR.
				Values.push_back(StripUnderscores(Enum->value(i)->name()));
				// Numbers must equal positions: 0, 1, 2 and so on, with no gaps and no aliases.
				EXPECT_EQ(Enum->value(i)->number(), i) << Enum->value(i)->name();
			}
			EXPECT_EQ(Values, Words(Expected.Values));
			++Listed;
		}
		// The enums of each file stand in the order of the table.
		for (const Figures::FFile& Expected : Figures::Files)
		{
			const pb::FileDescriptor* File = EmbeddedPool->FindFileByName(Expected.Name);
			ASSERT_NE(File, nullptr);
			std::vector<std::string> Actual, Wanted;
			for (int i = 0; i < File->enum_type_count(); ++i)
			{
				Actual.push_back(File->enum_type(i)->full_name());
			}
			for (const Figures::FEnum& Enum : Figures::Enums)
			{
				// Building a std::string makes == compare the text; two C string pointers would be
				// compared by address.
				if (std::string(Enum.File) == Expected.Name)
				{
					Wanted.push_back(Enum.FullName);
				}
			}
			// This second pass starts from the files, so it also finds an enum that a file
			// declares but the table lacks, which the lookup by name above cannot notice.
			EXPECT_EQ(Actual, Wanted) << Expected.Name;
		}
		EXPECT_EQ(Listed, Figures::TotalEnums);
	}

	TEST_F(FSchemaTest, ServicesMethodsPathsAndIdempotency)
	{
		int32_t Methods = 0;
		int32_t NoSideEffects = 0;
		// Shared by the services of the table, so a path that turns up twice fails at its insert.
		std::set<std::string> Paths;
		for (const Figures::FService& Expected : Figures::Services)
		{
			SCOPED_TRACE(Expected.FullName);
			const pb::ServiceDescriptor* Service = EmbeddedPool->FindServiceByName(Expected.FullName);
			ASSERT_NE(Service, nullptr);
			EXPECT_EQ(Service->file()->name(), Expected.File);
			const std::string Package = Service->file()->package();

			std::vector<std::string> Names, WantedNames;
			int32_t ServiceNoSideEffects = 0;
			const std::vector<std::string> Rows = Words(Expected.Methods);
			for (const std::string& Row : Rows)
			{
				// A row is a method name with an optional mark after a colon. Without a colon
				// find() gives npos, and substr then returns the whole word.
				WantedNames.push_back(Row.substr(0, Row.find(':')));
			}
			for (int i = 0; i < Service->method_count(); ++i)
			{
				const pb::MethodDescriptor* Method = Service->method(i);
				Names.push_back(Method->name());
				const std::string Path = "/" + Service->full_name() + "/" + Method->name();
				EXPECT_TRUE(Paths.insert(Path).second) << Path;
				// Holds the schema to a naming rule: a method Foo takes FooRequest and returns
				// FooResponse, both from the package of the service.
				EXPECT_EQ(Method->input_type()->full_name(), Package + "." + Method->name() + "Request") << Path;
				EXPECT_EQ(Method->output_type()->full_name(), Package + "." + Method->name() + "Response") << Path;
				EXPECT_FALSE(Method->client_streaming()) << Path;
				EXPECT_FALSE(Method->server_streaming()) << Path;

				const pb::MethodOptions::IdempotencyLevel Level = Method->options().idempotency_level();
				ServiceNoSideEffects += Level == pb::MethodOptions::NO_SIDE_EFFECTS ? 1 : 0;
				// Levels are compared only where the names line up. This keeps the index inside
				// the rows when the service has more methods than the table, and leaves a shifted
				// or missing name to the comparison of the lists below.
				if (i < static_cast<int>(Rows.size()) && Names.back() == WantedNames[i])
				{
					// "Foo:N" gives the mark "N", and a bare "Foo" gives an empty mark.
					const std::string Mark = Rows[i].find(':') == std::string::npos ? "" : Rows[i].substr(Rows[i].find(':') + 1);
					const pb::MethodOptions::IdempotencyLevel Wanted =
						Mark == "N" ? pb::MethodOptions::NO_SIDE_EFFECTS : Mark == "I" ? pb::MethodOptions::IDEMPOTENT : pb::MethodOptions::IDEMPOTENCY_UNKNOWN;
					// Compared by name so that a failure prints words instead of numbers.
					EXPECT_EQ(pb::MethodOptions::IdempotencyLevel_Name(Level), pb::MethodOptions::IdempotencyLevel_Name(Wanted)) << Path;
				}
			}
			EXPECT_EQ(Names, WantedNames);
			EXPECT_EQ(ServiceNoSideEffects, Expected.NoSideEffects);
			Methods += Service->method_count();
			NoSideEffects += ServiceNoSideEffects;
		}

		// Each file declares exactly the services of the table, in table order.
		int32_t Services = 0;
		for (const Figures::FFile& Expected : Figures::Files)
		{
			const pb::FileDescriptor* File = EmbeddedPool->FindFileByName(Expected.Name);
			ASSERT_NE(File, nullptr);
			std::vector<std::string> Actual, Wanted;
			for (int i = 0; i < File->service_count(); ++i)
			{
				Actual.push_back(File->service(i)->full_name());
			}
			for (const Figures::FService& Service : Figures::Services)
			{
				if (std::string(Service.File) == Expected.Name)
				{
					Wanted.push_back(Service.FullName);
				}
			}
			EXPECT_EQ(Actual, Wanted) << Expected.Name;
			// Counted from the descriptors and not from the table, so the total covers what the
			// files really declare.
			Services += File->service_count();
		}
		EXPECT_EQ(Services, Figures::TotalServices);
		EXPECT_EQ(Methods, Figures::TotalMethods);
		EXPECT_EQ(NoSideEffects, Figures::TotalNoSideEffects);
		EXPECT_EQ(static_cast<int32_t>(Paths.size()), Figures::TotalMethods);
	}

	TEST_F(FSchemaTest, FieldsByKindPresenceRepeatedAndMaps)
	{
		std::map<std::string, int32_t> Counts;
		int32_t Fields = 0;
		int32_t SingularMessages = 0;
		int32_t Optional = 0;
		int32_t SyntheticOneofs = 0;
		for (const pb::Descriptor* Message : AllMessages())
		{
			for (int i = 0; i < Message->field_count(); ++i)
			{
				const pb::FieldDescriptor* Field = Message->field(i);
				++Counts[FieldKind(*Field)];
				++Fields;
				const bool bMessage = Field->type() == pb::FieldDescriptor::TYPE_MESSAGE;
				// Map fields report themselves as repeated, so they are left out here along with
				// lists, oneof members and optional fields.
				if (bMessage && !Field->is_repeated() && Field->real_containing_oneof() == nullptr && !Field->has_optional_keyword())
				{
					++SingularMessages;
				}
				Optional += Field->has_optional_keyword() ? 1 : 0;
				// Fields stand in ascending number order.
				if (i > 0)
				{
					// Fields are visited in declaration order, so this demands that declaration
					// order and number order agree.
					EXPECT_LT(Message->field(i - 1)->number(), Field->number()) << Field->full_name();
				}
			}
			for (int i = 0; i < Message->oneof_decl_count(); ++i)
			{
				SyntheticOneofs += Message->oneof_decl(i)->is_synthetic() ? 1 : 0;
			}
		}

		std::map<std::string, int32_t> Wanted;
		for (const Figures::FFieldKind& Kind : Figures::FieldKinds)
		{
			Wanted[Kind.Kind] = Kind.Fields;
		}
		for (const auto& [Kind, Number] : Wanted)
		{
			// A kind that no field has compares as 0; asking count() first avoids inserting an
			// empty entry into Counts.
			EXPECT_EQ(Counts.count(Kind) ? Counts[Kind] : 0, Number) << "fields of kind " << Kind;
		}
		// The reverse pass finds kinds that occur in the schema but have no row in the table.
		for (const auto& [Kind, Number] : Counts)
		{
			EXPECT_TRUE(Wanted.count(Kind)) << Number << " fields of the unexpected kind " << Kind;
		}
		EXPECT_EQ(Fields, Figures::TotalFields);
		EXPECT_EQ(SingularMessages, Figures::SingularMessageFields);
		EXPECT_EQ(Optional, Figures::Proto3OptionalFields);
		// Each proto3 optional field gets one synthetic oneof of its own, so both counts must meet
		// the same figure.
		EXPECT_EQ(SyntheticOneofs, Figures::Proto3OptionalFields);
	}

	TEST_F(FSchemaTest, RealOneofsAreTheThreeListed)
	{
		std::map<std::string, std::vector<std::string>> Actual, Wanted;
		for (const pb::Descriptor* Message : AllMessages())
		{
			for (int i = 0; i < Message->oneof_decl_count(); ++i)
			{
				const pb::OneofDescriptor* Oneof = Message->oneof_decl(i);
				// Synthetic oneofs come from optional fields and were never written as oneofs in
				// the schema.
				if (Oneof->is_synthetic())
				{
					continue;
				}
				std::vector<std::string>& Members = Actual[Oneof->full_name()];
				for (int f = 0; f < Oneof->field_count(); ++f)
				{
					Members.push_back(Oneof->field(f)->name());
				}
			}
		}
		for (const Figures::FOneof& Oneof : Figures::Oneofs)
		{
			Wanted[Oneof.FullName] = Words(Oneof.Members);
		}
		// The oneofs are matched by full name whatever their order, but the members inside each
		// must stand in the listed order.
		EXPECT_EQ(Actual, Wanted);
	}

	TEST_F(FSchemaTest, EmptyMessagesAndDeprecatedMarks)
	{
		std::set<std::string> Empty, DeprecatedFields, DeprecatedMessages;
		for (const pb::Descriptor* Message : AllMessages())
		{
			if (Message->field_count() == 0)
			{
				Empty.insert(Message->full_name());
			}
			if (Message->options().deprecated())
			{
				DeprecatedMessages.insert(Message->full_name());
			}
			for (int i = 0; i < Message->field_count(); ++i)
			{
				if (Message->field(i)->options().deprecated())
				{
					DeprecatedFields.insert(Message->field(i)->full_name());
				}
			}
		}
		// These comparisons go through sets, so the order of the names in the figures does not
		// matter.
		EXPECT_EQ(Empty, std::set<std::string>(Figures::EmptyMessages.begin(), Figures::EmptyMessages.end()));
		EXPECT_EQ(DeprecatedFields, std::set<std::string>(Figures::DeprecatedFields.begin(), Figures::DeprecatedFields.end()));
		EXPECT_EQ(DeprecatedMessages, std::set<std::string>(Figures::DeprecatedMessages.begin(), Figures::DeprecatedMessages.end()));
	}

	// Rules written against buf/validate travel in the embedded files as the bytes of option 1159, one
	// record per field or oneof, and say exactly what the full set says.
	TEST_F(FSchemaTest, ValidationRulesTravelWithoutTheirImport)
	{
		const pb::Descriptor* FieldRules = FullPool->FindMessageTypeByName("buf.validate.FieldRules");
		const pb::Descriptor* OneofRules = FullPool->FindMessageTypeByName("buf.validate.OneofRules");
		ASSERT_NE(FieldRules, nullptr);
		ASSERT_NE(OneofRules, nullptr);

		// Full name of a field or oneof -> joined payloads of its 1159 records.
		using FRules = std::map<std::string, std::string>;
		// Walks the parsed file messages and reads the rules from the unknown fields of their
		// options, where records of an extension end up when the program has no generated code
		// registered for it. Keys are full names: field f of message M in package p is stored as
		// "p.M.f". Only top-level messages are visited.
		auto Collect = [](const pb::FileDescriptorProto& File, FRules& Fields, FRules& Oneofs, int* MaxRecords) {
			for (const pb::DescriptorProto& Message : File.message_type())
			{
				const std::string Prefix = File.package() + "." + Message.name() + ".";
				int Records = 0;
				for (const pb::FieldDescriptorProto& Field : Message.field())
				{
					// JoinedPayload resets Records on every call, so one counter can serve the
					// fields and then the oneofs.
					const std::string Payload = JoinedPayload(Field.options().unknown_fields(), ValidateExtension, &Records);
					if (Records > 0)
					{
						Fields[Prefix + Field.name()] = Payload;
						*MaxRecords = std::max(*MaxRecords, Records);
					}
				}
				for (const pb::OneofDescriptorProto& Oneof : Message.oneof_decl())
				{
					const std::string Payload = JoinedPayload(Oneof.options().unknown_fields(), ValidateExtension, &Records);
					if (Records > 0)
					{
						Oneofs[Prefix + Oneof.name()] = Payload;
						*MaxRecords = std::max(*MaxRecords, Records);
					}
				}
			}
		};

		std::set<std::string> EmbeddedNames;
		FRules EmbeddedFields, EmbeddedOneofs, FullFields, FullOneofs;
		int EmbeddedMaxRecords = 0, FullMaxRecords = 0;
		for (const pb::FileDescriptorProto& File : Embedded->file())
		{
			EmbeddedNames.insert(File.name());
			Collect(File, EmbeddedFields, EmbeddedOneofs, &EmbeddedMaxRecords);
		}
		for (const pb::FileDescriptorProto& File : Full->file())
		{
			// Keeps the rule comparison to files present in both sets, so options in the validate
			// file itself do not count as a difference.
			if (EmbeddedNames.count(File.name()))
			{
				Collect(File, FullFields, FullOneofs, &FullMaxRecords);
			}
		}
		// Without this, two empty maps would compare as equal and the test would pass with no
		// rules read.
		EXPECT_FALSE(EmbeddedFields.empty());
		// Only the embedded side is held to a single record. The full set may split a rule over
		// several, which the joined payload evens out.
		EXPECT_LE(EmbeddedMaxRecords, 1);

		// First compares the names in both directions, then parses the payloads under each shared
		// name as the given rule type and compares the messages.
		auto ExpectSameRules = [&](const FRules& Actual, const FRules& Wanted, const pb::Descriptor* Type) {
			std::set<std::string> ActualNames, WantedNames;
			for (const auto& [Name, Bytes] : Actual)
			{
				ActualNames.insert(Name);
			}
			for (const auto& [Name, Bytes] : Wanted)
			{
				WantedNames.insert(Name);
			}
			EXPECT_EQ(ActualNames, WantedNames);
			for (const auto& [Name, Bytes] : Actual)
			{
				const auto Found = Wanted.find(Name);
				// A missing name has already been reported by the comparison of the name sets.
				if (Found == Wanted.end())
				{
					continue;
				}
				// New() hands over ownership, so each message goes straight into a unique_ptr.
				std::unique_ptr<pb::Message> A(FullFactory->GetPrototype(Type)->New());
				std::unique_ptr<pb::Message> B(FullFactory->GetPrototype(Type)->New());
				// A fatal assertion inside a lambda leaves only the lambda, so the oneof rules are
				// still compared after a failure among the field rules.
				ASSERT_TRUE(A->ParseFromString(Bytes)) << Name;
				ASSERT_TRUE(B->ParseFromString(Found->second)) << Name;
				// Unknown fields at the top level would mean that the payload holds something the
				// rule type does not describe.
				EXPECT_TRUE(A->GetReflection()->GetUnknownFields(*A).empty()) << Name;
				// Compares parsed messages and not bytes, so the same rule written in another
				// field order still matches.
				EXPECT_TRUE(pb::util::MessageDifferencer::Equals(*A, *B)) << Name << ": " << A->ShortDebugString() << " vs " << B->ShortDebugString();
			}
		};
		ExpectSameRules(EmbeddedFields, FullFields, FieldRules);
		ExpectSameRules(EmbeddedOneofs, FullOneofs, OneofRules);
	}

	// Each embedded descriptor is in canonical form, so re-serializing a parsed copy gives the same bytes.
	TEST_F(FSchemaTest, EmbeddedDescriptorsAreCanonicalBytes)
	{
		// Works from the stored bytes and not from the parsed set, whose serialization would
		// already have been normalized.
		const std::vector<std::string> Entries = RawFileEntries(*EmbeddedBytes);
		ASSERT_EQ(Entries.size(), Figures::Files.size());
		for (size_t i = 0; i < Entries.size(); ++i)
		{
			pb::FileDescriptorProto File;
			ASSERT_TRUE(File.ParseFromString(Entries[i]));
			// Fields out of number order or numbers written with more bytes than needed would come
			// back different. Records of unknown options survive parsing and are written out
			// again, so they are part of the comparison.
			EXPECT_EQ(File.SerializeAsString(), Entries[i]) << File.name();
		}
	}

	// Stands outside the fixture because it needs none of the shared pools: it reads one
	// serialized file descriptor, not a set.
	TEST(FCentrifugeSchemaTest, ClientProtocolFile)
	{
		pb::FileDescriptorProto File;
		ASSERT_TRUE(File.ParseFromString(ReadFile(ZIZEVA_CENTRIFUGE_DESCRIPTOR_PATH)));
		EXPECT_EQ(File.name(), Figures::CentrifugeFile);
		EXPECT_EQ(File.package(), Figures::CentrifugePackage);
		EXPECT_EQ(File.syntax(), "proto3");
		// Having no imports is also what lets the file build alone in the empty pool further down.
		EXPECT_EQ(File.dependency_size(), 0);
		EXPECT_EQ(File.enum_type_size(), 0);
		EXPECT_EQ(File.service_size(), 0);
		EXPECT_TRUE(File.has_source_code_info());
		EXPECT_EQ(File.message_type_size(), Figures::CentrifugeMessages);
		int32_t MapEntries = 0;
		int32_t WithMaps = 0;
		for (const pb::DescriptorProto& Message : File.message_type())
		{
			EXPECT_EQ(Message.enum_type_size(), 0) << Message.name();
			for (const pb::DescriptorProto& Nested : Message.nested_type())
			{
				EXPECT_TRUE(Nested.options().map_entry()) << Message.name() << "." << Nested.name();
			}
			// Every nested message was just checked to be a map entry, so their number is the
			// number of map fields. A message with three maps adds 3 here and 1 to WithMaps.
			MapEntries += Message.nested_type_size();
			WithMaps += Message.nested_type_size() > 0 ? 1 : 0;
		}
		EXPECT_EQ(MapEntries, Figures::CentrifugeMapEntries);
		EXPECT_EQ(WithMaps, Figures::CentrifugeMessagesWithMaps);

		pb::DescriptorPool Pool;
		// Building checks what parsing does not, such as whether the type names used by fields
		// resolve. The descriptors belong to the local pool and end with it.
		const pb::FileDescriptor* Built = Pool.BuildFile(File);
		ASSERT_NE(Built, nullptr);
		for (const char* Name : {"Publication", "SubscribeRequest", "ClientInfo", "Reply", "Command"})
		{
			EXPECT_NE(Pool.FindMessageTypeByName(std::string(Figures::CentrifugePackage) + "." + Name), nullptr) << Name;
		}
	}
} // namespace
