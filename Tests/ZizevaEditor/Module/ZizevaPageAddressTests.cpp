// The project and scene pages opened in the system browser: the address forms, ids and views percent-encoded
// into path, query and fragment, and an environment without an http(s) web address opening nothing.
#include "Module/ZizevaEditorShellTestSupport.h"

#include "Link/ZizevaLinkFlow.h"

using namespace ZizevaShellTest;

// Every row takes the same route: set the web base, open one page, then compare the recorded
// addresses and the notifications. The base is set again for each row, so the order of the rows
// doesn't matter.
TEST_F(FEditorShellTest, PageAddressesAreBuiltFromTheWebBaseWithEveryValueEncoded)
{
	const TCHAR* const Base = TEXT("https://app.example.test");
	struct FRow
	{
		const char* Name;
		const TCHAR* WebBase;
		// Picks the function under test: true calls OpenScenePage, false calls OpenProjectPage.
		bool bScene;
		const TCHAR* Project;
		/** The document id, or the scene id for a scene page. */
		const TCHAR* Second;
		// Used by project pages alone; OpenScenePage takes no view, so scene rows leave it empty.
		const TCHAR* View;
		/** The address opened; empty for none. */
		const TCHAR* Expected;
		/** A warning says why nothing opened. */
		bool bWarning;
	};
	// An empty project id opens nothing and stays silent, while "." and ".." open nothing but
	// warn. Encoding keeps a value inside its own part of the address: the document "d&view=x"
	// becomes "d%26view%3Dx", so it can't add a second view, and "../admin" becomes the single
	// segment "..%2Fadmin".
	const FRow Rows[] = {
		{"document without a view shows the script", Base, false, TEXT("p1"), TEXT("d7"), TEXT(""), TEXT("https://app.example.test/editor/p1?view=script&doc=d7"), false},
		{"view without a document", Base, false, TEXT("p1"), TEXT(""), TEXT("board"), TEXT("https://app.example.test/editor/p1?view=board"), false},
		{"neither", Base, false, TEXT("p1"), TEXT(""), TEXT(""), TEXT("https://app.example.test/editor/p1"), false},
		{"both", Base, false, TEXT("p1"), TEXT("d7"), TEXT("gallery"), TEXT("https://app.example.test/editor/p1?view=gallery&doc=d7"), false},
		{"no project", Base, false, TEXT(""), TEXT("d7"), TEXT("board"), TEXT(""), false},
		{"scene", Base, true, TEXT("p1"), TEXT("s3"), TEXT(""), TEXT("https://app.example.test/editor/p1#s=s3"), false},
		{"scene page without a scene", Base, true, TEXT("p1"), TEXT(""), TEXT(""), TEXT("https://app.example.test/editor/p1"), false},
		{"scene page without a project", Base, true, TEXT(""), TEXT("s3"), TEXT(""), TEXT(""), false},
		{"a slash stays in the project segment", Base, false, TEXT("a/b"), TEXT(""), TEXT(""), TEXT("https://app.example.test/editor/a%2Fb"), false},
		{"a query in the id stays in the path", Base, false, TEXT("p?view=x"), TEXT(""), TEXT(""), TEXT("https://app.example.test/editor/p%3Fview%3Dx"), false},
		{"a fragment in the id stays in the path", Base, false, TEXT("p#s=1"), TEXT(""), TEXT(""), TEXT("https://app.example.test/editor/p%23s%3D1"), false},
		{"spaces", Base, false, TEXT("my project"), TEXT("doc 1"), TEXT("a b"), TEXT("https://app.example.test/editor/my%20project?view=a%20b&doc=doc%201"), false},
		{"a document cannot add query members", Base, false, TEXT("p1"), TEXT("d&view=x"), TEXT(""), TEXT("https://app.example.test/editor/p1?view=script&doc=d%26view%3Dx"), false},
		{"a scene id stays in the fragment", Base, true, TEXT("p1"), TEXT("s 1#x/../y"), TEXT(""), TEXT("https://app.example.test/editor/p1#s=s%201%23x%2F..%2Fy"), false},
		{"dots with a slash stay one segment", Base, false, TEXT("../admin"), TEXT(""), TEXT(""), TEXT("https://app.example.test/editor/..%2Fadmin"), false},
		{"a project id of two dots", Base, false, TEXT(".."), TEXT(""), TEXT(""), TEXT(""), true},
		{"a project id of one dot", Base, true, TEXT("."), TEXT("s3"), TEXT(""), TEXT(""), true},
		{"no web base", TEXT(""), false, TEXT("p1"), TEXT(""), TEXT(""), TEXT(""), true},
		{"a web base that is not http", TEXT("ftp://files.example.test"), false, TEXT("p1"), TEXT(""), TEXT(""), TEXT(""), true},
		{"a script as the web base", TEXT("javascript:alert(1)//"), true, TEXT("p1"), TEXT("s3"), TEXT(""), TEXT(""), true},
		{"a scheme alone", TEXT("https://"), false, TEXT("p1"), TEXT(""), TEXT(""), TEXT(""), true},
		{"trailing slashes and spaces of the base", TEXT(" https://app.example.test// "), false, TEXT("p1"), TEXT(""), TEXT(""), TEXT("https://app.example.test/editor/p1"), false},
		{"the scheme in capitals", TEXT("HTTP://localhost:3000"), false, TEXT("p1"), TEXT(""), TEXT(""), TEXT("HTTP://localhost:3000/editor/p1"), false},
	};
	RecordLaunchedUrls();
	for (const FRow& Row : Rows)
	{
		SCOPED_TRACE(Row.Name);
		// Addresses and notifications are both cleared for each row, since the checks below
		// compare the complete list and the exact count; a leftover from one row would fail the
		// next.
		LaunchedUrls.Reset();
		FStandInNotifications::Reset();
		Environment.Prefs->WebBaseUrl = Row.WebBase;
		if (Row.bScene)
		{
			ZizevaLinkFlow::OpenScenePage(Row.Project, Row.Second);
		}
		else
		{
			ZizevaLinkFlow::OpenProjectPage(Row.Project, Row.Second, Row.View);
		}
		// An empty Expected stands for an empty list, not for a list holding one empty address.
		// The comparison also catches a page opened twice.
		EXPECT_EQ(LaunchedUrls, FString(Row.Expected).IsEmpty() ? TArray<FString>() : TArray<FString>({Row.Expected}));
		const TArray<TSharedRef<SNotificationItem>> Toasts = FStandInNotifications::GetAllToasts();
		// This has to be an assertion that stops the test, because Toasts[0] is read below and
		// would be out of range with no notification.
		ASSERT_EQ(Toasts.Num(), Row.bWarning ? 1 : 0);
		if (Row.bWarning)
		{
			EXPECT_EQ(Toasts[0]->GetCompletionState(), SNotificationItem::CS_None);
			const FString Warning = FStandInNotifications::GetText(Toasts[0]).ToString();
			EXPECT_TRUE(Warning.Contains(FString(Row.WebBase).StartsWith(TEXT("https://app.")) ? TEXT("project id") : TEXT("no web address"))) << Str(Warning);
		}
	}
}
