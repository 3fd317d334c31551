// The two link dialogs against the dev service, opened as the Link menu opens them (modal, driven by the
// stand-in's modal hook): what they send, what they show when the service refuses, and what gets linked.
#include "Link/ZizevaLinkTestSupport.h"

#include "Link/SZizevaCreateLinkDialog.h"
#include "Connect/ZizevaConnectCall.h"
#include "Link/SZizevaLinkExistingDialog.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SComboBox.h"
#include "Widgets/SWindow.h"
#include "Link/ZizevaLinkFlow.h"

#include <algorithm>

using namespace ZizevaLinkTest;
using ZizevaTest::PumpUntil;

namespace
{
	using FStringCombo = SComboBox<TSharedPtr<FString>>;
	using FProjectList = SListView<TSharedPtr<FZizevaProjectRow>>;

	TSharedRef<SButton> ButtonLabelled(const TSharedRef<SWidget>& Root, const FString& Label)
	{
		const TSharedPtr<SWidget> Text = FStandInSlate::FindWidgetByText(Root, Label);
		check(Text.IsValid());
		return StaticCastSharedRef<SButton>(FStandInSlate::FindAncestorOfType(Text.ToSharedRef(), FName(TEXT("SButton"))).ToSharedRef());
	}

	/** Picks the combo's option whose label (as the combo lists it) is the text. */
	void Choose(const TSharedRef<SWidget>& Combo, const FString& Label)
	{
		const TSharedRef<FStringCombo> Typed = StaticCastSharedRef<FStringCombo>(Combo);
		EXPECT_TRUE(FStandInSlate::Click(FStandInSlate::FindWidgetByType(Combo, FName(TEXT("SButton"))).ToSharedRef()));
		const TSharedRef<SWidget> List = Typed->GetComboListView().ToSharedRef();
		FStandInSlate::LayOut(List, FVector2D(300.0, 600.0));
		for (const TSharedPtr<FString>& Item : Typed->GetComboListView()->GetItems())
		{
			const TSharedPtr<ITableRow> Row = Typed->GetComboListView()->WidgetFromItem(Item);
			if (Row.IsValid() && FStandInSlate::FindWidgetByText(Row->AsWidget(), Label).IsValid())
			{
				Typed->SetSelectedItem(Item, ESelectInfo::OnMouseClick);
				return;
			}
		}
		ADD_FAILURE() << "no choice " << TCHAR_TO_UTF8(*Label);
	}

	class FLinkDialogPeerTest : public FLinkPeerTest
	{
	protected:
		void SetUp() override
		{
			FLinkPeerTest::SetUp();
			Services->SeedMarkers = [this](const FString& Mode) { Seeds.Add(Mode); };
		}

		/** Opens the create dialog from the holder as the Link menu does; Drive acts in the open window. */
		void OpenCreateDialog(TFunction<void(const TSharedRef<SWindow>&, const TSharedRef<SWidget>&)> Drive)
		{
			FStandInSlate::SetModalWindowHandler([&Drive](const TSharedRef<SWindow>& Window)
			{
				FStandInSlate::LayOut(Window->GetContent(), FVector2D(600.0, 400.0));
				Drive(Window, Window->GetContent());
			});
			SZizevaCreateLinkDialog::Open(Services, nullptr);
			FStandInSlate::SetModalWindowHandler(nullptr);
		}

