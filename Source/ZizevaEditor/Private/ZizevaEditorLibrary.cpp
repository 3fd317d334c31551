/*
 * Lets editor scripts build, link, sync and render marker tracks, and find or open the plugin's
 * widgets on screen. Linking, syncing and rendering first open the sequence, so that the shared
 * services follow it; LinkSequence and RenderClips then return once the work has started, and a
 * script polls for the outcome. The widget half walks Slate's visible windows to turn a tag into a
 * screen rectangle. Popups opened here go into a shared list, from which GetPopupScreenRect
 * reports the newest and DismissAll closes them. Refused calls log a warning and return a null,
 * false or zero result.
 */
#include "ZizevaEditorLibrary.h"

#include "Framework/Application/IMenu.h"
#include "Framework/Application/MenuStack.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "ISequencer.h"
#include "Layout/ArrangedChildren.h"
#include "Layout/WidgetPath.h"
#include "SZizevaCreateLinkDialog.h"
#include "SZizevaKeyHandles.h"
#include "SZizevaLinkExistingDialog.h"
#include "Types/TagMetaData.h"
#include "Widgets/Input/SMenuAnchor.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"
#include "LevelSequence.h"
#include "MovieScene.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "ScopedTransaction.h"
#include "ZizevaApi.h"
#include "ZizevaClipRender.h"
#include "ZizevaCommandRouter.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLink.h"
#include "ZizevaLinkFlow.h"
#include "ZizevaProjectSettings.h"
#include "ZizevaSession.h"
#include "ZizevaSpanMath.h"
#include "ZizevaSyncService.h"
#include "ZizevaTrackEditor.h"
#include "ZizevaTrackTime.h"
#include "zizeva/projects/v1/ZizevaProjectsV1Projects.h"

#define LOCTEXT_NAMESPACE "ZizevaEditorLibrary"

DEFINE_LOG_CATEGORY(LogZizevaScripting);

namespace ZizevaEditorLibrary
{
	/** The track editor of the Sequencer that shows the sequence both as its root and as its focused sequence. */
	TSharedPtr<FZizevaTrackEditor> FindTrackEditorFor(const UMovieSceneSequence* Sequence)
	{
		const TSharedPtr<FZizevaTrackEditor> Editor = FZizevaTrackEditor::FindForSequence(Sequence);
		const TSharedPtr<ISequencer> Sequencer = Editor.IsValid() ? Editor->GetSequencer() : nullptr;
		// A Sequencer that has stepped into a subsequence is turned down, since its focused
		// sequence is no longer this one.
		return Sequencer.IsValid() && Sequencer->GetFocusedMovieSceneSequence() == Sequence ? Editor : nullptr;
	}

	/** Opens the sequence, shows its root and makes its Sequencer the followed one; null after logging why not. */
	TSharedPtr<FZizevaTrackEditor> OpenFollowed(ULevelSequence* Sequence)
	{
		if (Sequence == nullptr)
		{
			UE_LOG(LogZizevaScripting, Warning, TEXT("No sequence given."));
			return nullptr;
		}
		const FZizevaOpenSequenceResult Opened = FZizevaCommandRouter::OpenSequence(Sequence->GetPathName(), FString(), FString());
		// Success is judged by the sequence that came back; the message only explains a failure in
		// the log.
		if (Opened.Sequence.Get() != Sequence)
		{
			UE_LOG(LogZizevaScripting, Warning, TEXT("Could not open %s: %s"), *Sequence->GetName(), *Opened.Message);
			return nullptr;
		}
		const TSharedPtr<FZizevaTrackEditor> Editor = FZizevaTrackEditor::FindForSequence(Sequence);
		if (!Editor.IsValid())
		{
			UE_LOG(LogZizevaScripting, Warning, TEXT("%s opened without a Zizeva track editor."), *Sequence->GetName());
			return nullptr;
		}
		Editor->MakeActive();
		const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
		// The callers go on through the shared services, not through this editor. If those still
		// followed another Sequencer, a sync or render would act on the wrong sequence.
		if (!Services.IsValid() || Services->Sequencer.Pin() != Editor->GetSequencer())
		{
			UE_LOG(LogZizevaScripting, Warning, TEXT("Zizeva does not follow %s."), *Sequence->GetName());
			return nullptr;
		}
		return Editor;
	}

	UMovieScene* MovieSceneOf(ULevelSequence* Sequence)
	{
		return Sequence ? Sequence->GetMovieScene() : nullptr;
	}

	// Null for a sequence without a marker track and for one whose track is not linked; callers
	// treat the two alike.
	const UMovieSceneZizevaTrack* LinkedTrackOf(ULevelSequence* Sequence)
	{
		const UMovieSceneZizevaTrack* Track = ZizevaTrackEditor::FindZizevaTrack(MovieSceneOf(Sequence));
		return Track && Track->IsLinked() ? Track : nullptr;
	}

	// True also promises that Services and its Session are valid, so callers may dereference both
	// after it.
	bool IsSignedIn(const TSharedPtr<FZizevaEditorServices>& Services)
	{
		return Services.IsValid() && Services->Session.IsValid() && Services->Session->HasTokens();
	}

	/** How the last clip render a script started ended. Renders started elsewhere leave it alone. */
	struct FZizevaClipRenderOutcome
	{
		// Empty after a success, but also before the first render and while one is running,
		// because RenderClips clears the record at its start.
		FString Error;
		int32 SyncedCount = 0;
	};

	FZizevaClipRenderOutcome& ClipRenderOutcome()
	{
		// The record has no lock, so it is kept to the game thread. The same goes for the popup
		// list below.
		check(IsInGameThread());
		static FZizevaClipRenderOutcome Outcome;
		return Outcome;
	}
}

