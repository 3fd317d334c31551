/*
 * Looks the level name up from the editor's world context on each call and keeps no state, so a
 * map change shows at the next call.
 */
#include "ZizevaSend.h"

#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/Engine.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "UObject/Package.h"

FString ZizevaSend::GetLevelName()
{
	const UWorld* World = GEditor ? GEditor->GetEditorWorldContext().World() : nullptr;
	if (!World)
	{
		return FString();
	}
	// The cast gives both branches one type, so either object leads to its package.
	const UObject* Level = World->PersistentLevel ? static_cast<const UObject*>(World->PersistentLevel.Get()) : World;
	return Level->GetOutermost()->GetName();
}
