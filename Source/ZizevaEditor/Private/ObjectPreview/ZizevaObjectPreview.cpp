/*
 * Classifies, counts, filters and sorts the preview's object rows, compares them with a level
 * selection and builds the preview's capture request. Status, counts and problem marks all rest on
 * the Never reason and IsOwnId, which keeps them consistent with each other. RowPassesFilter joins
 * the single filter tests, and SortRows orders a copy through CompareRows, which settles blank
 * cells before it asks CompareColumn.
 */
#include "ObjectPreview/ZizevaObjectPreview.h"

#include "Capture/ZizevaFrameCapture.h"
#include "ObjectIds/ZizevaObjectIdsGeometry.h"
#include "ZizevaProjectSettings.h"

namespace
{
	// The position in this array is the sort rank of a reason, independent of its enum value. A
	// reason that is not listed gets rank 9 from ReasonRank and sorts behind Never, so a new
	// reason needs an entry here.
	const EZizevaIdReason GReasonOrder[] = {
		EZizevaIdReason::Always,
		EZizevaIdReason::Subject,
		EZizevaIdReason::Group,
		EZizevaIdReason::Measured,
		EZizevaIdReason::BelowMin,
		EZizevaIdReason::NoPixels,
		EZizevaIdReason::Shared,
		EZizevaIdReason::NotMeasured,
		EZizevaIdReason::Never,
	};

	constexpr int32 ReasonCount = int32(UE_ARRAY_COUNT(GReasonOrder));

	// FString::Compare promises only the sign of its result, so this reduces it to the -1, 0 or 1
	// that CompareColumn returns.
	int32 Sign(int32 Value)
	{
		return Value < 0 ? -1 : (Value > 0 ? 1 : 0);
	}

	// Uses only the less-than operator: 2 and 5 give -1. A NaN would compare equal to everything
	// and upset the sort order; for depths CompareRows prevents that by treating invalid ones as
	// blank.
	template <typename T>
	int32 Compare3(T A, T B)
	{
		return A < B ? -1 : (B < A ? 1 : 0);
	}

	/** The cell of the column carries nothing to order by; such rows go last in both directions. */
	bool IsBlankCell(const FZizevaPreviewObject& Row, EZizevaPreviewColumn Column)
	{
		switch (Column)
		{
		case EZizevaPreviewColumn::Id:
			return Row.ObjectId < 1 || Row.Reason == EZizevaIdReason::Never;
		case EZizevaPreviewColumn::OnScreen:
			return Row.Reason == EZizevaIdReason::Never || Row.Reason == EZizevaIdReason::NotMeasured;
		case EZizevaPreviewColumn::Depth:
			return !ZizevaObjectPreview::IsValidDepth(Row.Depth);
		case EZizevaPreviewColumn::Bounds:
			return Row.Reason == EZizevaIdReason::Never;
		default:
			return false;
		}
	}

	// The order must match the values of EZizevaPreviewColumn, because ColumnName indexes this
	// array with the enum and ColumnFromName casts the index back.
	const FName GColumnNames[] = {
		FName(TEXT("Id")),
		FName(TEXT("Object")),
		FName(TEXT("OnScreen")),
		FName(TEXT("Depth")),
		FName(TEXT("Bounds")),
		FName(TEXT("Reason")),
		FName(TEXT("DecidedBy")),
	};

	constexpr int32 ColumnCount = int32(UE_ARRAY_COUNT(GColumnNames));
}

// The number on an open side is ignored. With both sides closed at 200 and 500, a depth of 500
// passes and 501 does not.
bool FZizevaDepthFilter::Passes(float Depth) const
{
	if (!ZizevaObjectPreview::IsValidDepth(Depth))
	{
		return bOpenFar;
	}
	if (!bOpenNear && Depth < Near)
	{
		return false;
	}
	if (!bOpenFar && Depth > Far)
	{
		return false;
	}
	return true;
}

// The view points at a constant array with static lifetime, so callers may keep it.
TArrayView<const EZizevaIdReason> ZizevaObjectPreview::ReasonOrder()
{
	return TArrayView<const EZizevaIdReason>(GReasonOrder, ReasonCount);
}

int32 ZizevaObjectPreview::ReasonRank(EZizevaIdReason Reason)
{
	for (int32 Index = 0; Index < ReasonCount; ++Index)
	{
		if (GReasonOrder[Index] == Reason)
		{
			return Index;
		}
	}
	return ReasonCount;
}

