// "Create Zizeva project": a project name, its aspect, what the markers become and which markers to seed.
// "Create and link" only closes the window; once it has closed the project is created, and when the service
// answers with it (or it is found among the user's projects, for a creation without the service's word) the focused
// sequence is linked to it.
#pragma once

#include "CoreMinimal.h"
#include "Types/SlateEnums.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"
#include "Link/ZizevaLinkFlow.h"

class SEditableTextBox;
class SWindow;
struct FZizevaEditorServices;
struct FZizevaProjectCreationEnd;

class SZizevaCreateLinkDialog : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SZizevaCreateLinkDialog) {}
	SLATE_END_ARGS()

	virtual ~SZizevaCreateLinkDialog() override;

	/**
	 * Opens the dialog with the focused sequence's name and the aspect of its camera as defaults: modally with
	 * OnShown unbound, otherwise shown at once and handed to OnShown. Nothing without a holder or its API holder.
	 */
	static void Open(const TSharedPtr<FZizevaEditorServices>& Services, TFunction<void(const TSharedRef<SWindow>&)> OnShown);

	/** "One marker per camera cut" for "cuts", "One marker for the whole sequence" for "whole" (any case), else "No markers". */
	static FText SeedLabel(const FString& SeedMode);

	void Construct(const FArguments& InArgs, const TSharedRef<SWindow>& InWindow, const FString& DefaultName, const FString& DefaultAspect);

	/** Creates the project when "Create and link" closed the window and the holder has a live API holder (one
	 *  that was not shut down). */
	void CreateProject(const TSharedPtr<FZizevaEditorServices>& Services);

private:
	/** After the window has closed, while the dialog lives: the create step with the holder, or with none. */
	static void OnWindowClosed(const TWeakPtr<SZizevaCreateLinkDialog>& Dialog, const TWeakPtr<FZizevaEditorServices>& Services);
	/**
	 * Where the creation stands: a failure the service said in a message box, or the link to the new project. One without
	 * the service's word is said in a toast while it is looked for, and then what became of it; a project found only then
	 * is linked while SequencePath, the sequence it was made for, is still the focused one and unlinked.
	 */
	static void OnProjectCreated(const TWeakPtr<FZizevaEditorServices>& Services, const FZizevaLinkRequest& Request, const FString& SequencePath,
		const FZizevaProjectCreationEnd& End);

	bool CanCreate() const;
	FText CreateTooltip() const;
	TSharedRef<SWidget> MakeAspectRow(TSharedPtr<FString> Item) const;
	TSharedRef<SWidget> MakeTargetRow(TSharedPtr<FString> Item) const;
	TSharedRef<SWidget> MakeSeedRow(TSharedPtr<FString> Item) const;
	void OnAspectChanged(TSharedPtr<FString> Item, ESelectInfo::Type SelectInfo);
	void OnTargetChanged(TSharedPtr<FString> Item, ESelectInfo::Type SelectInfo);
	void OnSeedChanged(TSharedPtr<FString> Item, ESelectInfo::Type SelectInfo);
	FText AspectText() const;
	FText TargetText() const;
	FText SeedText() const;
	FReply OnCreateClicked();
	FReply OnCancelClicked();

	TWeakPtr<SWindow> ParentWindow;
	TSharedPtr<SEditableTextBox> NameBox;
	TArray<TSharedPtr<FString>> AspectOptions;
	TArray<TSharedPtr<FString>> SeedOptions;
	TArray<TSharedPtr<FString>> TargetOptions;
	/** Always one element of its options. */
	TSharedPtr<FString> SelectedAspect;
	TSharedPtr<FString> SelectedSeed;
	TSharedPtr<FString> SelectedTarget;
	/** Set by "Create and link"; without it the closed window sends nothing. */
	bool bCreateClicked = false;
};