namespace ZizevaEditorLibrary
{
	/** A menu or dialog the library opened; exactly one of the three is set. Weak: a popup a person closed
	 *  leaves a dead record until the next DismissAll. */
	struct FZizevaOpenedPopup
	{
		TWeakPtr<SMenuAnchor> Anchor;
		TWeakPtr<IMenu> Menu;
		TWeakPtr<SWindow> Window;
	};

	/** The popups the library opened, oldest first. Only DismissAll empties it. */
	TArray<FZizevaOpenedPopup>& OpenedPopups()
	{
		check(IsInGameThread());
		static TArray<FZizevaOpenedPopup> Popups;
		return Popups;
	}

	/** Raised by every DismissAll; a dialog window that arrives after a change closes itself. */
	int32 DismissGeneration = 0;

	// The answer for anything that is not on screen: a rectangle without area.
	const FVector4 NoRect(0.0, 0.0, 0.0, 0.0);

	// The four parts are left, top, right and bottom, not a position and a size.
	FVector4 RectOf(const FSlateRect& Rect)
	{
		return FVector4(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
	}

	/** A widget with its geometry in screen space and the chain of its ancestors, the window first. */
	using FVisibleWidgetVisitor = TFunctionRef<bool(const FArrangedWidget& Widget, const TArray<FArrangedWidget>& Ancestors)>;

	// Visits a widget before its children. Ancestors works as a stack: the widget is pushed after
	// its own visit, so a visitor sees just the widgets above it. When a visitor returns true the
	// stack stays unpopped, as the whole walk then ends.
	bool VisitVisible(const FArrangedWidget& Widget, TArray<FArrangedWidget>& Ancestors, FVisibleWidgetVisitor Visitor)
	{
		if (Visitor(Widget, Ancestors))
		{
			return true;
		}
		// As a filter, Visible also passes widgets that merely ignore the mouse, such as labels.
		FArrangedChildren Children(EVisibility::Visible);
		Widget.Widget->ArrangeChildren(Widget.Geometry, Children);
		Ancestors.Add(Widget);
		for (const FArrangedWidget& Child : Children)
		{
			if (VisitVisible(Child, Ancestors, Visitor))
			{
				return true;
			}
		}
		Ancestors.Pop();
		return false;
	}

	/** Walks the visible widgets of the visible windows, back to front and depth first; stops when the
	 *  visitor returns true. Hidden and collapsed widgets and everything below them are skipped. */
	void ForEachVisibleWidget(FVisibleWidgetVisitor Visitor)
	{
		if (!FSlateApplication::IsInitialized())
		{
			return;
		}
		TArray<TSharedRef<SWindow>> Windows;
		FSlateApplication::Get().GetAllVisibleWindowsOrdered(Windows);
		TArray<FArrangedWidget> Ancestors;
		// Since the walk runs back to front and the lookups stop at their first match, a tag
		// present in two windows resolves to the one further back.
		for (const TSharedRef<SWindow>& Window : Windows)
		{
			Ancestors.Reset();
			// Starting from the window's geometry in screen space puts the geometry of its
			// descendants in screen space too.
			if (VisitVisible(FArrangedWidget(Window, Window->GetWindowGeometryInScreen()), Ancestors, Visitor))
			{
				return;
			}
		}
	}

	// A widget can carry several tag entries, so one lookup of the first would not do.
	bool HasTag(const SWidget& Widget, FName Tag)
	{
		for (const TSharedRef<FTagMetaData>& Entry : Widget.GetAllMetaData<FTagMetaData>())
		{
			if (Entry->Tag == Tag)
			{
				return true;
			}
		}
		return false;
	}

	FVector4 ScreenRectOf(const FArrangedWidget& Widget)
	{
		// The render bounds include render transforms, so the rectangle matches what is drawn and
		// not just the layout.
		return RectOf(Widget.Geometry.GetRenderBoundingRect());
	}

	// Compares the exact type name; a derived class does not match its base. The static casts
	// after it rely on this test, and callers that accept several types have to name each one.
	bool IsOfType(const SWidget& Widget, const TCHAR* TypeName)
	{
		return Widget.GetType() == FName(TypeName);
	}

	/** The markers of the followed Sequencer's focused marker track, in the track's order; empty without one. */
	TArray<UMovieSceneZizevaSection*> FocusedMarkers()
	{
		const UMovieSceneZizevaTrack* Track = ZizevaLinkFlow::GetFocusedZizevaTrack(FZizevaEditorModule::GetServices());
		return Track ? Track->GetMarkerSections() : TArray<UMovieSceneZizevaSection*>();
	}

	/** The marker's key handles if they are on screen. */
	TOptional<FArrangedWidget> FindMarkerWidget(const UMovieSceneZizevaSection* Marker)
	{
		TOptional<FArrangedWidget> Found;
		if (Marker == nullptr)
		{
			return Found;
		}
		ForEachVisibleWidget([Marker, &Found](const FArrangedWidget& Widget, const TArray<FArrangedWidget>&) {
			// The type test has to come first: GetSection may be called only once the widget is
			// known to be a key handles widget.
			if (IsOfType(*Widget.Widget, TEXT("SZizevaKeyHandles")) && static_cast<const SZizevaKeyHandles&>(*Widget.Widget).GetSection() == Marker)
			{
				Found = Widget;
				return true;
			}
			return false;
		});
		return Found;
	}

	/** The first visible combo button or menu anchor carrying the tag. */
	TSharedPtr<SMenuAnchor> FindMenuAnchor(FName Tag)
	{
		TSharedPtr<SMenuAnchor> Found;
		ForEachVisibleWidget([Tag, &Found](const FArrangedWidget& Widget, const TArray<FArrangedWidget>&) {
			const bool bAnchor = IsOfType(*Widget.Widget, TEXT("SComboButton")) || IsOfType(*Widget.Widget, TEXT("SMenuAnchor"));
			if (bAnchor && HasTag(*Widget.Widget, Tag))
			{
				// Valid for both accepted types, as SComboButton derives from SMenuAnchor.
				Found = StaticCastSharedRef<SMenuAnchor>(Widget.Widget);
				return true;
			}
			return false;
		});
		return Found;
	}

	// Forms of name that GetWidgetScreenRect understands besides plain tags: "ZizevaMarker.2" is
	// the third marker, "Text:Send" the label Send. TrackTag is not searched for itself;
	// TaggedRect looks for TrackAddTag and climbs to its row.
	const TCHAR* const MarkerTagPrefix = TEXT("ZizevaMarker.");
	const TCHAR* const TextTagPrefix = TEXT("Text:");
	const TCHAR* const TrackTag = TEXT("ZizevaTrack");
	const TCHAR* const TrackAddTag = TEXT("ZizevaTrackAdd");

	FVector4 MarkerRect(const FString& IndexText)
	{
		if (!IndexText.IsNumeric())
		{
			return NoRect;
		}
		// Read as 64 bits so that a huge index stays huge instead of wrapping into range.
		const int64 Index = FCString::Atoi64(*IndexText);
		const TArray<UMovieSceneZizevaSection*> Markers = FocusedMarkers();
		// IsNumeric lets a sign through, so -1 is stopped here. The cast to 32 bits further down
		// relies on both bounds.
		if (Index < 0 || Index >= Markers.Num())
		{
			return NoRect;
		}
		const TOptional<FArrangedWidget> Handles = FindMarkerWidget(Markers[static_cast<int32>(Index)]);
		return Handles.IsSet() ? ScreenRectOf(Handles.GetValue()) : NoRect;
	}

	// Finds the first visible text block whose whole text equals the label, case included, and
	// reports the control around it if there is one.
	FVector4 TextRect(const FString& Label)
	{
		FVector4 Result = NoRect;
		ForEachVisibleWidget([&Label, &Result](const FArrangedWidget& Widget, const TArray<FArrangedWidget>& Ancestors) {
			if (!IsOfType(*Widget.Widget, TEXT("STextBlock"))
				|| !static_cast<const STextBlock&>(*Widget.Widget).GetText().ToString().Equals(Label, ESearchCase::CaseSensitive))
			{
				return false;
			}
			// The button that holds the label, when one of the three nearest ancestors is one.
			const FArrangedWidget* Target = &Widget;
			// Walks from the nearest ancestor outward: with 10 ancestors it tries 9, 8 and 7, with
			// 2 it tries 1 and 0. The limit keeps plain text deep inside a large button from being
			// reported as that button.
			for (int32 Index = Ancestors.Num() - 1; Index >= FMath::Max(0, Ancestors.Num() - 3); --Index)
			{
				const SWidget& Ancestor = *Ancestors[Index].Widget;
				if (IsOfType(Ancestor, TEXT("SButton")) || IsOfType(Ancestor, TEXT("SComboButton")) || IsOfType(Ancestor, TEXT("SCheckBox")))
				{
					Target = &Ancestors[Index];
					break;
				}
			}
			Result = ScreenRectOf(*Target);
			return true;
		});
		return Result;
	}

	// Reports the first widget with the tag. The track row is reached by a detour: its add button
	// is found first, then the row that holds it.
	FVector4 TaggedRect(FName Tag)
	{
		const bool bTrackRow = Tag == FName(TrackTag);
		const FName Wanted = bTrackRow ? FName(TrackAddTag) : Tag;
		FVector4 Result = NoRect;
		ForEachVisibleWidget([bTrackRow, Wanted, &Result](const FArrangedWidget& Widget, const TArray<FArrangedWidget>& Ancestors) {
			if (!HasTag(*Widget.Widget, Wanted))
			{
				return false;
			}
			const FArrangedWidget* Target = &Widget;
			if (bTrackRow)
			{
				// Climbs without a limit, since the row may lie many levels up. If no row type
				// matches, the add button's own rectangle is reported.
				for (int32 Index = Ancestors.Num() - 1; Index >= 0; --Index)
				{
					const SWidget& Ancestor = *Ancestors[Index].Widget;
					if (IsOfType(Ancestor, TEXT("SOutlinerViewRow")) || IsOfType(Ancestor, TEXT("SSequencerOutlinerViewRow")))
					{
						Target = &Ancestors[Index];
						break;
					}
				}
			}
			Result = ScreenRectOf(*Target);
			return true;
		});
		return Result;
	}

	// Opens the menu through its anchor, with no mouse click. False means that there is no such
	// button on screen or that the menu did not open.
	bool OpenTaggedMenu(FName Tag)
	{
		const TSharedPtr<SMenuAnchor> Anchor = FindMenuAnchor(Tag);
		if (!Anchor.IsValid())
		{
			UE_LOG(LogZizevaScripting, Warning, TEXT("OpenMenu: no visible menu button tagged %s."), *Tag.ToString());
			return false;
		}
		Anchor->SetIsOpen(true, true, 0);
		FZizevaOpenedPopup Record;
		Record.Anchor = Anchor;
		// Recorded even if the menu did not open. It is then the newest popup all the same, and
		// GetPopupScreenRect gives NoRect for it.
		OpenedPopups().Add(Record);
		return Anchor->IsOpen();
	}

	bool OpenMarkerMenu(UMovieSceneZizevaSection* Target)
	{
		if (Target == nullptr)
		{
			UE_LOG(LogZizevaScripting, Warning, TEXT("OpenMenu marker: Target must be a marker."));
			return false;
		}
		const TSharedPtr<FZizevaTrackEditor> Editor = FindTrackEditorFor(Target->GetTypedOuter<UMovieSceneSequence>());
		// The marker must belong to a sequence that an open Sequencer shows, and its handles must
		// be visible, because the menu is placed on them.
		const TOptional<FArrangedWidget> Handles = Editor.IsValid() ? FindMarkerWidget(Target) : TOptional<FArrangedWidget>();
		if (!Editor.IsValid() || !Handles.IsSet())
		{
			UE_LOG(LogZizevaScripting, Warning, TEXT("OpenMenu marker: %s is not on screen in Sequencer."), *Target->Name);
			return false;
		}
		FWidgetPath Path;
		// PushMenu needs the chain of widgets from the window down to the handles, which tells it
		// where the menu belongs.
		if (!FSlateApplication::Get().FindPathToWidget(Handles->Widget, Path, EVisibility::Visible) || !Path.IsValid())
		{
			return false;
		}
		// The middle of the handles stands in for a mouse position: a rectangle of 100, 40, 300,
		// 60 puts the menu at 200, 50.
		const FVector4 Bounds = ScreenRectOf(Handles.GetValue());
		const FVector2D Centre((Bounds.X + Bounds.Z) * 0.5, (Bounds.Y + Bounds.W) * 0.5);
		const TSharedPtr<IMenu> Menu = FSlateApplication::Get().PushMenu(Handles->Widget, Path, Editor->MakeSectionMenuWidget(Target), Centre,
			FPopupTransitionEffect(FPopupTransitionEffect::ContextMenu), true, FVector2D(0.0, 0.0), TOptional<EPopupMethod>(), true, INDEX_NONE);
		if (!Menu.IsValid())
		{
			return false;
		}
		FZizevaOpenedPopup Record;
		Record.Menu = Menu;
		OpenedPopups().Add(Record);
		return true;
	}
}

// Returns the existing track untouched, so repeated calls neither add a second one nor leave an
// undo step.
UMovieSceneZizevaTrack* UZizevaEditorLibrary::EnsureTrack(ULevelSequence* Sequence)
{
	UMovieScene* MovieScene = ZizevaEditorLibrary::MovieSceneOf(Sequence);
	if (MovieScene == nullptr)
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("EnsureTrack: no sequence given."));
		return nullptr;
	}
	if (UMovieSceneZizevaTrack* Existing = ZizevaTrackEditor::FindZizevaTrack(MovieScene))
	{
		return Existing;
	}
	// With a Sequencer on the sequence the track is added through its editor, and then looked up
	// again to learn whether it is there.
	if (const TSharedPtr<FZizevaTrackEditor> Editor = ZizevaEditorLibrary::FindTrackEditorFor(Sequence))
	{
		ZizevaTrackEditor::AddZizevaTrack(*Editor);
		return ZizevaTrackEditor::FindZizevaTrack(MovieScene);
	}
	// Without a Sequencer the transaction is opened here, so that adding the track can be undone.
	const FScopedTransaction Transaction(LOCTEXT("AddZizevaTrack", "Add Zizeva Track"));
	return ZizevaTrackEditor::FindOrAddZizevaTrack(MovieScene);
}

