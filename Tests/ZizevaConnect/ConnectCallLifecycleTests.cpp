// The call's life over a fake HTTP layer on the virtual clock: one completion, deadline, cancel at every
// stage, the release of the call's hold on itself, header and interceptor snapshots, offline parking.
#include "ConnectCallTestSupport.h"
#include "ConnectTestSupport.h"
#include "ZizevaTestPump.h"
#include "zizeva/common/v1/ZizevaCommonV1Pagination.h"

using namespace ConnectCallTest;

namespace
{
	using FReq = FZizevaCommonV1PageRequest;
	using FResp = FZizevaCommonV1PageInfo;
	using FCall = TFakeHttpCall<FReq, FResp>;

	const TCHAR* const CallPath = TEXT("/zizeva.projects.v1.ProjectsService/ListProjects");

	class ConnectCallLifecycle : public ::testing::Test
	{
	protected:
		virtual void SetUp() override
		{
			ConnectTest::RegisterSchemaOnce();
		}

		TSharedRef<FCall> MakeCall(bool bNoSideEffects = false)
		{
			FReq Request;
			Request.Page = 2;
			return MakeShared<FCall>(Transport, CallPath, Request, ClientHeaders, bNoSideEffects, ClientInterceptors);
		}

		/** Adds a listener that collects every result. */
		static void Collect(const TSharedRef<FCall>& Call, TArray<TProtoResult<FResp>>& Results)
		{
			Call->OnComplete.AddLambda([&Results](TProtoResult<FResp> Result) { Results.Add(MoveTemp(Result)); });
		}

		ZizevaTest::FScopedVirtualClock Clock;
		TSharedRef<FConnectTransport> Transport = FConnectTransport::Create(TEXT("http://127.0.0.1:9"));
		TSharedRef<TMap<FString, FString>> ClientHeaders = MakeShared<TMap<FString, FString>>();
		TSharedRef<FConnectInterceptorList> ClientInterceptors = MakeShared<FConnectInterceptorList>();
	};
}

TEST_F(ConnectCallLifecycle, CompletesOnceWithTheAnswerOfItsOnlyAttempt)
{
	TArray<TProtoResult<FResp>> Results;
	TSharedRef<FCall> Call = MakeCall();
	Collect(Call, Results);
	EXPECT_EQ(&Call.Get(), &Call->Start().Get());
	ASSERT_EQ(Call->Sent.Num(), 1);
	EXPECT_EQ(Call->Sent[0].TimeoutMs, -1);

	FResp Response;
	Response.TotalItems = 7;
	FZizevaConnectMetadata Headers;
	Headers.Add(TEXT("x-a"), TEXT("1"));
	Call->Answer(true, Response, FZizevaProtoError(), Headers);
	Call->Answer(true, Response);
	Call->Cancel();

	ASSERT_EQ(Results.Num(), 1);
	EXPECT_TRUE(Results[0].bOk);
	EXPECT_EQ(Results[0].Value().TotalItems, 7);
	EXPECT_EQ(Results[0].Headers.GetFirst(TEXT("X-A")), TEXT("1"));
	EXPECT_TRUE(Call->IsFinished());
	EXPECT_FALSE(Call->Sent[0].Request->bCancelled);
}
