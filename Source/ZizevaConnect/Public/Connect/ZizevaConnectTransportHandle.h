// Blueprint and script access to a Connect transport: an object that owns one transport for its lifetime,
// offers part of its configuration to Blueprints, and hands the transport back to native code.
#pragma once

#include "CoreMinimal.h"
#include "Connect/ZizevaConnectTransport.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"
#include "ZizevaConnectTransportHandle.generated.h"

/** Blueprint mirror of EConnectWireFormat::Type. */
UENUM(BlueprintType)
enum class EZizevaConnectWireFormatBp : uint8
{
	Proto = 0,
	Json = 1,
};

UCLASS(BlueprintType)
class ZIZEVACONNECT_API UZizevaConnectTransportHandle : public UObject
{
	GENERATED_BODY()

public:
	/**
	 * Creates a Connect transport for BaseUrl. The returned handle owns the transport for the handle's
	 * lifetime, so keep the handle referenced (for example in a Blueprint variable) while calls are made.
	 */
	UFUNCTION(BlueprintCallable, Category = "Connect", meta = (DisplayName = "Create Connect Transport"))
	static UZizevaConnectTransportHandle* CreateConnectTransport(const FString& BaseUrl, EZizevaConnectWireFormatBp WireFormat = EZizevaConnectWireFormatBp::Proto);

	/**
	 * Sets a default header, merged into every call on this transport; a per-call header of the same name
	 * overrides it. Setting "Authorization" here is how an authenticated handle is expressed; there is no
	 * separate authentication machinery.
	 */
	UFUNCTION(BlueprintCallable, Category = "Connect")
	void SetDefaultHeader(const FString& Name, const FString& Value);

	UFUNCTION(BlueprintCallable, Category = "Connect")
	void ClearDefaultHeader(const FString& Name);

	UFUNCTION(BlueprintCallable, Category = "Connect")
	void SetAllowHttp2(bool bAllow);

	UFUNCTION(BlueprintCallable, Category = "Connect")
	void SetWireFormat(EZizevaConnectWireFormatBp WireFormat);

	/** A new handle, inside Outer (the transient package when null), sharing InTransport. */
	static UZizevaConnectTransportHandle* Wrap(const TSharedRef<FConnectTransport>& InTransport, UObject* Outer);

	/** The transport; null for a handle made without one. */
	TSharedPtr<FConnectTransport> GetTransport() const { return Transport; }

	static EConnectWireFormat::Type ToNative(EZizevaConnectWireFormatBp WireFormat);

	/** Keeps Object alive on behalf of work in progress until it is unregistered. */
	void RegisterActiveAction(UObject* Object);
	void UnregisterActiveAction(UObject* Object);

private:
	TSharedPtr<FConnectTransport> Transport;

	UPROPERTY(Transient)
	TSet<TObjectPtr<UObject>> ActiveActions;
};
