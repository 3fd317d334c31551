// The record of what the plugin still owes the service: each word goes as its user, on the one ride-out schedule, until
// the service answers it or it no longer matters. Its written-down form is in ZizevaOwedFile.cpp.
#include "ZizevaOwed.h"

#include "Connect/ZizevaConnectAnswers.h"
#include "Connect/ZizevaConnectCall.h"
#include "Connect/ZizevaConnectInterceptor.h"
#include "Connect/ZizevaConnectRetryPolicy.h"
#include "HAL/PlatformTime.h"
#include "ZizevaApi.h"
#include "ZizevaOutsideText.h"
#include "ZizevaOwedCalls.h"
#include "ZizevaSession.h"

DEFINE_LOG_CATEGORY_STATIC(LogZizevaOwed, Log, All);

namespace
{
	/** A bound on the sends of one call of a word that its time meets first, on the ride-out's schedule. */
	constexpr int32 CallAttempts = 20;
	/** Which of the ride-out's waits the record waits before the call that follows one that ended without the service's
	 *  result or refusal: its longest. */
	constexpr int32 FollowingWait = 2;

	const TCHAR* const NoSignInText = TEXT("Not sent: no sign-in of the user it is for");

	/** The request carries AccessToken, in place of any other. */
	void PutSignIn(FConnectRequestContext& Context, const FString& AccessToken)
	{
		if (Context.Headers == nullptr)
		{
			return;
		}
		for (auto It = Context.Headers->CreateIterator(); It; ++It)
		{
			if (It.Key().Equals(TEXT("Authorization"), ESearchCase::IgnoreCase))
			{
				It.RemoveCurrent();
			}
		}
		Context.Headers->Add(TEXT("Authorization"), FString::Printf(TEXT("Bearer %s"), *AccessToken));
	}

	/**
	 * Lets each attempt of a word's call go as the word's user: How says how, as the attempt is due (unset: it does not go;
	 * empty: with the session's own token; else with that token). Runs after the session's bearer interceptor.
	 */
	class FAsItsUser : public IConnectInterceptor
	{
	public:
		FAsItsUser(TFunction<TOptional<FString>()> InHow, const TSharedRef<bool>& InCarried)
			: How(MoveTemp(InHow))
			, bCarried(InCarried)
		{
		}

		virtual void OnRequest(FConnectRequestContext& Context, FConnectInterceptorContinue Continue) override
		{
			const TOptional<FString> Token = How();
			*bCarried = Token.IsSet() && !Token->IsEmpty();
			if (!Token.IsSet())
			{
				Continue(FZizevaOwed::NoSignInOfItsUser());
				return;
			}
			if (!Token->IsEmpty())
			{
				PutSignIn(Context, *Token);
			}
			Continue(TOptional<FZizevaProtoError>());
		}

	private:
		TFunction<TOptional<FString>()> How;
		TSharedRef<bool> bCarried;
	};

	/** Lets each attempt of a call go as one sign-in of the session's (FZizevaSignIn). */
	class FGoesAsSignIn : public IConnectInterceptor
	{
	public:
		explicit FGoesAsSignIn(const TSharedRef<FZizevaSignIn>& InSignIn)
			: SignIn(InSignIn)
		{
		}

		virtual void OnRequest(FConnectRequestContext& Context, FConnectInterceptorContinue Continue) override
		{
			if (!SignIn->bEnded)
			{
				Continue(TOptional<FZizevaProtoError>());
				return;
			}
			if (!SignIn->AccessToken.IsEmpty())
			{
				PutSignIn(Context, SignIn->AccessToken);
				Continue(TOptional<FZizevaProtoError>());
				return;
			}
			Continue(FZizevaOwed::NoSignInOfItsUser());
		}

	private:
		TSharedRef<FZizevaSignIn> SignIn;
	};

	bool SameService(const FString& A, const FString& B)
	{
		FString Left = A;
		FString Right = B;
		Left.RemoveFromEnd(TEXT("/"));
		Right.RemoveFromEnd(TEXT("/"));
		return Left.Equals(Right, ESearchCase::IgnoreCase);
	}

	/** A call made and not started, and what starts it. */
	struct FMadeCall
	{
		TSharedPtr<FConnectCallCore> Call;
		TFunction<void()> Start;
	};

