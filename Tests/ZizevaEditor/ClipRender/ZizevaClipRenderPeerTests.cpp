// The clip uploads against the dev service: the editor module signed in with an API key follows a linked sequence
// of two markers of different lengths over a level with a camera and an animated box (the subject of the matte).
// Its clip renderer renders them headless, uploads each marker's clip, matte clip and clay clip in turn, hands
// them to the sync service and runs one sync; the dev service keeps the uploads in order and the clips of the
// scenes. Scripted answers of the dev service make uploads fail or wait.
#include "ZizevaEditorPeerFixture.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Engine/World.h"
#include "HAL/FileManager.h"
#include "Misc/Paths.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInLog.h"
#include "StandIn/StandInMovieRenderQueue.h"
#include "StandIn/StandInNotifications.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInWorlds.h"
#include "Widgets/Notifications/SNotificationList.h"
#include "ZizevaApi.h"
#include "Capture/ZizevaCaptureTestSupport.h"
#include "ClipRender/ZizevaClipRender.h"
#include "ClipRender/ZizevaClipRenderTestSupport.h"
#include "ZizevaDevServiceTestSupport.h"
#include "ZizevaLink.h"
#include "ZizevaProjectSettings.h"
#include "ZizevaSyncService.h"

using namespace ZizevaMarkerTest;
using ZizevaTest::PumpUntil;

