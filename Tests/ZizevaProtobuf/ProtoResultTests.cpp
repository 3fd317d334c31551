#include "ZizevaProtoResult.h"

#include "ProtoTestUtil.h"
#include "StandIn/StandInAssert.h"
#include "UObject/Class.h"
#include "UObject/UnrealType.h"

#include <gtest/gtest.h>

using ZizevaProtoTest::Utf8;
using ZizevaProtoTest::Utf8All;

namespace
{
	FZizevaProtoError MakeError(EZizevaProtoErrorDomain Domain, int32 Code, const TCHAR* Message = TEXT(""))
	{
		FZizevaProtoError Error;
		Error.Domain = Domain;
		Error.RawCode = Code;
		Error.Message = Message;
		return Error;
	}

	/** Counts ensures raised while it lives and keeps their messages. */
	struct FEnsureRecorder
	{
		TArray<FString> Messages;
		FStandInAssert::FHandler Previous;

		FEnsureRecorder()
		{
			Previous = FStandInAssert::SetFailureHandler([this](const FStandInFailure& Failure)
			{
				if (Failure.Kind == EStandInFailureKind::Ensure)
				{
					Messages.Add(Failure.Message);
				}
			});
		}

		~FEnsureRecorder()
		{
			FStandInAssert::SetFailureHandler(MoveTemp(Previous));
		}
	};

	struct FTestResponse
	{
		FString Name;
		int32 Count = 0;
	};
}

TEST(ZizevaProtoError, ClassifiesIntoConnectCodes)
{
	struct FCase
	{
		EZizevaProtoErrorDomain Domain;
		int32 RawCode;
		EZizevaConnectCode Expected;
	};
	const FCase Cases[] = {
		{EZizevaProtoErrorDomain::Rpc, 14, EZizevaConnectCode::Unavailable},
		{EZizevaProtoErrorDomain::Rpc, 1, EZizevaConnectCode::Canceled},
		{EZizevaProtoErrorDomain::Rpc, 16, EZizevaConnectCode::Unauthenticated},
		{EZizevaProtoErrorDomain::Rpc, 0, EZizevaConnectCode::Unknown},
		{EZizevaProtoErrorDomain::Rpc, 17, EZizevaConnectCode::Unknown},
		{EZizevaProtoErrorDomain::Rpc, -1, EZizevaConnectCode::Unknown},
		{EZizevaProtoErrorDomain::Local, 1, EZizevaConnectCode::Canceled},
		{EZizevaProtoErrorDomain::Local, 4, EZizevaConnectCode::DeadlineExceeded},
		{EZizevaProtoErrorDomain::Realtime, 3500, EZizevaConnectCode::Unknown},
		{EZizevaProtoErrorDomain::Realtime, 5, EZizevaConnectCode::Unknown},
		{EZizevaProtoErrorDomain::Auth, 16, EZizevaConnectCode::Unknown},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(MakeError(Case.Domain, Case.RawCode).GetConnectCode(), Case.Expected)
			<< "domain " << static_cast<int>(Case.Domain) << " code " << Case.RawCode;
	}
}

TEST(ZizevaProtoError, PrintsDomainCodeAndMessage)
{
	struct FCase
	{
		EZizevaProtoErrorDomain Domain;
		int32 RawCode;
		const TCHAR* Message;
		const char* Expected;
	};
	const FCase Cases[] = {
		{EZizevaProtoErrorDomain::Local, 1, TEXT("canceled by caller"), "[local:canceled] canceled by caller"},
		{EZizevaProtoErrorDomain::Rpc, 0, TEXT(""), "[rpc:0]"},
		{EZizevaProtoErrorDomain::Realtime, 3500, TEXT("bad request"), "[realtime:3500] bad request"},
		{EZizevaProtoErrorDomain::Rpc, 2, TEXT(""), "[rpc:unknown]"},
		{EZizevaProtoErrorDomain::Auth, 16, TEXT("expired"), "[auth:16] expired"},
		{EZizevaProtoErrorDomain::Rpc, -1, TEXT("x"), "[rpc:-1] x"},
		{EZizevaProtoErrorDomain::Rpc, 3, TEXT("bad"), "[rpc:invalid_argument] bad"},
		{EZizevaProtoErrorDomain::Rpc, 16, TEXT(""), "[rpc:unauthenticated]"},
		{EZizevaProtoErrorDomain::Local, 14, TEXT("offline queue full"), "[local:unavailable] offline queue full"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Utf8(MakeError(Case.Domain, Case.RawCode, Case.Message).ToString()), Case.Expected);
	}

	// Details never reach the text.
	FZizevaProtoError WithDetails = MakeError(EZizevaProtoErrorDomain::Rpc, 5, TEXT("missing"));
	FZizevaConnectErrorDetail Detail;
	Detail.TypeUrl = TEXT("type.googleapis.com/zizeva.common.v1.ErrorDetails");
	Detail.Value = {1, 2, 3};
	WithDetails.Details.Add(Detail);
	EXPECT_EQ(Utf8(WithDetails.ToString()), "[rpc:not_found] missing");
}

