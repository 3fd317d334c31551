// Reflected types the CoreUObject tests work on: every property kind the header tool supports, an enum
// with display names, settings classes of both config files, and objects that record calls.
#pragma once

#include "CoreMinimal.h"
#include "Engine/DeveloperSettings.h"
#include "Templates/SubclassOf.h"
#include "UObject/Object.h"
#include "UObject/ObjectPtr.h"
#include "UObject/SoftObjectPath.h"
#include "UObject/SoftObjectPtr.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "UObjectTestFixture.generated.h"

/** Which deployment the fixture talks to. */
UENUM(BlueprintType)
enum class EFixtureEnvironment : uint8
{
	/** The public service. */
	Production UMETA(DisplayName = "Production"),
	Staging UMETA(DisplayName = "Staging Service"),
	LocalMachine = 5,
	Custom UMETA(DisplayName = "Custom URLs", ToolTip = "Enter the \"URLs\" below."),
};

UENUM()
enum class EFixtureWide : int32
{
	Negative = -2,
	Big = 100000,
};

/** One rule.
 *  The first match decides. */
USTRUCT(BlueprintType)
struct FFixtureRule
{
	GENERATED_BODY()

	UPROPERTY(EditAnywhere, Category = "Objects")
	EFixtureEnvironment Match = EFixtureEnvironment::Staging;

	// Wildcard pattern, not case sensitive.
	UPROPERTY(EditAnywhere, Category = "Objects")
	FString Pattern;

	UPROPERTY(EditAnywhere, Category = "Objects",
		meta = (EditCondition = "Match == EFixtureEnvironment::Custom",
			EditConditionHides))
	FString GroupName;

	UPROPERTY()
	TArray<int32> Weights;
};

USTRUCT()
struct FFixtureDerivedRule : public FFixtureRule
{
	GENERATED_BODY()

	UPROPERTY()
	float Scale = 1.5f;
};

/** Bit-fields next to other members: each flag is one bit of its own field. */
USTRUCT()
struct FFixtureFlags
{
	GENERATED_BODY()

	UPROPERTY()
	FString Name = TEXT("flags");

	UPROPERTY()
	uint8 bFirst : 1;

	UPROPERTY()
	uint8 bSecond : 1;

	UPROPERTY()
	uint32 bWide : 1;

	FFixtureFlags()
		: bFirst(1), bSecond(0), bWide(1)
	{
	}
};

namespace FixtureTypes
{
	/** A struct that holds values of its own type. */
	USTRUCT()
	struct FFixtureTreeNode
	{
		GENERATED_BODY()

		UPROPERTY()
		int64 Id = 0;

		UPROPERTY()
		TArray<FFixtureTreeNode> Children;
	};
}

UCLASS(config = Engine, defaultconfig, meta = (DisplayName = "Fixture Settings"))
class UFixtureSettings : public UDeveloperSettings
{
	GENERATED_BODY()

public:
	UFixtureSettings();

	virtual FName GetCategoryName() const override { return FName(TEXT("Plugins")); }

	UPROPERTY(Config, EditAnywhere, Category = "Kinds")
	bool bEnabled = true;

	/** Long edge in pixels; 0 uses the preset. */
	UPROPERTY(Config, EditAnywhere, Category = "Kinds", AdvancedDisplay, meta = (ClampMin = "0", ClampMax = 4096))
	int32 LongEdge = 0;

	UPROPERTY(Config)
	int64 BigNumber = 0;

	UPROPERTY(Config)
	uint8 SmallNumber = 0;

	UPROPERTY(Config)
	float Share = 0.0001f;

	UPROPERTY(Config)
	double Precise = 0.0;

	UPROPERTY(Config, EditAnywhere, Category = "Environment")
	FString Url;

	UPROPERTY(Config)
	FName Tag;

	UPROPERTY(Config)
	FText Title;

	UPROPERTY(Config, EditAnywhere, Category = "Environment")
	EFixtureEnvironment Environment = EFixtureEnvironment::Staging;

