// The panel's picture and its two selections: the highlights and overlay of the id frame, the hover line, the
// id frame's clicks, boxes, Alt-clicks and framing, and the exchange of selections with the level.
#include "ObjectPreview/SZizevaObjectPreview.h"

#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/Engine.h"
#include "GameFramework/Actor.h"
#include "LevelUtils.h"
#include "Selection.h"
#include "ObjectPreview/SZizevaIdFrame.h"
#include "Widgets/Views/STreeView.h"
#include "Commands/ZizevaCommandRouter.h"
#include "ZizevaNotifications.h"

#define LOCTEXT_NAMESPACE "SZizevaObjectPreview"

namespace
{
	/** A selection-parent chain longer than this ends at the last parent reached. */
	constexpr int32 MaxSelectionParents = 16;

	AActor* RootSelectionParent(AActor* Actor)
	{
		AActor* Root = Actor;
		for (int32 Step = 0; Step < MaxSelectionParents && Root != nullptr; ++Step)
		{
			AActor* Parent = Root->GetSelectionParent();
			if (Parent == nullptr || Parent == Root)
			{
				break;
			}
			Root = Parent;
		}
		return Root;
	}

	bool HasModifier(const FModifierKeysState& Modifiers)
	{
		return Modifiers.IsControlDown() || Modifiers.IsCommandDown();
	}

	/** The actor paths an item stands for: a member's own path, else every actor of its object. */
	TArray<FString> ItemPaths(const SZizevaObjectPreview::FItem& Item)
	{
		return Item.MemberName.IsEmpty() ? ZizevaObjectPreview::RowNames(Item.Object) : TArray<FString>{Item.MemberName};
	}
}

// ---- Highlights and overlay ----

void SZizevaObjectPreview::UpdateHighlights()
{
	const int32 Count = Objects.Num();
	Highlights.Init(0, Count + 1);
	if (TreeView.IsValid())
	{
		for (const FItemPtr& Item : TreeView->GetSelectedItems())
		{
			if (Item.IsValid() && Item->Index + 1 >= 0 && Item->Index + 1 <= Count)
			{
				Highlights[Item->Index + 1] |= ZizevaOwnerFlags::Selected;
			}
		}
	}
	if (HoveredObject >= 1 && HoveredObject <= Count)
	{
		Highlights[HoveredObject] |= ZizevaOwnerFlags::Hovered;
	}
	for (const int32 Number : BoxObjects)
	{
		if (Number >= 0 && Number <= Count)
		{
			Highlights[Number] |= ZizevaOwnerFlags::Emphasised;
		}
	}
	for (const FItemPtr& Row : Rows)
	{
		if (Row->InLevel != 0 && Row->Index + 1 >= 0 && Row->Index + 1 <= Count)
		{
			Highlights[Row->Index + 1] |= ZizevaOwnerFlags::LevelSelected;
		}
	}
}

void SZizevaObjectPreview::UpdateOverlay()
{
	if (!IdFrame.IsValid())
	{
		return;
	}
	if (FramePixels.IsEmpty())
	{
		IdFrame->ClearFrame();
		return;
	}
	FZizevaOverlayInput Input;
	Input.Beauty = FramePixels;
	Input.Size = FrameSize;
	Input.Ids = IdPixels;
	Input.Owners = ObjectMap;
	Input.Depth = DepthPixels;
	Input.OwnerFlags = Highlights;
	Input.OwnerColors = ObjectColors;
	Input.Mode = OverlayMode;
	Input.Opacity = Opacity;
	Input.bDimOthers = Highlights.ContainsByPredicate([](uint8 Bits) { return (Bits & ZizevaOwnerFlags::Selected) != 0; });
	Input.bIsolate = bIsolate;
	const FLinearColor Selection = GEngine != nullptr ? GEngine->GetSelectedMaterialColor() : FLinearColor(0.828f, 0.364f, 0.003f, 1.0f);
	Input.LevelColor = Selection.ToFColorSRGB();
	Input.DepthWindow = Filter.Depth;
	ZizevaObjectPreview::ComposeIdOverlay(Input, OverlayPixels);
	IdFrame->SetFrame(OverlayPixels, FrameSize);
}