bool ZizevaObjectPreview::IsValidDepth(float Depth)
{
	return ZizevaObjectIds::IsValidDepth(Depth);
}

bool ZizevaObjectPreview::IsOwnId(int32 ObjectId)
{
	// One unsigned comparison covers both ends. 254 becomes 253 and passes, 255 becomes 254 and
	// fails, and 0 wraps round to 4294967295 and fails, as negative ids do.
	return uint32(ObjectId) - 1u < 254u;
}

bool ZizevaObjectPreview::IsGroup(const FZizevaPreviewObject& Row)
{
	return Row.MemberPaths.Num() > 0;
}

// The shared id 255 counts as NoId here, and Never wins over whatever id the row carries.
EZizevaIdStatus ZizevaObjectPreview::RowStatus(const FZizevaPreviewObject& Row)
{
	if (Row.Reason == EZizevaIdReason::Never)
	{
		return EZizevaIdStatus::Never;
	}
	return IsOwnId(Row.ObjectId) ? EZizevaIdStatus::Own : EZizevaIdStatus::NoId;
}

bool ZizevaObjectPreview::HasOwnId(const FZizevaPreviewObject& Row)
{
	return Row.Reason != EZizevaIdReason::Never && IsOwnId(Row.ObjectId);
}

// A depth match is a problem even when the row has an own id. A priority row with the reason Never
// counts too, because HasOwnId is false for it.
bool ZizevaObjectPreview::IsProblem(const FZizevaPreviewObject& Row)
{
	return (Row.bPriority && !HasOwnId(Row)) || Row.bDepthMatch;
}

EZizevaIdSource ZizevaObjectPreview::EffectiveSource(const FZizevaPreviewObject& Row)
{
	if (Row.DecidedBy != EZizevaIdSource::None)
	{
		return Row.DecidedBy;
	}
	if (Row.RuleIndex != INDEX_NONE)
	{
		return EZizevaIdSource::Rule;
	}
	return Row.Tag.IsNone() ? EZizevaIdSource::None : EZizevaIdSource::Tag;
}

// Never, OwnId and NoId exclude each other and add up to All. Problem and Shared are counted on
// top: a priority row on id 255 raises All, NoId, Problem and Shared by one each.
FZizevaPreviewCounts ZizevaObjectPreview::CountRows(TArrayView<const FZizevaPreviewObject> Rows)
{
	FZizevaPreviewCounts Counts;
	for (const FZizevaPreviewObject& Row : Rows)
	{
		++Counts.All;
		if (Row.Reason == EZizevaIdReason::Never)
		{
			++Counts.Never;
		}
		else if (IsOwnId(Row.ObjectId))
		{
			++Counts.OwnId;
		}
		else
		{
			++Counts.NoId;
		}
		if (IsProblem(Row))
		{
			++Counts.Problem;
		}
		if (Row.ObjectId == 255 && Row.Reason != EZizevaIdReason::Never)
		{
			++Counts.Shared;
		}
	}
	return Counts;
}

bool ZizevaObjectPreview::MatchesStatusFilter(const FZizevaPreviewObject& Row, EZizevaIdStatus Status)
{
	switch (Status)
	{
	case EZizevaIdStatus::All:
		return true;
	case EZizevaIdStatus::Own:
	case EZizevaIdStatus::NoId:
	case EZizevaIdStatus::Never:
		return RowStatus(Row) == Status;
	case EZizevaIdStatus::Problem:
		return IsProblem(Row);
	default:
		return false;
	}
}

bool ZizevaObjectPreview::IsReasonShown(const FZizevaPreviewObject& Row, uint32 HiddenReasons)
{
	// A mask of 4 hides the reason with value 2. The remainder keeps the shift below 32, beyond
	// which it would be undefined.
	return (HiddenReasons & (1u << (uint32(Row.Reason) % 32u))) == 0;
}

bool ZizevaObjectPreview::MatchesGrouping(const FZizevaPreviewObject& Row, EZizevaIdGrouping Grouping)
{
	switch (Grouping)
	{
	case EZizevaIdGrouping::Groups:
		return IsGroup(Row);
	case EZizevaIdGrouping::Single:
		return !IsGroup(Row);
	default:
		return true;
	}
}

