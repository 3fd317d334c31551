#include "UObject/UnrealType.h"

#include "Misc/OutputDevice.h"
#include "PropertyText.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/SoftObjectPath.h"
#include "UObject/SoftObjectPtr.h"

#include <cstring>
#include <new>
#include <vector>

DEFINE_LOG_CATEGORY_STATIC(LogProperty, Log, All);

using namespace UE::StandIn::Private;

namespace
{
	void ReportImportError(FOutputDevice* ErrorText, const FString& Message)
	{
		if (ErrorText)
		{
			ErrorText->Log(Message);
		}
		else
		{
			UE_LOG(LogProperty, Warning, TEXT("%s"), *Message);
		}
	}

	/** Scratch memory holding one value of a property while it is read. */
	struct FScratchValue
	{
		explicit FScratchValue(const FProperty* InProperty)
			: Property(InProperty)
			, Memory(::operator new((SIZE_T)FMath::Max(InProperty->GetSize(), 1), std::align_val_t((SIZE_T)FMath::Max(InProperty->GetMinAlignment(), 1))))
		{
			std::memset(Memory, 0, (SIZE_T)FMath::Max(InProperty->GetSize(), 1));
			Property->InitializeValue(Memory);
		}
		~FScratchValue()
		{
			Property->DestroyValue(Memory);
			::operator delete(Memory, std::align_val_t((SIZE_T)FMath::Max(Property->GetMinAlignment(), 1)));
		}
		FScratchValue(const FScratchValue&) = delete;
		FScratchValue& operator=(const FScratchValue&) = delete;

		const FProperty* Property;
		void* Memory;
	};
}

// ---------------------------------------------------------------------------------------------------
// FFieldClass, FFieldVariant, FField

FFieldClass::FFieldClass(const TCHAR* InCPPName, FFieldClass* InSuperClass)
	: Name(InCPPName[0] == TEXT('F') ? InCPPName + 1 : InCPPName)
	, SuperClass(InSuperClass)
{
}

FName FFieldVariant::GetFName() const
{
	if (bIsUObject)
	{
		return Object ? Object->GetFName() : NAME_None;
	}
	return Field ? Field->GetFName() : NAME_None;
}

FFieldClass* FField::StaticClass()
{
	static FFieldClass Class(TEXT("FField"), nullptr);
	return &Class;
}

FField::FField(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags)
	: Owner(InOwner)
	, NamePrivate(InName)
	, FlagsPrivate(InObjectFlags)
{
}

FField::~FField()
{
}

UObject* FField::GetOwnerUObject() const
{
	FFieldVariant Current = Owner;
	while (Current.IsValid() && !Current.IsUObject())
	{
		Current = Current.ToField()->Owner;
	}
	return Current.ToUObject();
}

UStruct* FField::GetOwnerStruct() const
{
	UObject* Object = GetOwnerUObject();
	return Object && Object->IsA(UStruct::StaticClass()) ? (UStruct*)Object : nullptr;
}

UClass* FField::GetOwnerClass() const
{
	UObject* Object = GetOwnerUObject();
	return Object && Object->IsA(UClass::StaticClass()) ? (UClass*)Object : nullptr;
}

FString FField::GetPathName(const UObject* StopOuter) const
{
	FString Result;
	if (Owner.IsUObject())
	{
		if (UObject* OwnerObject = Owner.ToUObject())
		{
			Result = OwnerObject->GetPathName(StopOuter) + TEXT(":");
		}
	}
	else if (FField* OwnerField = Owner.ToField())
	{
		Result = OwnerField->GetPathName(StopOuter) + TEXT(".");
	}
	return Result + GetName();
}

FString FField::GetFullName() const
{
	return GetClass()->GetName() + TEXT(" ") + GetPathName();
}

bool FField::HasMetaData(const TCHAR* Key) const
{
	return FindMetaData(Key) != nullptr;
}

bool FField::HasMetaData(const FName& Key) const
{
	return FindMetaData(Key) != nullptr;
}

const FString& FField::GetMetaData(const TCHAR* Key) const
{
	return GetMetaData(FName(Key, FNAME_Find));
}

const FString& FField::GetMetaData(const FName& Key) const
{
	static const FString Empty;
	const FString* Found = FindMetaData(Key);
	return Found ? *Found : Empty;
}

const FString* FField::FindMetaData(const TCHAR* Key) const
{
	return FindMetaData(FName(Key, FNAME_Find));
}

const FString* FField::FindMetaData(const FName& Key) const
{
	return Key.IsNone() ? nullptr : MetaDataMap.Find(Key);
}

void FField::SetMetaData(const TCHAR* Key, const TCHAR* InValue)
{
	MetaDataMap.Add(FName(Key), FString(InValue));
}

void FField::SetMetaData(const FName& Key, const TCHAR* InValue)
{
	MetaDataMap.Add(Key, FString(InValue));
}

void FField::SetMetaData(const FName& Key, FString&& InValue)
{
	MetaDataMap.Add(Key, MoveTemp(InValue));
}

void FField::RemoveMetaData(const TCHAR* Key)
{
	MetaDataMap.Remove(FName(Key, FNAME_Find));
}

bool FField::GetBoolMetaData(const TCHAR* Key) const
{
	return GetMetaData(Key).Equals(TEXT("true"), ESearchCase::IgnoreCase);
}

