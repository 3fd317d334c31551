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
			Drain();
			const int32 Count = Replaced;
			Replaced = 0;
			return Count;
		}

		/** The files made in the folder since the last call: one for every try to write the file, the ones that
		 *  failed after making their new file too (a full disk, something in the way of the rename). */
		int32 TakeTries()
		{
			Drain();
			const int32 Count = Created;
			Created = 0;
			return Count;
		}

	private:
		void Drain()
		{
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
						++Replaced;
					}
					else if ((Event->mask & IN_CREATE) != 0 && Event->len > 0 && Name != Event->name)
					{
						++Created;
					}
					At += static_cast<ssize_t>(sizeof(inotify_event) + Event->len);
				}
			}
		}

		std::string Name;
		int Fd = -1;
		bool bWatching = false;
		int32 Replaced = 0;
		int32 Created = 0;
	};
}
