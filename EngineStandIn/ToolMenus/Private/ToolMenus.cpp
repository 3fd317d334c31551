/*
 * Keeps a registry of named menus and turns them into Slate widgets. Code adds sections and
 * entries to a UToolMenu held by the UToolMenus singleton; GenerateMenu then copies a menu and its
 * parents into a fresh menu and runs the dynamic delegates on the copy, and GenerateWidget feeds
 * the result to a menu or toolbar builder. Additions are stamped with the owner on top of a shared
 * stack, so that one owner's content can be removed together later. Start-up callbacks wait in the
 * same static state until engine start-up ends, if menus cannot be extended yet.
 */
#include "ToolMenus.h"

#include "Framework/Application/SlateApplication.h"
#include "Misc/CoreDelegates.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "Modules/ModuleManager.h"
#include "StandIn/StandInToolMenus.h"
#include "Styling/CoreStyle.h"

DEFINE_LOG_CATEGORY_STATIC(LogToolMenus, Log, All);

namespace
{
	// State kept apart from the UToolMenus object, so that callbacks and owners can be recorded
	// before the singleton exists and outlive it.
	struct FToolMenusState
	{
		FSimpleMulticastDelegate StartupCallbacks;
		// Valid exactly while OnPostEngineInit is bound; RegisterStartupCallback tests it to bind
		// the handler once, however many callbacks wait.
		FDelegateHandle PostEngineInitHandle;
		// Innermost owner last. PushOwner and PopOwner must stay paired, because the last element
		// is what new sections and entries are stamped with.
		TArray<FToolMenuOwner> OwnerStack;
		bool bMenusEnabled = true;
	};

	FToolMenusState& State()
	{
		// Built on first use, so callers that run during static initialisation or early module
		// loading still find a constructed state.
		static FToolMenusState Instance;
		return Instance;
	}

	/** The owner of what is added now: the innermost FToolMenuOwnerScoped, or none. */
	FToolMenuOwner CurrentOwner()
	{
		const TArray<FToolMenuOwner>& Stack = State().OwnerStack;
		return Stack.Num() > 0 ? Stack.Last() : FToolMenuOwner();
	}

	void UnregisterPostEngineInit()
	{
		FToolMenusState& S = State();
		if (S.PostEngineInitHandle.IsValid())
		{
			FCoreDelegates::OnPostEngineInit.Remove(S.PostEngineInitHandle);
			// The handle is reset along with the binding; otherwise a later
			// RegisterStartupCallback would take the handler for bound and its callback would
			// never be reached by the event.
			S.PostEngineInitHandle.Reset();
		}
	}

	/** At the end of engine start-up: the waiting callbacks run once when menus can be extended. */
	void OnPostEngineInit()
	{
		UnregisterPostEngineInit();
		if (UToolMenus::IsToolMenuUIEnabled() && UToolMenus::TryGet() != nullptr)
		{
			// The list is copied and cleared before the broadcast, so a callback that changes the
			// shared list does not disturb the one being run, and none can run a second time from
			// it. If menus are off or no registry exists, the list is left as it is.
			FSimpleMulticastDelegate Callbacks = State().StartupCallbacks;
			State().StartupCallbacks.Clear();
			Callbacks.Broadcast();
		}
	}

	/** Where an item with the insert position goes among the names already there. */
	template <typename ItemType>
	int32 InsertIndex(const TArray<ItemType>& Items, const FToolMenuInsert& Position)
	{
		if (Position.Position == EToolMenuInsertType::First)
		{
			return 0;
		}
		if (Position.Position == EToolMenuInsertType::Before || Position.Position == EToolMenuInsertType::After)
		{
			for (int32 Index = 0; Index < Items.Num(); ++Index)
			{
				if (Items[Index].Name == Position.Name)
				{
					return Position.Position == EToolMenuInsertType::Before ? Index : Index + 1;
				}
			}
		}
		// Also reached when the named anchor is not there: the item is appended instead of being
		// refused, so callers need not add the anchor first.
		return Items.Num();
	}
}

IMPLEMENT_MODULE(FDefaultModuleImpl, ToolMenus)

// Context.

FToolMenuContext::FToolMenuContext(const TSharedPtr<FUICommandList>& InCommandList, TSharedPtr<FExtender> InExtender, UObject* InContext)
{
	AppendCommandList(InCommandList);
	AddObject(InContext);
}

// Takes the first live object in ContextObjects that is of the class or of a subclass. The
// references are weak, so an object destroyed since it was added is skipped instead of returned.
UObject* FToolMenuContext::FindByClass(UClass* InClass) const
{
	for (const TWeakObjectPtr<UObject>& Object : ContextObjects)
	{
		if (Object.IsValid() && Object->IsA(InClass))
		{
			return Object.Get();
		}
	}
	return nullptr;
}

// No lists give a null pointer, and a single list is returned itself. Two or more are joined under
// a new list made on each call, so the result should not be compared by address, and it lives only
// as long as the caller holds it.
TSharedPtr<FUICommandList> FToolMenuContext::GetCommandList() const
{
	if (CommandLists.Num() == 0)
	{
		return TSharedPtr<FUICommandList>();
	}
	if (CommandLists.Num() == 1)
	{
		return CommandLists[0];
	}
	TSharedRef<FUICommandList> Combined = MakeShared<FUICommandList>();
	for (const TSharedRef<FUICommandList>& List : CommandLists)
	{
		Combined->Append(List);
	}
	return Combined;
}

// Entries.

namespace
{
	/** An entry of the kind with the texts and icon every kind shares. */
	FToolMenuEntry MakeEntry(EMultiBlockType Type, const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip,
		const TAttribute<FSlateIcon>& InIcon, const FName InTutorialHighlightName)
	{
		FToolMenuEntry Entry;
		Entry.Type = Type;
		Entry.Name = InName;
		Entry.Label = InLabel;
		Entry.ToolTip = InToolTip;
		Entry.Icon = InIcon;
		Entry.TutorialHighlightName = InTutorialHighlightName;
		return Entry;
	}
}

