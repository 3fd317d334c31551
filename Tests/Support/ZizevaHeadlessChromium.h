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
	 * another thread can stop it.
	 */
	void RunHeadlessChromium(const std::string& Chromium, const std::string& Url, const std::string& ProfileDir, const std::string& DumpPath,
		std::atomic<pid_t>& Pid);
}
