// The written-down record of what the editor owes the service (owed.json): what it keeps of each word, what it refuses to
// read, and that a record that cannot be read is kept as it is.
#include "CoreMinimal.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "ZizevaApi.h"
#include "ZizevaOwed.h"
#include "ZizevaSession.h"
#include "ZizevaSessionTestSupport.h"
#include "ZizevaTestPump.h"

#include "ZizevaProtoModules.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	std::string Str(const FString& Text)
	{
		return TCHAR_TO_UTF8(*Text);
	}

	FZizevaOwedWord PresenceWord()
	{
		FZizevaOwedWord Word;
		Word.Call = EZizevaOwedCall::ClearPresence;
		Word.Thing = TEXT("presence on proj_1 of user_dev");
		Word.UserId = TEXT("user_dev");
		Word.Service = TEXT("https://api.example.test");
		Word.Request = TEXT("{\"projectId\":\"proj_1\",\"sessionId\":\"S-1\"}");
		Word.What = TEXT("presence");
		return Word;
	}

	/** A word's object in a record's text, with its fields replaced as given (a JSON text each), or left out (null). */
	FString WordObject(const TMap<FString, const TCHAR*>& Replaced)
	{
		TMap<FString, FString> Fields = {
			{TEXT("call"), TEXT("\"ClearPresence\"")},
			{TEXT("thing"), TEXT("\"presence on proj_1 of user_dev\"")},
			{TEXT("what"), TEXT("\"presence\"")},
			{TEXT("service"), TEXT("\"https://api.example.test\"")},
			{TEXT("user"), TEXT("\"user_dev\"")},
			{TEXT("request"), TEXT("{\"projectId\":\"proj_1\",\"sessionId\":\"S-1\"}")},
		};
		for (const TPair<FString, const TCHAR*>& Each : Replaced)
		{
			if (Each.Value == nullptr)
			{
				Fields.Remove(Each.Key);
			}
			else
			{
				Fields.Add(Each.Key, Each.Value);
			}
		}
		TArray<FString> Members;
		for (const TPair<FString, FString>& Field : Fields)
		{
			Members.Add(FString::Printf(TEXT("\"%s\":%s"), *Field.Key, *Field.Value));
		}
		return FString::Printf(TEXT("{%s}"), *FString::Join(Members, TEXT(",")));
	}

	/** A record's text of those words. */
	FString RecordOf(const TArray<FString>& Words)
	{
		return FString::Printf(TEXT("{\"version\":1,\"words\":[%s]}"), *FString::Join(Words, TEXT(",")));
	}

	/** A record's text holding one word (WordObject). */
	FString OneWordText(const TMap<FString, const TCHAR*>& Replaced)
	{
		return RecordOf({WordObject(Replaced)});
	}
}

TEST(ZizevaOwedRecord, AWordReadsBackAsItWasWrittenDown)
{
	FZizevaOwedWord Scene;
	Scene.Call = EZizevaOwedCall::SetSceneAgain;
	Scene.Thing = TEXT("set again|scene|proj_1|scene_1");
	Scene.UserId = TEXT("user_dev");
	Scene.Service = TEXT("http://127.0.0.1:8080");
	Scene.Request = TEXT("{\"projectId\":\"proj_1\",\"sceneId\":\"scene_1\",\"resourceId\":\"res_2\",\"resourceType\":\"RESOURCE_TYPE_IMAGE\"}");
	Scene.Undoers = {TEXT("res_1")};
	Scene.NotBefore = FDateTime(2030, 5, 6, 7, 8, 9, 500);
	Scene.What = TEXT("picture of Scene 1");
	const TArray<FZizevaOwedWord> Written = {PresenceWord(), Scene};

	TArray<FZizevaOwedWord> Read;
	TArray<FString> Skipped;
	FString Error;
	ASSERT_TRUE(FZizevaOwed::ReadText(FZizevaOwed::WriteText(Written), Read, Skipped, Error)) << Str(Error);
	EXPECT_TRUE(Skipped.IsEmpty()) << Str(FString::Join(Skipped, TEXT("; ")));
	ASSERT_EQ(Read.Num(), 2);
	for (int32 Index = 0; Index < 2; ++Index)
	{
		SCOPED_TRACE(Index);
		EXPECT_EQ(Read[Index].Call, Written[Index].Call);
		EXPECT_EQ(Str(Read[Index].Thing), Str(Written[Index].Thing));
		EXPECT_EQ(Str(Read[Index].UserId), Str(Written[Index].UserId));
		EXPECT_EQ(Str(Read[Index].Service), Str(Written[Index].Service));
		EXPECT_EQ(Str(Read[Index].What), Str(Written[Index].What));
		EXPECT_EQ(Read[Index].Undoers, Written[Index].Undoers);
		EXPECT_EQ(Read[Index].NotBefore, Written[Index].NotBefore);
	}
	// The request as its message reads it.
	FZizevaProjectsV1UpdateSceneRequest Request;
	ASSERT_TRUE(FZizevaProjectsV1UpdateSceneRequest::FromJson(Read[1].Request, Request));
	EXPECT_EQ(Str(Request.SceneId), "scene_1");
	EXPECT_EQ(Str(Request.ResourceId), "res_2");
}

