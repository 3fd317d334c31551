#include "Shared/ZizevaProjectCreation.h"

#include "Connect/ZizevaConnectCall.h"
#include "Containers/Ticker.h"
#include "HAL/PlatformTime.h"
#include "ZizevaApi.h"
#include "ZizevaEditorServices.h"
#include "ZizevaErrors.h"

DEFINE_LOG_CATEGORY_STATIC(LogZizevaProjectCreation, Log, All);

namespace
{
	using FOnEnd = TFunction<void(const FZizevaProjectCreationEnd&)>;

	/** What is looked for among the user's projects. */
	struct FSought
	{
		FString Name;
		/** The user who asked; empty when the sign-in's user was not known yet. */
		FString UserId;
		FString CreateError;
		/** The user's projects of the name before the creation went, by id; unset when they could not be read (BeforeError). */
		TOptional<TSet<FString>> Before;
		FString BeforeError;
		/** The newest of those, by when it was made: the creation's project was made no earlier. */
		FDateTime NewestBefore;
		/** The first look found nothing while the creation could still land. */
		bool bWaited = false;
	};

	/** A bound on the listing's sends that its deadline meets first. */
	constexpr int32 ListAttempts = 10;
	/** The newest of the user's projects of the name that are read: the creation's is among the newest. */
	constexpr int32 ListedProjects = 100;

	bool CanCall(const FZizevaEditorServices& Services)
	{
		return Services.Api.IsValid() && !Services.Api->IsShutDown();
	}

	FDateTime MadeAt(const FZizevaProjectsV1ProjectListItem& Item)
	{
		if (!Item.bHasCreatedAt)
		{
			return FDateTime();
		}
		const int64 Nanos = Item.CreatedAt.Nanos >= 0 && Item.CreatedAt.Nanos < 1000000000 ? Item.CreatedAt.Nanos : 0;
		return FDateTime::FromUnixTimestamp(Item.CreatedAt.Seconds) + FTimespan(Nanos / ETimespan::NanosecondsPerTick);
	}

	/** The user's projects of the name (newest first), as the user who asked; Done hears the listing's end. */
	void ListOfName(const TSharedRef<FZizevaEditorServices>& Services, const TSharedRef<FSought>& Sought,
		TFunction<void(const TSharedRef<FZizevaEditorServices>&, const TProtoResult<FZizevaProjectsV1ListProjectsResponse>&)> Done)
	{
		FZizevaProjectsV1ListProjectsRequest Request;
		FZizevaCommonV1PageRequest Page;
		Page.Page = 1;
		Page.PerPage = ListedProjects;
		Request.SetPage(Page);
		Request.Sort = TEXT("-created");
		Request.Search = Sought->Name;
		Request.Scope = TEXT("my");
		const auto Call = Services->Api->Projects()->ListProjects(Request);
		// A listing changes nothing: it rides out the service too busy for it, and goes only as the user who asked.
		Call->RideOutBusy(ListAttempts);
		Call->Timeout = FZizevaApi::DefaultDeadline();
		FZizevaEditorServices::GoesOnlyAs(Services, *Call, Sought->UserId);
		const TWeakPtr<FZizevaEditorServices> WeakServices = Services;
		Call->OnComplete.AddLambda([WeakServices, Done = MoveTemp(Done)](const TProtoResult<FZizevaProjectsV1ListProjectsResponse>& Result)
			{
				const TSharedPtr<FZizevaEditorServices> Pinned = WeakServices.Pin();
				if (Pinned.IsValid() && CanCall(*Pinned))
				{
					Done(Pinned.ToSharedRef(), Result);
				}
			});
		Call->Start();
	}

	void Look(const TSharedRef<FZizevaEditorServices>& Services, const TSharedRef<FSought>& Sought, double LandsBy, FOnEnd OnEnd);

