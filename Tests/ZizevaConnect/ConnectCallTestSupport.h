// Shared by the call template's suites: a call whose HTTP layer is a fake that the test answers by
// hand, a request object that records its cancel, an interceptor that records what it sees, and small
// builders for errors and policies.
#pragma once

#include "CoreMinimal.h"
#include "Connect/ZizevaConnectCall.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ConnectCallTest
{
	/** A request that is never sent; it remembers whether the call cancelled it while it was in flight. */
	class FFakeHttpRequest final : public IHttpRequest
	{
	public:
		bool bCancelled = false;
		/** Set once the fake HTTP layer answered; cancelling a completed request does nothing, as in the engine. */
		bool bCompleted = false;

		virtual const FString& GetURL() const override { return Url; }
		virtual FString GetHeader(const FString& HeaderName) const override { return FString(); }
		virtual TArray<FString> GetAllHeaders() const override { return TArray<FString>(); }
		virtual FString GetContentType() const override { return FString(); }
		virtual uint64 GetContentLength() const override { return 0; }
		virtual const TArray<uint8>& GetContent() const override { return Content; }
		virtual FString GetVerb() const override { return TEXT("POST"); }
		virtual FString GetOption(const FName Option) const override { return FString(); }
		virtual void SetVerb(const FString& Verb) override {}
		virtual void SetURL(const FString& URL) override {}
		virtual void SetHeader(const FString& HeaderName, const FString& HeaderValue) override {}
		virtual void AppendToHeader(const FString& HeaderName, const FString& AdditionalHeaderValue) override {}
		virtual void SetOption(const FName Option, const FString& OptionValue) override {}
		virtual void SetContent(const TArray<uint8>& ContentPayload) override {}
		virtual void SetContent(TArray<uint8>&& ContentPayload) override {}
		virtual void SetContentAsString(const FString& ContentString) override {}
		virtual void SetTimeout(float InTimeoutSecs) override {}
		virtual void ClearTimeout() override {}
		virtual TOptional<float> GetTimeout() const override { return TOptional<float>(); }
		virtual bool ProcessRequest() override { return true; }
		virtual FHttpRequestCompleteDelegate& OnProcessRequestComplete() override { return Delegate; }
		virtual FHttpRequestProgressDelegate64& OnRequestProgress64() override { return Progress; }
		virtual void SetDelegateThreadPolicy(EHttpRequestDelegateThreadPolicy InThreadPolicy) override {}
		virtual void CancelRequest() override { bCancelled |= !bCompleted; }
		virtual EHttpRequestStatus::Type GetStatus() const override { return EHttpRequestStatus::Processing; }
		virtual EHttpFailureReason GetFailureReason() const override { return EHttpFailureReason::None; }
		virtual const FHttpResponsePtr GetResponse() const override { return nullptr; }

	private:
		FString Url;
		TArray<uint8> Content;
		FHttpRequestCompleteDelegate Delegate;
		FHttpRequestProgressDelegate64 Progress;
	};

	/** What the fake HTTP layer received for one attempt. */
	struct FSentAttempt
	{
		TMap<FString, FString> Headers;
		int64 TimeoutMs = 0;
		TSharedRef<FFakeHttpRequest> Request = MakeShared<FFakeHttpRequest>();
	};

	/**
	 * A call whose attempts go to a fake HTTP layer instead of the transport's send: each attempt is recorded,
	 * and the test delivers its outcome with Answer, as the send's completion would.
	 */
	template <typename Req, typename Resp>
	class TFakeHttpCall final : public FConnectCall<Req, Resp>
	{
	public:
		using FConnectCall<Req, Resp>::FConnectCall;

		TArray<FSentAttempt> Sent;

		/** Delivers the outcome of the latest attempt. */
		void Answer(bool bOk, Resp Response, FZizevaProtoError Error = FZizevaProtoError(), FZizevaConnectMetadata InHeaders = FZizevaConnectMetadata(), FZizevaConnectMetadata InTrailers = FZizevaConnectMetadata())
		{
			if (!Sent.IsEmpty())
			{
				Sent.Last().Request->bCompleted = true;
			}
			this->HandleAttemptResult(bOk, &Response, MoveTemp(Error), MoveTemp(InHeaders), MoveTemp(InTrailers));
		}

		void AnswerError(int32 RawCode, const TCHAR* Message = TEXT("failed"))
		{
			FZizevaProtoError Error;
			Error.RawCode = RawCode;
			Error.Message = Message;
			Answer(false, Resp(), MoveTemp(Error));
		}

	protected:
		virtual FHttpRequestPtr SendTyped(int64 TimeoutMs) override
		{
			FSentAttempt Attempt;
			Attempt.Headers = this->EffectiveHeaders;
			Attempt.TimeoutMs = TimeoutMs;
			Sent.Add(Attempt);
			return Attempt.Request;
		}
	};

	/** One step an interceptor saw. */
	struct FSeen
	{
		std::string Name;
		bool bRequest = false;
		int32 Attempt = 0;
		bool bWillRetry = false;
		int32 RawCode = 0;
	};

	/** Records its hooks into a shared log; may abort, hold back or rewrite the error of a completion. */
	class FRecordingInterceptor final : public IConnectInterceptor
	{
	public:
		FRecordingInterceptor(std::string InName, TSharedRef<std::vector<FSeen>> InLog)
			: Name(MoveTemp(InName)), Log(MoveTemp(InLog))
		{
		}

		/** When set, OnRequest aborts with this error. */
		TOptional<FZizevaProtoError> AbortWith;
		/** When true, OnRequest keeps its continuation in Held instead of calling it. */
		bool bHold = false;
		FConnectInterceptorContinue Held;
		/** When set, OnResponse of a final outcome rewrites the error code. */
		TOptional<int32> RewriteCode;
		/** Headers set by OnRequest. */
		TMap<FString, FString> SetHeaders;

		virtual void OnRequest(FConnectRequestContext& Context, FConnectInterceptorContinue Continue) override
		{
			Log->push_back({Name, true, Context.Attempt, false, 0});
			for (const TPair<FString, FString>& Header : SetHeaders)
			{
				Context.Headers->Add(Header.Key, Header.Value);
			}
			if (bHold)
			{
				Held = MoveTemp(Continue);
				return;
			}
			Continue(AbortWith);
		}

		virtual void OnResponse(FConnectResponseContext& Context) override
		{
			Log->push_back({Name, false, Context.Attempt, Context.bWillRetry, Context.Error ? Context.Error->RawCode : 0});
			if (RewriteCode.IsSet() && !Context.bWillRetry && !Context.bOk)
			{
				Context.Error->RawCode = RewriteCode.GetValue();
			}
		}

	private:
		std::string Name;
		TSharedRef<std::vector<FSeen>> Log;
	};

	inline FZizevaProtoError MakeError(EZizevaProtoErrorDomain Domain, int32 RawCode, const TCHAR* Message)
	{
		FZizevaProtoError Error;
		Error.Domain = Domain;
		Error.RawCode = RawCode;
		Error.Message = Message;
		return Error;
	}
}
