#include "Connect/ZizevaConnectInterceptor.h"

#include "Containers/Ticker.h"

namespace ConnectInterceptorChain
{
	/** The shared state of one request-chain run. */
	class FRequestChainRunner : public TSharedFromThis<FRequestChainRunner, ESPMode::ThreadSafe>
	{
	public:
		FRequestChainRunner(TSharedRef<const FConnectInterceptorList> InInterceptors, TSharedRef<FConnectRequestContext> InContext, FOnRequestChainDone InOnDone)
			: Interceptors(MoveTemp(InInterceptors))
			, Context(MoveTemp(InContext))
			, OnDone(MoveTemp(InOnDone))
		{
		}

		void RunStep(int32 Index)
		{
			if (Index >= Interceptors->Num())
			{
				OnDone(TOptional<FZizevaProtoError>(), Interceptors->Num());
				return;
			}
			TSharedRef<bool> bUsed = MakeShared<bool>(false);
			TSharedRef<FRequestChainRunner> Self = AsShared();
			FConnectInterceptorContinue Continue = [Self, bUsed, Index](TOptional<FZizevaProtoError> Error)
			{
				if (IsInGameThread())
				{
					Self->Advance(*bUsed, Index, MoveTemp(Error));
					return;
				}
				// Back to the game thread; a hop once posted runs once and cannot be cancelled.
				FTSTicker::GetCoreTicker().AddTicker(TEXT("ConnectInterceptorContinue"), 0.0f, [Self, bUsed, Index, Error = MoveTemp(Error)](float) mutable
				{
					Self->Advance(*bUsed, Index, MoveTemp(Error));
					return false;
				});
			};
			// Hold the interceptor itself while it runs: the list is shared, but kept alive by this runner.
			TSharedRef<IConnectInterceptor> Interceptor = (*Interceptors)[Index];
			Interceptor->OnRequest(*Context, MoveTemp(Continue));
		}

	private:
		void Advance(bool& bUsed, int32 Index, TOptional<FZizevaProtoError> Error)
		{
			if (bUsed)
			{
				return;
			}
			bUsed = true;
			if (Error.IsSet())
			{
				OnDone(MoveTemp(Error), Index + 1);
				return;
			}
			RunStep(Index + 1);
		}

		TSharedRef<const FConnectInterceptorList> Interceptors;
		TSharedRef<FConnectRequestContext> Context;
		FOnRequestChainDone OnDone;
	};

	void RunRequestChain(TSharedRef<const FConnectInterceptorList> Interceptors, TSharedRef<FConnectRequestContext> Context, FOnRequestChainDone OnDone)
	{
		if (Interceptors->Num() == 0)
		{
			OnDone(TOptional<FZizevaProtoError>(), 0);
			return;
		}
		TSharedRef<FRequestChainRunner> Runner = MakeShared<FRequestChainRunner>(MoveTemp(Interceptors), MoveTemp(Context), MoveTemp(OnDone));
		Runner->RunStep(0);
	}

	void RunResponseChain(const FConnectInterceptorList& Interceptors, int32 Count, FConnectResponseContext& Context)
	{
		const int32 Last = FMath::Min(Count, Interceptors.Num());
		for (int32 Index = Last - 1; Index >= 0; --Index)
		{
			Interceptors[Index]->OnResponse(Context);
		}
	}

	void RunStreamMessageChain(const FConnectInterceptorList& Interceptors, int32 Count, const FConnectStreamMessageContext& Context)
	{
		const int32 Last = FMath::Min(Count, Interceptors.Num());
		for (int32 Index = 0; Index < Last; ++Index)
		{
			Interceptors[Index]->OnStreamMessage(Context);
		}
	}
}
