// The leaf widget over one marker section that makes its keys touchable: hover, pick, drag along the span,
// delete the picked key and open a key's menu. It paints nothing; the section interface draws the keys from
// its state and its geometry helpers, so that keys are drawn where they are hit.
#pragma once

#include "CoreMinimal.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "Widgets/SLeafWidget.h"

class FZizevaTrackEditor;
class UMovieSceneZizevaSection;
struct FZizevaSectionKey;

class ZIZEVAEDITOR_API SZizevaKeyHandles : public SLeafWidget
{
public:
	SLATE_BEGIN_ARGS(SZizevaKeyHandles) {}
	SLATE_END_ARGS()

	SZizevaKeyHandles();
	virtual ~SZizevaKeyHandles() override;

	void Construct(const FArguments& InArgs, UMovieSceneZizevaSection* InSection, TWeakPtr<FZizevaTrackEditor> InTrackEditor);

	// Geometry shared with the section painter; local positions in Slate units, frames in ticks.

	/** The side of the key's square zone and shape: 14 for the still key, 10 for another. */
	static float GetKeySize(const FZizevaSectionKey& Key);
	/** Frame to local x across a section of the width spanning [Start, End); 0 for an empty span. */
	static float FrameToLocalX(int64 Start, int64 End, float Width, int64 Frame);
	/** Local x to the nearest tick (halves up); Start for a zero width. Not clamped. */
	static int64 LocalXToFrame(int64 Start, int64 End, float Width, float LocalX);
	/** The key's centre x, kept far enough from both edges for the whole shape to show. */
	static float GetKeyCentreX(int64 Start, int64 End, float Width, int64 Frame, float Size);
	/** The key under the local position, the nearest by x (the later one on a tie); zero when none. */
	static FGuid HitTestKey(const UMovieSceneZizevaSection* InSection, FVector2f LocalPosition, FVector2f LocalSize);
	/** Where the key would land when dropped at LocalX; false when it cannot move there. */
	static bool ResolveDragFrame(const UMovieSceneZizevaSection* InSection, const FGuid KeyId, float LocalX, float Width, int32& OutFrame);

	/** The frame the key is drawn at: the landing frame while it is dragged, else its own frame. */
	int32 GetDisplayedFrame(const FZizevaSectionKey& Key) const;
	/** The tooltip of the dragged or hovered key; empty when there is none. */
	FText GetKeyToolTipText() const;

	/** The marker section the handles stand over; null once it is gone. */
	UMovieSceneZizevaSection* GetSection() const { return Section.Get(); }
	const FGuid& GetHoveredKey() const { return HoveredKey; }
	const FGuid& GetSelectedKey() const { return SelectedKey; }
	const FGuid& GetDraggedKey() const { return DraggedKey; }
	bool IsDragMoved() const { return bDragMoved; }

	// SWidget
	virtual void OnFocusLost(const FFocusEvent& InFocusEvent) override;
	virtual FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& InKeyEvent) override;
	virtual FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	virtual FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	virtual FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
	virtual void OnMouseLeave(const FPointerEvent& MouseEvent) override;
	virtual FCursorReply OnCursorQuery(const FGeometry& MyGeometry, const FPointerEvent& CursorEvent) const override;
	virtual FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
	virtual bool SupportsKeyboardFocus() const override;
	virtual void OnMouseCaptureLost(const FCaptureLostEvent& CaptureLostEvent) override;
	virtual int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
		int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override;

private:
	/** The section while it lives and takes edits; null when it is gone or read-only. */
	UMovieSceneZizevaSection* EditableSection() const;
	/** Ends the left-button gesture; with Commit a moved key is handed to the track editor. True when it moved. */
	bool FinishDrag(bool bCommit);

	TWeakObjectPtr<UMovieSceneZizevaSection> Section;
	TWeakPtr<FZizevaTrackEditor> TrackEditor;
	FGuid HoveredKey;
	FGuid DraggedKey;
	FGuid MenuKey;
	FGuid SelectedKey;
	FVector2f PressPosition = FVector2f(0.0f, 0.0f);
	bool bDragMoved = false;
	int32 DragStartFrame = 0;
	int32 DragFrame = 0;
};
