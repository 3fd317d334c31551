// The fixture of the Sequencer stand-in tests: Slate and the editor running, the "Sequencer" module loaded
// with a test track editor registered, a level sequence with a test track; everything closed afterwards.
#pragma once

#include "CoreMinimal.h"
#include "Editor.h"
#include "Framework/Commands/Commands.h"
#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "ISequencerModule.h"
#include "LevelSequence.h"
#include "Modules/ModuleManager.h"
#include "MovieScene.h"
#include "MovieSceneTrackEditor.h"
#include "Rendering/DrawElements.h"
#include "SequencerSectionPainter.h"
#include "SequencerTestTypes.h"
#include "SequencerUtilities.h"
#include "StandIn/StandInEditor.h"
#include "StandIn/StandInNotifications.h"
#include "StandIn/StandInSequencer.h"
#include "StandIn/StandInSlate.h"
#include "StandIn/StandInStringPrinters.h"
#include "StandIn/StandInToolMenus.h"
#include "Styling/AppStyle.h"
#include "TimeToPixel.h"

#include <gtest/gtest.h>

class FSequencerTestCommands : public TCommands<FSequencerTestCommands>
{
public:
	FSequencerTestCommands()
		: TCommands<FSequencerTestCommands>(FName(TEXT("SequencerStandInTest")), FText::FromString(TEXT("Sequencer test")), NAME_None, FAppStyle::GetAppStyleSetName())
	{
	}

	virtual void RegisterCommands() override
	{
		MakeCommandInfo(AddMarker, TEXT("AddMarker"), TEXT("Add marker"), TEXT("Adds a marker"), EUserInterfaceActionType::Button, FInputChord(EModifierKey::Shift, EKeys::M));
	}

	void MakeCommandInfo(TSharedPtr<FUICommandInfo>& OutCommand, const TCHAR* Name, const TCHAR* Label, const TCHAR* Description, EUserInterfaceActionType Type, const FInputChord& Chord)
	{
		FUICommandInfo::MakeCommandInfo(AsShared(), OutCommand, FName(Name), FText::FromString(Label), FText::FromString(Description), FSlateIcon(), Type, Chord);
	}

	TSharedPtr<FUICommandInfo> AddMarker;
};

/** A section interface that paints its background and a white bar, titles itself and logs edge drags. */
class FSequencerTestSection : public FSequencerSection
{
public:
	explicit FSequencerTestSection(UMovieSceneSection& InSection) : FSequencerSection(InSection) {}

	virtual int32 OnPaintSection(FSequencerSectionPainter& Painter) const override
	{
		const UMovieSceneSection* Section = WeakSection.Get();
		GetLastPaintPixels() = FVector2D(Painter.GetTimeConverter().FrameToPixel(FFrameTime(Section->GetInclusiveStartFrame())),
			Painter.GetTimeConverter().FrameToPixel(FFrameTime(Section->GetExclusiveEndFrame())));
		int32 LayerId = Painter.PaintSectionBackground();
		FSlateDrawElement::MakeBox(Painter.DrawElements, ++LayerId,
			Painter.SectionGeometry.ToPaintGeometry(FVector2D(1.0, Painter.SectionGeometry.GetLocalSize().Y), FSlateLayoutTransform(FVector2D(1.0, 0.0))),
			FAppStyle::GetBrush(FName(TEXT("WhiteBrush"))), ESlateDrawEffect::None, FLinearColor::White);
		return LayerId;
	}
	virtual FText GetSectionTitle() const override
	{
		const USequencerTestSection* Section = Cast<USequencerTestSection>(WeakSection.Get());
		return Section != nullptr ? FText::FromString(Section->Title) : FText();
	}
	virtual float GetSectionHeight() const override { return 42.0f; }
	virtual void BuildSectionContextMenu(FMenuBuilder& MenuBuilder, const FGuid& ObjectBinding) override
	{
		MenuBuilder.AddMenuEntry(FText::FromString(TEXT("Section entry")), FText(), FSlateIcon(), FUIAction());
	}
	virtual void ResizeSection(ESequencerSectionResizeMode ResizeMode, FFrameNumber ResizeFrameNumber) override
	{
		ResizeLog.Add(FString::Printf(TEXT("%s %d"), ResizeMode == SSRM_LeadingEdge ? TEXT("Leading") : TEXT("Trailing"), ResizeFrameNumber.Value));
		FSequencerSection::ResizeSection(ResizeMode, ResizeFrameNumber);
	}

	/** The pixels of the section's start and end by the painter's converter, at the last paint. */
	static FVector2D& GetLastPaintPixels()
	{
		static FVector2D Pixels;
		return Pixels;
	}
	static TArray<FString>& GetResizeLog()
	{
		static TArray<FString> Log;
		return Log;
	}
	TArray<FString>& ResizeLog = GetResizeLog();
};

