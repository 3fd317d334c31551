// The job's first steps: sign in with the API key, clear what earlier runs left on the service, read the
// signed-in user and find or create the run's project.
#include "HostJob.h"
#include "HostJobCalls.h"

#include "HAL/PlatformMisc.h"
#include "HAL/PlatformTime.h"
#include "ZizevaOutsideText.h"
#include "HostRunRecord.h"
#include "ZizevaApi.h"
#include "ZizevaEditorLibrary.h"
#include "ZizevaEditorServices.h"
#include "ZizevaSession.h"
#include "ZizevaUploader.h"
#include "zizeva/hosts/v1/ZizevaHostsV1Commands.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <sys/socket.h>

namespace
{
	/** How much of a name or id from the command line or the service a line repeats. */
	constexpr int32 MaxShownChars = 80;

	/** How the description of a project the host makes begins (the sequence's path follows). */
	const TCHAR* const HostProjectDescription = TEXT("Made by the Zizeva headless host for");

	/**
	 * A look-up of the API URL's host name, on a thread of its own (a resolver may take seconds to answer), for an
	 * attempt that got no answer: the HTTP module says only that the connection failed or stalled.
	 */
	struct FHostNameLookup
	{
		enum EState : int
		{
			Idle,
			Running,
			Resolves,
			/** The resolver says that the name does not exist, or has no address. */
			DoesNotResolve,
		};
		std::atomic<int> State{Idle};
		/** The resolver's words, set before State becomes DoesNotResolve. */
		std::string Why;
	};

	/** Starts looking the name up, unless a look-up runs or found it. */
	void LookUp(const std::shared_ptr<FHostNameLookup>& Lookup, const FString& Name)
	{
		int Expected = FHostNameLookup::Idle;
		if (Name.IsEmpty() || !Lookup->State.compare_exchange_strong(Expected, FHostNameLookup::Running))
		{
			return;
		}
		std::thread([Lookup, Utf8 = std::string(TCHAR_TO_UTF8(*Name))]()
			{
				addrinfo Hints = {};
				Hints.ai_family = AF_UNSPEC;
				Hints.ai_socktype = SOCK_STREAM;
				addrinfo* Found = nullptr;
				const int Result = getaddrinfo(Utf8.c_str(), nullptr, &Hints, &Found);
				if (Found != nullptr)
				{
					freeaddrinfo(Found);
				}
				// Only an answer that the name has no address is final; a resolver that cannot answer now may later.
				if (Result == EAI_NONAME || Result == EAI_NODATA)
				{
					Lookup->Why = gai_strerror(Result);
					Lookup->State.store(FHostNameLookup::DoesNotResolve);
				}
				else
				{
					Lookup->State.store(Result == 0 ? FHostNameLookup::Resolves : FHostNameLookup::Idle);
				}
			}).detach();
	}

	/**
	 * A request of the host's own to the sign-in's address, on a thread of its own, that does not follow a redirect: the
	 * HTTP module follows one by itself and sends a 301, 302 or 303's sign-in on as a GET without its body, so what the
	 * sign-in met there (a 405 of the service's own path, a page, no answer at all) names nothing of the redirect. A HEAD,
	 * which nothing carries out.
	 */
	struct FRedirectProbe
	{
		enum EState : int
		{
			Idle,
			Running,
			Done,
		};
		std::atomic<int> State{Idle};
		/** Set before State becomes Done: the status of the address's answer (0: none came), and where a redirect sends
		 *  the request (libcurl's reading of its Location, made absolute). */
		long Status = 0;
		std::string Location;

		bool Redirects() const
		{
			return State.load() == Done && (Status == 301 || Status == 302 || Status == 303);
		}
	};

	/** How long the probe waits for the address's answer. */
	constexpr long RedirectProbeMs = 5000;

	/** Starts the probe of the address, unless one runs or one got its answer. */
	void ProbeForRedirect(const std::shared_ptr<FRedirectProbe>& Probe, const FString& Url)
	{
		int Expected = FRedirectProbe::Idle;
		if (!Probe->State.compare_exchange_strong(Expected, FRedirectProbe::Running))
		{
			// One that got no answer may be made again.
			if (Expected != FRedirectProbe::Done || Probe->Status != 0 || !Probe->State.compare_exchange_strong(Expected, FRedirectProbe::Running))
			{
				return;
			}
		}
		std::thread([Probe, Utf8 = std::string(TCHAR_TO_UTF8(*Url))]()
			{
				long Status = 0;
				std::string Location;
				if (CURL* Easy = curl_easy_init())
				{
					curl_easy_setopt(Easy, CURLOPT_URL, Utf8.c_str());
					curl_easy_setopt(Easy, CURLOPT_NOBODY, 1L);
					curl_easy_setopt(Easy, CURLOPT_FOLLOWLOCATION, 0L);
					curl_easy_setopt(Easy, CURLOPT_PROTOCOLS_STR, "http,https");
					curl_easy_setopt(Easy, CURLOPT_NOSIGNAL, 1L);
					curl_easy_setopt(Easy, CURLOPT_TIMEOUT_MS, RedirectProbeMs);
					if (curl_easy_perform(Easy) == CURLE_OK)
					{
						curl_easy_getinfo(Easy, CURLINFO_RESPONSE_CODE, &Status);
						char* Redirect = nullptr;
						if (curl_easy_getinfo(Easy, CURLINFO_REDIRECT_URL, &Redirect) == CURLE_OK && Redirect != nullptr)
						{
							Location = Redirect;
						}
					}
					curl_easy_cleanup(Easy);
				}
				Probe->Status = Status;
				Probe->Location = MoveTemp(Location);
				Probe->State.store(FRedirectProbe::Done);
			}).detach();
	}

	/** A redirect the probe found, as a line names it: "HTTP 301 to https://..., a redirect the HTTP module follows by
	 *  itself, sending the sign-in on as a GET without its body". */
	FString RedirectWords(const FRedirectProbe& Found)
	{
		const FString Location = ZizevaOutsideText::OneLine(UTF8_TO_TCHAR(Found.Location.c_str()), 2 * MaxShownChars);
		return FString::Printf(TEXT("HTTP %ld%s, a redirect the HTTP module follows by itself, sending the sign-in on as a GET without its body"), Found.Status,
			Location.IsEmpty() ? TEXT("") : *FString::Printf(TEXT(" to %s"), *Location));
	}

	/** The Content-Types of the protocol's own answers (messages and error bodies). */
	bool IsProtocolContentType(const FString& ContentType)
	{
		return ContentType.StartsWith(TEXT("application/proto"), ESearchCase::IgnoreCase) || ContentType.StartsWith(TEXT("application/json"), ESearchCase::IgnoreCase);
	}
}

const TCHAR* const FHostJob::SignInStep = TEXT("sign-in");

const TCHAR* const FHostJob::SignInUnreachedAdvice = TEXT("check --api-url, its scheme too (https:// for a service that speaks plain HTTP, or the reverse), and that the service runs there");

