/*
 * Runs a Slate application without a real platform behind it, and gives callers functions that
 * play the user: lay out, draw, click, type, and look widgets up in the tree. FSlateApplication
 * holds the shared state (windows, open menus, focus, mouse captor, cursor, modifiers), and the
 * FStandInSlate functions act on the instance that CurrentApplication points to. Input is turned
 * into an event, sent to the captor or bubbled up from a widget, and the FReply that comes back
 * goes through ProcessReply, which changes capture and focus. Initialize has to run before the
 * functions that go through FSlateApplication::Get(), and LayOut before mouse input, because
 * points are converted with the geometry that layout caches. Menus and windows close through each
 * other, so the closing code is written to be re-entered.
 */
#include "Framework/Application/SlateApplication.h"

#include "Framework/Docking/TabManager.h"
#include "HAL/PlatformTime.h"
#include "StandIn/StandInEngine.h"
#include "StandIn/StandInNotifications.h"
#include "StandIn/StandInSlate.h"
#include "Types/ISlateMetaData.h"
#include "Widgets/IToolTip.h"
#include "Widgets/Input/SEditableText.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/SToolTip.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"

// A pushed menu.

class FStandInMenu : public IMenu, public TSharedFromThis<FStandInMenu>
{
public:
	// Keeps the push arguments and the window together, so GetMenuPush can still report how the
	// menu was opened after it has closed.
	FStandInMenu(const FStandInMenuPush& InPush, const TSharedRef<SWindow>& InWindow) : Push(InPush), Window(InWindow) {}

	// A push that named no method reports CreateNewWindow.
	virtual EPopupMethod GetPopupMethod() const override { return Push.Method.Get(EPopupMethod::CreateNewWindow); }
	virtual TSharedPtr<SWindow> GetParentWindow() const override
	{
		// The parent is held weakly, so a menu does not keep the widget it was opened from alive;
		// once that widget is gone there is no parent window to report.
		TSharedPtr<SWidget> Parent = Push.ParentWidget.Pin();
		return Parent.IsValid() && FSlateApplication::IsInitialized() ? FSlateApplication::Get().FindWidgetWindow(Parent.ToSharedRef()) : TSharedPtr<SWindow>();
	}
	virtual TSharedPtr<SWindow> GetOwnedWindow() const override { return bDismissed ? TSharedPtr<SWindow>() : TSharedPtr<SWindow>(Window); }
	virtual TSharedPtr<SWidget> GetContent() const override { return Push.Content; }
	virtual FOnMenuDismissed& GetOnMenuDismissed() override { return OnMenuDismissed; }
	virtual bool UsingApplicationMenuStack() const override { return true; }

	virtual void Dismiss() override
	{
		if (bDismissed)
		{
			return;
		}
		// Set before anything else is called. Destroying the window and broadcasting can both lead
		// back here, and the early return above then stops a second round, so listeners hear of
		// the dismissal once.
		bDismissed = true;
		// Holds a reference for the rest of the call, because RemoveMenu drops the one in
		// OpenMenus and the broadcast still needs the menu.
		TSharedRef<FStandInMenu> Self = SharedThis(this);
		if (FSlateApplication::IsInitialized())
		{
			// Leaves the open list before the window is destroyed, so the menu loop in
			// DestroyWindowImmediately no longer meets this menu.
			FSlateApplication::Get().RemoveMenu(*this);
		}
		Window->DestroyWindowImmediately();
		OnMenuDismissed.Broadcast(Self);
	}

	/** Whether the widget lies inside this menu's content. */
	bool ContainsWidget(const SWidget& Widget) const
	{
		// Climbs from the widget through its parents until it meets the content or the menu's
		// window. The content widget and the window themselves count as inside.
		for (const SWidget* Current = &Widget; Current != nullptr;)
		{
			if (Current == Push.Content.Get() || Current == &Window.Get())
			{
				return true;
			}
			TSharedPtr<SWidget> Parent = Current->GetParentWidget();
			Current = Parent.Get();
		}
		return false;
	}

	FStandInMenuPush Push;
	TSharedRef<SWindow> Window;
	FOnMenuDismissed OnMenuDismissed;
	bool bDismissed = false;
};

// The application.

FSlateApplication* FSlateApplication::CurrentApplication = nullptr;

// Registers itself as the current application, so creating an instance is enough to make Get()
// work. Both clocks start at the same moment, which makes the first measured tick run from
// construction.
FSlateApplication::FSlateApplication()
{
	LastUserInteractionTime = FPlatformTime::Seconds();
	LastTickTime = LastUserInteractionTime;
	CurrentApplication = this;
	CurrentBaseApplication = this;
}

FSlateApplication::~FSlateApplication()
{
	// The ticker's lambda holds a raw pointer to this object, so it must be gone before the object
	// is.
	FTSTicker::RemoveTicker(TickerHandle);
	// Clears the pointer only while it still refers to this instance; a later instance that has
	// taken over stays current.
	if (CurrentApplication == this)
	{
		CurrentApplication = nullptr;
	}
}

FSlateApplication& FSlateApplication::Get()
{
	check(CurrentApplication != nullptr);
	return *CurrentApplication;
}

void FSlateApplication::NoteUserInteraction()
{
	LastUserInteractionTime = FPlatformTime::Seconds();
}

void FSlateApplication::Tick(float DeltaTime)
{
	const double Now = FPlatformTime::Seconds();
	// A positive DeltaTime is taken as given; zero or less means the real time since the last
	// tick. Tick(0) called 0.25 s after the previous tick passes 0.25 to the timers, while Tick(2)
	// passes 2 however little time went by.
	const float Delta = DeltaTime > 0.0f ? DeltaTime : float(Now - LastTickTime);
	LastTickTime = Now;
	TickActiveTimers(Now, Delta);
	// Runs after the timers, so a window whose destruction a timer requests is closed within the
	// same tick.
	DestroyQueuedWindows();
}

