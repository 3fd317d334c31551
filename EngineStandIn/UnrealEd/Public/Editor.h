// The editor's globals.
#pragma once

#include "CoreMinimal.h"
#include "Editor/EditorEngine.h"

/** The editor; null when the editor is not running. */
extern UNREALED_API UEditorEngine* GEditor;
