#include "HAL/IConsoleManager.h"

#include "Logging/LogMacros.h"
#include "Misc/OutputDevice.h"
#include "StandIn/StandInConsole.h"
#include "StandIn/StandInStringUtil.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

DEFINE_LOG_CATEGORY_STATIC(LogConsoleManager, Log, All);

namespace
{
	std::u16string Folded(std::u16string_view Name)
	{
		std::u16string Result(Name);
		for (char16_t& C : Result)
		{
			C = StandIn::ToLowerAscii(C);
		}
		return Result;
	}

	class FConsoleVariable final : public IConsoleVariable
	{
	public:
		FConsoleVariable(const std::u16string& DefaultValue, const TCHAR* InHelp, uint32 InFlags)
			: Help(StandIn::ToStd(InHelp))
			, Flags(InFlags & ~uint32(ECVF_SetByMask))
		{
			Values[uint32(ECVF_SetByConstructor)] = DefaultValue;
		}

		virtual const TCHAR* GetHelp() const override { return Help.c_str(); }
		virtual void SetHelp(const TCHAR* Value) override { Help = StandIn::ToStd(Value); }

		virtual EConsoleVariableFlags GetFlags() const override
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			return EConsoleVariableFlags(Flags | CurrentPriorityLocked());
		}

		virtual void SetFlags(const EConsoleVariableFlags Value) override
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			Flags = uint32(Value) & ~uint32(ECVF_SetByMask);
		}

		virtual void Set(const TCHAR* InValue, EConsoleVariableFlags SetBy, FName Tag) override
		{
			const uint32 Priority = uint32(SetBy) & uint32(ECVF_SetByMask);
			bool bChanged;
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				const std::u16string Before = CurrentValueLocked();
				if (Priority < CurrentPriorityLocked())
				{
					UE_LOG(LogConsoleManager, Verbose, TEXT("Setting a console variable with a lower priority than the current one; kept for later."));
				}
				Values[Priority] = StandIn::ToStd(InValue);
				bChanged = CurrentValueLocked() != Before;
			}
			if (bChanged)
			{
				OnChanged.ExecuteIfBound(this);
			}
		}

		virtual void Unset(EConsoleVariableFlags SetBy, FName Tag) override
		{
			const uint32 Priority = uint32(SetBy) & uint32(ECVF_SetByMask);
			if (Priority == uint32(ECVF_SetByConstructor))
			{
				return;
			}
			bool bChanged;
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				const std::u16string Before = CurrentValueLocked();
				Values.erase(Priority);
				bChanged = CurrentValueLocked() != Before;
			}
			if (bChanged)
			{
				OnChanged.ExecuteIfBound(this);
			}
		}

		virtual bool GetBool() const override
		{
			const std::u16string Value = Current();
			if (StandIn::EqualsIgnoreCase(Value, u"True") || StandIn::EqualsIgnoreCase(Value, u"Yes") || StandIn::EqualsIgnoreCase(Value, u"On"))
			{
				return true;
			}
			return std::strtod(StandIn::ToUtf8(Value).c_str(), nullptr) != 0.0;
		}

		virtual int32 GetInt() const override
		{
			return (int32)std::strtol(StandIn::ToUtf8(Current()).c_str(), nullptr, 10);
		}

		virtual float GetFloat() const override
		{
			return (float)std::strtod(StandIn::ToUtf8(Current()).c_str(), nullptr);
		}

		virtual FString GetString() const override
		{
			return StandIn::ToFString(Current());
		}

		virtual void SetOnChangedCallback(const FConsoleVariableDelegate& Callback) override
		{
			OnChanged = Callback;
		}

	private:
		std::u16string Current() const
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			return CurrentValueLocked();
		}

		uint32 CurrentPriorityLocked() const
		{
			return Values.rbegin()->first;
		}

		const std::u16string& CurrentValueLocked() const
		{
			return Values.rbegin()->second;
		}

		mutable std::mutex Mutex;
		std::u16string Help;
		uint32 Flags;
		/** The value set at each priority; the highest one is in force. */
		std::map<uint32, std::u16string> Values;
		FConsoleVariableDelegate OnChanged;
	};

	/** A command bound to one of the delegate kinds; it calls whichever it holds. */
	class FConsoleCommand final : public IConsoleCommand
	{
	public:
		FConsoleCommand(const TCHAR* InHelp, uint32 InFlags)
			: Help(StandIn::ToStd(InHelp))
			, Flags(InFlags)
		{
		}

		virtual const TCHAR* GetHelp() const override { return Help.c_str(); }
		virtual void SetHelp(const TCHAR* Value) override { Help = StandIn::ToStd(Value); }
		virtual EConsoleVariableFlags GetFlags() const override { return EConsoleVariableFlags(Flags); }
		virtual void SetFlags(const EConsoleVariableFlags Value) override { Flags = uint32(Value); }

		virtual bool Execute(const TArray<FString>& Args, UWorld* InWorld, FOutputDevice& OutputDevice) override
		{
			if (Plain.IsBound()) { Plain.Execute(); return true; }
			if (WithArgs.IsBound()) { WithArgs.Execute(Args); return true; }
			if (WithWorld.IsBound()) { WithWorld.Execute(InWorld); return true; }
			if (WithWorldAndArgs.IsBound()) { WithWorldAndArgs.Execute(Args, InWorld); return true; }
			if (WithArgsAndOutput.IsBound()) { WithArgsAndOutput.Execute(Args, OutputDevice); return true; }
			if (WithWorldArgsAndOutput.IsBound()) { WithWorldArgsAndOutput.Execute(Args, InWorld, OutputDevice); return true; }
			if (WithOutput.IsBound()) { WithOutput.Execute(OutputDevice); return true; }
			return false;
		}

		FConsoleCommandDelegate Plain;
		FConsoleCommandWithArgsDelegate WithArgs;
		FConsoleCommandWithWorldDelegate WithWorld;
		FConsoleCommandWithWorldAndArgsDelegate WithWorldAndArgs;
		FConsoleCommandWithArgsAndOutputDeviceDelegate WithArgsAndOutput;
		FConsoleCommandWithWorldArgsAndOutputDeviceDelegate WithWorldArgsAndOutput;
		FConsoleCommandWithOutputDeviceDelegate WithOutput;

	private:
		std::u16string Help;
		uint32 Flags;
	};

	class FConsoleManager final : public IConsoleManager
	{
	public:
		virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, bool DefaultValue, const TCHAR* Help, uint32 Flags) override
		{
			return AddVariable(Name, DefaultValue ? u"1" : u"0", Help, Flags);
		}

		virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags) override
		{
			return AddVariable(Name, StandIn::Widen(std::to_string(DefaultValue)), Help, Flags);
		}

		virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags) override
		{
			return AddVariable(Name, StandIn::ToStd(FString::Printf(TEXT("%g"), (double)DefaultValue)), Help, Flags);
		}

		virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, const TCHAR* DefaultValue, const TCHAR* Help, uint32 Flags) override
		{
			return AddVariable(Name, StandIn::ToStd(DefaultValue), Help, Flags);
		}

		virtual IConsoleVariable* RegisterConsoleVariable(const TCHAR* Name, const FString& DefaultValue, const TCHAR* Help, uint32 Flags) override
		{
			return AddVariable(Name, StandIn::ToStd(DefaultValue), Help, Flags);
		}

		virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandDelegate& Command, uint32 Flags) override
		{
			return AddCommand(Name, Help, Flags, [&Command](FConsoleCommand& Target) { Target.Plain = Command; });
		}

		virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsDelegate& Command, uint32 Flags) override
		{
			return AddCommand(Name, Help, Flags, [&Command](FConsoleCommand& Target) { Target.WithArgs = Command; });
		}

		virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldDelegate& Command, uint32 Flags) override
		{
			return AddCommand(Name, Help, Flags, [&Command](FConsoleCommand& Target) { Target.WithWorld = Command; });
		}

		virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldAndArgsDelegate& Command, uint32 Flags) override
		{
			return AddCommand(Name, Help, Flags, [&Command](FConsoleCommand& Target) { Target.WithWorldAndArgs = Command; });
		}

		virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsAndOutputDeviceDelegate& Command, uint32 Flags) override
		{
			return AddCommand(Name, Help, Flags, [&Command](FConsoleCommand& Target) { Target.WithArgsAndOutput = Command; });
		}

		virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldArgsAndOutputDeviceDelegate& Command, uint32 Flags) override
		{
			return AddCommand(Name, Help, Flags, [&Command](FConsoleCommand& Target) { Target.WithWorldArgsAndOutput = Command; });
		}

		virtual IConsoleCommand* RegisterConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithOutputDeviceDelegate& Command, uint32 Flags) override
		{
			return AddCommand(Name, Help, Flags, [&Command](FConsoleCommand& Target) { Target.WithOutput = Command; });
		}

		virtual void UnregisterConsoleObject(IConsoleObject* ConsoleObject, bool bKeepState) override
		{
			if (!ConsoleObject)
			{
				return;
			}
			std::unique_ptr<IConsoleObject> Removed;
			{
				std::lock_guard<std::recursive_mutex> Lock(Mutex);
				for (auto It = Objects.begin(); It != Objects.end(); ++It)
				{
					if (It->second.Object.get() == ConsoleObject)
					{
						Removed = MoveTemp(It->second.Object);
						Objects.erase(It);
						break;
					}
				}
			}
		}

		virtual void UnregisterConsoleObject(const TCHAR* Name, bool bKeepState) override
		{
			UnregisterConsoleObject(FindConsoleObject(Name, false), bKeepState);
		}

		virtual IConsoleObject* FindConsoleObject(const TCHAR* Name, bool bTrackFrequentCalls) const override
		{
			if (!Name)
			{
				return nullptr;
			}
			std::lock_guard<std::recursive_mutex> Lock(Mutex);
			const auto It = Objects.find(Folded(StandIn::ToStd(Name)));
			return It != Objects.end() ? It->second.Object.get() : nullptr;
		}

		virtual IConsoleVariable* FindConsoleVariable(const TCHAR* Name, bool bTrackFrequentCalls) const override
		{
			IConsoleObject* Object = FindConsoleObject(Name, bTrackFrequentCalls);
			return Object ? Object->AsVariable() : nullptr;
		}

		virtual void ForEachConsoleObjectThatStartsWith(const TFunction<void(const TCHAR*, IConsoleObject*)>& Visitor, const TCHAR* ThatStartsWith) const override
		{
			std::vector<std::pair<std::u16string, IConsoleObject*>> Matches;
			{
				const std::u16string Prefix = Folded(StandIn::ToStd(ThatStartsWith));
				std::lock_guard<std::recursive_mutex> Lock(Mutex);
				for (const auto& Entry : Objects)
				{
					if (Entry.first.compare(0, Prefix.size(), Prefix) == 0)
					{
						Matches.emplace_back(Entry.second.Name, Entry.second.Object.get());
					}
				}
			}
			for (const auto& Match : Matches)
			{
				Visitor(Match.first.c_str(), Match.second);
			}
		}

		virtual bool ProcessUserConsoleInput(const TCHAR* Input, FOutputDevice& Ar, UWorld* InWorld) override
		{
			const std::u16string Line(StandIn::Trim(StandIn::ToStd(Input)));
			size_t NameEnd = 0;
			while (NameEnd < Line.size() && !StandIn::IsSpace(Line[NameEnd]))
			{
				++NameEnd;
			}
			const std::u16string Name = Line.substr(0, NameEnd);
			const std::u16string Rest(StandIn::Trim(std::u16string_view(Line).substr(NameEnd)));
			if (Name.empty())
			{
				return false;
			}
			IConsoleObject* Object = FindConsoleObject(Name.c_str(), false);
			if (!Object)
			{
				return false;
			}

			if (IConsoleCommand* Command = Object->AsCommand())
			{
				TArray<FString> Args;
				std::u16string Current;
				for (char16_t C : Rest)
				{
					if (StandIn::IsSpace(C))
					{
						if (!Current.empty())
						{
							Args.Add(StandIn::ToFString(Current));
							Current.clear();
						}
					}
					else
					{
						Current.push_back(C);
					}
				}
				if (!Current.empty())
				{
					Args.Add(StandIn::ToFString(Current));
				}
				return Command->Execute(Args, InWorld, Ar);
			}

			IConsoleVariable* Variable = Object->AsVariable();
			if (!Variable)
			{
				return false;
			}
			const FString DisplayName = StandIn::ToFString(Name);
			if (Rest == u"?")
			{
				Ar.Logf(TEXT("HELP for '%s':\n%s"), *DisplayName, Variable->GetHelp());
				return true;
			}
			if (!Rest.empty())
			{
				std::u16string Value = Rest;
				if (Value.size() >= 2 && Value.front() == u'"' && Value.back() == u'"')
				{
					Value = Value.substr(1, Value.size() - 2);
				}
				if (Variable->TestFlags(ECVF_ReadOnly))
				{
					Ar.Logf(TEXT("Error: Unable to edit console variable '%s' (read only)"), *DisplayName);
					return true;
				}
				Variable->Set(StandIn::ToFString(Value), ECVF_SetByConsole);
			}
			Ar.Logf(TEXT("%s = \"%s\""), *DisplayName, *Variable->GetString());
			return true;
		}

	private:
		struct FEntry
		{
			std::u16string Name;
			std::unique_ptr<IConsoleObject> Object;
		};

		IConsoleVariable* AddVariable(const TCHAR* Name, const std::u16string& DefaultValue, const TCHAR* Help, uint32 Flags)
		{
			std::lock_guard<std::recursive_mutex> Lock(Mutex);
			const std::u16string Key = Folded(StandIn::ToStd(Name));
			const auto It = Objects.find(Key);
			if (It != Objects.end())
			{
				UE_LOG(LogConsoleManager, Error, TEXT("Console object named '%s' already exists but is being registered again"), Name);
				return It->second.Object->AsVariable();
			}
			FConsoleVariable* Variable = new FConsoleVariable(DefaultValue, Help, Flags);
			Objects[Key] = FEntry{StandIn::ToStd(Name), std::unique_ptr<IConsoleObject>(Variable)};
			return Variable;
		}

		template <typename BindType>
		IConsoleCommand* AddCommand(const TCHAR* Name, const TCHAR* Help, uint32 Flags, BindType&& Bind)
		{
			if (!Name || !*Name)
			{
				return nullptr;
			}
			std::lock_guard<std::recursive_mutex> Lock(Mutex);
			const std::u16string Key = Folded(StandIn::ToStd(Name));
			if (Objects.find(Key) != Objects.end())
			{
				UE_LOG(LogConsoleManager, Error, TEXT("Console object named '%s' already exists but is being registered again"), Name);
				return nullptr;
			}
			FConsoleCommand* Command = new FConsoleCommand(Help, Flags);
			Bind(*Command);
			Objects[Key] = FEntry{StandIn::ToStd(Name), std::unique_ptr<IConsoleObject>(Command)};
			return Command;
		}

		mutable std::recursive_mutex Mutex;
		/** By lower-case name, so that look-ups ignore case and visits come in name order. */
		std::map<std::u16string, FEntry> Objects;
	};

	/** Collects what a console command prints, line by line. */
	class FOutputDeviceLines final : public FOutputDevice
	{
	public:
		virtual void Serialize(const TCHAR* V, ELogVerbosity::Type Verbosity, const FName& Category) override
		{
			Lines.Add(FString(V));
		}

		TArray<FString> Lines;
	};
}

