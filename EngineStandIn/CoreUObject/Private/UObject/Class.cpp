#include "UObject/Class.h"

#include "CoreGlobals.h"
#include "Misc/OutputDevice.h"
#include "PropertyText.h"
#include "UObject/GeneratedCppIncludes.h"
#include "UObject/Package.h"
#include "UObject/UnrealType.h"

#include <new>
#include <typeinfo>

DEFINE_LOG_CATEGORY_STATIC(LogClass, Log, All);

using namespace UE::StandIn::Private;

// ---------------------------------------------------------------------------------------------------
// The classes of the reflection system itself

namespace
{
	template <typename T>
	UClass* IntrinsicClass(UECodeGen_Private::FTypeSlot& Slot, const TCHAR* Name, const TCHAR* CppName, UClass* (*SuperFunc)(), void (*Constructor)(const FObjectInitializer&), EClassFlags Flags)
	{
		static const UECodeGen_Private::FClassParams Params = {
			TEXT("/Script/CoreUObject"), Name, CppName, SuperFunc, Constructor, nullptr, (uint32)sizeof(T), (uint32)alignof(T),
			(uint32)(Flags | CLASS_Native | CLASS_Intrinsic), nullptr, typeid(T*).name(), {},
		};
		return UECodeGen_Private::ConstructUClass(Slot, Params);
	}
}

UClass* UObject::StaticClass()
{
	static UECodeGen_Private::FTypeSlot Slot;
	return IntrinsicClass<UObject>(Slot, TEXT("Object"), TEXT("UObject"), nullptr, [](const FObjectInitializer& ObjectInitializer) { ::new (ObjectInitializer.GetObj()) UObject(ObjectInitializer); }, CLASS_None);
}

UClass* UField::StaticClass()
{
	static UECodeGen_Private::FTypeSlot Slot;
	return IntrinsicClass<UField>(Slot, TEXT("Field"), TEXT("UField"), &UObject::StaticClass, nullptr, CLASS_Abstract);
}

UClass* UStruct::StaticClass()
{
	static UECodeGen_Private::FTypeSlot Slot;
	return IntrinsicClass<UStruct>(Slot, TEXT("Struct"), TEXT("UStruct"), &UField::StaticClass, nullptr, CLASS_None);
}

UClass* UScriptStruct::StaticClass()
{
	static UECodeGen_Private::FTypeSlot Slot;
	return IntrinsicClass<UScriptStruct>(Slot, TEXT("ScriptStruct"), TEXT("UScriptStruct"), &UStruct::StaticClass, nullptr, CLASS_None);
}

UClass* UFunction::StaticClass()
{
	static UECodeGen_Private::FTypeSlot Slot;
	return IntrinsicClass<UFunction>(Slot, TEXT("Function"), TEXT("UFunction"), &UStruct::StaticClass, nullptr, CLASS_None);
}

UClass* UFunction::GetOuterUClass() const
{
	return Cast<UClass>(GetOuter());
}

UFunction* UClass::FindFunctionByName(FName InName, EIncludeSuperFlag::Type IncludeSuper) const
{
	for (const UClass* Current = this; Current; Current = Current->GetSuperClass())
	{
		if (UFunction* const* Found = Current->FuncMap.Find(InName))
		{
			return *Found;
		}
		if (IncludeSuper == EIncludeSuperFlag::ExcludeSuper)
		{
			break;
		}
	}
	return nullptr;
}

void UClass::AddFunctionToFunctionMap(UFunction* Function, FName FuncName)
{
	FuncMap.Add(FuncName, Function);
}

UClass* UClass::StaticClass()
{
	static UECodeGen_Private::FTypeSlot Slot;
	return IntrinsicClass<UClass>(Slot, TEXT("Class"), TEXT("UClass"), &UStruct::StaticClass, nullptr, CLASS_None);
}

UClass* UEnum::StaticClass()
{
	static UECodeGen_Private::FTypeSlot Slot;
	return IntrinsicClass<UEnum>(Slot, TEXT("Enum"), TEXT("UEnum"), &UField::StaticClass, nullptr, CLASS_None);
}

