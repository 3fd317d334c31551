/*
 * Checks the callable wrappers TFunction, TUniqueFunction and TFunctionRef, and the owning pointer
 * TUniquePtr. Compile-time assertions fix which callables each wrapper accepts. The tests then
 * cover empty states, copied and moved state, argument passing and the time of destruction, using
 * call counters and destruction counters to make copies and lifetimes visible.
 */
#include "Templates/Function.h"
#include "Templates/UniquePtr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
	struct FDestroyCounter
	{
		explicit FDestroyCounter(int32& InCount) : Count(&InCount) {}
		// Clears the source, so only the final holder of the count reports a destruction and
		// moved-from shells stay silent.
		FDestroyCounter(FDestroyCounter&& Other) : Count(Other.Count) { Other.Count = nullptr; }
		FDestroyCounter(const FDestroyCounter&) = delete;
		~FDestroyCounter()
		{
			if (Count != nullptr)
			{
				++*Count;
			}
		}
		int32* Count;
	};

	struct FWidget
	{
		int32 Value = 0;
		int32 Get() const { return Value; }
		void Set(int32 InValue) { Value = InValue; }
	};

	int32 Triple(int32 X) { return X * 3; }

	// The captured TUniquePtr makes the closure movable but not copyable, which is what separates
	// the two function types in the assertions below.
	auto MakeMoveOnlyLambda()
	{
		return [Owned = MakeUnique<int32>(4)]() { return *Owned; };
	}
	using FMoveOnlyLambda = decltype(MakeMoveOnlyLambda());
}

static_assert(std::is_copy_constructible_v<TFunction<void()>>);
// TFunction is copyable itself, so it cannot hold something that cannot be copied.
static_assert(!std::is_constructible_v<TFunction<int32()>, FMoveOnlyLambda>, "TFunction refuses move-only callables");
static_assert(std::is_constructible_v<TUniqueFunction<int32()>, FMoveOnlyLambda>);
static_assert(!std::is_copy_constructible_v<TUniqueFunction<void()>>);
static_assert(!std::is_constructible_v<TFunction<void(int32)>, void (*)(std::string)>, "a callable of another signature is refused");

