// The uploader end to end against the dev service's ResourcesService and its HTTP PUT sink on 127.0.0.1,
// which checks the headers that the create answer asked for and the bytes' size and hash: batches of 16 and
// 17, the item-by-item fallback, failed and stalled PUTs, finalisation failures, cancel and release.
#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/PlatformTime.h"
#include "HttpModule.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "ZizevaErrors.h"
#include "HAL/FileManager.h"
#include "ZizevaNodePeer.h"
#include "StandIn/StandInLog.h"
#include "ZizevaTestHttpConfig.h"
#include "ZizevaTestPump.h"
#include "Connect/ZizevaConnectPendingRequests.h"
#include "ZizevaUploader.h"
#include "ZizevaUploaderTestSupport.h"
#include "ZizevaProtoModules.h"
#include "ZizevaDevServiceTestSupport.h"
#include "../ZizevaConnect/ConnectBudgetTestAccess.h"

#include <gtest/gtest.h>

using namespace ZizevaUploaderTest;
using ZizevaDevServiceTest::FDevAnswer;
using ZizevaDevServiceTest::ParseObject;

namespace
{
	class ZizevaUploaderEndToEnd : public ::testing::Test
	{
	protected:
		static void SetUpTestSuite()
		{
			DevService = new ZizevaTest::FNodePeer();
			DevService->Start("dev-service.mjs", { ZIZEVA_DESCRIPTOR_SET });
			BaseUrl = FString::Printf(TEXT("http://127.0.0.1:%d"), DevService->GetPort());
		}

		static void TearDownTestSuite()
		{
			delete DevService;
			DevService = nullptr;
		}

		void SetUp() override
		{
			ASSERT_TRUE(DevService->IsRunning()) << DevService->GetError();
			ASSERT_EQ(Dev(TEXT("POST"), TEXT("/__dev/reset")).Status, 200);
			const FDevAnswer Pair = Dev(TEXT("POST"), TEXT("/__auth/pair"), TEXT("{}"));
			ASSERT_EQ(Pair.Status, 200) << TCHAR_TO_UTF8(*Pair.Body);
			Rig = MakeUnique<FUploaderRig>(BaseUrl, ParseObject(Pair.Body)->GetStringField(TEXT("accessToken")));
		}

		void TearDown() override
		{
			Rig.Reset();
			// Lets released calls finish their last tick.
			ZizevaTest::PumpFor(0.05);
		}

		static FDevAnswer Dev(const FString& Verb, const FString& Path, const FString& Body = FString())
		{
			return ZizevaDevServiceTest::Dev(BaseUrl, Verb, Path, Body);
		}

		/** Fails the next Times calls of a ResourcesService method with a Connect code (and reason). */
		static void ScriptRpc(const TCHAR* Method, const TCHAR* Code, const TCHAR* Reason = TEXT(""), int32 Times = 1, int32 DelayMs = 0)
		{
			FString Fail = Code[0] != 0 ? FString::Printf(TEXT(", \"fail\": {\"code\": \"%s\", \"message\": \"scripted\", \"reason\": \"%s\"}"), Code, Reason) : FString();
			const FString Body = FString::Printf(TEXT("{\"method\": \"zizeva.resources.v1.ResourcesService/%s\", \"times\": %d, \"delayMs\": %d%s}"), Method, Times, DelayMs, *Fail);
			ASSERT_EQ(Dev(TEXT("POST"), TEXT("/__dev/script"), Body).Status, 200);
		}

		/** Scripts the next calls of a ResourcesService method with the dev service's script fields given as JSON. */
		static void ScriptRpcWith(const TCHAR* Method, const TCHAR* Fields)
		{
			const FString Body = FString::Printf(TEXT("{\"method\": \"zizeva.resources.v1.ResourcesService/%s\", %s}"), Method, Fields);
			ASSERT_EQ(Dev(TEXT("POST"), TEXT("/__dev/script"), Body).Status, 200);
		}

		/** The status of each resource the service holds, by id. */
		static TMap<FString, FString> Statuses()
		{
			TMap<FString, FString> Found;
			const TSharedPtr<FJsonObject> All = Resources();
			for (const TPair<FString, TSharedPtr<FJsonValue>>& Resource : All->Values)
			{
				Found.Add(Resource.Key, Resource.Value->AsObject()->GetStringField(TEXT("status")));
			}
			return Found;
		}

		/** The next Times PUTs of the sink wait DelayMs, then answer Status. */
		static void ScriptSink(int32 Status, int32 Times = 1, int32 DelayMs = 0)
		{
			const FString Body = FString::Printf(TEXT("{\"status\": %d, \"times\": %d, \"delayMs\": %d}"), Status, Times, DelayMs);
			ASSERT_EQ(Dev(TEXT("POST"), TEXT("/upload-sink/script"), Body).Status, 200);
		}

		/** Makes the service's next answers malformed (see the resources module of the dev service). */
		static void ScriptAnswers(const FString& Json)
		{
			ASSERT_EQ(Dev(TEXT("POST"), TEXT("/upload-sink/answers"), Json).Status, 200);
		}

		static TSharedPtr<FJsonObject> State()
		{
			return ParseObject(Dev(TEXT("GET"), TEXT("/__dev/state")).Body);
		}

		static TSharedPtr<FJsonObject> Resources()
		{
			return State()->GetObjectField(TEXT("resources"));
		}

		/** How many calls of a ResourcesService method the service received. */
		static int32 CallCount(const TCHAR* Method)
		{
			TArray<TSharedPtr<FJsonValue>> Calls;
			FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Dev(TEXT("GET"), TEXT("/__dev/calls")).Body), Calls);
			const FString Wanted = FString(TEXT("zizeva.resources.v1.ResourcesService/")) + Method;
			int32 Count = 0;
			for (const TSharedPtr<FJsonValue>& Call : Calls)
			{
				Count += Call->AsObject()->GetStringField(TEXT("method")).Equals(Wanted, ESearchCase::CaseSensitive) ? 1 : 0;
			}
			return Count;
		}

		/** Who sent the calls of these ResourcesService methods the service received, each once ("" for no sign-in). */
		static TArray<FString> CallersOf(const TArray<const TCHAR*>& Methods)
		{
			TArray<TSharedPtr<FJsonValue>> Calls;
			FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Dev(TEXT("GET"), TEXT("/__dev/calls")).Body), Calls);
			TArray<FString> Users;
			for (const TSharedPtr<FJsonValue>& Call : Calls)
			{
				const FString Method = Call->AsObject()->GetStringField(TEXT("method"));
				for (const TCHAR* Wanted : Methods)
				{
					if (Method.Equals(FString(TEXT("zizeva.resources.v1.ResourcesService/")) + Wanted, ESearchCase::CaseSensitive))
					{
						FString UserId;
						Call->AsObject()->TryGetStringField(TEXT("userId"), UserId);
						Users.AddUnique(UserId);
					}
				}
			}
			return Users;
		}

		static TArray<FZizevaUploadItem> MakeItems(int32 Count, int32 Size = 64)
		{
			TArray<FZizevaUploadItem> Items;
			for (int32 Index = 0; Index < Count; ++Index)
			{
				FZizevaUploadItem& Item = Items.AddDefaulted_GetRef();
				Item.FileName = FString::Printf(TEXT("still-%d.png"), Index);
				Item.ContentType = TEXT("image/png");
				Item.Bytes = MakeBytes(Size + Index, static_cast<uint8>(Index));
				Item.ContentSha256 = Sha256Hex(Item.Bytes);
			}
			return Items;
		}

		/** The items without their digest: an upload of them cannot go on from an earlier one's resource. */
		static TArray<FZizevaUploadItem> WithoutDigest(TArray<FZizevaUploadItem> Items)
		{
			for (FZizevaUploadItem& Item : Items)
			{
				Item.ContentSha256.Reset();
			}
			return Items;
		}

		/** Runs a batch to its report; fails the test when no report arrives. */
		FZizevaBatchUploadResult RunBatch(TArray<FZizevaUploadItem> Items)
		{
			TOptional<FZizevaBatchUploadResult> Done;
			Rig->Uploader->UploadBatch(TEXT("proj-1"), MoveTemp(Items), [&Done](const FZizevaBatchUploadResult& Result) { Done = Result; });
			EXPECT_TRUE(ZizevaTest::PumpUntil([&Done] { return Done.IsSet(); }, 30.0)) << "the batch never reported";
			return Done.Get(FZizevaBatchUploadResult());
		}

		FZizevaUploadResult RunUpload(const TArray<uint8>& Bytes, const TSharedPtr<FJsonObject>& Metadata = nullptr, const FString& Sha = FString(),
			const FString& ContentType = TEXT("image/png"))
		{
			TOptional<FZizevaUploadResult> Done;
			Rig->Uploader->Upload(TEXT("proj-1"), TEXT("shot.png"), ContentType, Bytes, Sha, Metadata,
				[&Done](const FZizevaUploadResult& Result) { Done = Result; });
			EXPECT_TRUE(ZizevaTest::PumpUntil([&Done] { return Done.IsSet(); }, 30.0)) << "the upload never reported";
			return Done.Get(FZizevaUploadResult());
		}

		static void ExpectStored(const FZizevaUploadResult& Result, const TArray<uint8>& Bytes)
		{
			ASSERT_TRUE(Result.bOk) << TCHAR_TO_UTF8(*Result.Error.ToString());
			const TSharedPtr<FJsonObject> All = Resources();
			const TSharedPtr<FJsonObject>* Record = nullptr;
			ASSERT_TRUE(All->TryGetObjectField(Result.ResourceId, Record)) << TCHAR_TO_UTF8(*Result.ResourceId);
			EXPECT_EQ((*Record)->GetStringField(TEXT("status")), TEXT("ready"));
			EXPECT_EQ((*Record)->GetObjectField(TEXT("stored"))->GetStringField(TEXT("sha256")), Sha256Hex(Bytes));
			EXPECT_EQ(Result.StoreAnswer, EZizevaUploadStoreAnswer::Answered) << "the store took the PUT";
		}

		/** The uploader's own failure (Unknown), or, with Unavailable, the upload server away (its gateway's Status). */
		static void ExpectLocal(const FZizevaUploadResult& Result, const FString& Message, EZizevaConnectCode Code = EZizevaConnectCode::Unknown, int32 Status = 0)
		{
			EXPECT_FALSE(Result.bOk);
			EXPECT_EQ(Result.Error.Domain, EZizevaProtoErrorDomain::Local);
			EXPECT_EQ(Result.Error.RawCode, static_cast<int32>(Code));
			EXPECT_EQ(Result.Error.HttpStatus, Status);
			EXPECT_EQ(Result.Error.Message, Message);
		}

		static ZizevaTest::FNodePeer* DevService;
		static FString BaseUrl;
		TUniquePtr<FUploaderRig> Rig;
	};

	ZizevaTest::FNodePeer* ZizevaUploaderEndToEnd::DevService = nullptr;
	FString ZizevaUploaderEndToEnd::BaseUrl;
}

TEST(ZizevaDevService, RemovesTheBlobFolderItMadeWhenItStops)
{
	ZizevaTest::FNodePeer Peer;
	ASSERT_TRUE(Peer.Start("dev-service.mjs", { ZIZEVA_DESCRIPTOR_SET })) << Peer.GetError();
	TSharedPtr<FJsonObject> Announce;
	ASSERT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(UTF8_TO_TCHAR(Peer.GetAnnounce().c_str())), Announce) && Announce.IsValid());
	const FString BlobDir = Announce->GetStringField(TEXT("blobDir"));
	ASSERT_FALSE(BlobDir.IsEmpty());
	EXPECT_TRUE(IFileManager::Get().DirectoryExists(*BlobDir));
	Peer.Stop();
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*BlobDir)) << TCHAR_TO_UTF8(*BlobDir);
}

