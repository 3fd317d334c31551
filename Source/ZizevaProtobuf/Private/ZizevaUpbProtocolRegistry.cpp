#include "ZizevaUpbProtocolRegistry.h"

#include "HAL/CriticalSection.h"
#include "Misc/Base64.h"
#include "Misc/Crc.h"
#include "Misc/ScopeLock.h"
#include "ZizevaProtobufLibrary.h"
#include "ZizevaUpbProtocolRegistryInternal.h"

#include <atomic>

DEFINE_LOG_CATEGORY_STATIC(LogZizevaProtobufUpb, Log, All);

using namespace ZizevaProtobufLibrary;

namespace
{
	/** Message names are looked up exactly, unlike the engine's default FString keys. */
	struct FExactNameKeyFuncs : TDefaultMapKeyFuncs<FString, const FZizevaMessageDef*, false>
	{
		static bool Matches(const FString& A, const FString& B)
		{
			return A.Equals(B, ESearchCase::CaseSensitive);
		}

		static uint32 GetKeyHash(const FString& Key)
		{
			return FCrc::StrCrc32(*Key);
		}
	};

	struct FPoolState
	{
		FCriticalSection Lock;
		FZizevaDefPool* Pool = nullptr;
		bool bCreated = false;
		/** Keys of the registered files, compared without regard to case. */
		TSet<FString> FileKeys;
		/** The registered files, in order of addition. */
		TArray<const FZizevaFileDef*> Files;
		/** Definitions already found; misses are not stored. */
		TMap<FString, const FZizevaMessageDef*, FDefaultSetAllocator, FExactNameKeyFuncs> MessageCache;
	};

	FPoolState& State()
	{
		static FPoolState Instance;
		return Instance;
	}

	/** Counts the pools freed, so that what was built from a freed pool is known to be stale. */
	std::atomic<uint32>& PoolGeneration()
	{
		static std::atomic<uint32> Generation{0};
		return Generation;
	}

	/** Collects the pool's reasons for refusing a file. */
	class FBuildErrors : public google::protobuf::DescriptorPool::ErrorCollector
	{
	public:
		virtual void AddError(const std::string& Filename, const std::string& ElementName, const google::protobuf::Message* Descriptor,
			ErrorLocation Location, const std::string& Message) override
		{
			if (!Text.empty())
			{
				Text += "; ";
			}
			Text += Filename;
			if (!ElementName.empty())
			{
				Text += ": ";
				Text += ElementName;
			}
			Text += ": ";
			Text += Message;
		}

		std::string Text;
	};

	const ANSICHAR* DisplayName(const ANSICHAR* Name)
	{
		return Name ? Name : "<unknown>";
	}

	/** Creates the pool unless it exists. Runs under the lock. */
	void EnsurePool(FPoolState& S)
	{
		if (!S.bCreated)
		{
			S.Pool = new FZizevaDefPool();
			checkf(S.Pool, TEXT("upb_DefPool_New failed"));
			S.bCreated = true;
		}
	}

	FString MakeFileKey(const ANSICHAR* Name, const void* Data)
	{
		if (Name && Name[0] != '\0')
		{
			return FString(UTF8_TO_TCHAR(Name));
		}
		return FString::Printf(TEXT("<unnamed:%p>"), Data);
	}

	/** Adds one serialized FileDescriptorProto under Key. Runs under the lock. */
	void AddFile(FPoolState& S, const FString& Key, const uint8* Data, int32 Size, const ANSICHAR* Name)
	{
		if (!S.Pool || !Data || Size <= 0)
		{
			return;
		}
		if (S.FileKeys.Contains(Key))
		{
			return;
		}

		FArena Arena;
		google::protobuf::FileDescriptorProto* Proto = FArena::CreateMessage<google::protobuf::FileDescriptorProto>(&Arena);
		checkf(Proto, TEXT("upb_Arena_New failed for %hs"), DisplayName(Name));
		bool bParsed = false;
		{
			google::protobuf::LogSilencer Silence;
			bParsed = Proto && Proto->ParseFromArray(Data, Size);
		}
		checkf(bParsed, TEXT("failed to parse FileDescriptorProto %hs"), DisplayName(Name));
		if (!bParsed)
		{
			return;
		}

		const google::protobuf::FileDescriptor* File = nullptr;
		std::string Error;
		if (S.Pool->Pool.FindFileByName(Proto->name()) != nullptr)
		{
			// The library would hand back an identical file instead of refusing it; a second registration of
			// one .proto file under another key is a broken build all the same.
			Error = "duplicate file name " + Proto->name();
		}
		else
		{
			FBuildErrors Errors;
			google::protobuf::LogSilencer Silence;
			File = S.Pool->Pool.BuildFileCollectingErrors(*Proto, &Errors);
			Error = Errors.Text;
		}
		if (!File)
		{
			UE_LOG(LogZizevaProtobufUpb, Fatal, TEXT("upb_DefPool_AddFile(%hs) failed: %hs"), DisplayName(Name), Error.c_str());
			return;
		}

		S.FileKeys.Add(Key);
		S.Files.Add(ToFileDef(File));
	}
}

