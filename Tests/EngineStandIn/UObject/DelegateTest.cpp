// Delegates bound to objects: Core delegates with UObject and weak-lambda bindings stop calling once the
// object is gone; dynamic delegates bind by method, keep the engine's order and skip dead objects; the
// settings-changed event of developer settings.

#include "UObjectTestFixture.h"

#include "StandIn/StandInAssert.h"
#include "StandIn/StandInObjects.h"
#include "UObject/UnrealType.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
	std::string Str(const FString& Value)
	{
		return std::string(TCHAR_TO_UTF8(*Value));
	}

	std::string Joined(const TArray<FString>& Calls)
	{
		return Str(FString::Join(Calls, TEXT(" ")));
	}
}

TEST(UObjectDelegates, CoreDelegatesStopCallingDestroyedObjects)
{
	UFixtureListener* Listener = NewObject<UFixtureListener>(GetTransientPackage(), TEXT("CoreListener"));
	TArray<FString>& Calls = Listener->Calls;

	TDelegate<void(int32)> Single;
	Single.BindUObject(Listener, &UFixtureListener::OnNative);
	EXPECT_TRUE(Single.IsBound());
	EXPECT_TRUE(Single.IsBoundToObject(Listener));
	EXPECT_TRUE(Single.ExecuteIfBound(1));

	TDelegate<int32(int32)> Query = TDelegate<int32(int32)>::CreateUObject(Listener, &UFixtureListener::Twice);
	EXPECT_EQ(Query.Execute(21), 42);

	TMulticastDelegate<void(int32)> Multi;
	Multi.AddUObject(Listener, &UFixtureListener::OnNative);
	TArray<FString> LambdaCalls;
	Multi.AddWeakLambda(Listener, [&LambdaCalls](int32 Value) { LambdaCalls.Add(FString::Printf(TEXT("Lambda:%d"), Value)); });
	Multi.Broadcast(2);

	TDelegate<void()> WeakLambda;
	WeakLambda.BindWeakLambda(Listener, [&LambdaCalls]() { LambdaCalls.Add(TEXT("Weak")); });
	EXPECT_TRUE(WeakLambda.ExecuteIfBound());
	EXPECT_EQ(Joined(Calls), "CoreListener:Native:1 CoreListener:Native:2");
	EXPECT_EQ(Joined(LambdaCalls), "Lambda:2 Weak");

	// Marked as garbage: the bindings read as unbound already.
	Listener->MarkAsGarbage();
	EXPECT_FALSE(Single.IsBound());
	Listener->ClearGarbage();
	EXPECT_TRUE(Single.IsBound());

	FStandInObjects::DestroyObject(Listener);
	EXPECT_FALSE(Single.IsBound());
	EXPECT_FALSE(Single.ExecuteIfBound(3));
	EXPECT_FALSE(Query.IsBound());
	EXPECT_FALSE(WeakLambda.ExecuteIfBound());
	Multi.Broadcast(4);
	EXPECT_EQ(Joined(LambdaCalls), "Lambda:2 Weak") << "nothing ran for the destroyed object";
}

