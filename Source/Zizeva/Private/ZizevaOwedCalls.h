// The one table of what each kind of owed word sends: its request's message type and the API holder's call of it, for
// the record that sends the words and for the written-down record that reads them back.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaApi.h"
#include "ZizevaOwed.h"

namespace ZizevaOwedCalls
{
	/**
	 * Calls Visit(Request, Make) with a default request of the word's call and a function Make(FZizevaApi&, Request&&) that
	 * makes that call (not started) on the API holder; returns what Visit returns, false for a call that is none.
	 */
	template <typename VisitType>
	bool Visit(EZizevaOwedCall Call, VisitType&& Visitor)
	{
		switch (Call)
		{
		case EZizevaOwedCall::ClearPresence:
			return Visitor(FZizevaProjectsV1ClearPresenceRequest(),
				[](FZizevaApi& Api, FZizevaProjectsV1ClearPresenceRequest&& Request) { return Api.Presence()->ClearPresence(MoveTemp(Request)); });
		case EZizevaOwedCall::ClearHostSession:
			return Visitor(FZizevaHostsV1ClearHostSessionRequest(),
				[](FZizevaApi& Api, FZizevaHostsV1ClearHostSessionRequest&& Request) { return Api.Hosts()->ClearHostSession(MoveTemp(Request)); });
		case EZizevaOwedCall::ReleaseSequence:
			return Visitor(FZizevaUnrealV1ReleaseSequenceRequest(),
				[](FZizevaApi& Api, FZizevaUnrealV1ReleaseSequenceRequest&& Request) { return Api.Sync()->ReleaseSequence(MoveTemp(Request)); });
		case EZizevaOwedCall::ReportCommandResult:
			return Visitor(FZizevaHostsV1ReportCommandResultRequest(),
				[](FZizevaApi& Api, FZizevaHostsV1ReportCommandResultRequest&& Request) { return Api.Hosts()->ReportCommandResult(MoveTemp(Request)); });
		case EZizevaOwedCall::SetSceneAgain:
			return Visitor(FZizevaProjectsV1UpdateSceneRequest(),
				[](FZizevaApi& Api, FZizevaProjectsV1UpdateSceneRequest&& Request) { return Api.Scenes()->UpdateScene(MoveTemp(Request)); });
		case EZizevaOwedCall::SetPanelAgain:
			return Visitor(FZizevaDocumentsV1PlaceHostImagesRequest(),
				[](FZizevaApi& Api, FZizevaDocumentsV1PlaceHostImagesRequest&& Request) { return Api.Documents()->PlaceHostImages(MoveTemp(Request)); });
		}
		return false;
	}
}
