// The scripting library's editor automation: widget rectangles, the plugin's menus and dialogs opened the way a
// person opens them, a picture of the editor window and a sign-in without a browser. Scripts drive the editor
// with these the way a person would; a public build leaves them all out.
#include "Library/ZizevaEditorLibraryAutomation.h"

#include "ZizevaEditorLibrary.h"

#include "Framework/Application/IMenu.h"
#include "Framework/Application/MenuStack.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Docking/TabManager.h"
#include "Layout/ArrangedChildren.h"
#include "Layout/WidgetPath.h"
#include "MovieSceneZizevaSection.h"
#include "MovieSceneZizevaTrack.h"
#include "Link/SZizevaCreateLinkDialog.h"
#include "Track/SZizevaKeyHandles.h"
#include "Link/SZizevaLinkExistingDialog.h"
#include "Types/ISlateMetaData.h"
#include "Widgets/Input/SMenuAnchor.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"
#include "ZizevaEditorModule.h"
#include "ZizevaEditorServices.h"
#include "Capture/ZizevaFrameCapture.h"
#include "Link/ZizevaLinkFlow.h"
#include "ZizevaSession.h"
#include "ZizevaStatePaths.h"
#include "ZizevaTrackEditor.h"

namespace ZizevaEditorLibrary
{
	TArray<FZizevaOpenedPopup>& OpenedPopups()
	{
		check(IsInGameThread());
		static TArray<FZizevaOpenedPopup> Popups;
		return Popups;
	}

	int32& DismissGeneration()
	{
		check(IsInGameThread());
		static int32 Generation = 0;
		return Generation;
	}

	/** Whether the window is a dialog the library opened and still lists. */
	bool IsOpenedDialog(const SWindow& Window)
	{
		return OpenedPopups().ContainsByPredicate([&Window](const FZizevaOpenedPopup& Popup) { return Popup.Window.Pin().Get() == &Window; });
	}

	/**
	 * The window's pixels (blue, green, red, alpha) as Slate drew it, and their size. Only a window with a native
	 * window is captured; false without one or without a screenshot.
	 */
	bool CaptureWindow(const TSharedRef<SWindow>& Window, TArray<FColor>& OutPixels, FIntPoint& OutSize)
	{
		if (!Window->GetNativeWindow().IsValid())
		{
			return false;
		}
		TArray<FColor> Pixels;
		FIntVector Size;
		if (!FSlateApplication::Get().TakeScreenshot(Window, Pixels, Size) || Size.X <= 0 || Size.Y <= 0 || Pixels.Num() != int64(Size.X) * Size.Y)
		{
			return false;
		}
		OutPixels = MoveTemp(Pixels);
		OutSize = FIntPoint(Size.X, Size.Y);
		return true;
	}

	/** A distance in screen pixels rounded to whole pixels, halves up; far-off windows stay far off without overflowing. */
	int32 PixelOffset(double Distance)
	{
		constexpr double Far = 1.0e9;
		return FMath::IsFinite(Distance) ? int32(FMath::RoundToInt64(FMath::Clamp(Distance, -Far, Far))) : int32(Far);
	}