	/** Looks again at LandsBy, once the creation can no longer land; nothing once the services or the API holder are gone. */
	void LookAgainAt(const TSharedRef<FZizevaEditorServices>& Services, const TSharedRef<FSought>& Sought, double LandsBy, FOnEnd OnEnd)
	{
		const TWeakPtr<FZizevaEditorServices> WeakServices = Services;
		FTSTicker::GetCoreTicker().AddTicker(TEXT("ZizevaProjectCreationLook"), float(FMath::Max(LandsBy - FPlatformTime::Seconds(), 0.0)),
			[WeakServices, Sought, OnEnd](float)
			{
				if (const TSharedPtr<FZizevaEditorServices> Pinned = WeakServices.Pin())
				{
					Look(Pinned.ToSharedRef(), Sought, 0.0, OnEnd);
				}
				return false;
			});
	}

	/**
	 * Looks for the creation among the user's projects: one of its name that was not among them before it went, made no
	 * earlier than the newest of those (the oldest such, should there be more).
	 */
	void Look(const TSharedRef<FZizevaEditorServices>& Services, const TSharedRef<FSought>& Sought, double LandsBy, FOnEnd OnEnd)
	{
		if (!CanCall(*Services))
		{
			return;
		}
		ListOfName(Services, Sought, [Sought, LandsBy, OnEnd](const TSharedRef<FZizevaEditorServices>& Pinned, const TProtoResult<FZizevaProjectsV1ListProjectsResponse>& Result)
			{
				FZizevaProjectCreationEnd End;
				End.CreateError = Sought->CreateError;
				End.bLookedFor = true;
				End.bAfterWait = Sought->bWaited;
				if (!Result.bOk)
				{
					End.Stage = EZizevaProjectCreation::Unknown;
					End.bSignInEnded = Sought->UserId.IsEmpty() ? !Pinned->IsSignedIn() : !Pinned->IsSignedInAs(Sought->UserId);
					End.ListError = ZizevaErrors::DisplayText(Result.Error());
					OnEnd(End);
					return;
				}
				const FZizevaProjectsV1ProjectListItem* Own = nullptr;
				for (const FZizevaProjectsV1ProjectListItem& Item : Result.Value().Items)
				{
					if (!Item.Id.IsEmpty() && Item.Name.Equals(Sought->Name, ESearchCase::CaseSensitive) && !Sought->Before->Contains(Item.Id) && MadeAt(Item) >= Sought->NewestBefore
						&& (Own == nullptr || MadeAt(Item) < MadeAt(*Own)))
					{
						Own = &Item;
					}
				}
				if (Own != nullptr)
				{
					UE_LOG(LogZizevaProjectCreation, Log, TEXT("the project %s was made though its creation had no answer"), *Own->Id);
					End.Stage = EZizevaProjectCreation::Made;
					End.ProjectId = Own->Id;
					End.ProjectName = Own->Name;
					OnEnd(End);
					return;
				}
				if (LandsBy > FPlatformTime::Seconds())
				{
					End.Stage = EZizevaProjectCreation::Waiting;
					End.WaitSeconds = LandsBy - FPlatformTime::Seconds();
					UE_LOG(LogZizevaProjectCreation, Log, TEXT("a project creation without an answer is not made yet; looking again in %.0f s, once it can no longer land"), End.WaitSeconds);
					Sought->bWaited = true;
					OnEnd(End);
					LookAgainAt(Pinned, Sought, LandsBy, OnEnd);
					return;
				}
				End.Stage = EZizevaProjectCreation::NotMade;
				OnEnd(End);
			});
	}

