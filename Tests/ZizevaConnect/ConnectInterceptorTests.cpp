// Interceptor chains: order, aborts, continuations from other threads, once-only continues, and the
// response chain's reverse order.
#include "ConnectTestSupport.h"
#include "StandIn/StandInGameThread.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ConnectTest;

namespace
{
	// How a test interceptor answers OnRequest: at once without an error, at once with one, only
	// when the test itself does so, or twice in a row.
	enum class EMode
	{
		Continue,
		Abort,
		Hold,
		ContinueTwice,
	};

	struct FJournal
	{
		// Shared by a test's interceptors through a reference, so the order across them shows in
		// one array; a test declares the journal before the list so that it outlives them.
		TArray<FString> Events;
		// Filled by OnRequest alone, so its entries match the request events and not the response
		// ones.
		TArray<bool> OnGameThread;
	};

	class FTestInterceptor final : public IConnectInterceptor
	{
	public:
		FTestInterceptor(FString InName, FJournal& InJournal, EMode InMode = EMode::Continue)
			: Name(MoveTemp(InName)), Journal(InJournal), Mode(InMode)
		{
		}

		virtual void OnRequest(FConnectRequestContext& Context, FConnectInterceptorContinue Continue) override
		{
			Journal.Events.Add(TEXT("request ") + Name);
			Journal.OnGameThread.Add(IsInGameThread());
			// Writes through the context into the test's own map, one header per name: a, b and c
			// leave three.
			Context.Headers->Add(TEXT("x-") + Name, Name);
			switch (Mode)
			{
			case EMode::Continue:
				Continue(TOptional<FZizevaProtoError>());
				break;
			case EMode::Abort:
			{
				FZizevaProtoError Error;
				Error.RawCode = 7;
				Error.Message = TEXT("no entry");
				Continue(Error);
				break;
			}
			case EMode::Hold:
				// Moved into the member so that it outlives OnRequest; until the test calls it,
				// the chain stays where it is.
				Held = MoveTemp(Continue);
				break;
			case EMode::ContinueTwice:
			{
				// The first answer has no error and the second has one, so a chain that heeded the
				// second would show code 13 or a second call of the done callback.
				Continue(TOptional<FZizevaProtoError>());
				FZizevaProtoError Error;
				Error.RawCode = 13;
				Continue(Error);
				break;
			}
			}
		}

		virtual void OnResponse(FConnectResponseContext& Context) override
		{
			Journal.Events.Add(TEXT("response ") + Name);
		}

		FString Name;
		FJournal& Journal;
		EMode Mode;
		FConnectInterceptorContinue Held;
	};

	// Leaves OnRequest to the interface, whose own version has to continue the chain: the
	// four-entry list in RunsSynchronouslyInOrder would otherwise not finish.
	class FResponseOnly final : public IConnectInterceptor
	{
	public:
		virtual void OnResponse(FConnectResponseContext& Context) override {}
	};

	struct FDone
	{
		int32 Calls = 0;
		TOptional<FZizevaProtoError> Error;
		// Below any real count, so a chain that has not reported differs from one that reported 0
		// interceptors run.
		int32 Count = -1;
		bool bOnGameThread = false;
	};

	TSharedRef<FConnectRequestContext> MakeContext(TMap<FString, FString>& Headers)
	{
		TSharedRef<FConnectRequestContext> Context = MakeShared<FConnectRequestContext>();
		// The context holds a pointer and not a copy, so the map has to live until the chain is
		// done, a held chain included.
		Context->Headers = &Headers;
		return Context;
	}

	ConnectInterceptorChain::FOnRequestChainDone Recorder(FDone& Done)
	{
		// Captures by reference: the record must outlive the chain, even one resumed by a later
		// pump. A second call would overwrite Error and Count, and Calls is what would show it.
		return [&Done](TOptional<FZizevaProtoError> Error, int32 Count)
		{
			++Done.Calls;
			Done.Error = MoveTemp(Error);
			Done.Count = Count;
			Done.bOnGameThread = IsInGameThread();
		};
	}

	class ConnectInterceptorTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			// Makes the thread that runs the test count as the game thread. The journal and
			// Recorder both read IsInGameThread, and a continue made on this thread is expected to
			// run on at once.
			FStandInGameThread::MarkCurrentThread();
		}
	};
}

TEST_F(ConnectInterceptorTest, RunsSynchronouslyInOrder)
{
	FJournal Journal;
	TMap<FString, FString> Headers;
	FDone Done;
	ConnectInterceptorChain::RunRequestChain(MakeShared<const FConnectInterceptorList>(), MakeContext(Headers), Recorder(Done));
	EXPECT_EQ(Done.Calls, 1);
	EXPECT_FALSE(Done.Error.IsSet());
	EXPECT_EQ(Done.Count, 0);

	TSharedRef<FConnectInterceptorList> List = MakeShared<FConnectInterceptorList>();
	List->Add(MakeShared<FTestInterceptor>(TEXT("a"), Journal));
	List->Add(MakeShared<FTestInterceptor>(TEXT("b"), Journal));
	List->Add(MakeShared<FResponseOnly>());
	List->Add(MakeShared<FTestInterceptor>(TEXT("c"), Journal));
	FDone All;
	ConnectInterceptorChain::RunRequestChain(List, MakeContext(Headers), Recorder(All));
	EXPECT_EQ(All.Calls, 1) << "every interceptor continued at once, so the chain is done on return";
	EXPECT_FALSE(All.Error.IsSet());
	// FResponseOnly counts as run though it writes no journal entry and no header: 4 run, 3
	// events, 3 headers.
	EXPECT_EQ(All.Count, 4);
	EXPECT_EQ(Journal.Events, TArray<FString>({TEXT("request a"), TEXT("request b"), TEXT("request c")}));
	EXPECT_EQ(Headers.Num(), 3);
}

