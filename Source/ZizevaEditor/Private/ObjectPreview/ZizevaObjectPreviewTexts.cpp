// The texts of the object-id preview that are built from its records.

#include "ObjectPreview/ZizevaObjectPreview.h"

#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "ISequencer.h"
#include "ClipRender/ZizevaClipRender.h"
#include "ZizevaEditorServices.h"
#include "ClipRender/ZizevaGraphSend.h"

#define LOCTEXT_NAMESPACE "ZizevaObjectPreview"

namespace
{
	/** Two decimals, always shown. */
	const FNumberFormattingOptions& ShareFormat()
	{
		static const FNumberFormattingOptions Options = FNumberFormattingOptions().SetMinimumFractionalDigits(2).SetMaximumFractionalDigits(2);
		return Options;
	}

	/** Up to the given decimals without trailing zeros, no grouping. */
	FNumberFormattingOptions DepthFormat(int32 MaxFractionalDigits)
	{
		return FNumberFormattingOptions().SetUseGrouping(false).SetMinimumFractionalDigits(0).SetMaximumFractionalDigits(MaxFractionalDigits);
	}

	const FNumberFormattingOptions& UnclaimedFormat()
	{
		static const FNumberFormattingOptions Options = FNumberFormattingOptions().SetMinimumFractionalDigits(1).SetMaximumFractionalDigits(1);
		return Options;
	}

	const FNumberFormattingOptions& SecondsFormat()
	{
		static const FNumberFormattingOptions Options = FNumberFormattingOptions().SetMinimumFractionalDigits(2).SetMaximumFractionalDigits(2);
		return Options;
	}

	/** Digits, spaces and separators that end a numbered label ("Rock_01", "Lamp 3"). */
	bool IsLabelSuffixChar(TCHAR Char)
	{
		return FChar::IsDigit(Char) || Char == TEXT(' ') || Char == TEXT('-') || Char == TEXT('.') || Char == TEXT('_');
	}

	TCHAR FoldAscii(TCHAR Char)
	{
		return (Char >= TEXT('A') && Char <= TEXT('Z')) ? TCHAR(Char - TEXT('A') + TEXT('a')) : Char;
	}

	TArray<FString> FolderSegments(const FString& Path)
	{
		TArray<FString> Segments;
		Path.ParseIntoArray(Segments, TEXT("/"), true);
		return Segments;
	}
}

FText ZizevaObjectPreview::ReasonLabel(EZizevaIdReason Reason)
{
	switch (Reason)
	{
	case EZizevaIdReason::Always: return LOCTEXT("ReasonAlways", "Always");
	case EZizevaIdReason::Never: return LOCTEXT("ReasonNever", "Never");
	case EZizevaIdReason::Subject: return LOCTEXT("ReasonSubject", "Subject");
	case EZizevaIdReason::Measured: return LOCTEXT("ReasonMeasured", "Size");
	case EZizevaIdReason::Group: return LOCTEXT("ReasonGroup", "Group");
	case EZizevaIdReason::BelowMin: return LOCTEXT("ReasonBelowMin", "Too small");
	case EZizevaIdReason::Shared: return LOCTEXT("ReasonShared", "Ids ran out");
	case EZizevaIdReason::NoPixels: return LOCTEXT("ReasonNoPixels", "Hidden");
	default: return LOCTEXT("ReasonNotMeasured", "Not measured");
	}
}

FText ZizevaObjectPreview::ReasonWhy(EZizevaIdReason Reason)
{
	switch (Reason)
	{
	case EZizevaIdReason::Always: return LOCTEXT("WhyAlways", "A tag or a rule asks for an id.");
	case EZizevaIdReason::Never: return LOCTEXT("WhyNever", "A tag or a rule refuses an id. It reads as background in the object id pass.");
	case EZizevaIdReason::Subject: return LOCTEXT("WhySubject", "A subject: the sequence animates it, or it is a pawn or a skeletal mesh. It gets an id ahead of larger props.");
	case EZizevaIdReason::Measured: return LOCTEXT("WhyMeasured", "Its share of the frame earned an id.");
	case EZizevaIdReason::Group: return LOCTEXT("WhyGroup", "The actors of the group share one id.");
	case EZizevaIdReason::BelowMin: return LOCTEXT("WhyBelowMin", "It fills less of the frame than Min Listed Share.");
	case EZizevaIdReason::Shared: return LOCTEXT("WhyShared", "It shows, but the 254 ids ran out. It shares id 255.");
	case EZizevaIdReason::NoPixels: return LOCTEXT("WhyNoPixels", "The capture measured it, and no pixel of it shows. Something in front hides it.");
	default: return LOCTEXT("WhyNotMeasured", "No measurement pass reached it.");
	}
}

