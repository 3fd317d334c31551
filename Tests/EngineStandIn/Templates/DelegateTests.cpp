/*
 * Exercises single-cast, multicast, event and thread-safe delegates through small listeners that
 * write strings to a log, so that both the calls and their order can be compared as text. The
 * single-cast tests cover each kind of binding, rebinding, handles and the lifetime of shared
 * objects. The multicast tests build on one rule, that a broadcast runs from the end of the list,
 * and check what additions, removals and expired objects do to that order, also in the middle of a
 * broadcast. The last test runs the thread-safe variants from several threads.
 */
#include "Delegates/Delegate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

DECLARE_DELEGATE_RetVal_OneParam(std::string, FTestFormatDelegate, int32);
DECLARE_DELEGATE_OneParam(FTestIntDelegate, int32);
DECLARE_MULTICAST_DELEGATE_OneParam(FTestStringMulticast, std::string);
DECLARE_MULTICAST_DELEGATE(FTestMulticast);
DECLARE_TS_MULTICAST_DELEGATE_OneParam(FTestTSMulticast, int32);
DECLARE_DELEGATE_RetVal_SixParams(int32, FTestSixDelegate, int32, int32, int32, int32, int32, int32);

namespace
{
	// Gives the bound functions one output format, so a case's expected text shows which function
	// ran and in which order its arguments arrived: parameter 3 with payloads 7 and "p" on the
	// static function reads "static:3:7:p".
	std::string Describe(const char* Kind, int32 Param, int32 Payload1, const std::string& Payload2)
	{
		std::ostringstream Out;
		Out << Kind << ":" << Param << ":" << Payload1 << ":" << Payload2;
		return Out.str();
	}

	std::string StaticFormat(int32 Param, int32 Payload1, std::string Payload2)
	{
		return Describe("static", Param, Payload1, Payload2);
	}

	struct FFormatter : TSharedFromThis<FFormatter>
	{
		std::string Format(int32 Param, int32 Payload1, std::string Payload2) { return Describe("method", Param, Payload1, Payload2); }
		std::string FormatConst(int32 Param, int32 Payload1, std::string Payload2) const { return Describe("const", Param, Payload1, Payload2); }

		// Passing this to CreateSP relies on TSharedFromThis to find the owner, so the formatter
		// must already be held by a shared pointer when this is called.
		FTestFormatDelegate BindToSelf() { return FTestFormatDelegate::CreateSP(this, &FFormatter::Format, 1, std::string("self")); }
	};

	/** A listener that records its name when called. */
	struct FListener : TSharedFromThis<FListener>
	{
		FListener(std::vector<std::string>& InLog, std::string InName) : Log(InLog), Name(std::move(InName)) {}
		~FListener() { bDestroyed = true; }

		void Record() { Log.push_back(Name); }
		// The name comes from the payload instead of the object, so several bindings on one
		// listener can be told apart in the log.
		void RecordNamed(std::string InName) { Log.push_back(InName); }

		std::vector<std::string>& Log;
		std::string Name;
		bool bDestroyed = false;
	};

	// Joins the entries without a separator, so "lambda" followed by "L" compares as "lambdaL".
	std::string Joined(const std::vector<std::string>& Log)
	{
		std::string Result;
		for (const std::string& Entry : Log)
		{
			Result += Entry;
		}
		return Result;
	}

	/** Set while a binding runs the part after its own removal. */
	bool GSelfRemovalRunning = false;
	// Sticky: once a token sets it, nothing in these tests clears it.
	bool GDestroyedWhileRunning = false;

	/** Counts live copies of itself; notes a destruction that happens while GSelfRemovalRunning is set. */
	struct FLifetimeToken
	{
		// Each constructor adds one and the destructor takes one away. The declared copy
		// constructor suppresses the implicit move, so moving a token copies it and the count
		// stays balanced through temporaries.
		explicit FLifetimeToken(int32* InLive) : Live(InLive) { ++*Live; }
		FLifetimeToken(const FLifetimeToken& Other) : Live(Other.Live) { ++*Live; }
		~FLifetimeToken()
		{
			--*Live;
			// Or-assignment keeps an earlier hit when later tokens are destroyed with the flag
			// down.
			GDestroyedWhileRunning |= GSelfRemovalRunning;
		}
		int32* Live;
	};
}