TEST(ZizevaOwedRecord, WhatIsNoRecordOrNoWordIsNotRead)
{
	struct FCase
	{
		const char* Name;
		FString Text;
		/** The record is refused whole; else the word is skipped. */
		bool bRefused;
	};
	const FString LongUser = FString::Printf(TEXT("\"%s\""), *FString::ChrN(257, TEXT('u')));
	const FString ManyWords = [] {
		TArray<FString> Words;
		for (int32 Index = 0; Index <= FZizevaOwed::MaxWritten; ++Index)
		{
			Words.Add(WordObject({}));
		}
		return RecordOf(Words);
	}();
	const FCase Cases[] = {
		{"no JSON", TEXT("{\"version\":1,\"words\":["), true},
		{"another version", TEXT("{\"version\":2,\"words\":[]}"), true},
		{"no words", TEXT("{\"version\":1}"), true},
		{"more words than it keeps", ManyWords, true},
		{"a call the plugin does not owe", OneWordText({{TEXT("call"), TEXT("\"DeleteProject\"")}}), false},
		{"no user", OneWordText({{TEXT("user"), nullptr}}), false},
		{"an empty user", OneWordText({{TEXT("user"), TEXT("\"\"")}}), false},
		{"a user past its bound", OneWordText({{TEXT("user"), *LongUser}}), false},
		{"a user that is no text", OneWordText({{TEXT("user"), TEXT("7")}}), false},
		{"no service", OneWordText({{TEXT("service"), nullptr}}), false},
		{"a request that is no object", OneWordText({{TEXT("request"), TEXT("\"clear it\"")}}), false},
		{"a request of another call", OneWordText({{TEXT("request"), TEXT("{\"projectId\":7}")}}), false},
		{"a time that is none", OneWordText({{TEXT("notBefore"), TEXT("\"soon\"")}}), false},
		{"a picture that is no id", OneWordText({{TEXT("undoers"), TEXT("[\"\"]")}}), false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TArray<FZizevaOwedWord> Read;
		TArray<FString> Skipped;
		FString Error;
		const bool bRead = FZizevaOwed::ReadText(Case.Text, Read, Skipped, Error);
		EXPECT_EQ(bRead, !Case.bRefused) << Str(Error);
		EXPECT_TRUE(Read.IsEmpty());
		EXPECT_EQ(Skipped.Num(), Case.bRefused ? 0 : 1);
		EXPECT_NE(Case.bRefused ? Error.IsEmpty() : Skipped[0].IsEmpty(), true) << "it says why";
	}
	// A word beside one that is not keeps.
	const FString Two = RecordOf({WordObject({{TEXT("user"), nullptr}}), WordObject({})});
	TArray<FZizevaOwedWord> Read;
	TArray<FString> Skipped;
	FString Error;
	ASSERT_TRUE(FZizevaOwed::ReadText(Two, Read, Skipped, Error)) << Str(Error);
	EXPECT_EQ(Read.Num(), 1);
	EXPECT_EQ(Skipped.Num(), 1);
}

// A record the editor cannot read is the user's to look at: the next start leaves it as it is, and a run that owes
// nothing at its exit does not write over it. One that holds no word any more goes.
TEST(ZizevaOwedRecord, ARecordThatCannotBeReadIsKeptAsItIs)
{
	ZizevaSessionTest::FScopedStateDir StateDir;
	const FString Path = StateDir.File(FZizevaOwed::FileName);
	const TSharedRef<FZizevaSession> Session = FZizevaSession::Create();
	struct FCase
	{
		const char* Name;
		FString Text;
		bool bKept;
	};
	const FCase Cases[] = {
		{"not a record", TEXT("{\"version\":1,\"words\":"), true},
		{"a record of no words", TEXT("{\"version\":1,\"words\":[]}"), false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Case.Text, *Path));
		const TSharedRef<FZizevaApi> Api = FZizevaApi::Create(Session);
		Api->GetOwed()->KeepIn(Path);
		EXPECT_TRUE(Api->GetOwed()->GetWords().IsEmpty());
		Api->GetOwed()->WriteDown();
		FString After;
		const bool bThere = FFileHelper::LoadFileToString(After, *Path);
		EXPECT_EQ(bThere, Case.bKept);
		if (Case.bKept)
		{
			EXPECT_EQ(Str(After), Str(Case.Text));
		}
		Api->Shutdown();
	}
}