TEST_F(ZizevaUploaderEndToEnd, SingleUploadPutsTheBytesAndFinalises)
{
	const TArray<uint8> Bytes = MakeBytes(4096, 3);
	TSharedPtr<FJsonObject> Metadata = MakeShared<FJsonObject>();
	Metadata->SetStringField(TEXT("kind"), TEXT("viewport"));
	Metadata->SetNumberField(TEXT("width"), 1280);

	const FZizevaUploadResult Result = RunUpload(Bytes, Metadata, Sha256Hex(Bytes));
	ExpectStored(Result, Bytes);
	EXPECT_FALSE(Result.Url.IsEmpty());

	const TSharedPtr<FJsonObject> Record = Resources()->GetObjectField(Result.ResourceId);
	EXPECT_EQ(Record->GetStringField(TEXT("projectId")), TEXT("proj-1"));
	EXPECT_EQ(Record->GetObjectField(TEXT("metadata"))->GetStringField(TEXT("kind")), TEXT("viewport"));
	EXPECT_EQ(Record->GetObjectField(TEXT("metadata"))->GetNumberField(TEXT("width")), 1280.0);

	// The sink saw the asked-for headers (it refuses a bearer token or the plugin header).
	const TSharedPtr<FJsonObject> Uploads = State()->GetObjectField(TEXT("uploads"));
	const TArray<TSharedPtr<FJsonValue>>& Puts = Uploads->GetArrayField(TEXT("puts"));
	ASSERT_EQ(Puts.Num(), 1);
	EXPECT_EQ(Puts[0]->AsObject()->GetNumberField(TEXT("status")), 200);
	EXPECT_TRUE(Puts[0]->AsObject()->GetObjectField(TEXT("headers"))->GetBoolField(TEXT("hasToken")));

	// The same bytes again: the service names the existing resource; no PUT, no finalisation.
	const FZizevaUploadResult Again = RunUpload(Bytes, nullptr, Sha256Hex(Bytes));
	ASSERT_TRUE(Again.bOk);
	EXPECT_EQ(Again.ResourceId, Result.ResourceId);
	EXPECT_EQ(Again.Url, Result.Url) << "the existing resource's address";
	EXPECT_EQ(Again.StoreAnswer, EZizevaUploadStoreAnswer::None) << "no PUT went";
	EXPECT_EQ(State()->GetObjectField(TEXT("uploads"))->GetArrayField(TEXT("puts")).Num(), 1);
	EXPECT_EQ(CallCount(TEXT("FinalizeUpload")), 1);
	EXPECT_EQ(CallCount(TEXT("DeleteResource")), 0);
}

TEST_F(ZizevaUploaderEndToEnd, SixteenItemsShareOneBatchAndSeventeenGoItemByItem)
{
	TArray<FZizevaUploadItem> Items = MakeItems(16);
	Items[1].Bytes.Empty();
	const TArray<FZizevaUploadItem> Sent = Items;

	const FZizevaBatchUploadResult Batch = RunBatch(MoveTemp(Items));
	ASSERT_EQ(Batch.Results.Num(), 16);
	ExpectLocal(Batch.Results[1], TEXT("Nothing to upload"));
	for (int32 Index = 0; Index < 16; ++Index)
	{
		if (Index != 1)
		{
			ExpectStored(Batch.Results[Index], Sent[Index].Bytes);
			EXPECT_FALSE(Batch.Results[Index].Url.IsEmpty());
		}
	}
	EXPECT_GT(Batch.CreateMs, 0.0);
	EXPECT_GT(Batch.PutMs, 0.0);
	EXPECT_GT(Batch.FinalizeMs, 0.0);
	EXPECT_EQ(CallCount(TEXT("CreateUploads")), 1);
	EXPECT_EQ(CallCount(TEXT("FinalizeUploads")), 1);
	EXPECT_EQ(CallCount(TEXT("CreateUpload")), 0);
	EXPECT_EQ(Resources()->Values.Num(), 15);

	ASSERT_EQ(Dev(TEXT("POST"), TEXT("/__dev/reset")).Status, 200);
	TArray<FZizevaUploadItem> Many = MakeItems(17, 100);
	const TArray<FZizevaUploadItem> ManySent = Many;
	// A new session token: the reset forgot the old one.
	Rig = MakeUnique<FUploaderRig>(BaseUrl, ParseObject(Dev(TEXT("POST"), TEXT("/__auth/pair"), TEXT("{}")).Body)->GetStringField(TEXT("accessToken")));
	const FZizevaBatchUploadResult Each = RunBatch(MoveTemp(Many));
	ASSERT_EQ(Each.Results.Num(), 17);
	for (int32 Index = 0; Index < 17; ++Index)
	{
		ExpectStored(Each.Results[Index], ManySent[Index].Bytes);
	}
	EXPECT_EQ(Each.CreateMs, 0.0);
	EXPECT_EQ(Each.PutMs, 0.0);
	EXPECT_EQ(Each.FinalizeMs, 0.0);
	EXPECT_EQ(CallCount(TEXT("CreateUploads")), 0);
	EXPECT_EQ(CallCount(TEXT("CreateUpload")), 17);
	EXPECT_EQ(CallCount(TEXT("FinalizeUpload")), 17);
	EXPECT_FALSE(Rig->Uploader->IsBatchUnsupported());
}

TEST_F(ZizevaUploaderEndToEnd, BatchItemsOfExistingResourcesAreNeitherSentNorFinalised)
{
	const TArray<FZizevaUploadItem> First = MakeItems(1);
	const FZizevaUploadResult Existing = RunUpload(First[0].Bytes, nullptr, First[0].ContentSha256);
	ASSERT_TRUE(Existing.bOk);

	// Item 1 has the same bytes as the finished upload; item 0 is new.
	TArray<FZizevaUploadItem> Items = MakeItems(2, 300);
	Items[1] = First[0];
	const FZizevaBatchUploadResult Batch = RunBatch(Items);
	ASSERT_EQ(Batch.Results.Num(), 2);
	ExpectStored(Batch.Results[0], Items[0].Bytes);
	ASSERT_TRUE(Batch.Results[1].bOk);
	EXPECT_EQ(Batch.Results[1].ResourceId, Existing.ResourceId);
	EXPECT_EQ(Batch.Results[1].Url, Existing.Url) << "a batch gives the existing resource's URL";
	EXPECT_EQ(Batch.Results[1].StoreAnswer, EZizevaUploadStoreAnswer::None) << "no PUT went";
	const TSharedPtr<FJsonObject> Uploads = State()->GetObjectField(TEXT("uploads"));
	EXPECT_EQ(Uploads->GetArrayField(TEXT("puts")).Num(), 2);
	EXPECT_EQ(Resources()->Values.Num(), 2);
}

TEST_F(ZizevaUploaderEndToEnd, UnimplementedBatchesFallBackItemByItemForGood)
{
	ScriptRpc(TEXT("CreateUploads"), TEXT("unimplemented"));
	TArray<FZizevaUploadItem> Items = MakeItems(3);
	Items[1].Bytes.Empty();

	const FZizevaBatchUploadResult Batch = RunBatch(MoveTemp(Items));
	ASSERT_EQ(Batch.Results.Num(), 3);
	EXPECT_TRUE(Batch.Results[0].bOk);
	ExpectLocal(Batch.Results[1], TEXT("Nothing to upload"));
	EXPECT_TRUE(Batch.Results[2].bOk);
	EXPECT_EQ(Batch.CreateMs, 0.0);
	EXPECT_TRUE(Rig->Uploader->IsBatchUnsupported());
	EXPECT_EQ(CallCount(TEXT("CreateUploads")), 1);
	EXPECT_EQ(CallCount(TEXT("CreateUpload")), 2);

	// Later batches of this uploader skip CreateUploads altogether.
	const FZizevaBatchUploadResult Next = RunBatch(MakeItems(2, 500));
	EXPECT_TRUE(Next.Results[0].bOk && Next.Results[1].bOk);
	EXPECT_EQ(CallCount(TEXT("CreateUploads")), 1);
	EXPECT_EQ(CallCount(TEXT("CreateUpload")), 4);
}

TEST_F(ZizevaUploaderEndToEnd, CreateUploadsFailuresGoToEverySentItem)
{
	struct FCase
	{
		const TCHAR* Code;
		const TCHAR* Reason;
		int32 ConnectCode;
	};
	// NotFound with a service reason is a real answer, not a missing method.
	const FCase Cases[] = {
		{ TEXT("not_found"), TEXT("PROJECT_NOT_LINKED"), 5 },
		{ TEXT("unavailable"), TEXT(""), 14 },
	};
	for (const FCase& Case : Cases)
	{
		ScriptRpc(TEXT("CreateUploads"), Case.Code, Case.Reason);
		TArray<FZizevaUploadItem> Items = MakeItems(3);
		Items[2].Bytes.Empty();
		const FZizevaBatchUploadResult Batch = RunBatch(MoveTemp(Items));
		ASSERT_EQ(Batch.Results.Num(), 3);
		for (int32 Index = 0; Index < 2; ++Index)
		{
			EXPECT_FALSE(Batch.Results[Index].bOk);
			EXPECT_EQ(Batch.Results[Index].Error.Domain, EZizevaProtoErrorDomain::Rpc);
			EXPECT_EQ(Batch.Results[Index].Error.RawCode, Case.ConnectCode);
			EXPECT_EQ(ZizevaErrors::StableCode(Batch.Results[Index].Error), Case.Reason);
		}
		ExpectLocal(Batch.Results[2], TEXT("Nothing to upload"));
		EXPECT_FALSE(Rig->Uploader->IsBatchUnsupported());
		EXPECT_EQ(Resources()->Values.Num(), 0);
	}
	EXPECT_FALSE(Rig->Uploader->IsBatchUnsupported());
}

TEST_F(ZizevaUploaderEndToEnd, FailedPutsReleaseTheirResources)
{
	// Batch: the first PUT is answered 500; the others are finalised without it.
	ScriptSink(500);
	const TArray<FZizevaUploadItem> Sent = MakeItems(3);
	const FZizevaBatchUploadResult Batch = RunBatch(Sent);
	ASSERT_EQ(Batch.Results.Num(), 3);
	ExpectLocal(Batch.Results[0], TEXT("Upload PUT failed (500)"));
	EXPECT_TRUE(Batch.Results[0].CanRetry());
	ExpectStored(Batch.Results[1], Sent[1].Bytes);
	ExpectStored(Batch.Results[2], Sent[2].Bytes);
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return Resources()->Values.Num() == 2; }, 10.0)) << "the failed PUT's resource was not deleted";
	EXPECT_EQ(CallCount(TEXT("DeleteResource")), 1);

	// Single: a redirect status is a failure too; 204 is a success.
	ScriptSink(300);
	ExpectLocal(RunUpload(MakeBytes(77, 9)), TEXT("Upload PUT failed (300: a redirect, which the upload does not follow)"));
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return CallCount(TEXT("DeleteResource")) == 2; }, 10.0));
	EXPECT_EQ(Resources()->Values.Num(), 2);

	// A store that sends the PUT elsewhere: the HTTP module cannot send the bytes again, so the PUT ends at once with the
	// store's redirect, which it names, and nothing of it reaches the other address.
	int32 Deletions = 2;
	for (const int32 Status : {301, 302, 307, 308})
	{
		SCOPED_TRACE(Status);
		const FString Body = FString::Printf(TEXT("{\"status\": %d, \"location\": \"/upload/elsewhere\"}"), Status);
		ASSERT_EQ(Dev(TEXT("POST"), TEXT("/upload-sink/script"), Body).Status, 200);
		const int32 PutsBefore = State()->GetObjectField(TEXT("uploads"))->GetArrayField(TEXT("puts")).Num();
		const double Started = FPlatformTime::Seconds();
		const FZizevaUploadResult Moved = RunUpload(MakeBytes(80 + Status % 10, 9));
		EXPECT_LT(FPlatformTime::Seconds() - Started, 10.0) << "it waited for an answer that never comes";
		ExpectLocal(Moved, FString::Printf(TEXT("Upload PUT failed (%d: a redirect, which the upload does not follow)"), Status));
		EXPECT_EQ(Moved.StoreAnswer, EZizevaUploadStoreAnswer::Answered) << "the store answered it";
		EXPECT_EQ(State()->GetObjectField(TEXT("uploads"))->GetArrayField(TEXT("puts")).Num(), PutsBefore + 1);
		ASSERT_TRUE(ZizevaTest::PumpUntil([&Deletions] { return CallCount(TEXT("DeleteResource")) == Deletions + 1; }, 10.0));
		++Deletions;
	}
	EXPECT_EQ(Resources()->Values.Num(), 2);

	ScriptSink(204);
	const TArray<uint8> Bytes = MakeBytes(78, 9);
	ExpectStored(RunUpload(Bytes), Bytes);

	// All PUTs of a batch fail: no finalisation, three reports.
	ScriptSink(503, 3);
	const int32 FinalizesBefore = CallCount(TEXT("FinalizeUploads"));
	const FZizevaBatchUploadResult AllFailed = RunBatch(MakeItems(3, 900));
	for (const FZizevaUploadResult& Result : AllFailed.Results)
	{
		ExpectLocal(Result, TEXT("Upload PUT failed (503)"), EZizevaConnectCode::Unavailable, 503);
		EXPECT_TRUE(Result.CanRetry());
	}
	EXPECT_EQ(AllFailed.FinalizeMs, 0.0);
	EXPECT_EQ(CallCount(TEXT("FinalizeUploads")), FinalizesBefore);
	// Each PUT that found the store away released its resource, as any failed PUT does.
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return Resources()->Values.Num() == 3; }, 10.0)) << "the PUTs that found the store away left their resources";
	EXPECT_EQ(CallCount(TEXT("DeleteResource")), Deletions + 3);
}