TEST(Delegate, EveryBindingKindPassesParametersThenPayload)
{
	TSharedRef<FFormatter> Formatter = MakeShared<FFormatter>();
	const int32 Payload1 = 7;
	const std::string Payload2 = "p";

	struct FCase
	{
		const char* Name;
		FTestFormatDelegate Delegate;
		std::string Expected;
	};
	// The payload is stored when the delegate is created and only the parameter is given at the
	// call. The raw rows do not own their target and depend on Formatter outliving the array.
	FCase Cases[] = {
		{"static", FTestFormatDelegate::CreateStatic(&StaticFormat, Payload1, Payload2), "static:3:7:p"},
		{"lambda", FTestFormatDelegate::CreateLambda([](int32 Param, int32 P1, const std::string& P2) { return Describe("lambda", Param, P1, P2); }, Payload1, Payload2), "lambda:3:7:p"},
		{"raw", FTestFormatDelegate::CreateRaw(&Formatter.Get(), &FFormatter::Format, Payload1, Payload2), "method:3:7:p"},
		{"raw const", FTestFormatDelegate::CreateRaw(&AsConst(Formatter.Get()), &FFormatter::FormatConst, Payload1, Payload2), "const:3:7:p"},
		{"shared ref", FTestFormatDelegate::CreateSP(Formatter, &FFormatter::Format, Payload1, Payload2), "method:3:7:p"},
		{"shared ref const", FTestFormatDelegate::CreateSP(Formatter, &FFormatter::FormatConst, Payload1, Payload2), "const:3:7:p"},
		{"shared from this", Formatter->BindToSelf(), "method:3:1:self"},
		{"shared lambda", FTestFormatDelegate::CreateSPLambda(Formatter, [](int32 Param, int32 P1, std::string P2) { return Describe("splambda", Param, P1, P2); }, Payload1, Payload2), "splambda:3:7:p"},
	};

	// Starts out invalid, so the first row compares against an invalid handle and each later row
	// against the row before it.
	FDelegateHandle PreviousHandle;
	for (FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ASSERT_TRUE(Case.Delegate.IsBound());
		EXPECT_EQ(Case.Delegate.Execute(3), Case.Expected);

		// A copy is the same binding: same handle, same result.
		FTestFormatDelegate Copy = Case.Delegate;
		EXPECT_EQ(Copy.GetHandle(), Case.Delegate.GetHandle());
		EXPECT_EQ(Copy.Execute(3), Case.Expected);

		EXPECT_TRUE(Case.Delegate.GetHandle().IsValid());
		EXPECT_NE(Case.Delegate.GetHandle(), PreviousHandle) << "every binding has a handle of its own";
		PreviousHandle = Case.Delegate.GetHandle();

		// Unbinding clears this delegate and its handle only. Copy holds a binding of its own and
		// stays bound.
		Case.Delegate.Unbind();
		EXPECT_FALSE(Case.Delegate.IsBound());
		EXPECT_FALSE(Case.Delegate.GetHandle().IsValid());
		EXPECT_TRUE(Copy.IsBound());
	}
}

