#include "Capture/ZizevaCaptureConfig.h"

#include "Framework/MultiBox/MultiBoxBuilder.h"
#include "ISequencer.h"
#include "MovieSceneSequence.h"
#include "MovieSceneZizevaTrack.h"
#include "ScopedTransaction.h"
#include "Capture/ZizevaCaptureTypes.h"
#include "ZizevaEditorServices.h"
#include "Link/ZizevaLinkFlow.h"
#include "ZizevaStyle.h"
#include "ZizevaTrackEditor.h"

#define LOCTEXT_NAMESPACE "ZizevaCaptureConfig"

namespace
{
	const TCHAR* const BeautyPass = TEXT("beauty");

	bool& SwitchAt(FZizevaCaptureSwitches& Switches, int32 Index)
	{
		return Index == 0 ? Switches.bFade : (Index == 1 ? Switches.bMotionBlur : Switches.bDepthOfField);
	}

	bool SwitchOf(const FZizevaCaptureSwitches& Switches, int32 Index)
	{
		return Index == 0 ? Switches.bFade : (Index == 1 ? Switches.bMotionBlur : Switches.bDepthOfField);
	}

	/** The effective settings shown by the menu: the active track's, or the project's without one. */
	ZizevaCaptureConfig::FConfig ShownConfig(const TWeakPtr<FZizevaEditorServices>& Services)
	{
		return ZizevaCaptureConfig::EffectivePasses(ZizevaCaptureConfig::ActiveTrack(Services.Pin()));
	}

	/** An action on the active track, looked up when it runs. */
	FExecuteAction OnActiveTrack(const TWeakPtr<FZizevaEditorServices>& Services, TFunction<void(UMovieSceneZizevaTrack*)> Action)
	{
		return FExecuteAction::CreateLambda([Services, Action = MoveTemp(Action)]() { Action(ZizevaCaptureConfig::ActiveTrack(Services.Pin())); });
	}

	FCanExecuteAction HasActiveTrack(const TWeakPtr<FZizevaEditorServices>& Services)
	{
		return FCanExecuteAction::CreateLambda([Services]() { return ZizevaCaptureConfig::ActiveTrack(Services.Pin()) != nullptr; });
	}

	ECheckBoxState CheckStateOf(bool bChecked)
	{
		return bChecked ? ECheckBoxState::Checked : ECheckBoxState::Unchecked;
	}
}

namespace ZizevaCaptureConfig
{
	UMovieSceneZizevaTrack* PickTrack(UMovieSceneZizevaTrack* FocusedTrack, UMovieSceneZizevaTrack* RootTrack)
	{
		if (FocusedTrack && FocusedTrack->IsLinked())
		{
			return FocusedTrack;
		}
		if (RootTrack && RootTrack->IsLinked())
		{
			return RootTrack;
		}
		return FocusedTrack;
	}

	UMovieSceneZizevaTrack* ActiveTrack(const TSharedPtr<FZizevaEditorServices>& Services)
	{
		const TSharedPtr<ISequencer> Sequencer = Services.IsValid() ? Services->Sequencer.Pin() : nullptr;
		if (!Sequencer.IsValid())
		{
			return nullptr;
		}
		const UMovieSceneSequence* Root = Sequencer->GetRootMovieSceneSequence();
		UMovieSceneZizevaTrack* RootTrack = Root ? ZizevaTrackEditor::FindZizevaTrack(Root->GetMovieScene()) : nullptr;
		return PickTrack(ZizevaLinkFlow::GetFocusedZizevaTrack(Services), RootTrack);
	}

	FConfig ProjectDefaults()
	{
		const UZizevaProjectSettings* Settings = UZizevaProjectSettings::Get();
		FConfig Config;
		Config.Passes = Settings->CapturePasses;
		Config.Switches = Settings->CaptureSwitches();
		return Config;
	}

	FConfig Resolve(TConstArrayView<FString> HostCommandPasses, const UMovieSceneZizevaTrack* Track, const FConfig& Project)
	{
		FConfig Config = Project;
		if (Track && !Track->UsesProjectCaptureDefaults())
		{
			Config.Passes = Track->GetCapturePasses();
			Config.Switches = Track->GetCaptureSwitches();
		}
		if (HostCommandPasses.Num() > 0)
		{
			Config.Passes = TArray<FString>(HostCommandPasses.GetData(), HostCommandPasses.Num());
		}
		return Config;
	}

	FConfig EffectivePasses(const UMovieSceneZizevaTrack* Track)
	{
		return Resolve(TConstArrayView<FString>(), Track, ProjectDefaults());
	}

	FConfig EffectivePassesForSequence(const UMovieSceneSequence* Sequence)
	{
		return EffectivePasses(Sequence ? ZizevaTrackEditor::FindZizevaTrack(Sequence->GetMovieScene()) : nullptr);
	}