// A PUT that a gateway answers 502, 503 or 504 found the upload server away, as such an answer to any call says of the
// service: the protocol's unavailable, with the status, which a sync waits out, and the store away. Any other status is
// the upload's own failure, and the store's own answer.
TEST_F(ZizevaUploaderEndToEnd, APutAGatewayAnswersFoundTheServerAway)
{
	struct FCase
	{
		int32 Status;
		EZizevaConnectCode Code;
		int32 HttpStatus;
		EZizevaUploadStoreAnswer Store;
	};
	const FCase Cases[] = {
		{502, EZizevaConnectCode::Unavailable, 502, EZizevaUploadStoreAnswer::Away},
		{503, EZizevaConnectCode::Unavailable, 503, EZizevaUploadStoreAnswer::Away},
		{504, EZizevaConnectCode::Unavailable, 504, EZizevaUploadStoreAnswer::Away},
		{500, EZizevaConnectCode::Unknown, 0, EZizevaUploadStoreAnswer::Answered},
		{404, EZizevaConnectCode::Unknown, 0, EZizevaUploadStoreAnswer::Answered},
	};
	for (int32 Index = 0; Index < static_cast<int32>(std::size(Cases)); ++Index)
	{
		const FCase& Case = Cases[Index];
		SCOPED_TRACE(Case.Status);
		ScriptSink(Case.Status);
		const FZizevaUploadResult Result = RunUpload(MakeBytes(120 + Index, 9));
		ExpectLocal(Result, FString::Printf(TEXT("Upload PUT failed (%d)"), Case.Status), Case.Code, Case.HttpStatus);
		EXPECT_TRUE(Result.CanRetry());
		EXPECT_EQ(Result.StoreAnswer, Case.Store);
		ScriptSink(Case.Status);
		const FZizevaBatchUploadResult Batch = RunBatch(MakeItems(1, 140 + Index));
		ASSERT_EQ(Batch.Results.Num(), 1);
		EXPECT_EQ(Batch.Results[0].StoreAnswer, Case.Store) << "in a batch";
	}
}

// A PUT whose kept-alive connection the upload server closes unanswered as the bytes reach it is not sent again by the
// HTTP layer, which cannot read the body twice: it found the upload server away, as a PUT without an answer does, a
// still's and a clip's alike (a body of many reads), and its resource is released.
TEST_F(ZizevaUploaderEndToEnd, APutWhoseKeptAliveConnectionClosesUnansweredFoundTheServerAway)
{
	struct FCase
	{
		const TCHAR* ContentType;
		int32 Size;
	};
	const FCase Cases[] = {
		{TEXT("image/png"), 2000},
		{TEXT("video/mp4"), 3 * 1024 * 1024},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(TCHAR_TO_UTF8(Case.ContentType));
		ASSERT_EQ(Dev(TEXT("POST"), TEXT("/upload-sink/script"), TEXT("{\"drop\": true}")).Status, 200);
		const int32 Deleted = CallCount(TEXT("DeleteResource"));
		const FZizevaUploadResult Result = RunUpload(MakeBytes(Case.Size, 7), nullptr, FString(), Case.ContentType);
		ExpectLocal(Result, TEXT("Upload PUT failed: no answer from the upload server"), EZizevaConnectCode::Unavailable);
		EXPECT_TRUE(Result.CanRetry());
		const TArray<TSharedPtr<FJsonValue>> Puts = State()->GetObjectField(TEXT("uploads"))->GetArrayField(TEXT("puts"));
		ASSERT_FALSE(Puts.IsEmpty());
		const TSharedPtr<FJsonObject> Last = Puts.Last()->AsObject();
		EXPECT_EQ(Last->GetStringField(TEXT("status")), TEXT("dropped")) << "the HTTP layer sent the PUT again";
		EXPECT_TRUE(Last->GetBoolField(TEXT("reused"))) << "the PUT went on a fresh connection (the check needs a kept-alive one)";
		ASSERT_TRUE(ZizevaTest::PumpUntil([Deleted] { return CallCount(TEXT("DeleteResource")) == Deleted + 1; }, 10.0)) << "the dropped PUT's resource was not deleted";
	}
}

// A PUT whose answer is cut short after its headers (a front's text/html page of 200 bytes, its connection closed after
// 13) completes failed with the response it had begun, which is no answer of the store's whatever its status: the PUT
// found the upload server away, without an answer, and its resource is released. A 403 so cut is no refusal of the
// store's either.
TEST_F(ZizevaUploaderEndToEnd, APutWhoseAnswerIsCutShortHadNoAnswer)
{
	const int32 Statuses[] = {502, 403};
	for (int32 Index = 0; Index < static_cast<int32>(std::size(Statuses)); ++Index)
	{
		const int32 Status = Statuses[Index];
		SCOPED_TRACE(Status);
		ASSERT_EQ(Dev(TEXT("POST"), TEXT("/upload-sink/script"), FString::Printf(TEXT("{\"status\": %d, \"cut\": true}"), Status)).Status, 200);
		const int32 Deleted = CallCount(TEXT("DeleteResource"));
		const FZizevaUploadResult Result = RunUpload(MakeBytes(160 + Index, 5));
		ExpectLocal(Result, TEXT("Upload PUT failed: no answer from the upload server"), EZizevaConnectCode::Unavailable);
		EXPECT_TRUE(Result.CanRetry());
		EXPECT_EQ(Result.StoreAnswer, EZizevaUploadStoreAnswer::Away);
		const TArray<TSharedPtr<FJsonValue>> Puts = State()->GetObjectField(TEXT("uploads"))->GetArrayField(TEXT("puts"));
		ASSERT_FALSE(Puts.IsEmpty());
		EXPECT_EQ(Puts.Last()->AsObject()->GetStringField(TEXT("status")), TEXT("cut")) << "the sink cut its answer short";
		ASSERT_TRUE(ZizevaTest::PumpUntil([Deleted] { return CallCount(TEXT("DeleteResource")) == Deleted + 1; }, 10.0)) << "the PUT's resource was not deleted";
	}
}

TEST_F(ZizevaUploaderEndToEnd, APutThatStallsSaysSoAndReleasesItsResource)
{
	// The sink takes the bytes and then answers nothing: the HTTP module ends the PUT once a second passes without
	// anything sent or received (the engine configuration's [HTTP] HttpActivityTimeout), as a connection error.
	const ZizevaTest::FScopedHttpConfig ActivityTimeout({{TEXT("HttpActivityTimeout"), 1.0}});
	ScriptSink(200, 1, 5000);
	const FZizevaUploadResult Result = RunUpload(MakeBytes(79, 4));
	ExpectLocal(Result, TEXT("Upload PUT failed: could not connect to the upload server, or the connection stalled"), EZizevaConnectCode::Unavailable);
	EXPECT_TRUE(Result.CanRetry());
	EXPECT_EQ(Result.StoreAnswer, EZizevaUploadStoreAnswer::Away);
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return CallCount(TEXT("DeleteResource")) == 1; }, 10.0)) << "the stalled PUT's resource was not deleted";
}

TEST_F(ZizevaUploaderEndToEnd, FinalisationFailuresCarryTheServiceReason)
{
	// Room for the first item only: the second fails in the finalisation answer.
	const TArray<FZizevaUploadItem> Sent = MakeItems(2, 1000);
	ASSERT_EQ(Dev(TEXT("POST"), TEXT("/upload-sink/quota"), TEXT("{\"bytes\": 1500}")).Status, 200);
	const FZizevaBatchUploadResult Batch = RunBatch(Sent);
	ASSERT_EQ(Batch.Results.Num(), 2);
	ExpectStored(Batch.Results[0], Sent[0].Bytes);
	const FZizevaUploadResult& Failed = Batch.Results[1];
	EXPECT_FALSE(Failed.bOk);
	EXPECT_EQ(Failed.Error.Domain, EZizevaProtoErrorDomain::Rpc);
	EXPECT_EQ(Failed.Error.RawCode, 8);
	EXPECT_EQ(Failed.Error.Message, TEXT("storage quota exceeded"));
	EXPECT_EQ(Failed.Error.Details.Num(), 1);
	EXPECT_EQ(ZizevaErrors::StableCode(Failed.Error), TEXT("STORAGE_EXCEEDED"));
	EXPECT_FALSE(Failed.CanRetry());
	EXPECT_EQ(Failed.StoreAnswer, EZizevaUploadStoreAnswer::Answered) << "the store took the PUT; the service refused the item";
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return Resources()->Values.Num() == 1; }, 10.0)) << "the refused resource was not deleted";

	// Single: the FinalizeUpload call's own error.
	const FZizevaUploadResult Single = RunUpload(MakeBytes(1000, 5));
	EXPECT_FALSE(Single.bOk);
	EXPECT_EQ(Single.Error.RawCode, 8);
	EXPECT_EQ(ZizevaErrors::StableCode(Single.Error), TEXT("STORAGE_EXCEEDED"));
	EXPECT_FALSE(Single.CanRetry());
	EXPECT_EQ(Single.StoreAnswer, EZizevaUploadStoreAnswer::Answered);
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return Resources()->Values.Num() == 1; }, 10.0));

	// A failed FinalizeUploads call fails every item sent for finalisation. The service's internal error leaves open
	// whether it finalised them: each is deleted once its lookup finds it unfinished (the service answered the
	// finalisation, which cannot land later). Items without a digest, which no later upload can go on from.
	ASSERT_EQ(Dev(TEXT("POST"), TEXT("/upload-sink/quota"), TEXT("{\"bytes\": 0}")).Status, 200);
	ScriptRpc(TEXT("FinalizeUploads"), TEXT("internal"));
	const FZizevaBatchUploadResult CallFailed = RunBatch(WithoutDigest(MakeItems(2, 300)));
	for (const FZizevaUploadResult& Result : CallFailed.Results)
	{
		EXPECT_FALSE(Result.bOk);
		EXPECT_EQ(Result.Error.RawCode, 13);
		EXPECT_EQ(Result.Error.Message, TEXT("scripted"));
	}
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return Resources()->Values.Num() == 1; }, 10.0));

	// One without the service's word (no answer within the client's deadline, the service holding it): the finalisation
	// may still land until FinalisationLandsWithinSeconds after it was sent, so no resource is deleted before then, and each
	// is deleted once its lookup after that finds it unfinished. The clock stands still until the finalisation has gone
	// (its create answered late, as on a slow machine), so that the time it went is the time the bound counts from.
	const ZizevaTest::FScopedVirtualClock Clock;
	const int32 DeletesBefore = CallCount(TEXT("DeleteResource"));
	const int32 FinalisationsBefore = CallCount(TEXT("FinalizeUploads"));
	ScriptRpc(TEXT("FinalizeUploads"), TEXT(""), TEXT(""), 1, 60000);
	ScriptRpcWith(TEXT("CreateUploads"), TEXT("\"answerDelayMs\": 300"));
	bool bDone = false;
	const double SentAt = FPlatformTime::Seconds();
	Rig->Uploader->UploadBatch(TEXT("proj-1"), WithoutDigest(MakeItems(2, 300)), [&bDone](const FZizevaBatchUploadResult&) { bDone = true; });
	ASSERT_TRUE(ZizevaTest::PumpUntil([FinalisationsBefore] { return CallCount(TEXT("FinalizeUploads")) == FinalisationsBefore + 1; }, 10.0));
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([&bDone] { return bDone; }, FZizevaApi::DefaultDeadline().GetTotalSeconds() + 5.0, 0.5));
	ZizevaTest::StepVirtual(SentAt + FZizevaResourceReleases::FinalisationLandsWithinSeconds - 0.5 - FPlatformTime::Seconds(), 1.0);
	// Whatever is on its way is answered before the bound.
	ZizevaTest::PumpUntil([] { return FConnectPendingRequests::NumPendingRequests() == 0; }, 10.0);
	ZizevaTest::PumpFor(0.2);
	EXPECT_EQ(CallCount(TEXT("DeleteResource")), DeletesBefore) << "deleted while its finalisation could still land";
	EXPECT_EQ(Resources()->Values.Num(), 3);
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([] { return Resources()->Values.Num() == 1; }, 20.0, 0.5));
}