TEST(Delegate, BindersReplaceTheBindingAndReportTheTarget)
{
	std::vector<std::string> Log;
	TSharedRef<FListener> Listener = MakeShared<FListener>(Log, "L");
	FSimpleDelegate Delegate;
	EXPECT_FALSE(Delegate.ExecuteIfBound());

	Delegate.BindRaw(&Listener.Get(), &FListener::Record);
	EXPECT_TRUE(Delegate.IsBoundToObject(&Listener.Get()));
	// Kept to show that binding again gives a new handle, even for the same object and method.
	const FDelegateHandle RawHandle = Delegate.GetHandle();

	Delegate.BindSP(Listener, &FListener::Record);
	EXPECT_TRUE(Delegate.IsBoundToObject(&Listener.Get()));
	EXPECT_NE(Delegate.GetHandle(), RawHandle);

	Delegate.BindLambda([&Log]() { Log.push_back("lambda"); });
	EXPECT_FALSE(Delegate.IsBoundToObject(&Listener.Get()));
	// A lambda has no target object, and asking about null must not be mistaken for a match with
	// that missing target.
	EXPECT_FALSE(Delegate.IsBoundToObject(nullptr));
	EXPECT_TRUE(Delegate.ExecuteIfBound());

	// The raw pointer overload finds the shared owner through TSharedFromThis.
	Delegate.BindSP(&Listener.Get(), &FListener::Record);
	Delegate.Execute();
	// The raw and the first shared binding were replaced before they ran, so only the lambda and
	// the last binding left an entry.
	EXPECT_EQ(Joined(Log), "lambdaL");

	FTestSixDelegate Six = FTestSixDelegate::CreateLambda([](int32 A, int32 B, int32 C, int32 D, int32 E, int32 F) { return A + B + C + D + E + F; });
	EXPECT_EQ(Six.Execute(1, 2, 3, 4, 5, 6), 21);
}

TEST(Delegate, SharedObjectBindingExpiresWithItsObject)
{
	std::vector<std::string> Log;
	TSharedPtr<FListener> Listener = MakeShared<FListener>(Log, "L");
	FSimpleDelegate Method = FSimpleDelegate::CreateSP(Listener.ToSharedRef(), &FListener::Record);
	// The lambda never uses the listener, but CreateSPLambda ties its lifetime to it all the same.
	FSimpleDelegate Lambda = FSimpleDelegate::CreateSPLambda(Listener.ToSharedRef(), [&Log]() { Log.push_back("lambda"); });
	EXPECT_TRUE(Method.ExecuteIfBound());
	EXPECT_TRUE(Lambda.ExecuteIfBound());

	// This was the only strong reference. The bindings hold the listener weakly, so both expire at
	// once and calling them does nothing.
	Listener.Reset();
	EXPECT_FALSE(Method.IsBound());
	EXPECT_FALSE(Lambda.IsBound());
	EXPECT_FALSE(Method.ExecuteIfBound());
	EXPECT_FALSE(Lambda.ExecuteIfBound());
	EXPECT_EQ(Joined(Log), "Llambda");
}

TEST(Delegate, SharedObjectStaysAliveWhileItsBindingRuns)
{
	// Drops its own last owner from inside a bound method. The object survives until Run returns
	// only if the running binding holds a strong reference. The flags are references to the test's
	// locals, so they can still be read once the object is gone.
	struct FSelfReleasing : TSharedFromThis<FSelfReleasing>
	{
		FSelfReleasing(TSharedPtr<FSelfReleasing>& InOwner, bool& bInDestroyed, bool& bInAliveAfterRelease)
			: Owner(InOwner), bDestroyed(bInDestroyed), bAliveAfterRelease(bInAliveAfterRelease) {}
		~FSelfReleasing() { bDestroyed = true; }
		void Run()
		{
			// After this only the running binding can keep the object alive, and the next line
			// still uses its members.
			Owner.Reset();
			bAliveAfterRelease = !bDestroyed;
		}
		TSharedPtr<FSelfReleasing>& Owner;
		bool& bDestroyed;
		bool& bAliveAfterRelease;
	};

	bool bDestroyed = false;
	bool bAliveAfterRelease = false;
	TSharedPtr<FSelfReleasing> Owner;
	// Owner is passed by reference while still empty and assigned afterwards, so the object refers
	// to the very pointer that owns it.
	Owner = MakeShared<FSelfReleasing>(Owner, bDestroyed, bAliveAfterRelease);
	TWeakPtr<FSelfReleasing> Weak = Owner;

	FSimpleMulticastDelegate Event;
	bool bCheckedAfter = false;
	// Added first, so it runs second. By then Run has returned, its temporary hold has ended and
	// the weak pointer must have expired.
	Event.AddLambda([&]() { bCheckedAfter = true; EXPECT_FALSE(Weak.IsValid()) << "released once its binding returned"; });
	Event.AddSP(Owner.Get(), &FSelfReleasing::Run);
	Event.Broadcast();
	EXPECT_TRUE(bAliveAfterRelease);
	EXPECT_TRUE(bDestroyed);
	EXPECT_TRUE(bCheckedAfter);
}

