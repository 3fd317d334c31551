// The level sequence the host builds from a sequence file, in front of the editor module: the marker track
// with the file's sections and keys, a cine camera per marker with its lens, moved across the span by its
// transform track and cut in by the camera-cut track, and the editor module following the sequence. Files
// that cannot become a level sequence are refused with a message naming the marker.
#include <gtest/gtest.h>

#include "CineCameraActor.h"
#include "CineCameraComponent.h"
#include "HostEditor.h"
#include "HostSequence.h"
#include "ISequencer.h"
#include "LevelSequence.h"
#include "Modules/ModuleManager.h"
#include "MovieScene.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "Sections/MovieSceneCameraCutSection.h"
#include "StandIn/StandInAssetRegistry.h"
#include "StandIn/StandInPlugins.h"
#include "StandIn/StandInSlate.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "ZizevaSessionTestSupport.h"
#include "ZizevaTestPump.h"

#include <string>
#include <vector>

namespace
{
	const FName EditorModule(TEXT("ZizevaEditor"));

	std::string Str(const FString& Text)
	{
		return std::string(TCHAR_TO_UTF8(*Text));
	}

	/** The first eight digits of a GUID. */
	std::string Short(const FGuid& Guid)
	{
		return Str(Guid.ToString(EGuidFormats::Digits).Left(8));
	}

	std::string Vec(const FVector& V)
	{
		return Str(FString::Printf(TEXT("(%.1f,%.1f,%.1f)"), V.X, V.Y, V.Z));
	}

	std::string Rot(const FRotator& R)
	{
		return Str(FString::Printf(TEXT("(pitch %.2f, yaw %.2f, roll %.2f)"), R.Pitch, R.Yaw, R.Roll));
	}

	/** "name [start,end) keys id@frame* ..." per marker section, in marker order; * marks the still key. */
	std::vector<std::string> Markers(const UMovieSceneZizevaTrack& Track)
	{
		std::vector<std::string> Lines;
		for (const UMovieSceneZizevaSection* Section : Track.GetMarkerSections())
		{
			std::string Line = Short(Section->MarkerId) + " " + Str(Section->Name) + " [" + std::to_string(Section->GetMarkerFrame().Value) + "," + std::to_string(Section->GetSpanEnd().Value) + ")";
			if (!Section->Note.IsEmpty())
			{
				Line += " \"" + Str(Section->Note) + "\"";
			}
			Line += " keys";
			for (const FZizevaSectionKey& Key : Section->Keys)
			{
				Line += " " + Short(Key.Id) + "@" + std::to_string(Key.Frame.Value) + (Key.bCover ? "*" : "");
			}
			Lines.push_back(Line);
		}
		return Lines;
	}

	/** "camera focal/sensor cut [start,end)" per cut of the camera-cut track. */
	std::vector<std::string> Cuts(ULevelSequence& Sequence, const TSharedRef<ISequencer>& Sequencer)
	{
		std::vector<std::string> Lines;
		const UMovieSceneTrack* Track = Sequence.GetMovieScene()->GetCameraCutTrack();
		for (const UMovieSceneSection* Section : Track ? Track->GetAllSections() : TArray<UMovieSceneSection*>())
		{
			const UMovieSceneCameraCutSection* Cut = Cast<UMovieSceneCameraCutSection>(Section);
			std::string Line = "?";
			for (const TWeakObjectPtr<>& Bound : Sequencer->FindBoundObjects(Cut->GetCameraBindingID().GetGuid(), MovieSceneSequenceID::Root))
			{
				if (const ACineCameraActor* Camera = Cast<ACineCameraActor>(Bound.Get()))
				{
					const UCineCameraComponent* Lens = Camera->GetCineCameraComponent();
					Line = Str(FString::Printf(TEXT("%s %gmm/%gmm"), *Camera->GetActorLabel(), Lens->CurrentFocalLength, Lens->Filmback.SensorWidth));
				}
			}
			Lines.push_back(Line + " cut [" + std::to_string(Cut->GetInclusiveStartFrame().Value) + "," + std::to_string(Cut->GetExclusiveEndFrame().Value) + ")");
		}
		return Lines;
	}

	/** A camera pose expected after a seek. */
	struct FPose
	{
		int32 Tick;
		FVector Location;
		FRotator Rotation;
	};

	struct FCase
	{
		const char* Name;
		/** The file's text; the sample file when empty. */
		FString Text;
		/** The error of a file that cannot become a level sequence (then nothing else is checked). */
		const char* Error;
		std::vector<std::string> Markers;
		std::vector<std::string> Cuts;
		/** The marker whose camera is checked after seeks (its id's first digits), and the poses. */
		const char* PosedMarker;
		std::vector<FPose> Poses;
	};

	const TCHAR* const Head = TEXT(R"("name": "Seq", "path": "/Game/Cine/Seq.Seq", "level": "/Game/Maps/Stage", "guid": "99999999-8888-7777-6666-555555555555", "tickResolution": "24000/1", "displayRate": "24/1")");

