// What the check leaves alone: the engine's In prefix, member functions that are not static (the compiler's
// -Wshadow judges those), free functions, another class's members, a local class's own members and a name
// written inside a macro's body.
#include "EngineObject.h"

class FAccepted : public UEngineObject
{
public:
	static FAccepted Create(int InName, int InOuter);
	static void Local()
	{
		struct FLocal
		{
			int Name = 0;
			void Set(int Value) { Name = Value; }
		};
		const int Other = 1;
		(void)Other;
	}
	void NotStatic(int Flags);
	ENGINE_STATIC_FACTORY(FAccepted)

private:
	int Name = 0;
};

class FUnrelated
{
public:
	static void Set(int Name, int Value);
	int Count = 0;
};

static void FreeFunction(int Name, int Count)
{
	(void)Name;
	(void)Count;
}

void FAccepted::NotStatic(int InFlags)
{
	FreeFunction(InFlags, Name);
}
