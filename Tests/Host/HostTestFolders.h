// Scratch folders of the host's suites: a fresh one under the system's temporary folder per test, and its
// path as the host's APIs take it.
#pragma once

#include "CoreMinimal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace HostTest
{
	namespace fs = std::filesystem;

	/** A new empty folder named after Prefix; the test removes it. */
	inline fs::path MakeTempDir(const char* Prefix)
	{
		std::string Dir = (fs::temp_directory_path() / (std::string(Prefix) + "-XXXXXX")).string();
		EXPECT_NE(mkdtemp(Dir.data()), nullptr);
		return fs::path(Dir);
	}

	inline FString ToFString(const fs::path& Path)
	{
		return FString(UTF8_TO_TCHAR(Path.string().c_str()));
	}
}
