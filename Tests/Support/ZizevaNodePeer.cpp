#include "ZizevaNodePeer.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ZizevaTest
{
	namespace
	{
		/** The first lines of a file, each cut at a readable length; a failure message shows them. */
		std::string FirstLines(const std::string& Path, int MaxLines, size_t MaxLineLength)
		{
			std::ifstream In(Path);
			std::string Text;
			std::string Line;
			int Count = 0;
			while (Count < MaxLines && std::getline(In, Line))
			{
				if (Line.size() > MaxLineLength)
				{
					Line = Line.substr(0, MaxLineLength) + " ...";
				}
				Text += "\n    " + Line;
				++Count;
			}
			if (Count == MaxLines && std::getline(In, Line))
			{
				Text += "\n    ...";
			}
			return Text;
		}

		std::string DescribeEnd(int Status)
		{
			if (WIFEXITED(Status))
			{
				return "exited with status " + std::to_string(WEXITSTATUS(Status));
			}
			if (WIFSIGNALED(Status))
			{
				return "was ended by signal " + std::to_string(WTERMSIG(Status)) + " (" + strsignal(WTERMSIG(Status)) + ")";
			}
			return "ended (wait status " + std::to_string(Status) + ")";
		}

		/** What the child reports through its exec-status pipe when it cannot run the command. */
		struct FLaunchFailure
		{
			int Stage = 0; // 1: entering the peers' folder, 2: running the command
			int Errno = 0;
		};
	}

	std::string FNodePeer::PeersDir()
	{
		return std::string(ZIZEVA_SOURCE_DIR) + "/Tests/Peers";
	}

	std::string FNodePeer::NodeCommand()
	{
#ifdef ZIZEVA_NODE
		const std::string Found = ZIZEVA_NODE;
		if (!Found.empty())
		{
			return Found;
		}
#endif
		return "node";
	}

	FNodePeer::~FNodePeer()
	{
		Stop();
	}

	void FNodePeer::RecordFailure(const std::string& Why)
	{
		Error = "peer " + ScriptName + " " + Why + "\n  command: " + CommandLine;
		const std::string Stderr = StderrPath.empty() ? std::string() : FirstLines(StderrPath, 20, 400);
		Error += Stderr.empty() ? std::string("\n  its standard error is empty") : "\n  its standard error begins:" + Stderr;
	}

	bool FNodePeer::Start(const std::string& Script, const std::vector<std::string>& Args, double TimeoutSeconds)
	{
		Stop();
		Announce.clear();
		Error.clear();
		ScriptName = Script;

		const std::string ScriptPath = PeersDir() + "/" + Script;
		std::vector<std::string> Argv = { NodeCommand(), ScriptPath };
		Argv.insert(Argv.end(), Args.begin(), Args.end());
		CommandLine.clear();
		for (const std::string& Arg : Argv)
		{
			CommandLine += (CommandLine.empty() ? "" : " ") + Arg;
		}
		std::vector<char*> ArgvPtrs;
		for (std::string& Arg : Argv)
		{
			ArgvPtrs.push_back(Arg.data());
		}
		ArgvPtrs.push_back(nullptr);

		int Pipe[2];
		int LaunchPipe[2];
		if (pipe2(Pipe, O_CLOEXEC) != 0)
		{
			RecordFailure(std::string("could not start: pipe failed: ") + std::strerror(errno));
			return false;
		}
		if (pipe2(LaunchPipe, O_CLOEXEC) != 0)
		{
			RecordFailure(std::string("could not start: pipe failed: ") + std::strerror(errno));
			close(Pipe[0]);
			close(Pipe[1]);
			return false;
		}
		char StderrTemplate[] = "/tmp/zizeva-peer-stderr-XXXXXX";
		const int StderrFd = mkstemp(StderrTemplate);
		StderrPath = StderrFd >= 0 ? StderrTemplate : "";
		const std::string Folder = PeersDir();

		const pid_t Child = fork();
		if (Child < 0)
		{
			RecordFailure(std::string("could not start: fork failed: ") + std::strerror(errno));
			for (const int Fd : {Pipe[0], Pipe[1], LaunchPipe[0], LaunchPipe[1], StderrFd})
			{
				if (Fd >= 0)
				{
					close(Fd);
				}
			}
			return false;
		}
		if (Child == 0)
		{
			dup2(Pipe[1], STDOUT_FILENO);
			if (StderrFd >= 0)
			{
				dup2(StderrFd, STDERR_FILENO);
			}
			FLaunchFailure Failure;
			if (chdir(Folder.c_str()) != 0)
			{
				Failure = {1, errno};
			}
			else
			{
				execvp(ArgvPtrs[0], ArgvPtrs.data());
				Failure = {2, errno};
			}
			(void)!write(LaunchPipe[1], &Failure, sizeof(Failure));
			_exit(127);
		}
		close(Pipe[1]);
		close(LaunchPipe[1]);
		if (StderrFd >= 0)
		{
			close(StderrFd);
		}
		Pid = Child;
		StdoutFd = Pipe[0];

		// The exec-status pipe closes on a successful exec; otherwise it carries why the command did not run.
		FLaunchFailure Failure;
		ssize_t Got = 0;
		do
		{
			Got = read(LaunchPipe[0], &Failure, sizeof(Failure));
		} while (Got < 0 && errno == EINTR);
		close(LaunchPipe[0]);
		if (Got == static_cast<ssize_t>(sizeof(Failure)))
		{
			int Status = 0;
			waitpid(Pid, &Status, 0);
			Pid = -1;
			RecordFailure(std::string("could not start: ") + (Failure.Stage == 1 ? "cannot enter " + Folder : "cannot run " + Argv[0]) + ": "
				+ std::strerror(Failure.Errno));
			Stop();
			return false;
		}

		// Read up to the first newline, bounded in time.
		const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(TimeoutSeconds);
		std::string Line;
		while (true)
		{
			const auto Now = std::chrono::steady_clock::now();
			if (Now >= Deadline)
			{
				RecordFailure("announced nothing within " + std::to_string(static_cast<int>(TimeoutSeconds)) + " s");
				break;
			}
			pollfd Poll{ StdoutFd, POLLIN, 0 };
			const int Millis = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Now).count()) + 1;
			if (poll(&Poll, 1, Millis) <= 0)
			{
				continue;
			}
			char Ch = 0;
			const ssize_t Read = read(StdoutFd, &Ch, 1);
			if (Read <= 0)
			{
				// Its standard output closed: it is ending, or ended. Wait for it a bounded while to say how.
				int Status = 0;
				pid_t Waited = 0;
				for (int Attempt = 0; Attempt < 250 && (Waited = waitpid(Pid, &Status, WNOHANG)) == 0; ++Attempt)
				{
					usleep(20 * 1000);
				}
				if (Waited == Pid)
				{
					Pid = -1;
					RecordFailure(DescribeEnd(Status) + " before it announced its port");
				}
				else
				{
					RecordFailure("closed its standard output before it announced its port");
				}
				break;
			}
			if (Ch == '\n')
			{
				Announce = Line;
				return true;
			}
			Line.push_back(Ch);
		}
		Stop();
		return false;
	}

	bool FNodePeer::IsRunning()
	{
		if (Pid <= 0)
		{
			return false;
		}
		int Status = 0;
		if (waitpid(Pid, &Status, WNOHANG) != Pid)
		{
			return true;
		}
		Pid = -1;
		RecordFailure(DescribeEnd(Status) + " after it had started");
		Stop();
		return false;
	}

	void FNodePeer::Stop()
	{
		if (Pid > 0)
		{
			kill(Pid, SIGTERM);
			int Status = 0;
			for (int Attempt = 0; Attempt < 100; ++Attempt)
			{
				if (waitpid(Pid, &Status, WNOHANG) == Pid)
				{
					Pid = -1;
					break;
				}
				usleep(20 * 1000);
			}
			if (Pid > 0)
			{
				kill(Pid, SIGKILL);
				waitpid(Pid, &Status, 0);
				Pid = -1;
			}
		}
		if (StdoutFd >= 0)
		{
			close(StdoutFd);
			StdoutFd = -1;
		}
		if (!StderrPath.empty())
		{
			unlink(StderrPath.c_str());
			StderrPath.clear();
		}
	}

	int FNodePeer::GetPort(const std::string& Name) const
	{
		// The announce line is flat JSON written by the peer itself: "name":<digits>.
		const std::string Key = "\"" + Name + "\":";
		const size_t At = Announce.find(Key);
		if (At == std::string::npos)
		{
			return -1;
		}
		return std::atoi(Announce.c_str() + At + Key.size());
	}
}
