// The Blueprint handle of a transport: creation, the setters, the transport's lifetime and the objects it
// keeps registered.
#include "ConnectTestSupport.h"
#include "Connect/ZizevaConnectTransportHandle.h"
#include "StandIn/StandInObjects.h"
#include "UObject/Package.h"
#include "UObject/StrongObjectPtr.h"
#include "UObject/UnrealType.h"

#include <gtest/gtest.h>

namespace
{
	const TSet<TObjectPtr<UObject>>& ActiveActionsOf(const UZizevaConnectTransportHandle* Handle)
	{
		const FProperty* Property = UZizevaConnectTransportHandle::StaticClass()->FindPropertyByName(TEXT("ActiveActions"));
		check(Property);
		return *Property->ContainerPtrToValuePtr<TSet<TObjectPtr<UObject>>>(Handle);
	}
}

TEST(ConnectTransportHandleTest, CreatesAndConfiguresATransport)
{
	UZizevaConnectTransportHandle* Handle = UZizevaConnectTransportHandle::CreateConnectTransport(TEXT("http://h/api/"), EZizevaConnectWireFormatBp::Json);
	ASSERT_NE(Handle, nullptr);
	EXPECT_EQ(Handle->GetOuter(), GetTransientPackageAsObject());
	TSharedPtr<FConnectTransport> Transport = Handle->GetTransport();
	ASSERT_TRUE(Transport.IsValid());
	EXPECT_EQ(Transport->GetBaseUrl(), TEXT("http://h/api"));
	EXPECT_EQ(Transport->GetWireFormat(), EConnectWireFormat::Json);
	EXPECT_EQ(Transport->GetProtocol(), EConnectProtocol::Connect);
	EXPECT_TRUE(Transport->GetAllowHttp2());
	EXPECT_EQ(Transport->GetDefaultHeaders().Num(), 0);

	Handle->SetDefaultHeader(TEXT("Authorization"), TEXT("Bearer x"));
	EXPECT_EQ(Transport->GetDefaultHeaders().FindRef(TEXT("authorization")), TEXT("Bearer x"));
	Handle->ClearDefaultHeader(TEXT("AUTHORIZATION"));
	EXPECT_EQ(Transport->GetDefaultHeaders().Num(), 0);
	Handle->SetAllowHttp2(false);
	EXPECT_FALSE(Transport->GetAllowHttp2());
	Handle->SetWireFormat(EZizevaConnectWireFormatBp::Proto);
	EXPECT_EQ(Transport->GetWireFormat(), EConnectWireFormat::Proto);
	Handle->SetWireFormat((EZizevaConnectWireFormatBp)7);
	EXPECT_EQ(Transport->GetWireFormat(), EConnectWireFormat::Proto);

	UZizevaConnectTransportHandle* Default = UZizevaConnectTransportHandle::CreateConnectTransport(TEXT("http://h"));
	EXPECT_EQ(Default->GetTransport()->GetWireFormat(), EConnectWireFormat::Proto);

	// Destroying the handle releases its transport when nothing else holds it.
	TWeakPtr<FConnectTransport> Weak = Transport;
	Transport.Reset();
	FStandInObjects::DestroyObject(Handle);
	FStandInObjects::DestroyObject(Default);
	EXPECT_FALSE(Weak.IsValid());
}

TEST(ConnectTransportHandleTest, AHandleWithoutATransportIgnoresItsSetters)
{
	UZizevaConnectTransportHandle* Empty = NewObject<UZizevaConnectTransportHandle>();
	EXPECT_FALSE(Empty->GetTransport().IsValid());
	Empty->SetDefaultHeader(TEXT("A"), TEXT("1"));
	Empty->ClearDefaultHeader(TEXT("A"));
	Empty->SetAllowHttp2(false);
	Empty->SetWireFormat(EZizevaConnectWireFormatBp::Json);
	EXPECT_FALSE(Empty->GetTransport().IsValid());

	TSharedRef<FConnectTransport> Shared = FConnectTransport::Create(TEXT("http://h"));
	UZizevaConnectTransportHandle* Wrapped = UZizevaConnectTransportHandle::Wrap(Shared, Empty);
	EXPECT_EQ(Wrapped->GetOuter(), Empty);
	EXPECT_EQ(Wrapped->GetTransport().Get(), &Shared.Get());
	FStandInObjects::DestroyObject(Empty);
}

