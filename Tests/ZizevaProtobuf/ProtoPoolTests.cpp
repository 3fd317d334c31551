// The descriptor pool: when it exists, which registrations it keeps, exact lookups, and the broken
// descriptors that stop the program.
#include "ProtoTestUtil.h"
#include "ZizevaUpbProtocolRegistry.h"
#include "ZizevaUpbProtocolRegistryInternal.h"

#include "Misc/Base64.h"

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.pb.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
	class ProtoPool : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			ZizevaProtobuf_ShutdownDescriptors();
		}

		void TearDown() override
		{
			ZizevaProtobuf_ShutdownDescriptors();
		}
	};

	/** A serialized proto3 file with one message, which may have a field of a message type from Import. */
	std::string MakeFile(const std::string& Name, const std::string& Package, const std::string& Message,
		const std::string& Import = std::string(), const std::string& FieldType = std::string())
	{
		google::protobuf::FileDescriptorProto File;
		File.set_name(Name);
		File.set_package(Package);
		File.set_syntax("proto3");
		google::protobuf::DescriptorProto* Type = File.add_message_type();
		Type->set_name(Message);
		if (!Import.empty())
		{
			File.add_dependency(Import);
			google::protobuf::FieldDescriptorProto* Field = Type->add_field();
			Field->set_name("other");
			Field->set_number(1);
			Field->set_label(google::protobuf::FieldDescriptorProto::LABEL_OPTIONAL);
			Field->set_type(google::protobuf::FieldDescriptorProto::TYPE_MESSAGE);
			Field->set_type_name(FieldType);
		}
		return File.SerializeAsString();
	}

	void Register(const std::string& Bytes, const char* Name)
	{
		ZizevaProtobuf_RegisterFileDescriptor(reinterpret_cast<const uint8*>(Bytes.data()), static_cast<int32>(Bytes.size()), Name);
	}

	std::string Base64Of(const std::string& Bytes)
	{
		const FString Text = FBase64::Encode(reinterpret_cast<const uint8*>(Bytes.data()), static_cast<uint32>(Bytes.size()));
		return ZizevaProtoTest::Utf8(Text);
	}

	int32 FileCount()
	{
		return ZizevaProtobuf_GetRegisteredFiles().Num();
	}
}

TEST_F(ProtoPool, ExistsFromItsFirstCreatingCallUntilShutDown)
{
	EXPECT_EQ(ZizevaProtobuf_DefPool(), nullptr);
	ZizevaProtobuf_ShutdownDescriptors();
	EXPECT_EQ(ZizevaProtobuf_DefPool(), nullptr);

	ZizevaProtobuf_RegisterCoreDescriptors();
	FZizevaDefPool* const Pool = ZizevaProtobuf_DefPool();
	ASSERT_NE(Pool, nullptr);
	ZizevaProtobuf_RegisterCoreDescriptors();
	EXPECT_EQ(ZizevaProtobuf_DefPool(), Pool);
	// The core registration adds no file, not even the well-known types.
	EXPECT_EQ(ZizevaProtobuf_FindMessageDef("google.protobuf.Duration"), nullptr);
	EXPECT_EQ(FileCount(), 0);

	ZizevaProtobuf_ShutdownDescriptors();
	EXPECT_EQ(ZizevaProtobuf_DefPool(), nullptr);
	ZizevaProtobuf_ShutdownDescriptors();
	EXPECT_EQ(ZizevaProtobuf_DefPool(), nullptr);

	// A lookup creates a new, empty pool.
	EXPECT_EQ(ZizevaProtobuf_FindMessageDef("pa.A"), nullptr);
	EXPECT_NE(ZizevaProtobuf_DefPool(), nullptr);
}

TEST_F(ProtoPool, KeepsOneFilePerNameWhateverItsCase)
{
	Register(MakeFile("a.proto", "pa", "A"), "a.proto");
	// Other bytes under the same name in other letter case are not added.
	Register(MakeFile("other.proto", "pa", "Other"), "A.PROTO");
	EXPECT_EQ(FileCount(), 1);
	EXPECT_NE(ZizevaProtobuf_FindMessageDef("pa.A"), nullptr);
	EXPECT_EQ(ZizevaProtobuf_FindMessageDef("pa.Other"), nullptr);
}

TEST_F(ProtoPool, KeysFilesWithoutANameByTheirAddress)
{
	const std::string First = MakeFile("first.proto", "pa", "First");
	const std::string Second = MakeFile("second.proto", "pa", "Second");
	Register(First, nullptr);
	Register(Second, "");
	// The same address again is the same key, so the file does not reach the pool twice.
	Register(First, nullptr);
	EXPECT_EQ(FileCount(), 2);
	EXPECT_NE(ZizevaProtobuf_FindMessageDef("pa.First"), nullptr);
	EXPECT_NE(ZizevaProtobuf_FindMessageDef("pa.Second"), nullptr);
}

