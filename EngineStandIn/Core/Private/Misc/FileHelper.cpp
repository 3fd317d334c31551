#include "Misc/FileHelper.h"

#include "Logging/LogMacros.h"
#include "Misc/Paths.h"
#include "StandIn/StandInStringUtil.h"

#include <cstdio>
#include <string>

DEFINE_LOG_CATEGORY_STATIC(LogFileHelper, Log, All);

namespace
{
	bool ReadAll(const TCHAR* Filename, std::string& OutBytes)
	{
		if (!Filename || !*Filename)
		{
			return false;
		}
		const std::string Path = StandIn::ToUtf8(StandIn::ToStd(Filename));
		FILE* File = std::fopen(Path.c_str(), "rb");
		if (!File)
		{
			return false;
		}
		std::string Bytes;
		char Buffer[65536];
		size_t Read;
		while ((Read = std::fread(Buffer, 1, sizeof(Buffer), File)) > 0)
		{
			Bytes.append(Buffer, Read);
			if (Bytes.size() > 0x7fffffffu)
			{
				std::fclose(File);
				return false; // larger than a TArray can hold
			}
		}
		const bool bFailed = std::ferror(File) != 0;
		std::fclose(File);
		// A folder opens but cannot be read.
		if (bFailed)
		{
			return false;
		}
		OutBytes = MoveTemp(Bytes);
		return true;
	}

	bool WriteAll(const TCHAR* Filename, const void* Data, size_t Size, IFileManager* FileManager, uint32 WriteFlags)
	{
		if (!Filename || !*Filename)
		{
			return false;
		}
		IFileManager& Manager = FileManager ? *FileManager : IFileManager::Get();
		if ((WriteFlags & FILEWRITE_NoReplaceExisting) && Manager.FileExists(Filename))
		{
			return false;
		}
		Manager.MakeDirectory(*FPaths::GetPath(FString(Filename)), true);
		const std::string Path = StandIn::ToUtf8(StandIn::ToStd(Filename));
		FILE* File = std::fopen(Path.c_str(), (WriteFlags & FILEWRITE_Append) ? "ab" : "wb");
		if (!File)
		{
			return false;
		}
		const bool bWritten = Size == 0 || std::fwrite(Data, 1, Size, File) == Size;
		const bool bClosed = std::fclose(File) == 0;
		return bWritten && bClosed;
	}

	bool IsPureAnsi(std::u16string_view Text)
	{
		for (char16_t C : Text)
		{
			if (C > 0x7F)
			{
				return false;
			}
		}
		return true;
	}

	std::string Encode(std::u16string_view Text, FFileHelper::EEncodingOptions Encoding)
	{
		using EEncodingOptions = FFileHelper::EEncodingOptions;
		if (Encoding == EEncodingOptions::AutoDetect)
		{
			Encoding = IsPureAnsi(Text) ? EEncodingOptions::ForceAnsi : EEncodingOptions::ForceUnicode;
		}
		std::string Bytes;
		switch (Encoding)
		{
		case EEncodingOptions::ForceAnsi:
			Bytes.reserve(Text.size());
			for (char16_t C : Text)
			{
				Bytes.push_back(C <= 0x7F ? char(C) : '?');
			}
			break;
		case EEncodingOptions::ForceUnicode:
			Bytes.reserve(Text.size() * 2 + 2);
			Bytes.push_back(char(0xFF));
			Bytes.push_back(char(0xFE));
			for (char16_t C : Text)
			{
				Bytes.push_back(char(C & 0xFF));
				Bytes.push_back(char(C >> 8));
			}
			break;
		case EEncodingOptions::ForceUTF8:
			Bytes = "\xEF\xBB\xBF" + StandIn::ToUtf8(Text);
			break;
		case EEncodingOptions::ForceUTF8WithoutBOM:
		default:
			Bytes = StandIn::ToUtf8(Text);
			break;
		}
		return Bytes;
	}
}

