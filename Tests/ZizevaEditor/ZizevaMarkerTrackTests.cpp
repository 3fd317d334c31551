// The marker track: its defaults, identity and link, capture settings, the repair of an asset on load
// (through a save and a fresh load of its package) and the identity repair after copies.
#include "ZizevaMarkerTrackTestSupport.h"

#include "Sections/MovieSceneSubSection.h"
#include "StandIn/StandInPackages.h"
#include "UObject/Package.h"
#include "ZizevaEditorTestTypes.h"
#include "ZizevaSequenceMetaData.h"

using namespace ZizevaMarkerTest;

namespace
{
	class FMarkerTrackTest : public FMarkerTrackFixture
	{
	protected:
		// Read through Sequence on each call, so after RoundTrip it gives the newly loaded
		// package.
		UPackage* Package() const { return Sequence->GetOutermost(); }

		/** A marker written as an older asset stored it: the range and keys as given, nothing repaired. */
		UMovieSceneZizevaSection* AddStoredMarker(int32 Start, int32 End, TArray<TPair<int32, bool>> Keys, EObjectFlags Flags = RF_Transactional)
		{
			// With the track as its outer the section is saved along with the track. Passing
			// RF_Transient for Flags keeps it out of the save, which is how a test gets a null
			// entry in the loaded section list.
			UMovieSceneZizevaSection* Section = NewObject<UMovieSceneZizevaSection>(Track, NAME_None, Flags);
			Section->MarkerId = FGuid::NewGuid();
			Section->SetRange(TRange<FFrameNumber>(FFrameNumber(Start), FFrameNumber(End)));
			for (const TPair<int32, bool>& Key : Keys)
			{
				// The key goes straight into the array, past the section's own key functions, so a
				// missing still or a key off the marker frame stays as given until a repair runs.
				FZizevaSectionKey& Stored = Section->Keys.AddDefaulted_GetRef();
				Stored.Id = FGuid::NewGuid();
				Stored.Frame = FFrameNumber(Key.Key);
				Stored.bCover = Key.Value;
			}
			Track->AddSection(*Section);
			return Section;
		}

		/** The track of the sequence after a save and a fresh load of its package. */
		UMovieSceneZizevaTrack* RoundTrip()
		{
			// Sequence, MovieScene and Track are all replaced here. Section pointers taken earlier
			// still name the old objects, so a test has to copy the ids it wants to compare before
			// the call and fetch the sections again after it.
			Sequence = CastChecked<ULevelSequence>(FStandInPackages::RoundTrip(Package()));
			MovieScene = Sequence->GetMovieScene();
			Track = ZizevaTrackEditor::FindZizevaTrack(MovieScene);
			return Track;
		}

		// The id a repaired still must get. It depends on nothing but the marker id and a fixed
		// seed, so two repairs of one marker agree. The text form of the GUID is part of the
		// input: another format would give other ids.
		static FGuid StillIdFor(const FGuid& MarkerId)
		{
			return FGuid::NewDeterministicGuid(MarkerId.ToString(EGuidFormats::DigitsWithHyphens), 0x5354494C4C4B4559ull);
		}

		/** Synced captures of every key of every marker section. */
		int32 SyncedCaptures() const
		{
			int32 Count = 0;
			for (const UMovieSceneZizevaSection* Section : Track->GetMarkerSections())
			{
				for (const FZizevaSectionKey& Key : Section->Keys)
				{
					// Counts passes and not keys: a key with two synced passes adds 2.
					Count += Key.SyncedPasses.Num();
				}
			}
			return Count;
		}

		// Marks the first key as captured at its present frame with one pass. The section must
		// already have a key, since Keys[0] is read without a check.
		static void GiveCapture(UMovieSceneZizevaSection* Section, const TCHAR* ResourceId)
		{
			Section->Keys[0].SyncedFrame = Section->Keys[0].Frame;
			Section->Keys[0].SyncedPasses.Add(TEXT("beauty"), ResourceId);
		}
	};
}

