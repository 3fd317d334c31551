// The declarative syntax of Slate: SNew/SAssignNew make a widget, take its named arguments (declared with
// SLATE_BEGIN_ARGS and the SLATE_ARGUMENT / SLATE_ATTRIBUTE / SLATE_EVENT / slot macros), apply the
// arguments every widget takes, then call the widget's Construct with the arguments and any extra
// construction values given to SNew.
#pragma once

#include "CoreMinimal.h"
#include "GenericPlatform/ICursor.h"
#include "Layout/SlotBase.h"
#include "Layout/Visibility.h"
#include "Misc/Attribute.h"
#include "Types/ISlateMetaData.h"
#include "Widgets/SNullWidget.h"
#include "Widgets/SWidget.h"

#include <tuple>
#include <type_traits>
#include <utility>

// Turns one SNew expression into a constructed widget. The macros expand to a TSlateDecl on the
// left of operator<<= and a chain of FArguments setters on the right; the operator binds more
// loosely than the calls, brackets and + of the chain, so it receives the finished arguments. It
// then applies the common arguments and calls Construct with the named arguments and the extra
// values. C++17 evaluates the right side first, so child widgets written in the chain are built
// before their parent exists.
class IToolTip;

/** A child widget argument that is never null: it starts as the null widget. */
struct TAlwaysValidWidget
{
	// A TSharedRef cannot be empty, so a slot that is never filled still holds a widget and
	// Construct can use it without a null check.
	TAlwaysValidWidget() : Widget(SNullWidget::NullWidget) {}
	TSharedRef<SWidget> Widget;
};

/** The arguments every widget takes. */
struct FSlateBaseNamedArgs
{
	TAttribute<FText> _ToolTipText;
	TAttribute<TSharedPtr<IToolTip>> _ToolTip;
	TAttribute<TOptional<EMouseCursor::Type>> _Cursor;
	// A plain value makes a constant attribute; the setters below can replace it with a getter
	// that is asked again on each read.
	TAttribute<bool> _IsEnabled = true;
	TAttribute<EVisibility> _Visibility = EVisibility::Visible;
	float _RenderOpacity = 1.0f;
	EWidgetClipping _Clipping = EWidgetClipping::Inherit;
	FName _Tag;
	bool _ForceVolatile = false;
	// Grows with each AddMetaData call, whereas the other arguments keep only the last value set.
	TArray<TSharedRef<ISlateMetaData>> MetaData;
};

/** The common arguments with setters that return the widget's own argument type. */
template <typename InWidgetType>
struct TSlateBaseNamedArgs : public FSlateBaseNamedArgs
{
	using WidgetType = InWidgetType;
	using WidgetArgsType = typename WidgetType::FArguments;

	// The cast holds only because FArguments derives from this template with its own widget type,
	// as SLATE_BEGIN_ARGS arranges. Returning the derived type lets common and widget-specific
	// setters be mixed in any order in a chain.
	WidgetArgsType& Me() { return static_cast<WidgetArgsType&>(*this); }

