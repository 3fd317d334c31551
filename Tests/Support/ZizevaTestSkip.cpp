#include "ZizevaTestSkip.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace ZizevaTest
{
	namespace
	{
		/**
		 * Runs after the result printer reported the test's parts and before it prints the test's verdict (a
		 * listener appended after the printer sees OnTestEnd first): a failure added here makes the verdict, the
		 * summary and the program's status say "failed" rather than "skipped".
		 */
		class FSuiteSetUpFailureReporter : public ::testing::EmptyTestEventListener
		{
		public:
			void OnTestEnd(const ::testing::TestInfo& Info) override
			{
				const ::testing::TestResult* Result = Info.result();
				const ::testing::TestSuite* Suite = ::testing::UnitTest::GetInstance()->current_test_suite();
				if (Result == nullptr || !Result->Skipped() || Suite == nullptr || !Suite->ad_hoc_test_result().Failed())
				{
					return;
				}
				std::string Why;
				const ::testing::TestResult& SetUp = Suite->ad_hoc_test_result();
				for (int Index = 0; Index < SetUp.total_part_count(); ++Index)
				{
					const ::testing::TestPartResult& Part = SetUp.GetTestPartResult(Index);
					if (Part.failed())
					{
						Why += std::string("\n") + (Part.file_name() ? Part.file_name() : "?") + ":" + std::to_string(Part.line_number()) + ": "
							+ (Part.message() ? Part.message() : "");
					}
				}
				ADD_FAILURE_AT(Info.file(), Info.line()) << "did not run: the set-up of its suite failed:" << Why;
			}
		};
	}

	bool MustHaveEverythingInstalled()
	{
		const char* Ci = std::getenv("CI");
		return Ci != nullptr && std::strcmp(Ci, "true") == 0;
	}

	void InstallSuiteSetUpFailureReporter()
	{
		::testing::UnitTest::GetInstance()->listeners().Append(new FSuiteSetUpFailureReporter);
	}
}
