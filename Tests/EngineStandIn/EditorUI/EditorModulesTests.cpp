#include "SlateTestFixture.h"

#include "DetailCategoryBuilder.h"
#include "DetailLayoutBuilder.h"
#include "DetailWidgetRow.h"
#include "Engine/Texture2D.h"
#include "Framework/Commands/UICommandInfo.h"
#include "Framework/Docking/TabManager.h"
#include "IDetailCustomization.h"
#include "ISettingsModule.h"
#include "LevelEditor.h"
#include "Modules/ModuleManager.h"
#include "PropertyEditorModule.h"
#include "Slate/DeferredCleanupSlateBrush.h"
#include "StandIn/StandInObjects.h"
#include "StandIn/StandInPropertyEditor.h"
#include "StandIn/StandInSettings.h"
#include "StandIn/StandInSlate.h"
#include "Widgets/Docking/SDockTab.h"
#include "Widgets/Text/STextBlock.h"
#include "WorkspaceMenuStructureModule.h"

#define LOCTEXT_NAMESPACE "StandInEditorModulesTests"

namespace
{
	class FTestCustomization : public IDetailCustomization
	{
	public:
		static TSharedRef<IDetailCustomization> MakeInstance()
		{
			++Made;
			return MakeShared<FTestCustomization>();
		}

		virtual void CustomizeDetails(IDetailLayoutBuilder& DetailBuilder) override
		{
			DetailBuilder.EditCategory(FName(TEXT("SendSummary")), LOCTEXT("SendSummary", "What a sync sends"), ECategoryPriority::Important)
				.AddCustomRow(LOCTEXT("SendSummary", "What a sync sends"))
				.WholeRowContent()[SNew(STextBlock).Text(LOCTEXT("Summary", "Markers and stills"))];
			TArray<TWeakObjectPtr<UObject>> Objects;
			DetailBuilder.GetObjectsBeingCustomized(Objects);
			Customized = Objects.Num();
		}

		static int32 Made;
		static int32 Customized;
	};

	int32 FTestCustomization::Made = 0;
	int32 FTestCustomization::Customized = 0;

	const FName PropertyEditorName(TEXT("PropertyEditor"));
}

