// Scratch folders of the host's suites: a fresh one under the system's temporary folder per test, its path as the
// host's APIs take it, and files' modes held to for root as for any user.
#pragma once

#include "CoreMinimal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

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

	/**
	 * While it lives, the calling thread is held to files' modes as any user is, root too: root's power to read,
	 * write and enter what its modes refuse (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) is set aside, so that a folder or a
	 * file of mode 000 refuses it. Capabilities are a thread's own, and what is set aside is taken up again at the end;
	 * for a user without them nothing changes.
	 */
	class FFileModesHeld
	{
	public:
		FFileModesHeld()
		{
			bHeld = syscall(SYS_capget, &Header, Saved) == 0;
			__user_cap_data_struct Reduced[2] = {Saved[0], Saved[1]};
			Reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
			bHeld = bHeld && syscall(SYS_capset, &Header, Reduced) == 0;
			EXPECT_TRUE(bHeld) << "the thread's capabilities cannot be set";
		}
		~FFileModesHeld()
		{
			if (bHeld)
			{
				EXPECT_EQ(syscall(SYS_capset, &Header, Saved), 0) << "the thread's capabilities cannot be taken up again";
			}
		}
		FFileModesHeld(const FFileModesHeld&) = delete;
		FFileModesHeld& operator=(const FFileModesHeld&) = delete;

	private:
		__user_cap_header_struct Header{_LINUX_CAPABILITY_VERSION_3, 0};
		__user_cap_data_struct Saved[2] = {};
		bool bHeld = false;
	};
}