FText ZizevaObjectPreview::DecidedByText(const FZizevaPreviewObject& Row, TArrayView<const FZizevaObjectRule> Rules)
{
	FText Text;
	switch (EffectiveSource(Row))
	{
	case EZizevaIdSource::Tag:
		Text = FText::Format(LOCTEXT("ByTag", "Tag {0}"), FText::FromName(Row.Tag));
		break;
	case EZizevaIdSource::Rule:
		if (Rules.IsValidIndex(Row.RuleIndex) && !Rules[Row.RuleIndex].Pattern.IsEmpty())
		{
			Text = FText::Format(LOCTEXT("ByRulePattern", "Rule {0} \u00B7 {1}"), Row.RuleIndex, FText::FromString(Rules[Row.RuleIndex].Pattern));
		}
		else
		{
			Text = FText::Format(LOCTEXT("ByRule", "Rule {0}"), Row.RuleIndex);
		}
		break;
	case EZizevaIdSource::Folder:
		Text = FText::Format(LOCTEXT("ByFolder", "Folder {0}"), FText::FromString(Row.Label));
		break;
	case EZizevaIdSource::Environment:
		Text = FText::Format(LOCTEXT("ByEnvironment", "Environment {0}"), FText::FromString(Row.Label));
		break;
	default:
		Text = LOCTEXT("ByAutomatic", "Automatic");
		break;
	}
	if (Row.bDepthMatch)
	{
		Text = FText::Format(LOCTEXT("ByDepthMatch", "{0} \u00B7 depth match"), Text);
	}
	return Text;
}

FText ZizevaObjectPreview::DepthText(float Depth, bool bFromBounds)
{
	if (!IsValidDepth(Depth))
	{
		return FText::GetEmpty();
	}
	// The unit is chosen before rounding, so 999.99 m reads "1000 m".
	const double Metres = double(Depth) * 0.01;
	FText Text;
	if (Metres >= 1000.0)
	{
		const FNumberFormattingOptions Options = DepthFormat(1);
		Text = FText::Format(LOCTEXT("DepthKm", "{0} km"), FText::AsNumber(Metres * 0.001, &Options));
	}
	else
	{
		const FNumberFormattingOptions Options = DepthFormat(Metres < 100.0 ? 1 : 0);
		Text = FText::Format(LOCTEXT("DepthM", "{0} m"), FText::AsNumber(Metres, &Options));
	}
	if (bFromBounds)
	{
		Text = FText::Format(LOCTEXT("DepthFromBounds", "\u2248{0}"), Text);
	}
	return Text;
}

FText ZizevaObjectPreview::PercentText(float Share)
{
	return FText::AsPercent(Share, &ShareFormat());
}

FText ZizevaObjectPreview::IdCellText(const FZizevaPreviewObject& Row)
{
	if (Row.Reason == EZizevaIdReason::Never || uint32(Row.ObjectId) - 1u >= 255u)
	{
		return LOCTEXT("NoIdDash", "\u2014");
	}
	return FText::AsNumber(Row.ObjectId, &FNumberFormattingOptions::DefaultNoGrouping());
}