TEST_F(FSlateTest, DetailsCustomizationsAreMadeForTheirClassUntilUnregistered)
{
	struct FCase
	{
		const char* Name;
		bool bRegister;
		bool bUnregister;
		bool bUnloadModule;
		bool bLaidOut;
	};
	const FCase Cases[] = {
		{"registered: the customisation lays the category out", true, false, false, true},
		{"never registered: default layout", false, false, false, false},
		{"unregistered: default layout", true, true, false, false},
		{"module unloaded: nothing", true, false, true, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FTestCustomization::Made = 0;
		FPropertyEditorModule& Module = FModuleManager::LoadModuleChecked<FPropertyEditorModule>(PropertyEditorName);
		if (Case.bRegister)
		{
			Module.RegisterCustomClassLayout(FName(TEXT("ZizevaProjectSettings")), FOnGetDetailCustomizationInstance::CreateStatic(&FTestCustomization::MakeInstance));
		}
		if (Case.bUnregister)
		{
			Module.UnregisterCustomClassLayout(FName(TEXT("ZizevaProjectSettings")));
		}
		if (Case.bUnloadModule)
		{
			FModuleManager::Get().UnloadModule(PropertyEditorName);
		}
		EXPECT_EQ(FStandInPropertyEditor::HasCustomClassLayout(FName(TEXT("ZizevaProjectSettings"))), Case.bLaidOut);
		UObject* Settings = NewObject<UObject>();
		const TSharedPtr<FStandInDetailLayout> Layout = FStandInPropertyEditor::CustomizeDetails(FName(TEXT("ZizevaProjectSettings")), {Settings});
		EXPECT_EQ(Layout.IsValid(), Case.bLaidOut);
		EXPECT_EQ(FTestCustomization::Made, Case.bLaidOut ? 1 : 0);
		if (Layout.IsValid())
		{
			EXPECT_EQ(FTestCustomization::Customized, 1);
			const FStandInDetailCategory* Category = Layout->FindCategory(FName(TEXT("SendSummary")));
			ASSERT_NE(Category, nullptr);
			EXPECT_EQ(Category->GetDisplayName().ToString(), TEXT("What a sync sends"));
			EXPECT_EQ(Category->Priority, ECategoryPriority::Important);
			ASSERT_EQ(Category->Rows.Num(), 1);
			EXPECT_FALSE(Category->Rows[0].bAdvanced);
			EXPECT_EQ(Category->Rows[0].Row->FilterTextString.ToString(), TEXT("What a sync sends"));
			EXPECT_TRUE(Category->Rows[0].Row->bHasWholeRowContent);
			EXPECT_EQ(FStandInSlate::GetWidgetText(Category->Rows[0].Row->WholeRowWidget.Widget).ToString(), TEXT("Markers and stills"));
		}
		FModuleManager::Get().UnloadModule(PropertyEditorName);
	}
}

TEST_F(FSlateTest, EditCategoryReturnsTheSameCategoryAndKeepsFirstEditOrder)
{
	FStandInDetailLayout Layout;
	IDetailCategoryBuilder& First = Layout.EditCategory(FName(TEXT("B")));
	Layout.EditCategory(FName(TEXT("A")), LOCTEXT("Named", "Named A"), ECategoryPriority::Uncommon);
	IDetailCategoryBuilder& Again = Layout.EditCategory(FName(TEXT("B")), FText(), ECategoryPriority::Default);
	EXPECT_EQ(&First, &Again);
	EXPECT_EQ(First.GetDisplayName().ToString(), TEXT("B"));
	ASSERT_EQ(Layout.Categories.Num(), 2);
	EXPECT_EQ(Layout.Categories[0]->Name, FName(TEXT("B")));
	EXPECT_EQ(Layout.Categories[1]->GetDisplayName().ToString(), TEXT("Named A"));
	EXPECT_EQ(Layout.Categories[1]->Priority, ECategoryPriority::Uncommon);
}

TEST_F(FSlateTest, TheSettingsViewerRecordsWhereItWasOpened)
{
	const FName SettingsName(TEXT("Settings"));
	EXPECT_EQ(FModuleManager::GetModulePtr<ISettingsModule>(SettingsName), nullptr);
	ISettingsModule& Settings = FModuleManager::LoadModuleChecked<ISettingsModule>(SettingsName);
	Settings.ShowViewer(FName(TEXT("Project")), FName(TEXT("Plugins")), FName(TEXT("Zizeva")));
	Settings.ShowViewer(FName(TEXT("Editor")), FName(TEXT("Plugins")), FName(TEXT("ZizevaEditor")));
	const TArray<FStandInSettingsView> Views = FStandInSettings::GetShownViewers();
	ASSERT_EQ(Views.Num(), 2);
	EXPECT_EQ(Views[0].ContainerName, FName(TEXT("Project")));
	EXPECT_EQ(Views[0].CategoryName, FName(TEXT("Plugins")));
	EXPECT_EQ(Views[0].SectionName, FName(TEXT("Zizeva")));
	EXPECT_EQ(Views[1].SectionName, FName(TEXT("ZizevaEditor")));
	FModuleManager::Get().UnloadModule(SettingsName);
	EXPECT_TRUE(FStandInSettings::GetShownViewers().IsEmpty());
}

TEST_F(FSlateTest, TheLevelEditorsGlobalActionsRunMappedCommandsByChord)
{
	const FName LevelEditorName(TEXT("LevelEditor"));
	FLevelEditorModule& LevelEditor = FModuleManager::LoadModuleChecked<FLevelEditorModule>(LevelEditorName);
	TSharedRef<FBindingContext> Context = MakeShared<FBindingContext>(FName(TEXT("StandInLevelTest")), LOCTEXT("LevelTest", "Level test"), FName(TEXT("LevelEditor")), NAME_None);
	TSharedPtr<FUICommandInfo> Command;
	FUICommandInfo::MakeCommandInfo(Context, Command, FName(TEXT("Sync")), LOCTEXT("Sync", "Sync"), LOCTEXT("SyncTip", "Sync now"), FSlateIcon(),
		EUserInterfaceActionType::Button, FInputChord(EModifierKey::Control, EKeys::Y));
	int32 Runs = 0;
	LevelEditor.GetGlobalLevelEditorActions()->MapAction(Command, FExecuteAction::CreateLambda([&Runs]() { ++Runs; }));
	EXPECT_EQ(&LevelEditor.GetGlobalLevelEditorActions().Get(), &FModuleManager::GetModuleChecked<FLevelEditorModule>(LevelEditorName).GetGlobalLevelEditorActions().Get());
	EXPECT_TRUE(LevelEditor.GetGlobalLevelEditorActions()->ProcessCommandBindings(EKeys::Y, FModifierKeysState(false, false, true, false, false, false, false, false, false), false));
	EXPECT_EQ(Runs, 1);
	FUICommandInfo::UnregisterCommandInfo(Context, Command.ToSharedRef());
	FModuleManager::Get().UnloadModule(LevelEditorName);
}

TEST_F(FSlateTest, NomadTabsAreGroupedUnderTheLevelEditorCategory)
{
	const IWorkspaceMenuStructure& Structure = WorkspaceMenu::GetMenuStructure();
	const TSharedRef<FWorkspaceItem> LevelEditor = Structure.GetLevelEditorCategory();
	EXPECT_EQ(LevelEditor->GetDisplayName().ToString(), TEXT("Level Editor"));
	EXPECT_EQ(LevelEditor->GetParent(), TSharedPtr<FWorkspaceItem>(Structure.GetStructureRoot()));
	EXPECT_EQ(&Structure, &WorkspaceMenu::GetMenuStructure());

	FTabSpawnerEntry& Entry = FGlobalTabmanager::Get()->RegisterNomadTabSpawner(FName(TEXT("TestTab")),
		FOnSpawnTab::CreateLambda([](const FSpawnTabArgs&) { return SNew(SDockTab).TabRole(ETabRole::NomadTab); }));
	Entry.SetDisplayName(LOCTEXT("TestTab", "Test tab")).SetGroup(Structure.GetLevelEditorCategory());
	EXPECT_EQ(Entry.GetGroup(), TSharedPtr<FWorkspaceItem>(LevelEditor));
	FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(FName(TEXT("TestTab")));
	FModuleManager::Get().UnloadModule(FName(TEXT("WorkspaceMenuStructure")));
}

TEST_F(FSlateTest, DeferredCleanupBrushesDrawATextureAtItsSizeAndKeepItAlive)
{
	struct FCase
	{
		const char* Name;
		int32 Width;
		int32 Height;
		bool bExplicitSize;
		FVector2D ExpectedSize;
	};
	const FCase Cases[] = {
		{"texture size", 320, 180, false, FVector2D(320.0, 180.0)},
		{"given size", 320, 180, true, FVector2D(64.0, 36.0)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		UTexture2D* Texture = UTexture2D::CreateTransient(Case.Width, Case.Height);
		TSharedPtr<FDeferredCleanupSlateBrush> Brush = Case.bExplicitSize
			? FDeferredCleanupSlateBrush::CreateBrush(Texture, FVector2D(64.0, 36.0), FLinearColor(1, 1, 1, 1))
			: FDeferredCleanupSlateBrush::CreateBrush(Texture, FLinearColor(1, 1, 1, 1), ESlateBrushTileType::NoTile, ESlateBrushImageType::FullColor);
		const FSlateBrush* SlateBrush = Brush->GetSlateBrush();
		EXPECT_EQ(FVector2D(SlateBrush->GetImageSize()), Case.ExpectedSize);
		EXPECT_EQ(SlateBrush->GetResourceObject(), Texture);
		EXPECT_EQ(SlateBrush->DrawAs, ESlateBrushDrawType::Image);
		EXPECT_EQ(SlateBrush->GetImageType(), ESlateBrushImageType::FullColor);
		EXPECT_EQ(SlateBrush->GetTiling(), ESlateBrushTileType::NoTile);
		// A texture no one else wants is only destroyed once the brush lets go of it.
		Texture->MarkAsGarbage();
		EXPECT_EQ(FStandInObjects::CollectGarbage(), 0);
		Brush.Reset();
		EXPECT_EQ(FStandInObjects::CollectGarbage(), 1);
	}
}

#undef LOCTEXT_NAMESPACE
