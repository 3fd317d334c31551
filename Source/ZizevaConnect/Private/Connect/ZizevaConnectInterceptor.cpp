#include "Connect/ZizevaConnectInterceptor.h"

#include "Containers/Ticker.h"

namespace ConnectInterceptorChain
{
	/**
	 * The shared state of one request-chain run. Each continuation holds the runner; once the chain has
	 * finished the runner lets go of the list, the context and the completion, so that a continuation an
	 * interceptor keeps pins nothing but the empty runner (and calling it late does nothing).
	 */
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
				Finish(TOptional<FZizevaProtoError>(), Interceptors->Num());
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
			// Hold the interceptor and the context while it runs: a continuation called inside may finish the chain.
			TSharedRef<IConnectInterceptor> Interceptor = (*Interceptors)[Index];
			TSharedRef<FConnectRequestContext> RunContext = Context.ToSharedRef();
			Interceptor->OnRequest(*RunContext, MoveTemp(Continue));
		}

	private:
		void Advance(bool& bUsed, int32 Index, TOptional<FZizevaProtoError> Error)
		{
			if (bUsed || !Interceptors.IsValid())
			{
				return;
			}
			bUsed = true;
			if (Error.IsSet())
			{
				Finish(MoveTemp(Error), Index + 1);
				return;
			}
			RunStep(Index + 1);
		}

		void Finish(TOptional<FZizevaProtoError> Error, int32 Depth)
		{
			FOnRequestChainDone Done = MoveTemp(OnDone);
			OnDone = nullptr;
			Interceptors.Reset();
			Context.Reset();
			if (Done)
			{
				Done(MoveTemp(Error), Depth);
			}
		}

		TSharedPtr<const FConnectInterceptorList> Interceptors;
		TSharedPtr<FConnectRequestContext> Context;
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
