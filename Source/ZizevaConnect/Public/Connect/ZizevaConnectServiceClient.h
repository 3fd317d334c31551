// What every generated service client offers, so that its owner can treat all clients alike.
#pragma once

#include "CoreMinimal.h"
#include "Connect/ZizevaConnectInterceptor.h"
#include "Connect/ZizevaConnectRetryPolicy.h"

class IConnectServiceClient
{
public:
	virtual ~IConnectServiceClient() = default;

	/** The service's full name, for example "zizeva.auth.v1.AuthService". */
	virtual FName GetServiceName() const = 0;

	/** Replaces the whole content of the client's shared default-header map. */
	virtual void SetDefaultHeaders(TMap<FString, FString> Headers) = 0;

	/** The policy copied into every call the client makes from now on; unset clears it. */
	virtual void SetDefaultRetryPolicy(TOptional<FConnectRetryPolicy> Policy) = 0;

	/** Appends to the client's shared interceptors; reaches calls that begin afterwards. */
	virtual void AddInterceptor(TSharedRef<IConnectInterceptor> Interceptor) = 0;
};
