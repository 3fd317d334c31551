#include "Misc/ConfigCacheIni.h"

#include "CoreGlobals.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "StandIn/StandInInternal.h"
#include "StandIn/StandInStringUtil.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{
	const char16_t* const GKnownIniNames[] = {u"Engine", u"Editor", u"EditorPerProjectUserSettings", u"Game", u"GameUserSettings", u"Input"};

	std::u16string GeneratedIniPath(std::u16string_view BaseName)
	{
		return StandIn::ToStd(FPaths::GeneratedConfigDir()) + u"LinuxEditor/" + std::u16string(BaseName) + u".ini";
	}

	struct FIniEntry
	{
		std::u16string Key;
		std::u16string Value;
		/** Set by the file itself (or by this session), as opposed to its Default ini. */
		bool bTop = false;
	};

	struct FSection
	{
		std::u16string Name;
		std::vector<FIniEntry> Entries;
		/** Keys whose inherited values the file drops. */
		std::vector<std::u16string> ClearedKeys;
	};

	struct FConfigFile
	{
		std::vector<FSection> Sections;
		bool bDirty = false;

		FSection* Find(std::u16string_view Name)
		{
			for (FSection& Section : Sections)
			{
				if (Section.Name == Name)
				{
					return &Section;
				}
			}
			return nullptr;
		}

		FSection& FindOrAdd(std::u16string_view Name)
		{
			if (FSection* Section = Find(Name))
			{
				return *Section;
			}
			Sections.push_back(FSection{std::u16string(Name), {}, {}});
			return Sections.back();
		}
	};

	bool KeyEquals(const std::u16string& A, const std::u16string& B)
	{
		return StandIn::EqualsIgnoreCase(A, B);
	}

	void RemoveEntries(FSection& Section, const std::u16string& Key)
	{
		Section.Entries.erase(std::remove_if(Section.Entries.begin(), Section.Entries.end(), [&Key](const FIniEntry& Entry) { return KeyEquals(Entry.Key, Key); }), Section.Entries.end());
	}

	std::u16string Unquote(std::u16string Value)
	{
		if (Value.size() >= 2 && Value.front() == u'"' && Value.back() == u'"')
		{
			std::u16string Result;
			for (size_t Index = 1; Index + 1 < Value.size(); ++Index)
			{
				if (Value[Index] == u'\\' && Index + 2 < Value.size() && (Value[Index + 1] == u'"' || Value[Index + 1] == u'\\'))
				{
					++Index;
				}
				Result.push_back(Value[Index]);
			}
			return Result;
		}
		return Value;
	}

	std::u16string QuoteIfNeeded(const std::u16string& Value)
	{
		const bool bNeedsQuotes = !Value.empty() && (StandIn::IsSpace(Value.front()) || StandIn::IsSpace(Value.back()) || Value.front() == u'"');
		if (!bNeedsQuotes)
		{
			return Value;
		}
		std::u16string Result = u"\"";
		for (char16_t C : Value)
		{
			if (C == u'"' || C == u'\\')
			{
				Result.push_back(u'\\');
			}
			Result.push_back(C);
		}
		Result.push_back(u'"');
		return Result;
	}

	/** Applies the lines of one ini layer on top of what File already holds. */
	void ApplyLayer(FConfigFile& File, const std::u16string& Text, bool bTop)
	{
		FSection* Current = nullptr;
		std::vector<std::pair<FSection*, std::u16string>> PlainSeen;
		size_t Start = 0;
		while (Start <= Text.size())
		{
			size_t End = Text.find(u'\n', Start);
			if (End == std::u16string::npos)
			{
				End = Text.size();
			}
			const std::u16string Line(StandIn::Trim(std::u16string_view(Text).substr(Start, End - Start)));
			Start = End + 1;
			if (Line.empty() || Line[0] == u';' || Line[0] == u'#')
			{
				continue;
			}
			if (Line.front() == u'[' && Line.back() == u']')
			{
				Current = &File.FindOrAdd(Line.substr(1, Line.size() - 2));
				continue;
			}
			const size_t Equals = Line.find(u'=');
			if (!Current || Equals == std::u16string::npos)
			{
				continue;
			}
			std::u16string Key(StandIn::Trim(std::u16string_view(Line).substr(0, Equals)));
			const std::u16string Value = Unquote(std::u16string(StandIn::Trim(std::u16string_view(Line).substr(Equals + 1))));
			char16_t Op = 0;
			if (!Key.empty() && (Key[0] == u'+' || Key[0] == u'-' || Key[0] == u'.' || Key[0] == u'!'))
			{
				Op = Key[0];
				Key = std::u16string(StandIn::Trim(std::u16string_view(Key).substr(1)));
			}
			if (Key.empty())
			{
				continue;
			}
			switch (Op)
			{
			case u'+':
			{
				const bool bExists = std::any_of(Current->Entries.begin(), Current->Entries.end(), [&](const FIniEntry& Entry) { return KeyEquals(Entry.Key, Key) && Entry.Value == Value; });
				if (!bExists)
				{
					Current->Entries.push_back({Key, Value, bTop});
				}
				break;
			}
			case u'.':
				Current->Entries.push_back({Key, Value, bTop});
				break;
			case u'-':
				Current->Entries.erase(std::remove_if(Current->Entries.begin(), Current->Entries.end(), [&](const FIniEntry& Entry) { return KeyEquals(Entry.Key, Key) && Entry.Value == Value; }), Current->Entries.end());
				break;
			case u'!':
				RemoveEntries(*Current, Key);
				if (bTop)
				{
					Current->ClearedKeys.push_back(Key);
				}
				break;
			default:
			{
				// The first plain line of a key in a layer replaces what the layers below said; later ones add.
				const bool bSeen = std::any_of(PlainSeen.begin(), PlainSeen.end(), [&](const auto& Seen) { return Seen.first == Current && KeyEquals(Seen.second, Key); });
				if (!bSeen)
				{
					RemoveEntries(*Current, Key);
					PlainSeen.emplace_back(Current, Key);
				}
				Current->Entries.push_back({Key, Value, bTop});
				break;
			}
			}
		}
	}

	std::u16string Serialize(const FConfigFile& File)
	{
		std::u16string Text;
		for (const FSection& Section : File.Sections)
		{
			const bool bHasTop = std::any_of(Section.Entries.begin(), Section.Entries.end(), [](const FIniEntry& Entry) { return Entry.bTop; });
			if (!bHasTop && Section.ClearedKeys.empty())
			{
				continue;
			}
			if (!Text.empty())
			{
				Text += u"\n";
			}
			Text += u"[" + Section.Name + u"]\n";
			for (const std::u16string& Key : Section.ClearedKeys)
			{
				Text += u"!" + Key + u"=ClearArray\n";
			}
			for (const FIniEntry& Entry : Section.Entries)
			{
				if (!Entry.bTop)
				{
					continue;
				}
				// A key that still holds inherited values adds to them; otherwise it replaces them.
				const bool bMixed = std::any_of(Section.Entries.begin(), Section.Entries.end(), [&](const FIniEntry& Other) { return !Other.bTop && KeyEquals(Other.Key, Entry.Key); });
				Text += (bMixed ? u"+" : u"") + Entry.Key + u"=" + QuoteIfNeeded(Entry.Value) + u"\n";
			}
		}
		return Text;
	}

	std::u16string ToText(double Value, const char* Format)
	{
		char Buffer[64];
		std::snprintf(Buffer, sizeof(Buffer), Format, Value);
		return StandIn::Widen(Buffer);
	}

	bool TextToBool(const std::u16string& Text)
	{
		if (StandIn::EqualsIgnoreCase(Text, u"True") || StandIn::EqualsIgnoreCase(Text, u"Yes") || StandIn::EqualsIgnoreCase(Text, u"On"))
		{
			return true;
		}
		return std::strtol(StandIn::ToUtf8(Text).c_str(), nullptr, 10) != 0;
	}
}