FString FHostJob::NameToResolve(const FString& Url)
{
	const int32 SchemeEnd = Url.Find(TEXT("://"));
	if (SchemeEnd == INDEX_NONE)
	{
		return FString();
	}
	const FString Scheme = Url.Left(SchemeEnd).ToLower();
	for (const TCHAR* Variable : {TEXT("all_proxy"), TEXT("ALL_PROXY"), Scheme == TEXT("https") ? TEXT("https_proxy") : TEXT("http_proxy"), Scheme == TEXT("https") ? TEXT("HTTPS_PROXY") : TEXT("")})
	{
		if (*Variable != 0 && !FPlatformMisc::GetEnvironmentVariable(Variable).IsEmpty())
		{
			return FString();
		}
	}
	FString Authority = Url.Mid(SchemeEnd + 3);
	int32 End = INDEX_NONE;
	if (Authority.FindChar(TEXT('/'), End))
	{
		Authority.LeftInline(End);
	}
	if (Authority.StartsWith(TEXT("[")))
	{
		return FString();
	}
	if (Authority.FindChar(TEXT(':'), End))
	{
		Authority.LeftInline(End);
	}
	// An IPv4 address, in any of the forms the HTTP module takes for one (127.0.0.1, 127.1, 0x7f000001), is no name.
	// The C library's reader takes more than that after a space; an address holds only digits, dots and the x of hex.
	const bool bAddressLike = Authority.FindLastCharByPredicate([](TCHAR Char) { return !FChar::IsHexDigit(Char) && Char != TEXT('.') && Char != TEXT('x') && Char != TEXT('X'); }) == INDEX_NONE;
	in_addr Address = {};
	if (!Authority.IsEmpty() && bAddressLike && inet_aton(TCHAR_TO_UTF8(*Authority), &Address) != 0)
	{
		return FString();
	}
	return Authority;
}

FString FHostJob::SignInDeadEnd(const FHostCallWatcher::FAttempt& Attempt)
{
	if (Attempt.bOk)
	{
		// A Zizeva API answers the exchange with an access token or refuses it.
		return TEXT("an answer without an access token");
	}
	const FZizevaProtoError& Error = Attempt.Error;
	if (Error.Domain != EZizevaProtoErrorDomain::Rpc)
	{
		return FString();
	}
	// The transport notes the status it read the code from when the answer gave no code of the protocol's (a front's
	// page, JSON or not, a success not in the call's codec, a redirect the HTTP module could not follow), and says
	// "failed to decode response payload" for a success in the call's codec whose body is not the answer's message.
	const int32 Status = Error.HttpStatus;
	const FString Type = Attempt.ContentType.IsEmpty() ? FString(TEXT("no Content-Type")) : ZizevaOutsideText::OneLine(Attempt.ContentType, MaxShownChars);
	if (Status >= 200 && Status <= 299)
	{
		// No answer of the service's, and not one a later attempt is likely to get past: a web page, an empty answer.
		return IsProtocolContentType(Attempt.ContentType) ? FString::Printf(TEXT("an answer with %s that is not the sign-in's"), *Type)
														  : FString::Printf(TEXT("an answer with %s instead of the protocol's"), *Type);
	}
	if (Status >= 300 && Status <= 399)
	{
		// The service is not at the URL: something there sends the sign-in elsewhere (http:// to https://, another path).
		return FString::Printf(TEXT("HTTP %d, a redirect, which the sign-in does not follow"), Status);
	}
	if (Status != 0)
	{
		// A server error, an unreachable upstream, a request timeout and too many requests pass, and so does a front's 401
		// or 403 in the service's place, which is no word of the service's on the key (asked again, as after no answer).
		// The 5xx that say the server does not do what was asked (501 from a plain web server, 505, 506, 508, 510, 511
		// from a captive portal) and the other refusals of the request are no Zizeva API's; waiting does not change them.
		const bool bServerSaysNo = Status == 501 || Status == 505 || Status == 506 || Status == 508 || Status == 510 || Status == 511;
		const bool bMayPass = (Status >= 500 && !bServerSaysNo) || Status == 408 || Status == 429 || Status == 401 || Status == 403;
		return bMayPass ? FString() : FString::Printf(TEXT("HTTP %d, %s"), Status, *Type);
	}
	const EZizevaConnectCode Code = Error.GetConnectCode();
	if (Code == EZizevaConnectCode::NotFound || Code == EZizevaConnectCode::Unimplemented)
	{
		// The protocol's answer for a procedure the server does not have.
		const FString Name = ZizevaConnectCodeName(static_cast<int32>(Code));
		return Error.Message.IsEmpty() ? Name : FString::Printf(TEXT("%s: %s"), *Name, *ZizevaOutsideText::OneLine(Error.Message, MaxShownChars));
	}
	if (Code == EZizevaConnectCode::Internal && Error.Message.Equals(TEXT("failed to decode response payload")))
	{
		return FString::Printf(TEXT("an answer with %s that is not the sign-in's"), *Type);
	}
	return FString();
}