FToolMenuEntry FToolMenuEntry::InitMenuEntry(const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip, const TAttribute<FSlateIcon>& InIcon,
	const FToolUIActionChoice& InAction, const EUserInterfaceActionType UserInterfaceActionType, const FName InTutorialHighlightName)
{
	FToolMenuEntry Entry = MakeEntry(EMultiBlockType::MenuEntry, InName, InLabel, InToolTip, InIcon, InTutorialHighlightName);
	Entry.Action = InAction;
	Entry.UserInterfaceActionType = UserInterfaceActionType;
	return Entry;
}

// The name is the override if set, else the command's name, else none. Since AddEntry replaces by
// name, adding one command twice to a section leaves one entry unless the second call passes a
// different override.
FToolMenuEntry FToolMenuEntry::InitMenuEntry(const TSharedPtr<const FUICommandInfo>& InCommand, const TAttribute<FText>& InLabelOverride,
	const TAttribute<FText>& InToolTipOverride, const TAttribute<FSlateIcon>& InIconOverride, const FName InTutorialHighlightName, const TOptional<FName> InNameOverride)
{
	const FName Name = InNameOverride.IsSet() ? InNameOverride.GetValue() : (InCommand.IsValid() ? InCommand->GetCommandName() : NAME_None);
	FToolMenuEntry Entry = MakeEntry(EMultiBlockType::MenuEntry, Name, InLabelOverride, InToolTipOverride, InIconOverride, InTutorialHighlightName);
	Entry.Command = InCommand;
	// The command decides between button, toggle and the like; Action stays unset because the
	// builders look the action up through the command list.
	Entry.UserInterfaceActionType = InCommand.IsValid() ? InCommand->GetUserInterfaceType() : EUserInterfaceActionType::Button;
	return Entry;
}

FToolMenuEntry FToolMenuEntry::InitSubMenu(const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip, const FNewToolMenuChoice& InMakeMenu,
	bool bInOpenSubMenuOnClick, const TAttribute<FSlateIcon>& InIcon, const bool bShouldCloseWindowAfterMenuSelection, const FName InTutorialHighlightName)
{
	FToolMenuEntry Entry = MakeEntry(EMultiBlockType::MenuEntry, InName, InLabel, InToolTip, InIcon, InTutorialHighlightName);
	// The block type stays MenuEntry, so this flag is what the builders go by to tell a submenu
	// from a plain entry.
	Entry.SubMenuData.bIsSubMenu = true;
	Entry.SubMenuData.bOpenSubMenuOnClick = bInOpenSubMenuOnClick;
	Entry.SubMenuData.ConstructMenu = InMakeMenu;
	Entry.bShouldCloseWindowAfterMenuSelection = bShouldCloseWindowAfterMenuSelection;
	return Entry;
}

FToolMenuEntry FToolMenuEntry::InitToolBarButton(const FName InName, const FToolUIActionChoice& InAction, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip,
	const TAttribute<FSlateIcon>& InIcon, const EUserInterfaceActionType UserInterfaceActionType, FName InTutorialHighlightName)
{
	FToolMenuEntry Entry = InitMenuEntry(InName, InLabel, InToolTip, InIcon, InAction, UserInterfaceActionType, InTutorialHighlightName);
	// Everything but the block type is shared with a menu entry. The menu builder path does not
	// look for this type, so the same entry also shows as a normal line in a menu.
	Entry.Type = EMultiBlockType::ToolBarButton;
	return Entry;
}

FToolMenuEntry FToolMenuEntry::InitToolBarButton(const TSharedPtr<const FUICommandInfo>& InCommand, const TAttribute<FText>& InLabelOverride,
	const TAttribute<FText>& InToolTipOverride, const TAttribute<FSlateIcon>& InIconOverride, FName InTutorialHighlightName, const TOptional<FName> InNameOverride)
{
	FToolMenuEntry Entry = InitMenuEntry(InCommand, InLabelOverride, InToolTipOverride, InIconOverride, InTutorialHighlightName, InNameOverride);
	Entry.Type = EMultiBlockType::ToolBarButton;
	return Entry;
}

FToolMenuEntry FToolMenuEntry::InitComboButton(const FName InName, const FToolUIActionChoice& InAction, const FNewToolMenuChoice& InMenuContentGenerator,
	const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip, const TAttribute<FSlateIcon>& InIcon, bool bInSimpleComboBox, FName InTutorialHighlightName)
{
	FToolMenuEntry Entry = MakeEntry(EMultiBlockType::ToolBarComboButton, InName, InLabel, InToolTip, InIcon, InTutorialHighlightName);
	Entry.Action = InAction;
	Entry.ToolBarData.bSimpleComboBox = bInSimpleComboBox;
	// Kept in ToolBarData, not in SubMenuData; AddEntriesToToolBarBuilder picks between the two by
	// the block type.
	Entry.ToolBarData.ComboButtonContextMenuGenerator = InMenuContentGenerator;
	return Entry;
}

FToolMenuEntry FToolMenuEntry::InitSeparator(const FName InName)
{
	FToolMenuEntry Entry;
	Entry.Type = EMultiBlockType::Separator;
	Entry.Name = InName;
	return Entry;
}

FToolMenuEntry FToolMenuEntry::InitWidget(const FName InName, const TSharedRef<SWidget>& InWidget, const FText& Label, bool bNoIndent, bool bSearchable, bool bNoPadding,
	const FText& InToolTipText)
{
	FToolMenuEntry Entry = MakeEntry(EMultiBlockType::Widget, InName, Label, InToolTipText, TAttribute<FSlateIcon>(), NAME_None);
	// The entry refers to this one widget object, and copies made by GenerateMenu refer to it too;
	// no new widget is made per generated menu.
	Entry.Widget = InWidget;
	Entry.WidgetData.bNoIndent = bNoIndent;
	Entry.WidgetData.bSearchable = bSearchable;
	Entry.WidgetData.bNoPadding = bNoPadding;
	return Entry;
}