IConsoleManager& IConsoleManager::Get()
{
	static FConsoleManager* Instance = new FConsoleManager();
	return *Instance;
}

FAutoConsoleCommand::FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandDelegate& Command, uint32 Flags)
	: Target(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags)) {}
FAutoConsoleCommand::FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsDelegate& Command, uint32 Flags)
	: Target(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags)) {}
FAutoConsoleCommand::FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldAndArgsDelegate& Command, uint32 Flags)
	: Target(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags)) {}
FAutoConsoleCommand::FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithArgsAndOutputDeviceDelegate& Command, uint32 Flags)
	: Target(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags)) {}
FAutoConsoleCommand::FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldArgsAndOutputDeviceDelegate& Command, uint32 Flags)
	: Target(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags)) {}
FAutoConsoleCommand::FAutoConsoleCommand(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithOutputDeviceDelegate& Command, uint32 Flags)
	: Target(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags)) {}

FAutoConsoleCommand::~FAutoConsoleCommand()
{
	IConsoleManager::Get().UnregisterConsoleObject(Target);
}

FAutoConsoleCommandWithWorld::FAutoConsoleCommandWithWorld(const TCHAR* Name, const TCHAR* Help, const FConsoleCommandWithWorldDelegate& Command, uint32 Flags)
	: Target(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, Command, Flags))
{
}

