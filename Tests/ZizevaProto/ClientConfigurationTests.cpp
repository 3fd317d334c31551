// What a generated client shares with its copies and its calls, and what it copies: default headers,
// interceptors, the default retry policy and the request. Every client has the same members; the API keys
// and auth clients stand for all fifteen here.
#include "ClientTestSupport.h"
#include "ZizevaTestPump.h"
#include "zizeva/auth/v1/ZizevaAuthV1ApiKeys.h"
#include "zizeva/auth/v1/ZizevaAuthV1Auth.h"

#include <gtest/gtest.h>

using namespace ZizevaClientTest;

namespace
{
	using FClient = FZizevaAuthV1ApiKeysServiceClient;

	TSharedRef<FConnectTransport> UnusedTransport()
	{
		return FConnectTransport::Create(TEXT("http://127.0.0.1:9"));
	}

	/** The headers as (name, value) pairs in iteration order, names with their stored spelling. */
	std::vector<std::pair<std::string, std::string>> Pairs(const TMap<FString, FString>& Headers)
	{
		std::vector<std::pair<std::string, std::string>> Out;
		for (const TPair<FString, FString>& Header : Headers)
		{
			Out.emplace_back(Utf8(Header.Key), Utf8(Header.Value));
		}
		return Out;
	}

	using FPairs = std::vector<std::pair<std::string, std::string>>;

	/** By name; a removal lets the engine's map reuse the freed slot, so later additions need not come last. */
	FPairs Sorted(FPairs Headers)
	{
		std::sort(Headers.begin(), Headers.end());
		return Headers;
	}
}

TEST(ClientConfiguration, DefaultHeaderNamesMatchIgnoringCaseAndTheLatestSpellingWins)
{
	FClient Client(UnusedTransport());
	EXPECT_TRUE(Client.GetDefaultHeaders().IsEmpty());
	EXPECT_TRUE(Client.GetInterceptors().IsEmpty());

	FClient& Chained = Client.AddDefaultHeader(TEXT("x-trace"), TEXT("1")).AddDefaultHeader(TEXT("x-other"), TEXT("o"));
	EXPECT_EQ(&Chained, &Client);
	Client.AddDefaultHeader(TEXT("X-TRACE"), TEXT("2"));
	EXPECT_EQ(Pairs(Client.GetDefaultHeaders()), (FPairs{{"X-TRACE", "2"}, {"x-other", "o"}}));

	Client.ClearHeader(TEXT("absent"));
	EXPECT_EQ(Client.GetDefaultHeaders().Num(), 2);
	Client.ClearHeader(TEXT("X-Trace"));
	EXPECT_EQ(Pairs(Client.GetDefaultHeaders()), (FPairs{{"x-other", "o"}}));

	TMap<FString, FString> More;
	More.Add(TEXT("X-OTHER"), TEXT("p"));
	More.Add(TEXT("x-new"), TEXT("n"));
	EXPECT_EQ(&Client.AddDefaultHeaders(More), &Client);
	const FPairs Merged = Sorted(Pairs(Client.GetDefaultHeaders()));
	EXPECT_EQ(Merged, (FPairs{{"X-OTHER", "p"}, {"x-new", "n"}}));

	// Merging the client's own map into itself changes nothing.
	Client.AddDefaultHeaders(Client.GetDefaultHeaders());
	EXPECT_EQ(Sorted(Pairs(Client.GetDefaultHeaders())), Merged);
	Client.AddDefaultHeaders(TMap<FString, FString>());
	EXPECT_EQ(Client.GetDefaultHeaders().Num(), 2);

	Client.SetDefaultHeaders(TMap<FString, FString>());
	EXPECT_TRUE(Client.GetDefaultHeaders().IsEmpty());
	Client.AddDefaultHeader(TEXT("a"), TEXT("1"));
	Client.ClearHeaders();
	EXPECT_TRUE(Client.GetDefaultHeaders().IsEmpty());
}

TEST(ClientConfiguration, CopiesShareHeadersAndInterceptorsButNotTheRetryPolicy)
{
	FClient Source(UnusedTransport());
	FClient Copy(Source);
	Copy.AddDefaultHeader(TEXT("x-from-copy"), TEXT("1"));
	Source.AddInterceptor(MakeShared<FAttemptCounter>());
	EXPECT_EQ(Pairs(Source.GetDefaultHeaders()), (FPairs{{"x-from-copy", "1"}}));
	EXPECT_EQ(Copy.GetInterceptors().Num(), 1);
	EXPECT_EQ(&Copy.GetDefaultHeaders(), &Source.GetDefaultHeaders());
	EXPECT_EQ(&Copy.GetInterceptors(), &Source.GetInterceptors());

	// SetDefaultHeaders replaces the content of the one shared map.
	TMap<FString, FString> Replacement;
	Replacement.Add(TEXT("x-replaced"), TEXT("r"));
	Copy.SetDefaultHeaders(Replacement);
	EXPECT_EQ(Pairs(Source.GetDefaultHeaders()), (FPairs{{"x-replaced", "r"}}));

	FConnectRetryPolicy Policy;
	Policy.MaxAttempts = 7;
	Copy.SetDefaultRetryPolicy(Policy);
	EXPECT_EQ(Source.ListApiKeys(FZizevaAuthV1ListApiKeysRequest())->RetrySource, EConnectRetrySource::None);
	const auto FromCopy = Copy.ListApiKeys(FZizevaAuthV1ListApiKeysRequest());
	EXPECT_EQ(FromCopy->RetrySource, EConnectRetrySource::ClientDefault);
	EXPECT_EQ(FromCopy->RetryPolicy.MaxAttempts, 7);

	// A move leaves the source sharing the same objects; the policy moves.
	FClient Moved(MoveTemp(Copy));
	EXPECT_EQ(&Moved.GetDefaultHeaders(), &Source.GetDefaultHeaders());
	EXPECT_EQ(&Copy.GetDefaultHeaders(), &Source.GetDefaultHeaders());
	EXPECT_EQ(Moved.ListApiKeys(FZizevaAuthV1ListApiKeysRequest())->RetryPolicy.MaxAttempts, 7);

	Source.ClearInterceptors();
	EXPECT_TRUE(Moved.GetInterceptors().IsEmpty());
}