	/** The creation itself, once the user's projects of its name were read (or could not be). */
	void SendCreation(const TSharedRef<FZizevaEditorServices>& Services, const TSharedRef<FSought>& Sought, FZizevaProjectsV1CreateProjectRequest Request, FOnEnd OnEnd)
	{
		const auto Call = Services->Api->Projects()->CreateProject(MoveTemp(Request));
		Call->Timeout = FZizevaApi::DefaultDeadline();
		// Made only for the user who asked: a sign-in that ended, or another user's, meanwhile sends nothing.
		FZizevaEditorServices::GoesOnlyAs(Services, *Call, Sought->UserId);
		const TWeakPtr<FZizevaEditorServices> WeakServices = Services;
		Call->OnComplete.AddLambda([WeakServices, Sought, OnEnd = MoveTemp(OnEnd), WeakCall = Call.ToWeakPtr()](const TProtoResult<FZizevaProjectsV1CreateProjectResponse>& Result)
			{
				const TSharedPtr<FZizevaEditorServices> Pinned = WeakServices.Pin();
				if (!Pinned.IsValid())
				{
					return;
				}
				FZizevaProjectCreationEnd End;
				if (Result.bOk)
				{
					End.Stage = EZizevaProjectCreation::Made;
					End.ProjectId = Result.Value().Project.Id;
					End.ProjectName = Result.Value().Project.Name;
					OnEnd(End);
					return;
				}
				Sought->CreateError = ZizevaErrors::DisplayText(Result.Error());
				const TSharedPtr<FConnectCallCore> Ended = WeakCall.Pin();
				if (Ended.IsValid() && !Ended->MayHaveBeenCarriedOut())
				{
					// Refused, or too busy for each send: nothing was made.
					End.CreateError = Sought->CreateError;
					OnEnd(End);
					return;
				}
				if (!Sought->Before.IsSet())
				{
					// Without the projects as they were before, a project found now may be another: the user has to look.
					End.Stage = EZizevaProjectCreation::Unknown;
					End.CreateError = Sought->CreateError;
					End.ListError = Sought->BeforeError;
					End.bSignInEnded = Sought->UserId.IsEmpty() ? !Pinned->IsSignedIn() : !Pinned->IsSignedInAs(Sought->UserId);
					OnEnd(End);
					return;
				}
				// The service may have made it and its answer been lost, or make it later: the user's projects say.
				const double LandsBy = Ended.IsValid() && Ended->MayLandLate() ? Ended->GetLatestSendSeconds() + FConnectCallCore::MayLandWithinSeconds : 0.0;
				Look(Pinned.ToSharedRef(), Sought, LandsBy, OnEnd);
			});
		Call->Start();
	}
}

void ZizevaProjectCreation::Create(const TSharedRef<FZizevaEditorServices>& Services, FZizevaProjectsV1CreateProjectRequest Request, TFunction<void(const FZizevaProjectCreationEnd&)> OnEnd)
{
	if (!CanCall(*Services))
	{
		FZizevaProjectCreationEnd End;
		End.CreateError = ZizevaErrors::DisplayText(FZizevaApi::ShutDownError());
		OnEnd(End);
		return;
	}
	// The project carries what the user asked for and nothing more; it is told from the user's other projects by what
	// was there before it went.
	const TSharedRef<FSought> Sought = MakeShared<FSought>();
	Sought->Name = Request.Name;
	Sought->UserId = Services->UserId;
	ListOfName(Services, Sought, [Sought, Request = MoveTemp(Request), OnEnd = MoveTemp(OnEnd)](const TSharedRef<FZizevaEditorServices>& Pinned,
		const TProtoResult<FZizevaProjectsV1ListProjectsResponse>& Result) mutable
		{
			if (Result.bOk)
			{
				TSet<FString>& Listed = Sought->Before.Emplace();
				for (const FZizevaProjectsV1ProjectListItem& Item : Result.Value().Items)
				{
					Listed.Add(Item.Id);
					Sought->NewestBefore = FMath::Max(Sought->NewestBefore, MadeAt(Item));
				}
			}
			else
			{
				Sought->BeforeError = ZizevaErrors::DisplayText(Result.Error());
			}
			SendCreation(Pinned, Sought, MoveTemp(Request), MoveTemp(OnEnd));
		});
}
