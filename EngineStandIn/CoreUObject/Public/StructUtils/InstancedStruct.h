// FInstancedStruct: one value of a struct type chosen at run time, owned by the instance (heap memory
// initialised, copied and destroyed through the struct's reflection).
#pragma once

#include "CoreMinimal.h"
#include "UObject/Class.h"

struct COREUOBJECT_API FInstancedStruct
{
public:
	/** The USTRUCT of the type itself (a member or parameter of this type is a struct property of it). */
	static UScriptStruct* StaticStruct();

	FInstancedStruct() = default;

	/** A default-constructed value of InScriptStruct (empty for null). */
	explicit FInstancedStruct(const UScriptStruct* InScriptStruct);

	FInstancedStruct(const FInstancedStruct& Other);
	FInstancedStruct(FInstancedStruct&& Other);
	FInstancedStruct& operator=(const FInstancedStruct& Other);
	FInstancedStruct& operator=(FInstancedStruct&& Other);
	~FInstancedStruct();

	/** Replaces the value with a copy of InStructMemory, or a default value when it is null; null clears it. */
	void InitializeAs(const UScriptStruct* InScriptStruct, const uint8* InStructMemory = nullptr);

	/** Replaces the value with a T made from Args (InitializeAs<FMyStruct>(...)). */
	template <typename T, typename... TArgs>
	void InitializeAs(TArgs&&... Args)
	{
		InitializeAs(T::StaticStruct(), nullptr);
		*reinterpret_cast<T*>(StructMemory) = T(Forward<TArgs>(Args)...);
	}

	template <typename T>
	static FInstancedStruct Make()
	{
		return FInstancedStruct(T::StaticStruct());
	}

	template <typename T>
	static FInstancedStruct Make(const T& Struct)
	{
		FInstancedStruct Instance;
		Instance.InitializeAs(T::StaticStruct(), reinterpret_cast<const uint8*>(&Struct));
		return Instance;
	}

	/** Destroys the value; the instance is empty afterwards. */
	void Reset();

	const UScriptStruct* GetScriptStruct() const { return ScriptStruct; }
	const uint8* GetMemory() const { return StructMemory; }
	uint8* GetMutableMemory() { return StructMemory; }
	bool IsValid() const { return ScriptStruct != nullptr && StructMemory != nullptr; }

	/** The value as T, or null when it is empty or of another struct. */
	template <typename T>
	const T* GetPtr() const
	{
		return (StructMemory && ScriptStruct == T::StaticStruct()) ? reinterpret_cast<const T*>(StructMemory) : nullptr;
	}

	template <typename T>
	T* GetMutablePtr()
	{
		return (StructMemory && ScriptStruct == T::StaticStruct()) ? reinterpret_cast<T*>(StructMemory) : nullptr;
	}

	/** The value as T; checked to be of that struct. */
	template <typename T>
	const T& Get() const
	{
		const T* Value = GetPtr<T>();
		check(Value);
		return *Value;
	}

	template <typename T>
	T& GetMutable()
	{
		T* Value = GetMutablePtr<T>();
		check(Value);
		return *Value;
	}

private:
	const UScriptStruct* ScriptStruct = nullptr;
	uint8* StructMemory = nullptr;
};
