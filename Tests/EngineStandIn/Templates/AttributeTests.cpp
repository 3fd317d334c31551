/*
 * Checks what TAttribute reports and returns when it is unset, holds a value or is bound to a
 * getter. The getters count their own calls through FCounterSource, so a cached or an extra call
 * shows up as a wrong number. The later tests cover a getter whose object has died and implicit
 * construction from plain values.
 */
#include "CoreMinimal.h"
#include "Misc/Attribute.h"

#include <gtest/gtest.h>

namespace
{
	class FCounterSource : public TSharedFromThis<FCounterSource>
	{
	public:
		int32 Next() const { return ++Calls; }
		// Mutable because Next is const and still has to count.
		mutable int32 Calls = 0;
	};

	// Each row builds an attribute one way and says what it must read on two successive Get() calls.
	struct FAttributeRow
	{
		const char* Name;
		TFunction<TAttribute<int32>(const TSharedRef<FCounterSource>&)> Make;
		bool bSet;
		bool bBound;
		int32 FirstRead;
		int32 SecondRead;
	};

	TEST(Attribute, ValuesAndGettersAreReadWhenAsked)
	{
		const FAttributeRow Rows[] = {
			{"unset", [](const TSharedRef<FCounterSource>&) { return TAttribute<int32>(); }, false, false, 0, 0},
			{"value", [](const TSharedRef<FCounterSource>&) { return TAttribute<int32>(7); }, true, false, 7, 7},
			{"shared method", [](const TSharedRef<FCounterSource>& S) { return TAttribute<int32>(S, &FCounterSource::Next); }, true, true, 1, 2},
			{"pointer of shared object", [](const TSharedRef<FCounterSource>& S) { return TAttribute<int32>(&S.Get(), &FCounterSource::Next); }, true, true, 1, 2},
			{"MakeAttributeSP", [](const TSharedRef<FCounterSource>& S) { return MakeAttributeSP(&S.Get(), &FCounterSource::Next); }, true, true, 1, 2},
			{"MakeAttributeRaw", [](const TSharedRef<FCounterSource>& S) { return MakeAttributeRaw(&S.Get(), &FCounterSource::Next); }, true, true, 1, 2},
			{"lambda", [](const TSharedRef<FCounterSource>& S) { return MakeAttributeLambda([S] { return S->Next() * 10; }); }, true, true, 10, 20},
			{"CreateLambda then Set", [](const TSharedRef<FCounterSource>& S) {
				TAttribute<int32> Attribute = TAttribute<int32>::CreateLambda([S] { return S->Next(); });
				// Setting a value replaces the getter, so the attribute is set but no longer bound
				// and Next is not called.
				Attribute.Set(42);
				return Attribute;
			}, true, false, 42, 42},
		};
		for (const FAttributeRow& Row : Rows)
		{
			// A fresh source per row starts the count at 0, so a bound row's first read does not
			// depend on earlier rows.
			const TSharedRef<FCounterSource> Source = MakeShared<FCounterSource>();
			const TAttribute<int32> Attribute = Row.Make(Source);
			EXPECT_EQ(Attribute.IsSet(), Row.bSet) << Row.Name;
			EXPECT_EQ(Attribute.IsBound(), Row.bBound) << Row.Name;
			EXPECT_EQ(Attribute.Get(), Row.FirstRead) << Row.Name;
			EXPECT_EQ(Attribute.Get(), Row.SecondRead) << Row.Name;
			// A third read continues a getter's step, so the lambda row gives 20 + (20 - 10) = 30,
			// while a plain value stays 7. Only the unset row falls back to the -1 passed in.
			EXPECT_EQ(Attribute.Get(-1), Row.bSet ? Row.SecondRead + (Row.bBound ? Row.SecondRead - Row.FirstRead : 0) : -1) << Row.Name;
		}
	}

	TEST(Attribute, GetterOfADeadObjectKeepsTheLastValue)
	{
		TSharedPtr<FCounterSource> Source = MakeShared<FCounterSource>();
		const TAttribute<int32> Attribute(Source.ToSharedRef(), &FCounterSource::Next);
		EXPECT_EQ(Attribute.Get(), 1);
		// This drops the only strong reference. The attribute does not keep the object alive, so
		// it stops being bound but still returns the cached 1.
		Source.Reset();
		EXPECT_FALSE(Attribute.IsBound());
		EXPECT_TRUE(Attribute.IsSet());
		EXPECT_EQ(Attribute.Get(), 1);
	}

	TEST(Attribute, ImplicitConversionFromAValueOfAnotherType)
	{
		const TAttribute<FText> Text = FText::FromString(TEXT("Hello"));
		EXPECT_EQ(Text.Get().ToString(), TEXT("Hello"));
		const TAttribute<double> Number = 3;
		EXPECT_DOUBLE_EQ(Number.Get(), 3.0);
		const TAttribute<const int32*> Pointer = nullptr;
		// A null pointer is a value like any other, so the attribute counts as set.
		EXPECT_TRUE(Pointer.IsSet());
		EXPECT_EQ(Pointer.Get(), nullptr);
	}
}
