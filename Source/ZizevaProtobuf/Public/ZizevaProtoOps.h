// The operation tables of ZizevaProtoDesc.h for engine containers: one constant table per element type,
// map type or shared-pointer type, e.g. &TProtoArrayOps<FString>::Table for every repeated string field.
#pragma once

#include "CoreMinimal.h"
#include "ZizevaProtoDesc.h"

/** Operations on a TArray<ElementType> member. */
template <typename ElementType>
struct TProtoArrayOps
{
	using FArray = TArray<ElementType>;

	static int32 Num(const void* Array)
	{
		return static_cast<const FArray*>(Array)->Num();
	}

	static const void* At(const void* Array, int32 Index)
	{
		return &(*static_cast<const FArray*>(Array))[Index];
	}

	static void* AddDefaulted(void* Array)
	{
		return &static_cast<FArray*>(Array)->AddDefaulted_GetRef();
	}

	static void Reset(void* Array)
	{
		static_cast<FArray*>(Array)->Reset();
	}

	static void Reserve(void* Array, int32 Count)
	{
		static_cast<FArray*>(Array)->Reserve(Count);
	}

	static constexpr FProtoArrayOps Table = {&Num, &At, &AddDefaulted, &Reset, &Reserve, static_cast<uint32>(sizeof(ElementType))};
};

/** Operations on a TMap<KeyType, ValueType> member. FString keys compare without regard to case, so Add and
 *  EmplaceDefaultAt replace an entry whose key differs only in case, key spelling included. */
template <typename KeyType, typename ValueType>
struct TProtoMapOps
{
	using FMap = TMap<KeyType, ValueType>;

	static int32 Num(const void* Map)
	{
		return static_cast<const FMap*>(Map)->Num();
	}

	static void ForEach(const void* Map, void* Context, FProtoMapOps::FVisitor Visitor)
	{
		for (const auto& Pair : *static_cast<const FMap*>(Map))
		{
			Visitor(&Pair.Key, &Pair.Value, Context);
		}
	}

	static void* Add(void* Map, const void* Key, const void* Value)
	{
		return &static_cast<FMap*>(Map)->Add(*static_cast<const KeyType*>(Key), *static_cast<const ValueType*>(Value));
	}

	static void Reset(void* Map)
	{
		static_cast<FMap*>(Map)->Reset();
	}

	static void* EmplaceDefaultAt(void* Map, const void* Key)
	{
		return &static_cast<FMap*>(Map)->Add(*static_cast<const KeyType*>(Key));
	}

	static void* AddMoved(void* Map, void* Key, void* Value)
	{
		return &static_cast<FMap*>(Map)->Add(MoveTemp(*static_cast<KeyType*>(Key)), MoveTemp(*static_cast<ValueType*>(Value)));
	}

	static void* EmplaceDefaultAtMoved(void* Map, void* Key)
	{
		return &static_cast<FMap*>(Map)->Add(MoveTemp(*static_cast<KeyType*>(Key)));
	}

	static constexpr FProtoMapOps Table = {&Num, &ForEach, &Add, &Reset, &EmplaceDefaultAt, &AddMoved, &EmplaceDefaultAtMoved};
};

/** Operations on a TSharedPtr<ObjectType, ESPMode::ThreadSafe> member. */
template <typename ObjectType>
struct TProtoBoxedOps
{
	using FPtr = TSharedPtr<ObjectType, ESPMode::ThreadSafe>;

	static const void* Get(const void* Ptr)
	{
		return static_cast<const FPtr*>(Ptr)->Get();
	}

	static void* EmplaceDefault(void* Ptr)
	{
		FPtr& Member = *static_cast<FPtr*>(Ptr);
		Member = MakeShared<ObjectType, ESPMode::ThreadSafe>();
		return Member.Get();
	}

	static void Reset(void* Ptr)
	{
		static_cast<FPtr*>(Ptr)->Reset();
	}

	static constexpr FProtoBoxedOps Table = {&Get, &EmplaceDefault, &Reset};
};
