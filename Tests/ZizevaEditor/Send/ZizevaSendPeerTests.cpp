// The send component against the dev service: the send project's documents, pictures uploaded one after another
// and placed on a whiteboard, a storyboard, a scene or only into the gallery, the viewport and frame sends, the
// failures a user sees, and the viewport peek that replaces its picture on the service.
#include "Link/ZizevaLinkTestSupport.h"

#include "Connect/ZizevaConnectCall.h"
#include "Connect/ZizevaConnectPendingRequests.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Engine/World.h"
#include "Graph/MovieGraphConfig.h"
#include "Graph/Nodes/MovieGraphDeferredPassNode.h"
#include "Graph/Nodes/MovieGraphImageSequenceOutputNode.h"
#include "LevelEditorViewport.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/App.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/FileHelper.h"
#include "StandIn/StandInSceneCaptures.h"
#include "StandIn/StandInWorlds.h"
#include "UObject/Package.h"
#include "UnrealClient.h"
#include "Capture/ZizevaCaptureTypes.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ClipRender/ZizevaGraphSend.h"
#include "Link/ZizevaLinkFlow.h"
#include "ZizevaProjectSettings.h"
#include "Send/ZizevaSend.h"
#include "ZizevaUploader.h"
#include "ZizevaRideOutTestSupport.h"
#include "ZizevaTestPump.h"

#include <gtest/gtest.h>
#include "StandIn/StandInMovieGraph.h"

#include <algorithm>

using namespace ZizevaLinkTest;

namespace
{
	/** A small opaque PNG of one colour. */
	TArray<uint8> MakePng(FColor Colour, FIntPoint Size = FIntPoint(8, 6))
	{
		TArray<FColor> Pixels;
		Pixels.Init(Colour, Size.X * Size.Y);
		TArray<uint8> Bytes;
		FString Error;
		EXPECT_TRUE(ZizevaFrameCapture::EncodePng(Pixels, Size, Bytes, Error)) << TCHAR_TO_UTF8(*Error);
		return Bytes;
	}

	FZizevaSendPicture MakePicture(const TCHAR* Name, FColor Colour)
	{
		return {Name, MakePng(Colour), TEXT("image/png")};
	}

	FZizevaSendTarget Whiteboard(const TCHAR* Id = TEXT("doc-wb"), const TCHAR* Label = TEXT("Moodboard"))
	{
		FZizevaSendTarget Target;
		Target.Kind = EZizevaSendTargetKind::Whiteboard;
		Target.DocumentId = Id;
		Target.Label = Label;
		return Target;
	}

	TArray<TSharedPtr<FJsonValue>> ArrayOf(const TSharedRef<FJsonObject>& Object, const TCHAR* Field)
	{
		const TArray<TSharedPtr<FJsonValue>>* Values = nullptr;
		return Object->TryGetArrayField(Field, Values) ? *Values : TArray<TSharedPtr<FJsonValue>>();
	}
}

class FZizevaSendPeerTest : public FLinkPeerTest
{
protected:
	void SetUp() override
	{
		FLinkPeerTest::SetUp();
		if (HasFatalFailure())
		{
			return;
		}
		SavedSendProjectId = Environment.Prefs->SendProjectId;
		SavedSendProjectName = Environment.Prefs->SendProjectName;
		ProjectId = ZizevaDevServiceTest::CreateProject(*Api, TEXT("Send Project"));
		ASSERT_FALSE(ProjectId.IsEmpty());
		Environment.Prefs->SendProjectId = ProjectId;
		Environment.Prefs->SendProjectName = TEXT("Send Project");

		static int32 Count = 0;
		World = FStandInWorlds::CreateMap(FString::Printf(TEXT("/Game/Maps/Send%d"), ++Count));
		FStandInEditor::OpenMap(World);
		FStandInWorlds::SpawnBox(World, TEXT("Crate"), FVector(0.0), FVector(50.0));
		Client = FStandInEditor::AddLevelViewport(LVT_Perspective);
		Client->SetViewLocation(FVector(-500.0, 0.0, 0.0));
		Viewport.SetInitialSize(FIntPoint(320, 180));
		Client->Viewport = &Viewport;
		// The renderer keeps a scene capture's history between its captures, by the component; a capture component of
		// this test may take the place of an earlier test's, whose history would then change what the viewport shows.
		FStandInSceneCaptures::Reset();

		Send = MakeShared<FZizevaSend>(Services);
		Services->Send = Send;
		Services->OnChanged.AddLambda([this]() { ++Broadcasts; });
	}

	void TearDown() override
	{
		if (GraphSend)
		{
			GraphSend->Shutdown();
			Services->GraphSend.Reset();
			GraphSend.Reset();
			GetMutableDefault<UZizevaProjectSettings>()->RenderGraph = SavedGraph;
		}
		if (Send)
		{
			Send->Shutdown();
		}
		Send.Reset();
		if (Client)
		{
			Client->Viewport = nullptr;
		}
		FZizevaFrameCapture::Shutdown();
		Environment.Prefs->SendProjectId = SavedSendProjectId;
		Environment.Prefs->SendProjectName = SavedSendProjectName;
		FLinkPeerTest::TearDown();
	}

	void SeedDocuments(const FString& ForProject, const FString& DocumentsJson)
	{
		Dev(TEXT("POST"), TEXT("/__dev/documents"), FString::Printf(TEXT("{\"projectId\": \"%s\", \"documents\": %s}"), *ForProject, *DocumentsJson));
	}

	void SeedBoards()
	{
		SeedDocuments(ProjectId, TEXT("[{\"id\": \"doc-wb\", \"kind\": \"whiteboard\", \"title\": \"Moodboard\"}, {\"id\": \"doc-txt\", \"kind\": \"text\", \"title\": \"Notes\"},")
			TEXT(" {\"id\": \"doc-sb\", \"kind\": \"storyboard\", \"title\": \"Beats\", \"attached\": true}]"));
	}

	/** Lists the documents and waits for the list. */
	void FetchDocumentsNow()
	{
		const int32 Before = Broadcasts;
		Send->FetchDocuments();
		ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return Broadcasts > Before; }));
	}

	/** Waits until a toast shows; the toasts then. */
	std::vector<FToast> WaitForToast(size_t Count = 1)
	{
		FStandInNotifications::GetAllToasts();
		EXPECT_TRUE(ZizevaTest::PumpUntil([Count]() { return Toasts().size() >= Count; }, 20.0));
		return Toasts();
	}

	/** The uploaded resources in the order they were created. */
	TArray<TSharedPtr<FJsonObject>> Resources()
	{
		TArray<TSharedPtr<FJsonObject>> Result;
		const TSharedRef<FJsonObject> Service = State();
		const TSharedPtr<FJsonObject>* Records = nullptr;
		if (Service->TryGetObjectField(TEXT("resources"), Records))
		{
			for (const auto& Entry : (*Records)->Values)
			{
				Result.Add(Entry.Value->AsObject());
			}
		}
		return Result;
	}

	TArray<TSharedPtr<FJsonValue>> Placements() { return ArrayOf(State(), TEXT("documentPlacements")); }

	TArray<TSharedPtr<FJsonValue>> Deletes()
	{
		const TSharedRef<FJsonObject> Service = State();
		const TSharedPtr<FJsonObject>* Uploads = nullptr;
		return Service->TryGetObjectField(TEXT("uploads"), Uploads) ? ArrayOf((*Uploads).ToSharedRef(), TEXT("deletes")) : TArray<TSharedPtr<FJsonValue>>();
	}

	/** Makes the next placement fail with the code; bCarriedOut: after the service placed the pictures. */
	void ScriptPlacement(const TCHAR* Code, bool bCarriedOut, int32 ForMs = 0)
	{
		Dev(TEXT("POST"), TEXT("/__dev/script"),
			FString::Printf(TEXT("{\"method\": \"zizeva.documents.v1.DocumentsService/PlaceHostImages\", \"failAfter\": %s, \"forMs\": %d, \"fail\": {\"code\": \"%s\", \"message\": \"scripted %s\"}}"),
				bCarriedOut ? TEXT("true") : TEXT("false"), ForMs, Code, Code));
	}

	/** How often the document holds the picture, by what the service placed. */
	int32 PlacedOnDocument(const TCHAR* DocumentId, const FString& ResourceId)
	{
		const TSharedPtr<FJsonObject> Document = State()->GetObjectField(TEXT("sync"))->GetObjectField(TEXT("documents"))->GetObjectField(DocumentId);
		int32 Count = 0;
		for (const TSharedPtr<FJsonValue>& Item : ArrayOf(Document.ToSharedRef(), TEXT("items")))
		{
			Count += Item->AsObject()->GetStringField(TEXT("resourceId")) == ResourceId ? 1 : 0;
		}
		return Count;
	}

	/** The operation ids of the placement requests, in the order they came. */
	TArray<FString> PlacementOpIds()
	{
		TArray<FString> OpIds;
		for (const TSharedPtr<FJsonValue>& Placed : Placements())
		{
			OpIds.Add(Placed->AsObject()->GetStringField(TEXT("clientOpId")));
		}
		return OpIds;
	}

	int32 CountCalls(const TCHAR* Method)
	{
		return CalledMethods().FilterByPredicate([Method](const FString& Name) { return Name == Method; }).Num();
	}

	/** The dev service's records of the calls of the method (without its service), in order. */
	TArray<TSharedPtr<FJsonObject>> CallsOf(const TCHAR* Method)
	{
		TArray<TSharedPtr<FJsonValue>> Calls;
		FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/calls")).Body), Calls);
		TArray<TSharedPtr<FJsonObject>> Of;
		for (const TSharedPtr<FJsonValue>& Call : Calls)
		{
			if (Call->AsObject()->GetStringField(TEXT("method")).EndsWith(FString(TEXT("/")) + Method))
			{
				Of.Add(Call->AsObject());
			}
		}
		return Of;
	}

	/**
	 * Makes a render graph the project's, with a beauty layer written as PNG and a depth layer written as EXR, and a
	 * render-graph sender the services'; both are put back as the test ends.
	 */
	TSharedRef<FZizevaGraphSend> StartGraphSend()
	{
		static int32 Made = 0;
		const FString Name = FString::Printf(TEXT("SendGraph%d"), ++Made);
		UMovieGraphConfig* Graph = NewObject<UMovieGraphConfig>(CreatePackage(*(TEXT("/Game/Render/") + Name)), *Name, RF_Public | RF_Standalone);
		const TPair<const TCHAR*, UClass*> Branches[] = {
			{TEXT("beauty"), UMovieGraphImageSequenceOutputNode_PNG::StaticClass()}, {TEXT("depth"), UMovieGraphImageSequenceOutputNode_EXR::StaticClass()}};
		for (const TPair<const TCHAR*, UClass*>& Branch : Branches)
		{
			EXPECT_TRUE(StandInMovieGraph::AddOutput(Graph)->SetMemberName(Branch.Key));
			UMovieGraphNode* Renderer = Graph->ConstructRuntimeNode<UMovieGraphDeferredRenderPassNode>();
			UMovieGraphNode* Output = Graph->ConstructRuntimeNode<UMovieGraphImageSequenceOutputNode>(Branch.Value);
			EXPECT_TRUE(StandInMovieGraph::AddLabeledEdge(Graph, Renderer, NAME_None, Output, NAME_None));
			EXPECT_TRUE(StandInMovieGraph::AddLabeledEdge(Graph, Output, NAME_None, Graph->GetOutputNode(), FName(Branch.Key)));
		}
		UZizevaProjectSettings* Project = GetMutableDefault<UZizevaProjectSettings>();
		if (!GraphSend)
		{
			SavedGraph = Project->RenderGraph;
		}
		Project->RenderGraph = FSoftObjectPath(Graph);
		GraphSend = FZizevaGraphSend::Create(Services);
		Services->GraphSend = GraphSend;
		return GraphSend.ToSharedRef();
	}

	/** A new scene of the send project; its id, empty when it could not be made. */
	FString MakeScene(const TCHAR* Name)
	{
		FZizevaProjectsV1CreateSceneRequest Request;
		Request.ProjectId = ProjectId;
		Request.Name = Name;
		const TSharedRef<TOptional<FString>> Made = MakeShared<TOptional<FString>>();
		Api->Scenes()->CreateScene(Request, [Made](const TProtoResult<FZizevaProjectsV1CreateSceneResponse>& Result) { *Made = Result.bOk ? Result.Value().SceneId : FString(); });
		EXPECT_TRUE(ZizevaTest::PumpUntil([Made]() { return Made->IsSet(); }));
		EXPECT_FALSE(Made->Get(FString()).IsEmpty()) << "the scene could not be made";
		return Made->Get(FString());
	}

	static FZizevaSendTarget SceneTarget(const FString& SceneId)
	{
		FZizevaSendTarget Target;
		Target.Kind = EZizevaSendTargetKind::Scene;
		Target.SceneId = SceneId;
		Target.Label = TEXT("Scene 1");
		return Target;
	}

	/** A panel of the seeded storyboard. */
	static FZizevaSendTarget PanelTarget(const FString& PanelId)
	{
		FZizevaSendTarget Target;
		Target.Kind = EZizevaSendTargetKind::Storyboard;
		Target.DocumentId = TEXT("doc-sb");
		Target.PanelId = PanelId;
		Target.Label = TEXT("Beats");
		return Target;
	}

	/** The picture the scene shows, by the service's record. */
	FString SceneImage(const FString& SceneId)
	{
		return State()->GetObjectField(TEXT("sync"))->GetObjectField(TEXT("scenes"))->GetObjectField(SceneId)->GetStringField(TEXT("resourceId"));
	}

	/** The picture the service last placed in the panel of the seeded storyboard: its last item placed by a request that
	 *  named the panel. */
	FString PanelImage(const FString& PanelId)
	{
		TMap<FString, FString> PanelOfOp;
		for (const TSharedPtr<FJsonValue>& Placed : Placements())
		{
			const TSharedPtr<FJsonObject> Request = Placed->AsObject();
			FString Panel;
			Request->TryGetStringField(TEXT("panelId"), Panel);
			PanelOfOp.FindOrAdd(Request->GetStringField(TEXT("clientOpId")), Panel);
		}
		const TSharedRef<FJsonObject> Storyboard =
			State()->GetObjectField(TEXT("sync"))->GetObjectField(TEXT("documents"))->GetObjectField(TEXT("doc-sb")).ToSharedRef();
		FString Last;
		for (const TSharedPtr<FJsonValue>& Item : ArrayOf(Storyboard, TEXT("items")))
		{
			const FString* const Panel = PanelOfOp.Find(Item->AsObject()->GetStringField(TEXT("opId")));
			if (Panel != nullptr && *Panel == PanelId)
			{
				Last = Item->AsObject()->GetStringField(TEXT("resourceId"));
			}
		}
		return Last;
	}

	/** What shows where the send went, by the service's record. */
	FString ShownOn(const FZizevaSendTarget& Target)
	{
		return Target.Kind == EZizevaSendTargetKind::Scene ? SceneImage(Target.SceneId) : PanelImage(Target.PanelId);
	}

	/** The resource the service holds with the picture's bytes; empty when it holds none. */
	FString ResourceOf(const FZizevaSendPicture& Picture)
	{
		const FString Hash = ZizevaFrameCapture::Sha256Hex(Picture.Bytes);
		for (const TSharedPtr<FJsonObject>& Resource : Resources())
		{
			if (Resource->GetStringField(TEXT("sha256")) == Hash)
			{
				return Resource->GetStringField(TEXT("id"));
			}
		}
		return FString();
	}

	/** Waits until the service has carried out and answered everything it took. */
	void WaitForServiceIdle()
	{
		EXPECT_TRUE(ZizevaTest::PumpUntil([this]()
			{
				const TSharedRef<FJsonObject> Busy = Dev(TEXT("GET"), TEXT("/__dev/busy"));
				return ArrayOf(Busy, TEXT("calls")).IsEmpty() && Busy->GetNumberField(TEXT("puts")) == 0;
			}, 20.0));
	}

	/** Whether a toast with the text shows. */
	static bool Shows(const std::string& Text)
	{
		const std::vector<FToast> Shown = Toasts();
		return std::any_of(Shown.begin(), Shown.end(), [&Text](const FToast& Toast) { return Toast.Text == Text; });
	}

	/** The toasts, in the order of their texts. */
	static std::vector<FToast> SortedToasts()
	{
		std::vector<FToast> Shown = Toasts();
		std::sort(Shown.begin(), Shown.end(), [](const FToast& A, const FToast& B) { return A.Text < B.Text; });
		return Shown;
	}

	/** How late StepRecordingCalls sees a call: up to a step of its 0.05 s. */
	static constexpr double StepSlack = 0.1;

	/**
	 * Steps the virtual clock until Until holds or MaxSeconds pass, time moving on only once every request on its way has
	 * its answer (of a service that holds none of them); the times on it at which the service took the calls of Method
	 * beyond the Before it had taken (each read within a step of the call).
	 */
	TArray<double> StepRecordingCalls(const TCHAR* Method, int32 Before, TFunctionRef<bool()> Until, double MaxSeconds)
	{
		TArray<double> SentAt;
		const double Ends = FPlatformTime::Seconds() + MaxSeconds;
		while (!Until() && FPlatformTime::Seconds() < Ends)
		{
			ZizevaTest::StepVirtual(0.05, 0.05);
			EXPECT_TRUE(ZizevaTest::PumpUntil([] { return FConnectPendingRequests::NumPendingRequests() == 0; }, 20.0));
			for (int32 Count = CountCalls(Method) - Before; SentAt.Num() < Count;)
			{
				SentAt.Add(FPlatformTime::Seconds());
			}
		}
		return SentAt;
	}

	FString SavedSendProjectId;
	FString SavedSendProjectName;
	FString ProjectId;
	UWorld* World = nullptr;
	FLevelEditorViewportClient* Client = nullptr;
	FViewport Viewport;
	TSharedPtr<FZizevaSend> Send;
	int32 Broadcasts = 0;
	TSharedPtr<FZizevaGraphSend> GraphSend;
	FSoftObjectPath SavedGraph;
};

