// The "PropertyEditor" module: the registry of class details customisations the details panel uses.
#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"
#include "PropertyEditorDelegates.h"

/** How a class layout is registered: an optional order among the class's customisations. */
struct FRegisterCustomClassLayoutParams
{
	TOptional<int32> OptionalOrder;
};

class PROPERTYEDITOR_API FPropertyEditorModule : public IModuleInterface
{
public:
	virtual void ShutdownModule() override;

	/** Registers the customisation the details panel makes for the class (by name, without its prefix). */
	virtual void RegisterCustomClassLayout(FName ClassName, FOnGetDetailCustomizationInstance DetailLayoutDelegate,
		FRegisterCustomClassLayoutParams Params = FRegisterCustomClassLayoutParams());
	virtual void UnregisterCustomClassLayout(FName ClassName);
	/** Tells open details panels to lay out again; none exist here. */
	virtual void NotifyCustomizationModuleChanged() {}

private:
	friend struct FStandInPropertyEditor;

	TMap<FName, FOnGetDetailCustomizationInstance> ClassLayouts;
};