	FConfig EffectiveSwitches(const TSharedPtr<FZizevaEditorServices>& Services)
	{
		const TConstArrayView<FString> HostCommandPasses = Services.IsValid() ? TConstArrayView<FString>(Services->PassOverride) : TConstArrayView<FString>();
		return Resolve(HostCommandPasses, ActiveTrack(Services), ProjectDefaults());
	}

	TArray<FPassInfo> KnownPasses()
	{
		return {
			{TEXT("beauty"), LOCTEXT("PassBeauty", "Beauty"), FName(TEXT("Zizeva.Icon.Scene"))},
			{TEXT("depth"), LOCTEXT("PassDepth", "Depth"), FName(TEXT("Zizeva.Icon.Passes"))},
			{TEXT("object_id"), LOCTEXT("PassObjectId", "Object ID"), FName(TEXT("Zizeva.Icon.ObjectIds"))},
			{TEXT("clay"), LOCTEXT("PassClay", "Clay (lighting only)"), FName(TEXT("Zizeva.Icon.Passes"))},
		};
	}

	TArray<FString> ToggleablePasses()
	{
		TArray<FString> Ids;
		for (const FPassInfo& Info : KnownPasses())
		{
			if (Info.Id != BeautyPass)
			{
				Ids.Add(Info.Id);
			}
		}
		return Ids;
	}

	int32 CountToggleablePasses(const TArray<FString>& Passes)
	{
		int32 Count = 0;
		for (const FString& Id : ToggleablePasses())
		{
			Count += ZizevaFrameCapture::HasPass(Passes, Id) ? 1 : 0;
		}
		return Count;
	}

	void WriteTrackSettings(UMovieSceneZizevaTrack* Track, const FText& Title, TFunctionRef<void(FConfig&)> Edit)
	{
		if (!Track)
		{
			return;
		}
		const FScopedTransaction Transaction(Title);
		FConfig Config = EffectivePasses(Track);
		Edit(Config);
		Track->SetCaptureSettings(Config.Passes, Config.Switches);
	}

	void TogglePass(UMovieSceneZizevaTrack* Track, const FString& Pass)
	{
		if (Pass.Equals(BeautyPass, ESearchCase::IgnoreCase))
		{
			return;
		}
		WriteTrackSettings(Track, LOCTEXT("TogglePassTransaction", "Toggle Capture Pass"), [&Pass](FConfig& Config)
		{
			const int32 Removed = Config.Passes.RemoveAll([&Pass](const FString& Entry) { return Entry.Equals(Pass, ESearchCase::IgnoreCase); });
			if (Removed == 0)
			{
				Config.Passes.Add(Pass);
			}
		});
	}

	void ToggleAllPasses(UMovieSceneZizevaTrack* Track)
	{
		WriteTrackSettings(Track, LOCTEXT("ToggleAllPassesTransaction", "Toggle All Capture Passes"), [](FConfig& Config)
		{
			const TArray<FString> Toggleable = ToggleablePasses();
			if (CountToggleablePasses(Config.Passes) == Toggleable.Num())
			{
				Config.Passes.RemoveAll([&Toggleable](const FString& Entry) { return ZizevaFrameCapture::HasPass(Toggleable, Entry); });
				return;
			}
			for (const FString& Id : Toggleable)
			{
				if (!ZizevaFrameCapture::HasPass(Config.Passes, Id))
				{
					Config.Passes.Add(Id);
				}
			}
		});
	}

	void ToggleSwitch(UMovieSceneZizevaTrack* Track, int32 SwitchIndex)
	{
		WriteTrackSettings(Track, LOCTEXT("ToggleSwitchTransaction", "Toggle Capture Switch"), [SwitchIndex](FConfig& Config)
		{
			bool& Switch = SwitchAt(Config.Switches, SwitchIndex);
			Switch = !Switch;
		});
	}

	void UseSequenceSettings(UMovieSceneZizevaTrack* Track)
	{
		if (!Track || !Track->UsesProjectCaptureDefaults())
		{
			return;
		}
		WriteTrackSettings(Track, LOCTEXT("UseOwnSettingsTransaction", "Use Sequence Capture Settings"), [](FConfig&) {});
	}

	void UseProjectDefaults(UMovieSceneZizevaTrack* Track)
	{
		if (!Track || Track->UsesProjectCaptureDefaults())
		{
			return;
		}
		const FScopedTransaction Transaction(LOCTEXT("UseProjectDefaultsTransaction", "Use Project Capture Defaults"));
		Track->UseProjectCaptureDefaults();
	}

	// -----------------------------------------------------------------------------------------------------
	// The menu

