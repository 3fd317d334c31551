// UMovieSceneSignedObject: the base of movie scenes, tracks and sections. Its signature changes with every
// change (MarkAsChanged), and a change of an object marks its movie-scene outers changed too.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "MovieSceneSignedObject.generated.h"

UCLASS(abstract)
class MOVIESCENE_API UMovieSceneSignedObject : public UObject
{
	GENERATED_BODY()

public:
	UMovieSceneSignedObject(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** Gives the object a new signature and tells its listeners and its signed outers. */
	void MarkAsChanged();
	const FGuid& GetSignature() const { return Signature; }

	DECLARE_EVENT(UMovieSceneSignedObject, FOnSignatureChanged);
	FOnSignatureChanged& OnSignatureChanged() { return SignatureChangedEvent; }

	/** Modify also marks the object changed when it marks the package dirty. */
	virtual bool Modify(bool bAlwaysMarkDirty = true) override;
#if WITH_EDITOR
	virtual void PostEditUndo() override;
#endif

private:
	UPROPERTY()
	FGuid Signature;

	FOnSignatureChanged SignatureChangedEvent;
};
