#include "MovieSceneSignedObject.h"

UMovieSceneSignedObject::UMovieSceneSignedObject(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

void UMovieSceneSignedObject::MarkAsChanged()
{
	Signature = FGuid::NewGuid();
	SignatureChangedEvent.Broadcast();
	if (UMovieSceneSignedObject* SignedOuter = Cast<UMovieSceneSignedObject>(GetOuter()))
	{
		SignedOuter->MarkAsChanged();
	}
}

bool UMovieSceneSignedObject::Modify(bool bAlwaysMarkDirty)
{
	const bool bModified = Super::Modify(bAlwaysMarkDirty);
	if (bAlwaysMarkDirty)
	{
		MarkAsChanged();
	}
	return bModified;
}

#if WITH_EDITOR
void UMovieSceneSignedObject::PostEditUndo()
{
	Super::PostEditUndo();
	MarkAsChanged();
}
#endif
