/*
 * Keeps one process-wide, mutex-guarded list of plugins and fills it from .uplugin files. A
 * registration or a lookup by name goes through Add, which loads the JSON descriptor, wraps it in
 * an FPlugin and stores that under the file's base name. Lookup by name tries the list first and
 * the project's plugin folder second, so plugins can appear in the list on first request. Results
 * are shared pointers, which stay usable after the list is cleared or an entry is replaced.
 */
#include "Interfaces/IPluginManager.h"

#include "Dom/JsonObject.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/StandInPlugins.h"

#include <mutex>
#include <vector>

namespace
{
	// Nothing here changes after construction, so a holder of the shared pointer can read it
	// without the manager's mutex. The references it returns last as long as the plugin object.
	class FPlugin final : public IPlugin
	{
	public:
		FPlugin(const FString& InName, const FString& InDescriptorFile, const FPluginDescriptor& InDescriptor)
			: Name(InName)
			, DescriptorFileName(InDescriptorFile)
			, Descriptor(InDescriptor)
		{
		}

		virtual const FString& GetName() const override { return Name; }
		virtual const FString& GetFriendlyName() const override { return Descriptor.FriendlyName.IsEmpty() ? Name : Descriptor.FriendlyName; }
		virtual const FString& GetDescriptorFileName() const override { return DescriptorFileName; }
		// The paths follow from the descriptor path and the name: /P/Plugins/Foo/Foo.uplugin gives
		// base folder /P/Plugins/Foo, content folder /P/Plugins/Foo/Content and mounted path
		// /Foo/.
		virtual FString GetBaseDir() const override { return FPaths::GetPath(DescriptorFileName); }
		virtual FString GetContentDir() const override { return GetBaseDir() + TEXT("/Content"); }
		virtual FString GetMountedAssetPath() const override { return TEXT("/") + Name + TEXT("/"); }
		virtual EPluginType GetType() const override { return EPluginType::Project; }
		virtual EPluginLoadedFrom GetLoadedFrom() const override { return EPluginLoadedFrom::Project; }
		virtual bool IsEnabled() const override { return true; }
		virtual bool IsMounted() const override { return true; }
		virtual bool CanContainContent() const override { return Descriptor.bCanContainContent; }
		virtual const FPluginDescriptor& GetDescriptor() const override { return Descriptor; }

	private:
		FString Name;
		FString DescriptorFileName;
		FPluginDescriptor Descriptor;
	};

	class FPluginManager final : public IPluginManager
	{
	public:
		virtual TSharedPtr<IPlugin> FindPlugin(const FStringView Name) override
		{
			const FString Wanted(Name);
			{
				// The inner scope releases the mutex before Add runs below. Add locks the same
				// non-recursive mutex, so holding it that long would deadlock.
				std::lock_guard<std::mutex> Lock(Mutex);
				for (const TSharedRef<IPlugin>& Plugin : Plugins)
				{
					if (Plugin->GetName().Equals(Wanted, ESearchCase::IgnoreCase))
					{
						return Plugin;
					}
				}
			}
			// As the engine discovers project plugins: <ProjectPluginsDir>/<Name>/<Name>.uplugin.
			const FString Candidate = FPaths::Combine(FPaths::ProjectPluginsDir(), Wanted, Wanted + TEXT(".uplugin"));
			// The empty name is turned away before the disk is touched. A descriptor that exists
			// but fails to load ends in null, like a missing one.
			if (!Wanted.IsEmpty() && FPaths::FileExists(Candidate) && Add(Candidate))
			{
				return FindPlugin(Name);
			}
			return nullptr;
		}

		// Searches registered plugins only; unlike FindPlugin it does not look on disk for a new
		// one.
		virtual TSharedPtr<IPlugin> FindPluginFromPath(const FString& PluginPath) override
		{
			FString Wanted = FPaths::ConvertRelativePathToFull(PluginPath);
			FPaths::NormalizeDirectoryName(Wanted);
			std::lock_guard<std::mutex> Lock(Mutex);
			for (const TSharedRef<IPlugin>& Plugin : Plugins)
			{
				// Both sides are normalised the same way, so a trailing slash on the given folder
				// does not prevent a match.
				FString BaseDir = Plugin->GetBaseDir();
				FPaths::NormalizeDirectoryName(BaseDir);
				if (Plugin->GetDescriptorFileName() == Wanted || BaseDir == Wanted)
				{
					return Plugin;
				}
			}
			return nullptr;
		}

		// Every FPlugin reports itself enabled, so the discovered list is also the enabled list.
		virtual TArray<TSharedRef<IPlugin>> GetEnabledPlugins() override
		{
			return GetDiscoveredPlugins();
		}

