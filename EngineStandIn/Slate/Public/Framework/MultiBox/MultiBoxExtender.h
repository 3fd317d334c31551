// Extenders let other modules add to a menu or toolbar at a named hook. The stand-in keeps the extender
// with the builder; plugin menus are extended through ToolMenus instead.
#pragma once

#include "CoreMinimal.h"
#include "Framework/MultiBox/MultiBoxDefs.h"

namespace EExtensionHook
{
	enum Position : uint8
	{
		Before,
		After,
		First,
	};
}

class FUICommandList;
class FToolBarBuilder;

DECLARE_DELEGATE_OneParam(FMenuExtensionDelegate, FMenuBuilder&);
DECLARE_DELEGATE_OneParam(FToolBarExtensionDelegate, FToolBarBuilder&);

class SLATE_API FExtender : public TSharedFromThis<FExtender>
{
public:
	void AddMenuExtension(FName ExtensionHook, EExtensionHook::Position HookPosition, const TSharedPtr<FUICommandList>& CommandList, const FMenuExtensionDelegate& MenuExtensionDelegate)
	{
		MenuExtensions.Add(FMenuExtension{ExtensionHook, HookPosition, MenuExtensionDelegate});
	}

	struct FMenuExtension
	{
		FName Hook;
		EExtensionHook::Position Position;
		FMenuExtensionDelegate Delegate;
	};

	const TArray<FMenuExtension>& GetMenuExtensions() const { return MenuExtensions; }

private:
	TArray<FMenuExtension> MenuExtensions;
};
