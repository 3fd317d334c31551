#include "RenderGraphBuilder.h"
#include "RenderGraphUtils.h"
#include "RenderTargetPool.h"
#include "RenderingThread.h"

namespace
{
	class FPooledRenderTarget final : public IPooledRenderTarget
	{
	public:
		explicit FPooledRenderTarget(FRHITexture* InTexture)
			: Texture(InTexture)
		{
		}

		FRHITexture* GetRHI() const override { return Texture; }

	private:
		FTextureRHIRef Texture;
	};
}

TRefCountPtr<IPooledRenderTarget> CreateRenderTarget(FRHITexture* Texture, const TCHAR* Name)
{
	return TRefCountPtr<IPooledRenderTarget>(Texture ? new FPooledRenderTarget(Texture) : nullptr);
}

FRDGBuilder::FRDGBuilder(FRHICommandListImmediate& InRHICmdList, FRDGEventName InName, ERDGBuilderFlags InFlags, EShaderPlatform ShaderPlatform)
	: RHICmdList(InRHICmdList)
{
	check(IsInRenderingThread());
}

FRDGBuilder::~FRDGBuilder()
{
	checkf(bExecuted || Passes.Num() == 0, TEXT("A render graph with passes was never executed"));
}

FRDGTextureRef FRDGBuilder::RegisterExternalTexture(const TRefCountPtr<IPooledRenderTarget>& ExternalPooledTexture, ERDGTextureFlags Flags)
{
	check(ExternalPooledTexture.IsValid());
	Textures.Add(MakeUnique<FRDGTexture>(TEXT("External"), ExternalPooledTexture->GetRHI()));
	return Textures.Last().Get();
}

void FRDGBuilder::Execute()
{
	check(!bExecuted);
	bExecuted = true;
	for (TUniqueFunction<void(FRHICommandListImmediate&)>& Pass : Passes)
	{
		Pass(RHICmdList);
	}
	Passes.Reset();
}

FRDGTextureRef RegisterExternalTexture(FRDGBuilder& GraphBuilder, FRHITexture* Texture, const TCHAR* NameIfUnregistered)
{
	return GraphBuilder.RegisterExternalTexture(CreateRenderTarget(Texture, NameIfUnregistered));
}

void AddEnqueueCopyPass(FRDGBuilder& GraphBuilder, FRHIGPUTextureReadback* Readback, FRDGTextureRef SourceTexture, FResolveRect Rect, uint32 SourceSlice)
{
	check(Readback && SourceTexture);
	GraphBuilder.AddPass(RDG_EVENT_NAME("EnqueueCopy(%s)", SourceTexture->GetName()), ERDGPassFlags::Readback,
		[Readback, SourceTexture, Rect](FRHICommandListImmediate& RHICmdList) { Readback->EnqueueCopy(RHICmdList, SourceTexture->GetRHI(), Rect); });
}