namespace
{
	/** Runs a script of additions and removals, then returns the order one broadcast calls the bindings in. */
	struct FOrderScript
	{
		const char* Script;
		const char* ExpectedOrder;
	};

	// Reads the script as tokens separated by spaces. A binding is named by one letter and an
	// object by one character, and these are the keys of the two maps.
	std::string RunOrderScript(const char* Script)
	{
		std::vector<std::string> Log;
		// Owns the listeners that are bound raw. It has to live until after the broadcast, because
		// the event does not keep them alive.
		std::map<char, std::unique_ptr<FListener>> Objects;
		std::map<char, FDelegateHandle> Handles;
		FTestMulticast Event;

		std::istringstream In(Script);
		std::string Op;
		while (In >> Op)
		{
			switch (Op[0])
			{
			case '+': // +X: a lambda named X
				Handles[Op[1]] = Event.AddLambda([&Log, Name = std::string(1, Op[1])]() { Log.push_back(Name); });
				break;
			case 'r': // rX@O: X bound raw to object O
			{
				// In "rB@1" the binding's letter is at index 1 and the object's at index 3.
				// Indexing the map creates an empty slot for a new object, which is filled below.
				std::unique_ptr<FListener>& Object = Objects[Op[3]];
				if (!Object)
				{
					Object = std::make_unique<FListener>(Log, "");
				}
				Handles[Op[1]] = Event.AddRaw(Object.get(), &FListener::RecordNamed, std::string(1, Op[1]));
				break;
			}
			case '-': // -X: remove X by handle
				// For a letter that was never added the map yields a default, invalid handle and
				// the removal changes nothing, which is what "-Z" tests.
				Event.Remove(Handles[Op[1]]);
				break;
			case '*': // *O: remove everything bound to object O
				Event.RemoveAll(Objects[Op[1]].get());
				break;
			case 'C':
				Event.Clear();
				break;
			default:
				ADD_FAILURE() << "bad op " << Op;
			}
		}
		Event.Broadcast();
		return Joined(Log);
	}
}

// Broadcast walks the list from its end; a removal moves the last binding into the hole, as the engine does.
TEST(MulticastDelegate, BroadcastOrderFollowsTheEnginesList)
{
	// Worked example: "+A +B +C +D -B" starts as A B C D, D moves into B's place to give A D C,
	// and reading from the end gives "CDA". Removing A instead gives D B C, hence "CBD".
	const FOrderScript Cases[] = {
		{"+A +B +C", "CBA"},
		{"+A +B +C +D -D", "CBA"},
		{"+A +B +C +D -B", "CDA"},
		{"+A +B +C +D -A", "CBD"},
		{"+A +B -A +C", "CB"},
		{"+A +B C +C", "C"},
		{"+A +B -Z", "BA"},
		{"+A rB@1 +C rD@1 *1", "CA"},
		{"rA@1 +B rC@1 +D *1", "BD"},
	};
	for (const FOrderScript& Case : Cases)
	{
		SCOPED_TRACE(Case.Script);
		EXPECT_EQ(RunOrderScript(Case.Script), Case.ExpectedOrder);
	}
}