bool FField::GetBoolMetaData(const FName& Key) const
{
	return GetMetaData(Key).Equals(TEXT("true"), ESearchCase::IgnoreCase);
}

int32 FField::GetIntMetaData(const TCHAR* Key) const
{
	int32 Value = 0;
	LexFromString(Value, *GetMetaData(Key));
	return Value;
}

float FField::GetFloatMetaData(const TCHAR* Key) const
{
	float Value = 0.0f;
	LexFromString(Value, *GetMetaData(Key));
	return Value;
}

FText FField::GetDisplayNameText() const
{
	if (const FString* DisplayName = FindMetaData(TEXT("DisplayName")))
	{
		return FText::FromString(*DisplayName);
	}
	return FText::FromString(NameToDisplayString(GetName(), IsA(FBoolProperty::StaticClass())));
}

FText FField::GetToolTipText(bool bShortTooltip) const
{
	const FString* ToolTip = nullptr;
	if (bShortTooltip)
	{
		ToolTip = FindMetaData(TEXT("ShortTooltip"));
	}
	if (!ToolTip || ToolTip->IsEmpty())
	{
		ToolTip = FindMetaData(TEXT("ToolTip"));
	}
	if (!ToolTip || ToolTip->IsEmpty())
	{
		return FText::FromString(NameToDisplayString(GetName(), IsA(FBoolProperty::StaticClass())));
	}
	return FText::FromString(*ToolTip);
}

// ---------------------------------------------------------------------------------------------------
// FProperty

IMPLEMENT_FIELD(FProperty)
IMPLEMENT_FIELD(FNumericProperty)
IMPLEMENT_FIELD(FInt8Property)
IMPLEMENT_FIELD(FInt16Property)
IMPLEMENT_FIELD(FIntProperty)
IMPLEMENT_FIELD(FInt64Property)
IMPLEMENT_FIELD(FUInt16Property)
IMPLEMENT_FIELD(FUInt32Property)
IMPLEMENT_FIELD(FUInt64Property)
IMPLEMENT_FIELD(FFloatProperty)
IMPLEMENT_FIELD(FDoubleProperty)
IMPLEMENT_FIELD(FByteProperty)
IMPLEMENT_FIELD(FBoolProperty)
IMPLEMENT_FIELD(FEnumProperty)
IMPLEMENT_FIELD(FStrProperty)
IMPLEMENT_FIELD(FNameProperty)
IMPLEMENT_FIELD(FTextProperty)
IMPLEMENT_FIELD(FStructProperty)
IMPLEMENT_FIELD(FObjectPropertyBase)
IMPLEMENT_FIELD(FObjectProperty)
IMPLEMENT_FIELD(FClassProperty)
IMPLEMENT_FIELD(FWeakObjectProperty)
IMPLEMENT_FIELD(FSoftObjectProperty)
IMPLEMENT_FIELD(FArrayProperty)
IMPLEMENT_FIELD(FSetProperty)
IMPLEMENT_FIELD(FMapProperty)
IMPLEMENT_FIELD(FDelegateProperty)
IMPLEMENT_FIELD(FMulticastDelegateProperty)
IMPLEMENT_FIELD(FMulticastInlineDelegateProperty)

FProperty::FProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, int32 InElementSize, const FStandInPropertyValueOps* InValueOps)
	: FField(InOwner, InName, InObjectFlags)
	, ElementSize(InElementSize)
	, PropertyFlags(InFlags)
	, Offset_Internal(InOffset)
	, ValueOps(InValueOps)
{
}

void FProperty::InitializeValue(void* Dest) const
{
	check(ValueOps);
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		ValueOps->Construct((uint8*)Dest + (SIZE_T)Index * ElementSize);
	}
}

void FProperty::DestroyValue(void* Dest) const
{
	check(ValueOps);
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		ValueOps->Destruct((uint8*)Dest + (SIZE_T)Index * ElementSize);
	}
}

void FProperty::CopySingleValue(void* Dest, const void* Src) const
{
	check(ValueOps);
	if (Dest != Src)
	{
		ValueOps->Copy(Dest, Src);
	}
}

void FProperty::CopyCompleteValue(void* Dest, const void* Src) const
{
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		CopySingleValue((uint8*)Dest + (SIZE_T)Index * ElementSize, (const uint8*)Src + (SIZE_T)Index * ElementSize);
	}
}

bool FProperty::ExportText_Direct(FString& ValueStr, const void* Data, const void* Delta, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	if (Data == Delta || !Identical(Data, Delta, PortFlags))
	{
		ExportText_Internal(ValueStr, Data, Delta, Parent, PortFlags, ExportRootScope);
		return true;
	}
	return false;
}

const TCHAR* FProperty::ImportText_Direct(const TCHAR* Buffer, void* PropertyPtr, UObject* OwnerObject, int32 PortFlags, FOutputDevice* ErrorText) const
{
	if (Buffer == nullptr)
	{
		return nullptr;
	}
	return ImportText_Internal(Buffer, PropertyPtr, PortFlags, OwnerObject, ErrorText);
}

