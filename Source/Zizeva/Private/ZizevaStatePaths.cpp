#include "ZizevaStatePaths.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/CommandLine.h"
#include "Misc/FileHelper.h"
#include "Misc/Guid.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"

FString ZizevaStatePaths::File(const TCHAR* Name)
{
	FString Dir;
	if (FParse::Value(FCommandLine::Get(), TEXT("ZizevaStateDir="), Dir) && !Dir.IsEmpty())
	{
		return FPaths::Combine(Dir, Name);
	}
	return FPaths::Combine(FPlatformProcess::UserSettingsDir(), TEXT("Zizeva"), Name);
}

bool ZizevaStatePaths::SaveStringAtomically(const FString& Text, const FString& Path)
{
	if (Path.IsEmpty())
	{
		return false;
	}
	IFileManager& FileManager = IFileManager::Get();
	const FString Dir = FPaths::GetPath(Path);
	if (!Dir.IsEmpty() && !FileManager.DirectoryExists(*Dir))
	{
		FileManager.MakeDirectory(*Dir, true);
	}

	// A unique name next to the target, so the rename stays within one file system.
	const FString TempPath = FString::Printf(TEXT("%s.%s.tmp"), *Path, *FGuid::NewGuid().ToString(EGuidFormats::Digits));
	if (!FFileHelper::SaveStringToFile(Text, *TempPath, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM))
	{
		FileManager.Delete(*TempPath, false, true, true);
		return false;
	}
	if (!FileManager.Move(*Path, *TempPath, true, true, false, true))
	{
		FileManager.Delete(*TempPath, false, true, true);
		return false;
	}
	return true;
}
