// The editor's fault search's line to the dev service: its control routes, its clock and calls made as another editor,
// over sockets of their own (outside the engine's HTTP module, so that none of them is the editor's, and so that they
// still go while the engine exits and after it), and the service's record read back.
#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace ZizevaEditorFaultSearch
{
	/** One answer of the dev service; Status 0 when no answer came. */
	struct FServiceAnswer
	{
		int32 Status = 0;
		FString Body;
	};

	/** A call that goes on a thread of its own (one the service may hold for as long as its clock says). */
	class FServiceCallInFlight
	{
	public:
		bool IsDone() const { return bDone->load(); }
		/** The answer; valid once IsDone. */
		const FServiceAnswer& GetAnswer() const { return *Answer; }

	private:
		friend class FEditorFaultService;
		std::shared_ptr<std::atomic<bool>> bDone = std::make_shared<std::atomic<bool>>(false);
		std::shared_ptr<FServiceAnswer> Answer = std::make_shared<FServiceAnswer>();
	};

	/** What the service said of its clock and its work (POST /__dev/clock). */
	struct FServiceClock
	{
		bool bAnswered = false;
		int64 NowMs = 0;
		int32 Working = 0;
		int32 Arrived = 0;
	};

	class FEditorFaultService
	{
	public:
		explicit FEditorFaultService(int32 InPort)
			: Port(InPort)
		{
		}
		~FEditorFaultService();

		FEditorFaultService(const FEditorFaultService&) = delete;
		FEditorFaultService& operator=(const FEditorFaultService&) = delete;

		/** A request to the service, waited for up to WaitSeconds of real time. */
		FServiceAnswer Request(const FString& Verb, const FString& Path, const FString& Body = FString(), const FString& Bearer = FString(), double WaitSeconds = 10.0) const;
		FServiceAnswer Post(const FString& Path, const FString& Body) const { return Request(TEXT("POST"), Path, Body); }
		/** The JSON object of a GET; an empty object when there is none. */
		TSharedRef<FJsonObject> GetObject(const FString& Path) const;

		/** Moves the service's clock to NowMs (or only asks, when NowMs is 0). */
		FServiceClock Clock(int64 NowMs) const;
		/** Sets the service's clock apart from its callers' by OffsetMs. */
		bool SetClockOffset(int64 OffsetMs) const;

		/** A Connect call in JSON (Method in full), made on a thread of its own; kept until the service is gone. */
		TSharedRef<FServiceCallInFlight> CallAsync(const FString& Method, const FString& Json, const FString& Bearer);

		/** Waits for the calls made with CallAsync (the service must answer them: its clock must have moved on). */
		void JoinCalls();

	private:
		int32 Port = 0;
		std::vector<std::thread> Threads;
	};

	/** The JSON array of a text; empty when it is none. */
	TArray<TSharedPtr<FJsonValue>> ParseArray(const FString& Text);
}
