// Where the plugin keeps its per-user state files (the stored sign-in, the session state, pending
// markers), and how they are written.
#pragma once

#include "CoreMinimal.h"

namespace ZizevaStatePaths
{
	/**
	 * The full path of the state file Name (a bare name such as "auth.json"): inside the directory given on
	 * the command line as -ZizevaStateDir=<dir> when that value is present and not empty (a relative one made
	 * full as FPaths::ConvertRelativePathToFull makes it), else inside "Zizeva" in the platform's per-user
	 * settings directory. Creates nothing.
	 */
	ZIZEVA_API FString File(const TCHAR* Name);

	/**
	 * Creates the directory Dir (a relative one made full as File makes it) and its missing parents. On Linux
	 * and macOS each folder made here is private to the user (mode 0700); folders that exist are left as they
	 * are. True when Dir is a directory afterwards.
	 */
	ZIZEVA_API bool MakePrivateDirectory(const FString& Dir);

	/**
	 * Replaces the file at Path (a relative one made full as File makes it) with Text (UTF-8 without a byte
	 * order mark) in one step: the text goes to a temporary file in the same directory, which is then renamed
	 * over Path, so a reader sees either the old file or the whole new one. Creates the directory when it is
	 * missing (see MakePrivateDirectory); on Linux and macOS the file is private to the user (mode 0600) from
	 * the start. Returns false (leaving any old file in place and no temporary file behind) when the text
	 * cannot be written or the rename fails.
	 */
	ZIZEVA_API bool SaveStringAtomically(const FString& Text, const FString& Path);
}
