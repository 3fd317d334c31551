// The scripting library headless, with the editor module loaded: the track it ensures, markers and keys added
// by seconds under the track's rules (each refusal one warning and nothing changed), the link and sign-in
// readers, and the followed sequence that OpenSequence makes.
#include "Editor.h"
#include "Editor/Transactor.h"
#include "LevelSequence.h"
#include "MovieScene.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInLog.h"
#include "ZizevaEditorLibrary.h"
#include "Library/ZizevaEditorLibraryTestSupport.h"
#include "ZizevaLink.h"
#include "ZizevaSession.h"
#include "Track/ZizevaTrackEditorTestSupport.h"

namespace
{
	using ZizevaTrackEditorTest::Str;

	// Gives the tests a second sequence, Fresh, beside the one the base fixture sets up, so the
	// library starts on a sequence without a Zizeva track. A test calls the library with whole
	// seconds, then compares the resulting frames and drains the captured warnings; a warning left
	// undrained would turn up in the next comparison.
	class FZizevaEditorLibraryTest : public ZizevaTrackEditorTest::FTrackEditorFixture
	{
	protected:
		void SetUp() override
		{
			FTrackEditorFixture::SetUp();
			Fresh = FStandInLevelSequences::Create(TEXT("/Game/Cine/Scripted"));
			// At 24000 frames per second, the scale of the expected frames below, this is 60 s of
			// playback.
			Fresh->GetMovieScene()->SetPlaybackRange(FFrameNumber(0), 60 * 24000);
			// Comes last, so that nothing logged during the set-up counts as a warning of the
			// library.
			Log.Clear();
		}

		/** The warnings of the library since the last call, joined by " | ". */
		std::string Warnings()
		{
			return ZizevaLibraryTest::TakeWarnings(Log);
		}

		// Writes the markers as "start..end" in frames, separated by spaces: one marker from 0 s
		// to 3 s reads "0..72000". The track must not be null.
		static std::string Spans(const UMovieSceneZizevaTrack* InTrack)
		{
			std::string Text;
			for (const UMovieSceneZizevaSection* Section : InTrack->GetMarkerSections())
			{
				Text += (Text.empty() ? "" : " ") + std::to_string(Section->GetMarkerFrame().Value) + ".." + std::to_string(Section->GetSpanEnd().Value);
			}
			return Text;
		}

		ULevelSequence* Fresh = nullptr;
		FStandInLogCapture Log;
	};
}

TEST_F(FZizevaEditorLibraryTest, EnsureTrackAddsOneTrackOnce)
{
	UMovieSceneZizevaTrack* Made = UZizevaEditorLibrary::EnsureTrack(Fresh);
	ASSERT_NE(Made, nullptr);
	EXPECT_TRUE(Made->GetSequenceGuid().IsValid());
	// The second call must return the very same track; the count below would also catch an extra
	// track that is added but not returned.
	EXPECT_EQ(UZizevaEditorLibrary::EnsureTrack(Fresh), Made);
	EXPECT_EQ(Fresh->GetMovieScene()->GetTracks().FilterByPredicate([](const UMovieSceneTrack* Each) { return Each->IsA<UMovieSceneZizevaTrack>(); }).Num(), 1);
	EXPECT_EQ(Str(GEditor->Trans->GetUndoContext().Title), "Add Zizeva Track");
	EXPECT_FALSE(UZizevaEditorLibrary::IsLinked(Fresh));
	EXPECT_EQ(UZizevaEditorLibrary::GetLinkedProjectId(Fresh), TEXT(""));
	// -1 stands for "no count to give", as this sequence is not linked; 0 is kept for a linked
	// sequence with nothing waiting.
	EXPECT_EQ(UZizevaEditorLibrary::GetPendingSyncCount(Fresh), -1);
	EXPECT_EQ(Warnings(), "");

	EXPECT_EQ(UZizevaEditorLibrary::EnsureTrack(nullptr), nullptr);
	EXPECT_EQ(Warnings(), "EnsureTrack: no sequence given.");
	EXPECT_FALSE(UZizevaEditorLibrary::IsLinked(nullptr));
	EXPECT_EQ(UZizevaEditorLibrary::GetPendingSyncCount(nullptr), -1);
	EXPECT_EQ(Warnings(), "") << "the readers log nothing";
}

