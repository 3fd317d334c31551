#include "ZizevaMachineLock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
	struct FHeldFile
	{
		int Fd = -1;
		int Count = 0;
	};

	/** The lock files this process holds, by name. */
	std::mutex HeldMutex;
	std::map<std::string, FHeldFile> Held;
}

namespace ZizevaTest
{
	std::string FMachineLock::PathOf(const char* InName)
	{
		return std::string("/tmp/zizeva-test-") + InName + ".lock";
	}

	FMachineLock::FMachineLock(const char* InName)
		: Name(InName)
	{
		std::lock_guard<std::mutex> Guard(HeldMutex);
		FHeldFile& File = Held[Name];
		if (File.Count > 0)
		{
			++File.Count;
			bHeld = true;
			return;
		}
		const std::string Path = PathOf(InName);
		// Readable and writable by every user, so that another user's suite can take its turn too. A file of another
		// user's in the sticky /tmp may not be opened with O_CREAT: it is opened as it is.
		File.Fd = open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
		if (File.Fd < 0)
		{
			File.Fd = open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
		}
		if (File.Fd < 0)
		{
			Error = "cannot open the machine-wide lock " + Path + ": " + std::strerror(errno);
			Held.erase(Name);
			return;
		}
		(void)fchmod(File.Fd, 0666);
		int Result = flock(File.Fd, LOCK_EX | LOCK_NB);
		if (Result != 0 && errno == EWOULDBLOCK)
		{
			std::fprintf(stderr, "waiting for the machine-wide lock %s, which another test program holds\n", Path.c_str());
			do
			{
				Result = flock(File.Fd, LOCK_EX);
			} while (Result != 0 && errno == EINTR);
		}
		if (Result != 0)
		{
			Error = "cannot lock " + Path + ": " + std::strerror(errno);
			close(File.Fd);
			Held.erase(Name);
			return;
		}
		File.Count = 1;
		bHeld = true;
	}

	FMachineLock::~FMachineLock()
	{
		if (!bHeld)
		{
			return;
		}
		std::lock_guard<std::mutex> Guard(HeldMutex);
		FHeldFile& File = Held[Name];
		if (--File.Count == 0)
		{
			close(File.Fd);
			Held.erase(Name);
		}
	}
}
