// Headless Chromium as the browser a person would use: opens one URL with a fresh profile, follows its
// redirects and prints the final page.
#pragma once

#include <atomic>
#include <string>

#include <sys/types.h>

namespace ZizevaTest
{
	/** Where Chromium is installed; empty when it is not. */
	std::string FindChromium();

	/**
	 * Opens Url in headless Chromium with a fresh profile in ProfileDir and writes the final page's DOM to
	 * DumpPath; returns when Chromium ends. Pid holds its process id while it runs (0 otherwise), so that
	 * another thread can stop it. Chromium's standard error, then how it ended, go to DumpPath + ".log".
	 */
	void RunHeadlessChromium(const std::string& Chromium, const std::string& Url, const std::string& ProfileDir, const std::string& DumpPath,
		std::atomic<pid_t>& Pid);

	/** For a failure message: the first lines of what Chromium wrote for DumpPath (its standard error, how it ended). */
	std::string HeadlessChromiumReport(const std::string& DumpPath);
}
