#include "Misc/EngineVersion.h"

#include "StandIn/StandInStringUtil.h"

#include <cstdlib>
#include <string>

EVersionComparison FEngineVersionBase::GetNewest(const FEngineVersionBase& First, const FEngineVersionBase& Second, EVersionComponent* OutComponent)
{
	const uint32 A[] = {First.GetMajor(), First.GetMinor(), First.GetPatch()};
	const uint32 B[] = {Second.GetMajor(), Second.GetMinor(), Second.GetPatch()};
	const EVersionComponent Components[] = {EVersionComponent::Major, EVersionComponent::Minor, EVersionComponent::Patch};
	for (int32 Index = 0; Index < 3; ++Index)
	{
		if (A[Index] != B[Index])
		{
			if (OutComponent)
			{
				*OutComponent = Components[Index];
			}
			return A[Index] > B[Index] ? EVersionComparison::First : EVersionComparison::Second;
		}
	}
	if (First.HasChangelist() && Second.HasChangelist() && First.GetChangelist() != Second.GetChangelist())
	{
		if (OutComponent)
		{
			*OutComponent = EVersionComponent::Changelist;
		}
		return First.GetChangelist() > Second.GetChangelist() ? EVersionComparison::First : EVersionComparison::Second;
	}
	if (OutComponent)
	{
		*OutComponent = EVersionComponent::Changelist;
	}
	return EVersionComparison::Neither;
}

FEngineVersion::FEngineVersion(uint16 InMajor, uint16 InMinor, uint16 InPatch, uint32 InChangelist, const FString& InBranch)
{
	Set(InMajor, InMinor, InPatch, InChangelist, InBranch);
}

void FEngineVersion::Set(uint16 InMajor, uint16 InMinor, uint16 InPatch, uint32 InChangelist, const FString& InBranch)
{
	Major = InMajor;
	Minor = InMinor;
	Patch = InPatch;
	Changelist = InChangelist;
	Branch = InBranch;
}

void FEngineVersion::Empty()
{
	Set(0, 0, 0, 0, FString());
}

bool FEngineVersion::ExactMatch(const FEngineVersion& Other) const
{
	return Major == Other.Major && Minor == Other.Minor && Patch == Other.Patch && Changelist == Other.Changelist
		&& StandIn::ToStd(Branch) == StandIn::ToStd(Other.Branch);
}

bool FEngineVersion::IsCompatibleWith(const FEngineVersionBase& Other) const
{
	return GetNewest(*this, Other, nullptr) != EVersionComparison::Second;
}

FString FEngineVersion::ToString(EVersionComponent LastComponent) const
{
	std::u16string Result = StandIn::Widen(std::to_string(Major));
	if (LastComponent >= EVersionComponent::Minor)
	{
		Result += u"." + StandIn::Widen(std::to_string(Minor));
		if (LastComponent >= EVersionComponent::Patch)
		{
			Result += u"." + StandIn::Widen(std::to_string(Patch));
			if (LastComponent >= EVersionComponent::Changelist)
			{
				Result += u"-" + StandIn::Widen(std::to_string(GetChangelist()));
				if (LastComponent >= EVersionComponent::Branch && !Branch.IsEmpty())
				{
					Result += u"+" + StandIn::ToStd(Branch);
				}
			}
		}
	}
	return StandIn::ToFString(Result);
}

bool FEngineVersion::Parse(const FString& Text, FEngineVersion& OutVersion)
{
	const std::string Ascii = StandIn::ToUtf8(Text);
	const char* P = Ascii.c_str();
	char* End = nullptr;
	const unsigned long ParsedMajor = std::strtoul(P, &End, 10);
	if (End == P || *End != '.')
	{
		return false;
	}
	P = End + 1;
	const unsigned long ParsedMinor = std::strtoul(P, &End, 10);
	if (End == P)
	{
		return false;
	}
	unsigned long ParsedPatch = 0;
	unsigned long ParsedChangelist = 0;
	std::string ParsedBranch;
	if (*End == '.')
	{
		P = End + 1;
		ParsedPatch = std::strtoul(P, &End, 10);
		if (End == P)
		{
			return false;
		}
	}
	if (*End == '-')
	{
		P = End + 1;
		ParsedChangelist = std::strtoul(P, &End, 10);
		if (End == P)
		{
			return false;
		}
	}
	if (*End == '+')
	{
		ParsedBranch = End + 1;
	}
	else if (*End != 0)
	{
		return false;
	}
	OutVersion.Set((uint16)ParsedMajor, (uint16)ParsedMinor, (uint16)ParsedPatch, (uint32)ParsedChangelist, StandIn::FStringFromUtf8(ParsedBranch));
	return true;
}

const FEngineVersion& FEngineVersion::Current()
{
	static const FEngineVersion* Version = new FEngineVersion(ENGINE_MAJOR_VERSION, ENGINE_MINOR_VERSION, ENGINE_PATCH_VERSION, 0, FString(TEXT("++UE5+Release-5.6")));
	return *Version;
}

const FEngineVersion& FEngineVersion::CompatibleWith()
{
	return Current();
}