TEST_F(ProtoPool, IgnoresMissingOrEmptyData)
{
	const std::string File = MakeFile("a.proto", "pa", "A");
	ZizevaProtobuf_RegisterFileDescriptor(nullptr, 10, "a.proto");
	ZizevaProtobuf_RegisterFileDescriptor(reinterpret_cast<const uint8*>(File.data()), 0, "a.proto");
	ZizevaProtobuf_RegisterFileDescriptor(reinterpret_cast<const uint8*>(File.data()), -1, "a.proto");
	ZizevaProtobuf_RegisterFileDescriptorBase64(nullptr, 8, "a.proto");
	ZizevaProtobuf_RegisterFileDescriptorBase64("AAAA", 0, "a.proto");
	EXPECT_EQ(FileCount(), 0);
	EXPECT_NE(ZizevaProtobuf_DefPool(), nullptr);

	// None of them used up the name.
	Register(File, "a.proto");
	EXPECT_NE(ZizevaProtobuf_FindMessageDef("pa.A"), nullptr);
}

TEST_F(ProtoPool, LooksUpExactNamesAndForgetsMisses)
{
	EXPECT_EQ(ZizevaProtobuf_FindMessageDef("pa.A"), nullptr);
	Register(MakeFile("a.proto", "pa", "A"), "a.proto");
	const FZizevaMessageDef* const Found = ZizevaProtobuf_FindMessageDef("pa.A");
	ASSERT_NE(Found, nullptr);
	EXPECT_EQ(ZizevaProtobuf_FindMessageDef("pa.A"), Found);
	EXPECT_EQ(ZizevaProtobuf_FindMessageDef("PA.a"), nullptr);
	EXPECT_EQ(ZizevaProtobuf_FindMessageDef("pa.a"), nullptr);
	EXPECT_EQ(ZizevaProtobuf_FindMessageDef(""), nullptr);
}

TEST_F(ProtoPool, ListsFilesInOrderOfAddition)
{
	Register(MakeFile("a.proto", "pa", "A"), "a.proto");
	Register(MakeFile("b.proto", "pb", "B", "a.proto", ".pa.A"), "b.proto");
	EXPECT_NE(ZizevaProtobuf_FindMessageDef("pb.B"), nullptr);
	const TArray<const FZizevaFileDef*> Files = ZizevaProtobuf_GetRegisteredFiles();
	ASSERT_EQ(Files.Num(), 2);
	EXPECT_NE(Files[0], Files[1]);

	ZizevaProtobuf_ShutdownDescriptors();
	EXPECT_EQ(FileCount(), 0);
	EXPECT_EQ(ZizevaProtobuf_FindMessageDef("pa.A"), nullptr);
	// A name used before the shut-down registers again.
	Register(MakeFile("a.proto", "pa", "A"), "a.proto");
	EXPECT_NE(ZizevaProtobuf_FindMessageDef("pa.A"), nullptr);
}

TEST_F(ProtoPool, RegistersBase64TextLikeBytes)
{
	const std::string Text = Base64Of(MakeFile("a.proto", "pa", "A"));
	ZizevaProtobuf_RegisterFileDescriptorBase64(Text.c_str(), static_cast<int32>(Text.size()), "a.proto");
	EXPECT_NE(ZizevaProtobuf_FindMessageDef("pa.A"), nullptr);

	// A known name is not decoded again: text that would not decode is never looked at.
	ZizevaProtobuf_RegisterFileDescriptorBase64("!!!!", 4, "a.proto");
	Register(MakeFile("a.proto", "pa", "A"), "a.proto");
	EXPECT_EQ(FileCount(), 1);
}

TEST_F(ProtoPool, AnswersLookupsFromManyThreads)
{
	Register(MakeFile("a.proto", "pa", "A"), "a.proto");
	const FZizevaMessageDef* const Expected = ZizevaProtobuf_FindMessageDef("pa.A");
	std::atomic<int32> Mismatches{0};
	std::vector<std::thread> Threads;
	for (int32 Thread = 0; Thread < 8; ++Thread)
	{
		Threads.emplace_back([&Mismatches, Expected]() {
			for (int32 Round = 0; Round < 2000; ++Round)
			{
				if (ZizevaProtobuf_FindMessageDef(Round % 2 ? "pa.A" : "pa.Missing") != (Round % 2 ? Expected : nullptr))
				{
					++Mismatches;
				}
			}
		});
	}
	for (std::thread& Thread : Threads)
	{
		Thread.join();
	}
	EXPECT_EQ(Mismatches.load(), 0);
}

TEST_F(ProtoPool, BrokenDescriptorsStopTheProgram)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	const std::string A = MakeFile("a.proto", "pa", "A");
	const std::string B = MakeFile("b.proto", "pb", "B", "a.proto", ".pa.A");

	// An import that is not registered yet.
	EXPECT_DEATH(Register(B, "b.proto"), "upb_DefPool_AddFile\\(b.proto\\) failed: .*a.proto");
	// Bytes that are not a FileDescriptorProto.
	EXPECT_DEATH(Register(std::string("\xFF\xFF\xFF", 3), "junk.proto"), "failed to parse FileDescriptorProto junk.proto");
	EXPECT_DEATH(Register(std::string("\xFF\xFF\xFF", 3), nullptr), "failed to parse FileDescriptorProto <unknown>");
	// The same .proto file under a second key.
	Register(A, "a.proto");
	EXPECT_DEATH(Register(A, "copy-of-a"), "upb_DefPool_AddFile\\(copy-of-a\\) failed: duplicate file name a.proto");
	// Base64 text that does not decode.
	EXPECT_DEATH(ZizevaProtobuf_RegisterFileDescriptorBase64("!!!!", 4, "bad64.proto"), "base64.*bad64.proto");
}
