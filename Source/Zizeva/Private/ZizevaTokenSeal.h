// Sealing of a secret the plugin keeps on disk (the issuer's refresh token): bytes in, an opaque blob out,
// that only the same user can turn back into the bytes.
#pragma once

#include "CoreMinimal.h"

namespace ZizevaTokenSeal
{
	/**
	 * Seals Plain for the current user. On Windows through the data protection API (CryptProtectData, bound
	 * to the Windows user); on Linux and macOS with AES-256-GCM under a random per-user key kept in a private
	 * file (see KeyDirectory). Returns false when sealing is not possible; OutBlob is then unchanged and the
	 * secret must not be stored at all.
	 */
	bool Seal(TConstArrayView<uint8> Plain, TArray<uint8>& OutBlob);

	/**
	 * Turns a blob of Seal back into the bytes. Returns false, leaving OutPlain unchanged, for a blob of
	 * another user or key, a damaged blob, or when the key cannot be read safely.
	 */
	bool Unseal(TConstArrayView<uint8> Blob, TArray<uint8>& OutPlain);

	/**
	 * The folder of the per-user sealing key where one is used: "zizeva-seal" in the user's settings folder
	 * ($XDG_CONFIG_HOME, else ~/.config). Empty on Windows, where the system keeps the key.
	 */
	FString KeyDirectory();
}
