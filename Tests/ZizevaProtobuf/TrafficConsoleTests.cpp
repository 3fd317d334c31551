/*
 * Tests the zizeva.proto.traffic console commands by running console lines and comparing what they
 * log and what they do to the traffic recorder. The fixture creates the commands when they are not
 * registered yet and resets the recorder around each test, because the recorder and the console
 * manager are shared by the whole process. Emit puts a record into the hub, and Run sends a line
 * through the console manager and returns the captured log lines. Record ids go on counting across
 * clears, so expected ids are worked out from the recorder's last id. The final test loads and
 * unloads the module itself.
 */
#include "Traffic/ZizevaTrafficConsole.h"

#include "CoreGlobals.h"
#include "HAL/IConsoleManager.h"
#include "Misc/OutputDeviceRedirector.h"
#include "Modules/ModuleManager.h"
#include "ProtoTestUtil.h"
#include "StandIn/StandInLog.h"
#include "ZizevaProtoTraffic.h"
#include "ZizevaUpbProtocolRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ZizevaProtoTest::Utf8;

namespace
{
	// The order matters: the help test matches its texts by index, and entry 0 serves as the probe
	// for whether the commands exist.
	const TCHAR* const CommandNames[] = {
		TEXT("zizeva.proto.traffic.dump"),
		TEXT("zizeva.proto.traffic.enable"),
		TEXT("zizeva.proto.traffic.disable"),
		TEXT("zizeva.proto.traffic.clear"),
	};

	/** Registers the four commands for one test, with the hub's recorder empty and enabled. */
	class FTrafficConsoleTest : public ::testing::Test
	{
	protected:
		// Owners of the commands: destroying one unregisters it. All four stay null when SetUp
		// finds the commands already registered.
		TUniquePtr<FAutoConsoleCommand> Dump;
		TUniquePtr<FAutoConsoleCommand> Enable;
		TUniquePtr<FAutoConsoleCommand> Disable;
		TUniquePtr<FAutoConsoleCommand> Clear;
		FStandInLogCapture Capture;

		void SetUp() override
		{
			ResetRecorder();
			// Finding the first command is taken to mean that all four are there, so none is
			// registered a second time.
			if (!IConsoleManager::Get().FindConsoleObject(CommandNames[0]))
			{
				Dump = ZizevaTrafficConsole::MakeDumpCommand();
				Enable = ZizevaTrafficConsole::MakeEnableCommand();
				Disable = ZizevaTrafficConsole::MakeDisableCommand();
				Clear = ZizevaTrafficConsole::MakeClearCommand();
			}
			// Drops whatever the set-up itself logged.
			Capture.Clear();
		}

		void TearDown() override
		{
			// Reset on an empty pointer does nothing, so this also works after a test has
			// destroyed the commands itself.
			Dump.Reset();
			Enable.Reset();
			Disable.Reset();
			Clear.Reset();
			// Undone here and not in the test that raises the threshold, so that a failed ASSERT
			// there cannot leave later tests without log lines.
			FStandInLog::SetCategoryVerbosity(TEXT("LogZizevaProtobuf"), ELogVerbosity::Log);
			ResetRecorder();
		}

		// Empties the recorder but does not restart its ids, so tests must not assume that the
		// first record is number 1.
		static void ResetRecorder()
		{
			FTrafficRecorder& Recorder = FProtoTrafficHub::Get().Recorder();
			Recorder.SetEnabled(true);
			Recorder.Clear();
		}

		/** Runs a console line and returns the lines it logged to LogZizevaProtobuf. */
		std::vector<std::string> Run(const TCHAR* Line)
		{
			Capture.Clear();
			// EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
			// function that returns one.
			EXPECT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput(Line, *GLog, nullptr)) << Utf8(Line);
			std::vector<std::string> Out;
			for (const FStandInLogLine& Logged : Capture.GetLines(TEXT("LogZizevaProtobuf")))
			{
				EXPECT_EQ(Logged.Verbosity, ELogVerbosity::Display);
				Out.push_back(Utf8(Logged.Text));
			}
			return Out;
		}