UClass* UInterface::StaticClass()
{
	static UECodeGen_Private::FTypeSlot Slot;
	return IntrinsicClass<UInterface>(Slot, TEXT("Interface"), TEXT("UInterface"), &UObject::StaticClass, nullptr, CLASS_Abstract | CLASS_Interface);
}

bool UClass::ImplementsInterface(const UClass* SomeInterface) const
{
	if (!SomeInterface || !SomeInterface->HasAnyClassFlags(CLASS_Interface) || SomeInterface == UInterface::StaticClass())
	{
		return false;
	}
	for (const UClass* Current = this; Current; Current = Current->GetSuperClass())
	{
		for (const FImplementedInterface& Interface : Current->Interfaces)
		{
			if (Interface.Class && Interface.Class->IsChildOf(SomeInterface))
			{
				return true;
			}
		}
	}
	return false;
}

UClass* UPackage::StaticClass()
{
	static UECodeGen_Private::FTypeSlot Slot;
	return IntrinsicClass<UPackage>(Slot, TEXT("Package"), TEXT("UPackage"), &UObject::StaticClass, nullptr, CLASS_None);
}

// ---------------------------------------------------------------------------------------------------
// UField

const FString& UField::GetMetaData(const TCHAR* Key) const
{
	return GetMetaData(FName(Key, FNAME_Find));
}

const FString& UField::GetMetaData(const FName& Key) const
{
	static const FString Empty;
	const FString* Found = FindMetaData(Key);
	return Found ? *Found : Empty;
}

bool UField::HasMetaData(const TCHAR* Key) const
{
	return FindMetaData(Key) != nullptr;
}

bool UField::HasMetaData(const FName& Key) const
{
	return FindMetaData(Key) != nullptr;
}

const FString* UField::FindMetaData(const TCHAR* Key) const
{
	return FindMetaData(FName(Key, FNAME_Find));
}

const FString* UField::FindMetaData(const FName& Key) const
{
	return Key.IsNone() ? nullptr : MetaData.Find(Key);
}

void UField::SetMetaData(const TCHAR* Key, const TCHAR* InValue)
{
	MetaData.Add(FName(Key), FString(InValue));
}

void UField::SetMetaData(const FName& Key, const TCHAR* InValue)
{
	MetaData.Add(Key, FString(InValue));
}

void UField::RemoveMetaData(const TCHAR* Key)
{
	MetaData.Remove(FName(Key, FNAME_Find));
}

bool UField::GetBoolMetaData(const TCHAR* Key) const
{
	return GetMetaData(Key).Equals(TEXT("true"), ESearchCase::IgnoreCase);
}

int32 UField::GetIntMetaData(const TCHAR* Key) const
{
	int32 Value = 0;
	LexFromString(Value, *GetMetaData(Key));
	return Value;
}

float UField::GetFloatMetaData(const TCHAR* Key) const
{
	float Value = 0.0f;
	LexFromString(Value, *GetMetaData(Key));
	return Value;
}

FText UField::GetDisplayNameText() const
{
	if (const FString* DisplayName = FindMetaData(TEXT("DisplayName")))
	{
		return FText::FromString(*DisplayName);
	}
	return FText::FromString(NameToDisplayString(GetName(), false));
}

FText UField::GetToolTipText(bool bShortTooltip) const
{
	const FString* ToolTip = bShortTooltip ? FindMetaData(TEXT("ShortTooltip")) : nullptr;
	if (!ToolTip || ToolTip->IsEmpty())
	{
		ToolTip = FindMetaData(TEXT("ToolTip"));
	}
	if (!ToolTip || ToolTip->IsEmpty())
	{
		return FText::FromString(NameToDisplayString(GetName(), false));
	}
	return FText::FromString(*ToolTip);
}

UClass* UField::GetOwnerClass() const
{
	for (const UObject* Object = this; Object; Object = Object->GetOuter())
	{
		if (Object->IsA(UClass::StaticClass()))
		{
			return (UClass*)Object;
		}
	}
	return nullptr;
}

