// The object-id preview: the records of a rendered frame's object decisions and the pure functions the
// "Zizeva Object Ids" panel builds on. The model (status, counts, filters, sort order, level selection, the
// capture request), the texts, the frame maps with the depth analysis, and the overlay with the view
// geometry. Nothing here keeps state; the panel owns every array and calls these on the game thread.
//
// Depths are centimetres; a depth is valid when finite, above 0 and below 1,000,000, anything else reads as
// background. Ids 1..254 are own ids, 255 the shared id, 0 none. Maps are row-major arrays with a size and
// are usable only when their length is the size's product and both sizes are positive.
#pragma once

#include "CoreMinimal.h"
#include "Math/Box2D.h"
#include "Math/IntRect.h"
#include "Capture/ZizevaCaptureTypes.h"
#include "ObjectIds/ZizevaIdCandidate.h"
#include "ObjectIds/ZizevaObjectRules.h"
#include "ObjectPreview/ZizevaPreviewObject.h"

class ISequencer;
struct FZizevaEditorServices;

/** The status chips of the panel. All and Problem are filter values only. */
enum class EZizevaIdStatus : uint8
{
	All = 0,
	Own = 1,
	NoId = 2,
	Never = 3,
	Problem = 4,
};

/** The grouping control. */
enum class EZizevaIdGrouping : uint8
{
	All = 0,
	/** Only rows with member paths. */
	Groups = 1,
	/** Only rows without member paths. */
	Single = 2,
};

/** The sortable columns of the object list, in the order of their header names. */
enum class EZizevaPreviewColumn : uint8
{
	Id = 0,
	Object = 1,
	OnScreen = 2,
	Depth = 3,
	Bounds = 4,
	Reason = 5,
	DecidedBy = 6,
};

/** Why an actor of a selected row was not selected in the level. */
enum class EZizevaLevelRefusal : uint8
{
	/** Its parent was selected in its place. */
	Parent = 0,
	/** Its level is locked. */
	Locked = 1,
	/** The editor refuses to select it. */
	Unselectable = 2,
};

/** The overlay mode control. */
enum class EZizevaIdOverlay : uint8
{
	/** The beauty picture only. */
	Off = 0,
	/** Ids tinted over the beauty picture. */
	Tint = 1,
	/** Flat id colours. */
	IdMap = 2,
};

/** Bits of the per-owner flags of the overlay. */
namespace ZizevaOwnerFlags
{
	/** Selected in the panel: selection tint, blue edge 2 px wide. */
	inline constexpr uint8 Selected = 1;
	/** Under the pointer: white edge. */
	inline constexpr uint8 Hovered = 2;
	/** Emphasised: amber tint, white edge. */
	inline constexpr uint8 Emphasised = 4;
	/** Selected in the level: edge in the level colour. */
	inline constexpr uint8 LevelSelected = 8;
}

/** The depth window of the depth band control (cm, both limits inclusive). */
struct FZizevaDepthFilter
{
	float Near = 0.f;
	float Far = 0.f;
	/** No near limit. */
	bool bOpenNear = true;
	/** No far limit; the background passes. */
	bool bOpenFar = true;

	bool IsFullyOpen() const { return bOpenNear && bOpenFar; }

	/** An unknown depth passes only with an open far end; a valid one must lie inside the closed limits. */
	bool Passes(float Depth) const;
};

/** What the object list shows. */
struct FZizevaPreviewFilter
{
	FString Search;
	EZizevaIdStatus Status = EZizevaIdStatus::All;
	/** Bit n hides reason n. */
	uint32 HiddenReasons = 0;
	EZizevaIdGrouping Grouping = EZizevaIdGrouping::All;
	FZizevaDepthFilter Depth;
};

/** Counts over the rows of one frame. */
struct FZizevaPreviewCounts
{
	int32 All = 0;
	int32 OwnId = 0;
	int32 NoId = 0;
	int32 Never = 0;
	int32 Problem = 0;
	/** Rows on exactly 255 that are not Never. */
	int32 Shared = 0;
};

/** The footer of one rendered frame. */
struct FZizevaPreviewFooter
{
	/** Fill of the own-id meter, 0..1. */
	float OwnIdsFill = 0.f;
	FText OwnIdsText;
	FText SharedText;
	FText NeverText;
	FText UnclaimedText;
	FText RenderTimeText;
};

