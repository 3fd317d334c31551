/*
 * Turns an actor's tags, class, folder, label, sublevel and environment into a ruling whose key
 * decides which actors share an object, and writes tag choices back onto actors. Deciding needs no
 * actor: DescribeActor first copies what it needs into plain facts, and RuleKeyFor works on those
 * facts and the rules alone. Reading and writing meet in the reserved tags, so ChoiceFromTags,
 * RemoveIdTags and ApplyChoiceToTags must agree on what counts as one. No state is kept between
 * calls apart from the fixed tag names.
 */
#include "ObjectIds/ZizevaObjectRules.h"

#include "EngineUtils.h"
#include "GameFramework/Actor.h"
#include "ScopedTransaction.h"

#define LOCTEXT_NAMESPACE "ZizevaObjectRules"

DEFINE_LOG_CATEGORY_STATIC(LogZizevaObjectRules, Log, All);

namespace
{
	/** The trimmed group name of a group tag; false when the tag is no group tag (empty names included). */
	bool ReadGroupTag(const FName& Tag, FString& OutName)
	{
		const FString Text = Tag.ToString();
		if (!Text.StartsWith(ZizevaObjectRules::GroupTagPrefix, ESearchCase::IgnoreCase))
		{
			return false;
		}
		// The chop relies on GroupTagPrefixLength matching the prefix text: "Zizeva.Group. Rocks "
		// loses 13 characters, then its outer spaces, and gives "Rocks".
		OutName = Text.RightChop(ZizevaObjectRules::GroupTagPrefixLength).TrimStartAndEnd();
		return !OutName.IsEmpty();
	}

	// Wider than ReadGroupTag: a group tag with a blank name expresses no choice, yet counts as
	// reserved here so that a rewrite clears it away.
	bool IsReservedTag(const FName& Tag)
	{
		return Tag == ZizevaObjectRules::AlwaysTag() || Tag == ZizevaObjectRules::NeverTag() || Tag == ZizevaObjectRules::SingleTag()
			|| Tag.ToString().StartsWith(ZizevaObjectRules::GroupTagPrefix, ESearchCase::IgnoreCase);
	}

	// Order counts, while FName equality ignores case. Rewriting Always onto [Zizeva.Always, Foo]
	// gives [Foo, Zizeva.Always], which is a change.
	bool SameTags(const TArray<FName>& A, const TArray<FName>& B)
	{
		if (A.Num() != B.Num())
		{
			return false;
		}
		for (int32 Index = 0; Index < A.Num(); ++Index)
		{
			if (A[Index] != B[Index])
			{
				return false;
			}
		}
		return true;
	}
}

FName ZizevaObjectRules::AlwaysTag()
{
	static const FName Tag(TEXT("Zizeva.Always"));
	return Tag;
}

FName ZizevaObjectRules::NeverTag()
{
	static const FName Tag(TEXT("Zizeva.Never"));
	return Tag;
}

FName ZizevaObjectRules::SingleTag()
{
	static const FName Tag(TEXT("Zizeva.Single"));
	return Tag;
}

EZizevaIdChoice ZizevaObjectRules::ChoiceFromTags(TArrayView<const FName> Tags, FString* OutGroupName, FName* OutTag)
{
	bool bAlways = false;
	bool bSingle = false;
	bool bHasGroup = false;
	FString GroupName;
	FName GroupTag;
	// Never returns at once because nothing outranks it; the other finds wait for the end of the
	// loop, since a later tag may still be Never. Of several group tags the first with a non-blank
	// name wins. The out parameters stay untouched when the result is Automatic.
	for (const FName& Tag : Tags)
	{
		if (Tag == NeverTag())
		{
			if (OutTag)
			{
				*OutTag = Tag;
			}
			return EZizevaIdChoice::Never;
		}
		if (Tag == AlwaysTag())
		{
			bAlways = true;
		}
		else if (Tag == SingleTag())
		{
			bSingle = true;
		}
		else if (!bHasGroup && ReadGroupTag(Tag, GroupName))
		{
			bHasGroup = true;
			GroupTag = Tag;
		}
	}

	if (bAlways || bSingle)
	{
		if (OutTag)
		{
			*OutTag = bAlways ? AlwaysTag() : SingleTag();
		}
		return bAlways ? EZizevaIdChoice::Always : EZizevaIdChoice::Single;
	}
	if (bHasGroup)
	{
		if (OutGroupName)
		{
			*OutGroupName = GroupName;
		}
		if (OutTag)
		{
			*OutTag = GroupTag;
		}
		return EZizevaIdChoice::Group;
	}
	return EZizevaIdChoice::Automatic;
}

int32 ZizevaObjectRules::RemoveIdTags(TArray<FName>& Tags)
{
	return Tags.RemoveAll([](const FName& Tag) { return IsReservedTag(Tag); });
}

