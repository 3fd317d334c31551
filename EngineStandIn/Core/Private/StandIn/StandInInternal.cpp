/*
 * Keeps one copy of each distinct text in a mutex-guarded set whose nodes never move or get freed.
 */
#include "StandIn/StandInInternal.h"

#include <mutex>
#include <set>

namespace StandIn
{
	const TCHAR* Intern(const std::u16string& Text)
	{
		static std::mutex* Mutex = new std::mutex();
		static std::set<std::u16string>* Strings = new std::set<std::u16string>();
		std::lock_guard<std::mutex> Lock(*Mutex);
		return Strings->insert(Text).first->c_str();
	}
}
