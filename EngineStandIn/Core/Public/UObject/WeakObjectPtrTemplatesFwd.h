// Forward declaration of the weak object pointer; CoreUObject defines it.
#pragma once

class UObject;
struct FWeakObjectPtr;

template <class T = UObject, class TWeakObjectPtrBase = FWeakObjectPtr>
struct TWeakObjectPtr;