	/** The call of a word's request, made from its JSON form, its end handed to Ended; none when the JSON is no such
	 *  request. */
	template <typename RequestType, typename MakeType, typename EndedType>
	FMadeCall MakeCall(const FString& Json, MakeType&& Make, EndedType&& Ended)
	{
		RequestType Request;
		if (!RequestType::FromJson(Json, Request))
		{
			return FMadeCall();
		}
		const auto Call = Make(MoveTemp(Request));
		Call->OnComplete.AddLambda([Ended, WeakCall = Call.ToWeakPtr()](const auto& Result)
			{
				if (const auto Ending = WeakCall.Pin())
				{
					Ended(*Ending, Result);
				}
			});
		return FMadeCall{Call, [Call]() { Call->Start(); }};
	}
}

/** One word of the record, and where it stands. */
struct FZizevaOwed::FEntry
{
	FZizevaOwedWord Word;
	FZizevaOwedHooks Hooks;
	/** The sign-in it was owed as; null for one read from the written-down record (it goes as its user's sign-in). */
	TSharedPtr<FZizevaSignIn> SignIn;
	/** The call on its way (the read first, or the word itself), until it ends. */
	TWeakPtr<FConnectCallCore> Going;
	/** A call of it went and has not ended (the exit may have cut it short). */
	bool bOnItsWay = false;
	/** The wait for its next send, and when that is due (FPlatformTime::Seconds). */
	FTSTicker::FDelegateHandle Wait;
	/** It waits for its user's sign-in: no token to go with now. */
	bool bWaitsForSignIn = false;
	/** The service refused the token its user's ended sign-in left: it goes only with a sign-in of that user's now. */
	bool bCarriedRefused = false;
	/** The latest attempt carried a token other than the session's. */
	TSharedRef<bool> bCarried = MakeShared<bool>(false);
	/** It has gone once at least (the hooks' StillMatters is asked from then on). */
	bool bSent = false;
	/** Read from the written-down record at start-up. */
	bool bFromFile = false;
	/** How its latest call ended, for the exit's word on it. */
	FString LastEnd;
};

const TCHAR* FZizevaOwedWord::CallName(EZizevaOwedCall InCall)
{
	switch (InCall)
	{
	case EZizevaOwedCall::ClearPresence: return TEXT("ClearPresence");
	case EZizevaOwedCall::ClearHostSession: return TEXT("ClearHostSession");
	case EZizevaOwedCall::ReleaseSequence: return TEXT("ReleaseSequence");
	case EZizevaOwedCall::ReportCommandResult: return TEXT("ReportCommandResult");
	case EZizevaOwedCall::SetSceneAgain: return TEXT("SetSceneAgain");
	case EZizevaOwedCall::SetPanelAgain: return TEXT("SetPanelAgain");
	}
	return TEXT("");
}

bool FZizevaOwedWord::CallFromName(const FString& Name, EZizevaOwedCall& OutCall)
{
	for (const EZizevaOwedCall Each : {EZizevaOwedCall::ClearPresence, EZizevaOwedCall::ClearHostSession, EZizevaOwedCall::ReleaseSequence, EZizevaOwedCall::ReportCommandResult,
			 EZizevaOwedCall::SetSceneAgain, EZizevaOwedCall::SetPanelAgain})
	{
		if (Name.Equals(CallName(Each), ESearchCase::CaseSensitive))
		{
			OutCall = Each;
			return true;
		}
	}
	return false;
}

const TCHAR* FZizevaOwedWord::DoneWord(EZizevaOwedCall InCall)
{
	switch (InCall)
	{
	case EZizevaOwedCall::ClearPresence:
	case EZizevaOwedCall::ClearHostSession:
		return TEXT("cleared");
	case EZizevaOwedCall::ReleaseSequence:
		return TEXT("released");
	case EZizevaOwedCall::ReportCommandResult:
		return TEXT("reported");
	case EZizevaOwedCall::SetSceneAgain:
	case EZizevaOwedCall::SetPanelAgain:
		return TEXT("set again");
	}
	return TEXT("sent");
}

FZizevaProtoError FZizevaOwed::NoSignInOfItsUser()
{
	FZizevaProtoError Error;
	Error.Domain = EZizevaProtoErrorDomain::Local;
	Error.RawCode = static_cast<int32>(EZizevaConnectCode::FailedPrecondition);
	Error.Message = NoSignInText;
	Error.bNeverReachedService = true;
	return Error;
}

