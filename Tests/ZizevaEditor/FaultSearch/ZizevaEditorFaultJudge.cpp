// The invariants of the editor's fault search, judged by the service's own record rather than by the editor's words
// alone: what the editor said is held against what the service holds once the bounds have passed.
#include "FaultSearch/ZizevaEditorFaultRecord.h"

#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

namespace ZizevaEditorFaultSearch
{
	const TCHAR* InvariantName(int32 Invariant)
	{
		switch (Invariant)
		{
		case 1:
			return TEXT("each target holds what the last send said Sent");
		case 2:
			return TEXT("a send's word is what became of it");
		case 3:
			return TEXT("nothing is left of a user who signed out or of a session that ended");
		case 4:
			return TEXT("the link the editor shows is the service's");
		case 5:
			return TEXT("every command has one result, and its work was done once and as reported");
		case 6:
			return TEXT("nothing the editor made and nothing uses is left unnamed after the shut-down");
		case 7:
			return TEXT("no call goes more often than its schedule, or without a sign-in");
		case 8:
			return TEXT("nothing the user did later on the web is undone");
		case 9:
			return TEXT("no project is made twice, made and said not made, or made as nobody asked");
		default:
			return TEXT("the run ends with a verdict (none: the editor or the search crashed, or the search failed)");
		}
	}

	namespace
	{
		/** One call of the service's record, its times in seconds from the start of the plan (negative: none). */
		struct FCall
		{
			FString Method;
			FString UserId;
			bool bAuth = false;
			TSharedPtr<FJsonObject> Request;
			TSharedPtr<FJsonObject> Answered;
			FString Answer;
			bool bCarriedOut = false;
			int32 Page = 0;
			/** The front closed the connection in place of its page (Page): the caller got no answer at all. */
			bool bCut = false;
			double At = 0.0;
			double CarriedOutAt = -1.0;
			double AnsweredAt = -1.0;

			FString Field(const TCHAR* Name) const
			{
				FString Value;
				if (Request.IsValid())
				{
					Request->TryGetStringField(Name, Value);
				}
				return Value;
			}
			/** Answered by the service itself (not a front's page instead) with its word that it is too busy or away. */
			bool IsBusyAnswer() const { return Page == 0 && (Answer == TEXT("resource_exhausted") || Answer == TEXT("unavailable")); }
			/** Met with the service's or a front's word that it is too busy or away: the caller waits its schedule out before it
			 *  goes again (a front's other pages are no word, after which some calls go again as soon as the line is back, and so
			 *  is a connection the front cut in place of its page). */
			bool AsksToWait() const { return IsBusyAnswer() || (Page == 429 && !bCut); }
			/** When its answer, or the front's page instead, went back. */
			double EndedAt() const { return AnsweredAt >= 0.0 && Page == 0 ? AnsweredAt : At; }
			/** A call of the search's web writer, not the editor's. */
			bool IsWebWrite() const { return Field(TEXT("clientOpId")).StartsWith(TEXT("web-")); }
		};

		struct FResource
		{
			FString Id;
			FString Sha256;
			FString Status;
			FString ProjectId;
			FString FileName;
			FString UserId;
		};

		FString Secs(double Seconds)
		{
			return FString::Printf(TEXT("%.1f s"), Seconds);
		}

		TSharedPtr<FJsonObject> Object(const TSharedPtr<FJsonObject>& Parent, const TCHAR* Name)
		{
			const TSharedPtr<FJsonObject>* Found = nullptr;
			return Parent.IsValid() && Parent->TryGetObjectField(Name, Found) ? *Found : nullptr;
		}

		TArray<TSharedPtr<FJsonValue>> Array(const TSharedPtr<FJsonObject>& Parent, const TCHAR* Name)
		{
			const TArray<TSharedPtr<FJsonValue>>* Found = nullptr;
			return Parent.IsValid() && Parent->TryGetArrayField(Name, Found) ? *Found : TArray<TSharedPtr<FJsonValue>>();
		}

		FString String(const TSharedPtr<FJsonObject>& Parent, const TCHAR* Name)
		{
			FString Value;
			if (Parent.IsValid())
			{
				Parent->TryGetStringField(Name, Value);
			}
			return Value;
		}

		bool Same(const FString& A, const FString& B)
		{
			return A.Equals(B, ESearchCase::IgnoreCase);
		}

		enum class EWord : uint8
		{
			None,
			Sent,
			Failed,
			Unconfirmed,
			/** It gave way to a later send to the same place. */
			GaveWay,
		};

		EWord WordOf(const FSendRecord& Send)
		{
			if (Send.Words.IsEmpty())
			{
				return EWord::None;
			}
			const FString& Text = Send.Words[0];
			if (Text.StartsWith(TEXT("Sent to ")))
			{
				return EWord::Sent;
			}
			if (Text.Contains(TEXT(" is not confirmed: ")))
			{
				return EWord::Unconfirmed;
			}
			return Text.Contains(TEXT(" gave way: ")) ? EWord::GaveWay : EWord::Failed;
		}

		class FJudge
		{
		public:
			FJudge(const FPlan& InPlan, const FRunRecord& InRun, const FServiceRecord& InService)
				: Plan(InPlan)
				, Run(InRun)
				, Service(InService)
			{
				ReadCalls();
				ReadResources();
				ReadLeaseEvents();
			}

			TArray<FProblem> Problems;

			void JudgeAll()
			{
				for (const FString& Error : Run.Errors)
				{
					Add(0, Error);
				}
				if (!Service.State.IsValid())
				{
					return;
				}
				JudgeSends();
				JudgeScenes();
				JudgeLeftovers();
				JudgeLinks();
				JudgeCommands();
				JudgeResources();
				JudgeSchedules();
				JudgeWebChanges();
				JudgeProjects();
				Problems.StableSort([](const FProblem& A, const FProblem& B) { return A.Invariant < B.Invariant; });
			}

		private:
			void Add(int32 Invariant, const FString& Text) { Problems.Add({Invariant, Text}); }

			double Seconds(const TSharedPtr<FJsonObject>& Entry, const TCHAR* Field) const
			{
				double Ms = 0.0;
				return Entry->TryGetNumberField(Field, Ms) ? (Ms - double(Run.StartMs)) / 1000.0 : -1.0;
			}

			void ReadCalls()
			{
				for (int32 Index = Run.FirstCall; Index < Service.Calls.Num(); ++Index)
				{
					const TSharedPtr<FJsonObject> Entry = Service.Calls[Index]->AsObject();
					if (!Entry.IsValid())
					{
						continue;
					}
					FCall& Call = Calls.AddDefaulted_GetRef();
					Call.Method = String(Entry, TEXT("method"));
					Call.Method.Split(TEXT("/"), nullptr, &Call.Method);
					Call.UserId = String(Entry, TEXT("userId"));
					Entry->TryGetBoolField(TEXT("auth"), Call.bAuth);
					Call.Request = Object(Entry, TEXT("request"));
					Call.Answered = Object(Entry, TEXT("answered"));
					Call.Answer = String(Entry, TEXT("answer"));
					Entry->TryGetBoolField(TEXT("carriedOut"), Call.bCarriedOut);
					double Page = 0.0;
					Call.Page = Entry->TryGetNumberField(TEXT("page"), Page) ? int32(Page) : 0;
					Entry->TryGetBoolField(TEXT("cut"), Call.bCut);
					Call.At = Seconds(Entry, TEXT("atMs"));
					Call.CarriedOutAt = Seconds(Entry, TEXT("carriedOutMs"));
					Call.AnsweredAt = Seconds(Entry, TEXT("answeredMs"));
				}
			}