namespace
{
	std::string Str(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	/** One completion of a clip render. */
	struct FOutcome
	{
		bool bOk = false;
		FString Message;
		TArray<FGuid> MarkerIds;
		int32 Calls = 0;
	};

	class FClipUploadsTest : public FSignedInEditorFixture
	{
	protected:
		void SetUp() override
		{
			FSignedInEditorFixture::SetUp();
			UWorld* World = GEditor->GetEditorWorldContext().World();
			FStandInSequencer::SetDefaultPlaybackContext(TAttribute<UObject*>(World));
			Sequence->GetMovieScene()->SetPlaybackRange(TRange<FFrameNumber>(FFrameNumber(0), FFrameNumber(240000)));
			ZizevaClipRenderTest::CutToClipCamera(Sequence, World);
			FStandInLevelSequences::BindPossessable(*Sequence, *FStandInWorlds::SpawnBox(World, TEXT("Hero"), FVector::ZeroVector, FVector(50.0)), World);
			// Spans of different lengths give clips of different bytes, so no upload finds an earlier one's content.
			First = AddMarker(48000, 72000, TEXT("First"));
			Second = AddMarker(72000, 108000, TEXT("Second"));

			ASSERT_NO_FATAL_FAILURE(StartSignedInEditor());
			Services->Sync->SetFrameCapture(ZizevaDevServiceTest::PngHeaderCapture());
			Sequencer = FStandInSequencer::Open(Sequence);
			const TSharedPtr<FZizevaTrackEditor> Editor = FZizevaTrackEditor::FindForSequencer(&Sequencer->Get());
			ASSERT_TRUE(Editor.IsValid());

			// Linked, then synced once, so that each marker has its scene.
			ASSERT_FALSE(LinkToNewProject(*Editor, TEXT("Clips")).IsEmpty());
			Services->Sync->MarkDirty(First->MarkerId, true);
			Services->Sync->MarkDirty(Second->MarkerId, true);
			TOptional<bool> Synced;
			Services->Sync->RunOnce([&Synced](bool bOk, const FString&, const TArray<FGuid>&, const TArray<FGuid>&) { Synced = bOk; });
			ASSERT_TRUE(PumpUntil([&Synced]() { return Synced.IsSet(); }, 20.0));
			ASSERT_TRUE(Synced.GetValue()) << Str(Services->Sync->GetLastError());
			ASSERT_TRUE(PumpUntil([this]() { return !Services->Sync->IsRunning(); }, 20.0));
			FStandInNotifications::Reset();
			Log.Clear();
		}

		void TearDown() override
		{
			FStandInSequencer::CloseAll();
			StopSignedInEditor([] { FStandInNotifications::Reset(); });
			FStandInSequencer::SetDefaultPlaybackContext(TAttribute<UObject*>());
			FSignedInEditorFixture::TearDown();
		}

		/** Starts a clip render of every marker whose completion fills the returned record. */
		/** Readies the next case of a table: clips of another size (other bytes, none of which the service holds
		 *  yet), an empty render queue and an empty log. */
		void BeginCase(int32 LongEdge)
		{
			UZizevaProjectSettings* Settings = GetMutableDefault<UZizevaProjectSettings>();
			Settings->ClipLongEdge = Settings->CaptureLongEdge = LongEdge;
			FStandInMovieRenderQueue::Reset();
			FStandInMovieRenderQueue::SetFramesPerTick(100);
			Log.Clear();
		}

		TSharedRef<FOutcome> StartClips()
		{
			TSharedRef<FOutcome> Outcome = MakeShared<FOutcome>();
			Services->ClipRender->StartClipRender({}, [Outcome](bool bOk, const FString& Message, const TArray<FGuid>& Ids)
				{
					Outcome->bOk = bOk;
					Outcome->Message = Message;
					Outcome->MarkerIds = Ids;
					++Outcome->Calls;
				});
			return Outcome;
		}

		/** Renders every marker and waits for the render's end. */
		TSharedRef<FOutcome> RenderToTheEnd()
		{
			const TSharedRef<FOutcome> Outcome = StartClips();
			EXPECT_TRUE(PumpUntil([&Outcome]() { return Outcome->Calls > 0; }, 60.0));
			EXPECT_TRUE(PumpUntil([this]() { return !Services->Sync->IsRunning(); }, 20.0));
			return Outcome;
		}

		TSharedRef<FJsonObject> State() const
		{
			return ZizevaDevServiceTest::ParseObject(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/state")).Body);
		}

		/** Makes the dev service answer the next call of a method as the script says (the dev service's script form). */
		void Script(const TCHAR* Method, const FString& Rest) const
		{
			ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/__dev/script"),
				FString::Printf(TEXT("{\"method\":\"zizeva.resources.v1.ResourcesService/%s\",%s}"), Method, *Rest));
		}

		/** When the dev service took each call of the method (without its service), in order: Unix seconds. */
		TArray<double> CallSeconds(const TCHAR* Method) const
		{
			TArray<TSharedPtr<FJsonValue>> Calls;
			FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(ZizevaDevServiceTest::Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/calls")).Body), Calls);
			TArray<double> Seconds;
			for (const TSharedPtr<FJsonValue>& Call : Calls)
			{
				FDateTime At;
				if (Call->AsObject()->GetStringField(TEXT("method")).EndsWith(FString(TEXT("/")) + Method)
					&& FDateTime::ParseIso8601(*Call->AsObject()->GetStringField(TEXT("at")), At))
				{
					Seconds.Add(At.ToUnixTimestampDecimal());
				}
			}
			return Seconds;
		}

		/** The marker names in place of their ids. */
		FString Named(FString Text) const
		{
			return Text.Replace(*First->MarkerId.ToString(EGuidFormats::DigitsWithHyphens), TEXT("First"))
				.Replace(*Second->MarkerId.ToString(EGuidFormats::DigitsWithHyphens), TEXT("Second"));
		}

		/** The video uploads the dev service holds, in the order they were created: "name type metadata" each. */
		TArray<FString> VideoUploads() const
		{
			TArray<FString> Uploads;
			const TSharedPtr<FJsonObject> Resources = State()->GetObjectField(TEXT("resources"));
			for (const TPair<FString, TSharedPtr<FJsonValue>>& Resource : Resources->Values)
			{
				const TSharedPtr<FJsonObject> Record = Resource.Value->AsObject();
				if (!Record->GetStringField(TEXT("contentType")).StartsWith(TEXT("video/")))
				{
					continue;
				}
				FString Metadata;
				FJsonSerializer::Serialize(Record->GetObjectField(TEXT("metadata")).ToSharedRef(),
					TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Metadata));
				Uploads.Add(Named(FString::Printf(TEXT("%s %s %s"), *Record->GetStringField(TEXT("filename")), *Record->GetStringField(TEXT("contentType")), *Metadata)));
			}
			return Uploads;
		}

		/** The names of the video uploads from the From-th on, in order. */
		FString UploadNames(int32 From = 0) const
		{
			const TArray<FString> Uploads = VideoUploads();
			TArray<FString> Names;
			for (int32 Index = From; Index < Uploads.Num(); ++Index)
			{
				Names.Add(Uploads[Index].Left(Uploads[Index].Find(TEXT(" "))));
			}
			return FString::Join(Names, TEXT(" "));
		}

		/** The file name of the upload with that resource id; empty when there is none. */
		FString UploadName(const FString& ResourceId) const
		{
			const TSharedPtr<FJsonObject>* Record = nullptr;
			return State()->GetObjectField(TEXT("resources"))->TryGetObjectField(ResourceId, Record) ? Named((*Record)->GetStringField(TEXT("filename"))) : FString();
		}

		/** The clip of the marker's scene and its pass clips, by upload name: "First.mp4 clay=First.clay.mp4 …". */
		FString SceneClips(const UMovieSceneZizevaSection* Marker) const
		{
			const TSharedPtr<FJsonObject> Scenes = State()->GetObjectField(TEXT("sync"))->GetObjectField(TEXT("scenes"));
			for (const TPair<FString, TSharedPtr<FJsonValue>>& Scene : Scenes->Values)
			{
				const TSharedPtr<FJsonObject>* Binding = nullptr;
				if (!Scene.Value->AsObject()->TryGetObjectField(TEXT("binding"), Binding)
					|| !(*Binding)->GetStringField(TEXT("markerId")).Equals(Marker->MarkerId.ToString(EGuidFormats::DigitsWithHyphens), ESearchCase::IgnoreCase))
				{
					continue;
				}
				const FString Clip = (*Binding)->GetStringField(TEXT("clipResourceId"));
				TArray<FString> Parts = {Clip.IsEmpty() ? FString(TEXT("no clip")) : UploadName(Clip)};
				TArray<FString> Passes;
				(*Binding)->GetObjectField(TEXT("clipPasses"))->Values.GetKeys(Passes);
				Passes.Sort();
				for (const FString& Pass : Passes)
				{
					Parts.Add(Pass + TEXT("=") + UploadName((*Binding)->GetObjectField(TEXT("clipPasses"))->GetStringField(Pass)));
				}
				return FString::Join(Parts, TEXT(" "));
			}
			return TEXT("no scene");
		}

		TArray<FString> Warnings() const
		{
			return ZizevaClipRenderTest::ClipRenderLines(Log, ELogVerbosity::Warning);
		}

		static TArray<FString> Toasts()
		{
			TArray<FString> Texts;
			for (const TSharedRef<SNotificationItem>& Toast : FStandInNotifications::GetAllToasts())
			{
				Texts.Add(FStandInNotifications::GetText(Toast).ToString());
			}
			return Texts;
		}

		ZizevaClipRenderTest::FScopedClipSettings ClipSettings;
		UMovieSceneZizevaSection* First = nullptr;
		UMovieSceneZizevaSection* Second = nullptr;
		TOptional<TSharedRef<ISequencer>> Sequencer;
		FStandInLogCapture Log;
	};
}

TEST_F(FClipUploadsTest, EachMarkerUploadsItsClipMatteAndClayInTurnAndOneSyncMakesThemTheScenesClips)
{
	const TSharedRef<FOutcome> Outcome = RenderToTheEnd();
	EXPECT_TRUE(Outcome->bOk) << Str(Outcome->Message);
	EXPECT_EQ(Outcome->Calls, 1);
	EXPECT_EQ(Outcome->MarkerIds, (TArray<FGuid>{First->MarkerId, Second->MarkerId}));
	const TArray<FString> Expected = {
		TEXT("First.mp4 video/mp4 {\"source\":\"unreal\",\"kind\":\"clip\",\"marker_id\":\"First\"}"),
		TEXT("First.object_id.mp4 video/mp4 {\"source\":\"unreal\",\"kind\":\"clip_pass\",\"pass\":\"object_id\",\"marker_id\":\"First\"}"),
		TEXT("First.clay.mp4 video/mp4 {\"source\":\"unreal\",\"kind\":\"clip_pass\",\"pass\":\"clay\",\"marker_id\":\"First\"}"),
		TEXT("Second.mp4 video/mp4 {\"source\":\"unreal\",\"kind\":\"clip\",\"marker_id\":\"Second\"}"),
		TEXT("Second.object_id.mp4 video/mp4 {\"source\":\"unreal\",\"kind\":\"clip_pass\",\"pass\":\"object_id\",\"marker_id\":\"Second\"}"),
		TEXT("Second.clay.mp4 video/mp4 {\"source\":\"unreal\",\"kind\":\"clip_pass\",\"pass\":\"clay\",\"marker_id\":\"Second\"}"),
	};
	EXPECT_EQ(Str(FString::Join(VideoUploads(), TEXT("\n"))), Str(FString::Join(Expected, TEXT("\n"))));
	EXPECT_EQ(Str(SceneClips(First)), "First.mp4 clay=First.clay.mp4 object_id=First.object_id.mp4");
	EXPECT_EQ(Str(SceneClips(Second)), "Second.mp4 clay=Second.clay.mp4 object_id=Second.object_id.mp4");
	EXPECT_TRUE(Warnings().IsEmpty()) << Str(FString::Join(Warnings(), TEXT("\n")));
	EXPECT_TRUE(Toasts().Contains(TEXT("Rendered 2 clip(s) to Zizeva.")));
}

TEST_F(FClipUploadsTest, APassClipThatCannotGoUpLeavesTheClipAndTheOtherPass)
{
	UZizevaProjectSettings* Settings = GetMutableDefault<UZizevaProjectSettings>();
	const FString FirstMatte = FPaths::Combine(ZizevaClipRender::ClipOutputDir(First->MarkerId), TEXT("clip.FinalImageZizevaMatte.mp4"));
	const struct
	{
		const char* Name;
		TFunction<void()> Arrange;
		/** Runs while the first clip's upload waits at the service. */
		TFunction<void()> WhileUploading;
		FString Uploads;
		FString FirstClips;
		TArray<FString> Warnings;
		/** The render's end: empty for a render that is done. */
		FString Message;
		/** The upload calls the render made. */
		int32 Creates;
	} Cases[] = {
		{"the matte off", [Settings] { Settings->bClipSubjectMatte = false; }, nullptr, TEXT("First.mp4 First.clay.mp4 Second.mp4 Second.clay.mp4"),
			TEXT("First.mp4 clay=First.clay.mp4"), {}, FString(), 4},
		{"a failed clay job", [Settings] { Settings->bClipSubjectMatte = true; FStandInMovieRenderQueue::FailJob(TEXT("First clay")); }, nullptr,
			TEXT("First.mp4 First.object_id.mp4 Second.mp4 Second.object_id.mp4 Second.clay.mp4"), TEXT("First.mp4 object_id=First.object_id.mp4"), {}, FString(), 5},
		{"no matte file", [this] { Script(TEXT("CreateUpload"), TEXT("\"delayMs\":1000")); }, [&FirstMatte] { EXPECT_TRUE(IFileManager::Get().Delete(*FirstMatte)); },
			TEXT("First.mp4 First.clay.mp4 Second.mp4 Second.object_id.mp4 Second.clay.mp4"), TEXT("First.mp4 clay=First.clay.mp4"),
			{TEXT("No object_id clip was written for marker 'First'; the clip syncs without it.")}, FString(), 5},
		// A refusal is said at once: the matte is not sent again, and the render that lacks it is not done.
		{"a refused matte upload", [this] { Script(TEXT("CreateUpload"), TEXT("\"skip\":1,\"fail\":{\"code\":\"failed_precondition\",\"message\":\"No room for passes.\"}")); }, nullptr,
			TEXT("First.mp4 First.clay.mp4 Second.mp4 Second.object_id.mp4 Second.clay.mp4"), TEXT("First.mp4 clay=First.clay.mp4"),
			{TEXT("The object_id clip upload for marker 'First' failed: No room for passes."),
				TEXT("Clip render failed: The object_id clip of marker 'First' was refused: No room for passes. 2 of 2 clips reached Zizeva.")},
			TEXT("The object_id clip of marker 'First' was refused: No room for passes. 2 of 2 clips reached Zizeva."), 6},
	};
	int32 Size = 64;
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		BeginCase(Size += 16);
		const int32 Before = VideoUploads().Num();
		const int32 CreatesBefore = ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("CreateUpload"));
		Case.Arrange();
		const TSharedRef<FOutcome> Outcome = StartClips();
		if (Case.WhileUploading)
		{
			ASSERT_TRUE(PumpUntil([&]() { return ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("CreateUpload")) > CreatesBefore; }, 30.0));
			Case.WhileUploading();
		}
		ASSERT_TRUE(PumpUntil([&Outcome]() { return Outcome->Calls > 0; }, 60.0));
		EXPECT_EQ(Outcome->bOk, Case.Message.IsEmpty()) << Str(Outcome->Message);
		if (!Case.Message.IsEmpty())
		{
			EXPECT_EQ(Str(Outcome->Message), Str(Case.Message));
			EXPECT_EQ(Str(Toasts().Last()), Str(Case.Message));
		}
		EXPECT_EQ(Outcome->MarkerIds, (TArray<FGuid>{First->MarkerId, Second->MarkerId}));
		EXPECT_EQ(Str(UploadNames(Before)), Str(Case.Uploads));
		EXPECT_EQ(Str(SceneClips(First)), Str(Case.FirstClips));
		EXPECT_EQ(Warnings(), Case.Warnings);
		// One upload call per clip file: what the service refused is not sent again.
		EXPECT_EQ(ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("CreateUpload")) - CreatesBefore, Case.Creates);
		ASSERT_TRUE(PumpUntil([this]() { return !Services->Sync->IsRunning(); }, 20.0));
	}
}

