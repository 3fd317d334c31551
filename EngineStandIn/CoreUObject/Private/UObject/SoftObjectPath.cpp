#include "UObject/SoftObjectPath.h"

#include "PropertyText.h"
#include "UObject/GeneratedCppIncludes.h"
#include "UObject/PropertyPortFlags.h"

DEFINE_LOG_CATEGORY_STATIC(LogSoftObjectPath, Log, All);

using namespace UE::StandIn::Private;

bool FTopLevelAssetPath::TrySetPath(const FString& Path)
{
	Reset();
	if (Path.IsEmpty() || Path == TEXT("None"))
	{
		return true;
	}
	if (Path[0] != TEXT('/'))
	{
		return false;
	}
	int32 Dot = INDEX_NONE;
	if (!Path.FindChar(TEXT('.'), Dot))
	{
		PackageName = FName(*Path);
		return true;
	}
	const FString Package = Path.Left(Dot);
	const FString Asset = Path.Mid(Dot + 1);
	if (Package.IsEmpty() || Asset.IsEmpty() || Asset.Contains(TEXT(".")) || Asset.Contains(TEXT(":")))
	{
		return false;
	}
	PackageName = FName(*Package);
	AssetName = FName(*Asset);
	return true;
}

FString FTopLevelAssetPath::ToString() const
{
	if (PackageName.IsNone())
	{
		return FString();
	}
	FString Result = PackageName.ToString();
	if (!AssetName.IsNone())
	{
		Result += TEXT(".");
		Result += AssetName.ToString();
	}
	return Result;
}

FSoftObjectPath::FSoftObjectPath(const UObject* Object)
{
	if (Object)
	{
		SetPath(Object->GetPathName());
	}
}

FString FSoftObjectPath::ToString() const
{
	FString Result = AssetPath.ToString();
	if (!SubPathString.IsEmpty())
	{
		Result += TEXT(":");
		Result += SubPathString;
	}
	return Result;
}

void FSoftObjectPath::SetPath(const FString& InPath)
{
	FString Path = InPath.TrimStartAndEnd();
	// The exported form names the class first: Class'/Path/To.Object'.
	int32 Quote = INDEX_NONE;
	if (Path.Len() > 1 && Path[Path.Len() - 1] == TEXT('\'') && Path.FindChar(TEXT('\''), Quote) && Quote < Path.Len() - 1)
	{
		Path = Path.Mid(Quote + 1, Path.Len() - Quote - 2);
	}
	if (Path.IsEmpty() || Path == TEXT("None"))
	{
		Reset();
		return;
	}
	if (Path[0] != TEXT('/'))
	{
		UE_LOG(LogSoftObjectPath, Warning, TEXT("'%s' is not an object path (paths start with '/'); the path is left empty"), *InPath);
		Reset();
		return;
	}
	// "/Package.Asset:Sub.Inner": the sub path starts after the first ':' (or after a second '.').
	FString TopLevel = Path;
	FString SubPath;
	int32 Colon = INDEX_NONE;
	if (Path.FindChar(TEXT(':'), Colon))
	{
		TopLevel = Path.Left(Colon);
		SubPath = Path.Mid(Colon + 1);
	}
	else
	{
		int32 FirstDot = INDEX_NONE;
		if (Path.FindChar(TEXT('.'), FirstDot))
		{
			const int32 SecondDot = Path.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromStart, FirstDot + 1);
			if (SecondDot != INDEX_NONE)
			{
				TopLevel = Path.Left(SecondDot);
				SubPath = Path.Mid(SecondDot + 1);
			}
		}
	}
	if (!AssetPath.TrySetPath(TopLevel))
	{
		UE_LOG(LogSoftObjectPath, Warning, TEXT("'%s' is not an object path; the path is left empty"), *InPath);
		Reset();
		return;
	}
	SubPathString = SubPath;
}

void FSoftObjectPath::SetPath(FTopLevelAssetPath InAssetPath, FString InSubPathString)
{
	AssetPath = InAssetPath;
	SubPathString = AssetPath.IsValid() ? MoveTemp(InSubPathString) : FString();
}

void FSoftObjectPath::Reset()
{
	AssetPath.Reset();
	SubPathString.Reset();
}

UObject* FSoftObjectPath::ResolveObject() const
{
	if (IsNull())
	{
		return nullptr;
	}
	return StaticFindObject(nullptr, nullptr, *ToString());
}

bool FSoftObjectPath::ExportTextItem(FString& ValueStr, const FSoftObjectPath& DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const
{
	const FString Path = ToString();
	ValueStr += (PortFlags & PPF_Delimited) ? QuoteString(Path) : Path;
	return true;
}

bool FSoftObjectPath::ImportTextItem(const TCHAR*& Buffer, int32 PortFlags, UObject* Parent, FOutputDevice* ErrorText, FArchive* InSerializingArchive)
{
	const TCHAR* Cursor = SkipWhitespace(Buffer);
	FString Path;
	if (*Cursor == TEXT('"'))
	{
		Cursor = ReadQuotedString(Cursor, Path);
		if (!Cursor)
		{
			return false;
		}
	}
	else if (PortFlags & PPF_Delimited)
	{
		// Unquoted inside a struct text: up to the ',' or ')' that ends the value.
		const TCHAR* End = SkipValue(Cursor);
		Path = FString((int32)(End - Cursor), Cursor);
		Cursor = End;
	}
	else
	{
		Path = Cursor;
		Cursor += Path.Len();
	}
	SetPath(Path);
	Buffer = Cursor;
	return true;
}

FTopLevelAssetPath UClass::GetClassPathName() const
{
	const UPackage* Package = GetOutermost();
	return FTopLevelAssetPath(Package ? Package->GetFName() : NAME_None, GetFName());
}

UObject* FSoftObjectPath::TryLoad() const
{
	if (UObject* Resolved = ResolveObject())
	{
		return Resolved;
	}
	return IsNull() ? nullptr : StaticLoadObject(nullptr, nullptr, *ToString(), nullptr, LOAD_NoWarn);
}

UScriptStruct* FSoftObjectPath::StaticStruct()
{
	static UECodeGen_Private::FTypeSlot Slot;
	static const UECodeGen_Private::FStructParams Params = {
		TEXT("/Script/CoreUObject"), TEXT("SoftObjectPath"), TEXT("FSoftObjectPath"), nullptr, &UECodeGen_Private::MakeStructOps<FSoftObjectPath>, nullptr, 0, {},
	};
	return UECodeGen_Private::ConstructUScriptStruct(Slot, Params);
}