			void ReadLeaseEvents()
			{
				for (const TSharedPtr<FJsonValue>& Value : Array(Object(Service.State, TEXT("realtime")), TEXT("published")))
				{
					const TSharedPtr<FJsonObject> Published = Value->AsObject();
					FDateTime At;
					if (String(Published, TEXT("type")) == TEXT("sequence_lease") && FDateTime::ParseIso8601(*String(Published, TEXT("at")), At))
					{
						LeaseEvents.Add(double((At - FDateTime(1970, 1, 1)).GetTotalMilliseconds() - double(Run.StartMs)) / 1000.0);
					}
				}
			}

			void ReadResources()
			{
				const TSharedPtr<FJsonObject> Resources = Object(Service.State, TEXT("resources"));
				if (Resources.IsValid())
				{
					for (const TPair<FString, TSharedPtr<FJsonValue>>& Entry : Resources->Values)
					{
						const TSharedPtr<FJsonObject> Record = Entry.Value->AsObject();
						FResource& Resource = Held.Add(Entry.Key);
						Resource.Id = Entry.Key;
						Resource.Sha256 = String(Record, TEXT("sha256"));
						Resource.Status = String(Record, TEXT("status"));
						Resource.ProjectId = String(Record, TEXT("projectId"));
						Resource.FileName = String(Record, TEXT("filename"));
						Resource.UserId = String(Record, TEXT("userId"));
						if (!Resource.Sha256.IsEmpty())
						{
							ShaOf.Add(Entry.Key, Resource.Sha256);
						}
					}
				}
				// What the uploads' answers named, for the resources deleted since.
				for (const FCall& Call : Calls)
				{
					if (Call.Method == TEXT("CreateUpload") && Call.Answered.IsValid())
					{
						const FString Id = CreatedBy(Call.Answered);
						if (!Id.IsEmpty() && !Call.Field(TEXT("contentSha256")).IsEmpty())
						{
							ShaOf.FindOrAdd(Id) = Call.Field(TEXT("contentSha256"));
						}
					}
				}
			}

			static FString CreatedBy(const TSharedPtr<FJsonObject>& Answered)
			{
				const FString Id = String(Answered, TEXT("resourceId"));
				return Id.IsEmpty() ? String(Object(Answered, TEXT("existing")), TEXT("id")) : Id;
			}

			FString ShaOfResource(const FString& Id) const { return ShaOf.FindRef(Id); }

			/** The sends whose pictures include that SHA-256. */
			TArray<const FSendRecord*> SendsWith(const FString& Sha) const
			{
				TArray<const FSendRecord*> Found;
				for (const FSendRecord& Send : Run.Sends)
				{
					if (Send.Pictures.Contains(Sha))
					{
						Found.Add(&Send);
					}
				}
				return Found;
			}

			/** The placement calls of a send: its board's PlaceHostImages or its scene's UpdateScene, with its first picture. */
			TArray<const FCall*> PlacementsOf(const FSendRecord& Send) const
			{
				TArray<const FCall*> Found;
				if (Send.Pictures.IsEmpty())
				{
					return Found;
				}
				for (const FCall& Call : Calls)
				{
					FString ResourceId;
					if (Send.Target == ETargetKind::Scene && Call.Method == TEXT("UpdateScene") && Same(Call.Field(TEXT("sceneId")), Send.TargetId))
					{
						ResourceId = Call.Field(TEXT("resourceId"));
					}
					else if ((Send.Target == ETargetKind::Whiteboard || Send.Target == ETargetKind::Storyboard) && Call.Method == TEXT("PlaceHostImages")
						&& Same(Call.Field(TEXT("documentId")), Send.TargetId))
					{
						const TArray<TSharedPtr<FJsonValue>> Images = Array(Call.Request, TEXT("images"));
						ResourceId = Images.IsEmpty() ? FString() : String(Images[0]->AsObject(), TEXT("resourceId"));
					}
					if (!ResourceId.IsEmpty() && ShaOfResource(ResourceId) == Send.Pictures[0] && Call.At >= Send.StartedAt - 0.01)
					{
						Found.Add(&Call);
					}
				}
				return Found;
			}

			/** The items of a board that a send's placements put there. */
			int32 ItemsOf(const FSendRecord& Send) const
			{
				const TSharedPtr<FJsonObject> Document = Object(Object(Object(Service.State, TEXT("sync")), TEXT("documents")), *Send.TargetId);
				TSet<FString> OpIds;
				for (const FCall* Call : PlacementsOf(Send))
				{
					OpIds.Add(Call->Field(TEXT("clientOpId")).ToLower());
				}
				int32 Count = 0;
				for (const TSharedPtr<FJsonValue>& Item : Array(Document, TEXT("items")))
				{
					Count += OpIds.Contains(String(Item->AsObject(), TEXT("opId")).ToLower()) ? 1 : 0;
				}
				return Count;
			}