struct FConfigCacheIni::FImpl
{
	std::recursive_mutex Mutex;
	std::map<std::u16string, std::unique_ptr<FConfigFile>> Files;

	/** The file name as given, or the path of a known short name ("Engine", "Game", ...). */
	static std::u16string Resolve(const FString& Filename)
	{
		const std::u16string Name = StandIn::ToStd(Filename);
		for (const char16_t* Known : GKnownIniNames)
		{
			if (Name == Known)
			{
				return GeneratedIniPath(Known);
			}
		}
		return Name;
	}

	FConfigFile& Load(const FString& Filename)
	{
		const std::u16string Path = Resolve(Filename);
		auto It = Files.find(Path);
		if (It != Files.end())
		{
			return *It->second;
		}
		std::unique_ptr<FConfigFile> File = std::make_unique<FConfigFile>();
		// A generated ini reads through to the project's Default ini of the same name.
		const std::u16string Generated = StandIn::ToStd(FPaths::GeneratedConfigDir()) + u"LinuxEditor/";
		if (Path.rfind(Generated, 0) == 0 && Path.size() > 4 && Path.compare(Path.size() - 4, 4, u".ini") == 0)
		{
			const std::u16string DefaultPath = StandIn::ToStd(FPaths::ProjectConfigDir()) + u"Default" + Path.substr(Generated.size());
			FString DefaultText;
			if (FFileHelper::LoadFileToString(DefaultText, DefaultPath.c_str()))
			{
				ApplyLayer(*File, StandIn::ToStd(DefaultText), false);
			}
		}
		FString Text;
		if (!Path.empty() && FFileHelper::LoadFileToString(Text, Path.c_str()))
		{
			ApplyLayer(*File, StandIn::ToStd(Text), true);
		}
		FConfigFile& Result = *File;
		Files[Path] = MoveTemp(File);
		return Result;
	}

