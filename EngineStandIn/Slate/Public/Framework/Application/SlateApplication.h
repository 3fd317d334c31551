// FSlateApplication: the stand-in's Slate application. It keeps windows, menus, keyboard focus and mouse
// capture, dispatches input the way Slate does (the mouse captor gets every mouse event; unhandled events
// bubble to parents), records the last user interaction on the engine clock, runs active timers and
// destroys closed windows from the core ticker. A modal window runs a test's scripted interaction instead
// of blocking. A shown window gets a native window; a screenshot of a window gives the pixels a test set on
// it (nothing is drawn headless). Tests drive it through FStandInSlate (StandIn/StandInSlate.h).
#pragma once

#include "Application/SlateApplicationBase.h"
#include "Containers/Ticker.h"
#include "CoreMinimal.h"
#include "Framework/Application/IMenu.h"
#include "Framework/Application/MenuStack.h"
#include "GenericPlatform/GenericApplication.h"
#include "Input/Events.h"
#include "Input/PopupMethodReply.h"
#include "Input/Reply.h"
#include "Layout/WidgetPath.h"
#include "Math/IntVector.h"
#include "Rendering/SlateRenderer.h"
#include "Types/SlateVector2.h"

class SWidget;
class SWindow;
class FStandInMenu;

class SLATE_API FSlateApplication : public FSlateApplicationBase
{
public:
	virtual ~FSlateApplication() override;

	static FSlateApplication& Get();
	static bool IsInitialized() { return CurrentApplication != nullptr; }

	/** The engine time of the last input event a user made (the time the application started before any). */
	double GetLastUserInteractionTime() const { return LastUserInteractionTime; }
	FModifierKeysState GetModifierKeys() const { return ModifierKeys; }
	virtual UE::Slate::FDeprecateVector2DResult GetCursorPos() const { return CursorPos; }
	void SetCursorPos(const FVector2D& MouseCoordinate) { CursorPos = MouseCoordinate; }

	// Menus.

	/** Opens a menu with the content over the parent widget; returns it (recorded for tests). */
	TSharedPtr<IMenu> PushMenu(const TSharedRef<SWidget>& InParentWidget, const FWidgetPath& InOwnerPath, const TSharedRef<SWidget>& InContent,
		const UE::Slate::FDeprecateVector2DParameter& SummonLocation, const FPopupTransitionEffect& TransitionEffect, const bool bFocusImmediately = true,
		const UE::Slate::FDeprecateVector2DParameter& SummonLocationSize = FVector2f(0.0f, 0.0f), TOptional<EPopupMethod> Method = TOptional<EPopupMethod>(),
		const bool bIsCollapsedByParent = true, const int32 FocusUserIndex = INDEX_NONE);
	/** Closes the menu that holds the widget (and its sub-menus); nothing when no menu holds it. */
	void DismissMenuByWidget(const TSharedRef<SWidget>& InWidgetInMenu);
	void DismissMenu(const TSharedPtr<IMenu>& InFromMenu);
	void DismissAllMenus();
	bool AnyMenusVisible() const { return OpenMenus.Num() > 0; }
	/** The open menu whose content holds the widget, or null. */
	TSharedPtr<IMenu> FindMenuForWidget(const TSharedRef<const SWidget>& InWidget) const;

	// Windows.