bool FProperty::ShouldPort(uint32 PortFlags) const
{
	if (GetSize() <= 0)
	{
		return false;
	}
	if (HasAnyPropertyFlags(CPF_Deprecated) && !(PortFlags & (PPF_ParsingDefaultProperties | PPF_UseDeprecatedProperties)))
	{
		return false;
	}
	if ((PortFlags & PPF_Copy) && HasAnyPropertyFlags(CPF_DuplicateTransient | CPF_TextExportTransient) && !(PortFlags & (PPF_ParsingDefaultProperties | PPF_IncludeTransient)))
	{
		return false;
	}
	if ((PortFlags & PPF_PropertyWindow) && !HasAnyPropertyFlags(CPF_Edit))
	{
		return false;
	}
	return true;
}

// ---------------------------------------------------------------------------------------------------
// Byte (with an optional enum)

FString FByteProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (Enum)
	{
		return FString::Printf(TEXT("TEnumAsByte<%s>"), *Enum->CppType);
	}
	return TEXT("uint8");
}

void FByteProperty::ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	const uint8 Value = *(const uint8*)PropertyValue;
	if (Enum)
	{
		if (Enum->IsValidEnumValue(Value) && ((PortFlags & PPF_Copy) || Value != Enum->GetMaxEnumValue()))
		{
			ValueStr += (PortFlags & PPF_PropertyWindow) ? Enum->GetDisplayNameTextByValue(Value).ToString() : Enum->GetNameStringByValue(Value);
		}
		else
		{
			ValueStr += TEXT("(INVALID)");
		}
		return;
	}
	TProperty_Numeric<uint8>::ExportText_Internal(ValueStr, PropertyValue, DefaultValue, Parent, PortFlags, ExportRootScope);
}

const TCHAR* FByteProperty::ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const
{
	if (Enum)
	{
		FString Token;
		const TCHAR* End = ReadToken(SkipWhitespace(Buffer), Token, true);
		if (End && !Token.IsEmpty())
		{
			const int64 Value = Enum->GetValueByNameString(Token);
			if (Value != INDEX_NONE)
			{
				*(uint8*)Data = (uint8)Value;
				return End;
			}
		}
	}
	return TProperty_Numeric<uint8>::ImportText_Internal(Buffer, Data, PortFlags, OwnerObject, ErrorText);
}

// ---------------------------------------------------------------------------------------------------
// Bool

FBoolProperty::FBoolProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, uint32 InBitMask, uint32 InElementSize, bool bIsNativeBool)
	: FProperty(InOwner, InName, InObjectFlags, InOffset, InFlags, (int32)InElementSize, TStandInPropertyValueOps<bool>::Get())
{
	SetBoolSize(InElementSize, bIsNativeBool, InBitMask);
}

void FBoolProperty::SetBoolSize(uint32 InSize, bool bIsNativeBool, uint32 InBitMask)
{
	if (bIsNativeBool)
	{
		PropertyFlags |= (CPF_IsPlainOldData | CPF_NoDestructor | CPF_ZeroConstructor);
	}
	else
	{
		PropertyFlags &= ~(CPF_IsPlainOldData | CPF_ZeroConstructor);
		PropertyFlags |= CPF_NoDestructor;
	}
	const uint32 TestBitmask = InBitMask ? InBitMask : 1;
	ElementSize = (int32)InSize;
	FieldSize = (uint8)InSize;
	ByteOffset = 0;
	if (bIsNativeBool)
	{
		ByteMask = 1;
		FieldMask = 0xff;
	}
	else
	{
		for (ByteOffset = 0; ByteOffset < InSize && ByteOffset < sizeof(TestBitmask); ++ByteOffset)
		{
			ByteMask = (uint8)(TestBitmask >> (8 * ByteOffset));
			if (ByteMask != 0)
			{
				break;
			}
		}
		FieldMask = ByteMask;
	}
}

void FBoolProperty::InitializeValue(void* Dest) const
{
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		SetPropertyValue((uint8*)Dest + (SIZE_T)Index * ElementSize, false);
	}
}

void FBoolProperty::CopySingleValue(void* Dest, const void* Src) const
{
	SetPropertyValue(Dest, GetPropertyValue(Src));
}

bool FBoolProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	const bool ValueA = GetPropertyValue(A);
	const bool ValueB = B ? GetPropertyValue(B) : false;
	return ValueA == ValueB;
}

FString FBoolProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (IsNativeBool())
	{
		return TEXT("bool");
	}
	switch (FieldSize)
	{
	case 2: return TEXT("uint16");
	case 4: return TEXT("uint32");
	case 8: return TEXT("uint64");
	default: return TEXT("uint8");
	}
}

void FBoolProperty::ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	ValueStr += GetPropertyValue(PropertyValue) ? TEXT("True") : TEXT("False");
}

const TCHAR* FBoolProperty::ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const
{
	FString Token;
	const TCHAR* End = ReadToken(SkipWhitespace(Buffer), Token);
	if (!End)
	{
		return nullptr;
	}
	if (Token == TEXT("1") || Token == TEXT("True") || Token == TEXT("Yes"))
	{
		SetPropertyValue(Data, true);
	}
	else if (Token == TEXT("0") || Token == TEXT("False") || Token == TEXT("No"))
	{
		SetPropertyValue(Data, false);
	}
	else
	{
		return nullptr;
	}
	return End;
}

// ---------------------------------------------------------------------------------------------------
// Enum