TEST_F(FZizevaSendPeerTest, TheSendProjectsDocumentsAreListedOwnThenAttached)
{
	SeedBoards();
	SeedDocuments(TEXT("another-project"), TEXT("[{\"id\": \"doc-other\", \"kind\": \"whiteboard\", \"title\": \"Elsewhere\"}]"));
	FetchDocumentsNow();
	std::vector<std::string> Ids;
	for (const FZizevaSendDocument& Document : Send->GetDocuments())
	{
		Ids.push_back(Str(Document.Id));
	}
	EXPECT_EQ(Ids, (std::vector<std::string>{"doc-wb", "doc-txt", "doc-sb"}));

	const TArray<FZizevaSendTarget> Entries = Send->ListTargetEntries();
	ASSERT_EQ(Entries.Num(), 3);
	EXPECT_EQ(Str(Entries[0].Label), "Gallery");
	EXPECT_EQ(Entries[1].Kind, EZizevaSendTargetKind::Whiteboard);
	EXPECT_EQ(Str(Entries[1].Label), "Moodboard");
	EXPECT_EQ(Entries[2].Kind, EZizevaSendTargetKind::Storyboard);
	EXPECT_EQ(Str(Entries[2].DocumentId), "doc-sb");

	Send->SetRemoteView(TEXT("doc:doc-txt"), FString(), FString(), false, false, FVector2D(0.0, 0.0));
	EXPECT_EQ(Str(Send->TargetLabel().ToString()), "Text · Notes");
	Send->SetRemoteView(TEXT("doc:doc-wb"), FString(), FString(), true, false, FVector2D(0.0, 0.0));
	EXPECT_EQ(Str(Send->TargetLabel().ToString()), "Whiteboard · Moodboard (away)");
	EXPECT_EQ(CountCalls(TEXT("ListDocuments")), 1);

	// A document the browser shows that is not cached yet is listed again.
	SeedDocuments(ProjectId, TEXT("[{\"id\": \"doc-new\", \"kind\": \"whiteboard\", \"title\": \"\"}]"));
	const int32 Before = Broadcasts;
	Send->SetRemoteView(TEXT("doc:doc-new"), FString(), FString(), false, true, FVector2D(3.0, 4.0));
	ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return Broadcasts > Before; }));
	const FZizevaSendTargets Targets = Send->GetTargets();
	EXPECT_EQ(Targets.Default.Kind, EZizevaSendTargetKind::Whiteboard);
	EXPECT_EQ(Str(Targets.Default.Label), "Whiteboard");
	EXPECT_EQ(Targets.Default.ViewCentre, FVector2D(3.0, 4.0));
	EXPECT_EQ(Str(Send->ListTargetEntries()[2].Label), "whiteboard");
}

TEST_F(FZizevaSendPeerTest, AListAnsweredAfterTheSendProjectChangedIsDroppedAndAskedAgain)
{
	SeedBoards();
	const FString Other = ZizevaDevServiceTest::CreateProject(*Api, TEXT("Other Project"));
	SeedDocuments(Other, TEXT("[{\"id\": \"doc-other\", \"kind\": \"storyboard\", \"title\": \"Other\"}]"));
	Dev(TEXT("POST"), TEXT("/__dev/script"), TEXT("{\"method\": \"zizeva.documents.v1.DocumentsService/ListDocuments\", \"delayMs\": 300}"));
	const int32 Before = Broadcasts;
	Send->FetchDocuments();
	Send->FetchDocuments();
	Environment.Prefs->SendProjectId = Other;
	ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return Broadcasts > Before; }));
	ASSERT_EQ(Send->GetDocuments().Num(), 1);
	EXPECT_EQ(Str(Send->GetDocuments()[0].Id), "doc-other");
	EXPECT_EQ(CountCalls(TEXT("ListDocuments")), 2);

	// A failed list keeps what was cached.
	ScriptFailure(TEXT("zizeva.documents.v1.DocumentsService/ListDocuments"), TEXT("unavailable"), TEXT(""));
	Send->FetchDocuments();
	ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return CountCalls(TEXT("ListDocuments")) == 3; }));
	ZizevaTest::PumpFor(0.2);
	EXPECT_EQ(Send->GetDocuments().Num(), 1);
}

TEST_F(FZizevaSendPeerTest, PassesUploadBeautyFirstAndTheWhiteboardGetsOnePicture)
{
	SeedBoards();
	TArray<FZizevaSendPicture> Pictures;
	Pictures.Add(MakePicture(TEXT("beauty"), FColor(200, 30, 30)));
	Pictures.Add(MakePicture(TEXT("depth"), FColor::White));
	Pictures.Add(MakePicture(TEXT("clay"), FColor(160, 160, 160)));
	const TSharedRef<FJsonObject> Facts = MakeShared<FJsonObject>();
	Facts->SetStringField(TEXT("level"), TEXT("/Game/Maps/Main"));
	Send->SendPictures(MoveTemp(Pictures), Facts, Whiteboard(), TEXT("Shot 1"), TEXT("send"));

	EXPECT_EQ(WaitForToast(), (std::vector<FToast>{{"Sent to Moodboard.", false}}));
	const TArray<TSharedPtr<FJsonObject>> Uploaded = Resources();
	ASSERT_EQ(Uploaded.Num(), 3);
	const FString BeautyId = Uploaded[0]->GetStringField(TEXT("id"));
	const char* Passes[] = {"beauty", "depth", "clay"};
	for (int32 Index = 0; Index < 3; ++Index)
	{
		const TSharedPtr<FJsonObject> Metadata = Uploaded[Index]->GetObjectField(TEXT("metadata"));
		EXPECT_TRUE(Str(Uploaded[Index]->GetStringField(TEXT("filename"))).rfind(std::string("unreal-") + Passes[Index] + "-", 0) == 0);
		EXPECT_EQ(Str(Uploaded[Index]->GetStringField(TEXT("projectId"))), Str(ProjectId));
		EXPECT_EQ(Str(Metadata->GetStringField(TEXT("host"))), "unreal");
		EXPECT_EQ(Str(Metadata->GetStringField(TEXT("pass"))), Passes[Index]);
		EXPECT_EQ(Str(Metadata->GetStringField(TEXT("kind"))), "send");
		EXPECT_EQ(Str(Metadata->GetStringField(TEXT("level"))), "/Game/Maps/Main");
		EXPECT_EQ(Metadata->HasField(TEXT("parent_resource_id")), Index > 0);
		if (Index > 0)
		{
			EXPECT_EQ(Metadata->GetStringField(TEXT("parent_resource_id")), BeautyId);
		}
	}

	const TArray<TSharedPtr<FJsonValue>> Placed = Placements();
	ASSERT_EQ(Placed.Num(), 1);
	const TSharedPtr<FJsonObject> Request = Placed[0]->AsObject();
	EXPECT_EQ(Str(Request->GetStringField(TEXT("documentId"))), "doc-wb");
	EXPECT_EQ(Str(Request->GetStringField(TEXT("host"))), "unreal");
	EXPECT_FALSE(Request->HasField(TEXT("x")));
	const FString OpId = Request->GetStringField(TEXT("clientOpId"));
	FGuid Parsed;
	EXPECT_TRUE(FGuid::ParseExact(OpId, EGuidFormats::DigitsWithHyphens, Parsed)) << Str(OpId);
	EXPECT_EQ(OpId, OpId.ToLower());
	const TArray<TSharedPtr<FJsonValue>> Images = Request->GetArrayField(TEXT("images"));
	ASSERT_EQ(Images.Num(), 1);
	EXPECT_EQ(Images[0]->AsObject()->GetStringField(TEXT("resourceId")), BeautyId);
	EXPECT_EQ(Str(Images[0]->AsObject()->GetStringField(TEXT("label"))), "Shot 1");
	EXPECT_EQ(Str(Images[0]->AsObject()->GetObjectField(TEXT("facts"))->GetStringField(TEXT("level"))), "/Game/Maps/Main");

	EXPECT_EQ(Send->GetLastTarget(), Whiteboard());
	EXPECT_GE(Broadcasts, 1);
}

TEST_F(FZizevaSendPeerTest, EachKindOfTargetIsPlacedItsOwnWay)
{
	SeedBoards();
	FetchDocumentsNow();
	FZizevaProjectsV1CreateSceneRequest SceneRequest;
	SceneRequest.ProjectId = ProjectId;
	SceneRequest.Name = TEXT("Opening");
	FString SceneId;
	Api->Scenes()->CreateScene(SceneRequest, [&SceneId](const TProtoResult<FZizevaProjectsV1CreateSceneResponse>& Result) { SceneId = Result.bOk ? Result.Value().SceneId : TEXT("failed"); });
	ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return !SceneId.IsEmpty(); }));
	ASSERT_NE(SceneId, TEXT("failed"));

	// The gallery only uploads and is remembered.
	Send->SendPictures({MakePicture(TEXT("beauty"), FColor(200, 30, 30))}, nullptr, ZizevaSend::MakeGalleryTarget(), TEXT("A"), TEXT("send"));
	EXPECT_EQ(WaitForToast(), (std::vector<FToast>{{"Sent to Gallery.", false}}));
	EXPECT_EQ(CountCalls(TEXT("PlaceHostImages")), 0);
	EXPECT_EQ(CountCalls(TEXT("UpdateScene")), 0);
	EXPECT_EQ(Send->GetLastTarget().Kind, EZizevaSendTargetKind::Gallery);
	EXPECT_TRUE(Send->GetTargets().bDefaultIsLast);
	FStandInNotifications::Reset();

	// A scene takes the picture as its image and is not remembered.
	FZizevaSendTarget Scene;
	Scene.Kind = EZizevaSendTargetKind::Scene;
	Scene.SceneId = SceneId;
	Scene.Label = TEXT("Scene 1");
	Send->SendPictures({MakePicture(TEXT("beauty"), FColor(30, 30, 200))}, nullptr, Scene, TEXT("B"), TEXT("send"));
	EXPECT_EQ(WaitForToast(), (std::vector<FToast>{{"Sent to Scene 1.", false}}));
	const TSharedPtr<FJsonObject> StoredScene = State()->GetObjectField(TEXT("sync"))->GetObjectField(TEXT("scenes"))->GetObjectField(SceneId);
	EXPECT_EQ(StoredScene->GetStringField(TEXT("resourceId")), Resources().Last()->GetStringField(TEXT("id")));
	EXPECT_EQ(StoredScene->GetNumberField(TEXT("resourceType")), 1.0);
	EXPECT_EQ(Send->GetLastTarget().Kind, EZizevaSendTargetKind::Gallery);
	FStandInNotifications::Reset();

	// A storyboard panel.
	FZizevaSendTarget Storyboard;
	Storyboard.Kind = EZizevaSendTargetKind::Storyboard;
	Storyboard.DocumentId = TEXT("doc-sb");
	Storyboard.PanelId = TEXT("panel-7");
	Storyboard.Label = TEXT("Beats");
	Send->SendPictures({MakePicture(TEXT("beauty"), FColor(30, 200, 30))}, nullptr, Storyboard, TEXT("C"), TEXT("send"));
	EXPECT_EQ(WaitForToast(), (std::vector<FToast>{{"Sent to Beats.", false}}));
	ASSERT_EQ(Placements().Num(), 1);
	EXPECT_EQ(Str(Placements()[0]->AsObject()->GetStringField(TEXT("panelId"))), "panel-7");
	EXPECT_FALSE(Placements()[0]->AsObject()->GetArrayField(TEXT("images"))[0]->AsObject()->HasField(TEXT("facts")));
	EXPECT_EQ(Send->GetLastTarget(), Storyboard);
	FStandInNotifications::Reset();

	// A refused placement is reported with the service's message; the last target stays.
	Send->SendPictures({MakePicture(TEXT("beauty"), FColor(220, 220, 0))}, nullptr, Whiteboard(TEXT("doc-gone"), TEXT("Gone")), TEXT("D"), TEXT("send"));
	const std::vector<FToast> Failed = WaitForToast();
	ASSERT_EQ(Failed.size(), 1u);
	EXPECT_TRUE(Failed[0].bFailure);
	EXPECT_EQ(Failed[0].Text.rfind("Send to Gone failed: ", 0), 0u) << Failed[0].Text;
	EXPECT_NE(Failed[0].Text.find("doc-gone not found. The uploaded picture stays in the project's gallery."), std::string::npos) << Failed[0].Text;
	EXPECT_EQ(CountCalls(TEXT("PlaceHostImages")), 2) << "a refusal goes no further";
	EXPECT_EQ(Send->GetLastTarget(), Storyboard);
}

TEST_F(FZizevaSendPeerTest, AWhiteboardIsPlacedWhereTheUsersBrowserLooksOnlyWhenItShowsThatWhiteboard)
{
	SeedBoards();
	FetchDocumentsNow();
	FZizevaSendTarget WithCentre = Whiteboard();
	WithCentre.bHasViewCentre = true;
	WithCentre.ViewCentre = FVector2D(-7.0, 8.5);
	const struct
	{
		const char* Name;
		FZizevaSendTarget Target;
		const TCHAR* Surface;
		bool bAway;
		bool bHasView;
		bool bPlaced;
		double X;
		double Y;
	} Cases[] = {
		{"the target's own centre", WithCentre, TEXT("gallery"), false, false, true, -7.0, 8.5},
		{"the browser shows that whiteboard", Whiteboard(), TEXT("DOC:DOC-WB"), false, true, true, 120.0, -40.0},
		{"the browser shows another page", Whiteboard(), TEXT("canvas"), false, true, false, 0.0, 0.0},
		{"the browser is away", Whiteboard(), TEXT("doc:doc-wb"), true, true, false, 0.0, 0.0},
		{"the browser reports no view", Whiteboard(), TEXT("doc:doc-wb"), false, false, false, 0.0, 0.0},
	};
	int32 Sent = 0;
	for (const auto& Case : Cases)
	{
		Send->SetRemoteView(Case.Surface, FString(), FString(), Case.bAway, Case.bHasView, FVector2D(120.0, -40.0));
		Send->SendPictures({MakePicture(TEXT("beauty"), FColor(uint8(10 * ++Sent), 0, 0))}, nullptr, Case.Target, TEXT("Pic"), TEXT("send"));
		ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return Placements().Num() == Sent; }, 20.0)) << Case.Name;
		const TSharedPtr<FJsonObject> Request = Placements().Last()->AsObject();
		EXPECT_EQ(Request->HasField(TEXT("x")), Case.bPlaced) << Case.Name;
		EXPECT_EQ(Request->HasField(TEXT("y")), Case.bPlaced) << Case.Name;
		if (Case.bPlaced)
		{
			EXPECT_EQ(Request->GetNumberField(TEXT("x")), Case.X) << Case.Name;
			EXPECT_EQ(Request->GetNumberField(TEXT("y")), Case.Y) << Case.Name;
		}
	}
}

