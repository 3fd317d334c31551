// The protocol choices of a Connect transport.
#pragma once

#include "CoreTypes.h"
#include "ZizevaProtoDesc.h"

namespace EConnectProtocol
{
	enum Type : uint8
	{
		/** The Connect protocol: unary bodies as they are, errors as JSON bodies. */
		Connect = 0,
		/** gRPC-Web: length-prefixed frames and a trailers frame, binary protobuf only. */
		GrpcWeb = 1,
	};
}

namespace EConnectMessageDirection
{
	enum Type : uint8
	{
		/** A request about to be sent. */
		Outgoing = 0,
		/** A response that decoded. */
		Incoming = 1,
	};
}
