// Objects: construction, names and paths, class default objects, casts, and the references that watch
// them (weak, strong, soft) while objects are destroyed or marked as garbage.

#include "UObjectTestFixture.h"

#include "StandIn/StandInGameThread.h"
#include "StandIn/StandInObjects.h"
#include "UObject/Package.h"
#include "UObject/StrongObjectPtr.h"
#include "UObject/UnrealType.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	std::string Str(const FString& Value)
	{
		return std::string(TCHAR_TO_UTF8(*Value));
	}
}

TEST(UObjectObjects, NewObjectNamesPathsAndOuters)
{
	UPackage* Transient = GetTransientPackage();
	EXPECT_EQ(Str(Transient->GetPathName()), "/Engine/Transient");
	EXPECT_TRUE(Transient->IsRooted());

	UFixtureListener* First = NewObject<UFixtureListener>();
	UFixtureListener* Second = NewObject<UFixtureListener>();
	EXPECT_EQ(First->GetOuter(), Transient);
	EXPECT_EQ(First->GetClass(), UFixtureListener::StaticClass());
	EXPECT_TRUE(Str(First->GetName()).rfind("FixtureListener_", 0) == 0);
	EXPECT_NE(First->GetFName(), Second->GetFName());

	UFixtureListener* Named = NewObject<UFixtureListener>(Transient, TEXT("Door_L"));
	UFixtureListener* Inner = NewObject<UFixtureListener>(Named, TEXT("Component"));
	UFixtureListener* Deeper = NewObject<UFixtureListener>(Inner, TEXT("Part"));
	EXPECT_EQ(Str(Named->GetPathName()), "/Engine/Transient.Door_L");
	EXPECT_EQ(Str(Inner->GetPathName()), "/Engine/Transient.Door_L:Component") << "a subobject of a top-level object";
	EXPECT_EQ(Str(Deeper->GetPathName()), "/Engine/Transient.Door_L:Component.Part");
	EXPECT_EQ(Str(Deeper->GetPathName(Named)), "Component.Part");
	EXPECT_EQ(Str(Deeper->GetFullName()), "FixtureListener /Engine/Transient.Door_L:Component.Part");
	EXPECT_EQ(Deeper->GetOutermost(), Transient);
	EXPECT_EQ(Deeper->GetTypedOuter<UFixtureListener>(), Inner);
	EXPECT_TRUE(Deeper->IsIn(Named));
	EXPECT_FALSE(Named->IsIn(Deeper));

	EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("/Engine/Transient.Door_L:Component.Part")), Deeper);
	EXPECT_EQ(FindObject<UFixtureListener>(Named, TEXT("Component")), Inner);
	EXPECT_EQ(FindObject<UFixtureBroadcaster>(Named, TEXT("Component")), nullptr);
	EXPECT_EQ(FindObject<UObject>(nullptr, TEXT("/Engine/Transient.Missing")), nullptr);
	EXPECT_EQ(FindObject<UObject>(nullptr, TEXT("/Engine/Transient.Door_L:")), nullptr);

	// Packages made on request hold objects like any other outer.
	UPackage* Map = CreatePackage(TEXT("/Game/Maps/Main"));
	EXPECT_EQ(CreatePackage(TEXT("/Game/Maps/Main")), Map);
	UFixtureListener* World = NewObject<UFixtureListener>(Map, TEXT("Main"));
	EXPECT_EQ(Str(World->GetPathName()), "/Game/Maps/Main.Main");
	EXPECT_EQ(FSoftObjectPath(World).ResolveObject(), World);

	FStandInObjects::DestroyObject(Named);
	EXPECT_EQ(StaticFindObject(nullptr, nullptr, TEXT("/Engine/Transient.Door_L:Component")), nullptr) << "inner objects go with their outer";
	EXPECT_NE(NewObject<UFixtureListener>(Transient, TEXT("Door_L")), nullptr) << "the name is free again";
}

