#include "Connect/ZizevaConnectCodes.h"

namespace
{
	/** The wire names of codes 1 to 16, by code. */
	const TCHAR* const CodeNames[] = {
		nullptr,
		TEXT("canceled"),
		TEXT("unknown"),
		TEXT("invalid_argument"),
		TEXT("deadline_exceeded"),
		TEXT("not_found"),
		TEXT("already_exists"),
		TEXT("permission_denied"),
		TEXT("resource_exhausted"),
		TEXT("failed_precondition"),
		TEXT("aborted"),
		TEXT("out_of_range"),
		TEXT("unimplemented"),
		TEXT("internal"),
		TEXT("unavailable"),
		TEXT("data_loss"),
		TEXT("unauthenticated"),
	};
}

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

EZizevaConnectCode ConnectCodes::FromString(const FString& Name)
{
	for (int32 Code = 1; Code <= 16; ++Code)
	{
		if (Name.Equals(CodeNames[Code], ESearchCase::IgnoreCase))
		{
			return (EZizevaConnectCode)Code;
		}
	}
	return EZizevaConnectCode::Unknown;
}

FString ConnectCodes::ToString(EZizevaConnectCode Code)
{
	const int32 Value = (int32)Code;
	return (Value >= 1 && Value <= 16) ? FString(CodeNames[Value]) : FString(TEXT("unknown"));
}
