// The children of a widget as Slate walks them: a count and a widget at each index.
#pragma once

#include "CoreMinimal.h"

class SWidget;

class SLATECORE_API FChildren
{
public:
	explicit FChildren(SWidget* InOwner) : Owner(InOwner) {}
	virtual ~FChildren() = default;

	virtual int32 Num() const = 0;
	virtual TSharedRef<SWidget> GetChildAt(int32 Index) = 0;
	virtual TSharedRef<const SWidget> GetChildAt(int32 Index) const = 0;

	SWidget& GetOwner() const { return *Owner; }

	/** Calls Predicate with each child; stops early when it returns false. */
	template <typename PredicateType>
	void ForEachWidget(PredicateType Predicate)
	{
		for (int32 Index = 0; Index < Num(); ++Index)
		{
			if (!Predicate(GetChildAt(Index).Get()))
			{
				return;
			}
		}
	}

protected:
	SWidget* Owner;
};

/** No children (leaf widgets). */
class SLATECORE_API FNoChildren : public FChildren
{
public:
	static FNoChildren NoChildrenInstance;

	FNoChildren() : FChildren(nullptr) {}
	explicit FNoChildren(SWidget* InOwner) : FChildren(InOwner) {}

	virtual int32 Num() const override { return 0; }
	virtual TSharedRef<SWidget> GetChildAt(int32 Index) override;
	virtual TSharedRef<const SWidget> GetChildAt(int32 Index) const override;
};
