/*
 * Drives a Slate widget tree with simulated mouse, keyboard, focus and menu calls and checks what
 * the widgets and FSlateApplication report back. The usual path is to build widgets, lay them out
 * so they have geometry, send an event, then compare a log with the expected strings. SProbe
 * writes that log through a pointer to an array owned by the test body, and lambdas on stock
 * widgets fill similar local arrays and counters. Many checks build on the steps before them in
 * the same test, so the order of calls matters. A test that reuses a log for a new phase resets it
 * first.
 */
#include "SlateTestFixture.h"

#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/Input/SEditableText.h"
#include "Widgets/Input/SMenuAnchor.h"
#include "Widgets/Input/SSearchBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SLeafWidget.h"
#include "Widgets/Text/STextBlock.h"

namespace
{
	// A leaf that records what reaches it: a left press captures the mouse, a release lets it go.
	class SProbe : public SLeafWidget
	{
	public:
		SLATE_BEGIN_ARGS(SProbe) {}
		SLATE_END_ARGS()

		void Construct(const FArguments& InArgs, const FString& InName, TArray<FString>* InLog)
		{
			// The log is borrowed, so the array must outlive the probe. The tests declare it
			// before their widgets, and it is therefore destroyed after them.
			Name = InName;
			Log = InLog;
		}

		virtual FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override
		{
			// The position is converted with the geometry of the widget that receives the event,
			// so a captor can log a point outside its own bounds.
			const FVector2D Local = MyGeometry.AbsoluteToLocal(MouseEvent.GetScreenSpacePosition());
			Log->Add(FString::Printf(TEXT("%s down (%g,%g)"), *Name, Local.X, Local.Y));
			// The press is logged before this choice, so a probe with bCaptures off still shows
			// that it saw the event while letting it bubble to its parent.
			return bCaptures ? FReply::Handled().CaptureMouse(AsShared()) : FReply::Unhandled();
		}
		virtual FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override
		{
			Log->Add(Name + TEXT(" up"));
			// The release is requested whether or not this probe holds the capture. When it does,
			// OnMouseCaptureLost follows, which is why one release logs both "A up" and "A capture
			// lost".
			return FReply::Handled().ReleaseMouseCapture();
		}
		virtual FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override
		{
			Log->Add(Name + TEXT(" move"));
			return FReply::Handled();
		}
		virtual void OnMouseCaptureLost(const FCaptureLostEvent& CaptureLostEvent) override { Log->Add(Name + TEXT(" capture lost")); }
		virtual void OnFocusLost(const FFocusEvent& InFocusEvent) override
		{
			// Only the mouse cause gets its own wording; every other cause collapses into the
			// plain "focus lost".
			Log->Add(Name + (InFocusEvent.GetCause() == EFocusCause::Mouse ? TEXT(" focus lost by mouse") : TEXT(" focus lost")));
		}
		virtual FReply OnFocusReceived(const FGeometry& MyGeometry, const FFocusEvent& InFocusEvent) override
		{
			Log->Add(Name + TEXT(" focus received"));
			return FReply::Handled();
		}
		virtual FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override
		{
			// Other keys are refused without a log entry, so a missing entry means the key did not
			// match HandledKey.
			if (InKeyEvent.GetKey() == HandledKey)
			{
				Log->Add(Name + TEXT(" key ") + InKeyEvent.GetKey().ToString() + (InKeyEvent.IsControlDown() ? TEXT(" ctrl") : TEXT("")));
				return FReply::Handled();
			}
			return FReply::Unhandled();
		}
		virtual FCursorReply OnCursorQuery(const FGeometry& MyGeometry, const FPointerEvent& CursorEvent) const override
		{
			const FVector2D Local = MyGeometry.AbsoluteToLocal(CursorEvent.GetScreenSpacePosition());
			// Only the ten leftmost units claim a cursor. Local x 5 gives the resize cursor, while
			// 10 and above defer to the parents.
			return Local.X < 10.0 ? FCursorReply::Cursor(EMouseCursor::ResizeLeftRight) : FCursorReply::Unhandled();
		}
		virtual bool SupportsKeyboardFocus() const override { return true; }

