#include "HttpManager.h"

#include "CurlHttp.h"
#include "HAL/PlatformTime.h"
#include "HttpModule.h"
#include "Misc/ConfigCacheIni.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInHttp.h"

#include <curl/curl.h>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
	/** The steady clock in milliseconds. */
	int64 NowMs()
	{
		return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
	}

	/** Milliseconds of a timeout in seconds; 0 (none) for a timeout that is not positive. */
	int64 ToTimeoutMs(float Seconds)
	{
		return Seconds > 0.0f ? FMath::Max<int64>(1, (int64)std::llround((double)Seconds * 1000.0)) : 0;
	}

	/** FStandInHttp::SetTransferTimersOnTestClock. */
	std::atomic<bool> GTransferTimersOnTestClock{false};

	/** The clock of the transfers' own timers (the activity timeout, the whole request's time) in milliseconds: the steady
	 *  clock, or the platform clock that a test may step (FPlatformTime::Seconds) when it asked for that. */
	int64 TransferNowMs()
	{
		return GTransferTimersOnTestClock.load() ? (int64)std::llround(FPlatformTime::Seconds() * 1000.0) : NowMs();
	}

	/** When Ms milliseconds from now have passed on the transfers' clock: the clock cuts its millisecond short, so one
	 *  more keeps the deadline from coming early. */
	int64 DeadlineAfter(int64 Ms)
	{
		return TransferNowMs() + Ms + 1;
	}

	/** One transfer on the worker: the round it serves, its easy handle, what has arrived so far and its own timers. */
	struct FTransfer
	{
		TSharedPtr<FCurlHttpRequest> Request;
		std::shared_ptr<FCurlRound> Round;
		FCurlRequestSnapshot Snapshot;
		CURL* Easy = nullptr;
		curl_slist* HeaderList = nullptr;
		std::string UrlUtf8;
		std::string VerbUtf8;
		TArray<TPair<FString, FString>> ResponseHeaders;
		TArray<uint8> ResponseBody;
		char ErrorBuffer[CURL_ERROR_SIZE] = {};
		/** The activity timeout (0: none), and when it runs out (steady clock, ms): -1 until the connection is made,
		 *  pushed on by everything sent or received after that. */
		int64 ActivityTimeoutMs = 0;
		int64 ActivityDeadline = -1;
		/** When the whole request's time runs out, or -1. */
		int64 TotalDeadline = -1;
		/** How much of the request's body libcurl has read. */
		int32 BodyRead = 0;
		/** The answer began: its status line came. From then on a request that fails (or is cancelled) still gets the
		 *  response, as far as it came. */
		bool bAnswerBegun = false;
		/** The status of the answer whose header lines are coming in, read from its status line; 0 before one came. */
		int32 HeaderBlockCode = 0;

		/** Something was sent or received: the activity timer, once it runs, starts again. */
		void NoteActivity()
		{
			if (ActivityDeadline >= 0)
			{
				ActivityDeadline = DeadlineAfter(ActivityTimeoutMs);
			}
		}

		/** The earlier of the two deadlines, or -1. */
		int64 Deadline() const
		{
			return ActivityDeadline < 0 ? TotalDeadline : TotalDeadline < 0 ? ActivityDeadline : FMath::Min(ActivityDeadline, TotalDeadline);
		}
	};

	size_t OnBody(char* Data, size_t Size, size_t Count, void* User)
	{
		FTransfer* Transfer = static_cast<FTransfer*>(User);
		const size_t Bytes = Size * Count;
		if (Transfer->Round->bAbort.load())
		{
			return 0;
		}
		Transfer->NoteActivity();
		Transfer->ResponseBody.Append((const uint8*)Data, (int32)Bytes);
		Transfer->Request->AddBytesReceived(Bytes);
		return Bytes;
	}

	/**
	 * The request's body, handed to libcurl as it sends it, as the engine's curl request hands it over, and counted as
	 * sent as libcurl takes it. There is no seek function, as the engine sets none by default: libcurl cannot send the
	 * body again, so a request with a body whose kept-alive connection closed before any answer fails rather than going
	 * again by itself on a fresh connection, while the server may have carried the first out: CURLE_SEND_FAIL_REWIND
	 * once that connection is made, CURLE_COULDNT_CONNECT when it is refused. One without a body goes again.
	 */
	size_t OnReadBody(char* Buffer, size_t Size, size_t Count, void* User)
	{
		FTransfer* Transfer = static_cast<FTransfer*>(User);
		if (Transfer->Round->bAbort.load())
		{
			return CURL_READFUNC_ABORT;
		}
		const TArray<uint8>& Content = Transfer->Snapshot.Content;
		const size_t Bytes = std::min(Size * Count, (size_t)(Content.Num() - Transfer->BodyRead));
		if (Bytes > 0)
		{
			std::memcpy(Buffer, Content.GetData() + Transfer->BodyRead, Bytes);
			Transfer->BodyRead += (int32)Bytes;
			Transfer->Request->AddBytesSent(Bytes);
		}
		return Bytes;
	}

	/** The connection is made (or an open one is taken again) and the request is about to go out: the activity
	 *  timer starts. */
	int OnConnected(void* User, char* ConnectedIp, char* LocalIp, int ConnectedPort, int LocalPort)
	{
		FTransfer* Transfer = static_cast<FTransfer*>(User);
		if (Transfer->ActivityTimeoutMs > 0)
		{
			Transfer->ActivityDeadline = DeadlineAfter(Transfer->ActivityTimeoutMs);
		}
		return CURL_PREREQFUNC_OK;
	}

	/** libcurl's account of the exchange: all it reports (text, headers and data either way) counts as activity. */
	int OnDebug(CURL* Easy, curl_infotype Type, char* Data, size_t Size, void* User)
	{
		static_cast<FTransfer*>(User)->NoteActivity();
		return 0;
	}

	size_t OnHeaderLine(char* Data, size_t Size, size_t Count, void* User)
	{
		FTransfer* Transfer = static_cast<FTransfer*>(User);
		const size_t Bytes = Size * Count;
		Transfer->NoteActivity();
		std::string Line(Data, Bytes);
		while (!Line.empty() && (Line.back() == '\n' || Line.back() == '\r'))
		{
			Line.pop_back();
		}
		if (Line.rfind("HTTP/", 0) == 0)
		{
			// A new status line starts a new header block (after an interim 1xx answer or a redirect, for instance).
			Transfer->bAnswerBegun = true;
			Transfer->ResponseHeaders.Reset();
			const size_t Space = Line.find(' ');
			Transfer->HeaderBlockCode = Space == std::string::npos ? 0 : std::atoi(Line.c_str() + Space + 1);
			return Bytes;
		}
		if (Transfer->HeaderBlockCode >= 300 && Transfer->HeaderBlockCode < 400)
		{
			// The engine's request keeps no header of a redirect's answer: a request that ends on one (a redirect libcurl
			// could not follow) has its code and no headers.
			return Bytes;
		}
		const size_t Colon = Line.find(':');
		if (Line.empty() || Colon == std::string::npos || Colon == 0)
		{
			return Bytes;
		}
		FString Name = FString(UTF8_TO_TCHAR(Line.substr(0, Colon).c_str())).TrimStartAndEnd();
		FString Value = FString(UTF8_TO_TCHAR(Line.substr(Colon + 1).c_str())).TrimStartAndEnd();
		if (!Name.IsEmpty())
		{
			Transfer->ResponseHeaders.Emplace(MoveTemp(Name), MoveTemp(Value));
		}
		return Bytes;
	}

	/** libcurl's readiness flags for what epoll reported on a socket. */
	int SelectFlagsOf(uint32 Events)
	{
		return ((Events & EPOLLIN) ? CURL_CSELECT_IN : 0) | ((Events & EPOLLOUT) ? CURL_CSELECT_OUT : 0)
			| ((Events & (EPOLLERR | EPOLLHUP)) ? CURL_CSELECT_ERR : 0);
	}

	/** How long a flush waits before it cancels what is pending, and until it gives up on the cancelled requests,
	 *  both counted from its start; negative: no limit. */
	struct FFlushLimits
	{
		double SoftSeconds;
		double HardSeconds;
	};

	/** The shut-down flush's limits unless the configuration sets others. */
	constexpr FFlushLimits DefaultShutdownLimits{2.0, 4.0};

	/** What a hard limit of 0 becomes: the cancelled requests still get a moment to go away. */
	constexpr double ZeroHardLimitSeconds = 0.05;

	/**
	 * The shut-down flush's limits from the [HTTP] section of the engine configuration. A hard limit of 0 becomes
	 * ZeroHardLimitSeconds, with a soft limit of 0 (what is pending is cancelled at once). Otherwise a soft limit
	 * that is not below the hard one (or none while there is a hard one) would leave the cancelled requests no time:
	 * it becomes half the hard limit.
	 */
	FFlushLimits ReadShutdownLimits()
	{
		FFlushLimits Limits = DefaultShutdownLimits;
		if (GConfig)
		{
			GConfig->GetDouble(TEXT("HTTP"), TEXT("FlushSoftTimeLimitShutdown"), Limits.SoftSeconds, GEngineIni);
			GConfig->GetDouble(TEXT("HTTP"), TEXT("FlushHardTimeLimitShutdown"), Limits.HardSeconds, GEngineIni);
		}
		if (Limits.HardSeconds == 0.0)
		{
			return FFlushLimits{0.0, ZeroHardLimitSeconds};
		}
		if (Limits.HardSeconds >= 0.0 && (Limits.SoftSeconds < 0.0 || Limits.SoftSeconds >= Limits.HardSeconds))
		{
			UE_LOG(LogTemp, Warning, TEXT("HTTP flush: the soft time limit for Shutdown (%.3f s) is not below the hard one (%.3f s); using %.3f s"),
				Limits.SoftSeconds, Limits.HardSeconds, Limits.HardSeconds / 2.0);
			Limits.SoftSeconds = Limits.HardSeconds / 2.0;
		}
		return Limits;
	}

	/**
	 * The engine's reading of how libcurl ended a request: a connection that could not be made (refused, its host name or
	 * its proxy's not found, not made within the connection's time, libcurl's only timeout here, or its TLS handshake
	 * failed) is a connection error; every other end, a connection lost after the request went among them, is Other. A
	 * cancel is the manager's to say (FImpl::Fail), and so are the request's own timers.
	 */
	EHttpFailureReason ReasonOf(CURLcode Code)
	{
		switch (Code)
		{
		case CURLE_OPERATION_TIMEDOUT:
		case CURLE_COULDNT_RESOLVE_PROXY:
		case CURLE_COULDNT_RESOLVE_HOST:
		case CURLE_COULDNT_CONNECT:
		case CURLE_SSL_CONNECT_ERROR:
			return EHttpFailureReason::ConnectionError;
		default:
			return EHttpFailureReason::Other;
		}
	}
}