	UPROPERTY(Config)
	EFixtureWide Wide = EFixtureWide::Big;

	UPROPERTY(Config)
	TArray<FString> Passes{TEXT("beauty")};

	UPROPERTY(Config, EditAnywhere, Category = "Objects")
	TArray<FFixtureRule> Rules;

	UPROPERTY(Config)
	FFixtureRule DefaultRule;

	UPROPERTY(Config, meta = (AllowedClasses = "/Script/Engine.World"))
	FSoftObjectPath Graph;

	UPROPERTY(Config)
	TArray<EFixtureEnvironment> Environments;

	UPROPERTY(Config)
	uint8 bBitFlag : 1;

	UPROPERTY(Transient)
	TObjectPtr<UObject> Target;

	UPROPERTY()
	TWeakObjectPtr<UObject> WeakTarget;

	UPROPERTY()
	TMap<FString, int32> Counts;

	UPROPERTY()
	TSet<FName> Names;

	UPROPERTY(VisibleAnywhere)
	int32 NotConfig = 0;

	int32 NotReflected = 0;
};

UCLASS(config = EditorPerProjectUserSettings)
class UFixturePreferences : public UDeveloperSettings
{
	GENERATED_BODY()

public:
	UPROPERTY(Config, EditAnywhere, Category = "Notifications", meta = (DisplayName = "Show success notifications"))
	bool bShowToasts = true;

	UPROPERTY(Config)
	FString SendProjectId;
};

DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FFixtureChanged, int32, Value, const FString&, Text);
DECLARE_DYNAMIC_DELEGATE_RetVal_OneParam(int32, FFixtureQuery, int32, Input);

/** Records the calls it receives. */
UCLASS()
class UFixtureListener : public UObject
{
	GENERATED_BODY()

public:
	UFUNCTION()
	void OnValue(int32 Value, const FString& Text) { Record(FString::Printf(TEXT("%s:Value:%d:%s"), *GetName(), Value, *Text)); }

	UFUNCTION()
	void OnOther(int32 Value, const FString& Text) { Record(FString::Printf(TEXT("%s:Other:%d:%s"), *GetName(), Value, *Text)); }

	UFUNCTION()
	int32 Twice(int32 Input) const { return Input * 2; }

	/** The parts with the separator between them. */
	UFUNCTION(BlueprintPure)
	static FString Joined(const TArray<FString>& Parts, const FString& Separator) { return FString::Join(Parts, *Separator); }

	/** The class default object of the class when Outer is an object of it, else null. */
	UFUNCTION()
	static UObject* DefaultOfOuter(TSubclassOf<UFixtureListener> Class, const UObject* Outer, const bool bExact)
	{
		return Class && Outer && (bExact ? Outer->GetClass() == Class.Get() : Outer->IsA(Class.Get())) ? Class->GetDefaultObject() : nullptr;
	}

	void OnNative(int32 Value) { Record(FString::Printf(TEXT("%s:Native:%d"), *GetName(), Value)); }

	/** The calls of every listener, in the order they happened. */
	static TArray<FString>& AllCalls()
	{
		static TArray<FString> Calls;
		return Calls;
	}

	virtual void BeginDestroy() override
	{
		++DestroyCalls();
		Super::BeginDestroy();
	}

	static int32& DestroyCalls()
	{
		static int32 Count = 0;
		return Count;
	}

	TArray<FString> Calls;

protected:
	/** Splits Text at its first comma into OutLeft and OutRight; false (and both empty) without a comma. */
	UFUNCTION(BlueprintCallable)
	bool SplitAtComma(const FString& Text, FString& OutLeft, FString& OutRight)
	{
		Record(FString::Printf(TEXT("%s:Split:%s"), *GetName(), *Text));
		return Text.Split(TEXT(","), &OutLeft, &OutRight);
	}

private:
	void Record(const FString& Call)
	{
		Calls.Add(Call);
		AllCalls().Add(Call);
	}
};