			// 1 and 2: the sends.
			void JudgeSends()
			{
				for (const FSendRecord& Send : Run.Sends)
				{
					const EWord Word = WordOf(Send);
					const FString Said = Send.Words.IsEmpty() ? FString(TEXT("nothing")) : FString::Printf(TEXT("\"%s\""), *Send.Words[0].Left(200));
					if (Send.Words.Num() > 1)
					{
						Add(2, FString::Printf(TEXT("send #%d said %d things: %s"), Send.Number, Send.Words.Num(), *FString::Join(Send.Words, TEXT(" / ")).Left(300)));
					}
					if (Word == EWord::None && Run.ShutdownAt - Send.StartedAt > FAssumedBounds::RunOnFor - 5.0)
					{
						Add(2, FString::Printf(TEXT("send #%d (at %s) said nothing in %s"), Send.Number, *Secs(Send.StartedAt), *Secs(Run.ShutdownAt - Send.StartedAt)));
					}
					// One that gave way names a later send to the same place whose placement went.
					const bool bLaterWent = Run.Sends.ContainsByPredicate([this, &Send](const FSendRecord& Other)
						{
							return &Other != &Send && Other.StartedAt > Send.StartedAt && Other.Target == Send.Target && Same(Other.TargetId, Send.TargetId)
								&& Same(Other.PanelId, Send.PanelId) && Same(Other.ProjectId, Send.ProjectId) && !PlacementsOf(Other).IsEmpty();
						});
					if (Word == EWord::GaveWay && !bLaterWent)
					{
						Add(2, FString::Printf(TEXT("send #%d said %s, but no later send to its place went"), Send.Number, *Said));
					}
					// Its pictures went to the project it was sent to (or to one of those the same pictures were sent to).
					for (const FString& Sha : Send.Pictures)
					{
						TSet<FString> Projects;
						for (const FSendRecord* Sharing : SendsWith(Sha))
						{
							Projects.Add(Sharing->ProjectId);
						}
						for (const TPair<FString, FResource>& Resource : Held)
						{
							if (Resource.Value.Sha256 == Sha && !Projects.Contains(Resource.Value.ProjectId) && Resource.Value.FileName.StartsWith(TEXT("unreal-")))
							{
								Add(2, FString::Printf(TEXT("a picture of send #%d to project %s went into project %s (%s %s); the send said %s"), Send.Number, *Send.ProjectId,
									*Resource.Value.ProjectId, *Resource.Key, *Resource.Value.Status, *Said));
							}
						}
					}
					if (Word == EWord::Sent)
					{
						for (int32 Index = 0; Index < Send.Pictures.Num(); ++Index)
						{
							bool bHeld = false;
							for (const TPair<FString, FResource>& Resource : Held)
							{
								// Whichever project's: the service answers an upload of bytes it holds ready with that resource.
								bHeld = bHeld || (Resource.Value.Sha256 == Send.Pictures[Index] && Resource.Value.Status == TEXT("ready"));
							}
							if (!bHeld)
							{
								Add(2, FString::Printf(TEXT("send #%d said %s, but the service holds no ready picture %d of it"), Send.Number, *Said, Index + 1));
							}
						}
					}
					const bool bBoard = Send.Target == ETargetKind::Whiteboard || Send.Target == ETargetKind::Storyboard;
					if (bBoard && Word == EWord::Sent && ItemsOf(Send) == 0)
					{
						Add(1, FString::Printf(TEXT("send #%d said %s, but %s holds no item of it"), Send.Number, *Said, *Send.TargetId));
					}
					// (Unless another send of the same picture to the same place may have placed it: the items do not say which.)
					const bool bPlacedByAnother = Run.Sends.ContainsByPredicate([&Send](const FSendRecord& Other)
						{
							return &Other != &Send && !Other.Pictures.IsEmpty() && !Send.Pictures.IsEmpty() && Other.Pictures[0] == Send.Pictures[0] && Other.TargetId == Send.TargetId
								&& (WordOf(Other) == EWord::Sent || WordOf(Other) == EWord::Unconfirmed);
						});
					if (bBoard && Word == EWord::Failed && ItemsOf(Send) > 0 && !bPlacedByAnother)
					{
						Add(2, FString::Printf(TEXT("send #%d said %s, but its picture is placed on %s"), Send.Number, *Said, *Send.TargetId));
					}
					if (Word == EWord::Unconfirmed)
					{
						const TArray<const FCall*> Placements = PlacementsOf(Send);
						// Each one the service answered itself, saying it did not carry it out.
						const bool bNonePlaced = !Placements.ContainsByPredicate([](const FCall* Call)
							{
								return Call->bCarriedOut || Call->Page != 0 || Call->Answer.IsEmpty() || Call->Answer == TEXT("ok") || Call->Answer == TEXT("internal") || Call->Answer == TEXT("unknown");
							});
						if (!Placements.IsEmpty() && bNonePlaced)
						{
							TArray<FString> Codes;
							for (const FCall* Call : Placements)
							{
								Codes.AddUnique(Call->Answer);
							}
							Add(2, FString::Printf(TEXT("send #%d said %s, but the service answered each of its %d placement(s) itself (%s) and placed nothing"), Send.Number, *Said,
								Placements.Num(), *FString::Join(Codes, TEXT(", "))));
						}
					}
				}
			}

			// 1: each scene holds the picture of the last send to it that said Sent, or of a later one that did not say it.
			void JudgeScenes()
			{
				TSet<FString> Scenes;
				for (const FSendRecord& Send : Run.Sends)
				{
					if (Send.Target == ETargetKind::Scene && !Send.TargetId.IsEmpty())
					{
						Scenes.Add(Send.TargetId);
					}
				}
				for (const FString& SceneId : Scenes)
				{
					const TSharedPtr<FJsonObject> Scene = Object(Object(Object(Service.State, TEXT("sync")), TEXT("scenes")), *SceneId);
					const FString Holds = String(Scene, TEXT("resourceId"));
					const FString HoldsSha = ShaOfResource(Holds);
					const FSendRecord* Last = nullptr;
					double LastAt = -1.0;
					const FSendRecord* Holder = nullptr;
					double HolderAt = -1.0;
					for (const FSendRecord& Send : Run.Sends)
					{
						if (Send.Target != ETargetKind::Scene || Send.TargetId != SceneId || Send.Pictures.IsEmpty())
						{
							continue;
						}
						const TArray<const FCall*> Placements = PlacementsOf(Send);
						const double FirstAt = Placements.IsEmpty() ? -1.0 : Placements[0]->At;
						if (WordOf(Send) == EWord::Sent && FirstAt > LastAt)
						{
							Last = &Send;
							LastAt = FirstAt;
						}
						if (!HoldsSha.IsEmpty() && Send.Pictures[0] == HoldsSha && FirstAt >= HolderAt)
						{
							Holder = &Send;
							HolderAt = FirstAt;
						}
					}
					if (Holder != nullptr && WordOf(*Holder) == EWord::Failed)
					{
						Add(2, FString::Printf(TEXT("send #%d said \"%s\", but scene %s shows its picture"), Holder->Number, *Holder->Words[0].Left(200), *SceneId));
						continue;
					}
					// The user changed it on the web after the last send that said Sent was placed: the web's picture is the
					// one it holds (whether the editor then undid that is another invariant's).
					const double WebSetAt = WebWriteCarriedOutAt(SceneId, Holds);
					if (Holder == nullptr && WebSetAt >= 0.0 && WebSetAt >= LastAt)
					{
						continue;
					}
					if (Last == nullptr || (Holder != nullptr && (Holder == Last || Holder->Pictures[0] == Last->Pictures[0])))
					{
						continue;
					}
					// The exit wrote down that the later picture is set again at the next start, where the scene still shows this.
					const bool bOwed = !WrittenDown(EZizevaOwedCall::SetSceneAgain, [&SceneId](const TSharedPtr<FJsonObject>& Request) { return Same(String(Request, TEXT("sceneId")), SceneId); }).IsEmpty();
					if (bOwed)
					{
						continue;
					}
					if (Holder == nullptr)
					{
						Add(1, FString::Printf(TEXT("scene %s holds %s, not the picture of send #%d, which said Sent"), *SceneId, Holds.IsEmpty() ? TEXT("no picture") : *Holds, Last->Number));
					}
					else if (WordOf(*Holder) == EWord::Sent || HolderAt < LastAt)
					{
						Add(1, FString::Printf(TEXT("scene %s holds the picture of send #%d (its first placement at %s), not that of send #%d (at %s); %s"), *SceneId, Holder->Number, *Secs(HolderAt),
							Last->Number, *Secs(LastAt), WordOf(*Holder) == EWord::Sent ? TEXT("both said Sent") : TEXT("the later one said Sent")));
					}
				}
			}

			/** Whether the editor's exit said it could not clear or release the thing ("presence", "host session", "lease"), or
			 *  that an update of it sent before may land after its clear: the exit's last word, which nothing can follow. */
			bool ExitSaidLeft(const TCHAR* Thing) const
			{
				for (const FWordsAt& Line : Run.Log)
				{
					if (Line.At >= Run.ShutdownAt && (Line.Text.Contains(FString::Printf(TEXT(": %s not "), Thing)) || Line.Text.Contains(FString::Printf(TEXT(": %s unconfirmed"), Thing))))
					{
						return true;
					}
				}
				return false;
			}

			/** The request of a word the exit wrote down, as JSON. */
			static TSharedPtr<FJsonObject> RequestOf(const FZizevaOwedWord& Word)
			{
				TSharedPtr<FJsonObject> Request;
				FJsonSerializer::Deserialize(TJsonReaderFactory<TCHAR>::Create(Word.Request), Request);
				return Request;
			}