// Records the arguments, wraps the content in a popup window of its own and shows it. The caller
// gets the menu object, whose Dismiss undoes the showing.
TSharedPtr<IMenu> FSlateApplication::PushMenu(const TSharedRef<SWidget>& InParentWidget, const FWidgetPath& InOwnerPath, const TSharedRef<SWidget>& InContent,
	const UE::Slate::FDeprecateVector2DParameter& SummonLocation, const FPopupTransitionEffect& TransitionEffect, const bool bFocusImmediately,
	const UE::Slate::FDeprecateVector2DParameter& SummonLocationSize, TOptional<EPopupMethod> Method, const bool bIsCollapsedByParent, const int32 FocusUserIndex)
{
	FStandInMenuPush Push;
	Push.ParentWidget = InParentWidget;
	Push.Content = InContent;
	Push.SummonLocation = SummonLocation;
	Push.SummonLocationSize = SummonLocationSize;
	Push.Transition = TransitionEffect.SlideDirection;
	Push.bFocusImmediately = bFocusImmediately;
	Push.Method = Method;
	Push.bIsCollapsedByParent = bIsCollapsedByParent;
	Push.FocusUserIndex = FocusUserIndex;
	Push.bOwnerPathValid = InOwnerPath.IsValid();

	TSharedRef<SWindow> MenuWindow = SNew(SWindow).Type(EWindowType::Menu).SizingRule(ESizingRule::Autosized).ScreenPosition(SummonLocation).IsPopupWindow(true)[InContent];
	TSharedRef<FStandInMenu> Menu = MakeShared<FStandInMenu>(Push, MenuWindow);
	// The two lists serve different ends: OpenMenus shrinks as menus are dismissed, while
	// MenuHistory keeps its reference, so GetPushedMenus and GetMenuPush still know closed menus.
	// Both are filled before the window is shown, so code that runs on showing or focusing can
	// already find the menu.
	OpenMenus.Add(Menu);
	MenuHistory.Add(Menu);
	// The menu gets a window of its own, a child of the window that holds its parent widget, so that it
	// shows among the application's windows until it is dismissed.
	if (const TSharedPtr<SWindow> ParentWindow = FindWidgetWindow(InParentWidget))
	{
		AddWindowAsNativeChild(MenuWindow, ParentWindow.ToSharedRef(), true);
	}
	else
	{
		AddWindow(MenuWindow, true);
	}
	// Content that does not support keyboard focus leaves the focus where showing the window put
	// it.
	if (bFocusImmediately && InContent->SupportsKeyboardFocus())
	{
		SetKeyboardFocus(InContent, EFocusCause::SetDirectly);
	}
	return Menu;
}

TSharedPtr<IMenu> FSlateApplication::FindMenuForWidget(const TSharedRef<const SWidget>& InWidget) const
{
	// Searches from the newest menu back, so when more than one open menu contains the widget, the
	// one pushed last is returned.
	for (int32 Index = OpenMenus.Num() - 1; Index >= 0; --Index)
	{
		if (OpenMenus[Index]->ContainsWidget(InWidget.Get()))
		{
			return OpenMenus[Index];
		}
	}
	return TSharedPtr<IMenu>();
}

void FSlateApplication::DismissMenu(const TSharedPtr<IMenu>& InFromMenu)
{
	if (!InFromMenu.IsValid())
	{
		return;
	}
	// The menu and every menu opened after it from inside it.
	const int32 Index = OpenMenus.IndexOfByPredicate([&](const TSharedRef<FStandInMenu>& Menu) { return &Menu.Get() == InFromMenu.Get(); });
	// A menu that is not in the open list, such as one already dismissed, is simply told to
	// dismiss; for a FStandInMenu that was dismissed before, this does nothing.
	if (Index == INDEX_NONE)
	{
		InFromMenu->Dismiss();
		return;
	}
	// Submenus are gathered first and dismissed afterwards, because dismissing shrinks OpenMenus
	// and would shift the indices of this loop.
	TArray<TSharedRef<FStandInMenu>> ToDismiss;
	for (int32 Later = OpenMenus.Num() - 1; Later > Index; --Later)
	{
		TSharedPtr<SWidget> Parent = OpenMenus[Later]->Push.ParentWidget.Pin();
		if (Parent.IsValid() && OpenMenus[Index]->ContainsWidget(*Parent))
		{
			ToDismiss.Add(OpenMenus[Later]);
		}
	}
	for (const TSharedRef<FStandInMenu>& Menu : ToDismiss)
	{
		// Recursion reaches the deeper levels. With A open, B opened from inside A and C from
		// inside B, dismissing A gathers just B, since C's parent lies in B. The call for B then
		// gathers C, so they close in the order C, B, A.
		DismissMenu(Menu);
	}
	InFromMenu->Dismiss();
}

void FSlateApplication::DismissMenuByWidget(const TSharedRef<SWidget>& InWidgetInMenu)
{
	// A widget outside the open menus gives a null menu, which DismissMenu ignores.
	DismissMenu(FindMenuForWidget(InWidgetInMenu));
}

void FSlateApplication::DismissAllMenus()
{
	// Reads the array afresh on each round, since a dismissal can close other menus or push new
	// ones through its listeners. Dismiss takes the menu off the list, which is what lets the loop
	// end.
	while (OpenMenus.Num() > 0)
	{
		TSharedRef<FStandInMenu> Menu = OpenMenus.Last();
		Menu->Dismiss();
	}
}

void FSlateApplication::RemoveMenu(FStandInMenu& Menu)
{
	// Compares by address and changes just the list; closing the window and telling listeners is
	// left to FStandInMenu::Dismiss.
	OpenMenus.RemoveAll([&Menu](const TSharedRef<FStandInMenu>& Open) { return &Open.Get() == &Menu; });
}

TSharedRef<SWindow> FSlateApplication::AddWindow(TSharedRef<SWindow> InSlateWindow, const bool bShowImmediately)
{
	// Adding a window twice leaves one entry in Windows but two in WindowsAdded, which is a log of
	// the calls. The second call also leaves the window's place in Windows unchanged.
	Windows.AddUnique(InSlateWindow);
	WindowsAdded.Add(InSlateWindow);
	// A plain FGenericWindow stands for the platform window, so code that asks for a native window
	// gets an object. One that was set earlier is kept.
	if (!InSlateWindow->GetNativeWindow().IsValid())
	{
		InSlateWindow->SetNativeWindow(MakeShared<FGenericWindow>());
	}
	if (bShowImmediately)
	{
		InSlateWindow->ShowWindow();
		// Showing activates the window: its chosen widget takes the keyboard focus.
		if (const TSharedPtr<SWidget> Focus = InSlateWindow->GetWidgetToFocusOnActivate())
		{
			SetKeyboardFocus(Focus, EFocusCause::WindowActivate);
		}
	}
	return InSlateWindow;
}

TSharedRef<SWindow> FSlateApplication::AddWindowAsNativeChild(TSharedRef<SWindow> InSlateWindow, TSharedRef<SWindow> InParentWindow, const bool bShowImmediately)
{
	// Linked to the parent before it is added, so the parent is already known when the window is
	// shown and takes focus.
	InParentWindow->AddChildWindow(InSlateWindow);
	return AddWindow(InSlateWindow, bShowImmediately);
}

