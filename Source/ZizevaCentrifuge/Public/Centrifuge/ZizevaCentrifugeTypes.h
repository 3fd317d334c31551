// Values the Centrifuge client hands to its users: a received publication and a description of a
// connected client.
#pragma once

#include "CoreMinimal.h"

#include "ZizevaCentrifugeTypes.generated.h"

/** One publication of a channel, delivered by a subscription or returned by a history request. */
USTRUCT(BlueprintType)
struct ZIZEVACENTRIFUGE_API FZizevaCentrifugePublication
{
	GENERATED_BODY()

	/** The channel of a publication delivered by a subscription; empty in history results. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Centrifuge")
	FString Channel;

	/** Raw publication payload bytes — caller decodes with their own proto type. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Centrifuge")
	TArray<uint8> Data;

	/** Stream offset of this publication (0 for live pushes that omit it; set for
	 *  history results). int64 because UPROPERTY rejects unsigned 64-bit. */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Centrifuge")
	int64 Offset = 0;
};

/**
 * Info about a connected client, as reported by Presence and Join/Leave pushes.
 * Mirrors the protocol's ClientInfo: user (field 1), client (field 2), conn_info (field 3, bytes) and
 * chan_info (field 4, bytes).
 */
USTRUCT(BlueprintType)
struct ZIZEVACENTRIFUGE_API FZizevaCentrifugeClientInfo
{
	GENERATED_BODY()

	/** The connection's client id (ClientInfo field 2). */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Centrifuge")
	FString Client;

	/** The user id (ClientInfo field 1). */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Centrifuge")
	FString User;

	/** Connection info bytes as the server sent them (ClientInfo field 3). */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Centrifuge")
	TArray<uint8> ConnInfo;

	/** Channel info bytes as the server sent them (ClientInfo field 4). */
	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Centrifuge")
	TArray<uint8> ChanInfo;
};
