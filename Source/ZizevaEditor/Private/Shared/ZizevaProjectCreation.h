// Making a project in the user's Zizeva, the one way the editor's dialogs and menus make one. Each creation is known by
// its description, which names this editor session and the creation itself: one whose answer was lost, or that the
// service carries out late, is found among the user's projects rather than made a second time.
#pragma once

#include "CoreMinimal.h"
#include "Templates/Function.h"
#include "Templates/SharedPointer.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Projects.h"

struct FZizevaEditorServices;

/** Where a creation stands, by the service's answer and its listing of the user's projects. */
enum class EZizevaProjectCreation : uint8
{
	/** The service made it: its answer says so, or the user's projects hold it (ProjectId, which an answer may leave empty). */
	Made,
	/** The service did not make it: it refused, was too busy for every send, or the user's projects hold none once the
	 *  creation can no longer land. */
	NotMade,
	/** Not known yet: the creation may still land; the user's projects are read again in WaitSeconds. */
	Waiting,
	/** Not known: the user's projects could not be read, or not as the user who asked any more (ListError says why). */
	Unknown,
};

/** One report of a creation. */
struct FZizevaProjectCreationEnd
{
	EZizevaProjectCreation Stage = EZizevaProjectCreation::NotMade;
	FString ProjectId;
	FString ProjectName;
	/** Its creation ended without the service's word, and the user's projects were read for it: Made, it was found
	 *  there. */
	bool bLookedFor = false;
	/** Reported after a Waiting. */
	bool bAfterWait = false;
	/** Why the creation failed, or has no word yet (the service's answer as the user reads it). */
	FString CreateError;
	/** Why the user's projects could not be read (Unknown). */
	FString ListError;
	/** Unknown because the session is no longer signed in as the user who asked. */
	bool bSignInEnded = false;
	/** Waiting: seconds until the projects are read again. */
	double WaitSeconds = 0.0;
};

namespace ZizevaProjectCreation
{
	/** The description a creation of this editor session carries: it names the session and the creation (CreationId). */
	FString DescriptionOf(const FString& SessionId, const FString& CreationId);

	/**
	 * Creates the project Request asks for, with a description of its own (DescriptionOf). One whose call ended without
	 * the service's word is looked for at once among the user's projects of its name (newest first), and, when not found
	 * while the call may still land, once more when it can no longer land (FConnectCallCore::MayLandWithinSeconds after its
	 * last send), as the user who asked. OnEnd hears Made, NotMade or Unknown once, after at most one Waiting; nothing after
	 * the API holder was shut down. NotMade at once without an API holder.
	 */
	void Create(const TSharedRef<FZizevaEditorServices>& Services, FZizevaProjectsV1CreateProjectRequest Request, TFunction<void(const FZizevaProjectCreationEnd&)> OnEnd);
}
