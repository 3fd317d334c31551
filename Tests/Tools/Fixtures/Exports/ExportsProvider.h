// The provider module's interface: what its *_API marks, and what it leaves unmarked.
#pragma once

#include "HAL/Platform.h"

EXPORTSPROVIDER_API int MarkedFunction();
int UnmarkedFunction();

/** Exported whole: every member is visible to other modules. */
class EXPORTSPROVIDER_API FExportedCounter
{
public:
	int Next();

private:
	int Count = 0;
};

/** Not exported: its members are the module's own, except the one its *_API marks. */
class FModuleCounter
{
public:
	EXPORTSPROVIDER_API int MarkedNext();
	int UnmarkedNext();
	/** Defined in the header, but calling a member that is not exported. */
	int InlineNext() { return UnmarkedNext(); }

	EXPORTSPROVIDER_API static int MarkedTotal;
	static int UnmarkedTotal;

private:
	int Count = 0;
};