UStruct* UField::GetOwnerStruct() const
{
	for (const UObject* Object = this; Object; Object = Object->GetOuter())
	{
		if (Object->IsA(UStruct::StaticClass()))
		{
			return (UStruct*)Object;
		}
	}
	return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// UStruct

UStruct::~UStruct()
{
	FField* Field = ChildProperties;
	while (Field)
	{
		FField* Next = Field->Next;
		delete Field;
		Field = Next;
	}
}

bool UStruct::IsChildOf(const UStruct* SomeBase) const
{
	for (const UStruct* Struct = this; Struct; Struct = Struct->GetSuperStruct())
	{
		if (Struct == SomeBase)
		{
			return true;
		}
	}
	return false;
}

FProperty* UStruct::FindPropertyByName(FName InName) const
{
	for (FProperty* Property = PropertyLink; Property; Property = Property->PropertyLinkNext)
	{
		if (Property->GetFName() == InName)
		{
			return Property;
		}
	}
	return nullptr;
}

void UStruct::AddCppProperty(FProperty* Property)
{
	check(Property && Property->Next == nullptr);
	FField** Tail = &ChildProperties;
	while (*Tail)
	{
		Tail = &(*Tail)->Next;
	}
	*Tail = Property;
}

void UStruct::Link()
{
	// The struct's own properties in declaration order, followed by the chain of its super struct.
	FProperty** Tail = &PropertyLink;
	for (FField* Field = ChildProperties; Field; Field = Field->Next)
	{
		if (FProperty* Property = CastField<FProperty>(Field))
		{
			*Tail = Property;
			Tail = &Property->PropertyLinkNext;
		}
	}
	*Tail = SuperStruct ? SuperStruct->PropertyLink : nullptr;
}

void UStruct::InitializeStruct(void* Dest, int32 ArrayDim) const
{
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		void* Value = (uint8*)Dest + (SIZE_T)Index * GetStructureSize();
		for (FProperty* Property = PropertyLink; Property; Property = Property->PropertyLinkNext)
		{
			Property->InitializeValue_InContainer(Value);
		}
	}
}

void UStruct::DestroyStruct(void* Dest, int32 ArrayDim) const
{
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		void* Value = (uint8*)Dest + (SIZE_T)Index * GetStructureSize();
		for (FProperty* Property = PropertyLink; Property; Property = Property->PropertyLinkNext)
		{
			Property->DestroyValue_InContainer(Value);
		}
	}
}

// ---------------------------------------------------------------------------------------------------
// UScriptStruct

UScriptStruct::~UScriptStruct()
{
	delete CppStructOps;
}

void UScriptStruct::SetCppStructOps(ICppStructOps* InCppStructOps)
{
	delete CppStructOps;
	CppStructOps = InCppStructOps;
}

void UScriptStruct::InitializeStruct(void* Dest, int32 ArrayDim) const
{
	if (!CppStructOps)
	{
		UStruct::InitializeStruct(Dest, ArrayDim);
		return;
	}
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		CppStructOps->Construct((uint8*)Dest + (SIZE_T)Index * CppStructOps->GetSize());
	}
}

void UScriptStruct::DestroyStruct(void* Dest, int32 ArrayDim) const
{
	if (!CppStructOps)
	{
		UStruct::DestroyStruct(Dest, ArrayDim);
		return;
	}
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		CppStructOps->Destruct((uint8*)Dest + (SIZE_T)Index * CppStructOps->GetSize());
	}
}

void UScriptStruct::CopyScriptStruct(void* Dest, const void* Src, int32 ArrayDim) const
{
	if (CppStructOps && CppStructOps->HasCopy() && CppStructOps->Copy(Dest, Src, ArrayDim))
	{
		return;
	}
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		const SIZE_T Offset = (SIZE_T)Index * GetStructureSize();
		for (FProperty* Property = PropertyLink; Property; Property = Property->PropertyLinkNext)
		{
			Property->CopyCompleteValue_InContainer((uint8*)Dest + Offset, (const uint8*)Src + Offset);
		}
	}
}

