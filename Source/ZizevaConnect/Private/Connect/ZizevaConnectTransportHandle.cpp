/*
 * Wraps a shared native transport in a UObject, so that engine objects can create, hold and
 * configure it. The setters pass their values straight on and do nothing while the handle has no
 * transport.
 */
#include "Connect/ZizevaConnectTransportHandle.h"

#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

UZizevaConnectTransportHandle* UZizevaConnectTransportHandle::CreateConnectTransport(const FString& BaseUrl, EZizevaConnectWireFormatBp WireFormat)
{
	TSharedRef<FConnectTransport> NewTransport = FConnectTransport::Create(BaseUrl);
	NewTransport->SetWireFormat(ToNative(WireFormat));
	// With no outer given, the handle lands in the transient package. That does not keep it alive,
	// so the caller must hold a reference against garbage collection.
	return Wrap(NewTransport, nullptr);
}

void UZizevaConnectTransportHandle::SetDefaultHeader(const FString& Name, const FString& Value)
{
	if (Transport.IsValid())
	{
		Transport->SetDefaultHeader(Name, Value);
	}
}

void UZizevaConnectTransportHandle::ClearDefaultHeader(const FString& Name)
{
	if (Transport.IsValid())
	{
		Transport->ClearDefaultHeader(Name);
	}
}

void UZizevaConnectTransportHandle::SetAllowHttp2(bool bAllow)
{
	if (Transport.IsValid())
	{
		Transport->SetAllowHttp2(bAllow);
	}
}

void UZizevaConnectTransportHandle::SetWireFormat(EZizevaConnectWireFormatBp WireFormat)
{
	if (Transport.IsValid())
	{
		Transport->SetWireFormat(ToNative(WireFormat));
	}
}

// Shares the transport instead of copying it, so a setting changed through the handle also affects
// its other holders.
UZizevaConnectTransportHandle* UZizevaConnectTransportHandle::Wrap(const TSharedRef<FConnectTransport>& InTransport, UObject* Outer)
{
	UZizevaConnectTransportHandle* Handle = NewObject<UZizevaConnectTransportHandle>(Outer ? Outer : GetTransientPackage());
	Handle->Transport = InTransport;
	return Handle;
}

EConnectWireFormat::Type UZizevaConnectTransportHandle::ToNative(EZizevaConnectWireFormatBp WireFormat)
{
	// Any value other than Json becomes Proto.
	return WireFormat == EZizevaConnectWireFormatBp::Json ? EConnectWireFormat::Json : EConnectWireFormat::Proto;
}

// Pair each registration with UnregisterActiveAction, or the object stays listed. Null is ignored.
void UZizevaConnectTransportHandle::RegisterActiveAction(UObject* Object)
{
	if (Object)
	{
		ActiveActions.Add(Object);
	}
}

void UZizevaConnectTransportHandle::UnregisterActiveAction(UObject* Object)
{
	ActiveActions.Remove(Object);
}
