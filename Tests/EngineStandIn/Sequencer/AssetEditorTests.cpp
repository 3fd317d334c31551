#include "SequencerTestFixture.h"

#include "Editor/EditorEngine.h"
#include "StandIn/StandInAssetEditors.h"
#include "Subsystems/AssetEditorSubsystem.h"

class FAssetEditorTest : public FSequencerTest
{
protected:
	virtual void TearDown() override
	{
		FStandInAssetEditors::Reset();
		FSequencerTest::TearDown();
	}
};

TEST_F(FAssetEditorTest, OpeningASequenceOpensSequencerOnceAndClosingClosesIt)
{
	UAssetEditorSubsystem* AssetEditors = GEditor->GetEditorSubsystem<UAssetEditorSubsystem>();
	ASSERT_NE(AssetEditors, nullptr);
	EXPECT_EQ(GEditor->GetEditorSubsystem<UAssetEditorSubsystem>(), AssetEditors);
	TArray<UObject*> Opened;
	AssetEditors->OnAssetEditorOpened().AddLambda([&Opened](UObject* Asset) { Opened.Add(Asset); });

	EXPECT_TRUE(AssetEditors->OpenEditorForAsset(Sequence, EToolkitMode::Standalone, nullptr, true));
	const TSharedPtr<ISequencer> Sequencer = FStandInSequencer::FindOpenSequencer(Sequence);
	ASSERT_TRUE(Sequencer.IsValid());
	EXPECT_EQ(FStandInSequencer::GetTrackEditors(Sequencer.ToSharedRef()).Num(), 1);
	EXPECT_EQ(FSequencerTestTrackEditor::Log(), (TArray<FString>{TEXT("Made"), TEXT("BindCommands"), TEXT("Initialize")}));

	// A second open brings the same Sequencer forward.
	EXPECT_TRUE(AssetEditors->OpenEditorForAsset(Sequence));
	EXPECT_EQ(FStandInSequencer::GetOpenSequencers().Num(), 1);
	EXPECT_EQ(FStandInAssetEditors::GetAllEditedAssets(AssetEditors), TArray<UObject*>{Sequence});
	EXPECT_EQ(Opened, (TArray<UObject*>{Sequence, Sequence}));
	EXPECT_EQ(FStandInAssetEditors::GetOpenRequests(), (TArray<UObject*>{Sequence, Sequence}));

	EXPECT_EQ(FStandInAssetEditors::CloseAllEditorsForAsset(AssetEditors, Sequence), 1);
	EXPECT_FALSE(FStandInSequencer::FindOpenSequencer(Sequence).IsValid());
	EXPECT_TRUE(FStandInAssetEditors::GetAllEditedAssets(AssetEditors).IsEmpty());
	EXPECT_EQ(FSequencerTestTrackEditor::Log().Last(), TEXT("Destroyed"));
}

TEST_F(FAssetEditorTest, OpeningFailsWithoutAnEditorForTheClassOrWhenRefused)
{
	struct FCase
	{
		const char* Name;
		bool bSequence;
		bool bRefuse;
		bool bSubsystem;
		bool bOpened;
	};
	const FCase Cases[] = {
		{"a sequence opens", true, false, true, true},
		{"no editor handles a plain object", false, false, true, false},
		{"a refusal", true, true, true, false},
		{"no subsystem", true, false, false, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FStandInAssetEditors::Reset();
		FStandInAssetEditors::SetRefuseOpening(Case.bRefuse);
		FStandInAssetEditors::SetSubsystemAvailable(Case.bSubsystem);
		UAssetEditorSubsystem* AssetEditors = GEditor->GetEditorSubsystem<UAssetEditorSubsystem>();
		EXPECT_EQ(AssetEditors != nullptr, Case.bSubsystem);
		UObject* Asset = Case.bSequence ? static_cast<UObject*>(Sequence) : NewObject<USequencerTestSection>();
		const bool bOpened = AssetEditors != nullptr && AssetEditors->OpenEditorForAsset(Asset);
		EXPECT_EQ(bOpened, Case.bOpened);
		EXPECT_EQ(FStandInSequencer::FindOpenSequencer(Sequence).IsValid(), Case.bOpened);
		FStandInSequencer::CloseAll();
	}
}

TEST_F(FAssetEditorTest, SequencersGetTheDefaultPlaybackContext)
{
	UObject* World = NewObject<USequencerTestSection>();
	FStandInSequencer::SetDefaultPlaybackContext(TAttribute<UObject*>(World));
	GEditor->GetEditorSubsystem<UAssetEditorSubsystem>()->OpenEditorForAsset(Sequence);
	EXPECT_EQ(FStandInSequencer::FindOpenSequencer(Sequence)->GetPlaybackContext(), World);
}
