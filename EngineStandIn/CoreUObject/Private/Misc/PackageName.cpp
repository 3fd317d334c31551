#include "Misc/PackageName.h"

#include "StandIn/StandInPackages.h"

#include <mutex>

namespace
{
	std::mutex& MountLock()
	{
		static std::mutex Lock;
		return Lock;
	}

	TArray<FString>& MountedRoots()
	{
		static TArray<FString> Roots = {TEXT("/Game/"), TEXT("/Engine/")};
		return Roots;
	}

	bool StartsWithRoot(FStringView Name, const FString& Root)
	{
		return Name.Len() > Root.Len() && FStringView(Name.GetData(), Root.Len()).Equals(FStringView(*Root, Root.Len()), ESearchCase::IgnoreCase);
	}
}

bool FPackageName::IsValidLongPackageName(FStringView InLongPackageName, bool bIncludeReadOnlyRoots, EErrorCode* OutReason)
{
	auto Fail = [OutReason](EErrorCode Code) {
		if (OutReason)
		{
			*OutReason = Code;
		}
		return false;
	};
	if (InLongPackageName.Len() == 0)
	{
		return Fail(EErrorCode::PackageNameEmptyPath);
	}
	if (InLongPackageName[0] != TEXT('/'))
	{
		return Fail(EErrorCode::LongPackageNames_PathWithNoStartingSlash);
	}
	if (InLongPackageName[InLongPackageName.Len() - 1] == TEXT('/'))
	{
		return Fail(EErrorCode::LongPackageNames_PathWithTrailingSlash);
	}
	static const TCHAR InvalidCharacters[] = TEXT("\\:*?\"<>|',.&!~@#\n\r\t");
	for (int32 Index = 0; Index < InLongPackageName.Len(); ++Index)
	{
		const TCHAR Char = InLongPackageName[Index];
		if (Char == TEXT(' '))
		{
			return Fail(EErrorCode::PackageNameSpacesNotAllowed);
		}
		for (const TCHAR* Invalid = InvalidCharacters; *Invalid; ++Invalid)
		{
			if (Char == *Invalid)
			{
				return Fail(EErrorCode::PackageNameContainsInvalidCharacters);
			}
		}
		if (Char == TEXT('/') && Index + 1 < InLongPackageName.Len() && InLongPackageName[Index + 1] == TEXT('/'))
		{
			return Fail(EErrorCode::LongPackageNames_PathWithDoubleSlash);
		}
	}
	bool bMounted = false;
	{
		std::lock_guard<std::mutex> Lock(MountLock());
		for (const FString& Root : MountedRoots())
		{
			bMounted = bMounted || StartsWithRoot(InLongPackageName, Root);
		}
	}
	if (!bMounted && bIncludeReadOnlyRoots)
	{
		bMounted = StartsWithRoot(InLongPackageName, TEXT("/Script/")) || StartsWithRoot(InLongPackageName, TEXT("/Memory/"));
	}
	if (!bMounted)
	{
		return Fail(EErrorCode::PackageNamePathNotMounted);
	}
	return true;
}

bool FPackageName::DoesPackageExist(const FString& LongPackageName, FString* OutFilename, bool InAllowTextFormats)
{
	if (!IsValidLongPackageName(LongPackageName, true))
	{
		return false;
	}
	const bool bExists = FStandInPackages::IsOnDisk(FName(*LongPackageName, FNAME_Find));
	if (bExists && OutFilename)
	{
		*OutFilename = LongPackageName + TEXT(".uasset");
	}
	return bExists;
}

FString FPackageName::GetShortName(FStringView LongName)
{
	int32 Slash = INDEX_NONE;
	return FString(LongName.FindLastChar(TEXT('/'), Slash) ? LongName.RightChop(Slash + 1) : LongName);
}

FString FPackageName::GetLongPackagePath(const FString& InLongPackageName)
{
	int32 Slash = INDEX_NONE;
	return InLongPackageName.FindLastChar(TEXT('/'), Slash) ? InLongPackageName.Left(Slash) : InLongPackageName;
}

FString FPackageName::ObjectPathToObjectName(const FString& InObjectPath)
{
	for (int32 Index = InObjectPath.Len() - 1; Index >= 0; --Index)
	{
		if (InObjectPath[Index] == TEXT('.') || InObjectPath[Index] == TEXT(':'))
		{
			return InObjectPath.Mid(Index + 1);
		}
	}
	return InObjectPath;
}

FString FPackageName::ObjectPathToPackageName(const FString& InObjectPath)
{
	for (int32 Index = 0; Index < InObjectPath.Len(); ++Index)
	{
		if (InObjectPath[Index] == TEXT('.') || InObjectPath[Index] == TEXT(':'))
		{
			return InObjectPath.Left(Index);
		}
	}
	return InObjectPath;
}

void FPackageName::RegisterMountPoint(const FString& RootPath, const FString& ContentPath)
{
	std::lock_guard<std::mutex> Lock(MountLock());
	FString Root = RootPath.EndsWith(TEXT("/")) ? RootPath : RootPath + TEXT("/");
	if (!MountedRoots().ContainsByPredicate([&Root](const FString& Existing) { return Existing.Equals(Root, ESearchCase::IgnoreCase); }))
	{
		MountedRoots().Add(MoveTemp(Root));
	}
}

void FPackageName::UnRegisterMountPoint(const FString& RootPath, const FString& ContentPath)
{
	std::lock_guard<std::mutex> Lock(MountLock());
	const FString Root = RootPath.EndsWith(TEXT("/")) ? RootPath : RootPath + TEXT("/");
	MountedRoots().RemoveAll([&Root](const FString& Existing) { return Existing.Equals(Root, ESearchCase::IgnoreCase); });
}
