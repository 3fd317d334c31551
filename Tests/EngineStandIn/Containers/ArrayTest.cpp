/*
 * Exercises TArray and TArrayView through adding, inserting, removing, searching, sorting,
 * iterating and bounds checks. Elements are either plain numbers or FTracked, a type that counts
 * its live instances and owns a heap string, so lifetime and relocation mistakes become visible.
 * The fixture zeroes that shared counter before a test and expects zero again afterwards, when the
 * test's own arrays are gone. Values reduces an array to its numbers, so that contents and order
 * can be compared in one step.
 */
#include "Containers/Array.h"
#include "Containers/ArrayView.h"
#include "Containers/UnrealString.h"
#include "StandIn/StandInStringPrinters.h"
#include "Templates/Greater.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
	// Counts live instances so that leaks and double destruction show up.
	struct FTracked
	{
		// Shared by all instances, so a test must start from zero; SetUp sees to that.
		static inline int32 Live = 0;

		int32 Value = 0;
		std::string Text; // non-trivial member: a bitwise relocation bug would corrupt it

		FTracked() { ++Live; }
		// Not explicit, so a plain int32 can become an element. The suffix makes the string too
		// long for the usual in-object buffer, which forces a heap allocation.
		FTracked(int32 InValue) : Value(InValue), Text(std::to_string(InValue) + "-padding-beyond-small-string") { ++Live; }
		FTracked(const FTracked& Other) : Value(Other.Value), Text(Other.Text) { ++Live; }
		// A move counts as a construction too, because the moved-from object is still destroyed
		// later. Value is copied rather than cleared; only Text is given up.
		FTracked(FTracked&& Other) noexcept : Value(Other.Value), Text(std::move(Other.Text)) { ++Live; }
		// Assignment leaves Live alone, since it neither creates nor ends an object.
		FTracked& operator=(const FTracked&) = default;
		FTracked& operator=(FTracked&&) = default;
		~FTracked() { --Live; }

		// Compares Value alone, so a damaged Text goes unnoticed here; the tests check Text
		// separately where elements have been relocated.
		bool operator==(const FTracked& Other) const { return Value == Other.Value; }
		bool operator<(const FTracked& Other) const { return Value < Other.Value; }
	};

	template <typename T>
	TArray<int32> Values(const TArray<T>& Array)
	{
		TArray<int32> Result;
		for (const T& Item : Array)
		{
			// The branch not taken is discarded at compile time. With a plain if, Item.Value would
			// not compile for int32, nor Add(Item) for FTracked.
			if constexpr (std::is_same_v<T, FTracked>)
			{
				Result.Add(Item.Value);
			}
			else
			{
				Result.Add(Item);
			}
		}
		return Result;
	}

	class ArrayTest : public ::testing::Test
	{
	protected:
		void SetUp() override { FTracked::Live = 0; }
		// Runs after the test body's locals are destroyed. A positive count means a leaked
		// element, a negative one a double destruction.
		void TearDown() override { EXPECT_EQ(FTracked::Live, 0) << "every element constructed was destroyed exactly once"; }
	};
}

