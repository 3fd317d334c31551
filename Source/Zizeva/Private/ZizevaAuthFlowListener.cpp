// The loopback listener of the browser sign-in: a tiny HTTP responder on 127.0.0.1 behind the redirect URI.
#include "ZizevaAuthFlow.h"

#include "ZizevaAuthFlowPrivate.h"
#include "ZizevaOutsideText.h"

#include "Async/Async.h"
#include "Common/TcpListener.h"
#include "Containers/StringConv.h"
#include "GenericPlatform/GenericPlatformHttp.h"
#include "HAL/PlatformTime.h"
#include "Interfaces/IPv4/IPv4Address.h"
#include "Interfaces/IPv4/IPv4Endpoint.h"
#include "Sockets.h"

namespace
{
	constexpr int32 RequestBufferSize = 8192;
	using ZizevaAuthFlowPrivate::CloseWaitSeconds;
	using ZizevaAuthFlowPrivate::ListenerPollSeconds;
	using ZizevaAuthFlowPrivate::RequestWaitSeconds;

	const TCHAR* const SuccessPage = TEXT("<html><body style=\"font-family:sans-serif;text-align:center;padding-top:20vh\"><h2>Signed in to Zizeva</h2><p>You can close this window and return to Unreal.</p></body></html>");
	const TCHAR* const FailurePage = TEXT("<html><body style=\"font-family:sans-serif;text-align:center;padding-top:20vh\"><h2>Sign-in failed</h2><p>Return to Unreal and try again.</p></body></html>");

	using ZizevaAuthFlowPrivate::FRedirectValues;

	/**
	 * Reads the request head, at most RequestBufferSize - 1 bytes within RequestWaitSeconds. Reading stops once
	 * the request line is complete (a request line split over several packets is still read whole).
	 */
	TArray<uint8> ReadRequestHead(FSocket& Socket)
	{
		Socket.SetNonBlocking(false);
		TArray<uint8> Buffer;
		Buffer.SetNumZeroed(RequestBufferSize);
		int32 Filled = 0;
		const double Deadline = FPlatformTime::Seconds() + RequestWaitSeconds;
		while (Filled < RequestBufferSize - 1)
		{
			const double Remaining = Deadline - FPlatformTime::Seconds();
			if (Remaining <= 0.0 || !Socket.Wait(ESocketWaitConditions::WaitForRead, FTimespan::FromSeconds(Remaining)))
			{
				break;
			}
			int32 Read = 0;
			if (!Socket.Recv(Buffer.GetData() + Filled, RequestBufferSize - 1 - Filled, Read) || Read <= 0)
			{
				break;
			}
			const int32 Start = FMath::Max(0, Filled - 1);
			Filled += Read;
			bool bLineComplete = false;
			for (int32 Index = Start; Index + 1 < Filled; ++Index)
			{
				if (Buffer[Index] == '\r' && Buffer[Index + 1] == '\n')
				{
					bLineComplete = true;
					break;
				}
			}
			if (bLineComplete)
			{
				break;
			}
		}
		Buffer.SetNum(FMath::Max(Filled, 0));
		return Buffer;
	}

	void SendPage(FSocket& Socket, const TCHAR* Page)
	{
		const FTCHARToUTF8 PageUtf8(Page);
		const FString Answer = FString::Printf(
			TEXT("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s"),
			PageUtf8.Length(), Page);
		const FTCHARToUTF8 AnswerUtf8(*Answer);
		int32 Sent = 0;
		Socket.Send(reinterpret_cast<const uint8*>(AnswerUtf8.Get()), AnswerUtf8.Length(), Sent);
	}

	/**
	 * Waits, at most CloseWaitSeconds, for the browser to close its end after the page. The side that closes a
	 * connection first holds its port for a while afterwards, and the listener, which takes its port for itself
	 * alone, could not listen on this one again until then.
	 */
	void AwaitPeerClose(FSocket& Socket)
	{
		uint8 Discard[512];
		const double Deadline = FPlatformTime::Seconds() + CloseWaitSeconds;
		for (;;)
		{
			const double Remaining = Deadline - FPlatformTime::Seconds();
			int32 Read = 0;
			if (Remaining <= 0.0 || !Socket.Wait(ESocketWaitConditions::WaitForRead, FTimespan::FromSeconds(Remaining))
				|| !Socket.Recv(Discard, sizeof(Discard), Read) || Read <= 0)
			{
				return;
			}
		}
	}
}

