#include "ZizevaHeadlessChromium.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
		posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
		pid_t Spawned = 0;
		if (posix_spawn(&Spawned, Chromium.c_str(), &Actions, nullptr, Argv.data(), environ) == 0)
		{
			Pid = Spawned;
			int Status = 0;
			waitpid(Spawned, &Status, 0);
			Pid = 0;
		}
		posix_spawn_file_actions_destroy(&Actions);
	}
}