struct FHttpManager::FImpl
{
	/** The shut-down flush's limits, read when the manager was made. */
	FFlushLimits ShutdownLimits = DefaultShutdownLimits;
	/** Guards the multi handle, the easy handles, the transfers and the timer: libcurl is driven by whichever
	 *  thread holds it (the caller starting a transfer, the worker otherwise). */
	std::mutex Mutex;
	CURLM* Multi = nullptr;
	/** The sockets libcurl waits on, and the worker's wake-up event. */
	int Epoll = -1;
	/** The game thread's wait set: it holds libcurl's sockets too, so that a waiting game thread takes in
	 *  an answer itself, without a hop through the worker. */
	int GameWaitSet = -1;
	int WakeEvent = -1;
	std::thread Worker;
	bool bStop = false;
	/** While a flush runs: new transfers are not started. */
	bool bFlushing = false;
	std::shared_ptr<FCurlCompletions> Completions = std::make_shared<FCurlCompletions>();
	std::vector<FTransfer*> Active;
	/** When libcurl wants its timer run (steady clock, ms), or -1. */
	int64 TimerDeadline = -1;
	/** The deadline the worker sleeps towards while it waits (-1: none), or -2 while it is awake. */
	int64 WorkerDeadline = -2;

	void Run();
	void Start(FTransfer* Transfer);
	/** Runs libcurl's due timers (or the new transfers' first steps) and finishes the transfers that ended. */
	void Drive(curl_socket_t Socket, int Events);
	/** Serves a ready socket on the game thread while it waits for queued work. */
	void Serve(curl_socket_t Socket, uint32 Events);
	/** Runs libcurl's timer if it is due, then wakes the worker if the timer is now due before the deadline it
	 *  sleeps towards; unlocks Guard. */
	void WakeForTimer(std::unique_lock<std::mutex>& Guard);
	void Finish(FTransfer* Transfer, CURLcode Result);
	/**
	 * Completes a transfer that did not get its whole answer (as cancelled when its round was cancelled) and releases
	 * it: with the response it had begun, if any, as the engine's curl request hands a failed request the response it
	 * made as the answer's headers came. bEndedByCurl: libcurl ended it (a connection lost, a redirect it could not
	 * follow), rather than a cancel or one of the request's own timers.
	 */
	void Fail(FTransfer* Transfer, EHttpFailureReason Reason, bool bEndedByCurl = false);
	/**
	 * The response a transfer had begun, as far as it came: the header lines and the body received so far, and the
	 * status when libcurl ended the transfer (bEndedByCurl); null when no answer began (refused, not resolved, nothing
	 * came). The engine's curl request sets a response's code only as libcurl reports the transfer done, so a request
	 * ended by a cancel or by its own timers has code 0. Moves what came out of the transfer unless bCopy. Mutex is held.
	 */
	FHttpResponsePtr BegunResponse(FTransfer& Transfer, EHttpFailureReason Reason, bool bCopy, bool bEndedByCurl);
	void Release(FTransfer* Transfer);
	/**
	 * Ends the transfers whose own timers ran out: the activity timer as a connection error, as the engine's request
	 * ends one it stops, and the whole request's time as timed out.
	 */
	void ExpireTransfers();
	/**
	 * The requests of the HTTP-thread policy whose answer's body brought bytes since their last report; Mutex is held.
	 * Their reports run on the calling thread once it has let go of it. As the engine's curl request checks such a
	 * request's progress only from its response-body callback (and once as it finishes), a request waiting for its answer
	 * reports nothing, whatever of its body went.
	 */
	std::vector<TSharedPtr<FCurlHttpRequest>> HttpThreadProgressDue() const;
	/** The earliest of libcurl's timer and the transfers' own deadlines (steady clock, ms), or -1. */
	int64 NextDeadline() const;
	void Wake();

