// A tooltip that a widget shows while the mouse rests on it.
#pragma once

#include "CoreMinimal.h"

class SWidget;

class IToolTip
{
public:
	virtual ~IToolTip() = default;

	virtual TSharedRef<SWidget> AsWidget() = 0;
	virtual TSharedRef<SWidget> GetContentWidget() = 0;
	virtual void SetContentWidget(const TSharedRef<SWidget>& InContentWidget) = 0;
	virtual bool IsEmpty() const = 0;
	virtual bool IsInteractive() const = 0;
	virtual void OnOpening() {}
	virtual void OnClosed() {}
};