	const FIniEntry* FindFirst(const TCHAR* Section, const TCHAR* Key, const FString& Filename)
	{
		if (!Section || !Key)
		{
			return nullptr;
		}
		FSection* Found = Load(Filename).Find(StandIn::ToStd(Section));
		if (!Found)
		{
			return nullptr;
		}
		const std::u16string KeyText = StandIn::ToStd(Key);
		for (const FIniEntry& Entry : Found->Entries)
		{
			if (KeyEquals(Entry.Key, KeyText))
			{
				return &Entry;
			}
		}
		return nullptr;
	}

	void Set(const TCHAR* Section, const TCHAR* Key, const std::vector<std::u16string>& Values, const FString& Filename)
	{
		if (!Section || !Key)
		{
			return;
		}
		FConfigFile& File = Load(Filename);
		FSection& Target = File.FindOrAdd(StandIn::ToStd(Section));
		const std::u16string KeyText = StandIn::ToStd(Key);
		RemoveEntries(Target, KeyText);
		for (const std::u16string& Value : Values)
		{
			Target.Entries.push_back({KeyText, Value, true});
		}
		File.bDirty = true;
	}

	void Write(const std::u16string& Path, FConfigFile& File)
	{
		if (!File.bDirty || Path.empty())
		{
			return;
		}
		if (FFileHelper::SaveStringToFile(FStringView(StandIn::ToFString(Serialize(File))), Path.c_str()))
		{
			File.bDirty = false;
		}
	}
};

FConfigCacheIni::FConfigCacheIni()
	: Impl(new FImpl())
{
}

FConfigCacheIni::~FConfigCacheIni()
{
	delete Impl;
}

bool FConfigCacheIni::GetString(const TCHAR* Section, const TCHAR* Key, FString& Value, const FString& Filename)
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	const FIniEntry* Entry = Impl->FindFirst(Section, Key, Filename);
	if (!Entry)
	{
		return false;
	}
	Value = StandIn::ToFString(Entry->Value);
	return true;
}

bool FConfigCacheIni::GetInt(const TCHAR* Section, const TCHAR* Key, int32& Value, const FString& Filename)
{
	FString Text;
	if (!GetString(Section, Key, Text, Filename))
	{
		return false;
	}
	Value = (int32)std::strtol(StandIn::ToUtf8(Text).c_str(), nullptr, 10);
	return true;
}

