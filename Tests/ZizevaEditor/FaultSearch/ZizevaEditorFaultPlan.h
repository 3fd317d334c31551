// What the editor's fault search does for one seed, drawn from the seed alone: the faults the dev service, its upload
// store, the front before it and its realtime line are set to, the service's clock set apart from the editor's, and
// what the user does in the editor meanwhile (sends, the peek, clip renders, capture commands, a second editor on the
// lease, links and unlinks, sign-outs and sign-ins, switches, a cancel, the shut-down). The same seed draws the same
// plan on every machine; only the machine's timing differs between replays.
#pragma once

#include "CoreMinimal.h"

namespace ZizevaEditorFaultSearch
{
	/** The bounds the search assumes of the editor and the service, in seconds. */
	struct FAssumedBounds
	{
		/** The client's deadline of a call; holds and late answers are drawn on both sides of it. */
		static constexpr double CallDeadline = 30.0;
		/** The longest a call is held or its answer kept back: well past the deadline, within the time in which a call
		 *  without the service's word may still be carried out (after that the editor may take it as never landing). */
		static constexpr double LongestHold = 55.0;
		/** The longest spell of a scripted answer or a front's pages. */
		static constexpr double LongestSpell = 35.0;
		/** How long after its last send a call without the service's word may still be carried out. */
		static constexpr double MayLandWithin = 60.0;
		/** The last moment at which the user does something, from the start. */
		static constexpr double ActionsWithin = 45.0;
		/** How long the editor runs on after the last thing the user did, past every bound above, before it closes
		 *  (unless the plan closes it earlier). */
		static constexpr double RunOnFor = 100.0;
	};

	/** A small generator (mulberry32 seeded through splitmix32), the same the host's search uses. */
	class FSearchRandom
	{
	public:
		explicit FSearchRandom(uint32 Seed);
		double Next();
		bool Chance(double P) { return Next() < P; }
		int32 Int(int32 Low, int32 High) { return Low + int32(Next() * double(High - Low + 1)); }
		/** Seconds between Low and High, to the millisecond. */
		double Seconds(double Low, double High) { return double(FMath::RoundToInt64((Low + Next() * (High - Low)) * 1000.0)) / 1000.0; }
		template <typename T>
		const T& Pick(const TArray<T>& Items) { return Items[FMath::Min(int32(Next() * Items.Num()), Items.Num() - 1)]; }

	private:
		uint32 State;
	};

	/** One fault: a control route of the dev service and its JSON body, set at a moment of the run. */
	struct FFault
	{
		/** "/__dev/script", "/__dev/pace", "/__dev/front", "/upload-sink/script", "/__dev/realtime". */
		FString Route;
		FString Body;
		/** When it is set, in seconds from the start. */
		double At = 0.0;
		/** The method it scripts, short ("CreateUpload"); empty for the store and the realtime line. */
		FString Method;
		FString Text;
	};

	enum class EActionKind : uint8
	{
		/** Pictures sent to a target. */
		Send,
		PeekOn,
		PeekOff,
		/** The level viewport's camera moved, so that its pictures change. */
		MoveCamera,
		/** A "viewport.capture" command of the service. */
		CaptureCommand,
		ClipRender,
		/** The clip render under way is cancelled. */
		Cancel,
		/** Another editor session of the same user takes the lease over. */
		SecondEditorTakesOver,
		/** Another user's editor asks for the lease. */
		SecondEditorAsks,
		/** This editor takes the lease back from the user's other session. */
		TakeBack,
		/** The focused sequence is unlinked. */
		Unlink,
		/** The focused sequence, when it is not linked, is linked to a new project. */
		Link,
		SignOut,
		SignIn,
		/** The project picked for sending changes (it is the send project while nothing is linked). */
		SwitchSendProject,
		/** Sequencer switches to the other sequence. */
		SwitchSequence,
		/** The editor closes. */
		Shutdown,
		/** The user changes a scene or a board on the web (the same user, or another user of the project). */
		WebWrite,
		/** The focused sequence, when it is not linked, is linked to a project the link dialog creates. */
		CreateLinkedProject,
		/** The Send menu creates a project to send to. */
		CreateSendProject,
	};

	enum class ETargetKind : uint8
	{
		Scene,
		Whiteboard,
		Storyboard,
		Gallery,
	};

	struct FAction
	{
		EActionKind Kind = EActionKind::Send;
		/** Seconds from the start; with AtCall, the seconds after that call reached the service. */
		double At = 0.0;
		/** When set, the action waits for the AtCallIndex'th call (from 0) of this method (short) after the start. */
		FString AtCall;
		int32 AtCallIndex = 0;

		// A send: its number (from 1), how many pictures, where, and whether the pictures are those of an earlier send
		// (its number; 0: pictures of its own).
		int32 Number = 0;
		int32 Pictures = 1;
		ETargetKind Target = ETargetKind::Scene;
		/** The scene by its place among the project's scenes, or a panel of the storyboard (-1: none). */
		int32 TargetIndex = 0;
		int32 SameAs = 0;

		/** A capture command's timeout_seconds (0: the default). */
		int32 TimeoutSeconds = 0;
		/** A sign-in as another user than the first; a web change made by another user of the project. */
		bool bOtherUser = false;

		FString Text;
	};

	/** The draws a seed's plan is drawn by: 1, the first; 2 adds a web writer, projects the editor creates, and the
	 *  service's unauthenticated answers and a front's 401 and 403 pages, each drawn apart from what 1 draws, which it
	 *  keeps. A seed that found a fault is replayed by the draws that found it. */
	constexpr int32 LatestDraws = 2;

	struct FPlan
	{
		uint32 Seed = 0;
		int32 Draws = LatestDraws;
		TArray<FString> Themes;
		TArray<FFault> Faults;
		/** In the order of their times (those that wait for a call keep their place). */
		TArray<FAction> Actions;
		/** How far the service's clock is set apart from the editor's (negative: behind). */
		double ClockOffsetSeconds = 0.0;
		/** Whether the peek is running from the start. */
		bool bPeek = false;

		/** When the editor closes unless an action closes it first. */
		double EndAt() const;
		/** What the seed drew, in one line. With what a run did (the actions and faults it came to, by index, and when the
		 *  editor began to close), those it never came to are said apart, as not done. */
		FString Describe(const TSet<int32>* ActionsDone = nullptr, const TSet<int32>* FaultsSet = nullptr, double ClosedAt = -1.0) const;
	};

	/** The plan of a seed, by those draws. */
	FPlan DrawPlan(uint32 Seed, int32 Draws = LatestDraws);

	/** The dev service's full method name of a short one ("CreateUpload"). */
	FString FullMethod(const FString& Short);
}
