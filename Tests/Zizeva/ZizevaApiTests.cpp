// The API holder: the plugin header, the call deadline, realtime URLs, clients made once per service and
// transport with the session's interceptor and policy, rebasing and shutting down.

#include "ZizevaApi.h"

#include "Connect/ZizevaConnectTransport.h"
#include "ZizevaSession.h"
#include "ZizevaSessionTestSupport.h"

#include <gtest/gtest.h>

using namespace ZizevaSessionTest;

TEST(ZizevaApi, PluginHeaderAndDeadline)
{
	EXPECT_EQ(Str(FZizevaApi::PluginHeaderName), "X-Zizeva-Plugin");
	EXPECT_EQ(Str(FZizevaApi::FormatPluginHeader(TEXT("1.0.0"), 5, 8)), "1.0.0 ue5.8");
	EXPECT_EQ(Str(FZizevaApi::FormatPluginHeader(TEXT(""), 5, 6)), " ue5.6");

	const FString Header = FZizevaApi::PluginHeader();
	FString Version, Engine;
	ASSERT_TRUE(Header.Split(TEXT(" "), &Version, &Engine));
	EXPECT_FALSE(Version.IsEmpty());
	EXPECT_EQ(Str(Engine), "ue5.6");

	EXPECT_EQ(FZizevaApi::DefaultDeadline().GetTicks(), 300000000);
}

TEST(ZizevaApi, RealtimeUrlForAnApiBaseUrl)
{
	struct FCase
	{
		const TCHAR* Api;
		const char* Realtime;
	};
	const FCase Cases[] = {
		{TEXT("https://api.example.test"), "wss://api.example.test/connection/websocket"},
		{TEXT("http://127.0.0.1:8070"), "ws://127.0.0.1:8070/connection/websocket"},
		{TEXT("HTTPS://Api.Example.Test:8443/base"), "wss://Api.Example.Test:8443/base/connection/websocket"},
		{TEXT("Http://host"), "ws://host/connection/websocket"},
		{TEXT("https://api.example.test///"), "wss://api.example.test/connection/websocket"},
		{TEXT("  https://api.example.test/  "), "wss://api.example.test/connection/websocket"},
		{TEXT("\"https://api.example.test\""), "wss://api.example.test/connection/websocket"},
		{TEXT(" \"https://api.example.test\" "), "\"https://api.example.test\"/connection/websocket"},
		{TEXT("ftp://files.test"), "ftp://files.test/connection/websocket"},
		// Dot segments are folded as the HTTP module folds them for the calls, so that the WebSocket goes where they go.
		{TEXT("http://127.0.0.1:8070/a/../"), "ws://127.0.0.1:8070/connection/websocket"},
		{TEXT("https://api.example.test/v1/./base/x/.."), "wss://api.example.test/v1/base/connection/websocket"},
		{TEXT("https://api.example.test/../../a/b/../../c"), "wss://api.example.test/c/connection/websocket"},
		{TEXT("http://host/a/.../b/..x"), "ws://host/a/.../b/..x/connection/websocket"},
		{TEXT("http://host/a/..//"), "ws://host/connection/websocket"},
		{TEXT(""), "/connection/websocket"},
		{TEXT("   "), "/connection/websocket"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Str(FZizevaApi::RealtimeUrlFor(Case.Api)), Case.Realtime) << Str(Case.Api);
	}
}

namespace
{
	class ZizevaApiHolder : public ::testing::Test
	{
	protected:
		FScopedEnv NoKey{"ZIZEVA_API_KEY", nullptr};
		FScopedEnvironment Environment{TEXT(" https://api.one.test/ ")};
		TSharedRef<FZizevaSession> Session = FZizevaSession::Create();
	};
}

TEST_F(ZizevaApiHolder, CreateBuildsATransportWithThePluginHeader)
{
	TSharedRef<FZizevaApi> Api = FZizevaApi::Create(Session);
	EXPECT_EQ(Str(Api->GetBaseUrl()), "https://api.one.test");
	TSharedRef<FConnectTransport> Transport = Api->GetTransport();
	EXPECT_EQ(Str(Transport->GetBaseUrl()), "https://api.one.test");
	EXPECT_EQ(Str(Transport->GetDefaultHeaders().FindRef(TEXT("X-Zizeva-Plugin"))), Str(FZizevaApi::PluginHeader()));
	EXPECT_TRUE(Transport->GetInterceptors().IsEmpty()) << "the bearer token is a client interceptor, not a transport one";
}

