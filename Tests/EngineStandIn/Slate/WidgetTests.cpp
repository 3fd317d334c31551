#include "SlateTestFixture.h"

#include "Framework/Docking/TabManager.h"
#include "Types/ISlateMetaData.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SGridPanel.h"
#include "Widgets/Layout/SSpacer.h"
#include "Widgets/Layout/SUniformGridPanel.h"
#include "Widgets/Layout/SWrapBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SCompoundWidget.h"
#include "Widgets/SOverlay.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"

namespace
{
	// A compound widget with its own arguments, as plugin widgets declare them.
	class SCounterPanel : public SCompoundWidget
	{
	public:
		SLATE_BEGIN_ARGS(SCounterPanel) : _Start(3) {}
			SLATE_ARGUMENT(int32, Start)
			SLATE_ATTRIBUTE(FText, Title)
			SLATE_EVENT(FSimpleDelegate, OnIncremented)
			SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_END_ARGS()

		void Construct(const FArguments& InArgs, int32 InStep)
		{
			Count = InArgs._Start;
			Step = InStep;
			Title = InArgs._Title;
			OnIncremented = InArgs._OnIncremented;
			ChildSlot
			[
				SNew(SVerticalBox)
				+ SVerticalBox::Slot().AutoHeight()[SNew(STextBlock).Text(this, &SCounterPanel::GetCountText)]
				+ SVerticalBox::Slot().AutoHeight()[SAssignNew(Button, SButton).Text(Title).OnClicked(this, &SCounterPanel::OnClicked)]
				+ SVerticalBox::Slot().AutoHeight()[InArgs._Content.Widget]
			];
		}

		FText GetCountText() const { return FText::AsNumber(Count); }

		FReply OnClicked()
		{
			Count += Step;
			OnIncremented.ExecuteIfBound();
			return FReply::Handled();
		}

		int32 Count = 0;
		int32 Step = 1;
		TAttribute<FText> Title;
		FSimpleDelegate OnIncremented;
		TSharedPtr<SButton> Button;
	};

	TSharedRef<SBox> FixedBox(double Width, double Height)
	{
		return SNew(SBox).WidthOverride(float(Width)).HeightOverride(float(Height));
	}

	void ExpectGeometry(const TSharedRef<SWidget>& Widget, const FVector2D& Position, const FVector2D& Size, const TCHAR* What)
	{
		const FGeometry& Geometry = Widget->GetCachedGeometry();
		EXPECT_EQ(FVector2D(Geometry.GetAbsolutePosition()), Position) << FString(What);
		EXPECT_EQ(FVector2D(Geometry.GetLocalSize()), Size) << FString(What);
	}
}

TEST_F(FSlateTest, DeclaredArgumentsAttributesEventsAndSlotsReachConstruct)
{
	int32 Increments = 0;
	FString Title = TEXT("Add");
	TSharedPtr<SCounterPanel> Panel;
	TSharedRef<SWidget> Root = SAssignNew(Panel, SCounterPanel, 5)
		.Start(10)
		.Title_Lambda([&Title] { return FText::FromString(Title); })
		.OnIncremented_Lambda([&Increments] { ++Increments; })
		.Tag(FName(TEXT("Counter")))
		.AddMetaData<FTagMetaData>(TEXT("CounterMeta"))
		.ToolTipText(FText::FromString(TEXT("Counts")))
		[
			SNew(STextBlock).Text(FText::FromString(TEXT("Footer")))
		];
	FStandInSlate::LayOut(Root, FVector2D(300.0, 200.0));

	EXPECT_EQ(Root->GetType(), FName(TEXT("SCounterPanel")));
	EXPECT_EQ(Panel->Count, 10);
	EXPECT_EQ(FStandInSlate::FindWidgetByTag(Root, FName(TEXT("Counter"))), Root);
	EXPECT_EQ(FStandInSlate::FindWidgetByTag(Root, FName(TEXT("CounterMeta"))), Root);
	EXPECT_EQ(FStandInSlate::GetToolTipText(Root).ToString(), TEXT("Counts"));
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Root, TEXT("Footer")).IsValid());
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Root, TEXT("10")).IsValid());

	// The bound title is read when asked; the click runs the bound method and the event.
	Title = TEXT("Add more");
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Root, TEXT("Add more")).IsValid());
	ASSERT_TRUE(FStandInSlate::Click(Panel->Button.ToSharedRef()));
	EXPECT_EQ(Panel->Count, 15);
	EXPECT_EQ(Increments, 1);
	EXPECT_TRUE(FStandInSlate::FindWidgetByText(Root, TEXT("15")).IsValid());

	// Parents are linked, so a found widget leads back to its ancestors.
	TSharedPtr<SWidget> Footer = FStandInSlate::FindWidgetByText(Root, TEXT("Footer"));
	EXPECT_EQ(FStandInSlate::FindAncestorOfType(Footer.ToSharedRef(), FName(TEXT("SVerticalBox")))->GetParentWidget(), Root);
	EXPECT_EQ(FStandInSlate::FindWidgetByType(Root, FName(TEXT("SButton"))), Panel->Button);
}