		/** A case of a table afresh: the service emptied, signed in anew, nothing linked, nothing shown. */
		void StartAfresh()
		{
			Dev(TEXT("POST"), TEXT("/__dev/reset"));
			const TSharedRef<FJsonObject> Pair = Dev(TEXT("POST"), TEXT("/__auth/pair"), TEXT("{}"));
			Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));
			Track->ClearLink();
			FStandInNotifications::Reset();
			FStandInMessageDialog::Reset();
		}

		/** Creates and links a project of that name, as the user does in the create dialog. */
		void CreateNamed(const FString& Name)
		{
			OpenCreateDialog([&Name](const TSharedRef<SWindow>&, const TSharedRef<SWidget>& Dialog)
			{
				FStandInSlate::TypeText(FStandInSlate::FindWidgetByType(Dialog, FName(TEXT("SEditableTextBox"))).ToSharedRef(), Name);
				FStandInSlate::Click(ButtonLabelled(Dialog, TEXT("Create and link")));
			});
		}

		/** Opens the link-existing dialog; true once its window showed (Drive acts in it). */
		bool OpenLinkDialog(TFunction<void(const TSharedRef<SWindow>&, const TSharedRef<SWidget>&)> Drive)
		{
			bool bShown = false;
			FStandInSlate::SetModalWindowHandler([&Drive, &bShown](const TSharedRef<SWindow>& Window)
			{
				bShown = true;
				FStandInSlate::LayOut(Window->GetContent(), FVector2D(600.0, 600.0));
				Drive(Window, Window->GetContent());
			});
			SZizevaLinkExistingDialog::Open(Services, nullptr);
			const int32 Boxes = FStandInMessageDialog::GetQuestions().Num();
			EXPECT_TRUE(PumpUntil([&bShown, Boxes]() { return bShown || FStandInMessageDialog::GetQuestions().Num() > Boxes; }, 20.0));
			FStandInSlate::SetModalWindowHandler(nullptr);
			return bShown;
		}

		/** Seeds the dev service with projects; their ids, oldest update first. */
		TArray<FString> SeedProjects(const FString& Body)
		{
			TArray<FString> Ids;
			const TSharedRef<FJsonObject> Answer = Dev(TEXT("POST"), TEXT("/__dev/projects"), Body);
			for (const TSharedPtr<FJsonValue>& Id : Answer->GetArrayField(TEXT("ids")))
			{
				Ids.Add(Id->AsString());
			}
			return Ids;
		}

		/** The page numbers of the list requests the dev service received, after checking each asked for 100
		 *  newest-first and nothing else. */
		TArray<int32> RequestedPages()
		{
			TArray<int32> Pages;
			const TSharedRef<FJsonObject> Now = State();
			const TArray<TSharedPtr<FJsonValue>>* Requests = nullptr;
			if (!Now->TryGetArrayField(TEXT("projectListRequests"), Requests))
			{
				return Pages;
			}
			for (const TSharedPtr<FJsonValue>& Value : *Requests)
			{
				const TSharedPtr<FJsonObject> Request = Value->AsObject();
				EXPECT_EQ(Request->Values.Num(), 2);
				EXPECT_EQ(Request->GetStringField(TEXT("sort")), TEXT("-updated"));
				const TSharedPtr<FJsonObject> Page = Request->GetObjectField(TEXT("page"));
				EXPECT_EQ(Page->Values.Num(), 2);
				EXPECT_EQ(Page->GetIntegerField(TEXT("perPage")), 100);
				Pages.Add(Page->GetIntegerField(TEXT("page")));
			}
			return Pages;
		}

		static TArray<TSharedPtr<FZizevaProjectRow>> Listed(const TSharedRef<SWidget>& Dialog)
		{
			const TSharedPtr<SWidget> List = FStandInSlate::FindWidgetByType(Dialog, FName(TEXT("SListView<TSharedPtr<FZizevaProjectRow>>")));
			return List.IsValid() ? StaticCastSharedPtr<FProjectList>(List)->GetItems() : TArray<TSharedPtr<FZizevaProjectRow>>();
		}

		static void Pick(const TSharedRef<SWidget>& Dialog, int32 Index)
		{
			const TSharedRef<FProjectList> List =
				StaticCastSharedRef<FProjectList>(FStandInSlate::FindWidgetByType(Dialog, FName(TEXT("SListView<TSharedPtr<FZizevaProjectRow>>"))).ToSharedRef());
			List->SetSelection(List->GetItems()[Index], ESelectInfo::OnMouseClick);
		}

		TArray<FString> Seeds;
	};
}

// ---------------------------------------------------------------------------------------------------------
// Create project
// ---------------------------------------------------------------------------------------------------------

