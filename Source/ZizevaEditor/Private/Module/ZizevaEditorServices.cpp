// Who the editor's work is done as: the session's sign-in and its user, and the guard that keeps a call that goes
// again from going as anyone but the user whose work it serves.
#include "ZizevaEditorServices.h"

#include "Connect/ZizevaConnectCall.h"
#include "Connect/ZizevaConnectInterceptor.h"
#include "ZizevaSession.h"

namespace
{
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
			FZizevaProtoError Error;
			Error.Domain = EZizevaProtoErrorDomain::Local;
			Error.RawCode = static_cast<int32>(EZizevaConnectCode::FailedPrecondition);
			Error.Message = TEXT("The Zizeva sign-in it was for has ended");
			Continue(Error);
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