// Shows a window modally and returns after it has closed. Nothing waits for real input here: the
// handler is called once, synchronously, and does whatever the user would have done.
void FSlateApplication::AddModalWindow(TSharedRef<SWindow> InSlateWindow, const TSharedPtr<const SWidget> InParentWidget, bool bSlowTaskWindow)
{
	if (InParentWidget.IsValid())
	{
		if (TSharedPtr<SWindow> ParentWindow = FindWidgetWindow(InParentWidget.ToSharedRef()))
		{
			ParentWindow->AddChildWindow(InSlateWindow);
		}
	}
	InSlateWindow->SetAsModalWindow();
	AddWindow(InSlateWindow, true);
	// The stack decides which window is active while the handler runs, and loses this entry at the
	// end. ModalWindowsShown keeps it as a record.
	ModalWindowStack.Add(InSlateWindow);
	ModalWindowsShown.Add(InSlateWindow);

	// The modal loop: the scripted interaction runs; the loop ends once the window is destroyed.
	if (ModalWindowHandler)
	{
		// Calls a copy, so a handler that installs another one through SetModalWindowHandler does
		// not destroy the function it is running in.
		TFunction<void(const TSharedRef<SWindow>&)> Handler = ModalWindowHandler;
		Handler(InSlateWindow);
	}
	// A handler that closes the window through RequestDestroyWindow has only queued it, so the
	// queue is emptied before the check below.
	DestroyQueuedWindows();
	// If the handler left the window open, or there is no handler, it is closed here; otherwise
	// the caller would get control back with a modal window still up.
	if (!InSlateWindow->IsBeingDestroyed())
	{
		DestroyWindowImmediately(InSlateWindow);
	}
	ModalWindowStack.Remove(InSlateWindow);
}

TSharedPtr<SWindow> FSlateApplication::GetActiveModalWindow() const
{
	// The newest modal is last, so a dialog opened from another dialog's handler wins. Entries are
	// weak, and those whose window is gone are passed over.
	for (int32 Index = ModalWindowStack.Num() - 1; Index >= 0; --Index)
	{
		if (TSharedPtr<SWindow> Window = ModalWindowStack[Index].Pin())
		{
			return Window;
		}
	}
	return TSharedPtr<SWindow>();
}

TArray<TSharedRef<SWindow>> FSlateApplication::GetInteractiveTopLevelWindows() const
{
	TSharedPtr<SWindow> Modal = GetActiveModalWindow();
	if (Modal.IsValid())
	{
		return TArray<TSharedRef<SWindow>>{Modal.ToSharedRef()};
	}
	// With no modal window up, the whole list is returned, menu and child windows included, since
	// AddWindow puts them there too.
	return Windows;
}

namespace
{
	void AddVisibleWindowAndChildren(const TSharedRef<SWindow>& Window, TArray<TSharedRef<SWindow>>& OutWindows)
	{
		// A hidden or minimized window hides its whole subtree: its children are not visited even
		// if they are visible themselves.
		if (!Window->IsVisible() || Window->IsWindowMinimized())
		{
			return;
		}
		OutWindows.Add(Window);
		for (const TSharedRef<SWindow>& Child : Window->GetChildWindows())
		{
			AddVisibleWindowAndChildren(Child, OutWindows);
		}
	}
}

void FSlateApplication::GetAllVisibleWindowsOrdered(TArray<TSharedRef<SWindow>>& OutWindows)
{
	for (const TSharedRef<SWindow>& Window : Windows)
	{
		// Starts from windows without a parent, because child windows are in Windows as well and
		// would otherwise be listed twice. The result has parents before their children and is
		// appended to OutWindows without clearing it.
		if (!Window->GetParentWindow().IsValid())
		{
			AddVisibleWindowAndChildren(Window, OutWindows);
		}
	}
}

bool FSlateApplication::TakeScreenshot(const TSharedRef<SWidget>& Widget, TArray<FColor>& OutColorData, FIntVector& OutSize)
{
	// Drops images whose window no longer exists, before searching. The image returned is what
	// SetWindowPixels stored for this window; nothing is rendered. For a widget with no stored
	// image the outputs stay untouched.
	WindowPixels.RemoveAll([](const FWindowPixels& Each) { return !Each.Window.IsValid(); });
	for (const FWindowPixels& Each : WindowPixels)
	{
		if (Each.Window.Pin().Get() == &Widget.Get())
		{
			OutColorData = Each.Pixels;
			OutSize = Each.Size;
			return true;
		}
	}
	return false;
}

TSharedPtr<SWindow> FSlateApplication::GetActiveTopLevelWindow() const
{
	TSharedPtr<SWindow> Modal = GetActiveModalWindow();
	if (Modal.IsValid())
	{
		return Modal;
	}
	// Without a modal window, the active window is the one at the end of Windows, the latest to
	// join the list. That can be a menu's window.
	return Windows.Num() > 0 ? TSharedPtr<SWindow>(Windows.Last()) : TSharedPtr<SWindow>();
}

TSharedPtr<SWindow> FSlateApplication::FindWidgetWindow(TSharedRef<const SWidget> InWidget) const
{
	for (TSharedPtr<const SWidget> Current = InWidget; Current.IsValid(); Current = Current->GetParentWidget())
	{
		// The search begins with the widget itself, so a window is its own answer. The type name
		// is compared exactly, and that match is what justifies the static cast below.
		if (Current->GetType() == FName(TEXT("SWindow")))
		{
			return StaticCastSharedPtr<SWindow>(ConstCastSharedPtr<SWidget>(Current));
		}
	}
	return TSharedPtr<SWindow>();
}

bool FSlateApplication::FindPathToWidget(TSharedRef<const SWidget> InWidget, FWidgetPath& OutWidgetPath, EVisibility VisibilityFilter)
{
	TSharedPtr<SWindow> Window = FindWidgetWindow(InWidget);
	// A widget that hangs under no window has no path; OutWidgetPath is then left as it was,
	// unlike the filter failure below, which resets it.
	if (!Window.IsValid())
	{
		return false;
	}
	TArray<TSharedRef<SWidget>> Chain;
	for (TSharedPtr<SWidget> Current = ConstCastSharedRef<SWidget>(InWidget); Current.IsValid(); Current = Current->GetParentWidget())
	{
		// The climb goes from widget to window, and inserting at the front turns it round, since a
		// widget path runs from the window down.
		Chain.Insert(Current.ToSharedRef(), 0);
		if (Current == Window)
		{
			break;
		}
	}
	// A widget on the way that the filter leaves out (a hidden or collapsed one) breaks the path.
	FArrangedChildren Path(VisibilityFilter);
	for (const TSharedRef<SWidget>& Widget : Chain)
	{
		if (!Path.Accepts(Widget->GetVisibility()))
		{
			OutWidgetPath = FWidgetPath();
			return false;
		}
		Path.AddWidget(Widget->GetVisibility(), FArrangedWidget(Widget, Widget->GetCachedGeometry()));
	}
	OutWidgetPath = FWidgetPath(Window, Path);
	return true;
}

void FSlateApplication::RequestDestroyWindow(TSharedRef<SWindow> WindowToDestroy)
{
	// Only queues the window, once however often it is asked for. DestroyQueuedWindows closes it
	// on the next Tick or at the end of a modal call.
	WindowsPendingDestruction.AddUnique(WindowToDestroy);
}

