// Making a project in the user's Zizeva, the one way the editor's dialogs and menus make one. A project carries what the
// user asked for and nothing of the editor's own: a creation whose answer was lost, or that the service carries out late,
// is found among the user's projects as one of its name that was not there before it went, rather than made a second
// time.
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
	/** Why the user's projects could not be read (Unknown), before the creation went or after it. */
	FString ListError;
	/** Unknown because the session is no longer signed in as the user who asked. */
	bool bSignInEnded = false;
	/** Waiting: seconds until the projects are read again. */
	double WaitSeconds = 0.0;
};

namespace ZizevaProjectCreation
{
	/**
	 * Creates the project Request asks for, as it asks for it, as the user who asked: the user's projects of its name are
	 * read first (newest first), so that one whose call ended without the service's word is found among them as a project
	 * of its name that was not there before it went, made no earlier than the newest of those: at once, and, when not
	 * found while the call may still land, once more when it can no longer land (FConnectCallCore::MayLandWithinSeconds
	 * after its last send). When those projects could not be read before it went, such an end is Unknown. OnEnd hears
	 * Made, NotMade or Unknown once, after at most one Waiting; nothing after the API holder was shut down. NotMade at once
	 * without an API holder.
	 */
	void Create(const TSharedRef<FZizevaEditorServices>& Services, FZizevaProjectsV1CreateProjectRequest Request, TFunction<void(const FZizevaProjectCreationEnd&)> OnEnd);
}