void FHostJob::SignIn()
{
	Say(FString::Printf(TEXT("Signing in with an API key at %s"), *Services->Api->GetBaseUrl()));
	TSharedRef<FZizevaSession> Session = Services->Session.ToSharedRef();
	if (!Session->UsesApiKey())
	{
		// The session ignores a key without the zzv_ prefix; say so rather than that there is none.
		const FString Given = FPlatformMisc::GetEnvironmentVariable(TEXT("ZIZEVA_API_KEY")).TrimStartAndEnd();
		Fail(Given.IsEmpty() ? TEXT("no API key: set ZIZEVA_API_KEY") : TEXT("the API key in ZIZEVA_API_KEY does not start with zzv_"));
		return;
	}
	TSharedPtr<FString> AuthError = MakeShared<FString>();
	// An answer no Zizeva API gives, said once the probe tells whether a redirect led to it.
	TSharedPtr<FString> DeadEndSeen = MakeShared<FString>();
	// What the last attempt that may pass got, for the line after the wait.
	TSharedPtr<FString> LastAnswer = MakeShared<FString>();
	// The last retry line said: each attempt that fails alike goes without one.
	TSharedPtr<FString> LastRetryLine = MakeShared<FString>();
	TWeakPtr<FZizevaSession> WeakStatusSession = Session;
	const TSharedRef<FHostCallWatcher> Calls = Watcher.ToSharedRef();
	const FString BaseUrl = Services->Api->GetBaseUrl();
	// A name that does not resolve fails each attempt as a service that is down does; waiting cannot help it.
	const std::shared_ptr<FHostNameLookup> Lookup = std::make_shared<FHostNameLookup>();
	const FString HostName = NameToResolve(BaseUrl);
	// A redirect at the sign-in's address, which the HTTP module follows by itself, is waited out by no attempt.
	const std::shared_ptr<FRedirectProbe> Redirect = std::make_shared<FRedirectProbe>();
	const FString SignInUrl = BaseUrl + HostJobCalls::ExchangeApiKey;
	// The session sends the sign-in again on its own backoff (5 s, then 10, 20, ...); under the rule it goes again
	// after the host's, while the step's limit lasts.
	PluginCallsUnderRule({HostJobCalls::ExchangeApiKey}, Options.StepTimeoutSeconds, [WeakStatusSession]()
		{
			const TSharedPtr<FZizevaSession> Again = WeakStatusSession.Pin();
			if (Again && !Again->HasTokens())
			{
				Again->TrySilentSignIn();
			}
		});
	Session->OnAuthStatus.AddLambda([AuthError, DeadEndSeen, LastAnswer, LastRetryLine, WeakStatusSession, Calls, BaseUrl, Lookup, HostName, Redirect, SignInUrl](
										bool bFinal, bool bSuccess, const FString& Message)
		{
			if (bSuccess || !AuthError->IsEmpty() || !DeadEndSeen->IsEmpty())
			{
				return;
			}
			const TSharedPtr<FZizevaSession> Pinned = WeakStatusSession.Pin();
			// The session's words and the service's answer, on one line.
			const FString Cause = Pinned ? ZizevaOutsideText::OneLine(Pinned->GetLastSignInError(), 2 * MaxShownChars) : FString();
			const FString Said = ZizevaOutsideText::OneLine(Message, 2 * MaxShownChars);
			// An answer no Zizeva API gives ends the wait at once, whether the session retries it or takes it for a refusal.
			const FHostCallWatcher::FAttempt* Attempt = Calls->LastAttempt(HostJobCalls::ExchangeApiKey);
			const FString DeadEnd = Attempt ? SignInDeadEnd(*Attempt) : FString();
			if (!DeadEnd.IsEmpty())
			{
				const bool bRedirected = Attempt->Error.HttpStatus >= 300 && Attempt->Error.HttpStatus <= 399;
				if (bRedirected)
				{
					*AuthError = FString::Printf(TEXT("%s answers the API-key sign-in as no Zizeva API does (%s); check --api-url, its scheme and path: give the address the service itself answers at"),
						*BaseUrl, *DeadEnd);
				}
				else
				{
					// What answered may be where a redirect of the address sent the sign-in: the probe tells.
					*DeadEndSeen = DeadEnd;
					ProbeForRedirect(Redirect, SignInUrl);
				}
			}
			else if (bFinal)
			{
				*AuthError = Cause.IsEmpty() ? FString::Printf(TEXT("sign-in failed: %s"), Said.IsEmpty() ? TEXT("sign-in refused") : *Said)
											 : FString::Printf(TEXT("sign-in failed: %s (%s); set ZIZEVA_API_KEY to a valid key"), *Said, *Cause);
			}
			else if (Attempt && IsServiceRefusal(*Attempt))
			{
				// The session sends again what it does not take for a refusal of the key; an error of the service's own
				// that says the call was not carried out stays what it is (too many requests is the service busy, no
				// refusal).
				*AuthError = CallFailed(HostJobCalls::ExchangeApiKey, HostJobCalls::Describe(Attempt->Error));
			}
			else if (!Message.IsEmpty())
			{
				if (Attempt && !Attempt->bAnswered && IsUnavailable(*Attempt))
				{
					LookUp(Lookup, HostName);
					// A sign-in that went and got no answer may have been sent on, as a GET without its body, to a server
					// that waits for that body.
					if (!Attempt->Error.bNeverReachedService)
					{
						ProbeForRedirect(Redirect, SignInUrl);
					}
				}
				// A retry says why the last attempt did not sign in (no answer, a 500 ...), once for each answer in a row; the
				// session's words for any of them are that it is unreachable, where the service said that it is too busy.
				*LastAnswer = Cause.IsEmpty() ? Said : Cause;
				const FString Retrying = Attempt && IsBusy(*Attempt) ? FString(TEXT("Zizeva is too busy \u2014 retrying")) : Said;
				const FString Line = Cause.IsEmpty() ? FString::Printf(TEXT("  sign-in: %s"), *Retrying) : FString::Printf(TEXT("  sign-in: %s (last answer: %s)"), *Retrying, *Cause);
				if (!Line.Equals(*LastRetryLine, ESearchCase::CaseSensitive))
				{
					*LastRetryLine = Line;
					Say(Line);
				}
			}
		});
	// The editor module signs in silently on the first tick after its start-up; the job waits for that, as a
	// script would: while the service is down or answers as a busy service does, for the step's time (60 s),
	// within the job's own --timeout.
	WaitFor(SignInStep, Options.StepTimeoutSeconds,
		[AuthError, DeadEndSeen, Lookup, Redirect]()
		{
			return !AuthError->IsEmpty() || UZizevaEditorLibrary::IsSignedIn() || Lookup->State.load() == FHostNameLookup::DoesNotResolve || Redirect->Redirects()
				|| (!DeadEndSeen->IsEmpty() && Redirect->State.load() == FRedirectProbe::Done);
		},
		[this, AuthError, DeadEndSeen, LastAnswer, BaseUrl, Lookup, HostName, Redirect]()
		{
			EndPluginCallsRule();
			if (!AuthError->IsEmpty())
			{
				Fail(*AuthError);
				return;
			}
			const FString AddressAdvice = TEXT("check --api-url, its scheme and path: give the address the service itself answers at");
			if (!DeadEndSeen->IsEmpty())
			{
				Fail(Redirect->Redirects()
						? FString::Printf(TEXT("%s answers the API-key sign-in as no Zizeva API does (%s, after %s); %s"), *BaseUrl, **DeadEndSeen, *RedirectWords(*Redirect), *AddressAdvice)
						: FString::Printf(TEXT("%s answers the API-key sign-in as no Zizeva API does (%s); check --api-url"), *BaseUrl, **DeadEndSeen));
				return;
			}
			if (!UZizevaEditorLibrary::IsSignedIn() && Redirect->Redirects())
			{
				Fail(FString::Printf(TEXT("%s answers the API-key sign-in as no Zizeva API does (%s, where it got no answer); %s"), *BaseUrl, *RedirectWords(*Redirect), *AddressAdvice));
				return;
			}
			if (!UZizevaEditorLibrary::IsSignedIn() && Lookup->State.load() == FHostNameLookup::DoesNotResolve)
			{
				Fail(FString::Printf(TEXT("the host name %s does not resolve (%s); check --api-url"), *ZizevaOutsideText::OneLine(HostName, MaxShownChars), UTF8_TO_TCHAR(Lookup->Why.c_str())));
				return;
			}
			if (!UZizevaEditorLibrary::IsSignedIn())
			{
				// A service that answered that it is too busy is there: only its time to answer is what the run lacked.
				const FHostCallWatcher::FAttempt* Last = Watcher->LastAttempt(HostJobCalls::ExchangeApiKey);
				if (Last && IsBusy(*Last))
				{
					Fail(FString::Printf(TEXT("no sign-in within %.0f s at %s: Zizeva stayed too busy for it (last answer: %s); run again later"), Options.StepTimeoutSeconds, *BaseUrl,
						*HostJobCalls::Describe(Last->Error)));
					return;
				}
				// A wrong scheme is waited out as a service that is down: a TLS handshake that fails (https:// to a service that
				// speaks plain HTTP) ends the request as a refused connection does, so nothing the run saw names it.
				Fail(FString::Printf(TEXT("no sign-in within %.0f s at %s%s; %s"), Options.StepTimeoutSeconds, *BaseUrl,
					LastAnswer->IsEmpty() ? TEXT("") : *FString::Printf(TEXT(" (last answer: %s)"), **LastAnswer), SignInUnreachedAdvice));
				return;
			}
			if (!UZizevaEditorLibrary::IsSignedInWithApiKey())
			{
				Fail(TEXT("the editor's session is not the API key's"));
				return;
			}
			Say(TEXT("Signed in with the API key"));
			FetchUser();
		},
		false);
}