		// Fields not set here keep the record's defaults, which the dump shows as connect,
		// ConnectUnary, status=0, lat=-1ms and size=0B.
		static void Emit(const TCHAR* Target, bool bIncoming = false, const TCHAR* DebugName = TEXT(""))
		{
			FTrafficRecord Record;
			Record.Target = Target;
			Record.bIncoming = bIncoming;
			Record.DebugName = DebugName;
			FProtoTrafficHub::Get().Emit(MoveTemp(Record));
		}

		// Total is the number of records held and Shown the number listed after the limit is
		// applied.
		static std::string Header(int32 Shown, int32 Total)
		{
			return "[zizeva.proto.traffic] dumping " + std::to_string(Shown) + " of " + std::to_string(Total) + " record(s):";
		}
	};
}

TEST_F(FTrafficConsoleTest, CommandsAreRegisteredWithTheirHelp)
{
	const char* Help[] = {
		"Log the last N captured traffic records (default 20). Usage: zizeva.proto.traffic.dump [N]",
		"Resume capturing traffic into the hub recorder.",
		"Pause traffic capture (records are dropped until re-enabled).",
		"Empty the hub recorder ring buffer.",
	};
	for (int32 Index = 0; Index < 4; ++Index)
	{
		IConsoleObject* Object = IConsoleManager::Get().FindConsoleObject(CommandNames[Index]);
		ASSERT_NE(Object, nullptr) << Utf8(CommandNames[Index]);
		EXPECT_NE(Object->AsCommand(), nullptr);
		EXPECT_EQ(Utf8(Object->GetHelp()), Help[Index]);
	}
}

TEST_F(FTrafficConsoleTest, DumpsTheNewestRecordsOldestFirst)
{
	// An empty recorder still logs the header line.
	EXPECT_EQ(Run(TEXT("zizeva.proto.traffic.dump")), (std::vector<std::string>{Header(0, 0)}));

	// Read before emitting: the next record takes the last id plus one, whatever earlier tests
	// recorded.
	const uint64 FirstId = FProtoTrafficHub::Get().Recorder().LastRecordId() + 1;
	for (int32 Index = 1; Index <= 5; ++Index)
	{
		Emit(*FString::Printf(TEXT("/svc/M%d"), Index));
	}

	const std::vector<std::string> All = Run(TEXT("zizeva.proto.traffic.dump"));
	ASSERT_EQ(All.size(), 6u);
	EXPECT_EQ(All[0], Header(5, 5));
	// The kind is padded to 22 characters to keep the columns aligned, so the spaces are part of
	// the expected text.
	EXPECT_EQ(All[1], "  #" + std::to_string(FirstId) + " [connect] OUT  ConnectUnary           status=0 lat=-1ms size=0B /svc/M1");
	EXPECT_EQ(All[5], "  #" + std::to_string(FirstId + 4) + " [connect] OUT  ConnectUnary           status=0 lat=-1ms size=0B /svc/M5");

	const std::vector<std::string> Two = Run(TEXT("zizeva.proto.traffic.dump 2"));
	ASSERT_EQ(Two.size(), 3u);
	EXPECT_EQ(Two[0], Header(2, 5));
	EXPECT_NE(Two[1].find("/svc/M4"), std::string::npos);
	EXPECT_NE(Two[2].find("/svc/M5"), std::string::npos);

	struct FCase
	{
		const TCHAR* Line;
		int32 Shown;
	};
	// A count that is zero, negative or has no leading digits falls back to the default of 20,
	// which the five records held reduce to 5. Leading digits are enough, so 3abc means 3, and
	// words after the first argument are ignored.
	const FCase Cases[] = {
		{TEXT("zizeva.proto.traffic.dump 0"), 5},
		{TEXT("zizeva.proto.traffic.dump -3"), 5},
		{TEXT("zizeva.proto.traffic.dump abc"), 5},
		{TEXT("zizeva.proto.traffic.dump 3abc"), 3},
		{TEXT("zizeva.proto.traffic.dump 100"), 5},
		{TEXT("zizeva.proto.traffic.dump 1 9"), 1},
	};
	for (const FCase& Case : Cases)
	{
		const std::vector<std::string> Lines = Run(Case.Line);
		// Stops before Lines[0] is read from an empty vector.
		ASSERT_FALSE(Lines.empty()) << Utf8(Case.Line);
		EXPECT_EQ(Lines[0], Header(Case.Shown, 5)) << Utf8(Case.Line);
		EXPECT_EQ(Lines.size(), static_cast<size_t>(Case.Shown + 1)) << Utf8(Case.Line);
	}

	// An empty argument reads as 0 and so keeps the default.
	TArray<FString> EmptyArgument;
	EmptyArgument.Add(FString());
	Capture.Clear();
	// Called directly, past the console's own parsing, to hand over an argument that exists but is
	// empty.
	ZizevaTrafficConsole::Dump(EmptyArgument);
	ASSERT_FALSE(Capture.GetLines(TEXT("LogZizevaProtobuf")).IsEmpty());
	EXPECT_EQ(Utf8(Capture.GetLines(TEXT("LogZizevaProtobuf"))[0].Text), Header(5, 5));
}

