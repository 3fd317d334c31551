#include "Engine/Engine.h"

UEngine* GEngine = nullptr;
float GNearClippingPlane = 10.0f;

UEngine::UEngine(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

FWorldContext& UEngine::CreateNewWorldContext(EWorldType::Type WorldType)
{
	TUniquePtr<FWorldContext>& Context = WorldList.Add_GetRef(MakeUnique<FWorldContext>());
	Context->WorldType = WorldType;
	Context->ContextHandle = FName(*FString::Printf(TEXT("Context_%d"), NextWorldContextHandle++));
	return *Context;
}

void UEngine::DestroyWorldContext(UWorld* InWorld)
{
	WorldList.RemoveAll([InWorld](const TUniquePtr<FWorldContext>& Context) { return Context->World() == InWorld; });
}

FWorldContext* UEngine::GetWorldContextFromWorld(const UWorld* InWorld)
{
	for (const TUniquePtr<FWorldContext>& Context : WorldList)
	{
		if (Context->World() == InWorld)
		{
			return Context.Get();
		}
	}
	return nullptr;
}
