#include "SlateTestFixture.h"

#include "Framework/Commands/UICommandList.h"
#include "Misc/CoreDelegates.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInEngine.h"
#include "StandIn/StandInMenus.h"
#include "StandIn/StandInToolMenus.h"
#include "ToolMenus.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "StandInToolMenusTests"

namespace
{
	class FToolMenusTest : public FSlateTest
	{
	protected:
		virtual void SetUp() override
		{
			FSlateTest::SetUp();
			FModuleManager::Get().LoadModuleChecked(FName(TEXT("ToolMenus")));
		}

		virtual void TearDown() override
		{
			FStandInToolMenus::Reset();
			FSlateTest::TearDown();
		}
	};

	struct FMenuOwnerModule
	{
		void RegisterMenus()
		{
			++Runs;
			FToolMenuOwnerScoped Scope(this);
			UToolMenu* Menu = FStandInToolMenus::ExtendMenu(FName(TEXT("Test.ToolBar")));
			Menu->FindOrAddSection(FName(TEXT("Mine"))).AddMenuEntry(FName(TEXT("Hello")), LOCTEXT("Hello", "Hello"), FText(), FSlateIcon(), FUIAction());
		}

		int32 Runs = 0;
	};

	FUIAction CountingAction(int32& Count)
	{
		return FUIAction(FExecuteAction::CreateLambda([&Count]() { ++Count; }));
	}
}

TEST_F(FToolMenusTest, StartupCallbacksRunNowOnlyWhenMenusAndTheRegistryExist)
{
	struct FCase
	{
		const char* Name;
		bool bRegistryExists;
		bool bMenusEnabled;
		bool bUnregisterFirst;
		int32 RunsBeforeEngineInit;
		int32 RunsAfterEngineInit;
	};
	const FCase Cases[] = {
		{"registry and menus exist: runs at once", true, true, false, 1, 1},
		{"no registry yet: waits for the end of engine start-up", false, true, false, 0, 1},
		{"unregistered by owner before start-up ends: never runs", false, true, true, 0, 0},
		{"menus off: waits and is not run at the end of start-up", true, false, false, 0, 0},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FStandInToolMenus::Reset();
		FStandInToolMenus::SetMenusEnabled(Case.bMenusEnabled);
		if (Case.bRegistryExists)
		{
			FStandInToolMenus::Get();
		}
		FMenuOwnerModule Module;
		UToolMenus::RegisterStartupCallback(FSimpleMulticastDelegate::FDelegate::CreateRaw(&Module, &FMenuOwnerModule::RegisterMenus));
		if (Case.bUnregisterFirst)
		{
			UToolMenus::UnRegisterStartupCallback(&Module);
		}
		EXPECT_EQ(Module.Runs, Case.RunsBeforeEngineInit);
		FStandInToolMenus::Get();
		FStandInEngine::PostEngineInit();
		FStandInEngine::PostEngineInit();
		EXPECT_EQ(Module.Runs, Case.RunsAfterEngineInit);
		EXPECT_EQ(FStandInToolMenus::HasPendingStartupCallbacks(), Case.RunsAfterEngineInit == 0 && !Case.bUnregisterFirst);
		UToolMenus::UnRegisterStartupCallback(&Module);
	}
}

TEST_F(FToolMenusTest, WithoutASlateApplicationMenusAreOffAndExtendingReturnsNull)
{
	EXPECT_TRUE(FStandInToolMenus::IsToolMenuUIEnabled());
	EXPECT_NE(FStandInToolMenus::ExtendMenu(FName(TEXT("Test.Menu"))), nullptr);
	FStandInToolMenus::SetMenusEnabled(false);
	EXPECT_FALSE(FStandInToolMenus::IsToolMenuUIEnabled());
	EXPECT_EQ(FStandInToolMenus::ExtendMenu(FName(TEXT("Test.Menu"))), nullptr);
	EXPECT_EQ(FStandInToolMenus::RegisterMenu(FName(TEXT("Test.Other"))), nullptr);
	FStandInToolMenus::SetMenusEnabled(true);
	FStandInSlate::Shutdown();
	EXPECT_FALSE(FStandInToolMenus::IsToolMenuUIEnabled());
	FStandInSlate::Initialize();
}

