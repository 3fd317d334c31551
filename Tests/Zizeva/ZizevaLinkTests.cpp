// The link record: bindings rebuilt from link states, sync answers merged in, refined markers announced only
// when they turn refined on the same scene, and the realtime scene-object helpers.
#include "CoreMinimal.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "ZizevaLink.h"
#include "zizeva/unreal/v1/ZizevaUnrealV1Sync.h"

#include <gtest/gtest.h>

namespace
{
	// The ids differ only in their first part and hold a hex letter there, so changing the case of
	// a scene id built from one really changes its text.
	const FGuid MarkerA(0xA, 1, 2, 3);
	const FGuid MarkerB(0xB, 1, 2, 3);
	const FGuid MarkerC(0xC, 1, 2, 3);

	// Gives "scene-" and the marker's 32 upper-case hex digits, so a test can work out a scene's
	// id from its marker alone.
	FString SceneOf(const FGuid& Marker)
	{
		return TEXT("scene-") + Marker.ToString();
	}

	// A scene bound to the marker from tick 24000 to 120000, which is 1 s to 5 s at 24000/1. An
	// empty SequenceId leaves the scene naming no sequence.
	FZizevaProjectsV1Scene MakeScene(const FGuid& Marker, bool bRefined, const FString& SequenceId = FString())
	{
		FZizevaProjectsV1Scene Scene;
		Scene.Id = SceneOf(Marker);
		Scene.Refined = bRefined;
		Scene.SequenceId = SequenceId;
		FZizevaProjectsV1SceneBinding Binding;
		Binding.Host = TEXT("unreal");
		// Lower case with hyphens, while MarkerResult writes plain digits: both forms have to lead
		// to the same marker.
		Binding.MarkerId = Marker.ToString(EGuidFormats::DigitsWithHyphensLower);
		Binding.MarkerFrame = 24000;
		Binding.NextMarkerFrame = 120000;
		Binding.TickResolution = TEXT("24000/1");
		Binding.StillResourceId = TEXT("still-") + Marker.ToString();
		Binding.SpanStatus = TEXT("ok");
		Scene.SetBinding(Binding);
		return Scene;
	}

	// Binds A at index 0 and B at index 1, an order the tests rely on when they change one scene.
	// C is left out, so a binding for C must come from a sync answer or be added by the test.
	FZizevaUnrealV1GetLinkStateResponse LinkState(bool bARefined, bool bBRefined = false, int32 Version = 3)
	{
		FZizevaUnrealV1GetLinkStateResponse State;
		State.Version = Version;
		State.Scenes.Add(MakeScene(MarkerA, bARefined));
		State.Scenes.Add(MakeScene(MarkerB, bBRefined));
		return State;
	}

	// Sets no frames and no still, so whatever a binding holds of these after a merge was there
	// before.
	FZizevaUnrealV1MarkerResult MarkerResult(const FGuid& Marker, const FString& SpanStatus = TEXT("ok"))
	{
		FZizevaUnrealV1MarkerResult Result;
		Result.MarkerId = Marker.ToString();
		Result.SceneId = SceneOf(Marker);
		Result.SpanStatus = SpanStatus;
		return Result;
	}

	// The framework makes a new fixture for each test, so Link starts empty and SetUp gives it a
	// scene-per-marker link.
	class ZizevaLinkTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			Link.SetLink(TEXT("proj-1"), TEXT("/Game/Test.Test"), TEXT("guid-1"), EZizevaSyncTarget::Scenes);
		}

		FZizevaLink Link;
	};
}

TEST_F(ZizevaLinkTest, FirstReconcileBindsWithoutAnnouncing)
{
	// A is refined from the start, yet nothing is returned: a marker seen for the first time has
	// not turned refined.
	EXPECT_TRUE(Link.ReconcileFromLinkState(LinkState(true)).IsEmpty());

	EXPECT_TRUE(Link.IsRefined(MarkerA));
	EXPECT_FALSE(Link.IsRefined(MarkerB));
	// A marker with no binding simply reads as not refined.
	EXPECT_FALSE(Link.IsRefined(MarkerC));
	EXPECT_EQ(Link.GetVersion(), 3);
	EXPECT_EQ(ZizevaSpanMath::FormatRational(Link.GetTickResolution()), TEXT("24000/1"));
	EXPECT_EQ(Link.SceneIdForMarker(MarkerB), SceneOf(MarkerB));

	const FZizevaMarkerBinding* Binding = Link.FindByMarker(MarkerB);
	// Stops the test before the pointer is used if the marker was not bound.
	ASSERT_NE(Binding, nullptr);
	EXPECT_EQ(Binding->MarkerId, MarkerB);
	EXPECT_EQ(Binding->MarkerFrame, 24000);
	EXPECT_EQ(Binding->NextMarkerFrame, 120000);
	EXPECT_EQ(Binding->StillResourceId, TEXT("still-") + MarkerB.ToString());
	// The lower-case id must find the very same binding, so both lookups reach one record and
	// scene ids match without regard to case.
	EXPECT_EQ(Link.FindByScene(SceneOf(MarkerB).ToLower()), Binding);
}