// Checks its arguments before it touches the sequence, so a refused start or length does not leave
// a new, empty track behind. Returns the new marker, even when its neighbour made it shorter than
// asked.
UMovieSceneZizevaSection* UZizevaEditorLibrary::AddMarker(ULevelSequence* Sequence, int32 StartSeconds, int32 LengthSeconds)
{
	UMovieScene* MovieScene = ZizevaEditorLibrary::MovieSceneOf(Sequence);
	if (MovieScene == nullptr)
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("AddMarker: no sequence given."));
		return nullptr;
	}
	if (StartSeconds < 0)
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("AddMarker: StartSeconds is %d. It must be 0 or more."), StartSeconds);
		return nullptr;
	}
	const ZizevaSpanMath::FZizevaRational TickResolution = ZizevaTrack::TimeBaseOf(MovieScene).TickResolution;
	const int64 LengthTicks = ZizevaSpanMath::SecondsToFrames(LengthSeconds, TickResolution);
	// The length is tested on a span that starts at 0, because only the duration matters here.
	if (ZizevaSpanMath::ClassifySpan(0, LengthTicks, true, TickResolution).Status != ZizevaSpanMath::EZizevaSpanStatus::Ok)
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("AddMarker: a span lasts %d to %d seconds, not %d."), 3, 10, LengthSeconds);
		return nullptr;
	}
	// Marker frames are 32-bit ticks: a start or span end past them would wrap to a frame before the start.
	const int64 StartTicks = ZizevaSpanMath::SecondsToFrames(StartSeconds, TickResolution);
	// At 24000 ticks a second the frame range ends after about 89478 s, so a marker of 3 s may
	// start at 89475 s but not at 89476 s.
	if (StartTicks + LengthTicks > MAX_int32)
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("AddMarker: StartSeconds is %d. It lies past the end of the sequence's frame range."), StartSeconds);
		return nullptr;
	}
	UMovieSceneZizevaTrack* Track = EnsureTrack(Sequence);
	if (Track == nullptr)
	{
		return nullptr;
	}

	UMovieSceneZizevaSection* Added = nullptr;
	{
		const FScopedTransaction Transaction(LOCTEXT("AddMarker", "Add Zizeva Marker"));
		const int64 Frame = Track->SnapMarkerFrame(StartTicks, UZizevaProjectSettings::Get()->bSnapMarkersToSeconds);
		// Compares the snapped frame, since that is where the marker would land, not the start
		// that was asked for.
		const bool bTaken = Track->GetMarkerSections().ContainsByPredicate([Frame](const UMovieSceneZizevaSection* Section) { return Section->GetMarkerFrame().Value == Frame; });
		if (bTaken)
		{
			UE_LOG(LogZizevaScripting, Warning, TEXT("AddMarker: a marker already starts at %d s."), StartSeconds);
			return nullptr;
		}
		Added = ZizevaTrackEditor::InsertMarkerAt(Track, Frame);
		if (Added == nullptr)
		{
			UE_LOG(LogZizevaScripting, Warning, TEXT("AddMarker: a marker already starts at %d s."), StartSeconds);
			return nullptr;
		}
		// Has to come before the end moves: the transaction stores the marker as it is at this
		// point, and undo returns to that.
		Added->Modify();
		// Measured from the frame where the marker landed, not from StartTicks, so that snapping
		// shifts the span without changing its length.
		Track->MoveEndEdge(Added, Added->GetMarkerFrame().Value + LengthTicks, false);
		Track->NormalizeSpans();
	}

	const int64 Span = Added->GetSpanEnd().Value - Added->GetMarkerFrame().Value;
	// Tolerates half a display frame. With 1000 ticks per frame a difference of 500 passes
	// silently and 501 warns.
	if (2 * FMath::Abs(Span - LengthTicks) > ZizevaTrack::TicksPerDisplayFrame(Track))
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("AddMarker: the next marker limits %s to %.2f s."), *Added->Name, ZizevaSpanMath::FramesToSeconds(Span, TickResolution));
	}
	if (const TSharedPtr<FZizevaTrackEditor> Editor = ZizevaEditorLibrary::FindTrackEditorFor(Sequence))
	{
		if (const TSharedPtr<ISequencer> Sequencer = Editor->GetSequencer())
		{
			// Tells an open Sequencer that the structure changed, so that it shows the new marker.
			// Sent after the transaction has closed.
			Sequencer->NotifyMovieSceneDataChanged(EMovieSceneDataChangeType::MovieSceneStructureItemAdded);
		}
	}
	return Added;
}