// A finalisation that ends without finishing its resources (the service's own error that leaves it open, its word that it
// is too busy, no answer within the client's deadline, one it holds and carries out late, an item it is too busy for)
// leaves their bytes stored: the next upload of the same pictures goes on from those resources, whichever way it goes up
// (a batch, or one item), rather than upload the bytes again. It looks each up, finalises again what the service holds
// unfinished and uses what it finished. Judged by the service's record: one resource per picture, each finished, one
// PUT each, nothing deleted.
TEST_F(ZizevaUploaderEndToEnd, ARetryGoesOnFromTheUploadsItsFailedFinalisationLeft)
{
	struct FCase
	{
		const char* Name;
		const TCHAR* Method;
		const TCHAR* Script;
		/** The first finalisation ends only past the client's deadline. */
		bool bPastDeadline;
		/** Items that the first finalisation finishes all the same. */
		int32 FinishedFirst;
		/** The retry goes item by item. */
		bool bRetrySingly;
	};
	const FCase Cases[] = {
		{"a FinalizeUploads answered internal", TEXT("FinalizeUploads"), TEXT("\"fail\": {\"code\": \"internal\", \"message\": \"scripted\"}"), false, 0, false},
		{"a FinalizeUploads answered resource_exhausted", TEXT("FinalizeUploads"), TEXT("\"fail\": {\"code\": \"resource_exhausted\", \"message\": \"shedding\"}"), false, 0, false},
		{"a FinalizeUploads held past its deadline and dropped", TEXT("FinalizeUploads"), TEXT("\"delayMs\": 60000"), true, 0, false},
		{"a FinalizeUploads held past its deadline and carried out later", TEXT("FinalizeUploads"), TEXT("\"holdMs\": 1500"), true, 0, false},
		{"a FinalizeUploads too busy for its second item", TEXT("FinalizeUploads"), TEXT("\"itemError\": {\"code\": \"resource_exhausted\", \"item\": 1}"), false, 1, false},
		{"a FinalizeUploads answered unavailable, retried item by item", TEXT("FinalizeUploads"), TEXT("\"fail\": {\"code\": \"unavailable\", \"message\": \"draining\"}"), false, 0, true},
		{"a FinalizeUpload answered unavailable", TEXT("FinalizeUpload"), TEXT("\"fail\": {\"code\": \"unavailable\", \"message\": \"draining\"}"), false, 0, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		if (&Case != &Cases[0])
		{
			TearDown();
			SetUp();
		}
		const ZizevaTest::FScopedVirtualClock Clock;
		const bool bSingle = FCString::Strcmp(Case.Method, TEXT("FinalizeUpload")) == 0;
		const TArray<FZizevaUploadItem> Items = MakeItems(bSingle ? 1 : 2, 400);
		ScriptRpcWith(Case.Method, Case.Script);
		TOptional<FZizevaBatchUploadResult> First;
		if (bSingle)
		{
			Rig->Uploader->Upload(TEXT("proj-1"), Items[0].FileName, Items[0].ContentType, Items[0].Bytes, Items[0].ContentSha256, nullptr,
				[&First](const FZizevaUploadResult& Result) { First = FZizevaBatchUploadResult{{Result}}; });
		}
		else
		{
			Rig->Uploader->UploadBatch(TEXT("proj-1"), Items, [&First](const FZizevaBatchUploadResult& Result) { First = Result; });
		}
		if (Case.bPastDeadline)
		{
			ASSERT_TRUE(ZizevaTest::PumpUntil([] { return CallCount(TEXT("FinalizeUploads")) == 1; }, 10.0));
			ZizevaTest::StepVirtual(FZizevaApi::DefaultDeadline().GetTotalSeconds() + 0.5, 0.5);
		}
		ASSERT_TRUE(ZizevaTest::PumpUntil([&First] { return First.IsSet(); }, 10.0)) << "the first upload never reported";
		ASSERT_EQ(First->Results.Num(), Items.Num());
		for (int32 Index = 0; Index < Items.Num(); ++Index)
		{
			EXPECT_EQ(First->Results[Index].bOk, Index < Case.FinishedFirst) << Index;
		}
		// Whatever the first finalisation's lookups are about is over before the retry.
		ASSERT_TRUE(ZizevaTest::PumpUntil([] { return FConnectPendingRequests::NumPendingRequests() == 0; }, 10.0));
		TArray<FString> Made;
		Statuses().GetKeys(Made);
		ASSERT_EQ(Made.Num(), Items.Num());

		// The retry, a second later.
		ZizevaTest::StepVirtual(1.0, 0.5);
		TArray<FZizevaUploadResult> Retried;
		if (Case.bRetrySingly)
		{
			for (const FZizevaUploadItem& Item : Items)
			{
				Retried.Add(RunUpload(Item.Bytes, nullptr, Item.ContentSha256));
			}
		}
		else
		{
			Retried = RunBatch(Items).Results;
		}
		// A finalisation the service still held is carried out meanwhile.
		ASSERT_TRUE(ZizevaTest::PumpUntil([this] { return Dev(TEXT("GET"), TEXT("/__dev/busy")).Body.Contains(TEXT("\"calls\":[]")); }, 10.0));
		const TMap<FString, FString> Held = Statuses();
		EXPECT_EQ(Held.Num(), Items.Num()) << "a picture was uploaded again";
		for (const TPair<FString, FString>& Resource : Held)
		{
			EXPECT_EQ(Resource.Value, TEXT("ready")) << TCHAR_TO_UTF8(*Resource.Key);
		}
		ASSERT_EQ(Retried.Num(), Items.Num());
		for (const FZizevaUploadResult& Result : Retried)
		{
			EXPECT_TRUE(Result.bOk) << TCHAR_TO_UTF8(*Result.Error.ToString());
			EXPECT_TRUE(Made.Contains(Result.ResourceId)) << TCHAR_TO_UTF8(*Result.ResourceId);
		}
		EXPECT_EQ(State()->GetObjectField(TEXT("uploads"))->GetArrayField(TEXT("puts")).Num(), Items.Num());
		EXPECT_EQ(CallCount(TEXT("DeleteResource")), 0);
		EXPECT_TRUE(Rig->Api->GetUnsettledResources().IsEmpty());
		// Nothing of it is left for a release afterwards.
		ZizevaTest::StepVirtual(FZizevaResourceReleases::KeptForResumeSeconds + FZizevaResourceReleases::FinalisationLandsWithinSeconds, 1.0);
		ZizevaTest::PumpFor(0.2);
		EXPECT_EQ(CallCount(TEXT("DeleteResource")), 0);
		EXPECT_EQ(Statuses().Num(), Items.Num());
	}
}

// What an upload left for a later one of the same picture is released once none comes: deleted KeptForResumeSeconds after
// its finalisation ended, looked up first (once, and not while it is kept) when that finalisation may have reached the
// service, at once when its caller makes no more uploads (a run that signs off, while frames still run), and at once
// (among the exit's own calls) when the API holder shuts down. Never before a finalisation of it can no longer land.
TEST_F(ZizevaUploaderEndToEnd, WhatAFailedFinalisationLeftIsReleasedOnceNoRetryComes)
{
	struct FCase
	{
		const char* Name;
		const TCHAR* Code;
		/** A finalisation of them may have reached the service: the lookups before their deletion, one of each. */
		int32 Lookups;
		enum class EEnd { Time, OtherUser, OtherUserWhileHeld, SignOff, Exit } End;
	};
	using EEnd = FCase::EEnd;
	const FCase Cases[] = {
		{"too busy for its finalisation", TEXT("resource_exhausted"), 0, EEnd::Time},
		{"its finalisation answered internal", TEXT("internal"), 2, EEnd::Time},
		{"its finalisation answered internal, its user signing out and another signing in meanwhile", TEXT("internal"), 2, EEnd::OtherUser},
		{"its finalisation held while its user signs out and another signs in, then answered internal", TEXT("internal"), 2, EEnd::OtherUserWhileHeld},
		{"too busy for its finalisation, the run signing off", TEXT("resource_exhausted"), 0, EEnd::SignOff},
		{"its finalisation answered internal, the run signing off", TEXT("internal"), 2, EEnd::SignOff},
		{"too busy for its finalisation, the API holder shut down", TEXT("resource_exhausted"), 0, EEnd::Exit},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		if (&Case != &Cases[0])
		{
			TearDown();
			SetUp();
		}
		const ZizevaTest::FScopedVirtualClock Clock;
		const auto SignIn = [this](const TCHAR* UserId)
		{
			const TSharedPtr<FJsonObject> Pair = ParseObject(Dev(TEXT("POST"), TEXT("/__auth/pair"), FString::Printf(TEXT("{\"userId\": \"%s\"}"), UserId)).Body);
			Rig->Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));
		};
		const bool bOtherUser = Case.End == EEnd::OtherUser || Case.End == EEnd::OtherUserWhileHeld;
		if (bOtherUser)
		{
			// A sign-in that a sign-out ends with its token kept.
			SignIn(TEXT("user_dev"));
		}
		const bool bHeld = Case.End == EEnd::OtherUserWhileHeld;
		ScriptRpcWith(TEXT("FinalizeUploads"), *FString::Printf(TEXT("\"fail\": {\"code\": \"%s\", \"message\": \"scripted\"}%s"), Case.Code, bHeld ? TEXT(", \"holdMs\": 1000") : TEXT("")));
		TOptional<FZizevaBatchUploadResult> Ended;
		Rig->Uploader->UploadBatch(TEXT("proj-1"), MakeItems(2, 500), [&Ended](const FZizevaBatchUploadResult& Result) { Ended = Result; });
		if (bHeld)
		{
			// The uploads were made as user_dev; what they leave is known only after that user's sign-out and another's sign-in.
			ASSERT_TRUE(ZizevaTest::PumpUntil([] { return CallCount(TEXT("FinalizeUploads")) == 1; }, 30.0));
			Rig->Session->SignOut();
			SignIn(TEXT("user_other"));
		}
		ASSERT_TRUE(ZizevaTest::PumpUntil([&Ended] { return Ended.IsSet(); }, 30.0)) << "the batch never reported";
		const FZizevaBatchUploadResult& Failed = Ended.GetValue();
		ASSERT_FALSE(Failed.Results[0].bOk || Failed.Results[1].bOk);
		ASSERT_TRUE(ZizevaTest::PumpUntil([] { return FConnectPendingRequests::NumPendingRequests() == 0; }, 10.0));
		if (Case.End == EEnd::Exit)
		{
			Rig->Api->Shutdown();
			FZizevaApi::FinishExit();
			EXPECT_EQ(Resources()->Values.Num(), 0) << "what no upload goes on from any more is still on the service";
			EXPECT_TRUE(Rig->Api->GetUnsettledResources().IsEmpty());
			continue;
		}
		if (Case.End == EEnd::SignOff)
		{
			Rig->Api->GetReleases()->ReleaseKept();
			ASSERT_TRUE(ZizevaTest::PumpUntil([] { return Resources()->Values.Num() == 0; }, 10.0)) << "what no upload goes on from any more is still on the service";
			EXPECT_EQ(CallCount(TEXT("GetResource")), Case.Lookups);
			EXPECT_TRUE(Rig->Api->GetUnsettledResources().IsEmpty());
			continue;
		}
		if (Case.End == EEnd::OtherUser)
		{
			Rig->Session->SignOut();
			SignIn(TEXT("user_other"));
		}
		ZizevaTest::StepVirtual(FZizevaResourceReleases::KeptForResumeSeconds - 1.0, 1.0);
		ASSERT_TRUE(ZizevaTest::PumpUntil([] { return FConnectPendingRequests::NumPendingRequests() == 0; }, 10.0));
		EXPECT_EQ(CallCount(TEXT("DeleteResource")), 0) << "deleted while a retry could still go on from it";
		ASSERT_TRUE(ZizevaTest::StepVirtualUntil([] { return Resources()->Values.Num() == 0; }, 10.0, 0.5)) << "what the upload left stayed";
		EXPECT_EQ(CallCount(TEXT("DeleteResource")), 2);
		EXPECT_EQ(CallCount(TEXT("GetResource")), Case.Lookups);
		EXPECT_EQ(CallersOf({TEXT("GetResource"), TEXT("DeleteResource")}), TArray<FString>{TEXT("user_dev")}) << "a release went as someone other than its user";
	}
}