TEST_F(ZizevaLinkTest, RefinedIsAnnouncedOnlyWhenItTurnsOnTheSameScene)
{
	Link.ReconcileFromLinkState(LinkState(true));

	// Not refined any more: nothing to announce, and the state follows.
	EXPECT_TRUE(Link.ReconcileFromLinkState(LinkState(false)).IsEmpty());
	EXPECT_FALSE(Link.IsRefined(MarkerA));

	// A was known as not refined on this scene, so now it is announced; B stayed unrefined and is
	// not in the list.
	const TArray<FGuid> Turned = Link.ReconcileFromLinkState(LinkState(true));
	ASSERT_EQ(Turned.Num(), 1);
	EXPECT_EQ(Turned[0], MarkerA);

	// Staying refined is not announced again.
	EXPECT_TRUE(Link.ReconcileFromLinkState(LinkState(true)).IsEmpty());

	// Refined on another scene counts as first seen.
	FZizevaUnrealV1GetLinkStateResponse Moved = LinkState(false, false);
	// Records B as not refined on its usual scene first. Without this step the next one could not
	// show that the changed scene id is what holds the announcement back.
	Link.ReconcileFromLinkState(Moved);
	Moved.Scenes[1].Refined = true;
	Moved.Scenes[1].Id = TEXT("scene-other");
	EXPECT_TRUE(Link.ReconcileFromLinkState(Moved).IsEmpty());
	// The state is taken over even though it was not announced.
	EXPECT_TRUE(Link.IsRefined(MarkerB));
}

TEST_F(ZizevaLinkTest, StoryboardLinksHaveNoRefinedScenes)
{
	Link.SetLink(TEXT("proj-1"), TEXT("/Game/Test.Test"), TEXT("guid-1"), EZizevaSyncTarget::Storyboard);
	// The same step from unrefined to refined that announces A on a link with scenes; here it must
	// stay silent.
	Link.ReconcileFromLinkState(LinkState(false));
	EXPECT_TRUE(Link.ReconcileFromLinkState(LinkState(true)).IsEmpty());
	EXPECT_FALSE(Link.IsRefined(MarkerA));
	EXPECT_TRUE(Link.IsStoryboard());
}

TEST_F(ZizevaLinkTest, SyncAnswersMergeIntoBindings)
{
	Link.ReconcileFromLinkState(LinkState(true));

	FZizevaUnrealV1SyncMarkersResponse Answer;
	Answer.Version = 7;
	Answer.Markers.Add(MarkerResult(MarkerA));
	// C has no binding yet, so the answer has to add one, even with a span status other than "ok".
	Answer.Markers.Add(MarkerResult(MarkerC, TEXT("invalid_span")));
	FZizevaUnrealV1MarkerResult Broken = MarkerResult(MarkerB);
	// An id that is no GUID is passed over without stopping the merge, and B keeps the binding it
	// had.
	Broken.MarkerId = TEXT("not-a-guid");
	Answer.Markers.Add(Broken);
	Link.ApplySyncResponse(Answer);

	EXPECT_EQ(Link.GetVersion(), 7);
	EXPECT_TRUE(Link.IsRefined(MarkerA));
	// The answer gave no frame, so A keeps the one from the link state. C, first bound by the
	// answer, is left at 0 below.
	EXPECT_EQ(Link.FindByMarker(MarkerA)->MarkerFrame, 24000);
	ASSERT_NE(Link.FindByMarker(MarkerC), nullptr);
	EXPECT_FALSE(Link.IsRefined(MarkerC));
	EXPECT_EQ(Link.FindByMarker(MarkerC)->SpanStatus, TEXT("invalid_span"));
	EXPECT_EQ(Link.FindByMarker(MarkerC)->MarkerFrame, 0);
	// A and B from the link state and C from the answer; the broken entry adds none.
	EXPECT_EQ(Link.GetBindings().Num(), 3);

	// An older version never lowers the record's version in a sync answer; a link state does.
	Answer = FZizevaUnrealV1SyncMarkersResponse();
	// Starts from a fresh response, so only the version is tested and no marker is merged again. 7
	// stays over 2, and the link state then sets 5.
	Answer.Version = 2;
	Link.ApplySyncResponse(Answer);
	EXPECT_EQ(Link.GetVersion(), 7);
	Link.ReconcileFromLinkState(LinkState(true, false, 5));
	EXPECT_EQ(Link.GetVersion(), 5);
	// The link state no longer binds C.
	EXPECT_EQ(Link.FindByMarker(MarkerC), nullptr);
}