/** A track editor of the test track that logs what Sequencer asks of it. */
class FSequencerTestTrackEditor : public FMovieSceneTrackEditor
{
public:
	explicit FSequencerTestTrackEditor(TSharedRef<ISequencer> InSequencer) : FMovieSceneTrackEditor(InSequencer) { Log().Add(TEXT("Made")); }
	virtual ~FSequencerTestTrackEditor() override { Log().Add(TEXT("Destroyed")); }

	static TSharedRef<ISequencerTrackEditor> Make(TSharedRef<ISequencer> InSequencer) { return MakeShared<FSequencerTestTrackEditor>(InSequencer); }

	virtual void BindCommands(TSharedRef<FUICommandList> SequencerCommandBindings) override
	{
		Log().Add(TEXT("BindCommands"));
		SequencerCommandBindings->MapAction(FSequencerTestCommands::Get().AddMarker, FExecuteAction::CreateLambda([]() { ++Runs(); }));
	}
	virtual void BuildAddTrackMenu(FMenuBuilder& MenuBuilder) override
	{
		MenuBuilder.AddMenuEntry(FText::FromString(TEXT("Test track")), FText::FromString(TEXT("Adds the test track")), FSlateIcon(), FUIAction());
	}
	virtual TSharedPtr<SWidget> BuildOutlinerEditWidget(const FGuid& ObjectBinding, UMovieSceneTrack* Track, const FBuildEditWidgetParams& Params) override
	{
		return FSequencerUtilities::MakeAddButton(FText::FromString(TEXT("Add")), FOnGetContent::CreateLambda([]() {
			FMenuBuilder MenuBuilder(true, nullptr);
			MenuBuilder.AddMenuEntry(FText::FromString(TEXT("Inside")), FText(), FSlateIcon(), FUIAction());
			return MenuBuilder.MakeWidget();
		}), Params.NodeIsHovered, GetSequencer());
	}
	virtual void BuildTrackContextMenu(FMenuBuilder& MenuBuilder, UMovieSceneTrack* Track) override
	{
		MenuBuilder.AddMenuEntry(FText::FromString(TEXT("Track entry")), FText(), FSlateIcon(), FUIAction());
	}
	virtual TSharedRef<ISequencerSection> MakeSectionInterface(UMovieSceneSection& SectionObject, UMovieSceneTrack& Track, FGuid ObjectBinding) override
	{
		return MakeShared<FSequencerTestSection>(SectionObject);
	}
	virtual void OnInitialize() override { Log().Add(TEXT("Initialize")); }
	virtual void OnRelease() override { Log().Add(TEXT("Release")); }
	virtual bool SupportsType(TSubclassOf<UMovieSceneTrack> TrackClass) const override { return TrackClass.Get() == USequencerTestTrack::StaticClass(); }
	virtual bool SupportsSequence(UMovieSceneSequence* InSequence) const override { return bSupportsSequences(); }

	static TArray<FString>& Log()
	{
		static TArray<FString> Entries;
		return Entries;
	}
	static int32& Runs()
	{
		static int32 Count = 0;
		return Count;
	}
	static bool& bSupportsSequences()
	{
		static bool bSupports = true;
		return bSupports;
	}
};

class FSequencerTest : public ::testing::Test
{
protected:
	virtual void SetUp() override
	{
		FStandInSlate::Initialize();
		FStandInEditor::Start();
		FSequencerTestCommands::Register();
		FSequencerTestTrackEditor::Log().Reset();
		FSequencerTestTrackEditor::Runs() = 0;
		FSequencerTestTrackEditor::bSupportsSequences() = true;
		FSequencerTestSection::GetResizeLog().Reset();
		Module = &FModuleManager::LoadModuleChecked<ISequencerModule>(FName(TEXT("Sequencer")));
		TrackEditorHandle = Module->RegisterTrackEditor(FOnCreateTrackEditor::CreateStatic(&FSequencerTestTrackEditor::Make));
		Sequence = NewObject<ULevelSequence>();
		Sequence->Initialize();
		MovieScene = Sequence->GetMovieScene();
		Track = MovieScene->AddTrack<USequencerTestTrack>();
	}

	virtual void TearDown() override
	{
		FStandInSequencer::CloseAll();
		Module->UnRegisterTrackEditor(TrackEditorHandle);
		FSequencerTestCommands::Unregister();
		FStandInToolMenus::Reset();
		FStandInNotifications::Reset();
		FStandInEditor::Stop();
		FStandInSlate::Shutdown();
	}

	ISequencerModule* Module = nullptr;
	FDelegateHandle TrackEditorHandle;
	ULevelSequence* Sequence = nullptr;
	UMovieScene* MovieScene = nullptr;
	USequencerTestTrack* Track = nullptr;
};
