#include "ZizevaLinkFlow.h"

#include "HAL/PlatformProcess.h"
#include "ISequencer.h"
#include "MovieSceneSequence.h"
#include "PlatformHttp.h"
#include "ZizevaEditorPreferences.h"
#include "ZizevaEditorServices.h"
#include "ZizevaNotifications.h"
#include "ZizevaTrackEditor.h"

#define LOCTEXT_NAMESPACE "ZizevaLinkFlow"

namespace
{
	/** The web base of the selected environment without trailing slashes; empty unless it is an http(s) address. */
	FString WebBase()
	{
		FString Base = UZizevaEditorPreferences::ResolvedWebBaseUrl().TrimStartAndEnd();
		while (Base.EndsWith(TEXT("/"), ESearchCase::CaseSensitive))
		{
			Base.LeftChopInline(1);
		}
		const bool bHttps = Base.StartsWith(TEXT("https://"), ESearchCase::IgnoreCase) && Base.Len() > 8;
		const bool bHttp = Base.StartsWith(TEXT("http://"), ESearchCase::IgnoreCase) && Base.Len() > 7;
		return bHttps || bHttp ? Base : FString();
	}

	/**
	 * "<web base>/editor/<project>", or empty after a warning when no page can be addressed. The id comes from
	 * shared assets and the service, so it is encoded; "." and ".." would still move the path up and are refused.
	 */
	FString EditorPage(const FString& ProjectId)
	{
		const FString Base = WebBase();
		if (Base.IsEmpty())
		{
			ZizevaNotifications::ShowWarning(LOCTEXT("NoWebAddress", "This Zizeva environment has no web address, so its pages cannot be opened."));
			return FString();
		}
		if (ProjectId == TEXT(".") || ProjectId == TEXT(".."))
		{
			ZizevaNotifications::ShowWarning(FText::Format(LOCTEXT("BadProjectId", "\"{0}\" is not a Zizeva project id."), FText::FromString(ProjectId)));
			return FString();
		}
		return FString::Printf(TEXT("%s/editor/%s"), *Base, *FPlatformHttp::UrlEncode(ProjectId));
	}

	void Open(const FString& Url)
	{
		FPlatformProcess::LaunchURL(*Url, nullptr, nullptr);
	}
}

// ---------------------------------------------------------------------------------------------------------
// The focused track
// ---------------------------------------------------------------------------------------------------------

UMovieSceneZizevaTrack* ZizevaLinkFlow::GetFocusedZizevaTrack(const TSharedPtr<FZizevaEditorServices>& Services)
{
	const TSharedPtr<ISequencer> Sequencer = Services.IsValid() ? Services->Sequencer.Pin() : nullptr;
	const UMovieSceneSequence* Focused = Sequencer.IsValid() ? Sequencer->GetFocusedMovieSceneSequence() : nullptr;
	return Focused ? ZizevaTrackEditor::FindZizevaTrack(Focused->GetMovieScene()) : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------------------------------------

void ZizevaLinkFlow::OpenProjectPage(const FString& ProjectId, const FString& DocumentId, const FString& View)
{
	if (ProjectId.IsEmpty())
	{
		return;
	}
	FString Url = EditorPage(ProjectId);
	if (Url.IsEmpty())
	{
		return;
	}
	if (!DocumentId.IsEmpty())
	{
		const FString ShownView = View.IsEmpty() ? FString(TEXT("script")) : View;
		Url += FString::Printf(TEXT("?view=%s&doc=%s"), *FPlatformHttp::UrlEncode(ShownView), *FPlatformHttp::UrlEncode(DocumentId));
	}
	else if (!View.IsEmpty())
	{
		Url += FString::Printf(TEXT("?view=%s"), *FPlatformHttp::UrlEncode(View));
	}
	Open(Url);
}

void ZizevaLinkFlow::OpenScenePage(const FString& ProjectId, const FString& SceneId)
{
	if (ProjectId.IsEmpty())
	{
		return;
	}
	FString Url = EditorPage(ProjectId);
	if (Url.IsEmpty())
	{
		return;
	}
	if (!SceneId.IsEmpty())
	{
		Url += FString::Printf(TEXT("#s=%s"), *FPlatformHttp::UrlEncode(SceneId));
	}
	Open(Url);
}

#undef LOCTEXT_NAMESPACE
