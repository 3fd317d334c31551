/*
 * Exercises TMap, TMultiMap and TSet: key matching, iteration order, reuse of freed slots,
 * copying, sorting and set algebra. The order checks rest on one slot model: new elements go to
 * the end unless removals left holes, which are filled newest first, while copies are compact. One
 * test replays pseudo-random operations on a std::map and compares the two after each step. The
 * key functions at the top replace the default matching, which ignores case, and the recursive
 * node shows that elements may contain maps and arrays of their own type.
 */
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Containers/UnrealString.h"
#include "Misc/Crc.h"
#include "Misc/Optional.h"
#include "StandIn/StandInStringPrinters.h"
#include "UObject/NameTypes.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace
{
	// Case-sensitive FString keys, written the way plugin code writes its own key functions.
	template <typename ValueType>
	struct FCaseSensitiveStringKeyFuncs : BaseKeyFuncs<TPair<FString, ValueType>, FString, false>
	{
		// Lookup works on the key alone; the value plays no part in where a pair is stored.
		static const FString& GetSetKey(const TPair<FString, ValueType>& Element) { return Element.Key; }
		static bool Matches(const FString& A, const FString& B) { return A.Equals(B, ESearchCase::CaseSensitive); }
		// Keys that match must hash alike, or a lookup would search the wrong bucket. Matches
		// demands identical characters, so a hash that tells case apart is allowed here; with
		// matching that ignores case it would lose keys.
		static uint32 GetKeyHash(const FString& Key) { return FCrc::StrCrc32(*Key); }
	};

	// Joins the pairs in iteration order, so one comparison covers contents and order. The format
	// needs FString keys and int32 values.
	template <typename MapType>
	FString Describe(const MapType& Map)
	{
		FString Result;
		for (const auto& Pair : Map)
		{
			Result += FString::Printf(TEXT("%s=%d;"), *Pair.Key, Pair.Value);
		}
		return Result;
	}
}

TEST(MapTest, StringKeysIgnoreCaseByDefaultAndAddReplacesThePair)
{
	TMap<FString, int32> Map;
	Map.Add(TEXT("Content-Type"), 1);
	Map.Add(TEXT("Accept"), 2);
	// Add returns the stored value, which here is the replacement in the existing pair.
	EXPECT_EQ(Map.Add(TEXT("content-type"), 3), 3);
	EXPECT_EQ(Map.Num(), 2);
	EXPECT_EQ(Describe(Map), TEXT("content-type=3;Accept=2;")) << "the pair keeps its place and takes the new key spelling";

	struct FCase
	{
		const TCHAR* Key;
		bool bFound;
	};
	// The trailing space makes a different key: lookups ignore case but do not trim.
	const FCase Cases[] = {{TEXT("ACCEPT"), true}, {TEXT("accept"), true}, {TEXT("Content-type"), true}, {TEXT("Accept "), false}, {TEXT(""), false}};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(Map.Contains(Case.Key), Case.bFound) << TCHAR_TO_UTF8(Case.Key);
		EXPECT_EQ(Map.Find(Case.Key) != nullptr, Case.bFound);
	}

	// A missing key yields a default-constructed value, 0 for int32, so the result alone cannot
	// tell a miss from a stored 0.
	EXPECT_EQ(Map.FindRef(TEXT("missing")), 0);
	EXPECT_EQ(Map.FindRef(TEXT("ACCEPT")), 2);
	EXPECT_EQ(Map.FindChecked(TEXT("accept")), 2);
	EXPECT_EQ(Map[TEXT("CONTENT-TYPE")], 3);

	// The reference points into the map, so it is written before anything else is added; growth
	// may move the pairs.
	int32& Added = Map.FindOrAdd(TEXT("X-New"));
	EXPECT_EQ(Added, 0);
	Added = 9;
	EXPECT_EQ(Map.FindOrAdd(TEXT("x-new")), 9) << "FindOrAdd keeps an existing value";
	EXPECT_EQ(Map.FindOrAdd(TEXT("x-new"), 100), 9);
	EXPECT_EQ(Map.FindOrAdd(TEXT("X-Other"), 100), 100);

	TSet<FString> Set;
	Set.Add(TEXT("Bearer"));
	bool bAlreadyInSet = false;
	Set.Add(TEXT("BEARER"), &bAlreadyInSet);
	EXPECT_TRUE(bAlreadyInSet);
	EXPECT_EQ(Set.Num(), 1);
	EXPECT_TRUE(Set.Contains(TEXT("bearer")));
}