TEST_F(FClipUploadsTest, AClipUploadTheServiceIsBusyOrAwayForGoesAgainUntilItIsUp)
{
	const auto Store = [this](const TCHAR* Script) { ZizevaDevServiceTest::Dev(BaseUrl, TEXT("POST"), TEXT("/upload-sink/script"), Script); };
	const struct
	{
		const char* Name;
		TFunction<void()> Arrange;
		/** The render's upload call (by its place among them) that the scripted answer makes go again. */
		int32 From;
		/** The waits of the ride-out it goes again after (each within a fifth of it either way): one upload call more each. */
		TArray<double> Waits;
		/** The call that goes again: a new upload, or the finalisation of the one the store took. */
		const TCHAR* GoesAgain = TEXT("CreateUpload");
	} Cases[] = {
		// The first marker's matte, answered once by the service too busy for it, in either of its words.
		{"unavailable once for a matte", [this] { Script(TEXT("CreateUpload"), TEXT("\"skip\":1,\"fail\":{\"code\":\"unavailable\",\"message\":\"shedding\"}")); }, 1,
			{1.0}},
		{"resource exhausted once for a matte",
			[this] { Script(TEXT("CreateUpload"), TEXT("\"skip\":1,\"fail\":{\"code\":\"resource_exhausted\",\"message\":\"shedding\"}")); }, 1, {1.0}},
		// The first clip's finalisation answered busy: the store holds its bytes, and the clip's next try finalises that
		// upload again rather than upload the clip anew.
		{"a finalisation answered unavailable", [this] { Script(TEXT("FinalizeUpload"), TEXT("\"fail\":{\"code\":\"unavailable\",\"message\":\"shedding\"}")); }, 0,
			{1.0}, TEXT("FinalizeUpload")},
		// No word of the service's on the second marker's clay: it may have landed, and goes again all the same.
		{"no word on a clay clip", [this] { Script(TEXT("CreateUpload"), TEXT("\"skip\":5,\"fail\":{\"code\":\"internal\",\"message\":\"lost it\"}")); }, 5,
			{1.0}},
		// The upload store behind a front that answers for it, and the store too busy itself: the first clip's PUT.
		{"a front's 503 for the store", [&Store] { Store(TEXT("{\"status\":503}")); }, 0, {1.0}},
		{"the store's 429", [&Store] { Store(TEXT("{\"status\":429}")); }, 0, {1.0}},
		// A busy spell of 1.8 s at the second marker's clip: it goes again after 1 s (1.2 s at the most), and after 2 s more
		// (1.6 s at the least), once the spell is over.
		{"a busy spell at a clip",
			[this] { Script(TEXT("CreateUpload"), TEXT("\"skip\":3,\"forMs\":1800,\"fail\":{\"code\":\"resource_exhausted\",\"message\":\"shedding\"}")); }, 3,
			{1.0, 2.0}},
	};
	int32 Size = 64;
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		BeginCase(Size += 16);
		FStandInNotifications::Reset();
		const int32 CreatesBefore = ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("CreateUpload"));
		const int32 AgainBefore = ZizevaDevServiceTest::CountCalls(BaseUrl, Case.GoesAgain);
		const bool bAnew = FCString::Strcmp(Case.GoesAgain, TEXT("CreateUpload")) == 0;
		Case.Arrange();
		const TSharedRef<FOutcome> Outcome = StartClips();
		ASSERT_TRUE(PumpUntil([&Outcome]() { return Outcome->Calls > 0; }, 60.0));
		EXPECT_TRUE(Outcome->bOk) << Str(Outcome->Message);
		EXPECT_EQ(Outcome->MarkerIds, (TArray<FGuid>{First->MarkerId, Second->MarkerId}));
		EXPECT_EQ(Str(SceneClips(First)), "First.mp4 clay=First.clay.mp4 object_id=First.object_id.mp4");
		EXPECT_EQ(Str(SceneClips(Second)), "Second.mp4 clay=Second.clay.mp4 object_id=Second.object_id.mp4");
		EXPECT_EQ(ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("CreateUpload")) - CreatesBefore, 6 + (bAnew ? Case.Waits.Num() : 0)) << "a clip went up anew";
		const TArray<double> Sent = CallSeconds(Case.GoesAgain);
		ASSERT_EQ(Sent.Num() - AgainBefore, 6 + Case.Waits.Num());
		for (int32 Wait = 0; Wait < Case.Waits.Num(); ++Wait)
		{
			const int32 Call = AgainBefore + Case.From + Wait;
			// The record's times are the service's clock in whole milliseconds; the editor's ticker counts the wait from
			// its tick before the wait began.
			EXPECT_GE(Sent[Call + 1] - Sent[Call], Case.Waits[Wait] * 0.8 - 0.1) << "after upload call " << Case.From + Wait;
		}
		EXPECT_TRUE(Warnings().IsEmpty()) << Str(FString::Join(Warnings(), TEXT("\n")));
		EXPECT_TRUE(Toasts().Contains(TEXT("Rendered 2 clip(s) to Zizeva.")));
		ASSERT_TRUE(PumpUntil([this]() { return !Services->Sync->IsRunning(); }, 20.0));
	}
}

