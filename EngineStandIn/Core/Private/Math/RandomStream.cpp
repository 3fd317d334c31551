#include "Math/RandomStream.h"

#include <random>

void FRandomStream::GenerateNewSeed()
{
	std::random_device Device;
	Initialize(int32(Device()));
}
