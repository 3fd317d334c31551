// The scene mirror's content: scenes from link-state messages, and the patch rules of realtime scene events
// (which patches need a reload of the scene data, and what each key changes).
#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "ZizevaSceneMirror.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Scenes.h"
#include "zizeva/unreal/v1/ZizevaUnrealV1Sync.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
	TSharedPtr<FJsonObject> Json(const std::string& Text)
	{
		TSharedPtr<FJsonObject> Root;
		FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(FString(UTF8_TO_TCHAR(Text.c_str()))), Root);
		EXPECT_TRUE(Root.IsValid()) << Text;
		return Root;
	}

	std::string Utf8(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	FZizevaProjectsV1ResourceRef Resource(const TCHAR* Id, const TCHAR* SmallUrl, const TCHAR* Url = TEXT(""))
	{
		FZizevaProjectsV1ResourceRef Ref;
		Ref.Id = Id;
		Ref.ThumbnailSmallUrl = SmallUrl;
		Ref.Url = Url;
		return Ref;
	}

	class FZizevaSceneMirrorTest : public ::testing::Test
	{
	protected:
		TSharedRef<FZizevaSceneMirror> Mirror = FZizevaSceneMirror::Create();
		std::vector<std::string> Changed;

		void SetUp() override
		{
			Mirror->OnSceneChanged.AddLambda([this](const FString& Id) { Changed.push_back(Utf8(Id)); });
		}

		const FZizevaMirrorScene& Scene(const TCHAR* Id)
		{
			const FZizevaMirrorScene* Found = Mirror->FindScene(Id);
			EXPECT_NE(Found, nullptr) << Utf8(Id);
			static const FZizevaMirrorScene Empty;
			return Found ? *Found : Empty;
		}
	};
}