void FSlateApplication::DestroyWindowImmediately(TSharedRef<SWindow> WindowToDestroy)
{
	// The window leaves the queue and the list before it is notified, so code that runs in the
	// notification no longer finds it there.
	WindowsPendingDestruction.Remove(WindowToDestroy);
	Windows.Remove(WindowToDestroy);
	WindowToDestroy->NotifyWindowBeingDestroyed();
	// Menus whose window this was, or that hang off a widget of it, close with it.
	for (int32 Index = OpenMenus.Num() - 1; Index >= 0; --Index)
	{
		// One dismissal can close several menus through its listeners. With three open, if closing
		// index 2 takes the others with it, indices 1 and 0 no longer exist and are skipped.
		if (!OpenMenus.IsValidIndex(Index))
		{
			continue;
		}
		TSharedRef<FStandInMenu> Menu = OpenMenus[Index];
		TSharedPtr<SWidget> Parent = Menu->Push.ParentWidget.Pin();
		const bool bOwnWindow = &Menu->Window.Get() == &WindowToDestroy.Get();
		const bool bParentInWindow = Parent.IsValid() && FindWidgetWindow(Parent.ToSharedRef()) == WindowToDestroy;
		if (bOwnWindow || bParentInWindow)
		{
			Menu->Dismiss();
		}
	}
}

void FSlateApplication::DestroyQueuedWindows()
{
	// Takes the front entry until none are left. DestroyWindowImmediately removes it from the
	// queue, and windows queued by that destruction are handled in the same call.
	while (WindowsPendingDestruction.Num() > 0)
	{
		TSharedRef<SWindow> Window = WindowsPendingDestruction[0];
		DestroyWindowImmediately(Window);
	}
}

bool FSlateApplication::SetKeyboardFocus(const TSharedPtr<SWidget>& OptionalWidgetToFocus, EFocusCause ReasonFocusIsChanging)
{
	TSharedPtr<SWidget> OldFocus = FocusedWidget.Pin();
	// Focusing the widget that already has focus sends no events. The result says whether there is
	// a widget to focus, so clearing the focus returns false.
	if (OldFocus == OptionalWidgetToFocus)
	{
		return OptionalWidgetToFocus.IsValid();
	}
	// The new focus is stored before the old widget is told, so its OnFocusLost handler sees the
	// change already made.
	FocusedWidget = OptionalWidgetToFocus;
	if (OldFocus.IsValid())
	{
		OldFocus->OnFocusLost(FFocusEvent(ReasonFocusIsChanging));
	}
	// OnFocusLost may have moved the focus elsewhere. The widget is told it has focus only if it
	// still does.
	if (OptionalWidgetToFocus.IsValid() && FocusedWidget.Pin() == OptionalWidgetToFocus)
	{
		const FReply Reply = OptionalWidgetToFocus->OnFocusReceived(OptionalWidgetToFocus->GetCachedGeometry(), FFocusEvent(ReasonFocusIsChanging));
		// The reply can ask for capture or yet another focus, so this and ProcessReply can call
		// each other.
		ProcessReply(Reply);
	}
	return OptionalWidgetToFocus.IsValid();
}

bool FSlateApplication::SetUserFocus(uint32 InUserIndex, const TSharedPtr<SWidget>& WidgetToFocus, EFocusCause ReasonFocusIsChanging)
{
	// There is one focus for the whole application; the user index has no effect.
	return SetKeyboardFocus(WidgetToFocus, ReasonFocusIsChanging);
}

bool FSlateApplication::SetAllUserFocus(const TSharedPtr<SWidget>& WidgetToFocus, EFocusCause ReasonFocusIsChanging)
{
	return SetKeyboardFocus(WidgetToFocus, ReasonFocusIsChanging);
}

void FSlateApplication::ClearKeyboardFocus(const EFocusCause ReasonFocusIsChanging)
{
	SetKeyboardFocus(TSharedPtr<SWidget>(), ReasonFocusIsChanging);
}

void FSlateApplication::ClearUserFocus(uint32 InUserIndex, const EFocusCause ReasonFocusIsChanging)
{
	ClearKeyboardFocus(ReasonFocusIsChanging);
}

void FSlateApplication::ReleaseAllPointerCapture()
{
	TSharedPtr<SWidget> OldCaptor = MouseCaptor.Pin();
	// Reset before the callback, so a captor that asks for the release again inside
	// OnMouseCaptureLost is not notified twice.
	MouseCaptor.Reset();
	if (OldCaptor.IsValid())
	{
		OldCaptor->OnMouseCaptureLost(FCaptureLostEvent());
	}
}

// Carries out what a widget asked for in its reply: capture first, then focus. Setting wins over
// releasing in both, so a reply with a new captor does not also run the release branch.
void FSlateApplication::ProcessReply(const FReply& Reply)
{
	if (Reply.GetMouseCaptor().IsValid())
	{
		TSharedPtr<SWidget> OldCaptor = MouseCaptor.Pin();
		// The old captor is told of the loss only when another widget takes over; a captor that
		// captures again keeps it quietly.
		if (OldCaptor.IsValid() && OldCaptor != Reply.GetMouseCaptor())
		{
			MouseCaptor.Reset();
			OldCaptor->OnMouseCaptureLost(FCaptureLostEvent());
		}
		MouseCaptor = Reply.GetMouseCaptor();
	}
	else if (Reply.ShouldReleaseMouse())
	{
		ReleaseAllPointerCapture();
	}
	if (Reply.ShouldSetUserFocus())
	{
		SetKeyboardFocus(Reply.GetUserFocusRecepient(), Reply.GetFocusCause());
	}
	else if (Reply.ShouldReleaseUserFocus())
	{
		ClearKeyboardFocus(Reply.GetFocusCause());
	}
}

// Test controls.

namespace
{
	enum class EMouseEventKind
	{
		Down,
		Up,
		Move,
		DoubleClick,
		Wheel,
	};

	FReply Dispatch(SWidget& Widget, EMouseEventKind Kind, const FGeometry& Geometry, const FPointerEvent& Event)
	{
		switch (Kind)
		{
		case EMouseEventKind::Down: return Widget.OnMouseButtonDown(Geometry, Event);
		case EMouseEventKind::Up: return Widget.OnMouseButtonUp(Geometry, Event);
		case EMouseEventKind::Move: return Widget.OnMouseMove(Geometry, Event);
		case EMouseEventKind::DoubleClick: return Widget.OnMouseButtonDoubleClick(Geometry, Event);
		case EMouseEventKind::Wheel: return Widget.OnMouseWheel(Geometry, Event);
		}
		return FReply::Unhandled();
	}

	TSet<FKey>& PressedButtons()
	{
		// One set for the process, so a button pressed by MouseDown is still reported as held in
		// later moves and wheel events until MouseUp removes it.
		static TSet<FKey> Buttons;
		return Buttons;
	}