	WidgetArgsType& ToolTipText(TAttribute<FText> InToolTipText)
	{
		_ToolTipText = MoveTemp(InToolTipText);
		return Me();
	}
	// The functor is stored and runs on later reads, so whatever it captures by reference must
	// live as long as the attribute.
	template <typename FunctorType>
	WidgetArgsType& ToolTipText_Lambda(FunctorType&& InFunctor)
	{
		_ToolTipText = TAttribute<FText>::Create(TAttribute<FText>::FGetter::CreateLambda(std::forward<FunctorType>(InFunctor)));
		return Me();
	}
	// CreateSP keeps a weak reference, so the binding does not keep InUserObject alive. The object
	// must support shared-from-this and already be owned by a shared pointer, which is not yet so
	// inside its constructor.
	template <typename UserClass, typename MethodType, typename... VarTypes>
	WidgetArgsType& ToolTipText(UserClass* InUserObject, MethodType InFunc, VarTypes&&... Vars)
	{
		_ToolTipText = TAttribute<FText>::Create(TAttribute<FText>::FGetter::CreateSP(InUserObject, InFunc, std::forward<VarTypes>(Vars)...));
		return Me();
	}
	WidgetArgsType& ToolTip(TAttribute<TSharedPtr<IToolTip>> InToolTip)
	{
		_ToolTip = MoveTemp(InToolTip);
		return Me();
	}
	WidgetArgsType& Cursor(TAttribute<TOptional<EMouseCursor::Type>> InCursor)
	{
		_Cursor = MoveTemp(InCursor);
		return Me();
	}
	WidgetArgsType& IsEnabled(TAttribute<bool> InIsEnabled)
	{
		_IsEnabled = MoveTemp(InIsEnabled);
		return Me();
	}
	template <typename FunctorType>
	WidgetArgsType& IsEnabled_Lambda(FunctorType&& InFunctor)
	{
		_IsEnabled = TAttribute<bool>::Create(TAttribute<bool>::FGetter::CreateLambda(std::forward<FunctorType>(InFunctor)));
		return Me();
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	WidgetArgsType& IsEnabled(UserClass* InUserObject, MethodType InFunc, VarTypes&&... Vars)
	{
		_IsEnabled = TAttribute<bool>::Create(TAttribute<bool>::FGetter::CreateSP(InUserObject, InFunc, std::forward<VarTypes>(Vars)...));
		return Me();
	}
	WidgetArgsType& Visibility(TAttribute<EVisibility> InVisibility)
	{
		_Visibility = MoveTemp(InVisibility);
		return Me();
	}
	template <typename FunctorType>
	WidgetArgsType& Visibility_Lambda(FunctorType&& InFunctor)
	{
		_Visibility = TAttribute<EVisibility>::Create(TAttribute<EVisibility>::FGetter::CreateLambda(std::forward<FunctorType>(InFunctor)));
		return Me();
	}
	template <typename UserClass, typename MethodType, typename... VarTypes>
	WidgetArgsType& Visibility(UserClass* InUserObject, MethodType InFunc, VarTypes&&... Vars)
	{
		_Visibility = TAttribute<EVisibility>::Create(TAttribute<EVisibility>::FGetter::CreateSP(InUserObject, InFunc, std::forward<VarTypes>(Vars)...));
		return Me();
	}
	WidgetArgsType& RenderOpacity(float InRenderOpacity)
	{
		_RenderOpacity = InRenderOpacity;
		return Me();
	}
	WidgetArgsType& Clipping(EWidgetClipping InClipping)
	{
		_Clipping = InClipping;
		return Me();
	}
	WidgetArgsType& Tag(FName InTag)
	{
		_Tag = InTag;
		return Me();
	}
	WidgetArgsType& ForceVolatile(bool bInForceVolatile)
	{
		_ForceVolatile = bInForceVolatile;
		return Me();
	}

	/** Adds metadata made from the arguments: .AddMetaData<FTagMetaData>(TEXT("Name")). */
	template <typename MetaDataType, typename... MetaDataArgs>
	WidgetArgsType& AddMetaData(MetaDataArgs&&... InArgs)
	{
		// Builds the object in place; MetaDataType must derive from ISlateMetaData to fit the
		// array.
		MetaData.Add(MakeShared<MetaDataType>(std::forward<MetaDataArgs>(InArgs)...));
		return Me();
	}

	// Shares the caller's object instead of making a new one, so one metadata object can serve
	// several widgets.
	WidgetArgsType& AddMetaData(const TSharedRef<ISlateMetaData>& InMetaData)
	{
		MetaData.Add(InMetaData);
		return Me();
	}
};

/** The setter of a named child slot: .Content()[ Widget ]. */
template <typename DeclarationType>
struct NamedSlotProperty
{
	// Keeps references to the arguments and to their slot field, so it is meant to be used at once
	// within the chain and not stored.
	NamedSlotProperty(DeclarationType& InOwnerDeclaration, TAlwaysValidWidget& ContentToSet) : OwnerDeclaration(InOwnerDeclaration), SlotContent(ContentToSet) {}