TEST_F(FClipUploadsTest, AFailedClipUploadEndsTheQueueWithHowManyClipsReachedZizeva)
{
	// Through the first marker's three uploads; the second marker's clip is refused.
	Script(TEXT("CreateUpload"), TEXT("\"skip\":3,\"fail\":{\"code\":\"failed_precondition\",\"message\":\"Storage is full.\"}"));
	const TSharedRef<FOutcome> Outcome = RenderToTheEnd();
	EXPECT_FALSE(Outcome->bOk);
	EXPECT_EQ(Outcome->Calls, 1);
	EXPECT_EQ(Str(Outcome->Message), "Storage is full. 1 of 2 clips reached Zizeva.");
	EXPECT_EQ(Outcome->MarkerIds, TArray<FGuid>{First->MarkerId});
	EXPECT_EQ(Str(UploadNames()), "First.mp4 First.object_id.mp4 First.clay.mp4");
	EXPECT_EQ(Str(SceneClips(First)), "First.mp4 clay=First.clay.mp4 object_id=First.object_id.mp4");
	EXPECT_EQ(Str(SceneClips(Second)), "no clip");
	EXPECT_EQ(Toasts().Last(), TEXT("Storage is full. 1 of 2 clips reached Zizeva."));
}

TEST_F(FClipUploadsTest, ACancelDuringAnUploadSyncsWhatWentUpAndTheLateAnswerChangesNothing)
{
	// The first marker's matte upload waits at the service.
	Script(TEXT("CreateUpload"), TEXT("\"skip\":1,\"delayMs\":1500"));
	const int32 CreatesBefore = ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("CreateUpload"));
	const TSharedRef<FOutcome> Outcome = StartClips();
	ASSERT_TRUE(PumpUntil([&]() { return ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("CreateUpload")) == CreatesBefore + 2; }, 60.0));
	Services->ClipRender->Cancel();
	ASSERT_TRUE(PumpUntil([&Outcome]() { return Outcome->Calls > 0; }, 30.0));
	EXPECT_FALSE(Outcome->bOk);
	EXPECT_EQ(Str(Outcome->Message), "Clip render cancelled. 1 of 2 clips reached Zizeva.");
	EXPECT_EQ(Outcome->MarkerIds, TArray<FGuid>{First->MarkerId});
	EXPECT_EQ(Str(SceneClips(First)), "First.mp4");

	// The waiting upload answers after the job has ended: it is let go, nothing more goes up or is handed over.
	const int32 DeletesBefore = State()->GetObjectField(TEXT("uploads"))->GetArrayField(TEXT("deletes")).Num();
	ASSERT_TRUE(PumpUntil([&]() { return State()->GetObjectField(TEXT("uploads"))->GetArrayField(TEXT("deletes")).Num() > DeletesBefore; }, 10.0));
	ZizevaTest::PumpFor(0.3);
	EXPECT_EQ(Outcome->Calls, 1);
	EXPECT_EQ(ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("CreateUpload")), CreatesBefore + 2);
	EXPECT_EQ(Str(UploadNames()), "First.mp4");
	EXPECT_EQ(Str(SceneClips(First)), "First.mp4");
	EXPECT_EQ(Services->Sync->GetUnsyncedCount(), 0);
	EXPECT_FALSE(Services->Sync->IsRunning());
	EXPECT_FALSE(Services->ClipRender->HasJob());
}

