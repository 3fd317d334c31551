// Test controls of the Slate stand-in: start and stop the application, lay out and paint widget trees,
// find widgets by tag, type or text, drive them with clicks, typing, keys and mouse events at local points,
// script modal windows, and read the menus that were pushed.
#pragma once

#include "CoreMinimal.h"
#include "Framework/Application/IMenu.h"
#include "Framework/Application/MenuStack.h"
#include "GenericPlatform/GenericApplication.h"
#include "GenericPlatform/ICursor.h"
#include "InputCoreTypes.h"
#include "Input/Reply.h"
#include "Layout/Geometry.h"
#include "Rendering/DrawElements.h"
#include "Types/SlateEnums.h"

class SWidget;
class SWindow;

/** What a PushMenu call asked for. */
struct FStandInMenuPush
{
	TWeakPtr<SWidget> ParentWidget;
	TSharedPtr<SWidget> Content;
	FVector2D SummonLocation = FVector2D(0.0, 0.0);
	FVector2D SummonLocationSize = FVector2D(0.0, 0.0);
	FPopupTransitionEffect::ESlideDirection Transition = FPopupTransitionEffect::None;
	bool bFocusImmediately = true;
	TOptional<EPopupMethod> Method;
	bool bIsCollapsedByParent = true;
	int32 FocusUserIndex = INDEX_NONE;
	bool bOwnerPathValid = false;
};

struct SLATE_API FStandInSlate
{
	/** Creates the Slate application (ticked by the core ticker); the last user interaction is now. */
	static void Initialize();
	/** Destroys the application: open menus and windows are closed first. */
	static void Shutdown();
	/** Makes the application the foreground one (the default) or puts another in front of it. */
	static void SetActive(bool bActive);

	/** Lays the tree out in a root geometry of the size (ticking widgets and list views first); every
	 *  widget's cached geometry is its place in that layout. */
	static FGeometry LayOut(const TSharedRef<SWidget>& Root, const FVector2D& Size, const FVector2D& Position = FVector2D(0.0, 0.0));
	/** Paints the widget into the element list with the geometry and culling rectangle; returns the top layer. */
	static int32 Paint(const TSharedRef<const SWidget>& Widget, const FGeometry& Geometry, const FSlateRect& CullingRect, FSlateWindowElementList& OutElements,
		int32 LayerId = 0, bool bParentEnabled = true);
	/** Lays out and paints a window at its client size. */
	static FSlateWindowElementList DrawWindow(const TSharedRef<SWindow>& Window);

	// Finders (depth first, in child order). With bVisibleOnly, collapsed and hidden subtrees are skipped.

	static TSharedPtr<SWidget> FindWidget(const TSharedRef<SWidget>& Root, const TFunctionRef<bool(const TSharedRef<SWidget>&)>& Predicate, bool bVisibleOnly = true);
	static TArray<TSharedRef<SWidget>> FindAllWidgets(const TSharedRef<SWidget>& Root, const TFunctionRef<bool(const TSharedRef<SWidget>&)>& Predicate, bool bVisibleOnly = true);
	/** The widget whose Tag argument or FTagMetaData is the tag. */
	static TSharedPtr<SWidget> FindWidgetByTag(const TSharedRef<SWidget>& Root, FName Tag, bool bVisibleOnly = true);
	/** The widget of that type name ("SButton", "SListView<TSharedPtr<FString>>"). */
	static TSharedPtr<SWidget> FindWidgetByType(const TSharedRef<SWidget>& Root, FName TypeName, bool bVisibleOnly = true);
	static TArray<TSharedRef<SWidget>> FindWidgetsByType(const TSharedRef<SWidget>& Root, FName TypeName, bool bVisibleOnly = true);
	/** The text block (or editable text) whose current text equals the text exactly. */
	static TSharedPtr<SWidget> FindWidgetByText(const TSharedRef<SWidget>& Root, const FString& Text, bool bVisibleOnly = true);
	/** The nearest ancestor (or the widget itself) of the type name. */
	static TSharedPtr<SWidget> FindAncestorOfType(const TSharedRef<SWidget>& Widget, FName TypeName);
	/** Whether the widget and every ancestor are visible. */
	static bool IsVisibleInTree(const TSharedRef<const SWidget>& Widget);
	/** The widget's tooltip text, read now (empty without a text tooltip). */
	static FText GetToolTipText(const TSharedRef<SWidget>& Widget);
	/** The text a widget shows: a text block's or editable text's text, read now; a button's first text block. */
	static FText GetWidgetText(const TSharedRef<SWidget>& Widget);