bool UZizevaEditorLibrary::AddKey(UMovieSceneZizevaSection* Marker, int32 SecondsFromStart)
{
	if (Marker == nullptr)
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("AddKey: no marker given."));
		return false;
	}
	UMovieScene* MovieScene = Marker->GetTypedOuter<UMovieScene>();
	const ZizevaSpanMath::FZizevaRational TickResolution = ZizevaTrack::TimeBaseOf(MovieScene).TickResolution;
	const int64 Frame = Marker->GetMarkerFrame().Value + ZizevaSpanMath::SecondsToFrames(SecondsFromStart, TickResolution);
	// The 32-bit range comes first: the cast could otherwise wrap a far frame back into the
	// marker's span, and the key would land there.
	if (Frame < MIN_int32 || Frame > MAX_int32 || !Marker->ContainsFrame(FFrameNumber(static_cast<int32>(Frame))))
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("AddKey: %d s is outside the span of %s."), SecondsFromStart, *Marker->Name);
		return false;
	}
	// The returned text is the reason for a refusal; an empty one means that the key was added.
	const FText Refusal = FZizevaTrackEditor::AddKeyAt(Marker, FFrameNumber(static_cast<int32>(Frame)));
	if (!Refusal.IsEmpty())
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("AddKey: %s"), *Refusal.ToString());
		return false;
	}
	const UMovieSceneSequence* Sequence = MovieScene ? MovieScene->GetTypedOuter<UMovieSceneSequence>() : nullptr;
	if (const TSharedPtr<FZizevaTrackEditor> Editor = ZizevaEditorLibrary::FindTrackEditorFor(Sequence))
	{
		// Happens only while a Sequencer shows the sequence. Without one the key is still added
		// and the call still succeeds.
		Editor->MarkMarkerDirty(Marker, FZizevaRecapture());
	}
	return true;
}

