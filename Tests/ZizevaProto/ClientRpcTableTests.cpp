// Every RPC of the generated clients against the schema's descriptor set: the call each client method makes
// carries the method's path, side-effect-free flag and message types, and the clients cover the schema's
// services and methods, in schema order.
#include "ClientTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace ZizevaClientTest;

namespace
{
	TSharedRef<FConnectTransport> OfflineTransport()
	{
		// Nothing in these tests is started, so nothing is sent.
		return FConnectTransport::Create(TEXT("http://127.0.0.1:9"));
	}
}

// Goes from the client rows to the schema: each row must find its method there, and the call it
// makes is compared with that method's descriptor, once for each of the two ways to make it.
TEST(ClientRpcTable, EveryRpcMakesItsCallWithThePathFlagAndTypesOfTheSchema)
{
	const TSharedRef<FConnectTransport> Transport = OfflineTransport();
	std::set<std::string> Seen;
	for (const FRpc& Row : AllRpcs())
	{
		const std::string Service = Utf8(Row.StaticServiceName().ToString());
		SCOPED_TRACE(Service + "/" + Row.Method);
		const pb::MethodDescriptor* Method = FindSchemaMethod(Row);
		ASSERT_NE(Method, nullptr);
		// The insertion fails if two rows lead to the same schema method, so the final size counts
		// distinct methods and not rows.
		EXPECT_TRUE(Seen.insert(Method->full_name()).second);

		// Compares the static function with the name obtained through the IConnectServiceClient
		// interface of an instance.
		EXPECT_EQ(Row.InstanceServiceName(Transport), Row.StaticServiceName());
		for (const bool bStarted : {false, true})
		{
			const TSharedRef<FOutcome> Outcome = MakeShared<FOutcome>();
			// A started call on a transport that reaches nothing fails; only its make-up is read here.
			const FCallView View = bStarted ? Row.MakeStarted(Transport, FCallSetup(), Outcome) : Row.Make(Transport, FCallSetup(), Outcome);
			// For Login this builds "/zizeva.auth.v1.AuthService/Login".
			EXPECT_EQ(Utf8(View.Call->Path), "/" + Method->service()->full_name() + "/" + Method->name());
			EXPECT_EQ(View.Call->bNoSideEffects, IsSideEffectFree(Method));
			EXPECT_EQ(Utf8(View.RequestType), Method->input_type()->full_name());
			EXPECT_EQ(Utf8(View.ResponseType), Method->output_type()->full_name());
			EXPECT_EQ(View.Call->bBegun, bStarted);
			// The empty set-up passes an unset policy to the client, and that must not count as a
			// client default.
			EXPECT_EQ(View.Call->RetrySource, EConnectRetrySource::None);
			if (bStarted)
			{
				// Nothing here pumps until the call fails, so it is cancelled instead of being
				// left under way.
				View.Call->Cancel();
			}
		}
	}
	EXPECT_EQ(Seen.size(), 189u);
}

