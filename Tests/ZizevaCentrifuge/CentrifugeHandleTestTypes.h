// Reflected types for the Blueprint handle suites: a message struct registered with the protobuf struct
// registry under "zizeva.test.Note", one that is not registered, and a listener for the handles' events.
#pragma once

#include "CoreMinimal.h"
#include "StructUtils/InstancedStruct.h"
#include "UObject/Object.h"

#include <string>
#include <vector>

#include "CentrifugeHandleTestTypes.generated.h"

USTRUCT()
struct FCentrifugeTestNote
{
	GENERATED_BODY()

	UPROPERTY()
	FString Text;

	UPROPERTY()
	int32 Number = 0;
};

USTRUCT()
struct FCentrifugeTestOther
{
	GENERATED_BODY()

	UPROPERTY()
	int32 Value = 0;
};

UCLASS()
class UCentrifugeTestListener : public UObject
{
	GENERATED_BODY()

public:
	UFUNCTION()
	void HandleConnected();

	UFUNCTION()
	void HandleDisconnected(int32 Code, const FString& Reason);

	UFUNCTION()
	void HandleError(const FString& Type, const FString& Detail);

	UFUNCTION()
	void HandleSubscribed(const FString& Detail);

	UFUNCTION()
	void HandleUnsubscribed(const FString& Detail);

	UFUNCTION()
	void HandleChannelError(const FString& Detail);

	UFUNCTION()
	void HandleMessage(const FInstancedStruct& Message);

	std::vector<std::string> Events;
};

namespace CentrifugeTest
{
	/** Registers FCentrifugeTestNote as "zizeva.test.Note": text (1, string), number (2, varint). */
	void RegisterTestNote();
	TArray<uint8> EncodeNote(const FString& Text, int32 Number);
}