void UScriptStruct::ClearScriptStruct(void* Dest, int32 ArrayDim) const
{
	DestroyStruct(Dest, ArrayDim);
	InitializeStruct(Dest, ArrayDim);
}

bool UScriptStruct::CompareScriptStruct(const void* A, const void* B, uint32 PortFlags) const
{
	check(A);
	if (!B)
	{
		return false;
	}
	bool bResult = false;
	if (CppStructOps && CppStructOps->HasIdentical() && CppStructOps->Identical(A, B, PortFlags, bResult))
	{
		return bResult;
	}
	for (FProperty* Property = PropertyLink; Property; Property = Property->PropertyLinkNext)
	{
		for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
		{
			if (!Property->Identical_InContainer(A, B, Index, PortFlags))
			{
				return false;
			}
		}
	}
	return true;
}

void UScriptStruct::ExportText(FString& ValueStr, const void* Value, const void* Defaults, UObject* OwnerObject, int32 PortFlags, UObject* ExportRootScope, bool bAllowNativeOverride) const
{
	if (bAllowNativeOverride && CppStructOps && CppStructOps->HasExportTextItem()
		&& CppStructOps->ExportTextItem(ValueStr, Value, Defaults, OwnerObject, PortFlags, ExportRootScope))
	{
		return;
	}
	int32 Count = 0;
	for (TFieldIterator<FProperty> It(this); It; ++It)
	{
		FProperty* Property = *It;
		if (!Property->ShouldPort(PortFlags))
		{
			continue;
		}
		for (int32 Index = 0; Index < Property->ArrayDim; ++Index)
		{
			FString InnerValue;
			if (Property->ExportText_InContainer(Index, InnerValue, Value, Defaults, OwnerObject, PPF_Delimited | PortFlags, ExportRootScope))
			{
				++Count;
				ValueStr += Count == 1 ? TEXT("(") : TEXT(",");
				ValueStr += Property->ArrayDim == 1 ? FString::Printf(TEXT("%s="), *Property->GetName()) : FString::Printf(TEXT("%s[%d]="), *Property->GetName(), Index);
				ValueStr += InnerValue;
			}
		}
	}
	ValueStr += Count > 0 ? TEXT(")") : TEXT("()");
}

