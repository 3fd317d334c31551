// The stand-in's garbage collector (FStandInObjects::CollectGarbage) over 1,000, 10,000 and 100,000 live objects
// of one shape each, against one walk over the same objects: each object's outer and its hard references read
// through the reflection data (UE::StandIn::ForEachObjectReference), the least any collection has to visit.
//
// The shapes: objects in the root set; objects held by the array property of one rooted object; a chain of
// object properties from one rooted object; a chain of outers, each object inside the one before, the innermost
// rooted; objects nothing holds (every collection destroys them all); and objects marked as garbage in the array
// of a rooted object (destroyed, the array's references cleared). Where a collection destroys its objects they are
// made again between iterations, outside the measured time.
//
// The collector must stay linear in the live objects: Collect/<shape>/100000 at most 12 times Collect/<shape>/10000,
// and each Collect in the same order of time as the Walk of the same shape and size (a collection that destroys its
// objects also pays for their destruction). The sizes run in ascending order (see GRegistered); do not interleave them.
//
// Each is measured twice: warm, the same collection again and again, so that everything 10,000 objects touch stays
// in the core's own cache while 100,000 do not fit there; and cold (the "Cold" names), with the caches emptied before
// each iteration (outside the measured time), as a collection meets them in the engine loop, after a second of
// frames of other work. A size that fits the core's cache only when warm makes the warm ratio larger than the work.

#include "CollectGarbageBenchTypes.h"