FEnumProperty::FEnumProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, UEnum* InEnum)
	: FProperty(InOwner, InName, InObjectFlags, InOffset, InFlags, 0, nullptr)
	, Enum(InEnum)
{
}

FEnumProperty::~FEnumProperty()
{
	delete UnderlyingProp;
}

void FEnumProperty::AddCppProperty(FProperty* Inner)
{
	check(UnderlyingProp == nullptr);
	UnderlyingProp = CastFieldChecked<FNumericProperty>(Inner);
	ElementSize = UnderlyingProp->ElementSize;
	ValueOps = UnderlyingProp->GetValueOps();
	PropertyFlags |= CPF_IsPlainOldData | CPF_NoDestructor | CPF_ZeroConstructor;
}

void FEnumProperty::InitializeValue(void* Dest) const
{
	for (int32 Index = 0; Index < ArrayDim; ++Index)
	{
		UnderlyingProp->InitializeValue((uint8*)Dest + (SIZE_T)Index * ElementSize);
	}
}

void FEnumProperty::CopySingleValue(void* Dest, const void* Src) const
{
	UnderlyingProp->CopySingleValue(Dest, Src);
}

bool FEnumProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	return UnderlyingProp->Identical(A, B, PortFlags);
}

FString FEnumProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	return Enum ? Enum->CppType : UnderlyingProp->GetCPPType(ExtendedTypeText, CPPExportFlags);
}

void FEnumProperty::ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	if (!Enum)
	{
		UnderlyingProp->ExportTextItem_Direct(ValueStr, PropertyValue, DefaultValue, Parent, PortFlags, ExportRootScope);
		return;
	}
	const int64 Value = UnderlyingProp->GetSignedIntPropertyValue(PropertyValue);
	// The generated _MAX value is not a value of the enum: it exports as "(INVALID)" (except for copies).
	if (Enum->IsValidEnumValue(Value) && ((PortFlags & PPF_Copy) || Value != Enum->GetMaxEnumValue()))
	{
		ValueStr += (PortFlags & PPF_PropertyWindow) ? Enum->GetDisplayNameTextByValue(Value).ToString() : Enum->GetNameStringByValue(Value);
	}
	else
	{
		ValueStr += TEXT("(INVALID)");
	}
}

const TCHAR* FEnumProperty::ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const
{
	if (!Enum)
	{
		return UnderlyingProp->ImportText_Direct(Buffer, Data, OwnerObject, PortFlags, ErrorText);
	}
	FString Token;
	const TCHAR* End = ReadToken(SkipWhitespace(Buffer), Token, true);
	if (!End || Token.IsEmpty())
	{
		return nullptr;
	}
	int64 Value = Enum->GetValueByNameString(Token);
	if (Value == INDEX_NONE && Token.IsNumeric() && !Token.Contains(TEXT(".")))
	{
		int64 Number = INDEX_NONE;
		LexFromString(Number, *Token);
		if (Enum->IsValidEnumValue(Number))
		{
			Value = Number;
		}
	}
	if (Value == INDEX_NONE)
	{
		ReportImportError(ErrorText, FString::Printf(TEXT("%s: '%s' is not a value of %s"), *GetName(), *Token, *Enum->GetName()));
		return nullptr;
	}
	UnderlyingProp->SetIntPropertyValue(Data, Value);
	return End;
}

// ---------------------------------------------------------------------------------------------------
// Strings

bool FStrProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	const FString& ValueA = *(const FString*)A;
	if (!B)
	{
		return ValueA.IsEmpty();
	}
	return ValueA.Equals(*(const FString*)B, ESearchCase::CaseSensitive);
}

void FStrProperty::ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	const FString& Value = *(const FString*)PropertyValue;
	if (PortFlags & PPF_Delimited)
	{
		ValueStr += QuoteString(Value);
	}
	else
	{
		ValueStr += Value;
	}
}

const TCHAR* FStrProperty::ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const
{
	if (!(PortFlags & PPF_Delimited))
	{
		*(FString*)Data = Buffer;
		return Buffer + FCString::Strlen(Buffer);
	}
	FString Value;
	const TCHAR* End = ReadQuotedString(SkipWhitespace(Buffer), Value);
	if (!End)
	{
		ReportImportError(ErrorText, FString::Printf(TEXT("%s: a string value must be in double quotes: %s"), *GetName(), Buffer));
		return nullptr;
	}
	*(FString*)Data = MoveTemp(Value);
	return End;
}

bool FNameProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	const FName ValueB = B ? *(const FName*)B : FName();
	return *(const FName*)A == ValueB;
}

void FNameProperty::ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	const FString Value = ((const FName*)PropertyValue)->ToString();
	ValueStr += (PortFlags & PPF_Delimited) ? QuoteString(Value) : Value;
}

const TCHAR* FNameProperty::ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const
{
	if (!(PortFlags & PPF_Delimited))
	{
		*(FName*)Data = FName(Buffer);
		return Buffer + FCString::Strlen(Buffer);
	}
	FString Token;
	const TCHAR* End = ReadToken(SkipWhitespace(Buffer), Token, true);
	if (!End)
	{
		return nullptr;
	}
	*(FName*)Data = FName(*Token);
	return End;
}

bool FTextProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	const FText& ValueA = *(const FText*)A;
	if (!B)
	{
		return ValueA.IsEmpty();
	}
	return ValueA.ToString().Equals(((const FText*)B)->ToString(), ESearchCase::CaseSensitive);
}

