/*
 * Builds the "+" buttons used in Sequencer and binds objects to a sequence. Both button variants
 * share the same content and the same enabled rule, and differ in whether a click opens a menu or
 * runs a delegate. Their state is held in attributes that Slate polls, so hover, menu and
 * read-only changes show without rebuilding the widget.
 */
#include "SequencerUtilities.h"

#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "ISequencer.h"
#include "MovieScene.h"
#include "MovieSceneSequence.h"
#include "Styling/AppStyle.h"
#include "Styling/CoreStyle.h"
#include "Widgets/Images/SImage.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SComboButton.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/Text/STextBlock.h"

namespace
{
	TAttribute<bool> EnabledWhileEditable(TWeakPtr<ISequencer> InSequencer)
	{
		// Holds the Sequencer weakly, so a button neither keeps it alive nor stays enabled once it
		// is gone.
		return MakeAttributeLambda([InSequencer]() {
			const TSharedPtr<ISequencer> Sequencer = InSequencer.Pin();
			return Sequencer.IsValid() && !Sequencer->IsReadOnly();
		});
	}

	/** "+" and the text, the text shown only while Shown says so. */
	TSharedRef<SWidget> MakeAddButtonContent(const FText& HoverText, TAttribute<EVisibility> TextVisibility)
	{
		return SNew(SHorizontalBox)
			+ SHorizontalBox::Slot()
				.AutoWidth()
				.VAlign(VAlign_Center)
				.Padding(FMargin(0.0f, 0.0f, 2.0f, 0.0f))
				[
					SNew(SImage)
						.ColorAndOpacity(FSlateColor::UseForeground())
						.Image(FAppStyle::Get().GetBrush(FName(TEXT("Icons.Plus"))))
				]
			+ SHorizontalBox::Slot()
				.AutoWidth()
				.VAlign(VAlign_Center)
				[
					SNew(STextBlock)
						.Text(HoverText)
						.Font(FCoreStyle::GetDefaultFontStyle(FName(TEXT("Regular")), 8))
						.ColorAndOpacity(FSlateColor::UseForeground())
						.Visibility(TextVisibility)
				];
	}
}

TSharedRef<SWidget> FSequencerUtilities::MakeAddButton(FText HoverText, FOnGetContent MenuContent, const TAttribute<bool>& HoverState, TWeakPtr<ISequencer> InSequencer)
{
	TSharedPtr<SComboButton> ComboButton;
	// The text also shows while the menu is open; the button is only known once made.
	const TSharedRef<TWeakPtr<SComboButton>> WeakHolder = MakeShared<TWeakPtr<SComboButton>>();
	// The button owns the text, which owns this lambda, so a strong pointer back to the button
	// would form a cycle and leak it. The holder is filled after construction; until then only
	// hover counts.
	const TAttribute<EVisibility> TextVisibility = MakeAttributeLambda([HoverState, WeakHolder]() {
		const TSharedPtr<SComboButton> Pinned = WeakHolder->Pin();
		// Checking the open menu keeps the label up when the pointer leaves the button for the
		// menu. Collapsed text takes no space, so the button shrinks to the icon.
		return HoverState.Get(false) || (Pinned.IsValid() && Pinned->IsOpen()) ? EVisibility::SelfHitTestInvisible : EVisibility::Collapsed;
	});
	SAssignNew(ComboButton, SComboButton)
		.HasDownArrow(false)
		.IsFocusable(true)
		.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>(FName(TEXT("HoverHintOnly"))))
		.ForegroundColor(FSlateColor::UseForeground())
		.IsEnabled(EnabledWhileEditable(InSequencer))
		.OnGetMenuContent(MenuContent)
		.ContentPadding(FMargin(5.0f, 2.0f))
		.HAlign(HAlign_Center)
		.VAlign(VAlign_Center)
		.ButtonContent()
		[
			MakeAddButtonContent(HoverText, TextVisibility)
		];
	*WeakHolder = ComboButton;
	return ComboButton.ToSharedRef();
}

TSharedRef<SWidget> FSequencerUtilities::MakeAddButton(FText HoverText, FOnClicked OnClicked, const TAttribute<bool>& HoverState, TWeakPtr<ISequencer> InSequencer)
{
	// There is no menu here, so hover alone decides.
	const TAttribute<EVisibility> TextVisibility = MakeAttributeLambda([HoverState]() {
		return HoverState.Get(false) ? EVisibility::SelfHitTestInvisible : EVisibility::Collapsed;
	});
	return SNew(SButton)
		.ButtonStyle(&FAppStyle::Get().GetWidgetStyle<FButtonStyle>(FName(TEXT("HoverHintOnly"))))
		.ForegroundColor(FSlateColor::UseForeground())
		.IsEnabled(EnabledWhileEditable(InSequencer))
		.ContentPadding(FMargin(5.0f, 2.0f))
		.HAlign(HAlign_Center)
		.VAlign(VAlign_Center)
		.OnClicked(OnClicked)
		[
			MakeAddButtonContent(HoverText, TextVisibility)
		];
}

// Adds a spawnable or a possessable for the object and returns its GUID. An invalid GUID means
// there was no movie scene or object, or that the template could not be duplicated.
FGuid FSequencerUtilities::CreateOrReplaceBinding(TSharedPtr<ISequencer> Sequencer, UMovieSceneSequence* Sequence, UObject* Object, const UE::Sequencer::FCreateBindingParams& Params)
{
	UMovieScene* MovieScene = Sequence ? Sequence->GetMovieScene() : nullptr;
	if (!MovieScene || !Object)
	{
		return FGuid();
	}
	// The caller's name wins, then an actor's label, then the object's own name.
	FString Name = Params.BindingNameOverride;
	if (Name.IsEmpty())
	{
		const AActor* Actor = Cast<AActor>(Object);
		Name = Actor ? Actor->GetActorLabel() : Object->GetName();
	}
	if (Params.bSpawnable)
	{
		// The spawnable keeps its own copy, with the movie scene as outer, so later edits to the
		// source object do not reach it. Masking out RF_Transient lets the copy be saved even when
		// the source is transient.
		UObject* Template = StaticDuplicateObject(Object, MovieScene, NAME_None, RF_AllFlags & ~RF_Transient);
		return Template ? MovieScene->AddSpawnable(Name, *Template) : FGuid();
	}
	const FGuid Guid = MovieScene->AddPossessable(Name, Object->GetClass());
	// A possessable entry holds just a name and class, so the sequence must also link its GUID to
	// the actual object, with the object's world as context.
	Sequence->BindPossessableObject(Guid, *Object, Object->GetWorld());
	return Guid;
}
