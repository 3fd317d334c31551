// UObject bindings (BindUObject, AddUObject, AddWeakLambda) against a minimal weak object pointer: Core
// only names TWeakObjectPtr, CoreUObject defines it. This file stands in for CoreUObject with an object
// table in which a test can destroy objects.
#include "Delegates/Delegate.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
	std::set<const void*>& LiveObjects()
	{
		// A function-local static gives the weak pointers and the test objects one shared table,
		// created on first use.
		static std::set<const void*> Objects;
		return Objects;
	}
}

struct FWeakObjectPtr
{
};

// Validity is looked up in LiveObjects on each call, so a pointer goes stale as soon as its object
// leaves the table, without being notified. The second parameter is not used here.
template <class T, class TWeakObjectPtrBase>
struct TWeakObjectPtr
{
	TWeakObjectPtr(T* InObject = nullptr) : Object(InObject) {}
	T* Get() const { return IsValid() ? Object : nullptr; }
	// Only the address is compared and the object is not touched, so this can be asked after the
	// object has gone.
	bool IsValid() const { return Object != nullptr && LiveObjects().count(Object) != 0; }

	T* Object;
};

namespace
{
	/** Plays a UObject: registered while alive. */
	struct FTestObject
	{
		explicit FTestObject(std::vector<std::string>& InLog) : Log(InLog) { LiveObjects().insert(this); }
		~FTestObject() { LiveObjects().erase(this); }
		// Takes the object out of the table without ending its C++ lifetime. The destructor's
		// later erase then finds nothing and does nothing.
		void MarkDestroyed() { LiveObjects().erase(this); }

		// The delegate's own parameter comes first and the payload after it, so value 1 with
		// payload "m" logs "m1".
		void OnEvent(int32 Value, std::string Payload) { Log.push_back(Payload + std::to_string(Value)); }
		void OnEventConst(int32 Value) const { Log.push_back("c" + std::to_string(Value)); }

		std::vector<std::string>& Log;
	};
}

DECLARE_DELEGATE_OneParam(FTestObjectDelegate, int32);
DECLARE_MULTICAST_DELEGATE_OneParam(FTestObjectMulticast, int32);

TEST(DelegateObjectBinding, ObjectBindingsRunOnlyWhileTheObjectLives)
{
	std::vector<std::string> Log;
	FTestObject Object(Log);

	FTestObjectDelegate Method = FTestObjectDelegate::CreateUObject(&Object, &FTestObject::OnEvent, std::string("m"));
	FTestObjectDelegate ConstMethod;
	ConstMethod.BindUObject(&AsConst(Object), &FTestObject::OnEventConst);
	FTestObjectDelegate Weak;
	Weak.BindWeakLambda(&Object, [&Log](int32 Value) { Log.push_back("w" + std::to_string(Value)); });

	for (FTestObjectDelegate* Delegate : {&Method, &ConstMethod, &Weak})
	{
		EXPECT_TRUE(Delegate->IsBound());
		EXPECT_TRUE(Delegate->IsBoundToObject(&Object));
		EXPECT_TRUE(Delegate->ExecuteIfBound(1));
	}
	EXPECT_EQ(Log, (std::vector<std::string>{"m1", "c1", "w1"}));

	// The variable itself still exists, so from here the bindings can only learn of the death
	// through the weak pointer.
	Object.MarkDestroyed();
	for (FTestObjectDelegate* Delegate : {&Method, &ConstMethod, &Weak})
	{
		EXPECT_FALSE(Delegate->IsBound());
		EXPECT_FALSE(Delegate->ExecuteIfBound(2));
	}
	// Still the three entries from the first loop: no binding ran with 2.
	EXPECT_EQ(Log.size(), 3u);
}

TEST(DelegateObjectBinding, MulticastSkipsAndDropsDeadObjects)
{
	std::vector<std::string> Log;
	FTestObject Gone(Log);
	FTestObject Stays(Log);

	FTestObjectMulticast Event;
	Event.AddUObject(&Gone, &FTestObject::OnEvent, std::string("g"));
	Event.AddWeakLambda(&Gone, [&Log](int32 Value) { Log.push_back("gw" + std::to_string(Value)); });
	Event.AddUObject(&Stays, &FTestObject::OnEvent, std::string("s"));
	Event.AddWeakLambda(&Stays, [&Log](int32 Value) { Log.push_back("sw" + std::to_string(Value)); });

	Event.Broadcast(1);
	// Broadcast runs from the last added binding to the first.
	EXPECT_EQ(Log, (std::vector<std::string>{"sw1", "s1", "gw1", "g1"}));

	Gone.MarkDestroyed();
	Log.clear();
	Event.Broadcast(2);
	EXPECT_EQ(Log, (std::vector<std::string>{"sw2", "s2"}));

	// Both bindings of Stays count, the method and the weak lambda. Nothing may remain afterwards,
	// because Gone's two were already dropped.
	EXPECT_EQ(Event.RemoveAll(&Stays), 2);
	EXPECT_FALSE(Event.IsBound()) << "the dead object's bindings were dropped after the broadcast";
}