void FFileHelper::BufferToString(FString& Result, const uint8* Buffer, int32 Size)
{
	std::u16string Text;
	if (Size >= 2 && !(Size & 1) && Buffer[0] == 0xFF && Buffer[1] == 0xFE)
	{
		for (int32 Index = 2; Index + 1 < Size; Index += 2)
		{
			Text.push_back(char16_t(Buffer[Index] | (Buffer[Index + 1] << 8)));
		}
	}
	else if (Size >= 2 && !(Size & 1) && Buffer[0] == 0xFE && Buffer[1] == 0xFF)
	{
		for (int32 Index = 2; Index + 1 < Size; Index += 2)
		{
			Text.push_back(char16_t((Buffer[Index] << 8) | Buffer[Index + 1]));
		}
	}
	else
	{
		if (Size >= 3 && Buffer[0] == 0xEF && Buffer[1] == 0xBB && Buffer[2] == 0xBF)
		{
			Buffer += 3;
			Size -= 3;
		}
		Text = StandIn::FromUtf8(std::string_view(reinterpret_cast<const char*>(Buffer), Size > 0 ? (size_t)Size : 0));
	}
	Result = StandIn::ToFString(Text);
}

bool FFileHelper::LoadFileToString(FString& Result, const TCHAR* Filename, EHashOptions VerifyFlags, uint32 ReadFlags)
{
	std::string Bytes;
	if (!ReadAll(Filename, Bytes))
	{
		return false;
	}
	BufferToString(Result, reinterpret_cast<const uint8*>(Bytes.data()), (int32)Bytes.size());
	return true;
}

bool FFileHelper::LoadFileToArray(TArray<uint8>& Result, const TCHAR* Filename, uint32 Flags)
{
	std::string Bytes;
	if (!ReadAll(Filename, Bytes))
	{
		if (!(Flags & FILEREAD_Silent))
		{
			UE_LOG(LogFileHelper, Warning, TEXT("Failed to read file '%s' error."), Filename ? Filename : TEXT(""));
		}
		return false;
	}
	Result.Reset();
	Result.Append(reinterpret_cast<const uint8*>(Bytes.data()), (int32)Bytes.size());
	return true;
}

bool FFileHelper::LoadFileToStringArray(TArray<FString>& Result, const TCHAR* Filename)
{
	return LoadFileToStringArrayWithPredicate(Result, Filename, [](const FString&) { return true; });
}

bool FFileHelper::LoadFileToStringArrayWithPredicate(TArray<FString>& Result, const TCHAR* Filename, TFunctionRef<bool(const FString&)> Predicate)
{
	FString Contents;
	if (!LoadFileToString(Contents, Filename))
	{
		return false;
	}
	Result.Empty();
	const std::u16string Text = StandIn::ToStd(Contents);
	size_t Start = 0;
	while (Start < Text.size())
	{
		size_t End = Start;
		while (End < Text.size() && Text[End] != u'\n' && Text[End] != u'\r')
		{
			++End;
		}
		FString Line = StandIn::ToFString(std::u16string_view(Text).substr(Start, End - Start));
		if (Predicate(Line))
		{
			Result.Add(MoveTemp(Line));
		}
		if (End < Text.size() && Text[End] == u'\r' && End + 1 < Text.size() && Text[End + 1] == u'\n')
		{
			++End;
		}
		Start = End + 1;
	}
	return true;
}

bool FFileHelper::SaveArrayToFile(TArrayView<const uint8> Array, const TCHAR* Filename, IFileManager* FileManager, uint32 WriteFlags)
{
	return WriteAll(Filename, Array.GetData(), (size_t)Array.Num(), FileManager, WriteFlags);
}

bool FFileHelper::SaveStringToFile(FStringView String, const TCHAR* Filename, EEncodingOptions EncodingOptions, IFileManager* FileManager, uint32 WriteFlags)
{
	const std::string Bytes = Encode(std::u16string_view(String.GetData(), (size_t)String.Len()), EncodingOptions);
	return WriteAll(Filename, Bytes.data(), Bytes.size(), FileManager, WriteFlags);
}

bool FFileHelper::SaveStringArrayToFile(const TArray<FString>& Lines, const TCHAR* Filename, EEncodingOptions EncodingOptions, IFileManager* FileManager, uint32 WriteFlags)
{
	std::u16string Text;
	for (const FString& Line : Lines)
	{
		Text += StandIn::ToStd(Line);
		Text += u"\n";
	}
	const std::string Bytes = Encode(Text, EncodingOptions);
	return WriteAll(Filename, Bytes.data(), Bytes.size(), FileManager, WriteFlags);
}
