// Helpers shared by the platform-services tests: failure traps, temporary folders and UTF-8 views of strings.
#pragma once

#include "CoreMinimal.h"
#include "StandIn/StandInAssert.h"
#include "StandIn/StandInStringPrinters.h"

#include <string>
#include <vector>

namespace PlatformTest
{
	/** Thrown by FFailureTrap so that a failed check leaves the code under test. */
	struct FTrappedFailure
	{
		FStandInFailure Failure;
	};

	/** Records every failed check, ensure and Fatal line while it lives; optionally throws FTrappedFailure. */
	class FFailureTrap
	{
	public:
		explicit FFailureTrap(bool bInThrow = true);
		~FFailureTrap();

		FFailureTrap(const FFailureTrap&) = delete;
		FFailureTrap& operator=(const FFailureTrap&) = delete;

		const std::vector<FStandInFailure>& GetFailures() const { return Failures; }

	private:
		std::vector<FStandInFailure> Failures;
		FStandInAssert::FHandler Previous;
	};

	/** A fresh folder under the system's temporary folder, removed with everything in it at the end. */
	class FTempDir
	{
	public:
		FTempDir();
		~FTempDir();

		FTempDir(const FTempDir&) = delete;
		FTempDir& operator=(const FTempDir&) = delete;

		/** The folder, without a trailing slash. */
		const FString& Path() const { return Dir; }

		/** A path inside the folder. */
		FString File(const TCHAR* Relative) const;

	private:
		FString Dir;
	};

	/** The string as UTF-8, for case-sensitive comparisons with readable failure messages. */
	std::string U8(const FString& Value);

	/** Bytes of a file as a std::string (empty when it cannot be read). */
	std::string ReadBytes(const FString& Path);

	/** Writes raw bytes to a file. */
	void WriteBytes(const FString& Path, const std::string& Bytes);
}
