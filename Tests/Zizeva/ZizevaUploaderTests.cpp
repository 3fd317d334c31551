// The uploader without a peer: its result rules, its request building and the reports it makes before
// anything is sent.
#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "ZizevaUploader.h"
#include "ZizevaUploaderTestSupport.h"
#include "zizeva/common/v1/ZizevaCommonV1Errors.h"
#include "zizeva/resources/v1/ZizevaResourcesV1Resources.h"
#include "ZizevaProtoModules.h"

#include <gtest/gtest.h>

using namespace ZizevaUploaderTest;

namespace
{
	// Builds the error a result would carry. Without a Reason the error has no details, so a rule
	// under test can go by domain and code alone; with one, the reason travels in Details and has
	// to be decoded before it can be read.
	FZizevaProtoError MakeError(EZizevaProtoErrorDomain Domain, int32 Code, const FString& Message, const FString& Reason = FString())
	{
		FZizevaProtoError Error;
		Error.Domain = Domain;
		Error.RawCode = Code;
		Error.Message = Message;
		if (!Reason.IsEmpty())
		{
			// The reason is serialized to protobuf bytes instead of being put in a plain field, so
			// a test that passes has also gone through the decoding. The type URL names the
			// message those bytes hold and has to match it.
			FZizevaCommonV1ErrorDetails Details;
			Details.Code = Reason;
			FZizevaConnectErrorDetail Detail;
			Detail.TypeUrl = TEXT("type.googleapis.com/zizeva.common.v1.ErrorDetails");
			Details.ToProtoBytes(Detail.Value);
			Error.Details.Add(Detail);
		}
		return Error;
	}
}

TEST(ZizevaUploadResult, CanRetryReadsReasonsAndPermanentCodes)
{
	// The reasons travel as encoded error details.
	struct FCase
	{
		const char* Name;
		FZizevaProtoError Error;
		bool bCanRetry;
	};
	// Three rows share Rpc code 8 and differ only in their reason: STORAGE_EXCEEDED in either case
	// ends the retries, while RATE_LIMIT_EXCEEDED leaves them open. The code alone therefore
	// cannot decide. Codes 7 and 16 are final without a reason, and both Local rows stay
	// retryable.
	const FCase Cases[] = {
		{ "storage exceeded", MakeError(EZizevaProtoErrorDomain::Rpc, 8, TEXT("quota"), TEXT("STORAGE_EXCEEDED")), false },
		{ "storage exceeded, lower case", MakeError(EZizevaProtoErrorDomain::Rpc, 8, TEXT("quota"), TEXT("storage_exceeded")), false },
		{ "rate limited", MakeError(EZizevaProtoErrorDomain::Rpc, 8, TEXT("slow down"), TEXT("RATE_LIMIT_EXCEEDED")), true },
		{ "no response", MakeError(EZizevaProtoErrorDomain::Rpc, 0, TEXT("connection refused")), true },
		{ "permission denied", MakeError(EZizevaProtoErrorDomain::Rpc, 7, TEXT("refused")), false },
		{ "unauthenticated", MakeError(EZizevaProtoErrorDomain::Rpc, 16, TEXT("who")), false },
		{ "permanent reason", MakeError(EZizevaProtoErrorDomain::Rpc, 9, TEXT("gone"), TEXT("PROJECT_NOT_LINKED")), false },
		{ "local failure", MakeError(EZizevaProtoErrorDomain::Local, 2, TEXT("Upload PUT failed (500)")), true },
		{ "deadline", MakeError(EZizevaProtoErrorDomain::Local, 4, TEXT("client deadline exceeded")), true },
	};
	for (const FCase& Case : Cases)
	{
		FZizevaUploadResult Result;
		Result.Error = Case.Error;
		EXPECT_EQ(Result.CanRetry(), Case.bCanRetry) << Case.Name;
	}
	// A default result, with no error filled in, counts as retryable.
	EXPECT_TRUE(FZizevaUploadResult().CanRetry());
}