TEST_F(FZizevaSendPeerTest, FileNamesCarryThePassWithSlashesAsDashesAndTheTypesExtension)
{
	TArray<uint8> Jpeg;
	FString Error;
	ASSERT_TRUE(ZizevaFrameCapture::TranscodePngToJpeg(MakePng(FColor(240, 140, 0)), Jpeg, Error)) << Str(Error);
	TArray<FZizevaSendPicture> Pictures;
	Pictures.Add(MakePicture(TEXT("layer/beauty"), FColor(200, 30, 30)));
	Pictures.Add({TEXT("layer/clay"), Jpeg, TEXT("IMAGE/JPEG")});
	Send->SendPictures(MoveTemp(Pictures), nullptr, ZizevaSend::MakeGalleryTarget(), TEXT("Graph"), TEXT("graph"));
	WaitForToast();
	const TArray<TSharedPtr<FJsonObject>> Uploaded = Resources();
	ASSERT_EQ(Uploaded.Num(), 2);
	const std::string Beauty = Str(Uploaded[0]->GetStringField(TEXT("filename")));
	const std::string Clay = Str(Uploaded[1]->GetStringField(TEXT("filename")));
	EXPECT_EQ(Beauty.rfind("unreal-layer-beauty-", 0), 0u) << Beauty;
	EXPECT_EQ(Beauty.size(), std::string("unreal-layer-beauty-20261217-130000.png").size()) << Beauty;
	EXPECT_EQ(Beauty.substr(Beauty.size() - 4), ".png");
	EXPECT_EQ(Clay.rfind("unreal-layer-clay-", 0), 0u) << Clay;
	EXPECT_EQ(Clay.substr(Clay.size() - 4), ".jpg");
	EXPECT_EQ(Str(Uploaded[1]->GetObjectField(TEXT("metadata"))->GetStringField(TEXT("kind"))), "graph");
	EXPECT_EQ(Str(Uploaded[1]->GetObjectField(TEXT("metadata"))->GetStringField(TEXT("level"))), "");
}

TEST_F(FZizevaSendPeerTest, SendsThatCannotGoAnywhereSayWhyAndUploadNothing)
{
	// No send project: not linked and nothing picked.
	Environment.Prefs->SendProjectId.Reset();
	Send->SendPictures({MakePicture(TEXT("beauty"), FColor(200, 30, 30))}, nullptr, ZizevaSend::MakeGalleryTarget(), TEXT("A"), TEXT("send"));
	EXPECT_EQ(Toasts(), (std::vector<FToast>{{"Send to Gallery failed: Pick a Zizeva project in the Send menu first.", true}}));
	FStandInNotifications::Reset();

	// No pictures.
	Environment.Prefs->SendProjectId = ProjectId;
	Send->SendPictures({}, nullptr, ZizevaSend::MakeGalleryTarget(), TEXT("A"), TEXT("graph"));
	EXPECT_EQ(Toasts(), (std::vector<FToast>{{"Send to Gallery failed: The render wrote no picture.", true}}));
	FStandInNotifications::Reset();

	// No target.
	Send->SendViewport(FZizevaSendTarget());
	Send->SendFrame(24, FString(), FGuid(), FZizevaSendTarget(), false);
	EXPECT_EQ(Toasts(), (std::vector<FToast>{{"Open a whiteboard, storyboard or scene in Zizeva first.", true}, {"Open a whiteboard, storyboard or scene in Zizeva first.", true}}));
	FStandInNotifications::Reset();

	// No Sequencer for a frame.
	Services->Sequencer.Reset();
	Send->SendFrame(24, FString(), FGuid(), Whiteboard(), false);
	EXPECT_EQ(Toasts(), (std::vector<FToast>{{"Send to Moodboard failed: No open Sequencer.", true}}));
	ZizevaTest::PumpFor(0.2);
	EXPECT_EQ(CountCalls(TEXT("CreateUpload")), 0);
	FStandInNotifications::Reset();

	// An upload that fails ends the send; the pictures after it are not uploaded and nothing is placed.
	ScriptFailure(TEXT("zizeva.resources.v1.ResourcesService/CreateUpload"), TEXT("invalid_argument"), TEXT("UNSUPPORTED_CONTENT_TYPE"), 1);
	TArray<FZizevaSendPicture> Pictures;
	Pictures.Add(MakePicture(TEXT("beauty"), FColor(200, 30, 30)));
	Pictures.Add(MakePicture(TEXT("depth"), FColor::White));
	Pictures.Add(MakePicture(TEXT("clay"), FColor(160, 160, 160)));
	Send->SendPictures(MoveTemp(Pictures), nullptr, Whiteboard(), TEXT("A"), TEXT("send"));
	const std::vector<FToast> Failed = WaitForToast();
	ASSERT_EQ(Failed.size(), 1u);
	EXPECT_TRUE(Failed[0].bFailure);
	EXPECT_EQ(Failed[0].Text, "Send to Moodboard failed: scripted invalid_argument. The uploaded picture stays in the project's gallery.");
	ZizevaTest::PumpFor(0.2);
	EXPECT_EQ(CountCalls(TEXT("CreateUpload")), 2);
	ASSERT_EQ(Resources().Num(), 1);
	EXPECT_EQ(Str(Resources()[0]->GetStringField(TEXT("status"))), "ready");
	EXPECT_TRUE(Deletes().IsEmpty());
	EXPECT_EQ(CountCalls(TEXT("PlaceHostImages")), 0);
	EXPECT_EQ(Send->GetLastTarget().Kind, EZizevaSendTargetKind::None);
}

// Signed out, a send goes nowhere: nothing of it reaches the service, and it says why it did not go.
TEST_F(FZizevaSendPeerTest, ASendMadeSignedOutSendsNothingAndSaysSo)
{
	Session->SignOut();
	Send->SendPictures({MakePicture(TEXT("beauty"), FColor(200, 30, 30))}, nullptr, Whiteboard(), TEXT("A"), TEXT("send"));
	const std::vector<FToast> Failed = WaitForToast();
	ASSERT_EQ(Failed.size(), 1u);
	EXPECT_TRUE(Failed[0].bFailure);
	EXPECT_EQ(Failed[0].Text, "Send to Moodboard failed: Not sent: not signed in to Zizeva.");
	ZizevaTest::PumpFor(0.2);
	EXPECT_EQ(CountCalls(TEXT("CreateUpload")), 0);
	EXPECT_EQ(CountCalls(TEXT("PlaceHostImages")), 0);
	EXPECT_TRUE(Resources().IsEmpty());
}

TEST_F(FZizevaSendPeerTest, AViewportSendPlacesTheCapturedPictureOnTheWhiteboard)
{
	SeedBoards();
	FetchDocumentsNow();
	Send->SetRemoteView(TEXT("doc:doc-wb"), FString(), FString(), false, true, FVector2D(64.0, 32.0));
	const FZizevaSendTargets Targets = Send->GetTargets();
	EXPECT_EQ(Str(ZizevaSend::SendButtonLabel(Targets).ToString()), "Send → Moodboard");
	Send->SendViewport(Targets.Default);
	EXPECT_EQ(WaitForToast(), (std::vector<FToast>{{"Sent to Moodboard.", false}}));

	TArray<uint8> Expected;
	FString Hash;
	FString Error;
	ASSERT_TRUE(FZizevaFrameCapture::Get().CaptureViewport(0, Expected, Hash, Error)) << Str(Error);
	const TArray<TSharedPtr<FJsonObject>> Uploaded = Resources();
	ASSERT_EQ(Uploaded.Num(), 1);
	EXPECT_EQ(Uploaded[0]->GetStringField(TEXT("sha256")), Hash);
	EXPECT_EQ(Uploaded[0]->GetNumberField(TEXT("size")), double(Expected.Num()));
	EXPECT_EQ(Str(Uploaded[0]->GetStringField(TEXT("status"))), "ready");
	EXPECT_EQ(Str(Uploaded[0]->GetStringField(TEXT("filename"))).rfind("unreal-viewport-", 0), 0u);
	const TSharedPtr<FJsonObject> Metadata = Uploaded[0]->GetObjectField(TEXT("metadata"));
	EXPECT_EQ(Str(Metadata->GetStringField(TEXT("pass"))), "beauty");
	EXPECT_EQ(Str(Metadata->GetStringField(TEXT("kind"))), "viewport");
	EXPECT_EQ(Metadata->GetStringField(TEXT("level")), World->GetOutermost()->GetName());

	const TArray<TSharedPtr<FJsonValue>> Placed = Placements();
	ASSERT_EQ(Placed.Num(), 1);
	const TSharedPtr<FJsonObject> Request = Placed[0]->AsObject();
	EXPECT_EQ(Request->GetNumberField(TEXT("x")), 64.0);
	const TSharedPtr<FJsonObject> Image = Request->GetArrayField(TEXT("images"))[0]->AsObject();
	EXPECT_EQ(Image->GetStringField(TEXT("resourceId")), Uploaded[0]->GetStringField(TEXT("id")));
	EXPECT_EQ(Str(Image->GetStringField(TEXT("label"))).rfind("Viewport ", 0), 0u);
	const TSharedPtr<FJsonObject> Facts = Image->GetObjectField(TEXT("facts"));
	EXPECT_EQ(Facts->GetStringField(TEXT("level")), World->GetOutermost()->GetName());
	EXPECT_EQ(Facts->GetObjectField(TEXT("camera"))->GetArrayField(TEXT("location"))[0]->AsNumber(), -5.0);
}

TEST_F(FZizevaSendPeerTest, AFrameSendNamesThePictureAfterTheFrameAndCarriesTheMarker)
{
	const FGuid Marker = FGuid::NewGuid();
	const struct
	{
		const TCHAR* Label;
		FGuid MarkerId;
		const char* Expected;
	} Cases[] = {
		{TEXT(""), FGuid(), "Frame 24"},
		{TEXT("Opening"), Marker, "Opening"},
	};
	int32 Sent = 0;
	for (const auto& Case : Cases)
	{
		Send->SendFrame(24, Case.Label, Case.MarkerId, ZizevaSend::MakeGalleryTarget(), false);
		WaitForToast();
		ASSERT_EQ(Toasts().size(), 1u);
		EXPECT_EQ(Toasts()[0], (FToast{"Sent to Gallery.", false})) << Case.Expected;
		FStandInNotifications::Reset();
		// The same picture twice is one resource on the service; each send still uploads it.
		ASSERT_EQ(CountCalls(TEXT("CreateUpload")), ++Sent);
		const TSharedPtr<FJsonObject> Metadata = Resources().Last()->GetObjectField(TEXT("metadata"));
		EXPECT_EQ(Str(Metadata->GetStringField(TEXT("kind"))), "send");
		EXPECT_EQ(Str(Metadata->GetStringField(TEXT("pass"))), "beauty");
	}
	// The facts travel only with a placed picture: send once more to a whiteboard to read them.
	SeedBoards();
	// One send after the other: two sends in flight may place in either order.
	Send->SendFrame(24, FString(), FGuid(), Whiteboard(), false);
	ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return Placements().Num() == 1; }, 20.0));
	Send->SendFrame(48, TEXT("Opening"), Marker, Whiteboard(), false);
	ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return Placements().Num() == 2; }, 20.0));
	const TSharedPtr<FJsonObject> First = Placements()[0]->AsObject()->GetArrayField(TEXT("images"))[0]->AsObject();
	EXPECT_EQ(Str(First->GetStringField(TEXT("label"))), "Frame 24");
	EXPECT_EQ(First->GetObjectField(TEXT("facts"))->GetNumberField(TEXT("frame")), 24.0);
	EXPECT_FALSE(First->GetObjectField(TEXT("facts"))->HasField(TEXT("marker_id")));
	const TSharedPtr<FJsonObject> Second = Placements()[1]->AsObject()->GetArrayField(TEXT("images"))[0]->AsObject();
	EXPECT_EQ(Str(Second->GetStringField(TEXT("label"))), "Opening");
	EXPECT_EQ(Second->GetObjectField(TEXT("facts"))->GetNumberField(TEXT("frame")), 48.0);
	EXPECT_EQ(Second->GetObjectField(TEXT("facts"))->GetStringField(TEXT("marker_id")), Marker.ToString(EGuidFormats::DigitsWithHyphens));
}

// A new send project whose creation's answer is lost is found among the user's projects and picked: the user is not left
// to make a second one. Judged by the projects the service holds.
TEST_F(FZizevaSendPeerTest, ANewSendProjectWhoseAnswerIsLostIsFoundAndPicked)
{
	const FString SavedName = FApp::GetProjectName();
	FApp::SetProjectName(TEXT("SendLostGame"));
	ZizevaTest::FScopedVirtualClock Clock;
	Dev(TEXT("POST"), TEXT("/__dev/script"), TEXT("{\"method\": \"zizeva.projects.v1.ProjectsService/CreateProject\", \"answerDelayMs\": 120000}"));
	Send->CreateSendProject();
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([this]()
		{
			ZizevaTest::PumpFor(0.01);
			return Environment.Prefs->SendProjectId != ProjectId || !Toasts().empty();
		}, FZizevaApi::DefaultDeadline().GetTotalSeconds() + 10.0, 0.5));
	FApp::SetProjectName(*SavedName);

	TArray<FString> Made;
	const TSharedRef<FJsonObject> Service = State();
	for (const auto& Entry : Service->GetObjectField(TEXT("projects"))->Values)
	{
		if (Entry.Value->AsObject()->GetStringField(TEXT("name")) == TEXT("SendLostGame"))
		{
			Made.Add(Entry.Key);
		}
	}
	ASSERT_EQ(Made.Num(), 1);
	EXPECT_EQ(Environment.Prefs->SendProjectId, Made[0]);
	EXPECT_EQ(Str(Environment.Prefs->SendProjectName), "SendLostGame");
	EXPECT_TRUE(Toasts().empty()) << Toasts()[0].Text;
}

TEST_F(FZizevaSendPeerTest, ANewSendProjectIsNamedAfterTheUnrealProjectAndPicked)
{
	const FString SavedName = FApp::GetProjectName();
	FApp::SetProjectName(TEXT("SendTestGame"));
	Send->CreateSendProject();
	ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return !Send->GetProjects().IsEmpty(); }));
	const FString NewId = Environment.Prefs->SendProjectId;
	EXPECT_NE(NewId, ProjectId);
	EXPECT_EQ(Str(Environment.Prefs->SendProjectName), "SendTestGame");
	EXPECT_TRUE(Send->IsUsingPickedProject());
	EXPECT_EQ(Str(Send->ResolveProjectName()), "SendTestGame");
	// Newest first: the project just made heads the picker.
	EXPECT_EQ(Send->GetProjects()[0].Id, NewId);
	EXPECT_EQ(Str(Send->GetProjects()[0].Name), "SendTestGame");
	const TSharedRef<FJsonObject> Service = State();
	EXPECT_EQ(Service->GetObjectField(TEXT("projects"))->GetObjectField(NewId)->GetStringField(TEXT("aspectRatio")), ZizevaLinkFlow::DefaultAspectFor(Services));
	// The creation's own read of the user's projects of its name, before it went, then the picker's.
	const TArray<TSharedPtr<FJsonValue>> Lists = ArrayOf(Service, TEXT("projectListRequests"));
	ASSERT_EQ(Lists.Num(), 2);
	EXPECT_EQ(Str(Lists[0]->AsObject()->GetStringField(TEXT("search"))), "SendTestGame");
	EXPECT_EQ(Str(Lists[0]->AsObject()->GetStringField(TEXT("scope"))), "my");
	const TSharedPtr<FJsonObject> List = Lists[1]->AsObject();
	EXPECT_EQ(Str(List->GetStringField(TEXT("sort"))), "-updated");
	EXPECT_EQ(List->GetObjectField(TEXT("page"))->GetNumberField(TEXT("page")), 1.0);
	EXPECT_EQ(List->GetObjectField(TEXT("page"))->GetNumberField(TEXT("perPage")), 20.0);

	// A refused creation says why and keeps the picked project.
	ScriptFailure(TEXT("zizeva.projects.v1.ProjectsService/CreateProject"), TEXT("permission_denied"), TEXT(""));
	Send->CreateSendProject();
	EXPECT_EQ(WaitForToast(), (std::vector<FToast>{{"Could not create the project: scripted permission_denied", true}}));
	EXPECT_EQ(Environment.Prefs->SendProjectId, NewId);

	// Picking a project remembers it and tells the editor; a link wins over it.
	const int32 Before = Broadcasts;
	Send->SetSendProject(ProjectId, TEXT("Send Project"));
	EXPECT_EQ(Environment.Prefs->SendProjectId, ProjectId);
	EXPECT_EQ(Broadcasts, Before + 1);
	Link->SetLink(TEXT("proj-linked"), Sequence->GetPathName(), GuidOf(Track), EZizevaSyncTarget::Scenes);
	Services->ProjectName = TEXT("Linked Project");
	EXPECT_FALSE(Send->IsUsingPickedProject());
	EXPECT_EQ(Str(Send->ResolveProjectId()), "proj-linked");
	EXPECT_EQ(Str(Send->ResolveProjectName()), "Linked Project");

	FApp::SetProjectName(*SavedName);
	// The picks were saved to the per-user settings file; leave none behind.
	GConfig->UnloadFile(GEditorPerProjectIni);
	IFileManager::Get().Delete(*GEditorPerProjectIni, false, true, true);
}