TEST_F(FSlateTest, SlotsPlaceChildrenWithPaddingAlignmentAndFill)
{
	TSharedRef<SBox> Auto = FixedBox(50.0, 20.0);
	TSharedRef<SBox> Fill = FixedBox(10.0, 10.0);
	TSharedRef<SBox> Right = FixedBox(30.0, 10.0);
	TSharedRef<SBox> Centered = FixedBox(40.0, 20.0);
	TSharedRef<SBox> Collapsed = FixedBox(999.0, 999.0);
	Collapsed->SetVisibility(EVisibility::Collapsed);
	TSharedRef<SWidget> Root = SNew(SVerticalBox)
		+ SVerticalBox::Slot().AutoHeight()
		[
			SNew(SHorizontalBox)
			+ SHorizontalBox::Slot().AutoWidth().Padding(5.0f)[Auto]
			+ SHorizontalBox::Slot().AutoWidth()[Collapsed]
			+ SHorizontalBox::Slot().FillWidth(1.0f).VAlign(VAlign_Top)[Fill]
			+ SHorizontalBox::Slot().FillWidth(1.0f).HAlign(HAlign_Right).VAlign(VAlign_Bottom)[Right]
		]
		+ SVerticalBox::Slot().FillHeight(1.0f)
		[
			SNew(SOverlay)
			+ SOverlay::Slot().HAlign(HAlign_Center).VAlign(VAlign_Center)[Centered]
		];
	FStandInSlate::LayOut(Root, FVector2D(260.0, 130.0));

	// Row: 5 + 50 + 5 fixed, the collapsed box takes nothing, two fills share 200; the row is 30 high.
	ExpectGeometry(Auto, FVector2D(5.0, 5.0), FVector2D(50.0, 20.0), TEXT("auto slot with padding"));
	ExpectGeometry(Fill, FVector2D(60.0, 0.0), FVector2D(100.0, 10.0), TEXT("fill, top"));
	ExpectGeometry(Right, FVector2D(230.0, 20.0), FVector2D(30.0, 10.0), TEXT("fill, right and bottom"));
	// The overlay takes the 100 left under the row and centres its child.
	ExpectGeometry(Centered, FVector2D(110.0, 70.0), FVector2D(40.0, 20.0), TEXT("overlay centre"));
	EXPECT_EQ(FVector2D(Root->GetDesiredSize()), FVector2D(100.0, 50.0));
}

TEST_F(FSlateTest, GridsAndWrapBoxesLayTheirCellsOut)
{
	TSharedRef<SBox> A = FixedBox(30.0, 10.0);
	TSharedRef<SBox> B = FixedBox(20.0, 10.0);
	TSharedRef<SUniformGridPanel> Uniform = SNew(SUniformGridPanel).SlotPadding(FMargin(8.0f, 0.0f, 0.0f, 0.0f)).MinDesiredSlotWidth(80.0f)
		+ SUniformGridPanel::Slot(0, 0)[A]
		+ SUniformGridPanel::Slot(1, 0)[B];
	Uniform->SlatePrepass();
	EXPECT_EQ(FVector2D(Uniform->GetDesiredSize()), FVector2D(176.0, 10.0));
	FStandInSlate::LayOut(Uniform, FVector2D(176.0, 10.0));
	ExpectGeometry(A, FVector2D(8.0, 0.0), FVector2D(80.0, 10.0), TEXT("uniform cell 0"));
	ExpectGeometry(B, FVector2D(96.0, 0.0), FVector2D(80.0, 10.0), TEXT("uniform cell 1"));

	TSharedRef<SBox> Label = FixedBox(40.0, 10.0);
	TSharedRef<SBox> Value = FixedBox(10.0, 10.0);
	TSharedRef<SGridPanel> Grid = SNew(SGridPanel).FillColumn(1, 1.0f)
		+ SGridPanel::Slot(0, 0).Padding(0.0f, 4.0f, 8.0f, 4.0f)[Label]
		+ SGridPanel::Slot(1, 0)[Value];
	FStandInSlate::LayOut(Grid, FVector2D(200.0, 18.0));
	ExpectGeometry(Label, FVector2D(0.0, 4.0), FVector2D(40.0, 10.0), TEXT("grid label"));
	ExpectGeometry(Value, FVector2D(48.0, 0.0), FVector2D(152.0, 18.0), TEXT("grid fill column"));

	TArray<TSharedRef<SBox>> Chips = {FixedBox(40.0, 10.0), FixedBox(40.0, 10.0), FixedBox(40.0, 10.0)};
	TSharedRef<SWrapBox> Wrap = SNew(SWrapBox).UseAllottedSize(true).InnerSlotPadding(FVector2D(4.0, 2.0));
	for (const TSharedRef<SBox>& Chip : Chips)
	{
		Wrap->AddSlot()[Chip];
	}
	FStandInSlate::LayOut(Wrap, FVector2D(90.0, 40.0));
	ExpectGeometry(Chips[1], FVector2D(44.0, 0.0), FVector2D(40.0, 10.0), TEXT("second chip on the first line"));
	ExpectGeometry(Chips[2], FVector2D(0.0, 12.0), FVector2D(40.0, 10.0), TEXT("third chip wraps"));
}

