#include "EditorTestTypes.h"

void UEditorTestRecord::PostEditUndo()
{
	Super::PostEditUndo();
	CallLog().Add(TEXT("PostEditUndo ") + GetName());
}

void UEditorTestRecord::PostLoad()
{
	Super::PostLoad();
	CallLog().Add(TEXT("PostLoad ") + GetName());
}

TArray<FString>& UEditorTestRecord::CallLog()
{
	static TArray<FString> Log;
	return Log;
}

void UEditorTestMetaData::ExtendAssetRegistryTags(FAssetRegistryTagsContext Context) const
{
	Context.AddTag(UObject::FAssetRegistryTag(TEXT("TestNote"), Note, UObject::FAssetRegistryTag::TT_Hidden));
}
