// One use of the provider per build of this file (USE_<kind>).
#include "ExportsProvider.h"

int UseProvider()
{
	FModuleCounter Module;
	FExportedCounter Exported;
#if USE_MARKED
	return MarkedFunction() + Exported.Next() + Module.MarkedNext() + FModuleCounter::MarkedTotal;
#elif USE_UNMARKED_FUNCTION
	return UnmarkedFunction();
#elif USE_UNMARKED_MEMBER
	return Module.UnmarkedNext();
#elif USE_UNMARKED_VARIABLE
	return FModuleCounter::UnmarkedTotal;
#elif USE_UNMARKED_INLINE_OF_CLASS
	return Module.InlineNext();
#endif
}