TEST(MulticastDelegate, RemovalDuringBroadcastIsSafeAndSkipsTheRemoved)
{
	std::vector<std::string> Log;
	FTestMulticast Event;
	// Declared before the lambdas and captured by reference, because a binding's handle is known
	// only after AddLambda has returned.
	FDelegateHandle HandleB;
	FDelegateHandle HandleD;
	int32 LiveTokens = 0;

	Event.AddLambda([&Log]() { Log.push_back("A"); });
	HandleB = Event.AddLambda([&Log]() { Log.push_back("B"); });
	Event.AddLambda([&Log]() { Log.push_back("C"); });
	// D is last in the list and so runs first. It removes B, which has not run yet, and itself,
	// which is running.
	HandleD = Event.AddLambda([&Log, &Event, &HandleB, &HandleD, Token = FLifetimeToken(&LiveTokens)]()
	{
		Log.push_back("D");
		// Raised before the removals and lowered after the last use of the captures, so a token
		// destroyed in between is recorded.
		GSelfRemovalRunning = true;
		EXPECT_TRUE(Event.Remove(HandleB));
		EXPECT_TRUE(Event.Remove(HandleD));
		// The binding (and what it captured) outlives its own removal until the broadcast ends.
		Log.push_back(*Token.Live == 1 ? "d" : "?");
		GSelfRemovalRunning = false;
	});
	// The temporaries made while adding are gone, and the copy inside the stored binding is the
	// one left.
	ASSERT_EQ(LiveTokens, 1);

	Event.Broadcast();
	// B was removed before its turn and is skipped, while C and A still run after D has finished.
	EXPECT_EQ(Joined(Log), "DdCA");
	EXPECT_FALSE(GDestroyedWhileRunning);
	EXPECT_EQ(LiveTokens, 0) << "the removed binding is destroyed once the broadcast ends";

	Log.clear();
	Event.Broadcast();
	EXPECT_EQ(Joined(Log), "CA");
	EXPECT_FALSE(Event.Remove(HandleD)) << "a handle is removed once";
}

// The list is A (raw, on an object), B, C; C runs the case's change during the first broadcast only.
TEST(MulticastDelegate, ChangesDuringBroadcastTakeEffectAfterIt)
{
	struct FCase
	{
		const char* Name;
		// The event, the object of A and the log are passed in, because each case gets fresh ones
		// and the table is built before they exist.
		std::function<void(FTestMulticast&, FListener&, std::vector<std::string>&)> Change;
		const char* FirstBroadcast;
		const char* SecondBroadcast;
	};
	// Additions wait for the next broadcast, where E runs first as the last in the list. Clearing
	// stops B and A at once. Removing A moves C into its place, so the order changes from C B to B
	// C. The nested broadcast runs C, then a full C B A, then the outer B A, giving "CCBABA".
	const FCase Cases[] = {
		{"add", [](FTestMulticast& Event, FListener&, std::vector<std::string>& Log) { Event.AddLambda([&Log]() { Log.push_back("E"); }); }, "CBA", "ECBA"},
		{"clear", [](FTestMulticast& Event, FListener&, std::vector<std::string>&) { Event.Clear(); EXPECT_FALSE(Event.IsBound()); }, "C", ""},
		{"remove all of an object", [](FTestMulticast& Event, FListener& Object, std::vector<std::string>&)
			{
				EXPECT_EQ(Event.RemoveAll(&Object), 1);
				// The removed binding is not counted again, even though the broadcast it was
				// removed in is still running.
				EXPECT_EQ(Event.RemoveAll(&Object), 0);
				EXPECT_FALSE(Event.IsBoundToObject(&Object));
			},
			"CB", "BC"},
		{"nested broadcast", [](FTestMulticast& Event, FListener&, std::vector<std::string>&) { Event.Broadcast(); }, "CCBABA", "CBA"},
	};

	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		std::vector<std::string> Log;
		FListener ObjectA(Log, "A");
		FTestMulticast Event;
		bool bDone = false;

		Event.AddRaw(&ObjectA, &FListener::Record);
		Event.AddLambda([&Log]() { Log.push_back("B"); });
		Event.AddLambda([&]()
		{
			Log.push_back("C");
			if (!bDone)
			{
				// Set before the change runs, because the nested broadcast calls this lambda again
				// and would otherwise recurse without end.
				bDone = true;
				Case.Change(Event, ObjectA, Log);
			}
		});

		Event.Broadcast();
		EXPECT_EQ(Joined(Log), Case.FirstBroadcast);
		Log.clear();
		Event.Broadcast();
		EXPECT_EQ(Joined(Log), Case.SecondBroadcast);
	}
}