TSharedRef<FZizevaOwed> FZizevaOwed::Create(const TSharedRef<FZizevaApi>& InApi, const TSharedPtr<FZizevaSession>& InSession)
{
	TSharedRef<FZizevaOwed> Record = MakeShareable(new FZizevaOwed());
	Record->Api = InApi;
	Record->ServiceUrl = InApi->GetBaseUrl();
	Record->Session = InSession;
	if (InSession.IsValid())
	{
		// A new sign-in may be of a user whose words wait; they go once the editor knows its user (NameUser), or now, for
		// those that carry a sign-in of their own.
		const TWeakPtr<FZizevaOwed> WeakRecord = Record;
		Record->TokensChangedHandle = InSession->OnTokensChanged.AddLambda([WeakRecord](const FString&, const FString&)
			{
				if (const TSharedPtr<FZizevaOwed> This = WeakRecord.Pin())
				{
					This->CurrentSignIn();
					This->Wake();
				}
			});
		// A sign-out ends the sign-in with its token still held; a sign-in that ends otherwise (expired, of another
		// environment) leaves none.
		const TWeakPtr<FZizevaSession> WeakSession = InSession;
		Record->SigningOutHandle = InSession->OnSigningOut.AddLambda([WeakRecord, WeakSession]()
			{
				const TSharedPtr<FZizevaOwed> This = WeakRecord.Pin();
				const TSharedPtr<FZizevaSession> Ending = WeakSession.Pin();
				if (This.IsValid() && Ending.IsValid())
				{
					This->EndSignIn(Ending->GetAccessToken());
				}
			});
		Record->SignedOutHandle = InSession->OnSignedOut.AddLambda([WeakRecord]()
			{
				if (const TSharedPtr<FZizevaOwed> This = WeakRecord.Pin())
				{
					This->EndSignIn(FString());
				}
			});
	}
	return Record;
}

FZizevaOwed::~FZizevaOwed()
{
	if (const TSharedPtr<FZizevaSession> Pinned = Session.Pin())
	{
		Pinned->OnTokensChanged.Remove(TokensChangedHandle);
		Pinned->OnSigningOut.Remove(SigningOutHandle);
		Pinned->OnSignedOut.Remove(SignedOutHandle);
	}
	for (const TSharedRef<FEntry>& Entry : Entries)
	{
		FTSTicker::RemoveTicker(Entry->Wait);
	}
}

// Sign-ins

TSharedRef<FZizevaSignIn> FZizevaOwed::CurrentSignIn()
{
	// A sign-in that begins after the last one ended has a token of its own (the ending one still holds its own).
	const TSharedPtr<FZizevaSession> Pinned = Session.Pin();
	if (SignIn->bEnded && Pinned.IsValid() && Pinned->HasTokens() && !Pinned->GetAccessToken().Equals(SignIn->AccessToken, ESearchCase::CaseSensitive))
	{
		SignIn = MakeShared<FZizevaSignIn>();
	}
	return SignIn;
}

void FZizevaOwed::EndSignIn(const FString& InAccessToken)
{
	if (SignIn->bEnded)
	{
		return;
	}
	SignIn->bEnded = true;
	SignIn->AccessToken = InAccessToken;
	if (!SignIn->UserId.IsEmpty())
	{
		EndedOf.Add(SignIn->UserId, SignIn);
	}
	for (const TSharedRef<FEntry>& Entry : Entries)
	{
		// Its call sent again from now on goes with the token the sign-in ended with, which the session's bearer interceptor
		// lets through while the session holds none.
		const TSharedPtr<FConnectCallCore> Call = Entry->Going.Pin();
		if (Call.IsValid() && !InAccessToken.IsEmpty() && Entry->SignIn == SignIn)
		{
			Call->Headers.Add(TEXT("Authorization"), FString::Printf(TEXT("Bearer %s"), *InAccessToken));
		}
	}
}

void FZizevaOwed::NameUser(const FString& InUserId)
{
	const TSharedRef<FZizevaSignIn> Current = CurrentSignIn();
	if (Current->bEnded || InUserId.IsEmpty())
	{
		return;
	}
	Current->UserId = InUserId;
	for (const TSharedRef<FEntry>& Entry : Entries)
	{
		if (Entry->Word.UserId.IsEmpty() && Entry->SignIn == Current)
		{
			Entry->Word.UserId = InUserId;
		}
	}
	Wake();
}

bool FZizevaOwed::IsSignedInAs(const FString& InUserId) const
{
	const TSharedPtr<FZizevaSession> Pinned = Session.Pin();
	return Pinned.IsValid() && Pinned->HasTokens() && !SignIn->bEnded && !InUserId.IsEmpty() && SignIn->UserId.Equals(InUserId, ESearchCase::CaseSensitive);
}

TSharedRef<IConnectInterceptor> FZizevaOwed::GoesAsSignIn(const TSharedRef<FZizevaSignIn>& InSignIn)
{
	return MakeShared<FGoesAsSignIn>(InSignIn);
}

