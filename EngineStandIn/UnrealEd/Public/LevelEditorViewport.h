// FLevelEditorViewportClient: a viewport of the level editor; it may be locked to (piloting) an actor.
#pragma once

#include "CoreMinimal.h"
#include "EditorViewportClient.h"
#include "UObject/WeakObjectPtrTemplates.h"

class AActor;
class SLevelViewport;

class UNREALED_API FLevelEditorViewportClient : public FEditorViewportClient
{
public:
	explicit FLevelEditorViewportClient(const TSharedPtr<SLevelViewport>& InLevelViewport = nullptr);
	virtual ~FLevelEditorViewportClient() override;

	/** The actor the view is locked to: a cinematic lock (Sequencer's camera) wins over the user's. */
	TWeakObjectPtr<AActor> GetActiveActorLock() const;
	/** Locks the view to the actor (null unlocks) and moves the view to it. */
	void SetActorLock(AActor* Actor);
	TWeakObjectPtr<AActor> GetActorLock() const { return ActorLock; }
	void SetCinematicActorLock(AActor* Actor);
	TWeakObjectPtr<AActor> GetCinematicActorLock() const { return CinematicActorLock; }
	bool IsActorLocked(const TWeakObjectPtr<const AActor> InActor) const;
	bool IsAnyActorLocked() const { return GetActiveActorLock().IsValid(); }
	/** Puts the view where the locked actor is and, for a camera, takes its field of view. */
	void UpdateViewForLockedActor();

private:
	TWeakObjectPtr<AActor> ActorLock;
	TWeakObjectPtr<AActor> CinematicActorLock;
};

/** The level viewport the user worked in last, or null. */
extern UNREALED_API FLevelEditorViewportClient* GCurrentLevelEditingViewportClient;