bool FConfigCacheIni::GetInt64(const TCHAR* Section, const TCHAR* Key, int64& Value, const FString& Filename)
{
	FString Text;
	if (!GetString(Section, Key, Text, Filename))
	{
		return false;
	}
	Value = (int64)std::strtoll(StandIn::ToUtf8(Text).c_str(), nullptr, 10);
	return true;
}

bool FConfigCacheIni::GetFloat(const TCHAR* Section, const TCHAR* Key, float& Value, const FString& Filename)
{
	FString Text;
	if (!GetString(Section, Key, Text, Filename))
	{
		return false;
	}
	Value = (float)std::strtod(StandIn::ToUtf8(Text).c_str(), nullptr);
	return true;
}

bool FConfigCacheIni::GetDouble(const TCHAR* Section, const TCHAR* Key, double& Value, const FString& Filename)
{
	FString Text;
	if (!GetString(Section, Key, Text, Filename))
	{
		return false;
	}
	Value = std::strtod(StandIn::ToUtf8(Text).c_str(), nullptr);
	return true;
}

bool FConfigCacheIni::GetBool(const TCHAR* Section, const TCHAR* Key, bool& Value, const FString& Filename)
{
	FString Text;
	if (!GetString(Section, Key, Text, Filename))
	{
		return false;
	}
	Value = TextToBool(StandIn::ToStd(Text));
	return true;
}

int32 FConfigCacheIni::GetArray(const TCHAR* Section, const TCHAR* Key, TArray<FString>& OutArr, const FString& Filename)
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	OutArr.Empty();
	if (!Section || !Key)
	{
		return 0;
	}
	if (FSection* Found = Impl->Load(Filename).Find(StandIn::ToStd(Section)))
	{
		const std::u16string KeyText = StandIn::ToStd(Key);
		for (const FIniEntry& Entry : Found->Entries)
		{
			if (KeyEquals(Entry.Key, KeyText))
			{
				OutArr.Add(StandIn::ToFString(Entry.Value));
			}
		}
	}
	return OutArr.Num();
}

bool FConfigCacheIni::GetSection(const TCHAR* Section, TArray<FString>& Result, const FString& Filename)
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	Result.Empty();
	FSection* Found = Section ? Impl->Load(Filename).Find(StandIn::ToStd(Section)) : nullptr;
	if (!Found)
	{
		return false;
	}
	for (const FIniEntry& Entry : Found->Entries)
	{
		Result.Add(StandIn::ToFString(Entry.Key + u"=" + Entry.Value));
	}
	return true;
}

bool FConfigCacheIni::DoesSectionExist(const TCHAR* Section, const FString& Filename)
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	return Section && Impl->Load(Filename).Find(StandIn::ToStd(Section)) != nullptr;
}

void FConfigCacheIni::SetString(const TCHAR* Section, const TCHAR* Key, const TCHAR* Value, const FString& Filename)
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	Impl->Set(Section, Key, {StandIn::ToStd(Value)}, Filename);
}

void FConfigCacheIni::SetInt(const TCHAR* Section, const TCHAR* Key, int32 Value, const FString& Filename)
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	Impl->Set(Section, Key, {StandIn::Widen(std::to_string(Value))}, Filename);
}

void FConfigCacheIni::SetInt64(const TCHAR* Section, const TCHAR* Key, int64 Value, const FString& Filename)
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	Impl->Set(Section, Key, {StandIn::Widen(std::to_string(Value))}, Filename);
}

void FConfigCacheIni::SetFloat(const TCHAR* Section, const TCHAR* Key, float Value, const FString& Filename)
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	Impl->Set(Section, Key, {ToText((double)Value, "%f")}, Filename);
}

void FConfigCacheIni::SetDouble(const TCHAR* Section, const TCHAR* Key, double Value, const FString& Filename)
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	Impl->Set(Section, Key, {ToText(Value, "%f")}, Filename);
}