void FZizevaOwed::GoesAs(FConnectCallCore& Call, const TSharedRef<FZizevaSignIn>& InSignIn)
{
	if (InSignIn->bEnded && !InSignIn->AccessToken.IsEmpty())
	{
		Call.Headers.Add(TEXT("Authorization"), FString::Printf(TEXT("Bearer %s"), *InSignIn->AccessToken));
	}
	Call.Interceptors.Add(GoesAsSignIn(InSignIn));
}

bool FZizevaOwed::GoesWithSession(const FEntry& Entry) const
{
	const TSharedPtr<FZizevaSession> Pinned = Session.Pin();
	if (!Pinned.IsValid() || !Pinned->HasTokens() || SignIn->bEnded)
	{
		return false;
	}
	// Its own sign-in, still on (its user not known yet, perhaps), or a sign-in of its user.
	return Entry.SignIn == SignIn || IsSignedInAs(Entry.Word.UserId);
}

FString FZizevaOwed::CarriedToken(const FEntry& Entry) const
{
	if (Entry.bCarriedRefused)
	{
		return FString();
	}
	if (Entry.SignIn.IsValid() && Entry.SignIn->bEnded && !Entry.SignIn->AccessToken.IsEmpty())
	{
		return Entry.SignIn->AccessToken;
	}
	const TSharedRef<FZizevaSignIn>* Ended = Entry.Word.UserId.IsEmpty() ? nullptr : EndedOf.Find(Entry.Word.UserId);
	return Ended != nullptr ? (*Ended)->AccessToken : FString();
}

bool FZizevaOwed::IsOfService(const FEntry& Entry) const
{
	// The holder's service as it is now; at the exit, once the holder is gone, as it was.
	const TSharedPtr<FZizevaApi> Pinned = Api.Pin();
	if (Pinned.IsValid())
	{
		ServiceUrl = Pinned->GetBaseUrl();
	}
	return !ServiceUrl.IsEmpty() && SameService(Entry.Word.Service, ServiceUrl);
}

// Words

void FZizevaOwed::Owe(FZizevaOwedWord Word, const TSharedPtr<FZizevaSignIn>& InSignIn, FZizevaOwedHooks Hooks)
{
	const TSharedPtr<FZizevaApi> Pinned = Api.Pin();
	if (Word.Service.IsEmpty() && Pinned.IsValid())
	{
		Word.Service = Pinned->GetBaseUrl();
	}
	const TSharedPtr<FZizevaSignIn> AsSignIn = InSignIn.IsValid() || Word.UserId.IsEmpty() ? InSignIn : nullptr;
	if (Word.UserId.IsEmpty() && AsSignIn.IsValid())
	{
		Word.UserId = AsSignIn->UserId;
	}
	// A later word of the same thing: the earlier one no longer matters (its call on its way goes on to its end).
	Forget(Word.Thing);
	const TSharedRef<FEntry> Entry = MakeShared<FEntry>();
	Entry->Word = MoveTemp(Word);
	Entry->Hooks = MoveTemp(Hooks);
	Entry->SignIn = AsSignIn;
	Entries.Add(Entry);
	const double Wait = Entry->Word.NotBefore.GetTicks() > 0 ? (Entry->Word.NotBefore - FDateTime::UtcNow()).GetTotalSeconds() : 0.0;
	if (Wait > 0.0 && !bExiting)
	{
		Again(Entry, FPlatformTime::Seconds() + Wait);
		return;
	}
	Go(Entry);
}

void FZizevaOwed::Forget(const FString& Thing)
{
	for (const TSharedRef<FEntry>& Earlier : TArray<TSharedRef<FEntry>>(Entries))
	{
		if (Earlier->Word.Thing.Equals(Thing, ESearchCase::IgnoreCase))
		{
			Settle(Earlier);
		}
	}
}

bool FZizevaOwed::Owes(const FString& Thing) const
{
	return Entries.ContainsByPredicate([&Thing](const TSharedRef<FEntry>& Entry) { return Entry->Word.Thing.Equals(Thing, ESearchCase::IgnoreCase); });
}

void FZizevaOwed::SendNow(const FString& Thing)
{
	for (const TSharedRef<FEntry>& Entry : TArray<TSharedRef<FEntry>>(Entries))
	{
		if (Entry->Word.Thing.Equals(Thing, ESearchCase::IgnoreCase) && !Entry->bOnItsWay)
		{
			Go(Entry);
		}
	}
}

TArray<FZizevaOwedWord> FZizevaOwed::GetWords() const
{
	TArray<FZizevaOwedWord> Words;
	for (const TSharedRef<FEntry>& Entry : Entries)
	{
		Words.Add(Entry->Word);
	}
	return Words;
}

