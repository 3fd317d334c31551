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
	 * MaxExtendedPathLength units instead of MAX_PATH. Every "/" is made "\" first, so that "//?/..." and "//./..."
	 * (the engine's path functions give "\\?\" and "\\.\" paths so) are those paths. A drive path ("C:\...")
	 * gets "\\?\" before it and a share path ("\\server\share\...") "\\?\UNC\" in place of its "\\", with runs of
	 * separators, "." and ".." resolved as the system resolves them in a plain path (the form is passed to the file
	 * system as it is, without that parsing): ".." at the drive or share stays there, as in a plain path. A path in
	 * the "\\?\" or "\\.\" form already keeps it; any other path (relative, or rooted without a drive) is given
	 * back with backslashes and no prefix. False, with the reason in OutError and OutPath as it was, when the result
	 * is longer than MaxExtendedPathLength, or when a name of a drive or share path is one the system opens
	 * otherwise in a plain path, so that the form would name another file than the same path does elsewhere: a
	 * name that ends in a dot or a space (the system takes those off), or a device name (CON, PRN, AUX, NUL, COM0
	 * to COM9, LPT0 to LPT9, COM and LPT with a superscript 1, 2 or 3; in any letter case, alone or before an
	 * extension).
	 */
	bool WindowsExtendedPath(const FString& FullPath, FString& OutPath, FString& OutError);
}
