// The panel's render at the playhead: the request, the intake of the capture's result, the decoding of its
// passes, the panel timer (Follow playhead and deferred renders), the first render and the saved view choices.
#include "ObjectPreview/SZizevaObjectPreview.h"

#include "Editor.h"
#include "HAL/PlatformTime.h"
#include "HAL/UnrealMemory.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "ISequencer.h"
#include "Misc/ConfigCacheIni.h"
#include "Modules/ModuleManager.h"
#include "MovieSceneSequence.h"
#include "ObjectPreview/SZizevaDepthRange.h"
#include "ObjectPreview/SZizevaIdFrame.h"
#include "UObject/UnrealType.h"
#include "Widgets/Views/STreeView.h"
#include "ZizevaEditorServices.h"
#include "Capture/ZizevaFrameCapture.h"

#define LOCTEXT_NAMESPACE "SZizevaObjectPreview"

namespace
{
	constexpr float TimerPeriod = 0.1f;
	constexpr double FollowRestSeconds = 0.4;
	constexpr double UndoRefreshDelay = 0.3;
	constexpr double SettingsRefreshDelay = 0.5;
	constexpr int32 HistogramBins = 48;

}

// ---- The request ----

int32 SZizevaObjectPreview::PlayheadDisplayFrame(const TSharedPtr<ISequencer>& Sequencer)
{
	const FQualifiedFrameTime Local = Sequencer->GetLocalTime();
	const FFrameTime Display = FFrameRate::TransformTime(Local.Time, Local.Rate, Sequencer->GetFocusedDisplayRate());
	return Display.FloorToFrame().Value;
}

TSharedPtr<ISequencer> SZizevaObjectPreview::GetSequencer()
{
	const TSharedPtr<ISequencer> Cached = CachedSequencer.Pin();
	if (Cached.IsValid() && Cached->GetRootMovieSceneSequence() != nullptr)
	{
		return Cached;
	}
	if (const TSharedPtr<FZizevaEditorServices> Pinned = Services.Pin())
	{
		const TSharedPtr<ISequencer> Current = Pinned->Sequencer.Pin();
		if (Current.IsValid() && Current->GetRootMovieSceneSequence() != nullptr)
		{
			CachedSequencer = Current;
			return Current;
		}
	}
	return Cached;
}

void SZizevaObjectPreview::RefreshAtPlayhead()
{
	if (bClosed)
	{
		return;
	}
	if (bRendering)
	{
		bRenderAgain = true;
		return;
	}
	RefreshDeadline = 0.0;

	const TSharedPtr<ISequencer> Sequencer = GetSequencer();
	if (!Sequencer.IsValid())
	{
		ClearResult();
		ProblemText = FText::GetEmpty();
		EmptyText = LOCTEXT("OpenSequence", "Open a sequence in Sequencer, then choose Refresh.");
		return;
	}
	const TSharedPtr<FZizevaEditorServices> Pinned = Services.Pin();
	const FText Busy = ZizevaObjectPreview::BusyReason(Pinned, Sequencer);
	if (!Busy.IsEmpty())
	{
		ShowProblem(Busy);
		return;
	}
	if (Pinned.IsValid())
	{
		CaptureAspect = Pinned->AspectRatio;
	}
	ProblemText = FText::GetEmpty();
	EmptyText = FText::GetEmpty();

	bRendering = true;
	RenderStartTime = FPlatformTime::Seconds();
	const int32 Serial = ++RenderSerial;
	PlayheadFrame = PlayheadDisplayFrame(Sequencer);

	TWeakPtr<SZizevaObjectPreview> WeakPanel = StaticCastSharedRef<SZizevaObjectPreview>(AsShared());
	FZizevaCaptureCallback Callback = [WeakPanel, Serial](bool bOk, const FZizevaCapturePayload& Result, const FZizevaCaptureCamera& Camera, const FString& Error)
	{
		if (const TSharedPtr<SZizevaObjectPreview> Panel = WeakPanel.Pin())
		{
			Panel->OnCaptureDone(Serial, bOk, Result, Camera.Name, Error);
		}
	};
	// The capture moves Sequencer in root time, which is the playhead's own time unless a shot is focused.
	const int32 Frame = Sequencer->GetGlobalTime().Time.FloorToFrame().Value;
	const int32 JobId = FZizevaFrameCapture::Get().EnqueueCapture(Sequencer, Frame, ZizevaObjectPreview::MakeCaptureParams(CaptureAspect), MoveTemp(Callback));
	if (bRendering && RenderSerial == Serial)
	{
		PendingJobId = JobId;
	}
}