			/** The words the exit wrote down for the next start of that call whose request Matches. */
			TArray<const FZizevaOwedWord*> WrittenDown(EZizevaOwedCall Call, TFunctionRef<bool(const TSharedPtr<FJsonObject>&)> Matches) const
			{
				TArray<const FZizevaOwedWord*> Found;
				for (const FZizevaOwedWord& Word : Run.WrittenDown)
				{
					if (Word.Call == Call && Matches(RequestOf(Word)))
					{
						Found.Add(&Word);
					}
				}
				return Found;
			}

			/** The result of the command the exit wrote down to report at the next start; null when it wrote none. */
			TSharedPtr<FJsonObject> WrittenDownResult(const FString& CommandId) const
			{
				for (const FZizevaOwedWord* Word : WrittenDown(EZizevaOwedCall::ReportCommandResult,
						 [&CommandId](const TSharedPtr<FJsonObject>& Request) { return Same(String(Object(Request, TEXT("result")), TEXT("commandId")), CommandId); }))
				{
					return Object(RequestOf(*Word), TEXT("result"));
				}
				return nullptr;
			}

			/** Whether the exit said that it kept the thing for the next start (its line names where). */
			bool ExitSaidKept(const TCHAR* Thing) const
			{
				return Run.Log.ContainsByPredicate([this, Thing](const FWordsAt& Line)
					{
						return Line.At >= Run.ShutdownAt && Line.Text.Contains(FString::Printf(TEXT(": %s not "), Thing)) && Line.Text.Contains(TEXT("; kept in "));
					});
			}

			struct FHeld
			{
				FString Key;
				FString Value;
				/** The project it is on. */
				FString ProjectId;
			};

			/** What the state holds of the editor's session: presence, host session and lease, each with its user. */
			TArray<FHeld> HeldOfSession(const TSharedPtr<FJsonObject>& State, int64 NowMs) const
			{
				TArray<FHeld> Found;
				if (const TSharedPtr<FJsonObject> Presence = Object(State, TEXT("presence")))
				{
					for (const TPair<FString, TSharedPtr<FJsonValue>>& Project : Presence->Values)
					{
						for (const TPair<FString, TSharedPtr<FJsonValue>>& Entry : Project.Value->AsObject()->Values)
						{
							FString User;
							FString Session;
							if (Entry.Key.Split(TEXT("/"), &User, &Session) && Same(Session, Run.SessionId))
							{
								Found.Add({TEXT("presence"), User, Project.Key});
							}
						}
					}
				}
				if (const TSharedPtr<FJsonObject> Sessions = Object(Object(State, TEXT("hosts")), TEXT("sessions")))
				{
					for (const TPair<FString, TSharedPtr<FJsonValue>>& Entry : Sessions->Values)
					{
						FString User;
						FString Rest;
						if (Entry.Key.Split(TEXT("/"), &User, &Rest) && Rest.EndsWith(TEXT("/") + Run.SessionId, ESearchCase::IgnoreCase))
						{
							Found.Add({TEXT("host session"), User, FString()});
						}
					}
				}
				if (const TSharedPtr<FJsonObject> Leases = Object(Object(State, TEXT("lease")), TEXT("leases")))
				{
					for (const TPair<FString, TSharedPtr<FJsonValue>>& Entry : Leases->Values)
					{
						const TSharedPtr<FJsonObject> Lease = Entry.Value->AsObject();
						double ExpiresAt = 0.0;
						Lease->TryGetNumberField(TEXT("expiresAt"), ExpiresAt);
						if (Same(String(Lease, TEXT("holderSessionId")), Run.SessionId) && ExpiresAt > double(NowMs))
						{
							FString Project;
							Entry.Key.Split(TEXT("/"), &Project, nullptr);
							Found.Add({TEXT("lease"), String(Lease, TEXT("holderUserId")), Project});
						}
					}
				}
				return Found;
			}

			/** Whether the service carried out an update of the thing (of this session) only after the editor began to close:
			 *  no clear of the exit's can follow it (the exit's wait is bounded, the update may land later). */
			bool SetAfterTheCloseBegan(const FHeld& Left) const
			{
				const TCHAR* Method = Left.Key == TEXT("presence") ? TEXT("UpdatePresence") : Left.Key == TEXT("host session") ? TEXT("UpdateHostSession") : TEXT("ClaimSequence");
				return Calls.ContainsByPredicate([this, Method](const FCall& Call)
					{
						return Call.Method == Method && Call.bCarriedOut && Call.CarriedOutAt >= Run.ShutdownAt && Same(Call.Field(TEXT("sessionId")), Run.SessionId);
					});
			}

			static FString Where(const FHeld& Left)
			{
				return Left.ProjectId.IsEmpty() ? FString() : FString::Printf(TEXT(" in project %s"), *Left.ProjectId);
			}

			/** Whether the thing's project was the one linked when the editor closed. */
			FString Linked(const FHeld& Left) const
			{
				if (Left.ProjectId.IsEmpty())
				{
					return FString();
				}
				const bool bLinked = Run.Links.ContainsByPredicate([&Left](const FLinkShown& Shown) { return Shown.ProjectId == Left.ProjectId; });
				return bLinked ? FString(TEXT(" (the project linked as it closed)")) : FString(TEXT(" (a project no longer linked as it closed)"));
			}

			/** Whether the exit wrote down for the next start the word that ends what is left. */
			bool WroteDownTheEndOf(const FHeld& Left) const
			{
				const EZizevaOwedCall Call = Left.Key == TEXT("presence") ? EZizevaOwedCall::ClearPresence
					: Left.Key == TEXT("host session")						? EZizevaOwedCall::ClearHostSession
																			: EZizevaOwedCall::ReleaseSequence;
				const TArray<const FZizevaOwedWord*> Words = WrittenDown(Call, [this, &Left](const TSharedPtr<FJsonObject>& Request)
					{
						return Same(String(Request, TEXT("sessionId")), Run.SessionId) && (Left.ProjectId.IsEmpty() || Same(String(Request, TEXT("projectId")), Left.ProjectId));
					});
				return Words.ContainsByPredicate([&Left](const FZizevaOwedWord* Word) { return Same(Word->UserId, Left.Value); });
			}

			// 3: nothing of a session that ended, nor of a user who signed out and stayed out; unless the exit said that it was
			// left (and, where it said it kept it for the next start, wrote it down there, with no secret).
			void JudgeLeftovers()
			{
				for (const FString& Fault : Run.WrittenDownFaults)
				{
					Add(3, Fault);
				}
				for (const FHeld& Left : HeldOfSession(Service.State, Service.NowMs))
				{
					if (SetAfterTheCloseBegan(Left))
					{
						continue;
					}
					if (!ExitSaidLeft(*Left.Key))
					{
						Add(3, FString::Printf(TEXT("the service holds the %s of user %s of this editor's session%s, which ended at %s%s"), *Left.Key, *Left.Value, *Where(Left), *Secs(Run.ShutdownAt),
							*Linked(Left)));
					}
					else if (ExitSaidKept(*Left.Key) && !WroteDownTheEndOf(Left))
					{
						Add(3, FString::Printf(TEXT("the exit said it kept the %s of user %s%s for the next start, but its record holds no word of it"), *Left.Key, *Left.Value, *Where(Left)));
					}
				}
				if (!Run.bRanToTheEnd || !Run.StateBeforeClose.IsValid())
				{
					return;
				}
				const int64 BeforeCloseMs = Run.StartMs + int64(Run.ShutdownAt * 1000.0);
				for (const FHeld& Left : HeldOfSession(Run.StateBeforeClose, BeforeCloseMs))
				{
					// The user's last time signed in ended with a sign-out long enough ago for every call before it to have landed.
					const FSignInRecord* LastOfUser = nullptr;
					for (const FSignInRecord& SignIn : Run.SignIns)
					{
						if (Same(SignIn.UserId, Left.Value))
						{
							LastOfUser = &SignIn;
						}
					}
					if (LastOfUser != nullptr && LastOfUser->To >= 0.0 && LastOfUser->To + FAssumedBounds::MayLandWithin + 10.0 < Run.ShutdownAt)
					{
						Add(3, FString::Printf(TEXT("at %s the service still holds the %s of user %s%s, who signed out at %s%s"), *Secs(Run.ShutdownAt), *Left.Key, *Left.Value, *Where(Left),
							*Secs(LastOfUser->To), *Linked(Left)));
					}
				}
			}

