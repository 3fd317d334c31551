// The marker track's test fixture: a fresh editor with a level sequence (24000 ticks a second, 24 fps
// unless a test changes it) and its marker track, and helpers that edit markers as the editor's own callers
// do (each edit one transaction, the edited objects modified first).
#pragma once

#include "CoreMinimal.h"
#include "Editor.h"
#include "LevelSequence.h"
#include "MovieScene.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "ScopedTransaction.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInLevelSequences.h"
#include "StandIn/StandInStringPrinters.h"
#include "Capture/ZizevaCaptureTestSupport.h"
#include "ZizevaTrackEditor.h"

#include <gtest/gtest.h>

inline void PrintTo(const FGuid& Guid, std::ostream* Stream)
{
	*Stream << TCHAR_TO_UTF8(*Guid.ToString(EGuidFormats::DigitsWithHyphens));
}

namespace ZizevaMarkerTest
{
	inline FQualifiedFrameTime At(int32 Frame)
	{
		return FQualifiedFrameTime(FFrameTime(FFrameNumber(Frame)), FFrameRate(24000, 1));
	}

	/** The frames of the section's keys, in stored order. */
	inline TArray<int32> KeyFrames(const UMovieSceneZizevaSection* Section)
	{
		TArray<int32> Frames;
		for (const FZizevaSectionKey& Key : Section->Keys)
		{
			Frames.Add(Key.Frame.Value);
		}
		return Frames;
	}

	/** The frames of the keys that hold the still flag. */
	inline TArray<int32> StillFrames(const UMovieSceneZizevaSection* Section)
	{
		TArray<int32> Frames;
		for (const FZizevaSectionKey& Key : Section->Keys)
		{
			if (Key.bCover)
			{
				Frames.Add(Key.Frame.Value);
			}
		}
		return Frames;
	}

	/** {marker frame, span end} of the section. */
	inline TArray<int32> SpanOf(const UMovieSceneZizevaSection* Section)
	{
		return {Section->GetMarkerFrame().Value, Section->GetSpanEnd().Value};
	}

	/** The id of the key on that frame; a zero id when none is. */
	inline FGuid KeyAt(const UMovieSceneZizevaSection* Section, int32 Frame)
	{
		for (const FZizevaSectionKey& Key : Section->Keys)
		{
			if (Key.Frame.Value == Frame)
			{
				return Key.Id;
			}
		}
		return FGuid();
	}

	class FMarkerTrackFixture : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			FStandInEditor::Start();
			MakeSequence(FFrameRate(24000, 1), FFrameRate(24, 1));
		}

		void TearDown() override { FStandInEditor::Stop(); }

		/** A new level sequence with that time base and its marker track (replacing the fixture's). */
		void MakeSequence(FFrameRate TickResolution, FFrameRate DisplayRate)
		{
			static int32 Count = 0;
			Sequence = FStandInLevelSequences::Create(FString::Printf(TEXT("/Game/Cine/Marker%d"), ++Count), TickResolution, DisplayRate);
			MovieScene = Sequence->GetMovieScene();
			Track = ZizevaTrackEditor::FindOrAddZizevaTrack(MovieScene);
			GEditor->ResetTransaction(FText::GetEmpty());
		}

		/** Runs Change inside one undo step titled Title, with Object modified first. */
		template <typename ChangeType>
		auto Edit(const TCHAR* Title, UObject* Object, ChangeType&& Change)
		{
			FScopedTransaction Transaction(FText::FromString(Title));
			Object->Modify();
			return Change();
		}

		/** A marker as the marker tools add one: a new section with a new id, its span and its still. */
		UMovieSceneZizevaSection* AddMarker(int32 Start, int32 End, const TCHAR* Name = TEXT("Scene"))
		{
			return Edit(TEXT("Add Zizeva Marker"), Track, [this, Start, End, Name]()
			{
				return ZizevaCaptureTest::AddMarkerSection(Track, Start, End, Name);
			});
		}

		/** Adds a key at Frame as the key editing does; the result of the add. */
		EZizevaKeyEdit AddKey(UMovieSceneZizevaSection* Section, int32 Frame, FGuid* OutId = nullptr)
		{
			EZizevaKeyEdit Result = EZizevaKeyEdit::Ok;
			const FGuid Id = Edit(TEXT("Add Zizeva Key"), Section, [Section, Frame, &Result]() { return Section->AddKey(FFrameNumber(Frame), &Result); });
			if (OutId)
			{
				*OutId = Id;
			}
			return Result;
		}

		ULevelSequence* Sequence = nullptr;
		UMovieScene* MovieScene = nullptr;
		UMovieSceneZizevaTrack* Track = nullptr;
	};
}
