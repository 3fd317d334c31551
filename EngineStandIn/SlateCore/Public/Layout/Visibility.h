// Whether a widget is shown and takes part in layout and hit testing.
#pragma once

#include "CoreMinimal.h"

struct SLATECORE_API EVisibility
{
	/** Shown and hit-testable. */
	static const EVisibility Visible;
	/** Not shown, takes no space. */
	static const EVisibility Collapsed;
	/** Not shown, keeps its space. */
	static const EVisibility Hidden;
	/** Shown; neither it nor its children can be clicked. */
	static const EVisibility HitTestInvisible;
	/** Shown; it cannot be clicked, its children can. */
	static const EVisibility SelfHitTestInvisible;
	/** Any visibility (a filter). */
	static const EVisibility All;

	EVisibility() : Value(VIS_Visible) {}

	bool operator==(const EVisibility& Other) const { return Value == Other.Value; }
	bool operator!=(const EVisibility& Other) const { return Value != Other.Value; }

	/** Shown: Visible, HitTestInvisible or SelfHitTestInvisible. */
	bool IsVisible() const { return (Value & VIS_Visible) != 0; }
	bool IsHitTestVisible() const { return (Value & VISPRIVATE_SelfHitTestVisible) != 0; }
	bool AreChildrenHitTestVisible() const { return (Value & VISPRIVATE_ChildrenHitTestVisible) != 0; }

	FString ToString() const;

private:
	enum Private
	{
		VISPRIVATE_Visible = 0x1 << 0,
		VISPRIVATE_Collapsed = 0x1 << 1,
		VISPRIVATE_Hidden = 0x1 << 2,
		VISPRIVATE_SelfHitTestVisible = 0x1 << 3,
		VISPRIVATE_ChildrenHitTestVisible = 0x1 << 4,

		VIS_Visible = VISPRIVATE_Visible | VISPRIVATE_SelfHitTestVisible | VISPRIVATE_ChildrenHitTestVisible,
		VIS_Collapsed = VISPRIVATE_Collapsed,
		VIS_Hidden = VISPRIVATE_Hidden,
		VIS_HitTestInvisible = VISPRIVATE_Visible,
		VIS_SelfHitTestInvisible = VISPRIVATE_Visible | VISPRIVATE_ChildrenHitTestVisible,
		VIS_All = VISPRIVATE_Visible | VISPRIVATE_Hidden | VISPRIVATE_Collapsed | VISPRIVATE_SelfHitTestVisible | VISPRIVATE_ChildrenHitTestVisible,
	};

	explicit EVisibility(Private InValue) : Value(InValue) {}

	Private Value;
};