void FHostJob::ClearLeftRuns()
{
	if (Options.Record.IsValid())
	{
		// A run that may still be running keeps what it holds; it stays listed for a later run to look at again.
		for (const FHostRunRecord::FKeptRun& Kept : Options.Record->GetKeptRuns())
		{
			Say(FString::Printf(TEXT("What an earlier run (session %s) holds on the service is left alone: %s"), *ZizevaOutsideText::OneLine(Kept.Run.SessionId, FHostRunRecord::MaxIdChars),
				*Kept.Why));
		}
	}
	// Only what an earlier run of this service and user left is this run's to clear: the service answers a clear alike
	// whether it held something or not, so a clear of another service's run would say nothing, and another user's
	// session is not this user's to clear. Those runs stay listed, for a run of their own service and user. A run of this
	// user's listed at another URL may have reached this service under another name (a front, a proxy, a DNS name for its
	// address): one whose project this service holds as this user's own is this service's, and cleared as its runs are.
	TArray<FHostRunRecord::FRun> Left;
	TArray<FHostRunRecord::FRun> Others;
	struct FLookup
	{
		FHostRunRecord::FRun Run;
		bool bDone = false;
		bool bHere = false;
	};
	const TSharedRef<TArray<FLookup>> Lookups = MakeShared<TArray<FLookup>>();
	for (const FHostRunRecord::FRun& Run : Options.Record.IsValid() ? Options.Record->GetLeftRuns() : TArray<FHostRunRecord::FRun>())
	{
		if (FHostRunRecord::IsOf(Run, Services->Api->GetBaseUrl(), UserId))
		{
			Left.Add(Run);
		}
		else if (!Run.Service.IsEmpty() && !Run.ProjectId.IsEmpty() && !UserId.IsEmpty() && Run.UserId.Equals(UserId, ESearchCase::CaseSensitive))
		{
			Lookups->Add({Run});
		}
		else
		{
			Others.Add(Run);
		}
	}
	if (Lookups->IsEmpty())
	{
		ClearRunsOf(Left, Others);
		return;
	}
	TWeakPtr<FZizevaApi> WeakApi = Services->Api;
	const double SentSeconds = FPlatformTime::Seconds();
	for (int32 Index = 0; Index < Lookups->Num(); ++Index)
	{
		FZizevaProjectsV1GetProjectRequest Request;
		Request.ProjectId = (*Lookups)[Index].Run.ProjectId;
		SendUnderRule(SentSeconds, Options.StepTimeoutSeconds,
			[WeakApi, Request, Lookups, Index, Owner = UserId](TFunction<void(const FHostCallWatcher::FAttempt&)> Done)
			{
				if (const TSharedPtr<FZizevaApi> Api = WeakApi.Pin())
				{
					HostJobCalls::StartUnderRule(Api->Projects()->GetProject(Request),
						[Lookups, Index, Request, Owner, Done](const TProtoResult<FZizevaProjectsV1GetProjectResponse>& Result)
						{
							(*Lookups)[Index].bHere = Result.bOk && Result.Value().Project.Id.Equals(Request.ProjectId, ESearchCase::CaseSensitive)
								&& Result.Value().Project.OwnerId.Equals(Owner, ESearchCase::CaseSensitive);
							Done(FHostCallWatcher::AttemptOf(Result));
						});
				}
			},
			[Lookups, Index](const FHostCallWatcher::FAttempt&) { (*Lookups)[Index].bDone = true; });
	}
	WaitFor(TEXT("the clean-up of earlier runs"), Options.StepTimeoutSeconds,
		[Lookups]() { return !Lookups->ContainsByPredicate([](const FLookup& Lookup) { return !Lookup.bDone; }); },
		[this, Lookups, Left, Others]() mutable
		{
			// One the service did not show to be its own (another service's, or no answer that says) stays another's.
			for (const FLookup& Lookup : *Lookups)
			{
				if (!Lookup.bHere)
				{
					Others.Add(Lookup.Run);
					continue;
				}
				Say(FString::Printf(TEXT("An earlier run (session %s) listed at %s ran against this service under another address: it holds that run's project %s, yours"),
					*ZizevaOutsideText::OneLine(Lookup.Run.SessionId, FHostRunRecord::MaxIdChars), *ZizevaOutsideText::OneLine(Lookup.Run.Service, MaxShownChars),
					*ZizevaOutsideText::OneLine(Lookup.Run.ProjectId, MaxShownChars)));
				Left.Add(Lookup.Run);
			}
			ClearRunsOf(Left, Others);
		},
		false, nullptr, {HostJobCalls::GetProject}, SentSeconds);
}

