// Test support for the Centrifuge client: the protocol's messages encoded and decoded by libprotobuf (an
// independent implementation, from the schema the build compiles), a scripted WebSocket the client gets from
// the WebSockets module instead of a real one, and helpers to pump the game thread.
#pragma once

#include "CoreMinimal.h"
#include "IWebSocket.h"

#include <string>
#include <vector>

namespace CentrifugeTest
{
	std::string Utf8(const FString& Text);
	FString FromUtf8(const std::string& Text);
	TArray<uint8> Bytes(const std::string& Text);
	std::string Hex(TArrayView<const uint8> Bytes);

	/** Encodes the text format of a message of centrifugal.centrifuge.protocol (Type without package). */
	TArray<uint8> Encode(const char* Type, const std::string& Text);

	/** The one-line text format of the encoded message, or "<undecodable Type>". */
	std::string Decode(const char* Type, TArrayView<const uint8> Bytes);

	/** A varint length and the encoded Reply (an empty frame for an empty text). */
	TArray<uint8> ReplyFrame(const std::string& ReplyText);

	/** The varint length of Body, then Body. */
	TArray<uint8> Frame(const TArray<uint8>& Body);

	/** A command the client sent: its text form ("pong" for the empty frame), its id and its request field. */
	struct FSentCommand
	{
		std::string Text;
		uint32 Id = 0;
		/** "connect", "subscribe", ... or "pong". */
		std::string Method;
	};

	/** Splits one WebSocket message of the client into its commands; a malformed message fails the test. */
	std::vector<FSentCommand> DecodeCommands(const TArray<uint8>& Message);

	/** A socket whose peer is the test: it records what the client does and raises the events it is told to. */
	class FFakeWebSocket : public IWebSocket
	{
	public:
		FFakeWebSocket(const FString& InUrl, const TArray<FString>& InProtocols) : Url(InUrl), Protocols(InProtocols) {}

		virtual void Connect() override { ++ConnectCalls; }
		virtual void Close(int32 Code, const FString& Reason) override
		{
			CloseCalls.Add(TPair<int32, FString>(Code, Reason));
			bOpen = false;
		}
		virtual bool IsConnected() override { return bOpen; }
		virtual void Send(const void* Data, SIZE_T Size, bool bIsBinary) override
		{
			bAllBinary &= bIsBinary;
			Sent.Add(TArray<uint8>(static_cast<const uint8*>(Data), (int32)Size));
		}

		virtual FWebSocketConnectedEvent& OnConnected() override { return ConnectedEvent; }
		virtual FWebSocketConnectionErrorEvent& OnConnectionError() override { return ConnectionErrorEvent; }
		virtual FWebSocketClosedEvent& OnClosed() override { return ClosedEvent; }
		virtual FWebSocketRawMessageEvent& OnRawMessage() override { return RawMessageEvent; }

		// The peer's side.
		void ServerOpen()
		{
			bOpen = true;
			bWasOpened = true;
			ConnectedEvent.Broadcast();
		}
		void ServerMessage(const TArray<uint8>& Message, SIZE_T BytesRemaining = 0)
		{
			RawMessageEvent.Broadcast(Message.GetData(), (SIZE_T)Message.Num(), BytesRemaining);
		}
		void ServerClose(int32 Code, const FString& Reason, bool bClean = true)
		{
			bOpen = false;
			ClosedEvent.Broadcast(Code, Reason, bClean);
		}
		/**
		 * The closed event that follows the client's own Close. As with the engine's sockets, a socket that never
		 * opened raises none.
		 */
		void FinishClose()
		{
			if (!bWasOpened)
			{
				return;
			}
			const TPair<int32, FString> Last = CloseCalls.Num() > 0 ? CloseCalls.Last() : TPair<int32, FString>(1006, FString());
			ServerClose(Last.Key, Last.Value, true);
		}
		void ServerError(const FString& Error)
		{
			bOpen = false;
			ConnectionErrorEvent.Broadcast(Error);
		}
		bool HasBindings() const
		{
			return ConnectedEvent.IsBound() || ConnectionErrorEvent.IsBound() || ClosedEvent.IsBound() || RawMessageEvent.IsBound();
		}

		FString Url;
		TArray<FString> Protocols;
		int32 ConnectCalls = 0;
		TArray<TPair<int32, FString>> CloseCalls;
		TArray<TArray<uint8>> Sent;
		bool bAllBinary = true;
		bool bOpen = false;
		/** ServerOpen raised the connected event. */
		bool bWasOpened = false;

	private:
		FWebSocketConnectedEvent ConnectedEvent;
		FWebSocketConnectionErrorEvent ConnectionErrorEvent;
		FWebSocketClosedEvent ClosedEvent;
		FWebSocketRawMessageEvent RawMessageEvent;
	};

	/** Runs game-thread frames with real-time deltas until Condition holds or TimeoutSeconds pass. */
	bool PumpUntil(const TFunction<bool()>& Condition, double TimeoutSeconds = 10.0);

	/** Runs game-thread frames for a real-time while. */
	void PumpFor(double Seconds);
}