void FZizevaOwed::Wake()
{
	for (const TSharedRef<FEntry>& Entry : TArray<TSharedRef<FEntry>>(Entries))
	{
		if (Entry->bWaitsForSignIn && !Entry->bOnItsWay && !Entry->Wait.IsValid())
		{
			Go(Entry);
		}
	}
}

void FZizevaOwed::Again(const TSharedRef<FEntry>& Entry, double Seconds)
{
	FTSTicker::RemoveTicker(Entry->Wait);
	Entry->Wait.Reset();
	if (bExiting)
	{
		return;
	}
	const TWeakPtr<FZizevaOwed> WeakRecord = AsShared();
	const TWeakPtr<FEntry> WeakEntry = Entry;
	Entry->Wait = FTSTicker::GetCoreTicker().AddTicker(TEXT("ZizevaOwedAgain"), float(FMath::Max(Seconds - FPlatformTime::Seconds(), 0.0)), [WeakRecord, WeakEntry](float)
		{
			const TSharedPtr<FZizevaOwed> This = WeakRecord.Pin();
			const TSharedPtr<FEntry> Due = WeakEntry.Pin();
			if (This.IsValid() && Due.IsValid())
			{
				Due->Wait.Reset();
				This->Go(Due.ToSharedRef());
			}
			return false;
		});
}

void FZizevaOwed::Settle(const TSharedRef<FEntry>& Entry)
{
	FTSTicker::RemoveTicker(Entry->Wait);
	Entry->Wait.Reset();
	if (Entries.Remove(Entry) > 0 && Entry->bFromFile && !bExiting)
	{
		Rewrite();
	}
}

void FZizevaOwed::Go(const TSharedRef<FEntry>& Entry)
{
	const TSharedPtr<FZizevaApi> Pinned = Api.Pin();
	if (!Pinned.IsValid() || Pinned->IsShutDown() || Entry->bOnItsWay || !Entries.Contains(Entry))
	{
		return;
	}
	if (Entry->bSent && Entry->Hooks.StillMatters && !Entry->Hooks.StillMatters())
	{
		UE_LOG(LogZizevaOwed, Log, TEXT("%s: not %s again, a later word of it was asked since"), *Entry->Word.What, FZizevaOwedWord::DoneWord(Entry->Word.Call));
		Settle(Entry);
		return;
	}
	// Only to its own service, and only as its user: with no sign-in of that user's to go with, it waits for one.
	Entry->bWaitsForSignIn = !IsOfService(*Entry) || (!GoesWithSession(*Entry) && CarriedToken(*Entry).IsEmpty());
	if (Entry->bWaitsForSignIn)
	{
		return;
	}
	FTSTicker::RemoveTicker(Entry->Wait);
	Entry->Wait.Reset();
	if (Entry->Word.Call == EZizevaOwedCall::SetSceneAgain)
	{
		SendRead(Entry);
		return;
	}
	SendWord(Entry);
}

void FZizevaOwed::StartCall(const TSharedRef<FEntry>& Entry, const TSharedRef<FConnectCallCore>& Call, const TFunction<void()>& Start)
{
	// A word is safe to send again: it goes again while the service is away or too busy for it, on the ride-out's schedule,
	// and at once when the line is back, among the exit's own calls at the exit. The first waits stay the API holder's, so
	// that a new sign-in found away is asked again within the exit's time; an answer that the service is too busy waits the
	// ride-out's schedule all the same (FConnectRideOut::WaitAfterBusy).
	const FTimespan HolderFirstWait = Call->RetryPolicy.InitialBackoff;
	Call->RideOutBusy(CallAttempts);
	Call->RetryPolicy.InitialBackoff = HolderFirstWait;
	Call->Timeout = FTimespan::FromSeconds(CallSeconds);
	Call->bGoesWhenLineBack = true;
	Call->bAnswerAtExit = true;
	// A new sign-in for a token the service no longer knows is the session's to make for its own token only: a token a
	// word carries of an ended sign-in is not renewed, and its refusal ends the call.
	const TSharedRef<bool> bCarried = Entry->bCarried;
	if (FConnectRetryHook Hook = Call->RetryPolicy.RetryHook)
	{
		Call->RetryPolicy.RetryHook = [Hook = MoveTemp(Hook), bCarried](EZizevaConnectCode Code, TFunction<void(EConnectRetryAnswer)> Continue)
		{
			if (*bCarried && Code == EZizevaConnectCode::Unauthenticated)
			{
				Continue(EConnectRetryAnswer::GiveUp);
				return;
			}
			Hook(Code, MoveTemp(Continue));
		};
	}
	const FString Carried = GoesWithSession(*Entry) ? FString() : CarriedToken(*Entry);
	if (!Carried.IsEmpty())
	{
		// On the call itself, so that the session's bearer interceptor lets it go while the session is signed out.
		Call->Headers.Add(TEXT("Authorization"), FString::Printf(TEXT("Bearer %s"), *Carried));
	}
	const TWeakPtr<FZizevaOwed> WeakRecord = AsShared();
	const TWeakPtr<FEntry> WeakEntry = Entry;
	Call->Interceptors.Add(MakeShared<FAsItsUser>(
		[WeakRecord, WeakEntry]() -> TOptional<FString>
		{
			const TSharedPtr<FZizevaOwed> This = WeakRecord.Pin();
			const TSharedPtr<FEntry> Due = WeakEntry.Pin();
			if (!This.IsValid() || !Due.IsValid() || !This->IsOfService(*Due))
			{
				return TOptional<FString>();
			}
			if (This->GoesWithSession(*Due))
			{
				return FString();
			}
			const FString Token = This->CarriedToken(*Due);
			return Token.IsEmpty() ? TOptional<FString>() : TOptional<FString>(Token);
		},
		bCarried));
	if (Entry->Hooks.BeforeStart)
	{
		Entry->Hooks.BeforeStart(Call);
	}
	Entry->Going = Call;
	Entry->bOnItsWay = true;
	Entry->bSent = true;
	Start();
}

