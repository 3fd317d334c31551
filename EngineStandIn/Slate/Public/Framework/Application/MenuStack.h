// How a pushed menu appears.
#pragma once

#include "CoreMinimal.h"

struct FPopupTransitionEffect
{
	enum ESlideDirection
	{
		None,
		ComboButton,
		TopMenu,
		SubMenu,
		TypeInPopup,
		ContextMenu,
	};

	// Not explicit, so a bare ESlideDirection value converts by itself where an effect is
	// expected, as in PushMenu.
	FPopupTransitionEffect(const ESlideDirection InitSlideDirection) : SlideDirection(InitSlideDirection) {}

	ESlideDirection SlideDirection;
};
