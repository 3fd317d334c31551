// Helpers of the session suites: fake AuthService calls that record what was sent and answer when the test
// says, results of each kind, a scoped state directory and command line, and event recorders.
#pragma once

#include "CoreMinimal.h"
#include "Misc/CommandLine.h"
#include "ZizevaEditorPreferences.h"
#include "ZizevaSession.h"
#include "ZizevaTestPump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace ZizevaSessionTest
{
	// The std::string copies the bytes, because the buffer behind TCHAR_TO_UTF8 lives only until
	// the end of the statement. Assertions on the result compare by content with plain literals
	// and print readable text.
	inline std::string Str(const FString& Value)
	{
		return std::string(TCHAR_TO_UTF8(*Value));
	}

	// T appears in no parameter, so the caller names it, as in
	// Failed<FZizevaAuthV1RefreshResponse>(14). That result carries RawCode 14, the message
	// "failed" and the Rpc domain.
	template <typename T>
	TProtoResult<T> Failed(int32 Code, const TCHAR* Message = TEXT("failed"), EZizevaProtoErrorDomain Domain = EZizevaProtoErrorDomain::Rpc)
	{
		FZizevaProtoError Error;
		Error.Domain = Domain;
		Error.RawCode = Code;
		Error.Message = Message;
		return TProtoResult<T>::MakeError(Error);
	}

	inline TProtoResult<FZizevaAuthV1RefreshResponse> RefreshedPair(const TCHAR* Access, const TCHAR* Refresh)
	{
		FZizevaAuthV1RefreshResponse Response;
		// Filling Tokens does not raise this flag, so it is set by hand to mark the pair as
		// present.
		Response.bHasTokens = true;
		Response.Tokens.AccessToken = Access;
		Response.Tokens.RefreshToken = Refresh;
		return TProtoResult<FZizevaAuthV1RefreshResponse>::MakeOk(Response);
	}

	// The answer holds an access token alone: a session signed in by API key keeps an empty
	// refresh token.
	inline TProtoResult<FZizevaAuthV1ExchangeApiKeyResponse> KeyAccess(const TCHAR* Access)
	{
		FZizevaAuthV1ExchangeApiKeyResponse Response;
		Response.AccessToken = Access;
		return TProtoResult<FZizevaAuthV1ExchangeApiKeyResponse>::MakeOk(Response);
	}

	inline TProtoResult<FZizevaAuthV1RealtimeTokenResponse> RealtimeGranted(const TCHAR* Token)
	{
		FZizevaAuthV1RealtimeTokenResponse Response;
		Response.Token = Token;
		return TProtoResult<FZizevaAuthV1RealtimeTokenResponse>::MakeOk(Response);
	}

	/** AuthService calls that record their input and keep their completion until the test answers. */
	struct FFakeAuth
	{
		// The three arrays of sent values only grow, while the arrays of completions shrink as
		// answers are given. After two refreshes and one answer, RefreshTokensSent holds 2 entries
		// and Refreshes holds 1.
		TArray<FString> RefreshTokensSent;
		TArray<TFunction<void(const TProtoResult<FZizevaAuthV1RefreshResponse>&)>> Refreshes;
		TArray<FString> KeysSent;
		TArray<TFunction<void(const TProtoResult<FZizevaAuthV1ExchangeApiKeyResponse>&)>> Exchanges;
		TArray<FString> RealtimeAccessSent;
		TArray<TFunction<void(const TProtoResult<FZizevaAuthV1RealtimeTokenResponse>&)>> RealtimeCalls;
		int32 SilentSignIns = 0;

		// The lambdas capture this, so the fake must stay at the same address and outlive every
		// use of the returned calls. None of them completes by itself, which lets a test inspect
		// the session while a call is still in flight.
		FZizevaSession::FAuthCalls Make(bool bWithSilentSignIn = true)
		{
			FZizevaSession::FAuthCalls Calls;
			Calls.Refresh = [this](const FZizevaAuthV1RefreshRequest& Request, TFunction<void(const TProtoResult<FZizevaAuthV1RefreshResponse>&)> OnDone)
			{
				RefreshTokensSent.Add(Request.RefreshToken);
				Refreshes.Add(MoveTemp(OnDone));
			};
			Calls.ExchangeApiKey = [this](const FString& Key, TFunction<void(const TProtoResult<FZizevaAuthV1ExchangeApiKeyResponse>&)> OnDone)
			{
				KeysSent.Add(Key);
				Exchanges.Add(MoveTemp(OnDone));
			};
			Calls.RealtimeToken = [this](const FString& Access, TFunction<void(const TProtoResult<FZizevaAuthV1RealtimeTokenResponse>&)> OnDone)
			{
				RealtimeAccessSent.Add(Access);
				RealtimeCalls.Add(MoveTemp(OnDone));
			};
			// With false, SilentSignIn keeps its default value. The lambda only counts, as there
			// is no completion to keep.
			if (bWithSilentSignIn)
			{
				Calls.SilentSignIn = [this]() { ++SilentSignIns; };
			}
			return Calls;
		}

		/** Answers the oldest unanswered call of that kind. */
		template <typename T, typename Fn>
		static void AnswerOldest(TArray<Fn>& Pending, const TProtoResult<T>& Result)
		{
			// A failed ASSERT returns from this helper only, so the calling test runs on after the
			// failure is recorded.
			ASSERT_GT(Pending.Num(), 0);
			// The completion leaves the array before it runs, because it may start another call
			// that appends to the same array. With one call pending whose completion starts a
			// retry, the array is emptied first and then holds just the retry, ready for the next
			// answer.
			Fn Done = MoveTemp(Pending[0]);
			Pending.RemoveAt(0);
			Done(Result);
		}
		void AnswerRefresh(const TProtoResult<FZizevaAuthV1RefreshResponse>& Result) { AnswerOldest(Refreshes, Result); }
		void AnswerExchange(const TProtoResult<FZizevaAuthV1ExchangeApiKeyResponse>& Result) { AnswerOldest(Exchanges, Result); }
		void AnswerRealtime(const TProtoResult<FZizevaAuthV1RealtimeTokenResponse>& Result) { AnswerOldest(RealtimeCalls, Result); }
	};

	/** Every event of a session, in order, as short texts. */
	struct FEventLog
	{
		TArray<FString> Events;

		// The handlers capture this, so the log must outlive the session's broadcasts. Events
		// before this call are not recorded, and watching the same session twice logs each event
		// twice.
		void Watch(FZizevaSession& Session)
		{
			Session.OnTokensChanged.AddLambda([this](const FString& Access, const FString& Refresh) { Events.Add(FString::Printf(TEXT("tokens(%s,%s)"), *Access, *Refresh)); });
			Session.OnSigningOut.AddLambda([this]() { Events.Add(TEXT("signing-out")); });
			Session.OnSignedOut.AddLambda([this]() { Events.Add(TEXT("signed-out")); });
			Session.OnAuthStatus.AddLambda([this](bool bFinal, bool bSuccess, const FString& Message)
			{
				// A final success with the message "Done" becomes "status(final,ok,Done)".
				Events.Add(FString::Printf(TEXT("status(%s,%s,%s)"), bFinal ? TEXT("final") : TEXT("progress"), bSuccess ? TEXT("ok") : TEXT("fail"), *Message));
			});
		}

		// A prefix can select a group: "status(final" counts the final statuses whatever their
		// outcome, and "sign" counts both "signing-out" and "signed-out".
		int32 Count(const FString& Prefix) const
		{
			int32 N = 0;
			for (const FString& Event : Events)
			{
				N += Event.StartsWith(Prefix, ESearchCase::CaseSensitive) ? 1 : 0;
			}
			return N;
		}

		// Comparing this one string checks the order of the events and that no extra one came.
		std::string Joined() const
		{
			return Str(FString::Join(Events, TEXT(" | ")));
		}
	};

	/** A fresh state directory on the command line, and nothing else from it, for its lifetime. */
	class FScopedStateDir
	{
	public:
		FScopedStateDir()
			: SavedCommandLine(FCommandLine::Get())
		{
			// This replaces the whole command line; the quotes keep a path with spaces in one
			// piece. SavedCommandLine was filled before this body ran.
			FCommandLine::Set(*FString::Printf(TEXT("-ZizevaStateDir=\"%s\""), *Dir.GetPath()));
		}
		// The old line is back before Dir is destroyed, since members go after the destructor's
		// body.
		~FScopedStateDir() { FCommandLine::Set(*SavedCommandLine); }

		FString File(const TCHAR* Name) const { return Dir.File(Name); }
		const FString& GetPath() const { return Dir.GetPath(); }

	private:
		ZizevaTest::FTempDir Dir;
		FString SavedCommandLine;
	};

	/** Puts the live preferences on a Custom environment for its lifetime. */
	class FScopedEnvironment
	{
	public:
		FScopedEnvironment(const FString& ApiBaseUrl, const FString& Issuer = TEXT("http://127.0.0.1:9/issuer"))
			: Prefs(GetMutableDefault<UZizevaEditorPreferences>())
			, SavedEnvironment(Prefs->Environment)
			, SavedWeb(Prefs->WebBaseUrl)
			, SavedIssuer(Prefs->AuthIssuer)
			, SavedApi(Prefs->ApiBaseUrl)
		{
			Set(ApiBaseUrl, Issuer);
		}
		~FScopedEnvironment()
		{
			// After the engine's exit the preferences went with every other object: there is nothing to put back.
			if (!UObjectInitialized())
			{
				return;
			}
			Prefs->Environment = SavedEnvironment;
			Prefs->WebBaseUrl = SavedWeb;
			Prefs->AuthIssuer = SavedIssuer;
			Prefs->ApiBaseUrl = SavedApi;
		}
		// May be called again within the scope: the saved values stay those read at construction,
		// so the destructor goes back to them and not to the previous Set.
		void Set(const FString& ApiBaseUrl, const FString& Issuer)
		{
			Prefs->Environment = EZizevaEnvironment::Custom;
			Prefs->WebBaseUrl = TEXT("http://127.0.0.1:9/web");
			Prefs->AuthIssuer = Issuer;
			Prefs->ApiBaseUrl = ApiBaseUrl;
		}
		// Declared ahead of the saved values, because members are initialised in declaration order
		// and those read through this pointer.
		UZizevaEditorPreferences* const Prefs;

	private:
		EZizevaEnvironment SavedEnvironment;
		FString SavedWeb, SavedIssuer, SavedApi;
	};

	/** Sets an environment variable for its lifetime (unset when Value is null). */
	class FScopedEnv
	{
	public:
		FScopedEnv(const char* InName, const char* Value)
			: Name(InName)
		{
			if (const char* Old = getenv(InName))
			{
				// Tells a variable that was set to an empty string from one that was not set, so
				// that the destructor restores the right one.
				bHad = true;
				// Copied before the change below, since setenv or unsetenv may invalidate the
				// pointer getenv returned.
				Saved = Old;
			}
			if (Value)
			{
				setenv(InName, Value, 1);
			}
			else
			{
				unsetenv(InName);
			}
		}
		// Nested scopes on one name must end in reverse order. A test's own key inside the
		// fixture's NoKey first goes back to unset, then NoKey restores what the process started
		// with.
		~FScopedEnv()
		{
			if (bHad)
			{
				setenv(Name.c_str(), Saved.c_str(), 1);
			}
			else
			{
				unsetenv(Name.c_str());
			}
		}

	private:
		std::string Name;
		std::string Saved;
		bool bHad = false;
	};
}
