#include "FaultSearch/ZizevaEditorFaultPlan.h"

namespace ZizevaEditorFaultSearch
{
	FSearchRandom::FSearchRandom(uint32 Seed)
	{
		// splitmix32, so that neighbouring seeds draw apart.
		uint32 Value = Seed + 0x9e3779b9u;
		Value = (Value ^ (Value >> 16)) * 0x85ebca6bu;
		Value = (Value ^ (Value >> 13)) * 0xc2b2ae35u;
		State = Value ^ (Value >> 16);
	}

	double FSearchRandom::Next()
	{
		// mulberry32
		State += 0x6d2b79f5u;
		uint32 T = State;
		T = (T ^ (T >> 15)) * (T | 1u);
		T ^= T + (T ^ (T >> 7)) * (T | 61u);
		return double(T ^ (T >> 14)) / 4294967296.0;
	}

	namespace
	{
		struct FMethodName
		{
			const TCHAR* Short;
			const TCHAR* Service;
		};

		const FMethodName Methods[] = {
			{TEXT("CreateUpload"), TEXT("zizeva.resources.v1.ResourcesService")},
			{TEXT("CreateUploads"), TEXT("zizeva.resources.v1.ResourcesService")},
			{TEXT("FinalizeUpload"), TEXT("zizeva.resources.v1.ResourcesService")},
			{TEXT("FinalizeUploads"), TEXT("zizeva.resources.v1.ResourcesService")},
			{TEXT("GetResource"), TEXT("zizeva.resources.v1.ResourcesService")},
			{TEXT("DeleteResource"), TEXT("zizeva.resources.v1.ResourcesService")},
			{TEXT("UpdateScene"), TEXT("zizeva.projects.v1.ScenesService")},
			{TEXT("PlaceHostImages"), TEXT("zizeva.documents.v1.DocumentsService")},
			{TEXT("ListDocuments"), TEXT("zizeva.documents.v1.DocumentsService")},
			{TEXT("UpdatePresence"), TEXT("zizeva.projects.v1.PresenceService")},
			{TEXT("ClearPresence"), TEXT("zizeva.projects.v1.PresenceService")},
			{TEXT("UpdateHostSession"), TEXT("zizeva.hosts.v1.HostCommandService")},
			{TEXT("ClearHostSession"), TEXT("zizeva.hosts.v1.HostCommandService")},
			{TEXT("ReportCommandResult"), TEXT("zizeva.hosts.v1.HostCommandService")},
			{TEXT("ClaimSequence"), TEXT("zizeva.unreal.v1.SequencerSyncService")},
			{TEXT("ReleaseSequence"), TEXT("zizeva.unreal.v1.SequencerSyncService")},
			{TEXT("RequestSequence"), TEXT("zizeva.unreal.v1.SequencerSyncService")},
			{TEXT("LinkProject"), TEXT("zizeva.unreal.v1.SequencerSyncService")},
			{TEXT("UnlinkProject"), TEXT("zizeva.unreal.v1.SequencerSyncService")},
			{TEXT("GetLinkState"), TEXT("zizeva.unreal.v1.SequencerSyncService")},
			{TEXT("SyncMarkers"), TEXT("zizeva.unreal.v1.SequencerSyncService")},
			{TEXT("RealtimeToken"), TEXT("zizeva.auth.v1.AuthService")},
			{TEXT("GetMe"), TEXT("zizeva.users.v1.UsersService")},
			{TEXT("GetProject"), TEXT("zizeva.projects.v1.ProjectsService")},
			{TEXT("ListProjects"), TEXT("zizeva.projects.v1.ProjectsService")},
			{TEXT("CreateProject"), TEXT("zizeva.projects.v1.ProjectsService")},
		};

		const TArray<FString> UploadCalls = {TEXT("CreateUpload"), TEXT("FinalizeUpload"), TEXT("DeleteResource"), TEXT("GetResource")};
		const TArray<FString> PlacementCalls = {TEXT("UpdateScene"), TEXT("PlaceHostImages")};
		const TArray<FString> AnnounceCalls = {TEXT("UpdatePresence"), TEXT("UpdateHostSession"), TEXT("ClaimSequence")};
		const TArray<FString> ClearCalls = {TEXT("ClearPresence"), TEXT("ClearHostSession"), TEXT("ReleaseSequence")};
		const TArray<FString> LinkCalls = {TEXT("LinkProject"), TEXT("UnlinkProject"), TEXT("GetLinkState")};
		const TArray<FString> EveryCall = {TEXT("CreateUpload"), TEXT("FinalizeUpload"), TEXT("DeleteResource"), TEXT("GetResource"), TEXT("UpdateScene"),
			TEXT("PlaceHostImages"), TEXT("UpdatePresence"), TEXT("ClearPresence"), TEXT("UpdateHostSession"), TEXT("ClearHostSession"), TEXT("ReportCommandResult"),
			TEXT("ClaimSequence"), TEXT("ReleaseSequence"), TEXT("LinkProject"), TEXT("UnlinkProject"), TEXT("GetLinkState"), TEXT("SyncMarkers"), TEXT("RealtimeToken"),
			TEXT("CreateUploads"), TEXT("FinalizeUploads")};

		/** The kinds of target, as a plan's words name them. */
		const TCHAR* const TargetNames[] = {TEXT("scene"), TEXT("whiteboard"), TEXT("storyboard"), TEXT("gallery")};

		FString Secs(double Seconds)
		{
			return FString::Printf(TEXT("%.1f s"), Seconds);
		}

		int32 Ms(double Seconds)
		{
			return int32(FMath::RoundToInt64(Seconds * 1000.0));
		}

		/** How a script takes its calls: a few in a row after some, or a spell from the first it takes. */
		struct FTake
		{
			int32 Skip = 0;
			int32 Times = 1;
			double ForSeconds = 0.0;

