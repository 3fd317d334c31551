// Known encodings of the protocol's messages, as one table: each row builds a message through its members
// and accessors and gives its protobuf bytes and, where it matters, its JSON text. Every row is checked in
// both directions: the built message encodes to exactly those bytes (and that text), and decoding them
// gives a message that encodes to the same bytes again.

#include "ProtoTestSupport.h"

#include "google/protobuf/ZizevaGoogleProtobufDuration.h"
#include "zizeva/auth/v1/ZizevaAuthV1Auth.h"
#include "zizeva/common/v1/ZizevaCommonV1Errors.h"
#include "zizeva/common/v1/ZizevaCommonV1Pagination.h"
#include "zizeva/documents/v1/ZizevaDocumentsV1Documents.h"
#include "zizeva/hosts/v1/ZizevaHostsV1Commands.h"
#include "zizeva/projects/v1/ZizevaProjectsV1ContextBits.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Edit.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Presence.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Projects.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Script.h"
#include "zizeva/unreal/v1/ZizevaUnrealV1Sync.h"
#include "zizeva/users/v1/ZizevaUsersV1Users.h"

#include <functional>

using namespace ZizevaProtoTest;

namespace
{
	struct FVectorRow
	{
		std::string Name;
		std::function<void()> Check;
	};

	/**
	 * A row for MessageType. Hex is the expected binary form (nullptr: not pinned, only the JSON is); Json is
	 * the expected compact JSON text (nullptr: not pinned). Decoded, when given, checks what decoding the
	 * bytes (or, without bytes, the JSON text) gives.
	 */
	template <typename MessageType>
	FVectorRow Row(std::string Name, std::function<void(MessageType&)> Build, const char* ExpectedHex, const char* ExpectedJson,
		std::function<void(const MessageType&)> Decoded = nullptr)
	{
		FVectorRow Result;
		Result.Name = Name;
		Result.Check = [Build, ExpectedHex, ExpectedJson, Decoded]()
		{
			MessageType Message;
			Build(Message);
			if (ExpectedHex != nullptr)
			{
				EXPECT_EQ(HexOf(Message), std::string(ExpectedHex));
				const MessageType FromBytes = DecodeHex<MessageType>(ExpectedHex);
				EXPECT_EQ(HexOf(FromBytes), std::string(ExpectedHex)) << "decoded and encoded again";
				if (Decoded)
				{
					Decoded(FromBytes);
				}
			}
			if (ExpectedJson != nullptr)
			{
				EXPECT_EQ(Utf8(Message.ToJson()), std::string(ExpectedJson));
				const MessageType FromJson = DecodeJson<MessageType>(ExpectedJson);
				EXPECT_EQ(Utf8(FromJson.ToJson()), std::string(ExpectedJson)) << "decoded and encoded again";
				EXPECT_EQ(HexOf(FromJson), HexOf(Message)) << "the JSON form carries what the binary form carries";
				if (Decoded && ExpectedHex == nullptr)
				{
					Decoded(FromJson);
				}
			}
		};
		return Result;
	}

