// A Slate application on the virtual clock for each test; menus, windows, toasts and tabs are reset after.
#pragma once

#include "CoreMinimal.h"
#include "Framework/Application/SlateApplication.h"
#include "StandIn/StandInClock.h"
#include "StandIn/StandInNotifications.h"
#include "StandIn/StandInSlate.h"
#include "StandIn/StandInSlateStyle.h"
#include "StandIn/StandInStringPrinters.h"
#include "ZizevaTestPump.h"

#include <gtest/gtest.h>

class FSlateTest : public ::testing::Test
{
protected:
	virtual void SetUp() override
	{
		FStandInSlate::Initialize();
	}

	virtual void TearDown() override
	{
		FStandInNotifications::Reset();
		FStandInSlate::ResetTabManager();
		FStandInSlate::Shutdown();
		FStandInSlateStyle::ResetStyleColors();
	}

	ZizevaTest::FScopedVirtualClock VirtualClock;
};
