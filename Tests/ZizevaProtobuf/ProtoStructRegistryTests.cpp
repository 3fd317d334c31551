/*
 * Exercises the static struct registry, which stores an entry of struct pointer and conversion
 * functions under a message name and can also find that entry from its struct. The fixture's
 * helper remembers every name it registers and teardown unregisters them, because the registry is
 * state shared by the whole process. The fixture tests look entries up by both routes and check
 * how the two change under replacement and removal. The last test stands outside the fixture and
 * expects a lookup from a second thread to end the process.
 */
#include "ZizevaProtoStructRegistry.h"

#include "ProtoTestUtil.h"
#include "StandIn/StandInGameThread.h"
#include "UObject/Class.h"
#include "ZizevaProtoResult.h"

#include <gtest/gtest.h>

#include <thread>

using ZizevaProtoTest::Utf8;

namespace
{
	// The two ToBytes stubs differ in the byte they write and are compared by address, so a test
	// can tell which registration an entry came from.
	bool MarkerToBytes(const void*, TArray<uint8>& OutBytes)
	{
		OutBytes = {1};
		return true;
	}

	bool OtherToBytes(const void*, TArray<uint8>& OutBytes)
	{
		OutBytes = {2};
		return true;
	}

	FString MarkerToJson(const void*)
	{
		return TEXT("{}");
	}

	/** Registers under names of its own and removes them again, so suites do not see each other's entries. */
	class FProtoStructRegistryTest : public ::testing::Test
	{
	protected:
		UScriptStruct* StructA = nullptr;
		UScriptStruct* StructB = nullptr;
		// May hold duplicates and names a test has already unregistered; teardown relies on
		// Unregister accepting a name that is gone.
		TArray<FString> Registered;

		void SetUp() override
		{
			// Two real reflection objects of this module serve as distinct struct keys.
			StructA = FZizevaProtoError::StaticStruct();
			StructB = FZizevaConnectMetadata::StaticStruct();
			ASSERT_NE(StructA, nullptr);
			ASSERT_NE(StructB, nullptr);
			// With equal pointers the tests could not tell a replaced struct from its successor. A
			// fatal failure in SetUp keeps the test body from running.
			ASSERT_NE(StructA, StructB);
		}

		void TearDown() override
		{
			for (const FString& Name : Registered)
			{
				FProtoStructRegistry::Unregister(Name);
			}
		}

		void Register(const FString& Name, UScriptStruct* Struct, bool (*ToBytes)(const void*, TArray<uint8>&) = &MarkerToBytes)
		{
			// FromProtoBytes is left at its default, which the first test expects to be null.
			FProtoStructEntry Entry;
			Entry.Struct = Struct;
			Entry.ToProtoBytes = ToBytes;
			Entry.ToJson = &MarkerToJson;
			FProtoStructRegistry::Register(Name, Entry);
			Registered.Add(Name);
		}
	};
}

TEST_F(FProtoStructRegistryTest, FindsByNameIgnoringCaseAndByStruct)
{
	Register(TEXT("zizeva.unreal.v1.Marker"), StructA);

	const FProtoStructEntry* Entry = FProtoStructRegistry::Find(TEXT("ZIZEVA.UNREAL.V1.MARKER"));
	ASSERT_NE(Entry, nullptr);
	EXPECT_EQ(Entry->Struct, StructA);
	EXPECT_EQ(Entry->ToProtoBytes, &MarkerToBytes);
	EXPECT_EQ(Entry->FromProtoBytes, nullptr);
	EXPECT_EQ(Entry->ToJson, &MarkerToJson);

	FString Name;
	// Pointer equality shows that both routes reach one stored entry. The reported name has the
	// spelling used at registration, not the upper-case one searched for above.
	EXPECT_EQ(FProtoStructRegistry::FindByStruct(StructA, &Name), Entry);
	EXPECT_EQ(Utf8(Name), "zizeva.unreal.v1.Marker");
	EXPECT_EQ(FProtoStructRegistry::FindByStruct(StructA), Entry);
}

