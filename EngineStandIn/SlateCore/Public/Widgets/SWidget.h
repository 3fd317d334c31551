// SWidget: the base of every Slate widget. A widget has children (FChildren), a parent, a type name, a
// tag and metadata, visibility, enabled state, a tooltip and a cursor; it computes a desired size,
// arranges its children, paints itself into an element list and answers input events with FReply values.
// The stand-in keeps the geometry of the last layout or paint pass so that tests can hit widgets at a point.
#pragma once

#include "CoreMinimal.h"
#include "GenericPlatform/ICursor.h"
#include "Input/CursorReply.h"
#include "Input/Events.h"
#include "Input/Reply.h"
#include "Layout/ArrangedChildren.h"
#include "Layout/Children.h"
#include "Layout/Geometry.h"
#include "Layout/SlateRect.h"
#include "Layout/Visibility.h"
#include "Misc/Attribute.h"
#include "Rendering/DrawElements.h"
#include "Styling/WidgetStyle.h"
#include "Types/ISlateMetaData.h"
#include "Types/PaintArgs.h"
#include "Types/SlateEnums.h"
#include "Types/WidgetActiveTimerDelegate.h"

class IToolTip;
class SWidget;
struct FSlateBaseNamedArgs;

DECLARE_DELEGATE_RetVal_TwoParams(FReply, FPointerEventHandler, const FGeometry&, const FPointerEvent&);
DECLARE_DELEGATE_TwoParams(FNoReplyPointerEventHandler, const FGeometry&, const FPointerEvent&);
DECLARE_DELEGATE_RetVal_TwoParams(FReply, FOnKeyDown, const FGeometry&, const FKeyEvent&);
DECLARE_DELEGATE_RetVal_TwoParams(FReply, FOnKeyUp, const FGeometry&, const FKeyEvent&);
DECLARE_DELEGATE_OneParam(FSimpleNoReplyPointerEventHandler, const FPointerEvent&);

class SLATECORE_API SWidget : public TSharedFromThis<SWidget>
{
public:
	SWidget();
	virtual ~SWidget();

	SWidget(const SWidget&) = delete;
	SWidget& operator=(const SWidget&) = delete;

	/** Applies the arguments every widget takes (tooltip, cursor, enabled, visibility, tag, metadata...). */
	void SWidgetConstruct(const FSlateBaseNamedArgs& Args);

	// Tree.

	virtual FChildren* GetChildren() = 0;
	const FChildren* GetChildren() const { return const_cast<SWidget*>(this)->GetChildren(); }
	TSharedPtr<SWidget> GetParentWidget() const { return ParentWidgetPtr.Pin(); }
	bool IsParentValid() const { return ParentWidgetPtr.IsValid(); }
	/** Called by slots when this widget is put into (or taken out of) a parent. */
	void AssignParentWidget(TSharedPtr<SWidget> InParent);
	bool ConditionallyDetatchParentWidget(SWidget* InExpectedParent);

	// Identity.

	FName GetType() const { return TypeOfWidget; }
	FString GetTypeAsString() const { return TypeOfWidget.ToString(); }
	/** Set by SNew from the widget's declared type ("STextBlock", "SListView<TSharedPtr<FString>>"). */
	void SetWidgetTypeName(FName InTypeName) { TypeOfWidget = InTypeName; }
	FName GetTag() const { return Tag; }
	void SetTag(FName InTag) { Tag = InTag; }
	FString ToString() const;

	template <typename MetaDataType>
	TSharedPtr<MetaDataType> GetMetaData() const
	{
		for (const TSharedRef<ISlateMetaData>& MetaDataEntry : MetaData)
		{
			if (MetaDataEntry->IsOfType<MetaDataType>())
			{
				return StaticCastSharedRef<MetaDataType>(MetaDataEntry);
			}
		}
		return TSharedPtr<MetaDataType>();
	}

	template <typename MetaDataType>
	TArray<TSharedRef<MetaDataType>> GetAllMetaData() const
	{
		TArray<TSharedRef<MetaDataType>> FoundMetaData;
		for (const TSharedRef<ISlateMetaData>& MetaDataEntry : MetaData)
		{
			if (MetaDataEntry->IsOfType<MetaDataType>())
			{
				FoundMetaData.Add(StaticCastSharedRef<MetaDataType>(MetaDataEntry));
			}
		}
		return FoundMetaData;
	}

	template <typename MetaDataType>
	void AddMetadata(const TSharedRef<MetaDataType>& AddMe)
	{
		MetaData.Add(AddMe);
	}

	template <typename MetaDataType>
	void RemoveMetaData(const TSharedRef<MetaDataType>& RemoveMe)
	{
		MetaData.Remove(RemoveMe);
	}

	// Visibility, enabled state, tooltip, cursor, clipping.

	EVisibility GetVisibility() const { return Visibility.Get(); }
	virtual void SetVisibility(TAttribute<EVisibility> InVisibility) { Visibility = MoveTemp(InVisibility); }
	bool IsEnabled() const { return EnabledState.Get(true); }
	virtual void SetEnabled(TAttribute<bool> InEnabledState) { EnabledState = MoveTemp(InEnabledState); }
	/** Whether this widget and every parent is enabled. */
	bool IsEnabledInTree() const;

	void SetToolTipText(const TAttribute<FText>& ToolTipText);
	void SetToolTipText(const FText& InToolTipText);
	void SetToolTip(const TAttribute<TSharedPtr<IToolTip>>& InToolTip) { ToolTip = InToolTip; }
	virtual TSharedPtr<IToolTip> GetToolTip() { return ToolTip.Get(); }

