// FInputBindingManager: the registered binding contexts and their commands, and lookups by chord.
#pragma once

#include "CoreMinimal.h"
#include "Framework/Commands/UICommandInfo.h"

class SLATE_API FInputBindingManager
{
public:
	static FInputBindingManager& Get();

	TSharedPtr<FBindingContext> GetContextByName(const FName& InContextName) const;
	void RemoveContextByName(const FName& InContextName);
	/** Adds the context (when new) and the command to it. */
	void CreateInputCommand(const TSharedRef<FBindingContext>& InBindingContext, TSharedRef<FUICommandInfo> InCommandInfo);
	void RemoveInputCommand(const TSharedRef<FBindingContext>& InBindingContext, TSharedRef<FUICommandInfo> InCommandInfo);
	/** The command of the context whose active (or default) chord is the chord, or null. */
	const TSharedPtr<FUICommandInfo> FindCommandInContext(const FName InBindingContext, const FInputChord& InChord, bool bCheckDefault) const;
	const TSharedPtr<FUICommandInfo> FindCommandInContext(const FName InBindingContext, const FName CommandName) const;
	/** The context's commands in registration order. */
	void GetCommandInfosFromContext(const FName InBindingContext, TArray<TSharedPtr<FUICommandInfo>>& OutCommandInfos) const;
	void GetKnownInputContexts(TArray<TSharedPtr<FBindingContext>>& OutInputContexts) const;

private:
	struct FContextEntry
	{
		TSharedPtr<FBindingContext> BindingContext;
		TArray<TSharedPtr<FUICommandInfo>> Commands;
	};

	TMap<FName, FContextEntry> ContextMap;
};