	/** Sends a mouse event: to the captor when there is one, else to the widget, bubbling to its parents. */
	FReply RouteMouseEvent(const TSharedRef<SWidget>& Widget, EMouseEventKind Kind, const FVector2D& LocalPoint, const FKey& Button, float WheelDelta)
	{
		FSlateApplication& App = FSlateApplication::Get();
		// The point is local to the widget and becomes a screen point through its cached geometry.
		// For an unscaled widget laid out at (100, 50), local (10, 5) moves the cursor to (110,
		// 55).
		const FVector2D ScreenPoint = Widget->GetCachedGeometry().LocalToAbsolute(LocalPoint);
		const FVector2D LastPoint = App.GetCursorPos();
		App.SetCursorPos(ScreenPoint);
		// The set is updated before the event is built, so a press counts its own button as held
		// and a release no longer does. Moves and wheel turns leave the set alone.
		if (Kind == EMouseEventKind::Down || Kind == EMouseEventKind::DoubleClick)
		{
			PressedButtons().Add(Button);
		}
		else if (Kind == EMouseEventKind::Up)
		{
			PressedButtons().Remove(Button);
		}
		const FPointerEvent Event(0, ScreenPoint, LastPoint, PressedButtons(), Kind == EMouseEventKind::Move ? FKey() : Button, WheelDelta, App.GetModifierKeys());

		if (TSharedPtr<SWidget> Captor = App.GetMouseCaptor())
		{
			// The captor alone gets the event, in its own geometry, and an unhandled reply does
			// not bubble on. The reply is returned unprocessed; callers hand it to ProcessReply.
			return Dispatch(*Captor, Kind, Captor->GetCachedGeometry(), Event);
		}
		for (TSharedPtr<SWidget> Current = Widget; Current.IsValid(); Current = Current->GetParentWidget())
		{
			const FReply Reply = Dispatch(*Current, Kind, Current->GetCachedGeometry(), Event);
			if (Reply.IsEventHandled())
			{
				return Reply;
			}
		}
		return FReply::Unhandled();
	}

	// Visits the tree depth first, parents before children and children in order. Visit returns
	// false to end the walk.
	void Walk(const TSharedRef<SWidget>& Widget, bool bVisibleOnly, const TFunctionRef<bool(const TSharedRef<SWidget>&)>& Visit)
	{
		struct FWalker
		{
			bool bVisibleOnly;
			const TFunctionRef<bool(const TSharedRef<SWidget>&)>& Visit;
			bool Run(const TSharedRef<SWidget>& Current)
			{
				if (bVisibleOnly && !Current->GetVisibility().IsVisible())
				{
					// True here means "go on": the hidden widget and its subtree are skipped, but
					// its siblings are still visited. False would stop the whole walk.
					return true;
				}
				if (!Visit(Current))
				{
					return false;
				}
				FChildren* Children = Current->GetChildren();
				for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
				{
					if (!Run(Children->GetChildAt(Index)))
					{
						return false;
					}
				}
				return true;
			}
		};
		FWalker Walker{bVisibleOnly, Visit};
		Walker.Run(Widget);
	}

	void LayOutChildren(const TSharedRef<SWidget>& Widget, const FGeometry& Geometry)
	{
		// The geometry stored here is what mouse routing, cursor queries and Click later work
		// from.
		Widget->SetCachedGeometry(Geometry);
		FArrangedChildren Arranged(EVisibility::All);
		Widget->ArrangeChildren(Geometry, Arranged);
		for (int32 Index = 0; Index < Arranged.Num(); ++Index)
		{
			LayOutChildren(Arranged[Index].Widget, Arranged[Index].Geometry);
		}
	}

	void TickTree(const TSharedRef<SWidget>& Widget, double Now, float DeltaTime)
	{
		Widget->Tick(Widget->GetCachedGeometry(), Now, DeltaTime);
		// Children are fetched after the widget's own tick, and the count is read on each round,
		// so children made during that tick are ticked in this pass too.
		FChildren* Children = Widget->GetChildren();
		for (int32 Index = 0; Children != nullptr && Index < Children->Num(); ++Index)
		{
			TickTree(Children->GetChildAt(Index), Now, DeltaTime);
		}
	}
}

void FStandInSlate::Initialize()
{
	if (FSlateApplication::CurrentApplication != nullptr)
	{
		return;
	}
	FSlateApplication* App = new FSlateApplication();
	// The constructor has already stored the instance in CurrentApplication, and Shutdown deletes
	// it through that pointer. Returning true keeps the ticker running, and a delay of 0 makes it
	// fire on each core tick.
	App->TickerHandle = FTSTicker::GetCoreTicker().AddTicker(TEXT("SlateApplication"), 0.0f, [App](float DeltaTime) {
		App->Tick(DeltaTime);
		return true;
	});
}

namespace
{
	/** FSlateApplication::Shutdown in the engine's exit: windows and menus closed, the application gone
	 *  (FSlateApplication::IsInitialized() false, Get() a failed check), the toasts with it. */
	const bool GSlateExitSet = (FStandInEngine::SetExitStep(EStandInExitStep::SlateShutdown, [] {
		// The enclosing comma expression registers this step while static variables are
		// initialized and yields true; the lambda itself runs when the engine's exit reaches the
		// SlateShutdown step.
		FStandInSlate::Shutdown();
		FStandInNotifications::EndAtEngineExit();
	}), true);
}

void FStandInSlate::SetActive(bool bActive)
{
	if (FSlateApplication::CurrentApplication != nullptr)
	{
		FSlateApplication::CurrentApplication->bIsActive = bActive;
	}
}

void FStandInSlate::Shutdown()
{
	FSlateApplication* App = FSlateApplication::CurrentApplication;
	if (App == nullptr)
	{
		return;
	}
	// Menus and capture go first, while the application still exists, because their callbacks may
	// call Get(). The focus is dropped without an OnFocusLost call.
	App->DismissAllMenus();
	App->ReleaseAllPointerCapture();
	App->FocusedWidget.Reset();
	// Works on a copy, since DestroyWindowImmediately removes entries from App->Windows during the
	// loop.
	const TArray<TSharedRef<SWindow>> Windows = App->Windows;
	for (const TSharedRef<SWindow>& Window : Windows)
	{
		App->DestroyWindowImmediately(Window);
	}
	App->WindowsPendingDestruction.Reset();
	delete App;
}

FGeometry FStandInSlate::LayOut(const TSharedRef<SWidget>& Root, const FVector2D& Size, const FVector2D& Position)
{
	const FGeometry RootGeometry = FGeometry::MakeRoot(Size, FSlateLayoutTransform(Position));
	const double Now = FPlatformTime::Seconds();
	// Tick first (list views make their rows), lay out, then tick again so rows made in the first pass
	// (and cells of new columns) are in place before the final layout.
	for (int32 Pass = 0; Pass < 2; ++Pass)
	{
		// Desired sizes have to be computed before children are arranged from them, so a prepass
		// comes before each layout.
		Root->SlatePrepass();
		LayOutChildren(Root, RootGeometry);
		TickTree(Root, Now, 0.0f);
	}
	Root->SlatePrepass();
	LayOutChildren(Root, RootGeometry);
	return RootGeometry;
}