	// Hands back the owning arguments, so the chain can go on after the bracket: .Content()[ A
	// ].IsEnabled(false). A second bracket on the same slot replaces the first child.
	DeclarationType& operator[](const TSharedRef<SWidget>& InChild)
	{
		SlotContent.Widget = InChild;
		return OwnerDeclaration;
	}

	DeclarationType& OwnerDeclaration;
	TAlwaysValidWidget& SlotContent;
};

// Stops after the constructor's name, so the widget writes the initialiser list and body itself,
// as in SLATE_BEGIN_ARGS(SMyWidget) : _Size(10.0f) {} followed by the argument macros. The
// typedefs give those macros a WidgetArgsType to return.
#define SLATE_BEGIN_ARGS(InWidgetType) \
public: \
	struct FArguments : public TSlateBaseNamedArgs<InWidgetType> \
	{ \
		typedef FArguments WidgetArgsType; \
		typedef InWidgetType WidgetType; \
		FArguments()

// Closes only the struct; the public access opened by SLATE_BEGIN_ARGS stays in force for the
// class members that follow.
#define SLATE_END_ARGS() \
	};

// Declares the field _Name and the setter Name. The value is taken by copy and then moved in, so
// move-only types work too. The field has no default of its own: a built-in type such as float
// needs its starting value in the constructor's initialiser list.
#define SLATE_ARGUMENT(ArgType, ArgName) \
	ArgType _##ArgName; \
	WidgetArgsType& ArgName(ArgType InArg) \
	{ \
		_##ArgName = std::move(InArg); \
		return *this; \
	}

#define SLATE_ARGUMENT_DEFAULT(ArgType, ArgName) SLATE_ARGUMENT(ArgType, ArgName)

// Stores the address and not a copy, so the style must outlive its use by the widget. The pointer
// needs a starting value in the initialiser list.
#define SLATE_STYLE_ARGUMENT(ArgType, ArgName) \
	const ArgType* _##ArgName; \
	WidgetArgsType& ArgName(const ArgType* InArg) \
	{ \
		_##ArgName = InArg; \
		return *this; \
	}

// Declares an attribute field and a family of setters that differ in how the getter is bound. The
// suffix-free forms take a value, an attribute, or an object with a method, which is bound weakly
// through CreateSP. _UObject also binds weakly, but _Raw does not track the object, so the caller
// must keep it alive while the attribute can be read.
#define SLATE_ATTRIBUTE(AttrType, AttrName) \
	TAttribute<AttrType> _##AttrName; \
	WidgetArgsType& AttrName(TAttribute<AttrType> InAttribute) \
	{ \
		_##AttrName = std::move(InAttribute); \
		return *this; \
	} \
	template <typename FunctorType, typename... VarTypes> \
	WidgetArgsType& AttrName##_Lambda(FunctorType&& InFunctor, VarTypes&&... Vars) \
	{ \
		_##AttrName = TAttribute<AttrType>::Create(TAttribute<AttrType>::FGetter::CreateLambda(std::forward<FunctorType>(InFunctor), std::forward<VarTypes>(Vars)...)); \
		return *this; \
	} \
	template <typename FuncType, typename... VarTypes> \
	WidgetArgsType& AttrName##_Static(FuncType InFunc, VarTypes&&... Vars) \
	{ \
		_##AttrName = TAttribute<AttrType>::Create(TAttribute<AttrType>::FGetter::CreateStatic(InFunc, std::forward<VarTypes>(Vars)...)); \
		return *this; \
	} \
	template <typename UserClass, typename MethodType, typename... VarTypes> \
	WidgetArgsType& AttrName##_Raw(UserClass* InUserObject, MethodType InFunc, VarTypes&&... Vars) \
	{ \
		_##AttrName = TAttribute<AttrType>::Create(TAttribute<AttrType>::FGetter::CreateRaw(InUserObject, InFunc, std::forward<VarTypes>(Vars)...)); \
		return *this; \
	} \
	template <typename UserClass, typename MethodType, typename... VarTypes> \
	WidgetArgsType& AttrName##_UObject(UserClass* InUserObject, MethodType InFunc, VarTypes&&... Vars) \
	{ \
		_##AttrName = TAttribute<AttrType>::Create(TAttribute<AttrType>::FGetter::CreateUObject(InUserObject, InFunc, std::forward<VarTypes>(Vars)...)); \
		return *this; \
	} \
	template <typename UserClass, ESPMode Mode, typename MethodType, typename... VarTypes> \
	WidgetArgsType& AttrName(const TSharedRef<UserClass, Mode>& InUserObjectRef, MethodType InFunc, VarTypes&&... Vars) \
	{ \
		_##AttrName = TAttribute<AttrType>::Create(TAttribute<AttrType>::FGetter::CreateSP(InUserObjectRef, InFunc, std::forward<VarTypes>(Vars)...)); \
		return *this; \
	} \
	template <typename UserClass, typename MethodType, typename... VarTypes> \
	WidgetArgsType& AttrName(UserClass* InUserObject, MethodType InFunc, VarTypes&&... Vars) \
	{ \
		_##AttrName = TAttribute<AttrType>::Create(TAttribute<AttrType>::FGetter::CreateSP(InUserObject, InFunc, std::forward<VarTypes>(Vars)...)); \
		return *this; \
	}

// Offers the same binding forms as SLATE_ATTRIBUTE, but fills a delegate that the widget fires.
// Each setter assigns, so a second call replaces the first handler instead of adding one.
#define SLATE_EVENT(DelegateName, EventName) \
	DelegateName _##EventName; \
	WidgetArgsType& EventName(const DelegateName& InDelegate) \
	{ \
		_##EventName = InDelegate; \
		return *this; \
	} \
	WidgetArgsType& EventName(DelegateName&& InDelegate) \
	{ \
		_##EventName = std::move(InDelegate); \
		return *this; \
	} \
	template <typename FunctorType, typename... VarTypes> \
	WidgetArgsType& EventName##_Lambda(FunctorType&& InFunctor, VarTypes&&... Vars) \
	{ \
		_##EventName = DelegateName::CreateLambda(std::forward<FunctorType>(InFunctor), std::forward<VarTypes>(Vars)...); \
		return *this; \
	} \
	template <typename FuncType, typename... VarTypes> \
	WidgetArgsType& EventName##_Static(FuncType InFunc, VarTypes&&... Vars) \
	{ \
		_##EventName = DelegateName::CreateStatic(InFunc, std::forward<VarTypes>(Vars)...); \
		return *this; \
	} \
	template <typename UserClass, typename MethodType, typename... VarTypes> \
	WidgetArgsType& EventName##_Raw(UserClass* InUserObject, MethodType InFunc, VarTypes&&... Vars) \
	{ \
		_##EventName = DelegateName::CreateRaw(InUserObject, InFunc, std::forward<VarTypes>(Vars)...); \
		return *this; \
	} \
	template <typename UserClass, typename MethodType, typename... VarTypes> \
	WidgetArgsType& EventName##_UObject(UserClass* InUserObject, MethodType InFunc, VarTypes&&... Vars) \
	{ \
		_##EventName = DelegateName::CreateUObject(InUserObject, InFunc, std::forward<VarTypes>(Vars)...); \
		return *this; \
	} \
	template <typename UserClass, ESPMode Mode, typename MethodType, typename... VarTypes> \
	WidgetArgsType& EventName(const TSharedRef<UserClass, Mode>& InUserObjectRef, MethodType InFunc, VarTypes&&... Vars) \
	{ \
		_##EventName = DelegateName::CreateSP(InUserObjectRef, InFunc, std::forward<VarTypes>(Vars)...); \
		return *this; \
	} \
	template <typename UserClass, typename MethodType, typename... VarTypes> \
	WidgetArgsType& EventName(UserClass* InUserObject, MethodType InFunc, VarTypes&&... Vars) \
	{ \
		_##EventName = DelegateName::CreateSP(InUserObject, InFunc, std::forward<VarTypes>(Vars)...); \
		return *this; \
	}

// Lets the chain fill one named child with .SlotName()[ Widget ]. DeclarationType has to be the
// arguments struct itself, since *this is bound to a reference of that type.
#define SLATE_NAMED_SLOT(DeclarationType, SlotName) \
	NamedSlotProperty<DeclarationType> SlotName() \
	{ \
		return NamedSlotProperty<DeclarationType>(*this, _##SlotName); \
	} \
	TAlwaysValidWidget _##SlotName;

// Adds a bracket operator on the arguments themselves, so SNew(SMyWidget)[ Child ] fills this slot
// without naming it. Only one slot of a widget can be the default, because a second would declare
// the same operator twice.
#define SLATE_DEFAULT_SLOT(DeclarationType, SlotName) \
	SLATE_NAMED_SLOT(DeclarationType, SlotName) \
	DeclarationType& operator[](const TSharedRef<SWidget>& InChild) \
	{ \
		_##SlotName.Widget = InChild; \
		return *this; \
	}

// Collects slots in the order they are added with +. Both overloads move from the slot, even the
// one taking a named object, so a slot variable should not be reused after it has been added.
#define SLATE_SLOT_ARGUMENT(SlotType, SlotName) \
	TArray<typename SlotType::FSlotArguments> _##SlotName; \
	WidgetArgsType& operator+(typename SlotType::FSlotArguments& SlotToAdd) \
	{ \
		_##SlotName.Add(MoveTemp(SlotToAdd)); \
		return *this; \
	} \
	WidgetArgsType& operator+(typename SlotType::FSlotArguments&& SlotToAdd) \
	{ \
		_##SlotName.Add(MoveTemp(SlotToAdd)); \
		return *this; \
	}

/** Holds the extra construction values given to SNew until Construct is called. */
template <typename... ArgTypes>
struct TRequiredArgs
{
	// Stores references to the values, not copies. Temporaries passed to SNew last until the end
	// of the full expression, which covers the call to Construct, but this object must not be kept
	// longer.
	explicit TRequiredArgs(ArgTypes&&... InArgs) : Args(std::forward<ArgTypes>(InArgs)...) {}

	template <typename WidgetType>
	void CallConstruct(const TSharedRef<WidgetType>& OnWidget, const typename WidgetType::FArguments& WithNamedArgs)
	{
		// Moving the tuple lets each value reach Construct with its original category: lvalues
		// stay lvalues and temporaries can be moved from. For that reason this should run only
		// once.
		std::apply([&](auto&&... Values) { OnWidget->Construct(WithNamedArgs, std::forward<decltype(Values)>(Values)...); }, std::move(Args));
	}

	// Reference collapsing decides the element type: an int variable gives int&, a temporary int
	// gives int&&.
	std::tuple<ArgTypes&&...> Args;
};

namespace RequiredArgs
{
	template <typename... ArgTypes>
	TRequiredArgs<ArgTypes...> MakeRequiredArgs(ArgTypes&&... InArgs)
	{
		// The types are deduced from the call: for an int variable and the literal 5 the result is
		// TRequiredArgs<int&, int>. With no values the pack is empty and Construct receives just
		// the named arguments.
		return TRequiredArgs<ArgTypes...>(std::forward<ArgTypes>(InArgs)...);
	}
}

/** A widget being declared: made first, then given its arguments and constructed by operator<<=. */
template <typename WidgetType, typename RequiredArgsPayloadType>
struct TSlateDecl
{
	// MakeShared passes nothing to the constructor, so a widget needs a default constructor and
	// does its real setup in Construct.
	TSlateDecl(const ANSICHAR* InType, const ANSICHAR* InFile, int32 OnLine, RequiredArgsPayloadType&& InRequiredArgs)
		: Widget(MakeShared<WidgetType>())
		, RequiredArgs(std::move(InRequiredArgs))
	{
		// Named before any argument is applied, so the type name is already there when Construct
		// runs.
		Widget->SetWidgetTypeName(FName(*FString(InType)));
	}

	// Assigns the variable before operator<<= runs, so code called from Construct can already
	// reach the widget through it. The argument chain has been evaluated by then, so an argument
	// that reads the variable directly sees its old value.
	template <typename ExposeAsWidgetType>
	TSlateDecl&& Expose(TSharedPtr<ExposeAsWidgetType>& OutVarToInit) &&
	{
		OutVarToInit = Widget;
		return std::move(*this);
	}

	// The reference must already hold some widget, since a TSharedRef has no empty state; that one
	// is released here.
	template <typename ExposeAsWidgetType>
	TSlateDecl&& Expose(TSharedRef<ExposeAsWidgetType>& OutVarToInit) &&
	{
		OutVarToInit = Widget;
		return std::move(*this);
	}

	// Does not keep the widget alive, so the result of the expression has to be stored or given to
	// a parent.
	template <typename ExposeAsWidgetType>
	TSlateDecl&& Expose(TWeakPtr<ExposeAsWidgetType>& OutVarToInit) &&
	{
		OutVarToInit = Widget;
		return std::move(*this);
	}

	// Callable only on a temporary, which fits the single use of the stored references.
	TSharedRef<WidgetType> operator<<=(const typename WidgetType::FArguments& InArgs) &&
	{
		// The common arguments go in first, so whatever Construct sets on the widget comes later
		// and wins.
		Widget->SWidgetConstruct(InArgs);
		// The arguments arrive as const, so Construct copies what it wants to keep; they are gone
		// once the expression ends.
		RequiredArgs.CallConstruct(Widget, InArgs);
		return Widget;
	}

	TSharedRef<WidgetType> Widget;
	RequiredArgsPayloadType RequiredArgs;
};

// Lets the macros name just the widget type, while the payload type is deduced from the extra
// values.
template <typename WidgetType, typename RequiredArgsPayloadType>
TSlateDecl<WidgetType, RequiredArgsPayloadType> MakeTDecl(const ANSICHAR* InType, const ANSICHAR* InFile, int32 OnLine, RequiredArgsPayloadType&& InRequiredArgs)
{
	return TSlateDecl<WidgetType, RequiredArgsPayloadType>(InType, InFile, OnLine, std::forward<RequiredArgsPayloadType>(InRequiredArgs));
}

// SNew(SMyWidget, 5).IsEnabled(false) makes the widget, then calls Construct(Args, 5). The
// expansion ends with FArguments(), which is why setters can follow directly. A widget type
// containing a comma must be given an alias first, as the preprocessor would split it into two
// arguments.
#define SNew(WidgetType, ...) \
	MakeTDecl<WidgetType>(#WidgetType, __FILE__, __LINE__, RequiredArgs::MakeRequiredArgs(__VA_ARGS__)) <<= typename WidgetType::FArguments()

// ExposeAs must be a variable holding a shared pointer, shared reference or weak pointer to the
// widget type or a base of it; its kind selects the Expose overload.
#define SAssignNew(ExposeAs, WidgetType, ...) \
	MakeTDecl<WidgetType>(#WidgetType, __FILE__, __LINE__, RequiredArgs::MakeRequiredArgs(__VA_ARGS__)).Expose(ExposeAs) <<= typename WidgetType::FArguments()

/** Constructs a widget made outside SNew: SArgumentNew(InArgs, SMyWidget). */
#define SArgumentNew(InArgs, WidgetType, ...) \
	MakeTDecl<WidgetType>(#WidgetType, __FILE__, __LINE__, RequiredArgs::MakeRequiredArgs(__VA_ARGS__)) <<= InArgs
