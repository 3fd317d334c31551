// Helpers of the service clients' suites: the schema as libprotobuf reads it from the descriptor set, probe
// messages in JSON, the Connect peer shared by a suite, and what the peer echoes back.
#pragma once

#include "CoreMinimal.h"
#include "ClientTestRpcs.h"
#include "ZizevaNodePeer.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <string>
#include <vector>

namespace ZizevaClientTest
{
	namespace pb = google::protobuf;

	/** The pool of the full descriptor set of the schema. */
	const pb::DescriptorPool& SchemaPool();

	/** The services of the schema's own files, in the descriptor set's order. */
	std::vector<const pb::ServiceDescriptor*> SchemaServices();

	/** The method of a row, or null when the schema has none of that service and name. */
	const pb::MethodDescriptor* FindSchemaMethod(const FRpc& Row);

	/** True when the schema marks the method NO_SIDE_EFFECTS. */
	bool IsSideEffectFree(const pb::MethodDescriptor* Method);

	/** {"<json name>":"<Value>"} for the message's first singular string field; empty when it has none. */
	FString ProbeJson(const pb::Descriptor* Message, const std::string& Value);

	/** The request bytes the peer echoed (x-peer-echo, base64). */
	TArray<uint8> EchoedRequest(const FOutcome& Outcome);

	/** A request header as the peer saw it (from x-peer-request-headers), lower-case name; empty when absent. */
	std::string SeenRequestHeader(const FOutcome& Outcome, const std::string& Name);

	std::string Utf8(const FString& Text);

	/** Starts connect-peer.mjs over the schema; false when it cannot (the peer's GetError says why). */
	bool StartConnectPeer(ZizevaTest::FNodePeer& Peer);

	/** Counts the attempts of every call that passes the transport it is added to, by call path. */
	class FAttemptCounter : public IConnectInterceptor
	{
	public:
		virtual void OnRequest(FConnectRequestContext& Context, FConnectInterceptorContinue Continue) override;
		int32 AttemptsOf(const FString& Path) const;
		int32 Total() const;

	private:
		TMap<FString, int32> Attempts;
	};
}
