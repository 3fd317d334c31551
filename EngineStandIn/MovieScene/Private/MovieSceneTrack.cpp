#include "MovieSceneTrack.h"

#include "Evaluation/Blending/MovieSceneBlendType.h"
#include "MovieSceneNameableTrack.h"
#include "MovieSceneSection.h"
#include "StandIn/StandInMovieScene.h"

#define LOCTEXT_NAMESPACE "MovieSceneNameableTrack"

UMovieSceneTrack::~UMovieSceneTrack() = default;

UMovieSceneTrack::UMovieSceneTrack(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

int32 UMovieSceneTrack::GetMaxRowIndex() const
{
	int32 MaxRowIndex = 0;
	for (const UMovieSceneSection* Section : GetAllSections())
	{
		if (Section)
		{
			MaxRowIndex = FMath::Max(MaxRowIndex, Section->GetRowIndex());
		}
	}
	return MaxRowIndex;
}

bool UMovieSceneTrack::IsRowEvalDisabled(int32 RowIndex) const
{
	return RowsDisabled.Contains(RowIndex) || LocalRowsDisabled.Contains(RowIndex);
}

void UMovieSceneTrack::SetRowEvalDisabled(bool bEvalDisabled, int32 RowIndex)
{
	if (bEvalDisabled)
	{
		RowsDisabled.AddUnique(RowIndex);
	}
	else
	{
		RowsDisabled.Remove(RowIndex);
	}
}

void UMovieSceneTrack::SetLocalRowEvalDisabled(bool bEvalDisabled, int32 RowIndex)
{
	if (bEvalDisabled)
	{
		LocalRowsDisabled.AddUnique(RowIndex);
	}
	else
	{
		LocalRowsDisabled.Remove(RowIndex);
	}
}

UMovieSceneNameableTrack::~UMovieSceneNameableTrack() = default;

UMovieSceneNameableTrack::UMovieSceneNameableTrack(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

#if WITH_EDITOR
FText UMovieSceneNameableTrack::GetDisplayName() const
{
	return DisplayName.IsEmpty() ? GetDefaultDisplayName() : DisplayName;
}

void UMovieSceneNameableTrack::SetDisplayName(const FText& NewDisplayName)
{
	if (NewDisplayName.EqualTo(DisplayName))
	{
		return;
	}
	SetFlags(RF_Transactional);
	Modify();
	DisplayName = NewDisplayName;
}

bool UMovieSceneNameableTrack::ValidateDisplayName(const FText& NewDisplayName, FText& OutErrorMessage) const
{
	if (NewDisplayName.IsEmptyOrWhitespace())
	{
		OutErrorMessage = LOCTEXT("RenameFailed_LeftBlank", "Labels cannot be left blank");
		return false;
	}
	return true;
}
#endif

FMovieSceneBlendTypeField FMovieSceneBlendTypeField::All()
{
	FMovieSceneBlendTypeField Field;
	Field.Add(EMovieSceneBlendType::Absolute);
	Field.Add(EMovieSceneBlendType::Additive);
	Field.Add(EMovieSceneBlendType::Relative);
	Field.Add(EMovieSceneBlendType::AdditiveFromBase);
	Field.Add(EMovieSceneBlendType::Override);
	return Field;
}

int32 FMovieSceneBlendTypeField::Num() const
{
	int32 Count = 0;
	for (uint8 Bits = BlendTypeField; Bits; Bits &= (uint8)(Bits - 1))
	{
		++Count;
	}
	return Count;
}

#undef LOCTEXT_NAMESPACE

void StandInMovieScene::SetRowEvalDisabled(UMovieSceneTrack* Track, bool bEvalDisabled, int32 RowIndex)
{
	Track->SetRowEvalDisabled(bEvalDisabled, RowIndex);
}
