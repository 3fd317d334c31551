// The image wrapper module ("ImageWrapper"): makes wrappers that compress and decompress images, and tells
// an image's format from its first bytes. PNG is read and written with libpng, JPEG with libjpeg-turbo; the
// other formats of the engine have no wrapper here.
#pragma once

#include "CoreMinimal.h"
#include "IImageWrapper.h"
#include "Modules/ModuleInterface.h"

class IImageWrapperModule : public IModuleInterface
{
public:
	/** A new, empty wrapper for InFormat; null for a format with no wrapper. */
	virtual TSharedPtr<IImageWrapper> CreateImageWrapper(const EImageFormat InFormat, const TCHAR* InOptionalDebugImageName = nullptr) = 0;

	/** The format of compressed bytes from their signature; Invalid when none is recognised. */
	virtual EImageFormat DetectImageFormat(const void* InCompressedData, int64 InCompressedSize) = 0;
};