// Stricter than the filter's own Passes, which lets an unknown depth through while the far end is
// open. With only a near limit set, a background pixel passes the window but a row without a valid
// depth is dropped.
bool ZizevaObjectPreview::PassesDepthFilter(const FZizevaPreviewObject& Row, const FZizevaDepthFilter& Filter)
{
	if (Filter.IsFullyOpen())
	{
		return true;
	}
	return IsValidDepth(Row.Depth) && Filter.Passes(Row.Depth);
}

// Member paths are not searched, only the labels that the caller hands in beside the row.
bool ZizevaObjectPreview::MatchesSearch(const FZizevaPreviewObject& Row, TArrayView<const FString> MemberLabels, const FString& Search)
{
	const FString Needle = Search.TrimStartAndEnd();
	if (Needle.IsEmpty())
	{
		return true;
	}
	if (Row.Label.Contains(Needle, ESearchCase::IgnoreCase) || Row.Path.Contains(Needle, ESearchCase::IgnoreCase))
	{
		return true;
	}
	for (const FString& MemberLabel : MemberLabels)
	{
		if (MemberLabel.Contains(Needle, ESearchCase::IgnoreCase))
		{
			return true;
		}
	}
	return false;
}

bool ZizevaObjectPreview::RowPassesFilter(const FZizevaPreviewObject& Row, TArrayView<const FString> MemberLabels, const FZizevaPreviewFilter& Filter, bool bIgnoreStatus)
{
	if (!bIgnoreStatus && !MatchesStatusFilter(Row, Filter.Status))
	{
		return false;
	}
	// The text search stands last, so it runs only for rows that passed the cheaper tests.
	return IsReasonShown(Row, Filter.HiddenReasons)
		&& MatchesGrouping(Row, Filter.Grouping)
		&& PassesDepthFilter(Row, Filter.Depth)
		&& MatchesSearch(Row, MemberLabels, Filter.Search);
}

FName ZizevaObjectPreview::ColumnName(EZizevaPreviewColumn Column)
{
	const int32 Index = int32(Column);
	return Index < ColumnCount ? GColumnNames[Index] : NAME_None;
}

TOptional<EZizevaPreviewColumn> ZizevaObjectPreview::ColumnFromName(const FName& Name)
{
	for (int32 Index = 0; Index < ColumnCount; ++Index)
	{
		if (GColumnNames[Index] == Name)
		{
			return EZizevaPreviewColumn(Index);
		}
	}
	return {};
}

int32 ZizevaObjectPreview::CompareColumn(const FZizevaPreviewObject& A, const FZizevaPreviewObject& B, EZizevaPreviewColumn Column)
{
	switch (Column)
	{
	case EZizevaPreviewColumn::Id:
		return Compare3(A.ObjectId, B.ObjectId);
	case EZizevaPreviewColumn::Object:
		return Sign(A.Label.Compare(B.Label, ESearchCase::IgnoreCase));
	case EZizevaPreviewColumn::OnScreen:
		return Compare3(A.ScreenShare, B.ScreenShare);
	case EZizevaPreviewColumn::Depth:
		return Compare3(A.Depth, B.Depth);
	case EZizevaPreviewColumn::Bounds:
		return Compare3(A.BoundsShare, B.BoundsShare);
	case EZizevaPreviewColumn::Reason:
		return Compare3(ReasonRank(A.Reason), ReasonRank(B.Reason));
	case EZizevaPreviewColumn::DecidedBy:
	{
		// Each key decides only when the one before it is equal, since a result of 0 fails the
		// condition. Two rows decided by rules 2 and 5 tie on the source and give -1 on the rule
		// index.
		if (const int32 BySource = Compare3(uint8(EffectiveSource(A)), uint8(EffectiveSource(B))))
		{
			return BySource;
		}
		if (const int32 ByRule = Compare3(A.RuleIndex, B.RuleIndex))
		{
			return ByRule;
		}
		return Sign(A.Tag.ToString().Compare(B.Tag.ToString(), ESearchCase::IgnoreCase));
	}
	default:
		return 0;
	}
}