FText ZizevaObjectPreview::HoverText(const FZizevaPreviewObject* Row, int32 StencilId, float SharedShare, float PixelDepth)
{
	const FText PixelDepthText = DepthText(PixelDepth, false);
	FText Main;
	FText DepthPart = PixelDepthText;
	if (Row)
	{
		if (HasOwnId(*Row))
		{
			Main = FText::Format(LOCTEXT("HoverOwn", "{0} \u00B7 id {1} \u00B7 {2}"), FText::FromString(Row->Label), Row->ObjectId, PercentText(Row->ScreenShare));
		}
		else if (Row->Reason != EZizevaIdReason::Never && Row->ObjectId == 255)
		{
			Main = FText::Format(LOCTEXT("HoverSharesId", "{0} \u00B7 shares id 255 \u00B7 {1}"), FText::FromString(Row->Label), PercentText(Row->ScreenShare));
		}
		else
		{
			Main = FText::Format(LOCTEXT("HoverNoId", "{0} \u00B7 no id"), FText::FromString(Row->Label));
		}
		if (DepthPart.IsEmpty())
		{
			DepthPart = DepthText(Row->Depth, Row->bDepthFromBounds);
		}
	}
	else if (StencilId == 255)
	{
		Main = FText::Format(LOCTEXT("HoverShared", "Shared id 255 \u00B7 {0}"), PercentText(SharedShare));
	}
	else if (StencilId < 1)
	{
		return PixelDepthText.IsEmpty() ? FText::GetEmpty() : FText::Format(LOCTEXT("HoverNothing", "No object \u00B7 {0}"), PixelDepthText);
	}
	else
	{
		Main = FText::Format(LOCTEXT("HoverUnknown", "Id {0}"), StencilId);
	}
	return DepthPart.IsEmpty() ? Main : FText::Format(LOCTEXT("HoverWithDepth", "{0} \u00B7 {1}"), Main, DepthPart);
}

FText ZizevaObjectPreview::SourceText(const FString& CameraName, TOptional<int32> Frame)
{
	if (!Frame.IsSet())
	{
		return FText::GetEmpty();
	}
	const FText FrameText = FText::AsNumber(Frame.GetValue(), &FNumberFormattingOptions::DefaultNoGrouping());
	if (CameraName.IsEmpty())
	{
		return FText::Format(LOCTEXT("SourceFrame", "frame {0}"), FrameText);
	}
	return FText::Format(LOCTEXT("SourceCameraFrame", "{0} \u00B7 frame {1}"), FText::FromString(CameraName), FrameText);
}

FZizevaPreviewFooter ZizevaObjectPreview::BuildFooterTexts(const FZizevaPreviewCounts& Counts, TOptional<float> UnclaimedShare, TOptional<double> RenderSeconds)
{
	FZizevaPreviewFooter Footer;
	Footer.OwnIdsFill = FMath::Clamp(float(Counts.OwnId) * 0.003937008f, 0.f, 1.f);
	Footer.OwnIdsText = FText::Format(LOCTEXT("FooterOwnIds", "{0} / {1} own ids"), Counts.OwnId, 254);
	Footer.SharedText = FText::Format(LOCTEXT("FooterShared", "{0} share id 255"), Counts.Shared);
	Footer.NeverText = FText::Format(LOCTEXT("FooterNever", "{0} never"), Counts.Never);
	if (UnclaimedShare.IsSet())
	{
		Footer.UnclaimedText = FText::Format(LOCTEXT("FooterUnclaimedShare", "{0} unclaimed"), FText::AsPercent(UnclaimedShare.GetValue(), &UnclaimedFormat()));
	}
	if (RenderSeconds.IsSet())
	{
		Footer.RenderTimeText = FText::Format(LOCTEXT("FooterRenderTime", "Rendered in {0} s"), FText::AsNumber(RenderSeconds.GetValue(), &SecondsFormat()));
	}
	return Footer;
}

FText ZizevaObjectPreview::BusyReason(const TSharedPtr<FZizevaEditorServices>& Services, const TSharedPtr<ISequencer>& Sequencer)
{
	if (!Sequencer.IsValid() || Sequencer->GetFocusedMovieSceneSequence() == nullptr)
	{
		return LOCTEXT("NoSequence", "Open a sequence in Sequencer first.");
	}
	if (GEditor && (GEditor->IsPlaySessionInProgress() || GEditor->IsPlaySessionRequestQueued()))
	{
		return LOCTEXT("InPie", "Stop the play session first.");
	}
	if (!Services.IsValid())
	{
		return FText::GetEmpty();
	}
	if (Services->ClipRender.IsValid() && Services->ClipRender->HasJob())
	{
		return Services->ClipRender->BusyReason();
	}
	if (Services->GraphSend.IsValid() && Services->GraphSend->IsRunning())
	{
		return LOCTEXT("GraphRunning", "A graph send is running. Try again when it finishes.");
	}
	return FText::GetEmpty();
}