TEST_F(FSlateTest, VisibilityAndEnabledStateFollowTheTree)
{
	bool bPanelEnabled = true;
	int32 Clicks = 0;
	TSharedPtr<SButton> Button;
	TSharedRef<SBorder> Panel = SNew(SBorder).IsEnabled_Lambda([&bPanelEnabled] { return bPanelEnabled; })
		[
			SAssignNew(Button, SButton).OnClicked_Lambda([&Clicks] { ++Clicks; return FReply::Handled(); })
		];
	FStandInSlate::LayOut(Panel, FVector2D(100.0, 30.0));

	struct FRow
	{
		bool bEnabled;
		EVisibility PanelVisibility;
		bool bClicks;
	};
	const FRow Rows[] = {
		{true, EVisibility::Visible, true},
		{false, EVisibility::Visible, false},
		{true, EVisibility::Collapsed, false},
		{true, EVisibility::Hidden, false},
		{true, EVisibility::SelfHitTestInvisible, true},
	};
	for (const FRow& Row : Rows)
	{
		bPanelEnabled = Row.bEnabled;
		Panel->SetVisibility(Row.PanelVisibility);
		const int32 Before = Clicks;
		EXPECT_EQ(FStandInSlate::Click(Button.ToSharedRef()), Row.bClicks) << Row.PanelVisibility.ToString();
		EXPECT_EQ(Clicks - Before, Row.bClicks ? 1 : 0) << Row.PanelVisibility.ToString();
		EXPECT_EQ(Button->IsEnabledInTree(), Row.bEnabled);
	}
	// A hidden widget keeps its space, a collapsed one does not.
	Panel->SetVisibility(EVisibility::Hidden);
	TSharedRef<SWidget> Holder = SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth()[FixedBox(10.0, 10.0)] + SHorizontalBox::Slot().AutoWidth()[Panel];
	Holder->SlatePrepass();
	const double HiddenWidth = Holder->GetDesiredSize().X;
	Panel->SetVisibility(EVisibility::Collapsed);
	Holder->SlatePrepass();
	EXPECT_GT(HiddenWidth, 10.0);
	EXPECT_EQ(Holder->GetDesiredSize().X, 10.0);
}

TEST_F(FSlateTest, WindowsCloseAtTheNextTickAndModalWindowsRunTheScriptedInteraction)
{
	FSlateApplication& App = FSlateApplication::Get();
	TArray<FString> Closed;
	TSharedRef<SWindow> Main = SNew(SWindow).Title(FText::FromString(TEXT("Main"))).ClientSize(FVector2D(800.0, 600.0));
	TSharedRef<SWindow> Child = SNew(SWindow).Title(FText::FromString(TEXT("Child")));
	Main->SetOnWindowClosed(FOnWindowClosed::CreateLambda([&Closed](const TSharedRef<SWindow>& W) { Closed.Add(W->GetTitle().ToString()); }));
	Child->SetOnWindowClosed(FOnWindowClosed::CreateLambda([&Closed](const TSharedRef<SWindow>& W) { Closed.Add(W->GetTitle().ToString()); }));
	App.AddWindow(Main);
	App.AddWindowAsNativeChild(Child, Main);
	TSharedRef<STextBlock> Text = SNew(STextBlock).Text(FText::FromString(TEXT("In child")));
	Child->SetContent(Text);
	EXPECT_EQ(App.FindWidgetWindow(Text), Child);
	EXPECT_EQ(Child->GetParentWindow(), Main);

	Main->RequestDestroyWindow();
	EXPECT_TRUE(Closed.IsEmpty());
	ZizevaTest::StepVirtual(0.02);
	EXPECT_EQ(Closed, (TArray<FString>{TEXT("Child"), TEXT("Main")}));
	EXPECT_EQ(App.GetTopLevelWindows().Num(), 0);

	// A modal window: the handler acts; a window it leaves open is closed when the loop ends.
	TArray<FString> Seen;
	FStandInSlate::SetModalWindowHandler([&Seen](const TSharedRef<SWindow>& Window) {
		Seen.Add(Window->GetTitle().ToString());
		if (Window->GetTitle().ToString() == TEXT("Ask"))
		{
			Window->RequestDestroyWindow();
		}
	});
	for (const TCHAR* Title : {TEXT("Ask"), TEXT("Ignore")})
	{
		TSharedRef<SWindow> Modal = SNew(SWindow).Title(FText::FromString(Title)).SizingRule(ESizingRule::Autosized);
		Modal->SetOnWindowClosed(FOnWindowClosed::CreateLambda([&Closed](const TSharedRef<SWindow>& W) { Closed.Add(W->GetTitle().ToString()); }));
		App.AddModalWindow(Modal, nullptr);
		EXPECT_TRUE(Modal->IsBeingDestroyed());
		EXPECT_TRUE(Modal->IsModalWindow());
	}
	EXPECT_EQ(Seen, (TArray<FString>{TEXT("Ask"), TEXT("Ignore")}));
	EXPECT_EQ(Closed.Num(), 4);
	EXPECT_EQ(FStandInSlate::GetModalWindowsShown().Num(), 2);
}