TEST_F(ArrayTest, AddingReturnsIndicesAndKeepsElementsIntact)
{
	{
		TArray<FTracked> Array;
		EXPECT_EQ(Array.Add(FTracked(10)), 0);
		EXPECT_EQ(Array.Emplace(20), 1);
		EXPECT_EQ(Array.AddUnique(FTracked(10)), 0) << "AddUnique returns the existing index";
		EXPECT_EQ(Array.AddUnique(FTracked(30)), 2);
		// Adding several returns the index of the first: indices 0 to 2 were taken, so the two new
		// elements are 3 and 4.
		EXPECT_EQ(Array.AddDefaulted(2), 3);
		EXPECT_EQ(Array.Num(), 5);

		// Growing many times relocates non-trivial elements; their strings must survive.
		for (int32 Index = 0; Index < 200; ++Index)
		{
			Array.Emplace(100 + Index);
		}
		EXPECT_EQ(Array[0].Text, "10-padding-beyond-small-string");
		EXPECT_EQ(Array.Last().Text, "299-padding-beyond-small-string");
		EXPECT_EQ(Array.Top().Value, 299);
		// The argument counts back from the end, so 1 means the element before the last.
		EXPECT_EQ(Array.Last(1).Value, 298);

		// An element of the array itself can be added even when that grows the storage.
		Array.Shrink();
		// With no spare capacity the next Add has to reallocate while its argument still refers to
		// the old storage. If slack remained, that case would not be reached, hence the assertion.
		ASSERT_EQ(Array.Max(), Array.Num());
		Array.Add(Array[0]);
		EXPECT_EQ(Array.Last().Text, "10-padding-beyond-small-string");
	}

	// The _GetRef forms return the element in its final place, even when adding moved the storage.
	{
		TArray<FTracked> Empty;
		Empty.Emplace_GetRef(5).Value += 1;
		TArray<FTracked> Other;
		Other.Add_GetRef(FTracked(7)).Value += 1;
		Other.AddDefaulted_GetRef().Value = 9;
		EXPECT_EQ(Empty[0].Value, 6);
		EXPECT_EQ(Values(Other), (TArray<int32>{8, 9}));
		TArray<int32> Ints;
		Ints.AddZeroed_GetRef() = 3;
		EXPECT_EQ(Ints, (TArray<int32>{3}));
	}

	TArray<int32> Bytes;
	EXPECT_EQ(Bytes.AddZeroed(3), 0);
	EXPECT_EQ(Values(Bytes), (TArray<int32>{0, 0, 0}));
	// The two new values are indeterminate, so just the index and the count are checked.
	EXPECT_EQ(Bytes.AddUninitialized(2), 3);
	EXPECT_EQ(Bytes.Num(), 5);
}

TEST_F(ArrayTest, InsertAppendAndResize)
{
	TArray<FTracked> Array;
	Array.Emplace(1);
	Array.Emplace(4);
	Array.Insert(FTracked(0), 0);
	const FTracked Middle[] = {FTracked(2), FTracked(3)};
	// The arguments are count, then index: two elements go in at index 2, turning {0, 1, 4} into
	// {0, 1, 2, 3, 4}.
	Array.Insert(Middle, 2, 2);
	Array.Insert(FTracked(5), Array.Num());
	EXPECT_EQ(Values(Array), (TArray<int32>{0, 1, 2, 3, 4, 5}));

	TArray<FTracked> More;
	More.Emplace(6);
	Array.Append(More);
	Array += More;
	// The third 6 comes from the moving overload, which leaves its source empty.
	Array.Append(std::move(More));
	EXPECT_TRUE(More.IsEmpty());
	EXPECT_EQ(Values(Array), (TArray<int32>{0, 1, 2, 3, 4, 5, 6, 6, 6}));

	Array.Append(Array); // self-append doubles
	EXPECT_EQ(Array.Num(), 18);

	Array.SetNum(3);
	EXPECT_EQ(Values(Array), (TArray<int32>{0, 1, 2}));
	// Growing default-constructs the new elements, whose Value is 0; the old 3 and 4 do not come
	// back.
	Array.SetNum(5);
	EXPECT_EQ(Values(Array), (TArray<int32>{0, 1, 2, 0, 0}));
	EXPECT_EQ(Array.Pop().Value, 0);
	EXPECT_EQ(Array.Num(), 4);

	const int32 MaxBefore = Array.Max();
	Array.Reset();
	EXPECT_EQ(Array.Num(), 0);
	EXPECT_EQ(Array.Max(), MaxBefore) << "Reset keeps the allocation";
	// Unlike Reset, Empty resizes the allocation to the requested capacity, and to nothing without
	// an argument.
	Array.Empty(10);
	EXPECT_EQ(Array.Max(), 10);
	Array.Empty();
	EXPECT_EQ(Array.GetAllocatedSize(), 0u);

	TArray<int32> Zeroed = {7, 7};
	Zeroed.SetNumZeroed(4);
	EXPECT_EQ(Zeroed, (TArray<int32>{7, 7, 0, 0}));
	Zeroed.InsertZeroed(0, 1);
	EXPECT_EQ(Zeroed, (TArray<int32>{0, 7, 7, 0, 0}));
	// Init takes the value first and the count second, and replaces the old contents: two elements
	// of 3.
	Zeroed.Init(3, 2);
	EXPECT_EQ(Zeroed, (TArray<int32>{3, 3}));
}