TEST_F(FZizevaSendPeerTest, AViewportSendWithMorePassesThanBeautyGoesThroughTheCaptureQueue)
{
	Services->PassOverride = {TEXT("beauty"), TEXT("depth")};
	Send->SendViewport(ZizevaSend::MakeGalleryTarget());
	EXPECT_TRUE(Toasts().empty()) << "the queued capture completes later";
	EXPECT_EQ(WaitForToast(), (std::vector<FToast>{{"Sent to Gallery.", false}}));
	const TArray<TSharedPtr<FJsonObject>> Uploaded = Resources();
	ASSERT_EQ(Uploaded.Num(), 2);
	const char* Passes[] = {"beauty", "depth"};
	for (int32 Index = 0; Index < 2; ++Index)
	{
		const TSharedPtr<FJsonObject> Metadata = Uploaded[Index]->GetObjectField(TEXT("metadata"));
		EXPECT_EQ(Str(Metadata->GetStringField(TEXT("pass"))), Passes[Index]);
		EXPECT_EQ(Str(Metadata->GetStringField(TEXT("kind"))), "viewport");
		EXPECT_EQ(Metadata->GetStringField(TEXT("level")), World->GetOutermost()->GetName());
		EXPECT_EQ(Str(Uploaded[Index]->GetStringField(TEXT("filename"))).rfind(std::string("unreal-") + Passes[Index] + "-", 0), 0u);
	}
	EXPECT_EQ(Uploaded[1]->GetObjectField(TEXT("metadata"))->GetStringField(TEXT("parent_resource_id")), Uploaded[0]->GetStringField(TEXT("id")));
	EXPECT_EQ(CountCalls(TEXT("PlaceHostImages")), 0);
}

// A placement the service was too busy for, or answered without its word on what it did, goes again within the send's
// time as the same request: the picture is placed once, and the send says so.
TEST_F(FZizevaSendPeerTest, APlacementTheServiceWasBusyForOrLeftOpenGoesAgainAndPlacesThePictureOnce)
{
	SeedBoards();
	const struct
	{
		const char* Name;
		const TCHAR* Code;
		bool bCarriedOut;
	} Cases[] = {
		{"the service unavailable", TEXT("unavailable"), false},
		{"the service too busy", TEXT("resource_exhausted"), false},
		{"the service's unknown after it placed the picture", TEXT("unknown"), true},
	};
	uint8 Shade = 40;
	for (const auto& Case : Cases)
	{
		FStandInNotifications::Reset();
		ScriptPlacement(Case.Code, Case.bCarriedOut);
		const int32 CallsBefore = CountCalls(TEXT("PlaceHostImages"));
		const int32 Before = Placements().Num();
		Send->SendPictures({MakePicture(TEXT("beauty"), FColor(Shade, 20, 20))}, nullptr, Whiteboard(), TEXT("A"), TEXT("send"));
		Shade += 60;
		EXPECT_EQ(WaitForToast(), (std::vector<FToast>{{"Sent to Moodboard.", false}})) << Case.Name;
		EXPECT_EQ(PlacedOnDocument(TEXT("doc-wb"), Resources().Last()->GetStringField(TEXT("id"))), 1) << Case.Name;
		EXPECT_EQ(CountCalls(TEXT("PlaceHostImages")), CallsBefore + 2) << Case.Name;
		// The service records a placement it took up: one it carried out and then answered without its word, then the send again.
		const TArray<FString> OpIds = PlacementOpIds();
		ASSERT_EQ(OpIds.Num(), Before + (Case.bCarriedOut ? 2 : 1)) << Case.Name;
		EXPECT_EQ(OpIds[Before], OpIds.Last()) << Case.Name;
	}

	// A scene's image goes again the same way.
	FZizevaProjectsV1CreateSceneRequest SceneRequest;
	SceneRequest.ProjectId = ProjectId;
	SceneRequest.Name = TEXT("Opening");
	FString SceneId;
	Api->Scenes()->CreateScene(SceneRequest, [&SceneId](const TProtoResult<FZizevaProjectsV1CreateSceneResponse>& Result) { SceneId = Result.bOk ? Result.Value().SceneId : TEXT("failed"); });
	ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return !SceneId.IsEmpty(); }));
	ASSERT_NE(SceneId, TEXT("failed"));
	FStandInNotifications::Reset();
	ScriptFailure(TEXT("zizeva.projects.v1.ScenesService/UpdateScene"), TEXT("unavailable"), TEXT(""));
	FZizevaSendTarget Scene;
	Scene.Kind = EZizevaSendTargetKind::Scene;
	Scene.SceneId = SceneId;
	Scene.Label = TEXT("Scene 1");
	Send->SendPictures({MakePicture(TEXT("beauty"), FColor(30, 30, 200))}, nullptr, Scene, TEXT("B"), TEXT("send"));
	EXPECT_EQ(WaitForToast(), (std::vector<FToast>{{"Sent to Scene 1.", false}}));
	EXPECT_EQ(CountCalls(TEXT("UpdateScene")), 2);
	EXPECT_EQ(State()->GetObjectField(TEXT("sync"))->GetObjectField(TEXT("scenes"))->GetObjectField(SceneId)->GetStringField(TEXT("resourceId")),
		Resources().Last()->GetStringField(TEXT("id")));
}

// A send's upload that the service or the upload store is too busy for goes again on the calls' ride-out schedule within the
// send's time: the picture goes up and is placed once. A refusal fails the send at once, and nothing goes again.
TEST_F(FZizevaSendPeerTest, ASendsUploadTheServiceOrTheStoreIsBusyForGoesAgainAndARefusalFailsAtOnce)
{
	SeedBoards();
	const auto CreateUploadFails = [this](const TCHAR* Code, const TCHAR* Message)
	{
		Dev(TEXT("POST"), TEXT("/__dev/script"),
			FString::Printf(TEXT("{\"method\": \"zizeva.resources.v1.ResourcesService/CreateUpload\", \"fail\": {\"code\": \"%s\", \"message\": \"%s\"}}"), Code, Message));
	};
	const struct
	{
		const char* Name;
		TFunction<void()> Arrange;
		bool bViewport;
		int32 Creates;
		std::vector<FToast> Shown;
	} Cases[] = {
		{"the service unavailable", [&] { CreateUploadFails(TEXT("unavailable"), TEXT("shedding")); }, false, 2, {{"Sent to Moodboard.", false}}},
		{"the service too busy", [&] { CreateUploadFails(TEXT("resource_exhausted"), TEXT("shedding")); }, false, 2, {{"Sent to Moodboard.", false}}},
		{"the store's 429 on the PUT", [this] { Dev(TEXT("POST"), TEXT("/upload-sink/script"), TEXT("{\"status\": 429}")); }, false, 2,
			{{"Sent to Moodboard.", false}}},
		{"the service unavailable for a viewport send", [&] { CreateUploadFails(TEXT("unavailable"), TEXT("shedding")); }, true, 2,
			{{"Sent to Moodboard.", false}}},
		{"the service's refusal", [&] { CreateUploadFails(TEXT("failed_precondition"), TEXT("Storage is full.")); }, false, 1,
			{{"Send to Moodboard failed: Storage is full.", true}}},
	};
	uint8 Shade = 30;
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FStandInNotifications::Reset();
		const int32 CreatesBefore = CountCalls(TEXT("CreateUpload"));
		const int32 PlacementsBefore = CountCalls(TEXT("PlaceHostImages"));
		Case.Arrange();
		if (Case.bViewport)
		{
			Send->SendViewport(Whiteboard());
		}
		else
		{
			Send->SendPictures({MakePicture(TEXT("beauty"), FColor(Shade, 90, 40))}, nullptr, Whiteboard(), TEXT("A"), TEXT("send"));
		}
		Shade += 40;
		EXPECT_EQ(WaitForToast(), Case.Shown);
		EXPECT_EQ(CountCalls(TEXT("CreateUpload")) - CreatesBefore, Case.Creates);
		if (Case.Shown[0].bFailure)
		{
			EXPECT_EQ(CountCalls(TEXT("PlaceHostImages")), PlacementsBefore);
			continue;
		}
		EXPECT_EQ(CountCalls(TEXT("PlaceHostImages")), PlacementsBefore + 1);
		const TArray<TSharedPtr<FJsonObject>> Made = Resources();
		if (Made.IsEmpty())
		{
			ADD_FAILURE() << "nothing went up";
			continue;
		}
		EXPECT_EQ(PlacedOnDocument(TEXT("doc-wb"), Made.Last()->GetStringField(TEXT("id"))), 1);
	}
}

// A send's upload the service stays too busy for fails once the send's time is over, saying so; one waiting to go again
// when the send component shuts down sends nothing more, and says nothing.
TEST_F(FZizevaSendPeerTest, ASendsUploadTheServiceStaysBusyForFailsWhenItsTimeIsOverAndNoneGoesAgainAfterTheShutDown)
{
	SeedBoards();
	ZizevaTest::FScopedVirtualClock Clock;
	Dev(TEXT("POST"), TEXT("/__dev/script"),
		TEXT("{\"method\": \"zizeva.resources.v1.ResourcesService/CreateUpload\", \"forMs\": 600000, \"fail\": {\"code\": \"resource_exhausted\", \"message\": \"shedding\"}}"));
	const int32 CreatesBefore = CountCalls(TEXT("CreateUpload"));
	const double Start = FPlatformTime::Seconds();
	Send->SendPictures({MakePicture(TEXT("beauty"), FColor(200, 30, 90))}, nullptr, Whiteboard(), TEXT("A"), TEXT("send"));
	const TArray<double> SentAt = StepRecordingCalls(TEXT("CreateUpload"), CreatesBefore, []() { return !Toasts().empty(); }, 60.0);
	ASSERT_FALSE(Toasts().empty());
	EXPECT_GE(FPlatformTime::Seconds() - Start, FZizevaSend::UploadRideOutSeconds);
	EXPECT_EQ(Toasts(), (std::vector<FToast>{{"Send to Moodboard failed: The picture did not go up: Zizeva stayed too busy for it for 30 s (shedding).", true}}));
	// Sent again on the calls' own ride-out schedule (after 1 and 2 s, then every 4 s), and a last time as the time ends.
	ZizevaRideOutTest::ExpectWaits(SentAt, true, StepSlack);
	ASSERT_FALSE(SentAt.IsEmpty());
	EXPECT_NEAR(SentAt.Last() - SentAt[0], FZizevaSend::UploadRideOutSeconds, 0.2);
	const int32 Creates = CountCalls(TEXT("CreateUpload"));
	EXPECT_EQ(Creates - CreatesBefore, SentAt.Num());
	EXPECT_EQ(CountCalls(TEXT("PlaceHostImages")), 0);

	FStandInNotifications::Reset();
	Send->SendPictures({MakePicture(TEXT("beauty"), FColor(20, 200, 90))}, nullptr, Whiteboard(), TEXT("B"), TEXT("send"));
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([&]() { return CountCalls(TEXT("CreateUpload")) == Creates + 2; }, 10.0, 0.05));
	// Its second send answered, the upload waits 2 s to go again.
	ZizevaTest::StepVirtual(0.5, 0.05);
	Send->Shutdown();
	ZizevaTest::StepVirtual(10.0, 0.05);
	EXPECT_TRUE(Toasts().empty());
	EXPECT_EQ(CountCalls(TEXT("CreateUpload")), Creates + 2);
	Dev(TEXT("POST"), TEXT("/__dev/script"), TEXT("{\"method\": \"zizeva.resources.v1.ResourcesService/CreateUpload\", \"times\": 0}"));
}

// A placement that never had the service's word within the send's time may have been placed: the send says it is not
// confirmed, and a send of the same picture to the same place carries the same operation id, which the service knows.
// A send the shut-down cuts short before its word leaves nothing of its own unnamed: the pictures no placement can have used
// are deleted. A placement waiting out a busy service is ended with the send component: it sends nothing more once the
// service serves again, so its picture, which the service never placed, is deleted too. (One whose placement may have been
// carried out is noted unreleased instead: a scene may show it.)
TEST_F(FZizevaSendPeerTest, ASendTheShutDownCutsShortDeletesWhatNothingUsesAndNotesWhatMayBePlaced)
{
	ZizevaTest::FScopedVirtualClock Clock;
	const struct
	{
		const char* Name;
		const TCHAR* BusyMethod;
		/** Answered before the spell begins. */
		int32 Skip;
	} Cases[] = {
		{"its placement waits out a busy service", TEXT("zizeva.projects.v1.ScenesService/UpdateScene"), 0},
		{"its second picture waits to go up", TEXT("zizeva.resources.v1.ResourcesService/CreateUpload"), 1},
	};
	uint8 Shade = 40;
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		if (&Case != &Cases[0])
		{
			Send = MakeShared<FZizevaSend>(Services);
			Services->Send = Send;
		}
		const FZizevaSendTarget Target = SceneTarget(MakeScene(TEXT("Cut")));
		Dev(TEXT("POST"), TEXT("/__dev/script"), FString::Printf(
			TEXT("{\"method\": \"%s\", \"skip\": %d, \"forMs\": 600000, \"fail\": {\"code\": \"resource_exhausted\", \"message\": \"shedding\"}}"), Case.BusyMethod, Case.Skip));
		const FZizevaSendPicture Beauty = MakePicture(TEXT("beauty"), FColor(Shade, 30, 150));
		const FZizevaSendPicture Pass = MakePicture(TEXT("pass1"), FColor(30, Shade, 150));
		Shade += 60;
		const int32 Placements = CountCalls(TEXT("UpdateScene"));
		const int32 Creates = CountCalls(TEXT("CreateUpload"));
		const int32 DeletesBefore = Deletes().Num();
		Send->SendPictures({Beauty, Pass}, nullptr, Target, TEXT("Cut"), TEXT("send"));
		const bool bPlacementWaits = Case.Skip == 0;
		ASSERT_TRUE(ZizevaTest::StepVirtualUntil([&]() { return bPlacementWaits ? CountCalls(TEXT("UpdateScene")) > Placements : CountCalls(TEXT("CreateUpload")) >= Creates + 2; },
			10.0, 0.05));
		ZizevaTest::StepVirtual(0.3, 0.05);
		ASSERT_TRUE(Toasts().empty()) << "the send said its word before the shut-down";
		const FString BeautyId = ResourceOf(Beauty);
		const FString PassId = ResourceOf(Pass);
		ASSERT_FALSE(BeautyId.IsEmpty());
		ASSERT_EQ(PassId.IsEmpty(), !bPlacementWaits);
		Send->Shutdown();
		ZizevaTest::PumpFor(0.3);
		Dev(TEXT("POST"), TEXT("/__dev/script"), FString::Printf(TEXT("{\"method\": \"%s\", \"times\": 0}"), Case.BusyMethod));

		TArray<FString> Deleted;
		const TArray<TSharedPtr<FJsonValue>> AllDeletes = Deletes();
		for (int32 Index = DeletesBefore; Index < AllDeletes.Num(); ++Index)
		{
			Deleted.Add(AllDeletes[Index]->AsString());
		}
		if (bPlacementWaits)
		{
			// The service serves again well past the placement's next send: nothing of it goes.
			ZizevaTest::StepVirtual(10.0, 0.25);
			WaitForServiceIdle();
			EXPECT_EQ(CountCalls(TEXT("UpdateScene")), Placements + 1) << "the placement went again after the shut-down";
			EXPECT_TRUE(SceneImage(Target.SceneId).IsEmpty()) << "the placement landed after the shut-down";
			Deleted.Sort();
			TArray<FString> Both = {BeautyId, PassId};
			Both.Sort();
			EXPECT_EQ(Deleted, Both) << "a picture nothing uses was left";
			EXPECT_FALSE(Api->GetUnreleasedResources().Contains(BeautyId));
		}
		else
		{
			EXPECT_EQ(Deleted, TArray<FString>{BeautyId}) << "the picture nothing placed was left";
			EXPECT_FALSE(Api->GetUnreleasedResources().Contains(BeautyId));
		}
		EXPECT_TRUE(Toasts().empty());
	}
}

