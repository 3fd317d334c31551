// Reflected types the editor module's tests work on.
#pragma once

#include "CoreMinimal.h"
#include "MovieSceneZizevaSection.h"
#include "ZizevaEditorTestTypes.generated.h"

/** A class derived from the marker section, which the marker track does not accept. */
UCLASS()
class UZizevaTestDerivedSection : public UMovieSceneZizevaSection
{
	GENERATED_BODY()
};