TEST_F(ArrayTest, RemovalFamilies)
{
	struct FCase
	{
		const char* Name;
		TArray<int32> Input;
		// Returns what the removal reports; operations that report nothing return 0 to fit the
		// same table.
		std::function<int32(TArray<int32>&)> Op;
		int32 ExpectedResult;
		TArray<int32> Expected;
	};
	// The swap forms fill the hole from the end and give up order. RemoveAtSwap(2, 2) on {0, 1, 2,
	// 3, 4} has just one element behind the hole, so 4 moves to index 2. In the last row the
	// argument refers to slot 0, which 8 takes over during the removal; the later 7 must still be
	// matched.
	const FCase Cases[] = {
		{"Remove removes every equal element", {1, 2, 1, 3, 1}, [](TArray<int32>& A) { return A.Remove(1); }, 3, {2, 3}},
		{"Remove of an absent value", {1, 2}, [](TArray<int32>& A) { return A.Remove(9); }, 0, {1, 2}},
		{"RemoveSingle removes only the first", {1, 2, 1}, [](TArray<int32>& A) { return A.RemoveSingle(1); }, 1, {2, 1}},
		{"RemoveAt with a count keeps order", {0, 1, 2, 3, 4}, [](TArray<int32>& A) { A.RemoveAt(1, 2); return 0; }, 0, {0, 3, 4}},
		{"RemoveAt without shrinking", {0, 1, 2}, [](TArray<int32>& A) { A.RemoveAt(0, 1, EAllowShrinking::No); return 0; }, 0, {1, 2}},
		{"RemoveAt with the bool form", {0, 1, 2}, [](TArray<int32>& A) { A.RemoveAt(2, 1, false); return 0; }, 0, {0, 1}},
		{"RemoveAtSwap moves the last into the hole", {0, 1, 2, 3, 4}, [](TArray<int32>& A) { A.RemoveAtSwap(1); return 0; }, 0, {0, 4, 2, 3}},
		{"RemoveAtSwap of a run near the end", {0, 1, 2, 3, 4}, [](TArray<int32>& A) { A.RemoveAtSwap(2, 2); return 0; }, 0, {0, 1, 4}},
		{"RemoveSwap removes all equal", {5, 1, 5, 2}, [](TArray<int32>& A) { return A.RemoveSwap(5); }, 2, {2, 1}},
		{"RemoveAll with a predicate keeps order", {1, 2, 3, 4, 5, 6}, [](TArray<int32>& A) { return A.RemoveAll([](int32 V) { return V % 2 == 0; }); }, 3, {1, 3, 5}},
		{"Remove of an element passed from the array itself", {7, 8, 7}, [](TArray<int32>& A) { return A.Remove(A[0]); }, 2, {8}},
	};
	for (const FCase& Case : Cases)
	{
		TArray<int32> Array = Case.Input;
		EXPECT_EQ(Case.Op(Array), Case.ExpectedResult) << Case.Name;
		EXPECT_EQ(Array, Case.Expected) << Case.Name;
	}

	// Non-trivial elements through the same paths.
	TArray<FTracked> Tracked;
	for (int32 Value : {1, 2, 1, 3, 4, 1})
	{
		Tracked.Emplace(Value);
	}
	EXPECT_EQ(Tracked.Remove(FTracked(1)), 3);
	// Removing the ones left {2, 3, 4}; the last element then takes slot 0, and its string must
	// arrive with it.
	Tracked.RemoveAtSwap(0);
	EXPECT_EQ(Values(Tracked), (TArray<int32>{4, 3}));
	EXPECT_EQ(Tracked[0].Text, "4-padding-beyond-small-string");
}

