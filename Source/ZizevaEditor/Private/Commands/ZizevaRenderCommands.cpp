// The render commands: "sequence.render_clip" renders marker clips with the clip renderer and reports the
// markers rendered once it ends; "sequence.render_cancel" stops the renderer's current job.
#include "Commands/ZizevaCommandRouter.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "ClipRender/ZizevaClipRender.h"
#include "ZizevaEditorServices.h"

void FZizevaCommandRouter::HandleRenderClip(const FString& CommandId, const TSharedPtr<FJsonObject>& Args)
{
	FFocusedMarkers Focused;
	FString Reason;
	if (!ReadFocusedMarkers(Services, Focused, Reason))
	{
		ReportFailure(CommandId, TEXT("NO_SEQUENCE"), Reason);
		return;
	}
	if (!Services->ClipRender.IsValid())
	{
		ReportFailure(CommandId, TEXT("RENDER_FAILED"), NotInitialised);
		return;
	}
	if (Services->ClipRender->IsRunning())
	{
		ReportFailure(CommandId, TEXT("BUSY"), TEXT("A clip render is already running."));
		return;
	}
	// An empty list renders every marker that has a span.
	TArray<FGuid> Ids;
	bool bListed = false;
	FString Missing;
	if (!ReadMarkerIdList(Args, Focused, Ids, bListed, Missing))
	{
		ReportFailure(CommandId, TEXT("MARKER_NOT_FOUND"), FString::Printf(TEXT("No marker '%s' on this sequence."), *Echo(Missing)));
		return;
	}
	const TWeakPtr<FZizevaCommandRouter> WeakRouter = AsShared();
	Services->ClipRender->StartClipRender(Ids, [WeakRouter, CommandId](bool bOk, const FString& Message, const TArray<FGuid>& Rendered)
		{
			CompleteRenderClip(WeakRouter, CommandId, bOk, Message, Rendered);
		});
	// While the command waits for it, the one clip render is its own: no other starts before it ends.
	if (const TSharedPtr<FPendingCommand>* Entry = Pending.Find(CommandId))
	{
		(*Entry)->EndWork = [WeakRender = Services->ClipRender.ToWeakPtr()]()
		{
			if (const TSharedPtr<FZizevaClipRender> Render = WeakRender.Pin())
			{
				Render->CancelClips();
			}
		};
	}
}

void FZizevaCommandRouter::CompleteRenderClip(const TWeakPtr<FZizevaCommandRouter>& WeakRouter, const FString& CommandId, bool bOk, const FString& Error, const TArray<FGuid>& Rendered)
{
	const TSharedPtr<FZizevaCommandRouter> Router = WeakRouter.Pin();
	if (!Router.IsValid())
	{
		return;
	}
	if (!bOk)
	{
		Router->ReportFailure(CommandId, TEXT("RENDER_FAILED"), Error);
		return;
	}
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetField(TEXT("rendered_marker_ids"), GuidList(Rendered));
	Router->ReportSuccess(CommandId, Result);
}

void FZizevaCommandRouter::HandleRenderCancel(const FString& CommandId, const TSharedPtr<FJsonObject>& Args)
{
	if (!Services->ClipRender.IsValid())
	{
		ReportFailure(CommandId, TEXT("RENDER_FAILED"), NotInitialised);
		return;
	}
	const bool bCancelled = Services->ClipRender->HasJob();
	if (bCancelled)
	{
		Services->ClipRender->Cancel();
	}
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetBoolField(TEXT("cancelled"), bCancelled);
	ReportSuccess(CommandId, Result);
}
