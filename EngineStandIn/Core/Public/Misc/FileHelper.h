// Whole-file reads and writes.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/ArrayView.h"
#include "Containers/StringView.h"
#include "Containers/UnrealString.h"
#include "HAL/FileManager.h"
#include "Templates/Function.h"

struct CORE_API FFileHelper
{
	enum class EHashOptions
	{
		None = 0,
		EnableVerify = 1 << 0,
		ErrorMissingHash = 1 << 1,
	};

	enum class EEncodingOptions
	{
		/** 8-bit text when every character is ASCII, else UTF-16LE with a byte order mark. */
		AutoDetect,
		/** 8-bit text; characters outside ASCII become '?'. */
		ForceAnsi,
		/** UTF-16LE with a byte order mark. */
		ForceUnicode,
		/** UTF-8 with a byte order mark. */
		ForceUTF8,
		/** UTF-8 without a byte order mark. */
		ForceUTF8WithoutBOM,
	};

	/** Decodes file bytes: UTF-16 (either order) or UTF-8 by their byte order mark, else UTF-8. */
	static void BufferToString(FString& Result, const uint8* Buffer, int32 Size);

	/** Reads a whole file as text; false (and Result untouched) when it cannot be read. */
	static bool LoadFileToString(FString& Result, const TCHAR* Filename, EHashOptions VerifyFlags = EHashOptions::None, uint32 ReadFlags = 0);

	/** Reads a whole file; false (and Result untouched) when it cannot be read. */
	static bool LoadFileToArray(TArray<uint8>& Result, const TCHAR* Filename, uint32 Flags = 0);

	/** Reads a text file as lines (line ends "\n", "\r\n" or "\r"; no empty last line for a final line end). */
	static bool LoadFileToStringArray(TArray<FString>& Result, const TCHAR* Filename);
	static bool LoadFileToStringArrayWithPredicate(TArray<FString>& Result, const TCHAR* Filename, TFunctionRef<bool(const FString&)> Predicate);

	/** Writes the bytes, creating the folder; replaces the file (FILEWRITE_Append adds to it). */
	static bool SaveArrayToFile(TArrayView<const uint8> Array, const TCHAR* Filename, IFileManager* FileManager = &IFileManager::Get(), uint32 WriteFlags = 0);

	/** Writes the text in the chosen encoding, creating the folder. */
	static bool SaveStringToFile(FStringView String, const TCHAR* Filename, EEncodingOptions EncodingOptions = EEncodingOptions::AutoDetect, IFileManager* FileManager = &IFileManager::Get(), uint32 WriteFlags = 0);

	/** Writes each line followed by a line end. */
	static bool SaveStringArrayToFile(const TArray<FString>& Lines, const TCHAR* Filename, EEncodingOptions EncodingOptions = EEncodingOptions::AutoDetect, IFileManager* FileManager = &IFileManager::Get(), uint32 WriteFlags = 0);
};