TEST_F(ArrayTest, SearchingAndFiltering)
{
	const TArray<int32> Array = {4, 8, 15, 16, 23, 42, 8};
	// Starts at a value no search yields, so a hit and a miss both visibly overwrite it.
	int32 Index = -5;
	EXPECT_EQ(Array.Find(8), 1);
	EXPECT_TRUE(Array.Find(15, Index));
	EXPECT_EQ(Index, 2);
	EXPECT_FALSE(Array.Find(99, Index));
	EXPECT_EQ(Index, INDEX_NONE);
	EXPECT_EQ(Array.FindLast(8), 6);
	EXPECT_EQ(Array.IndexOfByKey(42), 5);
	EXPECT_EQ(Array.IndexOfByPredicate([](int32 V) { return V > 20; }), 4);
	EXPECT_EQ(Array.FindLastByPredicate([](int32 V) { return V < 10; }), 6);
	ASSERT_NE(Array.FindByPredicate([](int32 V) { return V == 16; }), nullptr);
	EXPECT_EQ(*Array.FindByPredicate([](int32 V) { return V == 16; }), 16);
	EXPECT_EQ(Array.FindByKey(7), nullptr);
	EXPECT_TRUE(Array.Contains(23));
	EXPECT_FALSE(Array.Contains(24));
	EXPECT_TRUE(Array.ContainsByPredicate([](int32 V) { return V % 7 == 0; }));
	EXPECT_EQ(Array.FilterByPredicate([](int32 V) { return V % 2 == 0; }), (TArray<int32>{4, 8, 16, 42, 8}));
	EXPECT_TRUE(Array.IsValidIndex(6));
	EXPECT_FALSE(Array.IsValidIndex(7));
	EXPECT_FALSE(Array.IsValidIndex(-1));

	// Strings compare with their own ==, which ignores case.
	const TArray<FString> Names = {TEXT("Alpha"), TEXT("beta")};
	EXPECT_EQ(Names.Find(FString(TEXT("BETA"))), 1);
}

TEST_F(ArrayTest, SortingUsesElementPredicatesAndDereferencesPointers)
{
	TArray<int32> Numbers = {5, 3, 9, 1};
	Numbers.Sort();
	EXPECT_EQ(Numbers, (TArray<int32>{1, 3, 5, 9}));
	Numbers.Sort(TGreater<>());
	EXPECT_EQ(Numbers, (TArray<int32>{9, 5, 3, 1}));

	// An array of pointers sorts by the pointed-to values, and the predicate receives references.
	int32 A = 30, B = 10, C = 20;
	TArray<int32*> Pointers = {&A, &B, &C};
	// Ordering by address would depend on where the locals lie; ordering by value gives 10, 20,
	// 30, which is B, C, A.
	Pointers.Sort();
	EXPECT_EQ(Pointers, (TArray<int32*>{&B, &C, &A}));
	Pointers.Sort([](const int32& L, const int32& R) { return L > R; });
	EXPECT_EQ(Pointers, (TArray<int32*>{&A, &C, &B}));

	// StableSort keeps the order of equal keys.
	struct FEntry
	{
		int32 Key;
		char Tag;
		bool operator==(const FEntry& O) const { return Key == O.Key && Tag == O.Tag; }
	};
	// Tag records the original position among equal keys: b before d, and a before c before e.
	TArray<FEntry> Entries = {{2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}, {2, 'e'}};
	Entries.StableSort([](const FEntry& L, const FEntry& R) { return L.Key < R.Key; });
	EXPECT_EQ(Entries, (TArray<FEntry>{{1, 'b'}, {1, 'd'}, {2, 'a'}, {2, 'c'}, {2, 'e'}}));

	// FStrings sort ignoring case.
	TArray<FString> Words = {TEXT("beta"), TEXT("Alpha"), TEXT("gamma"), TEXT("_under")};
	Words.Sort();
	// The underscore (95) lies between 'A' (65) and 'a' (97), so it comes first only when letters
	// are compared in lower case.
	EXPECT_EQ(Words, (TArray<FString>{TEXT("_under"), TEXT("Alpha"), TEXT("beta"), TEXT("gamma")}));
}

