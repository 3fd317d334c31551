// Sequencer evaluates the sequence when its playhead moves: a transform track drives the actor its binding
// resolves to, linearly between keys, holding the outer keys' values inside the section and leaving the actor
// alone outside it, when the track is disabled, or when the time moves without evaluating.
#include "SequencerTestFixture.h"

#include "Channels/MovieSceneDoubleChannel.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/World.h"
#include "Sections/MovieScene3DTransformSection.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInWorlds.h"
#include "Tracks/MovieScene3DTransformTrack.h"

TEST_F(FSequencerTest, ATransformTrackMovesItsBoundActorWithThePlayhead)
{
	UWorld* World = FStandInWorlds::CreateMap(TEXT("/Game/Maps/Evaluation"));
	AActor* Moved = FStandInWorlds::SpawnBox(World, TEXT("Moved"), FVector(1, 2, 3), FVector(10));
	AActor* Unbound = FStandInWorlds::SpawnBox(World, TEXT("Unbound"), FVector(7, 7, 7), FVector(10));
	const FGuid Binding = FStandInLevelSequences::BindPossessable(*Sequence, *Moved, World);
	UMovieScene3DTransformTrack* Transform = MovieScene->AddTrack<UMovieScene3DTransformTrack>(Binding);
	ASSERT_NE(Transform, nullptr);
	UMovieScene3DTransformSection* Section = Cast<UMovieScene3DTransformSection>(Transform->CreateNewSection());
	ASSERT_NE(Section, nullptr);
	Section->SetRange(TRange<FFrameNumber>(FFrameNumber(1000), FFrameNumber(3000)));
	Transform->AddSection(*Section);
	const TArrayView<FMovieSceneDoubleChannel* const> Channels = Section->GetChannelProxy().GetChannels<FMovieSceneDoubleChannel>();
	ASSERT_EQ(Channels.Num(), 9);
	// Keys added out of order are kept sorted; a second key on a tick replaces the first.
	Channels[0]->AddLinearKey(FFrameNumber(2000), 999.0);
	Channels[0]->AddLinearKey(FFrameNumber(1000), 100.0);
	Channels[0]->AddLinearKey(FFrameNumber(2000), 300.0);
	Channels[5]->AddLinearKey(FFrameNumber(1000), 0.0);
	Channels[5]->AddLinearKey(FFrameNumber(2000), 90.0);
	Channels[8]->SetDefault(2.0);
	EXPECT_EQ(Channels[0]->GetNumKeys(), 2);
	EXPECT_EQ(Channels[0]->GetTimes()[0], FFrameNumber(1000));

	const TSharedRef<ISequencer> Sequencer = FStandInSequencer::Open(Sequence, false, TAttribute<UObject*>(World));
	struct FStep
	{
		FFrameTime Time;
		bool bEvaluate;
		FVector Location;
		double Yaw;
		double ScaleZ;
	};
	const FStep Steps[] = {
		{FFrameTime(FFrameNumber(500)), true, FVector(1, 2, 3), 0.0, 1.0},			  // before the section: untouched
		{FFrameTime(FFrameNumber(1000)), true, FVector(100, 2, 3), 0.0, 2.0},		  // the first keys; scale from its default
		{FFrameTime(FFrameNumber(1500), 0.5f), true, FVector(200.1, 2, 3), 45.045, 2.0}, // linear between keys, subframes too
		{FFrameTime(FFrameNumber(2500)), true, FVector(300, 2, 3), 90.0, 2.0},		  // after the last key: it holds
		{FFrameTime(FFrameNumber(1200)), false, FVector(300, 2, 3), 90.0, 2.0},		  // moved without evaluating
		{FFrameTime(FFrameNumber(3000)), true, FVector(300, 2, 3), 90.0, 2.0},		  // after the section: left alone
	};
	for (const FStep& Step : Steps)
	{
		Sequencer->SetGlobalTime(Step.Time, Step.bEvaluate);
		const FString At = FString::Printf(TEXT("at %.1f"), Step.Time.AsDecimal());
		EXPECT_TRUE(Moved->GetActorLocation().Equals(Step.Location, 1e-6)) << TCHAR_TO_UTF8(*At) << " x " << Moved->GetActorLocation().X;
		EXPECT_NEAR(Moved->GetActorRotation().Yaw, Step.Yaw, 1e-3) << TCHAR_TO_UTF8(*At);
		EXPECT_NEAR(Moved->GetActorScale3D().Z, Step.ScaleZ, 1e-9) << TCHAR_TO_UTF8(*At);
		EXPECT_EQ(Moved->GetActorScale3D().X, 1.0) << TCHAR_TO_UTF8(*At) << ": a channel holding nothing leaves its part alone";
	}
	EXPECT_EQ(Unbound->GetActorLocation(), FVector(7, 7, 7));

	// A disabled track does nothing until it is enabled and Sequencer evaluates again.
	Transform->SetEvalDisabled(true);
	Sequencer->SetGlobalTime(FFrameTime(FFrameNumber(1000)));
	EXPECT_EQ(Moved->GetActorLocation().X, 300.0);
	Transform->SetEvalDisabled(false);
	Sequencer->ForceEvaluate();
	EXPECT_EQ(Moved->GetActorLocation().X, 100.0);
}