TEST_F(ZizevaLinkTest, UnboundScenesDropEveryBindingToThem)
{
	Link.ReconcileFromLinkState(LinkState(false));

	FZizevaUnrealV1SyncMarkersResponse Answer;
	FZizevaUnrealV1MarkerResult ToA = MarkerResult(MarkerC);
	// Puts C on A's scene, so two markers are bound to one scene.
	ToA.SceneId = SceneOf(MarkerA);
	Answer.Markers.Add(ToA);
	// Sent in the same answer that binds C to this scene. The unbinding has to win: if it were
	// applied before the markers, C would be left bound. The upper-case id must still match.
	Answer.UnboundSceneIds.Add(SceneOf(MarkerA).ToUpper());
	Link.ApplySyncResponse(Answer);

	EXPECT_EQ(Link.FindByMarker(MarkerA), nullptr);
	EXPECT_EQ(Link.FindByMarker(MarkerC), nullptr);
	EXPECT_NE(Link.FindByMarker(MarkerB), nullptr);
}

TEST_F(ZizevaLinkTest, LinkStateTakesTheServersSequenceFacts)
{
	FZizevaUnrealV1GetLinkStateResponse State = LinkState(false);
	State.SequenceId = TEXT("seq-1");
	FZizevaProjectsV1ExternalLink External;
	External.SequenceGuid = TEXT("GUID-1");
	External.SequencePath = TEXT("/Game/Server.Server");
	State.SetExternalLink(External);
	// A scene of another sequence of the project is not ours; one without a sequence id is.
	State.Scenes[0].SequenceId = TEXT("seq-2");
	State.Scenes[1].SequenceId = TEXT("SEQ-1");
	// Names no sequence, so it is kept along with B, whose "SEQ-1" differs from "seq-1" only in
	// case.
	State.Scenes.Add(MakeScene(MarkerC, false));

	Link.ReconcileFromLinkState(State);

	EXPECT_EQ(Link.GetSequenceGuid(), TEXT("GUID-1"));
	EXPECT_EQ(Link.GetSequencePath(), TEXT("/Game/Server.Server"));
	// Becomes true because the external link names this link's own GUID, in another case.
	EXPECT_TRUE(Link.IsServerPathKnown());
	EXPECT_EQ(Link.GetSequenceId(), TEXT("seq-1"));
	EXPECT_EQ(Link.FindByMarker(MarkerA), nullptr);
	EXPECT_NE(Link.FindByMarker(MarkerB), nullptr);
	EXPECT_NE(Link.FindByMarker(MarkerC), nullptr);

	// An external link for another GUID changes nothing; an empty sequence id keeps ours.
	External.SequenceGuid = TEXT("guid-2");
	External.SequencePath = TEXT("/Game/Elsewhere.Elsewhere");
	State.SetExternalLink(External);
	State.SequenceId.Empty();
	// The state now names no sequence, but the link still knows "seq-1" and goes on leaving out A,
	// which belongs to "seq-2".
	Link.ReconcileFromLinkState(State);
	EXPECT_EQ(Link.GetSequencePath(), TEXT("/Game/Server.Server"));
	EXPECT_EQ(Link.GetSequenceId(), TEXT("seq-1"));

	// Linking again keeps bindings, version and resolution, but forgets the server's facts.
	Link.SetLink(TEXT("proj-2"), TEXT("/Game/Test.Test"), TEXT("guid-1"), EZizevaSyncTarget::Scenes);
	EXPECT_TRUE(Link.GetSequenceId().IsEmpty());
	EXPECT_FALSE(Link.IsServerPathKnown());
	// B and C, as they stood before the link was set again.
	EXPECT_EQ(Link.GetBindings().Num(), 2);
	EXPECT_TRUE(Link.GetTickResolution().IsValid());

	// Goes further than linking again: bindings, version and resolution are dropped as well.
	Link.Clear();
	EXPECT_FALSE(Link.IsLinked());
	EXPECT_EQ(Link.GetBindings().Num(), 0);
	EXPECT_EQ(Link.GetVersion(), 0);
	EXPECT_FALSE(Link.GetTickResolution().IsValid());
	EXPECT_EQ(Link.GetSyncTarget(), EZizevaSyncTarget::Scenes);
}