TEST_F(FZizevaSceneMirrorTest, AScenePatchedStepByStepAsksForAReloadOnlyForResourcesItLacks)
{
	FZizevaProjectsV1Scene Message;
	Message.Id = TEXT("scene-1");
	Message.Name = TEXT("Opening");
	Message.ResourceId = TEXT("res-1");
	Message.SetResource(Resource(TEXT("res-1"), TEXT("http://t/first.png")));
	Mirror->ApplyScene(Message);
	EXPECT_EQ(Utf8(Scene(TEXT("scene-1")).ResourceId), "res-1");
	EXPECT_EQ(Utf8(Scene(TEXT("scene-1")).ThumbnailUrl), "http://t/first.png");

	struct FStep
	{
		const char* Patch;
		bool bReload;
		const char* ResourceId;
		const char* ThumbnailUrl;
	};
	const FStep Steps[] = {
		{ R"({"resourceId":"res-1"})", false, "res-1", "http://t/first.png" },
		{ R"({"name":"Renamed"})", false, "res-1", "http://t/first.png" },
		{ R"({"resourceId":"res-2"})", true, "res-1", "http://t/first.png" },
		{ R"({"resourceId":"RES-2"})", true, "res-1", "http://t/first.png" },
		{ R"({"resourceId":"res-2","resource":{"id":"res-2","thumbnailSmallUrl":"http://t/second.png"}})", false, "res-2", "http://t/second.png" },
		{ R"({"resourceId":"res-2"})", false, "res-2", "http://t/second.png" },
		{ R"({"lastImageResourceId":"still-1"})", true, "res-2", "http://t/second.png" },
		{ R"({"voiceoverResourceId":"vo-1"})", true, "res-2", "http://t/second.png" },
		{ R"({"resourceId":null})", true, "res-2", "http://t/second.png" },
		{ R"({"resourceId":["res-3"]})", false, "res-2", "http://t/second.png" },
		{ R"({"resourceId":null,"resource":{"id":"res-4","url":"http://t/fourth.png"}})", false, "", "http://t/fourth.png" },
		{ R"({"resource":{"url":""}})", false, "", "" },
	};
	for (const FStep& Step : Steps)
	{
		SCOPED_TRACE(Step.Patch);
		Changed.clear();
		EXPECT_EQ(Mirror->ApplyScenePatch(TEXT("scene-1"), Json(Step.Patch)), Step.bReload);
		EXPECT_EQ(Utf8(Scene(TEXT("scene-1")).ResourceId), Step.ResourceId);
		EXPECT_EQ(Utf8(Scene(TEXT("scene-1")).ThumbnailUrl), Step.ThumbnailUrl);
		EXPECT_EQ(Changed, std::vector<std::string>({ "scene-1" }));
	}
	EXPECT_EQ(Utf8(Scene(TEXT("scene-1")).Name), "Renamed");
}

TEST_F(FZizevaSceneMirrorTest, PatchKeysOfTheWrongKindLeaveTheirFieldsAlone)
{
	ASSERT_FALSE(Mirror->ApplyScenePatch(TEXT("s"), Json(R"({
		"name": "N", "duration": 4.5, "resourceType": 2.7, "dirtyReasons": ["a", null, 3, ["x"], {"y":1}, true],
		"voiceoverResource": {"id": "vo", "duration": 2.25},
		"externalBinding": {"marker_id": "M1", "span_status": "ok"},
		"external_binding": {"marker_id": "ignored"}
	})")));
	const FZizevaMirrorScene& Before = Scene(TEXT("s"));
	EXPECT_FLOAT_EQ(Before.Duration, 4.5f);
	EXPECT_TRUE(Before.bIsVideo) << "the integer part of 2.7 is 2";
	ASSERT_EQ(Before.DirtyReasons.Num(), 3);
	EXPECT_EQ(Utf8(Before.DirtyReasons[1]), "3");
	EXPECT_EQ(Utf8(Before.DirtyReasons[2]), "true");
	EXPECT_EQ(Utf8(Before.VoiceoverResourceId), "vo");
	EXPECT_DOUBLE_EQ(Before.VoiceoverDuration, 2.25);
	EXPECT_EQ(Utf8(Before.MarkerId), "M1");
	EXPECT_EQ(Utf8(Before.SpanStatus), "ok");

	EXPECT_FALSE(Mirror->ApplyScenePatch(TEXT("s"), Json(R"({
		"name": null, "duration": "long", "resourceType": [2], "dirtyReasons": "stale",
		"voiceoverResource": "vo", "externalBinding": [], "external_binding": {"span_status": "late"}
	})")));
	const FZizevaMirrorScene& After = Scene(TEXT("s"));
	EXPECT_EQ(Utf8(After.Name), "N");
	EXPECT_FLOAT_EQ(After.Duration, 4.5f);
	EXPECT_TRUE(After.bIsVideo);
	EXPECT_EQ(After.DirtyReasons.Num(), 3);
	EXPECT_DOUBLE_EQ(After.VoiceoverDuration, 2.25);
	EXPECT_EQ(Utf8(After.MarkerId), "M1");
	EXPECT_EQ(Utf8(After.SpanStatus), "late") << "without an externalBinding object the other spelling is read";

	EXPECT_FALSE(Mirror->ApplyScenePatch(TEXT("s"), Json(R"({"resourceType": 1, "dirtyReasons": []})")));
	EXPECT_FALSE(Scene(TEXT("s")).bIsVideo);
	EXPECT_EQ(Scene(TEXT("s")).DirtyReasons.Num(), 0);
}

TEST_F(FZizevaSceneMirrorTest, AVideoTakesItsThumbnailFromTheLastImageOnly)
{
	Mirror->ApplyScenePatch(TEXT("v"), Json(R"({"resource": {"url": "http://t/old.png"}})"));
	EXPECT_EQ(Utf8(Scene(TEXT("v")).ThumbnailUrl), "http://t/old.png");

	// A video with a last image object: its url wins over the resource object, even when its small URL is empty.
	Mirror->ApplyScenePatch(TEXT("v"), Json(R"({"resourceType": 2, "lastImageResource": {"thumbnailSmallUrl": "", "url": "http://t/still.png"}, "resource": {"thumbnailSmallUrl": "http://t/clip.png"}})"));
	EXPECT_EQ(Utf8(Scene(TEXT("v")).ThumbnailUrl), "http://t/still.png");
	// A last image object without url leaves the URL alone.
	Mirror->ApplyScenePatch(TEXT("v"), Json(R"({"resourceType": 2, "lastImageResource": {}, "resource": {"thumbnailSmallUrl": "http://t/clip.png"}})"));
	EXPECT_EQ(Utf8(Scene(TEXT("v")).ThumbnailUrl), "http://t/still.png");
	// Not a video: the resource object decides.
	Mirror->ApplyScenePatch(TEXT("v"), Json(R"({"resourceType": 1, "lastImageResource": {"url": "http://t/still2.png"}, "resource": {"thumbnailSmallUrl": "http://t/image.png"}})"));
	EXPECT_EQ(Utf8(Scene(TEXT("v")).ThumbnailUrl), "http://t/image.png");

	// The same choice from a scene message.
	FZizevaProjectsV1Scene Message;
	Message.Id = TEXT("m");
	Message.ResourceType = (int32)EZizevaProjectsV1ResourceType::RESOURCETYPEVIDEO;
	Message.SetResource(Resource(TEXT("clip"), TEXT("http://t/clip-small.png")));
	Message.SetLastImageResource(Resource(TEXT("still"), TEXT(""), TEXT("http://t/still-full.png")));
	FZizevaProjectsV1ResourceRef Voice = Resource(TEXT("vo"), TEXT(""));
	Voice.Duration = 3.5;
	Message.SetVoiceoverResource(Voice);
	Mirror->ApplyScene(Message);
	EXPECT_TRUE(Scene(TEXT("m")).bIsVideo);
	EXPECT_EQ(Utf8(Scene(TEXT("m")).ThumbnailUrl), "http://t/still-full.png");
	EXPECT_DOUBLE_EQ(Scene(TEXT("m")).VoiceoverDuration, 3.5);
}

TEST_F(FZizevaSceneMirrorTest, WholeScenesNeedAnIdAndPatchesNeedAnIdAndFields)
{
	EXPECT_FALSE(Mirror->ApplySceneJson(Json(R"({"name": "no id", "resourceId": "r"})")));
	EXPECT_FALSE(Mirror->ApplySceneJson(Json(R"({"id": ""})")));
	EXPECT_FALSE(Mirror->ApplySceneJson(nullptr));
	EXPECT_FALSE(Mirror->ApplyScenePatch(TEXT(""), Json(R"({"name": "x"})")));
	EXPECT_FALSE(Mirror->ApplyScenePatch(TEXT("s"), nullptr));
	EXPECT_EQ(Mirror->GetScenes().Num(), 0);
	EXPECT_TRUE(Changed.empty());

	EXPECT_TRUE(Mirror->ApplySceneJson(Json(R"({"id": "scene-2", "resourceId": "res-9"})"))) << "a resource named only by id";
	EXPECT_NE(Mirror->FindScene(TEXT("scene-2")), nullptr);
	EXPECT_FALSE(Mirror->ApplySceneJson(Json(R"({"id": "scene-3", "name": "Plain"})")));
	EXPECT_EQ(Changed, std::vector<std::string>({ "scene-2", "scene-3" }));
}

TEST_F(FZizevaSceneMirrorTest, IdsDifferingInCaseNameOneSceneAndRemovalRaisesOnlyForAKnownScene)
{
	Mirror->ApplyScenePatch(TEXT("Scene-A"), Json(R"({"name": "first"})"));
	Mirror->ApplyScenePatch(TEXT("SCENE-a"), Json(R"({"duration": 2})"));
	ASSERT_EQ(Mirror->GetScenes().Num(), 1);
	EXPECT_EQ(Utf8(Scene(TEXT("scene-a")).Name), "first");
	EXPECT_EQ(Utf8(Scene(TEXT("scene-a")).Id), "SCENE-a") << "the latest write's letter case";

	Changed.clear();
	Mirror->RemoveScene(TEXT("unknown"));
	EXPECT_TRUE(Changed.empty());
	Mirror->RemoveScene(TEXT("scene-A"));
	EXPECT_EQ(Changed, std::vector<std::string>({ "scene-A" }));
	EXPECT_EQ(Mirror->GetScenes().Num(), 0);
}

TEST_F(FZizevaSceneMirrorTest, ALinkStateReplacesEveryScene)
{
	Mirror->ApplyScenePatch(TEXT("gone"), Json(R"({"name": "old"})"));
	FZizevaUnrealV1GetLinkStateResponse LinkState;
	for (const TCHAR* Id : { TEXT("a"), TEXT("b") })
	{
		FZizevaProjectsV1Scene& Message = LinkState.Scenes.AddDefaulted_GetRef();
		Message.Id = Id;
		Message.DirtyReasons = { TEXT("still_changed") };
		FZizevaProjectsV1SceneBinding Binding;
		Binding.MarkerId = TEXT("M");
		Binding.SpanStatus = TEXT("ok");
		Message.SetBinding(Binding);
	}
	Changed.clear();
	Mirror->ResetFromLinkState(LinkState);
	EXPECT_EQ(Changed, std::vector<std::string>({ "a", "b" })) << "nothing is raised for the scene that disappears";
	EXPECT_EQ(Mirror->FindScene(TEXT("gone")), nullptr);
	EXPECT_EQ(Utf8(Scene(TEXT("b")).MarkerId), "M");
	EXPECT_EQ(Scene(TEXT("b")).DirtyReasons.Num(), 1);

	Changed.clear();
	Mirror->ResetFromLinkState(FZizevaUnrealV1GetLinkStateResponse());
	EXPECT_EQ(Mirror->GetScenes().Num(), 0);
	EXPECT_TRUE(Changed.empty());
}
