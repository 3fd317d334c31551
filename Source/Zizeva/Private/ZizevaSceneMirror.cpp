#include "ZizevaSceneMirror.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "ZizevaJsonRead.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Scenes.h"
#include "zizeva/unreal/v1/ZizevaUnrealV1Sync.h"

DEFINE_LOG_CATEGORY(LogZizevaMirror);

namespace ZizevaSceneMirrorPatch
{
	using ZizevaJsonRead::ReadObject;

	/** Sets Out to the member's text (a string, or a number or boolean as text) when it has one. */
	void ReadText(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key, FString& Out)
	{
		FString Value;
		if (Object.IsValid() && Object->TryGetStringField(Key, Value))
		{
			Out = MoveTemp(Value);
		}
	}

	/**
	 * One resource reference of a patch: the id key and the object key for one stored id. Returns whether
	 * the reference is satisfied, that is whether the mirror holds what the patch names.
	 */
	bool ApplyReference(const TSharedPtr<FJsonObject>& Fields, const TCHAR* IdKey, const TCHAR* ObjectKey, FString& StoredId)
	{
		const TSharedPtr<FJsonObject> Reference = ReadObject(Fields, ObjectKey);

		bool bGiven = false;
		FString GivenId;
		if (const TSharedPtr<FJsonValue> IdValue = Fields->TryGetField(IdKey))
		{
			if (IdValue->Type == EJson::Null)
			{
				bGiven = true;
			}
			else if (IdValue->Type != EJson::Array && IdValue->Type != EJson::Object && IdValue->TryGetString(GivenId))
			{
				bGiven = true;
			}
		}

		if (Reference.IsValid())
		{
			if (bGiven)
			{
				StoredId = GivenId;
			}
			else
			{
				ReadText(Reference, TEXT("id"), StoredId);
			}
			return true;
		}
		// Without the resource's details the stored id stays; a different id needs a reload.
		return !bGiven || GivenId.Equals(StoredId, ESearchCase::IgnoreCase);
	}
}

using namespace ZizevaSceneMirrorPatch;

TSharedRef<FZizevaSceneMirror> FZizevaSceneMirror::Create()
{
	return MakeShareable(new FZizevaSceneMirror());
}

FZizevaSceneMirror::~FZizevaSceneMirror() = default;

void FZizevaSceneMirror::ApplyScene(const FZizevaProjectsV1Scene& Message)
{
	FZizevaMirrorScene& Scene = Scenes.FindOrAdd(Message.Id);
	Scene.Id = Message.Id;
	Scene.Name = Message.Name;
	Scene.Duration = Message.Duration;
	Scene.bIsVideo = Message.ResourceType == (int32)EZizevaProjectsV1ResourceType::RESOURCETYPEVIDEO;
	Scene.DirtyReasons = Message.DirtyReasons;
	Scene.ResourceId = Message.ResourceId;
	Scene.LastImageResourceId = Message.LastImageResourceId;
	Scene.VoiceoverResourceId = Message.VoiceoverResourceId;
	if (Message.bHasBinding)
	{
		Scene.MarkerId = Message.Binding.MarkerId;
		Scene.SpanStatus = Message.Binding.SpanStatus;
	}

	const FZizevaProjectsV1ResourceRef* Source = nullptr;
	if (Scene.bIsVideo && Message.bHasLastImageResource)
	{
		Source = &Message.LastImageResource;
	}
	else if (Message.bHasResource)
	{
		Source = &Message.Resource;
	}
	if (Source)
	{
		Scene.ThumbnailUrl = !Source->ThumbnailSmallUrl.IsEmpty() ? Source->ThumbnailSmallUrl : Source->Url;
	}
	Scene.VoiceoverDuration = Message.bHasVoiceoverResource ? Message.VoiceoverResource.Duration : 0.0;

	OnSceneChanged.Broadcast(Message.Id);
}

void FZizevaSceneMirror::ResetFromLinkState(const FZizevaUnrealV1GetLinkStateResponse& LinkState)
{
	Scenes.Empty();
	for (const FZizevaProjectsV1Scene& Scene : LinkState.Scenes)
	{
		ApplyScene(Scene);
	}
}

