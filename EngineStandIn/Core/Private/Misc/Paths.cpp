/*
 * Supplies the project and engine folders and does path arithmetic on text. The folders come from
 * shared state set through FStandInPlatform, with fallbacks when unset, and the other folder
 * getters append to them, relying on a trailing slash. Most path functions work on the string
 * alone; only the existence checks and CreateTempFilename ask the file manager. Full paths are
 * made by joining to a base, turning backslashes into slashes and then collapsing dot segments, in
 * that order, and comparing or relating two paths starts from such full paths.
 */
#include "Misc/Paths.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Misc/App.h"
#include "Misc/Guid.h"
#include "StandIn/StandInInternal.h"
#include "StandIn/StandInPlatform.h"
#include "StandIn/StandInStringUtil.h"

#include <mutex>
#include <string>
#include <vector>

#include <limits.h>
#include <unistd.h>

namespace
{
	// An empty string means the folder was not set. Both strings are read and written only under
	// Mutex.
	struct FPathState
	{
		std::mutex Mutex;
		std::u16string ProjectDir;
		std::u16string EngineDir;

		static FPathState& Get()
		{
			// Never deleted, so paths can still be asked for while other statics are being
			// destroyed at exit.
			static FPathState* State = new FPathState();
			return *State;
		}
	};

	bool IsSlash(char16_t C)
	{
		return C == u'/' || C == u'\\';
	}

	std::u16string CurrentDir()
	{
		char Buffer[PATH_MAX];
		if (getcwd(Buffer, sizeof(Buffer)) == nullptr)
		{
			return u"/";
		}
		return StandIn::FromUtf8(Buffer);
	}

	/** An absolute folder with forward slashes and one trailing slash. */
	std::u16string AsFolder(const FString& Dir)
	{
		// An empty Dir becomes a dot and so means the process base directory. Relative folders are
		// resolved against that too, not against the current directory used by ProjectDirText.
		FString Full = FPaths::ConvertRelativePathToFull(FString(StandIn::ToStd(Dir).empty() ? FString(TEXT(".")) : Dir));
		std::u16string Text = StandIn::ToStd(Full);
		if (Text.empty() || Text.back() != u'/')
		{
			Text.push_back(u'/');
		}
		return Text;
	}

	std::u16string ProjectDirText()
	{
		FPathState& State = FPathState::Get();
		{
			std::lock_guard<std::mutex> Lock(State.Mutex);
			if (!State.ProjectDir.empty())
			{
				return State.ProjectDir;
			}
		}
		// The fallback is worked out on each call and not stored, so it follows a later change of
		// the current directory.
		std::u16string Dir = CurrentDir();
		if (Dir.empty() || Dir.back() != u'/')
		{
			Dir.push_back(u'/');
		}
		return Dir;
	}

	int32 LastSlash(const std::u16string& Text)
	{
		for (int32 Index = (int32)Text.size() - 1; Index >= 0; --Index)
		{
			if (IsSlash(Text[Index]))
			{
				return Index;
			}
		}
		return INDEX_NONE;
	}

	/** Splits at slashes, keeping empty pieces (so "a//b" and a trailing slash survive). */
	std::vector<std::u16string> SplitSegments(const std::u16string& Path)
	{
		// Starts with one piece, so /a/ gives an empty piece, a, and another empty piece. Only
		// forward slashes split, so backslashes must be converted beforehand.
		std::vector<std::u16string> Segments(1);
		for (char16_t C : Path)
		{
			if (C == u'/')
			{
				Segments.emplace_back();
			}
			else
			{
				Segments.back().push_back(C);
			}
		}
		return Segments;
	}
}

void FStandInPlatform::SetProjectDir(const FString& Dir)
{
	const std::u16string Folder = AsFolder(Dir);
	{
		FPathState& State = FPathState::Get();
		std::lock_guard<std::mutex> Lock(State.Mutex);
		State.ProjectDir = Folder;
	}
	// Called after the lock is released, because ProjectDir() and the getters built on it take the
	// same non-recursive mutex.
	StandIn::UpdateIniFileNames();
}

