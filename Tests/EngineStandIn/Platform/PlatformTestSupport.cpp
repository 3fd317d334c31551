#include "PlatformTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace PlatformTest
{
	FFailureTrap::FFailureTrap(bool bInThrow)
	{
		Previous = FStandInAssert::SetFailureHandler([this, bInThrow](const FStandInFailure& Failure)
		{
			Failures.push_back(Failure);
			if (bInThrow)
			{
				throw FTrappedFailure{Failure};
			}
		});
	}

	FFailureTrap::~FFailureTrap()
	{
		FStandInAssert::SetFailureHandler(MoveTemp(Previous));
	}

	FTempDir::FTempDir()
	{
		std::string Pattern = (std::filesystem::temp_directory_path() / "zizeva-platform-XXXXXX").string();
		const char* Created = mkdtemp(Pattern.data());
		Dir = UTF8_TO_TCHAR(Created ? Created : "");
	}

	FTempDir::~FTempDir()
	{
		std::error_code Error;
		std::filesystem::remove_all(U8(Dir), Error);
	}

	FString FTempDir::File(const TCHAR* Relative) const
	{
		return Dir + TEXT("/") + Relative;
	}

	std::string U8(const FString& Value)
	{
		return std::string(TCHAR_TO_UTF8(*Value));
	}

	std::string ReadBytes(const FString& Path)
	{
		std::ifstream Stream(U8(Path), std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
	}

	void WriteBytes(const FString& Path, const std::string& Bytes)
	{
		std::ofstream Stream(U8(Path), std::ios::binary);
		Stream.write(Bytes.data(), (std::streamsize)Bytes.size());
	}
}