const TCHAR* UScriptStruct::ImportText(const TCHAR* Buffer, void* Value, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText, const FString& StructName, bool bAllowNativeOverride) const
{
	if (bAllowNativeOverride && CppStructOps && CppStructOps->HasImportTextItem())
	{
		const TCHAR* Cursor = Buffer;
		if (CppStructOps->ImportTextItem(Cursor, Value, PortFlags, OwnerObject, ErrorText))
		{
			return Cursor;
		}
	}
	auto Fail = [ErrorText, &StructName](const FString& Message) -> const TCHAR* {
		const FString Text = FString::Printf(TEXT("%s: %s"), *StructName, *Message);
		if (ErrorText)
		{
			ErrorText->Log(Text);
		}
		else
		{
			UE_LOG(LogClass, Warning, TEXT("%s"), *Text);
		}
		return nullptr;
	};

	Buffer = SkipWhitespace(Buffer);
	if (*Buffer != TEXT('('))
	{
		return Fail(FString::Printf(TEXT("missing '(' in struct text: %s"), Buffer));
	}
	Buffer = SkipWhitespace(Buffer + 1);
	while (*Buffer != TEXT(')'))
	{
		// Name[=Index]=Value
		FString MemberName;
		while (FChar::IsAlnum(*Buffer) || *Buffer == TEXT('_'))
		{
			MemberName.AppendChar(*Buffer++);
		}
		int32 ArrayIndex = 0;
		if (*Buffer == TEXT('['))
		{
			++Buffer;
			FString IndexText;
			while (FChar::IsDigit(*Buffer))
			{
				IndexText.AppendChar(*Buffer++);
			}
			if (*Buffer != TEXT(']') || IndexText.IsEmpty())
			{
				return Fail(TEXT("bad array index in struct text"));
			}
			++Buffer;
			LexFromString(ArrayIndex, *IndexText);
		}
		Buffer = SkipWhitespace(Buffer);
		if (MemberName.IsEmpty() || *Buffer != TEXT('='))
		{
			return Fail(FString::Printf(TEXT("expected Name=Value in struct text: %s"), Buffer));
		}
		Buffer = SkipWhitespace(Buffer + 1);

		FProperty* Property = FindPropertyByName(FName(*MemberName, FNAME_Find));
		const TCHAR* End = nullptr;
		if (Property && ArrayIndex >= 0 && ArrayIndex < Property->ArrayDim)
		{
			End = Property->ImportText_Direct(Buffer, Property->ContainerPtrToValuePtr<void>(Value, ArrayIndex), OwnerObject, PortFlags | PPF_Delimited, ErrorText);
			if (!End)
			{
				UE_LOG(LogClass, Warning, TEXT("%s: could not read %s, which keeps its value"), *StructName, *MemberName);
			}
		}
		else
		{
			UE_LOG(LogClass, Warning, TEXT("%s: %s has no member %s (ignored)"), *StructName, *GetName(), *MemberName);
		}
		// A member that could not be read is skipped; the others still apply.
		Buffer = SkipWhitespace(End ? End : SkipValue(Buffer));
		if (*Buffer == TEXT(','))
		{
			Buffer = SkipWhitespace(Buffer + 1);
			continue;
		}
		if (*Buffer != TEXT(')'))
		{
			return Fail(FString::Printf(TEXT("missing ')' in struct text: %s"), Buffer));
		}
	}
	return Buffer + 1;
}

// ---------------------------------------------------------------------------------------------------
// UClass

FString UClass::GetConfigName() const
{
	const FString Name = ClassConfigName.ToString();
	if (ClassConfigName.IsNone())
	{
		UE_LOG(LogClass, Error, TEXT("%s has no config name"), *GetName());
		return FString();
	}
	if (Name == TEXT("Engine"))
	{
		return GEngineIni;
	}
	if (Name == TEXT("Editor"))
	{
		return GEditorIni;
	}
	if (Name == TEXT("EditorPerProjectUserSettings"))
	{
		return GEditorPerProjectIni;
	}
	if (Name == TEXT("Game"))
	{
		return GGameIni;
	}
	if (Name == TEXT("GameUserSettings"))
	{
		return GGameUserSettingsIni;
	}
	if (Name == TEXT("Input"))
	{
		return GInputIni;
	}
	return Name;
}

FString UClass::GetPrefixCPP() const
{
	return CppName.StartsWith(TEXT("A"), ESearchCase::CaseSensitive) ? FString(TEXT("A")) : FString(TEXT("U"));
}

// ---------------------------------------------------------------------------------------------------
// UEnum

bool UEnum::SetEnums(TArray<TPair<FName, int64>>& InNames, ECppForm InCppForm, EEnumFlags InFlags, bool bAddMaxKeyIfMissing)
{
	Names = InNames;
	CppForm = InCppForm;
	EnumFlags = InFlags;
	if (bAddMaxKeyIfMissing && !ContainsExistingMax())
	{
		const FName MaxName(*GenerateFullEnumName(*(GenerateEnumPrefix() + TEXT("_MAX"))));
		Names.Emplace(MaxName, GetMaxEnumValue() + 1);
	}
	return true;
}

FString UEnum::GenerateFullEnumName(const TCHAR* InEnumName) const
{
	if (CppForm == ECppForm::Regular)
	{
		return InEnumName;
	}
	return GetName() + TEXT("::") + InEnumName;
}