ZizevaAuthFlowPrivate::FRedirectValues ZizevaAuthFlowPrivate::ReadRedirect(TArrayView<const uint8> Head)
{
	FRedirectValues Values;
	int32 Length = 0;
	while (Length < Head.Num() && Head[Length] != 0)
	{
		++Length;
	}
	const FString Request(Length, reinterpret_cast<const UTF8CHAR*>(Head.GetData()));
	const int32 LineEnd = Request.Find(TEXT("\r\n"), ESearchCase::CaseSensitive);
	if (LineEnd == INDEX_NONE)
	{
		return Values;
	}
	const FString Line = Request.Left(LineEnd);
	if (!Line.StartsWith(TEXT("GET "), ESearchCase::IgnoreCase))
	{
		return Values;
	}
	FString Target = Line.Mid(4);
	const int32 Blank = Target.Find(TEXT(" "), ESearchCase::CaseSensitive);
	if (Blank != INDEX_NONE)
	{
		Target.LeftInline(Blank);
	}
	const int32 QueryStart = Target.Find(TEXT("?"), ESearchCase::CaseSensitive);
	if (QueryStart == INDEX_NONE)
	{
		return Values;
	}
	TArray<FString> Pieces;
	Target.Mid(QueryStart + 1).ParseIntoArray(Pieces, TEXT("&"), true);
	for (const FString& Piece : Pieces)
	{
		const int32 Equals = Piece.Find(TEXT("="), ESearchCase::CaseSensitive);
		if (Equals == INDEX_NONE)
		{
			continue;
		}
		const FString Key = Piece.Left(Equals);
		const FString Value = FGenericPlatformHttp::UrlDecode(Piece.Mid(Equals + 1));
		if (Key.Equals(TEXT("code"), ESearchCase::IgnoreCase))
		{
			Values.Code = Value;
		}
		else if (Key.Equals(TEXT("state"), ESearchCase::IgnoreCase))
		{
			Values.State = Value;
		}
		else if (Key.Equals(TEXT("error"), ESearchCase::IgnoreCase))
		{
			Values.Error = Value;
		}
	}
	return Values;
}

FString FZizevaAuthFlow::RedirectUriForPort(int32 Port)
{
	return FString::Printf(TEXT("http://127.0.0.1:%d/callback"), Port);
}

FString FZizevaAuthFlow::RedirectUri() const
{
	return RedirectUriForPort(CallbackPort);
}

bool FZizevaAuthFlow::StartListener()
{
	StopListener();
	// A listener stopped just now holds its port until its thread sees the stop; the next one takes that port once it
	// lets go, unless it is still serving a connection.
	AwaitEndingListeners(2.0 * ListenerPollSeconds);
	TArray<int32> Candidates;
	Candidates.Add(CallbackPort);
	for (int32 Port = FirstCallbackPort; Port <= LastCallbackPort; ++Port)
	{
		Candidates.AddUnique(Port);
	}
	// The handler is made before the listener that calls it on its own thread, a thread the listener's constructor
	// starts: that thread then sees the handler and what it holds as made here. The listener's delegate itself can only
	// be set once the constructor has returned, and by then its thread listens: a connection from another local
	// process in between is accepted with the delegate unbound (the listener closes it), and that thread's read of the
	// delegate races with the assignment below. The browser connects only after it gets the sign-in URL, which is
	// made after this, so its redirect always finds the handler.
	const TWeakPtr<FZizevaAuthFlow, ESPMode::ThreadSafe> WeakFlow = AsWeak();
	FOnTcpListenerConnectionAccepted Handler = FOnTcpListenerConnectionAccepted::CreateLambda([WeakFlow](FSocket* Socket, const FIPv4Endpoint& Endpoint)
	{
		return OnConnectionAccepted(Socket, Endpoint, WeakFlow);
	});
	for (const int32 Port : Candidates)
	{
		// Not reusable: a reusable socket can be bound to a port another program listens on (Windows lets it),
		// and the browser's redirect with the sign-in code could then reach that program. A port in use, or
		// one still held by a closed connection, is skipped for the next.
		TUniquePtr<FTcpListener> Candidate = MakeUnique<FTcpListener>(
			FIPv4Endpoint(FIPv4Address::InternalLoopback, (uint16)Port), FTimespan::FromSeconds(ListenerPollSeconds), false);
		if (!Candidate->IsActive())
		{
			continue;
		}
		Candidate->OnConnectionAccepted() = MoveTemp(Handler);
		Listener = MoveTemp(Candidate);
		CallbackPort = Port;
		return true;
	}
	return false;
}

