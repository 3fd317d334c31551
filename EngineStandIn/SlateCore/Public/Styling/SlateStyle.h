// FSlateStyleSet: a named style set that owns its brushes and values. Registered with
// FSlateStyleRegistry it can be found by name (icons name their style set).
#pragma once

#include "CoreMinimal.h"
#include "Styling/ISlateStyle.h"
#include "Styling/SlateBrush.h"

#include <type_traits>

// Keeps named style values in one map per value type and answers the ISlateStyle getters for them.
// The argument type of Set() picks the map, so one name can hold a float, a margin and a brush
// side by side, while setting the same kind again replaces the earlier value. Content roots have
// to be set before paths are built from them, and those paths before the brushes that use them.
// Brushes are owned through raw pointers; other values are stored as copies.
class SLATECORE_API FSlateStyleSet : public ISlateStyle
{
public:
	FSlateStyleSet(const FName& InStyleSetName);
	virtual ~FSlateStyleSet() override;

	virtual const FName& GetStyleSetName() const override { return StyleSetName; }

	virtual void SetContentRoot(const FString& InContentRootDir) { ContentRootDir = InContentRootDir; }
	virtual void SetCoreContentRoot(const FString& InCoreContentRootDir) { CoreContentRootDir = InCoreContentRootDir; }
	/** The content root joined with the relative path and the extension ("Icons/Track" + ".svg"). */
	virtual FString RootToContentDir(const ANSICHAR* RelativePath, const TCHAR* Extension);
	virtual FString RootToContentDir(const WIDECHAR* RelativePath, const TCHAR* Extension);
	virtual FString RootToContentDir(const FString& RelativePath, const TCHAR* Extension);
	virtual FString RootToContentDir(const FString& RelativePath);
	virtual FString RootToCoreContentDir(const FString& RelativePath, const TCHAR* Extension);

	void Set(const FName PropertyName, const float InFloat) { FloatValues.Add(PropertyName, InFloat); }
	void Set(const FName PropertyName, const FVector2D InVector) { Vector2DValues.Add(PropertyName, InVector); }
	void Set(const FName PropertyName, const FLinearColor& InColor) { ColorValues.Add(PropertyName, InColor); }
	// Converted to linear and kept in the same map as the overload above, so whichever of the two
	// is set last under a name wins.
	void Set(const FName PropertyName, const FColor& InColor) { ColorValues.Add(PropertyName, FLinearColor(InColor)); }
	// Has its own map, apart from ColorValues, so a theme-table or foreground colour keeps its
	// rule and can be resolved when it is used, not frozen when it is set.
	void Set(const FName PropertyName, const FSlateColor& InColor) { SlateColorValues.Add(PropertyName, InColor); }
	void Set(const FName PropertyName, const FMargin& InMargin) { MarginValues.Add(PropertyName, InMargin); }
	void Set(const FName PropertyName, const FSlateFontInfo& InFontInfo) { FontInfoResources.Add(PropertyName, InFontInfo); }
	/** Takes ownership of the brush; a brush already under the name is replaced and freed. */
	void Set(const FName PropertyName, FSlateBrush* InBrush);

	// The constraint removes this template from overload resolution for types not derived from
	// FSlateWidgetStyle; without it, the template could win over the overloads above for arguments
	// that need a conversion.
	template <typename DefinitionType>
		requires std::is_base_of_v<FSlateWidgetStyle, DefinitionType>
	void Set(const FName PropertyName, const DefinitionType& InStyleDefinition)
	{
		// Copies the definition as its full derived type, so later changes to the caller's object
		// have no effect here. The key is the name alone: a button style and a text style set
		// under one name replace each other.
		WidgetStyleValues.Add(PropertyName, MakeShared<DefinitionType>(InStyleDefinition));
	}

	virtual float GetFloat(const FName PropertyName, const ANSICHAR* Specifier = nullptr, float DefaultValue = FStyleDefaults::GetFloat(), const ISlateStyle* RequestingStyle = nullptr) const override;
	virtual FVector2D GetVector(const FName PropertyName, const ANSICHAR* Specifier = nullptr, FVector2D DefaultValue = FStyleDefaults::GetVector2D(), const ISlateStyle* RequestingStyle = nullptr) const override;
	// The result is a reference, so a caller that passes its own DefaultValue must keep that
	// object alive for as long as it uses the result.
	virtual const FLinearColor& GetColor(const FName PropertyName, const ANSICHAR* Specifier = nullptr, const FLinearColor& DefaultValue = FStyleDefaults::GetColor(), const ISlateStyle* RequestingStyle = nullptr) const override;
	virtual const FSlateColor GetSlateColor(const FName PropertyName, const ANSICHAR* Specifier = nullptr, const FSlateColor& DefaultValue = FSlateColor(FStyleDefaults::GetColor()), const ISlateStyle* RequestingStyle = nullptr) const override;
	virtual const FMargin& GetMargin(const FName PropertyName, const ANSICHAR* Specifier = nullptr, const FMargin& DefaultValue = FStyleDefaults::GetMargin(), const ISlateStyle* RequestingStyle = nullptr) const override;
	virtual const FSlateBrush* GetBrush(const FName PropertyName, const ANSICHAR* Specifier = nullptr, const ISlateStyle* RequestingStyle = nullptr) const override;
	virtual const FSlateBrush* GetOptionalBrush(const FName PropertyName, const ANSICHAR* Specifier = nullptr, const FSlateBrush* const DefaultBrush = FStyleDefaults::GetNoBrush()) const override;
	virtual const FSlateBrush* GetDefaultBrush() const override { return DefaultBrush; }
	virtual FSlateFontInfo GetFontStyle(const FName PropertyName, const ANSICHAR* Specifier = nullptr) const override;

	/** The names this set holds brushes under, sorted. */
	TArray<FName> GetBrushNames() const;
	/** Names asked for that the set did not hold (each once, in order). */
	const TArray<FName>& GetMissingResources() const { return MissingResources; }

protected:
	// ISlateStyle::GetWidgetStyle applies an unchecked static_cast to the result, so a returned
	// style must be of the type DesiredTypeName names. Returning nullptr makes the caller fall
	// back to a default.
	virtual const FSlateWidgetStyle* GetWidgetStyleInternal(const FName DesiredTypeName, const FName StyleName, const FSlateWidgetStyle* DefaultStyle, bool bWarnIfNotFound) const override;

	void LogMissingResource(const TCHAR* Kind, const FName& PropertyName) const;

	FName StyleSetName;
	FString ContentRootDir;
	FString CoreContentRootDir;
	TMap<FName, TSharedRef<FSlateWidgetStyle>> WidgetStyleValues;
	TMap<FName, float> FloatValues;
	TMap<FName, FVector2D> Vector2DValues;
	// Values sit in the map's own storage, which can move when entries are added, so a reference
	// into it should not be held across a Set().
	TMap<FName, FLinearColor> ColorValues;
	TMap<FName, FSlateColor> SlateColorValues;
	TMap<FName, FMargin> MarginValues;
	// The brushes live outside the map's storage, so a brush pointer survives the map growing, but
	// not the replacement of the brush under its name.
	TMap<FName, FSlateBrush*> BrushResources;
	TMap<FName, FSlateFontInfo> FontInfoResources;
	// The pointer is const, so it has to be given in the constructor's initialiser list and stays
	// the same for the life of the set.
	const FSlateBrush* const DefaultBrush;
	// Mutable because the getters that find a name missing are const.
	mutable TArray<FName> MissingResources;
};
