// The plugins known to the engine, found by name.
#pragma once

#include "CoreMinimal.h"
#include "PluginDescriptor.h"

enum class EPluginLoadedFrom
{
	Engine,
	Project,
};

enum class EPluginType
{
	Engine,
	Enterprise,
	Project,
	External,
	Mod,
};

class IPlugin : public TSharedFromThis<IPlugin>
{
public:
	virtual ~IPlugin() = default;

	virtual const FString& GetName() const = 0;
	virtual const FString& GetFriendlyName() const = 0;

	/** The .uplugin file. */
	virtual const FString& GetDescriptorFileName() const = 0;

	/** The folder holding the .uplugin file. */
	virtual FString GetBaseDir() const = 0;
	virtual FString GetContentDir() const = 0;
	virtual FString GetMountedAssetPath() const = 0;

	virtual EPluginType GetType() const = 0;
	virtual EPluginLoadedFrom GetLoadedFrom() const = 0;
	virtual bool IsEnabled() const = 0;
	virtual bool IsMounted() const = 0;
	virtual bool CanContainContent() const = 0;

	virtual const FPluginDescriptor& GetDescriptor() const = 0;
};

class IPluginManager
{
public:
	virtual ~IPluginManager() = default;

	static PROJECTS_API IPluginManager& Get();

	/** The plugin of that name (ignoring case), or null. */
	virtual TSharedPtr<IPlugin> FindPlugin(const FStringView Name) = 0;

	/** The plugin whose descriptor file or base folder is PluginPath, or null. */
	virtual TSharedPtr<IPlugin> FindPluginFromPath(const FString& PluginPath) = 0;

	virtual TArray<TSharedRef<IPlugin>> GetEnabledPlugins() = 0;
	virtual TArray<TSharedRef<IPlugin>> GetDiscoveredPlugins() = 0;
};
