// FRDGBuilder: a render graph, built on the render thread: textures registered into it and passes added to
// it run in order when the graph executes.
#pragma once

#include "CoreMinimal.h"
#include "RHI.h"
#include "RHICommandList.h"
#include "RenderGraphDefinitions.h"
#include "RenderGraphEvent.h"
#include "RendererInterface.h"

class RENDERCORE_API FRDGBuilder
{
public:
	FRDGBuilder(FRHICommandListImmediate& InRHICmdList, FRDGEventName InName = {}, ERDGBuilderFlags InFlags = ERDGBuilderFlags::None,
		EShaderPlatform ShaderPlatform = GMaxRHIShaderPlatform);
	~FRDGBuilder();
	FRDGBuilder(const FRDGBuilder&) = delete;
	FRDGBuilder& operator=(const FRDGBuilder&) = delete;

	/** A texture made outside the graph, used by its passes. */
	FRDGTextureRef RegisterExternalTexture(const TRefCountPtr<IPooledRenderTarget>& ExternalPooledTexture, ERDGTextureFlags Flags = ERDGTextureFlags::None);

	/** A pass without parameters; it runs when the graph executes. */
	template <typename ExecuteLambdaType>
	void AddPass(FRDGEventName&& Name, ERDGPassFlags Flags, ExecuteLambdaType&& ExecuteLambda)
	{
		Passes.Add(TUniqueFunction<void(FRHICommandListImmediate&)>(Forward<ExecuteLambdaType>(ExecuteLambda)));
	}

	/** Runs the passes in the order they were added. */
	void Execute();

	FRHICommandListImmediate& RHICmdList;

private:
	TArray<TUniqueFunction<void(FRHICommandListImmediate&)>> Passes;
	TArray<TUniquePtr<FRDGTexture>> Textures;
	bool bExecuted = false;
};
