#include "Connect/ZizevaConnectCodes.h"

EZizevaConnectCode ConnectCodes::FromHttpStatus(int32 HttpStatus)
{
	switch (HttpStatus)
	{
	case 400: return EZizevaConnectCode::InvalidArgument;
	case 401: return EZizevaConnectCode::Unauthenticated;
	case 403: return EZizevaConnectCode::PermissionDenied;
	case 404: return EZizevaConnectCode::NotFound;
	case 408: return EZizevaConnectCode::DeadlineExceeded;
	case 409: return EZizevaConnectCode::Aborted;
	case 412: return EZizevaConnectCode::FailedPrecondition;
	case 416: return EZizevaConnectCode::OutOfRange;
	case 429: return EZizevaConnectCode::ResourceExhausted;
	case 499: return EZizevaConnectCode::Canceled;
	case 500: return EZizevaConnectCode::Internal;
	case 501: return EZizevaConnectCode::Unimplemented;
	case 502: return EZizevaConnectCode::Unavailable;
	case 503: return EZizevaConnectCode::Unavailable;
	case 504: return EZizevaConnectCode::DeadlineExceeded;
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
