// Arguments passed down the widget tree while painting.
#pragma once

#include "CoreMinimal.h"
#include "Math/Vector2D.h"

// Bundles a parent widget pointer with the paint times in a small value that is copied rather than
// modified.
class SWidget;

class SLATECORE_API FPaintArgs
{
public:
	FPaintArgs() = default;
	FPaintArgs(const SWidget* InPaintParent, double InCurrentTime, float InDeltaTime) : PaintParent(InPaintParent), CurrentTime(InCurrentTime), DeltaTime(InDeltaTime) {}

	// Leaves this object untouched, so siblings can each derive their own arguments from it.
	FPaintArgs WithNewParent(const SWidget* InParent) const { return FPaintArgs(InParent, CurrentTime, DeltaTime); }

	const SWidget* GetPaintParent() const { return PaintParent; }
	double GetCurrentTime() const { return CurrentTime; }
	float GetDeltaTime() const { return DeltaTime; }

private:
	// Not owned; null in default-built arguments.
	const SWidget* PaintParent = nullptr;
	double CurrentTime = 0.0;
	float DeltaTime = 0.0f;
};