TEST_F(FZizevaSendPeerTest, APlacementLeftWithoutTheServicesWordIsNotConfirmedAndSentAgainPlacesThePictureOnce)
{
	SeedBoards();
	ZizevaTest::FScopedVirtualClock Clock;
	// Every placement is carried out and answered with the service's unknown, for longer than the send's time.
	ScriptPlacement(TEXT("unknown"), true, 600000);
	const FZizevaSendPicture Picture = MakePicture(TEXT("beauty"), FColor(90, 140, 20));
	Send->SendPictures({Picture}, nullptr, Whiteboard(), TEXT("Shot"), TEXT("send"));
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([]() { return !Toasts().empty(); }, 60.0, 0.05));
	const std::vector<FToast> Open = Toasts();
	ASSERT_EQ(Open.size(), 1u);
	EXPECT_TRUE(Open[0].bFailure);
	EXPECT_EQ(Open[0].Text.rfind("Send to Moodboard is not confirmed: ", 0), 0u) << Open[0].Text;
	EXPECT_NE(Open[0].Text.find("The picture may be there already; sending it there again does not place it twice."), std::string::npos) << Open[0].Text;
	EXPECT_EQ(Send->GetLastTarget().Kind, EZizevaSendTargetKind::None);
	ASSERT_EQ(Resources().Num(), 1);
	const FString ResourceId = Resources()[0]->GetStringField(TEXT("id"));
	EXPECT_EQ(PlacedOnDocument(TEXT("doc-wb"), ResourceId), 1);
	const TArray<FString> OpIds = PlacementOpIds();
	ASSERT_GE(OpIds.Num(), 2) << "the placement did not go again";
	EXPECT_EQ(OpIds.FilterByPredicate([&OpIds](const FString& OpId) { return OpId == OpIds[0]; }).Num(), OpIds.Num());

	// The service answers again: the same picture sent to the same place is known, and placed nothing more.
	Dev(TEXT("POST"), TEXT("/__dev/script"), TEXT("{\"method\": \"zizeva.documents.v1.DocumentsService/PlaceHostImages\", \"times\": 0}"));
	FStandInNotifications::Reset();
	Send->SendPictures({Picture}, nullptr, Whiteboard(), TEXT("Shot"), TEXT("send"));
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([]() { return !Toasts().empty(); }, 20.0, 0.05));
	EXPECT_EQ(Toasts(), (std::vector<FToast>{{"Sent to Moodboard.", false}}));
	EXPECT_EQ(PlacementOpIds().Last(), OpIds[0]);
	EXPECT_EQ(Resources().Num(), 1);
	EXPECT_EQ(PlacedOnDocument(TEXT("doc-wb"), ResourceId), 1);

	// Once confirmed, the same picture sent there again is another placement.
	FStandInNotifications::Reset();
	Send->SendPictures({Picture}, nullptr, Whiteboard(), TEXT("Shot"), TEXT("send"));
	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([]() { return !Toasts().empty(); }, 20.0, 0.05));
	EXPECT_EQ(Toasts(), (std::vector<FToast>{{"Sent to Moodboard.", false}}));
	EXPECT_NE(PlacementOpIds().Last(), OpIds[0]);
	EXPECT_EQ(PlacedOnDocument(TEXT("doc-wb"), ResourceId), 2);
}

// Two sends to what a placement sets (a scene's picture, a storyboard panel), the first held back by a service that
// answers it unavailable once, at its placement or at its upload, while the second goes through in the first's wait: the
// place shows the second's picture, the first is never placed after it, and its toast says that it gave way to a later send.
TEST_F(FZizevaSendPeerTest, AnEarlierSendHeldBackByABusyServiceIsNeverPlacedAfterALaterSendToTheSamePlace)
{
	SeedBoards();
	ZizevaTest::FScopedVirtualClock Clock;
	const struct
	{
		const char* Name;
		bool bScene;
		/** The first send's upload is held back; else its placement. */
		bool bUploadHeld;
	} Cases[] = {
		{"a scene, its placement answered unavailable", true, false},
		{"a storyboard panel, its placement answered unavailable", false, false},
		{"a scene, its upload answered unavailable", true, true},
		{"a storyboard panel, its upload answered unavailable", false, true},
	};
	uint8 Shade = 20;
	int32 Row = 0;
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FStandInNotifications::Reset();
		const FZizevaSendTarget Target = Case.bScene ? SceneTarget(MakeScene(TEXT("Opening"))) : PanelTarget(FString::Printf(TEXT("panel-%d"), ++Row));
		const TCHAR* const PlaceMethod = Case.bScene ? TEXT("UpdateScene") : TEXT("PlaceHostImages");
		const TCHAR* const HeldMethod = Case.bUploadHeld ? TEXT("CreateUpload") : PlaceMethod;
		ScriptFailure(*(FString(Case.bUploadHeld ? TEXT("zizeva.resources.v1.ResourcesService/") : Case.bScene ? TEXT("zizeva.projects.v1.ScenesService/") : TEXT("zizeva.documents.v1.DocumentsService/")) + HeldMethod),
			TEXT("unavailable"), TEXT(""));
		const int32 HeldBefore = CountCalls(HeldMethod);
		const int32 PlacedBefore = CountCalls(PlaceMethod);
		const FZizevaSendPicture First = MakePicture(TEXT("beauty"), FColor(Shade, 70, 70));
		const FZizevaSendPicture Second = MakePicture(TEXT("beauty"), FColor(70, Shade, 70));
		Shade += 40;

		Send->SendPictures({First}, nullptr, Target, TEXT("First"), TEXT("send"));
		// Answered unavailable, it waits 1 s to go again, on the virtual clock; the second send goes meanwhile.
		ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return CountCalls(HeldMethod) == HeldBefore + 1; }));
		ZizevaTest::PumpFor(0.2);
		Send->SendPictures({Second}, nullptr, Target, TEXT("Second"), TEXT("send"));
		const std::string Sent = "Sent to " + Str(Target.Label) + ".";
		ASSERT_TRUE(ZizevaTest::PumpUntil([&Sent]() { return Shows(Sent); }, 20.0));
		// The first one's wait passes, and it ends.
		ASSERT_TRUE(ZizevaTest::StepVirtualUntil([]() { return Toasts().size() >= 2; }, 10.0, 0.05));
		WaitForServiceIdle();

		EXPECT_EQ(ShownOn(Target), ResourceOf(Second)) << "the place shows the older picture";
		EXPECT_EQ(CountCalls(PlaceMethod) - PlacedBefore, Case.bUploadHeld ? 1 : 2) << "the first send was placed after the second";
		EXPECT_EQ(SortedToasts(), (std::vector<FToast>{
			{"Send to " + Str(Target.Label) + " gave way: a later send to it went after it. The uploaded picture stays in the project's gallery.", true},
			{Sent, false}}));
	}
}

// An earlier send that gave way to a later one says only that: the later one may fail (here the service refuses it), and
// then the place shows neither picture. Judged by what the service holds.
TEST_F(FZizevaSendPeerTest, AnEarlierSendThatGaveWayToALaterOneThatFailedSaysOnlyWhatIsTrue)
{
	SeedBoards();
	ZizevaTest::FScopedVirtualClock Clock;
	uint8 Shade = 40;
	for (const bool bScene : {true, false})
	{
		SCOPED_TRACE(bScene ? "a scene" : "a storyboard panel");
		FStandInNotifications::Reset();
		const FZizevaSendTarget Target = bScene ? SceneTarget(MakeScene(TEXT("Refused"))) : PanelTarget(TEXT("panel-refused"));
		const TCHAR* const PlaceMethod = bScene ? TEXT("UpdateScene") : TEXT("PlaceHostImages");
		const FString Path = FString(bScene ? TEXT("zizeva.projects.v1.ScenesService/") : TEXT("zizeva.documents.v1.DocumentsService/")) + PlaceMethod;
		// The first send's placement is answered unavailable and waits to go again; the second's is refused.
		Dev(TEXT("POST"), TEXT("/__dev/script"), FString::Printf(TEXT("{\"method\": \"%s\", \"fail\": {\"code\": \"unavailable\", \"message\": \"scripted unavailable\"}}"), *Path));
		Dev(TEXT("POST"), TEXT("/__dev/script"),
			FString::Printf(TEXT("{\"method\": \"%s\", \"queue\": true, \"fail\": {\"code\": \"permission_denied\", \"message\": \"scripted refusal\"}}"), *Path));
		const int32 Before = CountCalls(PlaceMethod);
		const FZizevaSendPicture First = MakePicture(TEXT("beauty"), FColor(Shade, 10, 90));
		const FZizevaSendPicture Second = MakePicture(TEXT("beauty"), FColor(90, Shade, 10));
		Shade += 60;

		Send->SendPictures({First}, nullptr, Target, TEXT("First"), TEXT("send"));
		ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return CountCalls(PlaceMethod) == Before + 1; }));
		ZizevaTest::PumpFor(0.2);
		Send->SendPictures({Second}, nullptr, Target, TEXT("Second"), TEXT("send"));
		ASSERT_TRUE(ZizevaTest::StepVirtualUntil([]() { return Toasts().size() >= 2; }, 20.0, 0.05));
		WaitForServiceIdle();

		EXPECT_EQ(CountCalls(PlaceMethod) - Before, 2) << "the first send was placed after the second";
		const FString Shown = bScene ? SceneImage(Target.SceneId) : PanelImage(Target.PanelId);
		EXPECT_TRUE(Shown.IsEmpty()) << "the place shows " << Str(Shown);
		EXPECT_EQ(SortedToasts(), (std::vector<FToast>{
			{"Send to " + Str(Target.Label) + " failed: scripted refusal. The uploaded picture stays in the project's gallery.", true},
			{"Send to " + Str(Target.Label) + " gave way: a later send to it went after it. The uploaded picture stays in the project's gallery.", true}}));
	}
}

// A send to what a placement sets while the placement of an earlier send is on its way, held by the service past its
// deadline and carried out later still: the later one goes once the earlier one's time is up, and once more when the
// earlier one can no longer land, so that the place shows the later picture however late the earlier one landed. That
// one more is owed as the user who sent it: after a sign-out, or another user's sign-in, it goes with the sender's ended
// sign-in (never as the other user); with no token left it waits for the sender's next sign-in. A scene is read first,
// and set again only while it shows the earlier send's picture: a change made on the web meanwhile stays.
class FZizevaSendLandsLateTest : public FZizevaSendPeerTest
{
protected:
	/** Who is signed in when the one more is due, or what happened meanwhile. */
	enum class EInTheWait : uint8
	{
		TheSender,
		NoOne,
		AnotherUser,
		TheSenderAgain,
		/** The sender's sign-in ended with no token left (it expired); the sender signs in again after the wait. */
		NoTokenLeft,
		/** The web sets the scene to another picture after the earlier send landed. */
		WebSetsIt,
		/** The editor closes after the earlier send landed, before the one more is due. */
		TheEditorCloses,
	};

	void SendAfterOneThatLandsLate(bool bScene, EInTheWait InTheWait = EInTheWait::TheSender)
	{
		SeedBoards();
		ZizevaTest::FScopedVirtualClock Clock;
		// As the editor learns a sign-in's user, once it has asked.
		const auto NameUser = [this](const TCHAR* UserId)
		{
			Services->UserId = UserId;
			Services->Api->GetOwed()->NameUser(UserId);
		};
		// The fixture's sign-in.
		NameUser(TEXT("user_dev"));
		const FZizevaSendTarget Target = bScene ? SceneTarget(MakeScene(TEXT("Opening"))) : PanelTarget(TEXT("panel-late"));
		const TCHAR* const PlaceMethod = bScene ? TEXT("UpdateScene") : TEXT("PlaceHostImages");
		const FString Path = FString(bScene ? TEXT("zizeva.projects.v1.ScenesService/") : TEXT("zizeva.documents.v1.DocumentsService/")) + PlaceMethod;
		// Held for longer, in real time, than the first placement's 30 s take on the virtual clock.
		Dev(TEXT("POST"), TEXT("/__dev/script"), FString::Printf(TEXT("{\"method\": \"%s\", \"holdMs\": 8000}"), *Path));
		const int32 PlacedBefore = CountCalls(PlaceMethod);
		const FZizevaSendPicture First = MakePicture(TEXT("beauty"), FColor(200, 120, 10));
		const FZizevaSendPicture Second = MakePicture(TEXT("beauty"), FColor(10, 120, 200));

		Send->SendPictures({First}, nullptr, Target, TEXT("First"), TEXT("send"));
		ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return CountCalls(PlaceMethod) == PlacedBefore + 1; }));
		// The second send's time starts well after the first's.
		ZizevaTest::StepVirtual(5.0, 0.25);
		Send->SendPictures({Second}, nullptr, Target, TEXT("Second"), TEXT("send"));
		ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return !ResourceOf(Second).IsEmpty(); }));
		ZizevaTest::PumpFor(0.2);
		// The first placement's deadline passes with its request on its way (it ends then); the second goes, and its answer
		// is waited for in real time.
		const std::string Sent = "Sent to " + Str(Target.Label) + ".";
		ASSERT_TRUE(ZizevaTest::StepVirtualUntil([]() { return !Toasts().empty(); }, 40.0, 0.25));
		ASSERT_TRUE(ZizevaTest::PumpUntil([&Sent]() { return Shows(Sent); }, 20.0));
		// The service carries out the first placement after the second.
		WaitForServiceIdle();
		EXPECT_EQ(ShownOn(Target), ResourceOf(First)) << "the first placement did not land late, so this shows nothing";

		const auto SignIn = [this, &NameUser](const TCHAR* UserId)
		{
			const TSharedRef<FJsonObject> Pair = Dev(TEXT("POST"), TEXT("/__auth/pair"), FString::Printf(TEXT("{\"userId\": \"%s\"}"), UserId));
			Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));
			NameUser(UserId);
		};
		int32 OtherPlacements = 0;
		if (InTheWait == EInTheWait::TheEditorCloses)
		{
			// The send component shuts down, and what the editor owes goes among the exit's calls: the scene read shows the
			// earlier send's picture, and the later one is set again at once. It is written down all the same, as the earlier
			// one may still land after it.
			const ZizevaTest::FTempDir Folder;
			const FString Path = Folder.File(FZizevaOwed::FileName);
			Api->GetOwed()->KeepIn(Path);
			Send->Shutdown();
			Api->GetOwed()->SendAtExit();
			ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return CountCalls(PlaceMethod) == PlacedBefore + 3; }, 20.0)) << "nothing set again at the exit";
			WaitForServiceIdle();
			EXPECT_EQ(ShownOn(Target), ResourceOf(Second)) << "what the place shows after the exit";
			Api->GetOwed()->WriteDown();
			FString Written;
			ASSERT_TRUE(FFileHelper::LoadFileToString(Written, *Path)) << "the one more is not written down";
			EXPECT_NE(Str(Written).find("SetSceneAgain"), std::string::npos) << Str(Written);
			EXPECT_NE(Str(Written).find(Str(ResourceOf(First))), std::string::npos) << "it does not name what the earlier send set";
			return;
		}
		if (InTheWait == EInTheWait::WebSetsIt)
		{
			// A change of the scene's picture that is no send of this editor's.
			FZizevaProjectsV1UpdateSceneRequest Change;
			Change.ProjectId = ProjectId;
			Change.SceneId = Target.SceneId;
			Change.SetResourceId(TEXT("res_set_on_the_web"));
			bool bChanged = false;
			Services->Api->Scenes()->UpdateScene(Change, [&bChanged](const TProtoResult<FZizevaProjectsV1UpdateSceneResponse>& Result) { bChanged = Result.bOk; });
			ASSERT_TRUE(ZizevaTest::PumpUntil([&bChanged]() { return bChanged; }, 20.0));
			OtherPlacements = 1;
		}
		else if (InTheWait != EInTheWait::TheSender)
		{
			if (InTheWait == EInTheWait::NoTokenLeft)
			{
				Services->EndSignIn(FString());
			}
			Session->SignOut();
			Services->UserId.Empty();
		}
		if (InTheWait == EInTheWait::AnotherUser || InTheWait == EInTheWait::NoTokenLeft)
		{
			SignIn(TEXT("user_other"));
		}
		else if (InTheWait == EInTheWait::TheSenderAgain)
		{
			SignIn(TEXT("user_dev"));
		}
		const bool bPlacedAgain = InTheWait != EInTheWait::WebSetsIt && InTheWait != EInTheWait::NoTokenLeft;
		// Once the first can no longer land, the second goes once more (reading the scene first), or waits.
		ZizevaTest::StepVirtualUntil([&]() { return CountCalls(PlaceMethod) == PlacedBefore + 3 + OtherPlacements; }, FConnectCallCore::MayLandWithinSeconds, 0.25);
		WaitForServiceIdle();
		ZizevaTest::PumpFor(0.2);
		if (InTheWait == EInTheWait::NoTokenLeft)
		{
			EXPECT_EQ(ShownOn(Target), ResourceOf(First)) << "placed again with no sign-in of the sender's";
			EXPECT_EQ(CountCalls(PlaceMethod) - PlacedBefore, 2);
			// Owed still: the sender's next sign-in sends it.
			SignIn(TEXT("user_dev"));
			ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return CountCalls(PlaceMethod) == PlacedBefore + 3; }, 20.0));
			WaitForServiceIdle();
		}

		const FString Expected = InTheWait == EInTheWait::WebSetsIt ? FString(TEXT("res_set_on_the_web")) : ResourceOf(Second);
		EXPECT_EQ(ShownOn(Target), Expected) << "what the place shows";
		EXPECT_EQ(CountCalls(PlaceMethod) - PlacedBefore - OtherPlacements, bPlacedAgain || InTheWait == EInTheWait::NoTokenLeft ? 3 : 2);
		std::vector<FToast> ExpectedToasts = {
			{"Send to " + Str(Target.Label) + " gave way: a later send to it went after it. The uploaded picture stays in the project's gallery.", true},
			{Sent, false}};
		std::sort(ExpectedToasts.begin(), ExpectedToasts.end(), [](const FToast& A, const FToast& B) { return A.Text < B.Text; });
		EXPECT_EQ(SortedToasts(), ExpectedToasts);
	}
};

