// UObject: the base of every reflected class. Objects are made with NewObject, live in the object table
// and are released explicitly (there is no garbage collector here).
#pragma once

#include "CoreMinimal.h"
#include "CoreGlobals.h"
#include "UObject/ObjectMacros.h"
#include "UObject/UObjectBaseUtility.h"
#include "UObject/UObjectGlobals.h"

class FConfigCacheIni;
struct FPropertyChangedEvent;

namespace UE
{
	/** How LoadConfig spreads values beyond the object it is called on. */
	enum ELoadConfigPropagationFlags
	{
		LCPF_None = 0,
		/** Reads the sections of the parent classes first. */
		LCPF_ReadParentSections = 1 << 0,
		LCPF_PropagateToChildDefaultObjects = 1 << 1,
		LCPF_PropagateToInstances = 1 << 2,
		LCPF_PersistentFlags = LCPF_ReadParentSections,
	};
}

class COREUOBJECT_API UObject : public UObjectBaseUtility
{
public:
	typedef UObject ThisClass;
	typedef UObject Super;

	static UClass* StaticClass();
	static const TCHAR* StaticPackage() { return TEXT("/Script/CoreUObject"); }
	static constexpr EClassFlags StaticClassFlags = (EClassFlags)(CLASS_Native | CLASS_Intrinsic);

	UObject();
	explicit UObject(const FObjectInitializer& ObjectInitializer);
	virtual ~UObject() override;

	/** Reflection objects (classes, structs, enums, packages) are made by the reflection system itself. */
	UObject(UClass* InClass, EObjectFlags InFlags, UObject* InOuter, FName InName)
		: UObjectBaseUtility(InClass, InFlags, InOuter, InName)
	{
	}

	// Lifetime
	/** Called after the constructor and after the properties were initialized (config included). */
	virtual void PostInitProperties();
	virtual void PostLoad();
	/** The first step of destruction; must call Super. */
	virtual void BeginDestroy();
	virtual bool IsReadyForFinishDestroy() { return true; }
	/** The last step before the destructor; must call Super. */
	virtual void FinishDestroy();
	bool ConditionalBeginDestroy();
	bool ConditionalFinishDestroy();
	bool IsDestructionThreadSafe() const { return true; }

#if WITH_EDITOR
	virtual void PreEditChange(FProperty* PropertyAboutToChange);
	/** Called after a property was changed in an editor (or by code that says so). */
	virtual void PostEditChangeProperty(FPropertyChangedEvent& PropertyChangedEvent);
#endif

	virtual void PostReloadConfig(FProperty* PropertyThatWasLoaded) {}
	virtual void PostCDOContruct() {}

	// Config
	/** Reads the config properties from the class's config file, section "/Script/Module.Class". */
	void LoadConfig(UClass* ConfigClass = nullptr, const TCHAR* Filename = nullptr, uint32 PropagationFlags = UE::LCPF_None, FProperty* PropertyToLoad = nullptr);
	/** Writes the config properties to the class's config file and flushes it. */
	void SaveConfig(EPropertyFlags RequiredPropertyFlags = CPF_Config, const TCHAR* Filename = nullptr, FConfigCacheIni* Config = GConfig, bool bAllowCopyToDefaultObject = true);
	void ReloadConfig(UClass* ConfigClass = nullptr, const TCHAR* Filename = nullptr, uint32 PropagationFlags = UE::LCPF_None, FProperty* PropertyToLoad = nullptr);
	/** Writes the config properties to the project's Default<ConfigName>.ini (the checked-in config). */
	bool TryUpdateDefaultConfigFile(const FString& SpecificFileLocation = TEXT(""), bool bWarnIfFail = true);
	void UpdateDefaultConfigFile(const FString& SpecificFileLocation = TEXT("")) { TryUpdateDefaultConfigFile(SpecificFileLocation); }
	/** <Project>/Config/Default<ConfigName>.ini */
	FString GetDefaultConfigFilename() const;
	/** The section this object's config lives in. */
	FString GetConfigSectionName() const;

	virtual FString GetDesc() { return TEXT(""); }
	virtual FString GetDetailedInfoInternal() const { return TEXT("No_Detailed_Info_Specified"); }
	FString GetDetailedInfo() const { return GetDetailedInfoInternal(); }

	/** The class default object of this object's class. */
	UObject* GetArchetype() const;
};

#include "Templates/Casts.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
