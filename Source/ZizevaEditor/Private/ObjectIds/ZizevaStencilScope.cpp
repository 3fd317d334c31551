/*
 * Lends the custom-depth stencil of a gathered set of primitives to object-id passes. The
 * constructor makes sure the renderer writes stencil, then records and zeroes the primitives.
 * Apply may run once per pass, each run overwriting the values of the one before, and the
 * destructor plays the records back. The console variable is not part of that restore.
 */
#include "ObjectIds/ZizevaStencilScope.h"

#include "Components/PrimitiveComponent.h"
#include "HAL/IConsoleManager.h"
#include "ObjectIds/ZizevaObjectIdsGather.h"

namespace
{
	constexpr int32 CustomDepthWithStencil = 3;
}

bool ZizevaObjectIds::EnsureCustomDepth()
{
	IConsoleVariable* CustomDepth = IConsoleManager::Get().FindConsoleVariable(TEXT("r.CustomDepth"));
	if (!CustomDepth || CustomDepth->GetInt() == CustomDepthWithStencil)
	{
		return false;
	}
	CustomDepth->Set(*FString::Printf(TEXT("%d"), CustomDepthWithStencil), ECVF_SetByCode);
	return true;
}

FZizevaStencilScope::FZizevaStencilScope(const FZizevaGatherResult& Result)
{
	ZizevaObjectIds::EnsureCustomDepth();
	const auto Take = [this](UPrimitiveComponent* Primitive)
	{
		if (!Primitive)
		{
			return;
		}
		// The entry has to read the old state before the two setters below overwrite it.
		FZizevaSavedStencil& Entry = Saved.AddDefaulted_GetRef();
		Entry.Component = Primitive;
		Entry.bRenderCustomDepth = Primitive->bRenderCustomDepth;
		Entry.Stencil = Primitive->CustomDepthStencilValue;
		Primitive->SetCustomDepthStencilValue(0);
		Primitive->SetRenderCustomDepth(true);
	};
	for (const TArray<UPrimitiveComponent*>& Primitives : Result.ObjectPrimitives)
	{
		for (UPrimitiveComponent* Primitive : Primitives)
		{
			Take(Primitive);
		}
	}
	for (UPrimitiveComponent* Primitive : Result.NeverComponents)
	{
		Take(Primitive);
	}
}

FZizevaStencilScope::~FZizevaStencilScope()
{
	for (const FZizevaSavedStencil& Entry : Saved)
	{
		// The weak pointer yields null for a component destroyed while the scope was open, which
		// is then skipped.
		if (UPrimitiveComponent* Primitive = Entry.Component.Get())
		{
			Primitive->SetCustomDepthStencilValue(Entry.Stencil);
			Primitive->SetRenderCustomDepth(Entry.bRenderCustomDepth);
		}
	}
	Saved.Empty();
}

void FZizevaStencilScope::Apply(const FZizevaGatherResult& Result, TArrayView<const int32> Ids)
{
	// With 5 objects and 3 ids, objects 3 and 4 keep whatever value they already hold, even one
	// from an earlier call.
	const int32 Count = FMath::Min(Result.ObjectPrimitives.Num(), Ids.Num());
	for (int32 Index = 0; Index < Count; ++Index)
	{
		for (UPrimitiveComponent* Primitive : Result.ObjectPrimitives[Index])
		{
			if (IsValid(Primitive))
			{
				Primitive->SetCustomDepthStencilValue(Ids[Index]);
			}
		}
	}
}