	/**
	 * Draws a window's pixels over the picture at the offset, clipped to the picture. Each of blue, green and red
	 * becomes round(o * w + (1 - o * a) * p), clamped to 0..255, with o the opacity and a the window pixel's alpha
	 * (1 unless bPerPixelAlpha): the window's colours count as already multiplied by their alpha. The picture
	 * stays opaque.
	 */
	void BlendOver(TArray<FColor>& Picture, FIntPoint PictureSize, const TArray<FColor>& Window, FIntPoint WindowSize, FIntPoint Offset, double Opacity,
		bool bPerPixelAlpha)
	{
		const auto Channel = [](uint8 W, uint8 P, double O, double A) {
			return static_cast<uint8>(FMath::Clamp<int64>(FMath::RoundToInt64(O * W + (1.0 - O * A) * P), 0, 255));
		};
		const int32 FirstX = FMath::Max(0, -Offset.X);
		const int32 FirstY = FMath::Max(0, -Offset.Y);
		const int32 EndX = int32(FMath::Min<int64>(WindowSize.X, int64(PictureSize.X) - Offset.X));
		const int32 EndY = int32(FMath::Min<int64>(WindowSize.Y, int64(PictureSize.Y) - Offset.Y));
		for (int32 Y = FirstY; Y < EndY; ++Y)
		{
			for (int32 X = FirstX; X < EndX; ++X)
			{
				const FColor& W = Window[int64(Y) * WindowSize.X + X];
				FColor& P = Picture[(int64(Y) + Offset.Y) * PictureSize.X + X + Offset.X];
				const double A = bPerPixelAlpha ? W.A / 255.0 : 1.0;
				P.B = Channel(W.B, P.B, Opacity, A);
				P.G = Channel(W.G, P.G, Opacity, A);
				P.R = Channel(W.R, P.R, Opacity, A);
				P.A = 255;
			}
		}
	}

	/**
	 * True, after one warning, where the automation functions are not available: a public build has none of
	 * them, and each returns its failure value before it looks at the editor, the popups, the session or files.
	 */
	bool IsUnavailable(const TCHAR* Function)
	{
#if ZIZEVA_PUBLIC_BUILD
		UE_LOG(LogZizevaScripting, Warning, TEXT("%s is an internal automation function and is not available in this build."), Function);
		return true;
#else
		return false;
#endif
	}

	const FVector4 NoRect(0.0, 0.0, 0.0, 0.0);

	FVector4 RectOf(const FSlateRect& Rect)
	{
		return FVector4(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
	}

	/** A widget with its geometry in screen space and the chain of its ancestors, the window first. */
	using FVisibleWidgetVisitor = TFunctionRef<bool(const FArrangedWidget& Widget, const TArray<FArrangedWidget>& Ancestors)>;

	bool VisitVisible(const FArrangedWidget& Widget, TArray<FArrangedWidget>& Ancestors, FVisibleWidgetVisitor Visitor)
	{
		if (Visitor(Widget, Ancestors))
		{
			return true;
		}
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
		for (const TSharedRef<SWindow>& Window : Windows)
		{
			Ancestors.Reset();
			if (VisitVisible(FArrangedWidget(Window, Window->GetWindowGeometryInScreen()), Ancestors, Visitor))
			{
				return;
			}
		}
	}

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
		return RectOf(Widget.Geometry.GetRenderBoundingRect());
	}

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
				Found = StaticCastSharedRef<SMenuAnchor>(Widget.Widget);
				return true;
			}
			return false;
		});
		return Found;
	}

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
		if (Index < 0 || Index >= Markers.Num())
		{
			return NoRect;
		}
		const TOptional<FArrangedWidget> Handles = FindMarkerWidget(Markers[static_cast<int32>(Index)]);
		return Handles.IsSet() ? ScreenRectOf(Handles.GetValue()) : NoRect;
	}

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
		const TOptional<FArrangedWidget> Handles = Editor.IsValid() ? FindMarkerWidget(Target) : TOptional<FArrangedWidget>();
		if (!Editor.IsValid() || !Handles.IsSet())
		{
			UE_LOG(LogZizevaScripting, Warning, TEXT("OpenMenu marker: %s is not on screen in Sequencer."), *Target->Name);
			return false;
		}
		FWidgetPath Path;
		if (!FSlateApplication::Get().FindPathToWidget(Handles->Widget, Path, EVisibility::Visible) || !Path.IsValid())
		{
			return false;
		}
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

FVector4 UZizevaEditorLibrary::GetMainWindowScreenRect()
{
	if (ZizevaEditorLibrary::IsUnavailable(TEXT("GetMainWindowScreenRect")))
	{
		return ZizevaEditorLibrary::NoRect;
	}
	if (!FSlateApplication::IsInitialized())
	{
		return ZizevaEditorLibrary::NoRect;
	}
	const TSharedPtr<SWindow> Root = FGlobalTabmanager::Get()->GetRootWindow();
	return Root.IsValid() ? ZizevaEditorLibrary::RectOf(Root->GetClientRectInScreen()) : ZizevaEditorLibrary::NoRect;
}