TEST_F(FZizevaSendLandsLateTest, ASceneIsSetOnceMoreWhenAnEarlierSendThatHadNoAnswerCanNoLongerLand)
{
	SendAfterOneThatLandsLate(true);
}

TEST_F(FZizevaSendLandsLateTest, AStoryboardPanelIsSetOnceMoreWhenAnEarlierSendThatHadNoAnswerCanNoLongerLand)
{
	SendAfterOneThatLandsLate(false);
}

TEST_F(FZizevaSendLandsLateTest, TheOneMorePlacementGoesOnlyAsTheUserWhoSent)
{
	const struct
	{
		const char* Name;
		bool bScene;
		EInTheWait InTheWait;
	} Cases[] = {
		{"a scene, signed out", true, EInTheWait::NoOne},
		{"a storyboard panel, another user signed in", false, EInTheWait::AnotherUser},
		{"a scene, the sender signed in again", true, EInTheWait::TheSenderAgain},
		{"a scene, the sender's sign-in ended with no token left", true, EInTheWait::NoTokenLeft},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FStandInNotifications::Reset();
		const int32 CallsBefore = [this]()
		{
			TArray<TSharedPtr<FJsonValue>> Parsed;
			FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/calls")).Body), Parsed);
			return Parsed.Num();
		}();
		SendAfterOneThatLandsLate(Case.bScene, Case.InTheWait);
		// Nothing went as the other user.
		TArray<TSharedPtr<FJsonValue>> Calls;
		FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/calls")).Body), Calls);
		for (int32 Index = CallsBefore; Index < Calls.Num(); ++Index)
		{
			const TSharedPtr<FJsonObject> Call = Calls[Index]->AsObject();
			FString UserId;
			Call->TryGetStringField(TEXT("userId"), UserId);
			const FString Method = Call->GetStringField(TEXT("method"));
			if (Method.EndsWith(TEXT("/UpdateScene")) || Method.EndsWith(TEXT("/PlaceHostImages")) || Method.EndsWith(TEXT("/GetProject")))
			{
				EXPECT_EQ(UserId, TEXT("user_dev")) << Str(Method);
			}
		}
		// Each case starts from the sender signed in.
		const TSharedRef<FJsonObject> Pair = Dev(TEXT("POST"), TEXT("/__auth/pair"), TEXT("{}"));
		Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));
	}
}

// A later change of a scene, made on the web while an earlier send's placement may still land, is never undone by the
// later send's one more: the scene is read first, and set again only while it shows the earlier send's picture.
TEST_F(FZizevaSendLandsLateTest, ALaterChangeOnTheWebIsNotSetOverByTheOneMore)
{
	SendAfterOneThatLandsLate(true, EInTheWait::WebSetsIt);
}

// The editor closing before the one more is due does not drop it: the exit sets the scene again where it shows the earlier
// send's picture, and writes the one more down for the next start.
TEST_F(FZizevaSendLandsLateTest, TheOneMoreIsNotDroppedByTheExit)
{
	SendAfterOneThatLandsLate(true, EInTheWait::TheEditorCloses);
}

// A placement the service stays too busy for through its whole time was not carried out: the send says that it failed
// and why, nothing is placed, and its sends went on the calls' ride-out schedule. One that the service may have carried
// out before it answered is not confirmed.
TEST_F(FZizevaSendPeerTest, APlacementTheServiceStaysTooBusyForIsNotPlacedAndSaysSo)
{
	SeedBoards();
	ZizevaTest::FScopedVirtualClock Clock;
	const struct
	{
		const char* Name;
		bool bScene;
		/** Its first send is carried out and answered with the service's internal, before the spell. */
		bool bFirstCarriedOut;
	} Cases[] = {
		{"a whiteboard", false, false},
		{"a scene", true, false},
		{"a whiteboard whose first send was carried out", false, true},
	};
	uint8 Shade = 30;
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FStandInNotifications::Reset();
		const FZizevaSendTarget Target = Case.bScene ? SceneTarget(MakeScene(TEXT("Busy"))) : Whiteboard();
		const TCHAR* const PlaceMethod = Case.bScene ? TEXT("UpdateScene") : TEXT("PlaceHostImages");
		const FString Path = FString(Case.bScene ? TEXT("zizeva.projects.v1.ScenesService/") : TEXT("zizeva.documents.v1.DocumentsService/")) + PlaceMethod;
		if (Case.bFirstCarriedOut)
		{
			Dev(TEXT("POST"), TEXT("/__dev/script"),
				FString::Printf(TEXT("{\"method\": \"%s\", \"failAfter\": true, \"fail\": {\"code\": \"internal\", \"message\": \"scripted internal\"}}"), *Path));
		}
		Dev(TEXT("POST"), TEXT("/__dev/script"),
			FString::Printf(TEXT("{\"method\": \"%s\", \"queue\": true, \"forMs\": 600000, \"fail\": {\"code\": \"resource_exhausted\", \"message\": \"scripted resource_exhausted\"}}"), *Path));
		const FZizevaSendPicture Picture = MakePicture(TEXT("beauty"), FColor(Shade, 30, 150));
		Shade += 50;
		const int32 Before = CountCalls(PlaceMethod);
		Send->SendPictures({Picture}, nullptr, Target, TEXT("Busy"), TEXT("send"));
		const TArray<double> SentAt = StepRecordingCalls(PlaceMethod, Before, []() { return !Toasts().empty(); }, 60.0);
		ASSERT_EQ(Toasts().size(), 1u);
		const FToast Shown = Toasts()[0];
		EXPECT_TRUE(Shown.bFailure);
		if (Case.bFirstCarriedOut)
		{
			EXPECT_EQ(Shown.Text.rfind("Send to Moodboard is not confirmed: ", 0), 0u) << Shown.Text;
			EXPECT_EQ(PlacedOnDocument(TEXT("doc-wb"), ResourceOf(Picture)), 1);
		}
		else
		{
			EXPECT_EQ(Shown.Text, "Send to " + Str(Target.Label) + " failed: Zizeva stayed too busy for it for 30 s (scripted resource_exhausted). "
				"The uploaded picture stays in the project's gallery.");
			EXPECT_TRUE(Case.bScene ? SceneImage(Target.SceneId).IsEmpty() : PlacedOnDocument(TEXT("doc-wb"), ResourceOf(Picture)) == 0) << "placed";
		}
		// Its deadline cut the last wait short: no send went as it ended.
		ZizevaRideOutTest::ExpectWaits(SentAt, false, StepSlack);
		Dev(TEXT("POST"), TEXT("/__dev/script"), FString::Printf(TEXT("{\"method\": \"%s\", \"times\": 0}"), *Path));
	}
}

// A send goes into the project and onto the place it was sent to, whatever the send project is by the time its pictures
// are captured, rendered or uploaded: a change of the send project meanwhile leaves the send where it was sent.
TEST_F(FZizevaSendPeerTest, ASendStaysInTheProjectItWasSentToWhenTheSendProjectChangesMeanwhile)
{
	SeedBoards();
	const FString Other = ZizevaDevServiceTest::CreateProject(*Api, TEXT("Other Project"));
	ASSERT_FALSE(Other.IsEmpty());
	const struct
	{
		const char* Name;
		TFunction<void()> Start;
	} Cases[] = {
		{"two pictures, the first upload answered unavailable once", [this]
			{
				ScriptFailure(TEXT("zizeva.resources.v1.ResourcesService/CreateUpload"), TEXT("unavailable"), TEXT(""));
				const int32 Before = CountCalls(TEXT("CreateUpload"));
				Send->SendPictures({MakePicture(TEXT("beauty"), FColor(240, 20, 20)), MakePicture(TEXT("depth"), FColor(20, 20, 240))}, nullptr, Whiteboard(), TEXT("Shot"), TEXT("send"));
				// It waits to go again.
				EXPECT_TRUE(ZizevaTest::PumpUntil([this, Before]() { return CountCalls(TEXT("CreateUpload")) == Before + 1; }));
			}},
		{"a viewport send whose capture is queued", [this]
			{
				Services->PassOverride = {TEXT("beauty"), TEXT("depth")};
				Send->SendViewport(Whiteboard());
			}},
		{"a render-graph send", [this]
			{
				StartGraphSend()->SendViewport(Whiteboard());
				EXPECT_TRUE(GraphSend->IsRunning());
			}},
	};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FStandInNotifications::Reset();
		const int32 ResourcesBefore = Resources().Num();
		const int32 PlacementsBefore = Placements().Num();
		Case.Start();
		Environment.Prefs->SendProjectId = Other;
		Environment.Prefs->SendProjectName = TEXT("Other Project");
		ASSERT_TRUE(ZizevaTest::PumpUntil([]()
			{
				const std::vector<FToast> Shown = Toasts();
				return std::any_of(Shown.begin(), Shown.end(), [](const FToast& Toast) { return Toast.bFailure || Toast.Text == "Sent to Moodboard."; });
			}, 20.0));
		EXPECT_TRUE(Shows("Sent to Moodboard."));
		const TArray<TSharedPtr<FJsonObject>> Uploaded = Resources();
		EXPECT_GT(Uploaded.Num(), ResourcesBefore);
		for (int32 Index = ResourcesBefore; Index < Uploaded.Num(); ++Index)
		{
			EXPECT_EQ(Uploaded[Index]->GetStringField(TEXT("projectId")), ProjectId) << Str(Uploaded[Index]->GetStringField(TEXT("filename")));
		}
		const TArray<TSharedPtr<FJsonValue>> Placed = Placements();
		ASSERT_EQ(Placed.Num(), PlacementsBefore + 1);
		EXPECT_EQ(Placed.Last()->AsObject()->GetStringField(TEXT("projectId")), ProjectId);
		EXPECT_EQ(Str(Placed.Last()->AsObject()->GetStringField(TEXT("documentId"))), "doc-wb");
		Services->PassOverride.Reset();
		Environment.Prefs->SendProjectId = ProjectId;
		Environment.Prefs->SendProjectName = TEXT("Send Project");
	}
}

// A send into a storyboard panel sets the panel, whatever an earlier send of the same picture there left open: after one
// the service carried out without its word, and a later send of another picture, the first picture sent again is what
// the panel shows (where a whiteboard keeps the operation id, so that a picture is added once).
TEST_F(FZizevaSendPeerTest, AStoryboardPanelSentAPictureAgainShowsItWhateverAnEarlierSendOfItLeftOpen)
{
	SeedBoards();
	ZizevaTest::FScopedVirtualClock Clock;
	const FZizevaSendTarget Panel = PanelTarget(TEXT("panel-again"));
	const FZizevaSendPicture First = MakePicture(TEXT("beauty"), FColor(230, 200, 10));
	const FZizevaSendPicture Second = MakePicture(TEXT("beauty"), FColor(10, 200, 230));
	// Every placement is carried out and answered with the service's unknown, for longer than the send's time.
	ScriptPlacement(TEXT("unknown"), true, 600000);
	Send->SendPictures({First}, nullptr, Panel, TEXT("First"), TEXT("send"));
	StepRecordingCalls(TEXT("PlaceHostImages"), 0, []() { return !Toasts().empty(); }, 60.0);
	ASSERT_EQ(Toasts().size(), 1u);
	EXPECT_EQ(Toasts()[0].Text.rfind("Send to Beats is not confirmed: ", 0), 0u) << Toasts()[0].Text;
	EXPECT_EQ(PanelImage(TEXT("panel-again")), ResourceOf(First));
	Dev(TEXT("POST"), TEXT("/__dev/script"), TEXT("{\"method\": \"zizeva.documents.v1.DocumentsService/PlaceHostImages\", \"times\": 0}"));

	for (const FZizevaSendPicture* Picture : {&Second, &First})
	{
		FStandInNotifications::Reset();
		Send->SendPictures({*Picture}, nullptr, Panel, TEXT("Again"), TEXT("send"));
		ASSERT_TRUE(ZizevaTest::StepVirtualUntil([]() { return !Toasts().empty(); }, 20.0, 0.05));
		EXPECT_EQ(Toasts(), (std::vector<FToast>{{"Sent to Beats.", false}}));
		EXPECT_EQ(PanelImage(TEXT("panel-again")), ResourceOf(*Picture));
	}
}