TEST_F(FToolMenusTest, AnOwnersSectionsAndEntriesAreRemovedTogether)
{
	int32 Dummy = 0;
	int Owner = 0;
	{
		FToolMenuOwnerScoped Scope(&Owner);
		EXPECT_EQ(FStandInToolMenus::CurrentOwner(), FToolMenuOwner(&Owner));
		FStandInToolMenus::ExtendMenu(FName(TEXT("Test.A")))->AddSection(FName(TEXT("Owned")), LOCTEXT("Owned", "Owned")).AddMenuEntry(FName(TEXT("One")), LOCTEXT("One", "One"), FText(), FSlateIcon(), CountingAction(Dummy));
		FStandInToolMenus::ExtendMenu(FName(TEXT("Test.B")))->FindOrAddSection(FName(TEXT("Shared"))).AddMenuEntry(FName(TEXT("Two")), LOCTEXT("Two", "Two"), FText(), FSlateIcon(), CountingAction(Dummy));
	}
	EXPECT_FALSE(FStandInToolMenus::CurrentOwner().IsSet());
	FStandInToolMenus::ExtendMenu(FName(TEXT("Test.B")))->FindOrAddSection(FName(TEXT("Shared"))).AddMenuEntry(FName(TEXT("Three")), LOCTEXT("Three", "Three"), FText(), FSlateIcon(), CountingAction(Dummy));

	UToolMenus::UnregisterOwner(&Owner);

	EXPECT_EQ(FStandInToolMenus::FindSection(FStandInToolMenus::FindMenu(FName(TEXT("Test.A"))), FName(TEXT("Owned"))), nullptr);
	const FToolMenuSection* Shared = FStandInToolMenus::FindSection(FStandInToolMenus::FindMenu(FName(TEXT("Test.B"))), FName(TEXT("Shared")));
	ASSERT_NE(Shared, nullptr);
	EXPECT_EQ(Shared->FindEntry(FName(TEXT("Two"))), nullptr);
	EXPECT_NE(Shared->FindEntry(FName(TEXT("Three"))), nullptr);
}

TEST_F(FToolMenusTest, SectionsAndEntriesGoWhereTheirInsertPositionSays)
{
	UToolMenu* Menu = FStandInToolMenus::ExtendMenu(FName(TEXT("Test.Order")));
	Menu->AddSection(FName(TEXT("Middle")));
	Menu->AddSection(FName(TEXT("Last")));
	Menu->AddSection(FName(TEXT("First")), FText(), FToolMenuInsert(NAME_None, EToolMenuInsertType::First));
	Menu->AddSection(FName(TEXT("BeforeLast")), FText(), FToolMenuInsert(FName(TEXT("Last")), EToolMenuInsertType::Before));
	Menu->AddSection(FName(TEXT("AfterFirst")), FText(), FToolMenuInsert(FName(TEXT("First")), EToolMenuInsertType::After));
	TArray<FName> Names;
	for (const FToolMenuSection& Section : FStandInToolMenus::GenerateMenu(FName(TEXT("Test.Order")), FToolMenuContext())->Sections)
	{
		Names.Add(Section.Name);
	}
	EXPECT_EQ(Names, (TArray<FName>{FName(TEXT("First")), FName(TEXT("AfterFirst")), FName(TEXT("Middle")), FName(TEXT("BeforeLast")), FName(TEXT("Last"))}));
}