int32 FStandInSlate::Paint(const TSharedRef<const SWidget>& Widget, const FGeometry& Geometry, const FSlateRect& CullingRect, FSlateWindowElementList& OutElements,
	int32 LayerId, bool bParentEnabled)
{
	const FPaintArgs Args(nullptr, FPlatformTime::Seconds(), 0.0f);
	return Widget->Paint(Args, Geometry, CullingRect, OutElements, LayerId, FWidgetStyle(), bParentEnabled);
}

FSlateWindowElementList FStandInSlate::DrawWindow(const TSharedRef<SWindow>& Window)
{
	// Lays the window out at its own client size and position and then paints it, so the elements
	// reflect the current state without an earlier LayOut call.
	const FVector2D Size = Window->GetClientSizeInScreen();
	const FGeometry Geometry = LayOut(Window, Size, Window->GetPositionInScreen());
	FSlateWindowElementList Elements(Window);
	Paint(Window, Geometry, Geometry.GetLayoutBoundingRect(), Elements);
	return Elements;
}

TSharedPtr<SWidget> FStandInSlate::FindWidget(const TSharedRef<SWidget>& Root, const TFunctionRef<bool(const TSharedRef<SWidget>&)>& Predicate, bool bVisibleOnly)
{
	TSharedPtr<SWidget> Found;
	Walk(Root, bVisibleOnly, [&](const TSharedRef<SWidget>& Widget) {
		if (Predicate(Widget))
		{
			Found = Widget;
			// False ends the walk, so the first match in parent-before-child order is the result.
			return false;
		}
		return true;
	});
	return Found;
}

TArray<TSharedRef<SWidget>> FStandInSlate::FindAllWidgets(const TSharedRef<SWidget>& Root, const TFunctionRef<bool(const TSharedRef<SWidget>&)>& Predicate, bool bVisibleOnly)
{
	TArray<TSharedRef<SWidget>> Found;
	Walk(Root, bVisibleOnly, [&](const TSharedRef<SWidget>& Widget) {
		if (Predicate(Widget))
		{
			Found.Add(Widget);
		}
		return true;
	});
	return Found;
}

TSharedPtr<SWidget> FStandInSlate::FindWidgetByTag(const TSharedRef<SWidget>& Root, FName Tag, bool bVisibleOnly)
{
	return FindWidget(
		Root,
		[Tag](const TSharedRef<SWidget>& Widget) {
			// A tag can sit on the widget itself or in attached FTagMetaData; either one matches.
			if (Widget->GetTag() == Tag)
			{
				return true;
			}
			for (const TSharedRef<FTagMetaData>& MetaData : Widget->GetAllMetaData<FTagMetaData>())
			{
				if (MetaData->Tag == Tag)
				{
					return true;
				}
			}
			return false;
		},
		bVisibleOnly);
}

TSharedPtr<SWidget> FStandInSlate::FindWidgetByType(const TSharedRef<SWidget>& Root, FName TypeName, bool bVisibleOnly)
{
	return FindWidget(Root, [TypeName](const TSharedRef<SWidget>& Widget) { return Widget->GetType() == TypeName; }, bVisibleOnly);
}

TArray<TSharedRef<SWidget>> FStandInSlate::FindWidgetsByType(const TSharedRef<SWidget>& Root, FName TypeName, bool bVisibleOnly)
{
	return FindAllWidgets(Root, [TypeName](const TSharedRef<SWidget>& Widget) { return Widget->GetType() == TypeName; }, bVisibleOnly);
}

TSharedPtr<SWidget> FStandInSlate::FindWidgetByText(const TSharedRef<SWidget>& Root, const FString& Text, bool bVisibleOnly)
{
	return FindWidget(
		Root,
		[&Text](const TSharedRef<SWidget>& Widget) {
			// Containers are turned away first, because GetWidgetText answers for them with the
			// text of a child. Without this test, a search for a button's label would return the
			// outermost widget whose first text it is, not the text block.
			if (dynamic_cast<STextBlock*>(&Widget.Get()) == nullptr && dynamic_cast<SEditableText*>(&Widget.Get()) == nullptr)
			{
				return false;
			}
			return GetWidgetText(Widget).ToString().Equals(Text, ESearchCase::CaseSensitive);
		},
		bVisibleOnly);
}

TSharedPtr<SWidget> FStandInSlate::FindAncestorOfType(const TSharedRef<SWidget>& Widget, FName TypeName)
{
	for (TSharedPtr<SWidget> Current = Widget; Current.IsValid(); Current = Current->GetParentWidget())
	{
		if (Current->GetType() == TypeName)
		{
			return Current;
		}
	}
	return TSharedPtr<SWidget>();
}

bool FStandInSlate::IsVisibleInTree(const TSharedRef<const SWidget>& Widget)
{
	for (TSharedPtr<const SWidget> Current = Widget; Current.IsValid(); Current = Current->GetParentWidget())
	{
		// One hidden ancestor is enough to make the widget invisible, whatever its own visibility
		// says.
		if (!Current->GetVisibility().IsVisible())
		{
			return false;
		}
	}
	return true;
}

FText FStandInSlate::GetToolTipText(const TSharedRef<SWidget>& Widget)
{
	TSharedPtr<IToolTip> ToolTip = Widget->GetToolTip();
	if (!ToolTip.IsValid())
	{
		return FText::GetEmpty();
	}
	// Only an SToolTip can be asked for its text here; other tooltip types give empty text, as
	// does having none.
	if (SToolTip* TextToolTip = dynamic_cast<SToolTip*>(ToolTip.Get()))
	{
		return TextToolTip->GetTextTooltip();
	}
	return FText::GetEmpty();
}

FText FStandInSlate::GetWidgetText(const TSharedRef<SWidget>& Widget)
{
	if (STextBlock* TextBlock = dynamic_cast<STextBlock*>(&Widget.Get()))
	{
		return TextBlock->GetText();
	}
	if (SEditableText* EditableText = dynamic_cast<SEditableText*>(&Widget.Get()))
	{
		return EditableText->GetText();
	}
	if (SEditableTextBox* TextBox = dynamic_cast<SEditableTextBox*>(&Widget.Get()))
	{
		return TextBox->GetText();
	}
	// For other widgets the text is that of the first visible text block inside, so a button
	// answers with its label. The predicate has tested the type, which makes the static cast below
	// valid.
	TSharedPtr<SWidget> FirstText = FindWidget(
		Widget, [](const TSharedRef<SWidget>& Child) { return dynamic_cast<STextBlock*>(&Child.Get()) != nullptr; }, true);
	return FirstText.IsValid() ? static_cast<STextBlock*>(FirstText.Get())->GetText() : FText::GetEmpty();
}