	std::vector<FVectorRow> Rows()
	{
		using namespace std::string_literals;
		std::vector<FVectorRow> Out;

		// Present message fields at their defaults travel as empty messages; absent ones not at all.
		Out.push_back(Row<FZizevaAuthV1RefreshResponse>("RefreshResponseWithEmptyTokens",
			[](auto& M) { M.SetTokens(FZizevaAuthV1AuthTokens()); }, "0A 00", R"({"tokens":{}})",
			[](const auto& M) { EXPECT_TRUE(M.bHasTokens); EXPECT_TRUE(M.Tokens.AccessToken.IsEmpty()); }));
		Out.push_back(Row<FZizevaAuthV1RefreshResponse>("RefreshResponseWithoutTokens",
			[](auto&) {}, "", "{}", [](const auto& M) { EXPECT_FALSE(M.bHasTokens); }));
		Out.push_back(Row<FZizevaUsersV1TutorialProgress>("TutorialProgressWithPresentEmptyMetadata",
			[](auto& M) { M.bHasMetadata = true; }, "52 00", R"({"metadata":{}})",
			[](const auto& M) { EXPECT_TRUE(M.bHasMetadata); EXPECT_EQ(M.Metadata.Fields.Num(), 0); }));
		Out.push_back(Row<FZizevaUsersV1UpdateTourProgressRequest>("UpdateTourProgressWithPresentEmptyMetadata",
			[](auto& M) { M.bHasMetadata = true; }, "2A 00", R"({"metadata":{}})"));
		Out.push_back(Row<FZizevaHostsV1HostCommand>("HostCommandWithEmptyArgs",
			[](auto& M) { M.SetArgs(FZizevaGoogleProtobufStruct()); }, "32 00", R"({"args":{}})",
			[](const auto& M) { EXPECT_TRUE(M.bHasArgs); }));
		Out.push_back(Row<FZizevaProjectsV1ApplyEditRequest>("ApplyEditWithEmptyEdit",
			[](auto& M) { M.SetEdit(FZizevaProjectsV1ProjectEdit()); }, "12 00", R"({"edit":{}})"));
		Out.push_back(Row<FZizevaProjectsV1Script>("ScriptWithPresentEpochUpdatedAt",
			[](auto& M) { M.SetUpdatedAt(FZizevaGoogleProtobufTimestamp()); }, "1A 00", R"({"updatedAt":"1970-01-01T00:00:00Z"})"));
		Out.push_back(Row<FZizevaAuthV1RealtimeTokenResponse>("RealtimeTokenWithEpochExpiry",
			[](auto& M) { M.SetExpiresAt(FZizevaGoogleProtobufTimestamp()); }, "12 00", R"({"expiresAt":"1970-01-01T00:00:00Z"})",
			[](const auto& M) { EXPECT_TRUE(M.bHasExpiresAt); }));
		Out.push_back(Row<FZizevaProjectsV1GetScriptResponse>("GetScriptResponseWithEmptyScript",
			[](auto& M) { M.bHasScript = true; }, "0A 00", nullptr,
			[](const auto& M) { EXPECT_TRUE(M.bHasScript); EXPECT_EQ(M.Script.Version, 0); }));

		// Optional scalars and strings travel whenever their flag is set, also at their default.
		Out.push_back(Row<FZizevaProjectsV1UpdateSceneOp>("UpdateSceneOpWithEmptyNewName",
			[](auto& M) { M.SetNewName(FString()); }, "22 00", R"({"newName":""})",
			[](const auto& M) { EXPECT_TRUE(M.bHasNewName); EXPECT_TRUE(M.NewName.IsEmpty()); }));
		Out.push_back(Row<FZizevaProjectsV1UpdateSceneOp>("UpdateSceneOpNameChanged",
			[](auto& M) { M.NameChanged = true; }, "A0 02 01", nullptr));
		Out.push_back(Row<FZizevaProjectsV1ScriptEditOp>("ScriptEditOpClearingTheScene",
			[](auto& M) { M.SetSceneId(FString()); }, "22 00", R"({"sceneId":""})",
			[](const auto& M) { EXPECT_TRUE(M.GetSceneIdOpt().IsSet()); }));
		Out.push_back(Row<FZizevaProjectsV1UpdatePresenceRequest>("PresenceViewXZero",
			[](auto& M) { M.SetViewX(0.0); }, "91 01 00 00 00 00 00 00 00 00", nullptr));
		Out.push_back(Row<FZizevaProjectsV1Project>("ProjectMusicVolumeZero",
			[](auto& M) { M.SetBackgroundMusicVolume(0.0f); }, "9D 01 00 00 00 00", nullptr));
		Out.push_back(Row<FZizevaProjectsV1ListProjectsRequest>("ListProjectsNotTemplates",
			[](auto& M) { M.SetIsTemplate(false); }, "28 00", R"({"isTemplate":false})"));
		Out.push_back(Row<FZizevaProjectsV1ListProjectsRequest>("ListProjectsTemplateValueWithoutFlag",
			[](auto& M) { M.IsTemplate = true; }, "", "{}"));
		Out.push_back(Row<FZizevaProjectsV1UpdateProjectRequest>("UpdateProjectClearingMusic",
			[](auto& M) { M.ProjectId = TEXT("p"); M.SetBackgroundMusicResourceId(FString()); }, "0A 01 70 62 00", nullptr));
		Out.push_back(Row<FZizevaProjectsV1UpdateProjectRequest>("UpdateProjectKeepingMusic",
			[](auto& M) { M.ProjectId = TEXT("p"); M.SetBackgroundMusicResourceId(FString()); M.ClearBackgroundMusicResourceId(); },
			"0A 01 70", R"({"projectId":"p"})"));
		Out.push_back(Row<FZizevaProjectsV1UpdateProjectRequest>("UpdateProjectBrandingShadowZero",
			[](auto& M) { M.ProjectId = TEXT("p"); M.SetBrandingShadow(0.0f); }, "0A 01 70 DD 01 00 00 00 00", nullptr));
		Out.push_back(Row<FZizevaProjectsV1UpdateProjectRequest>("UpdateProjectDefaultRenderSettings",
			[](auto& M) { M.ProjectId = TEXT("p"); M.SetRenderSettings(FZizevaProjectsV1RenderSettings()); }, "0A 01 70 B2 01 00", nullptr));
		// An optional message is sent by its flag alone: set members do not make it present.
		Out.push_back(Row<FZizevaProjectsV1UpdateProjectRequest>("UpdateProjectRenderSettingsWithoutFlag",
			[](auto& M) { M.ProjectId = TEXT("p"); M.RenderSettings.SetFps(30); }, "0A 01 70", nullptr));

		Out.push_back(Row<FZizevaProjectsV1UpdateSceneOp>("UpdateSceneOpOldDurationZero",
			[](auto& M) { M.SetOldDuration(0.0f); }, "4D 00 00 00 00", R"({"oldDuration":0})"));
		Out.push_back(Row<FZizevaProjectsV1ResourceHistoryOp>("ResourceHistoryOpUnspecifiedNewType",
			[](auto& M) { M.SetNewResourceType(0); }, "30 00", R"({"newResourceType":"RESOURCE_TYPE_UNSPECIFIED"})",
			[](const auto& M) { EXPECT_TRUE(M.bHasNewResourceType); }));
		Out.push_back(Row<FZizevaDocumentsV1PlaceHostImagesRequest>("PlaceImagesAtXZero",
			[](auto& M) { M.SetX(0.0); }, "39 00 00 00 00 00 00 00 00", R"({"x":0})"));
		Out.push_back(Row<FZizevaDocumentsV1UpdateLibraryFolderRequest>("FolderColourCleared",
			[](auto& M) { M.SetColor(FString()); }, "2A 00", R"({"color":""})"));
		Out.push_back(Row<FZizevaDocumentsV1UpdateLibraryFolderRequest>("FolderMovedFirst",
			[](auto& M) { M.SetPosition(0); }, "30 00", R"({"position":0})"));
		Out.push_back(Row<FZizevaProjectsV1UpdateSceneRequest>("UpdateSceneResourceTypeAndBaseVersion",
			[](auto& M) { M.SetResourceType(1); M.BaseVersion = 7; }, "28 01 90 01 07",
			R"({"resourceType":"RESOURCE_TYPE_IMAGE","baseVersion":7})"));
		Out.push_back(Row<FZizevaProjectsV1CreateSceneRequest>("CreateSceneClientOpId",
			[](auto& M) { M.ClientOpId = TEXT("o"); }, "92 01 01 6F", nullptr));
		Out.push_back(Row<FZizevaDocumentsV1Document>("ScriptDocumentPosition",
			[](auto& M) { M.Position = -1; }, "38 FF FF FF FF FF FF FF FF FF 01", R"({"position":-1})"));

		// A plain message field is sent when it holds anything, whatever its flag says.
		Out.push_back(Row<FZizevaProjectsV1ListProjectsRequest>("ListProjectsPageWithoutFlag",
			[](auto& M) { M.Page.Page = 2; }, "0A 02 08 02", R"({"page":{"page":2}})",
			[](const auto& M) { EXPECT_TRUE(M.bHasPage); }));

		// Scalars, repeated and 64-bit values.
		Out.push_back(Row<FZizevaProjectsV1UpdatePresenceRequest>("PresenceAway",
			[](auto& M) { M.Away = true; }, "28 01", R"({"away":true})"));
		Out.push_back(Row<FZizevaProjectsV1UpdatePresenceRequest>("PresenceFrame",
			[](auto& M) { M.Frame = 120; }, "48 78", R"({"frame":"120"})"));
		Out.push_back(Row<FZizevaProjectsV1UpdatePresenceRequest>("PresenceSyncQueue",
			[](auto& M) { M.SyncQueue = {TEXT("m1"), TEXT("m2")}; }, "AA 01 02 6D 31 AA 01 02 6D 32", R"({"syncQueue":["m1","m2"]})"));
		Out.push_back(Row<FZizevaProjectsV1PresenceEntry>("PresenceEntryAwayAndFrame",
			[](auto& M) { M.Away = true; M.Frame = 120; }, "40 01 60 78", nullptr));
		Out.push_back(Row<FZizevaProjectsV1ListProjectsRequest>("ListProjectsWorkspaceIds",
			[](auto& M) { M.WorkspaceIds = {TEXT("a"), TEXT("b")}; }, "4A 01 61 4A 01 62", nullptr));
		Out.push_back(Row<FZizevaProjectsV1ListProjectsRequest>("ListProjectsSort",
			[](auto& M) { M.Sort = TEXT("-updated"); }, "12 08 2D 75 70 64 61 74 65 64", R"({"sort":"-updated"})"));
		Out.push_back(Row<FZizevaProjectsV1CreateProjectRequest>("CreatePersonalProject",
			[](auto& M) { M.Personal = true; }, "48 01", nullptr));
		Out.push_back(Row<FZizevaProjectsV1ListSharesResponse>("UnlimitedCollaborators",
			[](auto& M) { M.CollaboratorLimit = -1; }, "10 FF FF FF FF FF FF FF FF FF 01", R"({"collaboratorLimit":-1})"));
		Out.push_back(Row<FZizevaUsersV1ListNotificationsResponse>("TwoDefaultNotifications",
			[](auto& M) { M.Notifications.AddDefaulted(2); }, "0A 00 0A 00", R"({"notifications":[{},{}]})",
			[](const auto& M) { EXPECT_EQ(M.Notifications.Num(), 2); }));
		Out.push_back(Row<FZizevaUsersV1MarkNotificationsReadRequest>("OneEmptyNotificationId",
			[](auto& M) { M.Ids = {FString()}; }, "0A 00", R"({"ids":[""]})",
			[](const auto& M) { ASSERT_EQ(M.Ids.Num(), 1); EXPECT_TRUE(M.Ids[0].IsEmpty()); }));
		Out.push_back(Row<FZizevaCommonV1ErrorDetails>("StorageExceeded",
			[](auto& M) { M.Code = TEXT("STORAGE_EXCEEDED"); }, "0A 10 53 54 4F 52 41 47 45 5F 45 58 43 45 45 44 45 44",
			R"({"code":"STORAGE_EXCEEDED"})"));
		Out.push_back(Row<FZizevaCommonV1PageRequest>("DefaultPageRequest", [](auto&) {}, "", "{}"));
		Out.push_back(Row<FZizevaCommonV1PageRequest>("SecondPageOfFifty",
			[](auto& M) { M.Page = 2; M.PerPage = 50; }, "08 02 10 32", R"({"page":2,"perPage":50})"));
		Out.push_back(Row<FZizevaCommonV1PageInfo>("PageInfoTotalItems",
			[](auto& M) { M.TotalItems = 5; }, "20 05", R"({"totalItems":"5"})"));
		Out.push_back(Row<FZizevaAuthV1AuthTokens>("TokensExpiresIn",
			[](auto& M) { M.ExpiresIn = 60; }, "18 3C", R"({"expiresIn":"60"})"));
		Out.push_back(Row<FZizevaDocumentsV1StoryboardPanelSync>("PanelFrameAndDuration",
			[](auto& M) { M.Frame = 96000; M.Duration = 4.0; }, "10 80 EE 05 21 00 00 00 00 00 00 10 40",
			R"({"frame":"96000","duration":4})"));
		Out.push_back(Row<FZizevaProjectsV1ScriptBlock>("ScriptBlockEstimatedSeconds",
			[](auto& M) { M.EstimatedSeconds = 2.5; }, "31 00 00 00 00 00 00 04 40", R"({"estimatedSeconds":2.5})"));
		Out.push_back(Row<FZizevaProjectsV1UnrealObjectHit>("LargestStencil",
			[](auto& M) { M.Stencil = 4294967295LL; }, "38 FF FF FF FF 0F", R"({"stencil":4294967295})",
			[](const auto& M) { EXPECT_EQ(M.Stencil, 4294967295LL); }));
		// Writing sends the low 32 bits; reading gives the unsigned value back.
		Out.push_back(Row<FZizevaProjectsV1UnrealObjectHit>("NegativeStencilTravelsUnsigned",
			[](auto& M) { M.Stencil = -1; }, "38 FF FF FF FF 0F", nullptr,
			[](const auto& M) { EXPECT_EQ(M.Stencil, 4294967295LL); }));

		// Enums: by number in binary, by value name in JSON; a number the enum does not name passes through.
		Out.push_back(Row<FZizevaProjectsV1SetProjectModelRequest>("ModelKindAudio",
			[](auto& M) { M.SetKind(EZizevaProjectsV1ModelKind::MODELKINDAUDIO); }, "10 02", R"({"kind":"MODEL_KIND_AUDIO"})"));
		Out.push_back(Row<FZizevaProjectsV1CreateShareRequest>("ShareForViewing",
			[](auto& M) { M.SetAccessLevel(EZizevaProjectsV1AccessLevel::ACCESSLEVELVIEW); }, "18 01",
			R"({"accessLevel":"ACCESS_LEVEL_VIEW"})"));
		Out.push_back(Row<FZizevaDocumentsV1CreateLibraryDocumentRequest>("PersonalLibrary",
			[](auto& M) { M.Scope = 2; }, "08 02", R"({"scope":"LIBRARY_SCOPE_PERSONAL"})"));
		Out.push_back(Row<FZizevaDocumentsV1CreateLibraryDocumentRequest>("UnnamedLibraryScope",
			[](auto& M) { M.Scope = 7; }, "08 07", R"({"scope":7})",
			[](const auto& M) { EXPECT_EQ(M.Scope, 7); }));

		// Oneofs and maps.
		Out.push_back(Row<FZizevaProjectsV1ProjectEdit>("EditAddingADefaultScene",
			[](auto& M) { M.SetAddScene(FZizevaProjectsV1AddSceneOp()); }, "0A 00", R"({"addScene":{}})",
			[](const auto& M) { EXPECT_EQ(M.GetOpCase(), EZizevaProjectsV1ProjectEditOpCase::AddScene); }));
		Out.push_back(Row<FZizevaUnrealV1Marker>("MarkerBeautyPass",
			[](auto& M) { M.Passes.Add(TEXT("beauty"), TEXT("r1")); }, "42 0C 0A 06 62 65 61 75 74 79 12 02 72 31",
			R"({"passes":{"beauty":"r1"}})",
			[](const auto& M) { EXPECT_EQ(M.Passes.FindRef(TEXT("beauty")), FString(TEXT("r1"))); }));
		return Out;
	}