bool UZizevaEditorLibrary::OpenSequence(ULevelSequence* Sequence)
{
	return ZizevaEditorLibrary::OpenFollowed(Sequence).IsValid();
}

bool UZizevaEditorLibrary::IsLinked(ULevelSequence* Sequence)
{
	// Looks at the track alone, so it needs no open Sequencer and no sign-in.
	return ZizevaEditorLibrary::LinkedTrackOf(Sequence) != nullptr;
}

FString UZizevaEditorLibrary::GetLinkedProjectId(ULevelSequence* Sequence)
{
	const UMovieSceneZizevaTrack* Track = ZizevaEditorLibrary::LinkedTrackOf(Sequence);
	return Track ? Track->GetProjectId() : FString();
}

// True means that the link is under way or already exists, not that it has succeeded: the project
// is looked up first, and linking goes on in the answer. Arguments and needs are checked before
// the sequence is opened, so a refusal there does not switch Sequencer.
bool UZizevaEditorLibrary::LinkSequence(ULevelSequence* Sequence, const FString& ProjectId, const FString& SeedMode)
{
	if (ProjectId.IsEmpty())
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("LinkSequence: no project id given."));
		return false;
	}
	const bool bKnownSeed = SeedMode.Equals(TEXT("cuts"), ESearchCase::IgnoreCase) || SeedMode.Equals(TEXT("whole"), ESearchCase::IgnoreCase)
		|| SeedMode.Equals(TEXT("none"), ESearchCase::IgnoreCase);
	if (!bKnownSeed)
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("LinkSequence: SeedMode is \"%s\". Use cuts, whole or none."), *SeedMode);
		return false;
	}
	const FText Needs = ZizevaLinkFlow::NeedsReason(FZizevaEditorModule::GetServices(), false);
	if (!Needs.IsEmpty())
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("LinkSequence: %s"), *Needs.ToString());
		return false;
	}
	if (const UMovieSceneZizevaTrack* Linked = ZizevaEditorLibrary::LinkedTrackOf(Sequence))
	{
		// Linking again to the same project counts as done, so a script may repeat the call.
		// Another project is refused and the present link stays.
		if (Linked->GetProjectId().Equals(ProjectId, ESearchCase::IgnoreCase))
		{
			return true;
		}
		UE_LOG(LogZizevaScripting, Warning, TEXT("LinkSequence: %s links to project %s. Unlink it first."), *Sequence->GetName(), *Linked->GetProjectId());
		return false;
	}
	if (!ZizevaEditorLibrary::OpenFollowed(Sequence).IsValid())
	{
		return false;
	}
	// Fetched again after the opening, which has just confirmed that the services follow this
	// sequence.
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	if (!Services.IsValid() || !Services->Api.IsValid())
	{
		return false;
	}

	FZizevaLinkRequest Request;
	Request.ProjectId = ProjectId;
	Request.SeedMode = SeedMode;
	Request.Target = EZizevaSyncTarget::Scenes;
	Request.bOpenProjectPage = false;

	FZizevaProjectsV1GetProjectRequest GetRequest;
	GetRequest.ProjectId = ProjectId;
	// Held weakly, so a pending lookup does not keep the services alive; if they are gone when the
	// answer comes, the link is dropped.
	const TWeakPtr<FZizevaEditorServices> WeakServices = Services;
	Services->Api->Projects()->GetProject(GetRequest,
		[WeakServices, Request](const TProtoResult<FZizevaProjectsV1GetProjectResponse>& Result) mutable
		{
			const TSharedPtr<FZizevaEditorServices> Pinned = WeakServices.Pin();
			if (!Pinned.IsValid())
			{
				return;
			}
			// A failed lookup does not stop the link: it only goes without the project's name and aspect.
			if (Result.bOk)
			{
				// Fills the callback's own copy of the request, which is why the lambda is
				// mutable.
				Request.ProjectName = Result.Value().Project.Name;
				Request.AspectRatio = Result.Value().Project.AspectRatio;
			}
			ZizevaLinkFlow::LinkSequence(Pinned, Request);
		});
	return true;
}

