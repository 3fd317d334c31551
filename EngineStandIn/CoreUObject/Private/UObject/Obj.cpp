#include "UObject/Object.h"

#include "CoreGlobals.h"
#include "Misc/ITransaction.h"
#include "ObjectConstruction.h"
#include "Misc/TransactionObjectEvent.h"
#include "UObject/AssetRegistryTagsContext.h"
#include "HAL/FileManager.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "ObjectConstruction.h"
#include "UObject/Class.h"
#include "UObject/UObjectHash.h"
#include "UObject/UnrealType.h"

DEFINE_LOG_CATEGORY_STATIC(LogObj, Log, All);
DEFINE_LOG_CATEGORY_STATIC(LogConfig, Log, All);

UObject::UObject()
{
}

UObject::UObject(const FObjectInitializer& ObjectInitializer)
{
}

UObject::~UObject()
{
}

void UObject::PostInitProperties()
{
}

void UObject::PostLoad()
{
	ClearFlags(RF_NeedPostLoad);
}

UObject* UObject::CreateDefaultSubobject(FName SubobjectFName, UClass* ReturnType, UClass* ClassToCreateByDefault, bool bIsRequired, bool bIsTransient)
{
	const FObjectInitializer* Initializer = FStandInObjectConstruction::Top();
	UClass* Class = Initializer && Initializer->GetObj() == this ? Initializer->GetDefaultSubobjectClass(SubobjectFName, ClassToCreateByDefault) : ClassToCreateByDefault;
	checkf(Class && Class->IsChildOf(ReturnType), TEXT("The default sub-object %s must be a %s"), *SubobjectFName.ToString(), *ReturnType->GetName());
	const EObjectFlags SubobjectFlags = GetMaskedFlags(RF_PropagateToSubObjects) | RF_DefaultSubObject | (bIsTransient ? RF_Transient : RF_NoFlags);
	FStaticConstructObjectParameters Params(Class);
	Params.Outer = this;
	Params.Name = SubobjectFName;
	Params.SetFlags = SubobjectFlags;
	return StaticConstructObject_Internal(Params);
}

void UObject::ConditionalPostLoad()
{
	if (HasAnyFlags(RF_NeedPostLoad))
	{
		ClearFlags(RF_NeedPostLoad);
		PostLoad();
	}
}

void UObject::BeginDestroy()
{
}

void UObject::FinishDestroy()
{
}

bool UObject::ConditionalBeginDestroy()
{
	if (HasAnyFlags(RF_BeginDestroyed))
	{
		return false;
	}
	SetFlags(RF_BeginDestroyed);
	BeginDestroy();
	return true;
}

bool UObject::ConditionalFinishDestroy()
{
	if (HasAnyFlags(RF_FinishDestroyed))
	{
		return false;
	}
	SetFlags(RF_FinishDestroyed);
	FinishDestroy();
	return true;
}

#if WITH_EDITOR
void UObject::PreEditChange(FProperty* PropertyAboutToChange)
{
}

void UObject::PostEditChangeProperty(FPropertyChangedEvent& PropertyChangedEvent)
{
}

void UObject::PostEditChange()
{
	FPropertyChangedEvent Event(nullptr);
	PostEditChangeProperty(Event);
}

void UObject::PreEditUndo()
{
}

void UObject::PostEditUndo()
{
}
#endif

// ---------------------------------------------------------------------------------------------------
// Transactions

FCoreUObjectDelegates::FOnObjectTransacted FCoreUObjectDelegates::OnObjectTransacted;
FCoreUObjectDelegates::FOnObjectModified FCoreUObjectDelegates::OnObjectModified;

bool UObject::CanModify() const
{
	return !HasAnyFlags(RF_NeedInitialization) && !HasAnyInternalFlags(EInternalObjectFlags::Unreachable);
}

