// The names the one-step replace of ZizevaStatePaths builds: its temporary files and Windows' extended-length
// paths. Plain string work, the same on every platform, so that it is tested where it does not run.
#pragma once

#include "CoreMinimal.h"

namespace ZizevaStatePaths::Internal
{
	/** The longest name a file may have on the file systems the plugin writes to: 255 (NTFS counts UTF-16 units, Linux and macOS bytes). */
	constexpr int32 MaxNameLength = 255;

	/** The longest path Windows' extended-length form ("\\?\...") allows: 32,767 UTF-16 units. */
	constexpr int32 MaxExtendedPathLength = 32767;

	/** How old a temporary file of ours must be before a later save of its file removes it: a writer keeps its own for one write, flush and rename. */
	constexpr double LeftoverAgeSeconds = 600.0;

	/**
	 * The name of a temporary file for the file named FileName (a bare name, no folder): "<stem>.<8 hex digits of
	 * Random>.tmp", where the stem is FileName cut at its end just enough that the whole name fits
	 * MaxNameLength; with bCountUtf8 the length is counted in UTF-8 bytes (Linux, macOS), else in UTF-16 units.
	 */
	FString TemporaryName(const FString& FileName, uint32 Random, bool bCountUtf8);

	/**
	 * Whether Candidate (a bare name) is a temporary file that a replace of FileName makes: TemporaryName's form
	 * for any Random, or the older "<FileName>.<32 hex digits>.tmp". Letter case is ignored, as Windows and
	 * macOS ignore it in names.
	 */
	bool IsTemporaryNameFor(const FString& Candidate, const FString& FileName, bool bCountUtf8);

	/**
	 * Windows' extended-length form of the full path FullPath, which the file functions take up to
	 * MaxExtendedPathLength units instead of MAX_PATH: every "/" made "\", runs of separators, "." and ".."
	 * resolved (the form is passed to the file system as it is, without the parsing a plain path gets), and
	 * "\\?\" put before a drive path ("C:\...") or "\\?\UNC\" in place of the "\\" of a share path
	 * ("\\server\share\..."). A path in that form already keeps it; any other path (relative, or rooted without
	 * a drive) is given back with backslashes and no prefix. False, with the reason in OutError, when the result
	 * is longer than MaxExtendedPathLength or ".." climbs above the drive or share.
	 */
	bool WindowsExtendedPath(const FString& FullPath, FString& OutPath, FString& OutError);
}