void ZizevaObjectRules::ApplyChoiceToTags(TArray<FName>& Tags, EZizevaIdChoice Choice, const FString& GroupName)
{
	// Runs for every choice, so Automatic, or Group with a blank name, leaves the actor with no
	// reserved tag.
	RemoveIdTags(Tags);
	switch (Choice)
	{
	case EZizevaIdChoice::Always:
		Tags.Add(AlwaysTag());
		break;
	case EZizevaIdChoice::Never:
		Tags.Add(NeverTag());
		break;
	case EZizevaIdChoice::Single:
		Tags.Add(SingleTag());
		break;
	case EZizevaIdChoice::Group:
	{
		const FString Trimmed = GroupName.TrimStartAndEnd();
		// A name past the engine's name length would stop the editor when the tag is made.
		if (!Trimmed.IsEmpty() && Trimmed.Len() <= MaxGroupNameLength)
		{
			Tags.Add(FName(*(FString(GroupTagPrefix) + Trimmed)));
		}
		break;
	}
	default:
		break;
	}
}

void ZizevaObjectRules::SetObjectIdChoice(TArrayView<AActor* const> Actors, EZizevaIdChoice Choice, const FString& GroupName)
{
	// Checked before any actor is touched: ApplyChoiceToTags would strip the old choice and then
	// add nothing for such a name. The limit is 1023 - 13 = 1010 characters after trimming. A
	// blank name passes and clears the choice.
	if (Choice == EZizevaIdChoice::Group && GroupName.TrimStartAndEnd().Len() > MaxGroupNameLength)
	{
		UE_LOG(LogZizevaObjectRules, Warning, TEXT("The group name is longer than %d characters; no actor was changed."), MaxGroupNameLength);
		return;
	}

	const FScopedTransaction Transaction(LOCTEXT("SetObjectId", "Set Zizeva object id"));
	for (AActor* Actor : Actors)
	{
		if (!IsValid(Actor))
		{
			continue;
		}
		// Works on a copy, so an actor whose tags come out the same is neither recorded for undo
		// nor marked as changed.
		TArray<FName> NewTags = Actor->Tags;
		ApplyChoiceToTags(NewTags, Choice, GroupName);
		if (!SameTags(NewTags, Actor->Tags))
		{
			// Must come before the assignment, as the transaction stores the state the actor has
			// at this call.
			Actor->Modify();
			Actor->Tags = MoveTemp(NewTags);
		}
	}
}

TArray<FString> ZizevaObjectRules::ListGroupNames(const UWorld* World)
{
	TArray<FString> Names;
	if (!World)
	{
		return Names;
	}
	TSet<FString> Seen;
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		FString Name;
		// Only a deciding group tag counts: an actor that also carries Always adds no name. The
		// first spelling met is the one listed.
		if (ChoiceFromTags(It->Tags, &Name) == EZizevaIdChoice::Group && !Seen.Contains(Name.ToLower()))
		{
			Seen.Add(Name.ToLower());
			Names.Add(MoveTemp(Name));
		}
	}
	Names.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
	return Names;
}

FZizevaActorFacts ZizevaObjectRules::DescribeActor(const AActor* Actor, const FString& Environment, const FString& Sublevel)
{
	FZizevaActorFacts Facts;
	if (!Actor)
	{
		return Facts;
	}
	Facts.Label = Actor->GetActorLabel();
	// Runs from the most derived class upwards, and MatchRule depends on that order to return the
	// closest class.
	for (const UClass* Class = Actor->GetClass(); Class; Class = Class->GetSuperClass())
	{
		Facts.Classes.Add(Class->GetName());
		if (Class == AActor::StaticClass())
		{
			break;
		}
	}
	// The root folder is the empty name, whose text is "None"; it is no folder.
	const FName FolderPath = Actor->GetFolderPath();
	if (!FolderPath.IsNone())
	{
		Facts.Folder = FolderPath.ToString();
	}
	Facts.Sublevel = Sublevel;
	Facts.Tags = Actor->Tags;
	Facts.Environment = Environment;
	return Facts;
}

bool ZizevaObjectRules::MatchesPattern(const FString& Value, const FString& Pattern)
{
	// The empty checks keep "*" from matching an actor without a folder, and let MatchRule use an
	// empty result to mean no match.
	return !Value.IsEmpty() && !Pattern.IsEmpty() && Value.MatchesWildcard(Pattern, ESearchCase::IgnoreCase);
}

FString ZizevaObjectRules::MatchRule(const FZizevaActorFacts& Facts, const FZizevaObjectRule& Rule)
{
	// With classes PointLight, Light, Actor and the pattern "*Light", this returns "PointLight".
	const auto FirstMatch = [&Rule](const TArray<FString>& Values) -> FString
	{
		for (const FString& Value : Values)
		{
			if (MatchesPattern(Value, Rule.Pattern))
			{
				return Value;
			}
		}
		return FString();
	};
	const auto Single = [&Rule](const FString& Value) { return MatchesPattern(Value, Rule.Pattern) ? Value : FString(); };

	switch (Rule.Match)
	{
	case EZizevaObjectMatch::Folder:
		return Single(Facts.Folder);
	case EZizevaObjectMatch::Class:
		return FirstMatch(Facts.Classes);
	case EZizevaObjectMatch::Label:
		return Single(Facts.Label);
	case EZizevaObjectMatch::Sublevel:
		return Single(Facts.Sublevel);
	case EZizevaObjectMatch::Tag:
		for (const FName& Tag : Facts.Tags)
		{
			FString Text = Tag.ToString();
			if (MatchesPattern(Text, Rule.Pattern))
			{
				return Text;
			}
		}
		return FString();
	default:
		return FString();
	}
}