// An upload that would go on from a resource an earlier one left finalises it again, with no lookup first, and makes a new
// one only once that resource is known gone: one the service no longer holds (deleted meanwhile), or whose finalisation it
// refuses (not this sign-in's), is uploaded anew within the same upload, and the earlier resource is released as any
// other; one whose finalisation again finds the service too busy fails the try in a way its caller waits out, without a new
// upload, and the next try goes on from it.
TEST_F(ZizevaUploaderEndToEnd, ARetryUploadsAnewOnlyWhatItKnowsGone)
{
	const ZizevaTest::FScopedVirtualClock Clock;
	const TArray<FZizevaUploadItem> Items = MakeItems(1, 600);
	ScriptRpc(TEXT("FinalizeUpload"), TEXT("resource_exhausted"));
	ASSERT_FALSE(RunUpload(Items[0].Bytes, nullptr, Items[0].ContentSha256).bOk);
	ASSERT_EQ(Resources()->Values.Num(), 1);
	const FString Left = Resources()->Values.begin()->Key;

	// Its finalisation again answered too busy: no new upload, and a failure that waiting mends.
	ZizevaTest::StepVirtual(FConnectRideOut::FirstWaitSeconds, 0.1);
	ScriptRpc(TEXT("FinalizeUpload"), TEXT("resource_exhausted"));
	const FZizevaUploadResult Busy = RunUpload(Items[0].Bytes, nullptr, Items[0].ContentSha256);
	EXPECT_FALSE(Busy.bOk);
	EXPECT_EQ(Busy.ReadAway(), TOptional<EZizevaUploadAway>(EZizevaUploadAway::ServiceBusy));
	EXPECT_EQ(CallCount(TEXT("CreateUpload")), 1) << "uploaded anew while the earlier upload's resource may still be finished";
	EXPECT_EQ(CallCount(TEXT("FinalizeUpload")), 2);
	// The caller waits the busy answer out: the same finalisation goes no sooner than the ride-out's shortest wait after it.
	ZizevaTest::StepVirtual(FConnectRideOut::FirstWaitSeconds, 0.1);
	const FZizevaUploadResult Resumed = RunUpload(Items[0].Bytes, nullptr, Items[0].ContentSha256);
	ASSERT_TRUE(Resumed.bOk) << TCHAR_TO_UTF8(*Resumed.Error.ToString());
	EXPECT_EQ(Resumed.ResourceId, Left);
	EXPECT_EQ(CallCount(TEXT("CreateUpload")), 1);
	EXPECT_EQ(Resumed.StoreAnswer, EZizevaUploadStoreAnswer::None) << "no PUT went: the result says nothing of the store";

	// Another picture's resource, deleted by someone else before the retry: its finalisation is refused, and the picture
	// is uploaded anew.
	const TArray<FZizevaUploadItem> Others = MakeItems(1, 700);
	ScriptRpc(TEXT("FinalizeUpload"), TEXT("resource_exhausted"));
	ASSERT_FALSE(RunUpload(Others[0].Bytes, nullptr, Others[0].ContentSha256).bOk);
	TArray<FString> Before;
	Statuses().GetKeys(Before);
	const FString* Gone = Before.FindByPredicate([&Left](const FString& Id) { return Id != Left; });
	ASSERT_NE(Gone, nullptr);
	FZizevaResourcesV1DeleteResourceRequest Delete;
	Delete.ResourceId = *Gone;
	bool bDeleted = false;
	Rig->Api->Resources()->DeleteResource(Delete, [&bDeleted](const TProtoResult<FZizevaResourcesV1DeleteResourceResponse>& R) { bDeleted = R.bOk; });
	ASSERT_TRUE(ZizevaTest::PumpUntil([&bDeleted] { return bDeleted; }, 10.0));
	ZizevaTest::StepVirtual(FConnectRideOut::FirstWaitSeconds, 0.1);
	const FZizevaUploadResult Anew = RunUpload(Others[0].Bytes, nullptr, Others[0].ContentSha256);
	ASSERT_TRUE(Anew.bOk) << TCHAR_TO_UTF8(*Anew.Error.ToString());
	EXPECT_NE(Anew.ResourceId, *Gone);
	EXPECT_EQ(CallCount(TEXT("CreateUpload")), 3);
	const TMap<FString, FString> After = Statuses();
	EXPECT_EQ(After.Num(), 2);
	EXPECT_EQ(After.FindRef(Anew.ResourceId), TEXT("ready"));
	EXPECT_EQ(After.FindRef(Left), TEXT("ready"));

	// A third picture, whose earlier resource's finalisation the service refuses: uploaded anew, and the earlier resource,
	// which that refusal says nothing finishes, is deleted.
	const TArray<FZizevaUploadItem> Third = MakeItems(1, 900);
	ScriptRpc(TEXT("FinalizeUpload"), TEXT("resource_exhausted"));
	ASSERT_FALSE(RunUpload(Third[0].Bytes, nullptr, Third[0].ContentSha256).bOk);
	TArray<FString> Kept;
	for (const TPair<FString, FString>& Resource : Statuses())
	{
		if (!After.Contains(Resource.Key))
		{
			Kept.Add(Resource.Key);
		}
	}
	ASSERT_EQ(Kept.Num(), 1);
	ZizevaTest::StepVirtual(FConnectRideOut::FirstWaitSeconds, 0.1);
	ScriptRpc(TEXT("FinalizeUpload"), TEXT("permission_denied"));
	const FZizevaUploadResult Refused = RunUpload(Third[0].Bytes, nullptr, Third[0].ContentSha256);
	ASSERT_TRUE(Refused.bOk) << TCHAR_TO_UTF8(*Refused.Error.ToString());
	EXPECT_NE(Refused.ResourceId, Kept[0]);
	EXPECT_EQ(CallCount(TEXT("CreateUpload")), 5);
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([&Kept] { return !Statuses().Contains(Kept[0]); }, FZizevaResourceReleases::KeptForResumeSeconds + 10.0, 0.5))
		<< "the earlier resource stayed";
	EXPECT_EQ(Statuses().FindRef(Refused.ResourceId), TEXT("ready"));
	EXPECT_EQ(CallCount(TEXT("GetResource")), 0) << "no upload looked up what it went on from";
}

TEST_F(ZizevaUploaderEndToEnd, MalformedAnswersGetTheirOwnFailureTexts)
{
	// An answer with fewer items than were sent: every item fails, and the resources it names are deleted.
	ScriptAnswers(TEXT("{\"dropCreateItems\": 1}"));
	const FZizevaBatchUploadResult Short = RunBatch(MakeItems(3));
	ASSERT_EQ(Short.Results.Num(), 3);
	for (const FZizevaUploadResult& Result : Short.Results)
	{
		ExpectLocal(Result, TEXT("CreateUploads returned 2 items for 3"));
	}
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return CallCount(TEXT("DeleteResource")) == 2; }, 10.0));
	// The one the answer left out was never known to the uploader.
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return Resources()->Values.Num() == 1; }, 10.0));

	// A create answer without a PUT URL: its resource is deleted.
	ScriptAnswers(TEXT("{\"omitPutUrl\": true}"));
	ExpectLocal(RunUpload(MakeBytes(50, 1)), TEXT("CreateUpload returned neither an existing resource nor a PUT url"));
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return CallCount(TEXT("DeleteResource")) == 3 && Resources()->Values.Num() == 1; }, 10.0));

	// A finalisation answer without the second item: that item fails, and its resource, which the service may have
	// finalised all the same, is looked up and deleted while unfinished. The service answered the finalisation: it cannot
	// land later. Items without a digest, which no later upload can go on from.
	ScriptAnswers(TEXT("{\"dropFinalizeItems\": 1}"));
	const TArray<FZizevaUploadItem> Pair = WithoutDigest(MakeItems(2, 700));
	const FZizevaBatchUploadResult Missing = RunBatch(Pair);
	ExpectStored(Missing.Results[0], Pair[0].Bytes);
	ExpectLocal(Missing.Results[1], TEXT("FinalizeUploads returned no result for the item"));
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return CallCount(TEXT("DeleteResource")) == 4 && Resources()->Values.Num() == 2; }, 10.0));
	EXPECT_EQ(CallCount(TEXT("GetResource")), 1);

	// The service names the PUT's content type in a lower-case header: it goes out as given, instead of the item's.
	ScriptAnswers(TEXT("{\"contentTypeHeader\": {\"name\": \"content-type\", \"value\": \"image/png\"}}"));
	const TArray<uint8> Jpeg = MakeBytes(90, 4);
	ExpectStored(RunUpload(Jpeg, nullptr, FString(), TEXT("image/jpeg")), Jpeg);
	const TSharedPtr<FJsonObject> Uploads = State()->GetObjectField(TEXT("uploads"));
	const TArray<TSharedPtr<FJsonValue>>& Puts = Uploads->GetArrayField(TEXT("puts"));
	ASSERT_GT(Puts.Num(), 0);
	EXPECT_EQ(Puts.Last()->AsObject()->GetObjectField(TEXT("headers"))->GetStringField(TEXT("contentType")), TEXT("image/png"));
}

TEST_F(ZizevaUploaderEndToEnd, CancelReleasesWhatWasCreatedAndNeverReports)
{
	// Single item, cancelled while its PUT waits at the sink.
	ScriptSink(200, 1, 5000);
	bool bReported = false;
	TSharedRef<FZizevaUploadHandle> Handle = Rig->Uploader->Upload(TEXT("proj-1"), TEXT("a.png"), TEXT("image/png"), MakeBytes(64, 1), FString(), nullptr,
		[&bReported](const FZizevaUploadResult&) { bReported = true; });
	ASSERT_TRUE(ZizevaTest::PumpUntil([&Handle] { return Handle->Requests.Num() == 1; }, 10.0));
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return Resources()->Values.Num() == 1; }, 10.0));
	Handle->Cancel();
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return Resources()->Values.Num() == 0; }, 10.0)) << "the cancelled upload's resource stayed";
	EXPECT_EQ(Handle->Requests.Num(), 0);
	ZizevaTest::PumpFor(0.2);
	EXPECT_FALSE(bReported);

	// Batch, cancelled while one PUT waits and the others are done: every resource goes, nothing is finalised.
	ScriptSink(200, 1, 5000);
	bool bBatchReported = false;
	TSharedRef<FZizevaUploadHandle> BatchHandle = Rig->Uploader->UploadBatch(TEXT("proj-1"), MakeItems(3),
		[&bBatchReported](const FZizevaBatchUploadResult&) { bBatchReported = true; });
	ASSERT_TRUE(ZizevaTest::PumpUntil([&BatchHandle] { return BatchHandle->Requests.Num() == 1 && Resources()->Values.Num() == 3; }, 10.0));
	BatchHandle->Cancel();
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return Resources()->Values.Num() == 0; }, 10.0)) << "the cancelled batch's resources stayed";
	ZizevaTest::PumpFor(0.2);
	EXPECT_FALSE(bBatchReported);
	EXPECT_EQ(CallCount(TEXT("FinalizeUploads")), 0);

	// Cancelled while FinalizeUpload is in flight: the resource is not deleted while that finalisation may land, and once
	// it lands (its answer comes) the resource is finished, and kept.
	ScriptRpc(TEXT("FinalizeUpload"), TEXT(""), TEXT(""), 1, 600);
	bReported = false;
	Handle = Rig->Uploader->Upload(TEXT("proj-1"), TEXT("b.png"), TEXT("image/png"), MakeBytes(65, 2), FString(), nullptr,
		[&bReported](const FZizevaUploadResult&) { bReported = true; });
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return CallCount(TEXT("FinalizeUpload")) == 1; }, 10.0));
	Handle->Cancel();
	ASSERT_TRUE(ZizevaTest::PumpUntil([this] { return Rig->Api->GetKeptResources().Num() == 1; }, 10.0));
	ZizevaTest::PumpFor(0.2);
	EXPECT_EQ(CallCount(TEXT("DeleteResource")), 4);
	EXPECT_EQ(Resources()->Values.Num(), 1);
	EXPECT_FALSE(bReported);
}

// A cancel releases at once what its running PUTs upload to, not when the cancelled PUTs complete, and what the store took
// and nothing finalised yet: the resources of a batch whose PUTs the store holds, and those whose PUTs the store took while
// another PUT of the batch runs on. An API holder shut down right after it (the editor's exit) leaves none of them on the
// service, and each is deleted once. The resources of a batch whose FinalizeUploads the service holds are not deleted
// while it may land: it finishes them, and they are kept.
TEST_F(ZizevaUploaderEndToEnd, ACancelReleasesWhatTheStoreTookAtOnce)
{
	enum class EHeld { Puts, Finalize, OnePut };
	struct FCase
	{
		const char* Name;
		EHeld Held;
		int32 Items;
	};
	const FCase Cases[] = {
		{"its PUTs held by the store", EHeld::Puts, 2},
		{"its FinalizeUploads held by the service", EHeld::Finalize, 3},
		{"one of its PUTs held by the store, the others stored", EHeld::OnePut, 3},
	};
	const auto Uploaded = []()
	{
		int32 Count = 0;
		const TSharedPtr<FJsonObject> All = Resources();
		for (const TPair<FString, TSharedPtr<FJsonValue>>& Resource : All->Values)
		{
			Count += Resource.Value->AsObject()->GetStringField(TEXT("status")) == TEXT("uploaded") ? 1 : 0;
		}
		return Count;
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		if (&Case != &Cases[0])
		{
			TearDown();
			SetUp();
		}
		switch (Case.Held)
		{
		case EHeld::Puts:
			ScriptSink(200, 2, 5000);
			break;
		case EHeld::Finalize:
			ScriptRpc(TEXT("FinalizeUploads"), TEXT(""), TEXT(""), 1, 5000);
			break;
		case EHeld::OnePut:
			ScriptSink(200, 1, 5000);
			break;
		}
		bool bReported = false;
		TSharedRef<FZizevaUploadHandle> Handle = Rig->Uploader->UploadBatch(TEXT("proj-1"), MakeItems(Case.Items),
			[&bReported](const FZizevaBatchUploadResult&) { bReported = true; });
		ASSERT_TRUE(ZizevaTest::PumpUntil([&Handle, &Case, &Uploaded]
			{
				switch (Case.Held)
				{
				case EHeld::Puts:
					return Handle->Requests.Num() == 2 && Resources()->Values.Num() == 2;
				case EHeld::Finalize:
					return CallCount(TEXT("FinalizeUploads")) == 1;
				default:
					return Handle->Requests.Num() == 1 && Uploaded() == 2;
				}
			}, 10.0));
		Handle->Cancel();
		Rig->Api->Shutdown();
		ASSERT_TRUE(ZizevaTest::PumpUntil([&Handle] { return Handle->Requests.Num() == 0; }, 10.0));
		if (Case.Held == EHeld::Finalize)
		{
			// The finalisation on its way lands: what it finished is kept, and nothing of it was deleted meanwhile.
			ASSERT_TRUE(ZizevaTest::PumpUntil([this, &Case] { return Rig->Api->GetKeptResources().Num() == Case.Items; }, 10.0));
			ZizevaTest::PumpFor(0.2);
			EXPECT_EQ(CallCount(TEXT("DeleteResource")), 0);
			EXPECT_EQ(Resources()->Values.Num(), Case.Items);
			EXPECT_FALSE(bReported);
			continue;
		}
		ASSERT_TRUE(ZizevaTest::PumpUntil([] { return Resources()->Values.Num() == 0; }, 10.0)) << "what the store took stayed";
		ZizevaTest::PumpFor(0.2);
		EXPECT_EQ(CallCount(TEXT("DeleteResource")), Case.Items);
		EXPECT_FALSE(bReported);
	}
}