			// 4: the link each sequence shows is the one the service holds.
			void JudgeLinks()
			{
				if (!Run.bRanToTheEnd || !Run.StateBeforeClose.IsValid())
				{
					return;
				}
				const TSharedPtr<FJsonObject> Links = Object(Object(Run.StateBeforeClose, TEXT("sync")), TEXT("links"));
				for (const FLinkShown& Shown : Run.Links)
				{
					if (Shown.SequenceGuid.IsEmpty())
					{
						continue;
					}
					TArray<FString> Holding;
					if (Links.IsValid())
					{
						for (const TPair<FString, TSharedPtr<FJsonValue>>& Link : Links->Values)
						{
							if (Same(String(Link.Value->AsObject(), TEXT("sequenceGuid")), Shown.SequenceGuid))
							{
								Holding.Add(Link.Key);
							}
						}
					}
					if (Shown.ProjectId.IsEmpty() && !Holding.IsEmpty())
					{
						Add(4, FString::Printf(TEXT("%s shows no link, but the service links it to project %s"), *Shown.SequenceName, *Holding[0]));
					}
					else if (!Shown.ProjectId.IsEmpty() && !Holding.Contains(Shown.ProjectId))
					{
						Add(4, FString::Printf(TEXT("%s shows its link to project %s, but the service links it to %s"), *Shown.SequenceName, *Shown.ProjectId,
							Holding.IsEmpty() ? TEXT("no project") : *FString::Join(Holding, TEXT(", "))));
					}
				}
			}

			bool SignedOutWithin(double From, double To) const
			{
				for (const FSignInRecord& SignIn : Run.SignIns)
				{
					if (SignIn.To >= From && SignIn.To <= To && SignIn.To < Run.ShutdownAt)
					{
						return true;
					}
				}
				for (const FWordsAt& Done : Run.Done)
				{
					if (Done.At >= From && Done.At <= To && (Done.Text.StartsWith(TEXT("unlink")) || Done.Text.StartsWith(TEXT("link"))))
					{
						return true;
					}
				}
				return false;
			}

			// 5: one result per command, and the pictures of the viewport captures are those the results name.
			void JudgeCommands()
			{
				const TSharedPtr<FJsonObject> Results = Object(Object(Service.State, TEXT("hosts")), TEXT("results"));
				TSet<FString> Named;
				for (const FCommandRecord& Command : Run.Commands)
				{
					const TSharedPtr<FJsonObject> Result = Object(Results, *Command.CommandId);
					const double Timeout = Command.TimeoutSeconds > 0 ? double(Command.TimeoutSeconds) : 60.0;
					const double ReportedBy = Command.SentAt + Timeout + 60.0 + 10.0;
					if (!Result.IsValid())
					{
						// Written down at the exit, it is reported at the next start.
						if (ReportedBy < Run.ShutdownAt && !SignedOutWithin(Command.SentAt, ReportedBy) && !WrittenDownResult(Command.CommandId).IsValid())
						{
							Add(5, FString::Printf(TEXT("the command %s (at %s) has no result on the service"), *Command.CommandId, *Secs(Command.SentAt)));
						}
						continue;
					}
					// A result goes again while the editor has no word of the service's on it (a front's page in its place, no
					// answer): the service keeps one. Once the service's own answer to one reached the editor, none follows.
					const FCall* Heard = nullptr;
					for (const FCall& Call : Calls)
					{
						if (Call.Method != TEXT("ReportCommandResult") || !Same(String(Object(Call.Request, TEXT("result")), TEXT("commandId")), Command.CommandId))
						{
							continue;
						}
						if (Heard != nullptr && Call.At > Heard->EndedAt())
						{
							Add(5, FString::Printf(TEXT("the command %s was reported again at %s, after the service's answer to its report at %s reached the editor"), *Command.CommandId,
								*Secs(Call.At), *Secs(Heard->At)));
							break;
						}
						const bool bResultHeard = Call.bCarriedOut && Call.Answer == TEXT("ok") && Call.Page == 0 && Call.AnsweredAt >= 0.0
							&& Call.AnsweredAt - Call.At <= FAssumedBounds::CallDeadline - 0.5 && Call.AnsweredAt <= Run.ShutdownAt;
						if (Heard == nullptr && bResultHeard)
						{
							Heard = &Call;
						}
					}
					bool bOk = false;
					Result->TryGetBoolField(TEXT("ok"), bOk);
					const FString ResourceId = String(Object(Result, TEXT("result")), TEXT("resource_id"));
					if (bOk)
					{
						Named.Add(ResourceId);
						const FResource* Resource = Held.Find(ResourceId);
						if (Resource == nullptr || Resource->Status != TEXT("ready"))
						{
							Add(5, FString::Printf(TEXT("the command %s reported its picture %s, which the service does not hold ready"), *Command.CommandId, *ResourceId));
						}
					}
				}
				for (const FCommandRecord& Command : Run.Commands)
				{
					// A result the exit wrote down names its picture too.
					if (const TSharedPtr<FJsonObject> Owed = WrittenDownResult(Command.CommandId))
					{
						Named.Add(String(Object(Owed, TEXT("result")), TEXT("resource_id")));
					}
				}
				for (const TPair<FString, FResource>& Resource : Held)
				{
					if (Resource.Value.FileName.StartsWith(TEXT("unreal-viewport-")) && Resource.Value.Status == TEXT("ready") && !Named.Contains(Resource.Key)
						&& !Run.Unsettled.Contains(Resource.Key))
					{
						TArray<FString> Said;
						for (const FCommandRecord& Command : Run.Commands)
						{
							const TSharedPtr<FJsonObject> Result = Object(Results, *Command.CommandId);
							Said.Add(FString::Printf(TEXT("%s: %s"), *Command.CommandId, Result.IsValid() ? *String(Result, TEXT("errorCode")) : TEXT("no result")));
						}
						Add(5, FString::Printf(TEXT("the viewport picture %s is ready on the service, but no command's result names it (%s)"), *Resource.Key, *FString::Join(Said, TEXT(", "))));
					}
				}
			}

			/** When the resource was finalised, said against the editor's close. */
			FString FinalisedText(const FString& ResourceId) const
			{
				for (const FCall& Call : Calls)
				{
					if (Call.Method == TEXT("FinalizeUpload") && Call.Field(TEXT("resourceId")) == ResourceId && Call.bCarriedOut)
					{
						const double AnsweredAt = Call.Page == 0 ? Call.AnsweredAt : -1.0;
						return FString::Printf(TEXT(", finalised at %s%s"), *Secs(Call.CarriedOutAt),
							AnsweredAt >= Run.ShutdownAt || AnsweredAt < 0.0
								? *FString::Printf(TEXT(", its answer %s after the editor began to close at %s"), AnsweredAt < 0.0 ? TEXT("lost") : *(TEXT("at ") + Secs(AnsweredAt)), *Secs(Run.ShutdownAt))
								: TEXT(""));
					}
				}
				return FString();
			}

