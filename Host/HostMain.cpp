// ZizevaHost: the plugin's main job without an editor. `ZizevaHost --help` prints its options with their
// defaults, the environment it reads and its exit statuses.
//
// With --out, every pass of every still captured is kept in DIR with a contact sheet of the markers' stills;
// the pictures of an earlier run there are removed first, and a folder holding anything else is refused.
//
// --state-dir keeps the plugin's state files and the host's record of what each run leaves on the service
// (host session, presence, lease) until it signs off; a run that did not (killed with SIGKILL) is cleared by
// the next run with the same folder. A folder that is a file, cannot be made or written, is in use by another run,
// or is the --out folder, lies in it or holds it is refused. Without it each run has a temporary folder of its own.
//
// --project-name links to the signed-in user's project of that name (created when there is none); without it
// each run creates a project named after the sequence and the time.
//
// After the sync the job serves the host commands the service sends this editor session; --command-wait is
// how long it waits for a first one (15 s unless given; 0 skips the wait).
// The API key comes from ZIZEVA_API_KEY (as in the editor). The report goes to standard output, the engine
// log to standard error; its last line is the verdict ("Done: ...", "INCOMPLETE: ..." or "FAILED: ...").
// The job signs off (presence and host session cleared, lease released) on every exit it controls: success,
// failure, its time running out, SIGINT and SIGTERM. A second signal ends the run at once, wherever it is (the
// sign-off's wait included), saying how the sign-off stands; the next run with the same state folder clears what it
// left. The same signal again within a moment of the first, whoever sends it (a terminal's Ctrl-C that GNU timeout
// passes on as well, timeout's own pair) is that first stop. Exit status 0 when
// every step succeeded, 1 when one failed, 2 for a bad command line, 3 when every step succeeded but the service
// did not take the span of some markers (the verdict "INCOMPLETE: ..." names them), 128 + the signal's number
// when stopped by a signal.
#include "CoreMinimal.h"
#include "Connect/ZizevaConnectPendingRequests.h"
#include "HAL/PlatformTime.h"
#include "HostEditor.h"
#include "HostFolders.h"
#include "HostJob.h"
#include "HostLog.h"
#include "HostPictures.h"
#include "HostRunRecord.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "HostSequence.h"
#include "HostTimeLimit.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/App.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInEngine.h"
#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInObjects.h"
#include "UObject/Class.h"
#include "ZizevaApi.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorPreferences.h"
#include "ZizevaEditorServices.h"
#include "ZizevaProjectSettings.h"
#include "ZizevaProtoWire.h"
#include "ZizevaOutsideText.h"
#include "ZizevaStatePaths.h"
#include "ZizevaSyncService.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{
	// The runtime modules in dependency order.
	const TCHAR* const RuntimeModules[] = {
		TEXT("ZizevaProtobuf"),
		TEXT("ZizevaProto"),
		TEXT("ZizevaConnect"),
		TEXT("ZizevaCentrifuge"),
		TEXT("Zizeva"),
	};

	// Loaded after the runtime modules; it composes the services.
	const TCHAR* const EditorModule = TEXT("ZizevaEditor");

	// Game time between collections. The editor collects on a timer (gc.TimeBetweenPurgingPendingKillObjects, about a
	// minute) rather than every frame; the host's is shorter, so that every step of even a short run (a demo, a
	// 100-marker job) spans collections and an object the plugin holds too weakly is gone within a second, as it may
	// be at any frame's end in the editor. A collection over the host's few thousand objects takes well under a
	// millisecond.
	constexpr double CollectGarbageSeconds = 1.0;

	struct FArguments
	{
		FString ApiUrl;
		FString SequenceFile;
		FString ProjectName;
		FString StateDir;
		FString OutDir;
		double TimeoutSeconds = FHostTimeLimit::DefaultJobSeconds;
		double CommandWaitSeconds = FHostJob::DefaultCommandWaitSeconds;
		/** --timeout and --command-wait as given; empty when not given. */
		std::string TimeoutGiven;
		std::string CommandWaitGiven;
	};

	/** What a run takes when the command line does not say. */
	FArguments DefaultArguments()
	{
		FArguments Defaults;
		Defaults.SequenceFile = FString(UTF8_TO_TCHAR(ZIZEVA_HOST_SAMPLE));
		return Defaults;
	}

	/** The options that take a value, as --help lists them. */
	struct FOption
	{
		const char* Name;
		const char* Value;
	};
	const FOption ValueOptions[] = {
		{"--api-url", "URL"},
		{"--sequence", "FILE"},
		{"--project-name", "NAME"},
		{"--state-dir", "DIR"},
		{"--out", "DIR"},
		{"--timeout", "SECONDS"},
		{"--command-wait", "SECONDS"},
	};

	const FOption* FindOption(const std::string& Name)
	{
		for (const FOption& Option : ValueOptions)
		{
			if (Name == Option.Name)
			{
				return &Option;
			}
		}
		return nullptr;
	}

	bool IsHelp(const std::string& Name)
	{
		return Name == "--help" || Name == "-h";
	}

	/** Text the host did not word (an argument, a path, a message made of them) as its lines show it: on one line,
	 *  inert on a terminal. */
	std::string OneLine(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*ZizevaOutsideText::OneLine(Text, Text.Len())));
	}

	/** An argument as a message repeats it: on one line, at most 80 characters. */
	std::string ShownArgument(const std::string& Argument)
	{
		return std::string(TCHAR_TO_UTF8(*ZizevaOutsideText::OneLine(FString(UTF8_TO_TCHAR(Argument.c_str())), 80)));
	}

	/** Whether Text is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF). */
	bool IsUtf8(const char* Text)
	{
		const size_t Length = std::strlen(Text);
		return Length <= size_t(MAX_int32)
			&& ProtoText::WellFormedUtf8Length(TArrayView<const uint8>(reinterpret_cast<const uint8*>(Text), int32(Length))) == int32(Length);
	}

	/** A bad command line: one line that says what is wrong, on standard error; exit status 2. */
	int Usage(const std::string& Problem)
	{
		std::fprintf(stderr, "ZizevaHost: %s (ZizevaHost --help lists the options)\n", Problem.c_str());
		return 2;
	}

	/**
	 * A run refused before its job starts: the reason on standard error as the host's own line, and as the
	 * report's verdict on standard output, its only line; exit status 1.
	 */
	int Refuse(const FString& Reason)
	{
		std::fprintf(stderr, "ZizevaHost: %s\n", OneLine(Reason).c_str());
		FHostJob::Say(FString::Printf(TEXT("FAILED: %s"), *Reason));
		return 1;
	}

	/** The seconds Text gives, when it is a decimal number (digits, with a fraction after a '.') from Lowest to
	 *  Highest. What else strtod reads ("0x10", "1e2", " 12", "inf") is refused. */
	bool ParseSeconds(const char* Text, double Lowest, double Highest, double& OutSeconds)
	{
		const size_t Digits = std::strspn(Text, "0123456789");
		const size_t Fraction = Text[Digits] == '.' ? std::strspn(Text + Digits + 1, "0123456789") : 0;
		const size_t Length = Digits + (Text[Digits] == '.' ? 1 + Fraction : 0);
		if (Digits + Fraction == 0 || Text[Length] != '\0')
		{
			return false;
		}
		char* End = nullptr;
		const double Seconds = std::strtod(Text, &End);
		if (End == Text || *End != '\0' || !(Seconds >= Lowest && Seconds <= Highest))
		{
			return false;
		}
		OutSeconds = Seconds;
		return true;
	}

	void PrintHelp(const FArguments& Defaults)
	{
		std::printf(
			"usage: ZizevaHost --api-url URL [options]\n"
			"\n"
			"Runs the Zizeva plugin's main job without an editor: signs in to the Zizeva API at URL with the API\n"
			"key in ZIZEVA_API_KEY, links the level sequence the sequence file describes to a project, captures and\n"
			"uploads a still per marker and syncs the markers, then serves the host commands the service sends\n"
			"until they are answered. Whatever the outcome, it signs off (presence and host session cleared, lease\n"
			"released). The report goes to standard output, its last line the verdict (\"Done: ...\",\n"
			"\"INCOMPLETE: <markers the service did not take>\" or \"FAILED: <reason>\"); the engine log goes to\n"
			"standard error.\n"
			"\n"
			"options:\n"
			"  --api-url URL           the Zizeva API's base URL, http:// or https:// (required)\n"
			"  --sequence FILE         the sequence file to link (default: the sample,\n"
			"                          %s)\n"
			"  --project-name NAME     link to your project of that name, created when you have none (default: a\n"
			"                          new project named after the sequence and the time)\n"
			"  --state-dir DIR         keep the plugin's state and the record of what a run leaves on the service in\n"
			"                          DIR; the next run clears what a killed run left (default: a folder of the\n"
			"                          run's own, removed at the end)\n"
			"  --out DIR               keep every captured pass and a contact sheet of the stills in DIR; the\n"
			"                          pictures of the run before are replaced, a folder holding other files is\n"
			"                          refused (default: none kept)\n"
			"  --timeout SECONDS       end the job after SECONDS, 10 to 3600, at least %.0f more than the command\n"
			"                          wait (default: %.0f plus the command wait); the sign-in alone is waited for\n"
			"                          %.0f s at most\n"
			"  --command-wait SECONDS  how long to wait for a first host command after the sync, 0 to 600; 0 skips\n"
			"                          the wait (default: %.0f, or what --timeout leaves after %.0f s if less)\n"
			"  -h, --help              print this help and exit\n"
			"\n"
			"environment:\n"
			"  ZIZEVA_API_KEY          the API key to sign in with, starting with zzv_ (required)\n"
			"\n"
			"exit status:\n"
			"  0  done: every step succeeded\n"
			"  1  failed (the last line says why)\n"
			"  2  bad command line\n"
			"  3  the run finished but the service did not take some markers (their names are in the last line)\n"
			"  128+N  stopped by signal N (130 for SIGINT, 143 for SIGTERM), after it signed off; a second signal\n"
			"         ends it at once, saying how the sign-off stood\n",
			TCHAR_TO_UTF8(*Defaults.SequenceFile), FHostTimeLimit::LeastJobSeconds, FHostTimeLimit::DefaultJobSeconds, FHostJob::FOptions().StepTimeoutSeconds,
			Defaults.CommandWaitSeconds, FHostTimeLimit::LeastJobSeconds);
	}

	bool IsHttpUrl(const FString& Url)
	{
		for (int32 Index = 0; Index < Url.Len(); ++Index)
		{
			if (Url[Index] <= TEXT(' ') || Url[Index] == TCHAR(0x7F))
			{
				return false;
			}
		}
		return (Url.StartsWith(TEXT("http://")) || Url.StartsWith(TEXT("https://"))) && Url.Len() > 8 && !Url.Contains(TEXT("?")) && !Url.Contains(TEXT("#"));
	}

	/** The URL's authority: what follows "://" up to the path ("user@host:port"). */
	FString UrlAuthority(const FString& Url)
	{
		const int32 Start = Url.Find(TEXT("://"));
		FString Authority = Start == INDEX_NONE ? Url : Url.Mid(Start + 3);
		const int32 Slash = Authority.Find(TEXT("/"));
		if (Slash != INDEX_NONE)
		{
			Authority.LeftInline(Slash);
		}
		return Authority;
	}

	/** Whether the URL's authority carries a user name or password ("https://user:pass@host/..."). */
	bool HasUserInfo(const FString& Url)
	{
		return UrlAuthority(Url).Contains(TEXT("@"));
	}

	/**
	 * What is wrong with the host and port of an http(s) URL's authority, as the Usage line says it; empty when a
	 * service can be at them. The host is a name or an address, an IPv6 address in brackets ("[::1]", and nothing else in them), never empty;
	 * the port that follows its ':', if any, is at most five decimal digits for 1 to 65535, as the realtime connection
	 * reads it too. The HTTP module cannot connect to another host or port ("host:80:90", "[::1", ":80", 99999, "80a")
	 * and says only that no answer came, as from a service that is down. An empty port ("http://host:/") is the
	 * scheme's own, for both.
	 */
	std::string AuthorityProblem(const FString& Url)
	{
		const FString Authority = UrlAuthority(Url);
		// An IPv6 address is written in brackets, its own ':'s inside them; a name or another address holds none.
		int32 HostEnd = 0;
		if (Authority.StartsWith(TEXT("[")))
		{
			HostEnd = Authority.Find(TEXT("]"));
			if (HostEnd == INDEX_NONE)
			{
				return "--api-url names an IPv6 address without its closing ']': write it [ADDRESS]:PORT";
			}
			if (HostEnd == 1)
			{
				return "--api-url names no host: it is http://HOST:PORT or https://HOST:PORT";
			}
			// Brackets hold an IPv6 address (with its zone after a '%', written "%25" in a URL, if any) and nothing else:
			// no URL parser takes an IPv4 address or a name in them.
			const FString Inside = Authority.Mid(1, HostEnd - 1);
			FString Address = Inside, Zone;
			const bool bZoned = Inside.Split(TEXT("%"), &Address, &Zone);
			Zone.RemoveFromStart(TEXT("25"));
			in6_addr Parsed = {};
			if ((bZoned && Zone.IsEmpty()) || inet_pton(AF_INET6, TCHAR_TO_UTF8(*Address), &Parsed) != 1)
			{
				return "--api-url names the host " + ShownArgument(std::string(TCHAR_TO_UTF8(*Authority.Left(HostEnd + 1))))
					+ ", which is no IPv6 address: brackets hold an IPv6 address only; write an IPv4 address or a host name without them";
			}
			++HostEnd;
			if (HostEnd < Authority.Len() && Authority[HostEnd] != TEXT(':'))
			{
				return "--api-url holds " + ShownArgument(std::string(TCHAR_TO_UTF8(*Authority.Mid(HostEnd)))) + " after its IPv6 address, where only :PORT may follow";
			}
		}
		else
		{
			HostEnd = Authority.Find(TEXT(":"));
			HostEnd = HostEnd == INDEX_NONE ? Authority.Len() : HostEnd;
			if (HostEnd == 0)
			{
				return "--api-url names no host: it is http://HOST:PORT or https://HOST:PORT";
			}
		}
		if (HostEnd >= Authority.Len())
		{
			return std::string();
		}
		// What follows the host's ':' is the port, all of it.
		const FString Port = Authority.Mid(HostEnd + 1);
		int32 Number = 0;
		bool bDigits = Port.Len() <= 5;
		for (int32 Index = 0; bDigits && Index < Port.Len(); ++Index)
		{
			bDigits = FChar::IsDigit(Port[Index]);
			Number = Number * 10 + (Port[Index] - TEXT('0'));
		}
		if (Port.IsEmpty() || (bDigits && Number >= 1 && Number <= 65535))
		{
			return std::string();
		}
		return "--api-url names the port " + ShownArgument(std::string(TCHAR_TO_UTF8(*Port))) + ": a port is a number from 1 to 65535, in at most five digits";
	}

	/** A path as compared with another: full, its "." and ".." resolved and the links of what exists followed, no
	 *  trailing separator. */
	std::filesystem::path ComparedPath(const FString& Path)
	{
		const std::filesystem::path Given(TCHAR_TO_UTF8(*Path));
		std::error_code NotResolved;
		std::filesystem::path Compared = std::filesystem::weakly_canonical(Given, NotResolved);
		Compared = (NotResolved ? Given : Compared).lexically_normal();
		return Compared.has_filename() || !Compared.has_parent_path() ? Compared : Compared.parent_path();
	}

	/** Whether two folder paths name one folder: the same folder by any path to it (a link, a bind mount), or, for a
	 *  folder not made yet, the same path. */
	bool IsOneFolder(const FString& A, const FString& B)
	{
		std::error_code NotBoth;
		return std::filesystem::equivalent(std::filesystem::path(TCHAR_TO_UTF8(*A)), std::filesystem::path(TCHAR_TO_UTF8(*B)), NotBoth) || ComparedPath(A) == ComparedPath(B);
	}

	/** Whether the folder path Inner lies somewhere below the folder path Outer (compared as ComparedPath gives them). */
	bool IsInFolder(const FString& Inner, const FString& Outer)
	{
		const std::filesystem::path In = ComparedPath(Inner);
		const std::filesystem::path Out = ComparedPath(Outer);
		auto InPart = In.begin();
		for (auto OutPart = Out.begin(); OutPart != Out.end(); ++OutPart, ++InPart)
		{
			if (InPart == In.end() || *InPart != *OutPart)
			{
				return false;
			}
		}
		return InPart != In.end();
	}

	/** The services the editor module made, by name. */
	FString ComposedServices(const FZizevaEditorServices& Services)
	{
		const TPair<const TCHAR*, bool> Parts[] = {
			{TEXT("session"), Services.Session.IsValid()},
			{TEXT("API holder"), Services.Api.IsValid()},
			{TEXT("realtime channel"), Services.Realtime.IsValid()},
			{TEXT("link record"), Services.Link.IsValid()},
			{TEXT("scene mirror"), Services.SceneMirror.IsValid()},
			{TEXT("sync service"), Services.Sync.IsValid()},
			{TEXT("sequence lease"), Services.Lease.IsValid()},
			{TEXT("send component"), Services.Send.IsValid()},
			{TEXT("clip renderer"), Services.ClipRender.IsValid()},
			{TEXT("render-graph sender"), Services.GraphSend.IsValid()},
		};
		TArray<FString> Names;
		for (const TPair<const TCHAR*, bool>& Part : Parts)
		{
			if (Part.Value)
			{
				Names.Add(Part.Key);
			}
		}
		return Names.IsEmpty() ? FString(TEXT("no services")) : FString::Join(Names, TEXT(", "));
	}

	/**
	 * The last SIGINT or SIGTERM received, and how many stops they asked for. Written by the handler below, which may
	 * run on any thread, and read by the game thread and the guard: lock-free atomics, which a handler may use.
	 */
	std::atomic<int> StopSignal{0};
	std::atomic<int> StopSignals{0};
	/** The first one: the job stops with its name. */
	std::atomic<int> FirstStopSignal{0};
	static_assert(std::atomic<int>::is_always_lock_free, "a signal handler uses only lock-free atomics");
	/** Written to at the second signal: wakes the guard below. */
	int SecondSignalPipe[2] = {-1, -1};

	/**
	 * How long after the first stop signal the same signal, whoever sends it, is that same stop, not a second one. One
	 * stop may come as several copies within moments: a terminal's Ctrl-C reaches its whole foreground process group,
	 * so the host gets it from the terminal and again from a wrapper in that group that passes it on (GNU timeout);
	 * GNU timeout sends its own signal to the host and then to its process group; a supervisor may signal the process
	 * and then its group. A person's second Ctrl-C comes later than this.
	 */
	constexpr int64 RepeatNanoseconds = 250'000'000;

	/** When the first stop signal came (CLOCK_MONOTONIC); only the handler reads it. */
	int64 FirstStopAt = 0;
	/** Held while the handler reads or writes FirstStopAt and counts: it may run on two threads at once. */
	std::atomic_flag StopLock = ATOMIC_FLAG_INIT;

	const char* SignalName(int Signal)
	{
		return Signal == SIGINT ? "SIGINT" : "SIGTERM";
	}

	/**
	 * Notes a SIGINT or SIGTERM. Only what a signal handler may do: lock-free atomics, clock_gettime and write, and the
	 * errno of the code it interrupted kept. Both signals are blocked in the thread while it runs (the action's mask),
	 * so the spin lock is never taken twice on one thread; another thread's handler holds it for a few instructions.
	 */
	void HandleStopSignal(int Signal)
	{
		const int InterruptedErrno = errno;
		timespec Now = {};
		clock_gettime(CLOCK_MONOTONIC, &Now);
		const int64 At = int64(Now.tv_sec) * 1'000'000'000 + int64(Now.tv_nsec);
		while (StopLock.test_and_set(std::memory_order_acquire))
		{
		}
		int Count = StopSignals.load();
		if (Count == 0)
		{
			FirstStopAt = At;
			FirstStopSignal.store(Signal);
		}
		// The same signal again within a moment of the first, from whichever process, is that same stop.
		const bool bRepeat = Count == 1 && Signal == FirstStopSignal.load() && At - FirstStopAt < RepeatNanoseconds;
		if (!bRepeat)
		{
			StopSignal.store(Signal);
			StopSignals.store(++Count);
		}
		StopLock.clear(std::memory_order_release);
		if (!bRepeat && Count == 2 && SecondSignalPipe[1] >= 0)
		{
			const char Byte = 1;
			[[maybe_unused]] const ssize_t Written = write(SecondSignalPipe[1], &Byte, 1);
		}
		errno = InterruptedErrno;
	}

	/**
	 * Who ends the report: the game thread, which says how the sign-off went and then the verdict, or the guard below,
	 * which ends the run at once at a second signal. Changed only under the lock of standard output, so that the report
	 * has one ending.
	 */
	enum class EEnding : int
	{
		/** The game thread has not said how the sign-off went. */
		Running,
		/** It has (and where the record stays): only the verdict is left to say. */
		SignOffSaid,
		/** It has said the verdict: the run is over. */
		VerdictSaid,
		/** The guard ends the run. */
		EndedByGuard,
	};
	std::atomic<EEnding> Ending{EEnding::Running};

	/** The line that says where the record of what a run may have left on the service stays. */
	FString KeptInRecordLine(const FString& StateDir)
	{
		return FString::Printf(TEXT("What this run may have left on the service stays listed in %s; the next run with this state folder clears what is still there"), *StateDir);
	}

	/**
	 * Ends the run at once at a second SIGINT or SIGTERM, as a second Ctrl-C ends the editor, wherever the game thread
	 * is: in the job, or in the editor module's shut-down, which waits a while for the sign-off's answers and does not
	 * look at signals. From its own thread it says how the sign-off stands (what was cleared, what was sent without an
	 * answer yet and for how long, what was not sent), where the record of what may stay on the service is kept, and
	 * the verdict, last; then it exits with 128 + the signal's number. The run record keeps this run, so the next run
	 * with the same state folder clears what it left.
	 */
	class FSecondSignalGuard
	{
	public:
		FSecondSignalGuard(TSharedRef<FHostSignOffNote> InNote, FString InStateDir, std::string InOwnStateDir)
			: Note(MoveTemp(InNote))
			, StateDir(MoveTemp(InStateDir))
			, OwnStateDir(MoveTemp(InOwnStateDir))
		{
			if (pipe2(SecondSignalPipe, O_CLOEXEC) == 0)
			{
				Thread = std::thread([this]() { Run(); });
			}
		}

		~FSecondSignalGuard()
		{
			bOver = true;
			if (Thread.joinable())
			{
				const char Byte = 0;
				[[maybe_unused]] const ssize_t Written = write(SecondSignalPipe[1], &Byte, 1);
				Thread.join();
			}
		}

		FSecondSignalGuard(const FSecondSignalGuard&) = delete;
		FSecondSignalGuard& operator=(const FSecondSignalGuard&) = delete;

	private:
		void Run()
		{
			char Byte = 0;
			while (read(SecondSignalPipe[0], &Byte, 1) < 0 && errno == EINTR)
			{
			}
			if (bOver || StopSignals < 2)
			{
				return;
			}
			// The report's lines from here on are this thread's: the game thread's next line waits for ever.
			flockfile(stdout);
			const EEnding Before = Ending.load();
			if (Before == EEnding::VerdictSaid)
			{
				// The game thread has ended the report; the run ends as it says.
				funlockfile(stdout);
				return;
			}
			Ending.store(EEnding::EndedByGuard);
			// Once the game thread has said how the sign-off went, only the verdict is left to say.
			if (Before == EEnding::Running)
			{
				bool bClean = true;
				const FString SignOff = Note->Describe(OwnStateDir.empty(), FPlatformTime::Seconds(), bClean);
				FHostJob::Say(FString::Printf(TEXT("Stopped at once by a second %s: %s"), UTF8_TO_TCHAR(SignalName(StopSignal)),
					SignOff.IsEmpty() ? TEXT("nothing was announced on the service yet") : *SignOff));
				if (OwnStateDir.empty() && !bClean)
				{
					FHostJob::Say(KeptInRecordLine(StateDir));
				}
			}
			if (!OwnStateDir.empty())
			{
				std::error_code Ignored;
				std::filesystem::remove_all(OwnStateDir, Ignored);
			}
			FHostJob::Say(FString::Printf(TEXT("FAILED: stopped by %s"), UTF8_TO_TCHAR(SignalName(FirstStopSignal))));
			std::fflush(stderr);
			_exit(128 + int(StopSignal));
		}

		TSharedRef<FHostSignOffNote> Note;
		FString StateDir;
		std::string OwnStateDir;
		std::atomic<bool> bOver{false};
		std::thread Thread;
	};
}