TEST_F(FToolMenusTest, DynamicSectionsRunForEachGeneratedMenuWithItsContext)
{
	UToolMenu* ContextObject = NewObject<UToolMenu>();
	ContextObject->MenuName = FName(TEXT("TheContext"));
	int32 Builds = 0;
	int32 Runs = 0;
	UToolMenu* Menu = FStandInToolMenus::RegisterMenu(FName(TEXT("Test.MainToolBar")), NAME_None, EMultiBoxType::ToolBar);
	Menu->AddSection(FName(TEXT("Static"))).AddEntry(FToolMenuEntry::InitToolBarButton(FName(TEXT("Play")), CountingAction(Runs), LOCTEXT("Play", "Play")));
	Menu->AddDynamicSection(FName(TEXT("Dynamic")), FNewToolMenuDelegate::CreateLambda([&Builds, &Runs](UToolMenu* InMenu) {
		++Builds;
		const UToolMenu* Context = InMenu->FindContext<UToolMenu>();
		const FText Label = FText::FromString(Context != nullptr ? Context->MenuName.ToString() : FString(TEXT("none")));
		InMenu->FindOrAddSection(FName(TEXT("Dynamic"))).AddEntry(FToolMenuEntry::InitToolBarButton(FName(TEXT("Ctx")), CountingAction(Runs), Label));
	}));

	const TSharedRef<SWidget> WithContext = FStandInToolMenus::GenerateWidget(FName(TEXT("Test.MainToolBar")), FToolMenuContext(ContextObject));
	const TSharedRef<SWidget> WithoutContext = FStandInToolMenus::GenerateWidget(FName(TEXT("Test.MainToolBar")), FToolMenuContext());

	EXPECT_EQ(Builds, 2);
	EXPECT_EQ(FStandInMenus::Describe(WithContext), (TArray<FString>{TEXT("Play"), TEXT("TheContext")}));
	EXPECT_EQ(FStandInMenus::Describe(WithoutContext), (TArray<FString>{TEXT("Play"), TEXT("none")}));
	EXPECT_EQ(FStandInMenus::Read(WithContext)[1].Type, EMultiBlockType::ToolBarButton);
	EXPECT_TRUE(FStandInMenus::RunEntry(WithContext, TEXT("TheContext")));
	EXPECT_EQ(Runs, 1);
	// The registered menu keeps its dynamic section and gains no generated entries.
	EXPECT_EQ(FStandInToolMenus::FindSection(Menu, FName(TEXT("Dynamic")))->Blocks.Num(), 0);
}

TEST_F(FToolMenusTest, GeneratedEntriesOfEachKindReadAsTheEngineShowsThem)
{
	TSharedRef<FUICommandList> Commands = MakeShared<FUICommandList>();
	bool bCanRun = false;
	int32 Runs = 0;
	UToolMenu* Menu = FStandInToolMenus::ExtendMenu(FName(TEXT("Test.Context")));
	FToolMenuSection& Section = Menu->AddSection(FName(TEXT("Main")), LOCTEXT("Main", "Main"));
	Section.AddMenuEntry(FName(TEXT("Guarded")), LOCTEXT("Guarded", "Guarded"), LOCTEXT("GuardedTip", "Runs when allowed"), FSlateIcon(FName(TEXT("EditorStyle")), FName(TEXT("Icons.Plus"))),
		FUIAction(FExecuteAction::CreateLambda([&Runs]() { ++Runs; }), FCanExecuteAction::CreateLambda([&bCanRun]() { return bCanRun; })));
	Section.AddSeparator(FName(TEXT("Line")));
	Section.AddSubMenu(FName(TEXT("More")), LOCTEXT("More", "More"), FText(), FNewToolMenuDelegate::CreateLambda([](UToolMenu* SubMenu) {
		SubMenu->AddSection(FName(TEXT("Inner"))).AddMenuEntry(FName(TEXT("Deep")), LOCTEXT("Deep", "Deep"), FText(), FSlateIcon(), FUIAction());
	}));
	Section.AddEntry(FToolMenuEntry::InitWidget(FName(TEXT("Status")), SNew(STextBlock).Text(LOCTEXT("Status", "Ready")), LOCTEXT("StatusLabel", "Status")));
	Section.AddDynamicEntry(FName(TEXT("Late")), FNewToolMenuSectionDelegate::CreateLambda([](FToolMenuSection& InSection) {
		InSection.AddMenuEntry(FName(TEXT("Added")), LOCTEXT("Added", "Added late"), FText(), FSlateIcon(), FUIAction());
	}));

	const TSharedRef<SWidget> Widget = FStandInToolMenus::GenerateWidget(FName(TEXT("Test.Context")), FToolMenuContext(Commands));
	EXPECT_EQ(FStandInMenus::Describe(Widget), (TArray<FString>{TEXT("[Main]"), TEXT("Guarded"), TEXT("--"), TEXT("More"), TEXT("Status"), TEXT("Added late")}));
	const FStandInMenuEntry Guarded = FStandInMenus::FindEntry(Widget, TEXT("Guarded"));
	EXPECT_EQ(Guarded.ToolTip.ToString(), TEXT("Runs when allowed"));
	EXPECT_EQ(Guarded.Icon.GetStyleName(), FName(TEXT("Icons.Plus")));
	EXPECT_FALSE(Guarded.bEnabled);
	EXPECT_FALSE(FStandInMenus::RunEntry(Widget, TEXT("Guarded")));
	bCanRun = true;
	EXPECT_TRUE(FStandInMenus::FindEntry(Widget, TEXT("Guarded")).bEnabled);
	EXPECT_TRUE(FStandInMenus::RunEntry(Widget, TEXT("Guarded")));
	EXPECT_EQ(Runs, 1);
	const TSharedPtr<SWidget> SubMenu = FStandInMenus::OpenSubMenu(Widget, TEXT("More"));
	ASSERT_TRUE(SubMenu.IsValid());
	EXPECT_EQ(FStandInMenus::Describe(SubMenu.ToSharedRef()), (TArray<FString>{TEXT("Deep")}));
}