FString ZizevaObjectRules::FolderAtDepth(const FString& Folder, int32 Depth)
{
	if (Depth < 1)
	{
		return FString();
	}
	TArray<FString> Pieces;
	// Empty pieces are dropped, so "Town//Houses/Old" at depth 2 gives "Town/Houses", and at depth
	// 4 gives nothing.
	Folder.ParseIntoArray(Pieces, TEXT("/"), true);
	if (Pieces.Num() < Depth)
	{
		return FString();
	}
	Pieces.SetNum(Depth);
	return FString::Join(Pieces, TEXT("/"));
}

FString ZizevaObjectRules::LastSegment(const FString& Path)
{
	int32 Slash = INDEX_NONE;
	return Path.FindLastChar(TEXT('/'), Slash) ? Path.RightChop(Slash + 1) : Path;
}

// Shared by group tags and named group rules, so the tag "Zizeva.Group.Rocks" and a rule naming
// "rocks" both give "group:rocks" and form one object.
FString ZizevaObjectRules::GroupKey(const FString& GroupName)
{
	return TEXT("group:") + GroupName.ToLower();
}

FZizevaIdRuling ZizevaObjectRules::RuleKeyFor(const FZizevaActorFacts& Facts, TArrayView<const FZizevaObjectRule> Rules, int32 GroupFolderDepth)
{
	FZizevaIdRuling Ruling;

	FString TagGroup;
	FName DecidingTag;
	const EZizevaIdChoice TagChoice = ChoiceFromTags(Facts.Tags, &TagGroup, &DecidingTag);
	if (TagChoice == EZizevaIdChoice::Always || TagChoice == EZizevaIdChoice::Never || TagChoice == EZizevaIdChoice::Group)
	{
		Ruling.Choice = TagChoice;
		Ruling.Source = EZizevaIdSource::Tag;
		Ruling.Tag = DecidingTag;
		if (TagChoice == EZizevaIdChoice::Group)
		{
			Ruling.GroupName = TagGroup;
			Ruling.Key = GroupKey(TagGroup);
		}
		return Ruling;
	}

	const bool bSingle = TagChoice == EZizevaIdChoice::Single;
	for (int32 Index = 0; Index < Rules.Num(); ++Index)
	{
		const FZizevaObjectRule& Rule = Rules[Index];
		// Single skips only the grouping rules; an Always or Never rule further down can still
		// decide.
		if (bSingle && Rule.Action == EZizevaObjectAction::Group)
		{
			continue;
		}
		const FString Matched = MatchRule(Facts, Rule);
		if (Matched.IsEmpty())
		{
			continue;
		}
		Ruling.Source = EZizevaIdSource::Rule;
		Ruling.RuleIndex = Index;
		switch (Rule.Action)
		{
		case EZizevaObjectAction::Always:
			Ruling.Choice = EZizevaIdChoice::Always;
			break;
		case EZizevaObjectAction::Never:
			Ruling.Choice = EZizevaIdChoice::Never;
			break;
		default:
		{
			Ruling.Choice = EZizevaIdChoice::Group;
			const FString Named = Rule.GroupName.TrimStartAndEnd();
			Ruling.GroupName = Named.IsEmpty() ? LastSegment(Matched) : Named;
			Ruling.Key = Named.IsEmpty() ? FString::Printf(TEXT("rule%d:%s"), Index, *Matched.ToLower()) : GroupKey(Named);
			break;
		}
		}
		return Ruling;
	}

	// Has to stand before the folder and environment steps, which would otherwise group the actor.
	// Choice stays Automatic; the source and tag show that Single decided.
	if (bSingle)
	{
		Ruling.Source = EZizevaIdSource::Tag;
		Ruling.Tag = SingleTag();
		return Ruling;
	}

	const FString Prefix = FolderAtDepth(Facts.Folder, GroupFolderDepth);
	if (!Prefix.IsEmpty())
	{
		Ruling.Choice = EZizevaIdChoice::Group;
		Ruling.Source = EZizevaIdSource::Folder;
		Ruling.GroupName = LastSegment(Prefix);
		// The key holds the whole prefix, not just the shown name: "North/Rocks" and "South/Rocks"
		// at depth 2 are both called "Rocks" but remain two objects.
		Ruling.Key = TEXT("folder:") + Prefix.ToLower();
		return Ruling;
	}

	if (!Facts.Environment.IsEmpty())
	{
		Ruling.Choice = EZizevaIdChoice::Group;
		Ruling.Source = EZizevaIdSource::Environment;
		Ruling.GroupName = Facts.Environment;
		Ruling.Key = TEXT("env:") + Facts.Environment;
	}
	return Ruling;
}

#undef LOCTEXT_NAMESPACE
