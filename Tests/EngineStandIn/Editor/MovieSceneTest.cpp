// Movie scenes, tracks and sections: ranges and their refusals, the engine's move, trim and split, section
// removal under undo, camera cuts, sub-sequence transforms, bindings and meta-data of level sequences.

#include "EditorTestFixture.h"
#include "EditorTestTypes.h"
#include "LevelSequence.h"
#include "MovieScene.h"
#include "MovieSceneSequenceID.h"
#include "ScopedTransaction.h"
#include "Sections/MovieSceneCameraCutSection.h"
#include "Sections/MovieSceneCinematicShotSection.h"
#include "Sections/MovieSceneFadeSection.h"
#include "StandIn/StandInLevelSequences.h"
#include "Tracks/MovieSceneCameraCutTrack.h"
#include "Tracks/MovieSceneCinematicShotTrack.h"
#include "Tracks/MovieSceneFadeTrack.h"
#include "UObject/AssetRegistryTagsContext.h"
#include "UObject/Package.h"
#include "StandIn/StandInMovieScene.h"
#include "StandIn/StandInMovieSceneTracks.h"

namespace
{
	using FRange = TRange<FFrameNumber>;

	FRange Span(int32 Start, int32 End)
	{
		return FRange(FFrameNumber(Start), FFrameNumber(End));
	}

	FQualifiedFrameTime At(int32 Frame)
	{
		return FQualifiedFrameTime(FFrameTime(FFrameNumber(Frame)), FFrameRate(24000, 1));
	}

	class FMovieSceneTest : public FEditorFixture
	{
	protected:
		void SetUp() override
		{
			FEditorFixture::SetUp();
			Sequence = FStandInLevelSequences::Create(TEXT("/Game/Cine/Main"));
			MovieScene = Sequence->GetMovieScene();
			Track = MovieScene->AddTrack<UMovieSceneFadeTrack>();
		}

		UMovieSceneFadeSection* AddSection(int32 Start, int32 End)
		{
			UMovieSceneFadeSection* Section = CastChecked<UMovieSceneFadeSection>(Track->CreateNewSection());
			Section->SetRange(Span(Start, End));
			Track->AddSection(*Section);
			return Section;
		}

		ULevelSequence* Sequence = nullptr;
		UMovieScene* MovieScene = nullptr;
		UMovieSceneFadeTrack* Track = nullptr;
	};
}

TEST(MovieSceneRangeTest, BoundsDecideContainsEmptinessAndOverlap)
{
	const FRange Closed(TRangeBound<FFrameNumber>::Inclusive(10), TRangeBound<FFrameNumber>::Inclusive(20));
	const FRange HalfOpen = Span(10, 20);
	const FRange Open(TRangeBound<FFrameNumber>::Open(), TRangeBound<FFrameNumber>::Exclusive(20));
	const FRange Exclusive(TRangeBound<FFrameNumber>::Exclusive(10), TRangeBound<FFrameNumber>::Exclusive(20));
	struct FCase
	{
		const char* Name;
		FRange Range;
		int32 Frame;
		bool bContains;
	};
	const FCase Cases[] = {
		{"inclusive start", HalfOpen, 10, true},
		{"exclusive end", HalfOpen, 20, false},
		{"inclusive end", Closed, 20, true},
		{"exclusive start", Exclusive, 10, false},
		{"open start", Open, -1000000, true},
		{"before", HalfOpen, 9, false},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Case.Range.Contains(FFrameNumber(Case.Frame)), Case.bContains) << Case.Name;
	}
	EXPECT_TRUE(Span(10, 10).IsEmpty());
	EXPECT_TRUE(Span(11, 10).IsEmpty());
	EXPECT_FALSE(FRange::Inclusive(10, 10).IsEmpty());
	EXPECT_TRUE(FRange::Inclusive(10, 10).IsDegenerate());
	EXPECT_EQ(FRange::Empty(), Span(5, 5));
	EXPECT_TRUE(Span(0, 10).Overlaps(Span(9, 20)));
	EXPECT_FALSE(Span(0, 10).Overlaps(Span(10, 20)));
	EXPECT_TRUE(Span(0, 10).Adjoins(Span(10, 20)));
	EXPECT_EQ(FRange::Intersection(Span(0, 10), Span(5, 20)), Span(5, 10));
	EXPECT_EQ(FRange::Hull(Span(0, 10), Span(5, 20)), Span(0, 20));
	EXPECT_EQ(MovieSceneSequenceID::Root.GetInternalValue(), 0u);
	EXPECT_EQ(FMovieSceneSequenceID(7).AccumulateParentID(MovieSceneSequenceID::Root), FMovieSceneSequenceID(HashCombine(7, 0)));
	EXPECT_EQ(MovieSceneSequenceID::Root.AccumulateParentID(FMovieSceneSequenceID(7)), FMovieSceneSequenceID(7));
}

