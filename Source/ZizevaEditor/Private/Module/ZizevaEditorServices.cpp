// Who the editor's work is done as: the session's sign-in and its user, and the guard that keeps a call that goes
// again from going as anyone but the user whose work it serves.
#include "ZizevaEditorServices.h"

#include "Connect/ZizevaConnectCall.h"
#include "Connect/ZizevaConnectInterceptor.h"
#include "ZizevaApi.h"
#include "ZizevaSession.h"

namespace
{
	/** The plugin's own end of an attempt whose sign-in is over: nothing of it went. */
	FZizevaProtoError SignInEnded()
	{
		FZizevaProtoError Error;
		Error.Domain = EZizevaProtoErrorDomain::Local;
		Error.RawCode = static_cast<int32>(EZizevaConnectCode::FailedPrecondition);
		Error.Message = TEXT("The Zizeva sign-in it was for has ended");
		return Error;
	}

	/** Stops each attempt of a call that is due while the session is not signed in as the call's user. */
	class FGoesOnlyAs : public IConnectInterceptor
	{
	public:
		FGoesOnlyAs(const TSharedRef<FZizevaEditorServices>& InServices, const FString& InUserId)
			: Services(InServices)
			, UserId(InUserId)
		{
		}

		virtual void OnRequest(FConnectRequestContext& Context, FConnectInterceptorContinue Continue) override
		{
			const TSharedPtr<FZizevaEditorServices> Pinned = Services.Pin();
			const bool bGoes = Pinned.IsValid() && (UserId.IsEmpty() ? Pinned->IsSignedIn() : Pinned->IsSignedInAs(UserId));
			if (bGoes)
			{
				Continue(TOptional<FZizevaProtoError>());
				return;
			}
			Continue(SignInEnded());
		}

	private:
		TWeakPtr<FZizevaEditorServices> Services;
		FString UserId;
	};
}

bool FZizevaEditorServices::IsSignedIn() const
{
	return Session.IsValid() && Session->HasTokens();
}

bool FZizevaEditorServices::IsSignedInAs(const FString& InUserId) const
{
	return IsSignedIn() && !InUserId.IsEmpty() && UserId.Equals(InUserId, ESearchCase::CaseSensitive);
}

void FZizevaEditorServices::GoesOnlyAs(const TSharedRef<FZizevaEditorServices>& Services, FConnectCallCore& Call, const FString& InUserId)
{
	Call.Interceptors.Add(MakeShared<FGoesOnlyAs>(Services, InUserId));
}

TSharedRef<FZizevaSignIn> FZizevaEditorServices::CurrentSignIn()
{
	if (!Api.IsValid())
	{
		// Nothing can go without an API holder: a sign-in that has ended with no token.
		const TSharedRef<FZizevaSignIn> None = MakeShared<FZizevaSignIn>();
		None->bEnded = true;
		return None;
	}
	return Api->GetOwed()->CurrentSignIn();
}

void FZizevaEditorServices::EndSignIn(const FString& InAccessToken)
{
	if (Api.IsValid())
	{
		Api->GetOwed()->EndSignIn(InAccessToken);
	}
}

TSharedRef<IConnectInterceptor> FZizevaEditorServices::GoesAsSignIn(const TSharedRef<FZizevaSignIn>& InSignIn)
{
	return FZizevaOwed::GoesAsSignIn(InSignIn);
}