TEST(Function, EmptyStates)
{
	int32 (*NullFunction)(int32) = nullptr;
	TFunction<int32(int32)> Set = [](int32 X) { return X; };
	TFunction<int32(int32)> MovedFrom = Set;
	TFunction<int32(int32)> MovedTo = MoveTemp(MovedFrom);
	TFunction<int32(int32)> ResetOne = Set;
	ResetOne.Reset();
	TFunction<int32(int32)> Nulled = Set;
	Nulled = nullptr;

	struct FCase
	{
		const char* Name;
		bool bIsSet;
		bool bUniqueIsSet;
	};
	// Wrapping an empty function must give an empty one. Otherwise IsSet would be true for a
	// wrapper with nothing to call. The last three rows have no TUniqueFunction counterpart and
	// pass a constant false.
	const FCase Cases[] = {
		{"default", TFunction<int32(int32)>().IsSet(), TUniqueFunction<int32(int32)>().IsSet()},
		{"nullptr", TFunction<int32(int32)>(nullptr).IsSet(), TUniqueFunction<int32(int32)>(nullptr).IsSet()},
		{"null function pointer", TFunction<int32(int32)>(NullFunction).IsSet(), TUniqueFunction<int32(int32)>(NullFunction).IsSet()},
		{"empty function wrapped", TFunction<int64(int32)>(TFunction<int32(int32)>()).IsSet(), TUniqueFunction<int32(int32)>(TFunction<int32(int32)>()).IsSet()},
		{"moved from", MovedFrom.IsSet(), false},
		{"reset", ResetOne.IsSet(), false},
		{"assigned nullptr", Nulled.IsSet(), false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		EXPECT_FALSE(Case.bIsSet);
		EXPECT_FALSE(Case.bUniqueIsSet);
	}
	EXPECT_TRUE(MovedTo.IsSet());
	EXPECT_TRUE((bool)MovedTo);
	EXPECT_FALSE(MovedTo == nullptr);
	// MovedFrom is read after the move on purpose, since a moved-from function has to be empty.
	EXPECT_TRUE(MovedFrom == nullptr);
	EXPECT_EQ(MovedTo(5), 5);
}

TEST(Function, CopiesOwnIndependentCallables)
{
	// The count lives inside the closure, so the results show which closure was called. The copy
	// starts from 1 and goes on to 2 and 3, while the original moves from 1 to 2.
	TFunction<int32()> Counter = [Calls = 0]() mutable { return ++Calls; };
	EXPECT_EQ(Counter(), 1);
	TFunction<int32()> Copy = Counter;
	EXPECT_EQ(Copy(), 2);
	EXPECT_EQ(Copy(), 3);
	EXPECT_EQ(Counter(), 2) << "a copy has its own state";

	// Assignment copies the state as well: Copy stands at 3, so the next call gives 4.
	Counter = Copy;
	EXPECT_EQ(Counter(), 4);
}

TEST(Function, UniqueFunctionOwnsMoveOnlyStateExactlyOnce)
{
	int32 Destroyed = 0;
	{
		// Returns 1 only while the closure holds the live guard. A moved-from guard has a null
		// Count and would give 0.
		TUniqueFunction<int32()> Holder = [Guard = FDestroyCounter(Destroyed)]() { return Guard.Count != nullptr ? 1 : 0; };
		EXPECT_EQ(Holder(), 1);

		TUniqueFunction<int32()> Taken = MoveTemp(Holder);
		EXPECT_FALSE(Holder.IsSet());
		EXPECT_EQ(Taken(), 1);
		EXPECT_EQ(Destroyed, 0);

		TUniqueFunction<int32()> Other = MakeMoveOnlyLambda();
		// Replaces the lambda that returned 4, so a result of 1 proves that the guard's closure
		// moved in.
		Other = MoveTemp(Taken);
		EXPECT_EQ(Other(), 1);
		EXPECT_EQ(Destroyed, 0);
	}
	// The guard passed through several holders but is counted once, when the last one leaves the
	// scope.
	EXPECT_EQ(Destroyed, 1);

	// A TFunction converts into a TUniqueFunction, by copy or by move.
	TFunction<int32(int32)> Copyable = &Triple;
	TUniqueFunction<int32(int32)> FromCopy = Copyable;
	// The copy above has to come first, because this move leaves Copyable empty.
	TUniqueFunction<int32(int32)> FromMove = MoveTemp(Copyable);
	EXPECT_EQ(FromCopy(2), 6);
	EXPECT_EQ(FromMove(3), 9);
	EXPECT_FALSE(Copyable.IsSet());
}

TEST(Function, ArgumentsAndResultsPassThroughFaithfully)
{
	// Move-only arguments travel by value without copies; references reach the caller's object.
	TFunction<int32(TUniquePtr<int32>)> TakesOwnership = [](TUniquePtr<int32> Value) { return *Value; };
	EXPECT_EQ(TakesOwnership(MakeUnique<int32>(11)), 11);

	TFunction<void(std::string&)> Appends = [](std::string& Text) { Text += "!"; };
	std::string Text = "hi";
	Appends(Text);
	EXPECT_EQ(Text, "hi!");

	// Results convert to the declared type, or are dropped for void.
	TFunction<int64()> Widens = []() { return 7; };
	EXPECT_EQ(Widens(), 7);
	int32 Calls = 0;
	// The lambda returns int32, but the void signature discards the result and keeps the side
	// effect.
	TFunction<void()> Drops = [&Calls]() { return ++Calls; };
	Drops();
	EXPECT_EQ(Calls, 1);

	// Member function pointers take the object as their first argument.
	FWidget Widget;
	TFunction<void(FWidget&, int32)> Setter = &FWidget::Set;
	TFunction<int32(const FWidget&)> Getter = &FWidget::Get;
	Setter(Widget, 42);
	EXPECT_EQ(Getter(Widget), 42);
}

TEST(Function, FunctionRefCallsTheReferencedCallable)
{
	int32 Total = 0;
	auto Accumulate = [&Total](int32 X) { Total += X; return Total; };
	// Returns only the last of three calls: adding up 1, 2 and 3 gives 6, while Triple gives 3 * 3
	// = 9 from its last call alone.
	auto Sum = [](TFunctionRef<int32(int32)> Callback) { Callback(1); Callback(2); return Callback(3); };

	EXPECT_EQ(Sum(Accumulate), 6);
	EXPECT_EQ(Total, 6);

	TFunction<int32(int32)> Owned = &Triple;
	EXPECT_EQ(Sum(Owned), 9);
	EXPECT_EQ(Sum(&Triple), 9);

	// A mutable lambda passed by reference keeps its state change.
	auto Counting = [Count = 0](int32) mutable { return ++Count; };
	EXPECT_EQ(Sum(Counting), 3);
	// The reference reaches the same lambda as before, so its count goes on from 3 to 6. A copy
	// would give 3 again.
	EXPECT_EQ(Sum(Counting), 6);
}

TEST(UniquePtr, OwnershipTransfers)
{
	int32 Destroyed = 0;
	struct FCounted
	{
		explicit FCounted(int32& InDestroyed) : DestroyedCount(InDestroyed) {}
		// Virtual because a derived object is deleted through a pointer to this base.
		virtual ~FCounted() { ++DestroyedCount; }
		int32& DestroyedCount;
	};
	struct FCountedDerived : FCounted
	{
		using FCounted::FCounted;
	};

	TUniquePtr<FCounted> Ptr = MakeUnique<FCountedDerived>(Destroyed);
	EXPECT_TRUE(Ptr.IsValid());
	TUniquePtr<FCounted> Moved = MoveTemp(Ptr);
	EXPECT_FALSE(Ptr.IsValid());
	EXPECT_TRUE(Ptr == nullptr);

	// Release gives up ownership without destroying the object, so it would leak if it were not
	// handed back by the Reset below.
	FCounted* Released = Moved.Release();
	EXPECT_FALSE(Moved.IsValid());
	EXPECT_EQ(Destroyed, 0);
	Moved.Reset(Released);
	// Resetting to a new object destroys the one held before, which makes the count 1. Assigning
	// nullptr then destroys this one too.
	Moved.Reset(new FCounted(Destroyed));
	EXPECT_EQ(Destroyed, 1);
	Moved = nullptr;
	EXPECT_EQ(Destroyed, 2);

	TUniquePtr<int32[]> Array = MakeUnique<int32[]>(3);
	EXPECT_EQ(Array[0] + Array[1] + Array[2], 0) << "array elements are value-initialized";
	Array[1] = 5;
	EXPECT_EQ(Array[1], 5);
}
