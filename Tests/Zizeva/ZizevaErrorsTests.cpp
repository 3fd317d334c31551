// Reading the service's reason codes out of errors: which details count, which reasons and Connect codes
// are permanent, and the text shown for an error.

#include "ZizevaErrors.h"

#include "Connect/ZizevaConnectAnswers.h"
#include "Connect/ZizevaConnectCodes.h"
#include "ZizevaFrontPagesTestSupport.h"
#include "ZizevaSession.h"
#include "ZizevaUploader.h"

#include "zizeva/common/v1/ZizevaCommonV1Errors.h"

#include "ZizevaProtoModules.h"

#include <gtest/gtest.h>

#include <string>


namespace
{
	// Turns the text into a std::string so that comparisons are exact. FString's == ignores case,
	// so comparing FStrings would let "sequence_held" pass for "SEQUENCE_HELD". gtest also prints
	// a std::string readably on failure.
	std::string Str(const FString& Value)
	{
		return std::string(TCHAR_TO_UTF8(*Value));
	}

	const TCHAR* const AnyPrefix = TEXT("type.googleapis.com/");

	// Builds a detail whose bytes are a valid ErrorDetails whatever TypeUrl says. A case that
	// passes another URL therefore changes only the label, and an empty reason read from it can
	// only be due to the name, not to bytes that failed to decode.
	FZizevaConnectErrorDetail ReasonDetail(const TCHAR* Code, const FString& TypeUrl = FString(AnyPrefix) + TEXT("zizeva.common.v1.ErrorDetails"))
	{
		FZizevaCommonV1ErrorDetails Details;
		Details.Code = Code;
		Details.Context.Add(TEXT("sequence"), TEXT("/Game/Shot"));
		FZizevaConnectErrorDetail Detail;
		Detail.TypeUrl = TypeUrl;
		EXPECT_TRUE(Details.ToProtoBytes(Detail.Value));
		return Detail;
	}

	// Pairs the right type name with bytes that cannot be parsed, so a reader gets past the name
	// check and fails in the decoding. 0x0A is field 1 with wire type 2 (1 * 8 + 2), 0x20
	// announces 32 bytes, and only one follows.
	FZizevaConnectErrorDetail Undecodable()
	{
		FZizevaConnectErrorDetail Detail;
		Detail.TypeUrl = FString(AnyPrefix) + TEXT("zizeva.common.v1.ErrorDetails");
		// Field 1 as a length-delimited string that claims more bytes than follow.
		Detail.Value = {0x0A, 0x20, 'X'};
		return Detail;
	}

	// Sets only the domain, code, message and details; HttpStatus and bAnswered keep their
	// defaults. Errors that must count as read from an HTTP status are built through
	// ConnectCodes::SetFromHttpStatus or ZizevaFrontPages instead.
	FZizevaProtoError MakeError(EZizevaProtoErrorDomain Domain, int32 Code, const TCHAR* Message, TArray<FZizevaConnectErrorDetail> Details = {})
	{
		FZizevaProtoError Error;
		Error.Domain = Domain;
		Error.RawCode = Code;
		Error.Message = Message;
		Error.Details = MoveTemp(Details);
		return Error;
	}
}

TEST(ZizevaErrors, ReasonCodeComesFromTheFirstDecodableErrorDetails)
{
	struct FCase
	{
		const char* Name;
		TArray<FZizevaConnectErrorDetail> Details;
		const TCHAR* Expected;
	};
	// An empty expected text means that no reason was found. The rows fix how a type URL is
	// matched: what stands before the last slash may be anything or absent, case is ignored, and
	// the name after it must match to its end, so a trailing X is enough to rule a detail out. A
	// detail that fails to decode is passed over and the search goes on to the next one.
	const FCase Cases[] = {
		{"none", {}, TEXT("")},
		{"any form", {ReasonDetail(TEXT("PROJECT_NOT_LINKED"))}, TEXT("PROJECT_NOT_LINKED")},
		{"bare full name", {ReasonDetail(TEXT("LINK_EXISTS"), TEXT("zizeva.common.v1.ErrorDetails"))}, TEXT("LINK_EXISTS")},
		{"type name in other case", {ReasonDetail(TEXT("LINK_EXISTS"), TEXT("x/Zizeva.Common.V1.ERRORDETAILS"))}, TEXT("LINK_EXISTS")},
		{"undecodable first", {Undecodable(), ReasonDetail(TEXT("SEQUENCE_HELD"))}, TEXT("SEQUENCE_HELD")},
		{"first decodable wins", {ReasonDetail(TEXT("VERSION_CONFLICT")), ReasonDetail(TEXT("SEQUENCE_HELD"))}, TEXT("VERSION_CONFLICT")},
		{"other message ignored", {ReasonDetail(TEXT("SEQUENCE_HELD"), FString(AnyPrefix) + TEXT("google.rpc.ErrorInfo"))}, TEXT("")},
		{"name must match whole", {ReasonDetail(TEXT("SEQUENCE_HELD"), FString(AnyPrefix) + TEXT("zizeva.common.v1.ErrorDetailsX"))}, TEXT("")},
	};
	for (const FCase& Case : Cases)
	{
		// The same code and message go into each row, so a difference in the result can come only
		// from the details.
		const FZizevaProtoError Error = MakeError(EZizevaProtoErrorDomain::Rpc, 9, TEXT("refused"), Case.Details);
		EXPECT_EQ(Str(ZizevaErrors::StableCode(Error)), Str(Case.Expected)) << Case.Name;
	}
}

