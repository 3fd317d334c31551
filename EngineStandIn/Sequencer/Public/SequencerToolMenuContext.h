// The context object of Sequencer's ToolMenus menus (its main toolbar): the Sequencer they belong to.
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "SequencerToolMenuContext.generated.h"

class ISequencer;

UCLASS()
class SEQUENCER_API USequencerToolMenuContext : public UObject
{
	GENERATED_BODY()

public:
	USequencerToolMenuContext(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());

	TWeakPtr<ISequencer> WeakSequencer;
};
