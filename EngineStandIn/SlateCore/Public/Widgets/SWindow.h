// SWindow: a top-level window holding one content widget. Closing it (RequestDestroyWindow) lets the Slate
// application destroy it on its next tick, which calls OnWindowClosed; a modal window closes its modal loop.
// A window the application shows has a native window; its type, popup flag, opacity and transparency say how
// the desktop composes it over the windows behind it.
#pragma once

#include "CoreMinimal.h"
#include "GenericPlatform/GenericWindow.h"
#include "GenericPlatform/GenericWindowDefinition.h"
#include "Layout/SlateRect.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

class SWindow;

DECLARE_DELEGATE_OneParam(FOnWindowClosed, const TSharedRef<SWindow>&);
DECLARE_DELEGATE_OneParam(FRequestDestroyWindowOverride, const TSharedRef<SWindow>&);

enum class ESizingRule : uint8
{
	FixedSize,
	Autosized,
	UserSized,
};

enum class EAutoCenter : uint8
{
	None,
	PrimaryWorkArea,
	PreferredWorkArea,
};

enum class EWindowType : uint8
{
	Normal,
	Menu,
	ToolTip,
	Notification,
	CursorDecorator,
	GameWindow,
};

/** The transparency a window asks for (an EWindowTransparency). */
struct FWindowTransparency
{
	FWindowTransparency(EWindowTransparency In = EWindowTransparency::None) : Value(In) {}
	EWindowTransparency Value;
};