TEST(ClientConfiguration, AssignmentTakesTheSourcesSharedObjects)
{
	FClient Assigned(UnusedTransport());
	Assigned.AddDefaultHeader(TEXT("x-old"), TEXT("1"));
	const auto OldCall = Assigned.RevokeApiKey(FZizevaAuthV1RevokeApiKeyRequest());
	FConnectRetryPolicy Policy;
	Policy.MaxAttempts = 5;
	Assigned.SetDefaultRetryPolicy(Policy);

	FClient Source(UnusedTransport());
	Assigned = Source;
	EXPECT_EQ(&Assigned.GetDefaultHeaders(), &Source.GetDefaultHeaders());
	EXPECT_TRUE(Assigned.GetDefaultHeaders().IsEmpty());
	// The source has no policy, so the assigned client has none any more.
	EXPECT_EQ(Assigned.RevokeApiKey(FZizevaAuthV1RevokeApiKeyRequest())->RetrySource, EConnectRetrySource::None);
	// The former map lives on only in the call that holds it.
	Assigned.AddDefaultHeader(TEXT("x-new"), TEXT("2"));
	EXPECT_EQ(Pairs(OldCall->ClientHeaders.Get()), (FPairs{{"x-old", "1"}}));

	Assigned = Assigned;
	EXPECT_EQ(&Assigned.GetDefaultHeaders(), &Source.GetDefaultHeaders());

	FClient Other(UnusedTransport());
	Other.AddDefaultHeader(TEXT("x-other"), TEXT("o"));
	Other.SetDefaultRetryPolicy(Policy);
	const TMap<FString, FString>* OtherMap = &Other.GetDefaultHeaders();
	const TMap<FString, FString>* AssignedMap = &Assigned.GetDefaultHeaders();
	Assigned = MoveTemp(Other);
	EXPECT_EQ(&Assigned.GetDefaultHeaders(), OtherMap);
	EXPECT_EQ(&Other.GetDefaultHeaders(), AssignedMap);
	EXPECT_EQ(Assigned.RevokeApiKey(FZizevaAuthV1RevokeApiKeyRequest())->RetryPolicy.MaxAttempts, 5);
}

TEST(ClientConfiguration, ACallSharesTheClientsContainersAndCopiesItsPolicyAndRequest)
{
	const TSharedRef<FConnectTransport> Transport = UnusedTransport();
	FZizevaAuthV1AuthServiceClient Client(Transport);
	FConnectRetryPolicy Policy;
	Policy.MaxAttempts = 4;
	Policy.RetryableCodes.Add(16);
	Client.SetDefaultRetryPolicy(Policy);

	FZizevaAuthV1LoginRequest Request;
	Request.Email = TEXT("a@example.com");
	const auto Call = Client.Login(Request);
	Request.Email = TEXT("changed@example.com");
	EXPECT_EQ(Call->Request.Email, TEXT("a@example.com"));
	EXPECT_EQ(Call->Path, TEXT("/zizeva.auth.v1.AuthService/Login"));
	EXPECT_FALSE(Call->bNoSideEffects);
	EXPECT_FALSE(Call->bBegun);

	EXPECT_EQ(&Call->ClientHeaders.Get(), &Client.GetDefaultHeaders());
	EXPECT_EQ(Call->ClientInterceptors.Get(), &Client.GetInterceptors());
	EXPECT_EQ(&Call->Transport.Get(), &Transport.Get());

	// The call holds its own copy of the policy: clearing the client's leaves it.
	Client.SetDefaultRetryPolicy(TOptional<FConnectRetryPolicy>());
	EXPECT_EQ(Call->RetrySource, EConnectRetrySource::ClientDefault);
	EXPECT_EQ(Call->RetryPolicy.MaxAttempts, 4);
	EXPECT_TRUE(Call->RetryPolicy.RetryableCodes.Contains(16));
	const auto Later = Client.Logout(FZizevaAuthV1LogoutRequest());
	EXPECT_EQ(Later->RetrySource, EConnectRetrySource::None);
	EXPECT_EQ(Later->RetryPolicy.MaxAttempts, 3);
}

TEST(ClientConfiguration, ACallThatIsNeverStartedSendsNothingAndIsReleased)
{
	const TSharedRef<FConnectTransport> Transport = UnusedTransport();
	const TSharedRef<FAttemptCounter> Counter = MakeShared<FAttemptCounter>();
	Transport->AddInterceptor(Counter);
	int32 Tracked = 0;
	Transport->SetCallTracker([&Tracked](TSharedRef<IConnectActiveCall>) { ++Tracked; });

	TWeakPtr<FConnectCall<FZizevaAuthV1LogoutRequest, FZizevaAuthV1LogoutResponse>> Weak;
	{
		FZizevaAuthV1AuthServiceClient Client(Transport);
		Weak = Client.Logout(FZizevaAuthV1LogoutRequest());
	}
	ZizevaTest::PumpFor(0.05);
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_EQ(Counter->Total(), 0);
	EXPECT_EQ(Tracked, 0);
	Transport->SetCallTracker(nullptr);
}
