#include "ZizevaNodePeer.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ZizevaTest
{
	namespace
	{
		std::string ReadFileText(const std::string& Path)
		{
			std::ifstream In(Path);
			std::stringstream Text;
			Text << In.rdbuf();
			return Text.str();
		}
	}

	std::string FNodePeer::PeersDir()
	{
		return std::string(ZIZEVA_SOURCE_DIR) + "/Tests/Peers";
	}

	FNodePeer::~FNodePeer()
	{
		Stop();
	}

	bool FNodePeer::Start(const std::string& Script, const std::vector<std::string>& Args, double TimeoutSeconds)
	{
		Stop();
		Announce.clear();
		Error.clear();

		int Pipe[2];
		if (pipe2(Pipe, O_CLOEXEC) != 0)
		{
			Error = std::string("pipe failed: ") + std::strerror(errno);
			return false;
		}
		char StderrTemplate[] = "/tmp/zizeva-peer-stderr-XXXXXX";
		const int StderrFd = mkstemp(StderrTemplate);
		StderrPath = StderrTemplate;

		const std::string ScriptPath = PeersDir() + "/" + Script;
		std::vector<std::string> Argv = { "node", ScriptPath };
		Argv.insert(Argv.end(), Args.begin(), Args.end());
		std::vector<char*> ArgvPtrs;
		for (std::string& Arg : Argv)
		{
			ArgvPtrs.push_back(Arg.data());
		}
		ArgvPtrs.push_back(nullptr);

		const pid_t Child = fork();
		if (Child < 0)
		{
			Error = std::string("fork failed: ") + std::strerror(errno);
			close(Pipe[0]);
			close(Pipe[1]);
			return false;
		}
		if (Child == 0)
		{
			dup2(Pipe[1], STDOUT_FILENO);
			if (StderrFd >= 0)
			{
				dup2(StderrFd, STDERR_FILENO);
			}
			if (chdir(PeersDir().c_str()) != 0)
			{
				_exit(126);
			}
			execvp("node", ArgvPtrs.data());
			_exit(127);
		}
		close(Pipe[1]);
		if (StderrFd >= 0)
		{
			close(StderrFd);
		}
		Pid = Child;
		StdoutFd = Pipe[0];

		// Read up to the first newline, bounded in time.
		const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(TimeoutSeconds);
		std::string Line;
		while (true)
		{
			const auto Now = std::chrono::steady_clock::now();
			if (Now >= Deadline)
			{
				Error = "peer " + Script + " announced nothing within the time limit";
				break;
			}
			pollfd Poll{ StdoutFd, POLLIN, 0 };
			const int Millis = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Now).count()) + 1;
			if (poll(&Poll, 1, Millis) <= 0)
			{
				continue;
			}
			char Ch = 0;
			const ssize_t Got = read(StdoutFd, &Ch, 1);
			if (Got <= 0)
			{
				Error = "peer " + Script + " exited before announcing its port";
				break;
			}
			if (Ch == '\n')
			{
				Announce = Line;
				return true;
			}
			Line.push_back(Ch);
		}
		Error += "\n" + ReadFileText(StderrPath);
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