TEST_F(FToolMenusTest, ToolBarComboButtonsOpenTheirMenuFromAToolMenusDelegate)
{
	UToolMenu* Menu = FStandInToolMenus::RegisterMenu(FName(TEXT("Test.Bar")), NAME_None, EMultiBoxType::SlimHorizontalToolBar);
	Menu->AddSection(FName(TEXT("Main"))).AddEntry(FToolMenuEntry::InitComboButton(FName(TEXT("Options")), FUIAction(),
		FNewToolMenuDelegate::CreateLambda([](UToolMenu* DropDown) {
			DropDown->AddSection(FName(TEXT("List"))).AddMenuEntry(FName(TEXT("First")), LOCTEXT("FirstOption", "First option"), FText(), FSlateIcon(), FUIAction());
		}),
		LOCTEXT("Options", "Options")));
	const TSharedRef<SWidget> Bar = FStandInToolMenus::GenerateWidget(FName(TEXT("Test.Bar")), FToolMenuContext());
	const FStandInMenuEntry Combo = FStandInMenus::FindEntry(Bar, TEXT("Options"));
	EXPECT_EQ(Combo.Type, EMultiBlockType::ToolBarComboButton);
	const TSharedPtr<SWidget> DropDown = FStandInMenus::OpenSubMenu(Bar, TEXT("Options"));
	ASSERT_TRUE(DropDown.IsValid());
	EXPECT_EQ(FStandInMenus::Describe(DropDown.ToSharedRef()), (TArray<FString>{TEXT("First option")}));
}

TEST_F(FToolMenusTest, ToolBarEntriesOfEveryKindKeepTheirNameStyleAndVisibility)
{
	bool bShown = false;
	const TAttribute<EVisibility> Visibility = TAttribute<EVisibility>::CreateLambda([&bShown]() { return bShown ? EVisibility::Visible : EVisibility::Collapsed; });
	UToolMenu* Menu = FStandInToolMenus::RegisterMenu(FName(TEXT("Test.Styled")), NAME_None, EMultiBoxType::SlimHorizontalToolBar);
	FToolMenuSection& Section = Menu->AddSection(FName(TEXT("Main")));
	FToolMenuEntry Entries[] = {
		FToolMenuEntry::InitComboButton(FName(TEXT("Combo")), FUIAction(), FNewToolMenuChoice(), LOCTEXT("Combo", "Combo")),
		FToolMenuEntry::InitSeparator(FName(TEXT("Separator"))),
		FToolMenuEntry::InitWidget(FName(TEXT("Widget")), SNew(STextBlock), FText()),
	};
	for (FToolMenuEntry& Entry : Entries)
	{
		Entry.StyleNameOverride = FName(TEXT("CalloutToolbar"));
		Entry.Visibility = Visibility;
		Section.AddEntry(Entry);
	}
	const TSharedRef<SWidget> Bar = FStandInToolMenus::GenerateWidget(FName(TEXT("Test.Styled")), FToolMenuContext());
	const TArray<FStandInMenuEntry> Read = FStandInMenus::Read(Bar);
	ASSERT_EQ(Read.Num(), 3);
	for (int32 Index = 0; Index < 3; ++Index)
	{
		EXPECT_EQ(Read[Index].Name, Entries[Index].Name);
		EXPECT_EQ(Read[Index].StyleNameOverride, FName(TEXT("CalloutToolbar")));
		EXPECT_FALSE(Read[Index].bVisible);
	}
	bShown = true;
	for (const FStandInMenuEntry& Entry : FStandInMenus::Read(Bar))
	{
		EXPECT_TRUE(Entry.bVisible) << TCHAR_TO_UTF8(*Entry.Name.ToString());
	}
}

#undef LOCTEXT_NAMESPACE