void FStandInPlatform::SetEngineDir(const FString& Dir)
{
	const std::u16string Folder = AsFolder(Dir);
	FPathState& State = FPathState::Get();
	std::lock_guard<std::mutex> Lock(State.Mutex);
	State.EngineDir = Folder;
}

FString FPaths::EngineDir()
{
	{
		FPathState& State = FPathState::Get();
		std::lock_guard<std::mutex> Lock(State.Mutex);
		if (!State.EngineDir.empty())
		{
			return StandIn::ToFString(State.EngineDir);
		}
	}
	// Runs outside the scope of the lock above, since ProjectDirText locks the same mutex.
	return StandIn::ToFString(ProjectDirText() + u"Engine/");
}

FString FPaths::EngineConfigDir() { return EngineDir() + TEXT("Config/"); }
FString FPaths::EngineContentDir() { return EngineDir() + TEXT("Content/"); }
FString FPaths::EnginePluginsDir() { return EngineDir() + TEXT("Plugins/"); }
FString FPaths::EngineSavedDir() { return EngineDir() + TEXT("Saved/"); }

FString FPaths::RootDir()
{
	// With the engine in /P/Engine/, this collapses /P/Engine/../ to /P/.
	FString Root = EngineDir() + TEXT("../");
	CollapseRelativeDirectories(Root);
	return Root;
}

FString FPaths::ProjectDir() { return StandIn::ToFString(ProjectDirText()); }
FString FPaths::ProjectConfigDir() { return ProjectDir() + TEXT("Config/"); }
FString FPaths::ProjectContentDir() { return ProjectDir() + TEXT("Content/"); }
FString FPaths::ProjectIntermediateDir() { return ProjectDir() + TEXT("Intermediate/"); }
FString FPaths::ProjectLogDir() { return ProjectSavedDir() + TEXT("Logs/"); }
FString FPaths::ProjectPluginsDir() { return ProjectDir() + TEXT("Plugins/"); }
FString FPaths::ProjectSavedDir() { return ProjectDir() + TEXT("Saved/"); }
FString FPaths::ProjectUserDir() { return ProjectDir(); }
FString FPaths::GeneratedConfigDir() { return ProjectSavedDir() + TEXT("Config/"); }
FString FPaths::SourceConfigDir() { return ProjectConfigDir(); }
FString FPaths::AutomationDir() { return ProjectSavedDir() + TEXT("Automation/"); }

FString FPaths::GetProjectFilePath()
{
	return ProjectDir() + FString(FApp::GetProjectName()) + TEXT(".uproject");
}

bool FPaths::IsProjectFilePathSet()
{
	return FApp::HasProjectName();
}

// Adds one part of a join to Out. The first part is copied as it is, and bFirst then tells later
// calls that a separator may be needed.
void FPaths::CombineOne(FString& Out, FStringView Part, bool& bFirst)
{
	const std::u16string_view Text(Part.GetData(), (size_t)Part.Len());
	if (bFirst)
	{
		bFirst = false;
		Out += StandIn::ToFString(Text);
		return;
	}
	// As FString's path join: a slash goes between unless one is already there.
	const int32 Length = Out.Len();
	if (Text.empty())
	{
		// An empty later part still makes the result a folder: a joined with nothing gives a/.
		if (Length > 0 && !IsSlash((*Out)[Length - 1]))
		{
			Out += TEXT("/");
		}
		return;
	}
	if (Length > 0 && !IsSlash((*Out)[Length - 1]) && Text[0] != u'/')
	{
		Out += TEXT("/");
	}
	Out += StandIn::ToFString(Text);
}

FString FPaths::GetPath(const FString& InPath)
{
	const std::u16string Text = StandIn::ToStd(InPath);
	const int32 Slash = LastSlash(Text);
	// Drops the slash as well: a/b/c.txt gives a/b. A name without a slash has no path, and /x
	// gives an empty string.
	return Slash == INDEX_NONE ? FString() : StandIn::ToFString(Text.substr(0, (size_t)Slash));
}

FString FPaths::GetCleanFilename(const FString& InPath)
{
	const std::u16string Text = StandIn::ToStd(InPath);
	const int32 Slash = LastSlash(Text);
	// INDEX_NONE is -1, so text without a slash starts at 0 and is returned whole. A path ending
	// in a slash gives an empty name.
	return StandIn::ToFString(Text.substr((size_t)(Slash + 1)));
}