// What waiting may mend: the service or the store away or busy, and no word of the service's; not a refusal of either,
// nor the plugin's own ends but an attempt out of time.
TEST(ZizevaUploadResult, ReadAwayTellsWhatWaitingMayMend)
{
	struct FCase
	{
		const char* Name;
		FZizevaProtoError Error;
		EZizevaUploadStoreAnswer Store;
		// Unset means that waiting does not help, which is a different answer from any of the
		// enum's values. The rows written with {} expect this.
		TOptional<EZizevaUploadAway> Away;
	};
	// The domain, the code, the reason and the store's answer all matter. Rpc 8 reads as
	// ServiceBusy when bare but as unset with STORAGE_EXCEEDED. Local 4 counts as NoWord, while
	// Local 1, a cancel, is unset. Local 8 and 14 are paired with the store answers Busy and Away.
	const FCase Cases[] = {
		{ "the service busy", MakeError(EZizevaProtoErrorDomain::Rpc, 8, TEXT("shedding")), EZizevaUploadStoreAnswer::None, EZizevaUploadAway::ServiceBusy },
		{ "no answer", MakeError(EZizevaProtoErrorDomain::Rpc, 0, TEXT("connection refused")), EZizevaUploadStoreAnswer::None, EZizevaUploadAway::NoWord },
		{ "an attempt out of time", MakeError(EZizevaProtoErrorDomain::Local, 4, TEXT("client deadline exceeded")), EZizevaUploadStoreAnswer::None, EZizevaUploadAway::NoWord },
		{ "the store busy", MakeError(EZizevaProtoErrorDomain::Local, 8, TEXT("Upload PUT failed (429)")), EZizevaUploadStoreAnswer::Busy, EZizevaUploadAway::StoreBusy },
		{ "the store away", MakeError(EZizevaProtoErrorDomain::Local, 14, TEXT("Upload PUT failed (503)")), EZizevaUploadStoreAnswer::Away, EZizevaUploadAway::StoreAway },
		{ "the store's refusal", MakeError(EZizevaProtoErrorDomain::Local, 2, TEXT("Upload PUT failed (403)")), EZizevaUploadStoreAnswer::Answered, {} },
		{ "the uploader's own", MakeError(EZizevaProtoErrorDomain::Local, 2, TEXT("Nothing to upload")), EZizevaUploadStoreAnswer::None, {} },
		{ "a cancel", MakeError(EZizevaProtoErrorDomain::Local, 1, TEXT("canceled by caller")), EZizevaUploadStoreAnswer::None, {} },
		{ "the service's refusal", MakeError(EZizevaProtoErrorDomain::Rpc, 3, TEXT("bad")), EZizevaUploadStoreAnswer::None, {} },
		{ "the storage quota", MakeError(EZizevaProtoErrorDomain::Rpc, 8, TEXT("quota"), TEXT("STORAGE_EXCEEDED")), EZizevaUploadStoreAnswer::None, {} },
	};
	for (const FCase& Case : Cases)
	{
		FZizevaUploadResult Result;
		Result.Error = Case.Error;
		Result.StoreAnswer = Case.Store;
		EXPECT_EQ(Result.ReadAway(), Case.Away) << Case.Name;
	}
	// Success has nothing to wait for, so a result with bOk set reads as unset.
	FZizevaUploadResult Done;
	Done.bOk = true;
	EXPECT_FALSE(Done.ReadAway().IsSet());
}

TEST(ZizevaUploadResult, APutFailureSaysItsStatusOrWhyThereWasNone)
{
	struct FCase
	{
		int32 Status;
		EHttpFailureReason Reason;
		const TCHAR* Text;
	};
	// A real HTTP status wins over the failure reason: 307 comes with Other and is still described
	// as a redirect. With a status of 0 or -1 there was no response to quote, so the reason picks
	// the text, and Other falls back to the plain "no answer" wording.
	const FCase Cases[] = {
		{500, EHttpFailureReason::None, TEXT("Upload PUT failed (500)")},
		{300, EHttpFailureReason::None, TEXT("Upload PUT failed (300: a redirect, which the upload does not follow)")},
		{307, EHttpFailureReason::Other, TEXT("Upload PUT failed (307: a redirect, which the upload does not follow)")},
		{-1, EHttpFailureReason::TimedOut, TEXT("Upload PUT timed out (no answer from the upload server)")},
		{-1, EHttpFailureReason::ConnectionError, TEXT("Upload PUT failed: could not connect to the upload server, or the connection stalled")},
		{0, EHttpFailureReason::Cancelled, TEXT("Upload PUT cancelled")},
		{-1, EHttpFailureReason::Other, TEXT("Upload PUT failed: no answer from the upload server")},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(FZizevaUploader::PutFailureText(Case.Status, Case.Reason), FString(Case.Text)) << Case.Status;
	}
}