// A release that finds the service away is sent again until the service answers it: a failed PUT's resource is deleted
// though the service answered its first two DeleteResource unavailable. One the service refuses itself is its answer and
// goes once; refused for its sign-in (which says nothing of the resource), the resource is noted as left.
TEST_F(ZizevaUploaderEndToEnd, AReleaseThatFindsTheServiceAwayGoesAgain)
{
	ScriptRpc(TEXT("DeleteResource"), TEXT("unavailable"), TEXT(""), 2);
	ScriptSink(500);
	ExpectLocal(RunUpload(MakeBytes(80, 5)), TEXT("Upload PUT failed (500)"));
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return Resources()->Values.Num() == 0; }, 20.0)) << "the failed PUT's resource stayed";
	EXPECT_EQ(CallCount(TEXT("DeleteResource")), 3);

	ScriptRpc(TEXT("DeleteResource"), TEXT("permission_denied"), TEXT(""), 1);
	ScriptSink(500);
	ExpectLocal(RunUpload(MakeBytes(81, 5)), TEXT("Upload PUT failed (500)"));
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return CallCount(TEXT("DeleteResource")) == 4; }, 10.0));
	ZizevaTest::PumpFor(1.5);
	EXPECT_EQ(CallCount(TEXT("DeleteResource")), 4) << "the service's own refusal was sent again";
	EXPECT_EQ(Resources()->Values.Num(), 1);
	EXPECT_TRUE(Rig->Api->GetUnreleasedResources().IsEmpty()) << "a resource the service refused to delete is noted as left";

	ScriptRpc(TEXT("DeleteResource"), TEXT("unauthenticated"), TEXT(""), 10);
	ScriptSink(500);
	ExpectLocal(RunUpload(MakeBytes(83, 5)), TEXT("Upload PUT failed (500)"));
	ASSERT_TRUE(ZizevaTest::PumpUntil([this] { return !Rig->Api->GetUnsettledResources().IsEmpty(); }, 10.0)) << "a release refused its sign-in is noted nowhere";
	const TArray<FZizevaUnsettledResource> Noted = Rig->Api->GetUnsettledResources();
	ASSERT_EQ(Noted.Num(), 1);
	EXPECT_EQ(Noted[0].End, EZizevaReleaseEnd::NoAnswer);
	EXPECT_TRUE(Resources()->Values.Contains(Noted[0].ResourceId));
	EXPECT_EQ(Resources()->Values.Num(), 2);
}

// A release that the service answered "unavailable" waits on its backoff: with the clock standing still it waits, and it
// goes again when the caller asks (a run that signs off), at once but for the ride-out's shortest wait after the service's
// answer: after its second unavailable, whose own wait is 2 s, it goes 0.8 s after that answer.
TEST_F(ZizevaUploaderEndToEnd, AReleaseWaitingOnItsBackoffGoesAtOnceWhenTheCallerAsks)
{
	const ZizevaTest::FScopedVirtualClock Clock;
	ScriptRpc(TEXT("DeleteResource"), TEXT("unavailable"), TEXT(""), 2);
	ScriptSink(500);
	ExpectLocal(RunUpload(MakeBytes(82, 6)), TEXT("Upload PUT failed (500)"));
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return CallCount(TEXT("DeleteResource")) == 1; }, 10.0));
	ZizevaTest::PumpFor(0.3);
	ASSERT_EQ(CallCount(TEXT("DeleteResource")), 1) << "the clock stands: the release waits on its backoff";
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([] { return CallCount(TEXT("DeleteResource")) == 2; }, 2.0, 0.05)) << "the release did not go on its backoff";
	ZizevaTest::PumpFor(0.3);
	ASSERT_EQ(Resources()->Values.Num(), 1);
	Rig->Api->GetTransport()->SendLineWaitsNow();
	ZizevaTest::PumpFor(0.3);
	EXPECT_EQ(CallCount(TEXT("DeleteResource")), 2) << "the caller's ask sent it as the service had just said it was away";
	ZizevaTest::StepVirtual(FConnectRideOut::FirstWaitSeconds * 0.8 + 0.05, 0.05);
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return Resources()->Values.Num() == 0; }, 10.0)) << "the release did not go again";
	EXPECT_EQ(CallCount(TEXT("DeleteResource")), 3);
	EXPECT_TRUE(Rig->Api->GetUnreleasedResources().IsEmpty());
}

// Eighty releases that the service answers "unavailable" for a spell (a service that sheds load or drains) each go on
// their own schedule: again about 1 s later, then 2 s, then every 4 s (each wait 20 % either way), however many other
// calls the service answers meanwhile and however many of them wait. A spell of 8 s meets each four times, and one of 4 s
// three times; either way every resource is released once the spell is over, and nothing is left unreleased.
TEST_F(ZizevaUploaderEndToEnd, ReleasesTheServiceAnswersUnavailableKeepToTheirSchedule)
{
	constexpr int32 Releases = 5 * FZizevaUploader::MaxBatchItems;
	// Each checkpoint lies where no release of the schedule is due, whatever its jitter: after the first send (0 s), the
	// second (0.8 to 1.2 s), the third (2.4 to 3.6 s) and the fourth (5.6 to 8.4 s); the fifth comes 8.8 s at the earliest.
	struct FCheckpoint
	{
		double Seconds;
		int32 Sends;
	};
	const FCheckpoint Checkpoints[] = {{0.5, 1}, {2.0, 2}, {4.5, 3}, {8.6, 4}};
	// Time moves on only once every request on its way has its answer: each failure is met when it comes.
	const auto Step = [](double Seconds)
	{
		for (double Stepped = 0.0; Stepped < Seconds - 1e-9; Stepped += 0.05)
		{
			ZizevaTest::StepVirtual(FMath::Min(0.05, Seconds - Stepped), 0.05);
			ASSERT_TRUE(ZizevaTest::PumpUntil([] { return FConnectPendingRequests::NumPendingRequests() == 0; }, 20.0));
		}
	};
	for (const double SpellSeconds : {8.6, 4.5})
	{
		SCOPED_TRACE(SpellSeconds > 5.0 ? "a spell of 8 s" : "a spell of 4 s");
		if (SpellSeconds < 5.0)
		{
			TearDown();
			SetUp();
		}
		const ZizevaTest::FScopedVirtualClock Clock;
		// Each release's own schedule is this test's subject: the service's budget, which paces every send of the transport
		// together while the service is in trouble (ConnectCallBudget), is made wide enough to let each wave go at once.
		FConnectServiceBudgetTestAccess::Widen(Rig->Api->GetTransport()->GetBudget(), 4 * Releases);
		ScriptRpc(TEXT("DeleteResource"), TEXT("unavailable"), TEXT(""), 100000);
		ScriptSink(500, Releases);
		for (int32 Batch = 0; Batch < Releases / FZizevaUploader::MaxBatchItems; ++Batch)
		{
			TArray<FZizevaUploadItem> Items = MakeItems(FZizevaUploader::MaxBatchItems, 64 + 32 * Batch);
			const FZizevaBatchUploadResult Done = RunBatch(MoveTemp(Items));
			ASSERT_EQ(Done.Results.Num(), FZizevaUploader::MaxBatchItems);
		}
		double Now = 0.0;
		int32 SpellSends = 0;
		for (const FCheckpoint& Checkpoint : Checkpoints)
		{
			Step(Checkpoint.Seconds - Now);
			Now = Checkpoint.Seconds;
			const int32 Wanted = Checkpoint.Sends * Releases;
			ASSERT_TRUE(ZizevaTest::PumpUntil([Wanted] { return CallCount(TEXT("DeleteResource")) >= Wanted; }, 20.0))
				<< Now << " s in, " << CallCount(TEXT("DeleteResource")) << " sends";
			// Another call the service answers, with its own refusal: the line is there, and no release goes early.
			FZizevaResourcesV1GetResourceRequest Request;
			Request.ResourceId = TEXT("res_none");
			bool bAnswered = false;
			Rig->Api->Resources()->GetResource(Request, [&bAnswered](const TProtoResult<FZizevaResourcesV1GetResourceResponse>&) { bAnswered = true; });
			ASSERT_TRUE(ZizevaTest::PumpUntil([&bAnswered] { return bAnswered; }, 10.0));
			ZizevaTest::PumpFor(0.1);
			ASSERT_EQ(CallCount(TEXT("DeleteResource")), Wanted) << Now << " s in";
			ASSERT_EQ(Resources()->Values.Num(), Releases);
			SpellSends = Checkpoint.Sends;
			if (Now >= SpellSeconds)
			{
				ScriptRpc(TEXT("DeleteResource"), TEXT(""), TEXT(""), 0);
				break;
			}
		}
		// The next send of each, on its schedule, finds the service serving.
		Step(13.5 - Now);
		ASSERT_TRUE(ZizevaTest::PumpUntil([] { return Resources()->Values.Num() == 0; }, 20.0)) << Resources()->Values.Num() << " resources left";
		EXPECT_EQ(CallCount(TEXT("DeleteResource")), (SpellSends + 1) * Releases);
		EXPECT_EQ(State()->GetObjectField(TEXT("uploads"))->GetArrayField(TEXT("deletes")).Num(), Releases) << "a resource was deleted twice";
		EXPECT_TRUE(Rig->Api->GetUnreleasedResources().IsEmpty());
	}
}

// At the exit a release waiting on its backoff (four seconds, after three sends the service answered unavailable) is one
// of the exit's own calls, sent at once: the service deletes the resource within the exit's time. One whose answer does
// not come within that time is cancelled with the rest and noted on the API holder, for a caller that can release it
// later; a release the service refuses is not. One the service answers too busy for it at every send, the exit's
// included, is noted as one the service was too busy for: the exit's cancel of it is no answer of the service's.
TEST_F(ZizevaUploaderEndToEnd, AtTheExitAReleaseGoesAtOnceAndOneLeftUnansweredIsNoted)
{
	enum class EExit { Answered, Unanswered, Refused, Busy };
	struct FCase
	{
		const char* Name;
		EExit Exit;
	};
	const FCase Cases[] = {
		{"answered within the exit's time", EExit::Answered},
		{"answered after the exit's time", EExit::Unanswered},
		{"refused by the service", EExit::Refused},
		{"answered too busy for it to the exit's end", EExit::Busy},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		if (&Case != &Cases[0])
		{
			TearDown();
			SetUp();
		}
		FStandInLogCapture Log;
		ScriptRpc(TEXT("DeleteResource"), Case.Exit == EExit::Busy ? TEXT("resource_exhausted") : TEXT("unavailable"), TEXT(""), Case.Exit == EExit::Busy ? 100 : 3);
		ScriptSink(500);
		ExpectLocal(RunUpload(MakeBytes(83, 8)), TEXT("Upload PUT failed (500)"));
		ASSERT_TRUE(ZizevaTest::PumpUntil([] { return CallCount(TEXT("DeleteResource")) == 3; }, 20.0));
		ASSERT_EQ(Resources()->Values.Num(), 1);
		const FString ResourceId = Resources()->Values.begin()->Key;
		// After its third send the release waits four seconds, longer than the exit waits; its next send, at the exit, is
		// answered as the case says.
		if (Case.Exit == EExit::Unanswered)
		{
			ScriptRpc(TEXT("DeleteResource"), TEXT(""), TEXT(""), 1, 4000);
		}
		else if (Case.Exit == EExit::Refused)
		{
			ScriptRpc(TEXT("DeleteResource"), TEXT("permission_denied"));
		}

		Rig->Api->Shutdown();
		FZizevaApi::FinishExit();
		Log.Stop();
		EXPECT_EQ(CallCount(TEXT("DeleteResource")), 4) << "the release did not go at the exit";
		if (Case.Exit == EExit::Answered)
		{
			EXPECT_EQ(Resources()->Values.Num(), 0);
			EXPECT_TRUE(Rig->Api->GetUnreleasedResources().IsEmpty());
			continue;
		}
		const TArray<FString> Noted = Case.Exit != EExit::Refused ? TArray<FString>{ResourceId} : TArray<FString>();
		EXPECT_EQ(Rig->Api->GetUnreleasedResources(), Noted);
		if (Case.Exit == EExit::Busy)
		{
			EXPECT_EQ(Resources()->Values.Num(), 1);
			ASSERT_EQ(Rig->Api->GetUnsettledResources().Num(), 1);
			EXPECT_EQ(Rig->Api->GetUnsettledResources()[0].End, EZizevaReleaseEnd::Busy) << "the service's last word on the release was that it was too busy";
		}
		EXPECT_TRUE(Log.GetLines().ContainsByPredicate([&ResourceId](const FStandInLogLine& Line)
			{
				return Line.Verbosity == ELogVerbosity::Warning && Line.Text.Contains(ResourceId);
			})) << "the resource left is not named in the log";
	}
}