TEST_F(FTrafficConsoleTest, FormatsDirectionKindAndSource)
{
	FTrafficRecord Record;
	Record.bIncoming = true;
	Record.Kind = ETrafficKind::CentrifugePresenceStats;
	Record.Status = 3500;
	Record.LatencyMs = 12;
	Record.SizeBytes = 48;
	Record.Target = TEXT("room:1");
	Record.DebugName = TEXT("realtime");
	// The tag is what appears in the square brackets; the two records below leave it unset and
	// show connect.
	Record.ProtocolTag = FName(TEXT("centrifuge"));
	FProtoTrafficHub::Get().Emit(Record);

	Emit(TEXT("/x"), true);
	FTrafficRecord Long;
	// A number without a kind name must be logged as Unknown and not break the dump.
	Long.Kind = static_cast<ETrafficKind>(40);
	Long.Target = TEXT("t");
	FProtoTrafficHub::Get().Emit(Long);

	const std::vector<std::string> Lines = Run(TEXT("zizeva.proto.traffic.dump"));
	ASSERT_EQ(Lines.size(), 4u);
	const uint64 Last = FProtoTrafficHub::Get().Recorder().LastRecordId();
	// CentrifugePresenceStats has 23 letters, one more than the padded column, and is printed in
	// full. The debug name follows in parentheses, which the lines without one leave out.
	EXPECT_EQ(Lines[1], "  #" + std::to_string(Last - 2) + " [centrifuge] IN   CentrifugePresenceStats status=3500 lat=12ms size=48B room:1 (realtime)");
	EXPECT_EQ(Lines[2], "  #" + std::to_string(Last - 1) + " [connect] IN   ConnectUnary           status=0 lat=-1ms size=0B /x");
	EXPECT_EQ(Lines[3], "  #" + std::to_string(Last) + " [connect] OUT  Unknown                status=0 lat=-1ms size=0B t");
}

TEST_F(FTrafficConsoleTest, EnableDisableAndClearSteerTheRecorder)
{
	Emit(TEXT("/a"));
	const uint64 Before = FProtoTrafficHub::Get().Recorder().LastRecordId();

	EXPECT_EQ(Run(TEXT("zizeva.proto.traffic.disable")), (std::vector<std::string>{"[zizeva.proto.traffic] capture DISABLED"}));
	EXPECT_FALSE(FProtoTrafficHub::Get().Recorder().IsEnabled());
	Emit(TEXT("/dropped"));
	// Dumping still works while capture is off, and 1 of 1 shows that the second record was not
	// stored.
	EXPECT_EQ(Run(TEXT("zizeva.proto.traffic.dump"))[0], Header(1, 1));

	// Words after an argument-less command are ignored.
	EXPECT_EQ(Run(TEXT("zizeva.proto.traffic.enable now please")), (std::vector<std::string>{"[zizeva.proto.traffic] capture ENABLED"}));
	Emit(TEXT("/b"));
	// The dropped record used up no id: /a has Before and /b the very next one.
	EXPECT_EQ(FProtoTrafficHub::Get().Recorder().LastRecordId(), Before + 1);

	// Compared against a starting count because ResetRecorder clears the recorder too.
	const uint64 Clears = FProtoTrafficHub::Get().Recorder().ClearCount();
	EXPECT_EQ(Run(TEXT("zizeva.proto.traffic.clear")), (std::vector<std::string>{"[zizeva.proto.traffic] recorder cleared"}));
	EXPECT_EQ(FProtoTrafficHub::Get().Recorder().ClearCount(), Clears + 1);
	EXPECT_EQ(Run(TEXT("zizeva.proto.traffic.dump")), (std::vector<std::string>{Header(0, 0)}));

	Emit(TEXT("/c"));
	const std::vector<std::string> Lines = Run(TEXT("zizeva.proto.traffic.dump"));
	ASSERT_EQ(Lines.size(), 2u);
	// rfind with position 0 tests for a prefix. The id is Before + 2 because clearing did not
	// restart the numbering, and the space after it keeps a longer number from matching.
	EXPECT_EQ(Lines[1].rfind("  #" + std::to_string(Before + 2) + " ", 0), 0u) << Lines[1];
}