TEST(ZizevaUploadRequest, CreateRequestCarriesTheItem)
{
	FZizevaUploadItem Item;
	Item.FileName = TEXT("still.png");
	Item.ContentType = TEXT("image/png");
	Item.Bytes = MakeBytes(10, 1);

	// The empty project id is deliberate: it shows that the field is marked present even without a
	// value, unlike the optional fields checked below.
	FZizevaResourcesV1CreateUploadRequest Request = FZizevaUploader::MakeCreateUploadRequest(FString(), Item);
	EXPECT_EQ(Request.Filename, TEXT("still.png"));
	EXPECT_EQ(Request.ContentType, TEXT("image/png"));
	EXPECT_EQ(Request.Size, 10);
	EXPECT_EQ(Request.GetPurpose(), EZizevaResourcesV1UploadPurpose::UPLOADPURPOSERESOURCE);
	EXPECT_TRUE(Request.bHasProjectId) << "the project id is sent even when empty";
	// Item has no hash and no metadata yet. Their presence flags have to stay false, so that an
	// absent value is not sent as an empty one.
	EXPECT_FALSE(Request.bHasContentSha256);
	EXPECT_FALSE(Request.bHasMetadata);
	EXPECT_FALSE(Request.bHasSceneId);
	EXPECT_FALSE(Request.bHasSourceUrl);

	// Two changes at once with opposite outcomes: the hash is now sent, but the metadata object
	// has no members and is still left out.
	Item.ContentSha256 = Sha256Hex(Item.Bytes);
	Item.Metadata = MakeShared<FJsonObject>();
	Request = FZizevaUploader::MakeCreateUploadRequest(TEXT("proj-1"), Item);
	EXPECT_TRUE(Request.bHasContentSha256);
	EXPECT_FALSE(Request.bHasMetadata) << "an object without members is not sent";

	// The member goes into the object Item already points to, so the next request is built from
	// the same item and differs by this one field. One member is enough for the metadata to be
	// sent.
	Item.Metadata->SetStringField(TEXT("pass"), TEXT("beauty"));
	Request = FZizevaUploader::MakeCreateUploadRequest(TEXT("proj-1"), Item);
	EXPECT_EQ(Request.ProjectId, TEXT("proj-1"));
	// These two checks are ASSERTs because the line after them dereferences the pointer that Find
	// returns.
	ASSERT_TRUE(Request.bHasMetadata);
	ASSERT_NE(Request.Metadata.Fields.Find(TEXT("pass")), nullptr);
	EXPECT_EQ(Request.Metadata.Fields.Find(TEXT("pass"))->StringValue, TEXT("beauty"));
}

TEST(ZizevaUploader, NothingToSendReportsBeforeReturning)
{
	// Nothing is listening there: no call may go out.
	FUploaderRig Rig(TEXT("http://127.0.0.1:9"), TEXT("token"));

	// One counter serves all the reporting calls. It is asserted right after each of them, with no
	// tick between, so 1, 2 and 3 prove that the callback ran before the call returned. That also
	// makes it sound for the callbacks to capture locals by reference.
	int32 Reports = 0;
	FZizevaUploadResult Single;
	TSharedRef<FZizevaUploadHandle> Handle = Rig.Uploader->Upload(TEXT("proj"), TEXT("a.png"), TEXT("image/png"), TArray<uint8>(), FString(), nullptr,
		[&](const FZizevaUploadResult& Result) { ++Reports; Single = Result; });
	ASSERT_EQ(Reports, 1);
	EXPECT_FALSE(Single.bOk);
	EXPECT_EQ(Single.Error.Domain, EZizevaProtoErrorDomain::Local);
	EXPECT_EQ(Single.Error.RawCode, 2);
	EXPECT_EQ(Single.Error.Message, TEXT("Nothing to upload"));
	// Failing locally is not a cancel: the flag stays down, and no HTTP request was added to the
	// handle.
	EXPECT_FALSE(Handle->IsCancelled());
	EXPECT_EQ(Handle->Requests.Num(), 0);

	// Cancel after the report only sets the flag; a second cancel does nothing.
	Handle->Cancel();
	Handle->Cancel();
	EXPECT_TRUE(Handle->IsCancelled());

	FZizevaBatchUploadResult Batch;
	// A batch without items still reports once, with an empty result list and no time spent on
	// creating uploads.
	Rig.Uploader->UploadBatch(TEXT("proj"), {}, [&](const FZizevaBatchUploadResult& Result) { ++Reports; Batch = Result; });
	ASSERT_EQ(Reports, 2);
	EXPECT_EQ(Batch.Results.Num(), 0);
	EXPECT_EQ(Batch.CreateMs, 0.0);

	// Two default items have no bytes. The batch is not dropped as a whole: it reports once and
	// gives a result for each item, so Results has two entries and the second has its own error.
	TArray<FZizevaUploadItem> Empty;
	Empty.SetNum(2);
	Rig.Uploader->UploadBatch(TEXT("proj"), MoveTemp(Empty), [&](const FZizevaBatchUploadResult& Result) { ++Reports; Batch = Result; });
	ASSERT_EQ(Reports, 3);
	ASSERT_EQ(Batch.Results.Num(), 2);
	EXPECT_EQ(Batch.Results[1].Error.Message, TEXT("Nothing to upload"));

	// An unbound callback is allowed.
	Rig.Uploader->UploadBatch(TEXT("proj"), {}, nullptr);
}
