#include "ZizevaSequenceMetaData.h"

#include "Link/ZizevaSequenceIndex.h"

UZizevaSequenceMetaData::~UZizevaSequenceMetaData() = default;

void UZizevaSequenceMetaData::ExtendAssetRegistryTags(FAssetRegistryTagsContext Context) const
{
	using FTag = UObject::FAssetRegistryTag;
	Context.AddTag(FTag(ZizevaSequenceIndex::ProjectIdTag, ProjectId, FTag::TT_Hidden));
	Context.AddTag(FTag(ZizevaSequenceIndex::ProjectNameTag, ProjectName, FTag::TT_Hidden));
	Context.AddTag(FTag(ZizevaSequenceIndex::SequenceGuidTag, SequenceGuid, FTag::TT_Hidden));
	Context.AddTag(FTag(ZizevaSequenceIndex::LevelTag, Level, FTag::TT_Hidden));
}
