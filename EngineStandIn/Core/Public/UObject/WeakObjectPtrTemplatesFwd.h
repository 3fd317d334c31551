// Forward declaration of the weak object pointer; CoreUObject defines it.
#pragma once

struct FWeakObjectPtr;

template <class T, class TWeakObjectPtrBase = FWeakObjectPtr>
struct TWeakObjectPtr;