/** One actor of the selected rows that the level did not select. */
struct FZizevaLevelRefusal
{
	FString ActorLabel;
	EZizevaLevelRefusal Kind = EZizevaLevelRefusal::Unselectable;
	/** The parent selected instead (Parent only). */
	FString ParentLabel;
};

/** The depth range of a frame with its histogram (one value 0..1 per bin, the fullest bin 1). */
struct FZizevaDepthRange
{
	float Near = 0.f;
	float Far = 0.f;
	TArray<float> Histogram;
};

/** Everything one overlay composition reads; the arrays belong to the caller. */
struct FZizevaOverlayInput
{
	/** W x H, row by row. */
	TArrayView<const FColor> Beauty;
	FIntPoint Size = FIntPoint(0, 0);
	/** Stencil id per pixel; ignored unless W x H. */
	TArrayView<const uint8> Ids;
	/** Owner index per pixel (0 none); ignored unless W x H. */
	TArrayView<const uint16> Owners;
	/** Depth per pixel, cm; ignored unless W x H. */
	TArrayView<const float> Depth;
	/** ZizevaOwnerFlags bits per owner index. */
	TArrayView<const uint8> OwnerFlags;
	/** Selection tint per owner index. */
	TArrayView<const FColor> OwnerColors;
	EZizevaIdOverlay Mode = EZizevaIdOverlay::Off;
	/** Tint strength, clamped to 0..1. */
	float Opacity = 1.f;
	/** Dims every pixel that is neither selected nor emphasised. */
	bool bDimOthers = false;
	/** Dims strongly instead of a little. */
	bool bIsolate = false;
	/** Edge colour of level-selected objects; its alpha is ignored. */
	FColor LevelColor = FColor(255, 255, 255, 255);
	/** Pixels outside it are dimmed. */
	FZizevaDepthFilter DepthWindow;
};

/** The zoom and view centre that frame a rectangle. */
struct FZizevaViewFocus
{
	float Zoom = 1.f;
	/** Normalised image coordinates at the middle of the view. */
	FVector2D Centre = FVector2D(0.5, 0.5);
};

namespace ZizevaObjectPreview
{
	// Model

	/** The reasons in list order: Always, Subject, Group, Measured, BelowMin, NoPixels, Shared, NotMeasured,
	 *  Never. */
	TArrayView<const EZizevaIdReason> ReasonOrder();
	/** The position of the reason in list order; 9 for a value outside the enumeration. */
	int32 ReasonRank(EZizevaIdReason Reason);

	bool IsValidDepth(float Depth);
	/** 1..254. */
	bool IsOwnId(int32 ObjectId);
	bool IsGroup(const FZizevaPreviewObject& Row);
	/** Own, NoId or Never. */
	EZizevaIdStatus RowStatus(const FZizevaPreviewObject& Row);
	bool HasOwnId(const FZizevaPreviewObject& Row);
	/** A priority row without an own id, or a depth-matched row. */
	bool IsProblem(const FZizevaPreviewObject& Row);
	/** The recorded decision, else Rule when a rule index is set, else Tag when a tag is, else None. */
	EZizevaIdSource EffectiveSource(const FZizevaPreviewObject& Row);
	FZizevaPreviewCounts CountRows(TArrayView<const FZizevaPreviewObject> Rows);

	bool MatchesStatusFilter(const FZizevaPreviewObject& Row, EZizevaIdStatus Status);
	bool IsReasonShown(const FZizevaPreviewObject& Row, uint32 HiddenReasons);
	bool MatchesGrouping(const FZizevaPreviewObject& Row, EZizevaIdGrouping Grouping);
	/** Everything passes a fully open window; otherwise the row's depth must be valid and pass it. */
	bool PassesDepthFilter(const FZizevaPreviewObject& Row, const FZizevaDepthFilter& Filter);
	/** The trimmed search occurs, ignoring case, in the label, the path or a member label; blank passes. */
	bool MatchesSearch(const FZizevaPreviewObject& Row, TArrayView<const FString> MemberLabels, const FString& Search);
	/** Status (unless bIgnoreStatus), hidden reason, grouping, depth window and search. */
	bool RowPassesFilter(const FZizevaPreviewObject& Row, TArrayView<const FString> MemberLabels, const FZizevaPreviewFilter& Filter, bool bIgnoreStatus);

	/** The header name of each column ("Id", "Object", "OnScreen", "Depth", "Bounds", "Reason", "DecidedBy"). */
	FName ColumnName(EZizevaPreviewColumn Column);
	/** The column of a header name; unset for any other name. */
	TOptional<EZizevaPreviewColumn> ColumnFromName(const FName& Name);