		virtual TArray<TSharedRef<IPlugin>> GetDiscoveredPlugins() override
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			// The array is copied while the lock is held, so callers can iterate their copy while
			// others add or clear.
			return Plugins;
		}

		// The file is read and parsed before the mutex is taken, so slow disk work does not block
		// lookups. When loading fails, an earlier plugin of the same name stays registered.
		bool Add(const FString& DescriptorFile)
		{
			const FString FullPath = FPaths::ConvertRelativePathToFull(DescriptorFile);
			FPluginDescriptor Descriptor;
			if (!Descriptor.Load(FullPath))
			{
				return false;
			}
			const FString Name = FPaths::GetBaseFilename(FullPath);
			TSharedRef<IPlugin> Plugin = MakeShared<FPlugin>(Name, FullPath, Descriptor);
			std::lock_guard<std::mutex> Lock(Mutex);
			// Removal ignores case to match FindPlugin: adding foo.uplugin drops an existing Foo.
			// The replacement goes to the end of the list.
			Plugins.RemoveAll([&Name](const TSharedRef<IPlugin>& Existing) { return Existing->GetName().Equals(Name, ESearchCase::IgnoreCase); });
			Plugins.Add(Plugin);
			return true;
		}

		void Clear()
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			Plugins.Empty();
		}

	private:
		std::mutex Mutex;
		TArray<TSharedRef<IPlugin>> Plugins;
	};

	FPluginManager& GetManager()
	{
		// Allocated once and not deleted, so the manager is still usable while static objects are
		// being destroyed at exit.
		static FPluginManager* Manager = new FPluginManager();
		return *Manager;
	}
}

IPluginManager& IPluginManager::Get()
{
	return GetManager();
}

bool FStandInPlugins::AddPlugin(const FString& DescriptorFile)
{
	return GetManager().Add(DescriptorFile);
}

void FStandInPlugins::RemoveAll()
{
	GetManager().Clear();
}

bool FPluginDescriptor::Load(const FString& FileName, FText* OutFailReason)
{
	FString Text;
	if (!FFileHelper::LoadFileToString(Text, *FileName))
	{
		if (OutFailReason)
		{
			*OutFailReason = FText::FromString(FString::Printf(TEXT("Failed to open descriptor file '%s'"), *FileName));
		}
		return false;
	}
	return Read(Text, OutFailReason);
}

// Fields the JSON lacks keep the values they had before the call, so reading into a fresh
// descriptor gives the defaults. OutFailReason may be null and is written only on failure.
bool FPluginDescriptor::Read(const FString& Text, FText* OutFailReason)
{
	TSharedPtr<FJsonObject> Object;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Object) || !Object.IsValid())
	{
		if (OutFailReason)
		{
			*OutFailReason = FText::FromString(TEXT("The plugin descriptor is not a JSON object"));
		}
		return false;
	}
	// The second key is tried only when the first gives no number. One of them is required; the
	// member's default of 3 does not stand in for a missing version.
	if (!Object->TryGetNumberField(TEXT("FileVersion"), FileVersion) && !Object->TryGetNumberField(TEXT("PluginFileVersion"), FileVersion))
	{
		if (OutFailReason)
		{
			*OutFailReason = FText::FromString(TEXT("The plugin descriptor has no file version"));
		}
		return false;
	}
	Object->TryGetNumberField(TEXT("Version"), Version);
	Object->TryGetStringField(TEXT("VersionName"), VersionName);
	Object->TryGetStringField(TEXT("FriendlyName"), FriendlyName);
	Object->TryGetStringField(TEXT("Description"), Description);
	Object->TryGetStringField(TEXT("Category"), Category);
	Object->TryGetStringField(TEXT("CreatedBy"), CreatedBy);
	Object->TryGetStringField(TEXT("CreatedByURL"), CreatedByURL);
	Object->TryGetStringField(TEXT("DocsURL"), DocsURL);
	Object->TryGetStringField(TEXT("MarketplaceURL"), MarketplaceURL);
	Object->TryGetStringField(TEXT("SupportURL"), SupportURL);
	Object->TryGetStringField(TEXT("EngineVersion"), EngineVersion);
	Object->TryGetBoolField(TEXT("CanContainContent"), bCanContainContent);
	Object->TryGetBoolField(TEXT("IsBetaVersion"), bIsBetaVersion);
	Object->TryGetBoolField(TEXT("IsExperimentalVersion"), bIsExperimentalVersion);
	Object->TryGetBoolField(TEXT("Installed"), bInstalled);
	Object->TryGetBoolField(TEXT("RequiresBuildPlatform"), bRequiresBuildPlatform);
	Object->TryGetBoolField(TEXT("Hidden"), bIsHidden);
	Object->TryGetBoolField(TEXT("ExplicitlyLoaded"), bExplicitlyLoaded);
	return true;
}
