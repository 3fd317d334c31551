/*
 * Encrypts a sign-in token for storage and decrypts it again, with the implementation picked at
 * compile time. Windows leaves key handling to DPAPI; Linux and Mac use AES-256-GCM with a random
 * key kept in a private file under the user's settings folder; other platforms refuse. Seal
 * creates that key when it is missing, while Unseal only reads it, so a blob opens only as long as
 * the key that sealed it is there. Every failure returns false and leaves the output array as it
 * was.
 */
#include "ZizevaTokenSeal.h"
#include "ZizevaAuthFlowPrivate.h"
#include "ZizevaStatePaths.h"

#include "HAL/PlatformProcess.h"

#if PLATFORM_WINDOWS

#include "Windows/WindowsHWrapper.h"
#include "Windows/AllowWindowsPlatformTypes.h"
#include <wincrypt.h>
#include <dpapi.h>
#include "Windows/HideWindowsPlatformTypes.h"

namespace ZizevaTokenSeal
{
	bool Seal(TConstArrayView<uint8> Plain, TArray<uint8>& OutBlob)
	{
		DATA_BLOB In;
		// DATA_BLOB serves for input and output and so has no const pointer; the call only reads
		// the input.
		In.pbData = const_cast<BYTE*>(Plain.GetData());
		In.cbData = static_cast<DWORD>(Plain.Num());
		DATA_BLOB Out;
		Out.pbData = nullptr;
		Out.cbData = 0;
		// No description, no extra entropy, no prompt: the blob is bound to the current Windows user.
		if (!CryptProtectData(&In, nullptr, nullptr, nullptr, nullptr, 0, &Out))
		{
			UE_LOG(LogZizevaAuth, Warning, TEXT("Could not seal the sign-in token (error %u)"), static_cast<uint32>(GetLastError()));
			return false;
		}
		OutBlob = TArray<uint8>(Out.pbData, static_cast<int32>(Out.cbData));
		// The system allocated this buffer and the caller has to free it, after the copy above is
		// taken.
		LocalFree(Out.pbData);
		return true;
	}

	bool Unseal(TConstArrayView<uint8> Blob, TArray<uint8>& OutPlain)
	{
		if (Blob.Num() == 0)
		{
			return false;
		}
		DATA_BLOB In;
		In.pbData = const_cast<BYTE*>(Blob.GetData());
		In.cbData = static_cast<DWORD>(Blob.Num());
		DATA_BLOB Out;
		Out.pbData = nullptr;
		Out.cbData = 0;
		// Fails for a blob that was changed or that was sealed for another user. Unlike Seal, this
		// writes no log line.
		if (!CryptUnprotectData(&In, nullptr, nullptr, nullptr, nullptr, 0, &Out))
		{
			return false;
		}
		OutPlain = TArray<uint8>(Out.pbData, static_cast<int32>(Out.cbData));
		// The system's buffer holds the plain token, so it is wiped before it goes back to the
		// heap. SecureZeroMemory is used because a plain memset just before a free may be
		// optimised away.
		SecureZeroMemory(Out.pbData, Out.cbData);
		LocalFree(Out.pbData);
		return true;
	}

	FString KeyDirectory()
	{
		// DPAPI looks after its own keys, so there is no folder to name.
		return FString();
	}
}

#elif PLATFORM_LINUX || PLATFORM_MAC

#include "Containers/StringConv.h"