	class MessageVectors : public testing::TestWithParam<FVectorRow>
	{
	};

	TEST_P(MessageVectors, EncodesAndDecodesAsPinned)
	{
		GetParam().Check();
	}

	INSTANTIATE_TEST_SUITE_P(Protocol, MessageVectors, testing::ValuesIn(Rows()),
		[](const testing::TestParamInfo<FVectorRow>& Info) { return Info.param.Name; });

	// Texts that the service may send in another form than the one the codec writes.
	TEST(MessageJsonInput, AcceptsNumbersForInt64AndProtoNamesForFields)
	{
		EXPECT_EQ(DecodeJson<FZizevaAuthV1AuthTokens>(R"({"expiresIn":60})").ExpiresIn, 60);
		EXPECT_EQ(DecodeJson<FZizevaAuthV1AuthTokens>(R"({"expires_in":"60"})").ExpiresIn, 60);
		EXPECT_EQ(DecodeJson<FZizevaCommonV1PageRequest>(R"({"per_page":50})").PerPage, 50);
		EXPECT_EQ(DecodeJson<FZizevaUsersV1TutorialProgress>(R"({"tour_id":"t"})").TourId, FString(TEXT("t")));
		EXPECT_EQ(DecodeJson<FZizevaDocumentsV1CreateLibraryDocumentRequest>(R"({"scope":3})").Scope, 3);

		const FZizevaProjectsV1GetProjectResponse Project = DecodeJson<FZizevaProjectsV1GetProjectResponse>(R"({"project":{"id":"x"}})");
		EXPECT_TRUE(Project.bHasProject);
		EXPECT_EQ(Project.Project.Id, FString(TEXT("x")));

		const FZizevaProjectsV1GetMyAccessResponse Access =
			DecodeJson<FZizevaProjectsV1GetMyAccessResponse>(R"({"isOwner":true,"accessLevel":"owner","canEdit":true})");
		EXPECT_TRUE(Access.IsOwner);
		EXPECT_TRUE(Access.CanEdit);
		EXPECT_EQ(Access.AccessLevel, FString(TEXT("owner")));
	}