// The render shut down with the editor while the first marker's matte went up: its clip, up and never handed to the sync,
// is deleted with the matte's upload, for nothing uses either.
TEST_F(FClipUploadsTest, AClipThatWentUpAndIsNeverSyncedIsDeleted)
{
	Script(TEXT("CreateUpload"), TEXT("\"skip\":1,\"delayMs\":1500"));
	const int32 CreatesBefore = ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("CreateUpload"));
	const TSharedRef<FOutcome> Outcome = StartClips();
	ASSERT_TRUE(PumpUntil([&]() { return ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("CreateUpload")) == CreatesBefore + 2; }, 60.0));
	ASSERT_EQ(Str(UploadNames()), "First.mp4");
	Services->ClipRender->Shutdown();
	EXPECT_TRUE(PumpUntil([this]() { return VideoUploads().IsEmpty(); }, 20.0)) << "left on the service: " << Str(UploadNames());
	EXPECT_EQ(Str(SceneClips(First)), "no clip");
	EXPECT_EQ(Outcome->Calls, 0) << "a render shut down with the editor reports to nobody";
}

TEST_F(FClipUploadsTest, TheToastCountsTheClipGoingUpAndAFailureWithoutAMessageStillSaysWhy)
{
	const struct
	{
		const char* Name;
		/** Scripts the dev service before the render starts. */
		TFunction<void()> Arrange;
		/** Runs once the render has started; CreatesBefore is the count of upload calls before it. */
		TFunction<void(int32 CreatesBefore)> WhileUploading;
		bool bOk;
		/** The render's failure text; not checked for a render that succeeds. */
		FString Message;
		FString Uploads;
	} Cases[] = {
		// The first marker's clip upload waits at the service, and then the second marker's.
		{"the toast counts the clip going up", [this] { Script(TEXT("CreateUpload"), TEXT("\"delayMs\":1000")); },
			[this](int32 CreatesBefore)
			{
				ASSERT_TRUE(PumpUntil([&]() { return ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("CreateUpload")) == CreatesBefore + 1; }, 30.0));
				EXPECT_EQ(Str(Toasts().Last()), "Uploading clip 1/2…");
				Script(TEXT("CreateUpload"), TEXT("\"skip\":2,\"delayMs\":1000"));
				ASSERT_TRUE(PumpUntil([&]() { return ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("CreateUpload")) == CreatesBefore + 4; }, 30.0));
				EXPECT_EQ(Str(Toasts().Last()), "Uploading clip 2/2…");
			},
			true, FString(), TEXT("First.mp4 First.object_id.mp4 First.clay.mp4 Second.mp4 Second.object_id.mp4 Second.clay.mp4")},
		// A refusal that names no reason: the queue stops at the first clip and nothing reaches the service.
		{"a clip upload refused without a message", [this] { Script(TEXT("CreateUpload"), TEXT("\"fail\":{\"code\":\"failed_precondition\",\"message\":\"\"}")); },
			nullptr, false, TEXT("The clip upload failed."), FString()},
	};
	int32 Size = 64;
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		BeginCase(Size += 16);
		const int32 Before = VideoUploads().Num();
		const int32 CreatesBefore = ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("CreateUpload"));
		Case.Arrange();
		const TSharedRef<FOutcome> Outcome = StartClips();
		if (Case.WhileUploading)
		{
			Case.WhileUploading(CreatesBefore);
		}
		ASSERT_TRUE(PumpUntil([&Outcome]() { return Outcome->Calls > 0; }, 60.0));
		EXPECT_EQ(Outcome->bOk, Case.bOk) << Str(Outcome->Message);
		if (!Case.bOk)
		{
			EXPECT_EQ(Str(Outcome->Message), Str(Case.Message));
			EXPECT_EQ(Str(Toasts().Last()), Str(Case.Message));
			EXPECT_TRUE(Outcome->MarkerIds.IsEmpty());
		}
		EXPECT_EQ(Str(UploadNames(Before)), Str(Case.Uploads));
		ASSERT_TRUE(PumpUntil([this]() { return !Services->Sync->IsRunning(); }, 20.0));
	}
}