TEST(UObjectObjects, ConstructorsRunAndMemoryStartsZeroed)
{
	UFixtureLegacyObject* Legacy = NewObject<UFixtureLegacyObject>();
	EXPECT_EQ(Legacy->FromInitializer, 1) << "the object initializer reaches the constructor";
	EXPECT_EQ(Legacy->LeftZero, 0) << "members without an initializer start at zero";

	UFixtureSettings* Settings = NewObject<UFixtureSettings>();
	EXPECT_EQ(Settings->NotReflected, 7) << "the class's default constructor runs";

	const UClass* Class = UFixtureSettings::StaticClass();
	UObject* Default = Class->GetDefaultObject();
	EXPECT_EQ(Default, GetDefault<UFixtureSettings>());
	EXPECT_EQ(Default, GetMutableDefault<UFixtureSettings>());
	EXPECT_EQ(Default->GetOuter(), Class->GetOuter());
	EXPECT_EQ(Str(Default->GetPathName()), "/Script/UObjectTests.Default__FixtureSettings");
	EXPECT_TRUE(Default->HasAllFlags(RF_ClassDefaultObject | RF_ArchetypeObject));
	EXPECT_TRUE(Default->IsTemplate());
	EXPECT_FALSE(Settings->IsTemplate());
	EXPECT_NE(UDeveloperSettings::StaticClass()->GetDefaultObject(), nullptr) << "abstract classes have default objects too";
}

TEST(UObjectObjects, DeveloperSettingsDescribeTheirPlaceInTheSettingsWindow)
{
	const UFixtureSettings* Settings = GetDefault<UFixtureSettings>();
	EXPECT_EQ(Str(Settings->GetContainerName().ToString()), "Project");
	EXPECT_EQ(Str(Settings->GetCategoryName().ToString()), "Plugins");
	EXPECT_EQ(Str(Settings->GetSectionName().ToString()), "FixtureSettings");
	EXPECT_EQ(Str(Settings->GetSectionText().ToString()), "Fixture Settings");

	const UFixturePreferences* Preferences = GetDefault<UFixturePreferences>();
	EXPECT_EQ(Str(Preferences->GetContainerName().ToString()), "Editor");
	EXPECT_EQ(Str(Preferences->GetCategoryName().ToString()), "Game");
	EXPECT_EQ(Str(Preferences->GetSectionText().ToString()), "Fixture Preferences");
	EXPECT_EQ(Str(Preferences->GetSectionDescription().ToString()), "Fixture Preferences");
}

TEST(UObjectObjects, CastsFollowTheReflectedClasses)
{
	UObject* Object = NewObject<UFixtureSettings>();
	EXPECT_TRUE(Object->IsA<UDeveloperSettings>());
	EXPECT_TRUE(Object->IsA(UObject::StaticClass()));
	EXPECT_FALSE(Object->IsA<UFixturePreferences>());
	EXPECT_EQ(Cast<UFixtureSettings>(Object), Object);
	EXPECT_EQ(Cast<UDeveloperSettings>(Object), Object);
	EXPECT_EQ(Cast<UFixturePreferences>(Object), nullptr);
	EXPECT_EQ(Cast<UFixturePreferences>((UObject*)nullptr), nullptr);
	EXPECT_EQ(ExactCast<UDeveloperSettings>(Object), nullptr);
	EXPECT_EQ(CastChecked<UDeveloperSettings>(Object), Object);
	const UObject* ConstObject = Object;
	EXPECT_EQ(Cast<UFixtureSettings>(ConstObject), ConstObject);
	TObjectPtr<UObject> Ptr = Object;
	EXPECT_EQ(Cast<UFixtureSettings>(Ptr), Object);
	EXPECT_TRUE(UFixtureSettings::StaticClass()->IsA<UClass>());
}