TEST(ZizevaProtoError, DefaultMeansNoFailureAndMoveTakesContents)
{
	const FZizevaProtoError Default;
	EXPECT_EQ(Default.Domain, EZizevaProtoErrorDomain::Rpc);
	EXPECT_EQ(Default.RawCode, 0);
	EXPECT_TRUE(Default.Message.IsEmpty());
	EXPECT_EQ(Default.Details.Num(), 0);

	FZizevaProtoError Source = MakeError(EZizevaProtoErrorDomain::Realtime, 3501, TEXT("gone"));
	Source.Details.AddDefaulted();
	const FZizevaProtoError Moved(MoveTemp(Source));
	EXPECT_EQ(Moved.Domain, EZizevaProtoErrorDomain::Realtime);
	EXPECT_EQ(Moved.RawCode, 3501);
	EXPECT_EQ(Utf8(Moved.Message), "gone");
	EXPECT_EQ(Moved.Details.Num(), 1);
	EXPECT_TRUE(Source.Message.IsEmpty());
	EXPECT_EQ(Source.Details.Num(), 0);
}

TEST(ZizevaConnectMetadata, AddKeepsValuesPerLowerCasedNameInArrivalOrder)
{
	FZizevaConnectMetadata Metadata;
	Metadata.Add(TEXT("X-Request-Id"), TEXT("0"));
	Metadata.Add(TEXT("x-request-id"), TEXT("1"));
	Metadata.Add(TEXT("Other"), TEXT("  spaced  "));
	Metadata.Add(TEXT("Empty"), TEXT(""));

	EXPECT_EQ(Metadata.Num(), 3);
	EXPECT_EQ(Utf8All(Metadata.Get(TEXT("X-REQUEST-ID"))), (std::vector<std::string>{"0", "1"}));
	EXPECT_EQ(Utf8(Metadata.GetFirst(TEXT("x-request-id"))), "0");
	EXPECT_EQ(Utf8All(Metadata.Get(TEXT("other"))), (std::vector<std::string>{"  spaced  "}));
	EXPECT_EQ(Utf8All(Metadata.Get(TEXT("empty"))), (std::vector<std::string>{""}));
	EXPECT_TRUE(Metadata.Contains(TEXT("EMPTY")));

	const FString* Original = Metadata.OriginalKeys.Find(TEXT("x-request-id"));
	ASSERT_NE(Original, nullptr);
	EXPECT_EQ(Utf8(*Original), "X-Request-Id");

	// Keys are stored lower-cased and listed in first-arrival order.
	std::vector<std::string> Keys;
	for (const TPair<FString, TArray<FString>>& Entry : Metadata.Entries)
	{
		Keys.push_back(Utf8(Entry.Key));
	}
	EXPECT_EQ(Keys, (std::vector<std::string>{"x-request-id", "other", "empty"}));
}