// A release the service answers too busy for it at every send, to the end of the release's time (it goes on every 4 s
// for FZizevaUploader::ReleaseSeconds), is noted as one the service was too busy for, whichever send the time ends on:
// its end is the service's last word, not the client's deadline.
TEST_F(ZizevaUploaderEndToEnd, AReleaseTheServiceStaysTooBusyForIsNotedSo)
{
	const ZizevaTest::FScopedVirtualClock Clock;
	ScriptRpc(TEXT("DeleteResource"), TEXT("resource_exhausted"), TEXT(""), 1000);
	ScriptSink(500);
	ExpectLocal(RunUpload(MakeBytes(84, 8)), TEXT("Upload PUT failed (500)"));
	ASSERT_EQ(Resources()->Values.Num(), 1);
	const FString ResourceId = Resources()->Values.begin()->Key;
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([this] { return !Rig->Api->GetUnsettledResources().IsEmpty(); }, FZizevaUploader::ReleaseSeconds + 5.0, 0.25));
	const TArray<FZizevaUnsettledResource> Unsettled = Rig->Api->GetUnsettledResources();
	ASSERT_EQ(Unsettled.Num(), 1);
	EXPECT_EQ(Unsettled[0].ResourceId, ResourceId);
	EXPECT_EQ(Unsettled[0].End, EZizevaReleaseEnd::Busy) << "the service's last word on the release was that it was too busy";
	EXPECT_GT(CallCount(TEXT("DeleteResource")), 10) << "the release did not go again while the service was busy";
	EXPECT_EQ(Resources()->Values.Num(), 1);
}

// The release of what a failed upload made finds the service away, and the user signs out before it goes again: the next
// send is not made without the sign-in, and the release is noted as unsettled, not taken as refused (the resource is
// still on the service).
TEST_F(ZizevaUploaderEndToEnd, AReleaseDueAfterTheSignOutIsNotSentAndIsNoted)
{
	const ZizevaTest::FScopedVirtualClock Clock;
	ScriptRpc(TEXT("DeleteResource"), TEXT("unavailable"), TEXT(""), 1);
	ScriptSink(500);
	ExpectLocal(RunUpload(MakeBytes(86, 8)), TEXT("Upload PUT failed (500)"));
	ASSERT_EQ(Resources()->Values.Num(), 1);
	const FString ResourceId = Resources()->Values.begin()->Key;
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([this] { return CallCount(TEXT("DeleteResource")) == 1; }, 10.0, 0.05));
	Rig->Session->SignOut();
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([this] { return !Rig->Api->GetUnsettledResources().IsEmpty(); }, FZizevaUploader::ReleaseSeconds + 5.0, 0.25));
	const TArray<FZizevaUnsettledResource> Unsettled = Rig->Api->GetUnsettledResources();
	ASSERT_EQ(Unsettled.Num(), 1);
	EXPECT_EQ(Unsettled[0].ResourceId, ResourceId);
	EXPECT_EQ(CallCount(TEXT("DeleteResource")), 1) << "the release went again without a sign-in";
	EXPECT_EQ(Resources()->Values.Num(), 1);
}

// A release one of whose sends had no word of the service's (its own unknown, which leaves open whether it was carried
// out) and which the service is then too busy for to the end of the release's time is noted as one without an answer: the
// service too busy for a later send does not say that the earlier one was not carried out.
TEST_F(ZizevaUploaderEndToEnd, AReleaseOneOfWhoseSendsMayHaveBeenCarriedOutIsNotNotedAsBusy)
{
	const ZizevaTest::FScopedVirtualClock Clock;
	ScriptRpcWith(TEXT("DeleteResource"), TEXT("\"fail\": {\"code\": \"unknown\", \"message\": \"scripted unknown\"}"));
	ScriptRpcWith(TEXT("DeleteResource"), TEXT("\"queue\": true, \"times\": 1000, \"fail\": {\"code\": \"resource_exhausted\", \"message\": \"shedding\"}"));
	ScriptSink(500);
	FStandInLogCapture Log;
	ExpectLocal(RunUpload(MakeBytes(85, 8)), TEXT("Upload PUT failed (500)"));
	ASSERT_EQ(Resources()->Values.Num(), 1);
	const FString ResourceId = Resources()->Values.begin()->Key;
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([this] { return !Rig->Api->GetUnsettledResources().IsEmpty(); }, FZizevaUploader::ReleaseSeconds + 5.0, 0.25));
	const TArray<FZizevaUnsettledResource> Unsettled = Rig->Api->GetUnsettledResources();
	ASSERT_EQ(Unsettled.Num(), 1);
	EXPECT_EQ(Unsettled[0].ResourceId, ResourceId);
	EXPECT_EQ(Unsettled[0].End, EZizevaReleaseEnd::NoAnswer) << "a send of the release may have been carried out";
	EXPECT_GT(CallCount(TEXT("DeleteResource")), 2) << "the release did not go again while the service was busy";
	EXPECT_TRUE(Log.GetLines().ContainsByPredicate([&ResourceId](const FStandInLogLine& Line)
		{
			return Line.Text.Contains(ResourceId) && Line.Text.Contains(TEXT("had no answer of the service's to")) && Line.Text.Contains(TEXT("scripted unknown"));
		})) << "the log does not name the answer that leaves the release open";
}

// A finalisation that may have been carried out without its answer reaching the uploader leaves each resource looked up
// before it is released: the service finished them, so they are kept, never deleted (it may hand them to another upload of
// the same bytes). So for a FinalizeUploads whose answer came too late for its deadline, a FinalizeUpload the service
// carried out while its upload was cancelled, and a FinalizeUploads that the service answers for some items only, having
// finished the rest. While nothing uses them they are noted for a later clean-up, however their upload ended. A later
// upload of the same bytes is answered with them and uses them, and they are no longer kept, nor noted.
TEST_F(ZizevaUploaderEndToEnd, AFinalisationThatMayHaveBeenCarriedOutKeepsWhatTheServiceFinished)
{
	enum class ELost { Deadline, Cancelled };
	struct FCase
	{
		const char* Name;
		ELost Lost;
	};
	const FCase Cases[] = {
		{"a FinalizeUploads answered after its deadline", ELost::Deadline},
		{"a FinalizeUpload carried out while its upload is cancelled", ELost::Cancelled},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		if (&Case != &Cases[0])
		{
			TearDown();
			SetUp();
		}
		const ZizevaTest::FScopedVirtualClock Clock;
		TArray<FZizevaUploadItem> Items = MakeItems(Case.Lost == ELost::Deadline ? 3 : 1, 96);
		const TArray<FZizevaUploadItem> Again = Items;
		// Carried out at once; its answer held back well past the cancel, or past the call's deadline in virtual time.
		ScriptRpcWith(Case.Lost == ELost::Deadline ? TEXT("FinalizeUploads") : TEXT("FinalizeUpload"), TEXT("\"answerDelayMs\": 1500"));
		TOptional<FZizevaBatchUploadResult> Done;
		bool bReported = false;
		TSharedPtr<FZizevaUploadHandle> Handle;
		if (Case.Lost == ELost::Deadline)
		{
			Handle = Rig->Uploader->UploadBatch(TEXT("proj-1"), MoveTemp(Items), [&Done](const FZizevaBatchUploadResult& Result) { Done = Result; });
			ASSERT_TRUE(ZizevaTest::PumpUntil([] { return CallCount(TEXT("FinalizeUploads")) == 1; }, 10.0));
			ZizevaTest::StepVirtual(FZizevaApi::DefaultDeadline().GetTotalSeconds() + 0.5, 0.5);
			ASSERT_TRUE(ZizevaTest::PumpUntil([&Done] { return Done.IsSet(); }, 10.0)) << "the batch never reported";
			for (const FZizevaUploadResult& Result : Done->Results)
			{
				EXPECT_FALSE(Result.bOk);
			}
			// Kept a while for a retry of the same pictures, which would finalise them again, and looked up once none came
			// and the finalisation can no longer land.
			ZizevaTest::PumpFor(1.8);
			EXPECT_EQ(CallCount(TEXT("GetResource")), 0) << "looked up while kept for a retry";
			ZizevaTest::StepVirtual(FMath::Max(FZizevaResourceReleases::KeptForResumeSeconds, FZizevaResourceReleases::FinalisationLandsWithinSeconds), 0.5);
		}
		else
		{
			Handle = Rig->Uploader->Upload(TEXT("proj-1"), Items[0].FileName, Items[0].ContentType, Items[0].Bytes, Items[0].ContentSha256, nullptr,
				[&bReported](const FZizevaUploadResult&) { bReported = true; });
			ASSERT_TRUE(ZizevaTest::PumpUntil([] { return CallCount(TEXT("FinalizeUpload")) == 1; }, 10.0));
			ZizevaTest::PumpFor(0.1);
			Handle->Cancel();
		}
		ASSERT_TRUE(ZizevaTest::PumpUntil([&Again] { return CallCount(TEXT("GetResource")) == Again.Num(); }, 10.0)) << "nothing was looked up";
		// The held answers come (and go nowhere, or to a cancelled upload); nothing is deleted.
		ZizevaTest::PumpFor(1.8);
		EXPECT_EQ(CallCount(TEXT("DeleteResource")), 0);
		const TMap<FString, FString> Held = Statuses();
		ASSERT_EQ(Held.Num(), Again.Num());
		TArray<FString> Finished;
		for (const TPair<FString, FString>& Resource : Held)
		{
			EXPECT_EQ(Resource.Value, TEXT("ready")) << TCHAR_TO_UTF8(*Resource.Key);
			Finished.Add(Resource.Key);
		}
		TArray<FString> Kept = Rig->Api->GetKeptResources();
		Kept.Sort();
		Finished.Sort();
		EXPECT_EQ(Kept, Finished);
		// What the service finished of an upload that failed or was cancelled is noted while nothing uses it.
		TArray<FString> Noted = Rig->Api->GetUnreleasedResources();
		Noted.Sort();
		EXPECT_EQ(Noted, Finished);
		for (const FZizevaUnsettledResource& Left : Rig->Api->GetUnsettledResources())
		{
			EXPECT_EQ(Left.End, EZizevaReleaseEnd::FinishedUnused) << TCHAR_TO_UTF8(*Left.ResourceId);
		}
		EXPECT_FALSE(bReported) << "a cancelled upload reported";

		const FZizevaBatchUploadResult Used = RunBatch(Again);
		for (const FZizevaUploadResult& Result : Used.Results)
		{
			EXPECT_TRUE(Result.bOk && Result.bExisting) << TCHAR_TO_UTF8(*Result.Error.ToString());
			EXPECT_TRUE(Finished.Contains(Result.ResourceId));
		}
		EXPECT_TRUE(Rig->Api->GetKeptResources().IsEmpty()) << "a resource in use is still said to be kept";
		EXPECT_TRUE(Rig->Api->GetUnreleasedResources().IsEmpty()) << "a resource in use is still noted as left";
		ZizevaTest::StepVirtual(FZizevaUploader::ReleaseSeconds, 1.0);
		ZizevaTest::PumpFor(0.2);
		EXPECT_EQ(CallCount(TEXT("DeleteResource")), 0);
		EXPECT_EQ(Statuses().Num(), Again.Num());
	}
}