TEST(UObjectObjects, WeakPointersExpireWhenTheObjectGoes)
{
	UFixtureListener* Object = NewObject<UFixtureListener>();
	TWeakObjectPtr<UFixtureListener> Weak(Object);
	TWeakObjectPtr<UObject> Base = Weak;
	TWeakObjectPtr<UFixtureListener> Copy = Object;
	TWeakObjectPtr<UFixtureListener> Unset;
	EXPECT_TRUE(Weak.IsValid());
	EXPECT_EQ(Weak.Get(), Object);
	EXPECT_EQ(Base.Get(), (UObject*)Object);
	EXPECT_TRUE(Weak == Copy);
	EXPECT_EQ(GetTypeHash(Weak), GetTypeHash(Copy));
	EXPECT_TRUE(Weak == Object);
	EXPECT_TRUE(Unset.IsExplicitlyNull());
	EXPECT_FALSE(Unset.IsStale());

	const int32 DestroyCalls = UFixtureListener::DestroyCalls();
	FStandInObjects::DestroyObject(Object);
	EXPECT_EQ(UFixtureListener::DestroyCalls(), DestroyCalls + 1) << "BeginDestroy ran";
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_EQ(Weak.Get(), nullptr);
	EXPECT_EQ(Base.Get(), nullptr);
	EXPECT_TRUE(Weak.IsStale());
	EXPECT_FALSE(Weak.IsExplicitlyNull());
	EXPECT_TRUE(Weak == Unset) << "pointers to nothing live compare equal";

	// A new object in the same slot is not mistaken for the old one.
	UFixtureListener* Next = NewObject<UFixtureListener>();
	EXPECT_EQ(Weak.Get(), nullptr);
	EXPECT_FALSE(Weak.HasSameIndexAndSerialNumber(TWeakObjectPtr<UFixtureListener>(Next)));
	Weak = Next;
	EXPECT_EQ(Weak.Get(), Next);
	Weak.Reset();
	EXPECT_TRUE(Weak.IsExplicitlyNull());
}

TEST(UObjectObjects, GarbageObjectsReadAsGoneAndAreCollected)
{
	UFixtureListener* Garbage = NewObject<UFixtureListener>();
	UFixtureListener* Held = NewObject<UFixtureListener>();
	UFixtureListener* Rooted = NewObject<UFixtureListener>();
	UFixtureListener* Alive = NewObject<UFixtureListener>();
	TWeakObjectPtr<UFixtureListener> WeakGarbage(Garbage);
	TWeakObjectPtr<UFixtureListener> WeakHeld(Held);
	TWeakObjectPtr<UFixtureListener> WeakRooted(Rooted);
	TWeakObjectPtr<UFixtureListener> WeakAlive(Alive);
	TStrongObjectPtr<UFixtureListener> Strong(Held);
	// Held as well: a collection frees what nothing holds.
	TStrongObjectPtr<UFixtureListener> StrongAlive(Alive);
	Rooted->AddToRoot();

	for (UFixtureListener* Object : {Garbage, Held, Rooted})
	{
		if (Object != Rooted)
		{
			Object->MarkAsGarbage();
		}
	}
	EXPECT_FALSE(IsValid(Garbage));
	EXPECT_TRUE(IsValid(Alive));
	EXPECT_FALSE(IsValid(nullptr));
	EXPECT_EQ(WeakGarbage.Get(), nullptr) << "a garbage object reads as gone";
	EXPECT_EQ(WeakGarbage.Get(true), Garbage);
	EXPECT_TRUE(WeakGarbage.IsStale());
	EXPECT_FALSE(WeakGarbage.IsStale(false));

	const int32 Before = FStandInObjects::GetObjectCount();
	EXPECT_GE(FStandInObjects::CollectGarbage(), 1);
	EXPECT_LE(FStandInObjects::GetObjectCount(), Before - 1);
	EXPECT_EQ(WeakGarbage.Get(true), nullptr) << "collected";
	EXPECT_EQ(WeakHeld.Get(true), Held) << "a strong pointer keeps even a garbage object";
	EXPECT_EQ(WeakRooted.Get(), Rooted);
	EXPECT_EQ(WeakAlive.Get(), Alive);

	Strong.Reset();
	FStandInObjects::CollectGarbage();
	EXPECT_EQ(WeakHeld.Get(true), nullptr);
	Rooted->RemoveFromRoot();
}

