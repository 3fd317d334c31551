// The host's sequence file: the sample reads as the marker track would hold it, and bad files are refused
// with a message that says where.
#include <gtest/gtest.h>

#include "Containers/StringConv.h"
#include "HostSequence.h"
#include "HostTestFolders.h"
#include "Misc/FileHelper.h"
#include "ZizevaTestPump.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
	// The path is built from the macro ZIZEVA_SOURCE_DIR, which must be a narrow UTF-8 string, so
	// the sample is looked up in the source tree and not beside the test binary.
	FString SamplePath()
	{
		return FString(UTF8_TO_TCHAR(ZIZEVA_SOURCE_DIR)) + TEXT("/Host/Samples/DemoSequence.json");
	}

	// A valid file with one marker; Patch replaces a fragment of it.
	FString SmallFile(const FString& Marker = TEXT(R"({"id": "11111111-2222-3333-4444-555555555555", "name": "A", "start": 0, "end": 72000,
		"keys": [{"id": "AAAAAAAA-0000-0000-0000-000000000002", "frame": 48000}, {"id": "AAAAAAAA-0000-0000-0000-000000000001", "frame": 24000, "still": true}]})"),
		const FString& Head = TEXT(R"("name": "S", "path": "/Game/S.S", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "24000/1", "displayRate": "24/1")"))
	{
		// Head goes in as bare members and Marker as bare array elements, so Marker may be one
		// object, several with commas between, or empty for a file with no markers. Head starts at
		// column 2, and the default Head is 132 characters long, so it ends at column 133 and the
		// first marker starts at column 148. The refusal rows below quote such columns, so a
		// character added to this format or to the default Head shifts them.
		return FString::Printf(TEXT("{%s, \"markers\": [%s]}"), *Head, *Marker);
	}
}

// The expected numbers belong to DemoSequence.json, so the sample and this test must be changed
// together. A tick resolution of 24000/1 under a display rate of 24/1 gives 1000 ticks to a
// displayed frame.
TEST(HostSequence, TheSampleReadsWithItsRatesMarkersKeysAndCameras)
{
	FHostSequence Sequence;
	FString Error;
	// ASSERT stops the test here, since the checks after it would read a sequence that was never
	// filled. The reader's own message is streamed so that a failure says what was wrong with the
	// file.
	ASSERT_TRUE(FHostSequence::LoadFromFile(SamplePath(), Sequence, Error)) << TCHAR_TO_UTF8(*Error);
	EXPECT_EQ(Sequence.TickResolution.Numerator, 24000);
	EXPECT_EQ(Sequence.TickResolution.Denominator, 1);
	EXPECT_EQ(Sequence.DisplayRate.Numerator, 24);
	EXPECT_EQ(Sequence.Path, TEXT("/Game/Demo/Demo_Seq.Demo_Seq"));
	ASSERT_EQ(Sequence.Markers.Num(), 4);
	for (const FHostMarker& Marker : Sequence.Markers)
	{
		EXPECT_TRUE(Marker.Id.IsValid());
		EXPECT_TRUE(Marker.bHasCamera);
		int32 Stills = 0;
		// A span is half open: a key may sit on Start but not on End. The stills are counted
		// instead of stopping at the first, so that both none and two of them fail the check after
		// the loop.
		for (const FHostKey& Key : Marker.Keys)
		{
			Stills += Key.bStill ? 1 : 0;
			EXPECT_GE(Key.Frame, Marker.Start);
			EXPECT_LT(Key.Frame, Marker.End);
		}
		EXPECT_EQ(Stills, 1) << TCHAR_TO_UTF8(*Marker.Name);
	}
	// The end is given in ticks: 312000 at 24000 ticks a second is 13 seconds, or 312 displayed
	// frames.
	EXPECT_EQ(Sequence.GetEndFrame(), 312000);
}

