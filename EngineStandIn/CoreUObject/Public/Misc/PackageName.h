// FPackageName: helpers for long package names ("/Game/Maps/Main") and object paths
// ("/Game/Maps/Main.Main:PersistentLevel").
#pragma once

#include "CoreMinimal.h"

class COREUOBJECT_API FPackageName
{
public:
	enum class EErrorCode : uint8
	{
		PackageNameUnknown,
		PackageNameEmptyPath,
		PackageNamePathNotMounted,
		PackageNamePathIsMemoryOnly,
		PackageNameSpacesNotAllowed,
		PackageNameContainsInvalidCharacters,
		LongPackageNames_PathTooShort,
		LongPackageNames_PathWithNoStartingSlash,
		LongPackageNames_PathWithTrailingSlash,
		LongPackageNames_PathWithDoubleSlash,
	};

	/** A long package name: starts with a mounted root ("/Game/", "/Engine/" or one registered with
	 *  RegisterMountPoint; "/Script/" and "/Memory/" only with bIncludeReadOnlyRoots), has no trailing or
	 *  doubled slash, no spaces and none of the characters \ : * ? " < > | ' , . & ! ~ @ # or line breaks. */
	static bool IsValidLongPackageName(FStringView InLongPackageName, bool bIncludeReadOnlyRoots = false, EErrorCode* OutReason = nullptr);

	/** Whether the package exists on disk (saved, or recorded as on disk by the host). */
	static bool DoesPackageExist(const FString& LongPackageName, FString* OutFilename = nullptr, bool InAllowTextFormats = true);

	/** The part after the last "/": "/Game/Maps/Main" gives "Main". */
	static FString GetShortName(FStringView LongName);
	static FString GetShortName(const TCHAR* LongName) { return GetShortName(FStringView(LongName)); }
	static FString GetShortName(const FName& LongName) { return GetShortName(LongName.ToString()); }
	static FName GetShortFName(const FString& LongName) { return FName(*GetShortName(LongName)); }

	/** The folder of a package: "/Game/Maps/Main" gives "/Game/Maps". */
	static FString GetLongPackagePath(const FString& InLongPackageName);

	/** The object's name, after the last "." or ":": "/Game/A.A:Sub" gives "Sub"; a path without either
	 *  gives itself. */
	static FString ObjectPathToObjectName(const FString& InObjectPath);
	/** The package part, before the first "." or ":": "/Game/A.A" gives "/Game/A". */
	static FString ObjectPathToPackageName(const FString& InObjectPath);

	/** Makes RootPath ("/MyPlugin/") a mounted root of long package names. */
	static void RegisterMountPoint(const FString& RootPath, const FString& ContentPath);
	static void UnRegisterMountPoint(const FString& RootPath, const FString& ContentPath);
};
