// The fixture of the editor stand-in tests: a fresh editor (GEditor) per test, stopped afterwards together
// with every package the test made.
#pragma once

#include "CoreMinimal.h"
#include "Editor.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInStringPrinters.h"

#include <gtest/gtest.h>

class FEditorFixture : public ::testing::Test
{
protected:
	void SetUp() override { FStandInEditor::Start(); }
	void TearDown() override { FStandInEditor::Stop(); }
};