TEST(MulticastDelegate, ExpiredSharedBindingsAreSkippedAndDropped)
{
	std::vector<std::string> Log;
	TSharedPtr<FListener> Gone = MakeShared<FListener>(Log, "G");
	TSharedRef<FListener> Stays = MakeShared<FListener>(Log, "S");

	FTestMulticast Event;
	Event.AddSP(Gone.ToSharedRef(), &FListener::Record);
	Event.AddSP(Stays, &FListener::Record);
	Event.AddSPLambda(Gone.ToSharedRef(), [&Log]() { Log.push_back("g"); });
	// Remembers the address for the query after the object is gone. It is only compared, never
	// dereferenced.
	FListener* GoneRaw = Gone.Get();
	Event.Broadcast();
	EXPECT_EQ(Joined(Log), "gSG");

	// Two of the three bindings expire with Gone, but the event still counts as bound because
	// Stays is alive.
	Gone.Reset();
	Log.clear();
	EXPECT_TRUE(Event.IsBound());
	Event.Broadcast();
	EXPECT_EQ(Joined(Log), "S");
	EXPECT_FALSE(Event.IsBoundToObject(GoneRaw));
	// Only one binding belongs to Stays, and with the expired ones dropped the event must end up
	// empty.
	EXPECT_EQ(Event.RemoveAll(&Stays.Get()), 1);
	EXPECT_FALSE(Event.IsBound()) << "the expired bindings were dropped after the broadcast";
}

TEST(MulticastDelegate, EachListenerGetsItsOwnCopyOfByValueArguments)
{
	std::vector<std::string> Seen;
	FTestStringMulticast Event;
	Event.AddLambda([&Seen](std::string Text) { Seen.push_back(Text); });
	// Changes its own copy. If the argument were shared or moved from, the listener that runs
	// after this one would not see plain "text".
	Event.AddLambda([&Seen](std::string Text) { Text += "-changed"; Seen.push_back(Text); });
	Event.AddLambda([&Seen](std::string Text, int32 Payload) { Seen.push_back(Text + std::to_string(Payload)); }, 5);

	std::string Original = "text";
	Event.Broadcast(Original);
	EXPECT_EQ(Original, "text");
	ASSERT_EQ(Seen.size(), 3u);
	// Seen is filled from the last added listener to the first, so the one with payload 5 comes
	// first.
	EXPECT_EQ(Seen[0], "text5");
	EXPECT_EQ(Seen[1], "text-changed");
	EXPECT_EQ(Seen[2], "text");
}

TEST(MulticastDelegate, HandlesIdentifyBindings)
{
	FTestMulticast Event;
	FTestMulticast Other;
	FSimpleDelegate Single = FSimpleDelegate::CreateLambda([]() {});

	const FDelegateHandle First = Event.Add(Single);
	const FDelegateHandle Second = Event.Add(Single);
	EXPECT_EQ(First, Single.GetHandle()) << "adding a delegate keeps its handle";
	// Both additions carry the handle of the one delegate, so a handle stands for a binding and
	// not for a place in the list.
	EXPECT_EQ(First, Second);
	EXPECT_FALSE(Event.Add(FSimpleDelegate()).IsValid()) << "an unbound delegate is not added";

	const FDelegateHandle Third = Event.AddLambda([]() {});
	EXPECT_NE(Third, First);
	// A handle means nothing to an event that does not hold its binding, so this fails and leaves
	// Event untouched.
	EXPECT_FALSE(Other.Remove(Third));
	EXPECT_TRUE(Event.Remove(Third));
	EXPECT_FALSE(Event.Remove(Third));
	EXPECT_FALSE(Event.Remove(FDelegateHandle()));

	FDelegateHandle Fresh(FDelegateHandle::GenerateNewHandle);
	FDelegateHandle Copy = Fresh;
	EXPECT_TRUE(Fresh.IsValid());
	EXPECT_EQ(GetTypeHash(Copy), GetTypeHash(Fresh));
	// Handles are plain values: resetting the copy leaves Fresh valid, and the two no longer
	// compare equal.
	Copy.Reset();
	EXPECT_FALSE(Copy.IsValid());
	EXPECT_NE(Copy, Fresh);
}