TEST_F(FProtoStructRegistryTest, RegisteringAgainReplacesTheEntryAndItsSpelling)
{
	Register(TEXT("zizeva.unreal.v1.Marker"), StructA);
	Register(TEXT("zizeva.unreal.v1.Marker"), StructB, &OtherToBytes);

	const FProtoStructEntry* Entry = FProtoStructRegistry::Find(TEXT("zizeva.unreal.v1.Marker"));
	ASSERT_NE(Entry, nullptr);
	EXPECT_EQ(Entry->Struct, StructB);
	EXPECT_EQ(Entry->ToProtoBytes, &OtherToBytes);
	// The replaced struct must leave the reverse index as well, or looking up StructA would lead
	// to an entry that now describes StructB.
	EXPECT_EQ(FProtoStructRegistry::FindByStruct(StructA), nullptr);

	// Same name in other letter case: the stored key and the reported name take the new spelling.
	Register(TEXT("Zizeva.Unreal.V1.MARKER"), StructB);
	FString Name;
	ASSERT_NE(FProtoStructRegistry::FindByStruct(StructB, &Name), nullptr);
	EXPECT_EQ(Utf8(Name), "Zizeva.Unreal.V1.MARKER");
	// The third registration fell back to the helper's default stub, so MarkerToBytes shows that
	// the entry was replaced along with the spelling.
	EXPECT_EQ(FProtoStructRegistry::Find(TEXT("zizeva.unreal.v1.marker"))->ToProtoBytes, &MarkerToBytes);
}

TEST_F(FProtoStructRegistryTest, NullStructsAndUnknownLookups)
{
	// An entry without a struct can be found by name but gets no reverse key, so the null lookup
	// below still finds nothing.
	Register(TEXT("test.registry.NoStruct"), nullptr);
	EXPECT_NE(FProtoStructRegistry::Find(TEXT("test.registry.NoStruct")), nullptr);

	FString Name = TEXT("untouched");
	EXPECT_EQ(FProtoStructRegistry::FindByStruct(nullptr, &Name), nullptr);
	EXPECT_EQ(FProtoStructRegistry::FindByStruct(StructA, &Name), nullptr);
	EXPECT_EQ(Utf8(Name), "untouched");
	EXPECT_EQ(FProtoStructRegistry::Find(TEXT("test.registry.Missing")), nullptr);

	// Unregistering a name that was never there changes nothing.
	FProtoStructRegistry::Unregister(TEXT("test.registry.Missing"));
	EXPECT_NE(FProtoStructRegistry::Find(TEXT("test.registry.NoStruct")), nullptr);

	// Removal ignores letter case just as Find does.
	FProtoStructRegistry::Unregister(TEXT("TEST.REGISTRY.NOSTRUCT"));
	EXPECT_EQ(FProtoStructRegistry::Find(TEXT("test.registry.NoStruct")), nullptr);
}

TEST_F(FProtoStructRegistryTest, OneStructUnderTwoNames)
{
	Register(TEXT("test.registry.First"), StructA);
	Register(TEXT("test.registry.Second"), StructA);

	FString Name;
	ASSERT_NE(FProtoStructRegistry::FindByStruct(StructA, &Name), nullptr);
	// The latest registration of a struct decides which name the reverse lookup reports.
	EXPECT_EQ(Utf8(Name), "test.registry.Second");

	// Removing either name drops the struct from the reverse index; the other name is still found.
	FProtoStructRegistry::Unregister(TEXT("test.registry.First"));
	EXPECT_EQ(FProtoStructRegistry::FindByStruct(StructA), nullptr);
	EXPECT_NE(FProtoStructRegistry::Find(TEXT("test.registry.Second")), nullptr);
}

TEST_F(FProtoStructRegistryTest, EmptyAfterUnregisteringEverything)
{
	Register(TEXT("test.registry.A"), StructA);
	Register(TEXT("test.registry.B"), StructB);
	FProtoStructRegistry::Unregister(TEXT("test.registry.A"));
	FProtoStructRegistry::Unregister(TEXT("test.registry.B"));
	EXPECT_EQ(FProtoStructRegistry::Find(TEXT("test.registry.A")), nullptr);
	EXPECT_EQ(FProtoStructRegistry::FindByStruct(StructA), nullptr);
	EXPECT_EQ(FProtoStructRegistry::FindByStruct(StructB), nullptr);
}

TEST(FProtoStructRegistryDeathTest, RefusesCallsOffTheGameThread)
{
	// The threadsafe style runs the test binary anew for the child process instead of continuing
	// from a bare fork, which suits a statement that starts a thread.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The child marks its own main thread as the game thread, so the worker is a different one.
	// The text must appear in what the dying child writes to stderr.
	EXPECT_DEATH(
		{
			FStandInGameThread::MarkCurrentThread();
			std::thread Worker([] { FProtoStructRegistry::Find(TEXT("zizeva.unreal.v1.Marker")); });
			Worker.join();
		},
		"IsInGameThread");
}