		FString Name;
		TArray<FString>* Log = nullptr;
		// Set it after SNew, as the tests do; it is read at each press.
		bool bCaptures = true;
		FKey HandledKey = EKeys::Delete;

	protected:
		// The fixed width matters to the tests: two auto-width probes in a row put the second
		// one's left edge at x 50.
		virtual FVector2D ComputeDesiredSize(float) const override { return FVector2D(50.0, 20.0); }
		virtual int32 OnPaint(const FPaintArgs&, const FGeometry&, const FSlateRect&, FSlateWindowElementList&, int32 LayerId, const FWidgetStyle&, bool) const override
		{
			return LayerId;
		}
	};
}

// While a probe holds the capture, the widget named as the target supplies only the position and
// the captor receives the event. Capture ends in two ways here, by a release and by an outside
// loss, and the move after each shows that normal routing is back.
TEST_F(FSlateTest, TheMouseCaptorGetsEveryMouseEventUntilItLetsGoOrLosesCapture)
{
	TArray<FString> Log;
	TSharedRef<SProbe> A = SNew(SProbe, TEXT("A"), &Log);
	TSharedRef<SProbe> B = SNew(SProbe, TEXT("B"), &Log);
	TSharedRef<SWidget> Root = SNew(SHorizontalBox) + SHorizontalBox::Slot().AutoWidth()[A] + SHorizontalBox::Slot().AutoWidth()[B];
	FStandInSlate::LayOut(Root, FVector2D(100.0, 20.0));

	struct FStep
	{
		const TCHAR* Action;
		TSharedRef<SProbe> Target;
		const TCHAR* Expected;
	};
	// The steps form one sequence, so reordering them changes the expected text. In the third,
	// point (3,4) in B is absolute (53,4) because B starts at x 50. A still holds the capture and
	// starts at x 0, so it logs (53,4).
	const FStep Steps[] = {
		{TEXT("down"), A, TEXT("A down (3,4)")},
		{TEXT("move"), B, TEXT("A move")},
		{TEXT("down"), B, TEXT("A down (53,4)")},
		{TEXT("up"), B, TEXT("A up|A capture lost")},
		{TEXT("move"), B, TEXT("B move")},
		{TEXT("down"), B, TEXT("B down (3,4)")},
		{TEXT("lose"), B, TEXT("B capture lost")},
		{TEXT("move"), A, TEXT("A move")},
	};
	for (const FStep& Step : Steps)
	{
		// Each step is judged only by its own entries, while the capture state carries over from
		// the step before.
		Log.Reset();
		const FString Action = Step.Action;
		if (Action == TEXT("down"))
		{
			FStandInSlate::MouseDown(Step.Target, FVector2D(3.0, 4.0));
		}
		else if (Action == TEXT("up"))
		{
			FStandInSlate::MouseUp(Step.Target, FVector2D(3.0, 4.0));
		}
		else if (Action == TEXT("move"))
		{
			FStandInSlate::MouseMove(Step.Target, FVector2D(3.0, 4.0));
		}
		else
		{
			FStandInSlate::LoseMouseCapture();
		}
		EXPECT_EQ(FString::Join(Log, TEXT("|")), Step.Expected) << FString(Step.Action);
	}
	EXPECT_FALSE(FStandInSlate::GetMouseCaptor().IsValid());
}

