#include "ZizevaErrors.h"

#include "Connect/ZizevaConnectAnswers.h"
#include "zizeva/common/v1/ZizevaCommonV1Errors.h"

namespace
{
	struct FReasonText
	{
		const TCHAR* Code;
		const TCHAR* Text;
	};

	// Checked in this order.
	const FReasonText GReasonTexts[] = {
		{TEXT("LINK_EXISTS"), TEXT("This project is already linked to another sequence.")},
		{TEXT("SEQUENCE_MISMATCH"), TEXT("This sequence is not linked to the project.")},
		{TEXT("PROJECT_NOT_LINKED"), TEXT("This project is no longer linked.")},
		{TEXT("FEATURE_DISABLED"), TEXT("The Unreal integration is not enabled on this account.")},
		{TEXT("PLUGIN_OUTDATED"), TEXT("This version of the Zizeva plugin is out of date. Update it to keep syncing.")},
		{TEXT("VERSION_CONFLICT"), TEXT("The project changed while syncing.")},
		{TEXT("STORAGE_EXCEEDED"), TEXT("Your Zizeva storage is full. Free up space, then sync again.")},
	};

	const TCHAR* const GPermanentCodes[] = {
		TEXT("SEQUENCE_MISMATCH"),
		TEXT("PROJECT_NOT_LINKED"),
		TEXT("FEATURE_DISABLED"),
		TEXT("PLUGIN_OUTDATED"),
		TEXT("SEQUENCE_HELD"),
	};

	/** True for the Any form ("<prefix>/<full name>") and the bare full name of ErrorDetails. */
	bool IsErrorDetailsTypeUrl(const FString& TypeUrl)
	{
		int32 Slash = INDEX_NONE;
		const FString Name = TypeUrl.FindLastChar(TEXT('/'), Slash) ? TypeUrl.Mid(Slash + 1) : TypeUrl;
		return Name.Equals(FZizevaCommonV1ErrorDetails::ProtoFullName(), ESearchCase::IgnoreCase);
	}
}

bool ZizevaErrors::GetDetails(const FZizevaProtoError& Error, FZizevaCommonV1ErrorDetails& OutDetails)
{
	for (const FZizevaConnectErrorDetail& Detail : Error.Details)
	{
		if (!IsErrorDetailsTypeUrl(Detail.TypeUrl))
		{
			continue;
		}
		if (FZizevaCommonV1ErrorDetails::FromProtoBytes(TArrayView<const uint8>(Detail.Value.GetData(), Detail.Value.Num()), OutDetails))
		{
			return true;
		}
	}
	return false;
}

FString ZizevaErrors::StableCode(const FZizevaProtoError& Error)
{
	FZizevaCommonV1ErrorDetails Details;
	return GetDetails(Error, Details) ? Details.Code : FString();
}

bool ZizevaErrors::HasCode(const FZizevaProtoError& Error, const TCHAR* Code)
{
	return StableCode(Error).Equals(Code ? Code : TEXT(""), ESearchCase::IgnoreCase);
}

bool ZizevaErrors::IsPermanentCode(const FString& Code)
{
	for (const TCHAR* Permanent : GPermanentCodes)
	{
		if (Code.Equals(Permanent, ESearchCase::IgnoreCase))
		{
			return true;
		}
	}
	return false;
}

bool ZizevaErrors::IsPermanent(const FZizevaProtoError& Error)
{
	// A front's page settles nothing, whatever code its status gives (a gateway's 401 or 403) or its body names: it is no
	// word of the service's, and the same request may go through once the front lets it.
	if (FConnectAnswers::IsFrontsPage(Error))
	{
		return false;
	}
	if (IsPermanentCode(StableCode(Error)))
	{
		return true;
	}
	// Not found: the service does not hold what the request is for (a project a restart emptied it of), which sending
	// the same request again does not bring back.
	const EZizevaConnectCode Code = Error.GetConnectCode();
	return Code == EZizevaConnectCode::InvalidArgument || Code == EZizevaConnectCode::PermissionDenied || Code == EZizevaConnectCode::Unauthenticated
		|| Code == EZizevaConnectCode::NotFound;
}

bool ZizevaErrors::IsBusy(const FZizevaProtoError& Error)
{
	return FConnectAnswers::Read(false, Error) == EConnectAnswer::Busy && !HasCode(Error, TEXT("STORAGE_EXCEEDED"));
}

FString ZizevaErrors::DisplayText(const FZizevaProtoError& Error)
{
	const FString Code = StableCode(Error);
	if (!Code.IsEmpty())
	{
		for (const FReasonText& Reason : GReasonTexts)
		{
			if (Code.Equals(Reason.Code, ESearchCase::IgnoreCase))
			{
				return Reason.Text;
			}
		}
	}
	return Error.Message;
}