	/**
	 * Keeps a socket in both wait sets with the readiness libcurl waits for (SocketData: what it is registered
	 * with, 0 when it is in neither). Exclusive entries cannot be modified, so a change removes and adds again;
	 * the game thread's set comes first, so that a ready socket wakes the game thread while it waits.
	 */
	static int OnSocket(CURL* Easy, curl_socket_t Socket, int What, void* User, void* SocketData)
	{
		FImpl* Self = static_cast<FImpl*>(User);
		const uint32 Registered = (uint32)(uintptr_t)SocketData;
		const uint32 Wanted = What == CURL_POLL_REMOVE ? 0u : ((What & CURL_POLL_IN) ? (uint32)EPOLLIN : 0u) | ((What & CURL_POLL_OUT) ? (uint32)EPOLLOUT : 0u);
		if (Wanted == Registered)
		{
			return 0;
		}
		if (Registered != 0)
		{
			epoll_ctl(Self->GameWaitSet, EPOLL_CTL_DEL, Socket, nullptr);
			epoll_ctl(Self->Epoll, EPOLL_CTL_DEL, Socket, nullptr);
		}
		if (Wanted != 0)
		{
			epoll_event Event{};
			Event.events = Wanted | EPOLLEXCLUSIVE;
			Event.data.u64 = (uint64)Socket;
			if (epoll_ctl(Self->GameWaitSet, EPOLL_CTL_ADD, Socket, &Event) != 0)
			{
				// A kernel without exclusive entries: both threads wake, and whichever takes the lock first serves.
				Event.events = Wanted;
				epoll_ctl(Self->GameWaitSet, EPOLL_CTL_ADD, Socket, &Event);
			}
			epoll_ctl(Self->Epoll, EPOLL_CTL_ADD, Socket, &Event);
		}
		curl_multi_assign(Self->Multi, Socket, (void*)(uintptr_t)Wanted);
		return 0;
	}