void SZizevaObjectPreview::CancelCapture()
{
	++RenderSerial;
	bRendering = false;
	bRenderAgain = false;
	if (PendingJobId != 0)
	{
		const int32 JobId = PendingJobId;
		PendingJobId = 0;
		FZizevaFrameCapture::Get().CancelJob(JobId, true);
	}
}

void SZizevaObjectPreview::ShowProblem(const FText& Text)
{
	ClearResult();
	ProblemText = Text;
	EmptyText = FText::GetEmpty();
}

// ---- The intake ----

bool SZizevaObjectPreview::DecodeFrame(const TArray<uint8>* Encoded, ERGBFormat Format, TArray<uint8>& OutPixels, FIntPoint& OutSize)
{
	if (Encoded == nullptr || Encoded->IsEmpty())
	{
		return false;
	}
	IImageWrapperModule& Module = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
	const EImageFormat ImageFormat = Module.DetectImageFormat(Encoded->GetData(), Encoded->Num());
	if (ImageFormat == EImageFormat::Invalid)
	{
		return false;
	}
	const TSharedPtr<IImageWrapper> Wrapper = Module.CreateImageWrapper(ImageFormat);
	if (!Wrapper.IsValid() || !Wrapper->SetCompressed(Encoded->GetData(), Encoded->Num()))
	{
		return false;
	}
	if (!Wrapper->GetRaw(Format, 8, OutPixels))
	{
		return false;
	}
	const int64 Width = Wrapper->GetWidth();
	const int64 Height = Wrapper->GetHeight();
	OutSize = FIntPoint(int32(Width), int32(Height));
	const int64 BytesPerPixel = Format == ERGBFormat::Gray ? 1 : 4;
	return Width >= 1 && Height >= 1 && Width <= MAX_int32 && Height <= MAX_int32 && int64(OutPixels.Num()) == Width * Height * BytesPerPixel;
}

