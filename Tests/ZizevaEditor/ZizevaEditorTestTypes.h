// Reflected types the editor module's tests work on.
#pragma once

#include "CoreMinimal.h"
#include "Engine/Brush.h"
#include "GameFramework/Actor.h"
#include "Graph/MovieGraphNode.h"
#include "Graph/MovieGraphPipeline.h"
#include "Graph/Nodes/MovieGraphImageSequenceOutputNode.h"
#include "MoviePipelineMP4EncoderCommon.h"
#include "MoviePipelineQueue.h"
#include "MoviePipelineSetting.h"
#include "MovieScene.h"
#include "MovieSceneSequence.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "Templates/SubclassOf.h"
#include "ZizevaEditorTestTypes.generated.h"

/** A class derived from the marker section, which the marker track does not accept. */
UCLASS()
class UZizevaTestDerivedSection : public UMovieSceneZizevaSection
{
	GENERATED_BODY()
};

/** A class derived from the marker track, which the marker track editor does not take. */
UCLASS()
class UZizevaTestDerivedTrack : public UMovieSceneZizevaTrack
{
	GENERATED_BODY()
};

/** A sequence that is not a level sequence; it has a movie scene once a test gives it one, and its bindings
 *  locate the objects a test puts in BoundObjects. */
UCLASS()
class UZizevaTestSequence : public UMovieSceneSequence
{
	GENERATED_BODY()

public:
	virtual UMovieScene* GetMovieScene() const override { return MovieScene; }
	virtual void BindPossessableObject(const FGuid& ObjectId, UObject& PossessedObject, UObject* Context) override {}
	virtual bool CanPossessObject(UObject& Object, UObject* InPlaybackContext) const override { return false; }
	virtual void LocateBoundObjects(const FGuid& ObjectId, UObject* Context, TArray<UObject*, TInlineAllocator<1>>& OutObjects) const override
	{
		if (UObject* Bound = BoundObjects.FindRef(ObjectId).Get())
		{
			OutObjects.Add(Bound);
		}
	}
	virtual void UnbindPossessableObjects(const FGuid& ObjectId) override {}

	UPROPERTY()
	TObjectPtr<UMovieScene> MovieScene;

	TMap<FGuid, TWeakObjectPtr<UObject>> BoundObjects;
};

/** A render graph output that writes movie files (".mov"), as a project's graph with a QuickTime output does. */
UCLASS()
class UZizevaTestMovieOutputNode : public UMovieGraphImageSequenceOutputNode
{
	GENERATED_BODY()

public:
	virtual FString GetFileExtension() const override { return TEXT("mov"); }
};

/** Stands for the engine's landscape actors, which the capture knows by class name only. */
UCLASS()
class ALandscapeProxy : public AActor
{
	GENERATED_BODY()
};

/** A landscape a project derives: its group comes from a super class. */
UCLASS()
class AZizevaTestLandscape : public ALandscapeProxy
{
	GENERATED_BODY()
};

/** Stands for the engine's crane rig, known by class name only. */
UCLASS()
class ACameraRig_Crane : public AActor
{
	GENERATED_BODY()
};

/** A volume: brush geometry, never an object. */
UCLASS()
class AZizevaTestVolume : public ABrush
{
	GENERATED_BODY()
};

/** An actor that names its selection parent and can refuse to be selected (as level instance contents and
 *  actors the editor keeps out of the selection do). */
UCLASS()
class AZizevaTestPickActor : public AActor
{
	GENERATED_BODY()

public:
	virtual AActor* GetSelectionParent() const override { return SelectionParent; }
	virtual bool IsSelectable() const override { return bPickable; }

	AActor* SelectionParent = nullptr;
	bool bPickable = true;
};

/** An MP4 encoder whose rate-control enum has no variable bit-rate mode. */
UENUM()
enum class EZizevaTestRateControl : uint8
{
	ConstantQP,
	Quality,
};

/**
 * MP4 encoder settings as later encoders might declare them, each short of one property the clip renderer sets, or
 * with it of another kind.
 */
