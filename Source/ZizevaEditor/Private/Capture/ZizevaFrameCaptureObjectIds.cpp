// The object-id step of a capture: priors from a quarter-size depth pass, measurement passes at half size,
// the depth match of priority candidates that drew nothing, the final ids with the id map the frame
// carries, and the preview panel's rows and maps.
#include "Capture/ZizevaFrameCaptureObjectIds.h"

#include "Components/PrimitiveComponent.h"
#include "Components/SceneCaptureComponent2D.h"
#include "Components/SkinnedMeshComponent.h"
#include "Engine/TextureRenderTarget2D.h"
#include "GameFramework/Actor.h"
#include "HAL/PlatformTime.h"
#include "ProfilingDebugging/CpuProfilerTrace.h"
#include "RenderingThread.h"
#include "Capture/ZizevaCaptureReadback.h"
#include "Capture/ZizevaFrameCapture.h"
#include "ObjectIds/ZizevaObjectIdsGather.h"
#include "ObjectIds/ZizevaObjectIdsPasses.h"
#include "ZizevaProjectSettings.h"
#include "ObjectIds/ZizevaStencilScope.h"
#include "Shared/ZizevaReflectedCalls.h"

namespace
{
	/** A subject whose measured share stays under this part of its prior is reported as under-drawn. */
	constexpr float UnderdrawnPart = 0.25f;
	/** Priors below this are too small to expect pixels of. */
	constexpr float LeastExpectedPrior = 0.0005f;
	/** The passes end once less than this share of the frame is left unclaimed. */
	constexpr double UnclaimedEnough = 0.001;
	constexpr int32 MaxMeasurementPasses = 3;

	template <typename ValueType>
	void PlaceRows(TConstArrayView<ValueType> Source, FIntPoint SourceSize, const FZizevaCaptureLayout& Layout, ValueType Fill, TArray<ValueType>& Out)
	{
		const int32 Width = FMath::Max(Layout.OutputSize.X, 0);
		const int32 Height = FMath::Max(Layout.OutputSize.Y, 0);
		Out.Init(Fill, Width * Height);
		if (SourceSize.X < 1 || SourceSize.Y < 1 || Source.Num() < int64(SourceSize.X) * SourceSize.Y)
		{
			return;
		}
		const FIntRect& Dest = Layout.DestRect;
		const int32 Left = FMath::Max(Dest.Min.X, 0);
		const int32 Top = FMath::Max(Dest.Min.Y, 0);
		const int32 Right = FMath::Min3(Dest.Max.X, Dest.Min.X + SourceSize.X, Width);
		const int32 Bottom = FMath::Min3(Dest.Max.Y, Dest.Min.Y + SourceSize.Y, Height);
		for (int32 Y = Top; Y < Bottom; ++Y)
		{
			const int32 SourceRow = Y - Dest.Min.Y;
			for (int32 X = Left; X < Right; ++X)
			{
				Out[Y * Width + X] = Source[SourceRow * SourceSize.X + (X - Dest.Min.X)];
			}
		}
	}

	FZizevaFactsObject ToFactsObject(const FZizevaIdObject& Object)
	{
		FZizevaFactsObject Facts;
		Facts.Id = Object.Id;
		Facts.Path = Object.Path;
		Facts.Label = Object.Label;
		Facts.Class = Object.ClassName;
		Facts.Folder = Object.Folder;
		Facts.Asset = Object.Asset;
		Facts.Sublevel = Object.Sublevel;
		Facts.Coverage = Object.Coverage;
		Facts.bHasBox = Object.bHasBox;
		Facts.Box = Object.Box;
		Facts.bHasBounds = Object.bHasBounds;
		Facts.Bounds = Object.Bounds;
		Facts.Parent = Object.ParentId;
		Facts.bHasYaw = Object.bHasFacing;
		Facts.Yaw = Object.Yaw;
		return Facts;
	}

	/** The share of the output frame the candidate's shapes span, for when no depth grid is at hand. */
	float BoxPrior(const FZizevaIdCandidate& Candidate, const FZizevaCaptureLayout& Layout)
	{
		const FBox2D Bounds = ZizevaObjectIds::ShapeBoundsInOutput(Candidate.Shapes, Layout);
		if (!Bounds.bIsValid)
		{
			return 0.f;
		}
		const FVector2D Size = Bounds.Max - Bounds.Min;
		return float(FMath::Max(Size.X, 0.0) * FMath::Max(Size.Y, 0.0));
	}