int main(int argc, char** argv)
{
	FStandInGameThread::MarkCurrentThread();
	// The engine's start seeds its random functions from the cycle counter, so that editors started together do not
	// draw alike (the realtime client's reconnect jitter among them: hosts that lost the service at one instant must
	// not all come back to it at one instant). The host takes no engine switches, so no -FixedSeed.
	FMath::RandInit(int32(FPlatformTime::Cycles()));
	FMath::SRandInit(int32(FPlatformTime::Cycles()));
	// A report piped into a command that stops reading ("| head") ends the report, not the run: the run still
	// signs off, and its exit status is the usual one.
	std::signal(SIGPIPE, SIG_IGN);
	// SIGINT and SIGTERM are noted from the start, before the run makes anything (its folders, its record): one that
	// comes before the job starts stops it as soon as it starts, and the run ends as a stopped run ends, its verdict
	// said and what it made removed.
	struct sigaction Action = {};
	Action.sa_handler = HandleStopSignal;
	sigemptyset(&Action.sa_mask);
	sigaddset(&Action.sa_mask, SIGINT);
	sigaddset(&Action.sa_mask, SIGTERM);
	sigaction(SIGINT, &Action, nullptr);
	sigaction(SIGTERM, &Action, nullptr);

	FArguments Args = DefaultArguments();
	for (int Index = 1; Index < argc; ++Index)
	{
		const std::string Name = argv[Index];
		if (IsHelp(Name))
		{
			PrintHelp(DefaultArguments());
			return 0;
		}
		const FOption* Option = FindOption(Name);
		if (Option == nullptr)
		{
			// Named without what follows an '=': "--api-url=https://user:password@host" must not be repeated.
			const std::string Before = Name.substr(0, Name.find('='));
			if (Before != Name && IsHelp(Before))
			{
				return Usage(Before + " takes no value");
			}
			if (const FOption* Joined = Before != Name ? FindOption(Before) : nullptr)
			{
				return Usage(std::string("unknown option ") + Joined->Name + "=...: the value follows after a space, " + Joined->Name + " " + Joined->Value);
			}
			return Usage(Before.rfind("-", 0) == 0 ? "unknown option " + ShownArgument(Before) : "unexpected argument " + ShownArgument(Before));
		}
		// The next argument is the value, unless there is none or it is an option itself.
		if (Index + 1 >= argc || FindOption(argv[Index + 1]) != nullptr || IsHelp(argv[Index + 1]))
		{
			return Usage(std::string(Option->Name) + " needs a value: " + Option->Name + " " + Option->Value);
		}
		const char* const Given = argv[++Index];
		// A value that is not UTF-8 would reach the plugin with '?' in place of its bytes: another file, another name.
		if (!IsUtf8(Given))
		{
			return Usage(std::string("the value of ") + Option->Name + " is not valid UTF-8 text");
		}
		// An empty value (an unset shell variable) is no value; a blank project name is refused below with its own line.
		if (*Given == '\0' && Name != "--project-name")
		{
			return Usage(std::string(Option->Name) + " is given an empty value: " + Option->Name + " " + Option->Value);
		}
		// The engine's path functions read a backslash as a folder separator, on Linux too: "st\ate" would be the
		// folder "ate" in "st", a folder the user did not name.
		if ((Name == "--sequence" || Name == "--state-dir" || Name == "--out") && std::strchr(Given, '\\') != nullptr)
		{
			return Usage(std::string(Option->Name) + " " + ShownArgument(Given) + " holds a '\\', which the engine's path functions read as a folder separator, so it would name "
				+ (Name == "--sequence" ? "another file" : "another folder") + "; name it without one");
		}
		const FString Value = UTF8_TO_TCHAR(Given);
		if (Name == "--api-url")
		{
			Args.ApiUrl = Value;
		}
		else if (Name == "--sequence")
		{
			Args.SequenceFile = Value;
		}
		else if (Name == "--project-name")
		{
			Args.ProjectName = Value;
			if (Value.TrimStartAndEnd().IsEmpty())
			{
				return Usage("--project-name needs a name that is not blank");
			}
		}
		else if (Name == "--state-dir")
		{
			Args.StateDir = Value;
		}
		else if (Name == "--out")
		{
			Args.OutDir = Value;
		}
		else if (Name == "--timeout")
		{
			if (!ParseSeconds(argv[Index], 10.0, 3600.0, Args.TimeoutSeconds))
			{
				return Usage("--timeout takes a number of seconds from 10 to 3600");
			}
			Args.TimeoutGiven = Given;
		}
		else if (Name == "--command-wait")
		{
			if (!ParseSeconds(argv[Index], 0.0, 600.0, Args.CommandWaitSeconds))
			{
				return Usage("--command-wait takes a number of seconds from 0 to 600");
			}
			Args.CommandWaitGiven = Given;
		}
	}
	// The wait for commands comes at the end of the job, within its time limit.
	FHostTimeLimit::FLimits Limits;
	if (!FHostTimeLimit::Resolve(!Args.TimeoutGiven.empty(), Args.TimeoutSeconds, !Args.CommandWaitGiven.empty(), Args.CommandWaitSeconds, Limits))
	{
		return Usage("--timeout " + Args.TimeoutGiven + " cannot hold --command-wait " + Args.CommandWaitGiven + ": the job's time limit must be at least "
			+ std::to_string(int(FHostTimeLimit::LeastJobSeconds)) + " s longer than its wait for host commands");
	}
	Args.TimeoutSeconds = Limits.TimeoutSeconds;
	Args.CommandWaitSeconds = Limits.CommandWaitSeconds;
	if (Args.ApiUrl.IsEmpty())
	{
		return Usage("--api-url URL is missing: the base URL of the Zizeva API to sign in to");
	}
	// Paths are taken from the working folder, as a command-line tool takes them; from here on they are full.
	std::error_code NoWorkingDir;
	const std::string WorkingDir = std::filesystem::current_path(NoWorkingDir).string();
	// The sequence is read where it is; the state and pictures folders are made, with their missing parents.
	struct FPathOption
	{
		const TCHAR* Name;
		FString* Path;
		FHostFolders::EUse Use;
	};
	const FPathOption PathOptions[] = {{TEXT("--sequence"), &Args.SequenceFile, FHostFolders::EUse::Read}, {TEXT("--state-dir"), &Args.StateDir, FHostFolders::EUse::Make},
		{TEXT("--out"), &Args.OutDir, FHostFolders::EUse::Make}};
	for (const FPathOption& PathOption : PathOptions)
	{
		FString* const Path = PathOption.Path;
		if (!Path->IsEmpty() && NoWorkingDir && FPaths::IsRelative(*Path))
		{
			return Refuse(FString::Printf(TEXT("the working folder cannot be read (%s), so %s cannot be found"), UTF8_TO_TCHAR(NoWorkingDir.message().c_str()), **Path));
		}
		if (!Path->IsEmpty() && FPaths::IsRelative(*Path) && !IsUtf8(WorkingDir.c_str()))
		{
			return Refuse(FString::Printf(TEXT("the working folder's path is not valid UTF-8, so %s cannot be found from it; give a full path"), **Path));
		}
		if (!Path->IsEmpty() && FPaths::IsRelative(*Path) && WorkingDir.find('\\') != std::string::npos)
		{
			return Refuse(FString::Printf(TEXT("the working folder's path holds a '\\', which the engine's path functions read as a folder separator, so %s cannot be found from it; give a full path"),
				**Path));
		}
		if (Path->IsEmpty())
		{
			continue;
		}
		FString Why;
		// A file read through a file ("s.json/.") is named as given: the full path below is folded as text and loses
		// what the system reads.
		const FString AsGiven = FPaths::IsRelative(*Path) ? FString(UTF8_TO_TCHAR(WorkingDir.c_str())) / *Path : *Path;
		Why = PathOption.Use == FHostFolders::EUse::Read ? FHostFolders::WhyNotReached(AsGiven) : FString();
		if (!Why.IsEmpty())
		{
			return Refuse(FString::Printf(TEXT("the sequence cannot be used: %s: %s"), *AsGiven, *Why));
		}
		const FString Full = FHostFolders::FullPath(FString(UTF8_TO_TCHAR(WorkingDir.c_str())), *Path, PathOption.Use, Why);
		if (Full.IsEmpty())
		{
			return Refuse(FString::Printf(TEXT("%s %s: %s"), PathOption.Name, **Path, *Why));
		}
		*Path = Full;
	}
	Args.ApiUrl.RemoveFromEnd(TEXT("/"));
	if (HasUserInfo(Args.ApiUrl))
	{
		// Refused without repeating the URL: what precedes the '@' is a credential.
		return Usage("--api-url must not carry a user name or password (user:password@); the API key comes from ZIZEVA_API_KEY");
	}
	if (!IsHttpUrl(Args.ApiUrl))
	{
		return Usage("--api-url must be an http:// or https:// base URL");
	}
	const std::string AuthorityWrong = AuthorityProblem(Args.ApiUrl);
	if (!AuthorityWrong.empty())
	{
		return Usage(AuthorityWrong);
	}

	TSharedRef<FHostSequence> Sequence = MakeShared<FHostSequence>();
	FString Error;
	if (!FHostSequence::LoadFromFile(Args.SequenceFile, *Sequence, Error))
	{
		return Refuse(FString::Printf(TEXT("the sequence cannot be used: %s"), *Error));
	}
	// The state folder holds files the pictures folder would refuse (its lock, the record), and the pictures folder
	// is emptied of what an earlier run wrote: one folder cannot be both, nor hold the other.
	if (!Args.StateDir.IsEmpty() && !Args.OutDir.IsEmpty())
	{
		const TCHAR* const Apart = TEXT("the state folder and the pictures folder must be two folders, neither in the other");
		if (IsOneFolder(Args.StateDir, Args.OutDir))
		{
			return Refuse(Args.StateDir == Args.OutDir
					? FString::Printf(TEXT("--state-dir and --out both name %s: %s"), *Args.StateDir, Apart)
					: FString::Printf(TEXT("--state-dir %s and --out %s name one folder: %s"), *Args.StateDir, *Args.OutDir, Apart));
		}
		if (IsInFolder(Args.StateDir, Args.OutDir) || IsInFolder(Args.OutDir, Args.StateDir))
		{
			const bool bStateInside = IsInFolder(Args.StateDir, Args.OutDir);
			return Refuse(FString::Printf(TEXT("--%s %s lies in the %s folder %s: %s"), bStateInside ? TEXT("state-dir") : TEXT("out"),
				bStateInside ? *Args.StateDir : *Args.OutDir, bStateInside ? TEXT("pictures") : TEXT("state"), bStateInside ? *Args.OutDir : *Args.StateDir, Apart));
		}
	}
	// State files of this run go to their own folder unless one is given, so runs do not share a sign-in;
	// that folder is removed at the end.
	std::string OwnStateDir;
	if (Args.StateDir.IsEmpty())
	{
		// TMPDIR when it is set, else /tmp. TMPDIR is a path of the user's too, and read as the sequence is: one whose ".."
		// the system cannot follow, or that is no folder as ls finds it (not there, a file, a link to nothing), is
		// refused as an option's path is, not put aside for /tmp.
		const char* const TempDirGiven = std::getenv("TMPDIR");
		if (TempDirGiven != nullptr && *TempDirGiven != '\0')
		{
			const FString TempDir(UTF8_TO_TCHAR(TempDirGiven));
			FString Why = FHostFolders::WhyNotReached(FPaths::IsRelative(TempDir) ? FString(UTF8_TO_TCHAR(WorkingDir.c_str())) / TempDir : TempDir);
			const FString Full = Why.IsEmpty() ? FHostFolders::FullPath(FString(UTF8_TO_TCHAR(WorkingDir.c_str())), TempDir, FHostFolders::EUse::Read, Why) : FString();
			if (!Full.IsEmpty())
			{
				Why = FHostFolders::WhyNoFolder(Full);
			}
			if (!Why.IsEmpty())
			{
				return Refuse(FString::Printf(TEXT("TMPDIR %s: %s"), UTF8_TO_TCHAR(TempDirGiven), *Why));
			}
		}
		std::error_code NoTempDir;
		std::filesystem::path TempDir = std::filesystem::temp_directory_path(NoTempDir);
		if (NoTempDir)
		{
			TempDir = "/tmp";
		}
		std::string Dir = (TempDir / "zizeva-host-XXXXXX").string();
		if (mkdtemp(Dir.data()) == nullptr)
		{
			const std::string Why = std::strerror(errno);
			return Refuse(FString::Printf(TEXT("cannot make a state folder in %s: %s"), UTF8_TO_TCHAR(TempDir.string().c_str()), UTF8_TO_TCHAR(Why.c_str())));
		}
		// TMPDIR is a path of the user's too: the state folder's path is handed on as the system names it.
		FString Why;
		Args.StateDir = FHostFolders::FullPath(FString(UTF8_TO_TCHAR(WorkingDir.c_str())), FString(UTF8_TO_TCHAR(Dir.c_str())), FHostFolders::EUse::Make, Why);
		if (Args.StateDir.IsEmpty())
		{
			rmdir(Dir.c_str());
			return Refuse(FString::Printf(TEXT("the state folder %s made in %s cannot be used: %s"), UTF8_TO_TCHAR(Dir.c_str()), UTF8_TO_TCHAR(TempDir.string().c_str()), *Why));
		}
		OwnStateDir = TCHAR_TO_UTF8(*Args.StateDir);
	}
	const auto RemoveOwnStateDir = [&OwnStateDir]()
	{
		if (!OwnStateDir.empty())
		{
			std::error_code Ignored;
			std::filesystem::remove_all(OwnStateDir, Ignored);
		}
	};
	// The plugin reads its state folder off the engine command line, where a quoted value ends at the next quote. The
	// folder is handed over only when the plugin reads back the very folder named; else its state would go elsewhere.
	FCommandLine::Set(*FString::Printf(TEXT("-ZizevaStateDir=\"%s\""), *Args.StateDir));
	if (ZizevaStatePaths::File(FHostRunRecord::FileName) != FPaths::Combine(Args.StateDir, FHostRunRecord::FileName))
	{
		RemoveOwnStateDir();
		return Refuse(FString::Printf(TEXT("the state folder %s cannot be handed to the plugin whole (%s); name another folder"), *Args.StateDir,
			Args.StateDir.Contains(TEXT("\\")) ? TEXT("the engine's path functions read a '\\' as a folder separator")
												: TEXT("the engine command line cannot carry a path with a '\"'")));
	}
	TSharedPtr<FHostRunRecord> Record = FHostRunRecord::Open(Args.StateDir, Error);
	if (!Record.IsValid())
	{
		RemoveOwnStateDir();
		return Refuse(Error);
	}
	// A run stopped at once (a second signal, SIGKILL) in the middle of a save of the pending markers leaves that
	// save's temporary file; a later save removes it only once it is ten minutes old, and a run with nothing pending
	// saves nothing. The folder is this run's alone from here on, so no save of another is on its way.
	const int32 TemporariesRemoved = ZizevaStatePaths::RemoveTemporariesOf(ZizevaStatePaths::File(FZizevaSyncService::PendingFileName));
	if (TemporariesRemoved > 0)
	{
		UE_LOG(LogZizevaHost, Log, TEXT("Removed %d temporary file(s) of %s that an earlier run left in %s"), TemporariesRemoved, FZizevaSyncService::PendingFileName, *Args.StateDir);
	}

	TSharedPtr<FHostPictures> Pictures;
	if (!Args.OutDir.IsEmpty())
	{
		Pictures = FHostPictures::Create(Args.OutDir, Error);
		if (!Pictures.IsValid())
		{
			Record.Reset();
			RemoveOwnStateDir();
			return Refuse(Error);
		}
	}
	// A run refused from here on, before its job, leaves what it made as a run that kept nothing does: the pictures
	// folder let go (the folders it made removed again, an earlier run's pictures as they were), its own state folder
	// removed.
	const auto RefuseBeforeJob = [&Pictures, &Record, &RemoveOwnStateDir](const FString& Reason)
	{
		if (Pictures.IsValid())
		{
			FString PicturesLine, PicturesFailure;
			Pictures->Finish(PicturesLine, PicturesFailure);
			Pictures.Reset();
		}
		Record.Reset();
		RemoveOwnStateDir();
		return Refuse(Reason);
	};
	// A name given links to the user's project of that name; without one the run makes a project of its own.
	const bool bFindProject = !Args.ProjectName.IsEmpty();
	if (!bFindProject)
	{
		Args.ProjectName = FString::Printf(TEXT("%s %s"), *Sequence->Name, *FDateTime::UtcNow().ToString(TEXT("%Y-%m-%d %H:%M:%S")));
	}

	// The editor collects garbage on a timer, at the end of a frame; so does the host's loop.
	FStandInGameThread::SetCollectGarbageInterval(CollectGarbageSeconds);

	for (const TCHAR* Module : RuntimeModules)
	{
		if (FModuleManager::Get().LoadModule(FName(Module)) == nullptr)
		{
			return RefuseBeforeJob(FString::Printf(TEXT("module %s did not load"), Module));
		}
	}

	// The service this run talks to: a custom environment with the given API base URL, set before the editor
	// module composes the services against it.
	UZizevaEditorPreferences* Preferences = GetMutableDefault<UZizevaEditorPreferences>();
	Preferences->Environment = EZizevaEnvironment::Custom;
	Preferences->ApiBaseUrl = Args.ApiUrl;
	Preferences->WebBaseUrl = Args.ApiUrl;
	// Stills take every pass the frame capture knows, so that the pictures show them all.
	GetMutableDefault<UZizevaProjectSettings>()->CapturePasses = {TEXT("beauty"), TEXT("clay"), TEXT("depth"), TEXT("object_id")};
	// Stills of the size the sequence file gives (its long edge; the viewport gives the aspect).
	GetMutableDefault<UZizevaProjectSettings>()->CaptureLongEdge = FMath::Max(Sequence->StillWidth, Sequence->StillHeight);

	// The editor the host stands for: the project, and the sequence's level open in it.
	FApp::SetProjectName(TEXT("ZizevaHeadlessHost"));
	FHostEditor::Start(*Sequence);

	// The editor module is the composition root: its start-up creates the runtime services the job uses.
	if (FModuleManager::Get().LoadModule(FName(EditorModule)) == nullptr || !FZizevaEditorModule::GetServices().IsValid())
	{
		return RefuseBeforeJob(FString::Printf(TEXT("module %s did not load"), EditorModule));
	}

	// What a run leaves on the service is the host's own record's to keep (host-run.json) and to clear at the next run: the
	// editor module's written-down record of what it owes would be a second record of the same.
	FZizevaEditorModule::GetServices()->Api->GetOwed()->KeepIn(FString());

	FHostJob::Say(FString::Printf(TEXT("Zizeva headless host: sequence %s (%d markers) from %s"), *Sequence->Path, Sequence->Markers.Num(), *Args.SequenceFile));
	FHostJob::Say(FString::Printf(TEXT("Editor module %s loaded; it composed %s"), EditorModule, *ComposedServices(*FZizevaEditorModule::GetServices())));
	// Listed before the editor module announces the session at sign-in, so a run killed from here on is known. A full
	// record lists the run once the job's clean-up of earlier runs has made room in it.
	const FString SessionId = FZizevaEditorModule::GetServices()->SessionId;
	FHostRunRecord::FRun Own{SessionId};
	Own.Service = FZizevaEditorModule::GetServices()->Api->GetBaseUrl();
	if (!Record->IsFull() && !Record->Note(Own, Error))
	{
		return RefuseBeforeJob(Error);
	}

	const TSharedRef<FHostSignOffNote> SignOffNote = MakeShared<FHostSignOffNote>();
	FSecondSignalGuard Guard(SignOffNote, Args.StateDir, OwnStateDir);

	int ExitCode = 1;
	FString Verdict;
	{
		TSharedRef<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices().ToSharedRef();
		FHostJob::FOptions Options;
		Options.ProjectName = Args.ProjectName;
		Options.bFindProject = bFindProject;
		Options.CommandWaitSeconds = Args.CommandWaitSeconds;
		Options.Pictures = Pictures;
		Options.Record = Record;
		Options.SignOffNote = SignOffNote;
		Options.bNextRunClears = OwnStateDir.empty();
		TSharedRef<FHostJob> Job = FHostJob::Create(Services, Sequence, Options);
		Job->Start();

		// The engine loop: game-thread tasks, then the core ticker, until the job ends. When its time is up or
		// a signal arrives, the job is stopped and signs off; that is bounded too. The tests' control of the job's
		// time limit may shorten it, never lengthen it.
		const double JobSeconds = FHostJob::ShortenedForTests(FHostJob::TestJobSecondsVariable, Args.TimeoutSeconds);
		const double StartedAt = FPlatformTime::Seconds();
		double LastTick = StartedAt;
		double StoppedAt = 0.0;
		while (!Job->IsFinished())
		{
			const double Now = FPlatformTime::Seconds();
			if (StoppedAt == 0.0 && (StopSignals > 0 || Now - StartedAt > JobSeconds))
			{
				StoppedAt = Now;
				if (StopSignals > 0)
				{
					Job->Stop(FString::Printf(TEXT("stopped by %s"), UTF8_TO_TCHAR(SignalName(FirstStopSignal))));
				}
				else
				{
					Job->StopAtTimeLimit(JobSeconds);
				}
			}
			// A second signal ends the run through the guard; without one (no pipe to wake it), the job is not waited for.
			if (StoppedAt > 0.0 && (StopSignals > 1 || Now - StoppedAt > 2.0 * FHostJob::FOptions().SignOffSeconds + 1.0))
			{
				break;
			}
			FStandInGameThread::PumpOnce(float(Now - LastTick));
			LastTick = Now;
			if (FStandInGameThread::NumQueued() == 0)
			{
				FStandInGameThread::WaitForQueued(0.005);
			}
		}
		// The host's own realtime connection closes before the editor module goes: its token supply asks the API
		// holder, which the module's shut-down shuts down, and a reconnect may come at any time.
		Job->StopRealtime();
		// The tests' control of the sign-off's waits shortens the exit's wait below as well, through the engine's limit
		// on the HTTP module's shut-down, within which the plugin's exit keeps its own. The value holds for this
		// shut-down alone: the engine configuration is let go again unsaved, so that no run writes it to the working
		// folder.
		const double ExitWaitSeconds = FConnectPendingRequests::GetExitWaitSeconds();
		const double TestExitWaitSeconds = FHostJob::ShortenedForTests(FHostJob::TestSignOffSecondsVariable, ExitWaitSeconds);
		if (TestExitWaitSeconds < ExitWaitSeconds)
		{
			GConfig->SetDouble(TEXT("HTTP"), TEXT("FlushSoftTimeLimitShutdown"), TestExitWaitSeconds, GEngineIni);
		}
		// The editor module's shut-down leaves the service as the editor does when it closes (presence and host
		// session withdrawn, lease released) and shuts the services down. It waits for those answers itself, a
		// bounded time, and cancels what did not answer: once it returns, every call of the plugin has ended.
		// The host unloads it here, before the engine's exit, rather than in that exit's module unload as an editor
		// does (after Slate and the object system have gone): the sign-off's outcome is reported below, the contact
		// sheet reads the sequence's markers, and the verdict follows from both, all of which needs the objects and
		// the job still standing once the plugin's calls have ended.
		FModuleManager::Get().UnloadModule(FName(EditorModule));
		if (TestExitWaitSeconds < ExitWaitSeconds)
		{
			GConfig->UnloadFile(GEngineIni);
		}
		// A signal that came once the job had ended, while it signed off, stops the run as any other: the sign-off
		// went on, and the status and the verdict say that the run was stopped.
		if (StopSignals > 0)
		{
			Job->NoteLateStop(FString::Printf(TEXT("stopped by %s while the run signed off"), UTF8_TO_TCHAR(SignalName(FirstStopSignal))));
		}
		ExitCode = StopSignals > 0 ? 128 + int(StopSignal) : (!Job->Succeeded() ? 1 : Job->GetMarkersNotTaken().IsEmpty() ? 0 : 3);
		// How the sign-off went, and where the record stays, are said in one piece, unless a second signal's guard has
		// taken the report over; then this thread waits for its exit.
		flockfile(stdout);
		Ending.store(EEnding::SignOffSaid);
		Job->ReportSignOff();
		Verdict = Job->Verdict();
		if (Job->SignedOffCleanly())
		{
			if (!Record->Forget(SessionId, Error))
			{
				FHostJob::Say(FString::Printf(TEXT("The state folder's record keeps this run: %s"), *Error));
			}
		}
		else if (OwnStateDir.empty() && Record->Lists(SessionId))
		{
			// The record keeps what the plugin could not release of the uploads, for the next run to release once no
			// finalisation of theirs can land any more.
			TArray<FHostRunRecord::FResource> Unreleased;
			for (const FZizevaUnsettledResource& Resource : Services->Api->GetUnsettledResources())
			{
				Unreleased.Add({Resource.ResourceId, Resource.MayFinishUntilSeconds > 0.0 ? FHostJob::SettlesAtOf(Resource.MayFinishUntilSeconds) : FDateTime()});
			}
			int32 LeftOut = 0;
			if (!Unreleased.IsEmpty() && !Record->NoteResources(SessionId, Unreleased, LeftOut, Error))
			{
				FHostJob::Say(FString::Printf(TEXT("The state folder's record does not keep the uploads this run could not release: %s"), *Error));
			}
			else if (LeftOut > 0)
			{
				FHostJob::Say(FString::Printf(TEXT("The state folder's record keeps %d resources of a run at most: %d of this run's uploads are not in it; remove them in Zizeva if they are there"),
					FHostRunRecord::MaxResources, LeftOut));
			}
			FHostJob::Say(KeptInRecordLine(Args.StateDir));
		}
		funlockfile(stdout);
		if (Pictures.IsValid())
		{
			// The rows show each marker's still as the sequence has it now, after any edit the commands made.
			if (const UMovieSceneZizevaTrack* Track = FHostEditor::GetTrack())
			{
				for (const UMovieSceneZizevaSection* Marker : Track->GetMarkerSections())
				{
					Pictures->MarkStill(Marker->MarkerId, Marker->GetStillFrame().Value, Marker->Name);
				}
			}
			// Pictures asked for and not kept, or no sheet of them, fail a run that did everything else.
			FString PicturesLine, PicturesFailure;
			Pictures->Finish(PicturesLine, PicturesFailure);
			FHostJob::Say(PicturesLine);
			if (!PicturesFailure.IsEmpty() && (ExitCode == 0 || ExitCode == 3))
			{
				ExitCode = 1;
				Verdict = FString::Printf(TEXT("FAILED: %s"), *PicturesFailure);
			}
		}
	}
	FHostEditor::Stop();
	FStandInEngine::Exit();
	Record.Reset();
	RemoveOwnStateDir();
	const FStandInObjects::FCollectionStats Collections = FStandInObjects::GetCollectionStats();
	UE_LOG(LogZizevaHost, Log, TEXT("Garbage collection: %d collections, %.1f ms of CPU, %lld live objects on average"), Collections.Collections,
		Collections.CpuSeconds * 1000.0, Collections.Collections > 0 ? (long long)(Collections.LiveObjects / Collections.Collections) : 0ll);
	// The verdict comes last, after anything the shut-down still reported.
	flockfile(stdout);
	Ending.store(EEnding::VerdictSaid);
	FHostJob::Say(Verdict);
	funlockfile(stdout);
	return ExitCode;
}