void FTextProperty::ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	const FString& Value = ((const FText*)PropertyValue)->ToString();
	ValueStr += (PortFlags & PPF_Delimited) ? QuoteString(Value) : Value;
}

const TCHAR* FTextProperty::ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const
{
	const TCHAR* Start = SkipWhitespace(Buffer);
	// The engine's text macros: INVTEXT("Source"), NSLOCTEXT("Namespace", "Key", "Source"), LOCTEXT("Key", "Source").
	for (const TCHAR* Macro : {TEXT("INVTEXT("), TEXT("NSLOCTEXT("), TEXT("LOCTEXT(")})
	{
		const int32 MacroLen = FCString::Strlen(Macro);
		if (FCString::Strncmp(Start, Macro, MacroLen) != 0)
		{
			continue;
		}
		const TCHAR* Cursor = Start + MacroLen;
		FString Last;
		for (;;)
		{
			Cursor = ReadQuotedString(SkipWhitespace(Cursor), Last);
			if (!Cursor)
			{
				return nullptr;
			}
			Cursor = SkipWhitespace(Cursor);
			if (*Cursor == TEXT(','))
			{
				++Cursor;
				continue;
			}
			if (*Cursor == TEXT(')'))
			{
				*(FText*)Data = FText::FromString(Last);
				return Cursor + 1;
			}
			return nullptr;
		}
	}
	if (*Start == TEXT('"'))
	{
		FString Value;
		const TCHAR* End = ReadQuotedString(Start, Value);
		if (!End)
		{
			return nullptr;
		}
		*(FText*)Data = FText::FromString(Value);
		return End;
	}
	if (PortFlags & PPF_Delimited)
	{
		return nullptr;
	}
	*(FText*)Data = FText::FromString(FString(Buffer));
	return Buffer + FCString::Strlen(Buffer);
}

// ---------------------------------------------------------------------------------------------------
// Structs

FStructProperty::FStructProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, UScriptStruct* InStruct, int32 InElementSize, const FStandInPropertyValueOps* InValueOps)
	: FProperty(InOwner, InName, InObjectFlags, InOffset, InFlags, InElementSize, InValueOps)
	, Struct(InStruct)
{
}

bool FStructProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	if (!B)
	{
		FScratchValue Default(this);
		return Struct->CompareScriptStruct(A, Default.Memory, PortFlags);
	}
	return Struct->CompareScriptStruct(A, B, PortFlags);
}

FString FStructProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	return Struct ? Struct->GetStructCPPName() : FString(TEXT("FUnknownStruct"));
}

void FStructProperty::ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	Struct->ExportText(ValueStr, PropertyValue, DefaultValue, Parent, PortFlags, ExportRootScope);
}

const TCHAR* FStructProperty::ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const
{
	return Struct->ImportText(Buffer, Data, OwnerObject, PortFlags, ErrorText, GetName());
}

// ---------------------------------------------------------------------------------------------------
// Object references

FObjectPropertyBase::FObjectPropertyBase(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, UClass* (*InClassGetter)(), int32 InElementSize, const FStandInPropertyValueOps* InValueOps)
	: FProperty(InOwner, InName, InObjectFlags, InOffset, InFlags, InElementSize, InValueOps)
	, PropertyClass(InClassGetter)
{
}

bool FObjectPropertyBase::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	const UObject* ValueB = B ? GetObjectPropertyValue(B) : nullptr;
	return GetObjectPropertyValue(A) == ValueB;
}

void FObjectPropertyBase::ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	const UObject* Object = GetObjectPropertyValue(PropertyValue);
	if (!Object)
	{
		ValueStr += TEXT("None");
		return;
	}
	const FString Path = Object->GetPathName();
	ValueStr += (PortFlags & PPF_Delimited) ? QuoteString(Path) : Path;
}

const TCHAR* FObjectPropertyBase::ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const
{
	FString Token;
	const TCHAR* End = ReadToken(SkipWhitespace(Buffer), Token, true);
	if (!End)
	{
		return nullptr;
	}
	// Class'/Path/To.Object' names the object with its class.
	if (*End == TEXT('\''))
	{
		const TCHAR* PathStart = End + 1;
		const TCHAR* PathEnd = PathStart;
		while (*PathEnd && *PathEnd != TEXT('\''))
		{
			++PathEnd;
		}
		if (*PathEnd != TEXT('\''))
		{
			return nullptr;
		}
		Token = FString((int32)(PathEnd - PathStart), PathStart);
		End = PathEnd + 1;
	}
	if (Token.IsEmpty() || Token == TEXT("None"))
	{
		SetObjectPropertyValue(Data, nullptr);
		return End;
	}
	UObject* Object = StaticFindObject(PropertyClass.Get(), nullptr, *Token);
	if (!Object)
	{
		ReportImportError(ErrorText, FString::Printf(TEXT("%s: no object '%s'"), *GetName(), *Token));
		return nullptr;
	}
	SetObjectPropertyValue(Data, Object);
	return End;
}

FObjectProperty::FObjectProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, UClass* (*InClassGetter)())
	: FObjectPropertyBase(InOwner, InName, InObjectFlags, InOffset, InFlags, InClassGetter, (int32)sizeof(UObject*), TStandInPropertyValueOps<UObject*>::Get())
{
}

