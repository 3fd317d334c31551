// Expected figures of the protocol schema: the files the plugin embeds, their messages, enums and
// services. The tests in SchemaTests.cpp compare the built descriptor sets against these tables.

#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace ZizevaSchemaFigures
{
	// One embedded file, in registration order. Imports name the rows (1-based) of the files the file
	// imports, in the order the file lists them. Messages are the top-level messages in declaration order.
	struct FFile
	{
		const char* Name;
		const char* Package;
		int32_t MapEntries;
		int32_t Enums;
		std::vector<int32_t> Imports;
		const char* Messages;
	};

	inline const std::vector<FFile> Files = {
	{"google/protobuf/duration.proto", "google.protobuf", 0, 0, {},
		"Duration"},
	{"google/protobuf/field_mask.proto", "google.protobuf", 0, 0, {},
		"FieldMask"},
	{"google/protobuf/timestamp.proto", "google.protobuf", 0, 0, {},
		"Timestamp"},
	{"zizeva/common/v1/pagination.proto", "zizeva.common.v1", 0, 0, {},
		"PageRequest PageInfo"},
	{"google/protobuf/struct.proto", "google.protobuf", 1, 1, {},
		"Struct Value ListValue"},
	{"zizeva/users/v1/users.proto", "zizeva.users.v1", 3, 2, {5, 3},
		"PlanLimits Plan User GetMeRequest GetMeResponse Impersonation UpdateMeRequest UpdateMeResponse "
		"ChangePasswordRequest ChangePasswordResponse RequestEmailChangeRequest RequestEmailChangeResponse "
		"CancelEmailChangeRequest CancelEmailChangeResponse RequestAccountDeletionRequest "
		"RequestAccountDeletionResponse AcceptTermsRequest AcceptTermsResponse SetMarketingConsentRequest "
		"SetMarketingConsentResponse PackCredits PlanFeatures UsagePlan ModelLimit UsageOrganization "
		"AgentBudget StorageBreakdown GetUsageRequest GetUsageResponse CreditTransaction "
		"GetCreditHistoryRequest GetCreditHistoryResponse GetCreditTransactionRequest "
		"GetCreditTransactionResponse CreditExplanation CreditPriceMath CreditAgentMath CreditJobContext "
		"UsageSeriesDay GetFeatureFlagsRequest GetFeatureFlagsResponse GetUsageSeriesRequest "
		"GetUsageSeriesResponse CheckEmailRequest CheckEmailResponse CheckUsernameRequest "
		"CheckUsernameResponse TutorialProgress GetTutorialProgressRequest GetTutorialProgressResponse "
		"UpdateTourProgressRequest UpdateTourProgressResponse CompleteTourRequest CompleteTourResponse "
		"ResetTourRequest ResetTourResponse Notification ListNotificationsRequest ListNotificationsResponse "
		"MarkNotificationsReadRequest MarkNotificationsReadResponse GetUnreadNotificationCountRequest "
		"GetUnreadNotificationCountResponse"},
	{"zizeva/projects/v1/scenes.proto", "zizeva.projects.v1", 3, 1, {5, 3},
		"ResourceRef Scene SceneKeyframe SceneKeyframeStrip SceneLayer SceneRecaptureOffer SceneBinding "
		"CameraHint CreateSceneRequest CreateSceneResponse UpdateSceneRequest UpdateSceneResponse "
		"DeleteSceneRequest DeleteSceneResponse BulkDeleteScenesRequest BulkDeleteScenesResponse "
		"ReorderSceneRequest ReorderSceneResponse DuplicateSceneRequest DuplicateSceneResponse "
		"AddSceneKeyframeRequest AddSceneKeyframeResponse MoveSceneKeyframeRequest MoveSceneKeyframeResponse "
		"RemoveSceneKeyframeRequest RemoveSceneKeyframeResponse SetSceneKeyframeCoverRequest "
		"SetSceneKeyframeCoverResponse DetectSceneKeyframesRequest DetectSceneKeyframesResponse "
		"EnsureSceneKeyframeStripRequest EnsureSceneKeyframeStripResponse EnsureSceneClayRequest "
		"EnsureSceneClayResponse"},
	{"zizeva/documents/v1/documents.proto", "zizeva.documents.v1", 0, 1, {5, 3},
		"BlockMeta SheetView SheetMeta SheetSummary DocumentPart Block Image ImageVersion Summary Document "
		"DocumentSummary UserRef Revision EditOp Suggestion ListDocumentsRequest ListDocumentsResponse "
		"GetDocumentRequest GetDocumentResponse EnsureScriptDocumentRequest EnsureScriptDocumentResponse "
		"CreateDocumentRequest CreateDocumentResponse UpdateDocumentRequest UpdateDocumentResponse "
		"UpdateDocumentMetadataRequest UpdateDocumentMetadataResponse CollabTokenRequest CollabTokenResponse "
		"DeleteDocumentRequest DeleteDocumentResponse MoveDocumentRequest MoveDocumentResponse "
		"ListDocumentRevisionsRequest ListDocumentRevisionsResponse RestoreDocumentRevisionRequest "
		"RestoreDocumentRevisionResponse ListDocumentSuggestionsRequest ListDocumentSuggestionsResponse "
		"AcceptDocumentSuggestionRequest AcceptDocumentSuggestionResponse RejectDocumentSuggestionRequest "
		"RejectDocumentSuggestionResponse DocumentCheckpoint CreateCheckpointRequest CreateCheckpointResponse "
		"ListCheckpointsRequest ListCheckpointsResponse GetCheckpointRequest GetCheckpointResponse "
		"RestoreCheckpointRequest RestoreCheckpointResponse RefreshStoryboardRequest "
		"RefreshStoryboardResponse StoryboardPanelSync SyncStoryboardPanelsRequest "
		"SyncStoryboardPanelsResponse HostImage PlaceHostImagesRequest PlaceHostImagesResponse "
		"ExportDocumentRequest ExportDocumentResponse PreviewStoryboardLayoutRequest "
		"PreviewStoryboardLayoutResponse StoryboardPreviewPage StoryboardPreviewBox BreakdownSource "
		"SetBreakdownSourceRequest SetBreakdownSourceResponse BreakdownImageRequest BreakdownImageResponse "
		"GenerateAssetReferencesRequest AssetReferenceJob AssetReferenceFailure "
		"GenerateAssetReferencesResponse PromoteBreakdownAssetsRequest PromotedAsset "
		"PromoteBreakdownAssetsResponse GeneratePanelImageRequest GeneratePanelImageResponse "
		"CreateLibraryDocumentRequest CreateLibraryDocumentResponse MoveDocumentToLibraryRequest "
		"MoveDocumentToLibraryResponse AttachDocumentRequest AttachDocumentResponse "
		"CopyDocumentToProjectRequest CopyDocumentToProjectResponse DetachDocumentRequest "
		"DetachDocumentResponse ListLibraryDocumentsRequest ListLibraryDocumentsResponse LibraryFolder "
		"ListLibraryFoldersRequest ListLibraryFoldersResponse CreateLibraryFolderRequest "
		"CreateLibraryFolderResponse UpdateLibraryFolderRequest UpdateLibraryFolderResponse "
		"DeleteLibraryFolderRequest DeleteLibraryFolderResponse MoveDocumentToFolderRequest "
		"MoveDocumentToFolderResponse DocumentComment ListDocumentCommentsRequest "
		"ListDocumentCommentsResponse ListCommentMentionCandidatesRequest "
		"ListCommentMentionCandidatesResponse CreateDocumentCommentRequest CreateDocumentCommentResponse "
		"UpdateDocumentCommentRequest UpdateDocumentCommentResponse DeleteDocumentCommentRequest "
		"DeleteDocumentCommentResponse ResolveDocumentCommentRequest ResolveDocumentCommentResponse "
		"GetLibraryDocumentRequest GetLibraryDocumentResponse DeleteLibraryDocumentRequest "
		"DeleteLibraryDocumentResponse SetDocumentVisibilityRequest SetDocumentVisibilityResponse "
		"ShareDocumentRequest ShareDocumentResponse UnshareDocumentRequest UnshareDocumentResponse "
		"ListDocumentSharesRequest ListDocumentSharesResponse DocumentShare "
		"UpdateLibraryDocumentMetadataRequest UpdateLibraryDocumentMetadataResponse "
		"GetDocumentSheetImageRequest GetDocumentSheetImageResponse"},
	{"zizeva/auth/v1/api_keys.proto", "zizeva.auth.v1", 0, 0, {3},
		"ApiKey ListApiKeysRequest ListApiKeysResponse CreateApiKeyRequest CreateApiKeyResponse "
		"RevokeApiKeyRequest RevokeApiKeyResponse"},
	{"zizeva/auth/v1/auth.proto", "zizeva.auth.v1", 0, 0, {3, 6},
		"AuthTokens RegisterRequest RegisterResponse ConfirmEmailRequest ConfirmEmailResponse "
		"ConfirmEmailChangeRequest ConfirmEmailChangeResponse ResendConfirmationRequest "
		"ResendConfirmationResponse RequestPasswordResetRequest RequestPasswordResetResponse "
		"ResetPasswordRequest ResetPasswordResponse LoginRequest LoginResponse LogoutRequest "
		"StopImpersonationRequest StopImpersonationResponse LogoutResponse RefreshRequest RefreshResponse "
		"ExchangeTokenRequest ExchangeTokenResponse ExchangeApiKeyRequest ExchangeApiKeyResponse "
		"RealtimeTokenRequest RealtimeTokenResponse"},
	{"zizeva/billing/v1/billing.proto", "zizeva.billing.v1", 0, 1, {3},
		"CreateCheckoutRequest CreateCheckoutResponse ChangePlanRequest ChangePlanResponse "
		"PreviewPlanChangeRequest PreviewPlanChangeResponse CancelPendingChangeRequest "
		"CancelPendingChangeResponse ResumeSubscriptionRequest ResumeSubscriptionResponse CreatePortalRequest "
		"CreatePortalResponse GetSubscriptionRequest Subscription GetSubscriptionResponse "
		"GetPurchaseHistoryRequest Purchase GetPurchaseHistoryResponse CreatePackCheckoutRequest "
		"CreatePackCheckoutResponse SyncCheckoutSessionRequest SyncCheckoutSessionResponse"},
	{"zizeva/common/v1/errors.proto", "zizeva.common.v1", 1, 0, {},
		"ErrorDetails"},
	{"zizeva/hosts/v1/commands.proto", "zizeva.hosts.v1", 0, 0, {5},
		"HostCommand SendCommandRequest SendCommandResponse CommandResult ReportCommandResultRequest "
		"ReportCommandResultResponse GetCommandResultRequest GetCommandResultResponse NavigateBrowserRequest "
		"NavigateBrowserResponse HostSession UpdateHostSessionRequest UpdateHostSessionResponse "
		"ClearHostSessionRequest ClearHostSessionResponse ListHostSessionsRequest ListHostSessionsResponse"},
	{"zizeva/projects/v1/context_bits.proto", "zizeva.projects.v1", 0, 0, {3},
		"ContextBitBlock ContextBitImage ContextBitImageVersion ContextBit ContextBitSummary "
		"ListContextBitsRequest ListContextBitsResponse GetContextBitRequest GetContextBitResponse "
		"CreateContextBitRequest CreateContextBitResponse UpdateContextBitRequest UpdateContextBitResponse "
		"DeleteContextBitRequest DeleteContextBitResponse ReorderContextBitsRequest "
		"ReorderContextBitsResponse EnsureInstructionsBitRequest EnsureInstructionsBitResponse "
		"ContextBitRevision ContextBitSuggestion ListContextBitRevisionsRequest "
		"ListContextBitRevisionsResponse RestoreContextBitRevisionRequest RestoreContextBitRevisionResponse "
		"ListContextBitSuggestionsRequest ListContextBitSuggestionsResponse AcceptContextBitSuggestionRequest "
		"AcceptContextBitSuggestionResponse RejectContextBitSuggestionRequest "
		"RejectContextBitSuggestionResponse UnrealLink GetUnrealLinksRequest GetUnrealLinksResponse "
		"SetUnrealLinksRequest SetUnrealLinksResponse FindUnrealObjectsRequest UnrealObjectHit "
		"FindUnrealObjectsResponse"},
	{"zizeva/projects/v1/edit.proto", "zizeva.projects.v1", 2, 2, {7},
		"AddSceneOp RemoveSceneOp UpdateSceneOp ReorderScenesOp DuplicateSceneOp SelectSceneOp SelectModelOp "
		"UpdateBackgroundMusicOp ResourceHistoryOp ProjectEdit EditDelta GetEditSessionRequest "
		"GetEditSessionResponse ApplyEditRequest ApplyEditResponse UndoRequest UndoResponse RedoRequest "
		"RedoResponse"},
	{"zizeva/projects/v1/presence.proto", "zizeva.projects.v1", 0, 0, {},
		"PresenceEntry UpdatePresenceRequest UpdatePresenceResponse ClearPresenceRequest "
		"ClearPresenceResponse GetPresenceRequest GetPresenceResponse"},
	{"zizeva/projects/v1/projects.proto", "zizeva.projects.v1", 0, 2, {3, 4, 7},
		"Project ProjectSequence ExternalLink RenderSettings ShareInfo ProjectActor ProjectListItem "
		"ListProjectsRequest ListProjectsResponse ListProjectsGroupedRequest ProjectGroup "
		"ListProjectsGroupedResponse GetProjectRequest GetProjectResponse CreateProjectRequest "
		"CreateProjectResponse UpdateProjectRequest UpdateProjectResponse DeleteProjectRequest "
		"DeleteProjectResponse CloneProjectRequest CloneProjectResponse MoveToWorkspaceRequest "
		"MoveToWorkspaceResponse MoveToOrganizationRequest MoveToOrganizationResponse SetProjectModelRequest "
		"SetProjectModelResponse Share ListSharesRequest ListSharesResponse CreateShareRequest "
		"CreateShareResponse UpdateShareRequest UpdateShareResponse RemoveShareRequest RemoveShareResponse "
		"TakeBackControlRequest TakeBackControlResponse GetMyAccessRequest GetMyAccessResponse"},
	{"zizeva/projects/v1/script.proto", "zizeva.projects.v1", 0, 0, {3},
		"ScriptBlock ScriptSummary Script ScriptEditOp ScriptSuggestion ScriptRevision GetScriptRequest "
		"GetScriptResponse SaveScriptRequest SaveScriptResponse ListScriptRevisionsRequest "
		"ListScriptRevisionsResponse RestoreScriptRevisionRequest RestoreScriptRevisionResponse "
		"ListScriptSuggestionsRequest ListScriptSuggestionsResponse AcceptScriptSuggestionRequest "
		"AcceptScriptSuggestionResponse RejectScriptSuggestionRequest RejectScriptSuggestionResponse"},
	{"zizeva/resources/v1/resources.proto", "zizeva.resources.v1", 1, 4, {5, 3, 12, 7},
		"CreateUploadRequest CreateUploadResponse FinalizeUploadRequest FinalizeUploadResponse "
		"CreateUploadsRequest CreateUploadsResponse FinalizeUploadsRequest FinalizeUploadsResponse "
		"FinalizeUploadResult UploadItemError GetResourceRequest GetResourceResponse DeleteResourceRequest "
		"DeleteResourceResponse HistoryCreatedBy ResourceHistoryItem ResourceHistoryList RevertResourceResult "
		"PurgeResourceHistoryResult GetSceneResourceHistoryRequest GetSceneResourceHistoryResponse "
		"RevertSceneResourceRequest RevertSceneResourceResponse PurgeSceneResourceHistoryRequest "
		"PurgeSceneResourceHistoryResponse GetProjectResourceHistoryRequest GetProjectResourceHistoryResponse "
		"RevertProjectResourceRequest RevertProjectResourceResponse PurgeProjectResourceHistoryRequest "
		"PurgeProjectResourceHistoryResponse GalleryItem ListProjectMediaRequest ListProjectMediaResponse"},
	{"zizeva/unreal/v1/sync.proto", "zizeva.unreal.v1", 3, 0, {5, 3, 17, 7},
		"Marker MarkerKey LinkProjectRequest LinkProjectResponse UnlinkProjectRequest UnlinkProjectResponse "
		"SyncMarkersRequest MarkerResult SyncMarkersResponse UnbindMarkerRequest UnbindMarkerResponse "
		"GetLinkStateRequest GetLinkStateResponse SequenceLeaseRequest SequenceLease ClaimSequenceRequest "
		"ClaimSequenceResponse RequestSequenceRequest RequestSequenceResponse AnswerSequenceRequest "
		"AnswerSequenceResponse ReleaseSequenceRequest ReleaseSequenceResponse ListSequenceLeasesRequest "
		"ListSequenceLeasesResponse"},
	};

	// One service. Methods in declaration order; ":N" marks idempotency level NO_SIDE_EFFECTS and ":I"
	// IDEMPOTENT. Every method takes <Method>Request and answers <Method>Response of the service's package.
	struct FService
	{
		const char* FullName;
		const char* File;
		int32_t NoSideEffects;
		const char* Methods;
	};

	inline const std::vector<FService> Services = {
	{"zizeva.users.v1.UsersService", "zizeva/users/v1/users.proto", 11,
		"GetMe:N UpdateMe ChangePassword RequestEmailChange CancelEmailChange RequestAccountDeletion "
		"AcceptTerms SetMarketingConsent GetUsage:N GetCreditHistory:N GetCreditTransaction:N "
		"GetUsageSeries:N GetFeatureFlags:N CheckEmail:N CheckUsername:N GetTutorialProgress:N "
		"UpdateTourProgress CompleteTour ResetTour ListNotifications:N MarkNotificationsRead "
		"GetUnreadNotificationCount:N"},
	{"zizeva.projects.v1.ScenesService", "zizeva/projects/v1/scenes.proto", 0,
		"CreateScene UpdateScene DeleteScene BulkDeleteScenes ReorderScene DuplicateScene AddSceneKeyframe "
		"MoveSceneKeyframe RemoveSceneKeyframe SetSceneKeyframeCover DetectSceneKeyframes "
		"EnsureSceneKeyframeStrip EnsureSceneClay"},
	{"zizeva.documents.v1.DocumentsService", "zizeva/documents/v1/documents.proto", 13,
		"ListDocuments:N GetDocument:N EnsureScriptDocument:I CreateDocument UpdateDocument "
		"UpdateDocumentMetadata DeleteDocument MoveDocument ListDocumentRevisions:N RestoreDocumentRevision "
		"CreateCheckpoint ListCheckpoints:N GetCheckpoint:N RestoreCheckpoint ListDocumentSuggestions:N "
		"AcceptDocumentSuggestion RejectDocumentSuggestion CollabToken RefreshStoryboard SyncStoryboardPanels "
		"PlaceHostImages ExportDocument PreviewStoryboardLayout:N SetBreakdownSource BreakdownImage "
		"GenerateAssetReferences PromoteBreakdownAssets GeneratePanelImage CreateLibraryDocument "
		"MoveDocumentToLibrary AttachDocument DetachDocument CopyDocumentToProject ListLibraryDocuments:N "
		"GetLibraryDocument:N DeleteLibraryDocument SetDocumentVisibility ShareDocument UnshareDocument "
		"ListDocumentShares:N UpdateLibraryDocumentMetadata ListLibraryFolders:N CreateLibraryFolder "
		"UpdateLibraryFolder DeleteLibraryFolder MoveDocumentToFolder ListDocumentComments:N "
		"ListCommentMentionCandidates:N CreateDocumentComment UpdateDocumentComment DeleteDocumentComment "
		"ResolveDocumentComment GetDocumentSheetImage"},
	{"zizeva.auth.v1.ApiKeysService", "zizeva/auth/v1/api_keys.proto", 0,
		"ListApiKeys CreateApiKey RevokeApiKey"},
	{"zizeva.auth.v1.AuthService", "zizeva/auth/v1/auth.proto", 0,
		"Register ConfirmEmail ResendConfirmation ConfirmEmailChange RequestPasswordReset ResetPassword Login "
		"Logout Refresh ExchangeToken ExchangeApiKey RealtimeToken StopImpersonation"},
	{"zizeva.billing.v1.BillingService", "zizeva/billing/v1/billing.proto", 0,
		"CreateCheckout ChangePlan PreviewPlanChange CancelPendingChange ResumeSubscription CreatePortal "
		"GetSubscription GetPurchaseHistory CreatePackCheckout SyncCheckoutSession"},
	{"zizeva.hosts.v1.HostCommandService", "zizeva/hosts/v1/commands.proto", 2,
		"SendCommand ReportCommandResult GetCommandResult:N NavigateBrowser UpdateHostSession "
		"ClearHostSession ListHostSessions:N"},
	{"zizeva.projects.v1.ContextBitsService", "zizeva/projects/v1/context_bits.proto", 6,
		"ListContextBits:N GetContextBit:N CreateContextBit UpdateContextBit DeleteContextBit "
		"ReorderContextBits EnsureInstructionsBit:I ListContextBitRevisions:N RestoreContextBitRevision "
		"ListContextBitSuggestions:N AcceptContextBitSuggestion RejectContextBitSuggestion GetUnrealLinks:N "
		"FindUnrealObjects:N SetUnrealLinks"},
	{"zizeva.projects.v1.EditSessionService", "zizeva/projects/v1/edit.proto", 1,
		"GetEditSession:N ApplyEdit Undo Redo"},
	{"zizeva.projects.v1.PresenceService", "zizeva/projects/v1/presence.proto", 1,
		"UpdatePresence ClearPresence GetPresence:N"},
	{"zizeva.projects.v1.ProjectsService", "zizeva/projects/v1/projects.proto", 3,
		"ListProjects:N ListProjectsGrouped:N GetProject:N CreateProject UpdateProject DeleteProject "
		"CloneProject MoveToWorkspace MoveToOrganization SetProjectModel"},
	{"zizeva.projects.v1.SharesService", "zizeva/projects/v1/projects.proto", 2,
		"ListShares:N CreateShare UpdateShare RemoveShare TakeBackControl GetMyAccess:N"},
	{"zizeva.projects.v1.ScriptService", "zizeva/projects/v1/script.proto", 3,
		"GetScript:N SaveScript ListScriptRevisions:N RestoreScriptRevision ListScriptSuggestions:N "
		"AcceptScriptSuggestion RejectScriptSuggestion"},
	{"zizeva.resources.v1.ResourcesService", "zizeva/resources/v1/resources.proto", 4,
		"CreateUpload FinalizeUpload CreateUploads FinalizeUploads GetResource:N DeleteResource "
		"ListProjectMedia:N GetSceneResourceHistory:N RevertSceneResource PurgeSceneResourceHistory "
		"GetProjectResourceHistory:N RevertProjectResource PurgeProjectResourceHistory"},
	{"zizeva.unreal.v1.SequencerSyncService", "zizeva/unreal/v1/sync.proto", 1,
		"LinkProject UnlinkProject SyncMarkers UnbindMarker GetLinkState ClaimSequence RequestSequence "
		"AnswerSequence ReleaseSequence ListSequenceLeases:N"},
	};

	// Enums: value names with their underscores removed, numbered 0, 1, 2, ... in this order.
	struct FEnum
	{
		const char* FullName;
		const char* File;
		const char* Values;
	};

	inline const std::vector<FEnum> Enums = {
		{"google.protobuf.NullValue", "google/protobuf/struct.proto", "NULLVALUE"},
		{"zizeva.users.v1.MarketingConsentSource", "zizeva/users/v1/users.proto",
			"MARKETINGCONSENTSOURCEUNSPECIFIED MARKETINGCONSENTSOURCESETTINGS MARKETINGCONSENTSOURCEBANNER"},
		{"zizeva.users.v1.NotificationKind", "zizeva/users/v1/users.proto",
			"NOTIFICATIONKINDUNSPECIFIED NOTIFICATIONKINDCOMMENTMENTION NOTIFICATIONKINDCOMMENTREPLY "
			"NOTIFICATIONKINDCOMMENTRESOLVED"},
		{"zizeva.projects.v1.ResourceType", "zizeva/projects/v1/scenes.proto",
			"RESOURCETYPEUNSPECIFIED RESOURCETYPEIMAGE RESOURCETYPEVIDEO RESOURCETYPEAUDIO"},
		{"zizeva.documents.v1.LibraryScope", "zizeva/documents/v1/documents.proto",
			"LIBRARYSCOPEUNSPECIFIED LIBRARYSCOPEORG LIBRARYSCOPEPERSONAL LIBRARYSCOPEPROJECT"},
		{"zizeva.billing.v1.PlanChangeDirection", "zizeva/billing/v1/billing.proto",
			"PLANCHANGEDIRECTIONUNSPECIFIED PLANCHANGEDIRECTIONUPGRADE PLANCHANGEDIRECTIONDOWNGRADE "
			"PLANCHANGEDIRECTIONNONE PLANCHANGEDIRECTIONCHECKOUT"},
		{"zizeva.projects.v1.SceneEditKind", "zizeva/projects/v1/edit.proto",
			"SCENEEDITKINDUNSPECIFIED SCENEEDITKINDGENERIC SCENEEDITKINDDESCRIPTION SCENEEDITKINDCAPTION "
			"SCENEEDITKINDRESOURCE SCENEEDITKINDDURATION SCENEEDITKINDGENERATEPROMPT SCENEEDITKINDREFINEPROMPT "
			"SCENEEDITKINDANIMATEPROMPT"},
		{"zizeva.projects.v1.ResourceAction", "zizeva/projects/v1/edit.proto",
			"RESOURCEACTIONUNSPECIFIED RESOURCEACTIONGENERATE RESOURCEACTIONREFINE RESOURCEACTIONANIMATE "
			"RESOURCEACTIONREVERT"},
		{"zizeva.projects.v1.AccessLevel", "zizeva/projects/v1/projects.proto",
			"ACCESSLEVELUNSPECIFIED ACCESSLEVELVIEW ACCESSLEVELEDIT"},
		{"zizeva.projects.v1.ModelKind", "zizeva/projects/v1/projects.proto",
			"MODELKINDUNSPECIFIED MODELKINDIMAGE MODELKINDAUDIO MODELKINDVIDEO"},
		{"zizeva.resources.v1.UploadPurpose", "zizeva/resources/v1/resources.proto",
			"UPLOADPURPOSEUNSPECIFIED UPLOADPURPOSERESOURCE UPLOADPURPOSEPROJECTMUSIC UPLOADPURPOSEEXPORT "
			"UPLOADPURPOSEMARKUP UPLOADPURPOSECOMMENT UPLOADPURPOSEANNOTATION"},
		{"zizeva.resources.v1.HistoryResourceType", "zizeva/resources/v1/resources.proto",
			"HISTORYRESOURCETYPEUNSPECIFIED HISTORYRESOURCETYPEVISUAL HISTORYRESOURCETYPEVOICEOVER "
			"HISTORYRESOURCETYPEMUSIC"},
		{"zizeva.resources.v1.MediaKind", "zizeva/resources/v1/resources.proto",
			"MEDIAKINDUNSPECIFIED MEDIAKINDIMAGE MEDIAKINDCLIP"},
		{"zizeva.resources.v1.MediaSource", "zizeva/resources/v1/resources.proto",
			"MEDIASOURCEUNSPECIFIED MEDIASOURCESCENE MEDIASOURCECHAT MEDIASOURCEUPLOAD"},
	};

	// Fields of the 497 messages by kind. A proto3 optional field, a member of a real oneof and a map or
	// repeated field count only under their own rows.
	struct FFieldKind
	{
		const char* Kind;
		int32_t Fields;
	};

	inline const std::vector<FFieldKind> FieldKinds = {
		{"string", 980},
		{"bytes", 4},
		{"bool", 142},
		{"int32", 168},
		{"int64", 51},
		{"uint32", 1},
		{"float", 25},
		{"double", 20},
		{"enum", 24},
		{"message", 142},
		{"google.protobuf.Timestamp", 83},
		{"google.protobuf.Struct", 16},
		{"repeated string", 32},
		{"repeated message", 96},
		{"repeated float", 1},
		{"repeated double", 1},
		{"repeated google.protobuf.Value", 1},
		{"map<string, string>", 9},
		{"map<string, bool>", 2},
		{"map<string, int32>", 1},
		{"map<string, message>", 1},
		{"map<string, google.protobuf.Value>", 1},
		{"optional string", 91},
		{"optional bool", 24},
		{"optional float", 22},
		{"optional int32", 10},
		{"optional double", 6},
		{"optional enum", 5},
		{"optional message", 4},
		{"oneof member of message type", 11},
		{"google.protobuf.Value oneof member", 6},
	};

	// Real oneofs (the synthetic ones of proto3 optional fields aside) and their members in field order.
	struct FOneof
	{
		const char* FullName;
		const char* Members;
	};

	inline const std::vector<FOneof> Oneofs = {
		{"google.protobuf.Value.kind", "null_value number_value string_value bool_value struct_value list_value"},
		{"zizeva.projects.v1.ProjectEdit.op",
			"add_scene remove_scene update_scene reorder_scenes duplicate_scene select_scene select_model "
			"update_background_music resource_history"},
		{"zizeva.resources.v1.FinalizeUploadResult.result", "resource error"},
	};

	inline const std::vector<const char*> EmptyMessages = {
		"zizeva.auth.v1.LogoutRequest",
		"zizeva.auth.v1.RealtimeTokenRequest",
		"zizeva.auth.v1.RevokeApiKeyResponse",
		"zizeva.auth.v1.StopImpersonationRequest",
		"zizeva.billing.v1.CancelPendingChangeRequest",
		"zizeva.billing.v1.GetPurchaseHistoryRequest",
		"zizeva.billing.v1.GetSubscriptionRequest",
		"zizeva.billing.v1.ResumeSubscriptionRequest",
		"zizeva.documents.v1.DeleteDocumentCommentResponse",
		"zizeva.documents.v1.DeleteLibraryFolderResponse",
		"zizeva.hosts.v1.ClearHostSessionResponse",
		"zizeva.hosts.v1.ReportCommandResultResponse",
		"zizeva.projects.v1.ClearPresenceResponse",
		"zizeva.projects.v1.DeleteContextBitResponse",
		"zizeva.projects.v1.DeleteProjectResponse",
		"zizeva.projects.v1.RemoveSceneKeyframeResponse",
		"zizeva.projects.v1.RemoveShareResponse",
		"zizeva.projects.v1.SetSceneKeyframeCoverResponse",
		"zizeva.projects.v1.UpdatePresenceResponse",
		"zizeva.unreal.v1.ReleaseSequenceResponse",
		"zizeva.unreal.v1.UnlinkProjectResponse",
		"zizeva.users.v1.CancelEmailChangeRequest",
		"zizeva.users.v1.GetFeatureFlagsRequest",
		"zizeva.users.v1.GetMeRequest",
		"zizeva.users.v1.GetTutorialProgressRequest",
		"zizeva.users.v1.GetUnreadNotificationCountRequest",
		"zizeva.users.v1.GetUsageRequest",
		"zizeva.users.v1.ResetTourResponse",
	};

	inline const std::vector<const char*> DeprecatedFields = {
		"zizeva.users.v1.UsageOrganization.member_spending_cap",
		"zizeva.users.v1.GetUsageResponse.default_models",
		"zizeva.users.v1.GetUsageResponse.model_limits",
		"zizeva.projects.v1.Scene.resource_s3_key",
		"zizeva.projects.v1.Scene.voiceover_resource_s3_key",
		"zizeva.documents.v1.Document.parent_id",
		"zizeva.documents.v1.Document.depth",
		"zizeva.documents.v1.DocumentSummary.parent_id",
		"zizeva.documents.v1.DocumentSummary.depth",
		"zizeva.documents.v1.CreateDocumentRequest.parent_id",
		"zizeva.documents.v1.MoveDocumentRequest.parent_id",
	};

	inline const std::vector<const char*> DeprecatedMessages = {
		"zizeva.projects.v1.TakeBackControlRequest",
		"zizeva.projects.v1.TakeBackControlResponse",
	};

	// Totals over the embedded files.
	constexpr int32_t TotalMessages = 497;
	constexpr int32_t TotalMapEntries = 14;
	constexpr int32_t TotalEnums = 14;
	constexpr int32_t TotalServices = 15;
	constexpr int32_t TotalMethods = 189;
	constexpr int32_t TotalNoSideEffects = 47;
	constexpr int32_t TotalFields = 1980;
	constexpr int32_t SingularMessageFields = 241; // the plugin's messages, Timestamps and Structs
	constexpr int32_t Proto3OptionalFields = 162;

	// The Centrifuge client protocol file.
	constexpr const char* CentrifugeFile = "client.proto";
	constexpr const char* CentrifugePackage = "centrifugal.centrifuge.protocol";
	constexpr int32_t CentrifugeMessages = 42;
	constexpr int32_t CentrifugeMapEntries = 6;
	constexpr int32_t CentrifugeMessagesWithMaps = 5;
} // namespace ZizevaSchemaFigures
