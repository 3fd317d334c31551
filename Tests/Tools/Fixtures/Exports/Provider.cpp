#include "ExportsProvider.h"

int MarkedFunction() { return 1; }
int UnmarkedFunction() { return 2; }
int FExportedCounter::Next() { return ++Count; }
int FModuleCounter::MarkedNext() { return ++Count; }
int FModuleCounter::UnmarkedNext() { return ++Count; }
int FModuleCounter::MarkedTotal = 0;
int FModuleCounter::UnmarkedTotal = 0;