FString FObjectProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	UClass* Class = PropertyClass.Get();
	const FString ClassName = Class ? Class->GetStructCPPName() : FString(TEXT("UObject"));
	return HasAnyPropertyFlags(CPF_UObjectWrapper) ? FString::Printf(TEXT("TObjectPtr<%s>"), *ClassName) : ClassName + TEXT("*");
}

FClassProperty::FClassProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, UClass* (*InMetaClassGetter)())
	: FObjectProperty(InOwner, InName, InObjectFlags, InOffset, InFlags, &UClass::StaticClass)
	, MetaClass(InMetaClassGetter)
{
}

FString FClassProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	UClass* Class = MetaClass.Get();
	return HasAnyPropertyFlags(CPF_UObjectWrapper) ? FString::Printf(TEXT("TSubclassOf<%s>"), Class ? *Class->GetStructCPPName() : TEXT("UObject")) : FString(TEXT("UClass*"));
}

FWeakObjectProperty::FWeakObjectProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, UClass* (*InClassGetter)())
	: FObjectPropertyBase(InOwner, InName, InObjectFlags, InOffset, InFlags, InClassGetter, (int32)sizeof(FWeakObjectPtr), TStandInPropertyValueOps<FWeakObjectPtr>::Get())
{
}

FString FWeakObjectProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	UClass* Class = PropertyClass.Get();
	return FString::Printf(TEXT("TWeakObjectPtr<%s>"), Class ? *Class->GetStructCPPName() : TEXT("UObject"));
}

// Every TSoftObjectPtr<T> holds the same members whatever T is; the property reads them as TSoftObjectPtr<UObject>.
FSoftObjectProperty::FSoftObjectProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, UClass* (*InClassGetter)(), int32 InElementSize, const FStandInPropertyValueOps* InValueOps)
	: FObjectPropertyBase(InOwner, InName, InObjectFlags, InOffset, InFlags, InClassGetter, InElementSize, InValueOps)
{
	static_assert(sizeof(TSoftObjectPtr<UObject>) == sizeof(TSoftObjectPtr<UPackage>), "soft pointers share one layout");
	check(InElementSize == (int32)sizeof(TSoftObjectPtr<UObject>));
}

UObject* FSoftObjectProperty::GetObjectPropertyValue(const void* PropertyValueAddress) const
{
	return static_cast<const TSoftObjectPtr<UObject>*>(PropertyValueAddress)->Get();
}

void FSoftObjectProperty::SetObjectPropertyValue(void* PropertyValueAddress, UObject* Value) const
{
	*static_cast<TSoftObjectPtr<UObject>*>(PropertyValueAddress) = TSoftObjectPtr<UObject>(Value);
}

bool FSoftObjectProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	const TSoftObjectPtr<UObject> Empty;
	const TSoftObjectPtr<UObject>& ValueB = B ? *static_cast<const TSoftObjectPtr<UObject>*>(B) : Empty;
	return *static_cast<const TSoftObjectPtr<UObject>*>(A) == ValueB;
}

FString FSoftObjectProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	UClass* Class = PropertyClass.Get();
	return FString::Printf(TEXT("TSoftObjectPtr<%s>"), Class ? *Class->GetStructCPPName() : TEXT("UObject"));
}

void FSoftObjectProperty::ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	const TSoftObjectPtr<UObject>& Value = *static_cast<const TSoftObjectPtr<UObject>*>(PropertyValue);
	const FString Path = Value.ToString();
	if (Path.IsEmpty())
	{
		ValueStr += TEXT("None");
		return;
	}
	ValueStr += (PortFlags & PPF_Delimited) ? QuoteString(Path) : Path;
}

const TCHAR* FSoftObjectProperty::ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const
{
	FString Token;
	const TCHAR* End = ReadToken(SkipWhitespace(Buffer), Token, true);
	if (!End)
	{
		return nullptr;
	}
	TSoftObjectPtr<UObject>& Value = *static_cast<TSoftObjectPtr<UObject>*>(Data);
	// The path is taken as it is: nothing is loaded.
	Value = Token.IsEmpty() || Token == TEXT("None") ? TSoftObjectPtr<UObject>() : TSoftObjectPtr<UObject>(FSoftObjectPath(Token));
	return End;
}

// ---------------------------------------------------------------------------------------------------
// Containers

namespace
{
	/** Reads "(Element,Element,...)" and hands each element to Add. */
	template <typename AddFunction>
	const TCHAR* ImportList(const TCHAR* Buffer, const FProperty* Owner, FOutputDevice* ErrorText, AddFunction&& Add)
	{
		Buffer = SkipWhitespace(Buffer);
		if (*Buffer != TEXT('('))
		{
			ReportImportError(ErrorText, FString::Printf(TEXT("%s: missing '(' in %s"), *Owner->GetName(), Buffer));
			return nullptr;
		}
		Buffer = SkipWhitespace(Buffer + 1);
		if (*Buffer == TEXT(')'))
		{
			return Buffer + 1;
		}
		for (;;)
		{
			Buffer = Add(SkipWhitespace(Buffer));
			if (!Buffer)
			{
				return nullptr;
			}
			Buffer = SkipWhitespace(Buffer);
			if (*Buffer == TEXT(','))
			{
				++Buffer;
				continue;
			}
			if (*Buffer == TEXT(')'))
			{
				return Buffer + 1;
			}
			ReportImportError(ErrorText, FString::Printf(TEXT("%s: missing ')' in %s"), *Owner->GetName(), Buffer));
			return nullptr;
		}
	}
}