	FString File(const TCHAR* Markers, const TCHAR* Rates = nullptr)
	{
		const FString Header = Rates ? FString(Head).Replace(TEXT(R"("tickResolution": "24000/1", "displayRate": "24/1")"), Rates) : FString(Head);
		return FString::Printf(TEXT("{%s, \"markers\": [%s]}"), *Header, Markers);
	}

	class FHostEditorTest : public ::testing::Test
	{
	protected:
		FHostEditorTest()
			: NoApiKey("ZIZEVA_API_KEY", nullptr)
			, Environment(TEXT("http://127.0.0.1:9"))
		{
		}

		void SetUp() override
		{
			FStandInSlate::Initialize();
			ASSERT_TRUE(FStandInPlugins::AddPlugin(TEXT(ZIZEVA_SOURCE_DIR "/Zizeva.uplugin")));
		}

		void TearDown() override
		{
			Close();
			FStandInSlate::Shutdown();
			FStandInPlugins::RemoveAll();
		}

		/** Starts the editor with the file's level, the editor module, and opens the sequence. */
		bool Open(const FHostSequence& Sequence, FString& Error)
		{
			FHostEditor::Start(Sequence);
			if (FModuleManager::Get().LoadModule(EditorModule) == nullptr)
			{
				Error = TEXT("the editor module did not load");
				return false;
			}
			return FHostEditor::OpenSequence(Sequence, Error);
		}

		void Close()
		{
			if (FModuleManager::Get().IsModuleLoaded(EditorModule))
			{
				FModuleManager::Get().UnloadModule(EditorModule);
			}
			FHostEditor::Stop();
			FStandInAssetRegistry::Reset();
		}

		ZizevaTest::FScopedVirtualClock VirtualClock;
		ZizevaSessionTest::FScopedStateDir StateDir;
		ZizevaSessionTest::FScopedEnv NoApiKey;
		ZizevaSessionTest::FScopedEnvironment Environment;
	};
}