	static int OnTimer(CURLM* InMulti, long TimeoutMs, void* User)
	{
		FImpl* Self = static_cast<FImpl*>(User);
		Self->TimerDeadline = TimeoutMs < 0 ? -1 : NowMs() + TimeoutMs;
		return 0;
	}
};

FHttpManager::FHttpManager()
	: Impl(new FImpl)
{
	Impl->ShutdownLimits = ReadShutdownLimits();
	curl_global_init(CURL_GLOBAL_DEFAULT);
	Impl->Multi = curl_multi_init();
	Impl->Epoll = epoll_create1(EPOLL_CLOEXEC);
	Impl->WakeEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	Impl->GameWaitSet = FStandInGameThread::GetWaitSet();
	checkf(Impl->Epoll >= 0 && Impl->WakeEvent >= 0, TEXT("The HTTP worker cannot make its event sources"));
	epoll_event Event{};
	Event.events = EPOLLIN;
	Event.data.u64 = (uint64)Impl->WakeEvent;
	epoll_ctl(Impl->Epoll, EPOLL_CTL_ADD, Impl->WakeEvent, &Event);
	curl_multi_setopt(Impl->Multi, CURLMOPT_SOCKETFUNCTION, &FImpl::OnSocket);
	curl_multi_setopt(Impl->Multi, CURLMOPT_SOCKETDATA, Impl);
	curl_multi_setopt(Impl->Multi, CURLMOPT_TIMERFUNCTION, &FImpl::OnTimer);
	curl_multi_setopt(Impl->Multi, CURLMOPT_TIMERDATA, Impl);
	Impl->Completions->SetWorker([Impl = Impl]() { Impl->Wake(); });
	Impl->Worker = std::thread([Impl = Impl]() { Impl->Run(); });
	FStandInGameThread::SetSocketServer([Impl = Impl](int32 Socket, uint32 Events) { Impl->Serve(Socket, Events); });
}

FHttpManager::~FHttpManager()
{
	// The ticker object's registration goes with the base, after this; no tick runs in between on this thread.
	Shutdown();
	curl_multi_cleanup(Impl->Multi);
	close(Impl->Epoll);
	close(Impl->WakeEvent);
	delete Impl;
}

void FHttpManager::AddTransfer(TSharedRef<FCurlHttpRequest> Request, std::shared_ptr<FCurlRound> Round, FCurlRequestSnapshot Snapshot)
{
	FTransfer* Transfer = new FTransfer;
	Transfer->Request = Request;
	Transfer->Round = MoveTemp(Round);
	Transfer->Snapshot = MoveTemp(Snapshot);
	std::unique_lock<std::mutex> Guard(Impl->Mutex);
	if (Impl->bStop || Impl->bFlushing)
	{
		Guard.unlock();
		FCurlHttpRequest::PostCompletion(*Impl->Completions, Request, Transfer->Round, nullptr, EHttpFailureReason::Cancelled);
		delete Transfer;
		return;
	}
	// The caller takes the transfer's first steps itself: on a kept connection the request goes out now,
	// without waiting for the worker to wake. The worker waits for the answer.
	Impl->Start(Transfer);
	Impl->Drive(CURL_SOCKET_TIMEOUT, 0);
	const std::vector<TSharedPtr<FCurlHttpRequest>> Due = Impl->HttpThreadProgressDue();
	Impl->WakeForTimer(Guard);
	for (const TSharedPtr<FCurlHttpRequest>& Reporting : Due)
	{
		Reporting->ReportProgress();
	}
}

void FHttpManager::WakeUp()
{
	Impl->Wake();
}

FHttpResponsePtr FHttpManager::Abort(FCurlRound& Round)
{
	std::lock_guard<std::mutex> Guard(Impl->Mutex);
	Round.bAbort = true;
	for (FTransfer* Transfer : Impl->Active)
	{
		if (Transfer->Round.get() == &Round)
		{
			// The worker drops the transfer later; what came of its answer until now is what the cancel hands on.
			return Impl->BegunResponse(*Transfer, EHttpFailureReason::Cancelled, true, false);
		}
	}
	return nullptr;
}

FCurlCompletions& FHttpManager::GetCompletions()
{
	return *Impl->Completions;
}