	bool IsGroom(const UObject* Component)
	{
		for (const UClass* Class = Component->GetClass(); Class; Class = Class->GetSuperClass())
		{
			if (Class->GetName() == TEXT("GroomComponent"))
			{
				return true;
			}
		}
		return false;
	}
}

namespace ZizevaFrameCapture
{
	void PlaceMap(TConstArrayView<uint16> Source, FIntPoint SourceSize, const FZizevaCaptureLayout& Layout, uint16 Fill, TArray<uint16>& Out)
	{
		PlaceRows(Source, SourceSize, Layout, Fill, Out);
	}

	void PlaceMap(TConstArrayView<float> Source, FIntPoint SourceSize, const FZizevaCaptureLayout& Layout, float Fill, TArray<float>& Out)
	{
		PlaceRows(Source, SourceSize, Layout, Fill, Out);
	}

	FZizevaDepthGrid BuildDepthPrior(const TSharedPtr<FReadbackState>& Readback, TArray<float>& OutDepth)
	{
		OutDepth.Reset();
		if (!ReadDepthFloats(Readback, OutDepth))
		{
			return FZizevaDepthGrid();
		}
		return ZizevaObjectIds::BuildDepthGrid(OutDepth, Readback->Size, ZizevaObjectIds::DepthGridColumns, ZizevaObjectIds::DepthGridRows);
	}

	void MeasureObjectIds(FZizevaObjectIdMeasurement& Out, USceneCaptureComponent2D* Component, UTextureRenderTarget2D* Target, const FIntRect& Rect, UMaterial* IdMaterial,
		FZizevaGatherResult& Gather, FZizevaStencilScope& Scope, const FZizevaDepthGrid& Prior, bool bSubjectsFirst, float MinListedShare, TArray<uint16>* OwnerMap)
	{
		TRACE_CPUPROFILER_EVENT_SCOPE(ZizevaCapture_MeasureObjectIds);
		Out = FZizevaObjectIdMeasurement();
		TArray<int32> Ids = ZizevaObjectIds::FirstPassIds(Gather.Candidates, bSubjectsFirst);
		for (int32 Attempt = 0; Attempt < MaxMeasurementPasses; ++Attempt)
		{
			Scope.Apply(Gather, Ids);
			if (!CaptureSceneObjectId(Component, Target, IdMaterial))
			{
				UE_LOG(LogZizevaCapture, Warning, TEXT("object id measurement pass %d could not be rendered"), Attempt + 1);
				return;
			}
			TSharedPtr<FReadbackState> Readback = StartReadback(Target, Rect, 4);
			TArray<uint8> Map;
			int32 MaxId = 0;
			for (const int32 Id : Ids)
			{
				MaxId = FMath::Max(MaxId, Id);
			}
			if (!WaitForReadback(Readback, ObjectIdReadbackLimit) || !ReadStencilBytes(Readback, Map) || Map.IsEmpty() || !IsStencilMap(Map, MaxId))
			{
				UE_LOG(LogZizevaCapture, Warning, TEXT("object id measurement pass %d did not read back a stencil map"), Attempt + 1);
				return;
			}

			int32 Histogram[256] = {};
			for (const uint8 Value : Map)
			{
				++Histogram[Value];
			}
			ZizevaObjectIds::MeasurePass(Gather.Candidates, Ids, Histogram, Map.Num());
			if (OwnerMap)
			{
				ZizevaObjectIds::AddPassOwners(*OwnerMap, Map, Ids);
			}
			Out.Pixels = MoveTemp(Map);
			Out.Size = Readback->Size;
			Out.Ids = Ids;
			++Out.Passes;

			const TArray<int32> Weights = ZizevaObjectIds::UnclaimedWeights(Out.Pixels, Out.Size, Prior, Gather.Candidates);
			int64 Unclaimed = 0;
			for (const int32 Weight : Weights)
			{
				Unclaimed += Weight;
			}
			Out.UnclaimedShare = double(Unclaimed) / double(Out.Pixels.Num());
			if (Attempt == MaxMeasurementPasses - 1 || Out.UnclaimedShare < UnclaimedEnough)
			{
				return;
			}
			if (!ZizevaObjectIds::PlanNextPass(Gather.Candidates, Prior, Weights, bSubjectsFirst, MinListedShare, Ids))
			{
				return;
			}
		}
	}

