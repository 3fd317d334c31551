// Field numbers, limits and type names of the Centrifuge client protocol (protobuf form), and the decoders
// of the sub-messages that several replies and pushes share.
#pragma once

#include "CoreMinimal.h"
#include "Centrifuge/ZizevaCentrifugeTypes.h"

namespace CentrifugeProtocol
{
	/** The largest incoming frame accepted, in bytes. */
	constexpr uint64 MaxFrameSize = 64ull * 1024 * 1024;

	// Command: id and the request fields.
	constexpr uint32 CommandId = 1;
	constexpr uint32 CommandConnect = 4;
	constexpr uint32 CommandSubscribe = 5;
	constexpr uint32 CommandUnsubscribe = 6;
	constexpr uint32 CommandPublish = 7;
	constexpr uint32 CommandPresence = 8;
	constexpr uint32 CommandPresenceStats = 9;
	constexpr uint32 CommandHistory = 10;
	constexpr uint32 CommandRefresh = 14;
	constexpr uint32 CommandSubRefresh = 15;

	// Reply: id, error, push and the results.
	constexpr uint32 ReplyId = 1;
	constexpr uint32 ReplyError = 2;
	constexpr uint32 ReplyPush = 4;
	constexpr uint32 ReplyConnect = 5;
	constexpr uint32 ReplySubscribe = 6;
	constexpr uint32 ReplyPublish = 8;
	constexpr uint32 ReplyPresence = 9;
	constexpr uint32 ReplyPresenceStats = 10;
	constexpr uint32 ReplyHistory = 11;
	constexpr uint32 ReplyRefresh = 14;
	constexpr uint32 ReplySubRefresh = 15;

	constexpr uint8 WireVarint = 0;
	constexpr uint8 WireLengthDelimited = 2;

	/** The client's name and version in the connect command. */
	extern const TCHAR* const ClientName;
	extern const TCHAR* const ClientVersion;

	/** The full name of a message of the protocol's package ("centrifugal.centrifuge.protocol.<Name>"). */
	FString TypeName(const TCHAR* Name);

	/**
	 * Reads a Publication's data (4) and offset (6), skipping the rest. Stops at the first field that does
	 * not decode, keeping what was read; returns whether the whole message decoded.
	 */
	bool DecodePublication(TArrayView<const uint8> Bytes, TArray<uint8>& OutData, uint64& OutOffset);

	/**
	 * Reads a ClientInfo: user (1), client (2), conn_info (3), chan_info (4), skipping the rest. Returns
	 * whether the whole message decoded; on failure what was read stays in Out.
	 */
	bool DecodeClientInfo(TArrayView<const uint8> Bytes, FZizevaCentrifugeClientInfo& Out);

	/** Reads field 1 of a Join or Leave as its ClientInfo; true only when it was present and decoded whole. */
	bool DecodeJoinLeaveInfo(TArrayView<const uint8> Bytes, FZizevaCentrifugeClientInfo& Out);
}
