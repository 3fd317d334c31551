// The scripting library as a script uses it, against the dev service: the editor signs in with an API key from
// ZIZEVA_API_KEY, the script adds markers and a key, links the sequence to an existing project, syncs, and
// waits until nothing is pending. The sequence's frames come from a test capture.
#include "ZizevaEditorLibraryTestSupport.h"
#include "ZizevaEditorPeerFixture.h"

#include "Dom/JsonObject.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/StandInLevelSequences.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInLog.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInSlate.h"
#include "ZizevaApi.h"
#include "ZizevaDevServiceTestSupport.h"
#include "ZizevaEditorLibrary.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "ZizevaNodePeer.h"
#include "ZizevaProtoModules.h"
#include "ZizevaSession.h"
#include "ZizevaSessionTestSupport.h"
#include "ZizevaSyncService.h"
#include "ZizevaTestPump.h"

using namespace ZizevaMarkerTest;
using ZizevaTest::PumpUntil;

namespace
{

	std::string Str(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	class FEditorLibraryEndToEndTest : public FSignedInEditorFixture
	{
	protected:
		void SetUp() override
		{
			FSignedInEditorFixture::SetUp();
			Sequence->GetMovieScene()->SetPlaybackRange(FFrameNumber(0), 60 * 24000);
			ASSERT_NO_FATAL_FAILURE(StartSignedInEditor());
			Services->Sync->SetFrameCapture(ZizevaDevServiceTest::PngHeaderCapture());
			Log.Clear();
		}

		void TearDown() override
		{
			FStandInSequencer::CloseAll();
			StopSignedInEditor();
			FSignedInEditorFixture::TearDown();
		}

		std::string Warnings()
		{
			return ZizevaLibraryTest::TakeWarnings(Log);
		}

		/** How many GetProject calls the dev service has received. */
		int32 GetProjectCalls() const
		{
			return ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("GetProject"));
		}

		FStandInLogCapture Log;
	};
}

TEST_F(FEditorLibraryEndToEndTest, AScriptAddsMarkersLinksAndSyncsUntilNothingWaits)
{
	EXPECT_TRUE(UZizevaEditorLibrary::IsSignedIn());
	EXPECT_TRUE(UZizevaEditorLibrary::IsSignedInWithApiKey());
	const FString ProjectId = ZizevaDevServiceTest::CreateProject(*Services->Api, TEXT("Scripted"));
	ASSERT_FALSE(ProjectId.IsEmpty());

	UMovieSceneZizevaSection* Opening = UZizevaEditorLibrary::AddMarker(Sequence, 0, 4);
	UMovieSceneZizevaSection* Chase = UZizevaEditorLibrary::AddMarker(Sequence, 4, 6);
	ASSERT_NE(Opening, nullptr);
	ASSERT_NE(Chase, nullptr);
	ASSERT_TRUE(UZizevaEditorLibrary::AddKey(Chase, 3));
	EXPECT_EQ(UZizevaEditorLibrary::GetPendingSyncCount(Sequence), -1) << "not linked yet";

	ASSERT_TRUE(UZizevaEditorLibrary::LinkSequence(Sequence, ProjectId, TEXT("NONE")));
	ASSERT_TRUE(PumpUntil([this]() { return UZizevaEditorLibrary::IsLinked(Sequence); }, 20.0));
	EXPECT_EQ(UZizevaEditorLibrary::GetLinkedProjectId(Sequence), ProjectId);
	EXPECT_EQ(GetProjectCalls(), 1);
	EXPECT_EQ(Warnings(), "");

	// Linked already: the same project in other letters starts nothing; another project is refused.
	EXPECT_TRUE(UZizevaEditorLibrary::LinkSequence(Sequence, ProjectId.ToUpper(), TEXT("cuts")));
	EXPECT_FALSE(UZizevaEditorLibrary::LinkSequence(Sequence, TEXT("proj_other"), TEXT("none")));
	EXPECT_EQ(Warnings(), "LinkSequence: " + Str(Sequence->GetName()) + " links to project " + Str(ProjectId) + ". Unlink it first.");
	ZizevaTest::PumpFor(0.2);
	EXPECT_EQ(GetProjectCalls(), 1);

	EXPECT_EQ(UZizevaEditorLibrary::SyncNow(Sequence), 2);
	ASSERT_TRUE(PumpUntil([this]() { return UZizevaEditorLibrary::GetPendingSyncCount(Sequence) == 0 && !Services->Sync->IsRunning(); }, 20.0))
		<< Str(Services->Sync->GetLastError());

	// A linked sequence that the plugin does not follow has no count.
	ULevelSequence* Other = FStandInLevelSequences::Create(TEXT("/Game/Cine/Other"));
	UZizevaEditorLibrary::EnsureTrack(Other)->SetLink(ProjectId, EZizevaSyncTarget::Scenes);
	EXPECT_EQ(UZizevaEditorLibrary::GetPendingSyncCount(Other), -1);

	// A clip batch of every marker: the second start is refused while it runs and leaves the outcome alone.
	ASSERT_TRUE(UZizevaEditorLibrary::RenderClips(Sequence, {}));
	EXPECT_TRUE(UZizevaEditorLibrary::IsRenderingClips());
	EXPECT_FALSE(UZizevaEditorLibrary::RenderClips(Sequence, {Opening->MarkerId.ToString()}));
	EXPECT_EQ(Warnings(), "RenderClips: A clip render is running. Try again when it finishes.");
	EXPECT_EQ(UZizevaEditorLibrary::GetLastClipRenderError(), TEXT(""));
	EXPECT_EQ(UZizevaEditorLibrary::GetLastClipRenderSyncedCount(), 0);
	ASSERT_TRUE(PumpUntil([]() { return !UZizevaEditorLibrary::IsRenderingClips(); }, 60.0));
	EXPECT_EQ(Str(UZizevaEditorLibrary::GetLastClipRenderError()), "");
	EXPECT_EQ(UZizevaEditorLibrary::GetLastClipRenderSyncedCount(), 2);
	EXPECT_TRUE(Log.GetLines(FName(TEXT("LogZizevaScripting")), ELogVerbosity::Log).ContainsByPredicate([](const FStandInLogLine& Line)
		{ return Line.Verbosity == ELogVerbosity::Log && Line.Text == TEXT("RenderClips finished: 2 synced"); }));

	Services->Session->SignOut();
	EXPECT_FALSE(UZizevaEditorLibrary::IsSignedIn());
	EXPECT_EQ(UZizevaEditorLibrary::GetSignedInUserName(), TEXT(""));
	EXPECT_EQ(UZizevaEditorLibrary::SyncNow(Sequence), 0);
	EXPECT_EQ(Warnings(), "SyncNow: Sign in to Zizeva first.");
}
