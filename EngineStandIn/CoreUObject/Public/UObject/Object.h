// UObject: the base of every reflected class. Objects are made with NewObject, live in the object table
// and are released explicitly (there is no garbage collector here).
#pragma once

#include "CoreMinimal.h"
#include "CoreGlobals.h"
#include "UObject/ObjectMacros.h"
#include "UObject/UObjectBaseUtility.h"
#include "UObject/UObjectGlobals.h"

class FConfigCacheIni;
class FAssetRegistryTagsContext;
class UWorld;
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
	/** PostLoad when the object still needs it (RF_NeedPostLoad). */
	void ConditionalPostLoad();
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
	/** PostEditChangeProperty with no property named: the object as a whole changed. */
	virtual void PostEditChange();
	/** Called on each object of an undo step before undo or redo restores it. */
	virtual void PreEditUndo();
	/** Called on each object of an undo step after undo or redo restored it. */
	virtual void PostEditUndo();
#endif

	// Transactions
	/** Records the object in the open undo step (GUndo) when it is transactional, once per step, and marks
	 *  its package dirty unless asked not to. Returns true when the step recorded the object. */
	virtual bool Modify(bool bAlwaysMarkDirty = true);
	/** Whether Modify may record the object: not while it is being constructed. */
	bool CanModify() const;

	/** Makes a sub-object of this object while it is being constructed: named SubobjectName, flagged
	 *  RF_DefaultSubObject and with the flags this object passes on (RF_Transactional among them). */
	template <class TReturnType>
	TReturnType* CreateDefaultSubobject(FName SubobjectName, bool bTransient = false)
	{
		UClass* ReturnType = TReturnType::StaticClass();
		return static_cast<TReturnType*>(CreateDefaultSubobject(SubobjectName, ReturnType, ReturnType, true, bTransient));
	}
	/** The class made is ClassToCreateByDefault unless the initializer names another for SubobjectFName
	 *  (FObjectInitializer::SetDefaultSubobjectClass); it must derive from ReturnType. */
	UObject* CreateDefaultSubobject(FName SubobjectFName, UClass* ReturnType, UClass* ClassToCreateByDefault, bool bIsRequired, bool bIsTransient);

	/** Called on each object made by StaticDuplicateObject, after its values were copied. */
	virtual void PostDuplicate(bool bDuplicateForPIE) {}

	/** The world the object lives in: the world among its outers, or null. */
	virtual UWorld* GetWorld() const;

	/** Whether the object exists only in the editor: saving for a cooked game leaves it out. */
	virtual bool IsEditorOnly() const { return false; }

	// Assets
	/** A tag of the asset registry: a name and its value in text form. */
	struct FAssetRegistryTag
	{
		enum ETagType
		{
			TT_Hidden,
			TT_Alphabetical,
			TT_Numerical,
			TT_Dimensional,
			TT_Chronological,
		};

		enum ETagDisplay
		{
			TD_None = 0,
			TD_Date = 1 << 0,
			TD_Time = 1 << 1,
			TD_InvariantTz = 1 << 2,
			TD_Memory = 1 << 3,
		};

		FAssetRegistryTag(FName InName, const FString& InValue, ETagType InType, uint32 InDisplayFlags = TD_None)
			: Name(InName)
			, Value(InValue)
			, Type(InType)
			, DisplayFlags(InDisplayFlags)
		{
		}

		FName Name;
		FString Value;
		ETagType Type;
		uint32 DisplayFlags;
	};

	/** Adds the asset's tags to the context; derived classes add theirs and call Super. */
	virtual void GetAssetRegistryTags(FAssetRegistryTagsContext Context) const;
	/** A saved asset: a public top-level object of a package other than the transient and script packages,
	 *  neither transient nor a class default object. */
	virtual bool IsAsset() const;

	/** Whether the object's class implements the interface whose U-class is T. */
	template <class T>
	bool Implements() const;

	virtual void PostReloadConfig(FProperty* PropertyThatWasLoaded) {}
	virtual void PostCDOContruct() {}

	// Config
	/** Reads the config properties from the class's config file, section "/Script/Module.Class". */
	void LoadConfig(UClass* ConfigClass = nullptr, const TCHAR* Filename = nullptr, uint32 PropagationFlags = UE::LCPF_None, FProperty* PropertyToLoad = nullptr);
	/** Writes the config properties to the class's config file and flushes it. */
	void SaveConfig(uint64 RequiredPropertyFlags = CPF_Config, const TCHAR* Filename = nullptr, FConfigCacheIni* Config = GConfig, bool bAllowCopyToDefaultObject = true);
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

	// Reflected functions
	/** A function of the object's class (or its super classes) by name; null when there is none. */
	UFunction* FindFunction(FName InName) const;
	/** FindFunction that fails (fatally) when there is no such function. */
	UFunction* FindFunctionChecked(FName InName) const;
	/** Calls the reflected function on this object with its parameters in Parms (laid out as UFunction says). */
	virtual void ProcessEvent(UFunction* Function, void* Parms);
};

#include "Templates/Casts.h"
#include "UObject/Class.h"
#include "UObject/Interface.h"
#include "UObject/Package.h"
