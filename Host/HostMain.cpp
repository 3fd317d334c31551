// ZizevaHost: the plugin's main job without an editor. `ZizevaHost --help` prints its options with their
// defaults, the environment it reads and its exit statuses.
//
// With --out, every pass of every still captured is kept in DIR with a contact sheet of the markers' stills;
// the pictures of an earlier run there are removed first, and a folder holding anything else is refused.
//
// --state-dir keeps the plugin's state files and the host's record of what each run leaves on the service
// (host session, presence, lease) until it signs off; a run that did not (killed with SIGKILL) is cleared by
// the next run with the same folder. A folder that is a file, cannot be written or is in use by another run is
// refused. Without it each run has a temporary folder of its own.
//
// --project-name links to the signed-in user's project of that name (created when there is none); without it
// each run creates a project named after the sequence and the time.
//
// After the sync the job serves the host commands the service sends this editor session; --command-wait is
// how long it waits for a first one (15 s unless given; 0 skips the wait).
// The API key comes from ZIZEVA_API_KEY (as in the editor). The report goes to standard output, the engine
// log to standard error; its last line is the verdict ("Done: ...", "INCOMPLETE: ..." or "FAILED: ...").
// The job signs off (presence and host session cleared, lease released) on every exit it controls: success,
// failure, its time running out, SIGINT and SIGTERM (a second signal skips the sign-off). Exit status 0 when
// every step succeeded, 1 when one failed, 2 for a bad command line, 3 when every step succeeded but the service
// did not take the span of some markers (the verdict "INCOMPLETE: ..." names them), 128 + the signal's number
// when stopped by a signal.
#include "CoreMinimal.h"
#include "HAL/PlatformTime.h"
#include "HostEditor.h"
#include "HostJob.h"
#include "HostLog.h"
#include "HostPictures.h"
#include "HostRunRecord.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "HostSequence.h"
#include "Misc/CommandLine.h"
#include "Misc/App.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInEngine.h"
#include "StandIn/StandInGameThread.h"
#include "UObject/Class.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorPreferences.h"
#include "ZizevaEditorServices.h"
#include "ZizevaProjectSettings.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

	struct FArguments
	{
		FString ApiUrl;
		FString SequenceFile;
		FString ProjectName;
		FString StateDir;
		FString OutDir;
		double TimeoutSeconds = 300.0;
		double CommandWaitSeconds = FHostJob::DefaultCommandWaitSeconds;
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

	/** A bad command line: one line that says what is wrong, on standard error; exit status 2. */
	int Usage(const std::string& Problem)
	{
		std::fprintf(stderr, "ZizevaHost: %s (ZizevaHost --help lists the options)\n", Problem.c_str());
		return 2;
	}

	/** The seconds Text gives, when it is a number from Lowest to Highest. */
	bool ParseSeconds(const char* Text, double Lowest, double Highest, double& OutSeconds)
	{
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
			"  --timeout SECONDS       end the job after SECONDS, 10 to 3600 (default: %.0f)\n"
			"  --command-wait SECONDS  how long to wait for a first host command after the sync, 0 to 600; 0 skips\n"
			"                          the wait (default: %.0f)\n"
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
			"  128+N  stopped by signal N (130 for SIGINT, 143 for SIGTERM)\n",
			TCHAR_TO_UTF8(*Defaults.SequenceFile), Defaults.TimeoutSeconds, Defaults.CommandWaitSeconds);
	}

	bool IsHttpUrl(const FString& Url)
	{
		return (Url.StartsWith(TEXT("http://")) || Url.StartsWith(TEXT("https://"))) && Url.Len() > 8 && !Url.Contains(TEXT(" ")) && !Url.Contains(TEXT("?")) && !Url.Contains(TEXT("#"));
	}

	/** Whether the URL's authority carries a user name or password ("https://user:pass@host/..."). */
	bool HasUserInfo(const FString& Url)
	{
		const int32 Start = Url.Find(TEXT("://"));
		FString Authority = Start == INDEX_NONE ? Url : Url.Mid(Start + 3);
		const int32 Slash = Authority.Find(TEXT("/"));
		if (Slash != INDEX_NONE)
		{
			Authority.LeftInline(Slash);
		}
		return Authority.Contains(TEXT("@"));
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

	/** The last SIGINT or SIGTERM received, and how many arrived. */
	volatile std::sig_atomic_t StopSignal = 0;
	volatile std::sig_atomic_t StopSignals = 0;

	void HandleStopSignal(int Signal)
	{
		StopSignal = Signal;
		StopSignals = StopSignals + 1;
	}
}