// Opens the sequence before it syncs. Gives 0 when that fails or a need is not met, with the
// reason in the log, and otherwise the count from the link flow.
int32 UZizevaEditorLibrary::SyncNow(ULevelSequence* Sequence)
{
	if (!ZizevaEditorLibrary::OpenFollowed(Sequence).IsValid())
	{
		return 0;
	}
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	const FText Needs = ZizevaLinkFlow::NeedsReason(Services, true);
	if (!Needs.IsEmpty())
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("SyncNow: %s"), *Needs.ToString());
		return 0;
	}
	return ZizevaLinkFlow::SyncNow(Services);
}

// Unlike SyncNow it opens nothing. It gives -1 when the count is unknown, which keeps that apart
// from 0 pending.
int32 UZizevaEditorLibrary::GetPendingSyncCount(ULevelSequence* Sequence)
{
	const UMovieSceneZizevaTrack* Track = ZizevaEditorLibrary::LinkedTrackOf(Sequence);
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	if (Track == nullptr || !Services.IsValid() || !Services->Sync.IsValid() || !Services->Link.IsValid())
	{
		return -1;
	}
	const FString TrackGuid = Track->GetSequenceGuid().ToString(EGuidFormats::DigitsWithHyphens);
	// The sync service counts for the sequence that the services are linked to. Without this test
	// a script could be given the count of another sequence.
	if (!Services->Link->GetSequenceGuid().Equals(TrackGuid, ESearchCase::IgnoreCase))
	{
		return -1;
	}
	return Services->Sync->GetUnsyncedCount();
}

bool UZizevaEditorLibrary::IsSignedIn()
{
	return ZizevaEditorLibrary::IsSignedIn(FZizevaEditorModule::GetServices());
}

bool UZizevaEditorLibrary::IsSignedInWithApiKey()
{
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	return ZizevaEditorLibrary::IsSignedIn(Services) && Services->Session->UsesApiKey();
}

FString UZizevaEditorLibrary::GetSignedInUserName()
{
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	return ZizevaEditorLibrary::IsSignedIn(Services) ? Services->UserName : FString();
}

// True means that the render has started. A script then waits until IsRenderingClips is false and
// reads the last error and the synced count.
bool UZizevaEditorLibrary::RenderClips(ULevelSequence* Sequence, const TArray<FString>& MarkerIds)
{
	TArray<FGuid> Ids;
	Ids.Reserve(MarkerIds.Num());
	for (const FString& Text : MarkerIds)
	{
		FGuid Id;
		// One bad id refuses the whole call before anything is opened, so no partial selection is
		// rendered.
		if (!FGuid::Parse(Text, Id))
		{
			UE_LOG(LogZizevaScripting, Warning, TEXT("RenderClips: %s is not a marker id."), *Text);
			return false;
		}
		Ids.Add(Id);
	}
	if (!ZizevaEditorLibrary::OpenFollowed(Sequence).IsValid())
	{
		return false;
	}
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	if (!Services.IsValid() || !Services->ClipRender.IsValid())
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("RenderClips: Zizeva is not ready."));
		return false;
	}
	// The busy and block tests come before the record is cleared, so a refused call leaves the
	// result of the previous render readable.
	if (Services->ClipRender->HasJob())
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("RenderClips: %s"), *Services->ClipRender->BusyReason().ToString());
		return false;
	}
	const FText Blocked = ZizevaClipRender::BlockReason(Services);
	if (!Blocked.IsEmpty())
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("RenderClips: %s"), *Blocked.ToString());
		return false;
	}
	ZizevaEditorLibrary::FZizevaClipRenderOutcome& Outcome = ZizevaEditorLibrary::ClipRenderOutcome();
	// Cleared before the start, not after it, so that a callback which runs at once is not
	// overwritten.
	Outcome = ZizevaEditorLibrary::FZizevaClipRenderOutcome();
	Services->ClipRender->StartClipRender(Ids,
		[](bool bOk, const FString& Message, const TArray<FGuid>& Synced)
		{
			ZizevaEditorLibrary::FZizevaClipRenderOutcome& Done = ZizevaEditorLibrary::ClipRenderOutcome();
			// A failure without a message gets a default text, because scripts tell failure from
			// success by whether the error is empty.
			Done.Error = bOk ? FString() : (Message.IsEmpty() ? TEXT("The clip render failed.") : Message);
			// Set on failure too, so clips that were synced before an error are still counted.
			Done.SyncedCount = Synced.Num();
			UE_LOG(LogZizevaScripting, Log, TEXT("RenderClips finished: %d synced%s%s"), Done.SyncedCount, bOk ? TEXT("") : TEXT(", "), *Done.Error);
		});
	return true;
}