bool UObject::Modify(bool bAlwaysMarkDirty)
{
	bool bSavedToTransactionBuffer = false;
	if (!CanModify())
	{
		return false;
	}
	// Objects of script packages (class default objects, reflection) are never recorded or dirtied, unless
	// they hold config values.
	const UPackage* Package = GetOutermost();
	if (!(Package && Package->HasAnyPackageFlags(PKG_ContainsScript | PKG_CompiledIn)) || GetClass()->HasAnyClassFlags(CLASS_Config | CLASS_DefaultConfig))
	{
		if (GUndo && HasAnyFlags(RF_Transactional))
		{
			if (bAlwaysMarkDirty)
			{
				MarkPackageDirty();
			}
			GUndo->SaveObject(this);
			bSavedToTransactionBuffer = true;
		}
		else if (bAlwaysMarkDirty)
		{
			MarkPackageDirty();
		}
	}
	FCoreUObjectDelegates::BroadcastOnObjectModified(this);
	return bSavedToTransactionBuffer;
}

bool UObjectBaseUtility::MarkPackageDirty() const
{
	UPackage* Package = GetOutermost();
	if (!Package || Package == GetTransientPackage() || Package->HasAnyFlags(RF_Transient) || Package->HasAnyPackageFlags(PKG_CompiledIn | PKG_ContainsScript | PKG_PlayInEditor))
	{
		return false;
	}
	Package->SetDirtyFlag(true);
	return true;
}

