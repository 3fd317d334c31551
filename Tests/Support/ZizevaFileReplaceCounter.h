// Counts how often a file is written whole, as the state files are: a new file made next to it and renamed onto its
// name. Linux reports both into a watched folder (inotify), so the count needs no hook in the code that writes.
#pragma once

#include "CoreMinimal.h"
#include "Containers/StringConv.h"

#include <cerrno>
#include <string>

#include <sys/inotify.h>
#include <unistd.h>

namespace ZizevaTest
{
	class FFileReplaceCounter
	{
	public:
		/** Watches Folder for files renamed onto Name; IsWatching is false when the watch could not be set. */
		FFileReplaceCounter(const FString& Folder, const FString& InName)
			: Name(TCHAR_TO_UTF8(*InName))
		{
			Fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
			// The kernel folds an event into the one before it when they are alike and unread: the new files made
			// between the renames keep each rename an event of its own.
			bWatching = Fd >= 0 && inotify_add_watch(Fd, TCHAR_TO_UTF8(*Folder), IN_CREATE | IN_MOVED_TO) >= 0;
		}
		~FFileReplaceCounter()
		{
			if (Fd >= 0)
			{
				close(Fd);
			}
		}
		FFileReplaceCounter(const FFileReplaceCounter&) = delete;
		FFileReplaceCounter& operator=(const FFileReplaceCounter&) = delete;

		bool IsWatching() const { return bWatching; }

		/** The writes of the file since the last call (the kernel has reported them by the time the rename returned). */
		int32 Take()
		{
			int32 Count = 0;
			alignas(inotify_event) char Buffer[16384];
			for (;;)
			{
				const ssize_t Read = read(Fd, Buffer, sizeof(Buffer));
				if (Read <= 0)
				{
					break;
				}
				for (ssize_t At = 0; At < Read;)
				{
					const inotify_event* Event = reinterpret_cast<const inotify_event*>(Buffer + At);
					if ((Event->mask & IN_MOVED_TO) != 0 && Event->len > 0 && Name == Event->name)
					{
						++Count;
					}
					At += static_cast<ssize_t>(sizeof(inotify_event) + Event->len);
				}
			}
			return Count;
		}

	private:
		std::string Name;
		int Fd = -1;
		bool bWatching = false;
	};
}
