// Reflected types the editor stand-in tests work on: a transactional record that logs its undo calls, and a
// meta-data object that adds tags to its level sequence.
#pragma once

#include "CoreMinimal.h"
#include "IMovieSceneMetaData.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"
#include "EditorTestTypes.generated.h"

UCLASS()
class UEditorTestRecord : public UObject
{
	GENERATED_BODY()

public:
	UPROPERTY()
	int32 Value = 0;

	UPROPERTY()
	FString Label;

	UPROPERTY(Transient)
	int32 TransientValue = 0;

	UPROPERTY(NonTransactional)
	int32 NonTransactionalValue = 0;

	UPROPERTY()
	TArray<TObjectPtr<UEditorTestRecord>> Children;

	UPROPERTY()
	TObjectPtr<UObject> Reference;

	int32 NotReflected = 0;

	virtual void PostEditUndo() override;
	virtual void PostLoad() override;

	/** "PostEditUndo <name>" and "PostLoad <name>" lines, in call order. */
	static TArray<FString>& CallLog();
};

UCLASS()
class UEditorTestMetaData : public UObject, public IMovieSceneMetaDataInterface
{
	GENERATED_BODY()

public:
	UPROPERTY()
	FString Note;

	virtual void ExtendAssetRegistryTags(FAssetRegistryTagsContext Context) const override;
};