void FHostJob::ClearRunsOf(const TArray<FHostRunRecord::FRun>& Left, const TArray<FHostRunRecord::FRun>& OtherRuns)
{
	// A record that was full when the run started lists it once the clean-up has made room; one still full refuses it.
	const auto ListAndGoOn = [this]()
	{
		FString RecordError;
		FHostRunRecord::FRun Own{Services->SessionId};
		Own.Service = Services->Api->GetBaseUrl();
		Own.UserId = UserId;
		if (Options.Record.IsValid() && !Options.Record->Note(Own, RecordError))
		{
			Fail(RecordError);
			return;
		}
		if (Options.bFindProject)
		{
			FindProject();
		}
		else
		{
			CreateProject();
		}
	};
	TArray<FString> Others;
	for (const FHostRunRecord::FRun& Run : OtherRuns)
	{
		const FString Session = ZizevaOutsideText::OneLine(Run.SessionId, FHostRunRecord::MaxIdChars);
		Others.Add(!FHostRunRecord::IsOf(Run, Services->Api->GetBaseUrl(), FString())
				? FString::Printf(TEXT("session %s at %s"), *Session, *ZizevaOutsideText::OneLine(Run.Service, MaxShownChars))
				: FString::Printf(TEXT("session %s of user %s"), *Session, *ZizevaOutsideText::OneLine(Run.UserId, MaxShownChars)));
	}
	if (!Others.IsEmpty())
	{
		Say(FString::Printf(TEXT("What %s of another service or user left is left alone, and stays listed for a run against that service as that user: %s"),
			Others.Num() == 1 ? TEXT("an earlier run") : *FString::Printf(TEXT("%d earlier runs"), Others.Num()), *FString::Join(Others, TEXT(", "))));
	}
	if (Left.IsEmpty())
	{
		ListAndGoOn();
		return;
	}
	// Each earlier run's host session, presence and lease, cleared as its own sign-off would have, the resources of its
	// uploads that it could not release released, and each clear's answer judged as the sign-off judges its own.
	struct FClearing
	{
		FHostRunRecord::FRun Run;
		/** One per clear sent, in the order sent; on its way until its answer came. */
		TArray<FHostSignOffPart> Parts;
		/** A clear was refused for want of a valid sign-in, not for the run's sake. */
		bool bSignInRefused = false;
		/** Whether the run is known to have run against this service: its record names it, or this service holds its
		 *  project or one of its uploads. */
		bool bOfThisService = false;
		/** The look-up of its project that tells that, on its way. */
		bool bLookingUp = false;
	};
	TSharedRef<TArray<FClearing>> Clearings = MakeShared<TArray<FClearing>>();
	for (const FHostRunRecord::FRun& Run : Left)
	{
		FClearing& Clearing = Clearings->AddDefaulted_GetRef();
		Clearing.Run = Run;
		Clearing.bOfThisService = !Run.Service.IsEmpty();
	}
	TWeakPtr<FZizevaApi> WeakApi = Services->Api;
	const double SentSeconds = FPlatformTime::Seconds();
	const double Limit = Options.StepTimeoutSeconds;
	for (int32 Index = 0; Index < Clearings->Num(); ++Index)
	{
		const FHostRunRecord::FRun& Run = (*Clearings)[Index].Run;
		// Sends a clear under the retry rule, noted on its way until its last attempt ends. Call sends one attempt,
		// handing its answer to the function it is given.
		// Instead, when given and set, is what a call that found nothing it may clear ended as (a finished upload, kept; an
		// unfinished one that a finalisation may still finish, left).
		const auto Clear = [this, Clearings, Index, SentSeconds, Limit](const TCHAR* What, TFunction<void(TFunction<void(const FHostCallWatcher::FAttempt&)>)> Call,
			TSharedPtr<TOptional<FHostSignOffPart::EState>> Instead = nullptr, FDateTime MayFinishUntil = FDateTime())
		{
			FHostSignOffPart& Part = (*Clearings)[Index].Parts.AddDefaulted_GetRef();
			Part.What = What;
			Part.State = FHostSignOffPart::EState::InFlight;
			Part.SentSeconds = SentSeconds;
			// Its sends are read as one.
			const TSharedRef<FSendsAsOne> Sends = MakeShared<FSendsAsOne>();
			SendUnderRule(SentSeconds, Limit,
				[SendOne = MoveTemp(Call), Sends](TFunction<void(const FHostCallWatcher::FAttempt&)> Done)
				{
					SendOne([Done, Sends](const FHostCallWatcher::FAttempt& Attempt)
						{
							Sends->Take(Attempt);
							Done(Attempt);
						});
				},
				[Clearings, Index, At = (*Clearings)[Index].Parts.Num() - 1, What, SentSeconds, Instead, MayFinishUntil, Sends](const FHostCallWatcher::FAttempt& Last)
				{
					FHostCallWatcher::FAttempt Attempt = Sends->End(Last);
					FClearing& Clearing = (*Clearings)[Index];
					Attempt.SentSeconds = SentSeconds;
					Attempt.EndedSeconds = FPlatformTime::Seconds();
					Clearing.Parts[At] = ClearPart(What, Attempt);
					if (Instead.IsValid() && Instead->IsSet() && Clearing.Parts[At].State == FHostSignOffPart::EState::Done)
					{
						Clearing.Parts[At].State = Instead->GetValue();
						Clearing.Parts[At].SettlesAt = MayFinishUntil;
					}
					Clearing.bSignInRefused |= !Attempt.bOk && Attempt.Error.GetConnectCode() == EZizevaConnectCode::Unauthenticated;
				});
		};
		// A run an older host listed without its service is cleared here all the same, as a run of this service's
		// would be (a clear of what this service does not hold does nothing), but it counts as this service's only once
		// the service shows that it holds something of it: its project, or an upload (below).
		if (!(*Clearings)[Index].bOfThisService && !Run.ProjectId.IsEmpty())
		{
			(*Clearings)[Index].bLookingUp = true;
			FZizevaProjectsV1GetProjectRequest ProjectRequest;
			ProjectRequest.ProjectId = Run.ProjectId;
			SendUnderRule(SentSeconds, Limit,
				[WeakApi, ProjectRequest](TFunction<void(const FHostCallWatcher::FAttempt&)> Done)
				{
					if (const TSharedPtr<FZizevaApi> Api = WeakApi.Pin())
					{
						HostJobCalls::StartUnderRule(Api->Projects()->GetProject(ProjectRequest),
							[Done](const TProtoResult<FZizevaProjectsV1GetProjectResponse>& Result) { Done(FHostCallWatcher::AttemptOf(Result)); });
					}
				},
				[Clearings, Index](const FHostCallWatcher::FAttempt& Attempt)
				{
					FClearing& Clearing = (*Clearings)[Index];
					Clearing.bLookingUp = false;
					Clearing.bOfThisService |= Attempt.bOk;
				});
		}
		FZizevaHostsV1ClearHostSessionRequest HostRequest;
		HostRequest.Host = TEXT("unreal");
		HostRequest.SessionId = Run.SessionId;
		Clear(TEXT("host session"), [WeakApi, HostRequest](TFunction<void(const FHostCallWatcher::FAttempt&)> Done)
			{
				if (const TSharedPtr<FZizevaApi> Api = WeakApi.Pin())
				{
					Api->Hosts()->ClearHostSession(HostRequest, [Done](const TProtoResult<FZizevaHostsV1ClearHostSessionResponse>& Result) { Done(FHostCallWatcher::AttemptOf(Result)); });
				}
			});
		if (!Run.ProjectId.IsEmpty())
		{
			FZizevaProjectsV1ClearPresenceRequest PresenceRequest;
			PresenceRequest.ProjectId = Run.ProjectId;
			PresenceRequest.SessionId = Run.SessionId;
			Clear(TEXT("presence"), [WeakApi, PresenceRequest](TFunction<void(const FHostCallWatcher::FAttempt&)> Done)
				{
					if (const TSharedPtr<FZizevaApi> Api = WeakApi.Pin())
					{
						Api->Presence()->ClearPresence(PresenceRequest, [Done](const TProtoResult<FZizevaProjectsV1ClearPresenceResponse>& Result) { Done(FHostCallWatcher::AttemptOf(Result)); });
					}
				});
		}
		if (!Run.ProjectId.IsEmpty() && !Run.SequenceGuid.IsEmpty())
		{
			FZizevaUnrealV1ReleaseSequenceRequest LeaseRequest;
			LeaseRequest.ProjectId = Run.ProjectId;
			LeaseRequest.SequenceGuid = Run.SequenceGuid;
			LeaseRequest.SessionId = Run.SessionId;
			Clear(TEXT("lease"), [WeakApi, LeaseRequest](TFunction<void(const FHostCallWatcher::FAttempt&)> Done)
				{
					if (const TSharedPtr<FZizevaApi> Api = WeakApi.Pin())
					{
						Api->Sync()->ReleaseSequence(LeaseRequest, [Done](const TProtoResult<FZizevaUnrealV1ReleaseSequenceResponse>& Result) { Done(FHostCallWatcher::AttemptOf(Result)); });
					}
				});
		}
		// A finished upload may be shared (the service hands it to another upload of the same picture, in any project of
		// the user's), so each of the run's uploads is looked up first and deleted only while the service holds it
		// unfinished, as the plugin's own releases are; whatever the record says of it, a record edited by hand included.
		// One the run's finalisations may still finish is not deleted before they can no longer land (the record says
		// until when): it is left, and the run stays listed.
		for (const FString& ResourceId : Run.ResourceIds)
		{
			const FDateTime* const MayFinishUntil = Run.MayFinishUntil.Find(ResourceId);
			const bool bSettled = MayFinishUntil == nullptr || FDateTime::UtcNow() >= *MayFinishUntil;
			const FDateTime Until = MayFinishUntil != nullptr ? *MayFinishUntil : FDateTime();
			FZizevaResourcesV1GetResourceRequest LookupRequest;
			LookupRequest.ResourceId = ResourceId;
			const TSharedRef<TOptional<FHostSignOffPart::EState>> Instead = MakeShared<TOptional<FHostSignOffPart::EState>>();
			// A resource the service no longer holds (released after all, or removed) is not left.
			const auto GoneIsDone = [](FHostCallWatcher::FAttempt Attempt)
			{
				if (!Attempt.bOk && FZizevaUploader::FoundGone(Attempt.Error))
				{
					Attempt.bOk = true;
					Attempt.Error = FZizevaProtoError();
				}
				return Attempt;
			};
			Clear(TEXT("upload"), [WeakApi, LookupRequest, Instead, GoneIsDone, bSettled, Clearings, Index](TFunction<void(const FHostCallWatcher::FAttempt&)> Done)
				{
					const TSharedPtr<FZizevaApi> Api = WeakApi.Pin();
					if (!Api.IsValid())
					{
						return;
					}
					HostJobCalls::StartUnderRule(Api->Resources()->GetResource(LookupRequest),
						[WeakApi, LookupRequest, Instead, GoneIsDone, bSettled, Done, Clearings, Index](const TProtoResult<FZizevaResourcesV1GetResourceResponse>& Found)
						{
							const TSharedPtr<FZizevaApi> Holder = WeakApi.Pin();
							if (!Holder.IsValid())
							{
								return;
							}
							// An upload this service holds is one the run made here.
							(*Clearings)[Index].bOfThisService |= Found.bOk;
							if (!Found.bOk || !FZizevaResourceReleases::IsUnfinished(Found.Value().Resource) || !bSettled)
							{
								// Finished, or unfinished while a finalisation may still finish it, or the lookup's own failure
								// (gone counts as released).
								if (Found.bOk)
								{
									*Instead = FZizevaResourceReleases::IsUnfinished(Found.Value().Resource) ? FHostSignOffPart::EState::Left : FHostSignOffPart::EState::Kept;
								}
								Done(GoneIsDone(FHostCallWatcher::AttemptOf(Found)));
								return;
							}
							FZizevaResourcesV1DeleteResourceRequest DeleteRequest;
							DeleteRequest.ResourceId = LookupRequest.ResourceId;
							Holder->Resources()->DeleteResource(DeleteRequest, [GoneIsDone, Done](const TProtoResult<FZizevaResourcesV1DeleteResourceResponse>& Result)
								{
									Done(GoneIsDone(FHostCallWatcher::AttemptOf(Result)));
								});
						});
				},
				Instead, Until);
		}
	}
	using EState = FHostSignOffPart::EState;
	WaitFor(TEXT("the clean-up of earlier runs"), Limit,
		[Clearings]()
		{
			return !Clearings->ContainsByPredicate([](const FClearing& Clearing)
				{
					return Clearing.bLookingUp || Clearing.Parts.ContainsByPredicate([](const FHostSignOffPart& Part) { return Part.State == EState::InFlight; });
				});
		},
		[this, Clearings, ListAndGoOn]()
		{
			// The sign-off's questions are about this run's own calls of these procedures.
			for (const TCHAR* Call : {HostJobCalls::ClearHostSession, HostJobCalls::ClearPresence, HostJobCalls::ReleaseSequence})
			{
				Watcher->Forget(Call);
			}
			for (const FClearing& Clearing : *Clearings)
			{
				// The session id is the record's text, shown on one line.
				const FString Session = ZizevaOutsideText::OneLine(Clearing.Run.SessionId, FHostRunRecord::MaxIdChars);
				// A clear that had no answer, or one whose answer does not say whether it was done, may have been done
				// or not: the run stays listed, and the next run clears what is still there.
				const TArray<FHostSignOffPart> NotDone = Clearing.Parts.FilterByPredicate([](const FHostSignOffPart& Part) { return Part.State != EState::Done && Part.State != EState::Kept; });
				if (Clearing.bSignInRefused || NotDone.ContainsByPredicate([](const FHostSignOffPart& Part) { return Part.State != EState::Refused; }))
				{
					bool bClean = false;
					Say(FString::Printf(TEXT("What an earlier run (session %s) may have left is not known to be cleared: %s; the next run tries again"), *Session,
						*FHostSignOffNote::Describe(NotDone, false, FPlatformTime::Seconds(), bClean)));
					continue;
				}
				// The service answered each clear: done, or refused with its own error. It answers a clear alike whether
				// there was something to clear or not: what the run knows is that none of these is left, not that the
				// earlier run had left them.
				// Each kind is said once: the things cleared, then the uploads by what became of them, with their counts, and
				// the refusals, an upload's once with the count of those it refused.
				TArray<FString> Cleared;
				TArray<FString> Failed;
				int32 Released = 0;
				int32 Kept = 0;
				int32 UploadsRefused = 0;
				FString UploadRefusal;
				for (const FHostSignOffPart& Part : Clearing.Parts)
				{
					const bool bUpload = Part.What == TEXT("upload");
					if (Part.State == EState::Kept)
					{
						++Kept;
					}
					else if (Part.State == EState::Done)
					{
						Released += bUpload ? 1 : 0;
						if (!bUpload)
						{
							Cleared.AddUnique(Part.What);
						}
					}
					else if (bUpload)
					{
						UploadRefusal = UploadsRefused++ == 0 ? Part.Error : UploadRefusal;
					}
					else
					{
						Failed.Add(FString::Printf(TEXT("%s: %s"), *Part.What, *Part.Error));
					}
				}
				if (UploadsRefused > 0)
				{
					Failed.Add(UploadsRefused == 1 ? FString::Printf(TEXT("upload: %s"), *UploadRefusal) : FString::Printf(TEXT("%d uploads: %s"), UploadsRefused, *UploadRefusal));
				}
				TArray<FString> Said;
				if (Released > 0)
				{
					Said.Add(Released == 1 ? FString(TEXT("1 of its uploads released")) : FString::Printf(TEXT("%d of its uploads released"), Released));
				}
				if (Kept > 0)
				{
					// Not deleted: the service may have handed them to another upload of the same picture since.
					Said.Add(FString::Printf(TEXT("%d of its uploads kept (the service finished %s, and may have handed %s to another upload of the same picture)"), Kept,
						Kept == 1 ? TEXT("it") : TEXT("them"), Kept == 1 ? TEXT("it") : TEXT("them")));
				}
				if (!Failed.IsEmpty())
				{
					Said.Add(FString::Printf(TEXT("not cleared, and not tried again: %s"), *FString::Join(Failed, TEXT(", "))));
				}
				FString Parts;
				if (!Cleared.IsEmpty())
				{
					Parts = Cleared.Last();
					if (Cleared.Num() > 1)
					{
						Parts = FString::Printf(TEXT("%s or %s"), *FString::Join(TArray<FString>(Cleared.GetData(), Cleared.Num() - 1), TEXT(", ")), *Parts);
					}
				}
				if (!Clearing.bOfThisService)
				{
					// Nothing here shows whose it was: what a run of another service left there is still there, and what
					// this service answered says nothing of it. Its uploads were none that this service holds.
					TArray<FString> Here;
					if (!Parts.IsEmpty())
					{
						Here.Add(FString::Printf(TEXT("made sure no %s of it is left here"), *Parts));
					}
					if (!Failed.IsEmpty())
					{
						Here.Add(FString::Printf(TEXT("not cleared here: %s"), *FString::Join(Failed, TEXT(", "))));
					}
					Here.Add(TEXT("it stays listed for a run against its own service"));
					Say(FString::Printf(TEXT("An earlier run (session %s) may have run against another service: an older host listed it without its service, and nothing this service holds shows that it ran here; %s"),
						*Session, *FString::Join(Here, TEXT("; "))));
					continue;
				}
				FString Line;
				if (Cleared.IsEmpty())
				{
					Line = FString::Printf(TEXT("What an earlier run (session %s) may have left on the service: %s"), *Session, *FString::Join(Said, TEXT("; ")));
				}
				else
				{
					Line = FString::Printf(TEXT("Made sure no %s of an earlier run (session %s) is left on the service"), *Parts, *Session);
					if (!Said.IsEmpty())
					{
						Line += TEXT("; ") + FString::Join(Said, TEXT("; "));
					}
				}
				Say(Line);
				FString RecordError;
				if (!Options.Record->Forget(Clearing.Run.SessionId, RecordError))
				{
					Say(FString::Printf(TEXT("  %s"), *RecordError));
				}
			}
			ListAndGoOn();
		},
		false, nullptr,
		{HostJobCalls::ClearHostSession, HostJobCalls::ClearPresence, HostJobCalls::ReleaseSequence, HostJobCalls::GetResource, HostJobCalls::DeleteResource, HostJobCalls::GetProject},
		SentSeconds);
}

