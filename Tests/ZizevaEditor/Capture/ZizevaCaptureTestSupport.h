// Sequences with camera cuts and marker sections for the capture, clip-render, router and marker suites, and the
// decoding of captured pictures.
#pragma once

#include "Camera/CameraActor.h"
#include "CoreMinimal.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "LevelSequence.h"
#include "MovieScene.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "Modules/ModuleManager.h"
#include "Sections/MovieSceneCameraCutSection.h"
#include "StandIn/StandInLevelSequences.h"
#include "Tracks/MovieSceneCameraCutTrack.h"

namespace ZizevaCaptureTest
{
	/** A new level sequence at 24,000 ticks per second with the playback range [Lo, Hi). */
	inline ULevelSequence* MakeSequence(int64 Lo, int64 Hi)
	{
		static int32 Count = 0;
		ULevelSequence* Sequence = FStandInLevelSequences::Create(FString::Printf(TEXT("/Game/Cine/Capture%d"), ++Count));
		Sequence->GetMovieScene()->SetPlaybackRange(TRange<FFrameNumber>(FFrameNumber((int32)Lo), FFrameNumber((int32)Hi)));
		return Sequence;
	}

	/** A camera cut over [Start, End) looking through the binding. */
	inline UMovieSceneCameraCutSection* AddCut(UMovieSceneSequence* Sequence, const FGuid& Camera, int32 Start, int32 End, bool bActive = true)
	{
		UMovieScene* MovieScene = Sequence->GetMovieScene();
		UMovieSceneTrack* Track = MovieScene->GetCameraCutTrack();
		if (!Track)
		{
			Track = MovieScene->AddCameraCutTrack(UMovieSceneCameraCutTrack::StaticClass());
		}
		UMovieSceneCameraCutSection* Cut = CastChecked<UMovieSceneCameraCutSection>(Track->CreateNewSection());
		Cut->SetRange(TRange<FFrameNumber>(FFrameNumber(Start), FFrameNumber(End)));
		Cut->SetIsActive(bActive);
		Cut->SetCameraBindingID(UE::MovieScene::FRelativeObjectBindingID(Camera));
		Track->AddSection(*Cut);
		return Cut;
	}

	/** A marker section over [Start, End) with a new id, added to the track. */
	inline UMovieSceneZizevaSection* AddMarkerSection(UMovieSceneZizevaTrack* Track, int32 Start, int32 End, const TCHAR* Name)
	{
		UMovieSceneZizevaSection* Section = CastChecked<UMovieSceneZizevaSection>(Track->CreateNewSection());
		Section->MarkerId = FGuid::NewGuid();
		Section->Name = Name;
		Section->SetSpan(FFrameNumber(Start), FFrameNumber(End));
		Track->AddSection(*Section);
		return Section;
	}

	/** A camera cut looking through a new possessable camera of that name. */
	inline UMovieSceneCameraCutSection* AddNamedCut(ULevelSequence* Sequence, const TCHAR* Camera, int32 Start, int32 End, bool bActive = true)
	{
		return AddCut(Sequence, Sequence->GetMovieScene()->AddPossessable(Camera, ACameraActor::StaticClass()), Start, End, bActive);
	}

	/** The image decoded as B, G, R, A pixels (grey images as grey bytes); false when it does not decode. */
	inline bool Decode(const TArray<uint8>& Bytes, EImageFormat Format, ERGBFormat Layout, TArray<uint8>& OutRaw, FIntPoint& OutSize)
	{
		IImageWrapperModule& Module = FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
		const TSharedPtr<IImageWrapper> Wrapper = Module.CreateImageWrapper(Format);
		if (!Wrapper || !Wrapper->SetCompressed(Bytes.GetData(), Bytes.Num()) || !Wrapper->GetRaw(Layout, 8, OutRaw))
		{
			return false;
		}
		OutSize = FIntPoint((int32)Wrapper->GetWidth(), (int32)Wrapper->GetHeight());
		return true;
	}
}