// The rows build on each other, since they share Fresh: the first call also has to make the track,
// and a refused row repeats the spans of the row before it. Reordering or removing an accepted row
// changes what the later ones expect.
TEST_F(FZizevaEditorLibraryTest, AddMarkerFollowsTheSpanRules)
{
	struct FCase
	{
		int32 Start;
		int32 Length;
		bool bAdded;
		std::string Warning;
		std::string Spans;
	};
	// Markers leave no gap: the first ends at 3 s (72000) until one is added at 5 s, which
	// stretches it to 120000. The lengths 2 and 11 are tried at the taken start 0 and still get
	// the length warning, so the length is judged before the start. 100000 s would be
	// 2,400,000,000 frames, more than the 2,147,483,647 a 32-bit frame number holds.
	const FCase Cases[] = {
		{0, 3, true, "", "0..72000"},
		{5, 10, true, "", "0..120000 120000..360000"},
		{0, 2, false, "AddMarker: a span lasts 3 to 10 seconds, not 2.", "0..120000 120000..360000"},
		{0, 11, false, "AddMarker: a span lasts 3 to 10 seconds, not 11.", "0..120000 120000..360000"},
		{5, 4, false, "AddMarker: a marker already starts at 5 s.", "0..120000 120000..360000"},
		{-1, 4, false, "AddMarker: StartSeconds is -1. It must be 0 or more.", "0..120000 120000..360000"},
		{100000, 4, false, "AddMarker: StartSeconds is 100000. It lies past the end of the sequence's frame range.", "0..120000 120000..360000"},
	};
	for (const FCase& Case : Cases)
	{
		UMovieSceneZizevaSection* Added = UZizevaEditorLibrary::AddMarker(Fresh, Case.Start, Case.Length);
		EXPECT_EQ(Added != nullptr, Case.bAdded) << Case.Start << " for " << Case.Length;
		if (Added)
		{
			EXPECT_TRUE(Added->MarkerId.IsValid());
		}
		EXPECT_EQ(Warnings(), Case.Warning) << Case.Start << " for " << Case.Length;
		EXPECT_EQ(Spans(ZizevaTrackEditor::FindZizevaTrack(Fresh->GetMovieScene())), Case.Spans) << Case.Start << " for " << Case.Length;
	}
	EXPECT_EQ(UZizevaEditorLibrary::AddMarker(nullptr, 0, 3), nullptr);
	EXPECT_EQ(Warnings(), "AddMarker: no sequence given.");
}

TEST_F(FZizevaEditorLibraryTest, AddMarkerBesideANextMarkerRollsItAndSaysSoInOneUndoStep)
{
	UMovieSceneZizevaTrack* Own = UZizevaEditorLibrary::EnsureTrack(Fresh);
	ASSERT_NE(UZizevaEditorLibrary::AddMarker(Fresh, 30, 5), nullptr);
	ASSERT_EQ(Spans(Own), "720000..840000");
	// Drops whatever the preparation logged, so that the later comparison sees the second call's
	// warning alone.
	Warnings();

	// Asked for 25 s to 33 s, but the next marker ends at 35 s and must keep at least 3 s. The
	// shared edge therefore stops at 32 s (768000): the new marker gets 7 s, and the next one's
	// start rolls from 30 s to 32 s.
	UMovieSceneZizevaSection* Added = UZizevaEditorLibrary::AddMarker(Fresh, 25, 8);
	ASSERT_NE(Added, nullptr);
	EXPECT_EQ(Added->GetSpanEnd().Value, 768000);
	EXPECT_EQ(Spans(Own), "600000..768000 768000..840000") << "the next marker keeps its last 3 s";
	EXPECT_EQ(Warnings(), "AddMarker: the next marker limits " + Str(Added->Name) + " to 7.00 s.");

	ASSERT_TRUE(GEditor->UndoTransaction());
	EXPECT_EQ(Spans(Own), "720000..840000") << "one undo takes the marker and its roll";
}