TEST_F(FMarkerTrackTest, DefaultsOfTheTrackAndItsNewSections)
{
	// A track added through the lookup carries its sequence GUID from the start and is unlinked.
	EXPECT_TRUE(Track->GetSequenceGuid().IsValid());
	EXPECT_FALSE(Track->IsLinked());
	// The lookup gives back the very same track object, so callers may use it repeatedly without a
	// check of their own.
	EXPECT_EQ(ZizevaTrackEditor::FindOrAddZizevaTrack(MovieScene), Track);
	EXPECT_EQ(MovieScene->GetTracks().Num(), 1) << "a second lookup adds no track";
	EXPECT_EQ(ZizevaTrackEditor::FindOrAddZizevaTrack(nullptr), nullptr);
	EXPECT_TRUE(ZizevaTrackEditor::IsZizevaTrack(Track));
	EXPECT_FALSE(ZizevaTrackEditor::IsZizevaTrack(nullptr));

	EXPECT_EQ(Track->GetDefaultDisplayName().ToString(), TEXT("Zizeva markers"));
	EXPECT_EQ(Track->GetColorTint(), FColor(66, 133, 88, 255));
	EXPECT_TRUE(Track->GetSupportedBlendTypes().Contains(EMovieSceneBlendType::Absolute));
	EXPECT_EQ(Track->GetSyncTarget(), EZizevaSyncTarget::Scenes);
	EXPECT_TRUE(Track->UsesProjectCaptureDefaults());
	const FZizevaCaptureSwitches Switches = Track->GetCaptureSwitches();
	EXPECT_FALSE(Switches.bFade);
	EXPECT_FALSE(Switches.bMotionBlur);
	EXPECT_TRUE(Switches.bDepthOfField);
	EXPECT_TRUE(Track->IsEmpty());

	// Only the marker section class itself is accepted.
	EXPECT_TRUE(Track->SupportsType(UMovieSceneZizevaSection::StaticClass()));
	// A class derived from the marker section is refused too, so the track has to compare for the
	// exact class; an IsChildOf test would let this one in.
	EXPECT_FALSE(Track->SupportsType(UZizevaTestDerivedSection::StaticClass()));
	EXPECT_FALSE(Track->SupportsType(UMovieSceneSubSection::StaticClass()));
	EXPECT_FALSE(Track->SupportsType(nullptr));

	// Creating a section doesn't add it to the track. The new one is bare: no marker id, no keys
	// and the one-tick span 0 to 1, so a caller has to fill it in and pass it to AddSection.
	UMovieSceneZizevaSection* Section = CastChecked<UMovieSceneZizevaSection>(Track->CreateNewSection());
	EXPECT_EQ(Section->GetOuter(), Track);
	EXPECT_TRUE(Section->HasAnyFlags(RF_Transactional));
	EXPECT_FALSE(Track->HasSection(*Section));
	EXPECT_FALSE(Section->MarkerId.IsValid());
	EXPECT_EQ(SpanOf(Section), TArray<int32>({0, 1}));
	EXPECT_EQ(Section->Keys.Num(), 0);
	ASSERT_TRUE(Section->GetBlendType().IsValid());
	EXPECT_EQ(Section->GetBlendType().Get(), EMovieSceneBlendType::Absolute);

	// The same section is added twice on purpose; the second call must leave the list at one
	// entry.
	Track->AddSection(*Section);
	Track->AddSection(*Section);
	EXPECT_EQ(Track->GetAllSections().Num(), 1);
	Track->RemoveAllAnimationData();
	EXPECT_TRUE(Track->IsEmpty());

	// The editor module's objects stored in the sequence stay out of a cooked game, which cannot load them.
	EXPECT_TRUE(Track->IsEditorOnly());
	EXPECT_TRUE(Section->IsEditorOnly());
	EXPECT_TRUE(Sequence->FindOrAddMetaData<UZizevaSequenceMetaData>()->IsEditorOnly());
	EXPECT_FALSE(Sequence->IsEditorOnly()) << "the sequence itself is cooked";
}