// Inner refuses the press and most cursor queries, so the border's answers become visible.
TEST_F(FSlateTest, UnhandledEventsBubbleToParentsAndCursorsFallBackToDefault)
{
	TArray<FString> Log;
	TSharedRef<SProbe> Inner = SNew(SProbe, TEXT("Inner"), &Log);
	Inner->bCaptures = false;
	Inner->HandledKey = EKeys::F;
	int32 BorderPresses = 0;
	// Zero padding gives the border and the probe the same 50 by 20 area, so local points mean the
	// same in both.
	TSharedRef<SBorder> Outer = SNew(SBorder).Padding(0.0f).OnMouseButtonDown_Lambda([&BorderPresses](const FGeometry&, const FPointerEvent&) {
		++BorderPresses;
		return FReply::Handled();
	})[Inner];
	FStandInSlate::LayOut(Outer, FVector2D(50.0, 20.0));

	EXPECT_TRUE(FStandInSlate::MouseDown(Inner, FVector2D(1.0, 1.0)).IsEventHandled());
	EXPECT_EQ(BorderPresses, 1);
	// The probe was asked first and logged the press; the border's handler then made the reply
	// handled.
	EXPECT_EQ(Log, (TArray<FString>{TEXT("Inner down (1,1)")}));

	EXPECT_EQ(FStandInSlate::QueryCursor(Inner, FVector2D(5.0, 5.0)), EMouseCursor::ResizeLeftRight);
	// At x 30 neither widget names a cursor, so the default is returned. Once the border has the
	// hand cursor, the same query returns that instead.
	EXPECT_EQ(FStandInSlate::QueryCursor(Inner, FVector2D(30.0, 5.0)), EMouseCursor::Default);
	Outer->SetCursor(TOptional<EMouseCursor::Type>(EMouseCursor::Hand));
	EXPECT_EQ(FStandInSlate::QueryCursor(Inner, FVector2D(30.0, 5.0)), EMouseCursor::Hand);

	// Keys go to the focused widget with the held modifiers.
	Log.Reset();
	FSlateApplication::Get().SetKeyboardFocus(Inner);
	FStandInSlate::SetModifierKeys(false, true, false);
	EXPECT_TRUE(FStandInSlate::PressKey(EKeys::F));
	// G differs from HandledKey and nothing above the probe takes it, so the press comes back
	// unhandled and the log holds no entry for it.
	EXPECT_FALSE(FStandInSlate::PressKey(EKeys::G));
	EXPECT_EQ(Log, (TArray<FString>{TEXT("Inner focus received"), TEXT("Inner key F ctrl")}));
}