			FString Json() const
			{
				return ForSeconds > 0.0 ? FString::Printf(TEXT("\"skip\": %d, \"forMs\": %d"), Skip, Ms(ForSeconds)) : FString::Printf(TEXT("\"skip\": %d, \"times\": %d"), Skip, Times);
			}
			FString Text() const
			{
				const FString What = ForSeconds > 0.0 ? TEXT("for ") + Secs(ForSeconds) : Times == 1 ? FString(TEXT("once")) : FString::Printf(TEXT("%d times"), Times);
				return Skip > 0 ? FString::Printf(TEXT("%s after %d call(s)"), *What, Skip) : What;
			}
		};

		FTake DrawTake(FSearchRandom& Random, int32 MaxSkip, double LongestSpell)
		{
			FTake Take;
			Take.Skip = Random.Int(0, MaxSkip);
			const double Kind = Random.Next();
			if (Kind < 0.45)
			{
				Take.Times = 1;
			}
			else if (Kind < 0.65)
			{
				Take.Times = Random.Int(2, 5);
			}
			else
			{
				Take.ForSeconds = Random.Chance(0.3) ? Random.Seconds(0.5, 3.0) : Random.Seconds(1.0, LongestSpell);
			}
			return Take;
		}

		/** Holds and late answers: short, on either side of the deadline, or well past it. */
		double DrawHold(FSearchRandom& Random)
		{
			const double Kind = Random.Next();
			if (Kind < 0.45)
			{
				return Random.Seconds(0.2, 6.0);
			}
			if (Kind < 0.7)
			{
				return Random.Seconds(6.0, FAssumedBounds::CallDeadline - 0.5);
			}
			return Random.Seconds(FAssumedBounds::CallDeadline + 0.5, FAssumedBounds::LongestHold);
		}

		const TCHAR* DrawBusyCode(FSearchRandom& Random)
		{
			return Random.Chance(0.55) ? TEXT("resource_exhausted") : TEXT("unavailable");
		}

		class FPlanner
		{
		public:
			FPlanner(FPlan& InPlan, FSearchRandom& InRandom)
				: Plan(InPlan)
				, Random(InRandom)
			{
			}

			/** A script of the method's calls, set at the start or At seconds in (then it counts the calls from there). */
			void Script(const FString& Method, const FString& Fields, const FString& Text, bool bQueue = true, double At = 0.0)
			{
				const bool bAfterOthers = bQueue && Scripted.Contains(Method);
				Scripted.Add(Method);
				Plan.Faults.Add({TEXT("/__dev/script"), FString::Printf(TEXT("{\"method\": \"%s\", %s, \"queue\": %s}"), *FullMethod(Method), *Fields, bAfterOthers ? TEXT("true") : TEXT("false")),
					At, Method, Method + TEXT(" ") + Text + (At > 0.0 ? TEXT(" from ") + Secs(At) : FString())});
			}

			void Busy(const FString& Method, const FTake& Take, double At = 0.0)
			{
				const TCHAR* Code = DrawBusyCode(Random);
				Script(Method, FString::Printf(TEXT("%s, \"fail\": {\"code\": \"%s\", \"message\": \"%s (fault search)\"}"), *Take.Json(), Code, Code),
					FString::Printf(TEXT("%s %s"), Code, *Take.Text()), true, At);
			}

			/** The service's own error that leaves open what it did (carried out, then answered with it) or says it did not. */
			void Broken(const FString& Method, const FTake& Take, double At = 0.0)
			{
				const bool bAfter = Random.Chance(0.6);
				const TCHAR* Code = Random.Chance(0.5) ? TEXT("internal") : TEXT("unknown");
				Script(Method, FString::Printf(TEXT("%s, \"failAfter\": %s, \"fail\": {\"code\": \"%s\", \"message\": \"%s (fault search)\"}"), *Take.Json(), bAfter ? TEXT("true") : TEXT("false"), Code, Code),
					FString::Printf(TEXT("%s%s %s"), Code, bAfter ? TEXT(" after carrying it out") : TEXT(""), *Take.Text()), true, At);
			}

			void Hold(const FString& Method, double Seconds, const FTake& Take, bool bLateAnswer, double At = 0.0)
			{
				Script(Method, FString::Printf(TEXT("%s, \"%s\": %d"), *Take.Json(), bLateAnswer ? TEXT("answerDelayMs") : TEXT("holdMs"), Ms(Seconds)),
					FString::Printf(TEXT("%s %s %s"), bLateAnswer ? TEXT("answered") : TEXT("held"), *Secs(Seconds), bLateAnswer ? *(TEXT("late ") + Take.Text()) : *Take.Text()), true, At);
			}

			void Pace(const FString& Method, double HoldSeconds)
			{
				Plan.Faults.Add({TEXT("/__dev/pace"), FString::Printf(TEXT("{\"method\": \"%s\", \"holdMs\": %d}"), *FullMethod(Method), Ms(HoldSeconds)), 0.0, Method,
					FString::Printf(TEXT("%s takes %s"), *Method, *Secs(HoldSeconds))});
			}

			/** A front's page for a method's calls: passed on and carried out, not passed on, or given up on meanwhile. */
			void Front(const FString& Method)
			{
				const int32 Status = Random.Pick(TArray<int32>{502, 503, 504, 429});
				Front(Method, Status);
			}