TEST(ZizevaConnectMetadata, AddSplitSplitsCommaListsUnlessDatesOrQuoted)
{
	struct FCase
	{
		const TCHAR* Key;
		const TCHAR* Value;
		std::vector<std::string> Expected;
	};
	const FCase Cases[] = {
		{TEXT("Accept-Encoding"), TEXT("  gzip ,  br  "), {"gzip", "br"}},
		{TEXT("Date"), TEXT(" Wed, 21 Oct 2015 07:28:00 GMT "), {"Wed, 21 Oct 2015 07:28:00 GMT"}},
		{TEXT("DATE"), TEXT("Wed, 21 Oct 2015"), {"Wed, 21 Oct 2015"}},
		{TEXT("Last-Modified"), TEXT("Wed, 21 Oct 2015"), {"Wed, 21 Oct 2015"}},
		{TEXT("expires"), TEXT("Thu, 01 Jan 1970"), {"Thu, 01 Jan 1970"}},
		{TEXT("Link"), TEXT(" <a>; title=\"x, y\", <b> "), {"<a>; title=\"x, y\", <b>"}},
		{TEXT("Vary"), TEXT("a,,b"), {"a", "", "b"}},
		{TEXT("Vary"), TEXT("a, b,"), {"a", "b", ""}},
		{TEXT("Vary"), TEXT(""), {""}},
		{TEXT("Vary"), TEXT("  single  "), {"single"}},
		{TEXT("Vary"), TEXT(","), {"", ""}},
	};
	for (const FCase& Case : Cases)
	{
		FZizevaConnectMetadata Metadata;
		Metadata.AddSplit(Case.Key, Case.Value);
		EXPECT_EQ(Utf8All(Metadata.Get(Case.Key)), Case.Expected) << Utf8(Case.Key) << ": " << Utf8(Case.Value);
		EXPECT_EQ(Metadata.Num(), 1);
	}

	// Split items land after values already stored under the name, whatever its case.
	FZizevaConnectMetadata Metadata;
	Metadata.Add(TEXT("Grpc-Accept"), TEXT("first"));
	Metadata.AddSplit(TEXT("GRPC-ACCEPT"), TEXT("second, third"));
	EXPECT_EQ(Utf8All(Metadata.Get(TEXT("grpc-accept"))), (std::vector<std::string>{"first", "second", "third"}));
	EXPECT_EQ(Utf8(*Metadata.OriginalKeys.Find(TEXT("grpc-accept"))), "Grpc-Accept");
}

TEST(ZizevaConnectMetadata, AbsentKeysAndReset)
{
	FZizevaConnectMetadata Metadata;
	const TArray<FString>& First = Metadata.Get(TEXT("missing"));
	const TArray<FString>& Second = FZizevaConnectMetadata().Get(TEXT("other"));
	EXPECT_EQ(First.Num(), 0);
	EXPECT_EQ(&First, &Second);
	EXPECT_TRUE(Metadata.GetFirst(TEXT("missing")).IsEmpty());
	EXPECT_FALSE(Metadata.Contains(TEXT("missing")));
	EXPECT_EQ(Metadata.Num(), 0);

	Metadata.Add(TEXT("A"), TEXT("1"));
	Metadata.AddSplit(TEXT("B"), TEXT("2, 3"));
	Metadata.Reset();
	EXPECT_EQ(Metadata.Num(), 0);
	EXPECT_FALSE(Metadata.Contains(TEXT("a")));
	EXPECT_FALSE(Metadata.Contains(TEXT("b")));
	EXPECT_EQ(Metadata.OriginalKeys.Num(), 0);

	// Still usable after a reset; the first spelling is the new one.
	Metadata.Add(TEXT("a"), TEXT("again"));
	EXPECT_EQ(Utf8(*Metadata.OriginalKeys.Find(TEXT("a"))), "a");
	EXPECT_EQ(Utf8(Metadata.GetFirst(TEXT("A"))), "again");
}

TEST(ZizevaConnectMetadata, CopyDuplicatesAndMoveEmptiesTheSource)
{
	FZizevaConnectMetadata Source;
	Source.Add(TEXT("Key"), TEXT("v"));

	FZizevaConnectMetadata Copy(Source);
	Copy.Add(TEXT("key"), TEXT("w"));
	EXPECT_EQ(Source.Get(TEXT("key")).Num(), 1);
	EXPECT_EQ(Copy.Get(TEXT("key")).Num(), 2);

	FZizevaConnectMetadata Moved(MoveTemp(Source));
	EXPECT_EQ(Moved.Num(), 1);
	EXPECT_EQ(Source.Num(), 0);
	EXPECT_EQ(Source.OriginalKeys.Num(), 0);
}