	void SetCursor(const TAttribute<TOptional<EMouseCursor::Type>>& InCursor) { Cursor = InCursor; }
	TOptional<EMouseCursor::Type> GetCursor() const { return Cursor.Get(); }

	void SetClipping(EWidgetClipping InClipping) { Clipping = InClipping; }
	EWidgetClipping GetClipping() const { return Clipping; }
	void SetRenderOpacity(float InOpacity) { RenderOpacity = InOpacity; }
	float GetRenderOpacity() const { return RenderOpacity; }

	// Layout.

	/** Computes the desired sizes of the subtree, children first. */
	void SlatePrepass(float InLayoutScaleMultiplier = 1.0f);
	/** The desired size from the last prepass (zero before the first). */
	UE::Slate::FDeprecateVector2DResult GetDesiredSize() const { return DesiredSize; }
	/** The children this widget shows in the given geometry, with their geometries. */
	void ArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren, bool bUpdateVisibilityAttributes = false) const;
	/** The geometry this widget had in the last layout or paint pass. */
	const FGeometry& GetCachedGeometry() const { return PersistentGeometry; }
	const FGeometry& GetTickSpaceGeometry() const { return PersistentGeometry; }
	const FGeometry& GetPaintSpaceGeometry() const { return PersistentGeometry; }
	/** Stores the geometry a layout pass gave this widget. */
	void SetCachedGeometry(const FGeometry& InGeometry) { PersistentGeometry = InGeometry; }
	void Invalidate(EInvalidateWidgetReason InvalidateReason) {}

	// Painting.

	/** Paints the widget when it is visible: records its geometry and calls OnPaint; returns the top layer used. */
	int32 Paint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const;

	// Ticking and active timers.

	virtual void Tick(const FGeometry& AllottedGeometry, const double InCurrentTime, const float InDeltaTime) {}
	/** Registers a timer that Slate runs every InTickPeriod seconds while it answers Continue. */
	TSharedRef<FActiveTimerHandle> RegisterActiveTimer(float TickPeriod, FWidgetActiveTimerDelegate TickFunction);
	void UnRegisterActiveTimer(const TSharedRef<FActiveTimerHandle>& ActiveTimerHandle);
	/** The timers of this widget still registered. */
	const TArray<TSharedRef<FActiveTimerHandle>>& GetActiveTimers() const { return ActiveTimers; }

	// Input.

	virtual FReply OnFocusReceived(const FGeometry& MyGeometry, const FFocusEvent& InFocusEvent) { return FReply::Unhandled(); }
	virtual void OnFocusLost(const FFocusEvent& InFocusEvent) {}
	virtual FReply OnKeyChar(const FGeometry& MyGeometry, const FCharacterEvent& InCharacterEvent);
	virtual FReply OnPreviewKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) { return FReply::Unhandled(); }
	virtual FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent);
	virtual FReply OnKeyUp(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent);
	virtual FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent);
	virtual FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent);
	virtual FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent);
	virtual void OnMouseEnter(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent);
	virtual void OnMouseLeave(const FPointerEvent& MouseEvent);
	virtual FReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent);
	virtual FCursorReply OnCursorQuery(const FGeometry& MyGeometry, const FPointerEvent& CursorEvent) const;
	virtual FReply OnMouseButtonDoubleClick(const FGeometry& InMyGeometry, const FPointerEvent& InMouseEvent);
	virtual void OnMouseCaptureLost(const FCaptureLostEvent& CaptureLostEvent) {}
	virtual bool SupportsKeyboardFocus() const { return false; }

	/** Whether this widget has keyboard focus. */
	bool HasKeyboardFocus() const;
	/** Whether a widget below this one has keyboard focus. */
	bool HasFocusedDescendants() const;
	/** Whether this widget or a widget below it has keyboard focus. */
	bool HasAnyUserFocusOrFocusedDescendants() const { return HasKeyboardFocus() || HasFocusedDescendants(); }
	bool HasMouseCapture() const;
	/** Whether the mouse is over this widget (set by the mouse enter and leave events). */
	virtual bool IsHovered() const { return bIsHovered; }
	/** Whether SlateApplication routes input events to this widget at all (visible and enabled). */
	virtual bool IsInteractable() const { return false; }

protected:
	virtual FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const = 0;
	virtual void OnArrangeChildren(const FGeometry& AllottedGeometry, FArrangedChildren& ArrangedChildren) const = 0;
	virtual int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const = 0;

	/** Whether children should paint enabled. */
	bool ShouldBeEnabled(bool bParentEnabled) const { return bParentEnabled && IsEnabled(); }

	/** Sets the hover state; SlateApplication calls it around OnMouseEnter and OnMouseLeave. */
	void SetHovered(bool bInHovered) { bIsHovered = bInHovered; }
	friend class FSlateApplicationBase;

	TAttribute<EVisibility> Visibility = EVisibility::Visible;
	TAttribute<bool> EnabledState = true;
	TAttribute<TSharedPtr<IToolTip>> ToolTip;
	TAttribute<TOptional<EMouseCursor::Type>> Cursor;

private:
	FName TypeOfWidget;
	FName Tag;
	TArray<TSharedRef<ISlateMetaData>> MetaData;
	TWeakPtr<SWidget> ParentWidgetPtr;
	FVector2D DesiredSize = FVector2D(0.0, 0.0);
	FGeometry PersistentGeometry;
	TArray<TSharedRef<FActiveTimerHandle>> ActiveTimers;
	EWidgetClipping Clipping = EWidgetClipping::Inherit;
	float RenderOpacity = 1.0f;
	bool bIsHovered = false;
};