			void Front(const FString& Method, int32 Status)
			{
				const FTake Take = DrawTake(Random, 2, FAssumedBounds::LongestSpell);
				const double How = Random.Next();
				// A sign-in page is a page: a cut would say nothing of the sign-in.
				const bool bCut = Random.Chance(0.15) && Status != 401 && Status != 403;
				FString Fields = FString::Printf(TEXT("\"method\": \"%s\", \"status\": %d, %s, \"cut\": %s, \"queue\": %s"), *FullMethod(Method), Status, *Take.Json(), bCut ? TEXT("true") : TEXT("false"),
					Fronted.Contains(Method) ? TEXT("true") : TEXT("false"));
				Fronted.Add(Method);
				FString HowText;
				// A front's 429 is its own limit on what it lets through: it passes nothing on (and the service's own words
				// that it is too busy come from the service). The draws stay as they were, so that other faults do too.
				const bool bLimit = Status == 429;
				if (How < 0.45 && !bLimit)
				{
					Fields += TEXT(", \"passOn\": true");
					HowText = TEXT("passed on");
				}
				else if (How < 0.7 || bLimit)
				{
					HowText = TEXT("not passed on");
					if (How >= 0.7)
					{
						// What a give-up would have drawn, drawn all the same.
						Random.Seconds(1.0, 15.0);
						if (Random.Chance(0.6))
						{
							Random.Seconds(0.5, 20.0);
						}
					}
				}
				else
				{
					const double GiveUp = Random.Seconds(1.0, 15.0);
					Fields += FString::Printf(TEXT(", \"passOn\": true, \"giveUpAfterMs\": %d"), Ms(GiveUp));
					HowText = FString::Printf(TEXT("giving up after %s"), *Secs(GiveUp));
					// The service takes its time over what the front gave up on.
					if (Random.Chance(0.6))
					{
						Hold(Method, GiveUp + Random.Seconds(0.5, 20.0), FTake{0, Take.ForSeconds > 0.0 ? 1 : Take.Times, 0.0}, false);
					}
				}
				Plan.Faults.Add({TEXT("/__dev/front"), TEXT("{") + Fields + TEXT("}"), 0.0, Method,
					FString::Printf(TEXT("front's %s %s to %s %s, %s"), bCut ? TEXT("cut") : TEXT("page"), *FString::FromInt(Status), *Method, *Take.Text(), *HowText)});
			}

			/** The service's own unauthenticated answer to a method's calls (its sign-in not taken), for a few or a spell. */
			void Unauthenticated(const FString& Method, const FTake& Take)
			{
				Script(Method, FString::Printf(TEXT("%s, \"fail\": {\"code\": \"unauthenticated\", \"message\": \"unauthenticated (fault search)\"}"), *Take.Json()),
					TEXT("unauthenticated ") + Take.Text());
			}

			/** A change the user makes on the web to a target: a scene (by its place) or a board. */
			void WebWrite(double At, ETargetKind Target, int32 TargetIndex, bool bOther)
			{
				FAction& Action = Act(EActionKind::WebWrite, At, FString());
				Action.Target = Target;
				Action.TargetIndex = TargetIndex;
				Action.bOtherUser = bOther;
				Action.Number = ++WebWrites;
				Action.Text = FString::Printf(TEXT("web change #%d of %s%s by %s at %s"), Action.Number, TargetNames[int32(Target)],
					Target == ETargetKind::Scene ? *FString::Printf(TEXT(" %d"), TargetIndex + 1) : TEXT(""), bOther ? TEXT("another user") : TEXT("the same user"), *Secs(Action.At));
			}

			/** The link dialog's creation of a project for the focused sequence, unlinked just before. */
			void CreateLinkedProject(double At)
			{
				Act(EActionKind::Unlink, At, TEXT("unlink at ") + Secs(FMath::Min(At, FAssumedBounds::ActionsWithin)));
				const double Then = At + Random.Seconds(0.5, 6.0);
				FAction& Action = Act(EActionKind::CreateLinkedProject, Then, FString());
				Action.Number = ++Creations;
				Action.Text = FString::Printf(TEXT("creation #%d: link to a project the link dialog creates at %s"), Action.Number, *Secs(Action.At));
			}

			void CreateSendProject(double At)
			{
				FAction& Action = Act(EActionKind::CreateSendProject, At, FString());
				Action.Number = ++Creations;
				Action.Text = FString::Printf(TEXT("creation #%d: a send project the Send menu creates at %s"), Action.Number, *Secs(Action.At));
			}

			void Store()
			{
				const double How = Random.Next();
				FString Fields;
				FString Text;
				if (How < 0.55)
				{
					const int32 Status = Random.Pick(TArray<int32>{503, 429, 502, 500});
					Fields = FString::Printf(TEXT("\"status\": %d"), Status);
					Text = FString::Printf(TEXT("answered %d"), Status);
				}
				else if (How < 0.8)
				{
					const double Seconds = Random.Seconds(1.0, 20.0);
					Fields = FString::Printf(TEXT("\"status\": 200, \"delayMs\": %d"), Ms(Seconds));
					Text = TEXT("held ") + Secs(Seconds);
				}
				else
				{
					Fields = TEXT("\"status\": 200, \"drop\": true");
					Text = TEXT("dropped");
				}
				const bool bSpell = Random.Chance(0.4);
				const double ForSeconds = Random.Seconds(1.0, 25.0);
				const int32 Times = Random.Int(1, 6);
				Fields += bSpell ? FString::Printf(TEXT(", \"forMs\": %d"), Ms(ForSeconds)) : FString::Printf(TEXT(", \"times\": %d"), Times);
				Plan.Faults.Add({TEXT("/upload-sink/script"), TEXT("{") + Fields + TEXT("}"), 0.0, FString(),
					FString::Printf(TEXT("upload PUTs %s %s"), *Text, bSpell ? *(TEXT("for ") + Secs(ForSeconds)) : *FString::Printf(TEXT("%d time(s)"), Times))});
			}

			void RealtimeDrop(double At)
			{
				const double Seconds = Random.Chance(0.4) ? 0.0 : Random.Seconds(0.5, 10.0);
				Plan.Faults.Add({TEXT("/__dev/realtime"), FString::Printf(TEXT("{\"dropForMs\": %d}"), Ms(Seconds)), At, FString(),
					FString::Printf(TEXT("realtime connections dropped at %s%s"), *Secs(At), Seconds > 0.0 ? *FString::Printf(TEXT(", refused for %s"), *Secs(Seconds)) : TEXT(""))});
			}