FAutoConsoleCommandWithWorld::~FAutoConsoleCommandWithWorld()
{
	IConsoleManager::Get().UnregisterConsoleObject(Target);
}

FAutoConsoleVariable::FAutoConsoleVariable(const TCHAR* Name, bool DefaultValue, const TCHAR* Help, uint32 Flags)
	: Target(IConsoleManager::Get().RegisterConsoleVariable(Name, DefaultValue, Help, Flags)) {}
FAutoConsoleVariable::FAutoConsoleVariable(const TCHAR* Name, int32 DefaultValue, const TCHAR* Help, uint32 Flags)
	: Target(IConsoleManager::Get().RegisterConsoleVariable(Name, DefaultValue, Help, Flags)) {}
FAutoConsoleVariable::FAutoConsoleVariable(const TCHAR* Name, float DefaultValue, const TCHAR* Help, uint32 Flags)
	: Target(IConsoleManager::Get().RegisterConsoleVariable(Name, DefaultValue, Help, Flags)) {}
FAutoConsoleVariable::FAutoConsoleVariable(const TCHAR* Name, const TCHAR* DefaultValue, const TCHAR* Help, uint32 Flags)
	: Target(IConsoleManager::Get().RegisterConsoleVariable(Name, DefaultValue, Help, Flags)) {}

FAutoConsoleVariable::~FAutoConsoleVariable()
{
	IConsoleManager::Get().UnregisterConsoleObject(Target);
}

FStandInConsoleResult FStandInConsole::Execute(const FString& Line)
{
	FOutputDeviceLines Output;
	FStandInConsoleResult Result;
	Result.bHandled = IConsoleManager::Get().ProcessUserConsoleInput(*Line, Output, nullptr);
	Result.Output = MoveTemp(Output.Lines);
	return Result;
}