TEST_F(FMovieSceneTest, SetRangeIsRefusedWhileTheSectionIsReadOnly)
{
	struct FCase
	{
		const char* Name;
		bool bLocked;
		bool bReadOnlyMovieScene;
		FRange Expected;
		TArray<FString> ExpectedTitles;
	};
	const FCase Cases[] = {
		{"editable", false, false, Span(100, 200), {TEXT("Resize")}},
		{"locked", true, false, Span(0, 50), {}},
		{"read-only movie scene", false, true, Span(0, 50), {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		GEditor->ResetTransaction(FText::GetEmpty());
		UMovieSceneFadeSection* Section = AddSection(0, 50);
		Section->SetIsLocked(Case.bLocked);
		MovieScene->SetReadOnly(Case.bReadOnlyMovieScene);
		EXPECT_EQ(Section->IsReadOnly(), Case.bLocked || Case.bReadOnlyMovieScene);
		{
			FScopedTransaction Transaction(FText::FromString(TEXT("Resize")));
			Section->SetRange(Span(100, 200));
			Section->MoveSection(FFrameNumber(1000));
			Section->MoveSection(FFrameNumber(-1000));
		}
		EXPECT_EQ(Section->GetRange(), Case.Expected);
		EXPECT_EQ(Section->TryModify(), !(Case.bLocked || Case.bReadOnlyMovieScene));
		// A refused edit records nothing, so no undo step is left.
		EXPECT_EQ(FStandInEditor::GetUndoTitles(), Case.ExpectedTitles);
		MovieScene->SetReadOnly(false);
	}
}

TEST_F(FMovieSceneTest, MoveAndTrimOfAPlainSection)
{
	struct FCase
	{
		const char* Name;
		TFunction<void(UMovieSceneSection*)> Edit;
		FRange Expected;
	};
	const FCase Cases[] = {
		{"move", [](UMovieSceneSection* S) { S->MoveSection(FFrameNumber(24000)); }, Span(24000, 264000)},
		{"trim left", [](UMovieSceneSection* S) { S->TrimSection(At(120000), true, false); }, Span(120000, 240000)},
		{"trim right", [](UMovieSceneSection* S) { S->TrimSection(At(120000), false, false); }, Span(0, 120000)},
		{"trim at the end", [](UMovieSceneSection* S) { S->TrimSection(At(240000), false, false); }, Span(0, 240000)},
		{"trim outside", [](UMovieSceneSection* S) { S->TrimSection(At(-5), true, false); }, Span(0, 240000)},
		{"trim at another rate", [](UMovieSceneSection* S) {
			S->TrimSection(FQualifiedFrameTime(FFrameTime(FFrameNumber(120)), FFrameRate(24, 1)), true, false);
		}, Span(120000, 240000)},
	};
	for (const FCase& Case : Cases)
	{
		UMovieSceneFadeSection* Section = AddSection(0, 240000);
		Case.Edit(Section);
		EXPECT_EQ(Section->GetRange(), Case.Expected) << Case.Name;
	}
	// Open bounds stay open when moved.
	UMovieSceneFadeSection* OpenEnded = AddSection(0, 10);
	OpenEnded->SetRange(FRange(TRangeBound<FFrameNumber>::Inclusive(0), TRangeBound<FFrameNumber>::Open()));
	OpenEnded->MoveSection(FFrameNumber(5));
	EXPECT_EQ(OpenEnded->GetRange(), FRange(TRangeBound<FFrameNumber>::Inclusive(5), TRangeBound<FFrameNumber>::Open()));
}

TEST_F(FMovieSceneTest, SplitDuplicatesTheSectionIntoTheTrackAndTrimsBothHalves)
{
	UMovieSceneFadeSection* Head = AddSection(0, 240000);
	Head->bFadeAudio = true;
	Head->SetRowIndex(2);
	UMovieSceneSection* Tail = nullptr;
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Split")));
		Tail = Head->SplitSection(At(120000), false);
	}
	ASSERT_NE(Tail, nullptr);
	ASSERT_NE(Tail, Head);
	EXPECT_EQ(Tail->GetOuter(), Track);
	EXPECT_TRUE(Tail->HasAnyFlags(RF_Transactional));
	EXPECT_EQ(Track->GetAllSections(), TArray<UMovieSceneSection*>({Head, Tail}));
	EXPECT_EQ(Head->GetRange(), Span(0, 120000));
	EXPECT_EQ(Tail->GetRange(), Span(120000, 240000));
	EXPECT_TRUE(CastChecked<UMovieSceneFadeSection>(Tail)->bFadeAudio);
	EXPECT_EQ(Tail->GetRowIndex(), 2);

	// Nothing to split outside the range or in a locked section.
	EXPECT_EQ(Head->SplitSection(At(200000), false), nullptr);
	Head->SetIsLocked(true);
	EXPECT_EQ(Head->SplitSection(At(60000), false), nullptr);
	Head->SetIsLocked(false);

	ASSERT_TRUE(FStandInEditor::UndoStep(TEXT("Split")));
	EXPECT_EQ(Track->GetAllSections(), TArray<UMovieSceneSection*>({Head}));
	EXPECT_EQ(Head->GetRange(), Span(0, 240000));
}

TEST_F(FMovieSceneTest, ARemovedSectionComesBackWithUndo)
{
	UMovieSceneFadeSection* First = AddSection(0, 100);
	UMovieSceneFadeSection* Second = AddSection(100, 200);
	UMovieSceneFadeSection* Third = AddSection(200, 300);
	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Delete Section")));
		Track->Modify();
		Track->RemoveSection(*Second);
		Track->RemoveSectionAt(0);
	}
	EXPECT_EQ(Track->GetAllSections(), TArray<UMovieSceneSection*>({Third}));
	ASSERT_TRUE(FStandInEditor::UndoStep(TEXT("Delete Section")));
	EXPECT_EQ(Track->GetAllSections(), TArray<UMovieSceneSection*>({First, Second, Third}));
	EXPECT_TRUE(Track->HasSection(*Second));
	ASSERT_TRUE(FStandInEditor::RedoStep(TEXT("Delete Section")));
	EXPECT_EQ(Track->GetAllSections(), TArray<UMovieSceneSection*>({Third}));
}