TEST_F(FLinkDialogPeerTest, CreatingSendsTheTrimmedNameAndLinksTheNewProjectWithTheChoices)
{
	OpenCreateDialog([](const TSharedRef<SWindow>& Window, const TSharedRef<SWidget>& Dialog)
	{
		EXPECT_EQ(Window->GetTitle().ToString(), TEXT("Create Zizeva project"));
		FStandInSlate::TypeText(FStandInSlate::FindWidgetByType(Dialog, FName(TEXT("SEditableTextBox"))).ToSharedRef(), TEXT("  Night Shoot \t"));
		const TArray<TSharedRef<SWidget>> Combos = FStandInSlate::FindWidgetsByType(Dialog, FName(TEXT("SComboBox<TSharedPtr<FString>>")));
		ASSERT_EQ(Combos.Num(), 3);
		Choose(Combos[0], TEXT("21:9"));
		Choose(Combos[1], TEXT("Storyboard only"));
		Choose(Combos[2], TEXT("One marker for the whole sequence"));
		EXPECT_TRUE(FStandInSlate::Click(ButtonLabelled(Dialog, TEXT("Create and link"))));
	});

	// The window closed first; the project is made and then linked.
	ASSERT_TRUE(PumpUntil([this]() { return !Track->GetProjectId().IsEmpty(); }));
	const TSharedPtr<FJsonObject> Projects = State()->GetObjectField(TEXT("projects"));
	ASSERT_EQ(Projects->Values.Num(), 1);
	const TSharedPtr<FJsonObject> Made = Projects->Values.CreateConstIterator()->Value->AsObject();
	EXPECT_EQ(Made->GetStringField(TEXT("name")), TEXT("Night Shoot"));
	EXPECT_EQ(Made->GetStringField(TEXT("aspectRatio")), TEXT("21:9"));
	const FString ProjectId = Made->GetStringField(TEXT("id"));
	EXPECT_EQ(Track->GetProjectId(), ProjectId);
	EXPECT_EQ(Track->GetSyncTarget(), EZizevaSyncTarget::Storyboard);
	EXPECT_EQ(Seeds, TArray<FString>({TEXT("whole")}));
	EXPECT_EQ(Services->ProjectName, TEXT("Night Shoot"));
	EXPECT_EQ(Services->AspectRatio, TEXT("21:9"));
	EXPECT_EQ(LaunchedUrls, TArray<FString>({PageOf(ProjectId)}));
	EXPECT_EQ(Toasts(), std::vector<FToast>({{Str(FString::Printf(TEXT("Linked %s to Night Shoot."), *Sequence->GetName())), false}}));
	EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(FLinkDialogPeerTest, CancelAndTheCloseBoxSendNothing)
{
	OpenCreateDialog([](const TSharedRef<SWindow>&, const TSharedRef<SWidget>& Dialog) { FStandInSlate::Click(ButtonLabelled(Dialog, TEXT("Cancel"))); });
	OpenCreateDialog([](const TSharedRef<SWindow>& Window, const TSharedRef<SWidget>&) { Window->RequestDestroyWindow(); });
	ZizevaTest::PumpFor(0.2);
	EXPECT_FALSE(CalledMethods().Contains(TEXT("CreateProject")));
	EXPECT_TRUE(Track->GetProjectId().IsEmpty());
	EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(FLinkDialogPeerTest, ARefusedCreateShowsOneMessageAndLinksNothing)
{
	ScriptFailure(TEXT("zizeva.projects.v1.ProjectsService/CreateProject"), TEXT("failed_precondition"), TEXT("LINK_EXISTS"));
	OpenCreateDialog([](const TSharedRef<SWindow>&, const TSharedRef<SWidget>& Dialog) { FStandInSlate::Click(ButtonLabelled(Dialog, TEXT("Create and link"))); });

	ASSERT_TRUE(PumpUntil([]() { return !FStandInMessageDialog::GetQuestions().IsEmpty(); }));
	ZizevaTest::PumpFor(0.1);
	EXPECT_EQ(MessageBoxes(), std::vector<std::string>({"This project is already linked to another sequence."}));
	EXPECT_EQ(FStandInMessageDialog::GetQuestions()[0].MessageType, EAppMsgType::Ok);
	EXPECT_TRUE(Track->GetProjectId().IsEmpty());
	EXPECT_TRUE(Seeds.IsEmpty());
	EXPECT_TRUE(LaunchedUrls.IsEmpty());
}

TEST_F(FLinkDialogPeerTest, AnAnswerWithoutAProjectSaysNothingWasLinked)
{
	Dev(TEXT("POST"), TEXT("/__dev/script"), TEXT("{\"method\": \"zizeva.projects.v1.ProjectsService/CreateProject\", \"answer\": {}}"));
	OpenCreateDialog([](const TSharedRef<SWindow>&, const TSharedRef<SWidget>& Dialog) { FStandInSlate::Click(ButtonLabelled(Dialog, TEXT("Create and link"))); });

	ASSERT_TRUE(PumpUntil([]() { return !FStandInMessageDialog::GetQuestions().IsEmpty(); }));
	EXPECT_EQ(MessageBoxes(), std::vector<std::string>({"Zizeva did not return the new project, so the sequence was not linked."}));
	EXPECT_TRUE(Track->GetProjectId().IsEmpty());
}

// The creation reads the user's projects of its name before it goes: the services go away while it is on its way, and
// its refusal, answered after that, shows nothing.
TEST_F(FLinkDialogPeerTest, AnAnswerAfterTheServicesWentAwayIsDropped)
{
	Dev(TEXT("POST"), TEXT("/__dev/script"), TEXT("{\"method\": \"zizeva.projects.v1.ProjectsService/CreateProject\", \"delayMs\": 300, ")
		TEXT("\"fail\": {\"code\": \"failed_precondition\", \"message\": \"scripted failed_precondition\", \"reason\": \"STORAGE_EXCEEDED\"}}"));
	OpenCreateDialog([](const TSharedRef<SWindow>&, const TSharedRef<SWidget>& Dialog) { FStandInSlate::Click(ButtonLabelled(Dialog, TEXT("Create and link"))); });
	ASSERT_TRUE(PumpUntil([this]() { return CalledMethods().Contains(TEXT("CreateProject")); }));
	Services.Reset();
	ZizevaTest::PumpFor(0.6);
	EXPECT_TRUE(MessageBoxes().empty());
}

// A creation that ends without the service's word is looked for among the user's projects: at once (its answer was lost),
// and once more when it can no longer land (the service carried it out late). Found, the sequence is linked to it and no
// second project is made; not found by then, or not to be looked for once the user signed out, the editor says so.
// Judged by the projects the service holds.
TEST_F(FLinkDialogPeerTest, ACreationWithoutTheServicesWordIsFoundRatherThanMadeAgain)
{
	const ZizevaTest::FScopedVirtualClock Clock;
	// Longer than the editor's steps through its own 30 s take on a busy machine.
	const int32 HeldMs = int32(ZizevaTest::WorkSeconds(8.0) * 1000.0);
	// Whether N toasts show, after a moment of real time at each step of the editor's for the service's answers.
	const auto Shows = [](size_t Count)
	{
		ZizevaTest::PumpFor(0.02);
		return Toasts().size() >= Count;
	};
	const std::string Waiting = "Zizeva has not confirmed the project \"Night Shoot\" (client deadline exceeded). It may still make it: in 30 s the editor "
		"looks for it and links the sequence to it if it is there. Do not create it again meanwhile.";
	const std::string Linked = Str(FString::Printf(TEXT("Linked %s to Night Shoot."), *Sequence->GetName()));
	struct FCase
	{
		const char* Name;
		FString Script;
		/** Signs out once the first look found nothing. */
		bool bSignOut;
		/** The service carries the creation out while the editor waits (in real time). */
		bool bLandsInTheWait;
		std::vector<FToast> Shown;
		int32 Made;
	};
	const FCase Cases[] = {
		{"its answer lost", TEXT("{\"method\": \"zizeva.projects.v1.ProjectsService/CreateProject\", \"answerDelayMs\": 120000}"), false, false,
			{{Linked, false}}, 1},
		{"carried out late", FString::Printf(TEXT("{\"method\": \"zizeva.projects.v1.ProjectsService/CreateProject\", \"holdMs\": %d}"), HeldMs), false, true,
			{{Waiting, true}, {Linked, false}}, 1},
		{"held past the time it can land in", TEXT("{\"method\": \"zizeva.projects.v1.ProjectsService/CreateProject\", \"holdMs\": 600000}"), false, false,
			{{Waiting, true}, {"Zizeva did not make the project \"Night Shoot\" (client deadline exceeded), so the sequence was not linked.", true}}, 0},
		{"signed out in the wait", TEXT("{\"method\": \"zizeva.projects.v1.ProjectsService/CreateProject\", \"holdMs\": 600000}"), true, false,
			{{Waiting, true}, {"Zizeva did not confirm the project \"Night Shoot\" (client deadline exceeded), and the sign-in it was made with ended before the editor "
				"could look for it. If Zizeva lists it, link the sequence to it with Link to existing project.", true}}, 0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		StartAfresh();
		Dev(TEXT("POST"), TEXT("/__dev/script"), Case.Script);
		const auto MadeNow = [this]()
		{
			int32 Count = 0;
			const TSharedRef<FJsonObject> Now = State();
			for (const auto& Entry : Now->GetObjectField(TEXT("projects"))->Values)
			{
				Count += Entry.Value->AsObject()->GetStringField(TEXT("name")) == TEXT("Night Shoot") ? 1 : 0;
			}
			return Count;
		};
		CreateNamed(TEXT("Night Shoot"));
		// Out of time at 30 s, and looked for at once.
		ASSERT_TRUE(ZizevaTest::StepVirtualUntil([&Shows]() { return Shows(1); }, FZizevaApi::DefaultDeadline().GetTotalSeconds() + 10.0, 0.5));
		if (Case.bSignOut)
		{
			Session->SignOut();
		}
		if (Case.bLandsInTheWait)
		{
			ASSERT_EQ(MadeNow(), 0) << "made before the editor's first look";
			ASSERT_TRUE(PumpUntil([&MadeNow]() { return MadeNow() == 1; }, 30.0));
		}
		ASSERT_TRUE(ZizevaTest::StepVirtualUntil([&Shows, &Case]() { return Shows(Case.Shown.size()); }, FConnectCallCore::MayLandWithinSeconds + 10.0, 0.5));
		ZizevaTest::PumpFor(0.2);

		EXPECT_EQ(Toasts(), Case.Shown);
		EXPECT_TRUE(MessageBoxes().empty());
		EXPECT_EQ(MadeNow(), Case.Made) << "a second project was made";
		EXPECT_EQ(ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("CreateProject")), 1);
		if (Case.Made == 1)
		{
			EXPECT_FALSE(Track->GetProjectId().IsEmpty());
			EXPECT_EQ(State()->GetObjectField(TEXT("projects"))->GetObjectField(Track->GetProjectId())->GetStringField(TEXT("name")), TEXT("Night Shoot"));
		}
		else
		{
			EXPECT_TRUE(Track->GetProjectId().IsEmpty());
		}
	}
}

// A project the editor creates carries what the user asked for (its name, its aspect) and nothing of the editor's own: no
// description the user did not write, which the web would show. One whose creation had no answer is told from the user's
// other projects of its name by what was there before it went: the sequence links to the new one, never to an older one
// of the name, and a creation not carried out in time takes none of those. Without the user's projects as they were before
// it went, such a creation is not known: the editor says so and links nothing. Judged by the projects the service holds.
TEST_F(FLinkDialogPeerTest, ACreatedProjectCarriesOnlyWhatTheUserAskedFor)
{
	const ZizevaTest::FScopedVirtualClock Clock;
	struct FCase
	{
		const char* Name;
		/** The creation's script (none: answered at once). */
		FString Script;
		/** The user made a project of the same name before. */
		bool bOlderOfTheName;
		bool bMade;
		/** The user's projects cannot be read before the creation goes. */
		bool bUnreadBefore = false;
	};
	const FString AnswerLost = TEXT("{\"method\": \"zizeva.projects.v1.ProjectsService/CreateProject\", \"answerDelayMs\": 120000}");
	const FCase Cases[] = {
		{"answered", FString(), false, true},
		{"answered, with an older project of its name", FString(), true, true},
		{"its answer lost, with an older project of its name", AnswerLost, true, true},
		{"not carried out in time, with an older project of its name", TEXT("{\"method\": \"zizeva.projects.v1.ProjectsService/CreateProject\", \"holdMs\": 600000}"), true, false},
		{"its answer lost, the user's projects unread before it went", AnswerLost, true, true, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		StartAfresh();
		const TArray<FString> Older = Case.bOlderOfTheName
			? SeedProjects(TEXT("{\"projects\": [{\"name\": \"Night Shoot\", \"description\": \"The first night\", \"aspectRatio\": \"4:3\"}]}"))
			: TArray<FString>();
		if (!Case.Script.IsEmpty())
		{
			Dev(TEXT("POST"), TEXT("/__dev/script"), Case.Script);
		}
		if (Case.bUnreadBefore)
		{
			ScriptFailure(TEXT("zizeva.projects.v1.ProjectsService/ListProjects"), TEXT("permission_denied"), TEXT(""));
		}
		CreateNamed(TEXT("Night Shoot"));
		// Linked, or said not to be made once it can no longer land; a moment of real time at each step for the answers.
		const auto Ended = [this]()
		{
			ZizevaTest::PumpFor(0.02);
			const std::vector<FToast> Shown = Toasts();
			return !Track->GetProjectId().IsEmpty() || std::any_of(Shown.begin(), Shown.end(), [](const FToast& Toast)
				{
					return Toast.Text.find("did not make") != std::string::npos || Toast.Text.find("did not confirm") != std::string::npos;
				});
		};
		ASSERT_TRUE(ZizevaTest::StepVirtualUntil(Ended, FZizevaApi::DefaultDeadline().GetTotalSeconds() + FConnectCallCore::MayLandWithinSeconds + 20.0, 0.5));

		TArray<FString> Made;
		const TSharedRef<FJsonObject> Held = State();
		for (const auto& Entry : Held->GetObjectField(TEXT("projects"))->Values)
		{
			const TSharedPtr<FJsonObject> Project = Entry.Value->AsObject();
			if (Project->GetStringField(TEXT("name")) == TEXT("Night Shoot") && !Older.Contains(Entry.Key))
			{
				Made.Add(Entry.Key);
				FString Description;
				Project->TryGetStringField(TEXT("description"), Description);
				EXPECT_EQ(Description, TEXT("")) << "a description the user did not write";
			}
		}
		EXPECT_EQ(Made.Num(), Case.bMade ? 1 : 0);
		EXPECT_EQ(ZizevaDevServiceTest::CountCalls(BaseUrl, TEXT("CreateProject")), 1);
		EXPECT_EQ(Track->GetProjectId(), Case.bMade && !Case.bUnreadBefore && Made.Num() == 1 ? Made[0] : FString()) << "linked to another project of the name";
		if (Case.bUnreadBefore)
		{
			EXPECT_EQ(Toasts(), std::vector<FToast>({{"Zizeva did not confirm the project \"Night Shoot\" (client deadline exceeded), and your projects could not be read to see "
				"whether it was made (scripted permission_denied). If Zizeva lists it, link the sequence to it with Link to existing project.", true}}));
		}
	}
}

// ---------------------------------------------------------------------------------------------------------
// Link to an existing project
// ---------------------------------------------------------------------------------------------------------

TEST_F(FLinkDialogPeerTest, TheProjectsArriveNewestFirstOnePageAfterAnother)
{
	struct FCase
	{
		int32 Count;
		TArray<int32> Pages;
		int32 Listed;
		bool bCapped;
	};
	const FCase Cases[] = {{0, {1}, 0, false}, {250, {1, 2, 3}, 250, false}, {1150, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1000, true}};
	int32 Seeded = 0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Count);
		Dev(TEXT("POST"), TEXT("/__dev/reset"));
		const TSharedRef<FJsonObject> Pair = Dev(TEXT("POST"), TEXT("/__auth/pair"), TEXT("{}"));
		Session->SetTokens(Pair->GetStringField(TEXT("accessToken")), Pair->GetStringField(TEXT("refreshToken")));
		SeedProjects(FString::Printf(TEXT("{\"count\": %d, \"namePrefix\": \"Project\"}"), Case.Count));
		Seeded = Case.Count;

		TArray<FString> Names;
		bool bNotice = false;
		bool bEmptyText = false;
		ASSERT_TRUE(OpenLinkDialog([&](const TSharedRef<SWindow>& Window, const TSharedRef<SWidget>& Dialog)
		{
			EXPECT_EQ(Window->GetTitle().ToString(), TEXT("Link to Zizeva project"));
			for (const TSharedPtr<FZizevaProjectRow>& Row : Listed(Dialog))
			{
				Names.Add(Row->Name);
			}
			bNotice = FStandInSlate::FindWidgetByText(Dialog, TEXT("Showing the 1,000 most recently updated projects. Search to narrow.")).IsValid();
			bEmptyText = FStandInSlate::FindWidgetByText(Dialog, TEXT("No projects yet. Use Create project instead.")).IsValid();
		}));
		EXPECT_EQ(RequestedPages(), Case.Pages);
		ASSERT_EQ(Names.Num(), Case.Listed);
		if (Case.Listed > 0)
		{
			EXPECT_EQ(Names[0], FString::Printf(TEXT("Project %d"), Seeded));
			EXPECT_EQ(Names.Last(), FString::Printf(TEXT("Project %d"), Seeded - Case.Listed + 1));
		}
		EXPECT_EQ(bNotice, Case.bCapped);
		EXPECT_EQ(bEmptyText, Case.Listed == 0);
	}
	EXPECT_TRUE(Track->GetProjectId().IsEmpty());
}

TEST_F(FLinkDialogPeerTest, AFailingPageShowsItsErrorAndOpensNoDialog)
{
	SeedProjects(TEXT("{\"count\": 250}"));
	ScriptFailure(TEXT("zizeva.projects.v1.ProjectsService/ListProjects"), TEXT("permission_denied"), TEXT(""), 1);
	EXPECT_FALSE(OpenLinkDialog([](const TSharedRef<SWindow>&, const TSharedRef<SWidget>&) {}));
	EXPECT_EQ(MessageBoxes(), std::vector<std::string>({"scripted permission_denied"}));
	// Page 2 failed before the service read it; page 3 was never asked for.
	EXPECT_EQ(RequestedPages(), TArray<int32>({1}));
	EXPECT_EQ(CalledMethods(), TArray<FString>({TEXT("ListProjects"), TEXT("ListProjects")}));
}

TEST_F(FLinkDialogPeerTest, OnlyLinkOrADoubleClickLinkThePick)
{
	const TArray<FString> Ids = SeedProjects(TEXT("{\"projects\": [{\"name\": \"Older\", \"aspectRatio\": \"4:3\"}, {\"name\": \"Newer\", \"aspectRatio\": \"\"}]}"));

	// Cancel after a pick, and the title bar with a pick, link nothing.
	ASSERT_TRUE(OpenLinkDialog([](const TSharedRef<SWindow>&, const TSharedRef<SWidget>& Dialog)
	{
		Pick(Dialog, 0);
		FStandInSlate::Click(ButtonLabelled(Dialog, TEXT("Cancel")));
	}));
	ASSERT_TRUE(OpenLinkDialog([](const TSharedRef<SWindow>& Window, const TSharedRef<SWidget>& Dialog)
	{
		Pick(Dialog, 0);
		Window->RequestDestroyWindow();
	}));
	ZizevaTest::PumpFor(0.2);
	EXPECT_TRUE(Track->GetProjectId().IsEmpty());
	EXPECT_FALSE(CalledMethods().Contains(TEXT("LinkProject")));

	// A double-click on a row picks it and links it as scenes, unseeded, with the project's own aspect.
	ASSERT_TRUE(OpenLinkDialog([](const TSharedRef<SWindow>&, const TSharedRef<SWidget>& Dialog)
	{
		const TSharedPtr<SWidget> Row = FStandInSlate::FindAncestorOfType(FStandInSlate::FindWidgetByText(Dialog, TEXT("Older")).ToSharedRef(), FName(TEXT("STableRow<TSharedPtr<FZizevaProjectRow>>")));
		ASSERT_TRUE(Row.IsValid());
		FStandInSlate::DoubleClick(Row.ToSharedRef(), FVector2D(4.0, 4.0));
	}));
	ASSERT_TRUE(PumpUntil([this]() { return !Track->GetProjectId().IsEmpty(); }));
	EXPECT_EQ(Track->GetProjectId(), Ids[0]);
	EXPECT_EQ(Track->GetSyncTarget(), EZizevaSyncTarget::Scenes);
	EXPECT_EQ(Services->ProjectName, TEXT("Older"));
	EXPECT_EQ(Services->AspectRatio, TEXT("4:3"));
	EXPECT_TRUE(Seeds.IsEmpty());
	EXPECT_EQ(LaunchedUrls, TArray<FString>({PageOf(Ids[0])}));
	EXPECT_FALSE(CalledMethods().Contains(TEXT("GetProject")));

	// Link with the pick: a project without an aspect leaves the holder on the preset fallback.
	ASSERT_TRUE(OpenLinkDialog([](const TSharedRef<SWindow>&, const TSharedRef<SWidget>& Dialog)
	{
		Pick(Dialog, 0);
		EXPECT_TRUE(FStandInSlate::Click(ButtonLabelled(Dialog, TEXT("Link"))));
	}));
	ASSERT_TRUE(PumpUntil([this, &Ids]() { return Track->GetProjectId() == Ids[1]; }));
	EXPECT_EQ(Services->ProjectName, TEXT("Newer"));
	EXPECT_EQ(Services->AspectRatio, TEXT("16:9"));
}

TEST_F(FLinkDialogPeerTest, AStoryboardLinkIsRefusedWhereTheProjectAlreadyHoldsThisSequence)
{
	const FString Guid = GuidOf(Track);
	const FString Path = Sequence->GetPathName();
	ULevelSequence* Bare = FStandInLevelSequences::Create(TEXT("/Game/Cine/Seq_NoTrack"));
	struct FCase
	{
		const char* Name;
		FString Project;
		bool bBareSequence;
		bool bNoSequence;
		bool bRefused;
	};
	const FString Other = TEXT("00000000-0000-0000-0000-0000000000AA");
	const FCase Cases[] = {
		{"same GUID in other case", FString::Printf(TEXT("{\"sequences\": [{\"id\": \"s\", \"externalLink\": {\"sequenceGuid\": \"%s\"}}]}"), *Guid.ToLower()), false, false, true},
		{"same path, other GUID", FString::Printf(TEXT("{\"sequences\": [{\"id\": \"s\", \"externalLink\": {\"sequenceGuid\": \"%s\", \"sequencePath\": \"%s\"}}]}"), *Other, *Path), false, false, false},
		{"the project's own link", FString::Printf(TEXT("{\"externalLink\": {\"sequenceGuid\": \"%s\"}}"), *Guid), false, false, true},
		{"a sequence without a link", TEXT("{\"sequences\": [{\"id\": \"s\"}]}"), false, false, false},
		{"path without a GUID", FString::Printf(TEXT("{\"sequences\": [{\"id\": \"s\", \"externalLink\": {\"sequencePath\": \"%s\"}}]}"), *Bare->GetPathName().ToUpper()), true, false, true},
		{"nothing to match", TEXT("{\"externalLink\": {\"sequenceGuid\": \"\", \"sequencePath\": \"\"}}"), false, true, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FStandInMessageDialog::Reset();
		Track->ClearLink();
		const FString Body = FString::Printf(TEXT("{\"projects\": [%s]}"), *Case.Project);
		const FString ProjectId = SeedProjects(Body)[0];

		const TSharedPtr<FZizevaEditorServices> Holder = MakeShared<FZizevaEditorServices>(*Services);
		if (Case.bBareSequence)
		{
			Holder->Sequencer = FStandInSequencer::Open(Bare);
		}
		if (Case.bNoSequence)
		{
			Holder->Sequencer.Reset();
		}
		FZizevaLinkRequest Request;
		Request.ProjectId = ProjectId;
		Request.ProjectName = TEXT("Board");
		Request.SeedMode = TEXT("none");
		Request.Target = EZizevaSyncTarget::Storyboard;
		const int32 Gets = CalledMethods().FilterByPredicate([](const FString& Method) { return Method == TEXT("GetProject"); }).Num();
		SZizevaLinkExistingDialog::LinkAsStoryboard(Holder, Request);
		ASSERT_TRUE(PumpUntil([this, Gets]() { return CalledMethods().FilterByPredicate([](const FString& Method) { return Method == TEXT("GetProject"); }).Num() > Gets; }));
		ZizevaTest::PumpFor(0.1);

		const UMovieSceneZizevaTrack* Linked = Case.bBareSequence ? ZizevaTrackEditor::FindZizevaTrack(Bare->GetMovieScene()) : Track;
		const bool bLinked = Linked && !Linked->GetProjectId().IsEmpty();
		if (Case.bRefused)
		{
			EXPECT_EQ(MessageBoxes(),
				std::vector<std::string>({"This sequence already syncs scenes into this project. Unlink it first, then link it as a storyboard."}));
			EXPECT_FALSE(bLinked);
		}
		else
		{
			EXPECT_TRUE(MessageBoxes().empty());
			EXPECT_EQ(bLinked, !Case.bNoSequence);
		}
	}
}

TEST_F(FLinkDialogPeerTest, TheStoryboardTargetChecksTheProjectBeforeLinking)
{
	const TArray<FString> Ids = SeedProjects(TEXT("{\"projects\": [{\"name\": \"Board\"}]}"));
	ASSERT_TRUE(OpenLinkDialog([](const TSharedRef<SWindow>&, const TSharedRef<SWidget>& Dialog)
	{
		const TSharedRef<FStringCombo> Target =
			StaticCastSharedRef<FStringCombo>(FStandInSlate::FindWidgetByType(Dialog, FName(TEXT("SComboBox<TSharedPtr<FString>>"))).ToSharedRef());
		Target->SetSelectedItem(MakeShared<FString>(TEXT("StoryBoard")), ESelectInfo::OnMouseClick);
		Pick(Dialog, 0);
		FStandInSlate::Click(ButtonLabelled(Dialog, TEXT("Link")));
	}));
	ASSERT_TRUE(PumpUntil([this]() { return !Track->GetProjectId().IsEmpty(); }));
	EXPECT_EQ(Track->GetSyncTarget(), EZizevaSyncTarget::Storyboard);
	EXPECT_TRUE(CalledMethods().Contains(TEXT("GetProject")));
	EXPECT_FALSE(CalledMethods().Contains(TEXT("LinkProject")));
	EXPECT_TRUE(Seeds.IsEmpty());
}

// ---------------------------------------------------------------------------------------------------------
// After the API holder was shut down
// ---------------------------------------------------------------------------------------------------------

namespace
{
	/** Counts the answers that reach the calls of the transport it is added to. */
	class FAnswerCounter final : public IConnectInterceptor
	{
	public:
		int32 Answers = 0;

		virtual void OnResponse(FConnectResponseContext&) override
		{
			++Answers;
		}
	};
}

TEST_F(FLinkDialogPeerTest, WhatComesAfterTheApiHolderWasShutDownAsksNothingOfIt)
{
	// The editor module shuts the API holder down when it goes, while the holder may live on (a Sequencer left
	// open keeps it, a script still drives a dialog, an answer is still on its way). What reaches the dialogs then
	// makes no call, opens no dialog and shows no message; each case starts from a live holder.
	SeedProjects(TEXT("{\"count\": 250, \"namePrefix\": \"Project\"}"));
	struct FCase
	{
		const char* Name;
		TFunction<void()> Act;
	};
	bool bShown = false;
	const auto Shown = [&bShown](const TSharedRef<SWindow>&) { bShown = true; };
	const FCase Cases[] = {
		{"the link dialog opened after the shut-down",
			[this, &Shown]()
			{
				Api->Shutdown();
				SZizevaLinkExistingDialog::Open(Services, Shown);
			}},
		{"the first of three pages answered after the shut-down",
			[this, &Shown]()
			{
				Dev(TEXT("POST"), TEXT("/__dev/script"), TEXT("{\"method\": \"zizeva.projects.v1.ProjectsService/ListProjects\", \"delayMs\": 1000}"));
				const TSharedRef<FAnswerCounter> Counter = MakeShared<FAnswerCounter>();
				Api->GetTransport()->AddInterceptor(Counter);
				SZizevaLinkExistingDialog::Open(Services, Shown);
				ASSERT_TRUE(PumpUntil([this]() { return CalledMethods().Contains(TEXT("ListProjects")); }));
				Api->Shutdown();
				ASSERT_TRUE(PumpUntil([&Counter]() { return Counter->Answers > 0; }, 20.0));
				EXPECT_EQ(RequestedPages(), TArray<int32>({1}));
			}},
		{"Create and link clicked after the shut-down",
			[this]()
			{
				OpenCreateDialog([this](const TSharedRef<SWindow>&, const TSharedRef<SWidget>& Dialog)
				{
					Api->Shutdown();
					FStandInSlate::Click(ButtonLabelled(Dialog, TEXT("Create and link")));
				});
			}},
		{"a storyboard link clicked after the shut-down",
			[this]()
			{
				ASSERT_TRUE(OpenLinkDialog([this](const TSharedRef<SWindow>&, const TSharedRef<SWidget>& Dialog)
				{
					const TSharedRef<FStringCombo> Target =
						StaticCastSharedRef<FStringCombo>(FStandInSlate::FindWidgetByType(Dialog, FName(TEXT("SComboBox<TSharedPtr<FString>>"))).ToSharedRef());
					Target->SetSelectedItem(MakeShared<FString>(TEXT("StoryBoard")), ESelectInfo::OnMouseClick);
					Pick(Dialog, 0);
					Api->Shutdown();
					FStandInSlate::Click(ButtonLabelled(Dialog, TEXT("Link")));
				}));
			}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Api->Rebase(BaseUrl);
		ASSERT_FALSE(Api->IsShutDown());
		Dev(TEXT("POST"), TEXT("/__dev/script"), TEXT("{\"method\": \"zizeva.projects.v1.ProjectsService/ListProjects\", \"times\": 0}"));
		const int32 CallsBefore = CalledMethods().Num();
		bShown = false;
		FStandInMessageDialog::Reset();

		Case.Act();

		const TArray<FString> Called = CalledMethods();
		for (int32 Index = CallsBefore; Index < Called.Num(); ++Index)
		{
			EXPECT_TRUE(Called[Index].Equals(TEXT("ListProjects"))) << "called after the shut-down: " << Str(Called[Index]);
		}
		EXPECT_TRUE(Api->IsShutDown());
		EXPECT_FALSE(bShown) << "a dialog opened";
		EXPECT_TRUE(MessageBoxes().empty());
		EXPECT_TRUE(Track->GetProjectId().IsEmpty());
	}
}