FArrayProperty::FArrayProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, int32 InElementSize, const FStandInPropertyValueOps* InValueOps, const FStandInArrayOps* InArrayOps)
	: FProperty(InOwner, InName, InObjectFlags, InOffset, InFlags, InElementSize, InValueOps)
	, ArrayOps(InArrayOps)
{
}

FArrayProperty::~FArrayProperty()
{
	delete Inner;
}

void FArrayProperty::AddCppProperty(FProperty* Property)
{
	check(Inner == nullptr);
	Inner = Property;
}

bool FArrayProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	FScriptArrayHelper HelperA(this, A);
	if (!B)
	{
		return HelperA.Num() == 0;
	}
	FScriptArrayHelper HelperB(this, B);
	if (HelperA.Num() != HelperB.Num())
	{
		return false;
	}
	for (int32 Index = 0; Index < HelperA.Num(); ++Index)
	{
		if (!Inner->Identical(HelperA.GetRawPtr(Index), HelperB.GetRawPtr(Index), PortFlags))
		{
			return false;
		}
	}
	return true;
}

FString FArrayProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (ExtendedTypeText)
	{
		*ExtendedTypeText = FString::Printf(TEXT("<%s>"), *Inner->GetCPPType());
	}
	return TEXT("TArray");
}

void FArrayProperty::ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	FScriptArrayHelper Helper(this, PropertyValue);
	ValueStr += TEXT("(");
	for (int32 Index = 0; Index < Helper.Num(); ++Index)
	{
		if (Index > 0)
		{
			ValueStr += TEXT(",");
		}
		const void* Element = Helper.GetRawPtr(Index);
		Inner->ExportTextItem_Direct(ValueStr, Element, Element, Parent, PortFlags | PPF_Delimited, ExportRootScope);
	}
	ValueStr += TEXT(")");
}

const TCHAR* FArrayProperty::ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const
{
	// Read into a fresh array first, so that a malformed text leaves the value as it was.
	FScratchValue Scratch(this);
	FScriptArrayHelper Helper(this, Scratch.Memory);
	const TCHAR* End = ImportList(Buffer, this, ErrorText, [&](const TCHAR* ElementText) -> const TCHAR* {
		const int32 Index = Helper.AddValue();
		return Inner->ImportText_Direct(ElementText, Helper.GetRawPtr(Index), OwnerObject, PortFlags | PPF_Delimited, ErrorText);
	});
	if (End)
	{
		CopySingleValue(Data, Scratch.Memory);
	}
	return End;
}

FSetProperty::FSetProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, int32 InElementSize, const FStandInPropertyValueOps* InValueOps, const FStandInSetOps* InSetOps)
	: FProperty(InOwner, InName, InObjectFlags, InOffset, InFlags, InElementSize, InValueOps)
	, SetOps(InSetOps)
{
}

FSetProperty::~FSetProperty()
{
	delete ElementProp;
}

void FSetProperty::AddCppProperty(FProperty* Property)
{
	check(ElementProp == nullptr);
	ElementProp = Property;
}

namespace
{
	std::vector<const void*> SetElements(const FSetProperty* Property, const void* Set)
	{
		std::vector<const void*> Elements;
		Property->SetOps->ForEach(Set, [](void* Context, const void* Element) { static_cast<std::vector<const void*>*>(Context)->push_back(Element); }, &Elements);
		return Elements;
	}

	std::vector<std::pair<const void*, const void*>> MapPairs(const FMapProperty* Property, const void* Map)
	{
		std::vector<std::pair<const void*, const void*>> Pairs;
		Property->MapOps->ForEach(Map, [](void* Context, const void* Key, const void* Value) { static_cast<std::vector<std::pair<const void*, const void*>>*>(Context)->emplace_back(Key, Value); }, &Pairs);
		return Pairs;
	}
}

bool FSetProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	const std::vector<const void*> ElementsA = SetElements(this, A);
	if (!B)
	{
		return ElementsA.empty();
	}
	const std::vector<const void*> ElementsB = SetElements(this, B);
	if (ElementsA.size() != ElementsB.size())
	{
		return false;
	}
	for (size_t Index = 0; Index < ElementsA.size(); ++Index)
	{
		if (!ElementProp->Identical(ElementsA[Index], ElementsB[Index], PortFlags))
		{
			return false;
		}
	}
	return true;
}

FString FSetProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (ExtendedTypeText)
	{
		*ExtendedTypeText = FString::Printf(TEXT("<%s>"), *ElementProp->GetCPPType());
	}
	return TEXT("TSet");
}

void FSetProperty::ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	ValueStr += TEXT("(");
	bool bFirst = true;
	for (const void* Element : SetElements(this, PropertyValue))
	{
		if (!bFirst)
		{
			ValueStr += TEXT(",");
		}
		bFirst = false;
		ElementProp->ExportTextItem_Direct(ValueStr, Element, Element, Parent, PortFlags | PPF_Delimited, ExportRootScope);
	}
	ValueStr += TEXT(")");
}