bool UZizevaEditorLibrary::IsRenderingClips()
{
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	// Asks for any job, so it is also true for a render that was not started by RenderClips.
	return Services.IsValid() && Services->ClipRender.IsValid() && Services->ClipRender->HasJob();
}

FString UZizevaEditorLibrary::GetLastClipRenderError()
{
	return ZizevaEditorLibrary::ClipRenderOutcome().Error;
}

int32 UZizevaEditorLibrary::GetLastClipRenderSyncedCount()
{
	return ZizevaEditorLibrary::ClipRenderOutcome().SyncedCount;
}

FVector4 UZizevaEditorLibrary::GetMainWindowScreenRect()
{
	if (!FSlateApplication::IsInitialized())
	{
		return ZizevaEditorLibrary::NoRect;
	}
	const TSharedPtr<SWindow> Root = FGlobalTabmanager::Get()->GetRootWindow();
	// The client area, while GetPopupScreenRect reports whole windows.
	return Root.IsValid() ? ZizevaEditorLibrary::RectOf(Root->GetClientRectInScreen()) : ZizevaEditorLibrary::NoRect;
}

// The form of the name picks the search: "ZizevaMarker.0" goes to MarkerRect with "0", "Text:Link"
// to TextRect with "Link", and the rest is taken as a widget tag.
FVector4 UZizevaEditorLibrary::GetWidgetScreenRect(FName Tag)
{
	const FString Text = Tag.ToString();
	const FString MarkerPrefix(ZizevaEditorLibrary::MarkerTagPrefix);
	const FString TextPrefix(ZizevaEditorLibrary::TextTagPrefix);
	if (Text.StartsWith(MarkerPrefix, ESearchCase::IgnoreCase))
	{
		return ZizevaEditorLibrary::MarkerRect(Text.RightChop(MarkerPrefix.Len()));
	}
	if (Text.StartsWith(TextPrefix, ESearchCase::IgnoreCase))
	{
		return ZizevaEditorLibrary::TextRect(Text.RightChop(TextPrefix.Len()));
	}
	return ZizevaEditorLibrary::TaggedRect(Tag);
}

// Lists tags and marker names that GetWidgetScreenRect accepts at this moment. "Text:" labels can
// be queried but are not listed.
TArray<FString> UZizevaEditorLibrary::ListWidgetTags()
{
	TArray<FString> Tags;
	const auto AddOnce = [&Tags](const FString& Text) {
		// Ignores case because FName does: two spellings would name the same tag.
		if (!Tags.ContainsByPredicate([&Text](const FString& Known) { return Known.Equals(Text, ESearchCase::IgnoreCase); }))
		{
			Tags.Add(Text);
		}
	};
	const TArray<UMovieSceneZizevaSection*> Markers = ZizevaEditorLibrary::FocusedMarkers();
	const FName TrackAdd(ZizevaEditorLibrary::TrackAddTag);
	ZizevaEditorLibrary::ForEachVisibleWidget([&](const FArrangedWidget& Widget, const TArray<FArrangedWidget>&) {
		for (const TSharedRef<FTagMetaData>& Entry : Widget.Widget->GetAllMetaData<FTagMetaData>())
		{
			if (Entry->Tag.IsNone())
			{
				continue;
			}
			AddOnce(Entry->Tag.ToString());
			if (Entry->Tag == TrackAdd)
			{
				// No widget carries the row's name, so it is listed whenever the add button
				// through which it is found is visible.
				AddOnce(ZizevaEditorLibrary::TrackTag);
			}
		}
		if (ZizevaEditorLibrary::IsOfType(*Widget.Widget, TEXT("SZizevaKeyHandles")))
		{
			const int32 Index = Markers.IndexOfByKey(static_cast<const SZizevaKeyHandles&>(*Widget.Widget).GetSection());
			// Handles of a marker outside the focused track have no index and are left out, since
			// MarkerRect could not find them.
			if (Index != INDEX_NONE)
			{
				AddOnce(FString::Printf(TEXT("%s%d"), ZizevaEditorLibrary::MarkerTagPrefix, Index));
			}
		}
		// Never stops the walk, as every visible widget has to be seen.
		return false;
	});
	return Tags;
}

bool UZizevaEditorLibrary::OpenMenu(FName Menu, UMovieSceneZizevaSection* Target)
{
	// Runs before the name is checked, so even an unknown menu closes the popups that are open.
	DismissAll();
	if (Menu == FName(TEXT("session")))
	{
		return ZizevaEditorLibrary::OpenTaggedMenu(FName(TEXT("ZizevaSession")));
	}
	if (Menu == FName(TEXT("send_options")))
	{
		return ZizevaEditorLibrary::OpenTaggedMenu(FName(TEXT("ZizevaSendOptions")));
	}
	if (Menu == FName(TEXT("sequencer_more")))
	{
		return ZizevaEditorLibrary::OpenTaggedMenu(FName(TEXT("ZizevaSeqMore")));
	}
	if (Menu == FName(TEXT("marker")))
	{
		return ZizevaEditorLibrary::OpenMarkerMenu(Target);
	}
	if (Menu == FName(TEXT("sequencer_send")))
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("OpenMenu: the Sequencer Send button has no menu. Its targets are the Send frame to section of sequencer_more."));
		return false;
	}
	UE_LOG(LogZizevaScripting, Warning, TEXT("OpenMenu: unknown menu %s."), *Menu.ToString());
	return false;
}