int main(int argc, char** argv)
{
	FStandInGameThread::MarkCurrentThread();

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
			const std::string Shown = Name.substr(0, Name.find('='));
			if (const FOption* Joined = Shown != Name ? FindOption(Shown) : nullptr)
			{
				return Usage("unknown option " + Shown + "=...: the value follows after a space, " + Joined->Name + " " + Joined->Value);
			}
			return Usage(Shown.rfind("-", 0) == 0 ? "unknown option " + Shown : "unexpected argument " + Shown);
		}
		// The next argument is the value, unless there is none or it is an option itself.
		if (Index + 1 >= argc || FindOption(argv[Index + 1]) != nullptr || IsHelp(argv[Index + 1]))
		{
			return Usage(std::string(Option->Name) + " needs a value: " + Option->Name + " " + Option->Value);
		}
		const FString Value = UTF8_TO_TCHAR(argv[++Index]);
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
		}
		else if (Name == "--command-wait")
		{
			if (!ParseSeconds(argv[Index], 0.0, 600.0, Args.CommandWaitSeconds))
			{
				return Usage("--command-wait takes a number of seconds from 0 to 600");
			}
		}
	}
	if (Args.ApiUrl.IsEmpty())
	{
		return Usage("--api-url URL is missing: the base URL of the Zizeva API to sign in to");
	}
	// Paths are taken from the working folder, as a command-line tool takes them; from here on they are full.
	std::error_code NoWorkingDir;
	const std::string WorkingDir = std::filesystem::current_path(NoWorkingDir).string();
	for (FString* Path : {&Args.SequenceFile, &Args.StateDir, &Args.OutDir})
	{
		if (!Path->IsEmpty() && NoWorkingDir && FPaths::IsRelative(*Path))
		{
			std::fprintf(stderr, "ZizevaHost: the working folder cannot be read (%s), so %s cannot be found\n", NoWorkingDir.message().c_str(), TCHAR_TO_UTF8(**Path));
			return 1;
		}
		*Path = Path->IsEmpty() ? *Path : FPaths::ConvertRelativePathToFull(FString(UTF8_TO_TCHAR(WorkingDir.c_str())), *Path);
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

	TSharedRef<FHostSequence> Sequence = MakeShared<FHostSequence>();
	FString Error;
	if (!FHostSequence::LoadFromFile(Args.SequenceFile, *Sequence, Error))
	{
		std::fprintf(stderr, "ZizevaHost: the sequence cannot be used: %s\n", TCHAR_TO_UTF8(*Error));
		return 1;
	}
	// State files of this run go to their own folder unless one is given, so runs do not share a sign-in;
	// that folder is removed at the end.
	std::string OwnStateDir;
	if (Args.StateDir.IsEmpty())
	{
		std::string Dir = (std::filesystem::temp_directory_path() / "zizeva-host-XXXXXX").string();
		if (mkdtemp(Dir.data()) == nullptr)
		{
			std::fprintf(stderr, "ZizevaHost: cannot make a state folder\n");
			return 1;
		}
		Args.StateDir = UTF8_TO_TCHAR(Dir.c_str());
		OwnStateDir = Dir;
	}
	const auto RemoveOwnStateDir = [&OwnStateDir]()
	{
		if (!OwnStateDir.empty())
		{
			std::error_code Ignored;
			std::filesystem::remove_all(OwnStateDir, Ignored);
		}
	};
	TSharedPtr<FHostRunRecord> Record = FHostRunRecord::Open(Args.StateDir, Error);
	if (!Record.IsValid())
	{
		std::fprintf(stderr, "ZizevaHost: %s\n", TCHAR_TO_UTF8(*Error));
		RemoveOwnStateDir();
		return 1;
	}
	FCommandLine::Set(*FString::Printf(TEXT("-ZizevaStateDir=\"%s\""), *Args.StateDir));

	TSharedPtr<FHostPictures> Pictures;
	if (!Args.OutDir.IsEmpty())
	{
		Pictures = FHostPictures::Create(Args.OutDir, Error);
		if (!Pictures.IsValid())
		{
			std::fprintf(stderr, "ZizevaHost: %s\n", TCHAR_TO_UTF8(*Error));
			Record.Reset();
			RemoveOwnStateDir();
			return 1;
		}
	}
	// A name given links to the user's project of that name; without one the run makes a project of its own.
	const bool bFindProject = !Args.ProjectName.IsEmpty();
	if (!bFindProject)
	{
		Args.ProjectName = FString::Printf(TEXT("%s %s"), *Sequence->Name, *FDateTime::UtcNow().ToString(TEXT("%Y-%m-%d %H:%M:%S")));
	}

	for (const TCHAR* Module : RuntimeModules)
	{
		if (FModuleManager::Get().LoadModule(FName(Module)) == nullptr)
		{
			std::fprintf(stderr, "ZizevaHost: module %s did not load\n", TCHAR_TO_UTF8(Module));
			return 1;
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
		std::fprintf(stderr, "ZizevaHost: module %s did not load\n", TCHAR_TO_UTF8(EditorModule));
		return 1;
	}

	FHostJob::Say(FString::Printf(TEXT("Zizeva headless host: sequence %s (%d markers) from %s"), *Sequence->Path, Sequence->Markers.Num(), *Args.SequenceFile));
	FHostJob::Say(FString::Printf(TEXT("Editor module %s loaded; it composed %s"), EditorModule, *ComposedServices(*FZizevaEditorModule::GetServices())));
	// Listed before the editor module announces the session at sign-in, so a run killed from here on is known.
	const FString SessionId = FZizevaEditorModule::GetServices()->SessionId;
	if (!Record->Note({SessionId, FString(), FString()}, Error))
	{
		std::fprintf(stderr, "ZizevaHost: %s\n", TCHAR_TO_UTF8(*Error));
		Record.Reset();
		RemoveOwnStateDir();
		return 1;
	}

	struct sigaction Action = {};
	Action.sa_handler = HandleStopSignal;
	sigemptyset(&Action.sa_mask);
	sigaction(SIGINT, &Action, nullptr);
	sigaction(SIGTERM, &Action, nullptr);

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
		TSharedRef<FHostJob> Job = FHostJob::Create(Services, Sequence, Options);
		Job->Start();

		// The engine loop: game-thread tasks, then the core ticker, until the job ends. When its time is up or
		// a signal arrives, the job is stopped and signs off; that is bounded too.
		const double StartedAt = FPlatformTime::Seconds();
		double LastTick = StartedAt;
		double StoppedAt = 0.0;
		while (!Job->IsFinished())
		{
			const double Now = FPlatformTime::Seconds();
			if (StoppedAt == 0.0 && (StopSignals > 0 || Now - StartedAt > Args.TimeoutSeconds))
			{
				StoppedAt = Now;
				Job->Stop(StopSignals > 0 ? FString::Printf(TEXT("stopped by %s"), StopSignal == SIGINT ? TEXT("SIGINT") : TEXT("SIGTERM"))
										  : FString::Printf(TEXT("the job did not finish within %.0f s"), Args.TimeoutSeconds));
			}
			if (StoppedAt > 0.0 && (StopSignals > 1 || Now - StoppedAt > 2.0 * FHostJob::SignOffSeconds + 1.0))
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
		ExitCode = StopSignals > 0 ? 128 + int(StopSignal) : (!Job->Succeeded() ? 1 : Job->GetMarkersNotTaken().IsEmpty() ? 0 : 3);
		// The host's own realtime connection closes before the editor module goes: its token supply asks the API
		// holder, which the module's shut-down shuts down, and a reconnect may come at any time.
		Job->StopRealtime();
		// The editor module's shut-down leaves the service as the editor does when it closes (presence and host
		// session withdrawn, lease released) and shuts the services down; the host waits for those answers.
		FModuleManager::Get().UnloadModule(FName(EditorModule));
		const double ClosedAt = FPlatformTime::Seconds();
		double LastPump = ClosedAt;
		while (!Job->SignOffAnswered() && StopSignals < 2 && FPlatformTime::Seconds() - ClosedAt < FHostJob::SignOffSeconds)
		{
			const double Now = FPlatformTime::Seconds();
			FStandInGameThread::PumpOnce(float(Now - LastPump));
			LastPump = Now;
			if (FStandInGameThread::NumQueued() == 0)
			{
				FStandInGameThread::WaitForQueued(0.005);
			}
		}
		// Let completions of the calls cancelled by the shut-down run before the other modules go.
		for (int32 Pump = 0; Pump < 20; ++Pump)
		{
			FStandInGameThread::PumpOnce(0.01f);
		}
		Job->ReportSignOff();
		Verdict = Job->Verdict();
		if (Job->SignedOffCleanly())
		{
			if (!Record->Forget(SessionId, Error))
			{
				FHostJob::Say(FString::Printf(TEXT("The state folder's record keeps this run: %s"), *Error));
			}
		}
		else if (OwnStateDir.empty())
		{
			FHostJob::Say(FString::Printf(TEXT("What this run left on the service stays in %s; the next run with this state folder clears it"), *Args.StateDir));
		}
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
	// The verdict comes last, after anything the shut-down still reported.
	FHostJob::Say(Verdict);
	return ExitCode;
}