bool FZizevaSceneMirror::ApplySceneJson(const TSharedPtr<FJsonObject>& SceneObject)
{
	if (!SceneObject.IsValid())
	{
		return false;
	}
	FString Id;
	if (!SceneObject->TryGetStringField(TEXT("id"), Id) || Id.IsEmpty())
	{
		return false;
	}
	Scenes.FindOrAdd(Id).Id = Id;
	return ApplyScenePatch(Id, SceneObject);
}

bool FZizevaSceneMirror::ApplyScenePatch(const FString& SceneId, const TSharedPtr<FJsonObject>& Fields)
{
	if (SceneId.IsEmpty() || !Fields.IsValid())
	{
		return false;
	}
	FZizevaMirrorScene& Scene = Scenes.FindOrAdd(SceneId);
	Scene.Id = SceneId;

	ReadText(Fields, TEXT("name"), Scene.Name);

	double Number = 0.0;
	if (Fields->TryGetNumberField(TEXT("duration"), Number))
	{
		Scene.Duration = (float)Number;
	}
	if (Fields->TryGetNumberField(TEXT("resourceType"), Number))
	{
		// The integer part decides: 2 (video) is anything from 2 up to, not including, 3.
		Scene.bIsVideo = Number >= 2.0 && Number < 3.0;
	}

	const TArray<TSharedPtr<FJsonValue>>* Reasons = nullptr;
	if (Fields->TryGetArrayField(TEXT("dirtyReasons"), Reasons) && Reasons)
	{
		Scene.DirtyReasons.Reset();
		for (const TSharedPtr<FJsonValue>& Item : *Reasons)
		{
			FString Reason;
			if (Item.IsValid() && Item->Type != EJson::Null && Item->Type != EJson::Array && Item->Type != EJson::Object && Item->TryGetString(Reason))
			{
				Scene.DirtyReasons.Add(Reason);
			}
		}
	}

	// Every reference is applied, whatever the others say.
	const bool bResource = ApplyReference(Fields, TEXT("resourceId"), TEXT("resource"), Scene.ResourceId);
	const bool bLastImage = ApplyReference(Fields, TEXT("lastImageResourceId"), TEXT("lastImageResource"), Scene.LastImageResourceId);
	const bool bVoiceover = ApplyReference(Fields, TEXT("voiceoverResourceId"), TEXT("voiceoverResource"), Scene.VoiceoverResourceId);

	TSharedPtr<FJsonObject> ThumbnailSource = ReadObject(Fields, TEXT("lastImageResource"));
	if (!ThumbnailSource.IsValid() || !Scene.bIsVideo)
	{
		ThumbnailSource = ReadObject(Fields, TEXT("resource"));
	}
	if (ThumbnailSource.IsValid())
	{
		FString SmallUrl;
		if (ThumbnailSource->TryGetStringField(TEXT("thumbnailSmallUrl"), SmallUrl) && !SmallUrl.IsEmpty())
		{
			Scene.ThumbnailUrl = SmallUrl;
		}
		else
		{
			ReadText(ThumbnailSource, TEXT("url"), Scene.ThumbnailUrl);
		}
	}

	if (const TSharedPtr<FJsonObject> Voiceover = ReadObject(Fields, TEXT("voiceoverResource")))
	{
		if (Voiceover->TryGetNumberField(TEXT("duration"), Number))
		{
			Scene.VoiceoverDuration = Number;
		}
	}

	TSharedPtr<FJsonObject> Binding = ReadObject(Fields, TEXT("externalBinding"));
	if (!Binding.IsValid())
	{
		Binding = ReadObject(Fields, TEXT("external_binding"));
	}
	if (Binding.IsValid())
	{
		ReadText(Binding, TEXT("marker_id"), Scene.MarkerId);
		ReadText(Binding, TEXT("span_status"), Scene.SpanStatus);
	}

	OnSceneChanged.Broadcast(SceneId);
	return !bResource || !bLastImage || !bVoiceover;
}

void FZizevaSceneMirror::RemoveScene(const FString& SceneId)
{
	if (Scenes.Remove(SceneId) > 0)
	{
		OnSceneChanged.Broadcast(SceneId);
	}
}

void FZizevaSceneMirror::Clear()
{
	Scenes.Empty();
	Thumbnails.Empty();
	ParkedUntil.Empty();
	InFlight.Empty();
}

const FZizevaMirrorScene* FZizevaSceneMirror::FindScene(const FString& SceneId) const
{
	return Scenes.Find(SceneId);
}
