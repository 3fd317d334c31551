// TCommands: a command set, one binding context with its commands, registered once with the input binding
// manager. UI_COMMAND makes a command whose label and description are localisable texts of the current
// LOCTEXT_NAMESPACE, keyed by the command's name and the name followed by "_ToolTip".
#pragma once

#include "CoreMinimal.h"
#include "Framework/Commands/InputBindingManager.h"
#include "Framework/Commands/InputChord.h"
#include "Framework/Commands/UICommandInfo.h"
#include "Styling/AppStyle.h"

#define UI_COMMAND(CommandId, FriendlyName, InDescription, CommandType, InDefaultChord, ...) \
	FUICommandInfo::MakeCommandInfo(this->AsShared(), CommandId, FName(TEXT(#CommandId)), \
		FText::AsLocalizable_Advanced(TEXT(LOCTEXT_NAMESPACE), TEXT(#CommandId), TEXT(FriendlyName)), \
		FText::AsLocalizable_Advanced(TEXT(LOCTEXT_NAMESPACE), TEXT(#CommandId "_ToolTip"), TEXT(InDescription)), \
		FSlateIcon(this->GetStyleSetName(), ISlateStyle::Join(this->GetContextName(), FName(TEXT("." #CommandId)))), \
		CommandType, InDefaultChord, ##__VA_ARGS__)

template <typename CommandContextType>
class TCommands : public FBindingContext
{
public:
	/** Registers the set once. When the binding manager already holds a context of this name, that
	 *  context is adopted; otherwise the set's commands are made and the commands-changed event runs. */
	static void Register()
	{
		if (Instance.IsValid())
		{
			return;
		}
		TSharedRef<CommandContextType> NewInstance = MakeShared<CommandContextType>();
		TSharedPtr<FBindingContext> ExistingContext = FInputBindingManager::Get().GetContextByName(NewInstance->GetContextName());
		if (ExistingContext.IsValid())
		{
			Instance = StaticCastSharedPtr<CommandContextType>(ExistingContext);
		}
		else
		{
			Instance = NewInstance;
			NewInstance->RegisterCommands();
			FBindingContext::CommandsChanged.Broadcast(*NewInstance);
		}
	}

	/** Removes the context from the binding manager, reports the change and drops the set. */
	static void Unregister()
	{
		if (Instance.IsValid())
		{
			FInputBindingManager::Get().RemoveContextByName(Instance->GetContextName());
			FBindingContext::CommandsChanged.Broadcast(*Instance);
			Instance.Reset();
		}
	}

	static bool IsRegistered() { return Instance.IsValid(); }

	/** The registered set (checked). */
	static const CommandContextType& Get()
	{
		check(Instance.IsValid());
		return *Instance;
	}

	virtual void RegisterCommands() = 0;

protected:
	TCommands(const FName InContextName, const FText& InContextDesc, const FName InContextParent, const FName InStyleSetName)
		: FBindingContext(InContextName, InContextDesc, InContextParent, InStyleSetName)
	{
	}

	/** The registered set. */
	static TSharedPtr<CommandContextType> Instance;
};

template <typename CommandContextType>
TSharedPtr<CommandContextType> TCommands<CommandContextType>::Instance;