// ---- The hover line ----

FText SZizevaObjectPreview::GetHoverText() const
{
	if (!HoveredPixel.IsSet() || FramePixels.IsEmpty())
	{
		return FText::GetEmpty();
	}
	const int32 Index = ZizevaObjectPreview::PixelIndexAt(FrameSize, HoveredPixel.GetValue(), FrameSize);
	const int32 StencilId = IdPixels.IsValidIndex(Index) ? IdPixels[Index] : 0;
	const float Depth = DepthPixels.IsValidIndex(Index) ? DepthPixels[Index] : 0.f;
	const FZizevaPreviewObject* Object = HoveredObject >= 1 && HoveredObject <= Objects.Num() ? &Objects[HoveredObject - 1] : nullptr;
	const FText Line = ZizevaObjectPreview::HoverText(Object, StencilId, SharedIdShare, Depth);
	if (Object != nullptr && !RowForObjectNumber(HoveredObject).IsValid())
	{
		return FText::Format(LOCTEXT("HoverFiltered", "{0} \u00b7 hidden by a filter"), Line);
	}
	return Line;
}

// ---- Id frame events ----

uint16 SZizevaObjectPreview::RowNumberAt(TOptional<FIntPoint> Pixel) const
{
	if (!Pixel.IsSet() || int64(ObjectMap.Num()) != int64(FrameSize.X) * int64(FrameSize.Y))
	{
		return 0;
	}
	const int32 Index = ZizevaObjectPreview::PixelIndexAt(FrameSize, Pixel.GetValue(), FrameSize);
	return ObjectMap.IsValidIndex(Index) ? ObjectMap[Index] : 0;
}

void SZizevaObjectPreview::OnFrameHover(TOptional<FIntPoint> Pixel)
{
	HoveredPixel = Pixel;
	const int32 Number = RowNumberAt(Pixel);
	if (Number != HoveredObject)
	{
		HoveredObject = Number;
		UpdateHighlights();
		UpdateOverlay();
	}
}

void SZizevaObjectPreview::OnFrameClick(TOptional<FIntPoint> Pixel, const FModifierKeysState& Modifiers)
{
	const FItemPtr Row = RowForObjectNumber(RowNumberAt(Pixel));
	const TArray<FItemPtr> One = Row.IsValid() ? TArray<FItemPtr>{Row} : TArray<FItemPtr>();
	if (HasModifier(Modifiers))
	{
		if (Row.IsValid())
		{
			const bool bSelected = TreeView.IsValid() && TreeView->IsItemSelected(Row);
			SetSelection(One, !bSelected, bSelected);
		}
	}
	else if (Modifiers.IsShiftDown())
	{
		if (Row.IsValid())
		{
			SetSelection(One, true, false);
		}
	}
	else
	{
		SetSelection(One, false, false);
	}
	if (Row.IsValid() && TreeView.IsValid())
	{
		TreeView->RequestScrollIntoView(Row);
	}
}

void SZizevaObjectPreview::OnFrameBoxSelect(const FIntRect& Box, const FModifierKeysState& Modifiers, bool bCommit)
{
	BoxObjects.Reset();
	TArray<FItemPtr> Boxed;
	for (const int32 Number : ZizevaObjectPreview::OwnersInBox(ObjectMap, FrameSize, Box, ObjectPixelCounts))
	{
		if (const FItemPtr Row = RowForObjectNumber(Number))
		{
			Boxed.Add(Row);
			BoxObjects.Add(Number);
		}
	}
	if (!bCommit)
	{
		UpdateHighlights();
		UpdateOverlay();
		return;
	}
	BoxObjects.Reset();
	if (HasModifier(Modifiers))
	{
		SetSelection(Boxed, false, true);
	}
	else
	{
		SetSelection(Boxed, Modifiers.IsShiftDown(), false);
	}
}