bool ZizevaObjectPreview::CompareRows(const FZizevaPreviewObject& A, const FZizevaPreviewObject& B, EZizevaPreviewColumn Column, bool bDescending)
{
	const bool bBlankA = IsBlankCell(A, Column);
	const bool bBlankB = IsBlankCell(B, Column);
	// Returns before bDescending is looked at, which keeps blank cells at the end either way:
	// shares of 0.2, blank and 0.5 sort descending as 0.5, 0.2, blank.
	if (bBlankA != bBlankB)
	{
		return bBlankB;
	}
	if (!bBlankA)
	{
		const int32 Result = CompareColumn(A, B, Column);
		if (Result != 0)
		{
			// Descending swaps the strict comparison instead of negating the ascending answer.
			// Negation would put equal rows before each other, which a sort predicate must not do.
			return bDescending ? Result > 0 : Result < 0;
		}
	}
	// Reached by rows with equal cells and by pairs that are both blank. The direction does not
	// apply here, so ties read alphabetically in both.
	const int32 ByLabel = A.Label.Compare(B.Label, ESearchCase::IgnoreCase);
	if (ByLabel != 0)
	{
		return ByLabel < 0;
	}
	return A.Path.Compare(B.Path, ESearchCase::IgnoreCase) < 0;
}

TArray<FZizevaPreviewObject> ZizevaObjectPreview::SortRows(TArrayView<const FZizevaPreviewObject> Rows, EZizevaPreviewColumn Column, bool bDescending)
{
	// Sorts a copy, so the caller's rows keep the order that row indices refer to. Rows that tie
	// on label and path as well stay in input order.
	TArray<FZizevaPreviewObject> Sorted(Rows.GetData(), Rows.Num());
	Sorted.StableSort([Column, bDescending](const FZizevaPreviewObject& A, const FZizevaPreviewObject& B)
	{
		return CompareRows(A, B, Column, bDescending);
	});
	return Sorted;
}

// A group's own path is left out when it has members. A row with neither members nor a path gives
// an empty array.
TArray<FString> ZizevaObjectPreview::RowNames(const FZizevaPreviewObject& Row)
{
	if (Row.MemberPaths.Num() > 0)
	{
		return Row.MemberPaths;
	}
	TArray<FString> Names;
	if (!Row.Path.IsEmpty())
	{
		Names.Add(Row.Path);
	}
	return Names;
}

// A group is judged by its members alone; its own path is not looked up. With three members, one
// selected gives 1 and all three give 2.
uint8 ZizevaObjectPreview::SelectionMatch(const FZizevaPreviewObject& Row, const TSet<FString>& SelectedPaths)
{
	if (SelectedPaths.Num() == 0)
	{
		return 0;
	}
	if (Row.MemberPaths.Num() == 0)
	{
		return (!Row.Path.IsEmpty() && SelectedPaths.Contains(Row.Path)) ? 2 : 0;
	}
	int32 Found = 0;
	for (const FString& Member : Row.MemberPaths)
	{
		Found += SelectedPaths.Contains(Member) ? 1 : 0;
	}
	return Found == 0 ? 0 : (Found == Row.MemberPaths.Num() ? 2 : 1);
}

// The parent takes precedence when both flags are set. Unselectable is the remainder when neither
// explains the refusal.
EZizevaLevelRefusal ZizevaObjectPreview::RefusalKind(bool bParentSelected, bool bLevelLocked)
{
	if (bParentSelected)
	{
		return EZizevaLevelRefusal::Parent;
	}
	return bLevelLocked ? EZizevaLevelRefusal::Locked : EZizevaLevelRefusal::Unselectable;
}

FZizevaCaptureSettings ZizevaObjectPreview::MakeCaptureParams(const FString& AspectRatio)
{
	// The general still settings come first and the preview's values overwrite them, so this call
	// has to stay on top. The pass list is replaced, not extended, which drops whatever passes the
	// settings brought along.
	FZizevaCaptureSettings Settings = ZizevaFrameCapture::MakeCaptureSettings(AspectRatio);
	const FZizevaCaptureQualityValues Draft = UZizevaProjectSettings::QualityPreset(EZizevaCaptureQuality::Draft);
	Settings.LongEdge = Draft.StillLongEdge;
	Settings.WarmUpCaptures = Draft.StillWarmUpFrames;
	Settings.Passes = {TEXT("object_id")};
	Settings.bObjectList = true;
	Settings.bPreview = true;
	// A preview takes its turn with the sync stills (the queue's default), never behind them.
	Settings.bBackground = false;
	return Settings;
}
