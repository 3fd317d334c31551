#include "UObject/ScriptDelegates.h"

namespace UE::Delegates::Private
{
	FName GetTrimmedMemberFunctionName(const TCHAR* InMacroFunctionName)
	{
		FString Name(InMacroFunctionName);
		int32 Scope = Name.Find(TEXT("::"), ESearchCase::CaseSensitive, ESearchDir::FromEnd);
		if (Scope != INDEX_NONE)
		{
			Name.RightChopInline(Scope + 2);
		}
		Name.TrimStartAndEndInline();
		while (Name.StartsWith(TEXT("&")))
		{
			Name.RightChopInline(1);
			Name.TrimStartInline();
		}
		return FName(*Name);
	}
}