FText ZizevaObjectPreview::SelectionRefusalText(TArrayView<const FZizevaLevelRefusal> Refusals)
{
	TArray<FText> Lines;
	for (int32 Index = 0; Index < Refusals.Num() && Index < 3; ++Index)
	{
		const FZizevaLevelRefusal& Refusal = Refusals[Index];
		const FText Actor = FText::FromString(Refusal.ActorLabel);
		switch (Refusal.Kind)
		{
		case EZizevaLevelRefusal::Parent:
			Lines.Add(FText::Format(LOCTEXT("RefusedParent", "{0}: selected its parent {1}."), Actor, FText::FromString(Refusal.ParentLabel)));
			break;
		case EZizevaLevelRefusal::Locked:
			Lines.Add(FText::Format(LOCTEXT("RefusedLocked", "{0}: its level is locked."), Actor));
			break;
		default:
			Lines.Add(FText::Format(LOCTEXT("RefusedUnselectable", "{0}: you cannot select it in the level."), Actor));
			break;
		}
	}
	if (Refusals.Num() > 3)
	{
		Lines.Add(FText::Format(LOCTEXT("RefusedMore", "And {0} more."), Refusals.Num() - 3));
	}
	return Lines.Num() == 0 ? FText::GetEmpty() : FText::Join(FText::FromString(TEXT("\n")), Lines);
}

FText ZizevaObjectPreview::SelectedInLevelText(int32 Selected, int32 Total)
{
	return FText::Format(LOCTEXT("ToLevelCount", "Selected {0} of {1} {1}|plural(one=actor,other=actors) in the level."), Selected, Total);
}

FString ZizevaObjectPreview::SuggestGroupName(const TArray<FString>& TagGroupNames, const TArray<FString>& ActorLabels, const TArray<FString>& FolderPaths)
{
	TArray<FString> Groups;
	for (const FString& Name : TagGroupNames)
	{
		const FString Trimmed = Name.TrimStartAndEnd();
		if (!Trimmed.IsEmpty() && !Groups.ContainsByPredicate([&Trimmed](const FString& Seen) { return Seen.Equals(Trimmed, ESearchCase::IgnoreCase); }))
		{
			Groups.Add(Trimmed);
		}
	}
	if (Groups.Num() == 1)
	{
		return Groups[0];
	}

	if (ActorLabels.Num() > 0)
	{
		FString Stem = ActorLabels[0];
		for (int32 Index = 1; Index < ActorLabels.Num(); ++Index)
		{
			const FString& Label = ActorLabels[Index];
			int32 Common = 0;
			while (Common < Stem.Len() && Common < Label.Len() && FoldAscii(Stem[Common]) == FoldAscii(Label[Common]))
			{
				++Common;
			}
			Stem.LeftInline(Common);
		}
		int32 End = Stem.Len();
		while (End > 0 && IsLabelSuffixChar(Stem[End - 1]))
		{
			--End;
		}
		Stem.LeftInline(End);
		Stem.TrimStartAndEndInline();
		if (Stem.Len() >= 3)
		{
			return Stem;
		}
	}

	if (FolderPaths.Num() > 0)
	{
		TArray<FString> Common = FolderSegments(FolderPaths[0]);
		for (int32 Index = 1; Index < FolderPaths.Num() && Common.Num() > 0; ++Index)
		{
			const TArray<FString> Segments = FolderSegments(FolderPaths[Index]);
			int32 Kept = 0;
			while (Kept < Common.Num() && Kept < Segments.Num() && Common[Kept].Equals(Segments[Kept], ESearchCase::IgnoreCase))
			{
				++Kept;
			}
			Common.SetNum(Kept);
		}
		if (Common.Num() > 0)
		{
			return Common.Last();
		}
	}
	return TEXT("Group");
}

#undef LOCTEXT_NAMESPACE