// A cancelled upload whose finalisation the service holds (the editor shutting down a send or the peek 0.3 s into a
// finalisation held 1.5 s) and then carries out leaves a finished resource that nothing here uses. It is not deleted, as
// the service may have handed it to another upload of the same bytes by then, but noted among what the API holder could
// not settle, for a later clean-up; one that another upload was answered with meanwhile is in use, and not noted.
TEST_F(ZizevaUploaderEndToEnd, ACancelledUploadTheServiceFinishesAfterwardsIsNotedWhileNothingUsesIt)
{
	struct FCase
	{
		const char* Name;
		bool bBatch;
		const TCHAR* Script;
		/** Another upload of the same bytes is answered with the resource before the held answer comes. */
		bool bUsed;
	};
	const FCase Cases[] = {
		{"a FinalizeUpload held 1.5 s", false, TEXT("\"holdMs\": 1500"), false},
		{"a FinalizeUploads held 1.5 s", true, TEXT("\"holdMs\": 1500"), false},
		{"a FinalizeUpload carried out at once, answered 1.5 s later, the resource used meanwhile", false, TEXT("\"answerDelayMs\": 1500"), true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		if (&Case != &Cases[0])
		{
			TearDown();
			SetUp();
		}
		const TArray<FZizevaUploadItem> Items = MakeItems(1, 800);
		ScriptRpcWith(Case.bBatch ? TEXT("FinalizeUploads") : TEXT("FinalizeUpload"), Case.Script);
		bool bReported = false;
		const TSharedRef<FZizevaUploadHandle> Handle = Case.bBatch
			? Rig->Uploader->UploadBatch(TEXT("proj-1"), Items, [&bReported](const FZizevaBatchUploadResult&) { bReported = true; })
			: Rig->Uploader->Upload(TEXT("proj-1"), Items[0].FileName, Items[0].ContentType, Items[0].Bytes, Items[0].ContentSha256, nullptr,
				  [&bReported](const FZizevaUploadResult&) { bReported = true; });
		const TCHAR* const Method = Case.bBatch ? TEXT("FinalizeUploads") : TEXT("FinalizeUpload");
		ASSERT_TRUE(ZizevaTest::PumpUntil([Method] { return CallCount(Method) == 1; }, 10.0));
		ZizevaTest::PumpFor(0.3);
		Handle->Cancel();
		ASSERT_EQ(Resources()->Values.Num(), 1);
		const FString ResourceId = Resources()->Values.begin()->Key;
		if (Case.bUsed)
		{
			const FZizevaUploadResult Used = RunUpload(Items[0].Bytes, nullptr, Items[0].ContentSha256);
			ASSERT_TRUE(Used.bOk && Used.bExisting) << TCHAR_TO_UTF8(*Used.Error.ToString());
			EXPECT_EQ(Used.ResourceId, ResourceId);
		}
		// The held answer comes; whatever follows it is over.
		ASSERT_TRUE(ZizevaTest::PumpUntil([] { return Dev(TEXT("GET"), TEXT("/__dev/busy")).Body.Contains(TEXT("\"calls\":[]")); }, 10.0));
		ZizevaTest::PumpFor(0.3);
		EXPECT_EQ(Statuses().FindRef(ResourceId), TEXT("ready"));
		EXPECT_EQ(CallCount(TEXT("DeleteResource")), 0) << "a finished resource that may have been handed on was deleted";
		EXPECT_FALSE(bReported);
		const TArray<FZizevaUnsettledResource> Noted = Rig->Api->GetUnsettledResources();
		if (Case.bUsed)
		{
			EXPECT_TRUE(Noted.IsEmpty()) << "a resource in use is noted as left";
			continue;
		}
		ASSERT_EQ(Noted.Num(), 1) << "a finished resource nothing uses is noted nowhere";
		EXPECT_EQ(Noted[0].ResourceId, ResourceId);
		EXPECT_EQ(Noted[0].End, EZizevaReleaseEnd::FinishedUnused);
		EXPECT_EQ(Noted[0].MayFinishUntilSeconds, 0.0);
	}
}

// An upload answered with a finished resource whose release is under way: while no deletion of it has gone out (its lookup
// waits on its backoff, the service away), the answer says it is finished, the release stops and the upload uses it; once a
// deletion of it may have reached the service, the upload does not use it (the service may soon not hold it) and fails in
// a way it can retry.
TEST_F(ZizevaUploaderEndToEnd, AnUploadAnsweredWithAResourceWhoseReleaseIsUnderWayUsesItOnlyWhileNoDeletionWent)
{
	const ZizevaTest::FScopedVirtualClock Clock;
	const TArray<uint8> Bytes = MakeBytes(120, 9);
	const FString Sha = Sha256Hex(Bytes);
	const FZizevaUploadResult First = RunUpload(Bytes, nullptr, Sha);
	ASSERT_TRUE(First.bOk);
	const TSharedRef<FZizevaResourceReleases> Releases = Rig->Api->GetReleases();

	// Its lookup waits on its backoff: the service answered it "unavailable".
	ScriptRpc(TEXT("GetResource"), TEXT("unavailable"), TEXT(""), 100);
	Releases->ReleaseUnlessFinished(Rig->Api->Resources(), First.ResourceId, nullptr);
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return CallCount(TEXT("GetResource")) == 1; }, 10.0));
	const FZizevaUploadResult Taken = RunUpload(Bytes, nullptr, Sha);
	ASSERT_TRUE(Taken.bOk) << TCHAR_TO_UTF8(*Taken.Error.ToString());
	EXPECT_TRUE(Taken.bExisting);
	EXPECT_EQ(Taken.ResourceId, First.ResourceId);
	ZizevaTest::StepVirtual(FZizevaUploader::ReleaseSeconds, 1.0);
	ZizevaTest::PumpFor(0.2);
	EXPECT_EQ(CallCount(TEXT("GetResource")), 1) << "the stopped release was looked up again";
	EXPECT_EQ(CallCount(TEXT("DeleteResource")), 0);
	EXPECT_TRUE(Releases->GetKeptResources().IsEmpty());

	// A deletion on its way (the service takes its time over it) of a resource its lookups found unfinished, before and
	// after a finalisation of it could land, and that the service finished all the same: the upload does not use it.
	const TArray<uint8> Other = MakeBytes(121, 10);
	const FString OtherSha = Sha256Hex(Other);
	const FZizevaUploadResult Second = RunUpload(Other, nullptr, OtherSha);
	ASSERT_TRUE(Second.bOk);
	ScriptRpcWith(TEXT("GetResource"), *FString::Printf(TEXT("\"times\": 2, \"answer\": {\"resource\": {\"id\": \"%s\", \"processingStatus\": \"uploaded\"}}"), *Second.ResourceId));
	ScriptRpcWith(TEXT("DeleteResource"), TEXT("\"holdMs\": 1000"));
	Releases->ReleaseUnlessFinished(Rig->Api->Resources(), Second.ResourceId, nullptr);
	// Its first lookup (the second of the test).
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return CallCount(TEXT("GetResource")) == 2; }, 10.0));
	ZizevaTest::PumpFor(0.2);
	EXPECT_EQ(CallCount(TEXT("DeleteResource")), 0) << "deleted while a finalisation of it could still land";
	ZizevaTest::StepVirtual(FZizevaResourceReleases::FinalisationLandsWithinSeconds, 1.0);
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return CallCount(TEXT("DeleteResource")) == 1; }, 10.0));
	const FZizevaUploadResult Refused = RunUpload(Other, nullptr, OtherSha);
	EXPECT_FALSE(Refused.bOk);
	EXPECT_TRUE(Refused.CanRetry());
	EXPECT_EQ(Refused.Error.GetConnectCode(), EZizevaConnectCode::Unavailable);
	ASSERT_TRUE(ZizevaTest::PumpUntil([&Second] { return !Statuses().Contains(Second.ResourceId); }, 10.0));
	// Gone: the next upload of the same bytes makes a new resource.
	const FZizevaUploadResult Fresh = RunUpload(Other, nullptr, OtherSha);
	ASSERT_TRUE(Fresh.bOk);
	EXPECT_FALSE(Fresh.bExisting);
	EXPECT_NE(Fresh.ResourceId, Second.ResourceId);
	// An answer the service worked out before the deletion landed, and that comes after it was answered: the deleted
	// resource is not used.
	ScriptRpcWith(TEXT("CreateUpload"), *FString::Printf(TEXT("\"answer\": {\"existing\": {\"id\": \"%s\"}}"), *Second.ResourceId));
	const FZizevaUploadResult Late = RunUpload(Other, nullptr, OtherSha);
	EXPECT_FALSE(Late.bOk) << "a deleted resource was used";
	EXPECT_TRUE(Late.CanRetry());
}

TEST_F(ZizevaUploaderEndToEnd, ReleasedUploaderStopsWithoutReportOrDeletion)
{
	ScriptRpc(TEXT("CreateUpload"), TEXT(""), TEXT(""), 1, 300);
	bool bReported = false;
	Rig->Uploader->Upload(TEXT("proj-1"), TEXT("a.png"), TEXT("image/png"), MakeBytes(64, 1), FString(), nullptr,
		[&bReported](const FZizevaUploadResult&) { bReported = true; });
	Rig->Uploader.Reset();

	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return Resources()->Values.Num() == 1; }, 10.0));
	ZizevaTest::PumpFor(0.3);
	EXPECT_FALSE(bReported);
	EXPECT_EQ(CallCount(TEXT("DeleteResource")), 0);
	EXPECT_EQ(Resources()->Values.Num(), 1);
}

// A cancelled upload whose owner lets go of the uploader as it cancels (as a shut-down does) still releases what its
// CreateUpload, or its batch's CreateUploads, created, once the late answer names it.
TEST_F(ZizevaUploaderEndToEnd, ACancelledUploadReleasesWhatItsCreateMadeThoughItsUploaderIsGone)
{
	for (const bool bBatch : {false, true})
	{
		SCOPED_TRACE(bBatch ? "a batch" : "one item");
		ScriptRpcWith(bBatch ? TEXT("CreateUploads") : TEXT("CreateUpload"), TEXT("\"answerDelayMs\": 1500"));
		bool bReported = false;
		const TSharedRef<FZizevaUploadHandle> Handle = bBatch
			? Rig->Uploader->UploadBatch(TEXT("proj-1"), MakeItems(2), [&bReported](const FZizevaBatchUploadResult&) { bReported = true; })
			: Rig->Uploader->Upload(TEXT("proj-1"), TEXT("a.png"), TEXT("image/png"), MakeBytes(64, 1), FString(), nullptr,
				  [&bReported](const FZizevaUploadResult&) { bReported = true; });
		const int32 Made = bBatch ? 2 : 1;
		ASSERT_TRUE(ZizevaTest::PumpUntil([Made] { return Resources()->Values.Num() == Made; }, 10.0));
		ASSERT_EQ(Handle->Requests.Num(), 0) << "the create was answered before the cancel";
		Handle->Cancel();
		Rig->Uploader.Reset();

		ASSERT_TRUE(ZizevaTest::PumpUntil([] { return Resources()->Values.Num() == 0; }, 10.0)) << "what the create made stayed";
		// Each deleted once (the batch after the single item).
		EXPECT_EQ(CallCount(TEXT("DeleteResource")), bBatch ? 3 : 1);
		EXPECT_FALSE(bReported);
		Rig->Uploader = FZizevaUploader::Create(Rig->Api.ToSharedRef());
	}
}

TEST_F(ZizevaUploaderEndToEnd, AnApiShutDownMidBatchFailsWhatIsLeftWithoutACall)
{
	// The API holder is shut down while a PUT waits at the sink: nothing finalises or releases afterwards, and
	// the batch still reports.
	ScriptSink(200, 1, 600);
	TOptional<FZizevaBatchUploadResult> Done;
	Rig->Uploader->UploadBatch(TEXT("proj-1"), MakeItems(2), [&Done](const FZizevaBatchUploadResult& Result) { Done = Result; });
	ASSERT_TRUE(ZizevaTest::PumpUntil([] { return Resources()->Values.Num() == 2; }, 10.0));
	Rig->Api->Shutdown();
	ASSERT_TRUE(ZizevaTest::PumpUntil([&Done] { return Done.IsSet(); }, 10.0)) << "the batch never reported";
	ASSERT_EQ(Done->Results.Num(), 2);
	for (const FZizevaUploadResult& Result : Done->Results)
	{
		ExpectLocal(Result, TEXT("The Zizeva API was shut down"));
	}
	EXPECT_EQ(CallCount(TEXT("FinalizeUploads")), 0);
	EXPECT_EQ(CallCount(TEXT("DeleteResource")), 0);
	// What the store took is on the service, and noted for a later clean-up.
	TArray<FString> Held;
	Statuses().GetKeys(Held);
	TArray<FString> Noted = Rig->Api->GetUnreleasedResources();
	Held.Sort();
	Noted.Sort();
	EXPECT_EQ(Noted, Held);

	// A new upload on the shut-down holder fails at once, with no call.
	const FZizevaUploadResult Single = RunUpload(MakeBytes(64, 3));
	ExpectLocal(Single, TEXT("The Zizeva API was shut down"));
	EXPECT_EQ(CallCount(TEXT("CreateUpload")), 0);
}
