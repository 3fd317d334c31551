/*
 * Exercises the shared, weak and reference pointer templates through objects that report their own
 * destruction. FTracked adds one to a counter owned by the test, so a test can drop references
 * step by step and compare the counter with the reference count after each step. FShareable and
 * its derived type do the same job for objects that hand out references to themselves. Two tests
 * run copies, pins and releases on several threads and check the totals after joining them. In
 * each test the counter is declared before the pointers, because the destructor still writes to it
 * when the last pointer goes.
 */
#include "Templates/SharedPointer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
	/** Counts constructions and destructions so a test can see exactly when an object dies. */
	struct FTracked
	{
		explicit FTracked(std::atomic<int32>& InDestroyed, int32 InValue = 0)
			: Destroyed(InDestroyed)
			, Value(InValue)
		{
		}
		// Virtual, so a FTrackedDerived deleted through an FTracked pointer is destroyed
		// completely and still counts once.
		virtual ~FTracked() { Destroyed.fetch_add(1); }

		// A reference to the test's counter, not a count of its own, so the result can be read
		// after the object is gone.
		std::atomic<int32>& Destroyed;
		int32 Value;
	};

	struct FTrackedDerived : FTracked
	{
		using FTracked::FTracked;
		// The value 7 shows that a downcast reached the derived part, and the field is the target
		// of the aliasing pointer in the cast test.
		int32 Extra = 7;
	};

	struct FShareable : TSharedFromThis<FShareable>
	{
		virtual ~FShareable() = default;
		int32 Value = 0;
	};

	struct FShareableDerived : FShareable
	{
		// SharedThis deduces the type from the pointer passed in, so the result is a
		// FShareableDerived reference, whereas AsShared gives the FShareable base. The const
		// overload yields a reference to const for the same reason.
		TSharedRef<FShareableDerived> GetSelf() { return SharedThis(this); }
		TSharedRef<const FShareableDerived> GetConstSelf() const { return SharedThis(this); }
	};

	struct FOwnershipCase
	{
		const char* Name;
		// Takes the counter as an argument because the loop creates a new one for each case; the
		// result is brought to one common pointer type so the same checks fit all cases.
		std::function<TSharedPtr<FTracked>(std::atomic<int32>&)> Make;
	};
}

// Every way of taking ownership ends in exactly one destruction, when the last strong reference goes, and
// weak references see the object die without keeping it.
TEST(SharedPointer, EveryOwnershipFormDestroysOnceOnLastStrongRelease)
{
	std::atomic<int32> DeleterCalls{0};
	const std::vector<FOwnershipCase> Cases = {
		{"MakeShared", [](std::atomic<int32>& D) { return TSharedPtr<FTracked>(MakeShared<FTracked>(D, 1)); }},
		{"TSharedPtr(new)", [](std::atomic<int32>& D) { return TSharedPtr<FTracked>(new FTracked(D, 1)); }},
		{"TSharedRef(new)", [](std::atomic<int32>& D) { return TSharedRef<FTracked>(new FTracked(D, 1)).ToSharedPtr(); }},
		{"MakeShareable to ptr", [](std::atomic<int32>& D) { TSharedPtr<FTracked> P = MakeShareable(new FTracked(D, 1)); return P; }},
		{"MakeShareable to ref", [](std::atomic<int32>& D) { TSharedRef<FTracked> R = MakeShareable(new FTracked(D, 1)); return R.ToSharedPtr(); }},
		{"derived into base", [](std::atomic<int32>& D) { TSharedPtr<FTracked> P = MakeShared<FTrackedDerived>(D, 1); return P; }},
		{"custom deleter", [&DeleterCalls](std::atomic<int32>& D) {
			// The deleter replaces the default one, so it has to delete the object itself;
			// otherwise Destroyed would stay at 0.
			return TSharedPtr<FTracked>(MakeShareable(new FTracked(D, 1), [&DeleterCalls](FTracked* Obj) { DeleterCalls++; delete Obj; }));
		}},
	};

	for (const FOwnershipCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		std::atomic<int32> Destroyed{0};
		TWeakPtr<FTracked> Weak;
		{
			TSharedPtr<FTracked> First = Case.Make(Destroyed);
			ASSERT_TRUE(First.IsValid());
			EXPECT_EQ(First->Value, 1);
			// A count of 1 shows that the temporaries and local pointers used inside Make have
			// released their shares.
			EXPECT_EQ(First.GetSharedReferenceCount(), 1);
			EXPECT_TRUE(First.IsUnique());

			Weak = First;
			TSharedPtr<FTracked> Second = First;
			TSharedRef<FTracked> Third = Second.ToSharedRef();
			// First, Second and Third each hold one share; Weak adds none.
			EXPECT_EQ(First.GetSharedReferenceCount(), 3);

			First.Reset();
			Second = nullptr;
			EXPECT_EQ(Destroyed.load(), 0);
			EXPECT_TRUE(Weak.IsValid());
			// The pin is a temporary strong reference that ends with this statement, so it does
			// not disturb the count of 2 checked below.
			EXPECT_EQ(Weak.Pin().Get(), &Third.Get());

			// A shared reference may never be null, so Third cannot be emptied by the move. Both
			// references stay usable and the count goes from 1 to 2.
			TSharedRef<FTracked> Fourth = MoveTemp(Third);
			EXPECT_EQ(Fourth.GetSharedReferenceCount(), 2) << "moving a shared reference copies it";
			EXPECT_EQ(&Third.Get(), &Fourth.Get());
		}
		EXPECT_EQ(Destroyed.load(), 1);
		EXPECT_FALSE(Weak.IsValid());
		EXPECT_FALSE(Weak.Pin().IsValid());
	}
	// Checked after the loop because one of the seven cases installs the deleter, and it must have
	// run once in total.
	EXPECT_EQ(DeleterCalls.load(), 1);
}