bool FStandInSlate::Click(const TSharedRef<SWidget>& Widget)
{
	// A disabled or hidden widget gets no events at all, as a user could not click it.
	if (!Widget->IsEnabledInTree() || !IsVisibleInTree(Widget))
	{
		return false;
	}
	// Aims at the centre: a widget of 80 by 20 is clicked at local (40, 10). Before layout the
	// cached size is not yet the real one.
	const FVector2D Middle = Widget->GetCachedGeometry().GetLocalSize() * 0.5;
	const FReply Down = MouseDown(Widget, Middle, EKeys::LeftMouseButton);
	// The reply to the press has been processed by now, so a widget that captured the mouse on the
	// press receives this release as captor.
	const FReply Up = MouseUp(Widget, Middle, EKeys::LeftMouseButton);
	return Down.IsEventHandled() || Up.IsEventHandled();
}

bool FStandInSlate::DoubleClick(const TSharedRef<SWidget>& Widget, const FVector2D& LocalPoint)
{
	FSlateApplication::Get().NoteUserInteraction();
	const FReply Reply = RouteMouseEvent(Widget, EMouseEventKind::DoubleClick, LocalPoint, EKeys::LeftMouseButton, 0.0f);
	FSlateApplication::Get().ProcessReply(Reply);
	// Takes the button out of the pressed set again and gives a captor its release. The result
	// reports the double-click alone.
	MouseUp(Widget, LocalPoint, EKeys::LeftMouseButton);
	return Reply.IsEventHandled();
}

FReply FStandInSlate::MouseDown(const TSharedRef<SWidget>& Widget, const FVector2D& LocalPoint, const FKey& Button)
{
	FSlateApplication::Get().NoteUserInteraction();
	const FReply Reply = RouteMouseEvent(Widget, EMouseEventKind::Down, LocalPoint, Button, 0.0f);
	FSlateApplication::Get().ProcessReply(Reply);
	return Reply;
}

FReply FStandInSlate::MouseUp(const TSharedRef<SWidget>& Widget, const FVector2D& LocalPoint, const FKey& Button)
{
	FSlateApplication::Get().NoteUserInteraction();
	const FReply Reply = RouteMouseEvent(Widget, EMouseEventKind::Up, LocalPoint, Button, 0.0f);
	FSlateApplication::Get().ProcessReply(Reply);
	return Reply;
}

FReply FStandInSlate::MouseMove(const TSharedRef<SWidget>& Widget, const FVector2D& LocalPoint)
{
	FSlateApplication& App = FSlateApplication::Get();
	App.NoteUserInteraction();
	// Enter and leave follow the hovered widget.
	TSharedPtr<SWidget> OldHovered = App.HoveredWidget.Pin();
	if (OldHovered != Widget)
	{
		// Enter and leave carry the cursor position from before this move, because RouteMouseEvent
		// updates it later. They go to the two widgets directly and do not bubble to parents.
		const FPointerEvent Event(0, App.GetCursorPos(), App.GetCursorPos(), PressedButtons(), FKey(), 0.0f, App.GetModifierKeys());
		if (OldHovered.IsValid())
		{
			OldHovered->OnMouseLeave(Event);
		}
		App.HoveredWidget = Widget;
		Widget->OnMouseEnter(Widget->GetCachedGeometry(), Event);
	}
	const FReply Reply = RouteMouseEvent(Widget, EMouseEventKind::Move, LocalPoint, FKey(), 0.0f);
	App.ProcessReply(Reply);
	return Reply;
}

FReply FStandInSlate::MouseWheel(const TSharedRef<SWidget>& Widget, const FVector2D& LocalPoint, float WheelDelta)
{
	FSlateApplication::Get().NoteUserInteraction();
	const FReply Reply = RouteMouseEvent(Widget, EMouseEventKind::Wheel, LocalPoint, EKeys::MouseWheelAxis, WheelDelta);
	FSlateApplication::Get().ProcessReply(Reply);
	return Reply;
}

void FStandInSlate::MouseLeave(const TSharedRef<SWidget>& Widget)
{
	FSlateApplication& App = FSlateApplication::Get();
	App.NoteUserInteraction();
	const FPointerEvent Event(0, App.GetCursorPos(), App.GetCursorPos(), PressedButtons(), FKey(), 0.0f, App.GetModifierKeys());
	// The hover is cleared only if it belongs to this widget, but the leave event is sent either
	// way.
	if (App.HoveredWidget.Pin() == Widget)
	{
		App.HoveredWidget.Reset();
	}
	Widget->OnMouseLeave(Event);
}

EMouseCursor::Type FStandInSlate::QueryCursor(const TSharedRef<SWidget>& Widget, const FVector2D& LocalPoint)
{
	FSlateApplication& App = FSlateApplication::Get();
	const FVector2D ScreenPoint = Widget->GetCachedGeometry().LocalToAbsolute(LocalPoint);
	const FPointerEvent Event(0, ScreenPoint, ScreenPoint, PressedButtons(), FKey(), 0.0f, App.GetModifierKeys());
	// A captor decides the cursor before the widget does. Unlike a routed mouse event, the query
	// then climbs the captor's parents too, and it moves neither the cursor nor the interaction
	// time.
	TSharedPtr<SWidget> Start = App.GetMouseCaptor();
	if (!Start.IsValid())
	{
		Start = Widget;
	}
	for (TSharedPtr<SWidget> Current = Start; Current.IsValid(); Current = Current->GetParentWidget())
	{
		const FCursorReply Reply = Current->OnCursorQuery(Current->GetCachedGeometry(), Event);
		if (Reply.IsEventHandled())
		{
			return Reply.GetCursorType();
		}
	}
	return EMouseCursor::Default;
}

bool FStandInSlate::PressKey(const FKey& Key, const TSharedPtr<SWidget>& Target, TCHAR Character)
{
	FSlateApplication& App = FSlateApplication::Get();
	App.NoteUserInteraction();
	// An explicit target replaces the focused widget as the start of bubbling, without changing
	// the focus. With neither, the key goes nowhere and the result is false.
	TSharedPtr<SWidget> Start = Target.IsValid() ? Target : App.GetKeyboardFocusedWidget();
	if (!Start.IsValid())
	{
		return false;
	}
	const FKeyEvent Event(Key, App.GetModifierKeys(), 0, false, Character, 0);
	for (TSharedPtr<SWidget> Current = Start; Current.IsValid(); Current = Current->GetParentWidget())
	{
		const FReply Reply = Current->OnKeyDown(Current->GetCachedGeometry(), Event);
		if (Reply.IsEventHandled())
		{
			App.ProcessReply(Reply);
			return true;
		}
	}
	// The character follows only if no widget handled the key press, and bubbles from the same
	// start again. A key without a character, passed as 0, ends here.
	if (Character != 0)
	{
		const FCharacterEvent CharacterEvent(Character, App.GetModifierKeys(), 0, false);
		for (TSharedPtr<SWidget> Current = Start; Current.IsValid(); Current = Current->GetParentWidget())
		{
			const FReply Reply = Current->OnKeyChar(Current->GetCachedGeometry(), CharacterEvent);
			if (Reply.IsEventHandled())
			{
				App.ProcessReply(Reply);
				return true;
			}
		}
	}
	return false;
}