TEST_F(FTrafficConsoleTest, QuietCategoryStillActs)
{
	Emit(TEXT("/a"));
	// At Warning the commands' Display lines are filtered out, so the recorder's state is the
	// evidence that they ran.
	ASSERT_TRUE(FStandInLog::SetCategoryVerbosity(TEXT("LogZizevaProtobuf"), ELogVerbosity::Warning));

	EXPECT_TRUE(Run(TEXT("zizeva.proto.traffic.dump")).empty());
	EXPECT_TRUE(Run(TEXT("zizeva.proto.traffic.disable")).empty());
	EXPECT_FALSE(FProtoTrafficHub::Get().Recorder().IsEnabled());
	EXPECT_TRUE(Run(TEXT("zizeva.proto.traffic.enable")).empty());
	EXPECT_TRUE(FProtoTrafficHub::Get().Recorder().IsEnabled());
	EXPECT_TRUE(Run(TEXT("zizeva.proto.traffic.clear")).empty());
	EXPECT_EQ(FProtoTrafficHub::Get().Recorder().Num(), 0);
}

TEST_F(FTrafficConsoleTest, DestroyedCommandsAreUnregistered)
{
	// Null here means that SetUp found the commands already registered, and resetting empty
	// pointers would not remove them.
	if (!Dump)
	{
		GTEST_SKIP() << "the module owns the commands in this process";
	}
	Dump.Reset();
	Enable.Reset();
	Disable.Reset();
	Clear.Reset();
	for (const TCHAR* Name : CommandNames)
	{
		EXPECT_EQ(IConsoleManager::Get().FindConsoleObject(Name), nullptr) << Utf8(Name);
	}
}

TEST(ZizevaProtobufModule, StartupRegistersCommandsAfterThePoolAndShutdownUndoesBoth)
{
	FModuleManager& Modules = FModuleManager::Get();
	// If the module, pool or commands already existed, the checks below could not show that
	// loading created them, and unloading would take them from their present owner.
	if (Modules.IsModuleLoaded(TEXT("ZizevaProtobuf")) || ZizevaProtobuf_DefPool() != nullptr
		|| IConsoleManager::Get().FindConsoleObject(CommandNames[0]))
	{
		GTEST_SKIP() << "the module or the pool is already up in this process";
	}

	ASSERT_NE(Modules.LoadModule(TEXT("ZizevaProtobuf")), nullptr);
	EXPECT_NE(ZizevaProtobuf_DefPool(), nullptr);
	for (const TCHAR* Name : CommandNames)
	{
		EXPECT_NE(IConsoleManager::Get().FindConsoleObject(Name), nullptr) << Utf8(Name);
	}

	// Unloading has to leave neither pool nor commands behind, which also lets a later fixture in
	// this process create its own commands.
	EXPECT_TRUE(Modules.UnloadModule(TEXT("ZizevaProtobuf")));
	EXPECT_EQ(ZizevaProtobuf_DefPool(), nullptr);
	for (const TCHAR* Name : CommandNames)
	{
		EXPECT_EQ(IConsoleManager::Get().FindConsoleObject(Name), nullptr) << Utf8(Name);
	}
}
