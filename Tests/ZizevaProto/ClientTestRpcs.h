// Every RPC of the generated service clients as a type-erased row, so that the clients' suites can walk all
// 189 of them. The list itself (AllRpcs) is written by ZizevaProtoGen --client-test-list into the build tree;
// each row reaches its client's two methods by member pointer.
#pragma once

#include "CoreMinimal.h"
#include "Connect/ZizevaConnectCall.h"
#include "Connect/ZizevaConnectServiceClient.h"

namespace ZizevaClientTest
{
	/** What a call delivered to OnComplete; filled by the first completion, counted by every one. */
	struct FOutcome
	{
		int32 Completions = 0;
		bool bOk = false;
		FZizevaProtoError Error;
		FZizevaConnectMetadata Headers;
		/** The response as JSON, when bOk. */
		FString ResponseJson;
	};

	/** One call made through a row, whatever its message types. */
	struct FCallView
	{
		/** The call's untyped part: path, flags, retry policy, headers, ... */
		TSharedPtr<FConnectCallCore> Call;
		/** Starts the call (for a call made by the request-only method). */
		TFunction<void()> Start;
		/** ProtoFullName of the call's request and response structs. */
		FString RequestType;
		FString ResponseType;
		/** The request the call holds, in protobuf binary. */
		TArray<uint8> RequestBytes;
	};

	/** How a row makes its call. */
	struct FCallSetup
	{
		/** Default headers of the client the call is made on. */
		TMap<FString, FString> ClientHeaders;
		/** The request as protobuf JSON; empty for a default request. */
		FString RequestJson;
		/** Set on the client before the call is made. */
		TOptional<FConnectRetryPolicy> ClientRetryPolicy;
	};

	/** One RPC: its method name, its client's service name and the two methods that make its calls. */
	struct FRpc
	{
		const char* Method = nullptr;
		const char* ClientClass = nullptr;
		FName (*StaticServiceName)() = nullptr;
		/** GetServiceName of a client instance. */
		TFunction<FName(const TSharedRef<FConnectTransport>&)> InstanceServiceName;
		/** A new client on Transport, configured by Setup, makes the call with the request-only method and is
		 *  destroyed; the call is not started. Outcome receives what OnComplete delivers. */
		TFunction<FCallView(const TSharedRef<FConnectTransport>&, const FCallSetup&, const TSharedRef<FOutcome>&)> Make;
		/** The same with the method that takes a completion function, which starts the call. */
		TFunction<FCallView(const TSharedRef<FConnectTransport>&, const FCallSetup&, const TSharedRef<FOutcome>&)> MakeStarted;
	};

	template <typename ResponseType>
	void Record(FOutcome& Outcome, const TProtoResult<ResponseType>& Result)
	{
		if (Outcome.Completions++ > 0)
		{
			return;
		}
		Outcome.bOk = Result.bOk;
		Outcome.Headers = Result.Headers;
		if (Result.bOk)
		{
			Outcome.ResponseJson = Result.Value().ToJson();
		}
		else
		{
			Outcome.Error = Result.Error();
		}
	}

	template <typename ClientType, typename RequestType, typename ResponseType>
	FRpc MakeRpc(const char* Method, const char* ClientClass,
		TSharedRef<FConnectCall<RequestType, ResponseType>> (ClientType::*Unstarted)(RequestType),
		TSharedRef<FConnectCall<RequestType, ResponseType>> (ClientType::*Started)(RequestType, TFunction<void(const TProtoResult<ResponseType>&)>))
	{
		using FCallType = FConnectCall<RequestType, ResponseType>;

		auto MakeClient = [](const TSharedRef<FConnectTransport>& Transport, const FCallSetup& Setup)
		{
			ClientType Client(Transport);
			Client.AddDefaultHeaders(Setup.ClientHeaders);
			Client.SetDefaultRetryPolicy(Setup.ClientRetryPolicy);
			return Client;
		};
		auto MakeRequest = [](const FCallSetup& Setup)
		{
			RequestType Request;
			if (!Setup.RequestJson.IsEmpty() && !RequestType::FromJson(Setup.RequestJson, Request))
			{
				checkf(false, TEXT("request JSON does not decode: %s"), *Setup.RequestJson);
			}
			return Request;
		};
		auto ViewOf = [](const TSharedRef<FCallType>& Call)
		{
			FCallView View;
			View.Call = Call;
			View.Start = [Call]() { Call->Start(); };
			View.RequestType = RequestType::ProtoFullName();
			View.ResponseType = ResponseType::ProtoFullName();
			Call->Request.ToProtoBytes(View.RequestBytes);
			return View;
		};

		FRpc Row;
		Row.Method = Method;
		Row.ClientClass = ClientClass;
		Row.StaticServiceName = &ClientType::StaticServiceName;
		Row.InstanceServiceName = [](const TSharedRef<FConnectTransport>& Transport)
		{
			const ClientType Client(Transport);
			const IConnectServiceClient& Interface = Client;
			return Interface.GetServiceName();
		};
		Row.Make = [=](const TSharedRef<FConnectTransport>& Transport, const FCallSetup& Setup, const TSharedRef<FOutcome>& Outcome)
		{
			ClientType Client = MakeClient(Transport, Setup);
			TSharedRef<FCallType> Call = (Client.*Unstarted)(MakeRequest(Setup));
			Call->OnComplete.AddLambda([Outcome](TProtoResult<ResponseType> Result) { Record(*Outcome, Result); });
			return ViewOf(Call);
		};
		Row.MakeStarted = [=](const TSharedRef<FConnectTransport>& Transport, const FCallSetup& Setup, const TSharedRef<FOutcome>& Outcome)
		{
			ClientType Client = MakeClient(Transport, Setup);
			TSharedRef<FCallType> Call = (Client.*Started)(MakeRequest(Setup), [Outcome](const TProtoResult<ResponseType>& Result) { Record(*Outcome, Result); });
			return ViewOf(Call);
		};
		return Row;
	}

	/** Every RPC of every generated client, services in registration order, methods in schema order. */
	TArrayView<const FRpc> AllRpcs();
}