			/** Whether the call that created the resource never had its answer reach the editor. */
			bool AnswerNeverReachedTheEditor(const FString& ResourceId) const
			{
				for (const FCall& Call : Calls)
				{
					if ((Call.Method == TEXT("CreateUpload") || Call.Method == TEXT("CreateUploads")) && Call.Answered.IsValid())
					{
						bool bMade = CreatedBy(Call.Answered) == ResourceId;
						for (const TSharedPtr<FJsonValue>& Item : Array(Call.Answered, TEXT("items")))
						{
							bMade = bMade || CreatedBy(Item->AsObject()) == ResourceId;
						}
						if (bMade)
						{
							return Call.Page != 0 || Call.AnsweredAt - Call.At > FAssumedBounds::CallDeadline - 0.5 || Call.AnsweredAt > Run.ShutdownAt;
						}
					}
				}
				return false;
			}

			/** A still or pass the marker sync uploads ("unreal-<marker>-<pass>-<frame>.png"): the sync's own, whose leftovers
			 *  the host's search judges. */
			static bool IsMarkerUpload(const FString& FileName)
			{
				FGuid Marker;
				return FileName.StartsWith(TEXT("unreal-")) && FileName.Len() > 44 && FGuid::Parse(FileName.Mid(7, 36), Marker);
			}