UCLASS()
class UZizevaTestEncoderWithoutAudio : public UMoviePipelineSetting
{
	GENERATED_BODY()

public:
	UPROPERTY()
	EMoviePipelineMP4EncodeRateControlMode EncodingRateControl = EMoviePipelineMP4EncodeRateControlMode::Quality;
	UPROPERTY()
	float AverageBitrateInMbps = 8.0f;
	UPROPERTY()
	float MaxBitrateInMbps = 16.0f;
};

UCLASS()
class UZizevaTestEncoderWithDoubleRates : public UMoviePipelineSetting
{
	GENERATED_BODY()

public:
	UPROPERTY()
	EMoviePipelineMP4EncodeRateControlMode EncodingRateControl = EMoviePipelineMP4EncodeRateControlMode::Quality;
	UPROPERTY()
	float AverageBitrateInMbps = 8.0f;
	UPROPERTY()
	double MaxBitrateInMbps = 16.0;
	UPROPERTY()
	bool bIncludeAudio = true;
};

UCLASS()
class UZizevaTestEncoderWithoutVariableRate : public UMoviePipelineSetting
{
	GENERATED_BODY()

public:
	UPROPERTY()
	EZizevaTestRateControl EncodingRateControl = EZizevaTestRateControl::Quality;
	UPROPERTY()
	float AverageBitrateInMbps = 8.0f;
	UPROPERTY()
	float MaxBitrateInMbps = 16.0f;
	UPROPERTY()
	bool bIncludeAudio = true;
};

/**
 * Engine functions as a later engine might declare them, each different from the one the plugin calls in one way;
 * tests put one in place of the engine's own (FStandInFunctionChange). The plugin refuses each, so none runs.
 */
UCLASS()
class UZizevaTestChangedFunctions : public UObject
{
	GENERATED_BODY()

public:
	UFUNCTION()
	bool EdgeWithNumberLabel(UMovieGraphNode* FromNode, int32 FromPinLabel, UMovieGraphNode* ToNode, const FName& ToPinLabel) { return true; }
	UFUNCTION()
	bool EdgeFromAnyObject(UObject* FromNode, const FName& FromPinLabel, UMovieGraphNode* ToNode, const FName& ToPinLabel) { return true; }
	UFUNCTION()
	bool EdgeWithOutputLabel(UMovieGraphNode* FromNode, FName& FromPinLabel, UMovieGraphNode* ToNode, const FName& ToPinLabel) { return true; }
	UFUNCTION()
	void EdgeWithoutResult(UMovieGraphNode* FromNode, const FName& FromPinLabel, UMovieGraphNode* ToNode, const FName& ToPinLabel) {}
	UFUNCTION()
	int32 EdgeWithCountResult(UMovieGraphNode* FromNode, const FName& FromPinLabel, UMovieGraphNode* ToNode, const FName& ToPinLabel) { return 1; }
	UFUNCTION()
	bool EdgeWithWeight(UMovieGraphNode* FromNode, const FName& FromPinLabel, UMovieGraphNode* ToNode, const FName& ToPinLabel, float Weight) { return true; }
	UFUNCTION()
	void CaptureSceneOfViews(int32 Views) {}
	UFUNCTION()
	void SetShowFlagNames(const TArray<FString>& InShowFlagSettings) {}
	UFUNCTION()
	TArray<FString> GetShowFlagNames() const { return {}; }
	UFUNCTION()
	UMoviePipelineExecutorJob* AllocateJobOfSettingClass(TSubclassOf<UMoviePipelineSetting> InJobType) { return nullptr; }
	UFUNCTION()
	UMoviePipelineSetting* FindOrAddSettingOfClassOnly(TSubclassOf<UMoviePipelineSetting> InClass) { return nullptr; }
	UFUNCTION()
	static double GetCompletionAsDouble(const UMovieGraphPipeline* InPipeline) { return 1.0; }
	UFUNCTION()
	UMovieSceneSequence* SetSequenceGivingTheOld(UMovieSceneSequence* Sequence) { return nullptr; }
	UFUNCTION()
	bool ConsoleVariableGivingItsName(FString& Name, const float Value) { return true; }
};