void FZizevaOwed::SendWord(const TSharedRef<FEntry>& Entry)
{
	const TSharedPtr<FZizevaApi> Holder = Api.Pin();
	const TWeakPtr<FZizevaOwed> WeakRecord = AsShared();
	const TWeakPtr<FEntry> WeakEntry = Entry;
	const auto Ended = [WeakRecord, WeakEntry](const FConnectCallCore& Call, const auto& Result)
	{
		const TSharedPtr<FZizevaOwed> This = WeakRecord.Pin();
		const TSharedPtr<FEntry> Done = WeakEntry.Pin();
		if (This.IsValid() && Done.IsValid())
		{
			This->End(Done.ToSharedRef(), Call, Result.bOk, Result.bOk ? FZizevaProtoError() : Result.Error(), Result.Headers.Entries.Num() > 0);
		}
	};
	const FString& Json = Entry->Word.Request;
	FMadeCall Made;
	ZizevaOwedCalls::Visit(Entry->Word.Call, [&Made, &Json, &Holder, &Ended](auto Request, auto Make)
		{
			using FRequest = decltype(Request);
			Made = MakeCall<FRequest>(Json, [&Holder, &Make](FRequest&& Sent) { return Make(*Holder, MoveTemp(Sent)); }, Ended);
			return true;
		});
	if (!Made.Call.IsValid())
	{
		UE_LOG(LogZizevaOwed, Warning, TEXT("%s: not %s, its request is not one"), *Entry->Word.What, FZizevaOwedWord::DoneWord(Entry->Word.Call));
		Settle(Entry);
		return;
	}
	StartCall(Entry, Made.Call.ToSharedRef(), Made.Start);
}

void FZizevaOwed::SendRead(const TSharedRef<FEntry>& Entry)
{
	FZizevaProjectsV1UpdateSceneRequest Set;
	if (!FZizevaProjectsV1UpdateSceneRequest::FromJson(Entry->Word.Request, Set))
	{
		SendWord(Entry);
		return;
	}
	// What the scene shows now, so that a later change (the web's, another send's) is never undone.
	FZizevaProjectsV1GetProjectRequest Read;
	Read.ProjectId = Set.ProjectId;
	const TSharedPtr<FZizevaApi> Holder = Api.Pin();
	const auto Call = Holder->Projects()->GetProject(MoveTemp(Read));
	const TWeakPtr<FZizevaOwed> WeakRecord = AsShared();
	const TWeakPtr<FEntry> WeakEntry = Entry;
	Call->OnComplete.AddLambda([WeakRecord, WeakEntry, SceneId = Set.SceneId, WeakCall = Call.ToWeakPtr()](const TProtoResult<FZizevaProjectsV1GetProjectResponse>& Result)
		{
			const TSharedPtr<FZizevaOwed> This = WeakRecord.Pin();
			const TSharedPtr<FEntry> Done = WeakEntry.Pin();
			const TSharedPtr<FConnectCallCore> Ended = WeakCall.Pin();
			if (!This.IsValid() || !Done.IsValid() || !Ended.IsValid())
			{
				return;
			}
			FString Shows;
			bool bFound = false;
			if (Result.bOk)
			{
				for (const FZizevaProjectsV1Scene& Scene : Result.Value().Project.Scenes)
				{
					if (Scene.Id.Equals(SceneId, ESearchCase::IgnoreCase))
					{
						Shows = Scene.ResourceId;
						bFound = true;
					}
				}
			}
			This->EndRead(Done.ToSharedRef(), *Ended, Result.bOk, Result.bOk ? FZizevaProtoError() : Result.Error(), Result.Headers.Entries.Num() > 0, Shows, bFound);
		});
	StartCall(Entry, Call, [Call]() { Call->Start(); });
}

