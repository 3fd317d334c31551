// Path helpers and the well-known folders of the project. Folders end with a slash. Here the project
// folder is absolute: the host or a test sets it (StandIn/StandInPlatform.h), else it is the current folder.
#pragma once

#include "CoreTypes.h"
#include "Containers/UnrealString.h"

#include <type_traits>

class CORE_API FPaths
{
public:
	static FString EngineDir();
	static FString EngineConfigDir();
	static FString EngineContentDir();
	static FString EnginePluginsDir();
	static FString EngineSavedDir();
	static FString RootDir();

	static FString ProjectDir();
	static FString ProjectConfigDir();
	static FString ProjectContentDir();
	static FString ProjectIntermediateDir();
	static FString ProjectLogDir();
	static FString ProjectPluginsDir();
	static FString ProjectSavedDir();
	static FString ProjectUserDir();
	static FString GeneratedConfigDir();
	static FString SourceConfigDir();
	static FString AutomationDir();

	/** The project file (<ProjectDir>/<ProjectName>.uproject). */
	static FString GetProjectFilePath();
	static bool IsProjectFilePathSet();

	/** Joins parts with "/"; empty parts after the first add only a missing trailing slash. */
	template <typename... PathTypes>
	static FString Combine(PathTypes&&... InPaths)
	{
		FString Result;
		bool bFirst = true;
		(CombineOne(Result, ToView(InPaths), bFirst), ...);
		return Result;
	}

	/** The part before the last slash ("" when there is none). */
	static FString GetPath(const FString& InPath);

	/** The part after the last slash. */
	static FString GetCleanFilename(const FString& InPath);

	/** The file name without its extension (and without the folder when bRemovePath). */
	static FString GetBaseFilename(const FString& InPath, bool bRemovePath = true);

	/** The extension of the file name, without the dot unless bIncludeDot; "" when there is none. */
	static FString GetExtension(const FString& InPath, bool bIncludeDot = false);

	/** Replaces the extension, or adds it when there is none. */
	static FString SetExtension(const FString& InPath, const FString& InNewExtension);

	/** Replaces the extension; a path without one is returned unchanged. */
	static FString ChangeExtension(const FString& InPath, const FString& InNewExtension);

	static bool FileExists(const FString& InPath);
	static bool DirectoryExists(const FString& InPath);

	/** False for paths from the root ("/x", "\\x", "C:/x"). */
	static bool IsRelative(const FString& InPath);

	/** Backslashes to slashes. */
	static void NormalizeFilename(FString& InPath);

	/** Backslashes to slashes and no trailing slash. */
	static void NormalizeDirectoryName(FString& InPath);

	/** Removes "." segments and "dir/.." pairs; false when a ".." would climb above the start. */
	static bool CollapseRelativeDirectories(FString& InPath);

	/** An absolute, normalised and collapsed path; relative paths start at the executable's folder. */
	static FString ConvertRelativePathToFull(const FString& InPath);
	static FString ConvertRelativePathToFull(const FString& BasePath, const FString& InPath);

	/** The path in its standard form: absolute, slashes only, collapsed. */
	static void MakeStandardFilename(FString& InPath);

	/** Makes InPath relative to InRelativeTo (a folder when it ends with a slash, else a file); false across roots. */
	static bool MakePathRelativeTo(FString& InPath, const TCHAR* InRelativeTo);

	static bool IsSamePath(const FString& PathA, const FString& PathB);

	/** Characters not allowed in file names. */
	static FString GetInvalidFileSystemChars();

	/** The file name with every invalid character replaced by ReplacementChar. */
	static FString MakeValidFileName(const FString& InString, const TCHAR InReplacementChar = 0);

	/** A file name in Path that does not exist yet: Prefix, a random GUID's digits, Extension. */
	static FString CreateTempFilename(const TCHAR* Path, const TCHAR* Prefix = TEXT(""), const TCHAR* Extension = TEXT(".tmp"));

private:
	static FStringView ToView(const FString& Path) { return FStringView(*Path, Path.Len()); }
	static FStringView ToView(const TCHAR* Path) { return Path ? FStringView(Path) : FStringView(); }
	static FStringView ToView(FStringView Path) { return Path; }
	static void CombineOne(FString& Out, FStringView Part, bool& bFirst);
};
