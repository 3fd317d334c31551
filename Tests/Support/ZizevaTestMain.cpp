#include <gtest/gtest.h>

#include "StandIn/StandInGameThread.h"

int main(int argc, char** argv)
{
	// The thread that starts the engine is the game thread; in a test program that is the main thread.
	FStandInGameThread::MarkCurrentThread();
	::testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
