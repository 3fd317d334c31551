// Static member functions whose parameters or locals have the name of a data member of their class or of a base
// class. Each line the check must report ends with the member it hides.
#include "EngineObject.h"

struct FBase
{
	int Count = 0;
	static int Total;
};

class FDerived : public FBase, public UEngineObject, public TEngineHolder<FDerived>
{
public:
	static FDerived Create(int Name); // hides: FDerived::Name
	static void FromBase(int Count); // hides: FBase::Count
	static void FromEngine(int Outer, int Flags); // hides: UEngineObject::Outer UEngineObject::Flags
	static void FromTemplate(FDerived* Held); // hides: TEngineHolder::Held
	static void WithStatic(int Total); // hides: FBase::Total
	static void Defined(int Value); // hides: FDerived::Value

	template <typename T>
	static void Templated(T Name) // hides: FDerived::Name
	{
	}

	static void Inline()
	{
		int Name = 0; // hides: FDerived::Name
		auto Lambda = [](int Count) { return Count; }; // hides: FBase::Count
		const int Values[] = {1, 2};
		for (int Value : Values) // hides: FDerived::Value
		{
			Lambda(Value + Name);
		}
	}

	struct FNested
	{
		int Inner = 0;
		static void Make(int Inner); // hides: FNested::Inner
	};

private:
	int Name = 0;
	int Value = 0;
};

int FBase::Total = 0;

void FDerived::Defined(int Value) // hides: FDerived::Value
{
	const int Count = Value; // hides: FBase::Count
	(void)Count;
}

namespace Zizeva
{
	class FInNamespace
	{
	public:
		static void Set(int State); // hides: FInNamespace::State

	private:
		int State = 0;
	};
}
