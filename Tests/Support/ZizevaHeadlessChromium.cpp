#include "ZizevaHeadlessChromium.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

extern char** environ;

namespace ZizevaTest
{
	std::string FindChromium()
	{
		for (const char* Candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/bin/google-chrome"})
		{
			if (access(Candidate, X_OK) == 0)
			{
				return Candidate;
			}
		}
		return std::string();
	}

	void RunHeadlessChromium(const std::string& Chromium, const std::string& Url, const std::string& ProfileDir, const std::string& DumpPath,
		std::atomic<pid_t>& Pid)
	{
		std::vector<std::string> Args = {Chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
			"--disable-component-update", "--no-first-run", "--user-data-dir=" + ProfileDir, "--dump-dom", Url};
		std::vector<char*> Argv;
		for (std::string& Arg : Args)
		{
			Argv.push_back(Arg.data());
		}
		Argv.push_back(nullptr);
		posix_spawn_file_actions_t Actions;
		posix_spawn_file_actions_init(&Actions);
		posix_spawn_file_actions_addopen(&Actions, 1, DumpPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		const std::string LogPath = DumpPath + ".log";
		posix_spawn_file_actions_addopen(&Actions, 2, LogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		pid_t Spawned = 0;
		std::string End;
		if (const int Error = posix_spawn(&Spawned, Chromium.c_str(), &Actions, nullptr, Argv.data(), environ); Error == 0)
		{
			Pid = Spawned;
			int Status = 0;
			waitpid(Spawned, &Status, 0);
			End = WIFEXITED(Status) ? "chromium exited with status " + std::to_string(WEXITSTATUS(Status))
									: "chromium was ended by signal " + std::to_string(WTERMSIG(Status));
		}
		else
		{
			End = "chromium could not be started: " + std::string(std::strerror(Error));
		}
		posix_spawn_file_actions_destroy(&Actions);
		std::ofstream(LogPath, std::ios::app) << "\n" << End << " (" << Chromium << ")\n";
		Pid = 0;
	}

	std::string HeadlessChromiumReport(const std::string& DumpPath)
	{
		std::ifstream In(DumpPath + ".log");
		if (!In)
		{
			return "chromium wrote nothing (it was not started)";
		}
		std::string Report = "chromium's standard error, then how it ended:";
		std::string Line;
		for (int Count = 0; Count < 30 && std::getline(In, Line); ++Count)
		{
			Report += "\n    " + Line.substr(0, 400);
		}
		return Report;
	}
}
