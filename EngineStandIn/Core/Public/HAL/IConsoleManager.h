// Console commands and variables: registered by name, found by name (ignoring case), run from a console line.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/UnrealString.h"
#include "Delegates/Delegate.h"
#include "Templates/Function.h"
#include "UObject/NameTypes.h"

// Declares the interfaces through which console variables and commands are registered, looked up,
// changed and run. The manager returns variables and commands as pointers that share one base, and
// the base converts back to either kind without a cast. A console line enters the manager, which
// runs the named command through its delegate or reads or sets the named variable. Each write to a
// variable carries a priority stored in the top byte of the flag word, and the highest one decides
// the value in force. The wrapper classes at the end tie a registration to a C++ object's
// lifetime, so pointers taken from them must not outlive that object.
class FOutputDevice;
class UWorld;
class IConsoleVariable;
class IConsoleCommand;

// One 32-bit word holds three separate fields: behaviour bits in the low 16, options for a single
// set call in the next 8, and the priority in the top 8. Mask before reading a field: 0x03000004 &
// ECVF_SetByMask gives ECVF_SetByProjectSetting, while 0x03000004 & ECVF_FlagMask gives
// ECVF_ReadOnly.
enum EConsoleVariableFlags
{
	ECVF_FlagMask = 0x0000ffff,
	ECVF_Default = 0x0,
	ECVF_Cheat = 0x1,
	ECVF_ReadOnly = 0x4,
	ECVF_Unregistered = 0x8,
	ECVF_CreatedFromIni = 0x10,
	ECVF_RenderThreadSafe = 0x20,
	ECVF_Scalability = 0x40,
	ECVF_ScalabilityGroup = 0x80,
	ECVF_Preview = 0x100,
	ECVF_GeneralShaderChange = 0x200,
	ECVF_MobileShaderChange = 0x400,
	ECVF_DesktopShaderChange = 0x800,
	ECVF_ExcludeFromPreview = 0x1000,

	ECVF_SetFlagMask = 0x00ff0000,
	ECVF_Set_NoSinkCall_Unsafe = 0x00010000,
	ECVF_Set_SetOnly_Unsafe = 0x00020000,
	ECVF_Set_ReplaceExistingTag = 0x00040000,

	// The priorities are consecutive numbers, not single bits, so they cannot be combined with OR:
	// 0x01000000 | 0x02000000 is 0x03000000, which is ECVF_SetByProjectSetting. Compare them after
	// masking; a larger value outranks a smaller one, so their order is part of the behaviour.
	ECVF_SetByMask = 0xff000000,
	// Equal to ECVF_Default, so a flag word with no priority given reads as this lowest one.
	ECVF_SetByConstructor = 0x00000000,
	ECVF_SetByScalability = 0x01000000,
	ECVF_SetByGameSetting = 0x02000000,
	ECVF_SetByProjectSetting = 0x03000000,
	ECVF_SetBySystemSettingsIni = 0x04000000,
	ECVF_SetByPluginLowPriority = 0x05000000,
	ECVF_SetByDeviceProfile = 0x06000000,
	ECVF_SetByPluginHighPriority = 0x07000000,
	ECVF_SetByGameOverride = 0x08000000,
	ECVF_SetByConsoleVariablesIni = 0x09000000,
	ECVF_SetByHotfix = 0x0A000000,
	ECVF_SetByPreview = 0x0B000000,
	ECVF_SetByCommandline = 0x0C000000,
	ECVF_SetByCode = 0x0D000000,
	ECVF_SetByConsole = 0x0E000000,
};

// This and the next six delegate types each pair with one RegisterConsoleCommand overload, and the
// type passed selects what the command receives. Where there are several parameters the order is
// arguments, world, output device.
DECLARE_DELEGATE(FConsoleCommandDelegate);
DECLARE_DELEGATE_OneParam(FConsoleCommandWithArgsDelegate, const TArray<FString>&);
DECLARE_DELEGATE_OneParam(FConsoleCommandWithWorldDelegate, UWorld*);
DECLARE_DELEGATE_TwoParams(FConsoleCommandWithWorldAndArgsDelegate, const TArray<FString>&, UWorld*);
DECLARE_DELEGATE_TwoParams(FConsoleCommandWithArgsAndOutputDeviceDelegate, const TArray<FString>&, FOutputDevice&);
DECLARE_DELEGATE_ThreeParams(FConsoleCommandWithWorldArgsAndOutputDeviceDelegate, const TArray<FString>&, UWorld*, FOutputDevice&);
DECLARE_DELEGATE_OneParam(FConsoleCommandWithOutputDeviceDelegate, FOutputDevice&);
// Not a command signature: it is the callback type that SetOnChangedCallback takes, and it is
// handed a variable.
DECLARE_DELEGATE_OneParam(FConsoleVariableDelegate, IConsoleVariable*);

