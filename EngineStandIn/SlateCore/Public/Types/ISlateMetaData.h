// Metadata a widget can carry (tags, for example); each kind is told apart by its type id.
#pragma once

#include "CoreMinimal.h"

class ISlateMetaData
{
public:
	virtual ~ISlateMetaData() = default;

	/** Whether this metadata is of the given kind (or derives from it). */
	virtual bool IsOfTypeImpl(const FName& Type) const { return false; }

	template <typename MetaDataType>
	bool IsOfType() const
	{
		return IsOfTypeImpl(MetaDataType::GetTypeId());
	}
};

/** Declares a metadata kind: its type id, and IsOfType for it and its bases. */
#define SLATE_METADATA_TYPE(TThis, TBase) \
	static const FName& GetTypeId() \
	{ \
		static FName Type(TEXT(#TThis)); \
		return Type; \
	} \
	virtual bool IsOfTypeImpl(const FName& Type) const override { return GetTypeId() == Type || TBase::IsOfTypeImpl(Type); }

/** A name tag on a widget, so that tools and tests can find it. */
class FTagMetaData : public ISlateMetaData
{
public:
	SLATE_METADATA_TYPE(FTagMetaData, ISlateMetaData)

	FTagMetaData(FName InTag) : Tag(InTag) {}

	FName Tag;
};