	// Input. Mouse events go to the captor when one exists; unhandled events bubble to the parents.

	/** Presses and releases the left button in the middle of the widget. False (nothing sent) when the
	 *  widget is disabled or not visible in its tree. */
	static bool Click(const TSharedRef<SWidget>& Widget);
	static bool DoubleClick(const TSharedRef<SWidget>& Widget, const FVector2D& LocalPoint);
	static FReply MouseDown(const TSharedRef<SWidget>& Widget, const FVector2D& LocalPoint, const FKey& Button = EKeys::LeftMouseButton);
	static FReply MouseUp(const TSharedRef<SWidget>& Widget, const FVector2D& LocalPoint, const FKey& Button = EKeys::LeftMouseButton);
	static FReply MouseMove(const TSharedRef<SWidget>& Widget, const FVector2D& LocalPoint);
	static FReply MouseWheel(const TSharedRef<SWidget>& Widget, const FVector2D& LocalPoint, float WheelDelta);
	/** The mouse leaves the widget (OnMouseLeave). */
	static void MouseLeave(const TSharedRef<SWidget>& Widget);
	/** The cursor the widget (or its parents) asks for at the point; Default when none does. */
	static EMouseCursor::Type QueryCursor(const TSharedRef<SWidget>& Widget, const FVector2D& LocalPoint);
	/** A key press to the focused widget (or the given one), bubbling to the parents; returns whether one handled it. */
	static bool PressKey(const FKey& Key, const TSharedPtr<SWidget>& Target = nullptr, TCHAR Character = 0);
	static bool ReleaseKey(const FKey& Key, const TSharedPtr<SWidget>& Target = nullptr);
	/** Sets the held modifier keys (every later event carries them). */
	static void SetModifierKeys(const FModifierKeysState& Modifiers);
	static void SetModifierKeys(bool bShift, bool bControl, bool bAlt, bool bCommand = false);
	/** Replaces the text of an editable text (box) as if typed (OnTextChanged fires). */
	static bool TypeText(const TSharedRef<SWidget>& Widget, const FString& Text);
	/** Commits an editable text (box) (OnTextCommitted fires). */
	static bool CommitText(const TSharedRef<SWidget>& Widget, ETextCommit::Type CommitType = ETextCommit::OnEnter);
	/** The mouse captor loses the capture (as when the window loses it); OnMouseCaptureLost runs. */
	static void LoseMouseCapture();
	static TSharedPtr<SWidget> GetMouseCaptor();

	// Modal windows.

	/** Runs instead of the modal loop each time a modal window is shown (unbound: the window just closes). */
	static void SetModalWindowHandler(TFunction<void(const TSharedRef<SWindow>&)> Handler);
	/** The modal windows shown so far (oldest first), as weak pointers. */
	static TArray<TWeakPtr<SWindow>> GetModalWindowsShown();
	/** Every window added to the application so far, menus' windows included (oldest first), as weak pointers. */
	static TArray<TWeakPtr<SWindow>> GetWindowsAdded();

	// Menus.

	/** The menus open now, oldest first. */
	static TArray<TSharedRef<IMenu>> GetOpenMenus();
	/** Every menu pushed since the application started, oldest first. */
	static TArray<TSharedRef<IMenu>> GetPushedMenus();
	/** What the PushMenu call of a menu asked for. */
	static FStandInMenuPush GetMenuPush(const TSharedRef<IMenu>& Menu);

	/** Closes every open tab and forgets the nomad tab spawners and the root window. */
	static void ResetTabManager();

	/** What a screenshot of the window gives from now on: Size.X by Size.Y pixels (blue, green, red, alpha),
	 *  row by row. A window without pixels gives no screenshot. */
	static void SetWindowPixels(const TSharedRef<SWindow>& Window, FIntPoint Size, TArray<FColor> Pixels);

	/** One frame of the application (timers and window destruction) without ticking anything else. */
	static void Tick(float DeltaTime = 0.0f);
};