void SZizevaObjectPreview::OnCaptureDone(int32 Serial, bool bOk, const FZizevaCapturePayload& Result, const FString& CameraName, const FString& Error)
{
	if (Serial != RenderSerial)
	{
		return;
	}
	PendingJobId = 0;
	bRendering = false;

	TArray<uint8> Decoded;
	FIntPoint DecodedSize(0, 0);
	if (!bOk)
	{
		ShowProblem(Error.IsEmpty() ? LOCTEXT("CaptureFailed", "The capture failed.") : FText::FromString(Error));
	}
	else if (!DecodeFrame(Result.Passes.Find(TEXT("beauty")), ERGBFormat::BGRA, Decoded, DecodedSize))
	{
		ShowProblem(LOCTEXT("NoBeauty", "The capture returned no picture."));
	}
	else
	{
		FrameSize = DecodedSize;
		FramePixels.SetNumUninitialized(DecodedSize.X * DecodedSize.Y);
		FMemory::Memcpy(FramePixels.GetData(), Decoded.GetData(), Decoded.Num());
		ProblemText = FText::GetEmpty();
		EmptyText = FText::GetEmpty();
		Objects = Result.PreviewRows;
		FrameCounts = ZizevaObjectPreview::CountRows(Objects);

		TArray<uint8> Ids;
		FIntPoint IdSize(0, 0);
		if (!DecodeFrame(Result.Passes.Find(TEXT("object_id")), ERGBFormat::Gray, Ids, IdSize))
		{
			Ids.Reset();
			IdSize = FIntPoint(0, 0);
			if (Objects.IsEmpty())
			{
				EmptyText = LOCTEXT("NoActors", "No actors in this frame.");
			}
			else if (FrameCounts.OwnId + FrameCounts.Shared == 0)
			{
				EmptyText = LOCTEXT("OnlyNever", "No actor in this frame takes an id.");
			}
			else
			{
				ProblemText = LOCTEXT("NoIds", "This frame has no object id map. The list still shows each decision.");
			}
		}

		const int32 PixelCount = FrameSize.X * FrameSize.Y;
		IdPixels = ZizevaObjectPreview::ResampleIds(Ids, IdSize, FrameSize);
		const TArray<uint16> Indices = ZizevaObjectPreview::ResampleOwners(Result.PreviewIds, Result.PreviewIdsSize, FrameSize);
		ObjectMap = ZizevaObjectPreview::BuildOwnerMap(IdPixels, Indices, PixelCount, Objects);
		DepthPixels = ZizevaObjectPreview::ResampleDepth(Result.PreviewDepth, Result.PreviewDepthSize, FrameSize);
		ObjectPixelCounts = ZizevaObjectPreview::CountOwnerPixels(ObjectMap, Objects.Num());
		int32 SharedPixels = 0;
		for (const uint8 Id : Ids)
		{
			SharedPixels += Id == 255 ? 1 : 0;
		}
		SharedIdShare = Ids.IsEmpty() ? 0.f : float(SharedPixels) / float(Ids.Num());
		UnclaimedShare = ZizevaObjectPreview::UnclaimedShare(Result.PreviewIds, Result.PreviewIdsSize, Result.PreviewDepth, Result.PreviewDepthSize);
		// A depth buffer that does not hold its stated size is no depth data at all: the range then comes from
		// the objects, as for a frame without pixel depths.
		const bool bDepthsUsable = int64(Result.PreviewDepth.Num()) == int64(Result.PreviewDepthSize.X) * int64(Result.PreviewDepthSize.Y) && Result.PreviewDepthSize.X > 0 &&
			Result.PreviewDepthSize.Y > 0;
		FZizevaDepthRange Range = ZizevaObjectPreview::DepthRange(bDepthsUsable ? TArrayView<const float>(Result.PreviewDepth) : TArrayView<const float>(), Objects, HistogramBins);
		FrameDepthNear = Range.Near;
		FrameDepthFar = Range.Far;
		DepthHistogram = MoveTemp(Range.Histogram);
		DepthBands = ZizevaObjectPreview::DepthBands(Objects, FrameDepthNear, FrameDepthFar);
		if (DepthRange.IsValid())
		{
			TArray<float> Bins = DepthHistogram;
			DepthRange->SetDepths(MoveTemp(Bins));
		}

		ResultCamera = CameraName;
		ResultFrame = PlayheadFrame;
		RenderSeconds = FPlatformTime::Seconds() - RenderStartTime;
		HoveredObject = 0;
		BoxObjects.Reset();
		FooterTexts = ZizevaObjectPreview::BuildFooterTexts(FrameCounts, UnclaimedShare, RenderSeconds);

		const TArray<FString> Keys = SelectedKeys;
		RebuildItems();
		ApplyFilters();
		TArray<FItemPtr> Selected;
		for (const FString& Key : Keys)
		{
			if (const FItemPtr* Item = ItemsByKey.Find(Key))
			{
				Selected.Add(*Item);
			}
		}
		SetSelection(Selected, false, false);
		UpdateHighlights();
		UpdateOverlay();
	}

	if (bRenderAgain)
	{
		bRenderAgain = false;
		RefreshAtPlayhead();
	}
}

// ---- Texts ----

FText SZizevaObjectPreview::GetPlaceholderText() const
{
	if (bRendering)
	{
		return LOCTEXT("ImageBusy", "Rendering the object ids\u2026");
	}
	if (!EmptyText.IsEmpty())
	{
		return EmptyText;
	}
	if (!ProblemText.IsEmpty())
	{
		return ProblemText;
	}
	return LOCTEXT("ImageEmpty", "No picture");
}