	FZizevaDepthMatchResult DepthMatch(USceneCaptureComponent2D* Component, UTextureRenderTarget2D* Target, const FIntRect& Rect, const FZizevaGatherResult& Gather, const TArray<int32>& Candidates)
	{
		TRACE_CPUPROFILER_EVENT_SCOPE(ZizevaCapture_DepthMatch);
		FZizevaDepthMatchResult Result;
		if (!Component || !Target || Candidates.IsEmpty())
		{
			return Result;
		}

		const ESceneCaptureSource SavedSource = Component->CaptureSource;
		const ESceneCapturePrimitiveRenderMode SavedMode = Component->PrimitiveRenderMode;
		UTextureRenderTarget2D* const SavedTarget = Component->TextureTarget;
		const TArray<TWeakObjectPtr<UPrimitiveComponent>> SavedShowOnly = Component->ShowOnlyComponents;
		const TOptional<TArray<FEngineShowFlagsSetting>> SavedFlags = ZizevaReflectedCalls::GetShowFlagSettings(Component);
		if (!SavedFlags || !ZizevaReflectedCalls::SetShowFlagSettings(Component, MakeMapShowFlags()))
		{
			UE_LOG(LogZizevaCapture, Warning, TEXT("depth match skipped: the show flags of the scene capture could not be set"));
			return Result;
		}

		TSharedPtr<FReadbackState> SceneReadback = CaptureSceneDepth(Component, Target, Rect);
		Component->PrimitiveRenderMode = ESceneCapturePrimitiveRenderMode::PRM_UseShowOnlyList;
		TArray<TSharedPtr<FReadbackState>> SoloReadbacks;
		for (const int32 Index : Candidates)
		{
			Component->ShowOnlyComponents.Reset();
			if (Gather.ObjectPrimitives.IsValidIndex(Index))
			{
				for (UPrimitiveComponent* Primitive : Gather.ObjectPrimitives[Index])
				{
					if (Primitive)
					{
						Component->ShowOnlyComponents.Add(Primitive);
					}
				}
			}
			Component->CaptureSource = SCS_SceneDepth;
			Component->TextureTarget = Target;
			bool bRendered = false;
			{
				TRACE_CPUPROFILER_EVENT_SCOPE(ZizevaCapture_CaptureScene_Depth);
				bRendered = ZizevaReflectedCalls::CaptureScene(Component);
			}
			// A solo depth that was not rendered is not read: its candidate claims nothing.
			SoloReadbacks.Add(bRendered ? StartReadback(Target, Rect, 16) : nullptr);
		}

		Component->ShowOnlyComponents = SavedShowOnly;
		Component->PrimitiveRenderMode = SavedMode;
		ZizevaReflectedCalls::SetShowFlagSettings(Component, *SavedFlags);
		Component->TextureTarget = SavedTarget;
		Component->CaptureSource = SavedSource;

		TArray<float> SceneDepth;
		if (!WaitForReadback(SceneReadback, ObjectIdReadbackLimit) || !ReadDepthFloats(SceneReadback, SceneDepth))
		{
			UE_LOG(LogZizevaCapture, Warning, TEXT("depth match skipped: the scene depth did not read back"));
			for (const TSharedPtr<FReadbackState>& Solo : SoloReadbacks)
			{
				ReleaseReadback(Solo);
			}
			FlushRenderingCommands();
			return Result;
		}

		Result.Size = SceneReadback->Size;
		Result.SceneDepth = MoveTemp(SceneDepth);
		TBitArray<> Claimed(false, Result.SceneDepth.Num());
		for (TSharedPtr<FReadbackState>& Solo : SoloReadbacks)
		{
			TArray<float> SoloDepth;
			if (WaitForReadback(Solo, ObjectIdReadbackLimit) && ReadDepthFloats(Solo, SoloDepth))
			{
				Result.Masks.Add(ZizevaObjectIds::DepthMatch(SoloDepth, Result.SceneDepth, Claimed));
			}
			else
			{
				Result.Masks.Add(TBitArray<>(false, Result.SceneDepth.Num()));
			}
		}
		return Result;
	}
}