void FHttpManager::Flush(EHttpFlushReason FlushReason)
{
	check(IsInGameThread());
	if (FlushReason == EHttpFlushReason::Shutdown)
	{
		bool bAnyBound = false;
		for (const TSharedRef<FCurlHttpRequest>& Request : Impl->Completions->GetPending())
		{
			bAnyBound = bAnyBound || Request->OnProcessRequestComplete().IsBound();
		}
		checkf(!bAnyBound, TEXT("Use Shutdown() instead of Flush(EHttpFlushReason::Shutdown) directly: a pending request's completion is bound, and at shut-down what it reaches may be gone."));
	}
	const FFlushLimits Limits = FlushReason == EHttpFlushReason::Shutdown ? Impl->ShutdownLimits
		: FlushReason == EHttpFlushReason::FullFlush ? FFlushLimits{-1.0, -1.0}
		: FFlushLimits{10.0, 15.0};
	using FClock = std::chrono::steady_clock;
	const FClock::time_point Start = FClock::now();
	const auto After = [Start](double Seconds)
	{
		return Seconds < 0.0 ? FClock::time_point::max() : Start + std::chrono::duration_cast<FClock::duration>(std::chrono::duration<double>(Seconds));
	};
	const FClock::time_point SoftEnd = After(Limits.SoftSeconds);
	const FClock::time_point HardEnd = After(Limits.HardSeconds);
	{
		std::lock_guard<std::mutex> Guard(Impl->Mutex);
		if (Impl->bStop)
		{
			return;
		}
		Impl->bFlushing = true;
	}
	bool bCancelled = false;
	while (FClock::now() < HardEnd)
	{
		// The completions that arrived run here, as the game thread would run them; one may start a request,
		// which completes at once.
		while (FClock::now() < HardEnd && Impl->Completions->RunOne())
		{
		}
		bool bIdle = false;
		bool bCancelNow = false;
		{
			std::lock_guard<std::mutex> Guard(Impl->Mutex);
			bIdle = Impl->Active.empty();
			bCancelNow = !bIdle && !bCancelled && FClock::now() >= SoftEnd;
			if (bCancelNow)
			{
				for (FTransfer* Transfer : Impl->Active)
				{
					Transfer->Round->bAbort = true;
				}
			}
		}
		if (bCancelNow)
		{
			// The worker drops the cancelled transfers; their completions come back as cancelled.
			bCancelled = true;
			Impl->Wake();
		}
		if (bIdle && !Impl->Completions->RunOne())
		{
			break;
		}
		const FClock::time_point Next = FClock::now() + std::chrono::milliseconds(10);
		Impl->Completions->WaitUntil(std::min({Next, bCancelled ? HardEnd : SoftEnd, HardEnd}));
	}
	std::lock_guard<std::mutex> Guard(Impl->Mutex);
	Impl->bFlushing = false;
}

void FHttpManager::Shutdown()
{
	{
		std::lock_guard<std::mutex> Guard(Impl->Mutex);
		if (Impl->bStop)
		{
			return;
		}
	}
	// What a pending request's completion or progress would reach may be gone by now: both are unbound before the flush,
	// so that the flush and what follows run none.
	for (const TSharedRef<FCurlHttpRequest>& Request : Impl->Completions->GetPending())
	{
		Request->OnProcessRequestComplete().Unbind();
		Request->OnRequestProgress64().Unbind();
	}
	Flush(EHttpFlushReason::Shutdown);

	FStandInGameThread::SetSocketServer({});
	{
		std::lock_guard<std::mutex> Guard(Impl->Mutex);
		Impl->bStop = true;
	}
	Impl->Wake();
	if (Impl->Worker.joinable())
	{
		Impl->Worker.join();
	}
	Impl->Completions->ClearWorker();
}

bool FHttpManager::Tick(float DeltaSeconds)
{
	for (const TSharedRef<FCurlHttpRequest>& Request : Impl->Completions->GetPending())
	{
		if (!Request->CompletesOnHttpThread())
		{
			Request->ReportProgress();
		}
	}
	// The completions queued when the tick begins; one that a completion causes runs at the next tick.
	for (int32 Count = Impl->Completions->NumQueued(); Count > 0 && Impl->Completions->RunOne(); --Count)
	{
	}
	return true;
}

void FStandInHttp::SetTransferTimersOnTestClock(bool bOnTestClock)
{
	GTransferTimersOnTestClock.store(bOnTestClock);
}

void FHttpManager::FImpl::WakeForTimer(std::unique_lock<std::mutex>& Guard)
{
	// A timer that is due already runs here rather than waking the worker for it.
	for (int32 Round = 0; Round < 4 && TimerDeadline >= 0 && NowMs() >= TimerDeadline; ++Round)
	{
		TimerDeadline = -1;
		Drive(CURL_SOCKET_TIMEOUT, 0);
	}
	const int64 Deadline = NextDeadline();
	const int64 Sleeping = WorkerDeadline;
	Guard.unlock();
	// New sockets reach the worker's wait by themselves; an earlier timer needs it awake.
	if (Sleeping != -2 && Deadline >= 0 && (Sleeping < 0 || Deadline < Sleeping))
	{
		Wake();
	}
}