FText SZizevaObjectPreview::GetStatusText() const
{
	if (bRendering)
	{
		return LOCTEXT("Busy", "Rendering the frame at the playhead\u2026");
	}
	if (!ProblemText.IsEmpty())
	{
		return ProblemText;
	}
	if (EmptyText.IsEmpty())
	{
		return ZizevaObjectPreview::SourceText(ResultCamera, ResultFrame);
	}
	return EmptyText;
}

// ---- Timers ----

void SZizevaObjectPreview::StartFollowTimer()
{
	if (bFollowTimerActive || bClosed)
	{
		return;
	}
	bFollowTimerActive = true;
	RegisterActiveTimer(TimerPeriod, FWidgetActiveTimerDelegate::CreateSP(this, &SZizevaObjectPreview::OnFollowTimer));
}

EActiveTimerReturnType SZizevaObjectPreview::OnFollowTimer(double CurrentTime, float DeltaTime)
{
	if (bClosed)
	{
		bFollowTimerActive = false;
		return EActiveTimerReturnType::Stop;
	}
	const double Now = FPlatformTime::Seconds();
	if (RefreshDeadline > 0.0 && Now >= RefreshDeadline && !bRendering)
	{
		RefreshDeadline = 0.0;
		// A panel that shows only its empty state is not rendered by a deadline.
		if (!FramePixels.IsEmpty() || !ProblemText.IsEmpty())
		{
			RefreshAtPlayhead();
		}
	}
	if (bFollowPlayhead && !bRendering)
	{
		const TSharedPtr<ISequencer> Sequencer = GetSequencer();
		if (Sequencer.IsValid() && Sequencer->GetRootMovieSceneSequence() != nullptr)
		{
			const int32 Frame = PlayheadDisplayFrame(Sequencer);
			if (FollowFrame.IsSet() && FollowFrame.GetValue() == Frame)
			{
				const bool bRequestedLast = PlayheadFrame.IsSet() && PlayheadFrame.GetValue() == Frame;
				if (!bRequestedLast && Now - FollowFrameSince >= FollowRestSeconds && ZizevaObjectPreview::BusyReason(Services.Pin(), Sequencer).IsEmpty())
				{
					RefreshAtPlayhead();
				}
			}
			else
			{
				FollowFrame = Frame;
				FollowFrameSince = Now;
			}
		}
	}
	if (bFollowPlayhead || RefreshDeadline > 0.0)
	{
		return EActiveTimerReturnType::Continue;
	}
	bFollowTimerActive = false;
	return EActiveTimerReturnType::Stop;
}

void SZizevaObjectPreview::ScheduleRefresh(double DelaySeconds)
{
	if (bClosed)
	{
		return;
	}
	RefreshDeadline = FPlatformTime::Seconds() + DelaySeconds;
	StartFollowTimer();
}

void SZizevaObjectPreview::PostUndo(bool bSuccess)
{
	ScheduleRefresh(UndoRefreshDelay);
}

void SZizevaObjectPreview::PostRedo(bool bSuccess)
{
	ScheduleRefresh(UndoRefreshDelay);
}

void SZizevaObjectPreview::OnProjectSettingChanged(UObject* Settings, FPropertyChangedEvent& Event)
{
	const FProperty* Property = Event.MemberProperty != nullptr ? Event.MemberProperty : Event.Property;
	if (Property != nullptr && Property->GetMetaData(TEXT("Category")).Equals(TEXT("Objects"), ESearchCase::IgnoreCase))
	{
		ScheduleRefresh(SettingsRefreshDelay);
	}
}

void SZizevaObjectPreview::ScheduleFirstRefresh()
{
	TWeakPtr<SZizevaObjectPreview> WeakPanel = StaticCastSharedRef<SZizevaObjectPreview>(AsShared());
	RegisterActiveTimer(0.0f, FWidgetActiveTimerDelegate::CreateLambda([WeakPanel](double, float)
		{
			const TSharedPtr<SZizevaObjectPreview> Panel = WeakPanel.Pin();
			if (Panel.IsValid() && !Panel->bClosed && !Panel->bRendering && Panel->FramePixels.IsEmpty())
			{
				const TSharedPtr<ISequencer> Sequencer = Panel->GetSequencer();
				if (Sequencer.IsValid() && ZizevaObjectPreview::BusyReason(Panel->Services.Pin(), Sequencer).IsEmpty())
				{
					Panel->RefreshAtPlayhead();
				}
			}
			return EActiveTimerReturnType::Stop;
		}));
}

