// FSoftObjectPath: the path of an object that may not be loaded ("/Game/Path/Asset.Asset:Sub").
#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "UObject/Class.h"

class FOutputDevice;
class FArchive;

/** The path of a top-level asset: its package and its name inside the package. */
struct COREUOBJECT_API FTopLevelAssetPath
{
	FTopLevelAssetPath() = default;
	FTopLevelAssetPath(FName InPackageName, FName InAssetName)
		: PackageName(InPackageName)
		, AssetName(InAssetName)
	{
	}
	/** Parses "/Package/Path.Asset"; a malformed path gives the null path. */
	explicit FTopLevelAssetPath(const FString& Path) { TrySetPath(Path); }

	bool TrySetPath(const FString& Path);
	FName GetPackageName() const { return PackageName; }
	FName GetAssetName() const { return AssetName; }
	/** "/Package/Path.Asset", "/Package/Path" when there is no asset name, "" for the null path. */
	FString ToString() const;
	bool IsValid() const { return !PackageName.IsNone(); }
	bool IsNull() const { return PackageName.IsNone(); }
	void Reset() { PackageName = NAME_None; AssetName = NAME_None; }

	bool operator==(const FTopLevelAssetPath& Other) const { return PackageName == Other.PackageName && AssetName == Other.AssetName; }
	bool operator!=(const FTopLevelAssetPath& Other) const { return !(*this == Other); }
	friend uint32 GetTypeHash(const FTopLevelAssetPath& Path) { return HashCombine(GetTypeHash(Path.PackageName), GetTypeHash(Path.AssetName)); }

private:
	FName PackageName;
	FName AssetName;
};

struct COREUOBJECT_API FSoftObjectPath
{
	FSoftObjectPath() = default;
	FSoftObjectPath(std::nullptr_t) {}
	FSoftObjectPath(const FSoftObjectPath&) = default;
	FSoftObjectPath(FSoftObjectPath&&) = default;
	FSoftObjectPath& operator=(const FSoftObjectPath&) = default;
	FSoftObjectPath& operator=(FSoftObjectPath&&) = default;
	/** From a path string; converts implicitly. */
	FSoftObjectPath(const FString& Path) { SetPath(Path); }
	explicit FSoftObjectPath(const TCHAR* Path) { SetPath(FString(Path)); }
	FSoftObjectPath(FTopLevelAssetPath InAssetPath, FString InSubPathString = FString()) { SetPath(InAssetPath, MoveTemp(InSubPathString)); }
	/** The path of a live object. */
	FSoftObjectPath(const UObject* Object);

	/** "/Game/Path/Asset.Asset", "/Game/Path/Asset.Asset:Sub"; "" for the null path. */
	FString ToString() const;
	FString GetAssetPathString() const { return AssetPath.ToString(); }
	FTopLevelAssetPath GetAssetPath() const { return AssetPath; }
	FName GetLongPackageFName() const { return AssetPath.GetPackageName(); }
	FString GetLongPackageName() const { return AssetPath.GetPackageName().IsNone() ? FString() : AssetPath.GetPackageName().ToString(); }
	FName GetAssetFName() const { return AssetPath.GetAssetName(); }
	FString GetAssetName() const { return AssetPath.GetAssetName().IsNone() ? FString() : AssetPath.GetAssetName().ToString(); }
	const FString& GetSubPathString() const { return SubPathString; }

	/** Parses "/Package/Path.Asset[:Sub]", also in the exported form "Class'/Package/Path.Asset'".
	 *  "" and "None" give the null path; a path that does not start with "/" is refused (null path). */
	void SetPath(const FString& Path);
	void SetPath(FTopLevelAssetPath InAssetPath, FString InSubPathString = FString());
	void Reset();

	bool IsValid() const { return AssetPath.IsValid(); }
	bool IsNull() const { return AssetPath.IsNull(); }
	bool IsAsset() const { return AssetPath.IsValid() && SubPathString.IsEmpty(); }
	bool IsSubobject() const { return AssetPath.IsValid() && !SubPathString.IsEmpty(); }

	/** The object when it is in memory, else null. */
	UObject* ResolveObject() const;
	/** The object, loaded first when it is not in memory and its package's content is on disk (saved in
	 *  this session); null when neither. */
	UObject* TryLoad() const;

	bool operator==(const FSoftObjectPath& Other) const { return AssetPath == Other.AssetPath && SubPathString.Equals(Other.SubPathString, ESearchCase::IgnoreCase); }
	bool operator!=(const FSoftObjectPath& Other) const { return !(*this == Other); }
	friend uint32 GetTypeHash(const FSoftObjectPath& Path) { return HashCombine(GetTypeHash(Path.AssetPath), GetTypeHash(Path.SubPathString)); }

	// The struct's text form: the path itself, quoted inside struct and container texts.
	bool ExportTextItem(FString& ValueStr, const FSoftObjectPath& DefaultValue, UObject* Parent, int32 PortFlags, UObject* ExportRootScope) const;
	bool ImportTextItem(const TCHAR*& Buffer, int32 PortFlags, UObject* Parent, FOutputDevice* ErrorText, FArchive* InSerializingArchive = nullptr);

	static UScriptStruct* StaticStruct();

private:
	FTopLevelAssetPath AssetPath;
	FString SubPathString;
};

template <>
struct TStructOpsTypeTraits<FSoftObjectPath> : public TStructOpsTypeTraitsBase2<FSoftObjectPath>
{
	enum
	{
		WithZeroConstructor = true,
		WithNoDestructor = false,
		WithCopy = true,
		WithIdenticalViaEquality = true,
		WithIdentical = false,
		WithExportTextItem = true,
		WithImportTextItem = true,
	};
};

template <>
inline UScriptStruct* StaticStruct<FSoftObjectPath>()
{
	return FSoftObjectPath::StaticStruct();
}
