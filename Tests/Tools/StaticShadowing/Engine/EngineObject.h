// An engine class outside the plugin's folders: its data members count for the plugin's classes deriving from it.
#pragma once

class UEngineObject
{
public:
	virtual ~UEngineObject() = default;

protected:
	int Outer = 0;

private:
	int Flags = 0;
};

template <typename T>
class TEngineHolder
{
protected:
	T* Held = nullptr;
};

#define ENGINE_STATIC_FACTORY(Type) static Type* MakeWith(int Outer) { return nullptr; }