FVector4 UZizevaEditorLibrary::GetWidgetScreenRect(FName Tag)
{
	if (ZizevaEditorLibrary::IsUnavailable(TEXT("GetWidgetScreenRect")))
	{
		return ZizevaEditorLibrary::NoRect;
	}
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

TArray<FString> UZizevaEditorLibrary::ListWidgetTags()
{
	if (ZizevaEditorLibrary::IsUnavailable(TEXT("ListWidgetTags")))
	{
		return TArray<FString>();
	}
	TArray<FString> Tags;
	const auto AddOnce = [&Tags](const FString& Text) {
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
				AddOnce(ZizevaEditorLibrary::TrackTag);
			}
		}
		if (ZizevaEditorLibrary::IsOfType(*Widget.Widget, TEXT("SZizevaKeyHandles")))
		{
			const int32 Index = Markers.IndexOfByKey(static_cast<const SZizevaKeyHandles&>(*Widget.Widget).GetSection());
			if (Index != INDEX_NONE)
			{
				AddOnce(FString::Printf(TEXT("%s%d"), ZizevaEditorLibrary::MarkerTagPrefix, Index));
			}
		}
		return false;
	});
	return Tags;
}

bool UZizevaEditorLibrary::OpenMenu(FName Menu, UMovieSceneZizevaSection* Target)
{
	if (ZizevaEditorLibrary::IsUnavailable(TEXT("OpenMenu")))
	{
		return false;
	}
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

bool UZizevaEditorLibrary::OpenDialog(FName Dialog)
{
	if (ZizevaEditorLibrary::IsUnavailable(TEXT("OpenDialog")))
	{
		return false;
	}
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
	const int32 Generation = ZizevaEditorLibrary::DismissGeneration();
	TFunction<void(const TSharedRef<SWindow>&)> OnShown = [Generation](const TSharedRef<SWindow>& Window) {
		// The link-existing window comes once the project list has arrived; a dismissal since then closes it.
		if (ZizevaEditorLibrary::DismissGeneration() != Generation)
		{
			Window->RequestDestroyWindow();
			return;
		}
		ZizevaEditorLibrary::FZizevaOpenedPopup Record;
		Record.Window = Window;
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

FVector4 UZizevaEditorLibrary::GetPopupScreenRect()
{
	if (ZizevaEditorLibrary::IsUnavailable(TEXT("GetPopupScreenRect")))
	{
		return ZizevaEditorLibrary::NoRect;
	}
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
	if (Anchor.IsValid() && Anchor->IsOpen())
	{
		// A menu drawn inside an ordinary window has no window of its own to report.
		const TSharedPtr<SWindow> MenuWindow = Anchor->GetMenuWindow();
		return MenuWindow.IsValid() && !MenuWindow->IsRegularWindow() ? ZizevaEditorLibrary::RectOf(MenuWindow->GetRectInScreen()) : ZizevaEditorLibrary::NoRect;
	}
	if (const TSharedPtr<IMenu> Menu = Newest.Menu.Pin())
	{
		const TSharedPtr<SWindow> Owned = Menu->GetOwnedWindow();
		return Owned.IsValid() ? ZizevaEditorLibrary::RectOf(Owned->GetRectInScreen()) : ZizevaEditorLibrary::NoRect;
	}
	return ZizevaEditorLibrary::NoRect;
}

void UZizevaEditorLibrary::DismissAll()
{
	if (ZizevaEditorLibrary::IsUnavailable(TEXT("DismissAll")))
	{
		return;
	}
	// Wraps instead of overflowing; only a change of the value matters.
	int32& Generation = ZizevaEditorLibrary::DismissGeneration();
	Generation = static_cast<int32>(static_cast<uint32>(Generation) + 1u);
	const TArray<ZizevaEditorLibrary::FZizevaOpenedPopup> Popups = MoveTemp(ZizevaEditorLibrary::OpenedPopups());
	ZizevaEditorLibrary::OpenedPopups().Reset();
	for (int32 Index = Popups.Num() - 1; Index >= 0; --Index)
	{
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

FVector4 UZizevaEditorLibrary::CaptureEditor(const FString& Path)
{
	if (ZizevaEditorLibrary::IsUnavailable(TEXT("CaptureEditor")))
	{
		return ZizevaEditorLibrary::NoRect;
	}
	const TSharedPtr<SWindow> Main = FSlateApplication::IsInitialized() ? FGlobalTabmanager::Get()->GetRootWindow() : nullptr;
	TArray<FColor> Picture;
	FIntPoint Size(0, 0);
	if (!Main.IsValid() || Main->IsWindowMinimized() || !ZizevaEditorLibrary::CaptureWindow(Main.ToSharedRef(), Picture, Size))
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("CaptureEditor: the main window did not capture."));
		return ZizevaEditorLibrary::NoRect;
	}
	for (FColor& Pixel : Picture)
	{
		Pixel.A = 255;
	}

	// Menus, tooltips, toasts and the dialogs the library opened, back to front. Other regular windows (floating
	// tabs, other editor windows) stay out; other applications and the cursor are never in a window's pixels.
	const FVector2D Origin = Main->GetPositionInScreen();
	TArray<TSharedRef<SWindow>> Windows;
	FSlateApplication::Get().GetAllVisibleWindowsOrdered(Windows);
	for (const TSharedRef<SWindow>& Window : Windows)
	{
		if (Window == Main || (Window->IsRegularWindow() && !ZizevaEditorLibrary::IsOpenedDialog(*Window)) || Window->IsWindowMinimized()
			|| !(Window->GetOpacity() > 0.0f))
		{
			continue;
		}
		TArray<FColor> Pixels;
		FIntPoint WindowSize(0, 0);
		if (!ZizevaEditorLibrary::CaptureWindow(Window, Pixels, WindowSize))
		{
			continue;
		}
		const FVector2D Position = Window->GetPositionInScreen();
		const FIntPoint Offset(ZizevaEditorLibrary::PixelOffset(Position.X - Origin.X), ZizevaEditorLibrary::PixelOffset(Position.Y - Origin.Y));
		ZizevaEditorLibrary::BlendOver(Picture, Size, Pixels, WindowSize, Offset, Window->GetOpacity(),
			Window->GetTransparencySupport() == EWindowTransparency::PerPixel);
	}

	TArray<uint8> Png;
	FString Error;
	if (!ZizevaFrameCapture::EncodePng(Picture, Size, Png, Error) || !ZizevaStatePaths::SaveArrayAtomically(Png, Path, false, Error))
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("CaptureEditor: cannot write %s: %s."), *Path, *Error);
		return ZizevaEditorLibrary::NoRect;
	}
	return FVector4(Origin.X, Origin.Y, Origin.X + Size.X, Origin.Y + Size.Y);
}

FString UZizevaEditorLibrary::BeginSignInForAutomation()
{
	if (ZizevaEditorLibrary::IsUnavailable(TEXT("BeginSignInForAutomation")))
	{
		return FString();
	}
	const TSharedPtr<FZizevaEditorServices> Services = FZizevaEditorModule::GetServices();
	if (!Services.IsValid() || !Services->Session.IsValid())
	{
		return FString();
	}
	FZizevaSession& Session = *Services->Session;
	if (Session.HasTokens())
	{
		UE_LOG(LogZizevaScripting, Warning, TEXT("BeginSignInForAutomation: already signed in."));
		return FString();
	}
	// A sign-in that already waits for its page keeps its URL: starting again would throw that URL away.
	const FString Waiting = Session.GetAuthorizationUrl();
	if (Session.IsAwaitingBrowser() && !Waiting.IsEmpty())
	{
		return Waiting;
	}
	// Requested on the user's behalf, so a failure shows as the toolbar's Sign in shows it.
	Services->bSignInRequested = true;
	Session.SignInInteractive(false);
	return Session.GetAuthorizationUrl();
}