TEST_F(FMovieSceneTest, RootTracksAndTheCameraCutTrack)
{
	EXPECT_EQ(MovieScene->FindTrack<UMovieSceneFadeTrack>(), Track);
	EXPECT_EQ(MovieScene->FindTrack<UMovieSceneCinematicShotTrack>(), nullptr);
	EXPECT_TRUE(Track->HasAnyFlags(RF_Transactional));
	EXPECT_EQ(MovieScene->AddTrack(UMovieSceneTrack::StaticClass()), nullptr);
	EXPECT_FALSE(MovieScene->AddGivenTrack(Track));

	{
		FScopedTransaction Transaction(FText::FromString(TEXT("Remove Track")));
		EXPECT_TRUE(MovieScene->RemoveTrack(*Track));
	}
	EXPECT_TRUE(MovieScene->GetTracks().IsEmpty());
	ASSERT_TRUE(FStandInEditor::UndoStep(TEXT("Remove Track")));
	EXPECT_EQ(MovieScene->GetTracks(), TArray<UMovieSceneTrack*>({Track}));

	UMovieSceneCameraCutTrack* Cuts = Cast<UMovieSceneCameraCutTrack>(MovieScene->AddCameraCutTrack(UMovieSceneCameraCutTrack::StaticClass()));
	ASSERT_NE(Cuts, nullptr);
	EXPECT_EQ(MovieScene->AddCameraCutTrack(UMovieSceneCameraCutTrack::StaticClass()), Cuts);
	EXPECT_EQ(Cuts->GetDisplayName().ToString(), TEXT("Camera Cuts"));
	EXPECT_TRUE(Cuts->SupportsType(UMovieSceneCameraCutSection::StaticClass()));
	EXPECT_FALSE(Cuts->SupportsType(UMovieSceneFadeSection::StaticClass()));
	EXPECT_FALSE(MovieScene->GetTracks().Contains(Cuts));

	// The playback range is [0, 120000): a cut runs to the next cut or to the playback end.
	const FGuid CameraA = MovieScene->AddPossessable(TEXT("CameraA"), UObject::StaticClass());
	const FGuid CameraB = MovieScene->AddPossessable(TEXT("CameraB"), UObject::StaticClass());
	UMovieSceneCameraCutSection* Second = StandInMovieSceneTracks::AddNewCameraCut(Cuts, UE::MovieScene::FRelativeObjectBindingID(CameraB), FFrameNumber(48000));
	UMovieSceneCameraCutSection* First = StandInMovieSceneTracks::AddNewCameraCut(Cuts, UE::MovieScene::FRelativeObjectBindingID(CameraA), FFrameNumber(0));
	EXPECT_EQ(Cuts->GetAllSections(), TArray<UMovieSceneSection*>({First, Second}));
	EXPECT_EQ(First->GetRange(), Span(0, 48000));
	EXPECT_EQ(Second->GetRange(), Span(48000, 120000));
	EXPECT_EQ(First->GetCameraBindingID().GetGuid(), CameraA);
	EXPECT_EQ(First->GetCameraBindingID().GetRelativeSequenceID(), MovieSceneSequenceID::Root);
	UMovieSceneCameraCutSection* Middle = StandInMovieSceneTracks::AddNewCameraCut(Cuts, UE::MovieScene::FRelativeObjectBindingID(CameraB), FFrameNumber(24000));
	EXPECT_EQ(First->GetRange(), Span(0, 24000));
	EXPECT_EQ(Middle->GetRange(), Span(24000, 48000));
	EXPECT_EQ(Cuts->GetAllSections(), TArray<UMovieSceneSection*>({First, Middle, Second}));

	Cuts->SetEvalDisabled(true);
	EXPECT_TRUE(Cuts->IsEvalDisabled());
	Cuts->SetEvalDisabled(false);
	Cuts->SetLocalEvalDisabled(true);
	EXPECT_TRUE(Cuts->IsEvalDisabled());
	Cuts->SetLocalEvalDisabled(false);
	EXPECT_FALSE(Cuts->IsEvalDisabled());
	StandInMovieScene::SetRowEvalDisabled(Cuts, true, 1);
	EXPECT_TRUE(Cuts->IsRowEvalDisabled(1));
	EXPECT_FALSE(Cuts->IsRowEvalDisabled(0));
}