TEST_F(FZizevaEditorLibraryTest, AddKeyKeepsFiveKeysInsideTheSpan)
{
	// The span runs from 10 s to 20 s of the sequence, while AddKey counts seconds from the
	// marker's start: 2 means 12 s, frame 288000.
	UMovieSceneZizevaSection* Marker = UZizevaEditorLibrary::AddMarker(Fresh, 10, 10);
	ASSERT_NE(Marker, nullptr);
	Warnings();
	struct FCase
	{
		int32 Seconds;
		bool bAdded;
		std::string Warning;
	};
	const std::string Outside = "AddKey: %d s is outside the span of " + Str(Marker->Name) + ".";
	auto OutsideAt = [&Outside](int32 Seconds)
	{
		std::string Text = Outside;
		// Replaces the first "%d", which stands ahead of the marker's name, so the name cannot be
		// hit by mistake.
		Text.replace(Text.find("%d"), 2, std::to_string(Seconds));
		return Text;
	};
	// 12 lies inside the span as a sequence time but not as an offset, which tells the two
	// readings apart. 10 is refused because the end is exclusive. The four accepted keys join the
	// cover key the marker already has, which makes five.
	const FCase Cases[] = {
		{2, true, ""},
		{12, false, OutsideAt(12)},
		{10, false, OutsideAt(10)},
		{-1, false, OutsideAt(-1)},
		{4, true, ""},
		{6, true, ""},
		{8, true, ""},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(UZizevaEditorLibrary::AddKey(Marker, Case.Seconds), Case.bAdded) << Case.Seconds;
		EXPECT_EQ(Warnings(), Case.Warning) << Case.Seconds;
	}
	// 9 s is inside the span and free, so only the limit of five keys can refuse it.
	EXPECT_FALSE(UZizevaEditorLibrary::AddKey(Marker, 9));
	EXPECT_NE(Warnings().find("already holds 5 keys"), std::string::npos);

	std::string Frames;
	for (const FZizevaSectionKey& Key : Marker->Keys)
	{
		Frames += (Frames.empty() ? "" : " ") + std::to_string(Key.Frame.Value) + (Key.bCover ? "*" : "");
	}
	// The starred cover key sits on the marker's start, 10 s, and the others follow in frame
	// order.
	EXPECT_EQ(Frames, "240000* 288000 336000 384000 432000");

	EXPECT_FALSE(UZizevaEditorLibrary::AddKey(nullptr, 1));
	EXPECT_EQ(Warnings(), "AddKey: no marker given.");
}

TEST_F(FZizevaEditorLibraryTest, OpenSequenceMakesItTheFollowedSequence)
{
	EXPECT_FALSE(UZizevaEditorLibrary::OpenSequence(nullptr));
	EXPECT_EQ(Warnings(), "No sequence given.");

	ASSERT_TRUE(UZizevaEditorLibrary::OpenSequence(Fresh));
	// The services hold the sequencer weakly, so it is pinned for the checks.
	const TSharedPtr<ISequencer> Followed = Services->Sequencer.Pin();
	ASSERT_TRUE(Followed.IsValid());
	EXPECT_EQ(Followed->GetRootMovieSceneSequence(), Fresh);

	// A key added to a marker of the followed sequence is marked for the sync.
	UMovieSceneZizevaSection* Marker = UZizevaEditorLibrary::AddMarker(Fresh, 0, 5);
	ASSERT_NE(Marker, nullptr);
	// Clears what adding the marker may have marked, so that the mark found afterwards comes from
	// the key.
	ClearDirty();
	ASSERT_TRUE(UZizevaEditorLibrary::AddKey(Marker, 2));
	EXPECT_TRUE(Dirty().Contains(Marker->MarkerId));

	// Linked, followed and nothing waiting reads 0; the fixture's sequence linked elsewhere reads -1.
	ZizevaTrackEditor::FindZizevaTrack(Fresh->GetMovieScene())->SetLink(TEXT("proj_1"), EZizevaSyncTarget::Scenes);
	// The link is set on the services as well as on the track, with the sequence's path and its
	// GUID in lower case with hyphens.
	Services->Link->SetLink(TEXT("proj_1"), Fresh->GetPathName(),
		ZizevaTrackEditor::FindZizevaTrack(Fresh->GetMovieScene())->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens).ToLower(), EZizevaSyncTarget::Scenes);
	ClearDirty();
	EXPECT_EQ(UZizevaEditorLibrary::GetPendingSyncCount(Fresh), 0);
	// The same project id and target as Fresh, so the -1 shows that a linked track alone gives no
	// count: its sequence is not the followed one.
	Track->SetLink(TEXT("proj_1"), EZizevaSyncTarget::Scenes);
	EXPECT_EQ(UZizevaEditorLibrary::GetPendingSyncCount(Sequence), -1);
	EXPECT_EQ(Str(UZizevaEditorLibrary::GetLinkedProjectId(Fresh)), "proj_1");
}