			/** An action at a moment of the first ActionsWithin seconds, or At seconds after a call (AtCall, set by the caller). */
			FAction& Act(EActionKind Kind, double At, const FString& Text, bool bAfterCall = false)
			{
				FAction& Action = Plan.Actions.AddDefaulted_GetRef();
				Action.Kind = Kind;
				Action.At = bAfterCall ? At : FMath::Clamp(At, 0.0, FAssumedBounds::ActionsWithin);
				Action.Text = Text;
				return Action;
			}

			FAction& Send(double At, ETargetKind Target, int32 TargetIndex, int32 Pictures)
			{
				FAction& Action = Act(EActionKind::Send, At, FString());
				Action.Target = Target;
				Action.TargetIndex = TargetIndex;
				Action.Pictures = Pictures;
				Action.Number = ++Sends;
				Action.Text = FString::Printf(TEXT("send #%d of %d picture(s) to %s%s at %s"), Action.Number, Pictures, TargetNames[int32(Target)],
					Target == ETargetKind::Scene ? *FString::Printf(TEXT(" %d"), TargetIndex + 1) : Target == ETargetKind::Storyboard && TargetIndex >= 0 ? TEXT("'s panel") : TEXT(""),
					*Secs(Action.At));
				return Action;
			}

			ETargetKind DrawTarget(int32& OutIndex)
			{
				const double Kind = Random.Next();
				OutIndex = 0;
				if (Kind < 0.4)
				{
					OutIndex = Random.Int(0, 1);
					return ETargetKind::Scene;
				}
				if (Kind < 0.65)
				{
					return ETargetKind::Whiteboard;
				}
				if (Kind < 0.82)
				{
					OutIndex = Random.Chance(0.5) ? 0 : -1;
					return ETargetKind::Storyboard;
				}
				return ETargetKind::Gallery;
			}

			int32 DrawPictures()
			{
				return Random.Chance(0.6) ? 1 : Random.Int(2, 3);
			}

			/** Two sends to the same target close together, the second during whatever the first waits on. */
			void SendsToOneTarget(double At)
			{
				int32 Index = 0;
				const ETargetKind Target = DrawTarget(Index);
				Send(At, Target, Index, DrawPictures());
				Send(At + Random.Seconds(0.1, 2.5), Target, Index, DrawPictures());
			}

			/** A sign-out at a moment, or that long after the call of the method (AtCall), and often a sign-in after it. */
			void SignOutAndIn(double At, const FString& AtCall = FString(), int32 AtCallIndex = 0, double SignInChance = 0.75, double OtherUserChance = 0.55)
			{
				const bool bAfterCall = !AtCall.IsEmpty();
				const FString Where = bAfterCall ? FString::Printf(TEXT(" after %s #%d"), *AtCall, AtCallIndex + 1) : FString();
				FAction& SignOut = Act(EActionKind::SignOut, At, FString::Printf(TEXT("sign-out %s%s"), bAfterCall ? TEXT("") : TEXT("at "), *(Secs(At) + Where)), bAfterCall);
				SignOut.AtCall = AtCall;
				SignOut.AtCallIndex = AtCallIndex;
				if (Random.Chance(SignInChance))
				{
					const double Again = At + Random.Seconds(0.3, bAfterCall ? 8.0 : 10.0);
					FAction& SignIn = Act(EActionKind::SignIn, Again, FString(), bAfterCall);
					SignIn.AtCall = AtCall;
					SignIn.AtCallIndex = AtCallIndex;
					SignIn.bOtherUser = Random.Chance(OtherUserChance);
					SignIn.Text = FString::Printf(TEXT("sign-in as %s %s%s"), SignIn.bOtherUser ? TEXT("another user") : TEXT("the same user"), AtCall.IsEmpty() ? TEXT("at ") : TEXT(""),
						*(Secs(SignIn.At) + Where));
				}
			}

			void Relink(double At)
			{
				Act(EActionKind::Unlink, At, TEXT("unlink at ") + Secs(At));
				if (Random.Chance(0.75))
				{
					const double Again = At + Random.Seconds(0.5, 8.0);
					Act(EActionKind::Link, Again, TEXT("link to a new project at ") + Secs(FMath::Min(Again, FAssumedBounds::ActionsWithin)));
				}
			}

			void CaptureCommand(double At, int32 TimeoutSeconds)
			{
				FAction& Action = Act(EActionKind::CaptureCommand, At, FString());
				Action.TimeoutSeconds = TimeoutSeconds;
				Action.Text = FString::Printf(TEXT("viewport.capture with %s at %s"), TimeoutSeconds > 0 ? *FString::Printf(TEXT("timeout_seconds %d"), TimeoutSeconds) : TEXT("the default timeout"),
					*Secs(Action.At));
			}

			int32 DrawTimeout()
			{
				const double Kind = Random.Next();
				return Kind < 0.5 ? Random.Int(4, 12) : Kind < 0.8 ? 0 : Random.Int(20, 45);
			}

			void Shutdown(double At)
			{
				Act(EActionKind::Shutdown, At, TEXT("shut-down at ") + Secs(At));
			}

			void ShutdownAtCall(const FString& Method, int32 Index, double After)
			{
				FAction& Action = Act(EActionKind::Shutdown, After, FString::Printf(TEXT("shut-down %s after %s #%d"), *Secs(After), *Method, Index + 1), true);
				Action.AtCall = Method;
				Action.AtCallIndex = Index;
			}

			FPlan& Plan;
			FSearchRandom& Random;
			TSet<FString> Scripted;
			TSet<FString> Fronted;
			int32 Sends = 0;
			int32 WebWrites = 0;
			int32 Creations = 0;
		};