FString FPaths::GetBaseFilename(const FString& InPath, bool bRemovePath)
{
	std::u16string Text = StandIn::ToStd(bRemovePath ? GetCleanFilename(InPath) : InPath);
	const size_t Dot = Text.rfind(u'.');
	if (Dot != std::u16string::npos)
	{
		const int32 Slash = bRemovePath ? INDEX_NONE : LastSlash(Text);
		// A dot in a folder name is not an extension, so a.b/c stays whole when the path is kept.
		// Only the last extension goes: x.tar.gz becomes x.tar.
		if (Slash == INDEX_NONE || (int32)Dot > Slash)
		{
			Text.resize(Dot);
		}
	}
	return StandIn::ToFString(Text);
}

FString FPaths::GetExtension(const FString& InPath, bool bIncludeDot)
{
	const std::u16string Name = StandIn::ToStd(GetCleanFilename(InPath));
	const size_t Dot = Name.rfind(u'.');
	if (Dot == std::u16string::npos)
	{
		return FString();
	}
	return StandIn::ToFString(Name.substr(bIncludeDot ? Dot : Dot + 1));
}

namespace
{
	/** The index of the extension's dot, or npos when the file name has none. */
	size_t ExtensionDot(const std::u16string& Text)
	{
		const size_t Dot = Text.rfind(u'.');
		if (Dot == std::u16string::npos)
		{
			return Dot;
		}
		const int32 Slash = LastSlash(Text);
		return (Slash != INDEX_NONE && Slash > (int32)Dot) ? std::u16string::npos : Dot;
	}

	// Accepts the extension with or without its dot. An empty one adds nothing, so the callers
	// then simply strip the old extension.
	std::u16string WithExtension(std::u16string Base, const std::u16string& Extension)
	{
		if (!Extension.empty() && Extension[0] != u'.')
		{
			Base.push_back(u'.');
		}
		return Base + Extension;
	}
}

// Adds the extension even when there was none: a.b/c with txt becomes a.b/c.txt. ChangeExtension
// returns such a path unchanged.
FString FPaths::SetExtension(const FString& InPath, const FString& InNewExtension)
{
	std::u16string Text = StandIn::ToStd(InPath);
	const size_t Dot = ExtensionDot(Text);
	if (Dot != std::u16string::npos)
	{
		Text.resize(Dot);
	}
	return StandIn::ToFString(WithExtension(Text, StandIn::ToStd(InNewExtension)));
}

FString FPaths::ChangeExtension(const FString& InPath, const FString& InNewExtension)
{
	std::u16string Text = StandIn::ToStd(InPath);
	const size_t Dot = ExtensionDot(Text);
	if (Dot == std::u16string::npos)
	{
		return InPath;
	}
	Text.resize(Dot);
	return StandIn::ToFString(WithExtension(Text, StandIn::ToStd(InNewExtension)));
}

bool FPaths::FileExists(const FString& InPath)
{
	return IFileManager::Get().FileExists(*InPath);
}

bool FPaths::DirectoryExists(const FString& InPath)
{
	return IFileManager::Get().DirectoryExists(*InPath);
}

bool FPaths::IsRelative(const FString& InPath)
{
	const std::u16string Text = StandIn::ToStd(InPath);
	// Rooted means a leading slash of either kind, the prefix root:/ or a drive letter with a
	// colon. An empty path is relative.
	const bool bRooted = (!Text.empty() && IsSlash(Text[0]))
		|| Text.rfind(u"root:/", 0) == 0
		|| (Text.size() >= 2 && ((Text[0] >= u'A' && Text[0] <= u'Z') || (Text[0] >= u'a' && Text[0] <= u'z')) && Text[1] == u':');
	return !bRooted;
}

void FPaths::NormalizeFilename(FString& InPath)
{
	std::u16string Text = StandIn::ToStd(InPath);
	for (char16_t& C : Text)
	{
		if (C == u'\\')
		{
			C = u'/';
		}
	}
	InPath = StandIn::ToFString(Text);
	FPlatformMisc::NormalizePath(InPath);
}