TEST_F(ZizevaLinkTest, OwnsSceneUnlessBothNameDifferentSequences)
{
	// The link knows no sequence id yet, so there is nothing to tell the scene apart by and it is
	// accepted.
	EXPECT_TRUE(Link.OwnsScene(TEXT("seq-9")));
	Link.SetSequenceId(TEXT("seq-1"));
	EXPECT_TRUE(Link.OwnsScene(FString()));
	EXPECT_TRUE(Link.OwnsScene(TEXT("SEQ-1")));
	// The one refusal: both sides name a sequence, and the names differ by more than case.
	EXPECT_FALSE(Link.OwnsScene(TEXT("seq-9")));
}

TEST(ZizevaLinkJson, SceneSequenceIdAndRefinedPatchKeys)
{
	auto Parse = [](const TCHAR* Text)
	{
		TSharedPtr<FJsonObject> Object;
		// EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
		// function that has to return one.
		EXPECT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object));
		return Object;
	};

	EXPECT_EQ(FZizevaLink::SceneSequenceIdOf(nullptr), FString());
	// With both spellings present, "sequenceId" is taken before "sequence_id".
	EXPECT_EQ(FZizevaLink::SceneSequenceIdOf(Parse(TEXT(R"({"sequenceId": "a", "sequence_id": "b"})"))), TEXT("a"));
	// A number is not accepted as an id, so the other spelling is read instead.
	EXPECT_EQ(FZizevaLink::SceneSequenceIdOf(Parse(TEXT(R"({"sequenceId": 4, "sequence_id": "b"})"))), TEXT("b"));
	EXPECT_EQ(FZizevaLink::SceneSequenceIdOf(Parse(TEXT(R"({"name": "x"})"))), FString());

	EXPECT_FALSE(FZizevaLink::PatchMayChangeRefined(nullptr));
	// Each key is added to a patch that would not count without it. The last one repeats
	// "resourceId" in upper case to show that case does not matter.
	for (const TCHAR* Key : { TEXT("keyframes"), TEXT("resourceId"), TEXT("lastImageResourceId"), TEXT("layers"), TEXT("recaptureOffer"), TEXT("RESOURCEID") })
	{
		TSharedPtr<FJsonObject> Patch = Parse(TEXT(R"({"name": "Shot 1"})"));
		Patch->SetStringField(Key, TEXT("x"));
		EXPECT_TRUE(FZizevaLink::PatchMayChangeRefined(Patch)) << TCHAR_TO_UTF8(Key);
	}
	// A null value counts too: what matters is that the key is there, since clearing a field is
	// also a change.
	EXPECT_TRUE(FZizevaLink::PatchMayChangeRefined(Parse(TEXT(R"({"recaptureOffer": null})"))));
	EXPECT_FALSE(FZizevaLink::PatchMayChangeRefined(Parse(TEXT(R"({"name": "Shot 1", "duration": 4, "refinePrompt": "a look"})"))));
}

TEST(ZizevaLinkEnum, SyncTargetDisplayNames)
{
	const UEnum* Enum = StaticEnum<EZizevaSyncTarget>();
	ASSERT_NE(Enum, nullptr);
	// Looked up by the enumerator's value, the tooltip below by its position, so changing the
	// values or the order of the enumerators can break either line.
	EXPECT_EQ(Enum->GetDisplayNameTextByValue(1).ToString(), TEXT("Storyboard only"));
	EXPECT_EQ(Enum->GetToolTipTextByIndex(0).ToString(), TEXT("A video project with one scene per marker."));
}