TEST(ZizevaErrors, HasCodeIgnoresCase)
{
	// The comparison takes the whole code: "SEQUENCE" is a prefix of the code held here and does
	// not match.
	const FZizevaProtoError Held = MakeError(EZizevaProtoErrorDomain::Rpc, 9, TEXT("held"), {ReasonDetail(TEXT("SEQUENCE_HELD"))});
	EXPECT_TRUE(ZizevaErrors::HasCode(Held, TEXT("sequence_held")));
	EXPECT_FALSE(ZizevaErrors::HasCode(Held, TEXT("SEQUENCE")));
	EXPECT_FALSE(ZizevaErrors::HasCode(Held, TEXT("")));

	// An empty code asks whether the error has no reason at all: true for this error without
	// details, false for the one above that carries SEQUENCE_HELD.
	const FZizevaProtoError Plain = MakeError(EZizevaProtoErrorDomain::Rpc, 9, TEXT("plain"));
	EXPECT_TRUE(ZizevaErrors::HasCode(Plain, TEXT("")));
	EXPECT_FALSE(ZizevaErrors::HasCode(Plain, TEXT("SEQUENCE_HELD")));

	// GetDetails hands out the whole decoded message, context included, where StableCode gives
	// only the code. In the second call Details still holds what the first one filled in, so the
	// return value is what tells a caller whether there were details.
	FZizevaCommonV1ErrorDetails Details;
	EXPECT_TRUE(ZizevaErrors::GetDetails(Held, Details));
	EXPECT_EQ(Str(Details.Context.FindRef(TEXT("sequence"))), "/Game/Shot");
	EXPECT_FALSE(ZizevaErrors::GetDetails(Plain, Details));
}

TEST(ZizevaErrors, PermanentReasonCodes)
{
	// Only the reason text is judged here, without an error or a Connect code around it. The
	// lower-case entry shows that this lookup ignores case as HasCode does.
	for (const TCHAR* Code : {TEXT("SEQUENCE_HELD"), TEXT("PROJECT_NOT_LINKED"), TEXT("FEATURE_DISABLED"), TEXT("PLUGIN_OUTDATED"), TEXT("SEQUENCE_MISMATCH"), TEXT("sequence_held")})
	{
		EXPECT_TRUE(ZizevaErrors::IsPermanentCode(Code)) << Str(Code);
	}
	// These reasons leave the way open to another try. The empty text belongs here too: an error
	// without a reason must not become permanent through this check, since its Connect code is
	// still to be read.
	for (const TCHAR* Code : {TEXT("VERSION_CONFLICT"), TEXT("LINK_EXISTS"), TEXT("STORAGE_EXCEEDED"), TEXT("RATE_LIMIT_EXCEEDED"), TEXT("")})
	{
		EXPECT_FALSE(ZizevaErrors::IsPermanentCode(Code)) << Str(Code);
	}
}