TEST_F(FMarkerTrackTest, LinkAndCaptureSettings)
{
	// The marker comes with a key of its own, which GiveCapture needs.
	UMovieSceneZizevaSection* Section = AddMarker(0, 96000);
	GiveCapture(Section, TEXT("res-1"));
	const FGuid SequenceGuid = Track->GetSequenceGuid();

	// The title given to Edit is the name UndoStep asks for further down, so the two must match.
	Edit(TEXT("Link Sequence"), Track, [this]() { Track->SetLink(TEXT("proj_42"), EZizevaSyncTarget::Storyboard); });
	EXPECT_TRUE(Track->IsLinked());
	EXPECT_EQ(Track->GetProjectId(), TEXT("proj_42"));
	EXPECT_EQ(Track->GetSyncTarget(), EZizevaSyncTarget::Storyboard);
	EXPECT_GT(Track->GetLinkedAt().GetTicks(), 0);
	EXPECT_EQ(SyncedCaptures(), 0) << "a link to another project forgets the synced captures";

	GiveCapture(Section, TEXT("res-2"));
	Section->SceneId = TEXT("scene-1");
	Edit(TEXT("Set Storyboard"), Track, [this]() { Track->SetStoryboardDocumentId(TEXT("doc_7")); });
	EXPECT_EQ(Track->GetStoryboardDocumentId(), TEXT("doc_7"));
	// Linking to the same project again keeps the captures and the scene id but still takes the
	// new target, drops the storyboard document and stores the id in its new letters, as the last
	// check of this test shows.
	Edit(TEXT("Link Sequence"), Track, [this]() { Track->SetLink(TEXT("PROJ_42"), EZizevaSyncTarget::Scenes); });
	EXPECT_EQ(SyncedCaptures(), 1) << "the same project in other letters keeps them";
	EXPECT_TRUE(Track->GetStoryboardDocumentId().IsEmpty());
	EXPECT_EQ(Section->SceneId, TEXT("scene-1"));

	// Unlinking forgets the project, target, time and captures. The sequence GUID and the scene
	// ids stay, since they identify the sequence and its markers and not the link.
	Edit(TEXT("Unlink Sequence"), Track, [this]() { Track->ClearLink(); });
	EXPECT_FALSE(Track->IsLinked());
	EXPECT_EQ(Track->GetSyncTarget(), EZizevaSyncTarget::Scenes);
	EXPECT_EQ(Track->GetLinkedAt().GetTicks(), 0);
	EXPECT_EQ(Track->GetSequenceGuid(), SequenceGuid);
	EXPECT_EQ(Section->SceneId, TEXT("scene-1"));
	EXPECT_EQ(SyncedCaptures(), 0);

	// The sequence's own capture settings, and back to the project's.
	const TArray<FString> Passes = {TEXT("beauty"), TEXT("depth")};
	// All three switches are the opposite of their defaults (fade off, motion blur off, depth of
	// field on), so a switch that was not stored would show up below.
	FZizevaCaptureSwitches Own;
	Own.bFade = true;
	Own.bMotionBlur = true;
	Own.bDepthOfField = false;
	Edit(TEXT("Capture Settings"), Track, [&]() { Track->SetCaptureSettings(Passes, Own); });
	EXPECT_FALSE(Track->UsesProjectCaptureDefaults());
	EXPECT_EQ(Track->GetCapturePasses(), Passes);
	EXPECT_TRUE(Track->GetCaptureSwitches().bFade);
	EXPECT_TRUE(Track->GetCaptureSwitches().bMotionBlur);
	EXPECT_FALSE(Track->GetCaptureSwitches().bDepthOfField);
	// Going back to the project's settings also clears the sequence's own passes and switches, so
	// no old values wait behind the flag.
	Edit(TEXT("Capture Settings"), Track, [this]() { Track->UseProjectCaptureDefaults(); });
	EXPECT_TRUE(Track->UsesProjectCaptureDefaults());
	EXPECT_EQ(Track->GetCapturePasses().Num(), 0);
	EXPECT_TRUE(Track->GetCaptureSwitches().bDepthOfField);
	EXPECT_FALSE(Track->GetCaptureSwitches().bFade);

	// Undo walks the steps back.
	ASSERT_TRUE(FStandInEditor::UndoStep(TEXT("Capture Settings")));
	// This first undo takes back the return to the project's defaults, so the sequence's own
	// settings are in force again. The next two take back those settings and then the unlink.
	EXPECT_FALSE(Track->UsesProjectCaptureDefaults());
	ASSERT_TRUE(FStandInEditor::UndoStep(TEXT("Capture Settings")));
	ASSERT_TRUE(FStandInEditor::UndoStep(TEXT("Unlink Sequence")));
	EXPECT_EQ(Track->GetProjectId(), TEXT("PROJ_42"));
}