TEST(MapTest, CaseSensitiveKeyFuncsKeepSpellingsApart)
{
	// The allocator is the default one, spelled out because the key functions are the template
	// argument after it.
	TMap<FString, int32, FDefaultSetAllocator, FCaseSensitiveStringKeyFuncs<int32>> Map;
	Map.Add(TEXT("field"), 1);
	Map.Add(TEXT("Field"), 2);
	Map.Add(TEXT("FIELD"), 3);
	Map.Add(TEXT("field"), 4);
	EXPECT_EQ(Map.Num(), 3);
	EXPECT_EQ(Describe(Map), TEXT("field=4;Field=2;FIELD=3;"));
	EXPECT_EQ(Map.FindRef(TEXT("Field")), 2);
	EXPECT_EQ(Map.Find(TEXT("fIELD")), nullptr);
	EXPECT_EQ(Map.Remove(TEXT("FIELD")), 1);
	EXPECT_EQ(Map.Remove(TEXT("fiELD")), 0);
	EXPECT_EQ(Describe(Map), TEXT("field=4;Field=2;"));

	// Copies keep the key functions.
	auto Copy = Map;
	Copy.Add(TEXT("FIELD"), 5);
	// Two keys were left, so a distinct FIELD makes three. Matching that ignored case would have
	// replaced a pair and kept the count at two.
	EXPECT_EQ(Copy.Num(), 3);
}

TEST(MapTest, IterationFollowsInsertionOrderAndRemovalIsDeterministic)
{
	TMap<int32, int32> Map;
	// Neither ascending nor descending, with a negative key and zero, so that an order based on
	// sorting could not pass for insertion order.
	const int32 Keys[] = {50, 3, 17, 99, -4, 1000, 8, 0};
	for (int32 Key : Keys)
	{
		Map.Add(Key, Key * 2);
	}
	TArray<int32> Order;
	Map.GenerateKeyArray(Order);
	EXPECT_EQ(Order, (TArray<int32>{50, 3, 17, 99, -4, 1000, 8, 0}));
	TArray<int32> Values;
	Map.GenerateValueArray(Values);
	EXPECT_EQ(Values, (TArray<int32>{100, 6, 34, 198, -8, 2000, 16, 0}));

	// Many insertions (several rehashes) keep the order.
	TMap<FString, int32> Big;
	for (int32 Index = 0; Index < 1000; ++Index)
	{
		// 7919 shares no factor with 1000, so the 1000 keys are all different (key0, key919,
		// key838 and so on) and no Add replaces an earlier pair.
		Big.Add(FString::Printf(TEXT("key%d"), (Index * 7919) % 1000), Index);
	}
	int32 Expected = 0;
	for (const TPair<FString, int32>& Pair : Big)
	{
		ASSERT_EQ(Pair.Value, Expected++);
	}

	// Remove during iteration through the iterator.
	for (auto It = Map.CreateIterator(); It; ++It)
	{
		// Drops 3, 17 and 99 for being odd and 1000 for its value of 2000. Comparing with 0 also
		// suits negative keys, whose odd remainder is -1.
		if (It.Key() % 2 != 0 || It.Value() > 1000)
		{
			It.RemoveCurrent();
		}
	}
	Map.GenerateKeyArray(Order);
	EXPECT_EQ(Order, (TArray<int32>{50, -4, 8, 0}));
	EXPECT_EQ(Map.Num(), 4);
	EXPECT_FALSE(Map.Contains(3));
	EXPECT_TRUE(Map.Contains(-4));

	// New pairs fill the holes, most recently freed first, the same way every time.
	Map.Add(1, 0);
	Map.Add(2, 0);
	Map.Add(3, 0);
	Map.Add(4, 0);
	Map.Add(5, 0);
	// The holes were slots 1, 2, 3 and 5, freed in that order. Key 1 therefore takes slot 5, 2
	// takes slot 3, 3 takes slot 2 and 4 takes slot 1; key 5 finds no hole and goes to the end.
	Map.GenerateKeyArray(Order);
	EXPECT_EQ(Order, (TArray<int32>{50, 4, 3, 2, -4, 1, 8, 0, 5}));

	// Structured bindings over pairs.
	int32 Sum = 0;
	for (const auto& [Key, Value] : Map)
	{
		Sum += Key + Value;
	}
	EXPECT_EQ(Sum, 50 + 5 + 4 + 3 + 2 - 4 + 1 + 8 + 0 + 100 - 8 + 16);

	// Emptying starts over in insertion order.
	for (auto It = Map.CreateIterator(); It; ++It)
	{
		It.RemoveCurrent();
	}
	EXPECT_TRUE(Map.IsEmpty());
	// Were the freed slots still reused newest first, 7 would land behind 6 and the order would be
	// {6, 7}.
	Map.Add(7, 7);
	Map.Add(6, 6);
	Map.GenerateKeyArray(Order);
	EXPECT_EQ(Order, (TArray<int32>{7, 6}));
}