TEST_F(FMovieSceneTest, PossessablesAndSpawnablesResolveThroughTheSequence)
{
	UPackage* Level = CreatePackage(TEXT("/Game/Maps/Main"));
	UEditorTestRecord* World = NewObject<UEditorTestRecord>(Level, TEXT("Main"));
	UEditorTestRecord* Actor = NewObject<UEditorTestRecord>(World, TEXT("Hero"));
	const FGuid Hero = FStandInLevelSequences::BindPossessable(*Sequence, *Actor, World);
	const FMovieScenePossessable* Possessable = MovieScene->FindPossessable(Hero);
	ASSERT_NE(Possessable, nullptr);
	EXPECT_EQ(Possessable->GetName(), TEXT("Hero"));
	EXPECT_EQ(Possessable->GetPossessedObjectClass(), UEditorTestRecord::StaticClass());
	ASSERT_NE(MovieScene->FindBinding(Hero), nullptr);

	TArray<UObject*, TInlineAllocator<1>> Bound;
	Sequence->LocateBoundObjects(Hero, World, Bound);
	EXPECT_EQ(Bound.Num(), 1);
	EXPECT_EQ(Bound[0], Actor);
	EXPECT_EQ(Sequence->FindPossessableObjectId(*Actor, World), Hero);

	UMovieSceneTrack* BindingTrack = MovieScene->AddTrack(UMovieSceneFadeTrack::StaticClass(), Hero);
	ASSERT_NE(BindingTrack, nullptr);
	EXPECT_EQ(MovieScene->FindTrack(UMovieSceneFadeTrack::StaticClass(), Hero), BindingTrack);
	EXPECT_EQ(MovieScene->AddTrack(UMovieSceneFadeTrack::StaticClass(), FGuid::NewGuid()), nullptr);

	// An object marked as garbage no longer resolves.
	Actor->MarkAsGarbage();
	Bound.Reset();
	Sequence->LocateBoundObjects(Hero, World, Bound);
	EXPECT_TRUE(Bound.IsEmpty());

	UEditorTestRecord* Template = NewObject<UEditorTestRecord>(MovieScene, TEXT("PropTemplate"));
	const FGuid Prop = MovieScene->AddSpawnable(TEXT("Prop"), *Template);
	ASSERT_NE(MovieScene->FindSpawnable(Prop), nullptr);
	EXPECT_EQ(MovieScene->FindSpawnable(Prop)->GetObjectTemplate(), Template);
	EXPECT_EQ(MovieScene->FindPossessable(Prop), nullptr);
	EXPECT_EQ(MovieScene->GetBindings().Num(), 2);
	EXPECT_TRUE(MovieScene->RemovePossessable(Hero));
	EXPECT_EQ(MovieScene->GetBindings().Num(), 1);
}