	FText UnavailableReason(const TSharedPtr<FZizevaEditorServices>& Services)
	{
		const TSharedPtr<ISequencer> Sequencer = Services.IsValid() ? Services->Sequencer.Pin() : nullptr;
		if (!Sequencer.IsValid() || !Sequencer->GetFocusedMovieSceneSequence())
		{
			return LOCTEXT("NoSequence", "Open a sequence in Sequencer first.");
		}
		if (!ActiveTrack(Services))
		{
			return LOCTEXT("NoTrack", "This sequence has no Zizeva track. Link it to a Zizeva project first.");
		}
		return FText::GetEmpty();
	}

	TAttribute<FText> MakeEditTooltip(const TWeakPtr<FZizevaEditorServices>& Services, const FText& BaseTooltip)
	{
		return TAttribute<FText>::CreateLambda([Services, BaseTooltip]()
		{
			const TSharedPtr<FZizevaEditorServices> Pinned = Services.Pin();
			const FText Reason = UnavailableReason(Pinned);
			if (!Reason.IsEmpty())
			{
				return Reason;
			}
			const UMovieSceneZizevaTrack* Track = ActiveTrack(Pinned);
			if (Track && Track->UsesProjectCaptureDefaults())
			{
				return FText::Format(LOCTEXT("EditInheritedTip", "{0} The change gives this sequence its own capture settings."), BaseTooltip);
			}
			return BaseTooltip;
		});
	}

	FSlateIcon StyleIcon(FName BrushName)
	{
		return FSlateIcon(FZizevaStyle::GetStyleSetName(), BrushName);
	}

	void BuildMenu(FMenuBuilder& MenuBuilder, const TSharedPtr<FZizevaEditorServices>& Services)
	{
		const TWeakPtr<FZizevaEditorServices> Weak = Services;
		MenuBuilder.BeginSection(TEXT("ZizevaCapture"), LOCTEXT("Capture", "Capture"));

		MenuBuilder.AddMenuEntry(LOCTEXT("ProjectDefaults", "Project defaults"),
			TAttribute<FText>::CreateLambda([Weak]()
			{
				const FText Reason = UnavailableReason(Weak.Pin());
				return Reason.IsEmpty()
					? LOCTEXT("ProjectDefaultsTip", "Capture with the passes and switches of Project Settings > Plugins > Zizeva. Applies from the next capture.")
					: Reason;
			}),
			FSlateIcon(),
			FUIAction(OnActiveTrack(Weak, [](UMovieSceneZizevaTrack* Track) { UseProjectDefaults(Track); }), HasActiveTrack(Weak),
				FGetActionCheckState::CreateLambda([Weak]()
				{
					const UMovieSceneZizevaTrack* Track = ActiveTrack(Weak.Pin());
					return CheckStateOf(!Track || Track->UsesProjectCaptureDefaults());
				})),
			NAME_None, EUserInterfaceActionType::RadioButton);

		MenuBuilder.AddMenuEntry(LOCTEXT("ThisSequence", "This sequence"),
			TAttribute<FText>::CreateLambda([Weak]()
			{
				const TSharedPtr<FZizevaEditorServices> Pinned = Weak.Pin();
				const FText Reason = UnavailableReason(Pinned);
				if (!Reason.IsEmpty())
				{
					return Reason;
				}
				const UMovieSceneZizevaTrack* Track = ActiveTrack(Pinned);
				const UMovieSceneSequence* Owner = Track ? Track->GetTypedOuter<UMovieSceneSequence>() : nullptr;
				return FText::Format(LOCTEXT("ThisSequenceTip", "Store the passes and switches on {0}, starting from the project defaults. Applies from the next capture."),
					Owner ? Owner->GetDisplayName() : FText::GetEmpty());
			}),
			FSlateIcon(),
			FUIAction(OnActiveTrack(Weak, [](UMovieSceneZizevaTrack* Track) { UseSequenceSettings(Track); }), HasActiveTrack(Weak),
				FGetActionCheckState::CreateLambda([Weak]()
				{
					const UMovieSceneZizevaTrack* Track = ActiveTrack(Weak.Pin());
					return CheckStateOf(Track && !Track->UsesProjectCaptureDefaults());
				})),
			NAME_None, EUserInterfaceActionType::RadioButton);

		MenuBuilder.AddSubMenu(LOCTEXT("Passes", "Passes"), LOCTEXT("PassesTip", "The passes each capture of this sequence uploads."),
			FNewMenuDelegate::CreateLambda([Weak](FMenuBuilder& SubMenu) { BuildPassesMenu(SubMenu, Weak.Pin()); }), false,
			StyleIcon(TEXT("Zizeva.Icon.Passes")));
		MenuBuilder.AddSubMenu(LOCTEXT("Switches", "Switches"),
			LOCTEXT("SwitchesTip", "Fade, motion blur and depth of field of the captures of this sequence."),
			FNewMenuDelegate::CreateLambda([Weak](FMenuBuilder& SubMenu) { BuildSwitchesMenu(SubMenu, Weak.Pin()); }), false, FSlateIcon());

		MenuBuilder.EndSection();
	}