TEST_F(FMarkerTrackTest, NoOpsLeaveNoUndoStepAndKeepThePackageClean)
{
	// These changes run outside a transaction. The save and the emptied undo buffer then give a
	// clean start, so a step or a dirty package seen later can only come from the calls under
	// test.
	Track->SetLink(TEXT("proj_42"), EZizevaSyncTarget::Storyboard);
	Track->SetStoryboardDocumentId(TEXT("doc_7"));
	FStandInPackages::SavePackage(Package());
	GEditor->ResetTransaction(FText::GetEmpty());
	ASSERT_FALSE(Package()->IsDirty());

	{
		// The braces close the transaction before the undo titles are read. One in which no object
		// was recorded leaves no step.
		FScopedTransaction Transaction(FText::FromString(TEXT("Set Storyboard")));
		// Only the letter case differs, so this counts as the same document and the stored
		// spelling stays doc_7. SetLink differs here: it takes over the new letters.
		Track->SetStoryboardDocumentId(TEXT("DOC_7"));
	}
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Capture Settings")));
		// The track already uses the project's settings, so there is nothing to change or record.
		Track->UseProjectCaptureDefaults();
	}
	EXPECT_EQ(FStandInEditor::GetUndoTitles(), TArray<FString>());
	EXPECT_FALSE(Package()->IsDirty());
	EXPECT_EQ(Track->GetStoryboardDocumentId(), TEXT("doc_7"));

	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Set Storyboard")));
		// The counterpart with a real change: it leaves one step and a dirty package, which proves
		// that the empty list above was not just a transaction that records nothing.
		Track->SetStoryboardDocumentId(TEXT("doc_8"));
	}
	EXPECT_EQ(FStandInEditor::GetUndoTitles(), TArray<FString>({TEXT("Set Storyboard")}));
	EXPECT_TRUE(Package()->IsDirty());
}