TEST(MapTest, ACopyKeepsTheOrderLeavesTheHolesOutAndFindsEveryKey)
{
	TMap<FString, int32> Map;
	for (int32 Index = 0; Index < 40; ++Index)
	{
		Map.Add(FString::Printf(TEXT("Key%d"), Index), Index);
	}
	// Removes the 14 multiples of 3 from 39 down to 0. Slot 0 is thus freed last, which is why the
	// original later puts its new key first.
	for (int32 Index = 39; Index >= 0; Index -= 3)
	{
		Map.Remove(FString::Printf(TEXT("key%d"), Index));
	}
	const TMap<FString, int32> Copy = Map;
	TArray<FString> Order;
	TArray<FString> CopyOrder;
	Map.GenerateKeyArray(Order);
	Copy.GenerateKeyArray(CopyOrder);
	EXPECT_EQ(CopyOrder, Order);
	for (int32 Index = 0; Index < 40; ++Index)
	{
		const int32* Found = Copy.Find(FString::Printf(TEXT("KEY%d"), Index));
		ASSERT_EQ(Found != nullptr, Index % 3 != 0) << Index;
		if (Found)
		{
			EXPECT_EQ(*Found, Index);
		}
	}

	// The copy has no holes: what is added goes last, where the original fills its holes first.
	TMap<FString, int32> Grown = Copy;
	Grown.Add(TEXT("New"), -1);
	Map.Add(TEXT("New"), -1);
	Grown.GenerateKeyArray(CopyOrder);
	EXPECT_EQ(CopyOrder.Last(), TEXT("New"));
	Map.GenerateKeyArray(Order);
	EXPECT_EQ(Order[0], TEXT("New")) << "the most recently freed hole";
	EXPECT_EQ(Grown.FindRef(TEXT("key1")), 1);
	Grown.Remove(TEXT("Key1"));
	EXPECT_FALSE(Grown.Contains(TEXT("Key1")));
	EXPECT_EQ(Copy.FindRef(TEXT("Key1")), 1) << "the copy it came from keeps its own";

	// A copy of an empty set takes elements as a fresh one does.
	const TSet<int32> Empty;
	TSet<int32> FromEmpty = Empty;
	FromEmpty.Add(3);
	EXPECT_TRUE(FromEmpty.Contains(3));
}

