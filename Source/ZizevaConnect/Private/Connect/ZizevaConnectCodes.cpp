#include "Connect/ZizevaConnectCodes.h"

EZizevaConnectCode ConnectCodes::FromHttpStatus(int32 HttpStatus)
{
	// The Connect protocol's own table for an answer that names no code, as its reference clients read it: only these
	// statuses say something of the call, every other one is unknown. A gateway's 504 is the line's, as its 502 and 503
	// are, not a deadline of the service's, which names its code in its body.
	switch (HttpStatus)
	{
	case 400: return EZizevaConnectCode::Internal;
	case 401: return EZizevaConnectCode::Unauthenticated;
	case 403: return EZizevaConnectCode::PermissionDenied;
	case 404: return EZizevaConnectCode::Unimplemented;
	case 429:
	case 502:
	case 503:
	case 504:
		return EZizevaConnectCode::Unavailable;
	default: return EZizevaConnectCode::Unknown;
	}
}

void ConnectCodes::SetFromHttpStatus(FZizevaProtoError& Error, int32 HttpStatus)
{
	Error.RawCode = (int32)FromHttpStatus(HttpStatus);
	Error.HttpStatus = HttpStatus;
}

bool ConnectCodes::TryFromString(const FString& Name, EZizevaConnectCode& OutCode)
{
	// The protocol's names are lower case, and only they are codes: "NOT_FOUND" is a name of a gateway's own.
	for (int32 Code = 1; Code <= 16; ++Code)
	{
		if (Name.Equals(ZizevaConnectCodeName(Code), ESearchCase::CaseSensitive))
		{
			OutCode = (EZizevaConnectCode)Code;
			return true;
		}
	}
	return false;
}

EZizevaConnectCode ConnectCodes::FromString(const FString& Name)
{
	EZizevaConnectCode Code = EZizevaConnectCode::Unknown;
	TryFromString(Name, Code);
	return Code;
}

FString ConnectCodes::ToString(EZizevaConnectCode Code)
{
	const int32 Value = (int32)Code;
	return (Value >= 1 && Value <= 16) ? FString(ZizevaConnectCodeName(Value)) : FString(TEXT("unknown"));
}
