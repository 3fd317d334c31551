// Helpers of the suites that run against the dev service (Tests/Peers/dev-service.mjs): its control routes
// over plain HTTP, a project made through the API holder, and a frame capture of one small picture.
#pragma once

#include "CoreMinimal.h"
#include "Connect/ZizevaConnectPendingRequests.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HttpModule.h"
#include "Interfaces/IHttpRequest.h"
#include "Interfaces/IHttpResponse.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "ZizevaApi.h"
#include "ZizevaSyncService.h"
#include "ZizevaTestPump.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Projects.h"

#include "ZizevaTestLoopback.h"

#include <gtest/gtest.h>

#include <string>

namespace ZizevaDevServiceTest
{
	/**
	 * Steps the plugin's clock until Condition holds or MaxSeconds of it pass; after each step the clock stands still until
	 * every request on its way is answered, in real time with the work's own bound, so that MaxSeconds counts the plugin's
	 * time and not the service's, however busy the machine.
	 */
	inline bool StepUntilAnswered(TFunctionRef<bool()> Condition, double MaxSeconds, double StepSeconds)
	{
		return ZizevaTest::StepVirtualUntil([Condition]()
			{
				return ZizevaTest::PumpUntil([]() { return FConnectPendingRequests::NumPendingRequests() == 0; }, 20.0) && Condition();
			}, MaxSeconds, StepSeconds);
	}

	/** StepUntilAnswered for Seconds of the plugin's time, whatever happens. */
	inline void StepAnswered(double Seconds, double StepSeconds)
	{
		StepUntilAnswered([]() { return false; }, Seconds, StepSeconds);
	}

	/** A PNG header the sync service reads as a 64 x 36 picture: what a test frame capture delivers. */
	inline TArray<uint8> PngHeader()
	{
		return {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 64, 0, 0, 0, 36, 8, 2, 0, 0, 0, 0, 0, 0, 0};
	}

	/** A frame capture for the sync service that delivers that picture as the beauty of every frame, with a
	 *  content hash per frame ("content-<frame>"). */
	inline FZizevaSyncService::FFrameCaptureFunction PngHeaderCapture()
	{
		return [](int64 Frame, int64, TFunction<void(bool, FZizevaCaptureOutput)> Done)
		{
			FZizevaCaptureOutput Output;
			Output.Passes.Add(TEXT("beauty"), PngHeader());
			Output.ContentHash = FString::Printf(TEXT("content-%lld"), static_cast<long long>(Frame));
			Done(true, MoveTemp(Output));
		};
	}

	struct FDevAnswer
	{
		/** The HTTP status; 0 when no answer came. */
		int32 Status = 0;
		FString Body;
	};

	/** A request to one of the dev service's routes (a JSON body when Body is not empty), waited for up to
	 *  WaitSeconds. A request that outlives its wait fails the test and is cancelled, its completion unbound
	 *  first: a late answer must not write into this call's finished frame. */
	inline FDevAnswer Dev(const FString& BaseUrl, const FString& Verb, const FString& Path, const FString& Body = FString(), double WaitSeconds = 10.0)
	{
		TSharedRef<IHttpRequest, ESPMode::ThreadSafe> Request = FHttpModule::Get().CreateRequest();
		Request->SetURL(BaseUrl + Path);
		Request->SetVerb(Verb);
		if (!Body.IsEmpty())
		{
			Request->SetHeader(TEXT("Content-Type"), TEXT("application/json"));
			Request->SetContentAsString(Body);
		}
		TOptional<FDevAnswer> Answer;
		Request->OnProcessRequestComplete().BindLambda([&Answer](FHttpRequestPtr, FHttpResponsePtr Response, bool bOk)
		{
			FDevAnswer Result;
			if (bOk && Response.IsValid())
			{
				Result.Status = Response->GetResponseCode();
				Result.Body = Response->GetContentAsString();
			}
			Answer = Result;
		});
		Request->ProcessRequest();
		const bool bAnswered = ZizevaTest::PumpUntil([&Answer]() { return Answer.IsSet(); }, WaitSeconds);
		EXPECT_TRUE(bAnswered) << "no answer from " << TCHAR_TO_UTF8(*(Verb + TEXT(" ") + Path)) << " within " << WaitSeconds << " s";
		if (!bAnswered)
		{
			Request->OnProcessRequestComplete().Unbind();
			Request->CancelRequest();
		}
		return Answer.Get(FDevAnswer());
	}