void FHostJob::FetchUser()
{
	using FAnswer = TProtoResult<FZizevaUsersV1GetMeResponse>;
	TWeakPtr<FZizevaApi> WeakApi = Services->Api;
	CallService<FZizevaUsersV1GetMeResponse>(TEXT("the signed-in user"), HostJobCalls::GetMe,
		[WeakApi](TFunction<void(const FAnswer&)> Done)
		{
			if (const TSharedPtr<FZizevaApi> Api = WeakApi.Pin())
			{
				HostJobCalls::StartUnderRule(Api->Users()->GetMe(FZizevaUsersV1GetMeRequest()), [Done](const FAnswer& Result) { Done(Result); });
			}
		},
		[this](const FAnswer& Result)
		{
			if (!Result.bOk)
			{
				Fail(CallFailed(HostJobCalls::GetMe, HostJobCalls::Describe(Result.Error())));
				return;
			}
			const FZizevaUsersV1User& User = Result.Value().User;
			UserId = User.Id;
			Say(FString::Printf(TEXT("Signed in as %s <%s> (user %s)"), *ZizevaOutsideText::OneLine(User.Name, MaxShownChars), *ZizevaOutsideText::OneLine(User.Email, MaxShownChars),
				*ZizevaOutsideText::OneLine(User.Id, MaxShownChars)));
			// The earlier runs this run clears are those of this user.
			ClearLeftRuns();
		});
}

