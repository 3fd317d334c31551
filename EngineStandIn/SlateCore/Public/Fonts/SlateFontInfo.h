// A font as widgets ask for it: a typeface ("Regular", "Bold") of a font family at a size.
#pragma once

#include "CoreMinimal.h"

struct FFontOutlineSettings
{
	int32 OutlineSize = 0;
	bool operator==(const FFontOutlineSettings& Other) const { return OutlineSize == Other.OutlineSize; }
};

struct FSlateFontInfo
{
	FSlateFontInfo() = default;
	FSlateFontInfo(FName InFontFamily, float InSize, FName InTypefaceFontName = NAME_None)
		: FontFamily(InFontFamily), TypefaceFontName(InTypefaceFontName), Size(InSize)
	{
	}

	/** The family the typeface belongs to (the stand-in's fonts are named, not loaded). */
	FName FontFamily;
	FName TypefaceFontName;
	float Size = 24.0f;
	int32 LetterSpacing = 0;
	FFontOutlineSettings OutlineSettings;

	bool IsLegacyIdenticalTo(const FSlateFontInfo& Other) const { return *this == Other; }
	bool operator==(const FSlateFontInfo& Other) const
	{
		return FontFamily == Other.FontFamily && TypefaceFontName == Other.TypefaceFontName && Size == Other.Size && LetterSpacing == Other.LetterSpacing
			&& OutlineSettings == Other.OutlineSettings;
	}
	bool operator!=(const FSlateFontInfo& Other) const { return !(*this == Other); }
};