UWorld* UObject::GetWorld() const
{
	UObject* Outer = GetOuter();
	return Outer ? Outer->GetWorld() : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Assets

void UObject::GetAssetRegistryTags(FAssetRegistryTagsContext Context) const
{
}

bool UObject::IsAsset() const
{
	if (HasAnyFlags(RF_Transient | RF_ClassDefaultObject | RF_ArchetypeObject) || !HasAnyFlags(RF_Public))
	{
		return false;
	}
	const UPackage* Package = GetOutermost();
	return Package && GetOuter() == Package && Package != GetTransientPackage() && !Package->HasAnyFlags(RF_Transient)
		&& !Package->HasAnyPackageFlags(PKG_CompiledIn | PKG_ContainsScript);
}

UObject* UPackage::FindAssetInPackage() const
{
	const FString ShortName = [this]() {
		const FString Name = GetName();
		int32 Slash = INDEX_NONE;
		return Name.FindLastChar(TEXT('/'), Slash) ? Name.Mid(Slash + 1) : Name;
	}();
	if (UObject* Named = StaticFindObjectFast(nullptr, const_cast<UPackage*>(this), FName(*ShortName, FNAME_Find)))
	{
		if (Named->IsAsset())
		{
			return Named;
		}
	}
	UObject* Found = nullptr;
	ForEachObjectWithOuter(this, [&Found](UObject* Object) {
		if (!Found && Object->IsAsset())
		{
			Found = Object;
		}
	}, false);
	return Found;
}

void FAssetRegistryTagsContext::AddTag(UObject::FAssetRegistryTag TagToAdd)
{
	for (UObject::FAssetRegistryTag& Existing : Data->Tags)
	{
		if (Existing.Name == TagToAdd.Name)
		{
			Existing = MoveTemp(TagToAdd);
			return;
		}
	}
	Data->Tags.Add(MoveTemp(TagToAdd));
}

const UObject::FAssetRegistryTag* FAssetRegistryTagsContext::FindTag(FName TagName) const
{
	for (const UObject::FAssetRegistryTag& Existing : Data->Tags)
	{
		if (Existing.Name == TagName)
		{
			return &Existing;
		}
	}
	return nullptr;
}

void FAssetRegistryTagsContext::EnumerateTags(TFunctionRef<void(const UObject::FAssetRegistryTag&)> Visitor) const
{
	for (const UObject::FAssetRegistryTag& Tag : Data->Tags)
	{
		Visitor(Tag);
	}
}

UFunction* UObject::FindFunction(FName InName) const
{
	return GetClass() ? GetClass()->FindFunctionByName(InName) : nullptr;
}

UFunction* UObject::FindFunctionChecked(FName InName) const
{
	UFunction* Function = FindFunction(InName);
	checkf(Function, TEXT("Failed to find function %s in %s"), *InName.ToString(), *GetFullName());
	return Function;
}

void UObject::ProcessEvent(UFunction* Function, void* Parms)
{
	check(Function && Function->NativeFunc);
	checkf(Function->HasAnyFunctionFlags(FUNC_Static) || IsA(Function->GetOuterUClass()), TEXT("%s is not a function of %s"), *Function->GetName(), *GetFullName());
	Function->NativeFunc(this, Parms);
}

UObject* UObject::GetArchetype() const
{
	if (HasAnyFlags(RF_ClassDefaultObject))
	{
		UClass* SuperClass = GetClass()->GetSuperClass();
		return SuperClass ? SuperClass->GetDefaultObject() : nullptr;
	}
	return GetClass()->GetDefaultObject();
}

// ---------------------------------------------------------------------------------------------------
// Config

FString UObject::GetConfigSectionName() const
{
	return GetClass()->GetPathName();
}

void UObject::LoadConfig(UClass* ConfigClass, const TCHAR* InFilename, uint32 PropagationFlags, FProperty* PropertyToLoad)
{
	if (!ConfigClass)
	{
		ConfigClass = GetClass();
	}
	if (!ConfigClass->HasAnyClassFlags(CLASS_Config) || GConfig == nullptr)
	{
		return;
	}
	if ((PropagationFlags & UE::LCPF_ReadParentSections) != 0)
	{
		UClass* ParentClass = ConfigClass->GetSuperClass();
		if (ParentClass && ParentClass->HasAnyClassFlags(CLASS_Config))
		{
			LoadConfig(ParentClass, InFilename, PropagationFlags, PropertyToLoad);
		}
	}

	const FString Filename = InFilename ? FString(InFilename) : GetClass()->GetConfigName();
	for (FProperty* Property = ConfigClass->PropertyLink; Property; Property = Property->PropertyLinkNext)
	{
		if (!Property->HasAnyPropertyFlags(CPF_Config) || (PropertyToLoad && PropertyToLoad != Property))
		{
			continue;
		}
		const bool bGlobalConfig = Property->HasAnyPropertyFlags(CPF_GlobalConfig);
		UClass* OwnerClass = Property->GetOwnerClass();
		UClass* BaseClass = bGlobalConfig && OwnerClass ? OwnerClass : ConfigClass;
		const FString Section = BaseClass->GetPathName();
		const FString PropFileName = (bGlobalConfig && InFilename == nullptr && OwnerClass) ? OwnerClass->GetConfigName() : Filename;
		const FString Key = Property->GetName();

		if (FArrayProperty* Array = CastField<FArrayProperty>(Property))
		{
			TArray<FString> Values;
			if (GConfig->GetArray(*Section, *Key, Values, PropFileName) > 0)
			{
				FScriptArrayHelper_InContainer Helper(Array, this);
				Helper.EmptyAndAddValues(Values.Num());
				for (int32 Index = 0; Index < Values.Num(); ++Index)
				{
					if (Array->Inner->ImportText_Direct(*Values[Index], Helper.GetRawPtr(Index), this, PPF_None) == nullptr)
					{
						UE_LOG(LogObj, Error, TEXT("LoadConfig (%s): import failed for %s[%d] in: %s"), *GetPathName(), *Key, Index, *Values[Index]);
					}
				}
			}
			continue;
		}

		for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
		{
			const FString IndexedKey = Property->ArrayDim == 1 ? Key : FString::Printf(TEXT("%s[%d]"), *Key, Index);
			FString Value;
			if (!GConfig->GetString(*Section, *IndexedKey, Value, PropFileName))
			{
				continue;
			}
			void* ValuePtr = Property->ContainerPtrToValuePtr<void>(this, Index);
			if (Property->ImportText_Direct(*Value, ValuePtr, this, PPF_None) == nullptr)
			{
				UE_LOG(LogObj, Error, TEXT("LoadConfig (%s): import failed for %s in: %s"), *GetPathName(), *IndexedKey, *Value);
			}
		}
	}
}

void UObject::ReloadConfig(UClass* ConfigClass, const TCHAR* InFilename, uint32 PropagationFlags, FProperty* PropertyToLoad)
{
	LoadConfig(ConfigClass, InFilename, PropagationFlags | UE::LCPF_ReadParentSections, PropertyToLoad);
	PostReloadConfig(PropertyToLoad);
}

namespace
{
	/** A value's text in the config file, or the lines of an array. */
	struct FConfigValueText
	{
		FString Section;
		FString Key;
		bool bArray = false;
		/** An inherited value equal to the parent's default: not written, and removed from the file. */
		bool bSkipped = false;
		TArray<FString> Values;
	};

	/** The config properties of Object as text, skipping inherited ones that equal the parent's default
	 *  (unless the class says otherwise). */
	TArray<FConfigValueText> ExportConfigValues(UObject* Object, uint64 RequiredPropertyFlags)
	{
		TArray<FConfigValueText> Result;
		UClass* Class = Object->GetClass();
		UClass* SuperClass = Class->GetSuperClass();
		UObject* SuperDefaults = SuperClass ? SuperClass->GetDefaultObject() : nullptr;
		for (FProperty* Property = Class->PropertyLink; Property; Property = Property->PropertyLinkNext)
		{
			if (!Property->HasAnyPropertyFlags(CPF_Config) || (Property->PropertyFlags & RequiredPropertyFlags) != RequiredPropertyFlags)
			{
				continue;
			}
			UClass* OwnerClass = Property->GetOwnerClass();
			const bool bGlobalConfig = Property->HasAnyPropertyFlags(CPF_GlobalConfig);
			const bool bInherited = OwnerClass != Class;
			const bool bCheckIdentical = bInherited && SuperDefaults && !Class->HasAnyClassFlags(CLASS_ConfigDoNotCheckDefaults);
			const FString Section = (bGlobalConfig && OwnerClass ? OwnerClass : Class)->GetPathName();

			if (FArrayProperty* Array = CastField<FArrayProperty>(Property))
			{
				FConfigValueText& Entry = Result.AddDefaulted_GetRef();
				Entry.Section = Section;
				Entry.Key = Property->GetName();
				Entry.bArray = true;
				if (bCheckIdentical && Property->Identical_InContainer(Object, SuperDefaults))
				{
					Entry.bSkipped = true;
					continue;
				}
				FScriptArrayHelper_InContainer Helper(Array, Object);
				for (int32 Index = 0; Index < Helper.Num(); ++Index)
				{
					FString Text;
					Array->Inner->ExportTextItem_Direct(Text, Helper.GetRawPtr(Index), Helper.GetRawPtr(Index), Object, PPF_None);
					Entry.Values.Add(MoveTemp(Text));
				}
				continue;
			}

			for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
			{
				FConfigValueText& Entry = Result.AddDefaulted_GetRef();
				Entry.Section = Section;
				Entry.Key = Property->ArrayDim == 1 ? Property->GetName() : FString::Printf(TEXT("%s[%d]"), *Property->GetName(), Index);
				if (bCheckIdentical && Property->Identical_InContainer(Object, SuperDefaults, Index))
				{
					Entry.bSkipped = true;
					continue;
				}
				FString Text;
				Property->ExportText_InContainer(Index, Text, Object, Object, Object, PPF_None);
				Entry.Values.Add(MoveTemp(Text));
			}
		}
		return Result;
	}
}

void UObject::SaveConfig(uint64 RequiredPropertyFlags, const TCHAR* InFilename, FConfigCacheIni* Config, bool bAllowCopyToDefaultObject)
{
	if (!GetClass()->HasAnyClassFlags(CLASS_Config) || Config == nullptr)
	{
		return;
	}
	const FString Filename = InFilename ? FString(InFilename) : GetClass()->GetConfigName();
	for (const FConfigValueText& Entry : ExportConfigValues(this, RequiredPropertyFlags))
	{
		if (Entry.bSkipped)
		{
			Config->RemoveKey(*Entry.Section, *Entry.Key, Filename);
		}
		else if (Entry.bArray)
		{
			// Writing the array replaces every value the key had.
			Config->SetArray(*Entry.Section, *Entry.Key, Entry.Values, Filename);
		}
		else
		{
			Config->SetString(*Entry.Section, *Entry.Key, *Entry.Values[0], Filename);
		}
	}
	if (Config == GConfig)
	{
		Config->Flush(false, Filename);
	}

	// The class default object follows what was saved, so that new objects start from it.
	if (bAllowCopyToDefaultObject && Config == GConfig && !HasAnyFlags(RF_ClassDefaultObject))
	{
		UObject* DefaultObject = GetClass()->GetDefaultObject();
		if (DefaultObject && DefaultObject != this)
		{
			for (FProperty* Property = GetClass()->PropertyLink; Property; Property = Property->PropertyLinkNext)
			{
				if (Property->HasAnyPropertyFlags(CPF_Config) && (Property->PropertyFlags & RequiredPropertyFlags) == RequiredPropertyFlags)
				{
					Property->CopyCompleteValue_InContainer(DefaultObject, this);
				}
			}
		}
	}
}

FString UObject::GetDefaultConfigFilename() const
{
	return FString::Printf(TEXT("%sDefault%s.ini"), *FPaths::SourceConfigDir(), *GetClass()->ClassConfigName.ToString());
}

namespace
{
	/** Whether a value must be written in quotes to read back the same: outer spaces, a leading quote, a
	 *  trailing backslash, braces or "//" outside quotes, line breaks. */
	bool ShouldExportQuotedString(const FString& Value)
	{
		bool bEscapeNextChar = false;
		bool bIsWithinQuotes = false;
		const int32 Len = Value.Len();
		for (int32 Index = 0; Index < Len; ++Index)
		{
			const TCHAR Char = Value[Index];
			const TCHAR NextChar = Index + 1 < Len ? Value[Index + 1] : 0;
			const bool bIsFirstChar = Index == 0;
			const bool bIsLastChar = NextChar == 0;
			if (Char == TEXT('"') && !bEscapeNextChar)
			{
				bIsWithinQuotes = !bIsWithinQuotes;
			}
			bEscapeNextChar = Char == TEXT('\\') && bIsWithinQuotes && !bEscapeNextChar;
			if (Char == TEXT(' ') && (bIsFirstChar || bIsLastChar))
			{
				return true;
			}
			if (Char == TEXT('"') && bIsFirstChar)
			{
				return true;
			}
			if (Char == TEXT('\\') && bIsLastChar)
			{
				return true;
			}
			if ((Char == TEXT('{') || Char == TEXT('}')) && !bIsWithinQuotes)
			{
				return true;
			}
			if (Char == TEXT('/') && NextChar == TEXT('/') && !bIsWithinQuotes)
			{
				return true;
			}
			if (Char == TEXT('\r') || Char == TEXT('\n'))
			{
				return true;
			}
		}
		return false;
	}

	FString ConfigLine(const TCHAR* Prefix, const FString& Key, const FString& Value)
	{
		FString Line = FString(Prefix) + Key + TEXT("=");
		if (!ShouldExportQuotedString(Value))
		{
			return Line + Value;
		}
		Line += TEXT("\"");
		for (int32 Index = 0; Index < Value.Len(); ++Index)
		{
			const TCHAR Char = Value[Index];
			switch (Char)
			{
			case TEXT('\\'): Line += TEXT("\\\\"); break;
			case TEXT('"'): Line += TEXT("\\\""); break;
			case TEXT('\n'): Line += TEXT("\\n"); break;
			case TEXT('\r'): Line += TEXT("\\r"); break;
			case TEXT('\t'): Line += TEXT("\\t"); break;
			default: Line.AppendChar(Char); break;
			}
		}
		return Line + TEXT("\"");
	}

	/** The key of an ini line, without its +, -, . or ! prefix; empty for other lines. */
	FString LineKey(const FString& Line)
	{
		FString Trimmed = Line.TrimStartAndEnd();
		if (Trimmed.IsEmpty() || Trimmed[0] == TEXT(';') || Trimmed[0] == TEXT('[') || Trimmed[0] == TEXT('#'))
		{
			return FString();
		}
		int32 Equals = INDEX_NONE;
		if (!Trimmed.FindChar(TEXT('='), Equals))
		{
			return FString();
		}
		FString Key = Trimmed.Left(Equals).TrimStartAndEnd();
		if (!Key.IsEmpty() && (Key[0] == TEXT('+') || Key[0] == TEXT('-') || Key[0] == TEXT('.') || Key[0] == TEXT('!')))
		{
			Key.RightChopInline(1);
			Key.TrimStartInline();
		}
		return Key;
	}
}

bool UObject::TryUpdateDefaultConfigFile(const FString& SpecificFileLocation, bool bWarnIfFail)
{
	if (!GetClass()->HasAnyClassFlags(CLASS_Config))
	{
		return false;
	}
	const FString ConfigFile = SpecificFileLocation.IsEmpty() ? GetDefaultConfigFilename() : SpecificFileLocation;

	// The lines this object writes, by section: "Key=Value", arrays as "!Key=ClearArray" and "+Key=Value".
	TArray<FString> SectionOrder;
	TMap<FString, TArray<FString>> NewLines;
	TMap<FString, TArray<FString>> KeysBySection;
	for (const FConfigValueText& Entry : ExportConfigValues(this, CPF_Config))
	{
		if (!NewLines.Contains(Entry.Section))
		{
			SectionOrder.Add(Entry.Section);
		}
		TArray<FString>& Lines = NewLines.FindOrAdd(Entry.Section);
		KeysBySection.FindOrAdd(Entry.Section).Add(Entry.Key);
		if (Entry.bSkipped)
		{
			continue;
		}
		if (Entry.bArray)
		{
			Lines.Add(FString(TEXT("!")) + Entry.Key + TEXT("=ClearArray"));
			for (const FString& Value : Entry.Values)
			{
				Lines.Add(ConfigLine(TEXT("+"), Entry.Key, Value));
			}
		}
		else
		{
			Lines.Add(ConfigLine(TEXT(""), Entry.Key, Entry.Values[0]));
		}
	}

	FString Existing;
	TArray<FString> FileLines;
	if (FFileHelper::LoadFileToString(Existing, *ConfigFile))
	{
		Existing.ReplaceInline(TEXT("\r\n"), TEXT("\n"));
		Existing.ParseIntoArray(FileLines, TEXT("\n"), false);
		while (FileLines.Num() > 0 && FileLines.Last().TrimStartAndEnd().IsEmpty())
		{
			FileLines.Pop();
		}
	}

	for (const FString& Section : SectionOrder)
	{
		const FString Header = FString(TEXT("[")) + Section + TEXT("]");
		const TArray<FString>& Keys = KeysBySection[Section];
		int32 HeaderIndex = INDEX_NONE;
		for (int32 Index = 0; Index < FileLines.Num(); ++Index)
		{
			if (FileLines[Index].TrimStartAndEnd() == Header)
			{
				HeaderIndex = Index;
				break;
			}
		}
		if (HeaderIndex == INDEX_NONE)
		{
			if (FileLines.Num() > 0)
			{
				FileLines.Add(FString());
			}
			FileLines.Add(Header);
			FileLines.Append(NewLines[Section]);
			continue;
		}
		// Drop this object's keys from the section, then add the new lines at its end.
		int32 End = HeaderIndex + 1;
		while (End < FileLines.Num() && !FileLines[End].TrimStart().StartsWith(TEXT("[")))
		{
			const FString Key = LineKey(FileLines[End]);
			if (!Key.IsEmpty() && Keys.ContainsByPredicate([&Key](const FString& Candidate) { return Candidate.Equals(Key, ESearchCase::IgnoreCase); }))
			{
				FileLines.RemoveAt(End);
				continue;
			}
			++End;
		}
		int32 InsertAt = End;
		while (InsertAt > HeaderIndex + 1 && FileLines[InsertAt - 1].TrimStartAndEnd().IsEmpty())
		{
			--InsertAt;
		}
		FileLines.Insert(NewLines[Section], InsertAt);
	}

	FString Text;
	for (const FString& Line : FileLines)
	{
		Text += Line;
		Text += LINE_TERMINATOR;
	}

	// Written next to the file and moved over it, so that a failed write leaves the old file intact.
	IFileManager& FileManager = IFileManager::Get();
	FileManager.MakeDirectory(*FPaths::GetPath(ConfigFile), true);
	const FString TempFile = ConfigFile + TEXT(".tmp");
	const bool bWritten = FFileHelper::SaveStringToFile(Text, *TempFile, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM) && FileManager.Move(*ConfigFile, *TempFile, true);
	if (!bWritten)
	{
		FileManager.Delete(*TempFile, false, true, true);
		UE_CLOG(bWarnIfFail, LogConfig, Warning, TEXT("Could not write %s"), *ConfigFile);
		return false;
	}

	// The class's config file reads through to this file: read both again on next use.
	if (GConfig)
	{
		const FString ClassConfigFile = GetClass()->GetConfigName();
		GConfig->Flush(false, ClassConfigFile);
		GConfig->UnloadFile(ClassConfigFile);
		GConfig->UnloadFile(ConfigFile);
	}
	return true;
}