class SLATECORE_API SWindow : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SWindow)
		: _Type(EWindowType::Normal)
		, _Title()
		, _AutoCenter(EAutoCenter::PreferredWorkArea)
		, _ScreenPosition(FVector2D(0.0, 0.0))
		, _ClientSize(FVector2D(0.0, 0.0))
		, _SupportsTransparency(EWindowTransparency::None)
		, _InitialOpacity(1.0f)
		, _IsTopmostWindow(false)
		, _FocusWhenFirstShown(true)
		, _ActivationPolicy(true)
		, _CreateTitleBar(true)
		, _SizingRule(ESizingRule::UserSized)
		, _IsPopupWindow(false)
		, _HasCloseButton(true)
		, _SupportsMaximize(true)
		, _SupportsMinimize(true)
		, _IsInitiallyMaximized(false)
		{}
		SLATE_ARGUMENT(EWindowType, Type)
		SLATE_ATTRIBUTE(FText, Title)
		SLATE_ARGUMENT(EAutoCenter, AutoCenter)
		SLATE_ARGUMENT(FVector2D, ScreenPosition)
		SLATE_ARGUMENT(FVector2D, ClientSize)
		SLATE_ARGUMENT(FWindowTransparency, SupportsTransparency)
		SLATE_ARGUMENT(float, InitialOpacity)
		SLATE_ARGUMENT(bool, IsTopmostWindow)
		SLATE_ARGUMENT(bool, FocusWhenFirstShown)
		SLATE_ARGUMENT(bool, ActivationPolicy)
		SLATE_ARGUMENT(bool, CreateTitleBar)
		SLATE_ARGUMENT(ESizingRule, SizingRule)
		SLATE_ARGUMENT(bool, IsPopupWindow)
		SLATE_ARGUMENT(bool, HasCloseButton)
		SLATE_ARGUMENT(bool, SupportsMaximize)
		SLATE_ARGUMENT(bool, SupportsMinimize)
		SLATE_ARGUMENT(bool, IsInitiallyMaximized)
		SLATE_DEFAULT_SLOT(FArguments, Content)
	SLATE_END_ARGS()

	SWindow();
	void Construct(const FArguments& InArgs);

	void SetContent(TSharedRef<SWidget> InContent);
	TSharedRef<const SWidget> GetContent() const { return ChildSlot.GetWidget(); }
	TSharedRef<SWidget> GetContent() { return ChildSlot.GetWidget(); }

	FText GetTitle() const { return Title.Get(); }
	void SetTitle(const FText& InTitle) { Title = InTitle; }
	EWindowType GetType() const { return Type; }
	ESizingRule GetSizingRule() const { return SizingRule; }
	void SetSizingRule(ESizingRule InSizingRule) { SizingRule = InSizingRule; }
	bool HasMaximizeBox() const { return bHasMaximizeButton; }
	bool HasMinimizeBox() const { return bHasMinimizeButton; }
	bool HasCloseBox() const { return bHasCloseButton; }
	bool IsTopmostWindow() const { return bIsTopmostWindow; }
	/** A popup window (a menu, a toast) is never the main window of anything. */
	bool IsPopupWindow() const { return bIsPopupWindow; }
	/** An ordinary window: neither a popup nor a tooltip, menu, toast or cursor decorator. */
	bool IsRegularWindow() const { return !bIsPopupWindow && (Type == EWindowType::Normal || Type == EWindowType::GameWindow); }
	EWindowTransparency GetTransparencySupport() const { return Transparency; }
	float GetOpacity() const { return Opacity; }
	void SetOpacity(const float InOpacity) { Opacity = InOpacity; }
	/** The platform window; null until the application shows the window. */
	TSharedPtr<FGenericWindow> GetNativeWindow() { return NativeWindow; }
	TSharedPtr<const FGenericWindow> GetNativeWindow() const { return NativeWindow; }
	void SetNativeWindow(TSharedPtr<FGenericWindow> InNativeWindow) { NativeWindow = InNativeWindow; }
	EAutoCenter GetAutoCenterRule() const { return AutoCenterRule; }

	/** The size of the client area: the ClientSize argument, or the content's desired size for an autosized window. */
	FVector2D GetClientSizeInScreen() const;
	FVector2D GetSizeInScreen() const { return GetClientSizeInScreen(); }
	FVector2D GetPositionInScreen() const { return ScreenPosition; }
	/** The window's rectangle on the desktop; the stand-in draws no border or title bar, so it is the client area. */
	FSlateRect GetRectInScreen() const { return FSlateRect::FromPointAndExtent(ScreenPosition, GetClientSizeInScreen()); }
	FSlateRect GetClientRectInScreen() const { return GetRectInScreen(); }
	/** The geometry the window's content is arranged in: its client size at its desktop position. */
	FGeometry GetWindowGeometryInScreen() const { return FGeometry::MakeRoot(GetClientSizeInScreen(), FSlateLayoutTransform(ScreenPosition)); }
	void Resize(FVector2D NewClientSize) { ClientSize = NewClientSize; }
	void MoveWindowTo(FVector2D NewPosition) { ScreenPosition = NewPosition; }

	void SetOnWindowClosed(const FOnWindowClosed& InDelegate) { OnWindowClosed = InDelegate; }
	void SetRequestDestroyWindowOverride(const FRequestDestroyWindowOverride& InDelegate) { RequestDestroyWindowOverride = InDelegate; }

	/** Asks the application to destroy the window at its next tick (or runs the override). */
	void RequestDestroyWindow();
	/** Destroys the window now: closes its child windows, calls OnWindowClosed and leaves the application. */
	void DestroyWindowImmediately();
	/** Called by the application while it destroys the window: runs OnWindowClosed once. */
	void NotifyWindowBeingDestroyed();
	bool IsBeingDestroyed() const { return bDestroyed; }

	void ShowWindow() { bIsVisible = true; }
	void HideWindow() { bIsVisible = false; }
	bool IsVisible() const { return bIsVisible; }
	void BringToFront(bool bForce = false);
	void HACK_ForceToFront();
	void Restore() { bIsMinimized = false; bIsMaximized = false; }
	void Minimize() { bIsMinimized = true; }
	void Maximize() { bIsMaximized = true; bIsMinimized = false; }
	bool IsWindowMinimized() const { return bIsMinimized; }
	bool IsWindowMaximized() const { return bIsMaximized; }
	/** How often BringToFront and HACK_ForceToFront were called. */
	int32 GetBringToFrontCount() const { return BringToFrontCount; }
	int32 GetForceToFrontCount() const { return ForceToFrontCount; }

	TSharedPtr<SWindow> GetParentWindow() const { return ParentWindowPtr.Pin(); }
	const TArray<TSharedRef<SWindow>>& GetChildWindows() const { return ChildWindows; }
	void AddChildWindow(const TSharedRef<SWindow>& ChildWindow);
	void RemoveChildWindow(const TSharedRef<SWindow>& ChildWindow);
	bool IsModalWindow() const { return bIsModalWindow; }
	void SetAsModalWindow() { bIsModalWindow = true; }

	virtual bool SupportsKeyboardFocus() const override { return true; }

	/** The widget that takes keyboard focus when the window is activated (shown). */
	void SetWidgetToFocusOnActivate(TSharedPtr<SWidget> InWidget) { WidgetToFocusOnActivate = InWidget; }
	TSharedPtr<SWidget> GetWidgetToFocusOnActivate() const { return WidgetToFocusOnActivate.Pin(); }

protected:
	virtual FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;

private:
	TAttribute<FText> Title;
	EWindowType Type = EWindowType::Normal;
	EAutoCenter AutoCenterRule = EAutoCenter::PreferredWorkArea;
	ESizingRule SizingRule = ESizingRule::UserSized;
	FVector2D ScreenPosition = FVector2D(0.0, 0.0);
	FVector2D ClientSize = FVector2D(0.0, 0.0);
	FOnWindowClosed OnWindowClosed;
	FRequestDestroyWindowOverride RequestDestroyWindowOverride;
	TWeakPtr<SWidget> WidgetToFocusOnActivate;
	TSharedPtr<FGenericWindow> NativeWindow;
	EWindowTransparency Transparency = EWindowTransparency::None;
	float Opacity = 1.0f;
	bool bIsPopupWindow = false;
	TWeakPtr<SWindow> ParentWindowPtr;
	TArray<TSharedRef<SWindow>> ChildWindows;
	int32 BringToFrontCount = 0;
	int32 ForceToFrontCount = 0;
	bool bHasMaximizeButton = true;
	bool bHasMinimizeButton = true;
	bool bHasCloseButton = true;
	bool bIsTopmostWindow = false;
	bool bIsVisible = true;
	bool bIsMinimized = false;
	bool bIsMaximized = false;
	bool bIsModalWindow = false;
	bool bDestroyed = false;
};