class CORE_API IConsoleObject
{
public:
	virtual ~IConsoleObject() = default;

	virtual const TCHAR* GetHelp() const = 0;
	virtual void SetHelp(const TCHAR* Value) = 0;
	virtual EConsoleVariableFlags GetFlags() const = 0;
	// An implementation has to replace the flags with Value rather than add to them, because
	// ClearFlags passes in the bits that should remain.
	virtual void SetFlags(const EConsoleVariableFlags Value) = 0;

	// Reads the flags, removes the bits of Value and writes the rest back: 0x5 (cheat and
	// read-only) cleared of ECVF_ReadOnly (0x4) leaves 0x1. The read and the write are two
	// separate calls, so the pair is not atomic.
	void ClearFlags(const EConsoleVariableFlags Value)
	{
		SetFlags((EConsoleVariableFlags)((uint32)GetFlags() & ~(uint32)Value));
	}

	// True when at least one bit is shared, not only when all bits of Value are set; ECVF_Default
	// therefore gives false. It does not suit priorities, which share bits:
	// ECVF_SetByProjectSetting (3) tested against ECVF_SetByGameSetting (2) is true.
	bool TestFlags(const EConsoleVariableFlags Value) const
	{
		return ((uint32)GetFlags() & (uint32)Value) != 0;
	}

	// Null means the object is not of that kind. Each derived interface overrides its own
	// conversion to return itself, so a caller can look an object up by name and then test which
	// kind it got.
	virtual IConsoleVariable* AsVariable() { return nullptr; }
	virtual IConsoleCommand* AsCommand() { return nullptr; }
};

class CORE_API IConsoleVariable : public IConsoleObject
{
public:
	/**
	 * Sets the value for the priority SetBy. The value of the highest priority set so far is the one in force;
	 * a lower priority's value is kept for when the higher ones are unset.
	 */
	virtual void Set(const TCHAR* InValue, EConsoleVariableFlags SetBy = ECVF_SetByCode, FName Tag = NAME_None) = 0;

	/** Drops the value set with that priority; the value of the next lower priority comes back. */
	virtual void Unset(EConsoleVariableFlags SetBy, FName Tag = NAME_None) = 0;

	virtual bool GetBool() const = 0;
	virtual int32 GetInt() const = 0;
	virtual float GetFloat() const = 0;
	virtual FString GetString() const = 0;

	virtual void SetOnChangedCallback(const FConsoleVariableDelegate& Callback) = 0;

	// The typed overloads turn the value into text and forward to the virtual Set, so an
	// implementation handles one form only. They pass no Tag, which leaves it at NAME_None. A
	// class that overrides only the virtual Set hides these overloads from calls made through its
	// own type; calls through IConsoleVariable still find them.
	void Set(bool InValue, EConsoleVariableFlags SetBy = ECVF_SetByCode) { Set(InValue ? TEXT("1") : TEXT("0"), SetBy); }
	void Set(int32 InValue, EConsoleVariableFlags SetBy = ECVF_SetByCode) { Set(*FString::Printf(TEXT("%d"), InValue), SetBy); }
	// %g writes up to six significant digits and drops trailing zeros: 0.25f becomes "0.25" and
	// 1.0f becomes "1". A double argument is ambiguous between the bool, int32 and float
	// overloads, so literals need the f suffix.
	void Set(float InValue, EConsoleVariableFlags SetBy = ECVF_SetByCode) { Set(*FString::Printf(TEXT("%g"), (double)InValue), SetBy); }
	void Set(const FString& InValue, EConsoleVariableFlags SetBy = ECVF_SetByCode) { Set(*InValue, SetBy); }

	virtual IConsoleVariable* AsVariable() override { return this; }
};

class CORE_API IConsoleCommand : public IConsoleObject
{
public:
	/** Runs the command; false when it could not run. */
	virtual bool Execute(const TArray<FString>& Args, UWorld* InWorld, FOutputDevice& OutputDevice) = 0;

	virtual IConsoleCommand* AsCommand() override { return this; }
};

class CORE_API IConsoleManager
{
public:
	virtual ~IConsoleManager() = default;

	static IConsoleManager& Get();