	void BuildPassesMenu(FMenuBuilder& MenuBuilder, const TSharedPtr<FZizevaEditorServices>& Services)
	{
		const TWeakPtr<FZizevaEditorServices> Weak = Services;
		MenuBuilder.AddMenuEntry(LOCTEXT("AllPasses", "All passes"),
			MakeEditTooltip(Weak, LOCTEXT("AllPassesTip", "Check every pass, or clear them all when every pass is checked. Beauty is always captured. Applies from the next capture.")),
			StyleIcon(TEXT("Zizeva.Icon.Passes")),
			FUIAction(OnActiveTrack(Weak, [](UMovieSceneZizevaTrack* Track) { ToggleAllPasses(Track); }), HasActiveTrack(Weak),
				FGetActionCheckState::CreateLambda([Weak]()
				{
					const int32 Count = CountToggleablePasses(ShownConfig(Weak).Passes);
					return Count == 0 ? ECheckBoxState::Unchecked : (Count == ToggleablePasses().Num() ? ECheckBoxState::Checked : ECheckBoxState::Undetermined);
				})),
			NAME_None, EUserInterfaceActionType::Check);

		for (const FPassInfo& Info : KnownPasses())
		{
			const FString Id = Info.Id;
			const FGetActionCheckState CheckState = FGetActionCheckState::CreateLambda([Weak, Id]() { return CheckStateOf(ZizevaFrameCapture::HasPass(ShownConfig(Weak).Passes, Id)); });
			if (Id == BeautyPass)
			{
				MenuBuilder.AddMenuEntry(Info.Label, LOCTEXT("BeautyTip", "The scene still. Always captured."), StyleIcon(Info.IconName),
					FUIAction(FExecuteAction(), FCanExecuteAction::CreateLambda([]() { return false; }), CheckState), NAME_None,
					EUserInterfaceActionType::Check);
				continue;
			}
			MenuBuilder.AddMenuEntry(Info.Label,
				MakeEditTooltip(Weak, LOCTEXT("PassTip", "Upload this pass with every marker capture and every Sequencer send. Applies from the next capture.")),
				StyleIcon(Info.IconName),
				FUIAction(OnActiveTrack(Weak, [Id](UMovieSceneZizevaTrack* Track) { TogglePass(Track, Id); }), HasActiveTrack(Weak), CheckState),
				NAME_None, EUserInterfaceActionType::Check);
		}
	}

	void BuildSwitchesMenu(FMenuBuilder& MenuBuilder, const TSharedPtr<FZizevaEditorServices>& Services)
	{
		AddSwitchEntry(MenuBuilder, Services, LOCTEXT("CaptureFade", "Fade"),
			LOCTEXT("CaptureFadeTip", "Show Sequencer fades in Movie Render Queue stills and clips. Applies from the next capture."), 0);
		AddSwitchEntry(MenuBuilder, Services, LOCTEXT("CaptureMotionBlur", "Motion blur"),
			LOCTEXT("CaptureMotionBlurTip", "Render motion blur in Movie Render Queue stills and clips. A scene capture never blurs. Applies from the next capture."), 1);
		AddSwitchEntry(MenuBuilder, Services, LOCTEXT("CaptureDepthOfField", "Depth of field"),
			LOCTEXT("CaptureDepthOfFieldTip", "Render the camera's depth of field in stills and clips. Applies from the next capture."), 2);
	}

	void AddSwitchEntry(FMenuBuilder& MenuBuilder, const TSharedPtr<FZizevaEditorServices>& Services, const FText& Label, const FText& BaseTooltip, int32 SwitchIndex)
	{
		const TWeakPtr<FZizevaEditorServices> Weak = Services;
		MenuBuilder.AddMenuEntry(Label, MakeEditTooltip(Weak, BaseTooltip), FSlateIcon(),
			FUIAction(OnActiveTrack(Weak, [SwitchIndex](UMovieSceneZizevaTrack* Track) { ToggleSwitch(Track, SwitchIndex); }), HasActiveTrack(Weak),
				FGetActionCheckState::CreateLambda([Weak, SwitchIndex]() { return CheckStateOf(SwitchOf(ShownConfig(Weak).Switches, SwitchIndex)); })),
			NAME_None, EUserInterfaceActionType::Check);
	}
}

#undef LOCTEXT_NAMESPACE