TEST(TProtoResult, DefaultOkAndErrorResults)
{
	const TProtoResult<FTestResponse> Default;
	EXPECT_FALSE(Default.bOk);
	EXPECT_EQ(Default.Headers.Num(), 0);
	EXPECT_EQ(Default.Trailers.Num(), 0);

	FTestResponse Response;
	Response.Name = TEXT("marker");
	Response.Count = 3;
	TProtoResult<FTestResponse> Ok = TProtoResult<FTestResponse>::MakeOk(Response);
	Ok.Headers.Add(TEXT("Content-Type"), TEXT("application/proto"));
	EXPECT_TRUE(Ok.bOk);
	EXPECT_EQ(Ok.Code(), EZizevaConnectCode::Ok);
	EXPECT_EQ(Utf8(Ok.Value().Name), "marker");
	EXPECT_EQ(Ok.Value().Count, 3);

	const TProtoResult<FTestResponse> Failed = TProtoResult<FTestResponse>::MakeError(MakeError(EZizevaProtoErrorDomain::Rpc, 5, TEXT("nope")));
	EXPECT_FALSE(Failed.bOk);
	EXPECT_EQ(Failed.Code(), EZizevaConnectCode::NotFound);
	EXPECT_EQ(Utf8(Failed.Error().ToString()), "[rpc:not_found] nope");

	// Copies carry everything.
	const TProtoResult<FTestResponse> Copy = Ok;
	EXPECT_TRUE(Copy.bOk);
	EXPECT_EQ(Utf8(Copy.Headers.GetFirst(TEXT("content-type"))), "application/proto");
}

TEST(TProtoResult, WrongAccessorRaisesEnsureAndReturnsDefaults)
{
	const TProtoResult<FTestResponse> Failed = TProtoResult<FTestResponse>::MakeError(MakeError(EZizevaProtoErrorDomain::Local, 1));
	FTestResponse Response;
	Response.Name = TEXT("x");
	const TProtoResult<FTestResponse> Ok = TProtoResult<FTestResponse>::MakeOk(Response);

	FEnsureRecorder Recorder;
	const FTestResponse& Value = Failed.Value();
	EXPECT_TRUE(Value.Name.IsEmpty());
	EXPECT_EQ(Value.Count, 0);

	const FZizevaProtoError& Error = Ok.Error();
	EXPECT_EQ(Error.Domain, EZizevaProtoErrorDomain::Rpc);
	EXPECT_EQ(Error.RawCode, 0);

	ASSERT_EQ(Recorder.Messages.Num(), 2);
	EXPECT_EQ(Utf8(Recorder.Messages[0]), "TProtoResult::Value() on error result");
	EXPECT_EQ(Utf8(Recorder.Messages[1]), "TProtoResult::Error() on ok result");

	// The right accessors raise nothing.
	(void)Ok.Value();
	(void)Failed.Error();
	EXPECT_EQ(Recorder.Messages.Num(), 2);
}

TEST(ZizevaProtoError, ReflectedForBlueprint)
{
	struct FStructCase
	{
		UScriptStruct* Struct;
		const char* Name;
		std::vector<const TCHAR*> Properties;
	};
	const FStructCase Structs[] = {
		{FZizevaProtoError::StaticStruct(), "ZizevaProtoError", {TEXT("Domain"), TEXT("RawCode"), TEXT("Message"), TEXT("Details")}},
		{FZizevaConnectErrorDetail::StaticStruct(), "ZizevaConnectErrorDetail", {TEXT("TypeUrl"), TEXT("Value")}},
		{FZizevaConnectMetadata::StaticStruct(), "ZizevaConnectMetadata", {}},
	};
	for (const FStructCase& Case : Structs)
	{
		ASSERT_NE(Case.Struct, nullptr) << Case.Name;
		EXPECT_EQ(Utf8(Case.Struct->GetName()), Case.Name);
		EXPECT_EQ(Utf8(Case.Struct->GetPathName()), std::string("/Script/ZizevaProtobuf.") + Case.Name);
		for (const TCHAR* PropertyName : Case.Properties)
		{
			const FProperty* Property = Case.Struct->FindPropertyByName(PropertyName);
			ASSERT_NE(Property, nullptr) << Case.Name << "." << Utf8(PropertyName);
			EXPECT_EQ(Utf8(Property->GetMetaData(TEXT("Category"))), "Proto") << Utf8(PropertyName);
		}
	}
	EXPECT_EQ(FZizevaConnectMetadata::StaticStruct()->FindPropertyByName(TEXT("Entries")), nullptr);

	const UEnum* Codes = StaticEnum<EZizevaConnectCode>();
	ASSERT_NE(Codes, nullptr);
	EXPECT_GE(Codes->NumEnums(), 17);
	EXPECT_EQ(Utf8(Codes->GetNameStringByValue(0)), "Ok");
	EXPECT_EQ(Utf8(Codes->GetNameStringByValue(16)), "Unauthenticated");
	const UEnum* Domains = StaticEnum<EZizevaProtoErrorDomain>();
	ASSERT_NE(Domains, nullptr);
	EXPECT_EQ(Utf8(Domains->GetNameStringByValue(3)), "Local");
}