void FHttpManager::FImpl::Serve(curl_socket_t Socket, uint32 Events)
{
	std::unique_lock<std::mutex> Guard(Mutex);
	if (bStop)
	{
		return;
	}
	Drive(Socket, SelectFlagsOf(Events));
	const std::vector<TSharedPtr<FCurlHttpRequest>> Due = HttpThreadProgressDue();
	WakeForTimer(Guard);
	for (const TSharedPtr<FCurlHttpRequest>& Reporting : Due)
	{
		Reporting->ReportProgress();
	}
}

std::vector<TSharedPtr<FCurlHttpRequest>> FHttpManager::FImpl::HttpThreadProgressDue() const
{
	std::vector<TSharedPtr<FCurlHttpRequest>> Due;
	for (const FTransfer* Transfer : Active)
	{
		if (Transfer->Request->CompletesOnHttpThread() && Transfer->Request->HasUnreportedBytesReceived())
		{
			Due.push_back(Transfer->Request);
		}
	}
	return Due;
}

void FHttpManager::FImpl::Wake()
{
	const uint64 One = 1;
	[[maybe_unused]] const ssize_t Written = write(WakeEvent, &One, sizeof(One));
}

void FHttpManager::FImpl::Start(FTransfer* Transfer)
{
	const FCurlRequestSnapshot& Snapshot = Transfer->Snapshot;
	// A handle of its own, as each of the engine's requests has: one that served another transfer can keep state of it
	// (a body libcurl meant to send again on a connection it could not make), which a reset does not clear.
	CURL* Easy = curl_easy_init();
	Transfer->Easy = Easy;
	Transfer->UrlUtf8 = TCHAR_TO_UTF8(*Snapshot.Url);
	Transfer->VerbUtf8 = TCHAR_TO_UTF8(*Snapshot.Verb);
	curl_easy_setopt(Easy, CURLOPT_PRIVATE, Transfer);
	curl_easy_setopt(Easy, CURLOPT_URL, Transfer->UrlUtf8.c_str());
	curl_easy_setopt(Easy, CURLOPT_NOSIGNAL, 1L);
	curl_easy_setopt(Easy, CURLOPT_ERRORBUFFER, Transfer->ErrorBuffer);
	// Redirects are followed, as the engine's request follows them; the body arrives as sent, with no Content-Encoding
	// decoding. The body goes through a read function with no seek function (below), so libcurl cannot send it again: a
	// redirect that keeps the method of a request with a body ends it (CURLE_SEND_FAIL_REWIND), with the redirect's code
	// (a 307 or 308, and a 301 or 302 to a PUT), while one that turns it into a GET (a 301, 302 or 303 to a POST, a 303 to
	// a PUT) sends it on without the body, its Content-Length header kept, and the server waits for a body that never
	// comes.
	curl_easy_setopt(Easy, CURLOPT_FOLLOWLOCATION, 1L);
	curl_easy_setopt(Easy, CURLOPT_PROTOCOLS_STR, "http,https");
	curl_easy_setopt(Easy, CURLOPT_WRITEFUNCTION, &OnBody);
	curl_easy_setopt(Easy, CURLOPT_WRITEDATA, Transfer);
	curl_easy_setopt(Easy, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
	curl_easy_setopt(Easy, CURLOPT_HEADERDATA, Transfer);
	curl_easy_setopt(Easy, CURLOPT_PREREQFUNCTION, &OnConnected);
	curl_easy_setopt(Easy, CURLOPT_PREREQDATA, Transfer);
	// The debug callback sees every byte sent, so that an upload in progress is activity; it runs only when verbose.
	curl_easy_setopt(Easy, CURLOPT_DEBUGFUNCTION, &OnDebug);
	curl_easy_setopt(Easy, CURLOPT_DEBUGDATA, Transfer);
	curl_easy_setopt(Easy, CURLOPT_VERBOSE, 1L);

	// libcurl limits the connection's making; the activity and the whole request's time are timers of the manager,
	// as the engine's request runs its own.
	curl_easy_setopt(Easy, CURLOPT_CONNECTTIMEOUT, (long)Snapshot.ConnectionTimeoutSeconds);
	Transfer->ActivityTimeoutMs = ToTimeoutMs(Snapshot.ActivityTimeout);
	if (const int64 TotalMs = ToTimeoutMs(Snapshot.TotalTimeout))
	{
		Transfer->TotalDeadline = DeadlineAfter(TotalMs);
	}

	if (Snapshot.HttpVersion == TEXT("2TLS"))
	{
		curl_easy_setopt(Easy, CURLOPT_HTTP_VERSION, (long)CURL_HTTP_VERSION_2TLS);
	}
	else if (Snapshot.HttpVersion == TEXT("1.1"))
	{
		curl_easy_setopt(Easy, CURLOPT_HTTP_VERSION, (long)CURL_HTTP_VERSION_1_1);
	}

	const bool bHasBody = Snapshot.Verb != TEXT("GET") && Snapshot.Verb != TEXT("HEAD");
	if (Snapshot.Verb == TEXT("GET"))
	{
		curl_easy_setopt(Easy, CURLOPT_HTTPGET, 1L);
	}
	else if (Snapshot.Verb == TEXT("HEAD"))
	{
		curl_easy_setopt(Easy, CURLOPT_NOBODY, 1L);
	}
	else
	{
		// No POSTFIELDS: libcurl reads the body through the read function, up to the size given. A PUT goes as libcurl's
		// upload of a known size, as the engine sends one; any other verb with a body as a POST under its own name.
		curl_easy_setopt(Easy, CURLOPT_READFUNCTION, &OnReadBody);
		curl_easy_setopt(Easy, CURLOPT_READDATA, Transfer);
		if (Snapshot.Verb == TEXT("PUT"))
		{
			curl_easy_setopt(Easy, CURLOPT_UPLOAD, 1L);
			curl_easy_setopt(Easy, CURLOPT_INFILESIZE_LARGE, (curl_off_t)Transfer->Snapshot.Content.Num());
		}
		else
		{
			curl_easy_setopt(Easy, CURLOPT_POST, 1L);
			curl_easy_setopt(Easy, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)Transfer->Snapshot.Content.Num());
			if (Snapshot.Verb != TEXT("POST"))
			{
				curl_easy_setopt(Easy, CURLOPT_CUSTOMREQUEST, Transfer->VerbUtf8.c_str());
			}
		}
	}

	bool bHasContentType = false;
	bool bHasContentLength = false;
	for (const TPair<FString, FString>& Header : Snapshot.Headers)
	{
		bHasContentType |= Header.Key.Equals(TEXT("Content-Type"), ESearchCase::IgnoreCase);
		bHasContentLength |= Header.Key.Equals(TEXT("Content-Length"), ESearchCase::IgnoreCase);
		// "Name;" is libcurl's way of sending a header with an empty value.
		const FString Line = Header.Value.IsEmpty() ? Header.Key + TEXT(";") : Header.Key + TEXT(": ") + Header.Value;
		Transfer->HeaderList = curl_slist_append(Transfer->HeaderList, TCHAR_TO_UTF8(*Line));
	}
	if (bHasBody && !bHasContentType)
	{
		// No made-up form content type for a body whose type the caller did not name.
		Transfer->HeaderList = curl_slist_append(Transfer->HeaderList, "Content-Type:");
	}
	if (bHasBody && !bHasContentLength)
	{
		// The engine's request names its body's length in a header of its own, which libcurl sends as it is, on a
		// redirect too.
		const std::string Length = "Content-Length: " + std::to_string(Snapshot.Content.Num());
		Transfer->HeaderList = curl_slist_append(Transfer->HeaderList, Length.c_str());
	}
	Transfer->HeaderList = curl_slist_append(Transfer->HeaderList, "Expect:");
	curl_easy_setopt(Easy, CURLOPT_HTTPHEADER, Transfer->HeaderList);

	curl_multi_add_handle(Multi, Easy);
	Active.push_back(Transfer);
}