void FZizevaGatherResult::LogUnderdrawnSubjects() const
{
	if (!UE_LOG_ACTIVE(LogZizevaCapture, Log))
	{
		return;
	}
	for (int32 Index = 0; Index < Candidates.Num(); ++Index)
	{
		const FZizevaIdCandidate& Candidate = Candidates[Index];
		const AActor* Actor = ObjectActors.IsValidIndex(Index) ? ObjectActors[Index].Get() : nullptr;
		if (!Actor || Candidate.Kind != EZizevaIdKind::Subject || !Candidate.bMeasured || Candidate.bDepthMatched || Candidate.PriorShare < LeastExpectedPrior
			|| !(Candidate.Share < Candidate.PriorShare * UnderdrawnPart))
		{
			continue;
		}
		const FString Label = Objects.IsValidIndex(Index) ? Objects[Index].Label : Candidate.Path;
		UE_LOG(LogZizevaCapture, Log, TEXT("Subject %s drew %.4f of the frame against a prior of %.4f. Its primitives:"), *Label, Candidate.Share, Candidate.PriorShare);
		TArray<UPrimitiveComponent*> Primitives;
		Actor->GetComponents<UPrimitiveComponent>(Primitives, true);
		const TArray<UPrimitiveComponent*> Stencilled = ObjectPrimitives.IsValidIndex(Index) ? ObjectPrimitives[Index] : TArray<UPrimitiveComponent*>();
		for (const UPrimitiveComponent* Primitive : Primitives)
		{
			if (!Primitive)
			{
				continue;
			}
			const USkinnedMeshComponent* Skinned = Cast<USkinnedMeshComponent>(Primitive);
			UE_LOG(LogZizevaCapture, Log,
				TEXT("  %s (%s): stencilled=%d visible=%d hidden_in_game=%d custom_depth=%d stencil=%d depth_pass=%d main_pass=%d proxy=%d leader_pose=%d mesh_deformer=%d groom=%d"),
				*Primitive->GetName(), *Primitive->GetClass()->GetName(), Stencilled.Contains(Primitive) ? 1 : 0, Primitive->IsVisible() ? 1 : 0, Primitive->bHiddenInGame ? 1 : 0,
				Primitive->bRenderCustomDepth ? 1 : 0, Primitive->CustomDepthStencilValue, Primitive->bRenderInDepthPass ? 1 : 0, Primitive->bRenderInMainPass ? 1 : 0,
				Primitive->SceneProxy ? 1 : 0, Skinned && Skinned->LeaderPoseComponent.IsValid() ? 1 : 0, Skinned && Skinned->GetMeshDeformerInstance() ? 1 : 0, IsGroom(Primitive) ? 1 : 0);
		}
	}
}

namespace
{
	/** The final ids: the candidates packed, every object given its id and its parent's, the objects listed in the
	 *  facts when asked, and the highest stencil id of the map; FinalIds holds each candidate's id, OwnIds how many
	 *  objects have an id of their own. */
	void AssignFinalIds(FZizevaGatherResult& Gather, bool bSubjectsFirst, float MinListedShare, bool bObjectList, FZizevaCaptureResult& Result, TArray<int32>& FinalIds, int32& OwnIds)
	{
		ZizevaObjectIds::PackIds(Gather.Candidates, bSubjectsFirst, MinListedShare);
		FinalIds.Reserve(Gather.Candidates.Num());
		OwnIds = 0;
		bool bShared = false;
		for (int32 Index = 0; Index < Gather.Candidates.Num(); ++Index)
		{
			const int32 Id = Gather.Candidates[Index].ObjectId;
			if (Gather.Objects.IsValidIndex(Index))
			{
				Gather.Objects[Index].Id = Id;
			}
			FinalIds.Add(Id);
			if (Id < ZizevaObjectIds::SharedId)
			{
				++OwnIds;
			}
			else
			{
				bShared = true;
			}
		}
		for (int32 Index = 0; Index < Gather.Objects.Num(); ++Index)
		{
			const int32 Parent = Gather.ParentIndices.IsValidIndex(Index) ? Gather.ParentIndices[Index] : INDEX_NONE;
			Gather.Objects[Index].ParentId = FinalIds.IsValidIndex(Parent) ? FinalIds[Parent] : 0;
		}
		if (bObjectList)
		{
			Result.Payload.Facts.Objects.Reset(Gather.Objects.Num());
			for (const FZizevaIdObject& Object : Gather.Objects)
			{
				Result.Payload.Facts.Objects.Add(ToFactsObject(Object));
			}
		}
		Gather.LogUnderdrawnSubjects();
		Result.MaxStencilId = bShared ? ZizevaObjectIds::SharedId : OwnIds;
	}