// Checks the name and the needs before it dismisses, so a refused call leaves open popups alone.
// True means that the dialog was requested; its window may come later.
bool UZizevaEditorLibrary::OpenDialog(FName Dialog)
{
	const bool bCreate = Dialog == FName(TEXT("create_project"));
	if (!bCreate && Dialog != FName(TEXT("link_existing")))
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("OpenDialog: unknown dialog %s."), *Dialog.ToString());
		return false;
	}
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	const FText Needs = ZizevaLinkFlow::NeedsReason(Services, false);
	if (!Needs.IsEmpty())
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("OpenDialog: %s"), *Needs.ToString());
		return false;
	}
	if (ZizevaLinkFlow::FocusedSequenceName(Services).IsEmpty())
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("OpenDialog: %s"), TEXT("open a Level Sequence first."));
		return false;
	}

	DismissAll();
	// Must be read after DismissAll, which raises it, or the dialog would count as dismissed from
	// the start. If DismissAll makes it 5, the dialog keeps 5; another dismissal makes it 6, and a
	// window that arrives then closes itself.
	const int32 Generation = ZizevaEditorLibrary::DismissGeneration;
	TFunction<void(const TSharedRef<SWindow>&)> OnShown = [Generation](const TSharedRef<SWindow>& Window) {
		// The link-existing window comes once the project list has arrived; a dismissal since then closes it.
		if (ZizevaEditorLibrary::DismissGeneration != Generation)
		{
			Window->RequestDestroyWindow();
			return;
		}
		ZizevaEditorLibrary::FZizevaOpenedPopup Record;
		Record.Window = Window;
		// Recorded when the window appears, so until then GetPopupScreenRect does not know of the
		// dialog.
		ZizevaEditorLibrary::OpenedPopups().Add(Record);
	};
	if (bCreate)
	{
		SZizevaCreateLinkDialog::Open(Services, MoveTemp(OnShown));
	}
	else
	{
		SZizevaLinkExistingDialog::Open(Services, MoveTemp(OnShown));
	}
	return true;
}

// Looks at the newest popup alone. If a person has closed that one the answer is NoRect, even when
// an older popup is still open.
FVector4 UZizevaEditorLibrary::GetPopupScreenRect()
{
	const TArray<ZizevaEditorLibrary::FZizevaOpenedPopup>& Popups = ZizevaEditorLibrary::OpenedPopups();
	if (Popups.IsEmpty())
	{
		return ZizevaEditorLibrary::NoRect;
	}
	const ZizevaEditorLibrary::FZizevaOpenedPopup& Newest = Popups.Last();
	if (const TSharedPtr<SWindow> Window = Newest.Window.Pin())
	{
		return ZizevaEditorLibrary::RectOf(Window->GetRectInScreen());
	}
	const TSharedPtr<SMenuAnchor> Anchor = Newest.Anchor.Pin();
	// An anchor outlives its menu, so a valid pointer is not enough; the menu must also be open.
	if (Anchor.IsValid() && Anchor->IsOpen())
	{
		// A menu drawn inside an ordinary window has no window of its own to report.
		const TSharedPtr<SWindow> MenuWindow = Anchor->GetMenuWindow();
		return MenuWindow.IsValid() && MenuWindow->GetType() != EWindowType::Normal ? ZizevaEditorLibrary::RectOf(MenuWindow->GetRectInScreen())
																					 : ZizevaEditorLibrary::NoRect;
	}
	if (const TSharedPtr<IMenu> Menu = Newest.Menu.Pin())
	{
		const TSharedPtr<SWindow> Owned = Menu->GetOwnedWindow();
		return Owned.IsValid() ? ZizevaEditorLibrary::RectOf(Owned->GetRectInScreen()) : ZizevaEditorLibrary::NoRect;
	}
	return ZizevaEditorLibrary::NoRect;
}

// Closes what this library opened and leaves other menus and windows alone. Raising the generation
// also reaches dialogs whose window has not arrived yet.
void UZizevaEditorLibrary::DismissAll()
{
	// Wraps instead of overflowing; only a change of the value matters.
	ZizevaEditorLibrary::DismissGeneration = static_cast<int32>(static_cast<uint32>(ZizevaEditorLibrary::DismissGeneration) + 1u);
	// The list is emptied before anything closes, so code that runs during the closing finds it
	// empty and cannot disturb the loop.
	const TArray<ZizevaEditorLibrary::FZizevaOpenedPopup> Popups = MoveTemp(ZizevaEditorLibrary::OpenedPopups());
	ZizevaEditorLibrary::OpenedPopups().Reset();
	// Newest first, so that a popup opened on top of another goes before the one beneath it.
	for (int32 Index = Popups.Num() - 1; Index >= 0; --Index)
	{
		// A record sets one of the three pointers, and a popup that is already gone pins to null,
		// so the steps that do not apply are skipped.
		if (const TSharedPtr<SMenuAnchor> Anchor = Popups[Index].Anchor.Pin())
		{
			Anchor->SetIsOpen(false, true, 0);
		}
		if (const TSharedPtr<IMenu> Menu = Popups[Index].Menu.Pin())
		{
			Menu->Dismiss();
		}
		if (const TSharedPtr<SWindow> Window = Popups[Index].Window.Pin())
		{
			Window->RequestDestroyWindow();
		}
	}
}

#undef LOCTEXT_NAMESPACE