TEST_F(ZizevaApiHolder, ClientsAreMadeOncePerServiceWithTheSessionPolicy)
{
	TSharedRef<FZizevaApi> Api = FZizevaApi::Create(Session);
	TSharedRef<FZizevaUsersV1UsersServiceClient> Users = Api->Users();
	EXPECT_EQ(&Users.Get(), &Api->Users().Get());
	ASSERT_EQ(Users->GetInterceptors().Num(), 1);
	EXPECT_EQ(&Users->GetInterceptors()[0].Get(), &Session->GetAuthInterceptor().Get());

	// Every accessor gives its own service's client.
	EXPECT_EQ(Str(Api->Auth()->GetServiceName().ToString()), "zizeva.auth.v1.AuthService");
	EXPECT_EQ(Str(Api->Documents()->GetServiceName().ToString()), "zizeva.documents.v1.DocumentsService");
	EXPECT_EQ(Str(Api->Hosts()->GetServiceName().ToString()), "zizeva.hosts.v1.HostCommandService");
	EXPECT_EQ(Str(Api->Presence()->GetServiceName().ToString()), "zizeva.projects.v1.PresenceService");
	EXPECT_EQ(Str(Api->Projects()->GetServiceName().ToString()), "zizeva.projects.v1.ProjectsService");
	EXPECT_EQ(Str(Api->Resources()->GetServiceName().ToString()), "zizeva.resources.v1.ResourcesService");
	EXPECT_EQ(Str(Api->Scenes()->GetServiceName().ToString()), "zizeva.projects.v1.ScenesService");
	EXPECT_EQ(Str(Api->Sync()->GetServiceName().ToString()), "zizeva.unreal.v1.SequencerSyncService");
	EXPECT_EQ(Str(Users->GetServiceName().ToString()), "zizeva.users.v1.UsersService");
	EXPECT_EQ(Api->Sync()->GetInterceptors().Num(), 1);
}

TEST_F(ZizevaApiHolder, RebaseToTheSameUrlKeepsTransportAndClients)
{
	TSharedRef<FZizevaApi> Api = FZizevaApi::Create(Session);
	const FConnectTransport* Transport = &Api->GetTransport().Get();
	const FZizevaUsersV1UsersServiceClient* Users = &Api->Users().Get();
	for (const TCHAR* Same : {TEXT("HTTPS://API.ONE.TEST"), TEXT("  https://api.one.test//  "), TEXT("\"https://api.one.test/\""), TEXT("https://api.one.test")})
	{
		Api->Rebase(Same);
		EXPECT_EQ(&Api->GetTransport().Get(), Transport) << Str(Same);
		EXPECT_EQ(&Api->Users().Get(), Users) << Str(Same);
		EXPECT_EQ(Str(Api->GetBaseUrl()), "https://api.one.test") << "the stored letter case stays";
	}
}

TEST_F(ZizevaApiHolder, RebaseToAnotherUrlMakesNewTransportAndClients)
{
	TSharedRef<FZizevaApi> Api = FZizevaApi::Create(Session);
	TSharedRef<FConnectTransport> Old = Api->GetTransport();
	TSharedRef<FZizevaUsersV1UsersServiceClient> OldUsers = Api->Users();
	Api->Rebase(TEXT("https://api.two.test/"));
	EXPECT_EQ(Str(Api->GetBaseUrl()), "https://api.two.test");
	EXPECT_NE(&Api->GetTransport().Get(), &Old.Get());
	EXPECT_EQ(Str(Api->GetTransport()->GetDefaultHeaders().FindRef(TEXT("X-Zizeva-Plugin"))), Str(FZizevaApi::PluginHeader()));
	TSharedRef<FZizevaUsersV1UsersServiceClient> NewUsers = Api->Users();
	EXPECT_NE(&NewUsers.Get(), &OldUsers.Get());
	EXPECT_EQ(NewUsers->GetInterceptors().Num(), 1);
	EXPECT_EQ(Str(OldUsers->GetServiceName().ToString()), "zizeva.users.v1.UsersService") << "an old client stays usable";
}

TEST_F(ZizevaApiHolder, ShutdownTwiceThenRebaseRevives)
{
	TSharedRef<FZizevaApi> Api = FZizevaApi::Create(Session);
	TSharedRef<FConnectTransport> Before = Api->GetTransport();
	Api->Shutdown();
	Api->Shutdown();
	EXPECT_EQ(Str(Api->GetBaseUrl()), "https://api.one.test");
	Api->Rebase(TEXT("https://api.one.test"));
	EXPECT_NE(&Api->GetTransport().Get(), &Before.Get());
	EXPECT_EQ(Api->Users()->GetInterceptors().Num(), 1);
}
