// What the job's steps share: the service procedures the call watcher follows by name, and how a protocol
// error is told.
#pragma once

#include "CoreMinimal.h"
#include "Connect/ZizevaConnectCall.h"
#include "ZizevaOutsideText.h"
#include "ZizevaProtoResult.h"

namespace HostJobCalls
{
	inline const TCHAR* const ExchangeApiKey = TEXT("/zizeva.auth.v1.AuthService/ExchangeApiKey");
	inline const TCHAR* const GetMe = TEXT("/zizeva.users.v1.UsersService/GetMe");
	inline const TCHAR* const ListProjects = TEXT("/zizeva.projects.v1.ProjectsService/ListProjects");
	inline const TCHAR* const GetProject = TEXT("/zizeva.projects.v1.ProjectsService/GetProject");
	inline const TCHAR* const CreateProject = TEXT("/zizeva.projects.v1.ProjectsService/CreateProject");
	inline const TCHAR* const DeleteProject = TEXT("/zizeva.projects.v1.ProjectsService/DeleteProject");
	inline const TCHAR* const GetLinkState = TEXT("/zizeva.unreal.v1.SequencerSyncService/GetLinkState");
	inline const TCHAR* const UpdateHostSession = TEXT("/zizeva.hosts.v1.HostCommandService/UpdateHostSession");
	inline const TCHAR* const ClearHostSession = TEXT("/zizeva.hosts.v1.HostCommandService/ClearHostSession");
	inline const TCHAR* const UpdatePresence = TEXT("/zizeva.projects.v1.PresenceService/UpdatePresence");
	inline const TCHAR* const ClearPresence = TEXT("/zizeva.projects.v1.PresenceService/ClearPresence");
	inline const TCHAR* const ReleaseSequence = TEXT("/zizeva.unreal.v1.SequencerSyncService/ReleaseSequence");
	inline const TCHAR* const LinkProject = TEXT("/zizeva.unreal.v1.SequencerSyncService/LinkProject");
	inline const TCHAR* const ReportCommandResult = TEXT("/zizeva.hosts.v1.HostCommandService/ReportCommandResult");
	inline const TCHAR* const SyncMarkers = TEXT("/zizeva.unreal.v1.SequencerSyncService/SyncMarkers");
	inline const TCHAR* const CreateUpload = TEXT("/zizeva.resources.v1.ResourcesService/CreateUpload");
	inline const TCHAR* const CreateUploads = TEXT("/zizeva.resources.v1.ResourcesService/CreateUploads");
	inline const TCHAR* const FinalizeUpload = TEXT("/zizeva.resources.v1.ResourcesService/FinalizeUpload");
	inline const TCHAR* const FinalizeUploads = TEXT("/zizeva.resources.v1.ResourcesService/FinalizeUploads");
	inline const TCHAR* const DeleteResource = TEXT("/zizeva.resources.v1.ResourcesService/DeleteResource");
	inline const TCHAR* const GetResource = TEXT("/zizeva.resources.v1.ResourcesService/GetResource");
	inline const TCHAR* const RealtimeToken = TEXT("/zizeva.auth.v1.AuthService/RealtimeToken");
	inline const TCHAR* const ClaimSequence = TEXT("/zizeva.unreal.v1.SequencerSyncService/ClaimSequence");

	/** A procedure's method, as a line of the report names it ("UpdatePresence"). */
	inline FString MethodName(const TCHAR* Procedure)
	{
		const FString Path(Procedure);
		int32 Slash = INDEX_NONE;
		Path.FindLastChar(TEXT('/'), Slash);
		return Path.Mid(Slash + 1);
	}

	/**
	 * Starts a call of a step that sends it again itself, 1 s after an answer that found the service away or busy: the
	 * client's own retries of the line are left out, so that each of the step's sends is one request. Done gets the
	 * result.
	 */
	template <typename Req, typename Resp, typename FunctorType>
	void StartUnderRule(const TSharedRef<FConnectCall<Req, Resp>>& Call, FunctorType&& Done)
	{
		Call->RetryPolicy.LeaveLineToCaller();
		Call->OnComplete.AddLambda(Forward<FunctorType>(Done));
		Call->Start();
	}

	/** How much of a service's error text a line repeats. */
	constexpr int32 MaxErrorChars = 300;

	/** A protocol error as a line of the report shows it: the service's words on one line, cut short past a bound
	 *  (an internal error's message often holds a whole traceback). */
	inline FString Describe(const FZizevaProtoError& Error)
	{
		return ZizevaOutsideText::OneLine(Error.ToString(), MaxErrorChars);
	}
}