TEST(MapTest, RemovalAndLookupHelpers)
{
	TMap<FName, FString> Map;
	Map.Add(TEXT("Alpha"), TEXT("a"));
	Map.Add(TEXT("Beta"), TEXT("b"));
	Map.Add(TEXT("Gamma"), TEXT("c"));

	FString Removed;
	EXPECT_TRUE(Map.RemoveAndCopyValue(TEXT("BETA"), Removed));
	EXPECT_EQ(Removed, TEXT("b"));
	Removed = TEXT("untouched");
	// A miss must leave the output as it was, which the marker text makes visible.
	EXPECT_FALSE(Map.RemoveAndCopyValue(TEXT("Beta"), Removed));
	EXPECT_EQ(Removed, TEXT("untouched"));
	EXPECT_EQ(Map.FindAndRemoveChecked(TEXT("gamma")), TEXT("c"));
	EXPECT_EQ(Map.Remove(TEXT("Gamma")), 0);
	EXPECT_EQ(Map.Num(), 1);
	ASSERT_NE(Map.FindKey(TEXT("a")), nullptr);
	// FindKey goes from value to key, the reverse of Find.
	EXPECT_EQ(*Map.FindKey(TEXT("a")), FName(TEXT("alpha")));

	TArray<FName> Keys;
	EXPECT_EQ(Map.GetKeys(Keys), 1);

	TMap<int32, int32> Numbers = {{3, 30}, {1, 10}, {2, 20}};
	// Sorting moves the pairs to other slots, so the hash links must be rebuilt for later lookups
	// to work.
	Numbers.KeySort(TLess<int32>());
	TArray<int32> Order;
	Numbers.GenerateKeyArray(Order);
	EXPECT_EQ(Order, (TArray<int32>{1, 2, 3}));
	EXPECT_EQ(Numbers.FindRef(2), 20) << "lookups still work after sorting";
	Numbers.ValueSort([](int32 A, int32 B) { return A > B; });
	Numbers.GenerateKeyArray(Order);
	EXPECT_EQ(Order, (TArray<int32>{3, 2, 1}));

	const TMap<int32, int32> Filtered = Numbers.FilterByPredicate([](const TPair<int32, int32>& Pair) { return Pair.Key != 2; });
	EXPECT_EQ(Filtered.Num(), 2);
	TMap<int32, int32> Appended = {{1, 0}, {9, 90}};
	Appended.Append(Numbers);
	// Key 1 occurs in both maps, so two and three pairs make four.
	EXPECT_EQ(Appended.Num(), 4);
	EXPECT_EQ(Appended.FindRef(1), 10) << "Append replaces values of equal keys";
	// Numbers now runs 3, 2, 1 while the literal runs 1, 2, 3; just the pairs count.
	EXPECT_TRUE(Numbers.OrderIndependentCompareEqual(TMap<int32, int32>{{1, 10}, {2, 20}, {3, 30}}));
}

TEST(MapTest, MatchesAReferenceMapUnderRandomOperations)
{
	// The seed is fixed and the standard defines this generator's output, so a failure repeats on
	// the next run.
	std::mt19937 Random(1234);
	TMap<int32, int32> Map;
	std::map<int32, int32> Reference;
	for (int32 Step = 0; Step < 20000; ++Step)
	{
		// With 500 keys over 20000 steps, keys recur often enough to meet replacement, removal and
		// reuse of slots. Half the operations add, a quarter remove and a quarter look up.
		const int32 Key = static_cast<int32>(Random() % 500);
		switch (Random() % 4)
		{
		case 0:
		case 1:
			// The step number differs for each write, so a stale value cannot pass for the current
			// one.
			Map.Add(Key, Step);
			Reference[Key] = Step;
			break;
		case 2:
			ASSERT_EQ(Map.Remove(Key), static_cast<int32>(Reference.erase(Key)));
			break;
		default:
		{
			const int32* Found = Map.Find(Key);
			const auto It = Reference.find(Key);
			ASSERT_EQ(Found != nullptr, It != Reference.end());
			if (Found)
			{
				ASSERT_EQ(*Found, It->second);
			}
		}
		}
		ASSERT_EQ(Map.Num(), static_cast<int32>(Reference.size()));
	}
	int32 Visited = 0;
	for (const auto& Pair : Map)
	{
		// at throws for a key the reference lacks, which also fails the test. The count after the
		// loop catches a walk that skips pairs.
		ASSERT_EQ(Reference.at(Pair.Key), Pair.Value);
		++Visited;
	}
	EXPECT_EQ(Visited, static_cast<int32>(Reference.size()));
}

TEST(MultiMapTest, KeepsDuplicatesAndFindsThemInBothOrders)
{
	TMultiMap<FString, int32> Map;
	Map.Add(TEXT("tag"), 1);
	Map.Add(TEXT("other"), 5);
	Map.Add(TEXT("TAG"), 2);
	Map.Add(TEXT("tag"), 3);
	Map.Add(TEXT("tag"), 2);
	EXPECT_EQ(Map.Num(), 5);
	EXPECT_EQ(Map.Num(TEXT("Tag")), 4);

	TArray<int32> Values;
	Map.MultiFind(TEXT("tag"), Values, true);
	EXPECT_EQ(Values, (TArray<int32>{1, 2, 3, 2})) << "insertion order when asked to keep it";
	Values.Reset();
	Map.MultiFind(TEXT("tag"), Values);
	EXPECT_EQ(Values, (TArray<int32>{2, 3, 2, 1})) << "most recent first otherwise";

	// Removes both pairs with value 2, including the one added as TAG. Values 1 and 3 remain, and
	// the next call takes away the 1.
	EXPECT_EQ(Map.Remove(TEXT("tag"), 2), 2);
	EXPECT_EQ(Map.RemoveSingle(TEXT("tag"), 1), 1);
	EXPECT_EQ(Map.Num(TEXT("tag")), 1);
	EXPECT_NE(Map.FindPair(TEXT("tag"), 3), nullptr);
	EXPECT_EQ(Map.Remove(TEXT("TAG")), 1);
	EXPECT_EQ(Map.Num(), 1);
	EXPECT_EQ(Map.FindRef(TEXT("other")), 5);
}