		/**
		 * The second draws: a web writer that changes scenes and boards while sends go (mostly the place a send went to,
		 * soon after it, as the same user or another); projects the link dialog and the Send menu create, with their calls
		 * slow, busy, broken or behind a front; the service's unauthenticated answers and a front's 401 and 403 pages on
		 * any call. KeepLink: the first draws keep the sequence linked and in front.
		 */
		void DrawWebProjectsAndSignIns(FPlanner& Planner, FSearchRandom& Random, bool bKeepLink)
		{
			FPlan& Plan = Planner.Plan;
			if (Random.Chance(0.4))
			{
				if (Random.Chance(0.35))
				{
					// A placement held past its deadline, and carried out: a second send to the same scene goes meanwhile, and
					// the user changes the scene on the web before the first send's placement could land no more.
					const double At = Random.Seconds(0.5, 25.0);
					const int32 Index = Random.Int(0, 1);
					Planner.Hold(TEXT("UpdateScene"), Random.Seconds(FAssumedBounds::CallDeadline + 0.5, FAssumedBounds::LongestHold), FTake{0, 1, 0.0}, Random.Chance(0.3), At - 0.01);
					Planner.Send(At, ETargetKind::Scene, Index, 1);
					Planner.Send(At + Random.Seconds(0.5, 8.0), ETargetKind::Scene, Index, 1);
					Planner.WebWrite(At + Random.Seconds(FAssumedBounds::CallDeadline + 2.0, FAssumedBounds::MayLandWithin - 2.0), ETargetKind::Scene, Index, Random.Chance(0.4));
				}
				TArray<FAction> Sent;
				for (const FAction& Action : Plan.Actions)
				{
					if (Action.Kind == EActionKind::Send && Action.Target != ETargetKind::Gallery)
					{
						Sent.Add(Action);
					}
				}
				for (int32 Count = Random.Int(1, 3); Count > 0; --Count)
				{
					const bool bOther = Random.Chance(0.4);
					if (!Sent.IsEmpty() && Random.Chance(0.75))
					{
						const FAction After = Random.Pick(Sent);
						Planner.WebWrite(After.At + Random.Seconds(0.3, 40.0), After.Target, After.TargetIndex, bOther);
						continue;
					}
					int32 Index = 0;
					ETargetKind Target = Planner.DrawTarget(Index);
					Target = Target == ETargetKind::Gallery ? ETargetKind::Whiteboard : Target;
					Planner.WebWrite(Random.Seconds(0.5, FAssumedBounds::ActionsWithin), Target, Index, bOther);
				}
			}
			if (Random.Chance(0.3))
			{
				if (!bKeepLink && Random.Chance(0.65))
				{
					Planner.CreateLinkedProject(Random.Seconds(1.0, 35.0));
				}
				if (Random.Chance(0.45))
				{
					Planner.CreateSendProject(Random.Seconds(1.0, 40.0));
				}
				if (Random.Chance(0.8))
				{
					const double Kind = Random.Next();
					if (Kind < 0.3)
					{
						// Answered past the deadline, or carried out only then: the editor looks for it among the user's projects.
						Planner.Hold(TEXT("CreateProject"), Random.Seconds(FAssumedBounds::CallDeadline + 0.5, FAssumedBounds::LongestHold), FTake{0, 1, 0.0}, Random.Chance(0.5));
					}
					else if (Kind < 0.45)
					{
						Planner.Hold(TEXT("CreateProject"), DrawHold(Random), FTake{0, 1, 0.0}, Random.Chance(0.4));
					}
					else if (Kind < 0.65)
					{
						Planner.Busy(TEXT("CreateProject"), DrawTake(Random, 1, 20.0));
					}
					else if (Kind < 0.8)
					{
						Planner.Broken(TEXT("CreateProject"), FTake{0, 1, 0.0});
					}
					else
					{
						Planner.Front(TEXT("CreateProject"));
					}
				}
				if (Random.Chance(0.35))
				{
					const double Kind = Random.Next();
					if (Kind < 0.4)
					{
						Planner.Busy(TEXT("ListProjects"), DrawTake(Random, 1, 20.0));
					}
					else if (Kind < 0.7)
					{
						Planner.Hold(TEXT("ListProjects"), DrawHold(Random), DrawTake(Random, 1, 5.0), Random.Chance(0.4));
					}
					else
					{
						Planner.Front(TEXT("ListProjects"));
					}
				}
			}
			if (Random.Chance(0.3))
			{
				TArray<FString> AnyCall = EveryCall;
				AnyCall.Append({TEXT("ListProjects"), TEXT("CreateProject"), TEXT("GetMe")});
				for (int32 Count = Random.Int(1, 2); Count > 0; --Count)
				{
					const FString Method = Random.Pick(AnyCall);
					if (Random.Chance(0.5))
					{
						Planner.Unauthenticated(Method, DrawTake(Random, 2, 10.0));
					}
					else
					{
						Planner.Front(Method, Random.Chance(0.5) ? 401 : 403);
					}
				}
			}
		}

		FString ThemeOf(FSearchRandom& Random)
		{
			const double Kind = Random.Next() * 100.0;
			return Kind < 18 ? TEXT("resend") : Kind < 42 ? TEXT("slow") : Kind < 66 ? TEXT("busy") : Kind < 82 ? TEXT("front") : Kind < 88 ? TEXT("clock") : Kind < 94 ? TEXT("realtime")
				: TEXT("store");
		}
	}

	FString FullMethod(const FString& Short)
	{
		for (const FMethodName& Method : Methods)
		{
			if (Short == Method.Short)
			{
				return FString::Printf(TEXT("%s/%s"), Method.Service, Method.Short);
			}
		}
		checkf(false, TEXT("no method %s"), *Short);
		return Short;
	}

	double FPlan::EndAt() const
	{
		double Last = 0.0;
		for (const FAction& Action : Actions)
		{
			Last = FMath::Max(Last, Action.At);
		}
		return Last + FAssumedBounds::RunOnFor;
	}