const TCHAR* FSetProperty::ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const
{
	FScratchValue Scratch(this);
	const TCHAR* End = ImportList(Buffer, this, ErrorText, [&](const TCHAR* ElementText) -> const TCHAR* {
		FScratchValue Element(ElementProp);
		const TCHAR* ElementEnd = ElementProp->ImportText_Direct(ElementText, Element.Memory, OwnerObject, PortFlags | PPF_Delimited, ErrorText);
		if (ElementEnd)
		{
			SetOps->Add(Scratch.Memory, Element.Memory);
		}
		return ElementEnd;
	});
	if (End)
	{
		CopySingleValue(Data, Scratch.Memory);
	}
	return End;
}

FMapProperty::FMapProperty(FFieldVariant InOwner, const FName& InName, EObjectFlags InObjectFlags, int32 InOffset, EPropertyFlags InFlags, int32 InElementSize, const FStandInPropertyValueOps* InValueOps, const FStandInMapOps* InMapOps)
	: FProperty(InOwner, InName, InObjectFlags, InOffset, InFlags, InElementSize, InValueOps)
	, MapOps(InMapOps)
{
}

FMapProperty::~FMapProperty()
{
	delete KeyProp;
	delete ValueProp;
}

void FMapProperty::AddCppProperty(FProperty* Property)
{
	if (!KeyProp)
	{
		KeyProp = Property;
	}
	else
	{
		check(ValueProp == nullptr);
		ValueProp = Property;
	}
}

bool FMapProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	const auto PairsA = MapPairs(this, A);
	if (!B)
	{
		return PairsA.empty();
	}
	const auto PairsB = MapPairs(this, B);
	if (PairsA.size() != PairsB.size())
	{
		return false;
	}
	for (size_t Index = 0; Index < PairsA.size(); ++Index)
	{
		if (!KeyProp->Identical(PairsA[Index].first, PairsB[Index].first, PortFlags) || !ValueProp->Identical(PairsA[Index].second, PairsB[Index].second, PortFlags))
		{
			return false;
		}
	}
	return true;
}

FString FMapProperty::GetCPPType(FString* ExtendedTypeText, uint32 CPPExportFlags) const
{
	if (ExtendedTypeText)
	{
		*ExtendedTypeText = FString::Printf(TEXT("<%s, %s>"), *KeyProp->GetCPPType(), *ValueProp->GetCPPType());
	}
	return TEXT("TMap");
}

void FMapProperty::ExportText_Internal(FString& ValueStr, const void* PropertyValue, const void* DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	ValueStr += TEXT("(");
	bool bFirst = true;
	for (const auto& [Key, Value] : MapPairs(this, PropertyValue))
	{
		if (!bFirst)
		{
			ValueStr += TEXT(",");
		}
		bFirst = false;
		ValueStr += TEXT("(");
		KeyProp->ExportTextItem_Direct(ValueStr, Key, Key, Parent, PortFlags | PPF_Delimited, ExportRootScope);
		ValueStr += TEXT(", ");
		ValueProp->ExportTextItem_Direct(ValueStr, Value, Value, Parent, PortFlags | PPF_Delimited, ExportRootScope);
		ValueStr += TEXT(")");
	}
	ValueStr += TEXT(")");
}

const TCHAR* FMapProperty::ImportText_Internal(const TCHAR* Buffer, void* Data, int32 PortFlags, UObject* OwnerObject, FOutputDevice* ErrorText) const
{
	FScratchValue Scratch(this);
	const TCHAR* End = ImportList(Buffer, this, ErrorText, [&](const TCHAR* PairText) -> const TCHAR* {
		if (*PairText != TEXT('('))
		{
			return nullptr;
		}
		FScratchValue Key(KeyProp);
		FScratchValue Value(ValueProp);
		const TCHAR* Cursor = KeyProp->ImportText_Direct(SkipWhitespace(PairText + 1), Key.Memory, OwnerObject, PortFlags | PPF_Delimited, ErrorText);
		if (!Cursor)
		{
			return nullptr;
		}
		Cursor = SkipWhitespace(Cursor);
		if (*Cursor != TEXT(','))
		{
			return nullptr;
		}
		Cursor = ValueProp->ImportText_Direct(SkipWhitespace(Cursor + 1), Value.Memory, OwnerObject, PortFlags | PPF_Delimited, ErrorText);
		if (!Cursor)
		{
			return nullptr;
		}
		Cursor = SkipWhitespace(Cursor);
		if (*Cursor != TEXT(')'))
		{
			return nullptr;
		}
		MapOps->Add(Scratch.Memory, Key.Memory, Value.Memory);
		return Cursor + 1;
	});
	if (End)
	{
		CopySingleValue(Data, Scratch.Memory);
	}
	return End;
}

// ---------------------------------------------------------------------------------------------------
// Delegates

bool FDelegateProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	if (!B)
	{
		return !((const FScriptDelegate*)A)->IsBound();
	}
	return ValueOps && ValueOps->Equal ? ValueOps->Equal(A, B) : A == B;
}

bool FMulticastDelegateProperty::Identical(const void* A, const void* B, uint32 PortFlags) const
{
	if (!B)
	{
		return !((const FMulticastScriptDelegate*)A)->IsBound();
	}
	return ValueOps && ValueOps->Equal ? ValueOps->Equal(A, B) : A == B;
}