/** A listener whose functions are all its base's. */
UCLASS()
class UFixtureQuietListener : public UFixtureListener
{
	GENERATED_BODY()
};

UCLASS()
class UFixtureBroadcaster : public UObject
{
	GENERATED_BODY()

public:
	UPROPERTY(BlueprintAssignable)
	FFixtureChanged OnChanged;
};

/** A reflected struct declared inside a reflected class, and markup the header tool must read around. */
UCLASS()
class UFixtureOuter : public UObject
{
	GENERATED_BODY()

public:
	USTRUCT()
	struct FInner
	{
		GENERATED_BODY()

		UPROPERTY()
		int32 Value = 0;
	};

	// A comment that mentions UPROPERTY(Config) int32 NotAProperty; is only a comment.
	UPROPERTY(EditAnywhere,
		Category = "Nested", // specifiers may span lines
		meta = (ToolTip = "Braces { and ( inside strings are text",
			DisplayName = "Inner value"))
	FInner Inner;

	UPROPERTY()
	TMap<FName, TArray<FInner>> InnersByName = {};

#if WITH_EDITORONLY_DATA
	UPROPERTY()
	FString EditorOnlyNote{TEXT("UCLASS(\"not markup\")")};
#endif

#if 0
	UPROPERTY() this is not C++ and must be ignored (
#endif

private:
	UPROPERTY()
	int32 PrivateCount = 4;
};

/** Built through the object initializer constructor, declared the legacy way. */
UCLASS()
class UFixtureLegacyObject : public UObject
{
	GENERATED_UCLASS_BODY()

	UPROPERTY()
	int32 FromInitializer;

	UPROPERTY()
	int32 LeftZero;
};

/** A struct that holds an object, for the garbage collector's tests. */
USTRUCT()
struct FFixtureHolding
{
	GENERATED_BODY()

	UPROPERTY()
	TObjectPtr<UObject> Object;
};

inline bool operator==(const FFixtureHolding& A, const FFixtureHolding& B)
{
	return A.Object == B.Object;
}

inline uint32 GetTypeHash(const FFixtureHolding& Value)
{
	return GetTypeHash(Value.Object);
}

/** A struct that holds values of its own type, and an object deep inside them. */
USTRUCT()
struct FFixtureHoldingTree
{
	GENERATED_BODY()

	UPROPERTY()
	TArray<FFixtureHoldingTree> Children;

	UPROPERTY()
	TObjectPtr<UObject> Object;
};

/** Holds objects in every way the garbage collector tells apart: hard references (members, structs, containers)
 *  that keep an object, and weak, soft and plain pointers that do not. */
UCLASS()
class UFixtureHolder : public UObject
{
	GENERATED_BODY()

public:
	UPROPERTY()
	TObjectPtr<UObject> Held;

	UPROPERTY(Transient)
	TObjectPtr<UObject> HeldTransient;

	UPROPERTY()
	TArray<TObjectPtr<UObject>> HeldInArray;

	UPROPERTY()
	FFixtureHolding HeldInStruct;

	UPROPERTY()
	TArray<FFixtureHolding> HeldInStructArray;

	UPROPERTY()
	FFixtureHoldingTree HeldInTree;

	UPROPERTY()
	TMap<FName, TObjectPtr<UObject>> HeldAsMapValue;

	UPROPERTY()
	TMap<TObjectPtr<UObject>, int32> HeldAsMapKey;

	UPROPERTY()
	TSet<TObjectPtr<UObject>> HeldInSet;

	/** Hashed by the object the struct holds. */
	UPROPERTY()
	TSet<FFixtureHolding> HeldInStructSet;

	UPROPERTY()
	TWeakObjectPtr<UObject> Weak;

	UPROPERTY()
	TSoftObjectPtr<UObject> Soft;

	/** Not reflected: the collector does not see it. */
	UObject* Raw = nullptr;
};