#include "StandIn/StandInObjects.h"
#include "StandIn/StandInPropertySnapshot.h"
#include "UObject/Package.h"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace
{
	enum class EShape
	{
		Rooted,
		InArray,
		PropertyChain,
		OuterChain,
		Unreachable,
		MarkedGarbage,
	};

	bool DestroysItsObjects(EShape Shape)
	{
		return Shape == EShape::Unreachable || Shape == EShape::MarkedGarbage;
	}

	/** The objects of one shape, and the ones that hold them. */
	struct FBuilt
	{
		std::vector<UObject*> Objects;
		std::vector<UObject*> Rooted;
	};

	UBenchNode* Root(FBuilt& Built, UBenchNode* Node)
	{
		Node->AddToRoot();
		Built.Rooted.push_back(Node);
		return Node;
	}

	FBuilt Build(EShape Shape, int32 Num)
	{
		FBuilt Built;
		Built.Objects.reserve(Num);
		switch (Shape)
		{
		case EShape::Rooted:
			for (int32 Index = 0; Index < Num; ++Index)
			{
				Built.Objects.push_back(Root(Built, NewObject<UBenchNode>()));
			}
			break;
		case EShape::InArray:
		case EShape::MarkedGarbage:
		{
			UBenchNode* Holder = Root(Built, NewObject<UBenchNode>());
			Holder->Items.Reserve(Num);
			for (int32 Index = 0; Index < Num; ++Index)
			{
				UBenchNode* Node = NewObject<UBenchNode>();
				if (Shape == EShape::MarkedGarbage)
				{
					Node->MarkAsGarbage();
				}
				Holder->Items.Add(Node);
				Built.Objects.push_back(Node);
			}
			break;
		}
		case EShape::PropertyChain:
		{
			UBenchNode* Previous = Root(Built, NewObject<UBenchNode>());
			Built.Objects.push_back(Previous);
			for (int32 Index = 1; Index < Num; ++Index)
			{
				UBenchNode* Node = NewObject<UBenchNode>();
				Previous->Next = Node;
				Previous = Node;
				Built.Objects.push_back(Node);
			}
			break;
		}
		case EShape::OuterChain:
		{
			UObject* Outer = GetTransientPackage();
			UBenchNode* Node = nullptr;
			for (int32 Index = 0; Index < Num; ++Index)
			{
				Node = NewObject<UBenchNode>(Outer);
				Outer = Node;
				Built.Objects.push_back(Node);
			}
			// The innermost object holds its outer, and that one its own, up to the package.
			Root(Built, Node);
			break;
		}
		case EShape::Unreachable:
			for (int32 Index = 0; Index < Num; ++Index)
			{
				Built.Objects.push_back(NewObject<UBenchNode>());
			}
			break;
		}
		return Built;
	}

	void Release(FBuilt& Built)
	{
		for (UObject* Object : Built.Rooted)
		{
			Object->RemoveFromRoot();
		}
		Built = FBuilt();
		FStandInObjects::CollectGarbage();
	}

	constexpr int64_t ColdIterations = 50;

	/** Evicts the caches: writes and reads a buffer larger than the last-level cache of the machines we run on. */
	void EvictCaches()
	{
		static std::vector<uint64_t> Buffer(size_t(128) << 17); // 128 MiB
		uint64_t Sum = 0;
		for (size_t Index = 0; Index < Buffer.size(); Index += 8)
		{
			Buffer[Index] += 1;
			Sum += Buffer[Index];
		}
		benchmark::DoNotOptimize(Sum);
	}

	void Collect(benchmark::State& State, EShape Shape, bool bCold)
	{
		const int32 Num = static_cast<int32>(State.range(0));
		const bool bDestroys = DestroysItsObjects(Shape);
		FBuilt Built = bDestroys ? FBuilt() : Build(Shape, Num);
		for (auto _ : State)
		{
			if (bDestroys || bCold)
			{
				State.PauseTiming();
				if (bDestroys)
				{
					Release(Built);
					Built = Build(Shape, Num);
				}
				if (bCold)
				{
					EvictCaches();
				}
				State.ResumeTiming();
			}
			const int32 Collected = FStandInObjects::CollectGarbage();
			benchmark::DoNotOptimize(Collected);
			if (Collected != (bDestroys ? Num : 0))
			{
				State.SkipWithError("the collection destroyed other objects than the shape's garbage");
				break;
			}
		}
		Release(Built);
		State.counters["objects"] = Num;
		State.counters["per_object"] = benchmark::Counter(Num, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	}

	void Walk(benchmark::State& State, EShape Shape, bool bCold)
	{
		const int32 Num = static_cast<int32>(State.range(0));
		FBuilt Built = Build(Shape, Num);
		for (auto _ : State)
		{
			if (bCold)
			{
				State.PauseTiming();
				EvictCaches();
				State.ResumeTiming();
			}
			int64 Seen = 0;
			for (UObject* Object : Built.Objects)
			{
				Seen += Object->GetOuter() != nullptr;
				UE::StandIn::ForEachObjectReference(Object->GetClass(), Object, [&Seen](UObject*& Reference) { Seen += Reference != nullptr; });
			}
			benchmark::DoNotOptimize(Seen);
		}
		Release(Built);
		State.counters["objects"] = Num;
		State.counters["per_object"] = benchmark::Counter(Num, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	}

	/**
	 * Every shape at one size before any shape at the next: the table keeps the slots of the objects it ever held, and
	 * a collection reads every slot (as the engine's object array is walked to its last slot ever used), so a size
	 * measured after a larger one would pay for the larger one's slots.
	 */
	const bool GRegistered = []
	{
		const std::pair<const char*, EShape> Shapes[] = {
			{"Rooted", EShape::Rooted},
			{"InArray", EShape::InArray},
			{"PropertyChain", EShape::PropertyChain},
			{"OuterChain", EShape::OuterChain},
			{"Unreachable", EShape::Unreachable},
			{"MarkedGarbage", EShape::MarkedGarbage},
		};
		for (const int64_t Num : {1000, 10000, 100000})
		{
			for (const bool bCold : {false, true})
			{
				const std::string Prefix = bCold ? "Cold" : "";
				for (const auto& [Name, Shape] : Shapes)
				{
					benchmark::internal::Benchmark* Collecting =
						benchmark::RegisterBenchmark((Prefix + "Collect/" + Name).c_str(), Collect, Shape, bCold)->Arg(Num)->Unit(benchmark::kMicrosecond);
					benchmark::internal::Benchmark* Walking =
						benchmark::RegisterBenchmark((Prefix + "Walk/" + Name).c_str(), Walk, Shape, bCold)->Arg(Num)->Unit(benchmark::kMicrosecond);
					if (bCold)
					{
						// Emptying the caches takes far longer than a small collection; a fixed count keeps the run short.
						Collecting->Iterations(ColdIterations);
						Walking->Iterations(ColdIterations);
					}
				}
			}
		}
		return true;
	}();
}