TEST(UObjectObjects, TheCollectorFreesWhatNoHardReferenceReachesFromTheRoots)
{
	struct FCase
	{
		const char* Name;
		/** Holds Target (or not) from Holder, which a strong pointer keeps, or from elsewhere; returns the object
		 *  whose fate the case tells (Target unless said otherwise). */
		TFunction<UObject*(UFixtureHolder& Holder, UFixtureListener* Target, TStrongObjectPtr<UObject>& Strong)> Hold;
		bool bKept;
		/** What the holder reads after the collection; Left is the object the case tells of, null when it went. */
		TFunction<void(const UFixtureHolder& Holder, const UObject* Left)> Reads;
	};
	// A garbage object held where the reference can be cleared goes, and the reference reads null. Held as a set
	// element or a map key (where a null would leave the element in the wrong bucket) it stays, still garbage, and
	// the container still finds it.
	const auto ReadsGarbageKept = [](const UObject* Element, const UObject* Left) {
		// Read first: had the object gone, this would read freed memory (the sanitizer build stops on it).
		EXPECT_FALSE(IsValid(Element)) << "still garbage";
		ASSERT_NE(Left, nullptr);
		EXPECT_EQ(Element, Left);
		EXPECT_EQ(Element->GetName(), Left->GetName());
	};
	const FCase Cases[] = {
		{"rooted", [](UFixtureHolder&, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* { Target->AddToRoot(); return Target; }, true},
		{"a strong pointer", [](UFixtureHolder&, UFixtureListener* Target, TStrongObjectPtr<UObject>& Strong) -> UObject* { Strong.Reset(Target); return Target; }, true},
		{"standalone", [](UFixtureHolder&, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* { Target->SetFlags(RF_Standalone); return Target; }, true},
		{"a property of a held object", [](UFixtureHolder& Holder, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* { Holder.Held = Target; return Target; }, true},
		{"a transient property", [](UFixtureHolder& Holder, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* { Holder.HeldTransient = Target; return Target; }, true},
		{"an array property", [](UFixtureHolder& Holder, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* { Holder.HeldInArray = {nullptr, Target}; return Target; }, true},
		{"a struct property", [](UFixtureHolder& Holder, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* { Holder.HeldInStruct.Object = Target; return Target; }, true},
		{"an array of structs", [](UFixtureHolder& Holder, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* { Holder.HeldInStructArray.AddDefaulted(2); Holder.HeldInStructArray[1].Object = Target; return Target; }, true},
		{"a struct nested in structs of its own type", [](UFixtureHolder& Holder, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* {
			Holder.HeldInTree.Children.AddDefaulted(2);
			Holder.HeldInTree.Children[1].Children.AddDefaulted_GetRef().Object = Target;
			return Target; }, true},
		{"a map value", [](UFixtureHolder& Holder, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* { Holder.HeldAsMapValue.Add(FName(TEXT("Key")), Target); return Target; }, true},
		{"a map key", [](UFixtureHolder& Holder, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* { Holder.HeldAsMapKey.Add(Target, 1); return Target; }, true},
		{"a set", [](UFixtureHolder& Holder, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* { Holder.HeldInSet.Add(Target); return Target; }, true},
		{"an inner object held: its outer", [](UFixtureHolder&, UFixtureListener* Target, TStrongObjectPtr<UObject>& Strong) -> UObject* { Strong.Reset(NewObject<UFixtureListener>(Target)); return Target; }, true},
		{"an inner object held: its outer, as garbage (an outer never goes before its inners)", [](UFixtureHolder&, UFixtureListener* Target, TStrongObjectPtr<UObject>& Strong) -> UObject* {
			Strong.Reset(NewObject<UFixtureListener>(Target));
			Target->MarkAsGarbage();
			return Target; }, true},
		{"nothing", [](UFixtureHolder&, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* { return Target; }, false},
		{"a soft pointer only", [](UFixtureHolder& Holder, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* { Holder.Soft = Target; return Target; }, false},
		{"a weak pointer only", [](UFixtureHolder& Holder, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* { Holder.Weak = Target; return Target; }, false},
		{"a plain member only", [](UFixtureHolder& Holder, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* { Holder.Raw = Target; return Target; }, false},
		{"being inside a held object", [](UFixtureHolder& Holder, UFixtureListener*, TStrongObjectPtr<UObject>&) -> UObject* { Holder.Raw = NewObject<UFixtureListener>(&Holder); return Holder.Raw; }, false},
		{"a property of an object nothing holds", [](UFixtureHolder&, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* { NewObject<UFixtureHolder>()->Held = Target; return Target; }, false},
		{"a standalone garbage object", [](UFixtureHolder&, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* { Target->SetFlags(RF_Standalone); Target->MarkAsGarbage(); return Target; }, false},
		{"a property, as garbage", [](UFixtureHolder& Holder, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* { Holder.Held = Target; Holder.HeldInArray = {Target}; Target->MarkAsGarbage(); return Target; }, false},
		{"an array element, as garbage", [](UFixtureHolder& Holder, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* {
			Holder.HeldInArray = {Target, nullptr};
			Target->MarkAsGarbage();
			return Target; }, false,
			[](const UFixtureHolder& Holder, const UObject*) {
				ASSERT_EQ(Holder.HeldInArray.Num(), 2);
				EXPECT_EQ(Holder.HeldInArray[0], nullptr); }},
		{"a struct member, as garbage", [](UFixtureHolder& Holder, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* {
			Holder.HeldInStruct.Object = Target;
			Target->MarkAsGarbage();
			return Target; }, false,
			[](const UFixtureHolder& Holder, const UObject*) { EXPECT_EQ(Holder.HeldInStruct.Object, nullptr); }},
		{"a struct in an array, as garbage", [](UFixtureHolder& Holder, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* {
			Holder.HeldInStructArray.AddDefaulted(2);
			Holder.HeldInStructArray[1].Object = Target;
			Target->MarkAsGarbage();
			return Target; }, false,
			[](const UFixtureHolder& Holder, const UObject*) {
				ASSERT_EQ(Holder.HeldInStructArray.Num(), 2);
				EXPECT_EQ(Holder.HeldInStructArray[1].Object, nullptr); }},
		{"a map value, as garbage", [](UFixtureHolder& Holder, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* {
			Holder.HeldAsMapValue.Add(FName(TEXT("Key")), Target);
			Target->MarkAsGarbage();
			return Target; }, false,
			[](const UFixtureHolder& Holder, const UObject*) {
				EXPECT_EQ(Holder.HeldAsMapValue.Num(), 1);
				const TObjectPtr<UObject>* Value = Holder.HeldAsMapValue.Find(FName(TEXT("Key")));
				ASSERT_NE(Value, nullptr);
				EXPECT_EQ(*Value, nullptr); }},
		{"a set element, as garbage", [](UFixtureHolder& Holder, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* {
			Holder.HeldInSet.Add(Target);
			Target->MarkAsGarbage();
			return Target; }, true,
			[ReadsGarbageKept](const UFixtureHolder& Holder, const UObject* Left) {
				ASSERT_EQ(Holder.HeldInSet.Num(), 1);
				for (const TObjectPtr<UObject>& Element : Holder.HeldInSet)
				{
					ReadsGarbageKept(Element.Get(), Left);
				}
				EXPECT_TRUE(Holder.HeldInSet.Contains(const_cast<UObject*>(Left))); }},
		{"a map key, as garbage", [](UFixtureHolder& Holder, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* {
			Holder.HeldAsMapKey.Add(Target, 7);
			Target->MarkAsGarbage();
			return Target; }, true,
			[ReadsGarbageKept](const UFixtureHolder& Holder, const UObject* Left) {
				ASSERT_EQ(Holder.HeldAsMapKey.Num(), 1);
				for (const TPair<TObjectPtr<UObject>, int32>& Entry : Holder.HeldAsMapKey)
				{
					ReadsGarbageKept(Entry.Key.Get(), Left);
				}
				EXPECT_EQ(Holder.HeldAsMapKey.FindRef(const_cast<UObject*>(Left)), 7); }},
		{"a struct in a set, as garbage", [](UFixtureHolder& Holder, UFixtureListener* Target, TStrongObjectPtr<UObject>&) -> UObject* {
			FFixtureHolding Holding;
			Holding.Object = Target;
			Holder.HeldInStructSet.Add(Holding);
			Target->MarkAsGarbage();
			return Target; }, true,
			[ReadsGarbageKept](const UFixtureHolder& Holder, const UObject* Left) {
				ASSERT_EQ(Holder.HeldInStructSet.Num(), 1);
				for (const FFixtureHolding& Element : Holder.HeldInStructSet)
				{
					ReadsGarbageKept(Element.Object.Get(), Left);
				}
				FFixtureHolding Probe;
				Probe.Object = const_cast<UObject*>(Left);
				EXPECT_TRUE(Holder.HeldInStructSet.Contains(Probe)); }},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		TStrongObjectPtr<UFixtureHolder> Holder(NewObject<UFixtureHolder>());
		UFixtureListener* Target = NewObject<UFixtureListener>();
		TStrongObjectPtr<UObject> Strong;
		const TWeakObjectPtr<UObject> Watch(Case.Hold(*Holder, Target, Strong));

		const int32 DestroyCalls = UFixtureListener::DestroyCalls();
		FStandInObjects::CollectGarbage();
		EXPECT_EQ(Watch.Get(true) != nullptr, Case.bKept);
		EXPECT_TRUE(Holder.IsValid() && IsValid(Holder.Get())) << "the holder itself is held";
		if (Case.Reads)
		{
			Case.Reads(*Holder, Watch.Get(true));
		}
		if (!Case.bKept)
		{
			EXPECT_GE(UFixtureListener::DestroyCalls(), DestroyCalls + 1) << "BeginDestroy ran";
			EXPECT_EQ(Holder->Held.Get(), nullptr) << "a property that pointed at a collected object reads null";
			EXPECT_TRUE(Holder->HeldInArray.IsEmpty() || Holder->HeldInArray[0] == nullptr);
			EXPECT_EQ(Holder->Weak.Get(), nullptr);
			EXPECT_EQ(Holder->Soft.Get(), nullptr);
		}

		if (UObject* Left = Watch.Get(true))
		{
			Left->RemoveFromRoot();
			Left->ClearFlags(RF_Standalone);
		}
		Strong.Reset();
		Holder.Reset();
		FStandInObjects::CollectGarbage();
		EXPECT_EQ(Watch.Get(true), nullptr) << "let go, it is collected";
	}
}

TEST(UObjectObjects, TheEngineLoopCollectsAtTheEndOfEveryFrameWhenAsked)
{
	const bool bWasOn = FStandInGameThread::IsCollectingGarbageEveryFrame();
	const TWeakObjectPtr<UFixtureListener> Off(NewObject<UFixtureListener>());
	FStandInGameThread::SetCollectGarbageEveryFrame(false);
	FStandInGameThread::PumpOnce(0.0f);
	EXPECT_NE(Off.Get(), nullptr) << "no collection runs by itself";

	FStandInGameThread::SetCollectGarbageEveryFrame(true);
	FStandInGameThread::PumpOnce(0.0f);
	EXPECT_EQ(Off.Get(true), nullptr) << "collected at the frame's end";
	FStandInGameThread::SetCollectGarbageEveryFrame(bWasOn);
}

TEST(UObjectObjects, TheEngineLoopCollectsOnAnIntervalOfFrameTime)
{
	const bool bWasOn = FStandInGameThread::IsCollectingGarbageEveryFrame();
	FStandInGameThread::SetCollectGarbageInterval(1.0);
	EXPECT_FALSE(FStandInGameThread::IsCollectingGarbageEveryFrame());
	const TWeakObjectPtr<UFixtureListener> First(NewObject<UFixtureListener>());
	FStandInGameThread::PumpOnce(0.5f);
	FStandInGameThread::PumpOnce(0.0f);
	FStandInGameThread::PumpOnce(0.25f);
	EXPECT_NE(First.Get(), nullptr) << "0.75 s of frames: no collection yet";
	FStandInGameThread::PumpOnce(0.25f);
	EXPECT_EQ(First.Get(true), nullptr) << "collected at the end of the frame that reached the interval";

	// The time counts again from that collection.
	const TWeakObjectPtr<UFixtureListener> Second(NewObject<UFixtureListener>());
	FStandInGameThread::PumpOnce(0.75f);
	EXPECT_NE(Second.Get(), nullptr);
	FStandInGameThread::PumpOnce(0.25f);
	EXPECT_EQ(Second.Get(true), nullptr);

	// Turned off, no time brings one.
	FStandInGameThread::SetCollectGarbageEveryFrame(false);
	const TWeakObjectPtr<UFixtureListener> Third(NewObject<UFixtureListener>());
	FStandInGameThread::PumpOnce(5.0f);
	EXPECT_NE(Third.Get(), nullptr);
	FStandInGameThread::SetCollectGarbageEveryFrame(bWasOn);
	FStandInObjects::CollectGarbage();
}

TEST(UObjectObjects, TheCollectorFollowsLongChainsOfReferencesAndOuters)
{
	constexpr int32 Length = 20000;
	// A chain of object properties from a held object.
	TStrongObjectPtr<UFixtureHolder> Head(NewObject<UFixtureHolder>());
	UFixtureHolder* Last = Head.Get();
	for (int32 Index = 0; Index < Length; ++Index)
	{
		UFixtureHolder* Next = NewObject<UFixtureHolder>();
		Last->Held = Next;
		Last = Next;
	}
	const TWeakObjectPtr<UObject> EndOfChain(Last);
	// A chain of outers, each object inside the one before; the innermost is held, and holds its outers.
	UObject* Outer = NewObject<UFixtureListener>();
	const TWeakObjectPtr<UObject> Outermost(Outer);
	for (int32 Index = 0; Index < Length; ++Index)
	{
		Outer = NewObject<UFixtureListener>(Outer);
	}
	TStrongObjectPtr<UObject> Innermost(Outer);
	// Objects inside a class default object are templates, kept with it; the same shape elsewhere is not.
	UObject* InTemplate = NewObject<UFixtureListener>(NewObject<UFixtureListener>(GetMutableDefault<UFixtureHolder>()));
	const TWeakObjectPtr<UObject> Template(InTemplate);
	const TWeakObjectPtr<UObject> Loose(NewObject<UFixtureListener>(NewObject<UFixtureListener>()));

	FStandInObjects::CollectGarbage();
	EXPECT_TRUE(EndOfChain.IsValid());
	EXPECT_TRUE(Outermost.IsValid());
	EXPECT_TRUE(Template.IsValid());
	EXPECT_EQ(Loose.Get(true), nullptr);

	Head.Reset();
	Innermost.Reset();
	EXPECT_GE(FStandInObjects::CollectGarbage(), 2 * Length);
	EXPECT_EQ(EndOfChain.Get(true), nullptr);
	EXPECT_EQ(Outermost.Get(true), nullptr);
	EXPECT_TRUE(Template.IsValid());
	FStandInObjects::DestroyObject(InTemplate->GetOuter());
}

TEST(UObjectObjects, TheCollectorDoesNotFollowAPropertyToAnObjectDestroyedExplicitly)
{
	TStrongObjectPtr<UFixtureHolder> Holder(NewObject<UFixtureHolder>());
	UFixtureListener* Gone = NewObject<UFixtureListener>();
	const TWeakObjectPtr<UFixtureListener> Kept(NewObject<UFixtureListener>());
	Holder->Held = Gone;
	Holder->HeldInArray = {Gone, Kept.Get()};
	FStandInObjects::DestroyObject(Gone);
	// The properties still name the freed memory: the collection checks them against the live objects before it
	// reads one (the sanitizer build sees a read), and goes on with the others.
	FStandInObjects::CollectGarbage();
	EXPECT_TRUE(Kept.IsValid());
	Holder->Held = nullptr;
	Holder->HeldInArray.Empty();
}

TEST(UObjectObjects, StrongAndObjectPointersHoldAndCompare)
{
	UFixtureListener* Object = NewObject<UFixtureListener>();
	TStrongObjectPtr<UFixtureListener> Strong(Object);
	TStrongObjectPtr<UObject> Other(Strong);
	TStrongObjectPtr<UFixtureListener> Moved(MoveTemp(Strong));
	EXPECT_FALSE(Strong.IsValid());
	EXPECT_EQ(Moved.Get(), Object);
	EXPECT_TRUE(Other == Moved);

	TObjectPtr<UFixtureListener> Ptr = Object;
	TObjectPtr<UObject> BasePtr = Ptr;
	UObject* Raw = Ptr;
	EXPECT_EQ(Raw, Object);
	EXPECT_TRUE(Ptr == Object);
	EXPECT_TRUE(BasePtr == Ptr);
	EXPECT_TRUE(Ptr != nullptr);
	EXPECT_TRUE((bool)Ptr);
	EXPECT_EQ(GetTypeHash(Ptr), GetTypeHash(BasePtr));
	Ptr = nullptr;
	EXPECT_FALSE(Ptr);
	TWeakObjectPtr<UFixtureListener> FromPtr(TObjectPtr<UFixtureListener>{Object});
	EXPECT_EQ(FromPtr.Get(), Object);
}

TEST(UObjectObjects, SoftObjectPathsParseObjectPaths)
{
	struct FCase
	{
		const TCHAR* Text;
		const char* String;
		const char* Package;
		const char* Asset;
		const char* SubPath;
	};
	const FCase Cases[] = {
		{TEXT("/Game/Path/Asset.Asset"), "/Game/Path/Asset.Asset", "/Game/Path/Asset", "Asset", ""},
		{TEXT("/Game/Map.Map:PersistentLevel.Door_L"), "/Game/Map.Map:PersistentLevel.Door_L", "/Game/Map", "Map", "PersistentLevel.Door_L"},
		{TEXT("/Game/Map.Map.Sub"), "/Game/Map.Map:Sub", "/Game/Map", "Map", "Sub"},
		{TEXT("/Game/OnlyPackage"), "/Game/OnlyPackage", "/Game/OnlyPackage", "", ""},
		{TEXT("/Script/MovieRenderPipelineCore.MovieGraphConfig"), "/Script/MovieRenderPipelineCore.MovieGraphConfig", "/Script/MovieRenderPipelineCore", "MovieGraphConfig", ""},
		{TEXT("MovieGraphConfig'/Game/Graphs/G.G'"), "/Game/Graphs/G.G", "/Game/Graphs/G", "G", ""},
		{TEXT("  /Game/Trimmed.Trimmed  "), "/Game/Trimmed.Trimmed", "/Game/Trimmed", "Trimmed", ""},
		{TEXT(""), "", "", "", ""},
		{TEXT("None"), "", "", "", ""},
		{TEXT("NotAPath"), "", "", "", ""},
		{TEXT("/Game/Bad..Path"), "", "", "", ""},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Str(Case.Text));
		const FSoftObjectPath Path(Case.Text);
		EXPECT_EQ(Str(Path.ToString()), Case.String);
		EXPECT_EQ(Str(Path.GetLongPackageName()), Case.Package);
		EXPECT_EQ(Str(Path.GetAssetName()), Case.Asset);
		EXPECT_EQ(Str(Path.GetSubPathString()), Case.SubPath);
		EXPECT_EQ(Path.IsNull(), Case.String[0] == 0);
		EXPECT_EQ(Path.IsValid(), Case.String[0] != 0);
	}
	EXPECT_EQ(FSoftObjectPath(TEXT("/Game/A.A")), FSoftObjectPath(TEXT("/game/a.a"))) << "paths compare ignoring case";
	EXPECT_EQ(GetTypeHash(FSoftObjectPath(TEXT("/Game/A.A"))), GetTypeHash(FSoftObjectPath(TEXT("/game/a.a"))));
	FSoftObjectPath Path(TEXT("/Game/A.A"));
	Path.Reset();
	EXPECT_TRUE(Path.IsNull());
	EXPECT_EQ(Path.ResolveObject(), nullptr);
}