// A placeholder with no label or action. GenerateMenu removes it from the generated copy and calls
// the delegate with the section, which adds the real entries.
FToolMenuEntry FToolMenuEntry::InitDynamicEntry(const FName InName, const FNewToolMenuSectionDelegate& InConstruct)
{
	FToolMenuEntry Entry;
	Entry.Name = InName;
	Entry.Construct = InConstruct;
	return Entry;
}

// The entry's own command list takes precedence over the context's. OutCommandList is set even
// when null is returned. Callers should hold it while they use the action, since a list joined
// from several context lists has no other owner.
const FUIAction* FToolMenuEntry::GetActionForCommand(const FToolMenuContext& InContext, TSharedPtr<const FUICommandList>& OutCommandList) const
{
	OutCommandList = CommandList.IsValid() ? CommandList : TSharedPtr<const FUICommandList>(InContext.GetCommandList());
	return Command.IsValid() && OutCommandList.IsValid() ? OutCommandList->GetActionForCommand(Command) : nullptr;
}

// Sections.

FToolMenuEntry& FToolMenuSection::AddEntry(const FToolMenuEntry& Args)
{
	FToolMenuEntry Entry = Args;
	// An owner set by the caller is kept; only an entry without one is stamped with the current
	// scope's owner.
	if (!Entry.Owner.IsSet())
	{
		Entry.Owner = CurrentOwner();
	}
	// Unnamed entries skip the search, so several can stand side by side instead of each replacing
	// the last.
	if (!Entry.Name.IsNone())
	{
		const int32 Existing = Blocks.IndexOfByPredicate([&Entry](const FToolMenuEntry& Block) { return Block.Name == Entry.Name; });
		if (Existing != INDEX_NONE)
		{
			// The replacement keeps the old index: its insert position is stored but does not move
			// it here. Replacing the second of three entries leaves the new one second.
			Blocks[Existing] = Entry;
			return Blocks[Existing];
		}
	}
	const int32 Index = InsertIndex(Blocks, Entry.InsertPosition);
	Blocks.Insert(Entry, Index);
	return Blocks[Index];
}

FToolMenuEntry& FToolMenuSection::AddMenuEntry(const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip, const TAttribute<FSlateIcon>& InIcon,
	const FToolUIActionChoice& InAction, const EUserInterfaceActionType UserInterfaceActionType, const FName InTutorialHighlightName)
{
	return AddEntry(FToolMenuEntry::InitMenuEntry(InName, InLabel, InToolTip, InIcon, InAction, UserInterfaceActionType, InTutorialHighlightName));
}

FToolMenuEntry& FToolMenuSection::AddMenuEntry(const TSharedPtr<const FUICommandInfo>& InCommand, const TAttribute<FText>& InLabelOverride,
	const TAttribute<FText>& InToolTipOverride, const TAttribute<FSlateIcon>& InIconOverride, const FName InTutorialHighlightName, const TOptional<FName> InNameOverride)
{
	return AddEntry(FToolMenuEntry::InitMenuEntry(InCommand, InLabelOverride, InToolTipOverride, InIconOverride, InTutorialHighlightName, InNameOverride));
}

FToolMenuEntry& FToolMenuSection::AddSubMenu(const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip, const FNewToolMenuChoice& InMakeMenu,
	bool bInOpenSubMenuOnClick, const TAttribute<FSlateIcon>& InIcon, const bool bShouldCloseWindowAfterMenuSelection, const FName InTutorialHighlightName)
{
	return AddEntry(FToolMenuEntry::InitSubMenu(InName, InLabel, InToolTip, InMakeMenu, bInOpenSubMenuOnClick, InIcon, bShouldCloseWindowAfterMenuSelection, InTutorialHighlightName));
}

FToolMenuEntry& FToolMenuSection::AddSeparator(const FName InName)
{
	return AddEntry(FToolMenuEntry::InitSeparator(InName));
}

FToolMenuEntry& FToolMenuSection::AddDynamicEntry(const FName InName, const FNewToolMenuSectionDelegate& InConstruct)
{
	return AddEntry(FToolMenuEntry::InitDynamicEntry(InName, InConstruct));
}

// Null when no entry has the name. The pointer goes into Blocks and becomes invalid when entries
// are added or removed.
FToolMenuEntry* FToolMenuSection::FindEntry(const FName InName)
{
	return Blocks.FindByPredicate([InName](const FToolMenuEntry& Block) { return Block.Name == InName; });
}

const FToolMenuEntry* FToolMenuSection::FindEntry(const FName InName) const
{
	return Blocks.FindByPredicate([InName](const FToolMenuEntry& Block) { return Block.Name == InName; });
}

// Returns how many entries were removed, 0 if none matched. Passing NAME_None removes all the
// unnamed entries of the section at once.
int32 FToolMenuSection::RemoveEntry(const FName InName)
{
	return Blocks.RemoveAll([InName](const FToolMenuEntry& Block) { return Block.Name == InName; });
}

// Menus.