TEST_F(ConnectInterceptorTest, AnAbortEndsTheChainAndOnlyThoseThatRanSeeTheResponse)
{
	FJournal Journal;
	TMap<FString, FString> Headers;
	TSharedRef<FConnectInterceptorList> List = MakeShared<FConnectInterceptorList>();
	List->Add(MakeShared<FTestInterceptor>(TEXT("a"), Journal));
	List->Add(MakeShared<FTestInterceptor>(TEXT("b"), Journal, EMode::Abort));
	List->Add(MakeShared<FTestInterceptor>(TEXT("c"), Journal));
	FDone Done;
	ConnectInterceptorChain::RunRequestChain(List, MakeContext(Headers), Recorder(Done));
	ASSERT_EQ(Done.Calls, 1);
	ASSERT_TRUE(Done.Error.IsSet());
	EXPECT_EQ(Done.Error->RawCode, 7);
	EXPECT_EQ(Done.Error->Message, TEXT("no entry"));
	// The one that aborts is counted: a and b ran, c did not.
	EXPECT_EQ(Done.Count, 2);

	Journal.Events.Reset();
	FConnectResponseContext Response;
	ConnectInterceptorChain::RunResponseChain(*List, Done.Count, Response);
	EXPECT_EQ(Journal.Events, TArray<FString>({TEXT("response b"), TEXT("response a")}));

	Journal.Events.Reset();
	// A count beyond the list is cut to its size: 99 runs the three there are, last one first.
	ConnectInterceptorChain::RunResponseChain(*List, 99, Response);
	EXPECT_EQ(Journal.Events, TArray<FString>({TEXT("response c"), TEXT("response b"), TEXT("response a")}));
	Journal.Events.Reset();
	ConnectInterceptorChain::RunResponseChain(*List, 0, Response);
	EXPECT_EQ(Journal.Events.Num(), 0);
}

TEST_F(ConnectInterceptorTest, AContinueFromAWorkerResumesOnTheGameThreadAtTheNextTick)
{
	FJournal Journal;
	TMap<FString, FString> Headers;
	TSharedRef<FTestInterceptor> Holder = MakeShared<FTestInterceptor>(TEXT("a"), Journal, EMode::Hold);
	TSharedRef<FConnectInterceptorList> List = MakeShared<FConnectInterceptorList>();
	List->Add(Holder);
	List->Add(MakeShared<FTestInterceptor>(TEXT("b"), Journal));
	FDone Done;
	ConnectInterceptorChain::RunRequestChain(List, MakeContext(Headers), Recorder(Done));
	EXPECT_EQ(Done.Calls, 0);
	ASSERT_TRUE((bool)Holder->Held);

	std::thread Worker([Continue = MoveTemp(Holder->Held)]() mutable
	{
		Continue(TOptional<FZizevaProtoError>());
		Continue(TOptional<FZizevaProtoError>());
	});
	// Joined before the journal is read, so the worker has made both its continues and no two
	// threads touch the record at once.
	Worker.join();
	EXPECT_EQ(Journal.Events.Num(), 1) << "nothing runs on the worker";
	ASSERT_TRUE(PumpUntil([&] { return Done.Calls > 0; }, 5.0));
	// Gives the worker's second continue time to come through, were it not dropped; Calls still
	// has to be 1.
	PumpFor(0.05);
	EXPECT_EQ(Done.Calls, 1);
	EXPECT_TRUE(Done.bOnGameThread);
	EXPECT_EQ(Done.Count, 2);
	EXPECT_EQ(Journal.Events, TArray<FString>({TEXT("request a"), TEXT("request b")}));
	// The second entry is b's: the worker's continue set it off, yet it ran on the game thread.
	EXPECT_EQ(Journal.OnGameThread, TArray<bool>({true, true}));
}

TEST_F(ConnectInterceptorTest, OnlyTheFirstContinueCounts)
{
	FJournal Journal;
	TMap<FString, FString> Headers;
	TSharedRef<FConnectInterceptorList> List = MakeShared<FConnectInterceptorList>();
	List->Add(MakeShared<FTestInterceptor>(TEXT("a"), Journal, EMode::ContinueTwice));
	List->Add(MakeShared<FTestInterceptor>(TEXT("b"), Journal));
	FDone Done;
	ConnectInterceptorChain::RunRequestChain(List, MakeContext(Headers), Recorder(Done));
	EXPECT_EQ(Done.Calls, 1);
	EXPECT_FALSE(Done.Error.IsSet());
	EXPECT_EQ(Journal.Events, TArray<FString>({TEXT("request a"), TEXT("request b")}));
}

TEST_F(ConnectInterceptorTest, ADroppedContinueLeavesTheChainPending)
{
	FJournal Journal;
	TMap<FString, FString> Headers;
	TSharedRef<FTestInterceptor> Holder = MakeShared<FTestInterceptor>(TEXT("a"), Journal, EMode::Hold);
	TSharedRef<FConnectInterceptorList> List = MakeShared<FConnectInterceptorList>();
	List->Add(Holder);
	FDone Done;
	ConnectInterceptorChain::RunRequestChain(List, MakeContext(Headers), Recorder(Done));
	// Destroys the continue uncalled. That counts neither as a continue nor as an abort, so the
	// done callback stays silent.
	Holder->Held = nullptr;
	PumpFor(0.05);
	EXPECT_EQ(Done.Calls, 0);
}
