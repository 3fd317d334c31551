// Fuzzes what the transport reads from the network: gRPC-Web unary bodies (frames, gzip, trailers blocks),
// Connect error bodies and the end message of a server stream. The first byte picks the reader; the rest is
// its input.
#include "Connect/ZizevaConnectGrpcWeb.h"
#include "Connect/ZizevaConnectInternal.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	if (Size == 0 || Size > (1 << 20))
	{
		return 0;
	}
	const uint8 Mode = Data[0] % 4;
	const TArrayView<const uint8> Input(Data + 1, (int32)(Size - 1));
	switch (Mode)
	{
	case 0:
	{
		TArray<uint8> Message;
		TArray<uint8> Trailers;
		bool bHasMessage = false;
		if (ConnectGrpcWeb::DeframeUnaryBody(Input, Message, bHasMessage, Trailers) == ConnectGrpcWeb::EGrpcWebDeframeResult::Ok)
		{
			int32 Status = 0;
			FString StatusMessage;
			FZizevaConnectMetadata Parsed;
			ConnectGrpcWeb::ParseTrailersBlock(TArrayView<const uint8>(Trailers.GetData(), Trailers.Num()), Status, StatusMessage, Parsed);
		}
		break;
	}
	case 1:
	{
		TArray<FString> HeaderLines;
		// In the protocol's type, so that the body is read.
		HeaderLines.Add(TEXT("content-type: application/grpc-web+proto"));
		HeaderLines.Add(TEXT("grpc-encoding: gzip"));
		TArray<uint8> Message;
		FZizevaProtoError Error;
		FZizevaConnectMetadata Headers;
		FZizevaConnectMetadata Trailers;
		ConnectGrpcWeb::ProcessUnaryResponse(200, HeaderLines, Input, Message, Error, Headers, Trailers);
		break;
	}
	case 2:
	{
		FZizevaProtoError Error;
		ConnectInternal::ParseConnectErrorJson(ConnectInternal::BodyText(Input), 503, Error);
		break;
	}
	default:
	{
		bool bOk = false;
		FZizevaProtoError Error;
		FZizevaConnectMetadata Trailers;
		ConnectInternal::ParseEndStreamJson(ConnectInternal::BodyText(Input), bOk, Error, Trailers);
		break;
	}
	}
	return 0;
}