UToolMenu::UToolMenu(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

// Adds a section or updates the one with that name. The reference points into Sections, so adding
// another section to this menu can invalidate it.
FToolMenuSection& UToolMenu::AddSection(const FName SectionName, const TAttribute<FText>& InLabel, const FToolMenuInsert InPosition)
{
	if (FToolMenuSection* Existing = FindSection(SectionName))
	{
		// An unset label or a default position leaves the existing value alone, so a caller may
		// reopen a section by name without wiping what an earlier one gave it. The first owner is
		// kept as well.
		if (InLabel.IsSet())
		{
			Existing->Label = InLabel;
		}
		if (!InPosition.IsDefault())
		{
			// Only the stored position changes; the section does not move in this array. It takes
			// effect in GenerateMenu: with A, B stored and B now set to First, A is copied in
			// first and B is then put before it.
			Existing->InsertPosition = InPosition;
		}
		return *Existing;
	}
	FToolMenuSection NewSection;
	NewSection.Name = SectionName;
	NewSection.Label = InLabel;
	NewSection.InsertPosition = InPosition;
	// Recorded so that UnregisterOwnerInternal can later find the sections this owner created,
	// even when others put entries in them.
	NewSection.Owner = CurrentOwner();
	NewSection.Context = this;
	const int32 Index = InsertIndex(Sections, InPosition);
	Sections.Insert(NewSection, Index);
	return Sections[Index];
}

FToolMenuSection& UToolMenu::AddDynamicSection(const FName SectionName, const FNewSectionConstructChoice& InConstruct, const FToolMenuInsert InPosition)
{
	// The label is passed unset so that, if the section exists already, its label survives.
	FToolMenuSection& Section = AddSection(SectionName, TAttribute<FText>(), InPosition);
	// Assigned for new and existing sections alike, so a second call with the same name replaces
	// the earlier delegate. It does not run here but once per generated menu.
	Section.ToolMenuSectionDynamic = InConstruct.NewToolMenuDelegate;
	return Section;
}

FToolMenuSection* UToolMenu::FindSection(const FName SectionName)
{
	return Sections.FindByPredicate([SectionName](const FToolMenuSection& Section) { return Section.Name == SectionName; });
}

FToolMenuSection& UToolMenu::FindOrAddSection(const FName SectionName)
{
	if (FToolMenuSection* Existing = FindSection(SectionName))
	{
		return *Existing;
	}
	return AddSection(SectionName);
}

// Label and position count only when the section is created. Unlike AddSection, this does not
// update a section that is already there.
FToolMenuSection& UToolMenu::FindOrAddSection(const FName SectionName, const TAttribute<FText>& InLabel, const FToolMenuInsert InPosition)
{
	if (FToolMenuSection* Existing = FindSection(SectionName))
	{
		return *Existing;
	}
	return AddSection(SectionName, InLabel, InPosition);
}

void UToolMenu::RemoveSection(const FName SectionName)
{
	Sections.RemoveAll([SectionName](const FToolMenuSection& Section) { return Section.Name == SectionName; });
}

FToolMenuEntry& UToolMenu::AddMenuEntry(const FName SectionName, const FToolMenuEntry& Args)
{
	return FindOrAddSection(SectionName).AddEntry(Args);
}

// The registry.

FToolMenuOwnerScoped::FToolMenuOwnerScoped(const FToolMenuOwner InOwner)
	: Owner(InOwner)
{
	// Scopes must end in the reverse order of their start; the owner is kept as a member so that
	// the destructor can check that it is still on top.
	UToolMenus::PushOwner(InOwner);
}

FToolMenuOwnerScoped::~FToolMenuOwnerScoped()
{
	UToolMenus::PopOwner(Owner);
}

UToolMenus::UToolMenus(const FObjectInitializer& ObjectInitializer)
	: Super(ObjectInitializer)
{
}

UToolMenus* UToolMenus::Singleton = nullptr;

namespace
{
	// The comma expression exists for its side effect: initialising the constant binds the exit
	// handler when this module's statics are set up, before the registry can be made.
	const bool GToolMenusExitBound = (FCoreDelegates::OnExit.AddStatic(&FStandInToolMenus::ForgetAtObjectSystemEnd), true);
}

void FStandInToolMenus::ForgetAtObjectSystemEnd()
{
	// Only the pointer is dropped. Unlike Reset, this does not touch the object, its menus or its
	// root flag.
	UToolMenus::Singleton = nullptr;
}

UToolMenus* UToolMenus::Get()
{
	if (Singleton == nullptr)
	{
		Singleton = NewObject<UToolMenus>();
		// The static pointer does not count as a reference for garbage collection, so without the
		// root flag the registry could be collected while still in use.
		Singleton->AddToRoot();
	}
	return Singleton;
}

bool UToolMenus::IsToolMenuUIEnabled()
{
	// Slate must exist as well as the switch be on, so the answer can change from false to true
	// during start-up.
	return FSlateApplication::IsInitialized() && State().bMenusEnabled;
}

// Runs the delegate at once when menus can be extended and the registry exists. The handle
// returned is then invalid, as there is nothing to unregister. Otherwise the delegate is stored
// and the handle can be given to UnRegisterStartupCallback.
FDelegateHandle UToolMenus::RegisterStartupCallback(const FSimpleMulticastDelegate::FDelegate& InDelegate)
{
	// TryGet is used instead of Get so that asking does not create the registry.
	if (IsToolMenuUIEnabled() && TryGet() != nullptr)
	{
		InDelegate.ExecuteIfBound();
		return FDelegateHandle();
	}
	FToolMenusState& S = State();
	const FDelegateHandle Handle = S.StartupCallbacks.Add(InDelegate);
	if (!S.PostEngineInitHandle.IsValid())
	{
		S.PostEngineInitHandle = FCoreDelegates::OnPostEngineInit.AddStatic(&OnPostEngineInit);
	}
	return Handle;
}

void UToolMenus::UnRegisterStartupCallback(FDelegateHandle InHandle)
{
	State().StartupCallbacks.Remove(InHandle);
}

void UToolMenus::UnRegisterStartupCallback(const void* UserPointer)
{
	State().StartupCallbacks.RemoveAll(UserPointer);
}

// Returns null while menus are off, so callers must check. A menu that ExtendMenu made earlier is
// completed in place: its sections stay, pointers to it remain good, and it gains its parent and
// type.
UToolMenu* UToolMenus::RegisterMenu(const FName Name, const FName Parent, EMultiBoxType::Type Type, bool bWarnIfAlreadyRegistered)
{
	if (!IsToolMenuUIEnabled())
	{
		return nullptr;
	}
	UToolMenu* Menu = FindMenu(Name);
	if (Menu != nullptr && Menu->bRegistered)
	{
		if (bWarnIfAlreadyRegistered)
		{
			UE_LOG(LogToolMenus, Log, TEXT("The menu '%s' is already registered."), *Name.ToString());
		}
		// The first registration wins: the parent and type passed now are ignored, whether or not
		// the message is logged.
		return Menu;
	}
	if (Menu == nullptr)
	{
		Menu = NewObject<UToolMenu>(this);
		Menu->MenuName = Name;
		Menus.Add(Name, Menu);
	}
	Menu->bRegistered = true;
	Menu->MenuParent = Parent;
	Menu->MenuType = Type;
	return Menu;
}

// Lets code add to a menu before its registration. The menu made here is left unregistered, so
// IsMenuRegistered stays false until RegisterMenu is called with the same name.
UToolMenu* UToolMenus::ExtendMenu(const FName Name)
{
	if (!IsToolMenuUIEnabled())
	{
		return nullptr;
	}
	if (UToolMenu* Existing = FindMenu(Name))
	{
		return Existing;
	}
	UToolMenu* Menu = NewObject<UToolMenu>(this);
	Menu->MenuName = Name;
	Menus.Add(Name, Menu);
	return Menu;
}

UToolMenu* UToolMenus::FindMenu(const FName Name)
{
	TObjectPtr<UToolMenu>* Found = Menus.Find(Name);
	return Found != nullptr ? Found->Get() : nullptr;
}

bool UToolMenus::IsMenuRegistered(const FName Name) const
{
	const TObjectPtr<UToolMenu>* Found = Menus.Find(Name);
	return Found != nullptr && (*Found)->bRegistered;
}

void UToolMenus::RemoveMenu(const FName MenuName)
{
	// Menus that name this one as parent are not changed; GenerateMenu ends their chain where the
	// lookup fails.
	Menus.Remove(MenuName);
}

// Builds a merged copy and leaves the registered menus as they were, so each call runs the dynamic
// delegates afresh for its own context. The result is not added to Menus. An unknown name gives a
// menu without sections, not null.
UToolMenu* UToolMenus::GenerateMenu(const FName Name, const FToolMenuContext& InMenuContext)
{
	UToolMenu* Generated = NewObject<UToolMenu>(this);
	Generated->MenuName = Name;
	Generated->Context = InMenuContext;

	// The chain from the farthest parent to the menu itself.
	TArray<UToolMenu*> Chain;
	// Each source goes to the front: for C with parent B and grandparent A the chain becomes A, B,
	// C. The limit of 16 ends the walk when parents form a circle, and a parent that is not found
	// ends it early.
	for (FName Current = Name; !Current.IsNone() && Chain.Num() < 16;)
	{
		UToolMenu* Source = FindMenu(Current);
		if (Source == nullptr)
		{
			break;
		}
		Chain.Insert(Source, 0);
		Current = Source->MenuParent;
	}
	for (UToolMenu* Source : Chain)
	{
		// Later sources override earlier ones, so the nearest menu decides. An unregistered source
		// has had no type given to it through RegisterMenu, so the inherited type stands, just as
		// an unset style name does not erase a parent's.
		Generated->MenuType = Source->bRegistered ? Source->MenuType : Generated->MenuType;
		Generated->StyleName = Source->StyleName.IsNone() ? Generated->StyleName : Source->StyleName;
		Generated->bShouldCloseWindowAfterMenuSelection = Source->bShouldCloseWindowAfterMenuSelection;
		for (const FToolMenuSection& SourceSection : Source->Sections)
		{
			FToolMenuSection* Section = Generated->FindSection(SourceSection.Name);
			if (Section == nullptr)
			{
				FToolMenuSection Copy = SourceSection;
				// The copy starts empty because the entries are inserted one by one further down,
				// by the same path that merges a child's entries into a parent's section.
				Copy.Blocks.Reset();
				// Points the copy at the generated menu, so that delegates reading the section's
				// context reach this call's menu and not the registered source.
				Copy.Context = Generated;
				const int32 Index = InsertIndex(Generated->Sections, Copy.InsertPosition);
				Generated->Sections.Insert(Copy, Index);
				Section = &Generated->Sections[Index];
			}
			else if (SourceSection.ToolMenuSectionDynamic.IsBound())
			{
				// For a section that a parent already supplied, the child adds its entries and may
				// replace the delegate; the label, owner and place stay those of the farthest
				// parent that has it.
				Section->ToolMenuSectionDynamic = SourceSection.ToolMenuSectionDynamic;
			}
			for (const FToolMenuEntry& Entry : SourceSection.Blocks)
			{
				// Positions are resolved against the merged entries, so a child can anchor to a
				// parent's. With Open, Save from the parent, a child's Export set Before Save gets
				// index 1: Open, Export, Save.
				const int32 Index = InsertIndex(Section->Blocks, Entry.InsertPosition);
				Section->Blocks.Insert(Entry, Index);
			}
		}
	}

	// Dynamic sections run once each with the generated menu; then dynamic entries with their section.
	TArray<FName> DynamicSections;
	for (const FToolMenuSection& Section : Generated->Sections)
	{
		if (Section.ToolMenuSectionDynamic.IsBound())
		{
			DynamicSections.Add(Section.Name);
		}
	}
	for (const FName& SectionName : DynamicSections)
	{
		// Looked up by name each time, because a delegate may add or remove sections and so move
		// the array's elements or take this one away.
		FToolMenuSection* Section = Generated->FindSection(SectionName);
		if (Section == nullptr)
		{
			continue;
		}
		// Copied and unbound before the call: the delegate may cause Sections to reallocate, after
		// which the Section pointer must not be used.
		const FNewToolMenuDelegate Construct = Section->ToolMenuSectionDynamic;
		Section->ToolMenuSectionDynamic.Unbind();
		Construct.Execute(Generated);
	}
	for (int32 SectionIndex = 0; SectionIndex < Generated->Sections.Num(); ++SectionIndex)
	{
		for (int32 EntryIndex = 0; EntryIndex < Generated->Sections[SectionIndex].Blocks.Num();)
		{
			if (!Generated->Sections[SectionIndex].Blocks[EntryIndex].Construct.IsBound())
			{
				++EntryIndex;
				continue;
			}
			// The delegate is copied out because the next step destroys the entry that holds it.
			const FNewToolMenuSectionDelegate Construct = Generated->Sections[SectionIndex].Blocks[EntryIndex].Construct;
			Generated->Sections[SectionIndex].Blocks.RemoveAt(EntryIndex);
			// The index does not advance, since the removal moved the next entry into this place.
			// In A, D, B, if D adds X with no position, the result is A, B, X. X is then visited
			// too, so a dynamic entry may add another one.
			Construct.Execute(Generated->Sections[SectionIndex]);
		}
	}
	return Generated;
}

TSharedRef<SWidget> UToolMenus::GenerateWidget(const FName Name, const FToolMenuContext& InMenuContext)
{
	return GenerateWidget(GenerateMenu(Name, InMenuContext));
}

namespace
{
	// Declared ahead because the two functions call each other: filling a menu makes delegates for
	// its submenus, and those delegates fill menus in turn.
	void AddEntriesToMenuBuilder(FMenuBuilder& Builder, UToolMenu* Menu);

	/** A menu-builder delegate that fills the builder from what the choice makes. */
	FNewMenuDelegate ToMenuDelegate(const FNewToolMenuChoice& Choice, const FToolMenuContext& Context)
	{
		if (Choice.NewMenuDelegate.IsBound())
		{
			return Choice.NewMenuDelegate;
		}
		// Choice and Context are captured by value, since the delegate runs when the submenu is
		// opened and the references passed in may be gone by then. The submenu is built anew on
		// each run, and its content can follow the current state.
		return FNewMenuDelegate::CreateLambda([Choice, Context](FMenuBuilder& Builder) {
			if (Choice.NewToolMenuDelegate.IsBound())
			{
				UToolMenu* SubMenu = NewObject<UToolMenu>(UToolMenus::Get());
				// Hands the parent's context down, so entries in the submenu find the same objects
				// and command lists.
				SubMenu->Context = Context;
				Choice.NewToolMenuDelegate.Execute(SubMenu);
				AddEntriesToMenuBuilder(Builder, SubMenu);
			}
			else if (Choice.OnGetContent.IsBound())
			{
				Builder.AddWidget(Choice.OnGetContent.Execute(), FText::GetEmpty());
			}
		});
	}

	// The toolbar counterpart of ToMenuDelegate: a combo button wants a finished widget, so ready
	// content is passed through and the other kinds are wrapped in a menu builder of their own.
	// With no delegate bound, the drop-down is an empty menu.
	FOnGetContent ToContentDelegate(const FNewToolMenuChoice& Choice, const FToolMenuContext& Context, bool bCloseAfterSelection)
	{
		if (Choice.OnGetContent.IsBound())
		{
			return Choice.OnGetContent;
		}
		const FNewMenuDelegate MenuDelegate = ToMenuDelegate(Choice, Context);
		return FOnGetContent::CreateLambda([MenuDelegate, Context, bCloseAfterSelection]() -> TSharedRef<SWidget> {
			FMenuBuilder Builder(bCloseAfterSelection, Context.GetCommandList());
			MenuDelegate.ExecuteIfBound(Builder);
			return Builder.MakeWidget();
		});
	}

	FSlateIcon IconOf(const FToolMenuEntry& Entry)
	{
		// Reads the attribute now, so an icon bound to a function is fixed when the menu is built.
		// The toolbar path passes the attribute itself instead.
		return Entry.Icon.IsSet() ? Entry.Icon.Get() : FSlateIcon();
	}

	void AddEntriesToMenuBuilder(FMenuBuilder& Builder, UToolMenu* Menu)
	{
		for (const FToolMenuSection& Section : Menu->Sections)
		{
			Builder.BeginSection(Section.Name, Section.Label);
			for (const FToolMenuEntry& Entry : Section.Blocks)
			{
				// The order of the tests matters: submenus and command entries are also of type
				// MenuEntry and would be taken for plain action entries if the last branch came
				// first.
				if (Entry.Type == EMultiBlockType::Separator)
				{
					Builder.AddSeparator(Entry.Name);
				}
				else if (Entry.Type == EMultiBlockType::Widget && Entry.Widget.IsValid())
				{
					Builder.AddWidget(Entry.Widget.ToSharedRef(), Entry.Label.Get(FText::GetEmpty()), Entry.WidgetData.bNoIndent, Entry.WidgetData.bSearchable, Entry.ToolTip);
				}
				else if (Entry.SubMenuData.bIsSubMenu)
				{
					Builder.AddSubMenu(Entry.Label, Entry.ToolTip, ToMenuDelegate(Entry.SubMenuData.ConstructMenu, Menu->Context), Entry.SubMenuData.bOpenSubMenuOnClick, IconOf(Entry),
						Entry.bShouldCloseWindowAfterMenuSelection, Entry.Name, Entry.TutorialHighlightName);
				}
				else if (Entry.Command.IsValid())
				{
					// The builder's own list is the context's; an entry's list goes in front of it.
					if (const TSharedPtr<const FUICommandList>& List = Entry.CommandList)
					{
						Builder.PushCommandList(List.ToSharedRef());
					}
					Builder.AddMenuEntry(Entry.Command, Entry.Name, Entry.Label, Entry.ToolTip, IconOf(Entry), Entry.TutorialHighlightName, Entry.Visibility);
					// Must test the same condition as the push, or this entry's command list would
					// stay in force for the entries after it.
					if (Entry.CommandList.IsValid())
					{
						Builder.PopCommandList();
					}
				}
				else if (Entry.Type != EMultiBlockType::None)
				{
					const FUIAction* Action = Entry.Action.GetUIAction();
					Builder.AddMenuEntry(Entry.Label, Entry.ToolTip, IconOf(Entry), Action != nullptr ? *Action : FUIAction(), Entry.Name, Entry.UserInterfaceActionType,
						Entry.TutorialHighlightName, Entry.InputBindingLabel, Entry.Visibility);
				}
			}
			Builder.EndSection();
		}
	}

	/** A toolbar block made from an entry carries the entry's name and, where its kind took none, the entry's
	 *  visibility and style name (separators and widgets included). */
	void NameAddedBlock(FToolBarBuilder& Builder, int32 BlocksBefore, const FToolMenuEntry& Entry)
	{
		const TArray<TSharedRef<const FMultiBlock>>& Blocks = Builder.GetMultiBox()->GetBlocks();
		// An entry that produced no block must stop here, or the last block, made by an earlier
		// entry, would get this one's name. With 3 blocks before, a count still at 3 returns,
		// while 4 means the last block is new.
		if (Blocks.Num() <= BlocksBefore)
		{
			return;
		}
		// The builder made the block as a mutable object; only this generation step still adjusts it.
		FMultiBlock& Added = const_cast<FMultiBlock&>(Blocks.Last().Get());
		if (Added.ExtensionHook.IsNone())
		{
			Added.ExtensionHook = Entry.Name;
		}
		if (!Added.Visibility.IsSet())
		{
			Added.Visibility = Entry.Visibility;
		}
		if (Added.StyleNameOverride.IsNone())
		{
			Added.StyleNameOverride = Entry.StyleNameOverride;
		}
	}

	void AddEntriesToToolBarBuilder(FToolBarBuilder& Builder, UToolMenu* Menu)
	{
		for (const FToolMenuSection& Section : Menu->Sections)
		{
			Builder.BeginSection(Section.Name);
			for (const FToolMenuEntry& Entry : Section.Blocks)
			{
				// Read before anything is added for this entry, because NameAddedBlock recognises
				// a new block by the count having grown.
				const int32 BlocksBefore = Builder.GetMultiBox()->GetBlocks().Num();
				// Begun and ended for each entry, so that one entry's style does not carry over to
				// the next.
				Builder.BeginStyleOverride(Entry.StyleNameOverride);
				if (Entry.Type == EMultiBlockType::Separator)
				{
					Builder.AddSeparator(Entry.Name);
				}
				else if (Entry.Type == EMultiBlockType::Widget && Entry.Widget.IsValid())
				{
					Builder.AddWidget(Entry.Widget.ToSharedRef(), Entry.TutorialHighlightName, Entry.WidgetData.bSearchable, HAlign_Fill, FNewMenuDelegate(), Entry.Visibility);
				}
				else if (Entry.Type == EMultiBlockType::ToolBarComboButton || Entry.SubMenuData.bIsSubMenu)
				{
					const FUIAction* Action = Entry.Action.GetUIAction();
					// A submenu placed in a toolbar is shown as a combo button too, with its
					// content taken from ConstructMenu.
					const FNewToolMenuChoice& Choice = Entry.Type == EMultiBlockType::ToolBarComboButton ? Entry.ToolBarData.ComboButtonContextMenuGenerator : Entry.SubMenuData.ConstructMenu;
					Builder.AddComboButton(Action != nullptr ? *Action : FUIAction(), ToContentDelegate(Choice, Menu->Context, Entry.bShouldCloseWindowAfterMenuSelection), Entry.Label,
						Entry.ToolTip, Entry.Icon, Entry.ToolBarData.bSimpleComboBox, Entry.TutorialHighlightName, Entry.Visibility);
				}
				else if (Entry.Command.IsValid())
				{
					// The builder's own list is the context's; an entry's list goes in front of it.
					if (const TSharedPtr<const FUICommandList>& List = Entry.CommandList)
					{
						Builder.PushCommandList(List.ToSharedRef());
					}
					Builder.AddToolBarButton(Entry.Command, Entry.Name, Entry.Label, Entry.ToolTip, Entry.Icon, Entry.TutorialHighlightName, FNewMenuDelegate(), Entry.Visibility);
					if (Entry.CommandList.IsValid())
					{
						Builder.PopCommandList();
					}
				}
				else if (Entry.Type != EMultiBlockType::None)
				{
					const FUIAction* Action = Entry.Action.GetUIAction();
					Builder.AddToolBarButton(Action != nullptr ? *Action : FUIAction(), Entry.Name, Entry.Label, Entry.ToolTip, Entry.Icon, Entry.UserInterfaceActionType,
						Entry.TutorialHighlightName, Entry.Visibility);
				}
				Builder.EndStyleOverride();
				NameAddedBlock(Builder, BlocksBefore, Entry);
			}
			Builder.EndSection();
		}
	}
}

// Expects a menu from GenerateMenu, as no parents are merged and no dynamic content is run for the
// top level here. The menu type picks the builder: the four toolbar types get a toolbar, and the
// others go through the menu builder.
TSharedRef<SWidget> UToolMenus::GenerateWidget(UToolMenu* GeneratedMenu)
{
	if (GeneratedMenu == nullptr)
	{
		// A null menu still yields a usable widget, so the caller can place the result in a layout
		// without a check.
		return SNullWidget::NullWidget;
	}
	const bool bToolBar = GeneratedMenu->MenuType == EMultiBoxType::ToolBar || GeneratedMenu->MenuType == EMultiBoxType::SlimHorizontalToolBar
		|| GeneratedMenu->MenuType == EMultiBoxType::VerticalToolBar || GeneratedMenu->MenuType == EMultiBoxType::UniformToolBar;
	if (bToolBar)
	{
		FToolBarBuilder Builder(GeneratedMenu->Context.GetCommandList(), FMultiBoxCustomization::None);
		AddEntriesToToolBarBuilder(Builder, GeneratedMenu);
		return Builder.MakeWidget();
	}
	FMenuBuilder Builder(GeneratedMenu->bShouldCloseWindowAfterMenuSelection, GeneratedMenu->Context.GetCommandList());
	AddEntriesToMenuBuilder(Builder, GeneratedMenu);
	return Builder.MakeWidget();
}

void UToolMenus::PushOwner(const FToolMenuOwner InOwner)
{
	State().OwnerStack.Add(InOwner);
}

void UToolMenus::PopOwner(const FToolMenuOwner InOwner)
{
	TArray<FToolMenuOwner>& Stack = State().OwnerStack;
	ensureMsgf(Stack.Num() > 0 && Stack.Last() == InOwner, TEXT("PopOwner of an owner that is not current"));
	// The stack can be empty here, for instance when Reset ran while a scope was still open. The
	// ensure reports that, and this test keeps Pop from running on an empty array.
	if (Stack.Num() > 0)
	{
		Stack.Pop();
	}
}

void UToolMenus::UnregisterOwnerInternal(FToolMenuOwner InOwner)
{
	// Content added outside a scope has an unset owner as well; without this return, an unset
	// owner would match and remove all of it.
	if (!InOwner.IsSet())
	{
		return;
	}
	for (TPair<FName, TObjectPtr<UToolMenu>>& Pair : Menus)
	{
		TArray<FToolMenuSection>& Sections = Pair.Value->Sections;
		// Runs backwards because RemoveAt shifts the later sections down; going forwards would
		// skip the one after each removed section.
		for (int32 Index = Sections.Num() - 1; Index >= 0; --Index)
		{
			FToolMenuSection& Section = Sections[Index];
			// Done in each section, whoever owns it, since an owner may have added entries to
			// other owners' sections. The menus themselves stay registered, even if they end up
			// empty.
			Section.Blocks.RemoveAll([&InOwner](const FToolMenuEntry& Entry) { return Entry.Owner == InOwner; });
			if (Section.Owner == InOwner)
			{
				// The owner's section loses its dynamic content, and goes when others left nothing in it.
				Section.ToolMenuSectionDynamic.Unbind();
				// If owner P still has an entry in a section made by O, removing O keeps the
				// section with P's entry.
				if (Section.Blocks.Num() == 0)
				{
					Sections.RemoveAt(Index);
				}
			}
		}
	}
}

// Test controls.

UToolMenus* FStandInToolMenus::Get()
{
	return UToolMenus::Get();
}

bool FStandInToolMenus::IsToolMenuUIEnabled()
{
	return UToolMenus::IsToolMenuUIEnabled();
}

UToolMenu* FStandInToolMenus::RegisterMenu(FName Name, FName Parent, EMultiBoxType::Type Type, bool bWarnIfAlreadyRegistered)
{
	return UToolMenus::Get()->RegisterMenu(Name, Parent, Type, bWarnIfAlreadyRegistered);
}

UToolMenu* FStandInToolMenus::ExtendMenu(FName Name)
{
	return UToolMenus::Get()->ExtendMenu(Name);
}

UToolMenu* FStandInToolMenus::FindMenu(FName Name)
{
	return UToolMenus::Get()->FindMenu(Name);
}

bool FStandInToolMenus::IsMenuRegistered(FName Name)
{
	return UToolMenus::Get()->IsMenuRegistered(Name);
}

UToolMenu* FStandInToolMenus::GenerateMenu(FName Name, const FToolMenuContext& InMenuContext)
{
	return UToolMenus::Get()->GenerateMenu(Name, InMenuContext);
}

TSharedRef<SWidget> FStandInToolMenus::GenerateWidget(FName Name, const FToolMenuContext& InMenuContext)
{
	return UToolMenus::Get()->GenerateWidget(Name, InMenuContext);
}

FToolMenuSection* FStandInToolMenus::FindSection(UToolMenu* Menu, FName SectionName)
{
	// Accepts the null that RegisterMenu and ExtendMenu return while menus are off, so calls can
	// be chained without a check between them.
	return Menu ? Menu->FindSection(SectionName) : nullptr;
}

FToolMenuOwner FStandInToolMenus::CurrentOwner()
{
	// The leading colons are needed: without them the name would mean this member, which would
	// call itself without end.
	return ::CurrentOwner();
}

bool FStandInToolMenus::HasPendingStartupCallbacks()
{
	return State().StartupCallbacks.IsBound();
}

void FStandInToolMenus::SetMenusEnabled(bool bEnabled)
{
	// Affects later calls only. Menus already registered stay in the registry and can still be
	// found and generated while the switch is off.
	State().bMenusEnabled = bEnabled;
}

void FStandInToolMenus::Reset()
{
	FToolMenusState& S = State();
	S.StartupCallbacks.Clear();
	// The event binding goes too, so that the end of engine start-up does not call in for a list
	// that was just emptied.
	UnregisterPostEngineInit();
	S.OwnerStack.Reset();
	S.bMenusEnabled = true;
	if (UToolMenus::Singleton != nullptr)
	{
		UToolMenus::Singleton->Menus.Reset();
		// Taking the object off the root set lets garbage collection reclaim it. Menu pointers
		// obtained before the reset should not be used afterwards; the next Get makes a new, empty
		// registry.
		UToolMenus::Singleton->RemoveFromRoot();
		UToolMenus::Singleton = nullptr;
	}
}