TEST_F(FMarkerTrackTest, LoadRepairGivesEveryMarkerAStableStill)
{
	// An older asset: a key off the marker frame and no still, a section whose only key is its still, four
	// keys and no still, a legacy end marker, and a preview section that was never saved.
	UMovieSceneZizevaSection* OffFrame = AddStoredMarker(0, 96000, {{48000, false}});
	UMovieSceneZizevaSection* Covered = AddStoredMarker(96000, 192000, {{96000, true}});
	UMovieSceneZizevaSection* Four = AddStoredMarker(192000, 312000, {{216000, false}, {240000, false}, {264000, false}, {288000, false}});
	UMovieSceneZizevaSection* End = AddStoredMarker(330000, 330001, {});
	End->bIsEndMarker = true;
	AddStoredMarker(400000, 496000, {}, RF_Transient);
	// The ids are copied now because RoundTrip swaps in newly loaded sections.
	const FGuid OffFrameId = OffFrame->MarkerId;
	const FGuid CoveredId = Covered->MarkerId;
	const FGuid CoveredKey = Covered->Keys[0].Id;
	const FGuid FourId = Four->MarkerId;
	const FGuid OldKey = OffFrame->Keys[0].Id;
	ASSERT_EQ(Track->GetAllSections().Num(), 5);

	ASSERT_NE(RoundTrip(), nullptr);
	// The preview comes back as a null entry and goes; the end marker is folded into the last span.
	const TArray<UMovieSceneZizevaSection*> Sections = Track->GetMarkerSections();
	// Five sections were stored; without the preview and the end marker three remain.
	ASSERT_EQ(Track->GetAllSections().Num(), 3);
	ASSERT_EQ(Sections.Num(), 3);
	UMovieSceneZizevaSection* LoadedOffFrame = Sections[0];
	UMovieSceneZizevaSection* LoadedCovered = Sections[1];
	UMovieSceneZizevaSection* LoadedFour = Sections[2];
	EXPECT_EQ(LoadedOffFrame->MarkerId, OffFrameId);
	EXPECT_EQ(LoadedCovered->MarkerId, CoveredId);
	EXPECT_EQ(LoadedFour->MarkerId, FourId);
	// The stored span ended at 312000. The end marker sat at 330000, and its start frame becomes
	// the new end.
	EXPECT_EQ(SpanOf(LoadedFour), TArray<int32>({192000, 330000}));

	// The repair puts a still on the marker frame 0, ahead of the old key. The key at 48000 keeps
	// its id and is not turned into the still.
	EXPECT_EQ(KeyFrames(LoadedOffFrame), TArray<int32>({0, 48000}));
	EXPECT_EQ(StillFrames(LoadedOffFrame), TArray<int32>({0}));
	EXPECT_EQ(LoadedOffFrame->Keys[0].Id, StillIdFor(OffFrameId));
	EXPECT_EQ(LoadedOffFrame->Keys[1].Id, OldKey);
	EXPECT_EQ(KeyFrames(LoadedCovered), TArray<int32>({96000}));
	// This section already had a still, so the load leaves its key and id alone.
	EXPECT_EQ(LoadedCovered->Keys[0].Id, CoveredKey);
	// Four keys leave room for one more, so the still is added at 192000 and the section ends up
	// with five.
	EXPECT_EQ(KeyFrames(LoadedFour), TArray<int32>({192000, 216000, 240000, 264000, 288000}));
	EXPECT_EQ(StillFrames(LoadedFour), TArray<int32>({192000}));
	EXPECT_EQ(LoadedFour->Keys[0].Id, StillIdFor(FourId));
	EXPECT_NE(LoadedOffFrame->Keys[0].Id, LoadedFour->Keys[0].Id);
	for (const UMovieSceneZizevaSection* Section : Sections)
	{
		EXPECT_EQ(Section->CachedMarkerFrame, Section->GetMarkerFrame().Value);
	}

	// Nothing left to repair; a still lost again comes back with the same id.
	EXPECT_EQ(Track->AssignMissingStillKeys(), 0);
	// Removes the still, which comes first because it lies on the marker frame. A random id would
	// differ after the repair; the derived one is the same again.
	LoadedOffFrame->Keys.RemoveAt(0);
	EXPECT_EQ(Track->AssignMissingStillKeys(), 1);
	EXPECT_EQ(LoadedOffFrame->Keys[0].Id, StillIdFor(OffFrameId));
	EXPECT_EQ(LoadedOffFrame->Keys[0].Frame, FFrameNumber(0));
}

TEST_F(FMarkerTrackTest, StillRepairCountsTheSectionsItRepairs)
{
	AddStoredMarker(0, 96000, {{48000, false}});
	AddStoredMarker(96000, 192000, {{96000, true}});
	// Already holds five keys and no still. There is no room for a new key, so the repair makes
	// the earliest one, at 216000, the still although the marker starts at 192000.
	UMovieSceneZizevaSection* Five = AddStoredMarker(192000, 312000, {{216000, false}, {240000, false}, {264000, false}, {288000, false}, {300000, false}});
	UMovieSceneZizevaSection* End = AddStoredMarker(330000, 330001, {});
	End->bIsEndMarker = true;
	// The two are the first section, which gains a still at 0, and the one with five keys, which
	// has a key promoted. The section with a still and the end marker don't count.
	EXPECT_EQ(Track->AssignMissingStillKeys(), 2);
	EXPECT_EQ(Track->AssignMissingStillKeys(), 0);
	EXPECT_EQ(End->Keys.Num(), 0) << "a legacy end marker gets no key";
	EXPECT_EQ(KeyFrames(Five), TArray<int32>({216000, 240000, 264000, 288000, 300000})) << "no repair adds a sixth key";
	EXPECT_EQ(StillFrames(Five), TArray<int32>({216000}));
}