TEST(SharedPointer, WeakPointerExpiresWithItsObjectAndNeverResurrectsIt)
{
	std::atomic<int32> Destroyed{0};
	TWeakPtr<FTracked> Weak;
	TWeakPtr<FTracked> WeakCopy;
	{
		TSharedRef<FTracked> Strong = MakeShared<FTracked>(Destroyed, 5);
		Weak = Strong;
		WeakCopy = Weak;
		EXPECT_TRUE(Weak.IsValid());
		EXPECT_TRUE(Weak.HasSameObject(&Strong.Get()));
		EXPECT_EQ(Strong.GetSharedReferenceCount(), 1) << "weak references do not count";
	}
	EXPECT_EQ(Destroyed.load(), 1);
	EXPECT_FALSE(Weak.IsValid());
	EXPECT_FALSE(Weak.Pin().IsValid());
	EXPECT_FALSE(WeakCopy.Pin().IsValid());
	EXPECT_TRUE(Weak == nullptr);
	EXPECT_TRUE(Weak == WeakCopy) << "two expired weak pointers compare equal";
	// Pointers that compare equal must hash alike, or a hashed container could not find them.
	EXPECT_EQ(GetTypeHash(Weak), GetTypeHash(WeakCopy)) << "the hash does not change when the object dies";

	Weak.Reset();
	EXPECT_FALSE(Weak.IsValid());
}

TEST(SharedPointer, ReferenceCountsStayExactUnderConcurrentCopies)
{
	constexpr int32 NumThreads = 8;
	constexpr int32 CopiesPerThread = 20000;

	std::atomic<int32> Destroyed{0};
	TSharedPtr<FTracked> Shared = MakeShared<FTracked>(Destroyed, 3);
	TWeakPtr<FTracked> Weak = Shared;

	// A start gate: the threads spin until it opens, so that their loops overlap instead of
	// running one after another as they are created.
	std::atomic<bool> bGo{false};
	std::vector<std::thread> Threads;
	for (int32 ThreadIndex = 0; ThreadIndex < NumThreads; ++ThreadIndex)
	{
		Threads.emplace_back([&Shared, &Weak, &bGo]()
		{
			while (!bGo.load())
			{
			}
			std::vector<TSharedPtr<FTracked>> Held;
			Held.reserve(64);
			for (int32 Index = 0; Index < CopiesPerThread; ++Index)
			{
				Held.push_back(Shared);
				TWeakPtr<FTracked> LocalWeak = Weak;
				Held.push_back(LocalWeak.Pin());
				// Each pass adds two pointers, one copied and one pinned, so the batch is dropped
				// after 32 passes. This mixes bursts of increments with bursts of decrements, and
				// the reserved 64 slots are never outgrown.
				if (Held.size() >= 64)
				{
					Held.clear();
				}
			}
		});
	}
	bGo = true;
	for (std::thread& Thread : Threads)
	{
		// Joining comes before the count check, since a running thread may still hold copies;
		// afterwards Shared is the sole owner.
		Thread.join();
	}

	EXPECT_EQ(Shared.GetSharedReferenceCount(), 1);
	EXPECT_EQ(Destroyed.load(), 0);
	Shared.Reset();
	EXPECT_EQ(Destroyed.load(), 1);
	EXPECT_FALSE(Weak.IsValid());
}