	FString FPlan::Describe(const TSet<int32>* ActionsDone, const TSet<int32>* FaultsSet, double ClosedAt) const
	{
		// What a run never came to is said apart: after the editor began to close, or (an action that waits for a call)
		// because the call never came.
		TArray<FString> What;
		TArray<FString> AfterTheClose;
		TArray<FString> CallNeverCame;
		for (int32 Index = 0; Index < Actions.Num(); ++Index)
		{
			const FAction& Action = Actions[Index];
			if (ActionsDone == nullptr || ActionsDone->Contains(Index))
			{
				What.Add(Action.Text);
			}
			else
			{
				(Action.AtCall.IsEmpty() ? AfterTheClose : CallNeverCame).Add(Action.Text);
			}
		}
		TArray<FString> Faulted;
		TArray<FString> FaultsAfterTheClose;
		for (int32 Index = 0; Index < Faults.Num(); ++Index)
		{
			(FaultsSet == nullptr || FaultsSet->Contains(Index) ? Faulted : FaultsAfterTheClose).Add(Faults[Index].Text);
		}
		if (ClockOffsetSeconds != 0.0)
		{
			Faulted.Add(FString::Printf(TEXT("the service's clock %.0f s %s"), FMath::Abs(ClockOffsetSeconds), ClockOffsetSeconds < 0.0 ? TEXT("behind") : TEXT("ahead")));
		}
		const FString Closed = ClosedAt >= 0.0 ? FString::Printf(TEXT(" (the editor began to close at %s)"), *Secs(ClosedAt)) : FString();
		FString Done = What.IsEmpty() ? FString(TEXT("nothing done")) : FString::Join(What, TEXT(", "));
		if (!AfterTheClose.IsEmpty())
		{
			Done += FString::Printf(TEXT("; not done%s: %s"), *Closed, *FString::Join(AfterTheClose, TEXT(", ")));
		}
		if (!CallNeverCame.IsEmpty())
		{
			Done += FString::Printf(TEXT("; not done (the call it waits for never came): %s"), *FString::Join(CallNeverCame, TEXT(", ")));
		}
		FString Faulting = Faulted.IsEmpty() ? FString(TEXT("none")) : FString::Join(Faulted, TEXT("; "));
		if (!FaultsAfterTheClose.IsEmpty())
		{
			Faulting += FString::Printf(TEXT("; not set%s: %s"), *Closed, *FString::Join(FaultsAfterTheClose, TEXT("; ")));
		}
		return FString::Printf(TEXT("%sthemes %s; %s%s; faults: %s"), Draws != LatestDraws ? *FString::Printf(TEXT("draws %d; "), Draws) : TEXT(""),
			*FString::Join(Themes, TEXT("+")), bPeek ? TEXT("peek on; ") : TEXT(""), *Done, *Faulting);
	}