void FHttpManager::FImpl::Drive(curl_socket_t Socket, int Events)
{
	int Running = 0;
	curl_multi_socket_action(Multi, Socket, Events, &Running);
	int Queued = 0;
	while (CURLMsg* Message = curl_multi_info_read(Multi, &Queued))
	{
		if (Message->msg == CURLMSG_DONE)
		{
			FTransfer* Transfer = nullptr;
			curl_easy_getinfo(Message->easy_handle, CURLINFO_PRIVATE, &Transfer);
			Finish(Transfer, Message->data.result);
		}
	}
}

void FHttpManager::FImpl::Finish(FTransfer* Transfer, CURLcode Result)
{
	if (Transfer->Round->bAbort.load())
	{
		Fail(Transfer, EHttpFailureReason::Cancelled);
		return;
	}
	if (Result != CURLE_OK)
	{
		Fail(Transfer, ReasonOf(Result), true);
		return;
	}
	long Code = 0;
	curl_easy_getinfo(Transfer->Easy, CURLINFO_RESPONSE_CODE, &Code);
	FHttpResponsePtr Response = MakeShared<FCurlHttpResponse>(Transfer->Snapshot.Url, (int32)Code, MoveTemp(Transfer->ResponseHeaders), MoveTemp(Transfer->ResponseBody));
	FCurlHttpRequest::PostCompletion(*Completions, Transfer->Request.ToSharedRef(), Transfer->Round, MoveTemp(Response), EHttpFailureReason::None);
	Release(Transfer);
}

void FHttpManager::FImpl::Fail(FTransfer* Transfer, EHttpFailureReason Reason, bool bEndedByCurl)
{
	const bool bCancelled = Transfer->Round->bAbort.load();
	const EHttpFailureReason Ended = bCancelled ? EHttpFailureReason::Cancelled : Reason;
	FHttpResponsePtr Begun = BegunResponse(*Transfer, Ended, false, bEndedByCurl && !bCancelled);
	FCurlHttpRequest::PostCompletion(*Completions, Transfer->Request.ToSharedRef(), Transfer->Round, MoveTemp(Begun), Ended);
	Release(Transfer);
}

FHttpResponsePtr FHttpManager::FImpl::BegunResponse(FTransfer& Transfer, EHttpFailureReason Reason, bool bCopy, bool bEndedByCurl)
{
	if (!Transfer.bAnswerBegun)
	{
		return nullptr;
	}
	long Code = 0;
	if (bEndedByCurl)
	{
		curl_easy_getinfo(Transfer.Easy, CURLINFO_RESPONSE_CODE, &Code);
	}
	if (bCopy)
	{
		return MakeShared<FCurlHttpResponse>(Transfer.Snapshot.Url, (int32)Code, Transfer.ResponseHeaders, Transfer.ResponseBody, Reason);
	}
	return MakeShared<FCurlHttpResponse>(Transfer.Snapshot.Url, (int32)Code, MoveTemp(Transfer.ResponseHeaders), MoveTemp(Transfer.ResponseBody), Reason);
}

