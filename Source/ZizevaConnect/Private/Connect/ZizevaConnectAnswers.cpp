#include "Connect/ZizevaConnectAnswers.h"

EConnectAnswer FConnectAnswers::Read(bool bOk, const FZizevaProtoError& Error, bool bAnswered)
{
	if (bOk)
	{
		return EConnectAnswer::Result;
	}
	if (IsResourceExhausted(Error))
	{
		return EConnectAnswer::Busy;
	}
	if (IsRefusal(Error))
	{
		return EConnectAnswer::Refusal;
	}
	// Its own unavailable came with an answer; a call that got none has that code too, and no word of the service's.
	const bool bOwnCode = Error.Domain == EZizevaProtoErrorDomain::Rpc && Error.HttpStatus == 0;
	if (bOwnCode && bAnswered && Error.GetConnectCode() == EZizevaConnectCode::Unavailable)
	{
		return EConnectAnswer::Busy;
	}
	return EConnectAnswer::NoWord;
}

EConnectAnswer FConnectAnswers::ReadStoreStatus(int32 HttpStatus)
{
	if (HttpStatus >= 200 && HttpStatus <= 299)
	{
		return EConnectAnswer::Result;
	}
	if (HttpStatus == 429)
	{
		return EConnectAnswer::Busy;
	}
	if (HttpStatus <= 0 || HttpStatus == 502 || HttpStatus == 503 || HttpStatus == 504)
	{
		return EConnectAnswer::NoWord;
	}
	return EConnectAnswer::Refusal;
}

bool FConnectAnswers::IsResourceExhausted(const FZizevaProtoError& Error)
{
	if (Error.Domain != EZizevaProtoErrorDomain::Rpc)
	{
		return false;
	}
	// The service's own, or a front's 429 (a rate limit in front of the service), whose code the protocol reads from the
	// status as unavailable.
	return (Error.HttpStatus == 0 && Error.GetConnectCode() == EZizevaConnectCode::ResourceExhausted) || Error.HttpStatus == 429;
}

bool FConnectAnswers::IsFrontsPage(const FZizevaProtoError& Error)
{
	return Error.Domain == EZizevaProtoErrorDomain::Rpc && Error.HttpStatus != 0;
}

bool FConnectAnswers::IsRefusal(const FZizevaProtoError& Error)
{
	// A code the transport read from the answer's status is a front's, whatever its words.
	if (Error.Domain != EZizevaProtoErrorDomain::Rpc || IsFrontsPage(Error))
	{
		return false;
	}
	switch (Error.GetConnectCode())
	{
	case EZizevaConnectCode::InvalidArgument:
	case EZizevaConnectCode::NotFound:
	case EZizevaConnectCode::AlreadyExists:
	case EZizevaConnectCode::PermissionDenied:
	case EZizevaConnectCode::FailedPrecondition:
	case EZizevaConnectCode::Aborted:
	case EZizevaConnectCode::OutOfRange:
	case EZizevaConnectCode::Unimplemented:
	case EZizevaConnectCode::Unauthenticated:
		return true;
	default:
		// Resource exhausted and unavailable: busy, not carried out for now. Unknown, internal, a deadline, lost data,
		// cancelled: the call may have been carried out.
		return false;
	}
}

bool FConnectAnswers::ShowsServing(bool bOk, const FZizevaProtoError& Error)
{
	return bOk || IsRefusal(Error);
}