void SZizevaObjectPreview::OnFrameAltClick(TOptional<FIntPoint> Pixel)
{
	const int32 Index = Pixel.IsSet() ? ZizevaObjectPreview::PixelIndexAt(FrameSize, Pixel.GetValue(), FrameSize) : INDEX_NONE;
	const float Depth = DepthPixels.IsValidIndex(Index) ? DepthPixels[Index] : 0.f;
	if (!ZizevaObjectPreview::IsValidDepth(Depth) || !HasValidDepthRange())
	{
		return;
	}
	Filter.Depth.Far = Depth;
	Filter.Depth.bOpenFar = Depth >= FrameDepthFar;
	if (!Filter.Depth.bOpenNear && Depth < Filter.Depth.Near)
	{
		Filter.Depth.bOpenNear = true;
	}
	ApplyFilters();
	UpdateOverlay();
}

void SZizevaObjectPreview::FrameSelection()
{
	if (!IdFrame.IsValid())
	{
		return;
	}
	const FIntRect Rect = ZizevaObjectPreview::MarkedIdBounds(ObjectMap, FrameSize, Highlights, ZizevaOwnerFlags::Selected);
	if (Rect.Area() < 1)
	{
		IdFrame->ResetView();
	}
	else
	{
		IdFrame->FocusOnPixelRect(Rect);
	}
}

// ---- Level selection ----

TArray<AActor*> SZizevaObjectPreview::GetSelectedRowActors() const
{
	TArray<AActor*> Actors;
	if (!TreeView.IsValid())
	{
		return Actors;
	}
	for (const FItemPtr& Item : TreeView->GetSelectedItems())
	{
		if (!Item.IsValid())
		{
			continue;
		}
		for (const FString& Path : ItemPaths(*Item))
		{
			if (AActor* Actor = FZizevaCommandRouter::FindActorByPath(Path))
			{
				Actors.AddUnique(Actor);
			}
		}
	}
	return Actors;
}

int32 SZizevaObjectPreview::CountSelectedActors() const
{
	if (!TreeView.IsValid())
	{
		return 0;
	}
	TSet<FString> Paths;
	for (const FItemPtr& Item : TreeView->GetSelectedItems())
	{
		if (Item.IsValid())
		{
			Paths.Append(ItemPaths(*Item));
		}
	}
	return Paths.Num();
}

TSet<FString> SZizevaObjectPreview::GetLevelSelectionPaths() const
{
	TSet<FString> Paths;
	USelection* Selection = GEditor != nullptr ? GEditor->GetSelectedActors() : nullptr;
	if (Selection == nullptr)
	{
		return Paths;
	}
	for (FSelectionIterator It(*Selection); It; ++It)
	{
		if (const AActor* Actor = Cast<AActor>(*It))
		{
			Paths.Add(Actor->GetPathName());
		}
	}
	return Paths;
}

bool SZizevaObjectPreview::MarkLevelSelection(const TSet<FString>& Paths)
{
	bHasLevelSelection = !Paths.IsEmpty();
	bool bChanged = false;
	for (const FItemPtr& Row : Rows)
	{
		const uint8 Match = ZizevaObjectPreview::SelectionMatch(Row->Object, Paths);
		bChanged |= (Match == 0) != (Row->InLevel == 0);
		Row->InLevel = Match;
		for (const FItemPtr& Member : Row->Children)
		{
			Member->InLevel = Match != 0 && Paths.Contains(Member->MemberName) ? 2 : 0;
		}
	}
	return bChanged;
}

void SZizevaObjectPreview::OnLevelSelectionChanged(UObject* Selection)
{
	if (bSyncingSelection || bClosed || GEditor == nullptr)
	{
		return;
	}
	if (Selection != nullptr && Selection != GEditor->GetSelectedActors())
	{
		return;
	}
	if (MarkLevelSelection(GetLevelSelectionPaths()))
	{
		UpdateHighlights();
		UpdateOverlay();
	}
}

void SZizevaObjectPreview::OnLevelSelectNone()
{
	if (bSyncingSelection || bClosed)
	{
		return;
	}
	if (MarkLevelSelection(TSet<FString>()))
	{
		UpdateHighlights();
		UpdateOverlay();
	}
}