TEST_F(FHostEditorTest, TheFileBecomesTheLevelSequenceItDescribes)
{
	const TCHAR* const FiveKeys = TEXT(R"({"id": "A1111111-0000-0000-0000-000000000000", "name": "Chase", "note": "Fast.", "start": 24000, "end": 72001,
		"keys": [{"id": "B5555555-0000-0000-0000-000000000000", "frame": 72000}, {"id": "B1111111-0000-0000-0000-000000000000", "frame": 24000},
		         {"id": "B3333333-0000-0000-0000-000000000000", "frame": 48000, "still": true}, {"id": "B2222222-0000-0000-0000-000000000000", "frame": 36000},
		         {"id": "B4444444-0000-0000-0000-000000000000", "frame": 60000}],
		"camera": {"name": "Cam_Chase", "focalLength": 50, "sensorWidth": 24, "location": [0, 0, 100], "rotation": [0, 10, 0],
		           "endLocation": [1000, -200, 300], "endRotation": [-20, 90, 10]}},
		{"id": "A2222222-0000-0000-0000-000000000000", "name": "Quiet", "start": 72001, "end": 96000, "keys": [{"id": "B6666666-0000-0000-0000-000000000000", "frame": 84000}]})");
	const FCase Cases[] = {
		{"the sample", FString(), nullptr,
			{"0EEAC46C Opening [0,72000) \"Wide establishing shot, slow push in.\" keys C6749F4E@0* C5C80B6D@48000",
				"DE4E7562 Hero reveal [72000,144000) \"Pan across to the hero.\" keys 906F1086@96000*",
				"7B9CEAB8 Close up [144000,216000) \"Locked-off close up.\" keys 968C7AA4@144000* 002EDF4B@180000",
				"2AD8D1D3 Orbit out [216000,312000) \"Crane up and orbit to finish.\" keys 7A9CA1E8@216000 A371EC83@264000*"},
			{"Cam_Wide 24mm/36mm cut [0,72000)", "Cam_Pan 50mm/36mm cut [72000,144000)", "Cam_Close 85mm/36mm cut [144000,216000)", "Cam_Crane 35mm/36mm cut [216000,312000)"},
			"0EEAC46C",
			{{0, FVector(-800, 0, 300), FRotator(-8, 0, 0)}, {36000, FVector(-650, 0, 290), FRotator(-8, 0, 0)}, {71999, FVector(-500, 0, 280), FRotator(-8, 0, 0)}}},
		{"no markers", File(TEXT("")), nullptr, {}, {}, nullptr, {}},
		{"one marker with five keys and one without a camera", File(FiveKeys), nullptr,
			{"A1111111 Chase [24000,72001) \"Fast.\" keys B1111111@24000 B2222222@36000 B3333333@48000* B4444444@60000 B5555555@72000",
				"A2222222 Quiet [72001,96000) keys B6666666@84000*"},
			{"Cam_Chase 50mm/24mm cut [24000,72001)"},
			"A1111111",
			{{24000, FVector(0, 0, 100), FRotator(0, 10, 0)}, {48000, FVector(500, -100, 200), FRotator(-10, 50, 5)}, {72000, FVector(1000, -200, 300), FRotator(-20, 90, 10)}}},
		{"a bad rate", File(TEXT(""), TEXT(R"("tickResolution": "24000/0", "displayRate": "24/1")")), "sequence: \"tickResolution\" must be a rate", {}, {}, nullptr, {}},
		{"keys outside a span", File(TEXT(R"({"id": "A1111111-0000-0000-0000-000000000000", "name": "Chase", "start": 0, "end": 24000, "keys": [{"id": "B1111111-0000-0000-0000-000000000000", "frame": 24000}]})")),
			"markers[0].keys[0]: \"frame\" must be a whole number from 0 to 23999", {}, {}, nullptr, {}},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FHostSequence Sequence;
		FString Error;
		const bool bRead = Case.Text.IsEmpty() ? FHostSequence::LoadFromFile(FString(TEXT(ZIZEVA_SOURCE_DIR "/Host/Samples/DemoSequence.json")), Sequence, Error)
											   : FHostSequence::Parse(Case.Text, Sequence, Error);
		if (Case.Error)
		{
			EXPECT_FALSE(bRead);
			EXPECT_TRUE(Error.StartsWith(UTF8_TO_TCHAR(Case.Error))) << Str(Error);
			continue;
		}
		ASSERT_TRUE(bRead) << Str(Error);
		ASSERT_TRUE(Open(Sequence, Error)) << Str(Error);

		ULevelSequence* Asset = FHostEditor::GetSequence();
		ASSERT_NE(Asset, nullptr);
		EXPECT_EQ(Str(Asset->GetPathName()), Str(Sequence.Path));
		EXPECT_EQ(Asset->GetMovieScene()->GetTickResolution(), FFrameRate(24000, 1));
		EXPECT_EQ(Asset->GetMovieScene()->GetDisplayRate(), FFrameRate(24, 1));
		const UMovieSceneZizevaTrack* Track = FHostEditor::GetTrack();
		ASSERT_NE(Track, nullptr);
		EXPECT_EQ(Str(Track->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens)), Str(Sequence.Guid));
		// The editor module follows the sequence: its Sequencer is the one the services hold.
		const TSharedPtr<ISequencer> Followed = FZizevaEditorModule::GetServices()->Sequencer.Pin();
		ASSERT_TRUE(Followed.IsValid());
		EXPECT_EQ(Followed->GetRootMovieSceneSequence(), Asset);

		EXPECT_EQ(Markers(*Track), Case.Markers);
		EXPECT_EQ(Cuts(*Asset, Followed.ToSharedRef()), Case.Cuts);

		if (Case.PosedMarker)
		{
			const FHostMarker* Marker = Sequence.Markers.FindByPredicate([&Case](const FHostMarker& Each) { return Short(Each.Id) == Case.PosedMarker; });
			ASSERT_NE(Marker, nullptr);
			const ACineCameraActor* Camera = FHostEditor::FindCamera(Marker->Id);
			ASSERT_NE(Camera, nullptr);
			for (const FPose& Pose : Case.Poses)
			{
				Followed->SetGlobalTime(FFrameTime(FFrameNumber(Pose.Tick)));
				EXPECT_TRUE(Camera->GetActorLocation().Equals(Pose.Location, 0.01)) << "at " << Pose.Tick << ": " << Vec(Camera->GetActorLocation());
				EXPECT_TRUE(Camera->GetActorRotation().Equals(Pose.Rotation, 0.01)) << "at " << Pose.Tick << ": " << Rot(Camera->GetActorRotation());
			}
		}
		Close();
	}
}

TEST_F(FHostEditorTest, TakesTenThousandMarkersAndRefusesMore)
{
	const auto Many = [](int32 Count)
	{
		TArray<FString> Items;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			const FGuid Id = FGuid::NewDeterministicGuid(FString::Printf(TEXT("marker %d"), Index));
			Items.Add(FString::Printf(TEXT("{\"id\": \"%s\", \"start\": %d, \"end\": %d}"), *Id.ToString(EGuidFormats::DigitsWithHyphens), Index * 1000, Index * 1000 + 1000));
		}
		return File(*FString::Join(Items, TEXT(", ")));
	};
	FHostSequence Sequence;
	FString Error;
	EXPECT_FALSE(FHostSequence::Parse(Many(FHostSequence::MaxMarkers + 1), Sequence, Error));
	EXPECT_EQ(Str(Error), "sequence: more than 10000 markers");

	ASSERT_TRUE(FHostSequence::Parse(Many(FHostSequence::MaxMarkers), Sequence, Error)) << Str(Error);
	ASSERT_TRUE(Open(Sequence, Error)) << Str(Error);
	const TArray<UMovieSceneZizevaSection*> Sections = FHostEditor::GetTrack()->GetMarkerSections();
	ASSERT_EQ(Sections.Num(), 10000);
	EXPECT_EQ(Sections.Last()->GetSpanEnd().Value, 10000000);
	EXPECT_EQ(Sections.Last()->Keys.Num(), 1);
}