// A camera's numbers are taken up to their bound, either side of 0.
TEST(HostSequence, ACameraIsTakenAtTheBoundOfItsNumbers)
{
	FHostSequence Sequence;
	FString Error;
	// The bound itself must be taken; the rows of RefusesBadFilesSayingWhere cover what lies past
	// it. The marker has no name, which a marker may leave out, unlike the sequence.
	ASSERT_TRUE(FHostSequence::Parse(SmallFile(TEXT(R"({"id": "11111111-2222-3333-4444-555555555555", "start": 0, "end": 72000,
		"camera": {"location": [10000000, -10000000, 0], "rotation": [-10000000, 0, 10000000]}})")), Sequence, Error)) << TCHAR_TO_UTF8(*Error);
	EXPECT_EQ(Sequence.Markers[0].Camera.Start.Location, FVector(1.0e7, -1.0e7, 0.0));
	// The three numbers of a rotation are read as pitch, yaw and roll, the order of the FRotator
	// constructor. The two ends have opposite signs, so a swap of pitch and roll would show.
	EXPECT_EQ(Sequence.Markers[0].Camera.Start.Rotation, FRotator(-1.0e7, 0.0, 1.0e7));
}

// Parse settles the keys of a marker so that later code can count on them: they come out in frame
// order, and a marker that names no still key still has one.
TEST(HostSequence, KeysAreSortedAndAMarkerWithoutStillKeyGetsOneAtItsStart)
{
	FHostSequence Sequence;
	FString Error;
	ASSERT_TRUE(FHostSequence::Parse(SmallFile(), Sequence, Error)) << TCHAR_TO_UTF8(*Error);
	ASSERT_EQ(Sequence.Markers[0].Keys.Num(), 2);
	// The default marker lists frame 48000 before frame 24000, so finding 24000 first shows the
	// sort. The still flag has to move with its key, which is why it is checked on the same
	// element.
	EXPECT_EQ(Sequence.Markers[0].Keys[0].Frame, 24000);
	EXPECT_TRUE(Sequence.Markers[0].Keys[0].bStill);
	EXPECT_FALSE(Sequence.Markers[0].bHasCamera);

	// The same Sequence is parsed into again, on purpose: it still holds a marker with two keys,
	// and the count of one below holds only if Parse replaces the old markers instead of adding to
	// them. The start is 1000 and not 0, so that a made-up key left at frame 0 would be noticed.
	ASSERT_TRUE(FHostSequence::Parse(SmallFile(TEXT(R"({"id": "11111111-2222-3333-4444-555555555555", "start": 1000, "end": 73000})")), Sequence, Error));
	ASSERT_EQ(Sequence.Markers[0].Keys.Num(), 1);
	EXPECT_TRUE(Sequence.Markers[0].Keys[0].bStill);
	EXPECT_EQ(Sequence.Markers[0].Keys[0].Frame, 1000);
	EXPECT_TRUE(Sequence.Markers[0].Keys[0].Id.IsValid());

	// The made-up still key keeps its id from one read to the next.
	FHostSequence Again;
	// The same text is read into a second object, so the equal ids can't come from state left in
	// the first one. An id drawn at random on each read would fail here.
	ASSERT_TRUE(FHostSequence::Parse(SmallFile(TEXT(R"({"id": "11111111-2222-3333-4444-555555555555", "start": 1000, "end": 73000})")), Again, Error));
	EXPECT_EQ(Again.Markers[0].Keys[0].Id, Sequence.Markers[0].Keys[0].Id);
}

// Each row is one text and a fragment of the message it must bring. Many rows about the sequence's
// own fields carry the marker {}, which has no id and would be refused itself, so they also hold
// the reader to judging the sequence's fields before its markers. A new row should be wrong in one
// way only, or the order of the checks decides which message comes out.
TEST(HostSequence, RefusesBadFilesSayingWhere)
{
	// This is a whole member, quotes included, so that a row can splice it into a marker with %s
	// and spell out only the fields it is about.
	const FString Id = TEXT("\"id\": \"11111111-2222-3333-4444-555555555555\"");
	// A marker the reader takes, so that a row's sequence fields alone are wrong.
	const FString Valid = FString::Printf(TEXT(R"({%s, "start": 0, "end": 72000})"), *Id);
	// Several rows sit right on a limit. A key at frame 10 in the span 0 to 10 is outside, since
	// the end is not part of the span. The spans 100 to 200 and 0 to 101 share only tick 100 and
	// still overlap, and the message names the marker listed later, not the one that starts later.
	// An end of 2147483648 is one past the largest signed 32-bit number, and a rate of 4294967296
	// would become 0 if cut to 32 bits.
	struct FCase
	{
		const TCHAR* Name;
		// The text is owned by the row because most rows build it at run time through SmallFile; a
		// pointer to such a temporary would dangle once the table is built.
		FString Text;
		// Only a part of the message is held here, so a row can leave out the wording around it.
		// Rows that quote a column end in a space or a bracket, so that column 133 can't be
		// matched by a longer number.
		const TCHAR* Expected;
	};
	// Columns count from 1 and point at the start of the offending piece. In the path row, the
	// opening brace is column 1, "path" starts at 15, its value at 24, and after 24 characters of
	// path the backslash is at 48. For a repeated member it is the second name's opening quote:
	// after {"name": "S", the next name starts at 15. In the last row the tab is column 1 and the
	// second "note" is at 20; counting the clapper as two units would give 21.
	const FCase Cases[] = {
		{TEXT("not json"), TEXT("{\"name\": "), TEXT("not a JSON object")},
		{TEXT("array"), TEXT("[]"), TEXT("not a JSON object")},
		{TEXT("no path"), SmallFile(TEXT("{}"), TEXT(R"("name": "S", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "24000/1", "displayRate": "24/1")")), TEXT("sequence: \"path\" is missing")},
		{TEXT("relative path"), SmallFile(TEXT("{}"), TEXT(R"("name": "S", "path": "../x", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "24000/1", "displayRate": "24/1")")), TEXT("\"path\" must be an object path")},
		{TEXT("path climbing out"), SmallFile(TEXT("{}"), TEXT(R"("name": "S", "path": "/Game/../../Evil.Evil", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "24000/1", "displayRate": "24/1")")), TEXT("\"path\" must be an object path")},
		{TEXT("asset not named after its package"), SmallFile(TEXT("{}"), TEXT(R"("name": "S", "path": "/Game/Seq.Other", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "24000/1", "displayRate": "24/1")")), TEXT("the asset named after its package")},
		{TEXT("level with spaces"), SmallFile(TEXT("{}"), TEXT(R"("name": "S", "path": "/Game/S.S", "level": "/Game/My Maps/Main", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "24000/1", "displayRate": "24/1")")), TEXT("sequence: \"level\" must be a map package")},
		{TEXT("zero rate"), SmallFile(TEXT("{}"), TEXT(R"("name": "S", "path": "/Game/S.S", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "0/1", "displayRate": "24/1")")), TEXT("\"tickResolution\" must be a rate")},
		{TEXT("negative rate"), SmallFile(TEXT("{}"), TEXT(R"("name": "S", "path": "/Game/S.S", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "24000/1", "displayRate": "-24/1")")), TEXT("\"displayRate\" must be a rate")},
		// A required text that is empty or only white space is as good as missing (the project would be named after
		// nothing); each required text is judged so.
		{TEXT("empty name"), SmallFile(Valid, TEXT(R"("name": "", "path": "/Game/S.S", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "24000/1", "displayRate": "24/1")")), TEXT("sequence: \"name\" is empty")},
		{TEXT("blank name"), SmallFile(Valid, TEXT(R"("name": " \t\n ", "path": "/Game/S.S", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "24000/1", "displayRate": "24/1")")), TEXT("sequence: \"name\" is blank")},
		{TEXT("blank path"), SmallFile(Valid, TEXT(R"("name": "S", "path": "  ", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "24000/1", "displayRate": "24/1")")), TEXT("sequence: \"path\" is blank")},
		{TEXT("empty guid"), SmallFile(Valid, TEXT(R"("name": "S", "path": "/Game/S.S", "guid": "", "tickResolution": "24000/1", "displayRate": "24/1")")), TEXT("sequence: \"guid\" is empty")},
		{TEXT("empty rate"), SmallFile(Valid, TEXT(R"("name": "S", "path": "/Game/S.S", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "", "displayRate": "24/1")")), TEXT("sequence: \"tickResolution\" is empty")},
		{TEXT("empty marker id"), SmallFile(TEXT(R"({"id": "", "start": 0, "end": 10})")), TEXT("markers[0]: \"id\" is empty")},
		{TEXT("zero guid"), SmallFile(TEXT("{}"), TEXT(R"("name": "S", "path": "/Game/S.S", "guid": "00000000-0000-0000-0000-000000000000", "tickResolution": "24000/1", "displayRate": "24/1")")), TEXT("\"guid\" is not a non-zero GUID")},
		{TEXT("marker not object"), SmallFile(TEXT("3")), TEXT("markers[0]: must be an object")},
		{TEXT("marker bad id"), SmallFile(TEXT(R"({"id": "nope", "start": 0, "end": 10})")), TEXT("markers[0]: \"id\" is not a non-zero GUID")},
		{TEXT("start as text"), SmallFile(FString::Printf(TEXT(R"({%s, "start": "0", "end": 10})"), *Id)), TEXT("\"start\" must be a number")},
		{TEXT("fractional end"), SmallFile(FString::Printf(TEXT(R"({%s, "start": 0, "end": 10.5})"), *Id)), TEXT("\"end\" must be a whole number")},
		{TEXT("negative start"), SmallFile(FString::Printf(TEXT(R"({%s, "start": -5, "end": 10})"), *Id)), TEXT("\"start\" must be a whole number")},
		{TEXT("end before start"), SmallFile(FString::Printf(TEXT(R"({%s, "start": 10, "end": 10})"), *Id)), TEXT("\"end\" must be after \"start\"")},
		{TEXT("key outside span"), SmallFile(FString::Printf(TEXT(R"({%s, "start": 0, "end": 10, "keys": [{"id": "AAAAAAAA-0000-0000-0000-000000000001", "frame": 10}]})"), *Id)), TEXT("markers[0].keys[0]: \"frame\"")},
		{TEXT("two still keys"), SmallFile(FString::Printf(TEXT(R"({%s, "start": 0, "end": 10, "keys": [{"id": "AAAAAAAA-0000-0000-0000-000000000001", "frame": 1, "still": true}, {"id": "AAAAAAAA-0000-0000-0000-000000000002", "frame": 2, "still": true}]})"), *Id)), TEXT("more than one key is the still key")},
		{TEXT("key id twice"), SmallFile(FString::Printf(TEXT(R"({%s, "start": 0, "end": 10, "keys": [{"id": "AAAAAAAA-0000-0000-0000-000000000001", "frame": 1}, {"id": "AAAAAAAA-0000-0000-0000-000000000001", "frame": 2}]})"), *Id)), TEXT("the key id is used twice")},
		{TEXT("marker id twice"), SmallFile(FString::Printf(TEXT(R"({%s, "start": 0, "end": 10}, {%s, "start": 20, "end": 30})"), *Id, *Id)), TEXT("markers[1]: the marker id is used twice")},
		{TEXT("camera vector short"), SmallFile(FString::Printf(TEXT(R"({%s, "start": 0, "end": 10, "camera": {"location": [1, 2]}})"), *Id)), TEXT("markers[0].camera: \"location\" must be an array of three numbers")},
		// Past the bound of a camera's numbers: the refusal names the bound and the number past it.
		{TEXT("camera location past the bound"), SmallFile(FString::Printf(TEXT(R"({%s, "start": 0, "end": 10, "camera": {"location": [20000000, 0, 0]}})"), *Id)),
			TEXT("markers[0].camera: \"location\" must hold numbers from -10000000 to 10000000: 20000000 is past that bound")},
		{TEXT("camera location past the bound beyond a float"), SmallFile(FString::Printf(TEXT(R"({%s, "start": 0, "end": 10, "camera": {"location": [0, 0, 1e39]}})"), *Id)),
			TEXT("markers[0].camera: \"location\" must hold numbers from -10000000 to 10000000: 1e+39 is past that bound")},
		{TEXT("camera rotation past the bound"), SmallFile(FString::Printf(TEXT(R"({%s, "start": 0, "end": 10, "camera": {"rotation": [1e308, 0, 0]}})"), *Id)),
			TEXT("markers[0].camera: \"rotation\" must hold numbers from -10000000 to 10000000: 1e+308 is past that bound")},
		{TEXT("camera end location just past the bound below"), SmallFile(FString::Printf(TEXT(R"({%s, "start": 0, "end": 10, "camera": {"endLocation": [0, -10000000.5, 0]}})"), *Id)),
			TEXT("markers[0].camera: \"endLocation\" must hold numbers from -10000000 to 10000000: -10000000.5 is past that bound")},
		{TEXT("camera vector holding text"), SmallFile(FString::Printf(TEXT(R"({%s, "start": 0, "end": 10, "camera": {"endRotation": [0, "90", 0]}})"), *Id)),
			TEXT("markers[0].camera: \"endRotation\" must be an array of three numbers")},
		{TEXT("focal length zero"), SmallFile(FString::Printf(TEXT(R"({%s, "start": 0, "end": 10, "camera": {"focalLength": 0}})"), *Id)), TEXT("\"focalLength\" must lie")},
		{TEXT("rate beyond 32 bits"), SmallFile(TEXT("{}"), TEXT(R"("name": "S", "path": "/Game/S.S", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "4294967296/1", "displayRate": "24/1")")), TEXT("\"tickResolution\" must be a rate")},
		{TEXT("ticks coarser than frames"), SmallFile(TEXT("{}"), TEXT(R"("name": "S", "path": "/Game/S.S", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "24/1", "displayRate": "30/1")")), TEXT("\"tickResolution\" must be at least as fine as \"displayRate\"")},
		{TEXT("span beyond 32-bit ticks"), SmallFile(FString::Printf(TEXT(R"({%s, "start": 0, "end": 2147483648})"), *Id)), TEXT("markers[0]: \"end\" must be a whole number from 0 to 2147483647")},
		{TEXT("overlapping spans"), SmallFile(FString::Printf(TEXT(R"({%s, "name": "A", "start": 100, "end": 200}, {"id": "11111111-2222-3333-4444-666666666666", "name": "B", "start": 0, "end": 101})"), *Id)),
			TEXT("markers[1] (\"B\"): its span overlaps the span of markers[0] (\"A\")")},
		{TEXT("six keys"), SmallFile(FString::Printf(TEXT(R"({%s, "start": 0, "end": 10, "keys": [{"id": "AAAAAAAA-0000-0000-0000-000000000001", "frame": 1}, {"id": "AAAAAAAA-0000-0000-0000-000000000002", "frame": 2},
			{"id": "AAAAAAAA-0000-0000-0000-000000000003", "frame": 3}, {"id": "AAAAAAAA-0000-0000-0000-000000000004", "frame": 4}, {"id": "AAAAAAAA-0000-0000-0000-000000000005", "frame": 5}, {"id": "AAAAAAAA-0000-0000-0000-000000000006", "frame": 6}]})"), *Id)), TEXT("markers[0]: more than 5 keys")},
		{TEXT("two keys on one frame"), SmallFile(FString::Printf(TEXT(R"({%s, "start": 0, "end": 10, "keys": [{"id": "AAAAAAAA-0000-0000-0000-000000000001", "frame": 4}, {"id": "AAAAAAAA-0000-0000-0000-000000000002", "frame": 4}]})"), *Id)), TEXT("markers[0].keys[1]: another key is on frame 4")},
		{TEXT("still too large"), TEXT(R"({"name": "S", "path": "/Game/S.S", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "24000/1", "displayRate": "24/1", "still": {"width": 100000}, "markers": []})"), TEXT("still: \"width\" must be a whole number from 16 to 4096")},
		// The JSON reader takes these without a word: the escape \u0000 ends the text for what reads it next (the path
		// would be /Game/Mine/My_Seq.My_Seq, the rate 24/1), and of a member given twice the last is kept.
		{TEXT("the escape \\u0000 in the path"), SmallFile(TEXT(""), TEXT(R"("name": "S", "path": "/Game/Mine/My_Seq.My_Seq\u0000/../../Other.Other", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "24000/1", "displayRate": "24/1")")),
			TEXT("the escape \\u0000 at line 1, column 48 puts a NUL character in the text, which would end there; leave it out")},
		{TEXT("the escape \\u0000 in a rate"), SmallFile(TEXT(""), TEXT(R"("name": "S", "path": "/Game/S.S", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "24000/1", "displayRate": "24/1\u0000x")")),
			TEXT("the escape \\u0000 at line 1, column 133 ")},
		{TEXT("the escape \\u0000 in a marker id"), SmallFile(TEXT(R"({"id": "11111111-2222-3333-4444-555555555555\u0000", "start": 0, "end": 72000})")), TEXT("the escape \\u0000 at line 1, column 192 ")},
		{TEXT("the escape \\u0000 in a member name"), SmallFile(FString::Printf(TEXT(R"({%s, "start": 0, "end": 72000, "note\u0000": "x"})"), *Id)), TEXT("the escape \\u0000 at line 1, column 226 ")},
		{TEXT("two markers arrays"), SmallFile(FString::Printf(TEXT(R"({%s, "start": 0, "end": 72000})"), *Id), TEXT(R"("name": "S", "path": "/Game/S.S", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "24000/1", "displayRate": "24/1", "markers": [])")),
			TEXT("the member \"markers\" is given twice in one object (again at line 1, column 151); give each member once")},
		{TEXT("two names"), SmallFile(TEXT(""), TEXT(R"("name": "S", "name": "T", "path": "/Game/S.S", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "24000/1", "displayRate": "24/1")")),
			TEXT("the member \"name\" is given twice in one object (again at line 1, column 15)")},
		{TEXT("a name given again through escapes"), SmallFile(TEXT(""), TEXT(R"("name": "S", "n\u0061\u006De": "T", "path": "/Game/S.S", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "24000/1", "displayRate": "24/1")")),
			TEXT("the member \"name\" is given twice in one object (again at line 1, column 15)")},
		// The parsed object finds a member whatever the case of its name, so "Markers" would stand for "markers".
		{TEXT("a member given again in another case"), SmallFile(FString::Printf(TEXT(R"({%s, "start": 0, "end": 72000})"), *Id), TEXT(R"("name": "S", "path": "/Game/S.S", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "24000/1", "displayRate": "24/1", "Markers": [])")),
			TEXT("the member \"markers\" at line 1, column 151 is \"Markers\" again: member names are read without regard to case; give each member once")},
		{TEXT("a key's frame twice"), SmallFile(FString::Printf(TEXT(R"({%s, "start": 0, "end": 72000, "keys": [{"id": "AAAAAAAA-0000-0000-0000-000000000001", "frame": 1, "frame": 2}]})"), *Id)),
			TEXT("the member \"frame\" is given twice in one object (again at line 1, column 289)")},
		// Columns count characters: a letter written in two UTF-16 units (a surrogate pair) is one column, as in a file's
		// other errors.
		{TEXT("a member twice on the second line, after letters outside the BMP"), SmallFile(TEXT(""), TEXT("\"name\": \"S\",\n\t\"note\": \"Caf\u00E9 \U0001F3AC\", \"note\": \"x\", \"path\": \"/Game/S.S\", \"guid\": \"99999999-8888-7777-6666-555555555555\", \"tickResolution\": \"24000/1\", \"displayRate\": \"24/1\"")),
			TEXT("the member \"note\" is given twice in one object (again at line 2, column 20)")},
	};
	for (const FCase& Case : Cases)
	{
		FHostSequence Sequence;
		// A marker value is set before the call, so the check at the end of the loop can tell that
		// a refused text leaves the caller's sequence as it was. A reader that filled the output
		// while still checking would fail it on rows whose name is good and whose fault comes
		// later.
		Sequence.Name = TEXT("untouched");
		FString Error;
		// EXPECT is used instead of ASSERT so that one failing row does not hide the rows after
		// it; the row's name is streamed because the line number is the same for all of them.
		EXPECT_FALSE(FHostSequence::Parse(Case.Text, Sequence, Error)) << TCHAR_TO_UTF8(Case.Name);
		EXPECT_TRUE(Error.Contains(Case.Expected)) << TCHAR_TO_UTF8(Case.Name) << ": " << TCHAR_TO_UTF8(*Error);
		EXPECT_EQ(Sequence.Name, TEXT("untouched")) << TCHAR_TO_UTF8(Case.Name);
	}

}

// A text's limit counts its characters: a letter written in two UTF-16 units (a surrogate pair) is one character, so
// a name of 200 such letters is taken whole and one of 201 is refused, as one of 200 or 201 plain letters is.
TEST(HostSequence, TextLimitsCountCharactersNotUtf16Units)
{
	// It repeats a string and not a single character, because a letter outside the BMP may need
	// two units and can't be passed as one TCHAR.
	const auto Repeated = [](const TCHAR* Text, int32 Times)
	{
		FString Out;
		for (int32 Index = 0; Index < Times; ++Index)
		{
			Out += Text;
		}
		return Out;
	};
	// The name is left out of this head because both helpers below put their own in front; giving
	// it here as well would be refused as a member given twice.
	const FString Head = TEXT(R"("path": "/Game/S.S", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "24000/1", "displayRate": "24/1")");
	const auto WithName = [&Head](const FString& Name) { return SmallFile(TEXT(R"({"id": "11111111-2222-3333-4444-555555555555", "start": 0, "end": 72000})"), TEXT("\"name\": \"") + Name + TEXT("\", ") + Head); };
	// Field is the name of the marker member to fill. The text goes into the JSON as it is,
	// without escaping, so callers must pass nothing that JSON would read as a quote, a backslash
	// or a control character.
	const auto WithMarker = [&Head](const TCHAR* Field, const FString& Text)
	{
		return SmallFile(FString::Printf(TEXT(R"({"id": "11111111-2222-3333-4444-555555555555", "start": 0, "end": 72000, "%s": "%s"})"), Field, *Text), TEXT("\"name\": \"S\", ") + Head);
	};
	struct FCase
	{
		const TCHAR* Name;
		FString Text;
		/** Empty when the file is taken. */
		const TCHAR* Refused;
	};
	const TCHAR* const Clapper = TEXT("\U0001F3AC");
	// Each limit is tried at its last accepted length and one character past it. The two note rows
	// are the telling pair: 4000 clappers are 8000 UTF-16 units, and 3999 clappers with two plain
	// letters are also 8000 units but 4001 characters. A limit on units could not take the first
	// and refuse the second.
	const FCase Cases[] = {
		{TEXT("a name of 200 letters outside the BMP"), WithName(Repeated(Clapper, 200)), TEXT("")},
		{TEXT("a name of 201 letters outside the BMP"), WithName(Repeated(Clapper, 201)), TEXT("sequence: \"name\" is longer than 200 characters")},
		{TEXT("a name of 200 plain letters"), WithName(Repeated(TEXT("n"), 200)), TEXT("")},
		{TEXT("a name of 201 plain letters"), WithName(Repeated(TEXT("n"), 201)), TEXT("sequence: \"name\" is longer than 200 characters")},
		{TEXT("a marker name of 200 letters outside the BMP"), WithMarker(TEXT("name"), Repeated(Clapper, 200)), TEXT("")},
		{TEXT("a marker name of 201 letters outside the BMP"), WithMarker(TEXT("name"), Repeated(Clapper, 201)), TEXT("markers[0]: \"name\" is longer than 200 characters")},
		{TEXT("a note of 4000 letters outside the BMP"), WithMarker(TEXT("note"), Repeated(Clapper, 4000)), TEXT("")},
		{TEXT("a note of 3999 such letters and two plain ones"), WithMarker(TEXT("note"), Repeated(Clapper, 3999) + TEXT("ab")), TEXT("markers[0]: \"note\" is longer than 4000 characters")},
	};
	for (const FCase& Case : Cases)
	{
		FHostSequence Sequence;
		FString Error;
		const bool bTaken = FHostSequence::Parse(Case.Text, Sequence, Error);
		// The first character of Refused stands for the expected outcome: a terminator means the
		// text must be taken. The message is streamed in both directions, so a wrong refusal shows
		// its reason.
		EXPECT_EQ(bTaken, *Case.Refused == 0) << TCHAR_TO_UTF8(Case.Name) << ": " << TCHAR_TO_UTF8(*Error);
		if (*Case.Refused != 0)
		{
			EXPECT_TRUE(Error.Contains(Case.Refused)) << TCHAR_TO_UTF8(Case.Name) << ": " << TCHAR_TO_UTF8(*Error);
		}
	}
	// What is taken keeps every unit of its text.
	FHostSequence Sequence;
	FString Error;
	ASSERT_TRUE(FHostSequence::Parse(WithName(Repeated(Clapper, 200)), Sequence, Error)) << TCHAR_TO_UTF8(*Error);
	EXPECT_EQ(Sequence.Name, Repeated(Clapper, 200));
	// The 200 clappers take 400 units, which shows that the limit and the stored length are
	// counted differently and that no surrogate pair was cut.
	EXPECT_EQ(Sequence.Name.Len(), 400);
}

TEST(HostSequence, TextThatOnlyLooksLikeARepeatedMemberOrANulIsReadAsWritten)
{
	// An escaped backslash before "u0000", quotes, braces and colons inside text, and the names of one object used
	// again in an object inside it and in the next marker.
	const FString Note = TEXT(R"(\\u0000 \"note\": {[\u0041]}, \\\"id\":)");
	// Here "name" and "note" appear in the marker and again in its camera, which is a separate
	// object, so neither is a repeat. The camera's object also closes before the marker's "name"
	// is given, so the names seen so far in the outer object must survive the inner one. The
	// second marker starts at 72000, where the first ends; spans that only touch do not overlap.
	const FString Markers = FString::Printf(TEXT(R"({"id": "11111111-2222-3333-4444-555555555555", "note": "%s", "camera": {"name": "Cam", "note": 1}, "name": "A", "start": 0, "end": 72000},
		{"id": "11111111-2222-3333-4444-666666666666", "name": "B", "note": "", "start": 72000, "end": 144000})"), *Note);
	FHostSequence Sequence;
	FString Error;
	ASSERT_TRUE(FHostSequence::Parse(SmallFile(Markers), Sequence, Error)) << TCHAR_TO_UTF8(*Error);
	ASSERT_EQ(Sequence.Markers.Num(), 2);
	EXPECT_EQ(Sequence.Markers[0].Note, FString(TEXT(R"(\u0000 "note": {[A]}, \"id":)")));
	EXPECT_EQ(Sequence.Markers[0].Name, TEXT("A"));
	EXPECT_EQ(Sequence.Markers[0].Camera.Name, TEXT("Cam"));
	EXPECT_EQ(Sequence.Markers[1].Name, TEXT("B"));
}

// These refusals come from the file or its path and not from the sequence's fields, and each
// message must open with the path the caller gave.
TEST(HostSequence, RefusesWhatIsNoReadableSequenceFileNamingTheFile)
{
	const ZizevaTest::FTempDir Dir;
	const FString Deep = Dir.File(TEXT("deep.json"));
	// The brackets are balanced, so depth is all that is wrong with them. At 200000 levels a
	// reader that recursed without a limit could run out of stack; the refusal has to come at 512.
	std::string Nested = "{\"name\": \"S\", \"markers\": " + std::string(200000, '[') + std::string(200000, ']') + "}";
	ASSERT_TRUE(FFileHelper::SaveStringToFile(FString(UTF8_TO_TCHAR(Nested.c_str())), *Deep));
	const FString Fifo = Dir.File(TEXT("fifo"));
	// A plain open of a FIFO for reading waits until someone opens it for writing, and nobody does
	// here. The reader must find out what kind of file it is without such a wait, or this test
	// hangs.
	ASSERT_EQ(mkfifo(TCHAR_TO_UTF8(*Fifo), 0600), 0);
	// Symbolic links: one to itself, two to each other, a folder link to itself on the way, and one to nothing.
	const FString Self = Dir.File(TEXT("self.json"));
	const FString Ping = Dir.File(TEXT("ping.json"));
	const FString Pong = Dir.File(TEXT("pong.json"));
	const FString Round = Dir.File(TEXT("round"));
	const FString Dangling = Dir.File(TEXT("dangling.json"));
	// The targets are relative, so the system resolves them from the folder the link is in. A link
	// can be made before its target exists, which is what lets ping and pong point at each other.
	// The link named round is used as a folder in the table below, so the loop is met in the
	// middle of a path and not at its end.
	const struct
	{
		FString Path;
		const char* Target;
	} Links[] = {{Self, "self.json"}, {Ping, "pong.json"}, {Pong, "ping.json"}, {Round, "round"}, {Dangling, "missing.json"}};
	for (const auto& Link : Links)
	{
		ASSERT_EQ(symlink(Link.Target, TCHAR_TO_UTF8(*Link.Path)), 0) << TCHAR_TO_UTF8(*Link.Path);
	}
	// A file in a folder that may not be entered (another user's), one that may not be read, and a name longer than
	// the system takes are no missing files: the system says why each cannot be read.
	const FString Closed = Dir.File(TEXT("closed"));
	ASSERT_EQ(mkdir(TCHAR_TO_UTF8(*Closed), 0700), 0);
	// The file must be written while the folder can still be entered, so the modes are taken away
	// only afterwards. Its content is a valid sequence, so a reader that got past the modes would
	// take it and the test would fail.
	ASSERT_TRUE(FFileHelper::SaveStringToFile(SmallFile(), *(Closed / TEXT("sequence.json"))));
	ASSERT_EQ(chmod(TCHAR_TO_UTF8(*Closed), 0), 0);
	const FString Unreadable = Dir.File(TEXT("unreadable.json"));
	ASSERT_TRUE(FFileHelper::SaveStringToFile(SmallFile(), *Unreadable));
	ASSERT_EQ(chmod(TCHAR_TO_UTF8(*Unreadable), 0), 0);
	// The name is 305 characters, past the 255 that common file systems allow for one name. The
	// file is never created, as that would fail too; asking for it is enough.
	const FString TooLong = Dir.File(*(FString::ChrN(300, TEXT('s')) + TEXT(".json")));

	struct FCase
	{
		FString File;
		FString Expected;
	};
	// Dangling and the first row get the same answer, since a link to nothing is a missing file to
	// whoever follows it, while a link that loops gets a message of its own.
	const FCase Cases[] = {
		{TEXT("/nonexistent/zizeva/sequence.json"), TEXT("/nonexistent/zizeva/sequence.json: no such file")},
		{Dir.GetPath(), Dir.GetPath() + TEXT(": is a folder, not a sequence file")},
		{Fifo, Fifo + TEXT(": not a regular file")},
		{TEXT("/dev/zero"), TEXT("/dev/zero: not a regular file")},
		{Deep, Deep + TEXT(": not a JSON object (Nested more than 512 levels deep.")},
		{Self, Self + TEXT(": a loop of symbolic links, not a sequence file")},
		{Ping, Ping + TEXT(": a loop of symbolic links, not a sequence file")},
		{Round + TEXT("/sequence.json"), Round + TEXT("/sequence.json: a loop of symbolic links, not a sequence file")},
		{Dangling, Dangling + TEXT(": no such file")},
		{Closed / TEXT("sequence.json"), Closed / TEXT("sequence.json: Permission denied")},
		{Unreadable, Unreadable + TEXT(": Permission denied")},
		{TooLong, TooLong + TEXT(": File name too long")},
	};
	{
		// Root is refused by the modes as another user is.
		const HostTest::FFileModesHeld Held;
		// The loop runs inside the scope of Held, so the modes count for every row, and that scope
		// ends before the folder's mode is given back below.
		for (const FCase& Case : Cases)
		{
			FHostSequence Sequence;
			FString Error;
			EXPECT_FALSE(FHostSequence::LoadFromFile(Case.File, Sequence, Error)) << TCHAR_TO_UTF8(*Case.File);
			// The start of the message is compared because the row for deep.json stops in the
			// middle of it, and so that nothing can come before the path.
			EXPECT_TRUE(Error.StartsWith(Case.Expected)) << TCHAR_TO_UTF8(*Error);
		}
	}
	// Removing the file inside needs write and search permission on its folder, so the mode is
	// given back before Dir goes out of scope. The unreadable file needs no such step: removing a
	// file depends on its folder's mode and not on its own.
	chmod(TCHAR_TO_UTF8(*Closed), 0700);
}

// The files are put together as std::string bytes, because the faults lie in the encoding and an
// FString could not carry them. Each refusal must name the line, column and value of the first bad
// byte, or the encoding when the whole file is in another one.
TEST(HostSequence, AFileThatIsNotUtf8IsRefusedAtItsFirstBadByteAndUtf8IsReadWithOrWithoutByteOrderMark)
{
	// The marker's name sits on the file's second line, its first character at column NameColumn.
	const std::string Head = "{\"name\": \"S\", \"path\": \"/Game/S.S\", \"guid\": \"99999999-8888-7777-6666-555555555555\", \"tickResolution\": \"24000/1\", \"displayRate\": \"24/1\", \"markers\": [\n";
	const std::string NameAt = "  {\"id\": \"11111111-2222-3333-4444-555555555555\", \"start\": 0, \"end\": 72000, \"name\": \"";
	const std::string Tail = "\"}]}\n";
	// Columns count from 1, so the first character of the name is one past the length of what
	// stands before it. That text is plain ASCII, so its bytes and its characters are the same
	// number.
	const int32 NameColumn = int32(NameAt.size()) + 1;
	const auto File = [&](const std::string& Name) { return Head + NameAt + Name + Tail; };
	const ZizevaTest::FTempDir Dir;

	struct FRefused
	{
		const char* What;
		// This is a std::string and not a C string because many rows hold NUL bytes, which would
		// end a C string early.
		std::string Bytes;
		FString Expected;
	};
	const auto At = [](int32 Line, int32 Column, const TCHAR* Byte)
	{
		return FString::Printf(TEXT("not UTF-8 text at line %d, column %d (byte %s); save it as UTF-8"), Line, Column, Byte);
	};
	// The ASCII text Text in UTF-16 (Width 2) or UTF-32 (Width 4), big-endian or little-endian.
	const auto Widen = [](const std::string& Text, int32 Width, bool bBigEndian)
	{
		std::string Wide;
		for (const char Character : Text)
		{
			// A unit starts as all zero bytes and gets the letter at its last place for big-endian
			// or its first for little-endian: S at width 2 is 00 53 or 53 00. This is right for
			// ASCII only, as the bytes of a longer UTF-8 character would each become a unit of
			// their own.
			std::string Unit(size_t(Width), '\0');
			Unit[bBigEndian ? size_t(Width - 1) : 0] = Character;
			Wide += Unit;
		}
		return Wide;
	};
	const auto Named = [](const TCHAR* Encoding, bool bMark)
	{
		return bMark ? FString::Printf(TEXT("not UTF-8 text: it starts with a %s byte order mark; save it as UTF-8"), Encoding)
					 : FString::Printf(TEXT("not UTF-8 text: it is %s text without a byte order mark; save it as UTF-8"), Encoding);
	};
	// The length is given because the mark holds NUL bytes. Without it the string would stop after
	// FF FE, which is the UTF-16 little-endian mark. For the same reason the reader must look for
	// the UTF-32 mark before the UTF-16 one, as the first two bytes are the same.
	const std::string Utf32LittleMark("\xFF\xFE\0\0", 4);
	const std::string Utf32BigMark("\0\0\xFE\xFF", 4);
	const FRefused Refused[] = {
		{"a Latin-1 letter", File("Caf\xE9 scene"), At(2, NameColumn + 3, TEXT("0xE9"))},
		{"a raw 0xFF byte", File("Shot \xFF"), At(2, NameColumn + 5, TEXT("0xFF"))},
		{"after UTF-8 letters, which count one column each", File("Caf\xC3\xA9 \xF0\x9F\x8E\xAC \xE9"), At(2, NameColumn + 7, TEXT("0xE9"))},
		{"a character cut short by the end of the file", File("Cut") + "\xE2\x82", At(3, 1, TEXT("0xE2"))},
		{"an overlong form of '/'", File("a\xC0\xAF" "b"), At(2, NameColumn + 1, TEXT("0xC0"))},
		{"an overlong three-byte form", File("\xE0\x80\xAF"), At(2, NameColumn, TEXT("0xE0"))},
		{"a surrogate encoded as UTF-8", File("x\xED\xA0\x80"), At(2, NameColumn + 1, TEXT("0xED"))},
		{"a code point past U+10FFFF", File("\xF4\x90\x80\x80"), At(2, NameColumn, TEXT("0xF4"))},
		{"a Latin-1 letter after a UTF-8 byte order mark", "\xEF\xBB\xBF" + File("Caf\xE9"), At(2, NameColumn + 3, TEXT("0xE9"))},
		{"UTF-16 with its byte order mark", std::string("\xFF\xFE{\0}\0", 6), Named(TEXT("UTF-16"), true)},
		{"UTF-16 big-endian with its byte order mark", "\xFE\xFF" + Widen(File("S"), 2, true), Named(TEXT("UTF-16"), true)},
		{"UTF-16 without a byte order mark", Widen(File("S"), 2, false), Named(TEXT("UTF-16"), false)},
		{"UTF-16 big-endian without a byte order mark", Widen(File("S"), 2, true), Named(TEXT("UTF-16"), false)},
		{"UTF-32 with its byte order mark", Utf32LittleMark + Widen(File("S"), 4, false), Named(TEXT("UTF-32"), true)},
		{"UTF-32 big-endian with its byte order mark", Utf32BigMark + Widen(File("S"), 4, true), Named(TEXT("UTF-32"), true)},
		{"UTF-32 without a byte order mark", Widen(File("S"), 4, false), Named(TEXT("UTF-32"), false)},
		{"UTF-32 big-endian without a byte order mark", Widen(File("S"), 4, true), Named(TEXT("UTF-32"), false)},
		// A NUL byte is refused as any other byte that is not text, wherever it is: the JSON reader would end the text
		// there and drop the rest unread, and the name would lose what follows it.
		{"a NUL byte and more after the JSON text", File("S") + std::string("\0garbage", 8), At(3, 1, TEXT("0x00"))},
		{"a NUL byte in a name", File(std::string("Sh\0t", 4)), At(2, NameColumn + 2, TEXT("0x00"))},
		{"a NUL byte after a UTF-8 byte order mark", "\xEF\xBB\xBF" + std::string("\0", 1) + File("S"), At(1, 1, TEXT("0x00"))},
	};
	for (const FRefused& Case : Refused)
	{
		SCOPED_TRACE(Case.What);
		const FString Path = Dir.File(TEXT("refused.json"));
		// The bytes are saved as an array so that they reach the disk unchanged; saving them as a
		// string would encode them anew. Each row overwrites the same file.
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(TArrayView<const uint8>(reinterpret_cast<const uint8*>(Case.Bytes.data()), int32(Case.Bytes.size())), *Path));
		FHostSequence Sequence;
		Sequence.Name = TEXT("untouched");
		FString Error;
		EXPECT_FALSE(FHostSequence::LoadFromFile(Path, Sequence, Error));
		// Here the whole message is compared, unlike in the tests above, so nothing may follow the
		// advice to save as UTF-8. Both sides are turned into std::string, which compares byte for
		// byte and prints readably on failure.
		EXPECT_EQ(std::string(TCHAR_TO_UTF8(*Error)), std::string(TCHAR_TO_UTF8(*(Path + TEXT(": ") + Case.Expected))));
		EXPECT_EQ(Sequence.Name, TEXT("untouched"));
	}

	// Every character of UTF-8 text is read as it is, with a byte order mark or without.
	const std::string Name = "Caf\xC3\xA9 scene \xE2\x80\x94 \xF0\x9F\x8E\xAC";
	// The name mixes characters of two, three and four bytes, and both forms of the file must give
	// the same text. The mark has to be dropped before the JSON is read, since it is not part of
	// the JSON text.
	for (const std::string& Bytes : {File(Name), "\xEF\xBB\xBF" + File(Name)})
	{
		const FString Path = Dir.File(TEXT("accepted.json"));
		ASSERT_TRUE(FFileHelper::SaveArrayToFile(TArrayView<const uint8>(reinterpret_cast<const uint8*>(Bytes.data()), int32(Bytes.size())), *Path));
		FHostSequence Sequence;
		FString Error;
		ASSERT_TRUE(FHostSequence::LoadFromFile(Path, Sequence, Error)) << TCHAR_TO_UTF8(*Error);
		ASSERT_EQ(Sequence.Markers.Num(), 1);
		EXPECT_EQ(Sequence.Markers[0].Name, FString(TEXT("Caf\u00E9 scene \u2014 \U0001F3AC")));
	}
}