void FHttpManager::FImpl::ExpireTransfers()
{
	const int64 Now = TransferNowMs();
	for (FTransfer* Transfer : std::vector<FTransfer*>(Active))
	{
		if (Transfer->TotalDeadline >= 0 && Now >= Transfer->TotalDeadline)
		{
			Fail(Transfer, EHttpFailureReason::TimedOut);
		}
		else if (Transfer->ActivityDeadline >= 0 && Now >= Transfer->ActivityDeadline)
		{
			Fail(Transfer, EHttpFailureReason::ConnectionError);
		}
	}
}

int64 FHttpManager::FImpl::NextDeadline() const
{
	int64 Next = TimerDeadline;
	const int64 Now = NowMs();
	const int64 TransferNow = TransferNowMs();
	for (const FTransfer* Transfer : Active)
	{
		const int64 TransferDeadline = Transfer->Deadline();
		if (TransferDeadline < 0)
		{
			continue;
		}
		// On the steady clock; a test's clock moves whenever the test steps it, so its timers are looked at every few ms.
		int64 Deadline = Now + FMath::Max<int64>(TransferDeadline - TransferNow, 0);
		if (GTransferTimersOnTestClock.load())
		{
			Deadline = FMath::Min(Deadline, Now + 5);
		}
		if (Next < 0 || Deadline < Next)
		{
			Next = Deadline;
		}
	}
	return Next;
}

void FHttpManager::FImpl::Release(FTransfer* Transfer)
{
	if (Transfer->Easy)
	{
		curl_multi_remove_handle(Multi, Transfer->Easy);
		// Its connection stays in the multi handle's cache for the next transfers.
		curl_easy_cleanup(Transfer->Easy);
	}
	curl_slist_free_all(Transfer->HeaderList);
	Active.erase(std::remove(Active.begin(), Active.end(), Transfer), Active.end());
	delete Transfer;
}

void FHttpManager::FImpl::Run()
{
	std::unique_lock<std::mutex> Guard(Mutex);
	epoll_event Events[32];
	for (;;)
	{
		if (bStop)
		{
			for (FTransfer* Transfer : std::vector<FTransfer*>(Active))
			{
				Transfer->Round->bAbort = true;
				Finish(Transfer, CURLE_ABORTED_BY_CALLBACK);
			}
			Guard.unlock();
			Completions->RunHttpThreadQueued();
			return;
		}

		// The completions of the HTTP-thread policy run here, outside the lock, so that one may start a request.
		if (Completions->HasHttpThreadQueued())
		{
			Guard.unlock();
			Completions->RunHttpThreadQueued();
			Guard.lock();
			continue;
		}

		// Transfers whose round was cancelled are dropped at once.
		for (FTransfer* Transfer : std::vector<FTransfer*>(Active))
		{
			if (Transfer->Round->bAbort.load())
			{
				Finish(Transfer, CURLE_ABORTED_BY_CALLBACK);
			}
		}

		if (TimerDeadline >= 0 && NowMs() >= TimerDeadline)
		{
			TimerDeadline = -1;
			Drive(CURL_SOCKET_TIMEOUT, 0);
			continue;
		}
		ExpireTransfers();

		WorkerDeadline = NextDeadline();
		const int WaitMs = WorkerDeadline < 0 ? -1 : static_cast<int>(FMath::Max<int64>(WorkerDeadline - NowMs(), 0));
		Guard.unlock();
		const int Count = epoll_wait(Epoll, Events, 32, WaitMs);
		Guard.lock();
		WorkerDeadline = -2;

		for (int Index = 0; Index < Count; ++Index)
		{
			const int Fd = (int)Events[Index].data.u64;
			if (Fd == WakeEvent)
			{
				uint64 Ignored = 0;
				[[maybe_unused]] const ssize_t Read = read(WakeEvent, &Ignored, sizeof(Ignored));
				continue;
			}
			Drive(Fd, SelectFlagsOf(Events[Index].events));
		}
		const std::vector<TSharedPtr<FCurlHttpRequest>> Due = HttpThreadProgressDue();
		if (!Due.empty())
		{
			Guard.unlock();
			for (const TSharedPtr<FCurlHttpRequest>& Reporting : Due)
			{
				Reporting->ReportProgress();
			}
			Guard.lock();
		}
	}
}

bool FStandInHttp::GetShutdownFlushLimits(double& OutSoftSeconds, double& OutHardSeconds)
{
	FHttpModule* Module = FModuleManager::GetModulePtr<FHttpModule>(FName(TEXT("HTTP")));
	if (Module == nullptr)
	{
		return false;
	}
	OutSoftSeconds = Module->GetHttpManager().Impl->ShutdownLimits.SoftSeconds;
	OutHardSeconds = Module->GetHttpManager().Impl->ShutdownLimits.HardSeconds;
	return true;
}
