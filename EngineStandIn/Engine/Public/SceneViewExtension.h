// Scene view extensions: objects the renderer asks, at every render, whether they take part and lets set up
// the views. FSceneViewExtensions::NewExtension makes and registers one; it stays registered while a shared
// reference to it lives.
#pragma once

#include "CoreMinimal.h"
#include "SceneView.h"

class FSceneViewExtensionBase;

/** What a render is, as an extension's IsActiveThisFrame sees it. */
struct FSceneViewExtensionContext
{
};

class ISceneViewExtension
{
public:
	virtual ~ISceneViewExtension() = default;

	virtual void SetupViewFamily(FSceneViewFamily& InViewFamily) {}
	virtual void SetupView(FSceneViewFamily& InViewFamily, FSceneView& InView) {}
	virtual void BeginRenderViewFamily(FSceneViewFamily& InViewFamily) {}
	/** Whether the extension takes part in the render. */
	virtual bool IsActiveThisFrame(const FSceneViewExtensionContext& Context) const { return IsActiveThisFrame_Internal(Context); }

protected:
	virtual bool IsActiveThisFrame_Internal(const FSceneViewExtensionContext& Context) const { return true; }
};

/** Passed to an extension's constructor by NewExtension only. */
struct FAutoRegister
{
private:
	FAutoRegister() = default;
	friend class FSceneViewExtensions;
};

class ENGINE_API FSceneViewExtensionBase : public ISceneViewExtension, public TSharedFromThis<FSceneViewExtensionBase, ESPMode::ThreadSafe>
{
public:
	explicit FSceneViewExtensionBase(const FAutoRegister&) {}
	virtual ~FSceneViewExtensionBase() override = default;
};

class ENGINE_API FSceneViewExtensions
{
public:
	template <typename ExtensionType, typename... TArgs>
	static TSharedRef<ExtensionType, ESPMode::ThreadSafe> NewExtension(TArgs&&... Args)
	{
		TSharedRef<ExtensionType, ESPMode::ThreadSafe> Extension = MakeShared<ExtensionType, ESPMode::ThreadSafe>(FAutoRegister(), Forward<TArgs>(Args)...);
		RegisterExtension(StaticCastSharedRef<FSceneViewExtensionBase>(Extension));
		return Extension;
	}

	/** The registered extensions still alive, in registration order. */
	static TArray<TSharedRef<FSceneViewExtensionBase, ESPMode::ThreadSafe>> GatherActiveExtensions();

private:
	static void RegisterExtension(const TSharedRef<FSceneViewExtensionBase, ESPMode::ThreadSafe>& Extension);
};