			// 6: every resource of the editor's users is used, named to the user, or noted for a clean-up (the API holder's
			// record of the resources it could not release).
			void JudgeResources()
			{
				TSet<FString> Used;
				const TSharedPtr<FJsonObject> Scenes = Object(Object(Service.State, TEXT("sync")), TEXT("scenes"));
				for (const TPair<FString, TSharedPtr<FJsonValue>>& Scene : Scenes.IsValid() ? Scenes->Values : TMap<FString, TSharedPtr<FJsonValue>>())
				{
					const TSharedPtr<FJsonObject> Record = Scene.Value->AsObject();
					Used.Add(String(Record, TEXT("resourceId")));
					const TSharedPtr<FJsonObject> Binding = Object(Record, TEXT("binding"));
					for (const TCHAR* Field : {TEXT("stillResourceId"), TEXT("clipResourceId")})
					{
						Used.Add(String(Binding, Field));
					}
					for (const TCHAR* Field : {TEXT("passes"), TEXT("clipPasses")})
					{
						if (const TSharedPtr<FJsonObject> Passes = Object(Binding, Field))
						{
							for (const TPair<FString, TSharedPtr<FJsonValue>>& Pass : Passes->Values)
							{
								FString Id;
								if (Pass.Value->TryGetString(Id))
								{
									Used.Add(Id);
								}
							}
						}
					}
				}
				if (const TSharedPtr<FJsonObject> Documents = Object(Object(Service.State, TEXT("sync")), TEXT("documents")))
				{
					for (const TPair<FString, TSharedPtr<FJsonValue>>& Document : Documents->Values)
					{
						for (const TSharedPtr<FJsonValue>& Item : Array(Document.Value->AsObject(), TEXT("items")))
						{
							Used.Add(String(Item->AsObject(), TEXT("resourceId")));
						}
					}
				}
				// What the sync bound to a marker once (a still, a pass, a clip) is the scene's history, not a leftover.
				for (const FCall& Call : Calls)
				{
					if ((Call.Method == TEXT("SyncMarkers") || Call.Method == TEXT("SyncStoryboardPanels")) && Call.Request.IsValid())
					{
						FString Text;
						FJsonSerializer::Serialize(Call.Request.ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
						for (int32 At = Text.Find(TEXT("res_")); At != INDEX_NONE; At = Text.Find(TEXT("res_"), ESearchCase::CaseSensitive, ESearchDir::FromStart, At + 4))
						{
							Used.Add(Text.Mid(At, 24));
						}
					}
				}
				TSet<FString> NamedShas;
				for (const FSendRecord& Send : Run.Sends)
				{
					const EWord Word = WordOf(Send);
					// Said sent, or said it may be there, or failed or gave way saying that what went up stays in the gallery.
					if (Word == EWord::Sent || Word == EWord::Unconfirmed
						|| ((Word == EWord::Failed || Word == EWord::GaveWay) && Send.Words[0].Contains(TEXT("in the project's gallery"))))
					{
						NamedShas.Append(Send.Pictures);
					}
				}
				const TSharedPtr<FJsonObject> Results = Object(Object(Service.State, TEXT("hosts")), TEXT("results"));
				for (const TPair<FString, FResource>& Resource : Held)
				{
					const FResource& Made = Resource.Value;
					if (Used.Contains(Made.Id) || NamedShas.Contains(Made.Sha256) || Run.Unsettled.Contains(Made.Id) || IsMarkerUpload(Made.FileName))
					{
						continue;
					}
					// Kept, the editor's log says, because another upload of the same picture uses it. (A line that says a
					// resource is left or stays is no note: only the editor's record of what it left is.)
					if (Run.Log.ContainsByPredicate([&Made](const FWordsAt& Line)
							{
								return Line.Text.Contains(Made.Id) && Line.Text.Contains(TEXT("another upload of the same picture uses it"));
							}))
					{
						continue;
					}
					bool bNamedByCommand = false;
					if (Results.IsValid())
					{
						for (const TPair<FString, TSharedPtr<FJsonValue>>& Result : Results->Values)
						{
							bNamedByCommand = bNamedByCommand || String(Object(Result.Value->AsObject(), TEXT("result")), TEXT("resource_id")) == Made.Id;
						}
					}
					for (const FZizevaOwedWord* Word : WrittenDown(EZizevaOwedCall::ReportCommandResult, [](const TSharedPtr<FJsonObject>&) { return true; }))
					{
						bNamedByCommand = bNamedByCommand || String(Object(Object(RequestOf(*Word), TEXT("result")), TEXT("result")), TEXT("resource_id")) == Made.Id;
					}
					if (bNamedByCommand || AnswerNeverReachedTheEditor(Made.Id))
					{
						continue;
					}
					Add(6, FString::Printf(TEXT("the service holds %s (%s, %s%s) of user %s, which nothing uses and the editor noted nowhere"), *Made.Id, *Made.FileName, *Made.Status,
						*FinalisedText(Made.Id), *Made.UserId));
				}
			}

			/** What a call is about, for its schedule: calls of one key set or ask for one thing. Empty: not judged. */
			static FString KeyOf(const FCall& Call)
			{
				const FString& M = Call.Method;
				if (M == TEXT("UpdatePresence") || M == TEXT("ClearPresence"))
				{
					return M + TEXT("|") + Call.Field(TEXT("projectId")) + TEXT("|") + Call.Field(TEXT("sessionId"));
				}
				if (M == TEXT("UpdateHostSession") || M == TEXT("ClearHostSession"))
				{
					return M + TEXT("|") + Call.Field(TEXT("sessionId"));
				}
				if (M == TEXT("ClaimSequence") || M == TEXT("ReleaseSequence"))
				{
					return M + TEXT("|") + Call.Field(TEXT("projectId")) + TEXT("|") + Call.Field(TEXT("sequenceGuid")).ToLower() + TEXT("|") + Call.Field(TEXT("sessionId"));
				}
				if (M == TEXT("UpdateScene"))
				{
					return M + TEXT("|") + Call.Field(TEXT("sceneId")) + TEXT("|") + Call.Field(TEXT("resourceId"));
				}
				if (M == TEXT("PlaceHostImages"))
				{
					return M + TEXT("|") + Call.Field(TEXT("clientOpId"));
				}
				if (M == TEXT("CreateUpload"))
				{
					return M + TEXT("|") + Call.Field(TEXT("contentSha256")) + TEXT("|") + Call.Field(TEXT("filename"));
				}
				if (M == TEXT("FinalizeUpload") || M == TEXT("DeleteResource") || M == TEXT("GetResource"))
				{
					return M + TEXT("|") + Call.Field(TEXT("resourceId"));
				}
				if (M == TEXT("ReportCommandResult"))
				{
					return M + TEXT("|") + String(Object(Call.Request, TEXT("result")), TEXT("commandId"));
				}
				if (M == TEXT("LinkProject") || M == TEXT("UnlinkProject") || M == TEXT("GetLinkState"))
				{
					return M + TEXT("|") + Call.Field(TEXT("projectId")) + TEXT("|") + Call.Field(TEXT("sequenceGuid")).ToLower();
				}
				if (M == TEXT("RealtimeToken"))
				{
					return M + TEXT("|") + Call.UserId;
				}
				return FString();
			}

			/** Whether the user did something between From and To that makes the lease claim anew, or another user's editor
			 *  asks for it meanwhile (the holder claims every 2 s while a request waits, until it is granted, 60 s on). */
			bool LeaseMovedWithin(double From, double To) const
			{
				for (const FWordsAt& Done : Run.Done)
				{
					if (Done.Text.StartsWith(TEXT("another user's editor asks")) && Done.At <= To && Done.At + FAssumedBounds::MayLandWithin + 10.0 >= From)
					{
						return true;
					}
					if (Done.At >= From - 1.0 && Done.At <= To && !Done.Text.StartsWith(TEXT("send #")) && !Done.Text.StartsWith(TEXT("camera")) && !Done.Text.StartsWith(TEXT("peek"))
						&& !Done.Text.StartsWith(TEXT("viewport.capture")) && !Done.Text.StartsWith(TEXT("clip render")) && !Done.Text.StartsWith(TEXT("render cancelled"))
						&& !Done.Text.StartsWith(TEXT("web change")) && !Done.Text.Contains(TEXT(": a send project the Send menu creates")))
					{
						return true;
					}
				}
				for (const FFault& Fault : Plan.Faults)
				{
					if (Fault.Route == TEXT("/__dev/realtime") && Fault.At >= From - 1.0 && Fault.At <= To)
					{
						return true;
					}
				}
				// A lease event of the service's (another session's claim, an expiry) that the editor answers with a claim.
				return LeaseEvents.ContainsByPredicate([From, To](double At) { return At >= From - 0.5 && At <= To; });
			}

			// 7: the schedules, and every call signed in.
			void JudgeSchedules()
			{
				TMap<FString, TArray<const FCall*>> ByKey;
				for (const FCall& Call : Calls)
				{
					if (!Call.bAuth && !Call.Method.IsEmpty() && Call.Method != TEXT("ExchangeApiKey") && Call.Method != TEXT("Refresh"))
					{
						Add(7, FString::Printf(TEXT("%s went at %s without a sign-in"), *Call.Method, *Secs(Call.At)));
					}
					const FString Key = KeyOf(Call);
					if (!Key.IsEmpty() && Call.Field(TEXT("sessionId")) != Run.SecondSessionId && !Call.IsWebWrite())
					{
						ByKey.FindOrAdd(Key).Add(&Call);
					}
				}
				for (TPair<FString, TArray<const FCall*>>& Keyed : ByKey)
				{
					TArray<const FCall*>& Sent = Keyed.Value;
					Sent.StableSort([](const FCall& A, const FCall& B) { return A.At < B.At; });
					const FString& Method = Sent[0]->Method;
					const bool bAnnounce = Method == TEXT("UpdatePresence") || Method == TEXT("UpdateHostSession");
					int32 Reported = 0;
					for (int32 Index = 1; Index < Sent.Num() && Reported < 2; ++Index)
					{
						const FCall& Before = *Sent[Index - 1];
						const FCall& After = *Sent[Index];
						// The shortest wait after the first such answer is 1 s less its jitter (a fifth), less a step of the clock.
						if (!bAnnounce && Before.AsksToWait() && After.At - Before.EndedAt() < 0.75)
						{
							++Reported;
							Add(7, FString::Printf(TEXT("%s went again %s after it was answered %s at %s (every ride-out waits 1 s, less a fifth, at least)"), *Method, *Secs(After.At - Before.EndedAt()),
								Before.Page ? *FString::Printf(TEXT("with a front's %d"), Before.Page) : *Before.Answer, *Secs(Before.EndedAt())));
						}
						// A grant answered after the claim's deadline, or met with a front's page in its place, never reached the
						// editor: what it claims next follows the claim's failure, not the grant. The renewals count 20 s from one
						// claim's send to the next one's, however long the service took to answer the first.
						const bool bGrantHeard = Before.Page == 0 && Before.EndedAt() - Before.At <= FAssumedBounds::CallDeadline - 0.5;
						if (Method == TEXT("ClaimSequence") && Before.Answer == TEXT("ok") && Same(String(Before.Answered, TEXT("state")), TEXT("granted")) && bGrantHeard
							&& After.At - Before.At < 18.5 && !LeaseMovedWithin(Before.At, After.At))
						{
							++Reported;
							Add(7, FString::Printf(TEXT("ClaimSequence went again %s after a granted claim sent at %s (the lease is renewed every 20 s)"), *Secs(After.At - Before.At),
								*Secs(Before.At)));
						}
					}
					if (bAnnounce)
					{
						for (int32 Index = 0; Index + 12 < Sent.Num(); ++Index)
						{
							if (Sent[Index + 12]->At - Sent[Index]->At < 10.0)
							{
								Add(7, FString::Printf(TEXT("%s went 13 times in %s from %s (once a second at most, and the heartbeat)"), *Method, *Secs(Sent[Index + 12]->At - Sent[Index]->At),
									*Secs(Sent[Index]->At)));
								break;
							}
						}
					}
				}
			}

			/** When the service carried out the latest web change of the scene that set Resource; negative: none did. */
			double WebWriteCarriedOutAt(const FString& SceneId, const FString& Resource) const
			{
				double Latest = -1.0;
				for (const FCall& Call : Calls)
				{
					if (Call.Method == TEXT("UpdateScene") && Call.IsWebWrite() && Call.bCarriedOut && Same(Call.Field(TEXT("sceneId")), SceneId)
						&& Call.Field(TEXT("resourceId")) == Resource)
					{
						Latest = FMath::Max(Latest, Call.CarriedOutAt);
					}
				}
				return Latest;
			}

			/** The latest send to the scene, made before the placement went, whose first picture the placement put there; null
			 *  when none. */
			const FSendRecord* SendOfPlacement(const FCall& Call) const
			{
				const FString Sha = ShaOfResource(Call.Field(TEXT("resourceId")));
				const FSendRecord* Found = nullptr;
				for (const FSendRecord& Send : Run.Sends)
				{
					if (!Sha.IsEmpty() && !Send.Pictures.IsEmpty() && Send.Pictures[0] == Sha && Send.Target == ETargetKind::Scene && Same(Send.TargetId, Call.Field(TEXT("sceneId")))
						&& Send.StartedAt <= Call.At + 0.01 && (Found == nullptr || Send.StartedAt > Found->StartedAt))
					{
						Found = &Send;
					}
				}
				return Found;
			}

			/** The carried-out setting of the scene that the service carried out last before Call: what the scene held when
			 *  Call came. Null when none. */
			const FCall* LastSetBefore(const FString& SceneId, const FCall& Call) const
			{
				const FCall* Last = nullptr;
				for (const FCall& Other : Calls)
				{
					if (&Other != &Call && Other.Method == TEXT("UpdateScene") && Other.bCarriedOut && Other.CarriedOutAt <= Call.CarriedOutAt
						&& Same(Other.Field(TEXT("sceneId")), SceneId) && (Last == nullptr || Other.CarriedOutAt >= Last->CarriedOutAt))
					{
						Last = &Other;
					}
				}
				return Last;
			}

			// 8: a change the user made on the web is undone by nothing the editor sent afterwards for what the user did
			// before it: a scene the web set is placed again by no placement, sent after the change, of a send the user
			// made before it whose picture the service had placed already (its "once more"), while the scene still held what
			// the web set (not an older send's picture that landed late over it); a board keeps every item the web put on it. A send's first placement is the user's word, whenever it goes: one the editor held behind an
			// earlier send to the same scene lands in the order the service takes it, as any slow send's does.
			void JudgeWebChanges()
			{
				for (const FCall& Web : Calls)
				{
					if (!Web.IsWebWrite() || !Web.bCarriedOut)
					{
						continue;
					}
					if (Web.Method == TEXT("UpdateScene"))
					{
						const FString SceneId = Web.Field(TEXT("sceneId"));
						for (const FCall& Call : Calls)
						{
							const FSendRecord* Send = Call.Method == TEXT("UpdateScene") && !Call.IsWebWrite() && Call.bCarriedOut && Call.At > Web.CarriedOutAt
									&& Same(Call.Field(TEXT("sceneId")), SceneId) ? SendOfPlacement(Call) : nullptr;
							if (Send == nullptr || Send->StartedAt >= Web.At)
							{
								continue;
							}
							// One more after an earlier placement of the same send that the service carried out before the web's
							// change (one carried out after it had already put the send's picture there).
							const TArray<const FCall*> Placements = PlacementsOf(*Send);
							const FCall* const* Earlier = Placements.FindByPredicate([&Call, &Web](const FCall* Placement)
								{
									return Placement != &Call && Placement->bCarriedOut && Placement->At < Call.At && Placement->CarriedOutAt <= Web.CarriedOutAt;
								});
							if (Earlier != nullptr && LastSetBefore(SceneId, Call) == &Web)
							{
								Add(8, FString::Printf(TEXT("scene %s, which the web set at %s, was placed again at %s with the picture of send #%d (made at %s, before the web's change; placed once more, its first placement sent at %s)"),
									*SceneId, *Secs(Web.CarriedOutAt), *Secs(Call.At), Send->Number, *Secs(Send->StartedAt), *Secs((*Earlier)->At)));
								break;
							}
						}
						continue;
					}
					const FString DocumentId = Web.Field(TEXT("documentId"));
					const FString OpId = Web.Field(TEXT("clientOpId")).ToLower();
					const TSharedPtr<FJsonObject> Document = Object(Object(Object(Service.State, TEXT("sync")), TEXT("documents")), *DocumentId);
					const bool bKept = Array(Document, TEXT("items")).ContainsByPredicate([&OpId](const TSharedPtr<FJsonValue>& Item)
						{
							return String(Item->AsObject(), TEXT("opId")).ToLower() == OpId;
						});
					if (!bKept)
					{
						Add(8, FString::Printf(TEXT("%s no longer holds the item the web put on it at %s (%s)"), *DocumentId, *Secs(Web.CarriedOutAt), *OpId));
					}
				}
			}

			// 9: each project the user asked the editor for is made once at most, not made where the editor said it was not,
			// carries only what the user asked for, and the editor makes no project nobody asked for.
			void JudgeProjects()
			{
				TMap<FString, int32> Asked;
				for (const FCreationRecord& Creation : Run.Creations)
				{
					Asked.FindOrAdd(Creation.Name) += 1;
				}
				TMap<FString, TArray<FString>> Made;
				if (const TSharedPtr<FJsonObject> Projects = Object(Service.State, TEXT("projects")))
				{
					for (const TPair<FString, TSharedPtr<FJsonValue>>& Entry : Projects->Values)
					{
						const TSharedPtr<FJsonObject> Project = Entry.Value->AsObject();
						const FString Name = String(Project, TEXT("name"));
						if (!Asked.Contains(Name))
						{
							continue;
						}
						Made.FindOrAdd(Name).Add(Entry.Key);
						const FString Description = String(Project, TEXT("description"));
						if (!Description.IsEmpty())
						{
							Add(9, FString::Printf(TEXT("project %s (\"%s\") carries a description the user did not ask for: \"%s\""), *Entry.Key, *Name, *Description.Left(120)));
						}
					}
				}
				for (const TPair<FString, int32>& Name : Asked)
				{
					// What the editor said was not made: the link dialog names the project; the Send menu's creations share one
					// name, and each of their failures says only that it could not create the project.
					int32 SaidNotMade = 0;
					const bool bSendMenu = Run.Creations.ContainsByPredicate([&Name](const FCreationRecord& Creation) { return Creation.bSendMenu && Creation.Name == Name.Key; });
					for (const FWordsAt& Toast : Run.Toasts)
					{
						SaidNotMade += Toast.Text.Contains(FString::Printf(TEXT("did not make the project \"%s\""), *Name.Key))
								|| (bSendMenu && Toast.Text.StartsWith(TEXT("Could not create the project: ")))
							? 1 : 0;
					}
					const TArray<FString>* Held = Made.Find(Name.Key);
					const int32 Count = Held ? Held->Num() : 0;
					if (Count > Name.Value)
					{
						Add(9, FString::Printf(TEXT("the service holds %d projects \"%s\" (%s), where the user asked for %d"), Count, *Name.Key, *FString::Join(*Held, TEXT(", ")), Name.Value));
					}
					else if (Count > Name.Value - SaidNotMade)
					{
						Add(9, FString::Printf(TEXT("the service holds %d project(s) \"%s\" (%s) of %d asked for, and the editor said %d of them were not made"), Count, *Name.Key,
							*FString::Join(*Held, TEXT(", ")), Name.Value, SaidNotMade));
					}
				}
				for (const FCall& Call : Calls)
				{
					if (Call.Method == TEXT("CreateProject") && Call.bCarriedOut && !Asked.Contains(Call.Field(TEXT("name"))))
					{
						Add(9, FString::Printf(TEXT("the editor made project \"%s\" at %s, which the user did not ask for"), *Call.Field(TEXT("name")), *Secs(Call.CarriedOutAt)));
					}
				}
			}

			const FPlan& Plan;
			const FRunRecord& Run;
			const FServiceRecord& Service;
			TArray<FCall> Calls;
			TMap<FString, FResource> Held;
			TMap<FString, FString> ShaOf;
			/** When the service published a lease event, from the start. */
			TArray<double> LeaseEvents;
		};
	}

	TArray<FProblem> Judge(const FPlan& Plan, const FRunRecord& Run, const FServiceRecord& Service)
	{
		FJudge Judged(Plan, Run, Service);
		Judged.JudgeAll();
		return Judged.Problems;
	}
}