TEST_F(ArrayTest, IteratorRemovesCurrentWhileIterating)
{
	TArray<FTracked> Array;
	for (int32 Value = 0; Value < 10; ++Value)
	{
		Array.Emplace(Value);
	}
	TArray<int32> Visited;
	for (auto It = Array.CreateIterator(); It; ++It)
	{
		Visited.Add(It->Value);
		if (It->Value % 3 == 0)
		{
			// The following element slides into the freed index, so the iterator has to step back
			// for ++It to reach it. After 0 is removed, 1 sits at index 0 and is visited next.
			It.RemoveCurrent();
		}
	}
	EXPECT_EQ(Visited, (TArray<int32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << "every element visited once";
	EXPECT_EQ(Values(Array), (TArray<int32>{1, 2, 4, 5, 7, 8}));

	int32 Sum = 0;
	for (auto It = Array.CreateConstIterator(); It; ++It)
	{
		Sum += It->Value;
		EXPECT_EQ(&*It, &Array[It.GetIndex()]);
	}
	EXPECT_EQ(Sum, 27);
}

TEST_F(ArrayTest, ByteBuffersAndViews)
{
	TArray<uint8> Buffer;
	const uint8 Header[] = {0x00, 0x00, 0x00, 0x00, 0x05};
	Buffer.Append(Header, UE_ARRAY_COUNT(Header));
	Buffer.Append({'h', 'e', 'l', 'l', 'o'});
	EXPECT_EQ(Buffer.Num(), 10);
	EXPECT_EQ(Buffer.NumBytes(), 10);
	EXPECT_EQ(Buffer.GetData()[4], 0x05);

	TArrayView<const uint8> View(Buffer);
	EXPECT_EQ(View.Num(), 10);
	// The view refers to the array's own bytes, so it is valid only while Buffer keeps its
	// storage.
	EXPECT_EQ(View.GetData(), Buffer.GetData());
	const TArrayView<const uint8> Payload = View.Slice(5, 5);
	EXPECT_EQ(TArray<uint8>(Payload), (TArray<uint8>{'h', 'e', 'l', 'l', 'o'}));
	EXPECT_EQ(View.Left(2).Num(), 2);
	EXPECT_EQ(View.Right(3)[0], 'l');
	EXPECT_EQ(View.RightChop(8).Num(), 2);
	// A count beyond the end is cut to the two bytes left, and a start beyond the end gives an
	// empty view.
	EXPECT_EQ(View.Mid(8, 100).Num(), 2);
	EXPECT_EQ(View.Mid(20).Num(), 0);
	EXPECT_EQ(View.Find(uint8('e')), 6);
	EXPECT_TRUE(View.Contains(uint8('o')));

	// A function taking a const view accepts arrays, mutable views and braced lists.
	auto Sum = [](TConstArrayView<uint8> Bytes) {
		int32 Total = 0;
		for (uint8 Byte : Bytes)
		{
			Total += Byte;
		}
		return Total;
	};
	EXPECT_EQ(Sum(Buffer), 5 + 'h' + 'e' + 'l' + 'l' + 'o');
	EXPECT_EQ(Sum(MakeArrayView(Buffer).Slice(0, 5)), 5);
	// The list behind the view lives until the end of the full expression, long enough for the
	// call.
	EXPECT_EQ(Sum({1, 2, 3}), 6);
	EXPECT_EQ(Sum(MakeArrayView(Header)), 5);
	EXPECT_EQ(Sum(TArrayView<const uint8>()), 0);

	TArray<uint8> Copy;
	Copy.Append(View.Slice(0, 4));
	EXPECT_EQ(Copy, (TArray<uint8>{0, 0, 0, 0}));
}

TEST_F(ArrayTest, OutOfRangeAccessStopsTheProcess)
{
	// This style runs the test binary anew for each death check instead of continuing in a plain
	// fork, which stays dependable when other threads exist.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	TArray<int32> Array = {1, 2, 3};
	const TArrayView<int32> View(Array);
	EXPECT_DEATH((void)Array[3], "");
	EXPECT_DEATH((void)Array[-1], "");
	EXPECT_DEATH((void)View[3], "");
	// The start index is valid, but a run of two would reach index 3, one past the last element.
	// The earlier checks died in child processes, so Array still holds three elements here.
	EXPECT_DEATH(Array.RemoveAt(2, 2), "");
	EXPECT_DEATH(TArray<int32>().Pop(), "");
}