TEST(ZizevaErrors, PermanenceByReasonThenByConnectCode)
{
	struct FCase
	{
		const char* Name;
		FZizevaProtoError Error;
		bool bPermanent;
	};
	// A permanent reason decides first, in whatever domain: PLUGIN_OUTDATED makes code 9 permanent
	// although a bare 9 is not, and FEATURE_DISABLED does the same for realtime 3500. Without one
	// the code counts, but only where it is a Connect code, in the Rpc and Local domains: 3, 5, 7
	// and 16 are permanent in these rows. The same numbers under Realtime or Auth mean something
	// else, so realtime 16 and auth 3 or 7 stay temporary.
	const FCase Cases[] = {
		{"outdated plugin under 9", MakeError(EZizevaProtoErrorDomain::Rpc, 9, TEXT("refused"), {ReasonDetail(TEXT("PLUGIN_OUTDATED"))}), true},
		{"unauthenticated", MakeError(EZizevaProtoErrorDomain::Rpc, 16, TEXT("")), true},
		{"invalid argument", MakeError(EZizevaProtoErrorDomain::Rpc, 3, TEXT("refused")), true},
		{"permission denied", MakeError(EZizevaProtoErrorDomain::Rpc, 7, TEXT("no")), true},
		{"not found (a project the service no longer holds)", MakeError(EZizevaProtoErrorDomain::Rpc, 5, TEXT("project p1 not found"), {ReasonDetail(TEXT("PROJECT_NOT_FOUND"))}), true},
		{"local invalid argument", MakeError(EZizevaProtoErrorDomain::Local, 3, TEXT("bad")), true},
		{"failed precondition", MakeError(EZizevaProtoErrorDomain::Rpc, 9, TEXT("refused")), false},
		{"version conflict", MakeError(EZizevaProtoErrorDomain::Rpc, 9, TEXT("x"), {ReasonDetail(TEXT("VERSION_CONFLICT"))}), false},
		{"transport failure", MakeError(EZizevaProtoErrorDomain::Rpc, 0, TEXT("connection refused")), false},
		{"internal", MakeError(EZizevaProtoErrorDomain::Rpc, 13, TEXT("oops")), false},
		{"unavailable", MakeError(EZizevaProtoErrorDomain::Rpc, 14, TEXT("down")), false},
		{"deadline", MakeError(EZizevaProtoErrorDomain::Local, 4, TEXT("client deadline exceeded")), false},
		{"realtime 16", MakeError(EZizevaProtoErrorDomain::Realtime, 16, TEXT("")), false},
		{"auth 3", MakeError(EZizevaProtoErrorDomain::Auth, 3, TEXT("")), false},
		{"auth 7", MakeError(EZizevaProtoErrorDomain::Auth, 7, TEXT("")), false},
		{"realtime with permanent reason", MakeError(EZizevaProtoErrorDomain::Realtime, 3500, TEXT(""), {ReasonDetail(TEXT("FEATURE_DISABLED"))}), true},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(ZizevaErrors::IsPermanent(Case.Error), Case.bPermanent) << Case.Name;
	}
}

// A front's page names no code of the protocol's: the code its status gives is no refusal of the service's, so it
// neither stops a sync for good nor ends a sign-in's refresh as a rejection (a gateway's 400 or 404 page once read as
// an invalid argument or a project the service no longer holds).
TEST(ZizevaErrors, AFrontsPageSettlesNothing)
{
	// 401 and 403 are not in this list; the next test takes them, together with pages that have a
	// JSON body.
	for (const int32 Status : {400, 404, 408, 409, 412, 429, 500, 501, 502, 503, 504})
	{
		FZizevaProtoError Page;
		// The Rpc domain is the one in which codes such as 3, 5, 7 and 16 are permanent, so the
		// page is judged where a wrong mapping of its status would show.
		Page.Domain = EZizevaProtoErrorDomain::Rpc;
		ConnectCodes::SetFromHttpStatus(Page, Status);
		Page.Message = FString::Printf(TEXT("HTTP %d"), Status);
		EXPECT_FALSE(ZizevaErrors::IsPermanent(Page)) << Status;
		EXPECT_EQ(FZizevaSession::ClassifyRefreshError(Page), EZizevaRefreshOutcome::Transient) << Status;
	}
}