	/** What the preview panel explains: the owner map and the scene depth placed into the frame (the depth match's
	 *  depth, else the quarter-size depth pass's), and a row for every candidate and every Never actor. */
	void FillPreviewPayload(FZizevaCapturePayload& Payload, const FZizevaGatherResult& Gather, const FZizevaCaptureLayout& Layout, bool bSubjectsFirst,
		const TArray<uint16>& OwnerMap, FIntPoint MeasuredSize, FZizevaDepthMatchResult& Match, TArray<float>& QuarterDepth, FIntPoint QuarterSize)
	{
		using namespace ZizevaFrameCapture;
		if (!OwnerMap.IsEmpty())
		{
			const FZizevaCaptureLayout IdsLayout = ZizevaObjectIds::ScaleLayout(Layout, MeasuredSize);
			PlaceMap(OwnerMap, MeasuredSize, IdsLayout, uint16(0), Payload.PreviewIds);
			Payload.PreviewIdsSize = IdsLayout.OutputSize;
		}
		TArray<float> Depth;
		FIntPoint DepthSize(0, 0);
		if (!Match.SceneDepth.IsEmpty())
		{
			Depth = MoveTemp(Match.SceneDepth);
			DepthSize = Match.Size;
		}
		else if (!QuarterDepth.IsEmpty())
		{
			Depth = MoveTemp(QuarterDepth);
			DepthSize = QuarterSize;
		}
		for (float& Value : Depth)
		{
			Value = ZizevaObjectIds::SanitizeDepth(Value);
		}
		if (!Depth.IsEmpty())
		{
			const FZizevaCaptureLayout DepthLayout = ZizevaObjectIds::ScaleLayout(Layout, DepthSize);
			PlaceMap(Depth, DepthSize, DepthLayout, ZizevaObjectIds::BackgroundDepth, Payload.PreviewDepth);
			Payload.PreviewDepthSize = DepthLayout.OutputSize;
		}

		const TArray<FZizevaCandidateDepth> Depths = ZizevaObjectIds::CandidateDepths(Gather.Candidates, OwnerMap, MeasuredSize, Depth, DepthSize);
		Payload.PreviewRows.Reset(Gather.Candidates.Num() + Gather.NeverRows.Num());
		for (int32 Index = 0; Index < Gather.Candidates.Num(); ++Index)
		{
			const FZizevaIdCandidate& Candidate = Gather.Candidates[Index];
			FZizevaPreviewObject& Row = Payload.PreviewRows.AddDefaulted_GetRef();
			if (Gather.Objects.IsValidIndex(Index))
			{
				Row.Label = Gather.Objects[Index].Label;
				Row.Path = Gather.Objects[Index].Path;
			}
			if (Gather.MemberPaths.IsValidIndex(Index))
			{
				Row.MemberPaths = Gather.MemberPaths[Index];
			}
			Row.ScreenShare = Candidate.Share;
			Row.BoundsShare = Candidate.PriorShare;
			Row.ObjectId = Candidate.ObjectId;
			Row.Reason = Candidate.Reason;
			if (Gather.Decisions.IsValidIndex(Index))
			{
				Row.DecidedBy = Gather.Decisions[Index].Source;
				Row.RuleIndex = Gather.Decisions[Index].RuleIndex;
				Row.Tag = Gather.Decisions[Index].Tag;
			}
			Row.Depth = Depths[Index].Depth;
			Row.bDepthFromBounds = Depths[Index].bFromShapes;
			Row.bPriority = ZizevaObjectIds::IsPriority(Candidate, bSubjectsFirst);
			Row.bDepthMatch = Candidate.bDepthMatched;
		}
		Payload.PreviewRows.Append(Gather.NeverRows);
	}
}