TEST_F(FMovieSceneTest, SubSectionsMapOuterTimeToTheirSequence)
{
	ULevelSequence* Shot = FStandInLevelSequences::Create(TEXT("/Game/Cine/Shot010"), FFrameRate(48000, 1));
	Shot->GetMovieScene()->SetPlaybackRange(FFrameNumber(96000), 96000);
	UMovieSceneCinematicShotTrack* Shots = MovieScene->AddTrack<UMovieSceneCinematicShotTrack>();
	UMovieSceneSubSection* Section = Shots->AddSequence(Shot, FFrameNumber(24000), 48000);
	ASSERT_NE(Section, nullptr);
	UMovieSceneCinematicShotSection* ShotSection = Cast<UMovieSceneCinematicShotSection>(Section);
	ASSERT_NE(ShotSection, nullptr);
	EXPECT_EQ(StandInMovieSceneTracks::GetShotDisplayName(ShotSection), TEXT("Shot010"));
	StandInMovieSceneTracks::SetShotDisplayName(ShotSection, TEXT("Opening"));
	EXPECT_EQ(StandInMovieSceneTracks::GetShotDisplayName(ShotSection), TEXT("Opening"));
	EXPECT_EQ(StandInMovieScene::GetSequence(Section), Shot);
	EXPECT_TRUE(Shots->ContainsSequence(*Shot));
	EXPECT_EQ(Section->GetRange(), Span(24000, 72000));

	// Inner = 96000 + (Outer - 24000) * 2 (the shot counts twice as many ticks per second).
	const FMovieSceneSequenceTransform Transform = Section->OuterToInnerTransform();
	EXPECT_TRUE(Transform.IsLinear());
	EXPECT_FLOAT_EQ(Transform.GetTimeScale(), 2.f);
	EXPECT_EQ(Transform.TransformTime(FFrameTime(FFrameNumber(24000))), FFrameTime(FFrameNumber(96000)));
	EXPECT_EQ(Transform.TransformTime(FFrameTime(FFrameNumber(30000))), FFrameTime(FFrameNumber(108000)));
	Section->Parameters.StartFrameOffset = FFrameNumber(1000);
	Section->Parameters.TimeScale = 0.5f;
	EXPECT_EQ(Section->OuterToInnerTransform().TransformTime(FFrameTime(FFrameNumber(34000))), FFrameTime(FFrameNumber(107000)));

	// Sequence ids are stable and differ between sections.
	UMovieSceneSubSection* Other = Shots->AddSequence(Shot, FFrameNumber(72000), 24000);
	EXPECT_EQ(Section->GetSequenceID(), Section->GetSequenceID());
	EXPECT_NE(Section->GetSequenceID(), Other->GetSequenceID());
	EXPECT_NE(Section->GetSequenceID(), MovieSceneSequenceID::Root);
	EXPECT_EQ(Other->GetRowIndex(), 0);
	UMovieSceneSubSection* Overlapping = Shots->AddSequence(Shot, FFrameNumber(30000), 24000);
	EXPECT_EQ(Overlapping->GetRowIndex(), 1);
}

TEST_F(FMovieSceneTest, MetaDataObjectsAreFoundByExactClassAndAddTheirTags)
{
	EXPECT_EQ(Sequence->FindMetaData<UEditorTestMetaData>(), nullptr);
	UEditorTestMetaData* MetaData = Sequence->FindOrAddMetaData<UEditorTestMetaData>();
	ASSERT_NE(MetaData, nullptr);
	EXPECT_EQ(MetaData->GetOuter(), Sequence);
	EXPECT_EQ(Sequence->FindOrAddMetaData<UEditorTestMetaData>(), MetaData);
	EXPECT_TRUE(MetaData->Implements<UMovieSceneMetaDataInterface>());
	EXPECT_FALSE(Sequence->Implements<UMovieSceneMetaDataInterface>());
	MetaData->Note = TEXT("linked");

	FAssetRegistryTagsContextData Data(Sequence);
	Sequence->GetAssetRegistryTags(FAssetRegistryTagsContext(Data));
	ASSERT_EQ(Data.Tags.Num(), 1);
	EXPECT_EQ(Data.Tags[0].Name, FName(TEXT("TestNote")));
	EXPECT_EQ(Data.Tags[0].Value, TEXT("linked"));
	EXPECT_EQ(Data.Tags[0].Type, UObject::FAssetRegistryTag::TT_Hidden);

	Sequence->RemoveMetaData<UEditorTestMetaData>();
	EXPECT_EQ(Sequence->FindMetaData<UEditorTestMetaData>(), nullptr);
	FAssetRegistryTagsContextData Without(Sequence);
	Sequence->GetAssetRegistryTags(FAssetRegistryTagsContext(Without));
	EXPECT_TRUE(Without.Tags.IsEmpty());
}