namespace
{
	// Hands out the event for others to add to, while Change is the way a broadcast is started
	// here.
	class FEventOwner
	{
	public:
		DECLARE_EVENT_OneParam(FEventOwner, FOnChanged, int32);
		FOnChanged& OnChanged() { return ChangedEvent; }
		void Change(int32 Value) { ChangedEvent.Broadcast(Value); }

	private:
		FOnChanged ChangedEvent;
	};
}

TEST(MulticastDelegate, EventsAndThreadSafeDelegates)
{
	FEventOwner Owner;
	int32 Received = 0;
	Owner.OnChanged().AddLambda([&Received](int32 Value) { Received = Value; });
	Owner.Change(4);
	EXPECT_EQ(Received, 4);

	// A thread-safe multicast delegate takes additions and broadcasts from several threads at once, and a
	// binding may add to it during its own broadcast.
	FTestTSMulticast Event;
	// Atomic because bindings may run on several threads at the same time.
	std::atomic<int64> Sum{0};
	constexpr int32 NumThreads = 4;
	constexpr int32 AddsPerThread = 300;
	std::vector<std::thread> Threads;
	for (int32 ThreadIndex = 0; ThreadIndex < NumThreads; ++ThreadIndex)
	{
		Threads.emplace_back([&Event, &Sum]()
		{
			for (int32 Index = 0; Index < AddsPerThread; ++Index)
			{
				FDelegateHandle Handle = Event.AddLambda([&Sum](int32 Value) { Sum += Value; });
				if (Index % 10 == 0)
				{
					// Broadcasting 0 runs the bindings alongside other threads' additions and
					// removals without altering Sum, which keeps the final total predictable.
					Event.Broadcast(0);
				}
				if (Index % 3 == 0)
				{
					// Indices 0, 3, up to 297 are removed, 100 of the 300 added by each thread.
					Event.Remove(Handle);
				}
			}
		});
	}
	for (std::thread& Thread : Threads)
	{
		// All threads must be done before the counting broadcast, or bindings could still be added
		// or removed during it.
		Thread.join();
	}
	Event.Broadcast(1);
	// Each surviving binding adds 1 once: 4 * (300 - 100) = 800.
	EXPECT_EQ(Sum.load(), NumThreads * (AddsPerThread - AddsPerThread / 3));

	bool bAdded = false;
	// Adds to the event from within its own broadcast, which must neither deadlock nor fail. The
	// flag limits it to one addition and shows that the binding ran.
	Event.AddLambda([&Event, &bAdded](int32)
	{
		if (!bAdded)
		{
			bAdded = true;
			Event.AddLambda([](int32) {});
		}
	});
	Event.Broadcast(0);
	EXPECT_TRUE(bAdded);

	// A thread-safe single-cast delegate may be rebound on one thread while another executes it.
	TTSDelegate<void(int32)> Single;
	std::atomic<int32> Runs{0};
	std::atomic<bool> bBinderDone{false};
	std::thread Binder([&]()
	{
		for (int32 Index = 0; Index < 2000; ++Index)
		{
			Single.BindLambda([&Runs](int32 Value) { Runs += Value; });
			// Unbinding after every second bind lets the executing thread meet the delegate both
			// bound and unbound.
			if (Index % 2 == 1)
			{
				Single.Unbind();
			}
		}
		bBinderDone = true;
	});
	int32 Executed = 0;
	while (!bBinderDone.load())
	{
		// Each true result must stand for exactly one run, and a run adds 1 to Runs. The two
		// totals therefore agree however the threads interleave, though their size varies.
		Executed += Single.ExecuteIfBound(1) ? 1 : 0;
	}
	Binder.join();
	EXPECT_EQ(Runs.load(), Executed);
}