	/** Three-way ascending comparison of one column's cells: -1, 0 or 1. */
	int32 CompareColumn(const FZizevaPreviewObject& A, const FZizevaPreviewObject& B, EZizevaPreviewColumn Column);
	/** A sorts before B: blank cells last in both directions, then the column, then label and path ascending. */
	bool CompareRows(const FZizevaPreviewObject& A, const FZizevaPreviewObject& B, EZizevaPreviewColumn Column, bool bDescending);
	/** A stably sorted copy. */
	TArray<FZizevaPreviewObject> SortRows(TArrayView<const FZizevaPreviewObject> Rows, EZizevaPreviewColumn Column, bool bDescending);

	/** The actor paths a row stands for: its members, else its own path. */
	TArray<FString> RowNames(const FZizevaPreviewObject& Row);
	/** 0 none, 1 some, 2 all of the row's actors are among the selected paths. */
	uint8 SelectionMatch(const FZizevaPreviewObject& Row, const TSet<FString>& SelectedPaths);
	EZizevaLevelRefusal RefusalKind(bool bParentSelected, bool bLevelLocked);

	/** The capture request of a refresh: the project's still settings for the aspect with the Draft long edge
	 *  and warm-up, only the "object_id" pass, the objects listed and explained. */
	FZizevaCaptureSettings MakeCaptureParams(const FString& AspectRatio);

	// Texts

	FText ReasonLabel(EZizevaIdReason Reason);
	FText ReasonWhy(EZizevaIdReason Reason);
	FText DecidedByText(const FZizevaPreviewObject& Row, TArrayView<const FZizevaObjectRule> Rules);
	/** Metres, or kilometres from 1000 m; empty for an unknown depth; "≈" before a depth from bounds. */
	FText DepthText(float Depth, bool bFromBounds);
	/** The share as a percentage with two decimals. */
	FText PercentText(float Share);
	/** The id, or a dash for no id. */
	FText IdCellText(const FZizevaPreviewObject& Row);
	/** The line over the frame for the pixel under the pointer. */
	FText HoverText(const FZizevaPreviewObject* Row, int32 StencilId, float SharedShare, float PixelDepth);
	/** "<camera> · frame <n>"; empty without a frame. */
	FText SourceText(const FString& CameraName, TOptional<int32> Frame);
	FZizevaPreviewFooter BuildFooterTexts(const FZizevaPreviewCounts& Counts, TOptional<float> UnclaimedShare, TOptional<double> RenderSeconds);
	/** Why an object-id render cannot start now; empty when it can. */
	FText BusyReason(const TSharedPtr<FZizevaEditorServices>& Services, const TSharedPtr<ISequencer>& Sequencer);
	/** One line per refusal for the first three, then "And n more."; empty for none. */
	FText SelectionRefusalText(TArrayView<const FZizevaLevelRefusal> Refusals);
	FText SelectedInLevelText(int32 Selected, int32 Total);
	/** The one tag group, else the labels' common stem, else the deepest common folder, else "Group". */
	FString SuggestGroupName(const TArray<FString>& TagGroupNames, const TArray<FString>& ActorLabels, const TArray<FString>& FolderPaths);

	// Overlay and view geometry

	/** Transparent for 0 and below, grey from 255, a golden-angle hue for own ids. */
	FColor IdColor(int32 ObjectId);
	/** The overlay palette: opaque black, the own-id colours, the shared grey. */
	void BuildIdPalette(FColor (&OutPalette)[256]);
	/** The overlay picture at W x H, or empty for a beauty picture of another size. */
	void ComposeIdOverlay(const FZizevaOverlayInput& Input, TArray<FColor>& OutPixels);