// Follows one search box through three commits: by Enter, by clearing the focus and by moving the
// focus with the mouse. The expected lists accumulate, so an extra commit at any step would fail
// the later checks too.
TEST_F(FSlateTest, FocusMovesWithFocusLostAndTypedTextIsCommittedWhenFocusLeaves)
{
	TArray<FString> Log;
	TArray<FString> Changes;
	TArray<FString> Commits;
	TSharedRef<SProbe> Probe = SNew(SProbe, TEXT("Probe"), &Log);
	TSharedPtr<SSearchBox> Search;
	TSharedRef<SWidget> Root = SNew(SVerticalBox)
		+ SVerticalBox::Slot().AutoHeight()[Probe]
		+ SVerticalBox::Slot().AutoHeight()
		[
			SAssignNew(Search, SSearchBox)
			.OnTextChanged_Lambda([&Changes](const FText& Text) { Changes.Add(Text.ToString()); })
			.OnTextCommitted_Lambda([&Commits](const FText& Text, ETextCommit::Type Type) {
				// Everything but Enter is labelled "moved", so the two ways of losing focus used
				// below read alike.
				Commits.Add(Text.ToString() + (Type == ETextCommit::OnEnter ? TEXT(" enter") : TEXT(" moved")));
			})
			.OnKeyDownHandler_Lambda([&Log](const FGeometry&, const FKeyEvent& Event) {
				// Only the Down key is claimed. Returning unhandled for the rest lets characters,
				// BackSpace and Enter reach the text box.
				if (Event.GetKey() == EKeys::Down)
				{
					Log.Add(TEXT("search down"));
					return FReply::Handled();
				}
				return FReply::Unhandled();
			})
		];
	FStandInSlate::LayOut(Root, FVector2D(200.0, 60.0));
	EXPECT_EQ(Search->GetHintText().ToString(), TEXT("Search"));

	FSlateApplication& App = FSlateApplication::Get();
	App.SetKeyboardFocus(Probe);
	App.SetKeyboardFocus(Search, EFocusCause::Mouse);
	// Focusing the box focuses the text inside it.
	EXPECT_EQ(App.GetKeyboardFocusedWidget(), TSharedPtr<SWidget>(Search->GetEditableText()));
	EXPECT_TRUE(Search->HasFocusedDescendants());
	// The probe learns the cause from the focus change that takes its focus away, so the mouse
	// cause given to the search box appears in the probe's log.
	EXPECT_EQ(Log, (TArray<FString>{TEXT("Probe focus received"), TEXT("Probe focus lost by mouse")}));

	Log.Reset();
	EXPECT_TRUE(FStandInSlate::TypeText(Search.ToSharedRef(), TEXT("cam")));
	EXPECT_TRUE(FStandInSlate::PressKey(EKeys::A, nullptr, TEXT('a')));
	EXPECT_TRUE(FStandInSlate::PressKey(EKeys::Down));
	EXPECT_TRUE(FStandInSlate::PressKey(EKeys::BackSpace));
	// Typing "cam" reports one change for the whole string, the single key adds "cama", and
	// BackSpace returns to "cam". The Down key between them leaves the text alone and adds no
	// change.
	EXPECT_EQ(Changes, (TArray<FString>{TEXT("cam"), TEXT("cama"), TEXT("cam")}));
	EXPECT_EQ(Log, (TArray<FString>{TEXT("search down")}));
	EXPECT_TRUE(FStandInSlate::PressKey(EKeys::Enter));
	App.SetKeyboardFocus(Probe);
	// Enter has already committed the text, so moving the focus away afterwards must not commit
	// "cam" a second time.
	EXPECT_EQ(Commits, (TArray<FString>{TEXT("cam enter")}));
	EXPECT_TRUE(FStandInSlate::TypeText(Search.ToSharedRef(), TEXT("cube")));
	App.SetKeyboardFocus(Search);
	App.ClearKeyboardFocus();
	// The new text replaces the old one, giving "cube" and not "camcube". Clearing the focus
	// commits it once.
	EXPECT_EQ(Commits, (TArray<FString>{TEXT("cam enter"), TEXT("cube moved")}));
	App.SetKeyboardFocus(Search);
	FStandInSlate::TypeText(Search.ToSharedRef(), TEXT("cone"));
	App.SetKeyboardFocus(Probe, EFocusCause::Mouse);
	EXPECT_EQ(Commits, (TArray<FString>{TEXT("cam enter"), TEXT("cube moved"), TEXT("cone moved")}));
	EXPECT_EQ(Search->GetText().ToString(), TEXT("cone"));
}

// Time passing alone must not count as interaction, but a mouse move must.
TEST_F(FSlateTest, InputRecordsTheLastUserInteractionOnTheEngineClock)
{
	FSlateApplication& App = FSlateApplication::Get();
	const double Start = App.GetLastUserInteractionTime();
	TArray<FString> Log;
	TSharedRef<SProbe> Probe = SNew(SProbe, TEXT("P"), &Log);
	ZizevaTest::StepVirtual(5.0, 0.5);
	EXPECT_EQ(App.GetLastUserInteractionTime(), Start);
	FStandInSlate::MouseMove(Probe, FVector2D(1.0, 1.0));
	// Exact equality works only because the clock does not advance between the mouse move and this
	// read.
	EXPECT_EQ(App.GetLastUserInteractionTime(), FPlatformTime::Seconds());
	// The five seconds stepped above lie between the starting value and the new one.
	EXPECT_GE(App.GetLastUserInteractionTime() - Start, 5.0);
}