TEST_F(FMarkerTrackTest, LegacyEndMarkersFoldIntoTheLastSpan)
{
	struct FCase
	{
		const char* Name;
		int32 EndMarkerFrame;
		TArray<int32> LastAfter;
	};
	const FCase Cases[] = {
		{"extends the last span", 420000, {300000, 420000}},
		{"never shortens it", 350000, {300000, 396000}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// Each case gets a fresh sequence and track, so sections of the case before can't be taken
		// for the last span.
		MakeSequence(FFrameRate(24000, 1), FFrameRate(24, 1));
		AddMarker(0, 96000);
		UMovieSceneZizevaSection* Last = AddMarker(300000, 396000);
		UMovieSceneZizevaSection* End = AddStoredMarker(Case.EndMarkerFrame, Case.EndMarkerFrame + 1, {});
		End->bIsEndMarker = true;
		// The result tells that an end marker was removed, not that a span grew: in the second
		// case 350000 lies inside 300000 to 396000, the span stays as it is and the call still
		// returns true.
		EXPECT_TRUE(Track->FoldLegacyEndMarkers());
		EXPECT_FALSE(Track->HasSection(*End));
		EXPECT_EQ(SpanOf(Last), Case.LastAfter);
		EXPECT_FALSE(Track->FoldLegacyEndMarkers());
	}
}

TEST_F(FMarkerTrackTest, IdentityRepairAfterCopies)
{
	UMovieSceneZizevaSection* FirstMarker = AddMarker(0, 96000, TEXT("A"));
	FirstMarker->SceneId = TEXT("scene-a");
	FirstMarker->bHasCameraHint = true;
	GiveCapture(FirstMarker, TEXT("res-a"));
	// DuplicateObject copies the marker id, scene id, camera hint, key ids and captures, which is
	// the state a copied section arrives in.
	UMovieSceneZizevaSection* Copy = DuplicateObject<UMovieSceneZizevaSection>(FirstMarker, Track);
	Copy->SetSpan(FFrameNumber(96000), FFrameNumber(192000));
	Track->AddSection(*Copy);
	UMovieSceneZizevaSection* SameScene = AddMarker(192000, 288000, TEXT("C"));
	// Its marker id is its own; just the scene is shared, in other letters.
	SameScene->SceneId = TEXT("SCENE-A");
	UMovieSceneZizevaSection* SharedKey = AddMarker(288000, 384000, TEXT("D"));
	SharedKey->SceneId = TEXT("scene-d");
	// Marker and scene are its own here and one key id is borrowed, so the repair has to look at
	// keys apart from markers.
	SharedKey->Keys[0].Id = FirstMarker->Keys[0].Id;
	GiveCapture(SharedKey, TEXT("res-d"));
	UMovieSceneZizevaSection* ZeroId = AddMarker(384000, 480000, TEXT("E"));
	ZeroId->MarkerId = FGuid();

	const FGuid FirstId = FirstMarker->MarkerId;
	const FGuid FirstKey = FirstMarker->Keys[0].Id;
	const FGuid SharedKeyMarker = SharedKey->MarkerId;
	const FGuid SameSceneId = SameScene->MarkerId;
	// FirstMarker comes first both in order of adding and in time, so it counts as the holder. The
	// result lists the sections that were changed and leaves the holder out.
	const TArray<UMovieSceneZizevaSection*> Changed = Edit(TEXT("Check Zizeva Markers"), Track, [this]() { return Track->ReidDuplicates(); });
	EXPECT_EQ(Changed, TArray<UMovieSceneZizevaSection*>({Copy, SameScene, SharedKey, ZeroId}));

	// The first holder keeps its identity.
	EXPECT_EQ(FirstMarker->MarkerId, FirstId);
	EXPECT_EQ(FirstMarker->SceneId, TEXT("scene-a"));
	EXPECT_EQ(FirstMarker->Keys[0].Id, FirstKey);
	EXPECT_EQ(FirstMarker->Keys[0].SyncedPasses.Num(), 1);
	// The copy becomes a new marker with new keys that forgot their captures.
	EXPECT_NE(Copy->MarkerId, FirstId);
	EXPECT_TRUE(Copy->SceneId.IsEmpty());
	EXPECT_FALSE(Copy->bHasCameraHint);
	// The copy's key lies on the copy's own start, 96000, and not on frame 0 where the original
	// has it.
	EXPECT_EQ(KeyFrames(Copy), TArray<int32>({96000}));
	EXPECT_NE(Copy->Keys[0].Id, FirstKey);
	EXPECT_EQ(Copy->Keys[0].SyncedPasses.Num(), 0);
	// A second marker on the same scene (letter case aside) gets a new identity.
	EXPECT_NE(SameScene->MarkerId, SameSceneId);
	// The scene stays with its first holder, so this marker has to let go of it along with its old
	// id.
	EXPECT_TRUE(SameScene->SceneId.IsEmpty());
	// Only the shared key changes.
	EXPECT_EQ(SharedKey->MarkerId, SharedKeyMarker);
	EXPECT_EQ(SharedKey->SceneId, TEXT("scene-d"));
	EXPECT_NE(SharedKey->Keys[0].Id, FirstKey);
	EXPECT_EQ(SharedKey->Keys[0].SyncedPasses.Num(), 0);
	EXPECT_TRUE(ZeroId->MarkerId.IsValid());

	EXPECT_EQ(Track->ReidDuplicates().Num(), 0) << "a second pass changes nothing";
	ASSERT_TRUE(FStandInEditor::UndoStep(TEXT("Check Zizeva Markers")));
	// Undo brings the duplicate ids back as well, which shows that the repair recorded the
	// sections and not the track alone.
	EXPECT_EQ(Copy->MarkerId, FirstId);
	EXPECT_EQ(SharedKey->Keys[0].Id, FirstKey);
}

TEST_F(FMarkerTrackTest, RegeneratedSequenceGuidRenewsEveryIdentity)
{
	UMovieSceneZizevaSection* First = AddMarker(0, 96000);
	UMovieSceneZizevaSection* Second = AddMarker(96000, 192000);
	First->SceneId = TEXT("scene-1");
	Second->SceneId = TEXT("scene-2");
	GiveCapture(First, TEXT("res-1"));
	const FGuid SequenceGuid = Track->GetSequenceGuid();
	const FGuid FirstId = First->MarkerId;
	const FGuid SecondId = Second->MarkerId;
	const FGuid FirstKey = First->Keys[0].Id;

	// One call on the track reaches down to the sections and keys. Their marker ids, scene ids,
	// key ids and captures all belong to the old sequence identity and are renewed or cleared with
	// it.
	Edit(TEXT("Relink Sequence"), Track, [this]() { Track->RegenerateSequenceGuid(); });
	EXPECT_TRUE(Track->GetSequenceGuid().IsValid());
	EXPECT_NE(Track->GetSequenceGuid(), SequenceGuid);
	EXPECT_NE(First->MarkerId, FirstId);
	EXPECT_NE(Second->MarkerId, SecondId);
	EXPECT_NE(First->Keys[0].Id, FirstKey);
	EXPECT_TRUE(First->SceneId.IsEmpty());
	EXPECT_TRUE(Second->SceneId.IsEmpty());
	EXPECT_EQ(SyncedCaptures(), 0);
	EXPECT_TRUE(Package()->IsDirty());

	// The track, its sections and their keys come back with one undo.
	ASSERT_TRUE(FStandInEditor::UndoStep(TEXT("Relink Sequence")));
	// This works only if the sections were recorded in the same transaction before they changed;
	// otherwise the old sequence GUID would return next to new marker ids.
	EXPECT_EQ(Track->GetSequenceGuid(), SequenceGuid);
	EXPECT_EQ(First->MarkerId, FirstId);
	EXPECT_EQ(First->Keys[0].Id, FirstKey);
	EXPECT_EQ(Second->SceneId, TEXT("scene-2"));
}