bool FStandInSlate::ReleaseKey(const FKey& Key, const TSharedPtr<SWidget>& Target)
{
	FSlateApplication& App = FSlateApplication::Get();
	App.NoteUserInteraction();
	TSharedPtr<SWidget> Start = Target.IsValid() ? Target : App.GetKeyboardFocusedWidget();
	const FKeyEvent Event(Key, App.GetModifierKeys(), 0, false, 0, 0);
	// With no target and no focus the loop body does not run, and the result is false.
	for (TSharedPtr<SWidget> Current = Start; Current.IsValid(); Current = Current->GetParentWidget())
	{
		const FReply Reply = Current->OnKeyUp(Current->GetCachedGeometry(), Event);
		if (Reply.IsEventHandled())
		{
			App.ProcessReply(Reply);
			return true;
		}
	}
	return false;
}

void FStandInSlate::SetModifierKeys(const FModifierKeysState& Modifiers)
{
	// Stays in force for later mouse and key events until it is set again.
	FSlateApplication::Get().ModifierKeys = Modifiers;
}

void FStandInSlate::SetModifierKeys(bool bShift, bool bControl, bool bAlt, bool bCommand)
{
	// The flags set the left-hand keys; the right-hand ones and caps lock are reported as up.
	SetModifierKeys(FModifierKeysState(bShift, false, bControl, false, bAlt, false, bCommand, false, false));
}

bool FStandInSlate::TypeText(const TSharedRef<SWidget>& Widget, const FString& Text)
{
	SEditableText* EditableText = dynamic_cast<SEditableText*>(&Widget.Get());
	if (EditableText == nullptr)
	{
		if (SEditableTextBox* TextBox = dynamic_cast<SEditableTextBox*>(&Widget.Get()))
		{
			EditableText = &TextBox->GetEditableText().Get();
		}
	}
	// Text is refused where a user could not type: in a disabled or read-only field, or in a
	// widget that is not an editable text or a text box around one.
	if (EditableText == nullptr || !EditableText->IsEnabledInTree() || EditableText->IsTextReadOnly())
	{
		return false;
	}
	FSlateApplication::Get().NoteUserInteraction();
	EditableText->TypeText(Text);
	return true;
}

bool FStandInSlate::CommitText(const TSharedRef<SWidget>& Widget, ETextCommit::Type CommitType)
{
	SEditableText* EditableText = dynamic_cast<SEditableText*>(&Widget.Get());
	if (EditableText == nullptr)
	{
		if (SEditableTextBox* TextBox = dynamic_cast<SEditableTextBox*>(&Widget.Get()))
		{
			EditableText = &TextBox->GetEditableText().Get();
		}
	}
	// Just the widget type matters here; unlike TypeText, a commit goes through for disabled and
	// read-only fields too.
	if (EditableText == nullptr)
	{
		return false;
	}
	FSlateApplication::Get().NoteUserInteraction();
	EditableText->Commit(CommitType);
	return true;
}

void FStandInSlate::LoseMouseCapture()
{
	FSlateApplication::Get().ReleaseAllPointerCapture();
}

TSharedPtr<SWidget> FStandInSlate::GetMouseCaptor()
{
	return FSlateApplication::Get().GetMouseCaptor();
}

void FStandInSlate::SetModalWindowHandler(TFunction<void(const TSharedRef<SWindow>&)> Handler)
{
	// Stays installed for later modal windows. With an empty function, AddModalWindow closes its
	// window as soon as it has shown it.
	FSlateApplication::Get().ModalWindowHandler = MoveTemp(Handler);
}

TArray<TWeakPtr<SWindow>> FStandInSlate::GetModalWindowsShown()
{
	// A record of past modal windows in the order shown. The pointers are weak, so pin them first:
	// a closed window may be gone.
	return FSlateApplication::Get().ModalWindowsShown;
}

TArray<TWeakPtr<SWindow>> FStandInSlate::GetWindowsAdded()
{
	return FSlateApplication::Get().WindowsAdded;
}

TArray<TSharedRef<IMenu>> FStandInSlate::GetOpenMenus()
{
	TArray<TSharedRef<IMenu>> Result;
	for (const TSharedRef<FStandInMenu>& Menu : FSlateApplication::Get().OpenMenus)
	{
		Result.Add(Menu);
	}
	return Result;
}

TArray<TSharedRef<IMenu>> FStandInSlate::GetPushedMenus()
{
	TArray<TSharedRef<IMenu>> Result;
	for (const TSharedRef<FStandInMenu>& Menu : FSlateApplication::Get().MenuHistory)
	{
		// Includes menus that have been dismissed, in the order they were pushed.
		Result.Add(Menu);
	}
	return Result;
}

FStandInMenuPush FStandInSlate::GetMenuPush(const TSharedRef<IMenu>& Menu)
{
	for (const TSharedRef<FStandInMenu>& Pushed : FSlateApplication::Get().MenuHistory)
	{
		// Looks through the history by identity, so it also works for closed menus. A menu that
		// did not come from PushMenu gives a default record.
		if (&Pushed.Get() == &Menu.Get())
		{
			return Pushed->Push;
		}
	}
	return FStandInMenuPush();
}

void FStandInSlate::ResetTabManager()
{
	const TSharedRef<FGlobalTabmanager>& Manager = FGlobalTabmanager::Get();
	// Copied because closing a tab may change LiveTabs while the loop runs.
	const TArray<TSharedRef<SDockTab>> Tabs = Manager->LiveTabs;
	for (const TSharedRef<SDockTab>& Tab : Tabs)
	{
		Tab->RequestCloseTab();
	}
	// Drops whatever is left, so a tab that did not close on request is forgotten as well.
	Manager->LiveTabs.Reset();
	Manager->NomadTabSpawners.Reset();
	Manager->RootWindow.Reset();
}

void FStandInSlate::SetWindowPixels(const TSharedRef<SWindow>& Window, FIntPoint Size, TArray<FColor> Pixels)
{
	// There must be one colour for each pixel: a 4 by 3 image needs 12 entries, and a size of 0 by
	// 0 needs an empty array.
	check(Size.X >= 0 && Size.Y >= 0 && Pixels.Num() == Size.X * Size.Y);
	FSlateApplication& App = FSlateApplication::Get();
	// Removes the window's earlier image, so TakeScreenshot finds the latest one.
	App.WindowPixels.RemoveAll([&Window](const FSlateApplication::FWindowPixels& Each) { return Each.Window.Pin() == Window; });
	App.WindowPixels.Add(FSlateApplication::FWindowPixels{Window, FIntVector(Size.X, Size.Y, 0), MoveTemp(Pixels)});
}

void FStandInSlate::Tick(float DeltaTime)
{
	FSlateApplication::Get().Tick(DeltaTime);
}