	TEST(MessageJsonInput, RejectsWhatTheMessageCannotHold)
	{
		struct FCase
		{
			const char* Json;
			const char* Why;
		};
		const FCase Cases[] = {
			{"", "empty text"},
			{"not json", "no JSON"},
			{R"({"unknownMember":1})", "a member the message does not have"},
			{R"({"expiresIn":"soon"})", "a value of the wrong type"},
			{R"({"expiresIn":60)", "truncated"},
		};
		for (const FCase& Case : Cases)
		{
			FZizevaAuthV1AuthTokens Tokens;
			Tokens.AccessToken = TEXT("left over");
			EXPECT_FALSE(FZizevaAuthV1AuthTokens::FromJson(UTF8_TO_TCHAR(Case.Json), Tokens)) << Case.Why;
			EXPECT_TRUE(Tokens.AccessToken.IsEmpty()) << Case.Why << ": a failed decode leaves the message reset";
		}

		FZizevaDocumentsV1CreateLibraryDocumentRequest Request;
		EXPECT_FALSE(FZizevaDocumentsV1CreateLibraryDocumentRequest::FromJson(TEXT(R"({"scope":"LIBRARY_SCOPE_GLOBAL"})"), Request))
			<< "a value name the enum does not have";
		FZizevaGoogleProtobufDuration Duration;
		EXPECT_FALSE(FZizevaGoogleProtobufDuration::FromJson(TEXT("{}"), Duration)) << "a Duration's JSON form is a string";
	}