	// The type of DefaultValue picks the overload, so write 1.0f rather than 1.0, which is
	// ambiguous. Flags is a uint32 so that several ECVF_ values joined with | can be passed
	// without a cast.
	virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, bool DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, const TCHAR* DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, const FString& DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default) = 0;

	virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandDelegate& Command, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsDelegate& Command, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldDelegate& Command, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldAndArgsDelegate& Command, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsAndOutputDeviceDelegate& Command, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldArgsAndOutputDeviceDelegate& Command, uint32 Flags = ECVF_Default) = 0;
	virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithOutputDeviceDelegate& Command, uint32 Flags = ECVF_Default) = 0;

	/** Removes a command or variable; the pointer is dangling afterwards. */
	virtual void UnregisterConsoleObject(IConsoleObject* ConsoleObject, bool bKeepState = true) = 0;
	virtual void UnregisterConsoleObject(const TCHAR* Name, bool bKeepState = true) = 0;

	/** The object registered under the name (ignoring case), or null. */
	virtual IConsoleObject* FindConsoleObject(const TCHAR* Name, bool bTrackFrequentCalls = true) const = 0;
	virtual IConsoleVariable* FindConsoleVariable(const TCHAR* Name, bool bTrackFrequentCalls = true) const = 0;

	/** Visits the objects whose names start with ThatStartsWith (ignoring case), in name order. */
	virtual void ForEachConsoleObjectThatStartsWith(const TFunction<void(const TCHAR*, IConsoleObject*)>& Visitor, const TCHAR* ThatStartsWith = TEXT("")) const = 0;

	/**
	 * Runs a console line: a command name followed by its arguments (split at white space), or a variable
	 * name alone (prints its value) or with a value (sets it with ECVF_SetByConsole). False when nothing
	 * of that name exists.
	 */
	virtual bool ProcessUserConsoleInput(const TCHAR* Input, FOutputDevice& Ar, UWorld* InWorld) = 0;
};

/** Registers a console command for the lifetime of the object. */
class CORE_API FAutoConsoleCommand
{
public:
	// The overloads cover each command delegate type except FConsoleCommandWithWorldDelegate,
	// which FAutoConsoleCommandWithWorld takes.
	FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandDelegate& Command, uint32 Flags = ECVF_Default);
	FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsDelegate& Command, uint32 Flags = ECVF_Default);
	FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldAndArgsDelegate& Command, uint32 Flags = ECVF_Default);
	FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsAndOutputDeviceDelegate& Command, uint32 Flags = ECVF_Default);
	FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldArgsAndOutputDeviceDelegate& Command, uint32 Flags = ECVF_Default);
	FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithOutputDeviceDelegate& Command, uint32 Flags = ECVF_Default);
	~FAutoConsoleCommand();

	// A copy would hold the same Target, and two objects would then each answer for ending one
	// registration.
	FAutoConsoleCommand(const FAutoConsoleCommand&) = delete;
	FAutoConsoleCommand& operator=(const FAutoConsoleCommand&) = delete;

	IConsoleObject* AsConsoleObject() { return Target; }

private:
	IConsoleObject* Target;
};

/** Registers a console command taking a world for the lifetime of the object. */
class CORE_API FAutoConsoleCommandWithWorld
{
public:
	FAutoConsoleCommandWithWorld(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldDelegate& Command, uint32 Flags = ECVF_Default);
	~FAutoConsoleCommandWithWorld();

	FAutoConsoleCommandWithWorld(const FAutoConsoleCommandWithWorld&) = delete;
	FAutoConsoleCommandWithWorld& operator=(const FAutoConsoleCommandWithWorld&) = delete;

private:
	IConsoleObject* Target;
};

/** Registers a console variable for the lifetime of the object. */
class CORE_API FAutoConsoleVariable
{
public:
	FAutoConsoleVariable(const TCHAR* Name, bool DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default);
	FAutoConsoleVariable(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default);
	FAutoConsoleVariable(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default);
	FAutoConsoleVariable(const TCHAR* Name, const TCHAR* DefaultValue, const TCHAR* Help, uint32 Flags = ECVF_Default);
	~FAutoConsoleVariable();

	FAutoConsoleVariable(const FAutoConsoleVariable&) = delete;
	FAutoConsoleVariable& operator=(const FAutoConsoleVariable&) = delete;

	// Both operators go straight to the registered variable, so Target must be non-null and still
	// registered when they are used.
	IConsoleVariable& operator*() { return *Target; }
	IConsoleVariable* operator->() { return Target; }
	IConsoleVariable* AsVariable() { return Target; }

private:
	IConsoleVariable* Target;
};