void FConfigCacheIni::SetBool(const TCHAR* Section, const TCHAR* Key, bool Value, const FString& Filename)
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	Impl->Set(Section, Key, {Value ? u"True" : u"False"}, Filename);
}

void FConfigCacheIni::SetArray(const TCHAR* Section, const TCHAR* Key, const TArray<FString>& Value, const FString& Filename)
{
	std::vector<std::u16string> Values;
	for (const FString& Each : Value)
	{
		Values.push_back(StandIn::ToStd(Each));
	}
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	Impl->Set(Section, Key, Values, Filename);
}

bool FConfigCacheIni::RemoveKey(const TCHAR* Section, const TCHAR* Key, const FString& Filename)
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	if (!Section || !Key)
	{
		return false;
	}
	FConfigFile& File = Impl->Load(Filename);
	FSection* Found = File.Find(StandIn::ToStd(Section));
	if (!Found)
	{
		return false;
	}
	const std::u16string KeyText = StandIn::ToStd(Key);
	const size_t Before = Found->Entries.size();
	const bool bInherited = std::any_of(Found->Entries.begin(), Found->Entries.end(), [&](const FIniEntry& Entry) { return !Entry.bTop && KeyEquals(Entry.Key, KeyText); });
	RemoveEntries(*Found, KeyText);
	if (bInherited)
	{
		Found->ClearedKeys.push_back(KeyText);
	}
	const bool bRemoved = Found->Entries.size() != Before;
	File.bDirty |= bRemoved;
	return bRemoved;
}

bool FConfigCacheIni::EmptySection(const TCHAR* Section, const FString& Filename)
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	if (!Section)
	{
		return false;
	}
	FConfigFile& File = Impl->Load(Filename);
	FSection* Found = File.Find(StandIn::ToStd(Section));
	if (!Found)
	{
		return false;
	}
	for (const FIniEntry& Entry : Found->Entries)
	{
		if (!Entry.bTop)
		{
			Found->ClearedKeys.push_back(Entry.Key);
		}
	}
	Found->Entries.clear();
	File.bDirty = true;
	return true;
}

void FConfigCacheIni::Flush(bool bRemoveFromCache, const FString& Filename)
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	if (Filename.IsEmpty())
	{
		for (auto& File : Impl->Files)
		{
			Impl->Write(File.first, *File.second);
		}
		if (bRemoveFromCache)
		{
			Impl->Files.clear();
		}
		return;
	}
	const std::u16string Path = FImpl::Resolve(Filename);
	auto It = Impl->Files.find(Path);
	if (It == Impl->Files.end())
	{
		return;
	}
	Impl->Write(It->first, *It->second);
	if (bRemoveFromCache)
	{
		Impl->Files.erase(It);
	}
}

void FConfigCacheIni::UnloadFile(const FString& Filename)
{
	std::lock_guard<std::recursive_mutex> Lock(Impl->Mutex);
	Impl->Files.erase(FImpl::Resolve(Filename));
}

// The configuration globals.

namespace
{
	FString IniPath(const char16_t* BaseName)
	{
		return StandIn::ToFString(GeneratedIniPath(BaseName));
	}
}

FConfigCacheIni* GConfig = new FConfigCacheIni();
FString GEngineIni = IniPath(u"Engine");
FString GEditorIni = IniPath(u"Editor");
FString GEditorPerProjectIni = IniPath(u"EditorPerProjectUserSettings");
FString GGameIni = IniPath(u"Game");
FString GGameUserSettingsIni = IniPath(u"GameUserSettings");
FString GInputIni = IniPath(u"Input");

namespace StandIn
{
	void UpdateIniFileNames()
	{
		GEngineIni = IniPath(u"Engine");
		GEditorIni = IniPath(u"Editor");
		GEditorPerProjectIni = IniPath(u"EditorPerProjectUserSettings");
		GGameIni = IniPath(u"Game");
		GGameUserSettingsIni = IniPath(u"GameUserSettings");
		GInputIni = IniPath(u"Input");
	}
}