// A pin taken on one thread while the last strong reference goes away on another either fails or keeps the
// object alive for as long as it is held.
TEST(SharedPointer, PinRacingTheLastReleaseNeverSeesADeadObject)
{
	constexpr int32 Trials = 2000;
	// A plain integer is enough: one pinning thread exists at a time, and joining it orders its
	// writes before the next thread and the final read.
	int32 SuccessfulPins = 0;
	for (int32 Trial = 0; Trial < Trials; ++Trial)
	{
		std::atomic<int32> Destroyed{0};
		TSharedPtr<FTracked> Strong = MakeShared<FTracked>(Destroyed, Trial);
		TWeakPtr<FTracked> Weak = Strong;
		std::atomic<bool> bSawDeadObject{false};
		std::atomic<bool> bPinning{false};

		std::thread Pinner([&]()
		{
			bPinning = true;
			for (int32 Attempt = 0; Attempt < 50; ++Attempt)
			{
				if (TSharedPtr<FTracked> Pinned = Weak.Pin())
				{
					++SuccessfulPins;
					if (Destroyed.load() != 0 || Pinned->Value != Trial)
					{
						// The result is stored in a flag and asserted after the join, because a
						// fatal assertion in the lambda would return from the lambda alone and not
						// stop the test.
						bSawDeadObject = true;
					}
				}
			}
		});
		// The release races pins already under way, however loaded the machine is.
		while (!bPinning.load())
		{
			std::this_thread::yield();
		}
		// If a pin is held at this moment, the object dies later on the pinning thread. The
		// destruction count is therefore read after the join.
		Strong.Reset();
		Pinner.join();

		ASSERT_FALSE(bSawDeadObject.load());
		ASSERT_EQ(Destroyed.load(), 1);
		ASSERT_FALSE(Weak.Pin().IsValid());
	}
	// Guards against a test that passes without pinning anything: at least one of the 2000 x 50
	// attempts must have succeeded.
	EXPECT_GT(SuccessfulPins, 0);
}

TEST(SharedPointer, SharedFromThisHandsOutTheOwningReference)
{
	// Every way of taking ownership sets the self reference.
	const std::vector<std::pair<const char*, std::function<TSharedPtr<FShareableDerived>()>>> Cases = {
		{"MakeShared", [] { return TSharedPtr<FShareableDerived>(MakeShared<FShareableDerived>()); }},
		{"TSharedPtr(new)", [] { return TSharedPtr<FShareableDerived>(new FShareableDerived()); }},
		{"MakeShareable", [] { TSharedPtr<FShareableDerived> P = MakeShareable(new FShareableDerived()); return P; }},
		{"TSharedRef(new)", [] { return TSharedRef<FShareableDerived>(new FShareableDerived()).ToSharedPtr(); }},
		{"default TSharedRef", [] { return TSharedRef<FShareableDerived>().ToSharedPtr(); }},
	};
	for (const auto& [Name, Make] : Cases)
	{
		SCOPED_TRACE(Name);
		TSharedPtr<FShareableDerived> Owner = Make();
		ASSERT_TRUE(Owner->DoesSharedInstanceExist());

		TSharedRef<FShareable> AsBase = Owner->AsShared();
		EXPECT_EQ(&AsBase.Get(), Owner.Get());
		EXPECT_EQ(Owner.GetSharedReferenceCount(), 2);

		TSharedRef<FShareableDerived> Self = Owner->GetSelf();
		EXPECT_EQ(&Self.Get(), Owner.Get());
		TSharedRef<const FShareableDerived> ConstSelf = Owner->GetConstSelf();
		EXPECT_EQ(&ConstSelf.Get(), Owner.Get());

		TWeakPtr<FShareable> Weak = Owner->AsWeak();
		EXPECT_EQ(Weak.Pin().Get(), Owner.Get());
		// Owner, AsBase, Self and ConstSelf make four; the weak pointer and the finished pin add
		// nothing.
		EXPECT_EQ(Owner.GetSharedReferenceCount(), 4);
	}
}