void SZizevaObjectPreview::OnTreeSelectionChanged()
{
	const int32 KeysBefore = SelectedKeys.Num();
	SelectedKeys.Reset();
	if (TreeView.IsValid())
	{
		const TArray<FItemPtr> Selected = TreeView->GetSelectedItems();
		for (const FItemPtr& Item : Selected)
		{
			if (Item.IsValid())
			{
				SelectedKeys.Add(RowKey(*Item));
			}
		}
		if (KeysBefore == 0 && Selected.Num() == 1)
		{
			TreeView->RequestScrollIntoView(Selected[0]);
		}
	}
	UpdateHighlights();
	UpdateOverlay();
}

void SZizevaObjectPreview::SelectRowsInLevel()
{
	if (GEditor == nullptr || bClosed)
	{
		return;
	}
	const TArray<AActor*> Actors = GetSelectedRowActors();
	USelection* Selection = GEditor->GetSelectedActors();
	if (Actors.IsEmpty() || Selection == nullptr)
	{
		return;
	}
	TArray<AActor*> ToSelect;
	for (AActor* Actor : Actors)
	{
		ToSelect.AddUnique(RootSelectionParent(Actor));
	}
	{
		TGuardValue<bool> Guard(bSyncingSelection, true);
		Selection->BeginBatchSelectOperation();
		GEditor->SelectNone(false, true, false);
		for (AActor* Actor : ToSelect)
		{
			GEditor->SelectActor(Actor, true, false, true, false);
		}
		Selection->EndBatchSelectOperation(false);
		GEditor->NoteSelectionChange(true);
	}

	TArray<FZizevaLevelRefusal> Refusals;
	for (AActor* Actor : Actors)
	{
		if (Actor->IsSelected())
		{
			continue;
		}
		AActor* Root = RootSelectionParent(Actor);
		const bool bParentSelected = Root != Actor && Root->IsSelected();
		FZizevaLevelRefusal& Refusal = Refusals.AddDefaulted_GetRef();
		Refusal.ActorLabel = Actor->GetActorLabel();
		Refusal.Kind = ZizevaObjectPreview::RefusalKind(bParentSelected, FLevelUtils::IsLevelLocked(Root));
		if (bParentSelected)
		{
			Refusal.ParentLabel = Root->GetActorLabel();
		}
	}
	if (MarkLevelSelection(GetLevelSelectionPaths()))
	{
		UpdateHighlights();
		UpdateOverlay();
	}
	if (!Refusals.IsEmpty())
	{
		ZizevaNotifications::ShowErrorWithDetail(ZizevaObjectPreview::SelectedInLevelText(Actors.Num() - Refusals.Num(), Actors.Num()),
			ZizevaObjectPreview::SelectionRefusalText(Refusals));
	}
}

void SZizevaObjectPreview::SelectRowsFromLevel()
{
	if (GEditor == nullptr || !TreeView.IsValid())
	{
		return;
	}
	const TSet<FString> Paths = GetLevelSelectionPaths();
	if (Paths.IsEmpty())
	{
		return;
	}
	TArray<FItemPtr> Targets;
	for (const FItemPtr& Row : FilteredRows)
	{
		const uint8 Match = ZizevaObjectPreview::SelectionMatch(Row->Object, Paths);
		if (Match == 2)
		{
			Targets.Add(Row);
		}
		else if (Match == 1)
		{
			TreeView->SetItemExpansion(Row, true);
			for (const FItemPtr& Member : Row->Children)
			{
				if (Paths.Contains(Member->MemberName))
				{
					Targets.Add(Member);
				}
			}
		}
	}
	if (!Targets.IsEmpty())
	{
		SetSelection(Targets, false, false);
		TreeView->RequestScrollIntoView(Targets[0]);
		return;
	}
	const bool bFiltered = Rows.ContainsByPredicate([&Paths](const FItemPtr& Row) { return ZizevaObjectPreview::SelectionMatch(Row->Object, Paths) != 0; });
	ZizevaNotifications::ShowErrorWithDetail(
		bFiltered ? LOCTEXT("FromLevelFiltered", "The filters hide the selected actors.") : LOCTEXT("FromLevelNone", "None of the selected actors is in this frame."), FText::GetEmpty());
}

#undef LOCTEXT_NAMESPACE