void FZizevaOwed::EndRead(const TSharedRef<FEntry>& Entry, const FConnectCallCore& Call, bool bOk, const FZizevaProtoError& Error, bool bAnswered, const FString& Shows,
	bool bSceneFound)
{
	if (!bOk)
	{
		// A read that found nothing, the service busy or away: as for the word itself.
		End(Entry, Call, bOk, Error, bAnswered);
		return;
	}
	Entry->Going.Reset();
	Entry->bOnItsWay = false;
	const bool bUndone = Entry->Word.Undoers.ContainsByPredicate([&Shows](const FString& Earlier) { return Earlier.Equals(Shows, ESearchCase::CaseSensitive); });
	if (!bSceneFound || !bUndone)
	{
		UE_LOG(LogZizevaOwed, Log, TEXT("%s: not set again, %s"), *Entry->Word.What,
			!bSceneFound ? TEXT("the scene is gone") : TEXT("the scene does not show what an earlier send set after it"));
		// Read again once what was sent before it can no longer land, unless that time has passed.
		if (bSceneFound && Entry->Word.NotBefore > FDateTime::UtcNow())
		{
			Again(Entry, FPlatformTime::Seconds() + (Entry->Word.NotBefore - FDateTime::UtcNow()).GetTotalSeconds());
			return;
		}
		Settle(Entry);
		return;
	}
	SendWord(Entry);
}

void FZizevaOwed::End(const TSharedRef<FEntry>& Entry, const FConnectCallCore& Call, bool bOk, const FZizevaProtoError& Error, bool bAnswered)
{
	Entry->Going.Reset();
	Entry->bOnItsWay = false;
	if (Entry->Hooks.Said)
	{
		Entry->Hooks.Said(Call, bOk, Error, bAnswered);
	}
	const FConnectCallEnd Read = Call.ReadEnd(bOk, Error, bAnswered);
	Entry->LastEnd = bOk ? FString() : ZizevaOutsideText::OneLine(Read.Error.ToString());
	if (bExiting && !bOk && Error.Domain == EZizevaProtoErrorDomain::Local && Error.GetConnectCode() == EZizevaConnectCode::Canceled)
	{
		Entry->LastEnd = TEXT("the exit's wait ended before its answer");
	}
	const double Now = FPlatformTime::Seconds();
	const bool bNoSignIn = !bOk && Error.Domain == EZizevaProtoErrorDomain::Local && Error.Message.Equals(NoSignInText, ESearchCase::CaseSensitive);
	if (bNoSignIn || (!bOk && FZizevaSession::IsNotSignedIn(Error)))
	{
		// Its user has no sign-in to go with now: it goes with the next.
		Entry->bWaitsForSignIn = true;
		if (!Entry->Hooks.Said)
		{
			UE_LOG(LogZizevaOwed, Log, TEXT("%s not %s: it waits for a sign-in of the user it is for"), *Entry->Word.What, FZizevaOwedWord::DoneWord(Entry->Word.Call));
		}
		return;
	}
	if (Read.Answer == EConnectAnswer::Refusal && Read.Error.GetConnectCode() == EZizevaConnectCode::Unauthenticated)
	{
		// The sign-in it went with is no longer the service's: it goes with its user's next.
		Entry->bCarriedRefused = Entry->bCarriedRefused || *Entry->bCarried;
		Entry->bWaitsForSignIn = true;
		return;
	}
	if (Entry->Hooks.StillMatters && !Entry->Hooks.StillMatters())
	{
		Settle(Entry);
		return;
	}
	if (Call.EndedHeldBehindEarlier())
	{
		// It never went: what it waited for ended with its request on its way, and may land until a while from now.
		Again(Entry, FMath::Max(Call.MayBeUndoneUntilSeconds, Now + FConnectCallCore::MayLandWithinSeconds));
		return;
	}
	if (Read.Answer == EConnectAnswer::Result || Read.Answer == EConnectAnswer::Refusal)
	{
		// Answered; but a call sent before it that may still land would undo it: it goes once more when that can no longer.
		double Until = Call.bMayBeUndone ? Call.MayBeUndoneUntilSeconds : 0.0;
		if (Entry->Word.NotBefore.GetTicks() > 0)
		{
			Until = FMath::Max(Until, Now + (Entry->Word.NotBefore - FDateTime::UtcNow()).GetTotalSeconds());
		}
		if (Until > Now)
		{
			Entry->Word.NotBefore = FDateTime::UtcNow() + FTimespan::FromSeconds(Until - Now);
			UE_LOG(LogZizevaOwed, Log, TEXT("%s: %s again in %.0f s, once what was sent before it can no longer land"), *Entry->Word.What,
				*FString(FZizevaOwedWord::DoneWord(Entry->Word.Call)).Replace(TEXT(" again"), TEXT("")), Until - Now);
			Again(Entry, Until);
			return;
		}
		Settle(Entry);
		return;
	}
	// The service too busy for it to the end of the call, or no word of its: another call follows on the ride-out schedule.
	Again(Entry, Now + FConnectRideOut::WaitBefore(FollowingWait));
}