TEST(SharedPointer, CopiedObjectDoesNotInheritTheSelfReference)
{
	TSharedRef<FShareableDerived> Original = MakeShared<FShareableDerived>();
	Original->Value = 9;

	// A copy on the stack has no owner, so it must not take over the self reference of Original,
	// which would hand out the wrong object.
	FShareableDerived Copy(*Original);
	EXPECT_EQ(Copy.Value, 9);
	EXPECT_FALSE(Copy.DoesSharedInstanceExist());
	EXPECT_FALSE(Copy.AsWeak().IsValid());

	// Wrapping the copy gives it its own self reference; assignment never replaces it.
	TSharedRef<FShareableDerived> Wrapped = MakeShared<FShareableDerived>(Copy);
	*Wrapped = *Original;
	EXPECT_EQ(&Wrapped->AsShared().Get(), &Wrapped.Get());
	EXPECT_EQ(&Original->AsShared().Get(), &Original.Get());

	// The self reference dies with its object.
	TWeakPtr<FShareable> Weak = Original->AsWeak();
	// Original held the sole strong reference to the first object, so reassigning it destroys that
	// object and the weak pointer expires.
	Original = Wrapped;
	EXPECT_FALSE(Weak.IsValid());
}

TEST(SharedPointer, CastsAliasingAndComparisons)
{
	std::atomic<int32> Destroyed{0};
	TSharedRef<FTrackedDerived> Derived = MakeShared<FTrackedDerived>(Destroyed, 2);
	TSharedRef<FTracked> Base = Derived;
	TSharedPtr<FTracked> BasePtr = Base;

	TSharedRef<FTrackedDerived> BackRef = StaticCastSharedRef<FTrackedDerived>(Base);
	TSharedPtr<FTrackedDerived> BackPtr = StaticCastSharedPtr<FTrackedDerived>(BasePtr);
	EXPECT_EQ(BackRef->Extra, 7);
	EXPECT_EQ(BackPtr.Get(), &Derived.Get());

	TSharedPtr<const FTracked> ConstPtr = BasePtr;
	TSharedRef<const FTracked> ConstRef = Base;
	EXPECT_EQ(ConstCastSharedPtr<FTracked>(ConstPtr).Get(), BasePtr.Get());
	EXPECT_EQ(&ConstCastSharedRef<FTracked>(ConstRef).Get(), &Base.Get());
	// Derived, Base, BasePtr, BackRef, BackPtr, ConstPtr and ConstRef share one count, which shows
	// that casts join the existing ownership. The const-cast temporaries above are already gone.
	EXPECT_EQ(Base.GetSharedReferenceCount(), 7);

	EXPECT_TRUE(Base == Derived);
	EXPECT_TRUE(BasePtr == Base);
	EXPECT_TRUE(Base == BasePtr);
	EXPECT_FALSE(BasePtr != BackPtr);
	EXPECT_TRUE(TWeakPtr<FTracked>(Base) == Base);
	EXPECT_TRUE(TSharedPtr<FTracked>() == nullptr);
	EXPECT_TRUE(nullptr != BasePtr);
	EXPECT_EQ(GetTypeHash(Base), GetTypeHash(BasePtr));
	EXPECT_EQ(GetTypeHash(BasePtr), GetTypeHash(TSharedPtr<FTracked>(BackPtr)));
	EXPECT_EQ(GetTypeHash(TWeakPtr<FTracked>(Base)), GetTypeHash(Base));

	// An aliasing pointer keeps its owner alive while pointing at a member.
	TSharedPtr<int32> Member;
	{
		TSharedPtr<FTrackedDerived> Owner = MakeShared<FTrackedDerived>(Destroyed, 4);
		// Takes its share from Owner but points at Extra, so the count belongs to the whole object
		// and not to the integer.
		Member = TSharedPtr<int32>(Owner, &Owner->Extra);
	}
	// Both tracked objects use this counter, but Derived keeps the first one alive, so a change
	// here can come from the second object alone.
	EXPECT_EQ(Destroyed.load(), 0);
	EXPECT_EQ(*Member, 7);
	Member.Reset();
	EXPECT_EQ(Destroyed.load(), 1);

	// Moving out of a shared pointer into a shared reference leaves the pointer empty.
	TSharedPtr<FTracked> Source = Base;
	TSharedRef<FTracked> Taken = MoveTemp(Source).ToSharedRef();
	EXPECT_FALSE(Source.IsValid());
	EXPECT_EQ(&Taken.Get(), &Base.Get());
}