FString UEnum::GenerateEnumPrefix() const
{
	FString Prefix;
	if (Names.Num() > 0)
	{
		// The longest common prefix of all names, cut at its last underscore.
		Prefix = Names[0].Key.ToString();
		for (int32 Index = 1; Index < Names.Num(); ++Index)
		{
			const FString Name = Names[Index].Key.ToString();
			int32 Common = 0;
			while (Common < Prefix.Len() && Common < Name.Len() && Prefix[Common] == Name[Common])
			{
				++Common;
			}
			Prefix.LeftInline(Common);
		}
		int32 Underscore = INDEX_NONE;
		if (Prefix.FindLastChar(TEXT('_'), Underscore) && Underscore > 0)
		{
			Prefix.LeftInline(Underscore);
		}
		else
		{
			Prefix.Empty();
		}
	}
	if (Prefix.IsEmpty())
	{
		Prefix = GetName();
	}
	return Prefix;
}

bool UEnum::ContainsExistingMax() const
{
	if (GetIndexByName(FName(*GenerateFullEnumName(TEXT("MAX")), FNAME_Find), EGetByNameFlags::CaseSensitive) != INDEX_NONE)
	{
		return true;
	}
	const FName MaxName(*GenerateFullEnumName(*(GenerateEnumPrefix() + TEXT("_MAX"))), FNAME_Find);
	return GetIndexByName(MaxName, EGetByNameFlags::CaseSensitive) != INDEX_NONE;
}

FName UEnum::GetNameByIndex(int32 Index) const
{
	return Names.IsValidIndex(Index) ? Names[Index].Key : FName();
}

int64 UEnum::GetValueByIndex(int32 Index) const
{
	return Names.IsValidIndex(Index) ? Names[Index].Value : INDEX_NONE;
}

FName UEnum::GetNameByValue(int64 InValue) const
{
	return GetNameByIndex(GetIndexByValue(InValue));
}

FString UEnum::GetNameStringByIndex(int32 Index) const
{
	if (!Names.IsValidIndex(Index))
	{
		return FString();
	}
	FString Name = Names[Index].Key.ToString();
	if (CppForm == ECppForm::Regular)
	{
		return Name;
	}
	const int32 Scope = Name.Find(TEXT("::"), ESearchCase::CaseSensitive);
	return Scope != INDEX_NONE ? Name.Mid(Scope + 2) : Name;
}

FString UEnum::GetNameStringByValue(int64 InValue) const
{
	return GetNameStringByIndex(GetIndexByValue(InValue));
}

bool UEnum::FindNameStringByValue(FString& Out, int64 InValue) const
{
	const int32 Index = GetIndexByValue(InValue);
	if (Index == INDEX_NONE)
	{
		return false;
	}
	Out = GetNameStringByIndex(Index);
	return true;
}

int32 UEnum::GetIndexByValue(int64 InValue) const
{
	for (int32 Index = 0; Index < Names.Num(); ++Index)
	{
		if (Names[Index].Value == InValue)
		{
			return Index;
		}
	}
	return INDEX_NONE;
}

int32 UEnum::GetIndexByName(const FName InName, EGetByNameFlags Flags) const
{
	if (InName.IsNone())
	{
		return INDEX_NONE;
	}
	return GetIndexByNameString(InName.ToString(), Flags);
}

int64 UEnum::GetValueByName(const FName InName, EGetByNameFlags Flags) const
{
	return GetValueByIndex(GetIndexByName(InName, Flags));
}

int32 UEnum::GetIndexByNameString(const FString& SearchString, EGetByNameFlags Flags) const
{
	const ESearchCase::Type SearchCase = (Flags & EGetByNameFlags::CaseSensitive) != EGetByNameFlags::None ? ESearchCase::CaseSensitive : ESearchCase::IgnoreCase;
	const FString Search = SearchString.TrimStartAndEnd();
	if (Search.IsEmpty())
	{
		return INDEX_NONE;
	}
	const int32 Scope = Search.Find(TEXT("::"), ESearchCase::CaseSensitive);
	// "Value" matches "EEnum::Value"; "EEnum::Value" matches a plain enum's "Value".
	const FString FullName = (Scope == INDEX_NONE && CppForm != ECppForm::Regular) ? GenerateFullEnumName(*Search) : Search;
	const FString ShortName = (Scope != INDEX_NONE && CppForm == ECppForm::Regular) ? Search.Mid(Scope + 2) : FString();
	for (int32 Index = 0; Index < Names.Num(); ++Index)
	{
		const FString Name = Names[Index].Key.ToString();
		if (Name.Equals(FullName, SearchCase) || (!ShortName.IsEmpty() && Name.Equals(ShortName, SearchCase)))
		{
			return Index;
		}
	}
	if ((Flags & EGetByNameFlags::ErrorIfNotFound) != EGetByNameFlags::None)
	{
		UE_LOG(LogClass, Warning, TEXT("Enum %s has no value named '%s'"), *GetName(), *SearchString);
	}
	return INDEX_NONE;
}

