#include "ZizevaMachineLock.h"

#include "ZizevaTestPump.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

	/**
	 * The program that holds the file lock of the open file Fd, as the kernel lists it in /proc/locks (the lock's
	 * process, and its command line where this process may read it).
	 */
	std::string DescribeHolder(int Fd)
	{
		struct stat Info;
		if (fstat(Fd, &Info) != 0)
		{
			return "a program that cannot be named (" + std::string(std::strerror(errno)) + ")";
		}
		// The kernel names a lock's file as "<major>:<minor>:<inode>", the device numbers in hexadecimal.
		char FileId[64];
		std::snprintf(FileId, sizeof(FileId), "%02x:%02x:%lu", major(Info.st_dev), minor(Info.st_dev), static_cast<unsigned long>(Info.st_ino));
		std::ifstream Locks("/proc/locks");
		std::string Line;
		while (std::getline(Locks, Line))
		{
			// "1: FLOCK  ADVISORY  WRITE <pid> <file> 0 EOF"; a program blocked on the lock has "->" after the number.
			std::istringstream Fields(Line);
			std::string Number, Kind, Mode, Access, Pid, File;
			Fields >> Number >> Kind >> Mode >> Access >> Pid >> File;
			if (Kind != "FLOCK" || File != FileId)
			{
				continue;
			}
			// The kernel shows 0 for a process outside this one's pid namespace.
			if (Pid == "0")
			{
				return "a process of another pid namespace";
			}
			std::ifstream CommandFile("/proc/" + Pid + "/cmdline");
			std::string Command((std::istreambuf_iterator<char>(CommandFile)), std::istreambuf_iterator<char>());
			std::replace(Command.begin(), Command.end(), '\0', ' ');
			while (!Command.empty() && Command.back() == ' ')
			{
				Command.pop_back();
			}
			constexpr size_t MostShown = 300;
			if (Command.size() > MostShown)
			{
				Command = Command.substr(0, MostShown) + "...";
			}
			return "process " + Pid + (Command.empty() ? std::string() : " (" + Command + ")");
		}
		return "a program that /proc/locks does not name";
	}
}

namespace ZizevaTest
{
	std::string FMachineLock::PathOf(const char* InName)
	{
		return std::string("/tmp/zizeva-test-") + InName + ".lock";
	}

	double FMachineLock::GetDefaultWaitSeconds()
	{
		return WorkSeconds(120.0);
	}

	FMachineLock::FMachineLock(const char* InName, double WaitSeconds)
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
		int LockError = errno;
		if (Result != 0 && LockError == EWOULDBLOCK)
		{
			// A holder that hangs would keep a blocking wait going until CTest ends the test: the wait asks again now
			// and then, and gives up at its bound, naming the holder.
			std::fprintf(stderr, "waiting up to %g s for the machine-wide lock %s, which another test program holds\n", WaitSeconds, Path.c_str());
			const std::chrono::steady_clock::time_point GiveUpAt = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(WaitSeconds));
			while ((LockError == EWOULDBLOCK || LockError == EINTR) && std::chrono::steady_clock::now() < GiveUpAt)
			{
				std::this_thread::sleep_for(std::chrono::milliseconds(50));
				Result = flock(File.Fd, LOCK_EX | LOCK_NB);
				LockError = Result == 0 ? 0 : errno;
			}
			if (Result != 0 && (LockError == EWOULDBLOCK || LockError == EINTR))
			{
				char Waited[32];
				std::snprintf(Waited, sizeof(Waited), "%g", WaitSeconds);
				Error = "gave up after " + std::string(Waited) + " s waiting for the machine-wide lock " + Path + ", which " + DescribeHolder(File.Fd) + " holds";
				close(File.Fd);
				Held.erase(Name);
				return;
			}
		}
		if (Result != 0)
		{
			Error = "cannot lock " + Path + ": " + std::strerror(LockError);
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
