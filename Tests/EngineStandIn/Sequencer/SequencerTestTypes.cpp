#include "SequencerTestTypes.h"

USequencerTestSection::USequencerTestSection(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

USequencerTestTrack::USequencerTestTrack(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

bool USequencerTestTrack::SupportsType(TSubclassOf<UMovieSceneSection> SectionClass) const
{
	return SectionClass.Get() != nullptr && SectionClass->IsChildOf(USequencerTestSection::StaticClass());
}

UMovieSceneSection* USequencerTestTrack::CreateNewSection()
{
	return NewObject<USequencerTestSection>(this, NAME_None, RF_Transactional);
}

EMovieSceneSectionMovedResult USequencerTestTrack::OnSectionMoved(UMovieSceneSection& Section, const FMovieSceneSectionMovedParams& Params)
{
	const USequencerTestSection* TestSection = Cast<USequencerTestSection>(&Section);
	MoveLog.Add(FString::Printf(TEXT("%s %s"), Params.MoveType == EPropertyChangeType::Interactive ? TEXT("Interactive") : TEXT("ValueSet"),
		TestSection != nullptr ? *TestSection->Title : TEXT("?")));
	return bAnswerSectionsChanged ? EMovieSceneSectionMovedResult::SectionsChanged : EMovieSceneSectionMovedResult::None;
}

USequencerTestSection* USequencerTestTrack::AddTestSection(int32 Start, int32 End, const FString& Title)
{
	USequencerTestSection* Section = Cast<USequencerTestSection>(CreateNewSection());
	Section->SetRange(TRange<FFrameNumber>(FFrameNumber(Start), FFrameNumber(End)));
	Section->Title = Title;
	AddSection(*Section);
	return Section;
}