// Every reader of an error's code reads a front's page as the one table does, no word of the service's: a gateway's 401
// or 403 (plain, or JSON that looks like the protocol's error) neither stops a sync or an upload for good nor ends a
// sign-in's refresh, and an upload it ended may go again. The service's own refusal of the same codes still does.
TEST(ZizevaErrors, EveryReaderTakesAFrontsPageForNoWordOfTheService)
{
	// Nine statuses in three forms each make 27 pages. The trace names the page, since the checks
	// below read the same for each of them.
	for (const ZizevaFrontPages::FPage& Page : ZizevaFrontPages::All())
	{
		SCOPED_TRACE(Page.Name());
		const FZizevaProtoError Error = ZizevaFrontPages::ErrorOf(Page);
		// ErrorOf sets the code from the status only when the body was not taken for the
		// protocol's error. This check makes sure that path was taken; otherwise the expectations
		// below would be testing a different kind of error. Being an ASSERT, it ends the whole
		// test at the first page that fails it.
		ASSERT_EQ(Error.HttpStatus, Page.Status) << "the fixture's page reads as the service's own";
		EXPECT_TRUE(FConnectAnswers::IsFrontsPage(Error));
		EXPECT_NE(FConnectAnswers::Read(false, Error), EConnectAnswer::Refusal);
		EXPECT_FALSE(ZizevaErrors::IsPermanent(Error));
		EXPECT_EQ(FZizevaSession::ClassifyRefreshError(Error), EZizevaRefreshOutcome::Transient);
		// Only Error is filled in, so both answers of the upload result follow from the error
		// alone.
		FZizevaUploadResult Upload;
		Upload.Error = Error;
		EXPECT_TRUE(Upload.CanRetry());
		// 429 is the one status read as a busy service; the other pages count as no word from it.
		// The optional must be set as well as equal, so an unset result fails here.
		EXPECT_EQ(Upload.ReadAway(), TOptional<EZizevaUploadAway>(Page.Status == 429 ? EZizevaUploadAway::ServiceBusy : EZizevaUploadAway::NoWord));
	}
	// The counterpart with the same statuses but a body the protocol's parser accepts. A 401 page
	// from a front gives Transient and NoWord above; a 401 with the service's own body gives
	// Rejected and an unset ReadAway here.
	for (const TPair<EZizevaConnectCode, int32> Own : {TPair<EZizevaConnectCode, int32>(EZizevaConnectCode::Unauthenticated, 401),
			 TPair<EZizevaConnectCode, int32>(EZizevaConnectCode::PermissionDenied, 403), TPair<EZizevaConnectCode, int32>(EZizevaConnectCode::InvalidArgument, 400)})
	{
		SCOPED_TRACE(Str(ConnectCodes::ToString(Own.Key)));
		const FZizevaProtoError Error = ZizevaFrontPages::ServiceError(Own.Key, Own.Value);
		EXPECT_FALSE(FConnectAnswers::IsFrontsPage(Error));
		EXPECT_TRUE(ZizevaErrors::IsPermanent(Error));
		EXPECT_EQ(FZizevaSession::ClassifyRefreshError(Error), EZizevaRefreshOutcome::Rejected);
		FZizevaUploadResult Upload;
		Upload.Error = Error;
		EXPECT_FALSE(Upload.ReadAway().IsSet());
	}
}

TEST(ZizevaErrors, DisplayTextOfKnownReasonsElseTheMessage)
{
	struct FCase
	{
		const TCHAR* Code;
		const char* Expected;
	};
	// Known reasons have a fixed text that replaces the service's message, and the lower-case row
	// shows that case does not matter. SEQUENCE_HELD is known but keeps the message, which names
	// the holder. An unknown reason falls back to the message too, so a reason added to the
	// service later still shows something useful.
	const FCase Cases[] = {
		{TEXT("LINK_EXISTS"), "This project is already linked to another sequence."},
		{TEXT("SEQUENCE_MISMATCH"), "This sequence is not linked to the project."},
		{TEXT("PROJECT_NOT_LINKED"), "This project is no longer linked."},
		{TEXT("FEATURE_DISABLED"), "The Unreal integration is not enabled on this account."},
		{TEXT("plugin_outdated"), "This version of the Zizeva plugin is out of date. Update it to keep syncing."},
		{TEXT("VERSION_CONFLICT"), "The project changed while syncing."},
		{TEXT("STORAGE_EXCEEDED"), "Your Zizeva storage is full. Free up space, then sync again."},
		{TEXT("SEQUENCE_HELD"), "Held by Ada."},
		{TEXT("SOMETHING_NEW"), "Held by Ada."},
	};
	for (const FCase& Case : Cases)
	{
		// The message is the same in each row, so "Held by Ada." in the result proves that the
		// message was used, and another text that the reason was.
		const FZizevaProtoError Error = MakeError(EZizevaProtoErrorDomain::Rpc, 9, TEXT("Held by Ada."), {ReasonDetail(Case.Code)});
		EXPECT_EQ(Str(ZizevaErrors::DisplayText(Error)), Case.Expected) << Str(Case.Code);
	}
	// With neither a reason nor a message the text stays empty; a caller that must show something
	// has to supply it. The message is passed on as it came, spaces at the ends included.
	EXPECT_EQ(Str(ZizevaErrors::DisplayText(MakeError(EZizevaProtoErrorDomain::Rpc, 14, TEXT("")))), "");
	EXPECT_EQ(Str(ZizevaErrors::DisplayText(MakeError(EZizevaProtoErrorDomain::Rpc, 14, TEXT(" down ")))), " down ");
}
