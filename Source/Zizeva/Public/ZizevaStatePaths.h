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
	 * are. On Windows the folders are made through the extended-length form, so that a deep one is no exception.
	 * True when Dir is a directory afterwards.
	 */
	ZIZEVA_API bool MakePrivateDirectory(const FString& Dir);

	/**
	 * Replaces the file at Path (a relative one made full as File makes it) with Bytes in one step, so that a
	 * reader sees either the old file or the whole new one, and after a crash the file holds one of the two:
	 * the bytes go to a temporary file in the same directory ("<name>.<8 hex digits>.tmp", the name cut short
	 * where that would pass 255 characters) and are flushed to disk, and that file is then renamed over Path by
	 * the platform's own replacing rename (on Linux and macOS rename(2), after which the directory is flushed
	 * too; on Windows MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, tried again for a
	 * short bounded time while another process holds the file, both names in the extended-length "\\?\" form
	 * so that a path past MAX_PATH works as any other). Other platforms go through SaveArrayWithFileManager.
	 * Creates the directory when it is missing. A temporary file of this form that an earlier replace of Path
	 * left behind (a crash before its rename) and that has not been written for ten minutes is removed first.
	 * With bPrivateToUser the file is private to the user (mode 0600 on Linux and macOS) from the start and
	 * missing folders are made as MakePrivateDirectory makes them; without it the file gets the mode a new file
	 * gets. Returns false, leaving any old file in place with its old bytes and no temporary file behind, when
	 * the folder cannot be made, the bytes cannot be written or the file cannot be replaced (on Windows also
	 * when the path is longer than the 32,767 characters of the extended-length form, or holds a name that Windows
	 * would open as another file in a plain path: one that ends in a dot or a space, or a device name such as CON
	 * or NUL.txt); OutError then says why, with the system's text for its error code, and is empty after a
	 * success. Logs nothing: the caller says what the file was for.
	 */
	ZIZEVA_API bool SaveArrayAtomically(TConstArrayView<uint8> Bytes, const FString& Path, bool bPrivateToUser, FString& OutError);

	/**
	 * Removes every temporary file that a replace of the file at Path (SaveArrayAtomically's "<name>.<hex>.tmp",
	 * of that file's own naming only) left beside it, however recent: for a caller that holds the folder, so that
	 * no replace of that file is on its way in another process (a replace removes only those ten minutes old).
	 * Nothing else in the folder is touched. Returns how many were removed.
	 */
	ZIZEVA_API int32 RemoveTemporariesOf(const FString& Path);

	/**
	 * Replaces the file at Path with Text (UTF-8 without a byte order mark), as SaveArrayAtomically does for a
	 * file private to the user.
	 */
	ZIZEVA_API bool SaveStringAtomically(const FString& Text, const FString& Path, FString& OutError);

	/**
	 * The replace of SaveArrayAtomically done with the engine's file manager alone, for platforms without a
	 * replacing rename of their own. The file manager's replace deletes the old file before it moves the new
	 * one in, and a move that then fails leaves no file at all; so the old file is first moved aside under a
	 * name of its own and moved back when the new one cannot take its place. A failed replace keeps the old
	 * file and leaves no temporary file behind, but a reader may find no file between the two moves. The file
	 * manager gives no reason for a failure: OutError says which step failed.
	 */
	ZIZEVA_API bool SaveArrayWithFileManager(TConstArrayView<uint8> Bytes, const FString& Path, FString& OutError);
}