// ---- Saved view choices ----

void SZizevaObjectPreview::LoadSettings()
{
	if (GConfig == nullptr)
	{
		return;
	}
	const FString& Ini = GEditorPerProjectIni;
	int32 Overlay = 0;
	if (GConfig->GetInt(SettingsSection, TEXT("Overlay"), Overlay, Ini))
	{
		OverlayMode = EZizevaIdOverlay(FMath::Clamp(Overlay, 0, 2));
	}
	float Value = 0.f;
	if (GConfig->GetFloat(SettingsSection, TEXT("Opacity"), Value, Ini))
	{
		Opacity = FMath::Max(FMath::Min(Value, 1.0f), 0.0f);
	}
	if (GConfig->GetFloat(SettingsSection, TEXT("FrameSplit"), Value, Ini))
	{
		FrameSplit = FMath::Max(FMath::Min(Value, 0.9f), 0.1f);
	}
	GConfig->GetBool(SettingsSection, TEXT("FollowPlayhead"), bFollowPlayhead, Ini);
	GConfig->GetBool(SettingsSection, TEXT("SortDescending"), bSortDescending, Ini);
	FString Text;
	if (GConfig->GetString(SettingsSection, TEXT("SortColumn"), Text, Ini))
	{
		const int32 Index = GetColumnIds().IndexOfByKey(FName(*Text));
		if (Index != INDEX_NONE)
		{
			SortColumn = uint8(Index);
		}
	}
	if (GConfig->GetString(SettingsSection, TEXT("HiddenColumns"), Text, Ini))
	{
		TArray<FString> Pieces;
		Text.ParseIntoArray(Pieces, TEXT(","), true);
		HiddenColumns.Reset();
		const FName ObjectColumn = ZizevaObjectPreview::ColumnName(EZizevaPreviewColumn::Object);
		for (const FString& Piece : Pieces)
		{
			const FName Id(*Piece);
			if (Id != ObjectColumn && GetColumnIds().Contains(Id))
			{
				HiddenColumns.Add(Id);
			}
		}
	}
	GConfig->GetBool(SettingsSection, TEXT("Isolate"), bIsolate, Ini);
}

void SZizevaObjectPreview::SaveSettings() const
{
	if (GConfig == nullptr)
	{
		return;
	}
	const FString& Ini = GEditorPerProjectIni;
	GConfig->SetInt(SettingsSection, TEXT("Overlay"), int32(OverlayMode), Ini);
	GConfig->SetFloat(SettingsSection, TEXT("Opacity"), Opacity, Ini);
	GConfig->SetFloat(SettingsSection, TEXT("FrameSplit"), FrameSplit, Ini);
	GConfig->SetBool(SettingsSection, TEXT("FollowPlayhead"), bFollowPlayhead, Ini);
	GConfig->SetBool(SettingsSection, TEXT("SortDescending"), bSortDescending, Ini);
	const TArrayView<const FName> Ids = GetColumnIds();
	GConfig->SetString(SettingsSection, TEXT("SortColumn"), *Ids[FMath::Min<int32>(SortColumn, Ids.Num() - 1)].ToString(), Ini);
	FString Hidden;
	for (const FName& Id : HiddenColumns)
	{
		if (!Hidden.IsEmpty())
		{
			Hidden += TEXT(",");
		}
		Hidden += Id.ToString();
	}
	GConfig->SetString(SettingsSection, TEXT("HiddenColumns"), *Hidden, Ini);
	GConfig->SetBool(SettingsSection, TEXT("Isolate"), bIsolate, Ini);
}

#undef LOCTEXT_NAMESPACE
