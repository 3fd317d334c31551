// The level toolbar: the session phase, sync activity and style state rules, the status texts and tooltip
// read from the services, and the linked-sequence count with its two-second cache.
#include "ZizevaTrackEditorTestSupport.h"

#include "StandIn/StandInClock.h"
#include "StandIn/StandInLevelSequences.h"
#include "ZizevaLevelToolbar.h"
#include "ZizevaLink.h"
#include "ZizevaSequenceIndex.h"

using namespace ZizevaTrackEditorTest;
using namespace ZizevaLevelToolbar;

TEST(FZizevaLevelToolbarRules, ThePhaseFollowsTokensSignInAndReachability)
{
	struct FRow
	{
		bool bTokens, bSignIn, bBusy, bTransient, bDropped;
		EZizevaToolbarPhase Expected;
	};
	const FRow Rows[] = {
		{false, false, false, false, false, EZizevaToolbarPhase::SignedOut},
		{false, true, true, false, false, EZizevaToolbarPhase::SigningIn},
		{false, true, false, false, false, EZizevaToolbarPhase::Unreachable},
		{false, false, false, false, true, EZizevaToolbarPhase::SignedOut},
		{true, false, false, false, false, EZizevaToolbarPhase::SignedIn},
		{true, true, true, false, false, EZizevaToolbarPhase::SignedIn},
		{true, false, false, true, false, EZizevaToolbarPhase::Unreachable},
		{true, false, false, true, true, EZizevaToolbarPhase::Unreachable},
		{true, false, false, false, true, EZizevaToolbarPhase::Reconnecting},
	};
	for (const FRow& Row : Rows)
	{
		EXPECT_EQ(static_cast<uint8>(PhaseFrom(Row.bTokens, Row.bSignIn, Row.bBusy, Row.bTransient, Row.bDropped)), static_cast<uint8>(Row.Expected))
			<< Row.bTokens << Row.bSignIn << Row.bBusy << Row.bTransient << Row.bDropped;
	}
}

TEST(FZizevaLevelToolbarRules, TheActivityPutsRendersOverSyncsOverStoredOutcomes)
{
	struct FRow
	{
		bool bRunning, bRendering;
		EZizevaSyncState State;
		EZizevaToolbarActivity Expected;
	};
	const FRow Rows[] = {
		{false, false, EZizevaSyncState::Idle, EZizevaToolbarActivity::Idle},
		{true, false, EZizevaSyncState::Syncing, EZizevaToolbarActivity::Syncing},
		{true, true, EZizevaSyncState::Syncing, EZizevaToolbarActivity::Rendering},
		{false, false, EZizevaSyncState::Error, EZizevaToolbarActivity::SyncFailed},
		{false, false, EZizevaSyncState::Warning, EZizevaToolbarActivity::Unsynced},
		{true, false, EZizevaSyncState::Error, EZizevaToolbarActivity::Syncing},
	};
	for (const FRow& Row : Rows)
	{
		EXPECT_EQ(static_cast<uint8>(ActivityFrom(Row.bRunning, Row.bRendering, static_cast<uint8>(Row.State))), static_cast<uint8>(Row.Expected))
			<< Row.bRunning << Row.bRendering << static_cast<int32>(Row.State);
	}
}