TEST_F(FSlateTest, ActiveTimersRunOnTheEngineClockUntilTheyStop)
{
	TSharedRef<SSpacer> Widget = SNew(SSpacer);
	TArray<double> Calls;
	int32 Remaining = 3;
	Widget->RegisterActiveTimer(0.5f, FWidgetActiveTimerDelegate::CreateLambda([&](double CurrentTime, float DeltaTime) {
		Calls.Add(CurrentTime);
		return --Remaining > 0 ? EActiveTimerReturnType::Continue : EActiveTimerReturnType::Stop;
	}));
	const double Start = FPlatformTime::Seconds();
	ZizevaTest::StepVirtual(0.4);
	EXPECT_TRUE(Calls.IsEmpty());
	ZizevaTest::StepVirtual(3.0);
	ASSERT_EQ(Calls.Num(), 3);
	EXPECT_NEAR(Calls[0] - Start, 0.5, 0.011);
	EXPECT_NEAR(Calls[1] - Calls[0], 0.5, 0.011);
	EXPECT_TRUE(Widget->GetActiveTimers().IsEmpty());
	EXPECT_EQ(FSlateApplication::Get().GetNumActiveTimers(), 0);
}

TEST_F(FSlateTest, NomadTabsSpawnOnceAndRunTheirCloseCallback)
{
	const FName TabId(TEXT("TestTab"));
	int32 Spawns = 0;
	int32 ClosedCallbacks = 0;
	TSharedRef<FWorkspaceItem> Group = FWorkspaceItem::NewGroup(FText::FromString(TEXT("Tools")));
	FGlobalTabmanager::Get()
		->RegisterNomadTabSpawner(TabId, FOnSpawnTab::CreateLambda([&](const FSpawnTabArgs& Args) {
			++Spawns;
			return SNew(SDockTab)
				.TabRole(ETabRole::NomadTab)
				.Label(FText::FromString(TEXT("Test")))
				.OnTabClosed_Lambda([&ClosedCallbacks](TSharedRef<SDockTab>) { ++ClosedCallbacks; })[SNew(STextBlock)];
		}))
		.SetDisplayName(FText::FromString(TEXT("Test tab")))
		.SetGroup(Group);
	EXPECT_EQ(FGlobalTabmanager::Get()->FindTabSpawnerFor(TabId)->GetGroup(), Group);

	TSharedPtr<SDockTab> First = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TabId));
	TSharedPtr<SDockTab> Second = FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TabId));
	ASSERT_TRUE(First.IsValid());
	EXPECT_EQ(First, Second);
	EXPECT_EQ(Spawns, 1);
	EXPECT_EQ(First->GetActivationCount(), 2);
	EXPECT_EQ(First->GetTabRole(), ETabRole::NomadTab);

	EXPECT_TRUE(First->RequestCloseTab());
	EXPECT_EQ(ClosedCallbacks, 1);
	EXPECT_FALSE(FGlobalTabmanager::Get()->FindExistingLiveTab(FTabId(TabId)).IsValid());
	FGlobalTabmanager::Get()->UnregisterNomadTabSpawner(TabId);
	EXPECT_FALSE(FGlobalTabmanager::Get()->TryInvokeTab(FTabId(TabId)).IsValid());
}