// The exit and the next start

void FZizevaOwed::OweFromFile(TArray<FZizevaOwedWord> Words)
{
	for (FZizevaOwedWord& Word : Words)
	{
		const TSharedRef<FEntry> Entry = MakeShared<FEntry>();
		Entry->Word = MoveTemp(Word);
		Entry->bFromFile = true;
		Entries.Add(Entry);
		const double Wait = Entry->Word.NotBefore.GetTicks() > 0 ? (Entry->Word.NotBefore - FDateTime::UtcNow()).GetTotalSeconds() : 0.0;
		if (Wait > 0.0)
		{
			Again(Entry, FPlatformTime::Seconds() + Wait);
			continue;
		}
		Go(Entry);
	}
}

void FZizevaOwed::Rewrite()
{
	TArray<FZizevaOwedWord> Words;
	for (const TSharedRef<FEntry>& Entry : Entries)
	{
		if (Entry->bFromFile)
		{
			Words.Add(Entry->Word);
		}
	}
	Save(Words);
}

void FZizevaOwed::SendAtExit()
{
	for (const TSharedRef<FEntry>& Entry : TArray<TSharedRef<FEntry>>(Entries))
	{
		FTSTicker::RemoveTicker(Entry->Wait);
		Entry->Wait.Reset();
	}
	bExiting = true;
	for (const TSharedRef<FEntry>& Entry : TArray<TSharedRef<FEntry>>(Entries))
	{
		if (!Entry->bOnItsWay)
		{
			Go(Entry);
		}
	}
}

void FZizevaOwed::WriteDown()
{
	bExiting = true;
	TArray<FZizevaOwedWord> Kept;
	for (const TSharedRef<FEntry>& Entry : Entries)
	{
		const FZizevaOwedWord& Word = Entry->Word;
		FString Why;
		if (Entry->bOnItsWay)
		{
			Why = TEXT("it had no answer within the exit's wait");
		}
		else if (!IsOfService(*Entry))
		{
			Why = TEXT("it is owed to another service");
		}
		else if (Entry->bWaitsForSignIn)
		{
			Why = TEXT("no sign-in of its user to go with");
		}
		else if (Word.NotBefore > FDateTime::UtcNow())
		{
			Why = TEXT("it goes once what was sent before it can no longer land");
		}
		else
		{
			Why = Entry->LastEnd.IsEmpty() ? FString(TEXT("not sent")) : Entry->LastEnd;
		}
		const TCHAR* const Done = FZizevaOwedWord::DoneWord(Word.Call);
		if (Word.UserId.IsEmpty())
		{
			UE_LOG(LogZizevaOwed, Warning, TEXT("%s not %s at the exit (%s); its user was not known, so it is not kept for a next start"), *Word.What, Done, *Why);
		}
		else if (Path.IsEmpty())
		{
			UE_LOG(LogZizevaOwed, Warning, TEXT("%s not %s at the exit (%s); nothing keeps it for a next start"), *Word.What, Done, *Why);
		}
		else if (Kept.Num() >= MaxWritten || Word.Request.Len() > MaxRequestChars)
		{
			UE_LOG(LogZizevaOwed, Warning, TEXT("%s not %s at the exit (%s); it is left: %s keeps no more"), *Word.What, Done, *Why, *Path);
		}
		else
		{
			UE_LOG(LogZizevaOwed, Log, TEXT("%s not %s at the exit (%s); kept in %s for the next sign-in of %s"), *Word.What, Done, *Why, *Path, *Word.UserId);
			Kept.Add(Word);
		}
	}
	Save(Kept);
}
