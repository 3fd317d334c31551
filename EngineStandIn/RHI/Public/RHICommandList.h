// Command lists of the RHI. Commands run when they are recorded; the immediate list belongs to the render
// thread.
#pragma once

#include "CoreMinimal.h"
#include "RHIResources.h"

class RHI_API FRHICommandListBase
{
public:
	FRHICommandListBase() = default;
	FRHICommandListBase(const FRHICommandListBase&) = delete;
	FRHICommandListBase& operator=(const FRHICommandListBase&) = delete;
};

class RHI_API FRHICommandList : public FRHICommandListBase
{
};

class RHI_API FRHICommandListImmediate : public FRHICommandList
{
};

class RHI_API FRHICommandListExecutor
{
public:
	/** The render thread's immediate command list. */
	static FRHICommandListImmediate& GetImmediateCommandList();
};
