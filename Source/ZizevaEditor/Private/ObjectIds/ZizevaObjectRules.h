// Object-id rules: which actor gets an id of its own, which never gets one, and which actors share one id
// as a group object. Reserved actor tags decide first, then the project's ordered rules, then the
// automatic groupings by outliner folder depth and by environment group.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaProjectSettings.h"

class AActor;
class UWorld;

/** The object-id choice of an actor: what its tags hold, what the tag writer writes, what a ruling says. */
enum class EZizevaIdChoice : uint8
{
	/** No reserved tag. */
	Automatic = 0,
	/** "Zizeva.Always": an own id whenever the actor shows. */
	Always = 1,
	/** "Zizeva.Never": no id; the actor reads as background. */
	Never = 2,
	/** "Zizeva.Group." + name: the actor belongs to the group object of that name. */
	Group = 3,
	/** "Zizeva.Single": listed on its own; group rules and automatic groupings skip it. */
	Single = 4,
};

/** What decided a ruling. */
enum class EZizevaIdSource : uint8
{
	None = 0,
	Tag = 1,
	Rule = 2,
	Folder = 3,
	Environment = 4,
};

/** The values of one actor that the project's rules match. */
struct FZizevaActorFacts
{
	/** The outliner label. */
	FString Label;
	/** The actor's class name, then each parent class's, ending with "Actor". */
	TArray<FString> Classes;
	/** The outliner folder path; empty outside any folder. */
	FString Folder;
	/** The package name of the level that holds the actor; empty for the persistent level. */
	FString Sublevel;
	TArray<FName> Tags;
	/** The environment group ("Landscape", "Foliage", "HLOD", "PCG") or empty. */
	FString Environment;
};

/** The ruling of one actor. Actors whose group rulings carry the same key form one object. */
struct FZizevaIdRuling
{
	EZizevaIdChoice Choice = EZizevaIdChoice::Automatic;
	EZizevaIdSource Source = EZizevaIdSource::None;
	/** The group object's display name; empty unless Choice is Group. */
	FString GroupName;
	/** The grouping key; empty unless Choice is Group. */
	FString Key;
	/** The deciding project rule, -1 when no rule decided. */
	int32 RuleIndex = INDEX_NONE;
	/** The deciding tag; none when no tag decided. */
	FName Tag;
};

namespace ZizevaObjectRules
{
	/** The prefix of a group tag. */
	inline constexpr const TCHAR* GroupTagPrefix = TEXT("Zizeva.Group.");
	inline constexpr int32 GroupTagPrefixLength = 13;
	/** The longest name the engine can make (NAME_SIZE less its terminator); a longer one stops the editor. */
	inline constexpr int32 MaxNameLength = 1023;
	/** The longest group name a tag can carry. Longer names are refused by the tag writer; name prompts
	 *  should refuse them first. */
	inline constexpr int32 MaxGroupNameLength = MaxNameLength - GroupTagPrefixLength;

	/** The fixed tags: "Zizeva.Always", "Zizeva.Never", "Zizeva.Single". */
	FName AlwaysTag();
	FName NeverTag();
	FName SingleTag();

	/** The choice the tags express (precedence Never, Always, Single, Group, Automatic). OutGroupName gets the
	 *  trimmed name for Group only; OutTag gets the deciding tag for every choice but Automatic. */
	EZizevaIdChoice ChoiceFromTags(TArrayView<const FName> Tags, FString* OutGroupName = nullptr, FName* OutTag = nullptr);

	/** Removes every reserved tag (group tags with an empty name included), keeping the others' order;
	 *  returns how many went. */
	int32 RemoveIdTags(TArray<FName>& Tags);

	/** Rewrites the tags for the choice: the reserved tags go, then the choice's tag is appended (none for
	 *  Automatic, nor for Group with a blank or over-long name). */
	void ApplyChoiceToTags(TArray<FName>& Tags, EZizevaIdChoice Choice, const FString& GroupName);

	/** Writes the choice onto the actors in one undoable step; only actors whose tags change are modified.
	 *  An over-long group name changes no actor. */
	void SetObjectIdChoice(TArrayView<AActor* const> Actors, EZizevaIdChoice Choice, const FString& GroupName);

	/** The group names the world's actors use, each once ignoring case, sorted ignoring case. */
	TArray<FString> ListGroupNames(const UWorld* World);

	/** The facts of an actor; a null actor gives empty facts. */
	FZizevaActorFacts DescribeActor(const AActor* Actor, const FString& Environment, const FString& Sublevel);

	/** Whole-value wildcard match ignoring case ("*" any run, "?" one character); false for an empty value
	 *  or pattern. */
	bool MatchesPattern(const FString& Value, const FString& Pattern);

	/** The fact value the rule matches, empty when it matches nothing. */
	FString MatchRule(const FZizevaActorFacts& Facts, const FZizevaObjectRule& Rule);

	/** The first Depth segments of the folder path joined by "/"; empty below depth 1 or when the path is
	 *  shallower. */
	FString FolderAtDepth(const FString& Folder, int32 Depth);

	/** The text after the last "/", or the whole path without one. */
	FString LastSegment(const FString& Path);

	/** "group:" + the lower-case name. */
	FString GroupKey(const FString& GroupName);

	/** The ruling of an actor: tags, then the first matching rule, then the folder group at the depth, then
	 *  the environment group. */
	FZizevaIdRuling RuleKeyFor(const FZizevaActorFacts& Facts, TArrayView<const FZizevaObjectRule> Rules, int32 GroupFolderDepth);
}