void FPaths::NormalizeDirectoryName(FString& InPath)
{
	std::u16string Text = StandIn::ToStd(InPath);
	for (char16_t& C : Text)
	{
		if (C == u'\\')
		{
			C = u'/';
		}
	}
	const auto EndsWith = [&Text](std::u16string_view Suffix)
	{
		return Text.size() >= Suffix.size() && Text.compare(Text.size() - Suffix.size(), Suffix.size(), Suffix) == 0;
	};
	// The root "/" keeps its slash, as do "//" and drive roots ("C:/").
	if (EndsWith(u"/") && Text.size() > 1 && !EndsWith(u"//") && !EndsWith(u":/"))
	{
		Text.pop_back();
	}
	InPath = StandIn::ToFString(Text);
	FPlatformMisc::NormalizePath(InPath);
}

// Resolves . and .. by text alone, without looking at the disk. InPath is written only at the end,
// so a false result leaves it unchanged.
bool FPaths::CollapseRelativeDirectories(FString& InPath)
{
	const std::u16string Text = StandIn::ToStd(InPath);
	if (Text.empty())
	{
		return true;
	}
	std::vector<std::u16string> Segments = SplitSegments(Text);
	const bool bAbsolute = Text[0] == u'/';
	std::vector<std::u16string> Kept;
	// Segments[0] is empty for an absolute path; the last one is empty for a trailing slash.
	for (size_t Index = 0; Index < Segments.size(); ++Index)
	{
		const std::u16string& Segment = Segments[Index];
		const bool bLast = Index + 1 == Segments.size();
		if (Segment == u".")
		{
			if (bLast)
			{
				// The empty piece becomes a trailing slash when joined, so a/. gives a/ and still
				// reads as a folder.
				Kept.emplace_back();
			}
			continue;
		}
		if (Segment == u"..")
		{
			// Climb only over a real folder name (not the root, not a drive, not another "..").
			const size_t MinKept = bAbsolute ? 1 : 0;
			// For an absolute path the first kept piece is the empty one before the root slash,
			// hence the minimum of 1. Paths such as /.., C:/.. and ../a are refused here.
			if (Kept.size() <= MinKept || Kept.back().empty() || Kept.back().back() == u':')
			{
				return false;
			}
			Kept.pop_back();
			if (bLast)
			{
				// Climbing at the end leaves a folder: a/b/.. becomes a/.
				Kept.emplace_back();
			}
			continue;
		}
		Kept.push_back(Segment);
	}

	std::u16string Result;
	for (size_t Index = 0; Index < Kept.size(); ++Index)
	{
		if (Index > 0)
		{
			Result.push_back(u'/');
		}
		Result += Kept[Index];
	}
	// "a/.." collapses to nothing; "/a/.." to the root.
	if (bAbsolute && Result.empty())
	{
		Result = u"/";
	}
	if (!bAbsolute && Kept.size() == 1 && Kept[0].empty())
	{
		Result.clear();
	}
	InPath = StandIn::ToFString(Result);
	return true;
}

FString FPaths::ConvertRelativePathToFull(const FString& InPath)
{
	return ConvertRelativePathToFull(FString(FPlatformProcess::BaseDir()), InPath);
}

FString FPaths::ConvertRelativePathToFull(const FString& BasePath, const FString& InPath)
{
	FString FullyPathed;
	if (IsRelative(InPath))
	{
		FullyPathed = Combine(BasePath, InPath);
	}
	else
	{
		FullyPathed = InPath;
	}
	// Must come before collapsing, which splits at forward slashes only. If collapsing fails, the
	// path keeps its dot segments and is still returned.
	NormalizeFilename(FullyPathed);
	CollapseRelativeDirectories(FullyPathed);
	if (FullyPathed.IsEmpty())
	{
		FullyPathed = TEXT("/");
	}
	return FullyPathed;
}

void FPaths::MakeStandardFilename(FString& InPath)
{
	if (InPath.IsEmpty())
	{
		// An empty path stays empty; converting it would turn it into the base folder.
		return;
	}
	InPath = ConvertRelativePathToFull(InPath);
}