int64 UEnum::GetValueByNameString(const FString& SearchString, EGetByNameFlags Flags) const
{
	const int32 Index = GetIndexByNameString(SearchString, Flags);
	return Index != INDEX_NONE ? Names[Index].Value : INDEX_NONE;
}

FText UEnum::GetDisplayNameTextByIndex(int32 Index) const
{
	const FString Name = GetNameStringByIndex(Index);
	if (Name.IsEmpty())
	{
		return FText::GetEmpty();
	}
	if (HasMetaData(TEXT("DisplayName"), Index))
	{
		return FText::FromString(GetMetaData(TEXT("DisplayName"), Index));
	}
	return FText::FromString(NameToDisplayString(Name, false));
}

FText UEnum::GetDisplayNameTextByValue(int64 InValue) const
{
	return GetDisplayNameTextByIndex(GetIndexByValue(InValue));
}

FText UEnum::GetToolTipTextByIndex(int32 Index) const
{
	return FText::FromString(GetMetaData(TEXT("ToolTip"), Index));
}

int64 UEnum::GetMaxEnumValue() const
{
	if (Names.Num() == 0)
	{
		return 0;
	}
	int64 MaxValue = Names[0].Value;
	for (const TPair<FName, int64>& Name : Names)
	{
		MaxValue = FMath::Max(MaxValue, Name.Value);
	}
	return MaxValue;
}

bool UEnum::IsValidEnumValue(int64 InValue) const
{
	return GetIndexByValue(InValue) != INDEX_NONE;
}

bool UEnum::IsValidEnumName(FName InName) const
{
	return GetIndexByName(InName) != INDEX_NONE;
}

FString UEnum::GetMetaData(const TCHAR* Key, int32 NameIndex, bool bAllowRemap) const
{
	if (NameIndex == INDEX_NONE)
	{
		return UField::GetMetaData(Key);
	}
	if (!Names.IsValidIndex(NameIndex))
	{
		return FString();
	}
	return UField::GetMetaData(*(GetNameStringByIndex(NameIndex) + TEXT(".") + Key));
}

bool UEnum::HasMetaData(const TCHAR* Key, int32 NameIndex) const
{
	if (NameIndex == INDEX_NONE)
	{
		return UField::HasMetaData(Key);
	}
	return Names.IsValidIndex(NameIndex) && UField::HasMetaData(*(GetNameStringByIndex(NameIndex) + TEXT(".") + Key));
}

void UEnum::SetMetaData(const TCHAR* Key, const TCHAR* InValue, int32 NameIndex)
{
	if (NameIndex == INDEX_NONE)
	{
		UField::SetMetaData(Key, InValue);
	}
	else if (Names.IsValidIndex(NameIndex))
	{
		UField::SetMetaData(*(GetNameStringByIndex(NameIndex) + TEXT(".") + Key), InValue);
	}
}

void UEnum::RemoveMetaData(const TCHAR* Key, int32 NameIndex)
{
	if (NameIndex == INDEX_NONE)
	{
		UField::RemoveMetaData(Key);
	}
	else if (Names.IsValidIndex(NameIndex))
	{
		UField::RemoveMetaData(*(GetNameStringByIndex(NameIndex) + TEXT(".") + Key));
	}
}