FZizevaDefPool* ZizevaProtobuf_DefPool()
{
	FPoolState& S = State();
	FScopeLock Lock(&S.Lock);
	return S.Pool;
}

const FZizevaMessageDef* ZizevaProtobuf_FindMessageDef(const ANSICHAR* FullName)
{
	FPoolState& S = State();
	FScopeLock Lock(&S.Lock);
	EnsurePool(S);
	if (!S.Pool || !FullName)
	{
		return nullptr;
	}

	const FString Key(UTF8_TO_TCHAR(FullName));
	if (const FZizevaMessageDef* const* Cached = S.MessageCache.Find(Key))
	{
		return *Cached;
	}
	const FDescriptor* Descriptor = S.Pool->Pool.FindMessageTypeByName(FullName);
	if (!Descriptor)
	{
		return nullptr;
	}
	const FZizevaMessageDef* Def = ToMessageDef(Descriptor);
	S.MessageCache.Add(Key, Def);
	return Def;
}

void ZizevaProtobuf_RegisterCoreDescriptors()
{
	FPoolState& S = State();
	FScopeLock Lock(&S.Lock);
	EnsurePool(S);
}

void ZizevaProtobuf_RegisterFileDescriptor(const uint8* Data, int32 Size, const ANSICHAR* Name)
{
	FPoolState& S = State();
	FScopeLock Lock(&S.Lock);
	EnsurePool(S);
	AddFile(S, MakeFileKey(Name, Data), Data, Size, Name);
	S.MessageCache.Reset();
}

void ZizevaProtobuf_RegisterFileDescriptorBase64(const ANSICHAR* Base64, int32 Length, const ANSICHAR* Name)
{
	FPoolState& S = State();
	FScopeLock Lock(&S.Lock);
	EnsurePool(S);
	if (S.Pool && Base64 && Length > 0)
	{
		const FString Key = MakeFileKey(Name, Base64);
		if (!S.FileKeys.Contains(Key))
		{
			const uint32 DecodedSize = FBase64::GetDecodedDataSize(Base64, static_cast<uint32>(Length));
			checkf(DecodedSize > 0, TEXT("base64 descriptor %hs decoded to an empty buffer"), DisplayName(Name));
			checkf(DecodedSize <= static_cast<uint32>(MAX_int32), TEXT("base64 descriptor %hs is too large"), DisplayName(Name));
			if (DecodedSize > 0 && DecodedSize <= static_cast<uint32>(MAX_int32))
			{
				TArray<uint8> Decoded;
				Decoded.SetNumUninitialized(static_cast<int32>(DecodedSize));
				const bool bDecoded = Decoded.Num() == static_cast<int32>(DecodedSize)
					&& FBase64::Decode(Base64, static_cast<uint32>(Length), Decoded.GetData());
				checkf(bDecoded, TEXT("failed to decode base64 FileDescriptorProto %hs"), DisplayName(Name));
				if (bDecoded)
				{
					AddFile(S, Key, Decoded.GetData(), Decoded.Num(), Name);
				}
			}
		}
	}
	S.MessageCache.Reset();
}

void ZizevaProtobuf_ShutdownDescriptors()
{
	FPoolState& S = State();
	FScopeLock Lock(&S.Lock);
	if (!S.bCreated)
	{
		return;
	}
	S.MessageCache.Empty();
	S.FileKeys.Empty();
	S.Files.Empty();
	delete S.Pool;
	S.Pool = nullptr;
	S.bCreated = false;
	PoolGeneration().fetch_add(1, std::memory_order_release);
}

uint32 ZizevaProtobuf_PoolGeneration()
{
	return PoolGeneration().load(std::memory_order_acquire);
}

TArray<const FZizevaFileDef*> ZizevaProtobuf_GetRegisteredFiles()
{
	FPoolState& S = State();
	FScopeLock Lock(&S.Lock);
	return S.Files;
}