void FHostJob::ListNamedProjects(TFunction<void(const TArray<FNamedProject>&)> Then, int32 Page, const TArray<FNamedProject>& Found)
{
	// The service's search matches parts of names; the pages are read oldest first, so a project made meanwhile
	// does not move the ones still to come.
	constexpr int32 PerPage = 100;
	constexpr int32 MaxPages = 100;
	FZizevaProjectsV1ListProjectsRequest Request;
	FZizevaCommonV1PageRequest PageRequest;
	PageRequest.Page = Page;
	PageRequest.PerPage = PerPage;
	Request.SetPage(PageRequest);
	Request.Sort = TEXT("created");
	Request.Search = Options.ProjectName;
	Request.Scope = TEXT("my");
	using FAnswer = TProtoResult<FZizevaProjectsV1ListProjectsResponse>;
	TWeakPtr<FZizevaApi> WeakApi = Services->Api;
	CallService<FZizevaProjectsV1ListProjectsResponse>(FString::Printf(TEXT("the projects named \"%s\""), *ZizevaOutsideText::OneLine(Options.ProjectName, MaxShownChars)),
		HostJobCalls::ListProjects,
		[WeakApi, Request](TFunction<void(const FAnswer&)> Done)
		{
			if (const TSharedPtr<FZizevaApi> Api = WeakApi.Pin())
			{
				HostJobCalls::StartUnderRule(Api->Projects()->ListProjects(Request), [Done](const FAnswer& Result) { Done(Result); });
			}
		},
		[this, Page, Found, Then](const FAnswer& Result)
		{
			if (!Result.bOk)
			{
				Fail(CallFailed(HostJobCalls::ListProjects, HostJobCalls::Describe(Result.Error())));
				return;
			}
			TArray<FNamedProject> Projects = Found;
			for (const FZizevaProjectsV1ProjectListItem& Item : Result.Value().Items)
			{
				if (Item.Name.Equals(Options.ProjectName, ESearchCase::CaseSensitive) && !Item.Id.IsEmpty()
					&& !Projects.ContainsByPredicate([&Item](const FNamedProject& Known) { return Known.Id == Item.Id; }))
				{
					Projects.Add({Item.Id, Item.Description.StartsWith(HostProjectDescription), Item.Description.Equals(RunProjectDescription(), ESearchCase::CaseSensitive)});
				}
			}
			if (Page < Result.Value().PageInfo.TotalPages && !Result.Value().Items.IsEmpty())
			{
				if (Page >= MaxPages)
				{
					Fail(FString::Printf(TEXT("more than %d of your projects have \"%s\" in their name; give --project-name a name fewer share"), PerPage * MaxPages,
						*ZizevaOutsideText::OneLine(Options.ProjectName, MaxShownChars)));
					return;
				}
				ListNamedProjects(Then, Page + 1, Projects);
				return;
			}
			Then(Projects);
		});
}

void FHostJob::FindProject()
{
	ListNamedProjects([this](const TArray<FNamedProject>& Projects)
		{
			if (Projects.IsEmpty())
			{
				CreateProject();
				return;
			}
			if (Projects.Num() == 1)
			{
				UseProject(Projects[0].Id, Options.ProjectName, TEXT("found"));
				return;
			}
			// Hosts started at once with a name new to the user each make a project of it; said, so that the user knows.
			const int32 MadeByHost = Projects.FilterByPredicate([](const FNamedProject& Project) { return Project.bMadeByHost; }).Num();
			Fail(FString::Printf(TEXT("%d of your projects are named \"%s\" (%s)%s; rename all but one in Zizeva, or give --project-name another name"), Projects.Num(),
				*ZizevaOutsideText::OneLine(Options.ProjectName, MaxShownChars), *ShownIds(Projects),
				MadeByHost < 2 ? TEXT("") : *FString::Printf(TEXT(", %d of them made by the headless host (runs started at once with a new --project-name each make one)"), MadeByHost)));
		});
}

FString FHostJob::ShownIds(const TArray<FNamedProject>& Projects)
{
	constexpr int32 MaxShown = 10;
	TArray<FString> Shown;
	for (int32 Index = 0; Index < FMath::Min(Projects.Num(), MaxShown); ++Index)
	{
		Shown.Add(ZizevaOutsideText::OneLine(Projects[Index].Id, MaxShownChars));
	}
	if (Projects.Num() > MaxShown)
	{
		Shown.Add(FString::Printf(TEXT("and %d more"), Projects.Num() - MaxShown));
	}
	return FString::Join(Shown, TEXT(", "));
}

FString FHostJob::RunProjectDescription() const
{
	// The editor session names this run's project among others of its name and sequence.
	return FString::Printf(TEXT("%s %s (editor session %s)"), HostProjectDescription, *Sequence->Path, *Services->SessionId);
}

FString FHostJob::UnseenProjectNote() const
{
	if (!bCreateMayLandLate || !ProjectId.IsEmpty())
	{
		return FString();
	}
	return FString::Printf(TEXT("A CreateProject of this run had no answer, so the service may hold a project named \"%s\" that this run made (its description names editor session %s); remove it in Zizeva if it is there"),
		*ZizevaOutsideText::OneLine(Options.ProjectName, MaxShownChars), *Services->SessionId);
}

void FHostJob::CreateProject(double StartedAt)
{
	const double Since = StartedAt > 0.0 ? StartedAt : FPlatformTime::Seconds();
	FZizevaProjectsV1CreateProjectRequest Request;
	Request.Name = Options.ProjectName;
	Request.Description = RunProjectDescription();
	TSharedPtr<TOptional<TProtoResult<FZizevaProjectsV1CreateProjectResponse>>> Answer = MakeShared<TOptional<TProtoResult<FZizevaProjectsV1CreateProjectResponse>>>();
	Services->Api->Projects()->CreateProject(Request, [Answer](const TProtoResult<FZizevaProjectsV1CreateProjectResponse>& Result) { *Answer = Result; });
	WaitFor(TEXT("the new project"), Options.StepTimeoutSeconds, [Answer]() { return Answer->IsSet(); },
		[this, Answer, Since]()
		{
			const TProtoResult<FZizevaProjectsV1CreateProjectResponse>& Result = Answer->GetValue();
			// An attempt without an answer may have made the project, or may still make it: the next one looks for it
			// first, and the run looks again as it ends. One that never reached the service made nothing.
			const FHostCallWatcher::FAttempt Attempt = FHostCallWatcher::AttemptOf(Result);
			const ERetry Retry = RetryAfterBackoff(Attempt, Since, Options.StepTimeoutSeconds, [this, Since]()
				{
					if (bCreateMayLandLate)
					{
						FindOwnProjectOrCreate(Since);
					}
					else
					{
						CreateProject(Since);
					}
				});
			bCreateMayLandLate |= Retry != ERetry::Answered && !Attempt.Error.bNeverReachedService;
			switch (Retry)
			{
			case ERetry::Again:
				return;
			case ERetry::LimitOver:
				Fail(NotThrough(HostJobCalls::CreateProject, Options.StepTimeoutSeconds, HostJobCalls::Describe(Result.Error())));
				return;
			case ERetry::Answered:
				break;
			}
			if (!Result.bOk)
			{
				Fail(CallFailed(HostJobCalls::CreateProject, HostJobCalls::Describe(Result.Error())));
				return;
			}
			const FString Id = Result.Value().Project.Id;
			if (Id.IsEmpty())
			{
				Fail(TEXT("CreateProject answered no project id"));
				return;
			}
			UseCreatedProject(Id, Result.Value().Project.Name);
		},
		true, nullptr, {HostJobCalls::CreateProject}, Since);
}

void FHostJob::FindOwnProjectOrCreate(double StartedAt)
{
	ListNamedProjects([this, StartedAt](const TArray<FNamedProject>& Projects)
		{
			const FNamedProject* Own = Projects.FindByPredicate([](const FNamedProject& Project) { return Project.bThisRuns; });
			if (Own == nullptr)
			{
				CreateProject(StartedAt);
				return;
			}
			Say(FString::Printf(TEXT("  project: the service made it though its answer was lost (%s)"), *ZizevaOutsideText::OneLine(Own->Id, MaxShownChars)));
			UseCreatedProject(Own->Id, Options.ProjectName);
		});
}