void FZizevaAuthFlow::StopListener()
{
	if (!Listener.IsValid())
	{
		return;
	}
	Listener->Stop();
	AwaitEndingListeners(0.0);
	// Destroying the listener waits for its thread to end: a worker does that, not the game thread. The thread
	// reaches the flow only weakly, so it may outlive it.
	EndingListeners.Add(UE::Tasks::Launch(TEXT("ZizevaAuthListenerEnd"), [Ending = MoveTemp(Listener)]() mutable
	{
		Ending.Reset();
	}));
}

void FZizevaAuthFlow::AwaitEndingListeners(double Seconds)
{
	const double Deadline = FPlatformTime::Seconds() + Seconds;
	EndingListeners.RemoveAll([Deadline](const UE::Tasks::FTask& Ending)
	{
		return Ending.Wait(FTimespan::FromSeconds(FMath::Max(0.0, Deadline - FPlatformTime::Seconds())));
	});
}

bool FZizevaAuthFlow::OnConnectionAccepted(FSocket* Socket, const FIPv4Endpoint& Endpoint, const TWeakPtr<FZizevaAuthFlow, ESPMode::ThreadSafe>& WeakFlow)
{
	if (Socket == nullptr || !WeakFlow.IsValid())
	{
		return false;
	}
	const TArray<uint8> Head = ReadRequestHead(*Socket);
	const FRedirectValues Values = ZizevaAuthFlowPrivate::ReadRedirect(Head);
	SendPage(*Socket, Values.Code.IsEmpty() ? FailurePage : SuccessPage);
	AwaitPeerClose(*Socket);
	Socket->Close();

	TSharedPtr<FZizevaAuthFlow, ESPMode::ThreadSafe> Flow = WeakFlow.Pin();
	if (Flow.IsValid())
	{
		// The task takes the only reference this thread held: the flow is released on the game thread.
		AsyncTask(ENamedThreads::GameThread, [Flow = MoveTemp(Flow), Values]()
		{
			Flow->HandleRedirect(Values.Code, Values.State, Values.Error);
		});
	}
	return false;
}

void FZizevaAuthFlow::HandleRedirect(const FString& Code, const FString& State, const FString& Error)
{
	if (!Code.IsEmpty())
	{
		HandleAuthCode(Code, State);
		return;
	}
	if (!bAwaitingBrowser)
	{
		return;
	}
	if (!Error.IsEmpty())
	{
		Fail(FString::Printf(TEXT("Sign-in failed: %s"), *ZizevaOutsideText::OneLine(Error)));
		return;
	}
	// A request with neither a code nor an error is not the issuer's redirect (a favicon, a browser's
	// speculative connection that sends nothing, a stray local request): the wait goes on.
	UE_LOG(LogZizevaAuth, Log, TEXT("Ignored a request on the sign-in callback port that carried no code and no error"));
}

void FZizevaAuthFlow::HandleAuthCode(const FString& Code, const FString& State)
{
	if (!bAwaitingBrowser)
	{
		return;
	}
	DisarmBrowserTimeout();
	StopListener();
	if (!State.Equals(ExpectedState, ESearchCase::IgnoreCase))
	{
		Fail(TEXT("State mismatch in OAuth callback"));
		return;
	}
	Progress(TEXT("Exchanging authorization code..."));
	const FString FormBody = FString::Printf(
		TEXT("grant_type=authorization_code&code=%s&redirect_uri=%s&client_id=%s&code_verifier=%s"),
		*FGenericPlatformHttp::UrlEncode(Code),
		*FGenericPlatformHttp::UrlEncode(RedirectUri()),
		*FGenericPlatformHttp::UrlEncode(ZizevaAuthFlowPrivate::ClientId),
		*FGenericPlatformHttp::UrlEncode(CodeVerifier));
	const int32 Generation = FlowGeneration;
	TSharedRef<FZizevaAuthFlow, ESPMode::ThreadSafe> Self = AsShared();
	RequestHydraToken(FormBody, [Self, Generation](EZizevaHydraTokenResult Result, TSharedPtr<FJsonObject> Answer)
	{
		Self->CompleteCodeGrant(Generation, Result, Answer);
	});
}