// Drops the leading folders both paths share, climbs once for each remaining base folder, then
// descends to the target. From /a/b/e.txt to /a/c/d.txt only a is shared, which gives ../c/d.txt.
bool FPaths::MakePathRelativeTo(FString& InPath, const TCHAR* InRelativeTo)
{
	FString Target = ConvertRelativePathToFull(InPath);
	FString From = ConvertRelativePathToFull(FString(InRelativeTo ? InRelativeTo : TEXT("")));
	// A file to relate to counts by its folder.
	std::u16string FromText = StandIn::ToStd(From);
	const std::u16string Original = StandIn::ToStd(FString(InRelativeTo ? InRelativeTo : TEXT("")));
	// The caller's own text decides: /a/b/ means that folder, while /a/b is taken as a file in /a.
	if (Original.empty() || !IsSlash(Original.back()))
	{
		const int32 Slash = LastSlash(FromText);
		FromText = Slash == INDEX_NONE ? std::u16string() : FromText.substr(0, (size_t)Slash);
	}
	std::vector<std::u16string> FromParts;
	for (const std::u16string& Part : SplitSegments(FromText))
	{
		if (!Part.empty())
		{
			FromParts.push_back(Part);
		}
	}
	std::vector<std::u16string> ToParts;
	const std::u16string TargetText = StandIn::ToStd(Target);
	for (const std::u16string& Part : SplitSegments(TargetText))
	{
		if (!Part.empty())
		{
			ToParts.push_back(Part);
		}
	}
	size_t Common = 0;
	// Compares whole folder names with case, so ab and abc do not count as shared.
	while (Common < FromParts.size() && Common < ToParts.size() && FromParts[Common] == ToParts[Common])
	{
		++Common;
	}
	std::u16string Result;
	for (size_t Index = Common; Index < FromParts.size(); ++Index)
	{
		Result += u"../";
	}
	for (size_t Index = Common; Index < ToParts.size(); ++Index)
	{
		Result += ToParts[Index];
		if (Index + 1 < ToParts.size())
		{
			Result.push_back(u'/');
		}
	}
	// Splitting dropped the target's final slash, so it is put back for a folder. An empty result,
	// for the base folder itself, stays empty.
	if (!TargetText.empty() && TargetText.back() == u'/' && !Result.empty() && Result.back() != u'/')
	{
		Result.push_back(u'/');
	}
	InPath = StandIn::ToFString(Result);
	return true;
}

// Compares full paths as text, so a/b/ equals a/b and a/x/../b. Case matters, and neither path has
// to exist.
bool FPaths::IsSamePath(const FString& PathA, const FString& PathB)
{
	FString A = ConvertRelativePathToFull(PathA);
	FString B = ConvertRelativePathToFull(PathB);
	NormalizeDirectoryName(A);
	NormalizeDirectoryName(B);
	return StandIn::ToStd(A) == StandIn::ToStd(B);
}

FString FPaths::GetInvalidFileSystemChars()
{
	return FString(TEXT("/?:&\\*\"<>|%#@^ "));
}

FString FPaths::MakeValidFileName(const FString& InString, const TCHAR InReplacementChar)
{
	const std::u16string Invalid = StandIn::ToStd(GetInvalidFileSystemChars());
	std::u16string Result;
	for (char16_t C : StandIn::ToStd(InString))
	{
		if (Invalid.find(C) != std::u16string::npos)
		{
			// A zero replacement removes the character instead. The invalid set includes the
			// space, so with an underscore My File becomes My_File.
			if (InReplacementChar != 0)
			{
				Result.push_back(InReplacementChar);
			}
		}
		else
		{
			Result.push_back(C);
		}
	}
	return StandIn::ToFString(Result);
}

// Tries fresh GUID names until one is not in use. It only returns the name and creates no file;
// null arguments count as empty text.
FString FPaths::CreateTempFilename(const TCHAR* Path, const TCHAR* Prefix, const TCHAR* Extension)
{
	for (;;)
	{
		const FString Name = FString(Prefix ? Prefix : TEXT("")) + FGuid::NewGuid().ToString() + FString(Extension ? Extension : TEXT(""));
		const FString Candidate = Combine(FString(Path ? Path : TEXT("")), Name);
		if (!IFileManager::Get().FileExists(*Candidate))
		{
			return Candidate;
		}
	}
}
