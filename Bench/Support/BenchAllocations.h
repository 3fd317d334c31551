// Allocation counting for the benchmarks: a program that links the ZizevaBenchAllocations object library has
// every operator new counted (the engine containers' and libprotobuf's allocations all go through it).
#pragma once

#include <cstdint>

namespace BenchAllocations
{
	/** The allocations made so far in the process, on any thread. */
	int64_t Count();
}