// A release of a sent picture that the service stays too busy for through the release's whole time was not carried out:
// the picture stays on the service, and the next send of it, answered with it, uses it.
TEST_F(FZizevaSendPeerTest, APictureWhoseReleaseTheServiceStayedTooBusyForIsUsedByTheNextSendOfIt)
{
	SeedBoards();
	ZizevaTest::FScopedVirtualClock Clock;
	const FZizevaSendPicture Picture = MakePicture(TEXT("beauty"), FColor(120, 200, 40));
	Send->SendPictures({Picture}, nullptr, ZizevaSend::MakeGalleryTarget(), TEXT("A"), TEXT("send"));
	ASSERT_TRUE(ZizevaTest::PumpUntil([]() { return Shows("Sent to Gallery."); }));
	const FString Kept = ResourceOf(Picture);
	ASSERT_FALSE(Kept.IsEmpty());
	Dev(TEXT("POST"), TEXT("/__dev/script"),
		TEXT("{\"method\": \"zizeva.resources.v1.ResourcesService/DeleteResource\", \"forMs\": 600000, \"fail\": {\"code\": \"resource_exhausted\", \"message\": \"shedding\"}}"));
	const int32 Before = CountCalls(TEXT("DeleteResource"));
	Send->DeleteUpload(Kept);
	const TArray<double> SentAt = StepRecordingCalls(TEXT("DeleteResource"), Before, [this]() { return !Api->GetUnreleasedResources().IsEmpty(); },
		FZizevaUploader::ReleaseSeconds + 10.0);
	ASSERT_EQ(Str(FString::Join(Api->GetUnreleasedResources(), TEXT(", "))), Str(Kept)) << "the release did not end";
	EXPECT_GT(SentAt.Num(), 4) << "the release did not ride the spell out";
	Dev(TEXT("POST"), TEXT("/__dev/script"), TEXT("{\"method\": \"zizeva.resources.v1.ResourcesService/DeleteResource\", \"times\": 0}"));
	ASSERT_FALSE(ResourceOf(Picture).IsEmpty());

	FStandInNotifications::Reset();
	Send->SendPictures({Picture}, nullptr, Whiteboard(), TEXT("A"), TEXT("send"));
	ASSERT_TRUE(ZizevaTest::PumpUntil([]() { return !Toasts().empty(); }));
	EXPECT_EQ(Toasts(), (std::vector<FToast>{{"Sent to Moodboard.", false}}));
	EXPECT_EQ(PlacedOnDocument(TEXT("doc-wb"), Kept), 1);
	EXPECT_EQ(CountCalls(TEXT("DeleteResource")), Before + SentAt.Num()) << "a deletion went after the spell";
}

// The same picture sent while its deletion is on its way is not used, and the send tells the user what to do.
TEST_F(FZizevaSendPeerTest, ASendOfAPictureWhoseDeletionIsOnItsWaySaysToSendItAgainInAMoment)
{
	SeedBoards();
	const FZizevaSendPicture Picture = MakePicture(TEXT("beauty"), FColor(10, 120, 200));
	Send->SendPictures({Picture}, nullptr, ZizevaSend::MakeGalleryTarget(), TEXT("A"), TEXT("send"));
	EXPECT_EQ(WaitForToast(), (std::vector<FToast>{{"Sent to Gallery.", false}}));
	const FString FirstId = Resources().Last()->GetStringField(TEXT("id"));
	// The service takes its time over deleting the stored bytes.
	Dev(TEXT("POST"), TEXT("/__dev/pace"), TEXT("{\"method\": \"zizeva.resources.v1.ResourcesService/DeleteResource\", \"holdMs\": 1500}"));
	Send->DeleteUpload(FirstId);
	ASSERT_TRUE(ZizevaTest::PumpUntil([this]() { return CountCalls(TEXT("DeleteResource")) == 1; }));

	FStandInNotifications::Reset();
	Send->SendPictures({Picture}, nullptr, Whiteboard(), TEXT("A"), TEXT("send"));
	EXPECT_EQ(WaitForToast(), (std::vector<FToast>{{"Send to Moodboard failed: The same picture was being deleted from Zizeva as it was sent. Send it again in a moment.", true}}));
	EXPECT_EQ(CountCalls(TEXT("PlaceHostImages")), 0);

	// Once the deletion is through, the picture goes up anew and is placed.
	ASSERT_TRUE(ZizevaTest::PumpUntil([this]() { return Deletes().Num() == 1; }));
	FStandInNotifications::Reset();
	Send->SendPictures({Picture}, nullptr, Whiteboard(), TEXT("A"), TEXT("send"));
	EXPECT_EQ(WaitForToast(), (std::vector<FToast>{{"Sent to Moodboard.", false}}));
	const FString SecondId = Resources().Last()->GetStringField(TEXT("id"));
	EXPECT_NE(SecondId, FirstId);
	EXPECT_EQ(PlacedOnDocument(TEXT("doc-wb"), SecondId), 1);
}

class FZizevaSendPeekTest : public FZizevaSendPeerTest
{
protected:
	void SetUp() override
	{
		FZizevaSendPeerTest::SetUp();
		if (HasFatalFailure())
		{
			return;
		}
		Link->SetLink(ProjectId, Sequence->GetPathName(), FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens), EZizevaSyncTarget::Scenes);
	}

	void TearDown() override
	{
		FStandInSlate::SetActive(true);
		FZizevaSendPeerTest::TearDown();
	}

	/** Steps the clock past one peek tick and waits for what it started. */
	void StepOnePeek()
	{
		ZizevaTest::StepVirtual(3.1, 0.1);
		EXPECT_TRUE(ZizevaTest::PumpUntil([this]() { return !Send->IsPeekUploading(); }));
	}

	ZizevaTest::FScopedVirtualClock Clock;
};

TEST_F(FZizevaSendPeekTest, TheRunningPeekUploadsAChangedPictureAndDeletesTheOneItReplaces)
{
	Send->SetPeekEnabled(true);
	Send->SetPeekEnabled(true);
	EXPECT_TRUE(Send->IsPeekRunning());
	StepOnePeek();
	ASSERT_EQ(CountCalls(TEXT("CreateUpload")), 1);
	const TArray<TSharedPtr<FJsonObject>> First = Resources();
	ASSERT_EQ(First.Num(), 1);
	const FString FirstId = First[0]->GetStringField(TEXT("id"));
	EXPECT_EQ(Send->GetPeekResourceId(), FirstId);
	EXPECT_EQ(Send->GetPeekUrl(), FString::Printf(TEXT("%s/files/%s"), *BaseUrl, *FirstId));
	EXPECT_EQ(Str(First[0]->GetStringField(TEXT("filename"))), "unreal-peek.png");
	EXPECT_EQ(Str(First[0]->GetObjectField(TEXT("metadata"))->GetStringField(TEXT("kind"))), "peek");

	// The same picture again: nothing goes up.
	StepOnePeek();
	EXPECT_EQ(CountCalls(TEXT("CreateUpload")), 1);

	// Another picture replaces the first, which is deleted.
	const int32 Before = Broadcasts;
	Client->SetViewLocation(FVector(-300.0, 40.0, 20.0));
	StepOnePeek();
	EXPECT_EQ(CountCalls(TEXT("CreateUpload")), 2);
	const FString SecondId = Send->GetPeekResourceId();
	EXPECT_NE(SecondId, FirstId);
	ASSERT_TRUE(ZizevaTest::PumpUntil([this]() { return Deletes().Num() == 1; }));
	EXPECT_EQ(Deletes()[0]->AsString(), FirstId);
	EXPECT_GT(Broadcasts, Before);

	// Stopped, the peek keeps its picture and takes no more.
	Send->SetPeekEnabled(false);
	EXPECT_FALSE(Send->IsPeekRunning());
	Client->SetViewLocation(FVector(-600.0, 0.0, 0.0));
	ZizevaTest::StepVirtual(6.5, 0.1);
	ZizevaTest::PumpFor(0.2);
	EXPECT_EQ(CountCalls(TEXT("CreateUpload")), 2);
	EXPECT_EQ(Send->GetPeekResourceId(), SecondId);
	EXPECT_FALSE(Send->GetPeekUrl().IsEmpty());

	// Shut down, the current picture is deleted.
	Send->Shutdown();
	EXPECT_TRUE(Send->GetPeekUrl().IsEmpty());
	ASSERT_TRUE(ZizevaTest::PumpUntil([this]() { return Deletes().Num() == 2; }));
	EXPECT_EQ(Deletes()[1]->AsString(), SecondId);
}

TEST_F(FZizevaSendPeekTest, ThePictureTheServiceAlreadyHoldsReplacesNothing)
{
	Send->SetPeekEnabled(true);
	StepOnePeek();
	const FString FirstId = Send->GetPeekResourceId();
	ASSERT_FALSE(FirstId.IsEmpty());

	// The same picture for another project goes up again; the service answers with the resource it holds.
	const FString Other = ZizevaDevServiceTest::CreateProject(*Api, TEXT("Peek Other"));
	Link->SetLink(Other, Sequence->GetPathName(), Link->GetSequenceGuid(), EZizevaSyncTarget::Scenes);
	const int32 Before = Broadcasts;
	StepOnePeek();
	EXPECT_EQ(CountCalls(TEXT("CreateUpload")), 2);
	EXPECT_EQ(Send->GetPeekResourceId(), FirstId);
	EXPECT_TRUE(Deletes().IsEmpty());
	EXPECT_EQ(Broadcasts, Before);
}

// A peek picture the service answers with a finished resource of another upload (the same picture sent a moment before)
// is not the peek's own: it is shown, but neither the next peek picture nor the shut-down deletes it. Nor is the peek's
// own picture deleted once another upload was answered with it (the same picture sent after it).
TEST_F(FZizevaSendPeekTest, APeekAnsweredWithAnotherUploadsPictureNeverDeletesIt)
{
	const TSharedRef<FZizevaUploader> Other = FZizevaUploader::Create(Api.ToSharedRef());
	// Another upload of a picture: what the viewport shows now, or one of the size and hash of a picture the service holds
	// (which the service answers with that picture, before any byte goes).
	const auto SendPicture = [this, &Other](TArray<uint8> Bytes, const FString& Hash)
	{
		TOptional<FZizevaUploadResult> Sent;
		Other->Upload(ProjectId, TEXT("sent.png"), TEXT("image/png"), Bytes, Hash, nullptr, [&Sent](const FZizevaUploadResult& Result) { Sent = Result; });
		EXPECT_TRUE(ZizevaTest::PumpUntil([&Sent]() { return Sent.IsSet(); }));
		EXPECT_TRUE(Sent.IsSet() && Sent->bOk);
		return Sent.IsSet() ? Sent->ResourceId : FString();
	};
	TArray<uint8> Bytes;
	FString Hash;
	FString Error;
	ASSERT_TRUE(FZizevaFrameCapture::Get().CaptureViewport(320, Bytes, Hash, Error)) << TCHAR_TO_UTF8(*Error);
	const FString SentId = SendPicture(Bytes, Hash);

	Send->SetPeekEnabled(true);
	StepOnePeek();
	EXPECT_EQ(Send->GetPeekResourceId(), SentId);
	// Its address is that picture's, which presence then hands on.
	EXPECT_EQ(Send->GetPeekUrl(), FString::Printf(TEXT("%s/files/%s"), *BaseUrl, *SentId));
	Client->SetViewLocation(FVector(-300.0, 40.0, 20.0));
	StepOnePeek();
	const FString OwnId = Send->GetPeekResourceId();
	EXPECT_NE(OwnId, SentId);
	ZizevaTest::PumpFor(0.3);
	EXPECT_TRUE(Deletes().IsEmpty()) << "the other upload's picture was deleted";

	// The same picture sent now is answered with the peek's own, which the next peek picture then leaves in place.
	const TArray<TSharedPtr<FJsonObject>> Held = Resources();
	const TSharedPtr<FJsonObject>* Own = Held.FindByPredicate([&OwnId](const TSharedPtr<FJsonObject>& Resource) { return Resource->GetStringField(TEXT("id")) == OwnId; });
	ASSERT_NE(Own, nullptr);
	TArray<uint8> SameSize;
	SameSize.SetNumZeroed(int32((*Own)->GetNumberField(TEXT("size"))));
	EXPECT_EQ(SendPicture(MoveTemp(SameSize), (*Own)->GetStringField(TEXT("sha256"))), OwnId);
	Client->SetViewLocation(FVector(-600.0, 0.0, 0.0));
	StepOnePeek();
	const FString LastId = Send->GetPeekResourceId();
	EXPECT_NE(LastId, OwnId);
	ZizevaTest::PumpFor(0.3);
	EXPECT_TRUE(Deletes().IsEmpty()) << "a picture another upload uses was deleted";

	// The last picture, which no other upload uses, goes at the shut-down; the others stay.
	Send->Shutdown();
	ASSERT_TRUE(ZizevaTest::PumpUntil([this]() { return Deletes().Num() == 1; }));
	EXPECT_EQ(Deletes()[0]->AsString(), LastId);
	for (const FString& Kept : {SentId, OwnId})
	{
		EXPECT_TRUE(Resources().ContainsByPredicate([&Kept](const TSharedPtr<FJsonObject>& Resource) { return Resource->GetStringField(TEXT("id")) == Kept; })) << TCHAR_TO_UTF8(*Kept);
	}
}

// A send of the very picture the peek just replaced, while the service takes 3 s to carry out the peek's deletion of it and
// answers the send's CreateUpload 5 s late with that picture as the one it already holds: by the answer the picture is
// deleted, so the send is not placed with it, and is not said to be sent.
TEST_F(FZizevaSendPeekTest, ASendAnsweredWithThePeekPictureItsReleaseDeletedIsNotPlaced)
{
	SeedBoards();
	Send->SetPeekEnabled(true);
	StepOnePeek();
	const FString Replaced = Send->GetPeekResourceId();
	ASSERT_FALSE(Replaced.IsEmpty());
	TArray<uint8> Bytes;
	FString Hash;
	FString Error;
	ASSERT_TRUE(FZizevaFrameCapture::Get().CaptureViewport(320, Bytes, Hash, Error)) << TCHAR_TO_UTF8(*Error);

	Dev(TEXT("POST"), TEXT("/__dev/pace"), TEXT("{\"method\": \"zizeva.resources.v1.ResourcesService/DeleteResource\", \"holdMs\": 3000}"));
	Client->SetViewLocation(FVector(-300.0, 40.0, 20.0));
	StepOnePeek();
	ASSERT_NE(Send->GetPeekResourceId(), Replaced);
	Dev(TEXT("POST"), TEXT("/__dev/script"), TEXT("{\"method\": \"zizeva.resources.v1.ResourcesService/CreateUpload\", \"answerDelayMs\": 5000}"));
	FStandInNotifications::Reset();
	TArray<FZizevaSendPicture> Pictures;
	Pictures.Add({TEXT("beauty"), Bytes, TEXT("image/png")});
	Send->SendPictures(MoveTemp(Pictures), ZizevaSend::ViewportFacts(), Whiteboard(), TEXT("Viewport"), TEXT("viewport"));

	const std::vector<FToast> Shown = WaitForToast();
	ASSERT_EQ(Shown.size(), 1u);
	EXPECT_TRUE(Shown[0].bFailure) << Shown[0].Text;
	EXPECT_EQ(Shown[0].Text.rfind("Send to Moodboard failed: ", 0), 0u) << Shown[0].Text;
	// The race was met: the send's picture was the replaced one, and the service deleted it.
	EXPECT_EQ(CountCalls(TEXT("CreateUpload")), 3);
	EXPECT_TRUE(Deletes().ContainsByPredicate([&Replaced](const TSharedPtr<FJsonValue>& Deleted) { return Deleted->AsString() == Replaced; }));
	EXPECT_TRUE(Placements().IsEmpty()) << "placed with a deleted picture";
	Dev(TEXT("POST"), TEXT("/__dev/pace"), TEXT("{\"method\": \"zizeva.resources.v1.ResourcesService/DeleteResource\", \"holdMs\": 0}"));
}

// The editor closing while a peek picture is on its way, at each step of its upload, or while a send's picture is: what the
// upload made is released among the exit's own calls, or, where the service may still finish it or its id comes only after
// the API has shut down, noted on the API holder as left unreleased. Nothing of it stays on the service unnoted.
class FZizevaSendExitTest : public FZizevaSendPeekTest
{
protected:
	/** The step of the upload that the service, or its upload store, holds at the exit. */
	enum class EHeldAtExit
	{
		Create,
		Put,
		Finalize,
		/** Not the peek's: a send's PUT held by the upload store. */
		SendPut,
	};