THIRD_PARTY_INCLUDES_START
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
THIRD_PARTY_INCLUDES_END

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZizevaTokenSeal
{
	namespace
	{
		// Blob: one version byte, the 12-byte GCM nonce, the ciphertext, the 16-byte tag.
		constexpr uint8 BlobVersion = 1;
		constexpr int32 KeyBytes = 32;
		constexpr int32 NonceBytes = 12;
		constexpr int32 TagBytes = 16;
		// 29 bytes: a token of 100 bytes makes a blob of 129, and an empty one a blob of 29.
		constexpr int32 BlobOverhead = 1 + NonceBytes + TagBytes;
		constexpr const char* KeyFolderName = "zizeva-seal";
		constexpr const char* KeyFileName = "seal.key";
		// Bound into every tag, so that a blob is only accepted as a sealed token of this plugin.
		constexpr const char* AssociatedData = "zizeva-token-seal/1";

		/** A descriptor that closes itself. */
		struct FScopedFd
		{
			// -1 means nothing to close, so the result of a failed open can be wrapped as it is. 0
			// is a valid descriptor, hence the test for >= 0.
			int Fd = -1;
			FScopedFd() = default;
			explicit FScopedFd(int InFd) : Fd(InFd) {}
			~FScopedFd()
			{
				if (Fd >= 0)
				{
					close(Fd);
				}
			}
			// A copy would close the same number twice, and by then it could belong to another
			// file.
			FScopedFd(const FScopedFd&) = delete;
			FScopedFd& operator=(const FScopedFd&) = delete;
		};

		/** The key bytes, wiped when they go out of scope. */
		struct FSealKey
		{
			uint8 Bytes[KeyBytes];
			FSealKey() { std::memset(Bytes, 0, sizeof(Bytes)); }
			// A memset at the end of an object's life may be optimised away; OPENSSL_cleanse is
			// not.
			~FSealKey() { OPENSSL_cleanse(Bytes, sizeof(Bytes)); }
			FSealKey(const FSealKey&) = delete;
			FSealKey& operator=(const FSealKey&) = delete;
		};

		/** Wipes and frees a working buffer that held plain text. */
		struct FScopedSecretBuffer
		{
			TArray<uint8> Bytes;
			// The body runs before the array member frees its memory, so the wipe comes first. It
			// covers only the current allocation, so the array must not grow after it is filled.
			~FScopedSecretBuffer()
			{
				if (Bytes.Num() > 0)
				{
					OPENSSL_cleanse(Bytes.GetData(), Bytes.Num());
				}
			}
		};

		// Creation can give null, which Seal and Unseal test before use; freeing null does
		// nothing.
		struct FCipherContext
		{
			EVP_CIPHER_CTX* Context = EVP_CIPHER_CTX_new();
			~FCipherContext() { EVP_CIPHER_CTX_free(Context); }
			FCipherContext() = default;
			FCipherContext(const FCipherContext&) = delete;
			FCipherContext& operator=(const FCipherContext&) = delete;
		};

		std::string SettingsFolderUtf8()
		{
			std::string Folder = TCHAR_TO_UTF8(FPlatformProcess::UserSettingsDir());
			// Takes off trailing slashes so that joined paths have just one, but leaves a lone "/"
			// as it is.
			while (Folder.size() > 1 && Folder.back() == '/')
			{
				Folder.pop_back();
			}
			return Folder;
		}

		// A read may return less than was asked, say 20 of 32 bytes and then 12, so it goes on
		// until all are there. An early end of file counts as failure, and a call interrupted by a
		// signal is repeated.
		bool ReadAll(int Fd, uint8* Data, size_t Size)
		{
			size_t Done = 0;
			while (Done < Size)
			{
				const ssize_t Result = read(Fd, Data + Done, Size - Done);
				if (Result < 0 && errno == EINTR)
				{
					continue;
				}
				if (Result <= 0)
				{
					return false;
				}
				Done += static_cast<size_t>(Result);
			}
			return true;
		}

		// Repeats short and interrupted writes in the same way, so true means that all bytes were
		// handed over.
		bool WriteAll(int Fd, const uint8* Data, size_t Size)
		{
			size_t Done = 0;
			while (Done < Size)
			{
				const ssize_t Result = write(Fd, Data + Done, Size - Done);
				if (Result < 0 && errno == EINTR)
				{
					continue;
				}
				if (Result <= 0)
				{
					return false;
				}
				Done += static_cast<size_t>(Result);
			}
			return true;
		}

		/** What a refused key means for the caller, for the log line. */
		const TCHAR* Consequence(bool bSealing)
		{
			return bSealing ? TEXT("the sign-in token is kept in memory only") : TEXT("the stored sign-in token cannot be read");
		}

		void LogRefused(const std::string& Path, const TCHAR* Reason, bool bSealing)
		{
			UE_LOG(LogZizevaAuth, Warning, TEXT("Token sealing key refused: %s %s; %s"), UTF8_TO_TCHAR(Path.c_str()), Reason, Consequence(bSealing));
		}

		// Missing is kept apart from Refused because only a missing key may be created; a refused
		// file is left as it is.
		enum class EKeyRead
		{
			Read,
			Missing,
			Refused,
		};

		/** Reads the key file in the open key folder; refuses anything but a private regular file of the user. */
		EKeyRead ReadKeyFile(int DirFd, const std::string& KeyPath, bool bSealing, FSealKey& OutKey)
		{
			// O_NOFOLLOW makes a link fail with ELOOP, O_NONBLOCK keeps a pipe under this name
			// from hanging the open, and O_CLOEXEC keeps the descriptor from programs started
			// later.
			FScopedFd KeyFd(openat(DirFd, KeyFileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
			if (KeyFd.Fd < 0)
			{
				if (errno == ENOENT)
				{
					return EKeyRead::Missing;
				}
				LogRefused(KeyPath, errno == ELOOP ? TEXT("is a link") : TEXT("cannot be opened"), bSealing);
				return EKeyRead::Refused;
			}
			struct stat Info;
			// The checks use the open descriptor and not the path, so the file that is checked is
			// the file that is read.
			if (fstat(KeyFd.Fd, &Info) != 0 || !S_ISREG(Info.st_mode))
			{
				LogRefused(KeyPath, TEXT("is not a regular file"), bSealing);
				return EKeyRead::Refused;
			}
			if (Info.st_uid != geteuid())
			{
				LogRefused(KeyPath, TEXT("belongs to another user"), bSealing);
				return EKeyRead::Refused;
			}
			// 077 covers all rights of group and others: 0600 leaves 0 and passes, 0640 leaves 040
			// and is refused.
			if ((Info.st_mode & 077) != 0)
			{
				LogRefused(KeyPath, TEXT("can be read or written by other users (it must have mode 0600)"), bSealing);
				return EKeyRead::Refused;
			}
			// The size must match exactly, so a longer file is refused as well as a short one.
			if (Info.st_size != KeyBytes || !ReadAll(KeyFd.Fd, OutKey.Bytes, KeyBytes))
			{
				LogRefused(KeyPath, TEXT("is damaged"), bSealing);
				return EKeyRead::Refused;
			}
			return EKeyRead::Read;
		}

		/**
		 * Writes a new random key: to a private temporary file first, then linked to its name, so that no
		 * half-written key is ever seen and a key another process made at the same moment is kept.
		 */
		bool CreateKeyFile(int DirFd, const std::string& KeyPath)
		{
			FSealKey NewKey;
			uint8 Suffix[8];
			if (RAND_bytes(NewKey.Bytes, KeyBytes) != 1 || RAND_bytes(Suffix, sizeof(Suffix)) != 1)
			{
				LogRefused(KeyPath, TEXT("cannot be made (no random bytes)"), true);
				return false;
			}
			char TempName[64];
			std::snprintf(TempName, sizeof(TempName), ".%s.%02x%02x%02x%02x%02x%02x%02x%02x", KeyFileName,
				Suffix[0], Suffix[1], Suffix[2], Suffix[3], Suffix[4], Suffix[5], Suffix[6], Suffix[7]);
			// O_EXCL makes this fail if the name exists, so the key is never written into a file
			// that was already there.
			FScopedFd TempFd(openat(DirFd, TempName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
			if (TempFd.Fd < 0)
			{
				LogRefused(KeyPath, TEXT("cannot be created"), true);
				return false;
			}
			// The umask can take bits away from the mode given at creation, so it is set again.
			// The fsync comes before the link, so that the final name does not point at content a
			// crash could lose.
			const bool bWritten = fchmod(TempFd.Fd, 0600) == 0 && WriteAll(TempFd.Fd, NewKey.Bytes, KeyBytes) && fsync(TempFd.Fd) == 0;
			// linkat never replaces an existing file, as a rename would. EEXIST counts as success:
			// another process made a key first, and it may already have sealed a token with it.
			const bool bLinked = bWritten && (linkat(DirFd, TempName, DirFd, KeyFileName, 0) == 0 || errno == EEXIST);
			const int LinkError = errno;
			// Removes only the temporary name; a linked key lives on under its own. errno was
			// saved because this call can change it.
			unlinkat(DirFd, TempName, 0);
			if (!bLinked)
			{
				errno = LinkError;
				LogRefused(KeyPath, TEXT("cannot be written"), true);
				return false;
			}
			// The earlier fsync covers the content of the file; this one covers the new name in
			// the folder.
			fsync(DirFd);
			return true;
		}

		/** Loads the user's key; with bCreate, makes the folder and the key when they are missing. */
		bool LoadKey(bool bCreate, FSealKey& OutKey)
		{
			// Goes down from the settings folder to the key folder to the key file, opening each
			// step relative to the descriptor before it, so a path changed on the way cannot lead
			// elsewhere.
			const std::string Parent = SettingsFolderUtf8();
			const std::string DirPath = Parent + "/" + KeyFolderName;
			const std::string KeyPath = DirPath + "/" + KeyFileName;
			if (Parent.empty() || Parent[0] != '/')
			{
				LogRefused(DirPath, TEXT("is not an absolute path"), bCreate);
				return false;
			}
			if (bCreate && !ZizevaStatePaths::MakePrivateDirectory(UTF8_TO_TCHAR(Parent.c_str())))
			{
				LogRefused(DirPath, TEXT("cannot be created"), bCreate);
				return false;
			}
			FScopedFd ParentFd(open(Parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
			if (ParentFd.Fd < 0)
			{
				if (bCreate)
				{
					LogRefused(DirPath, TEXT("cannot be opened"), bCreate);
				}
				return false;
			}

			// The key folder itself is never followed through a link.
			const bool bMadeFolder = bCreate && mkdirat(ParentFd.Fd, KeyFolderName, 0700) == 0;
			// EEXIST is the normal case once the folder has been made; the checks below decide
			// whether that folder is acceptable.
			if (bCreate && !bMadeFolder && errno != EEXIST)
			{
				LogRefused(DirPath, TEXT("cannot be created"), bCreate);
				return false;
			}
			FScopedFd DirFd(openat(ParentFd.Fd, KeyFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
			if (DirFd.Fd < 0)
			{
				if (errno == ENOENT && !bCreate)
				{
					UE_LOG(LogZizevaAuth, Log, TEXT("No token sealing key at %s; the stored sign-in token cannot be read"), UTF8_TO_TCHAR(KeyPath.c_str()));
					return false;
				}
				LogRefused(DirPath, (errno == ELOOP || errno == ENOTDIR) ? TEXT("is a link or not a folder") : TEXT("cannot be opened"), bCreate);
				return false;
			}
			// Only a folder made just now gets its mode set. An existing one with wider rights is
			// refused below, not changed.
			if (bMadeFolder)
			{
				fchmod(DirFd.Fd, 0700);
			}
			struct stat Info;
			if (fstat(DirFd.Fd, &Info) != 0 || Info.st_uid != geteuid())
			{
				LogRefused(DirPath, TEXT("belongs to another user"), bCreate);
				return false;
			}
			if ((Info.st_mode & 077) != 0)
			{
				LogRefused(DirPath, TEXT("is open to other users (it must have mode 0700)"), bCreate);
				return false;
			}

			// A refused key ends the load even when sealing, so only a missing one leads on to
			// CreateKeyFile.
			switch (ReadKeyFile(DirFd.Fd, KeyPath, bCreate, OutKey))
			{
			case EKeyRead::Read:
				return true;
			case EKeyRead::Refused:
				return false;
			case EKeyRead::Missing:
				break;
			}
			if (!bCreate)
			{
				UE_LOG(LogZizevaAuth, Log, TEXT("No token sealing key at %s; the stored sign-in token cannot be read"), UTF8_TO_TCHAR(KeyPath.c_str()));
				return false;
			}
			if (!CreateKeyFile(DirFd.Fd, KeyPath))
			{
				return false;
			}
			// Reads the key back from disk because another process may have linked its own first;
			// this way both use the same one.
			return ReadKeyFile(DirFd.Fd, KeyPath, bCreate, OutKey) == EKeyRead::Read;
		}
	}

	bool Seal(TConstArrayView<uint8> Plain, TArray<uint8>& OutBlob)
	{
		FSealKey Key;
		if (!LoadKey(true, Key))
		{
			return false;
		}
		// Keeps the sum below within int32: the longest token it lets through is 2147483618 bytes.
		if (Plain.Num() > MAX_int32 - BlobOverhead)
		{
			return false;
		}
		TArray<uint8> Blob;
		Blob.SetNumZeroed(BlobOverhead + Plain.Num());
		// The pointers cut the blob into its parts. For a token of 100 bytes the nonce starts at
		// 1, the ciphertext at 13 and the tag at 113.
		uint8* Nonce = Blob.GetData() + 1;
		uint8* Cipher = Nonce + NonceBytes;
		uint8* Tag = Cipher + Plain.Num();
		Blob[0] = BlobVersion;
		// Each seal needs a new nonce, since GCM loses its protection when one is used twice under
		// the same key. Sealing the same token twice therefore gives different blobs.
		if (RAND_bytes(Nonce, NonceBytes) != 1)
		{
			UE_LOG(LogZizevaAuth, Warning, TEXT("Sign-in token not sealed: no random bytes; the token is kept in memory only"));
			return false;
		}

		FCipherContext Context;
		int Length = 0;
		int Total = 0;
		// The order is fixed: key and nonce, then the associated data (null output), then the
		// token, and the tag only after the final step. The comma expression saves the first
		// length before the final call overwrites it.
		const bool bOk = Context.Context != nullptr
			&& EVP_EncryptInit_ex(Context.Context, EVP_aes_256_gcm(), nullptr, Key.Bytes, Nonce) == 1
			&& EVP_EncryptUpdate(Context.Context, nullptr, &Length, reinterpret_cast<const uint8*>(AssociatedData), static_cast<int>(std::strlen(AssociatedData))) == 1
			&& EVP_EncryptUpdate(Context.Context, Cipher, &Length, Plain.GetData(), Plain.Num()) == 1
			&& (Total = Length, EVP_EncryptFinal_ex(Context.Context, Cipher + Total, &Length) == 1)
			&& Total + Length == Plain.Num()
			&& EVP_CIPHER_CTX_ctrl(Context.Context, EVP_CTRL_GCM_GET_TAG, TagBytes, Tag) == 1;
		if (!bOk)
		{
			UE_LOG(LogZizevaAuth, Warning, TEXT("Sign-in token not sealed: encryption failed; the token is kept in memory only"));
			return false;
		}
		OutBlob = MoveTemp(Blob);
		return true;
	}

	bool Unseal(TConstArrayView<uint8> Blob, TArray<uint8>& OutPlain)
	{
		// The length is tested first, so that the version byte is there to read and the ciphertext
		// length below cannot be negative.
		if (Blob.Num() < BlobOverhead || Blob[0] != BlobVersion)
		{
			return false;
		}
		FSealKey Key;
		// No key is created here, because a new one could not open a blob that already exists.
		if (!LoadKey(false, Key))
		{
			return false;
		}
		const uint8* Nonce = Blob.GetData() + 1;
		const uint8* Cipher = Nonce + NonceBytes;
		const int32 CipherBytes = Blob.Num() - BlobOverhead;
		const uint8* Tag = Cipher + CipherBytes;

		FScopedSecretBuffer Plain;
		// Sized once and never grown, so no freed block is left holding plain text that was not
		// wiped.
		Plain.Bytes.SetNumZeroed(CipherBytes);
		FCipherContext Context;
		int Length = 0;
		int Total = 0;
		// Until the final step accepts the tag, the decrypted bytes are unproven, so they stay in
		// the private buffer. The tag has to be set before that step.
		const bool bOk = Context.Context != nullptr
			&& EVP_DecryptInit_ex(Context.Context, EVP_aes_256_gcm(), nullptr, Key.Bytes, Nonce) == 1
			&& EVP_DecryptUpdate(Context.Context, nullptr, &Length, reinterpret_cast<const uint8*>(AssociatedData), static_cast<int>(std::strlen(AssociatedData))) == 1
			&& EVP_DecryptUpdate(Context.Context, Plain.Bytes.GetData(), &Length, Cipher, CipherBytes) == 1
			&& (Total = Length, EVP_CIPHER_CTX_ctrl(Context.Context, EVP_CTRL_GCM_SET_TAG, TagBytes, const_cast<uint8*>(Tag)) == 1)
			// The tag is checked here: a blob that was changed, or sealed under another key, fails.
			&& EVP_DecryptFinal_ex(Context.Context, Plain.Bytes.GetData() + Total, &Length) == 1
			&& Total + Length == CipherBytes;
		if (!bOk)
		{
			return false;
		}
		// The working buffer is wiped on return; this copy belongs to the caller and is not.
		OutPlain = TArray<uint8>(Plain.Bytes.GetData(), CipherBytes);
		return true;
	}

	FString KeyDirectory()
	{
		// Builds the folder path that LoadKey uses, without creating or checking anything.
		return FString(UTF8_TO_TCHAR(SettingsFolderUtf8().c_str())) + TEXT("/") + UTF8_TO_TCHAR(KeyFolderName);
	}
}

#else

namespace ZizevaTokenSeal
{
	bool Seal(TConstArrayView<uint8> Plain, TArray<uint8>& OutBlob)
	{
		UE_LOG(LogZizevaAuth, Warning, TEXT("Sign-in token not sealed: no sealing on this platform; the token is kept in memory only"));
		return false;
	}

	bool Unseal(TConstArrayView<uint8> Blob, TArray<uint8>& OutPlain)
	{
		// Seal makes no blobs on this platform, so there is nothing to open.
		return false;
	}

	FString KeyDirectory()
	{
		return FString();
	}
}

#endif