	TEST(MessageBinaryInput, SkipsUnknownFieldsAndRejectsBrokenInput)
	{
		// Field 20 is no field of Project; it is skipped. Field 3 (name) follows it.
		const FZizevaProjectsV1Project Project = DecodeHex<FZizevaProjectsV1Project>("A0 01 07 1A 01 6E");
		EXPECT_EQ(Project.Name, FString(TEXT("n")));

		struct FCase
		{
			const char* Hex;
			const char* Why;
		};
		const FCase Cases[] = {
			{"0A", "a length-delimited field without its length"},
			{"0A 05 61", "a length beyond the end"},
			{"1A 01 6E 08", "a varint field without its value"},
			{"FF FF FF FF FF FF FF FF FF FF 01", "a tag longer than a varint"},
		};
		for (const FCase& Case : Cases)
		{
			FZizevaProjectsV1Project Filled;
			Filled.Name = TEXT("old");
			Filled.SetCreatedAt(FZizevaGoogleProtobufTimestamp());
			EXPECT_FALSE(FZizevaProjectsV1Project::FromProtoBytes(FromHex(Case.Hex), Filled)) << Case.Why;
			EXPECT_TRUE(Filled.Name.IsEmpty()) << Case.Why;
			EXPECT_FALSE(Filled.bHasCreatedAt) << Case.Why;
		}
	}
}