	/** Holds the step, closes the editor as its module does, and reads what the service and the API holder are left with. */
	void ExitWhileHeld(EHeldAtExit Held)
	{
		switch (Held)
		{
		case EHeldAtExit::Create:
			Dev(TEXT("POST"), TEXT("/__dev/script"), TEXT("{\"method\": \"zizeva.resources.v1.ResourcesService/CreateUpload\", \"answerDelayMs\": 600}"));
			break;
		case EHeldAtExit::Put:
		case EHeldAtExit::SendPut:
			Dev(TEXT("POST"), TEXT("/upload-sink/script"), TEXT("{\"status\": 200, \"times\": 1, \"delayMs\": 5000}"));
			break;
		case EHeldAtExit::Finalize:
			Dev(TEXT("POST"), TEXT("/__dev/script"), TEXT("{\"method\": \"zizeva.resources.v1.ResourcesService/FinalizeUpload\", \"holdMs\": 600}"));
			break;
		}
		const bool bPeek = Held != EHeldAtExit::SendPut;
		if (bPeek)
		{
			Send->SetPeekEnabled(true);
			ZizevaTest::StepVirtual(3.1, 0.1);
		}
		else
		{
			SeedBoards();
			TArray<FZizevaSendPicture> Pictures;
			Pictures.Add(MakePicture(TEXT("beauty"), FColor(200, 30, 30)));
			Send->SendPictures(MoveTemp(Pictures), ZizevaSend::ViewportFacts(), Whiteboard(), TEXT("Viewport"), TEXT("viewport"));
		}
		// The service (or its upload store) holds the step.
		const TCHAR* const HeldMethod = Held == EHeldAtExit::Create ? TEXT("/CreateUpload") : TEXT("/FinalizeUpload");
		ASSERT_TRUE(ZizevaTest::PumpUntil([this, Held, HeldMethod]()
			{
				const TSharedRef<FJsonObject> Busy = Dev(TEXT("GET"), TEXT("/__dev/busy"));
				if (Held == EHeldAtExit::Put || Held == EHeldAtExit::SendPut)
				{
					return Busy->GetNumberField(TEXT("puts")) > 0;
				}
				return ArrayOf(Busy, TEXT("calls")).ContainsByPredicate([HeldMethod](const TSharedPtr<FJsonValue>& Call)
					{
						return Call->AsObject()->GetStringField(TEXT("method")).EndsWith(HeldMethod);
					});
			}));
		ASSERT_EQ(Resources().Num(), 1);
		ASSERT_EQ(Send->IsPeekUploading(), bPeek);
		const FString ResourceId = Resources()[0]->GetStringField(TEXT("id"));

		// The editor module's exit: the send component goes among the exit's own calls, then the API holder.
		{
			const FZizevaApi::FExitCalls ExitCalls;
			Send->Shutdown();
			Send.Reset();
			Services->Send.Reset();
		}
		Sync->Shutdown();
		Api->Shutdown();
		FZizevaApi::FinishExit();

		// What the service took is carried out before its record is read.
		ASSERT_TRUE(ZizevaTest::PumpUntil([this]()
			{
				const TSharedRef<FJsonObject> Busy = Dev(TEXT("GET"), TEXT("/__dev/busy"));
				return ArrayOf(Busy, TEXT("calls")).IsEmpty() && Busy->GetNumberField(TEXT("puts")) == 0;
			}));
		if (Held == EHeldAtExit::Put || Held == EHeldAtExit::SendPut)
		{
			// Its PUT's resource is released at once, and the exit waits for the release.
			EXPECT_TRUE(Resources().IsEmpty()) << "what the upload made is still on the service";
			EXPECT_TRUE(Api->GetUnreleasedResources().IsEmpty());
			return;
		}
		ASSERT_EQ(Resources().Num(), 1);
		EXPECT_EQ(Str(FString::Join(Api->GetUnreleasedResources(), TEXT(", "))), Str(ResourceId)) << "left on the service, and not noted";
	}
};

TEST_F(FZizevaSendExitTest, APeekWhoseCreateUploadIsAnsweredLateIsNotedUnreleased)
{
	ExitWhileHeld(EHeldAtExit::Create);
}

TEST_F(FZizevaSendExitTest, APeekWhosePutTheStoreHoldsIsReleased)
{
	ExitWhileHeld(EHeldAtExit::Put);
}

TEST_F(FZizevaSendExitTest, APeekWhoseFinalizeUploadTheServiceHoldsIsNotedUnreleased)
{
	ExitWhileHeld(EHeldAtExit::Finalize);
}

TEST_F(FZizevaSendExitTest, ASendWhosePutTheStoreHoldsIsReleased)
{
	ExitWhileHeld(EHeldAtExit::SendPut);
}

// The peek picture is its user's: at the sign-out it is deleted as that user, whether it was up already or still on its
// way (then once it is up, with the sign-in it went up with, though another user signed in meanwhile); nothing of it is
// the next sign-in's to show or delete. A sign-in that ends without a token to delete with (it expired) leaves the
// picture noted among the API holder's unsettled resources.
TEST_F(FZizevaSendPeekTest, AtTheSignOutThePeekPictureIsDeletedAsItsUserOrNoted)
{
	enum class EEnd { SignedOutWithThePictureUp, SignedOutWhileItGoesUp, EndedWithoutAToken };
	const struct
	{
		const char* Name;
		EEnd End;
	} Cases[] = {
		{"signed out with the picture up", EEnd::SignedOutWithThePictureUp},
		{"signed out while it goes up, another user signed in", EEnd::SignedOutWhileItGoesUp},
		{"the sign-in ended without a token", EEnd::EndedWithoutAToken},
	};
	// As the editor module does as the session's sign-in ends.
	Session->OnSigningOut.AddLambda([this]
		{
			Services->EndSignIn(Session->GetAccessToken());
			Send->EndPeekSignIn();
		});
	Session->OnSignedOut.AddLambda([this]
		{
			Services->EndSignIn(FString());
			Send->EndPeekSignIn();
		});
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		if (&Case != &Cases[0])
		{
			Send->Shutdown();
			Send = MakeShared<FZizevaSend>(Services);
			Services->Send = Send;
			Dev(TEXT("POST"), TEXT("/__dev/reset"), TEXT("{}"));
			const TSharedRef<FJsonObject> Pair = Dev(TEXT("POST"), TEXT("/__auth/pair"), TEXT("{\"userId\": \"user_dev\"}"));
			Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));
			ProjectId = ZizevaDevServiceTest::CreateProject(*Api, TEXT("Peek Project"));
			Environment.Prefs->SendProjectId = ProjectId;
			Link->SetLink(ProjectId, Sequence->GetPathName(), FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens), EZizevaSyncTarget::Scenes);
		}
		Send->SetPeekEnabled(true);
		FString PictureId;
		if (Case.End == EEnd::SignedOutWhileItGoesUp)
		{
			// Carried out at once, its answer held back past the sign-out and another user's sign-in.
			Dev(TEXT("POST"), TEXT("/__dev/script"), TEXT("{\"method\": \"zizeva.resources.v1.ResourcesService/FinalizeUpload\", \"answerDelayMs\": 1500}"));
			ZizevaTest::StepVirtual(3.1, 0.1);
			ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return CountCalls(TEXT("FinalizeUpload")) == 1; }));
			ASSERT_TRUE(Send->IsPeekUploading());
			ASSERT_EQ(Resources().Num(), 1);
			PictureId = Resources()[0]->GetStringField(TEXT("id"));
			// The service is away for the first deletion: it goes again as the same user.
			Dev(TEXT("POST"), TEXT("/__dev/script"), TEXT("{\"method\": \"zizeva.resources.v1.ResourcesService/DeleteResource\", \"fail\": {\"code\": \"unavailable\", \"message\": \"scripted\"}}"));
			Session->SignOut();
			const TSharedRef<FJsonObject> Other = Dev(TEXT("POST"), TEXT("/__auth/pair"), TEXT("{\"userId\": \"user_other\"}"));
			Session->SetTokens(Other->GetStringField(TEXT("accessToken")), Other->GetStringField(TEXT("refreshToken")));
			ASSERT_TRUE(ZizevaTest::PumpUntil([this]() { return !Send->IsPeekUploading(); }));
		}
		else
		{
			StepOnePeek();
			PictureId = Send->GetPeekResourceId();
			ASSERT_FALSE(PictureId.IsEmpty());
			if (Case.End == EEnd::SignedOutWithThePictureUp)
			{
				Session->SignOut();
			}
			else
			{
				// As when the session expires: the pair is gone before anything hears of it.
				Session->SetTokens(FString(), FString());
				Session->OnSignedOut.Broadcast();
			}
		}
		EXPECT_TRUE(Send->GetPeekResourceId().IsEmpty()) << "the ended sign-in's picture is still the peek's";
		EXPECT_TRUE(Send->GetPeekUrl().IsEmpty());

		if (Case.End == EEnd::EndedWithoutAToken)
		{
			EXPECT_TRUE(ZizevaTest::PumpUntil([&]() { return Api->GetUnreleasedResources().Contains(PictureId); })) << "the picture left behind is noted nowhere";
			Send->Shutdown();
			ZizevaTest::PumpFor(0.3);
			EXPECT_TRUE(Deletes().IsEmpty());
			EXPECT_TRUE(CallsOf(TEXT("DeleteResource")).IsEmpty()) << "a deletion went without the sign-in it was for";
			continue;
		}
		ASSERT_TRUE(ZizevaTest::StepVirtualUntil([this]() { return Deletes().Num() == 1; }, 10.0, 0.25)) << "the picture was not deleted";
		EXPECT_EQ(Deletes()[0]->AsString(), PictureId);
		const TArray<TSharedPtr<FJsonObject>> Deletions = CallsOf(TEXT("DeleteResource"));
		ASSERT_EQ(Deletions.Num(), Case.End == EEnd::SignedOutWhileItGoesUp ? 2 : 1);
		for (const TSharedPtr<FJsonObject>& Deletion : Deletions)
		{
			EXPECT_EQ(Str(Deletion->GetStringField(TEXT("userId"))), "user_dev") << "deleted as another user";
		}
		EXPECT_FALSE(Api->GetUnreleasedResources().Contains(PictureId));
		// The shut-down finds nothing of it left to delete.
		Send->Shutdown();
		ZizevaTest::PumpFor(0.3);
		EXPECT_EQ(CallsOf(TEXT("DeleteResource")).Num(), Deletions.Num());
	}
}

// The deletion of a replaced peek picture that the service was away for goes again as the sign-in it was for, after that
// user signed out and another signed in: not with the other user's token, which the service would answer with "not
// found" for a resource of someone else's, leaving it behind.
TEST_F(FZizevaSendPeekTest, AReplacedPicturesDeletionGoesAgainAsItsUserAfterTheSignOut)
{
	Send->SetPeekEnabled(true);
	StepOnePeek();
	const FString FirstId = Send->GetPeekResourceId();
	ASSERT_FALSE(FirstId.IsEmpty());
	Dev(TEXT("POST"), TEXT("/__dev/script"), TEXT("{\"method\": \"zizeva.resources.v1.ResourcesService/DeleteResource\", \"fail\": {\"code\": \"unavailable\", \"message\": \"scripted\"}}"));
	Client->SetViewLocation(FVector(-300.0, 40.0, 20.0));
	StepOnePeek();
	const FString SecondId = Send->GetPeekResourceId();
	ASSERT_NE(SecondId, FirstId);
	ASSERT_TRUE(ZizevaTest::PumpUntil([this]() { return CountCalls(TEXT("DeleteResource")) == 1; }));
	ZizevaTest::PumpFor(0.2);
	ASSERT_TRUE(Deletes().IsEmpty()) << "the service was away for the first deletion";

	// As the editor module does as the session's sign-in ends.
	Services->EndSignIn(Session->GetAccessToken());
	Send->EndPeekSignIn();
	Session->SignOut();
	Services->EndSignIn(FString());
	Send->EndPeekSignIn();
	const TSharedRef<FJsonObject> Other = Dev(TEXT("POST"), TEXT("/__auth/pair"), TEXT("{\"userId\": \"user_other\"}"));
	Session->SetTokens(Other->GetStringField(TEXT("accessToken")), Other->GetStringField(TEXT("refreshToken")));
	Send->SetPeekEnabled(false);

	ASSERT_TRUE(ZizevaTest::StepVirtualUntil([this]() { return Deletes().Num() == 2; }, 10.0, 0.25)) << "a picture was left";
	TArray<FString> Deleted;
	for (const TSharedPtr<FJsonValue>& Id : Deletes())
	{
		Deleted.Add(Id->AsString());
	}
	Deleted.Sort();
	TArray<FString> Both = {FirstId, SecondId};
	Both.Sort();
	EXPECT_EQ(Deleted, Both);
	for (const TSharedPtr<FJsonObject>& Deletion : CallsOf(TEXT("DeleteResource")))
	{
		EXPECT_EQ(Str(Deletion->GetStringField(TEXT("userId"))), "user_dev") << "a deletion went as another user";
	}
	EXPECT_TRUE(Api->GetUnreleasedResources().IsEmpty());
}

TEST_F(FZizevaSendPeekTest, NoPeekIsTakenUnlinkedSignedOutOrInTheBackground)
{
	const struct
	{
		const char* Name;
		TFunction<void()> Arrange;
	} Cases[] = {
		{"unlinked", [this] { Link->Clear(); }},
		{"another application in front", [] { FStandInSlate::SetActive(false); }},
		{"signed out", [this] { Session->SetTokens(FString(), FString()); }},
	};
	for (const auto& Case : Cases)
	{
		const FString Guid = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens);
		Case.Arrange();
		Send->SetPeekEnabled(true);
		StepOnePeek();
		EXPECT_EQ(CountCalls(TEXT("CreateUpload")), 0) << Case.Name;
		EXPECT_TRUE(Send->GetPeekUrl().IsEmpty()) << Case.Name;
		Send->SetPeekEnabled(false);
		Link->SetLink(ProjectId, Sequence->GetPathName(), Guid, EZizevaSyncTarget::Scenes);
		FStandInSlate::SetActive(true);
	}
}

TEST_F(FZizevaSendPeerTest, AGraphRenderOfTheViewportIsUploadedAndPlacedOnTheWhiteboard)
{
	SeedBoards();
	// The project's render graph: a beauty layer written as PNG and a depth layer written as EXR.
	StartGraphSend();
	ASSERT_FALSE(HasFailure());

	GraphSend->SendViewport(Whiteboard());
	ASSERT_TRUE(GraphSend->IsRunning());
	const FString Folder = GraphSend->GetRun()->OutputDir;
	ASSERT_TRUE(ZizevaTest::PumpUntil([&]() { return Placements().Num() > 0; }, 20.0));
	EXPECT_FALSE(GraphSend->IsRunning());
	EXPECT_FALSE(IFileManager::Get().DirectoryExists(*Folder));

	// The PNG alone went up, named after its layer, as a graph send of the viewport's level.
	const TArray<TSharedPtr<FJsonObject>> Uploaded = Resources();
	ASSERT_EQ(Uploaded.Num(), 1);
	EXPECT_TRUE(Str(Uploaded[0]->GetStringField(TEXT("filename"))).rfind("unreal-beauty-beauty-", 0) == 0) << Str(Uploaded[0]->GetStringField(TEXT("filename")));
	const TSharedPtr<FJsonObject> Metadata = Uploaded[0]->GetObjectField(TEXT("metadata"));
	EXPECT_EQ(Str(Metadata->GetStringField(TEXT("pass"))), "beauty/beauty");
	EXPECT_EQ(Str(Metadata->GetStringField(TEXT("kind"))), "graph");
	EXPECT_EQ(Str(Metadata->GetStringField(TEXT("level"))), Str(ZizevaSend::GetLevelName()));

	const TArray<TSharedPtr<FJsonValue>> Placed = Placements();
	ASSERT_EQ(Placed.Num(), 1);
	const TSharedPtr<FJsonObject> Request = Placed[0]->AsObject();
	EXPECT_EQ(Str(Request->GetStringField(TEXT("documentId"))), "doc-wb");
	const TArray<TSharedPtr<FJsonValue>> Images = Request->GetArrayField(TEXT("images"));
	ASSERT_EQ(Images.Num(), 1);
	EXPECT_EQ(Images[0]->AsObject()->GetStringField(TEXT("resourceId")), Uploaded[0]->GetStringField(TEXT("id")));
	EXPECT_TRUE(Str(Images[0]->AsObject()->GetStringField(TEXT("label"))).rfind("Viewport ", 0) == 0);

	// The render's toast, the skipped kind, then the send's own result.
	EXPECT_EQ(WaitForToast(3), (std::vector<FToast>{{"Uploading the graph render\u2026", false}, {"Zizeva uploads PNG and JPG only. Skipped: exr.", false},
								   {"Sent to Moodboard.", false}}));
}