TEST_F(FSlateTest, PushedMenusAreRecordedAndCloseByAWidgetInsideThem)
{
	FSlateApplication& App = FSlateApplication::Get();
	TSharedRef<STextBlock> Parent = SNew(STextBlock);
	TSharedRef<STextBlock> Deep = SNew(STextBlock).Text(FText::FromString(TEXT("Deep")));
	// Deep sits two levels down, so finding its menu requires walking up through the box and the
	// border.
	TSharedRef<SWidget> Content = SNew(SBorder)[SNew(SBox)[Deep]];
	TSharedRef<STextBlock> SubContent = SNew(STextBlock);
	int32 Dismissed = 0;

	TSharedPtr<IMenu> Menu = App.PushMenu(Parent, FWidgetPath(), Content, FVector2D(40.0, 50.0), FPopupTransitionEffect(FPopupTransitionEffect::ContextMenu), true,
		FVector2D(0.0, 0.0), TOptional<EPopupMethod>(), true, INDEX_NONE);
	ASSERT_TRUE(Menu.IsValid());
	Menu->GetOnMenuDismissed().AddLambda([&Dismissed](TSharedRef<IMenu>) { ++Dismissed; });
	// The parent is Deep, which lives inside the first menu, so this menu hangs below that one and
	// closes with it.
	TSharedPtr<IMenu> SubMenu = App.PushMenu(Deep, FWidgetPath(), SubContent, FVector2D(60.0, 50.0), FPopupTransitionEffect(FPopupTransitionEffect::SubMenu));

	const FStandInMenuPush Push = FStandInSlate::GetMenuPush(Menu.ToSharedRef());
	EXPECT_EQ(Push.ParentWidget.Pin(), TSharedPtr<SWidget>(Parent));
	EXPECT_EQ(Push.SummonLocation, FVector2D(40.0, 50.0));
	EXPECT_EQ(Push.Transition, FPopupTransitionEffect::ContextMenu);
	EXPECT_TRUE(Push.bFocusImmediately);
	EXPECT_EQ(Push.FocusUserIndex, INDEX_NONE);
	EXPECT_EQ(FStandInSlate::GetOpenMenus().Num(), 2);
	EXPECT_EQ(App.FindMenuForWidget(Deep), Menu);

	App.DismissMenuByWidget(Deep);
	// The handler is bound to the first menu only, so closing both menus still counts once.
	EXPECT_EQ(Dismissed, 1);
	EXPECT_EQ(FStandInSlate::GetOpenMenus().Num(), 0);
	EXPECT_FALSE(Menu->GetOwnedWindow().IsValid());
	// The record of pushes keeps both entries after closing, unlike the list of open menus.
	EXPECT_EQ(FStandInSlate::GetPushedMenus().Num(), 2);

	// A widget in no menu closes nothing.
	App.DismissMenuByWidget(Parent);
	EXPECT_EQ(Dismissed, 1);
}

TEST_F(FSlateTest, AMenuAnchorMakesItsContentAnewAtEachOpening)
{
	int32 Made = 0;
	TArray<bool> OpenChanges;
	TSharedRef<SMenuAnchor> Anchor = SNew(SMenuAnchor)
		.OnGetMenuContent_Lambda([&Made]() -> TSharedRef<SWidget> {
			++Made;
			// The text carries the running count, so the content itself shows which opening
			// produced it.
			return SNew(STextBlock).Text(FText::AsNumber(Made));
		})
		.OnMenuOpenChanged_Lambda([&OpenChanges](bool bOpen) { OpenChanges.Add(bOpen); })
		[SNew(STextBlock)];
	FStandInSlate::LayOut(Anchor, FVector2D(50.0, 20.0), FVector2D(10.0, 10.0));

	Anchor->SetIsOpen(true);
	ASSERT_TRUE(Anchor->IsOpen());
	// The menu opens at the anchor's lower left corner: the anchor lies at (10,10) and is 20 high,
	// which gives (10,30).
	EXPECT_EQ(FStandInSlate::GetMenuPush(Anchor->GetOpenMenu().ToSharedRef()).SummonLocation, FVector2D(10.0, 30.0));
	FSlateApplication::Get().DismissAllMenus();
	// The menu was closed through the application and not through the anchor, yet the anchor must
	// notice.
	EXPECT_FALSE(Anchor->IsOpen());
	Anchor->SetIsOpen(true);
	EXPECT_EQ(FStandInSlate::GetWidgetText(Anchor->GetOpenMenu()->GetContent().ToSharedRef()).ToString(), TEXT("2"));
	Anchor->SetIsOpen(false);
	// The second entry comes from DismissAllMenus, so a close from outside is reported just like
	// SetIsOpen(false).
	EXPECT_EQ(OpenChanges, (TArray<bool>{true, false, true, false}));
}