void FZizevaFrameCapture::CaptureObjectIds(FZizevaCaptureResult& Result, USceneCaptureComponent2D* Component, const FMinimalViewInfo& View, FZizevaGatherResult& Gather, const FZizevaCaptureSettings& Settings)
{
	TRACE_CPUPROFILER_EVENT_SCOPE(ZizevaCapture_ObjectIds);
	using namespace ZizevaFrameCapture;
	const double StartedAt = FPlatformTime::Seconds();
	const UZizevaProjectSettings* Project = UZizevaProjectSettings::Get();
	const bool bSubjectsFirst = Project->bSubjectsFirst;
	const float MinListedShare = Project->MinListedShare;
	const FZizevaCaptureLayout& Layout = Result.Layout;
	const FIntPoint RenderSize = Layout.RenderSize;
	const bool bObjectIdPass = HasPass(Settings.Passes, TEXT("object_id"));

	// Priors: where each candidate can show, from a quarter-size depth pass.
	FZizevaDepthGrid Grid;
	TArray<float> QuarterDepth;
	FIntPoint QuarterSize(0, 0);
	if (View.ProjectionMode == ECameraProjectionMode::Perspective)
	{
		const FIntPoint Quarter(FMath::Max(RenderSize.X / 4, ZizevaObjectIds::DepthGridColumns), FMath::Max(RenderSize.Y / 4, ZizevaObjectIds::DepthGridRows));
		TSharedPtr<FReadbackState> Readback = CaptureSceneDepth(Component, GetFloatTarget(QuarterDepthTarget, Quarter), ReadRectPixels(Layout, Quarter));
		if (WaitForReadback(Readback, ObjectIdReadbackLimit))
		{
			Grid = BuildDepthPrior(Readback, QuarterDepth);
			QuarterSize = Readback->Size;
		}
	}
	for (FZizevaIdCandidate& Candidate : Gather.Candidates)
	{
		Candidate.PriorShare = Grid.IsUsable() ? ZizevaObjectIds::PriorShare(Grid, Candidate.Shapes) : BoxPrior(Candidate, Layout);
	}
	const double PriorsAt = FPlatformTime::Seconds();

	// Measurement at half size, inside the stencil scope that puts every primitive back at the end.
	UMaterial* const Material = GetIdMaterial();
	const FIntPoint Half(FMath::Max(RenderSize.X / 2, 1), FMath::Max(RenderSize.Y / 2, 1));
	UTextureRenderTarget2D* const HalfTarget = GetColorTarget(HalfIdTarget, Half);
	FZizevaStencilScope Scope(Gather);
	TArray<uint16> OwnerMap;
	FZizevaObjectIdMeasurement Measurement;
	MeasureObjectIds(Measurement, Component, HalfTarget, ReadRectPixels(Layout, Half), Material, Gather, Scope, Grid, bSubjectsFirst, MinListedShare, Settings.bPreview ? &OwnerMap : nullptr);
	const double MeasuredAt = FPlatformTime::Seconds();

	// Depth match of the priority candidates that drew nothing.
	TArray<int32> Matched;
	FZizevaDepthMatchResult Match;
	TArray<TBitArray<>> MeasuredMasks;
	if (!Measurement.Pixels.IsEmpty())
	{
		Matched = ZizevaObjectIds::DepthMatchCandidates(Gather.Candidates);
		if (!Matched.IsEmpty())
		{
			const FIntPoint MatchSize = bObjectIdPass ? RenderSize : Half;
			Match = DepthMatch(Component, GetFloatTarget(DepthMatchTarget, MatchSize), ReadRectPixels(Layout, MatchSize), Gather, Matched);
			for (int32 MaskIndex = 0; MaskIndex < Match.Masks.Num() && MaskIndex < Matched.Num(); ++MaskIndex)
			{
				const int32 CandidateIndex = Matched[MaskIndex];
				MeasuredMasks.Add(ZizevaObjectIds::ResampleMask(Match.Masks[MaskIndex], Match.Size, Measurement.Size));
				ZizevaObjectIds::ApplyDepthClaim(Gather.Candidates, CandidateIndex, MeasuredMasks.Last(), Measurement.Pixels, Measurement.Ids);
				const FZizevaIdCandidate& Candidate = Gather.Candidates[CandidateIndex];
				if (Candidate.bDepthMatched && !OwnerMap.IsEmpty() && CandidateIndex < MAX_uint16)
				{
					PaintMask(OwnerMap, MeasuredMasks.Last(), uint16(CandidateIndex + 1));
				}
				const TCHAR* const What = Candidate.Kind == EZizevaIdKind::Subject ? TEXT("Subject") : TEXT("Always actor");
				const FString& Label = Gather.Objects[CandidateIndex].Label;
				if (Candidate.bDepthMatched)
				{
					UE_LOG(LogZizevaCapture, Log, TEXT("%s %s drew no stencil. A depth match claimed %.4f of the frame."), What, *Label, Candidate.Share);
				}
				else
				{
					UE_LOG(LogZizevaCapture, Log, TEXT("%s %s drew no stencil. A depth match claimed nothing."), What, *Label);
				}
			}
		}
	}
	const double MatchedAt = FPlatformTime::Seconds();

	// Final ids.
	TArray<int32> FinalIds;
	int32 OwnIds = 0;
	AssignFinalIds(Gather, bSubjectsFirst, MinListedShare, Settings.bObjectList, Result, FinalIds, OwnIds);
	Result.bObjectIdPass = bObjectIdPass;

	// The id map: a pass rendered with the final ids, or the measured map renamed to them.
	if (bObjectIdPass || Measurement.Pixels.IsEmpty())
	{
		Scope.Apply(Gather, FinalIds);
		const FIntPoint Size = bObjectIdPass ? RenderSize : Half;
		UTextureRenderTarget2D* const Target = bObjectIdPass ? GetColorTarget(IdTarget, RenderSize) : HalfTarget;
		if (CaptureSceneObjectId(Component, Target, Material))
		{
			Result.ObjectIdReadback = StartReadback(Target, ReadRectPixels(Layout, Size), 4);
		}
		else
		{
			UE_LOG(LogZizevaCapture, Warning, TEXT("object_id pass dropped: it could not be rendered"));
		}
		Result.MatchSize = Match.Size;
		for (int32 MaskIndex = 0; MaskIndex < Match.Masks.Num() && MaskIndex < Matched.Num(); ++MaskIndex)
		{
			const int32 CandidateIndex = Matched[MaskIndex];
			if (Gather.Candidates[CandidateIndex].bDepthMatched)
			{
				FZizevaMatchedMask& Mask = Result.MatchedMasks.AddDefaulted_GetRef();
				Mask.Id = uint8(FinalIds[CandidateIndex] & 0xFF);
				Mask.Mask = Match.Masks[MaskIndex];
			}
		}
	}
	else
	{
		Result.Stencil = ZizevaObjectIds::RenameIds(Measurement.Pixels, Measurement.Ids, FinalIds);
		Result.StencilSize = Measurement.Size;
		for (int32 MaskIndex = 0; MaskIndex < MeasuredMasks.Num(); ++MaskIndex)
		{
			const int32 CandidateIndex = Matched[MaskIndex];
			if (Gather.Candidates[CandidateIndex].bDepthMatched)
			{
				PaintMask(Result.Stencil, MeasuredMasks[MaskIndex], uint8(FinalIds[CandidateIndex] & 0xFF));
			}
		}
	}

	if (Settings.bPreview)
	{
		FillPreviewPayload(Result.Payload, Gather, Layout, bSubjectsFirst, OwnerMap, Measurement.Size, Match, QuarterDepth, QuarterSize);
	}

	int32 MeasuredCount = 0;
	for (const FZizevaIdCandidate& Candidate : Gather.Candidates)
	{
		MeasuredCount += Candidate.bMeasured ? 1 : 0;
	}
	const double Now = FPlatformTime::Seconds();
	UE_LOG(LogZizevaCapture, Verbose,
		TEXT("object ids: candidates=%d never=%d passes=%d measured=%d own_ids=%d unclaimed=%.4f depth_matches=%d prior_ms=%.1f measure_ms=%.1f match_ms=%.1f final_ms=%.1f"),
		Gather.Candidates.Num(), Gather.NeverRows.Num(), Measurement.Passes, MeasuredCount, OwnIds, Measurement.UnclaimedShare, Matched.Num(), (PriorsAt - StartedAt) * 1000.0,
		(MeasuredAt - PriorsAt) * 1000.0, (MatchedAt - MeasuredAt) * 1000.0, (Now - MatchedAt) * 1000.0);
}