TEST(FZizevaLevelToolbarRules, TheStyleStateCombinesPhaseAndActivity)
{
	struct FRow
	{
		EZizevaToolbarPhase Phase;
		EZizevaToolbarActivity Activity;
		EZizevaSessionState Expected;
	};
	const FRow Rows[] = {
		{EZizevaToolbarPhase::SignedIn, EZizevaToolbarActivity::Idle, EZizevaSessionState::Linked},
		{EZizevaToolbarPhase::SignedIn, EZizevaToolbarActivity::Unsynced, EZizevaSessionState::Linked},
		{EZizevaToolbarPhase::SignedIn, EZizevaToolbarActivity::Syncing, EZizevaSessionState::Syncing},
		{EZizevaToolbarPhase::SignedIn, EZizevaToolbarActivity::Rendering, EZizevaSessionState::Syncing},
		{EZizevaToolbarPhase::SignedIn, EZizevaToolbarActivity::SyncFailed, EZizevaSessionState::Error},
		{EZizevaToolbarPhase::SigningIn, EZizevaToolbarActivity::Idle, EZizevaSessionState::Syncing},
		{EZizevaToolbarPhase::Unreachable, EZizevaToolbarActivity::Idle, EZizevaSessionState::Reconnecting},
		{EZizevaToolbarPhase::Reconnecting, EZizevaToolbarActivity::SyncFailed, EZizevaSessionState::Reconnecting},
		{EZizevaToolbarPhase::SignedOut, EZizevaToolbarActivity::Idle, EZizevaSessionState::SignedOut},
		{EZizevaToolbarPhase::SignedOut, EZizevaToolbarActivity::SyncFailed, EZizevaSessionState::SignedOut},
	};
	for (const FRow& Row : Rows)
	{
		EXPECT_EQ(static_cast<uint8>(StyleStateFrom(Row.Phase, Row.Activity)), static_cast<uint8>(Row.Expected))
			<< static_cast<int32>(Row.Phase) << " " << static_cast<int32>(Row.Activity);
	}
}

TEST(FZizevaLevelToolbarRules, WithoutServicesTheTooltipIsEmptyAndTheTextSignedOut)
{
	ASSERT_FALSE(FZizevaEditorModule::GetServices().IsValid());
	EXPECT_TRUE(GetStatusTooltip().IsEmpty());
	EXPECT_EQ(Str(GetStatusText()), "Signed out");
	EXPECT_FALSE(IsSignedIn());
	EXPECT_FALSE(IsLinked());
	EXPECT_EQ(CurrentStyleState(), EZizevaSessionState::SignedOut);
}

namespace
{
	/** The editor module started; the clock is set far from any other test's so the linked count rescans. */
	class FZizevaLevelToolbarTest : public FTrackEditorFixture
	{
	protected:
		void SetUp() override
		{
			FTrackEditorFixture::SetUp();
			static int32 Runs = 0;
			FStandInClock::SetSeconds(1.0e7 + 1.0e4 * ++Runs);
		}

		void SignIn() { Services->Session->SetTokens(TEXT("access-1"), TEXT("refresh-1")); }

		/** A loaded level sequence whose marker track is linked to the project. */
		static void MakeLinked(const TCHAR* PackageName, const TCHAR* ProjectId)
		{
			ULevelSequence* Made = FStandInLevelSequences::Create(PackageName);
			UMovieSceneZizevaTrack* MadeTrack = ZizevaTrackEditor::FindOrAddZizevaTrack(Made->GetMovieScene());
			MadeTrack->EnsureSequenceGuid();
			MadeTrack->SetLink(ProjectId, EZizevaSyncTarget::Scenes);
		}

		static TArray<FString> TooltipLines()
		{
			TArray<FString> Lines;
			GetStatusTooltip().ToString().ParseIntoArray(Lines, TEXT("\n"));
			return Lines;
		}
	};
}

