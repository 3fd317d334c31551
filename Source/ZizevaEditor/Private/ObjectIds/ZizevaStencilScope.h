// The custom-depth stencil values of a capture's object-id passes: while a scope is open, every primitive
// the gathering listed renders custom depth with the stencil value of its object (0 until a pass writes
// one, always 0 for Never actors), and when it closes every primitive gets back what it had. Game thread.
#pragma once

#include "CoreMinimal.h"
#include "UObject/WeakObjectPtrTemplates.h"

class UPrimitiveComponent;
struct FZizevaGatherResult;

/** A primitive's custom-depth state before the scope changed it. */
struct FZizevaSavedStencil
{
	TWeakObjectPtr<UPrimitiveComponent> Component;
	bool bRenderCustomDepth = false;
	int32 Stencil = 0;
};

class FZizevaStencilScope
{
public:
	/** Makes the renderer produce a custom-depth stencil, then turns custom depth on with stencil 0 for
	 *  every primitive of the result's objects and of its Never actors, keeping what each had. */
	explicit FZizevaStencilScope(const FZizevaGatherResult& Result);
	/** Puts back every kept primitive that still exists. */
	~FZizevaStencilScope();

	FZizevaStencilScope(const FZizevaStencilScope&) = delete;
	FZizevaStencilScope& operator=(const FZizevaStencilScope&) = delete;

	/** Writes Ids[i] into every primitive of object i, for the objects that have an id; Never actors stay 0. */
	void Apply(const FZizevaGatherResult& Result, TArrayView<const int32> Ids);

	/** What was changed, in the order it was changed. */
	TArray<FZizevaSavedStencil> Saved;
};

namespace ZizevaObjectIds
{
	/** Raises "r.CustomDepth" to 3 (custom depth with stencil) and leaves it there; true when it had to change
	 *  it, false when it was 3 already or does not exist. */
	bool EnsureCustomDepth();
}