TEST(UObjectDelegates, DynamicMulticastKeepsTheEngineOrder)
{
	UFixtureBroadcaster* Broadcaster = NewObject<UFixtureBroadcaster>();
	UFixtureListener* A = NewObject<UFixtureListener>(GetTransientPackage(), TEXT("ListenerA"));
	UFixtureListener* B = NewObject<UFixtureListener>(GetTransientPackage(), TEXT("ListenerB"));
	UFixtureListener* C = NewObject<UFixtureListener>(GetTransientPackage(), TEXT("ListenerC"));
	TArray<FString>& Log = UFixtureListener::AllCalls();
	Log.Reset();

	EXPECT_FALSE(Broadcaster->OnChanged.IsBound());
	Broadcaster->OnChanged.AddDynamic(A, &UFixtureListener::OnValue);
	Broadcaster->OnChanged.AddDynamic(B, &UFixtureListener::OnValue);
	Broadcaster->OnChanged.AddDynamic(C, &UFixtureListener::OnValue);
	Broadcaster->OnChanged.AddDynamic(A, &UFixtureListener::OnOther);
	EXPECT_TRUE(Broadcaster->OnChanged.IsBound());
	EXPECT_TRUE(Broadcaster->OnChanged.IsAlreadyBound(B, &UFixtureListener::OnValue));
	EXPECT_FALSE(Broadcaster->OnChanged.IsAlreadyBound(B, &UFixtureListener::OnOther));
	EXPECT_TRUE(Broadcaster->OnChanged.Contains(A, TEXT("OnOther")));

	Broadcaster->OnChanged.Broadcast(1, TEXT("x"));
	EXPECT_EQ(Joined(Log), "ListenerA:Value:1:x ListenerB:Value:1:x ListenerC:Value:1:x ListenerA:Other:1:x") << "in the order added";

	// Removing swaps the last binding into the gap, as the engine's invocation list does.
	Log.Reset();
	Broadcaster->OnChanged.RemoveDynamic(A, &UFixtureListener::OnValue);
	EXPECT_FALSE(Broadcaster->OnChanged.IsAlreadyBound(A, &UFixtureListener::OnValue));
	Broadcaster->OnChanged.Broadcast(2, TEXT("y"));
	EXPECT_EQ(Joined(Log), "ListenerA:Other:2:y ListenerB:Value:2:y ListenerC:Value:2:y");

	// AddUniqueDynamic does not add twice; AddDynamic reports the duplicate and adds it.
	Log.Reset();
	Broadcaster->OnChanged.AddUniqueDynamic(B, &UFixtureListener::OnValue);
	int32 Ensures = 0;
	FStandInAssert::FHandler Previous = FStandInAssert::SetFailureHandler([&Ensures](const FStandInFailure& Failure) {
		if (Failure.Kind == EStandInFailureKind::Ensure)
		{
			++Ensures;
		}
	});
	Broadcaster->OnChanged.AddDynamic(C, &UFixtureListener::OnValue);
	FStandInAssert::SetFailureHandler(MoveTemp(Previous));
	EXPECT_EQ(Ensures, 1);
	Broadcaster->OnChanged.Broadcast(3, TEXT("z"));
	EXPECT_EQ(Joined(Log), "ListenerA:Other:3:z ListenerB:Value:3:z ListenerC:Value:3:z ListenerC:Value:3:z");

	// A destroyed listener is skipped and its bindings are dropped by the next add.
	Log.Reset();
	Broadcaster->OnChanged.RemoveAll(C);
	FStandInObjects::DestroyObject(B);
	Broadcaster->OnChanged.Broadcast(4, TEXT("w"));
	EXPECT_EQ(Joined(Log), "ListenerA:Other:4:w");
	Broadcaster->OnChanged.AddDynamic(C, &UFixtureListener::OnOther);
	EXPECT_EQ(Broadcaster->OnChanged.GetAllObjects().Num(), 2);

	Broadcaster->OnChanged.Clear();
	EXPECT_FALSE(Broadcaster->OnChanged.IsBound());
}

TEST(UObjectDelegates, DynamicDelegateBindsOneMethod)
{
	UFixtureListener* Listener = NewObject<UFixtureListener>();
	FFixtureQuery Query;
	EXPECT_FALSE(Query.IsBound());
	EXPECT_FALSE(Query.ExecuteIfBound(1));
	Query.BindDynamic(Listener, &UFixtureListener::Twice);
	EXPECT_TRUE(Query.IsBound());
	EXPECT_EQ(Str(Query.GetFunctionName().ToString()), "Twice");
	EXPECT_EQ(Query.GetUObject(), Listener);
	EXPECT_EQ(Query.Execute(5), 10);

	FFixtureQuery Copy = Query;
	EXPECT_TRUE(Copy == Query);
	FStandInObjects::DestroyObject(Listener);
	EXPECT_FALSE(Query.IsBound());
	EXPECT_FALSE(Copy.ExecuteIfBound(5));
	EXPECT_TRUE(Query.IsCompactable());
}

TEST(UObjectDelegates, SettingsChangedEventCarriesTheProperty)
{
	UFixtureSettings* Settings = NewObject<UFixtureSettings>();
	FName Changed;
	FString Category;
	UObject* Sender = nullptr;
	const FDelegateHandle Handle = Settings->OnSettingChanged().AddLambda([&](UObject* InSettings, FPropertyChangedEvent& Event) {
		Sender = InSettings;
		Changed = Event.GetPropertyName();
		Category = Event.Property ? Event.Property->GetMetaData(TEXT("Category")) : FString();
	});

	Settings->Rules.AddDefaulted();
	FPropertyChangedEvent Event(Settings->GetClass()->FindPropertyByName(TEXT("Rules")), EPropertyChangeType::ArrayAdd);
	Settings->PostEditChangeProperty(Event);
	EXPECT_EQ(Sender, Settings);
	EXPECT_EQ(Str(Changed.ToString()), "Rules");
	EXPECT_EQ(Str(Category), "Objects");
	EXPECT_EQ(Event.GetMemberPropertyName(), Changed);

	Settings->OnSettingChanged().Remove(Handle);
	Sender = nullptr;
	Settings->PostEditChangeProperty(Event);
	EXPECT_EQ(Sender, nullptr);
}