TEST(ClientRpcTable, ClientsCoverTheSchemasServicesAndMethodsInSchemaOrder)
{
	std::vector<std::pair<std::string, std::vector<std::string>>> FromClients;
	std::map<std::string, std::string> ClassOf;
	for (const FRpc& Row : AllRpcs())
	{
		const std::string Service = Utf8(Row.StaticServiceName().ToString());
		// Starts a new group whenever the service changes from one row to the next. A service
		// whose rows were not adjacent would appear twice and fail the comparison with the schema.
		if (FromClients.empty() || FromClients.back().first != Service)
		{
			FromClients.push_back({Service, {}});
			ClassOf[Service] = Row.ClientClass;
		}
		FromClients.back().second.push_back(Row.Method);
	}

	std::vector<std::pair<std::string, std::vector<std::string>>> FromSchema;
	std::map<std::string, int> SideEffectFree;
	for (const pb::ServiceDescriptor* Service : SchemaServices())
	{
		FromSchema.push_back({Service->full_name(), {}});
		for (int Index = 0; Index < Service->method_count(); ++Index)
		{
			FromSchema.back().second.push_back(Service->method(Index)->name());
			// The subscript creates the entry at zero, so a service with no side-effect-free
			// method still has a count to compare.
			SideEffectFree[Service->full_name()] += IsSideEffectFree(Service->method(Index)) ? 1 : 0;
		}
	}
	// Takes its argument by value, so the caller's list keeps its order. Pairs are ordered by
	// service name first, and the method lists inside them are left as they are, so a difference
	// in method order still fails.
	auto Sorted = [](auto Services)
	{
		std::sort(Services.begin(), Services.end());
		return Services;
	};
	// Services may come in another file order; the methods of each come in the order the service declares them.
	EXPECT_EQ(Sorted(FromClients), Sorted(FromSchema));

	// The comparison above only shows that clients and schema agree with each other. These rows
	// fix the class names and counts themselves, so a method added to both sides still fails here
	// until its row is changed.
	struct FExpectedClient
	{
		const char* Class;
		const char* Service;
		size_t Rpcs;
		int SideEffectFreeRpcs;
	};
	const FExpectedClient Expected[] = {
		{"FZizevaAuthV1ApiKeysServiceClient", "zizeva.auth.v1.ApiKeysService", 3, 0},
		{"FZizevaAuthV1AuthServiceClient", "zizeva.auth.v1.AuthService", 13, 0},
		{"FZizevaBillingV1BillingServiceClient", "zizeva.billing.v1.BillingService", 10, 0},
		{"FZizevaDocumentsV1DocumentsServiceClient", "zizeva.documents.v1.DocumentsService", 53, 13},
		{"FZizevaHostsV1HostCommandServiceClient", "zizeva.hosts.v1.HostCommandService", 7, 2},
		{"FZizevaProjectsV1ContextBitsServiceClient", "zizeva.projects.v1.ContextBitsService", 15, 6},
		{"FZizevaProjectsV1EditSessionServiceClient", "zizeva.projects.v1.EditSessionService", 4, 1},
		{"FZizevaProjectsV1PresenceServiceClient", "zizeva.projects.v1.PresenceService", 3, 1},
		{"FZizevaProjectsV1ProjectsServiceClient", "zizeva.projects.v1.ProjectsService", 10, 3},
		{"FZizevaProjectsV1ScenesServiceClient", "zizeva.projects.v1.ScenesService", 13, 0},
		{"FZizevaProjectsV1ScriptServiceClient", "zizeva.projects.v1.ScriptService", 7, 3},
		{"FZizevaProjectsV1SharesServiceClient", "zizeva.projects.v1.SharesService", 6, 2},
		{"FZizevaResourcesV1ResourcesServiceClient", "zizeva.resources.v1.ResourcesService", 13, 4},
		{"FZizevaUnrealV1SequencerSyncServiceClient", "zizeva.unreal.v1.SequencerSyncService", 10, 1},
		{"FZizevaUsersV1UsersServiceClient", "zizeva.users.v1.UsersService", 22, 11},
	};
	// With equal sizes and every expected service found below, there is no room for a service that
	// the table does not list.
	ASSERT_EQ(FromClients.size(), std::size(Expected));
	int TotalSideEffectFree = 0;
	for (const FExpectedClient& Client : Expected)
	{
		SCOPED_TRACE(Client.Service);
		const auto Found = std::find_if(FromClients.begin(), FromClients.end(), [&](const auto& Entry) { return Entry.first == Client.Service; });
		ASSERT_NE(Found, FromClients.end());
		// The class name was taken from the first row of the service's group.
		EXPECT_EQ(ClassOf[Client.Service], Client.Class);
		EXPECT_EQ(Found->second.size(), Client.Rpcs);
		EXPECT_EQ(SideEffectFree[Client.Service], Client.SideEffectFreeRpcs);
		TotalSideEffectFree += Client.SideEffectFreeRpcs;
	}
	// Adds up the table's own column (13 + 2 + 6 + 1 + 1 + 3 + 3 + 2 + 4 + 1 + 11), which ties it
	// to the 47 used by the end-to-end tests.
	EXPECT_EQ(TotalSideEffectFree, 47);
}

// Protobuf has separate idempotency levels for "no side effects" and "idempotent". Only the first
// may set the flag, since the flag lets a call go as GET, be retried by default and be parked
// while offline.
TEST(ClientRpcTable, AnIdempotentMethodIsNotSideEffectFree)
{
	const TSharedRef<FConnectTransport> Transport = OfflineTransport();
	// Counted so that the test cannot pass by finding no idempotent method to check.
	int Idempotent = 0;
	for (const FRpc& Row : AllRpcs())
	{
		const pb::MethodDescriptor* Method = FindSchemaMethod(Row);
		ASSERT_NE(Method, nullptr);
		if (Method->options().idempotency_level() == pb::MethodOptions::IDEMPOTENT)
		{
			++Idempotent;
			SCOPED_TRACE(Method->full_name());
			// The call is made but not started, so its flag can be read without anything being
			// sent.
			EXPECT_FALSE(Row.Make(Transport, FCallSetup(), MakeShared<FOutcome>()).Call->bNoSideEffects);
		}
	}
	// EnsureScriptDocument and EnsureInstructionsBit.
	EXPECT_EQ(Idempotent, 2);
}