TEST(SetTest, AlgebraConversionAndIteratorRemoval)
{
	const TSet<int32> A = {1, 2, 3, 4};
	const TSet<int32> B = {3, 4, 5};
	// A's elements come first in their own order, followed by those found only in B.
	EXPECT_EQ(A.Union(B).Array(), (TArray<int32>{1, 2, 3, 4, 5}));
	EXPECT_EQ(A.Intersect(B).Array(), (TArray<int32>{3, 4}));
	EXPECT_EQ(A.Difference(B).Array(), (TArray<int32>{1, 2}));
	EXPECT_EQ(B.Difference(A).Array(), (TArray<int32>{5}));
	EXPECT_TRUE(A.Includes(TSet<int32>{2, 4}));
	EXPECT_FALSE(A.Includes(B));

	TSet<int32> Set(TArray<int32>{5, 1, 5, 3, 1});
	// A repeated element keeps the place of its first occurrence.
	EXPECT_EQ(Set.Array(), (TArray<int32>{5, 1, 3}));
	ASSERT_NE(Set.Find(3), nullptr);
	EXPECT_EQ(*Set.Find(3), 3);
	EXPECT_EQ(Set.Find(4), nullptr);
	EXPECT_EQ(Set.Remove(5), 1);
	EXPECT_EQ(Set.Remove(5), 0);
	for (auto It = Set.CreateIterator(); It; ++It)
	{
		if (*It == 1)
		{
			It.RemoveCurrent();
		}
	}
	EXPECT_EQ(Set.Array(), (TArray<int32>{3}));
	Set.Append(TArray<int32>{9, 3, 8});
	// The earlier removals left holes that the appended elements may fill, so sorting gives the
	// check an order that does not depend on slots.
	Set.Sort();
	EXPECT_EQ(Set.Array(), (TArray<int32>{3, 8, 9}));
	EXPECT_TRUE(Set.Contains(8));
}

namespace
{
	// A message that holds maps and arrays of itself, as recursive schema types do.
	struct FRecursiveNode
	{
		FString Name;
		// FRecursiveNode is still incomplete here, so the containers must not need its size until
		// their members are used.
		TArray<FRecursiveNode> Children;
		TMap<FString, FRecursiveNode> Fields;
		TOptional<int32> Weight;
	};
}

TEST(MapTest, ElementTypesMayHoldContainersOfThemselves)
{
	FRecursiveNode Root;
	Root.Name = TEXT("root");
	// Stays valid for the rest of the test because Root.Children does not grow again.
	FRecursiveNode& Child = Root.Children.AddDefaulted_GetRef();
	Child.Name = TEXT("child");
	Child.Fields.Add(TEXT("leaf")).Name = TEXT("leaf");
	Child.Fields.FindChecked(TEXT("LEAF")).Weight = 3;
	for (int32 Index = 0; Index < 50; ++Index)
	{
		// Stores a full copy of Child, nested map included, under each of the 50 keys while the
		// map grows.
		Root.Fields.Add(FString::Printf(TEXT("f%d"), Index), Child);
	}
	const FRecursiveNode Copy = Root;
	ASSERT_EQ(Copy.Fields.Num(), 50);
	// Get(0) would return 0 for an unset weight, so 3 shows that the value survived copying
	// through two levels of maps.
	EXPECT_EQ(Copy.Fields.FindChecked(TEXT("F49")).Fields.FindChecked(TEXT("leaf")).Weight.Get(0), 3);
	EXPECT_EQ(Copy.Children[0].Fields.FindChecked(TEXT("leaf")).Name, TEXT("leaf"));
}