	/** The whole image letterboxed in the view; invalid for degenerate sizes. */
	FBox2D FitRect(const FVector2D& ViewSize, FIntPoint ImageSize);
	/** The centre kept so that the zoomed image covers the view on every axis where it is larger. */
	FVector2D ClampViewCentre(const FVector2D& ViewSize, FIntPoint ImageSize, float Zoom, const FVector2D& Centre);
	/** Where the zoomed image is drawn; invalid for degenerate sizes. */
	FBox2D ImageRectInView(const FVector2D& ViewSize, FIntPoint ImageSize, float Zoom, const FVector2D& Centre);
	/** The new centre that keeps the image point under the view point where it is. */
	FVector2D ZoomAtPoint(const FVector2D& ViewSize, FIntPoint ImageSize, float Zoom, const FVector2D& Centre, float NewZoom, const FVector2D& Point);
	/** The pixel under a view point; unset outside the image rectangle. */
	TOptional<FIntPoint> PixelAtPoint(const FVector2D& Point, const FBox2D& ImageRect, FIntPoint ImageSize);
	/** The zoom and centre that show the pixel rectangle at the fill fraction of the view. */
	FZizevaViewFocus FocusViewOnRect(const FVector2D& ViewSize, FIntPoint ImageSize, const FIntRect& Rect, float Fill, float ZoomCap);
	/** The bounds (exclusive Max) of the pixels whose owner has a flag of the mask; zero when none. */
	FIntRect MarkedIdBounds(TArrayView<const uint16> Owners, FIntPoint Size, TArrayView<const uint8> OwnerFlags, uint8 Mask);

	// Frame maps and depth bands

	/** Both sides of the size are above zero. */
	inline bool HasPositiveSize(FIntPoint Size)
	{
		return Size.X > 0 && Size.Y > 0;
	}

	/** The map holds one entry per pixel of the size. */
	template <typename T>
	bool FitsSize(TArrayView<const T> Map, FIntPoint Size)
	{
		return HasPositiveSize(Size) && int64(Map.Num()) == int64(Size.X) * int64(Size.Y);
	}

	/** The map index under a point of a W x H grid; -1 when invalid. */
	int32 PixelIndexAt(FIntPoint MapSize, FIntPoint Point, FIntPoint GridSize);
	uint8 IdAtPoint(TArrayView<const uint8> Ids, FIntPoint MapSize, FIntPoint Point, FIntPoint GridSize);
	/** The 0-based row owning the point, -1 for none. */
	int32 OwnerAtPoint(TArrayView<const uint16> Owners, FIntPoint MapSize, FIntPoint Point, FIntPoint GridSize);
	float DepthAtPoint(TArrayView<const float> Depth, FIntPoint MapSize, FIntPoint Point, FIntPoint GridSize);

	/** Nearest-cell resampling aligned at the top left; empty for bad sizes. */
	TArray<uint8> ResampleIds(TArrayView<const uint8> Source, FIntPoint SourceSize, FIntPoint TargetSize);
	TArray<uint16> ResampleOwners(TArrayView<const uint16> Source, FIntPoint SourceSize, FIntPoint TargetSize);
	TArray<float> ResampleDepth(TArrayView<const float> Source, FIntPoint SourceSize, FIntPoint TargetSize);

	/** 1-based row per pixel: own ids through the id map, the row index map for the rest. */
	TArray<uint16> BuildOwnerMap(TArrayView<const uint8> Ids, TArrayView<const uint16> RowIndices, int32 PixelCount, TArrayView<const FZizevaPreviewObject> Rows);
	/** Pixels per owner index (entry 0: no owner). */
	TArray<int32> CountOwnerPixels(TArrayView<const uint16> Owners, int32 RowCount);
	/** Owners with at least half of their pixels inside the box, in increasing order. */
	TArray<int32> OwnersInBox(TArrayView<const uint16> Owners, FIntPoint Size, const FIntRect& Box, TArrayView<const int32> PixelCounts);
	/** The share of the frame that shows geometry no row owns; unset for unusable maps. */
	TOptional<float> UnclaimedShare(TArrayView<const uint16> Owners, FIntPoint OwnerSize, TArrayView<const float> Depth, FIntPoint DepthSize);

	/** The depth range of the map (else of the rows) with a histogram on the logarithmic scale. */
	FZizevaDepthRange DepthRange(TArrayView<const float> Depth, TArrayView<const FZizevaPreviewObject> Rows, int32 Bins);
	/** Up to three bands tiling near..far, split between the natural classes of the rows' depths. */
	TArray<FVector2f> DepthBands(TArrayView<const FZizevaPreviewObject> Rows, float Near, float Far);
	/** Weighted Fisher-Jenks breaks: the largest value of every class but the last. */
	TArray<float> NaturalBreaks(TArrayView<const float> Values, TArrayView<const float> Weights, int32 Classes);

	/** The position 0..1 of a depth on the logarithmic scale from near to far. */
	float DepthToUnit(float Depth, float Near, float Far);
	float UnitToDepth(float Unit, float Near, float Far);
}
