// UMaterialInterface: what a primitive is drawn with (a material or an instance of one), and the base of the
// editor-only data a material keeps.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "MaterialInterface.generated.h"

/** Data a material keeps only in the editor. */
UCLASS()
class ENGINE_API UMaterialInterfaceEditorOnlyData : public UObject
{
	GENERATED_BODY()

public:
	UMaterialInterfaceEditorOnlyData(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
};

UCLASS(abstract)
class ENGINE_API UMaterialInterface : public UObject
{
	GENERATED_BODY()

public:
	UMaterialInterface(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	virtual UMaterialInterfaceEditorOnlyData* GetEditorOnlyData() { return nullptr; }
	virtual const UMaterialInterfaceEditorOnlyData* GetEditorOnlyData() const { return nullptr; }

	/** Makes sure the shaders are ready to draw with (the stand-in draws without shaders). */
	void EnsureIsComplete() {}
};
