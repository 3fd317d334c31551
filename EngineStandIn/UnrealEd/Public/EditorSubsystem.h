// UEditorSubsystem: the base of the editor's subsystems, one of each class for the editor's lifetime
// (GEditor->GetEditorSubsystem<T>()).
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "EditorSubsystem.generated.h"

UCLASS(Abstract)
class UNREALED_API UEditorSubsystem : public UObject
{
	GENERATED_BODY()

public:
	UEditorSubsystem(const FObjectInitializer& ObjectInitializer = FObjectInitializer::Get());
};