TEST_F(FZizevaLevelToolbarTest, TheStatusTextFollowsSessionAndSync)
{
	EXPECT_EQ(Str(GetStatusText()), "Signed out");
	EXPECT_EQ(Str(TooltipLines()[0]), "Not signed in to Zizeva. Sign in from the Zizeva menu.");

	// A sign-in flagged as running while the session waits gives the retry text.
	Services->bSignInBusy = true;
	EXPECT_EQ(CurrentPhase(), EZizevaToolbarPhase::Unreachable);
	EXPECT_EQ(Str(GetStatusText()), "Zizeva unreachable — retrying");
	Services->bSignInBusy = false;

	SignIn();
	EXPECT_EQ(Str(GetStatusText()), "No sequence linked");
	EXPECT_EQ(Str(TooltipLines()[0]), "Signed in to Zizeva as Zizeva.");
	Services->UserName = TEXT("Ada");
	EXPECT_EQ(Str(TooltipLines()[0]), "Signed in to Zizeva as Ada.");

	// A running sync shows its progress, and no stored failure line.
	FZizevaSyncServiceTestAccess::SetState(*Services->Sync, EZizevaSyncState::Error, TEXT("The service said no."));
	FZizevaSyncServiceTestAccess::SetRunning(*Services->Sync, true);
	FZizevaSyncProgress& Progress = FZizevaSyncServiceTestAccess::MutableProgress(*Services->Sync);
	Progress.Phase = TEXT("uploading");
	Progress.Done = 30;
	Progress.Total = 39;
	EXPECT_EQ(Str(GetStatusText()), "Uploading 30/39");
	EXPECT_EQ(CurrentStyleState(), EZizevaSessionState::Syncing);
	EXPECT_FALSE(GetStatusTooltip().ToString().Contains(TEXT("Last sync:")));
	FZizevaSyncServiceTestAccess::SetRunning(*Services->Sync, false);

	// A failed sync with its error; an empty error adds no line.
	EXPECT_EQ(Str(GetStatusText()), "Sync failed");
	EXPECT_TRUE(TooltipLines().Contains(TEXT("Last sync: The service said no.")));
	FZizevaSyncServiceTestAccess::SetState(*Services->Sync, EZizevaSyncState::Error);
	EXPECT_FALSE(GetStatusTooltip().ToString().Contains(TEXT("Last sync:")));

	// A warning with nothing counted still reads one to sync.
	FZizevaSyncServiceTestAccess::MutablePending(*Services->Sync).Empty();
	FZizevaSyncServiceTestAccess::SetState(*Services->Sync, EZizevaSyncState::Warning, TEXT("2 pictures did not upload."));
	EXPECT_EQ(Str(GetStatusText()), "1 to sync");
	EXPECT_EQ(CurrentStyleState(), EZizevaSessionState::Linked);
	EXPECT_TRUE(TooltipLines().Contains(TEXT("Last sync: 2 pictures did not upload.")));

	Services->AlsoOpenBy = TEXT("Grace");
	EXPECT_TRUE(TooltipLines().Contains(TEXT("Also open in Unreal by Grace")));
}

TEST_F(FZizevaLevelToolbarTest, TheLinkedCountReadsTheIndexAtMostEveryTwoSeconds)
{
	SignIn();
	EXPECT_EQ(LinkedSequenceCount(), 0);
	EXPECT_EQ(Str(GetLinkedCountText()), "No sequence linked");
	EXPECT_FALSE(TooltipLines().Contains(TEXT("Click to open a linked sequence.")));

	// A fresh link the index has not seen yet reads as one.
	Services->Link->SetLink(TEXT("project-1"), TEXT("/Game/Cine/Fresh"), FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens), EZizevaSyncTarget::Scenes);
	EXPECT_EQ(Str(GetStatusText()), "1 linked");
	Services->Link->Clear();

	// New linked sequences show only once two seconds have passed since the last scan.
	MakeLinked(TEXT("/Game/Cine/LinkedA"), TEXT("project-1"));
	MakeLinked(TEXT("/Game/Cine/LinkedB"), TEXT("project-1"));
	MakeLinked(TEXT("/Game/Cine/LinkedC"), TEXT("project-2"));
	FStandInClock::Advance(1.9);
	EXPECT_EQ(LinkedSequenceCount(), 0);
	FStandInClock::Advance(0.1);
	EXPECT_EQ(LinkedSequenceCount(), 3);
	EXPECT_EQ(Str(GetStatusText()), "3 linked · none open");
	EXPECT_EQ(Str(TooltipLines().Last()), "Click to open a linked sequence.");
}
