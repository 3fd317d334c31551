// Image sequence outputs of a Movie Render Graph: each writes every rendered image of the branch it sits on,
// one file per frame, in its format.
#pragma once

#include "CoreMinimal.h"
#include "Graph/MovieGraphNode.h"
#include "MovieGraphImageSequenceOutputNode.generated.h"

UCLASS(Abstract)
class MOVIERENDERPIPELINECORE_API UMovieGraphImageSequenceOutputNode : public UMovieGraphSettingNode
{
	GENERATED_BODY()

public:
	UMovieGraphImageSequenceOutputNode(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	/** The file extension written, without the dot. */
	virtual FString GetFileExtension() const { return FString(); }
};

UCLASS()
class MOVIERENDERPIPELINECORE_API UMovieGraphImageSequenceOutputNode_PNG : public UMovieGraphImageSequenceOutputNode
{
	GENERATED_BODY()

public:
	UMovieGraphImageSequenceOutputNode_PNG(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
	virtual FString GetFileExtension() const override { return TEXT("png"); }
};

UCLASS()
class MOVIERENDERPIPELINECORE_API UMovieGraphImageSequenceOutputNode_JPG : public UMovieGraphImageSequenceOutputNode
{
	GENERATED_BODY()

public:
	UMovieGraphImageSequenceOutputNode_JPG(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
	virtual FString GetFileExtension() const override { return TEXT("jpeg"); }
};

UCLASS()
class MOVIERENDERPIPELINECORE_API UMovieGraphImageSequenceOutputNode_EXR : public UMovieGraphImageSequenceOutputNode
{
	GENERATED_BODY()

public:
	UMovieGraphImageSequenceOutputNode_EXR(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
	virtual FString GetFileExtension() const override { return TEXT("exr"); }
};