TEST(ConnectTransportHandleTest, RegistersActionsOnce)
{
	UZizevaConnectTransportHandle* Handle = UZizevaConnectTransportHandle::CreateConnectTransport(TEXT("http://h"));
	UZizevaConnectTransportHandle* Action = NewObject<UZizevaConnectTransportHandle>();
	Handle->RegisterActiveAction(Action);
	Handle->RegisterActiveAction(Action);
	EXPECT_EQ(ActiveActionsOf(Handle).Num(), 1);
	Handle->UnregisterActiveAction(Action);
	EXPECT_EQ(ActiveActionsOf(Handle).Num(), 0);
	Handle->UnregisterActiveAction(Action);
	FStandInObjects::DestroyObject(Action);
	FStandInObjects::DestroyObject(Handle);
}

TEST(ConnectTransportHandleTest, ARegisteredActionStaysUntilItIsUnregisteredEvenAsGarbage)
{
	TStrongObjectPtr<UZizevaConnectTransportHandle> Handle(UZizevaConnectTransportHandle::CreateConnectTransport(TEXT("http://h")));
	UZizevaConnectTransportHandle* Action = NewObject<UZizevaConnectTransportHandle>();
	const TWeakObjectPtr<UObject> Watch(Action);
	Handle->RegisterActiveAction(Action);
	FStandInObjects::CollectGarbage();
	EXPECT_TRUE(Watch.IsValid()) << "the handle keeps it";

	// Destroyed by its owner while registered: the set still names it, so the collection keeps it, and the set
	// still finds it to let it go.
	Action->MarkAsGarbage();
	FStandInObjects::CollectGarbage();
	ASSERT_EQ(Watch.Get(true), Action);
	ASSERT_EQ(ActiveActionsOf(Handle.Get()).Num(), 1);
	for (const TObjectPtr<UObject>& Registered : ActiveActionsOf(Handle.Get()))
	{
		EXPECT_EQ(Registered.Get(), Action);
		EXPECT_FALSE(IsValid(Registered.Get()));
	}
	Handle->UnregisterActiveAction(Action);
	EXPECT_EQ(ActiveActionsOf(Handle.Get()).Num(), 0);
	FStandInObjects::CollectGarbage();
	EXPECT_EQ(Watch.Get(true), nullptr) << "unregistered, it goes";
}

TEST(ConnectTransportHandleTest, EnumsAreReflectedWithTheirTooltips)
{
	UEnum* Policy = StaticEnum<EZizevaOfflineDropPolicy>();
	ASSERT_NE(Policy, nullptr);
	EXPECT_EQ(Policy->GetMetaData(TEXT("ToolTip"), 0), TEXT("Queue full -> drop the OLDEST queued entry to admit the new one (default)."));
	EXPECT_EQ(Policy->GetMetaData(TEXT("ToolTip"), 1), TEXT("Queue full -> reject the NEW entry (the just-arrived call is dropped)."));
	UEnum* Format = StaticEnum<EZizevaConnectWireFormatBp>();
	ASSERT_NE(Format, nullptr);
	EXPECT_EQ(Format->GetMetaData(TEXT("ToolTip")), TEXT("Blueprint mirror of EConnectWireFormat::Type."));
	EXPECT_EQ(Format->GetPathName(), TEXT("/Script/ZizevaConnect.EZizevaConnectWireFormatBp"));
	EXPECT_EQ(UZizevaConnectTransportHandle::StaticClass()->GetName(), TEXT("ZizevaConnectTransportHandle"));
}