	TSharedRef<SWindow> AddWindow(TSharedRef<SWindow> InSlateWindow, const bool bShowImmediately = true);
	TSharedRef<SWindow> AddWindowAsNativeChild(TSharedRef<SWindow> InSlateWindow, TSharedRef<SWindow> InParentWindow, const bool bShowImmediately = true);
	/** Shows the window modally: runs the test's modal handler, then closes the window if it is still open. */
	void AddModalWindow(TSharedRef<SWindow> InSlateWindow, const TSharedPtr<const SWidget> InParentWidget, bool bSlowTaskWindow = false);
	TSharedPtr<SWindow> GetActiveModalWindow() const;
	TArray<TSharedRef<SWindow>> GetInteractiveTopLevelWindows() const;
	const TArray<TSharedRef<SWindow>>& GetTopLevelWindows() const { return Windows; }
	/** The visible, not minimised windows back to front: each top-level window followed by its child windows. */
	void GetAllVisibleWindowsOrdered(TArray<TSharedRef<SWindow>>& OutWindows);
	TSharedPtr<SWindow> GetActiveTopLevelWindow() const;
	/** The window that holds the widget (walking its parents), or null. */
	TSharedPtr<SWindow> FindWidgetWindow(TSharedRef<const SWidget> InWidget) const;
	/** The path from the widget's window to the widget; false when it is in no window. */
	virtual bool FindPathToWidget(TSharedRef<const SWidget> InWidget, FWidgetPath& OutWidgetPath, EVisibility VisibilityFilter = EVisibility::Visible);
	virtual void RequestDestroyWindow(TSharedRef<SWindow> WindowToDestroy) override;
	virtual void DestroyWindowImmediately(TSharedRef<SWindow> WindowToDestroy) override;

	// Focus and capture.

	bool SetKeyboardFocus(const TSharedPtr<SWidget>& OptionalWidgetToFocus, EFocusCause ReasonFocusIsChanging = EFocusCause::SetDirectly);
	bool SetUserFocus(uint32 InUserIndex, const TSharedPtr<SWidget>& WidgetToFocus, EFocusCause ReasonFocusIsChanging = EFocusCause::SetDirectly);
	bool SetAllUserFocus(const TSharedPtr<SWidget>& WidgetToFocus, EFocusCause ReasonFocusIsChanging = EFocusCause::SetDirectly);
	void ClearKeyboardFocus(const EFocusCause ReasonFocusIsChanging = EFocusCause::SetDirectly);
	void ClearUserFocus(uint32 InUserIndex, const EFocusCause ReasonFocusIsChanging = EFocusCause::SetDirectly);
	TSharedPtr<SWidget> GetUserFocusedWidget(uint32 UserIndex) const { return GetKeyboardFocusedWidget(); }
	void ReleaseAllPointerCapture();
	void ReleaseMouseCapture() { ReleaseAllPointerCapture(); }

	/** The widget's pixels as Slate drew them (blue, green, red, alpha) and their size; false when it has none. */
	bool TakeScreenshot(const TSharedRef<SWidget>& Widget, TArray<FColor>& OutColorData, FIntVector& OutSize);

	bool IsDragDropping() const { return false; }
	/** Whether the editor is the foreground application. */
	virtual bool IsActive() const { return bIsActive; }
	void CloseToolTip() {}

	/** One frame: runs due active timers, destroys windows whose destruction was requested. */
	void Tick(float DeltaTime = 0.0f);

private:
	friend struct FStandInSlate;
	friend class FStandInMenu;

	FSlateApplication();

	/** Applies what a handler's reply asks for (capture, focus). */
	void ProcessReply(const FReply& Reply);
	void NoteUserInteraction();
	void RemoveMenu(FStandInMenu& Menu);
	void DestroyQueuedWindows();

	static FSlateApplication* CurrentApplication;

	double LastUserInteractionTime = 0.0;
	bool bIsActive = true;
	FModifierKeysState ModifierKeys;
	FVector2D CursorPos = FVector2D(0.0, 0.0);
	TArray<TSharedRef<SWindow>> Windows;
	TArray<TSharedRef<SWindow>> WindowsPendingDestruction;
	TArray<TSharedRef<FStandInMenu>> OpenMenus;
	TArray<TSharedRef<FStandInMenu>> MenuHistory;
	TArray<TWeakPtr<SWindow>> ModalWindowStack;
	TFunction<void(const TSharedRef<SWindow>&)> ModalWindowHandler;
	TArray<TWeakPtr<SWindow>> ModalWindowsShown;
	TArray<TWeakPtr<SWindow>> WindowsAdded;
	FTSTicker::FDelegateHandle TickerHandle;
	double LastTickTime = 0.0;
	TWeakPtr<SWidget> HoveredWidget;

	/** The pixels a test set on a window. */
	struct FWindowPixels
	{
		TWeakPtr<SWindow> Window;
		FIntVector Size;
		TArray<FColor> Pixels;
	};
	TArray<FWindowPixels> WindowPixels;
};
