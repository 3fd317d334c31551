// UStaticMeshComponent: draws a static mesh; its bounds are the mesh's, placed by the component's transform.
#pragma once

#include "CoreMinimal.h"
#include "Components/MeshComponent.h"
#include "StaticMeshComponent.generated.h"

class UStaticMesh;

UCLASS()
class ENGINE_API UStaticMeshComponent : public UMeshComponent
{
	GENERATED_BODY()

public:
	UStaticMeshComponent(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	UStaticMesh* GetStaticMesh() const { return StaticMesh; }
	/** Sets the mesh and updates the bounds; false when it is already the mesh. */
	virtual bool SetStaticMesh(UStaticMesh* NewMesh);

	virtual int32 GetNumMaterials() const override;
	virtual UMaterialInterface* GetMaterial(int32 ElementIndex) const override;
	virtual FBoxSphereBounds CalcBounds(const FTransform& LocalToWorld) const override;

private:
	UPROPERTY()
	TObjectPtr<UStaticMesh> StaticMesh;
};