void FHostJob::UseCreatedProject(const FString& Id, const FString& Name)
{
	// The service may have made this run's project more than once: an attempt whose answer was lost and that reached
	// the service late (a front that held it), and the one sent after it. The listing, oldest first, names them all by
	// this run's description; the run keeps the first. Another run given the same new name may have found none either
	// and made one too: the same listing says which was made first, and the run that made the second one removes its
	// own and stops.
	ListNamedProjects([this, Id, Name](const TArray<FNamedProject>& Projects)
		{
			const FNamedProject* First = Projects.FindByPredicate([](const FNamedProject& Project) { return Project.bThisRuns; });
			const FString Kept = First ? First->Id : Id;
			// Only projects of other sessions tell of another run.
			const FNamedProject* Earliest = Projects.FindByPredicate([&Kept](const FNamedProject& Project) { return !Project.bThisRuns || Project.Id == Kept; });
			const FString ShownName = ZizevaOutsideText::OneLine(Options.ProjectName, MaxShownChars);
			if (Options.bFindProject && Earliest != nullptr && Earliest->Id != Kept)
			{
				StopForEarlierProject(Projects, Kept, Earliest->Id);
				return;
			}
			RemoveOwnOtherProjects(Projects, Kept, [this, Projects, Kept, Name, ShownName]()
				{
					const TArray<FNamedProject> Others = Projects.FilterByPredicate([](const FNamedProject& Project) { return !Project.bThisRuns; });
					if (Options.bFindProject && !Others.IsEmpty())
					{
						Say(FString::Printf(TEXT("A second project named \"%s\" (%s) was made right after this run made its own, most likely by a run started at once; this run keeps the first"),
							*ShownName, *ShownIds(Others)));
					}
					UseProject(Kept, Name, TEXT("created"));
				});
		});
}

void FHostJob::StopForEarlierProject(const TArray<FNamedProject>& Projects, const FString& OwnId, const FString& EarlierId)
{
	const FString ShownName = ZizevaOutsideText::OneLine(Options.ProjectName, MaxShownChars);
	const FString What = FString::Printf(TEXT("a project named \"%s\" (%s) was made just before this run made its own (%s), most likely by a run started at once with this new --project-name"),
		*ShownName, *ZizevaOutsideText::OneLine(EarlierId, MaxShownChars), *ZizevaOutsideText::OneLine(OwnId, MaxShownChars));
	// The run's own project goes too, after any second one the service made for it: the other run keeps the first.
	RemoveOwnOtherProjects(Projects, OwnId, [this, OwnId, What, ShownName]()
		{
			DeleteOwnProject(OwnId, [this, OwnId, What, ShownName](const FString& Error)
				{
					if (!Error.IsEmpty())
					{
						Fail(FString::Printf(TEXT("%s, and DeleteProject failed for this run's: %s; delete it in Zizeva"), *What, *Error));
						return;
					}
					Say(FString::Printf(TEXT("Project removed: \"%s\" (%s), this run's own, as a run started at once made one of that name first"), *ShownName,
						*ZizevaOutsideText::OneLine(OwnId, MaxShownChars)));
					// What is left once the run's removals are done, as the service now lists it: the other run may have
					// removed projects of its own meanwhile.
					ListNamedProjects([this, What](const TArray<FNamedProject>& Left)
						{
							Fail(Left.IsEmpty() ? FString::Printf(TEXT("%s; this run removed its own, and you now have none of that name"), *What)
								: Left.Num() == 1 ? FString::Printf(TEXT("%s; this run removed its own, and you now have 1 of that name (%s), which the next run with this --project-name links to"), *What, *ShownIds(Left))
												  : FString::Printf(TEXT("%s; this run removed its own, and you now have %d of that name (%s): rename all but one in Zizeva"), *What, Left.Num(), *ShownIds(Left)));
						});
				});
		});
}

void FHostJob::RemoveOwnOtherProjects(const TArray<FNamedProject>& Projects, const FString& KeptId, TFunction<void()> Then)
{
	// Only a project whose description names this run's editor session is this run's: one of another run, or of the
	// user, is never removed.
	const FNamedProject* Other = Projects.FindByPredicate([&KeptId](const FNamedProject& Project) { return Project.bThisRuns && Project.Id != KeptId; });
	if (Other == nullptr)
	{
		Then();
		return;
	}
	const FString Id = Other->Id;
	const TArray<FNamedProject> Rest = Projects.FilterByPredicate([&Id](const FNamedProject& Project) { return Project.Id != Id; });
	DeleteOwnProject(Id, [this, Id, Rest, KeptId, Then](const FString& Error)
		{
			const FString ShownName = ZizevaOutsideText::OneLine(Options.ProjectName, MaxShownChars);
			const FString ShownId = ZizevaOutsideText::OneLine(Id, MaxShownChars);
			if (!Error.IsEmpty())
			{
				Fail(FString::Printf(TEXT("this run made a second project named \"%s\" (%s), as the service carried out its CreateProject more than once, and DeleteProject failed: %s; delete it in Zizeva"),
					*ShownName, *ShownId, *Error));
				return;
			}
			Say(FString::Printf(TEXT("Project removed: \"%s\" (%s), a second project this run made (the service carried out its CreateProject more than once)"), *ShownName, *ShownId));
			RemoveOwnOtherProjects(Rest, KeptId, Then);
		});
}

void FHostJob::DeleteOwnProject(const FString& Id, TFunction<void(const FString& Error)> Then)
{
	FZizevaProjectsV1DeleteProjectRequest Request;
	Request.ProjectId = Id;
	using FAnswer = TProtoResult<FZizevaProjectsV1DeleteProjectResponse>;
	TWeakPtr<FZizevaApi> WeakApi = Services->Api;
	CallService<FZizevaProjectsV1DeleteProjectResponse>(FString::Printf(TEXT("the removal of this run's project %s"), *ZizevaOutsideText::OneLine(Id, MaxShownChars)),
		HostJobCalls::DeleteProject,
		[WeakApi, Request](TFunction<void(const FAnswer&)> Done)
		{
			if (const TSharedPtr<FZizevaApi> Api = WeakApi.Pin())
			{
				Api->Projects()->DeleteProject(Request, [Done](const FAnswer& Result) { Done(Result); });
			}
		},
		[Then](const FAnswer& Result)
		{
			// The service's own word that it has no such project (a removal whose answer was lost, sent again) means
			// that it is gone all the same.
			const FHostCallWatcher::FAttempt Attempt = FHostCallWatcher::AttemptOf(Result);
			const bool bGone = Result.bOk || (IsServiceRefusal(Attempt) && Attempt.Error.GetConnectCode() == EZizevaConnectCode::NotFound);
			Then(bGone ? FString() : HostJobCalls::Describe(Result.Error()));
		});
}

void FHostJob::LookAgainForOwnProjects(TFunction<void()> Then)
{
	if (!bCreateMayLandLate || ProjectId.IsEmpty())
	{
		Then();
		return;
	}
	ListNamedProjects([this, Then](const TArray<FNamedProject>& Projects) { RemoveOwnOtherProjects(Projects, ProjectId, Then); });
}

void FHostJob::UseProject(const FString& Id, const FString& Name, const TCHAR* How)
{
	ProjectId = Id;
	Say(FString::Printf(TEXT("Project %s: \"%s\" (%s)"), How, *ZizevaOutsideText::OneLine(Name, MaxShownChars), *ZizevaOutsideText::OneLine(ProjectId, MaxShownChars)));
	// The presence and the lease this run takes from here on are in this project, on this sequence.
	FString RecordError;
	if (Options.Record.IsValid() && !Options.Record->Note({Services->SessionId, ProjectId, Sequence->Guid}, RecordError))
	{
		Fail(RecordError);
		return;
	}
	ConnectRealtime();
}