TEST_F(FZizevaEditorLibraryTest, LinkSequenceRefusesBeforeItSendsAnything)
{
	struct FCase
	{
		const TCHAR* ProjectId;
		const TCHAR* Seed;
		std::string Warning;
	};
	// The rows fix the order of the checks: project id, seed mode, then sign-in. "CUTS" and
	// "Whole" get as far as the sign-in check, so the mode is read without regard to case.
	const FCase Cases[] = {
		{TEXT(""), TEXT("none"), "LinkSequence: no project id given."},
		{TEXT("project"), TEXT("all"), "LinkSequence: SeedMode is \"all\". Use cuts, whole or none."},
		{TEXT("project"), TEXT("CUTS"), "LinkSequence: Sign in to Zizeva first."},
		{TEXT("project"), TEXT("Whole"), "LinkSequence: Sign in to Zizeva first."},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_FALSE(UZizevaEditorLibrary::LinkSequence(Fresh, Case.ProjectId, Case.Seed));
		EXPECT_EQ(Warnings(), Case.Warning);
	}
	EXPECT_FALSE(UZizevaEditorLibrary::IsLinked(Fresh));
	EXPECT_FALSE(UZizevaEditorLibrary::IsSignedIn());
	EXPECT_FALSE(UZizevaEditorLibrary::IsSignedInWithApiKey());
	EXPECT_EQ(UZizevaEditorLibrary::GetSignedInUserName(), TEXT(""));
}

TEST_F(FZizevaEditorLibraryTest, RenderClipsRefusesWithItsReasonAndKeepsTheLastOutcome)
{
	// A well-formed id that belongs to no marker of Fresh; the refusals below come before that
	// could matter.
	const FString Marker = FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens);
	struct FCase
	{
		ULevelSequence* Sequence;
		TArray<FString> MarkerIds;
		std::string Warning;
	};
	// An empty list passes the id check, so the second row gets as far as the missing sequence.
	// The sign-in is checked last, with or without ids.
	const FCase Cases[] = {
		// Ids are read before anything else: a bad one is named even without a sequence.
		{nullptr, {Marker, TEXT("nope")}, "RenderClips: nope is not a marker id."},
		{nullptr, {}, "No sequence given."},
		{Fresh, {Marker}, "RenderClips: Sign in to Zizeva first."},
		{Fresh, {}, "RenderClips: Sign in to Zizeva first."},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_FALSE(UZizevaEditorLibrary::RenderClips(Case.Sequence, Case.MarkerIds));
		EXPECT_EQ(Warnings(), Case.Warning);
	}
	// A refused call starts no render and leaves the last outcome untouched, here still the
	// initial empty error and a count of 0; its reason goes to the log alone.
	EXPECT_FALSE(UZizevaEditorLibrary::IsRenderingClips());
	EXPECT_EQ(UZizevaEditorLibrary::GetLastClipRenderError(), TEXT(""));
	EXPECT_EQ(UZizevaEditorLibrary::GetLastClipRenderSyncedCount(), 0);
}