	FPlan DrawPlan(uint32 Seed, int32 Draws)
	{
		FSearchRandom Random(Seed);
		FPlan Plan;
		Plan.Seed = Seed;
		Plan.Draws = FMath::Clamp(Draws, 1, LatestDraws);
		FPlanner Planner(Plan, Random);

		TSet<FString> Themes;
		Themes.Add(ThemeOf(Random));
		if (Random.Chance(0.4))
		{
			Themes.Add(ThemeOf(Random));
		}
		for (const FString& Theme : Themes)
		{
			Plan.Themes.Add(Theme);
		}

		// What the user does whatever the theme: a few sends, the peek, now and then a command, a render, the lease,
		// a link, a sign-out, a switch.
		Plan.bPeek = Random.Chance(0.5);
		const int32 Sends = Random.Int(1, 3);
		for (int32 Index = 0; Index < Sends; ++Index)
		{
			int32 TargetIndex = 0;
			const ETargetKind Target = Planner.DrawTarget(TargetIndex);
			const double At = Random.Seconds(0.5, 35.0);
			// Now and then the same pictures as the send before, to the same place.
			const FAction* Before = Index > 0 && Random.Chance(0.12) ? &Plan.Actions.Last() : nullptr;
			if (Before != nullptr)
			{
				const FAction Earlier = *Before;
				FAction& Again = Planner.Send(At, Earlier.Target, Earlier.TargetIndex, Earlier.Pictures);
				Again.SameAs = Earlier.Number;
				Again.Text += FString::Printf(TEXT(" (the pictures of #%d)"), Earlier.Number);
			}
			else
			{
				Planner.Send(At, Target, TargetIndex, Planner.DrawPictures());
			}
		}
		if (Random.Chance(0.4))
		{
			Planner.SendsToOneTarget(Random.Seconds(0.5, 30.0));
		}
		for (int32 Moves = Random.Int(0, 3); Moves > 0; --Moves)
		{
			const double At = Random.Seconds(0.5, 40.0);
			Planner.Act(EActionKind::MoveCamera, At, TEXT("camera moved at ") + Secs(At));
		}
		if (Random.Chance(0.15))
		{
			const double At = Random.Seconds(1.0, 40.0);
			Planner.Act(Plan.bPeek ? EActionKind::PeekOff : EActionKind::PeekOn, At, FString::Printf(TEXT("peek %s at %s"), Plan.bPeek ? TEXT("off") : TEXT("on"), *Secs(At)));
		}
		for (int32 Commands = Random.Chance(0.45) ? Random.Int(1, 2) : 0; Commands > 0; --Commands)
		{
			Planner.CaptureCommand(Random.Seconds(0.5, 35.0), Planner.DrawTimeout());
		}
		if (Random.Chance(0.25))
		{
			const double At = Random.Seconds(0.5, 30.0);
			Planner.Act(EActionKind::ClipRender, At, TEXT("clip render at ") + Secs(At));
			if (Random.Chance(0.4))
			{
				const double Cancel = At + Random.Seconds(0.2, 8.0);
				Planner.Act(EActionKind::Cancel, Cancel, TEXT("render cancelled at ") + Secs(Cancel));
			}
		}
		if (Random.Chance(0.25))
		{
			const double At = Random.Seconds(1.0, 35.0);
			if (Random.Chance(0.6))
			{
				Planner.Act(EActionKind::SecondEditorTakesOver, At, TEXT("the user's other editor takes the lease over at ") + Secs(At));
				if (Random.Chance(0.5))
				{
					const double Back = At + Random.Seconds(1.0, 12.0);
					Planner.Act(EActionKind::TakeBack, Back, TEXT("taken back at ") + Secs(Back));
				}
			}
			else
			{
				Planner.Act(EActionKind::SecondEditorAsks, At, TEXT("another user's editor asks for the lease at ") + Secs(At));
			}
		}
		if (Random.Chance(0.2))
		{
			Planner.Relink(Random.Seconds(1.0, 35.0));
		}
		if (Random.Chance(0.25))
		{
			Planner.SignOutAndIn(Random.Seconds(1.0, 40.0));
		}
		if (Random.Chance(0.1))
		{
			const double At = Random.Seconds(1.0, 40.0);
			Planner.Act(EActionKind::SwitchSendProject, At, TEXT("send project switched at ") + Secs(At));
		}
		if (Random.Chance(0.12))
		{
			const double At = Random.Seconds(1.0, 38.0);
			Planner.Act(EActionKind::SwitchSequence, At, TEXT("sequence switched at ") + Secs(At));
			if (Random.Chance(0.5))
			{
				const double Back = At + Random.Seconds(0.5, 6.0);
				Planner.Act(EActionKind::SwitchSequence, Back, TEXT("switched back at ") + Secs(FMath::Min(Back, FAssumedBounds::ActionsWithin)));
			}
		}

		// The themes: what the service does meanwhile, with what the user does that meets it most.
		bool bShutdownDrawn = false;
		bool bKeepLink = false;
		for (const FString& Theme : Plan.Themes)
		{
			if (Theme == TEXT("resend"))
			{
				// A placement answered busy, away or broken for a moment, from a send on, while a second send goes to the same
				// place during the first one's wait.
				const FString Method = Random.Pick(PlacementCalls);
				const FTake Take = Random.Chance(0.7) ? FTake{0, 1, 0.0} : FTake{Random.Int(0, 1), Random.Int(1, 2), 0.0};
				const double At = Random.Seconds(0.5, 30.0);
				if (Random.Chance(0.7))
				{
					Planner.Busy(Method, Take, At - 0.01);
				}
				else
				{
					Planner.Broken(Method, Take, At - 0.01);
				}
				int32 Index = Random.Int(0, 1);
				const ETargetKind Target = Method == TEXT("UpdateScene") ? ETargetKind::Scene : Random.Chance(0.6) ? ETargetKind::Whiteboard : ETargetKind::Storyboard;
				if (Target == ETargetKind::Storyboard)
				{
					Index = Random.Chance(0.5) ? 0 : -1;
				}
				Planner.Send(At, Target, Index, Planner.DrawPictures());
				Planner.Send(At + Random.Seconds(0.05, 1.2), Target, Index, Planner.DrawPictures());
			}
			else if (Theme == TEXT("slow"))
			{
				// Calls carried out late or answered late, past the deadline too: an announce and a sign-out after its
				// deadline, a link, a finalisation that a shut-down meets, slow deletions.
				if (Random.Chance(0.65))
				{
					const FString Method = Random.Pick(AnnounceCalls);
					const double Hold = Random.Chance(0.7) ? Random.Seconds(FAssumedBounds::CallDeadline + 0.5, FAssumedBounds::LongestHold) : DrawHold(Random);
					const int32 Skip = Random.Int(0, 2);
					Planner.Hold(Method, Hold, FTake{Skip, 1, 0.0}, Random.Chance(0.25));
					if (Random.Chance(0.75))
					{
						// Mostly once the held call has run out of time, before the service carries it out, and then a sign-in,
						// as often as not as another user; the editor then runs on past the bounds.
						if (Hold > FAssumedBounds::CallDeadline + 0.5 && Random.Chance(0.85))
						{
							// The announces go on only while the sequence stays linked and in front.
							Plan.Actions.RemoveAll([](const FAction& Action)
								{
									return Action.Kind == EActionKind::Unlink || Action.Kind == EActionKind::Link || Action.Kind == EActionKind::SwitchSequence
										|| Action.Kind == EActionKind::SignOut || Action.Kind == EActionKind::SignIn;
								});
							Planner.SignOutAndIn(Random.Seconds(FAssumedBounds::CallDeadline + 0.1, FMath::Max(FAssumedBounds::CallDeadline + 0.2, FMath::Min(Hold - 1.5, 40.0))), Method, Skip,
								0.85, 0.65);
							bShutdownDrawn = true;
							bKeepLink = true;
						}
						else
						{
							Planner.SignOutAndIn(Random.Seconds(FAssumedBounds::CallDeadline - 6.0, FAssumedBounds::CallDeadline + 8.0));
						}
					}
				}
				if (Random.Chance(0.4))
				{
					const double Hold = Random.Chance(0.6) ? Random.Seconds(FAssumedBounds::CallDeadline + 0.5, FAssumedBounds::LongestHold) : DrawHold(Random);
					Planner.Hold(TEXT("LinkProject"), Hold, FTake{0, 1, 0.0}, Random.Chance(0.3));
					if (!bKeepLink)
					{
						Planner.Relink(Random.Seconds(0.5, 8.0));
					}
				}
				if (Random.Chance(0.55))
				{
					const FString Method = Random.Chance(0.8) ? TEXT("FinalizeUpload") : TEXT("CreateUpload");
					const int32 Skip = Random.Int(0, 2);
					if (!bShutdownDrawn && Random.Chance(0.5))
					{
						// A short hold or late answer that the shut-down meets: mostly one that ends within the exit's wait for its
						// calls, or one the service has carried out and not yet answered when the exit begins.
						bShutdownDrawn = true;
						const double Hold = Random.Seconds(0.5, 4.0);
						const bool bLate = Random.Chance(0.5);
						Planner.Hold(Method, Hold, FTake{Skip, 1, 0.0}, bLate);
						Planner.ShutdownAtCall(Method, Skip, bLate || Random.Chance(0.2) ? Random.Seconds(0.05, Hold - 0.05) : Random.Seconds(FMath::Max(0.05, Hold - 1.8), Hold - 0.1));
					}
					else
					{
						Planner.Hold(Method, DrawHold(Random), FTake{Skip, Random.Int(1, 3), 0.0}, Random.Chance(0.3));
					}
				}
				if (Random.Chance(0.4))
				{
					Planner.Pace(TEXT("DeleteResource"), Random.Seconds(0.3, 6.0));
				}
				if (Random.Chance(0.3))
				{
					Planner.Hold(Random.Pick(ClearCalls), DrawHold(Random), FTake{0, 1, 0.0}, Random.Chance(0.4));
				}
			}
			else if (Theme == TEXT("busy"))
			{
				// The service too busy or away for a spell: an upload, a placement or an announce, with a command or a
				// switch of the project during it.
				if (Random.Chance(0.55))
				{
					const double At = Random.Seconds(0.5, 25.0);
					Planner.Busy(TEXT("CreateUpload"), FTake{0, 1, Random.Seconds(1.0, FAssumedBounds::LongestSpell)});
					if (Random.Chance(0.6))
					{
						Planner.CaptureCommand(At, Planner.DrawTimeout());
					}
					if (Random.Chance(0.35) && !bKeepLink)
					{
						Planner.Send(At, ETargetKind::Whiteboard, 0, Random.Int(1, 3));
						const double Switch = At + Random.Seconds(0.3, 6.0);
						if (Random.Chance(0.5))
						{
							Planner.Relink(Switch);
						}
						else
						{
							Planner.Act(EActionKind::SwitchSendProject, Switch, TEXT("send project switched at ") + Secs(Switch));
							Planner.Act(EActionKind::Unlink, Switch - 0.2, TEXT("unlink at ") + Secs(FMath::Max(0.0, Switch - 0.2)));
						}
					}
				}
				if (Random.Chance(0.4))
				{
					const FString Method = Random.Pick(PlacementCalls);
					const double Spell = Random.Seconds(3.0, FAssumedBounds::LongestSpell);
					Planner.Busy(Method, FTake{0, 1, Spell});
					const double At = Random.Seconds(0.5, 25.0);
					Planner.Send(At, Method == TEXT("UpdateScene") ? ETargetKind::Scene : ETargetKind::Whiteboard, Random.Int(0, 1), 1);
				}
				for (int32 More = Random.Int(0, 2); More > 0; --More)
				{
					const FString Method = Random.Pick(Random.Chance(0.5) ? AnnounceCalls : Random.Chance(0.5) ? ClearCalls : UploadCalls);
					Planner.Busy(Method, DrawTake(Random, 2, FAssumedBounds::LongestSpell));
				}
				if (Random.Chance(0.3))
				{
					Planner.Busy(TEXT("ReportCommandResult"), DrawTake(Random, 1, FAssumedBounds::LongestSpell));
					Planner.CaptureCommand(Random.Seconds(0.5, 30.0), Planner.DrawTimeout());
				}
			}
			else if (Theme == TEXT("front"))
			{
				for (int32 Count = Random.Int(1, 3); Count > 0; --Count)
				{
					Planner.Front(Random.Pick(Random.Chance(0.5) ? EveryCall : Random.Chance(0.5) ? PlacementCalls : UploadCalls));
				}
				if (Random.Chance(0.3))
				{
					Planner.SendsToOneTarget(Random.Seconds(0.5, 30.0));
				}
			}
			else if (Theme == TEXT("clock"))
			{
				Plan.ClockOffsetSeconds = Random.Chance(0.7) ? -Random.Seconds(30.0, 60.0) : Random.Seconds(15.0, 60.0);
			}
			else if (Theme == TEXT("realtime"))
			{
				for (int32 Count = Random.Int(1, 2); Count > 0; --Count)
				{
					Planner.RealtimeDrop(Random.Seconds(0.5, 40.0));
				}
				if (Random.Chance(0.4))
				{
					const double At = Random.Seconds(1.0, 30.0);
					Planner.Act(EActionKind::SecondEditorAsks, At, TEXT("another user's editor asks for the lease at ") + Secs(At));
				}
			}
			else if (Theme == TEXT("store"))
			{
				Planner.Store();
				if (Random.Chance(0.3))
				{
					Planner.Store();
				}
			}
		}
		// Now and then one fault of any kind besides.
		if (Random.Chance(0.25))
		{
			const FString Method = Random.Pick(EveryCall);
			const double Kind = Random.Next();
			if (Kind < 0.4)
			{
				Planner.Busy(Method, DrawTake(Random, 2, FAssumedBounds::LongestSpell));
			}
			else if (Kind < 0.7)
			{
				Planner.Hold(Method, DrawHold(Random), DrawTake(Random, 2, 5.0), Random.Chance(0.4));
			}
			else
			{
				Planner.Broken(Method, DrawTake(Random, 2, 5.0));
			}
		}
		if (!bShutdownDrawn && Random.Chance(0.3))
		{
			Planner.Shutdown(Random.Seconds(1.0, FAssumedBounds::ActionsWithin));
		}
		if (Plan.Draws >= 2)
		{
			// Drawn apart from all the above (a generator of its own, from the same seed), which a seed keeps as it was.
			Random = FSearchRandom(Seed ^ 0xa5f152c3u);
			DrawWebProjectsAndSignIns(Planner, Random, bKeepLink);
		}
		Plan.Actions.StableSort([](const FAction& A, const FAction& B) { return A.At < B.At; });
		return Plan;
	}
}
