#include "UObjectTestFixture.h"

#include "StandIn/StandInPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

UFixtureSettings::UFixtureSettings()
{
	NotReflected = 7;
}

UFixtureLegacyObject::UFixtureLegacyObject(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
	FromInitializer = ObjectInitializer.GetClass() == StaticClass() ? 1 : -1;
}

namespace
{
	/** Every test process gets its own project folder, so config files never leak between runs. */
	class FProjectDirEnvironment : public ::testing::Environment
	{
	public:
		void SetUp() override
		{
			std::string Pattern = (std::filesystem::temp_directory_path() / "zizeva-uobject-XXXXXX").string();
			ASSERT_NE(mkdtemp(Pattern.data()), nullptr);
			Dir = Pattern;
			FStandInPlatform::SetProjectDir(FString(UTF8_TO_TCHAR(Dir.c_str())));
		}

		void TearDown() override
		{
			std::error_code Ignored;
			std::filesystem::remove_all(Dir, Ignored);
		}

	private:
		std::string Dir;
	};

	::testing::Environment* const ProjectDirEnvironment = ::testing::AddGlobalTestEnvironment(new FProjectDirEnvironment());
}