	/** The JSON object of a text; an empty object when it is none. */
	inline TSharedRef<FJsonObject> ParseObject(const FString& Text)
	{
		TSharedPtr<FJsonObject> Object;
		FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Text), Object);
		return Object.IsValid() ? Object.ToSharedRef() : MakeShared<FJsonObject>();
	}

	/** The body of a GET to one of the dev service's routes on a socket of its own, for a test that reads the service
	 *  after the engine's exit, when the HTTP module is gone; empty when no answer came. */
	inline FString DevAfterExit(int32 Port, const char* Path)
	{
		const std::string Response = ZizevaTest::LoopbackGet(Port, Path);
		const size_t BodyAt = Response.find("\r\n\r\n");
		return BodyAt == std::string::npos ? FString() : FString(UTF8_TO_TCHAR(Response.substr(BodyAt + 4).c_str()));
	}

	/** The methods of the dev service's call list (the body of /__dev/calls), in order, each without its service
	 *  ("SyncMarkers"). */
	inline TArray<FString> MethodsOfCalls(const FString& CallsBody)
	{
		TArray<TSharedPtr<FJsonValue>> Calls;
		FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(CallsBody), Calls);
		TArray<FString> Methods;
		for (const TSharedPtr<FJsonValue>& Call : Calls)
		{
			FString Method = Call->AsObject()->GetStringField(TEXT("method"));
			Method.Split(TEXT("/"), nullptr, &Method);
			Methods.Add(Method);
		}
		return Methods;
	}

	/** The methods the dev service was called with, in order, each without its service ("SyncMarkers"). */
	inline TArray<FString> CalledMethods(const FString& BaseUrl)
	{
		return MethodsOfCalls(Dev(BaseUrl, TEXT("GET"), TEXT("/__dev/calls")).Body);
	}

	/** How many calls of the method (without its service) the dev service received. */
	inline int32 CountCalls(const FString& BaseUrl, const TCHAR* Method)
	{
		return CalledMethods(BaseUrl).FilterByPredicate([Method](const FString& Each) { return Each == Method; }).Num();
	}

	/** A new project of that name through the API holder's projects client; its id, empty when the call failed. */
	inline FString CreateProject(FZizevaApi& Api, const TCHAR* Name)
	{
		FZizevaProjectsV1CreateProjectRequest Request;
		Request.Name = Name;
		TOptional<FString> Id;
		auto Call = Api.Projects()->CreateProject(Request);
		Call->Timeout = FTimespan::FromSeconds(10);
		Call->OnComplete.AddLambda([&Id](TProtoResult<FZizevaProjectsV1CreateProjectResponse> Result)
		{
			Id = Result.bOk ? Result.Value().Project.Id : FString();
		});
		Call->Start();
		const bool bAnswered = ZizevaTest::PumpUntil([&Id]() { return Id.IsSet(); });
		EXPECT_TRUE(bAnswered) << "CreateProject did not complete";
		if (!bAnswered)
		{
			// As in Dev: the late result must not reach this call's finished frame.
			Call->OnComplete.Clear();
			Call->Cancel();
		}
		return Id.Get(FString());
	}

	/**
	 * A new project of that name, linked through Sync to a new sequence "/Game/Cine/Main.Main" at 24 fps; the
	 * project's id, empty when the project could not be made or linked.
	 */
	inline FString LinkNewProject(FZizevaApi& Api, FZizevaSyncService& Sync, const TCHAR* Name)
	{
		const FString ProjectId = CreateProject(Api, Name);
		if (ProjectId.IsEmpty())
		{
			return FString();
		}
		TOptional<bool> Linked;
		Sync.LinkProject(ProjectId, TEXT("/Game/Cine/Main.Main"), FGuid::NewGuid().ToString(EGuidFormats::DigitsWithHyphens), TEXT("24/1"), FString(),
			[&Linked](bool bOk, FString) { Linked = bOk; });
		EXPECT_TRUE(ZizevaTest::PumpUntil([&Linked]() { return Linked.IsSet(); })) << "the link did not complete";
		return Linked.Get(false) ? ProjectId : FString();
	}
}
