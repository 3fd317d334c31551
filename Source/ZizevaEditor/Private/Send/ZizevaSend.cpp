// The send component's project, its caches of documents and projects, what the user's browser shows, and the
// targets, labels and menu entries built from them.
#include "Send/ZizevaSend.h"

#include "Shared/ZizevaProjectCreation.h"

#include "Editor.h"
#include "Editor/EditorEngine.h"
#include "Engine/Engine.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "Misc/App.h"
#include "UObject/Package.h"
#include "ZizevaApi.h"
#include "ZizevaEditorPreferences.h"
#include "ZizevaEditorServices.h"
#include "ZizevaLink.h"
#include "Link/ZizevaLinkFlow.h"
#include "Shared/ZizevaProjectCreation.h"
#include "ZizevaNotifications.h"
#include "ZizevaStyle.h"
#include "ZizevaUploader.h"
#include "ZizevaOutsideText.h"

// Tracks which project and document content is sent to, and turns that into target choices and
// display text. FetchDocuments and FetchProjects fill the caches asynchronously, while
// SetRemoteView records what the browser reports. SnapshotState copies the documents, view and
// last target into a plain struct, and ResolveTargets picks the default from that struct alone. A
// linked project overrides the one picked in the preferences, so code needing the project id goes
// through ResolveProjectId. Changes to the picked project and successful fetches are announced
// through Services->OnChanged.
DEFINE_LOG_CATEGORY(LogZizevaSend);

#define LOCTEXT_NAMESPACE "ZizevaSend"

namespace
{
	const TCHAR* const DocPrefix = TEXT("doc:");

	/** The document id of a "doc:<id>" surface; false for any other surface. */
	bool DocumentIdOf(const FString& InSurface, FString& OutId)
	{
		if (!InSurface.StartsWith(DocPrefix, ESearchCase::IgnoreCase))
		{
			return false;
		}
		OutId = InSurface.Mid(FCString::Strlen(DocPrefix));
		return true;
	}

	// Returns the first match, or null. The pointer points into List, so it must not be kept once
	// that array is changed or replaced, as OnDocumentsListed does with Documents.
	const FZizevaSendDocument* FindIn(const TArray<FZizevaSendDocument>& List, const FString& Id)
	{
		return List.FindByPredicate([&Id](const FZizevaSendDocument& Document) { return Document.Id.Equals(Id, ESearchCase::IgnoreCase); });
	}

	bool IsLinked(const FZizevaEditorServices* Services)
	{
		return Services && Services->Link && Services->Link->IsLinked();
	}
}

// Compares only what identifies the destination. Label and view centre are left out, so a retitled
// document or a scrolled whiteboard still counts as the same target.
bool FZizevaSendTarget::operator==(const FZizevaSendTarget& Other) const
{
	return Kind == Other.Kind && DocumentId.Equals(Other.DocumentId, ESearchCase::IgnoreCase) && PanelId.Equals(Other.PanelId, ESearchCase::IgnoreCase)
		&& SceneId.Equals(Other.SceneId, ESearchCase::IgnoreCase);
}

FZizevaSend::FZizevaSend(const TSharedPtr<FZizevaEditorServices>& InServices)
	: Services(InServices)
{
	// The uploader needs a valid Api reference, because ToSharedRef must not be called on a null
	// pointer; without an Api, Uploader stays unset.
	if (Services && Services->Api)
	{
		Uploader = FZizevaUploader::Create(Services->Api.ToSharedRef());
	}
}

FZizevaSend::~FZizevaSend()
{
	Shutdown();
}

// Guards the requests below. Once it returns true, Services and Services->Api can be dereferenced
// without another null check.
bool FZizevaSend::HasApi() const
{
	return Services && Services->Api && !Services->Api->IsShutDown();
}

void FZizevaSend::BroadcastChanged() const
{
	if (Services)
	{
		Services->OnChanged.Broadcast();
	}
}

// The link wins over the preference, so a picked project stays stored but has no effect while the
// editor is linked. The result is empty when there is no link and nothing was picked.
FString FZizevaSend::ResolveProjectId() const
{
	if (IsLinked(Services.Get()))
	{
		return Services->Link->GetProjectId();
	}
	return UZizevaEditorPreferences::Get()->SendProjectId;
}

FString FZizevaSend::ResolveProjectName() const
{
	if (IsUsingPickedProject())
	{
		return UZizevaEditorPreferences::Get()->SendProjectName;
	}
	return Services ? Services->ProjectName : FString();
}

// True only when the preference decides the project: not linked, and a non-empty id stored.
// ResolveProjectName relies on this to take the name from the same source as the id.
bool FZizevaSend::IsUsingPickedProject() const
{
	return !IsLinked(Services.Get()) && !UZizevaEditorPreferences::Get()->SendProjectId.IsEmpty();
}

// Saves to config before broadcasting, so listeners that call ResolveProjectId or
// ResolveProjectName already see the new choice.
void FZizevaSend::SetSendProject(const FString& Id, const FString& Name)
{
	UZizevaEditorPreferences* Prefs = GetMutableDefault<UZizevaEditorPreferences>();
	Prefs->SendProjectId = Id;
	Prefs->SendProjectName = Name;
	Prefs->SaveConfig();
	BroadcastChanged();
}

void FZizevaSend::CreateSendProject()
{
	if (!HasApi())
	{
		return;
	}
	FZizevaProjectsV1CreateProjectRequest Request;
	Request.Name = FApp::GetProjectName();
	Request.AspectRatio = ZizevaLinkFlow::DefaultAspectFor(Services);
	// A project found only later is picked while the send project is still the one it was then.
	const FString PickedBefore = UZizevaEditorPreferences::Get()->SendProjectId;
	const FString Name = Request.Name;
	// A weak pointer keeps a pending request from extending this object's life; the callback pins
	// it and gives up if the object is gone. AsShared requires the object to be owned by a shared
	// pointer already.
	const TWeakPtr<FZizevaSend> WeakSend = AsShared();
	ZizevaProjectCreation::Create(Services.ToSharedRef(), MoveTemp(Request), [WeakSend, PickedBefore, Name](const FZizevaProjectCreationEnd& End)
		{
			const TSharedPtr<FZizevaSend> This = WeakSend.Pin();
			if (!This)
			{
				return;
			}
			const FText Shown = FText::FromString(Name);
			switch (End.Stage)
			{
			case EZizevaProjectCreation::NotMade:
				ZizevaNotifications::ShowError(FText::Format(LOCTEXT("CreateProjectFailed", "Could not create the project: {0}"), FText::FromString(End.CreateError)));
				return;
			// Nothing is picked at this stage, since there is no confirmed project yet. The wait
			// is rounded up, so 2.3 seconds is shown as 3.
			case EZizevaProjectCreation::Waiting:
				ZizevaNotifications::ShowError(FText::Format(LOCTEXT("CreateProjectWaiting",
					"Zizeva has not confirmed the project \"{0}\" ({1}). It may still make it: in {2} s the editor looks for it and picks it for sending if it is there."),
					Shown, FText::FromString(End.CreateError), FText::AsNumber(FMath::CeilToInt(End.WaitSeconds))));
				return;
			case EZizevaProjectCreation::Unknown:
				ZizevaNotifications::ShowError(FText::Format(LOCTEXT("CreateProjectUnknown",
					"Zizeva did not confirm the project \"{0}\" ({1}), and your projects could not be read to see whether it was made ({2}). If Zizeva lists it, pick it in the Send menu."),
					Shown, FText::FromString(End.CreateError), FText::FromString(End.bSignInEnded ? FString(TEXT("the sign-in it was made with ended")) : End.ListError)));
				// The stored choice stays as it was, because neither the creation nor the listing
				// could confirm a project id.
				return;
			case EZizevaProjectCreation::Made:
				break;
			}
			// Protects a choice made during the wait. If PickedBefore was "p1" and the user has
			// since picked "p2", the late project is only announced and "p2" stays. A project
			// confirmed without the later look skips this test and is picked at once.
			if (End.bLookedFor && !UZizevaEditorPreferences::Get()->SendProjectId.Equals(PickedBefore, ESearchCase::IgnoreCase))
			{
				ZizevaNotifications::ShowSuccess(FText::Format(LOCTEXT("CreateProjectMadeNotPicked", "Zizeva made the project \"{0}\" after all; pick it in the Send menu to send to it."), Shown));
				This->FetchProjects();
				return;
			}
			UZizevaEditorPreferences* Prefs = GetMutableDefault<UZizevaEditorPreferences>();
			Prefs->SendProjectId = End.ProjectId;
			Prefs->SendProjectName = End.ProjectName;
			Prefs->SaveConfig();
			This->BroadcastChanged();
			// Refreshes the cached project list so that it can include the project just made.
			This->FetchProjects();
		});
}

// At most one document request runs at a time; a call during a running one is dropped. That loses
// nothing when the project changes midway, because OnDocumentsListed compares projects and fetches
// again.
void FZizevaSend::FetchDocuments()
{
	if (bFetchingDocuments || !HasApi())
	{
		return;
	}
	const FString ProjectId = ResolveProjectId();
	if (ProjectId.IsEmpty())
	{
		return;
	}
	bFetchingDocuments = true;
	FZizevaDocumentsV1ListDocumentsRequest Request;
	Request.ProjectId = ProjectId;
	// ProjectId is captured by value next to the weak pointer, so the answer can be matched to the
	// project it was asked for, whatever is selected by then.
	const TWeakPtr<FZizevaSend> WeakSend = AsShared();
	Services->Api->Documents()->ListDocuments(Request, [WeakSend, ProjectId](const TProtoResult<FZizevaDocumentsV1ListDocumentsResponse>& Result)
		{
			const TSharedPtr<FZizevaSend> This = WeakSend.Pin();
			if (!This)
			{
				return;
			}
			TArray<FZizevaSendDocument> Listed;
			if (Result.bOk)
			{
				// Both groups go into one flat list, Documents first and Attached after, so later
				// lookups need not know which group an entry came from.
				for (const TArray<FZizevaDocumentsV1DocumentSummary>* Group : {&Result.Value().Documents, &Result.Value().Attached})
				{
					for (const FZizevaDocumentsV1DocumentSummary& Summary : *Group)
					{
						Listed.Add({Summary.Id, Summary.Kind, Summary.Title});
					}
				}
			}
			This->OnDocumentsListed(Result.bOk, ProjectId, MoveTemp(Listed), Result.bOk ? FString() : Result.Error().Message);
		});
}

// Takes the answer only if it still fits the current project. A failed request leaves the cached
// documents untouched and sends no broadcast.
void FZizevaSend::OnDocumentsListed(bool bOk, const FString& ForProject, TArray<FZizevaSendDocument> Listed, const FString& Error)
{
	// Must be cleared before anything else: the FetchDocuments call for a changed project would
	// otherwise see the flag still set and return without asking.
	bFetchingDocuments = false;
	if (!ResolveProjectId().Equals(ForProject, ESearchCase::IgnoreCase))
	{
		// The send project changed while the list was on its way: the answer belongs to the old one.
		FetchDocuments();
		return;
	}
	if (!bOk)
	{
		UE_LOG(LogZizevaSend, Warning, TEXT("ListDocuments failed: %s"), *ZizevaOutsideText::OneLine(Error));
		return;
	}
	Documents = MoveTemp(Listed);
	BroadcastChanged();
}

// Asks for a single page of 20 projects, sorted by "-updated"; further pages are not requested, so
// the cache holds one page at most.
void FZizevaSend::FetchProjects()
{
	if (bFetchingProjects || !HasApi())
	{
		return;
	}
	bFetchingProjects = true;
	FZizevaProjectsV1ListProjectsRequest Request;
	FZizevaCommonV1PageRequest Page;
	Page.Page = 1;
	Page.PerPage = 20;
	Request.SetPage(Page);
	Request.Sort = TEXT("-updated");
	const TWeakPtr<FZizevaSend> WeakSend = AsShared();
	Services->Api->Projects()->ListProjects(Request, [WeakSend](const TProtoResult<FZizevaProjectsV1ListProjectsResponse>& Result)
		{
			const TSharedPtr<FZizevaSend> This = WeakSend.Pin();
			if (!This)
			{
				return;
			}
			// Cleared on success and failure alike, so a failed request does not block the next
			// one.
			This->bFetchingProjects = false;
			if (!Result.bOk)
			{
				UE_LOG(LogZizevaSend, Warning, TEXT("ListProjects failed: %s"), *ZizevaOutsideText::OneLine(Result.Error().Message));
				return;
			}
			// The old list is dropped only after success, so a failed refresh keeps the previous
			// entries available.
			This->Projects.Reset();
			for (const FZizevaProjectsV1ProjectListItem& Item : Result.Value().Items)
			{
				This->Projects.Add({Item.Id, Item.Name});
			}
			This->BroadcastChanged();
		});
}

const FZizevaSendDocument* FZizevaSend::FindDocument(const FString& Id) const
{
	return FindIn(Documents, Id);
}

// Stores the whole view before looking at the document. A "doc:" surface whose id is not cached
// triggers a fetch, since ResolveTargets needs the document's kind to make it a target. Surfaces
// such as "gallery" or "canvas" never fetch.
void FZizevaSend::SetRemoteView(const FString& InSurface, const FString& InSceneId, const FString& InField, bool bInAway, bool bInHasView, const FVector2D& InViewCentre)
{
	Surface = InSurface;
	SceneId = InSceneId;
	Field = InField;
	bAway = bInAway;
	bHasView = bInHasView;
	ViewCentre = InViewCentre;
	FString DocumentId;
	if (DocumentIdOf(Surface, DocumentId) && !FindDocument(DocumentId))
	{
		FetchDocuments();
	}
}

void FZizevaSend::ResetTarget()
{
	Surface.Reset();
	SceneId.Reset();
	Field.Reset();
	bAway = false;
	bHasView = false;
	ViewCentre = FVector2D(0.0, 0.0);
}

// Documents and the last target belong to the previous project, so both are cleared before the new
// list is requested. If a request for the old project is still running, the fetch here returns
// early and OnDocumentsListed repeats it.
void FZizevaSend::ResetForProject()
{
	Documents.Reset();
	LastTarget = FZizevaSendTarget();
	ResetTarget();
	FetchDocuments();
}

// Leaves the marker fields at their defaults; GetTargetsForMarker fills them in afterwards.
// SceneId is not copied, because the browser's scene plays no part in choosing a target.
FZizevaSendTargetState FZizevaSend::SnapshotState() const
{
	FZizevaSendTargetState State;
	State.Surface = Surface;
	State.Field = Field;
	State.bAway = bAway;
	State.bHasView = bHasView;
	State.ViewCentre = ViewCentre;
	State.Documents = Documents;
	State.LastTarget = LastTarget;
	return State;
}

// Tries sources in a fixed order: the surface on show, the marker's scene, the last target, then
// the gallery. Each hit returns at once, so Default always ends up with a target. It reads only
// State, never the live members.
FZizevaSendTargets FZizevaSend::ResolveTargets(const FZizevaSendTargetState& State)
{
	FZizevaSendTargets Result;
	// An away user's surface is ignored. "script", "canvas" and documents that are uncached or of
	// another kind match nothing in this block and fall through to the later choices.
	if (!State.bAway && !State.Surface.IsEmpty())
	{
		if (State.Surface.Equals(TEXT("gallery"), ESearchCase::IgnoreCase))
		{
			Result.Default = ZizevaSend::MakeGalleryTarget();
			return Result;
		}
		FString DocumentId;
		const FZizevaSendDocument* Document = DocumentIdOf(State.Surface, DocumentId) ? FindIn(State.Documents, DocumentId) : nullptr;
		if (Document && Document->Kind.Equals(TEXT("whiteboard"), ESearchCase::IgnoreCase))
		{
			Result.Default.Kind = EZizevaSendTargetKind::Whiteboard;
			Result.Default.DocumentId = Document->Id;
			Result.Default.Label = ZizevaSend::DocumentLabel(*Document, TEXT("Whiteboard"));
			// The view centre is passed on only for a whiteboard the user is looking at; the flag
			// tells whether the coordinates mean anything.
			Result.Default.bHasViewCentre = State.bHasView;
			Result.Default.ViewCentre = State.ViewCentre;
			return Result;
		}
		if (Document && Document->Kind.Equals(TEXT("storyboard"), ESearchCase::IgnoreCase))
		{
			Result.Default.Kind = EZizevaSendTargetKind::Storyboard;
			Result.Default.DocumentId = Document->Id;
			// For a storyboard, the browser's reported field serves as the panel id, and may be
			// empty.
			Result.Default.PanelId = State.Field;
			Result.Default.Label = ZizevaSend::DocumentLabel(*Document, TEXT("Storyboard"));
			return Result;
		}
	}
	// Reached only when the surface gave no target, so an open whiteboard wins even over a marker
	// that has a scene.
	if (State.bForMarker && !State.MarkerSceneId.IsEmpty())
	{
		Result.Default.Kind = EZizevaSendTargetKind::Scene;
		Result.Default.SceneId = State.MarkerSceneId;
		Result.Default.Label = State.MarkerSceneLabel.IsEmpty() ? FString(TEXT("Scene")) : State.MarkerSceneLabel;
		return Result;
	}
	const FZizevaSendTarget& Last = State.LastTarget;
	// A remembered document counts only while it is in the cached list, so one that has left the
	// project is not offered. A remembered scene is never reused and ends at the gallery fallback.
	const bool bLastDocumentCached = (Last.Kind == EZizevaSendTargetKind::Whiteboard || Last.Kind == EZizevaSendTargetKind::Storyboard)
		&& !Last.DocumentId.IsEmpty() && FindIn(State.Documents, Last.DocumentId) != nullptr;
	if (Last.Kind == EZizevaSendTargetKind::Gallery || bLastDocumentCached)
	{
		Result.Default = Last;
		// The remembered view centre describes an earlier view, not the present one, so it is
		// cleared from the copy.
		Result.Default.bHasViewCentre = false;
		Result.Default.ViewCentre = FVector2D(0.0, 0.0);
		Result.bDefaultIsLast = true;
		return Result;
	}
	Result.Default = ZizevaSend::MakeGalleryTarget();
	return Result;
}

FZizevaSendTargets FZizevaSend::GetTargets() const
{
	return ResolveTargets(SnapshotState());
}

FZizevaSendTargets FZizevaSend::GetTargetsForMarker(const FString& MarkerSceneId) const
{
	FZizevaSendTargetState State = SnapshotState();
	State.bForMarker = true;
	State.MarkerSceneId = MarkerSceneId;
	// The label is worked out here because ResolveTargets has no access to the scene list. An
	// empty scene id keeps the label empty and makes ResolveTargets skip the marker step.
	State.MarkerSceneLabel = MarkerSceneId.IsEmpty() ? FString() : SceneTargetName(MarkerSceneId);
	return ResolveTargets(State);
}

// The gallery comes first, then the whiteboards, then the storyboards, each group in cache order.
// Documents of other kinds are left out. The outer loop over Groups is what keeps the kinds
// together.
TArray<FZizevaSendTarget> FZizevaSend::ListTargetEntries() const
{
	TArray<FZizevaSendTarget> Entries;
	Entries.Add(ZizevaSend::MakeGalleryTarget());
	const struct
	{
		const TCHAR* Kind;
		EZizevaSendTargetKind TargetKind;
	} Groups[] = {{TEXT("whiteboard"), EZizevaSendTargetKind::Whiteboard}, {TEXT("storyboard"), EZizevaSendTargetKind::Storyboard}};
	for (const auto& Group : Groups)
	{
		for (const FZizevaSendDocument& Document : Documents)
		{
			if (Document.Kind.Equals(Group.Kind, ESearchCase::IgnoreCase))
			{
				FZizevaSendTarget& Entry = Entries.AddDefaulted_GetRef();
				Entry.Kind = Group.TargetKind;
				Entry.DocumentId = Document.Id;
				Entry.Label = ZizevaSend::DocumentLabel(Document, Document.Kind);
			}
		}
	}
	return Entries;
}

// Describes what the browser shows, which need not be a valid send target: "script" gets a label
// here though ResolveTargets never picks it. An unrecognised surface is shown as it is.
FText FZizevaSend::TargetLabel() const
{
	if (Surface.IsEmpty())
	{
		return FText::GetEmpty();
	}
	FString Label;
	FString DocumentId;
	if (Surface.Equals(TEXT("script"), ESearchCase::IgnoreCase))
	{
		Label = TEXT("Script");
	}
	else if (Surface.Equals(TEXT("gallery"), ESearchCase::IgnoreCase))
	{
		Label = TEXT("Gallery");
	}
	else if (Surface.Equals(TEXT("canvas"), ESearchCase::IgnoreCase))
	{
		Label = SceneId.IsEmpty() ? FString(TEXT("Scenes")) : SceneTargetName(SceneId);
	}
	else if (DocumentIdOf(Surface, DocumentId))
	{
		const FZizevaSendDocument* Document = FindDocument(DocumentId);
		if (!Document)
		{
			Label = TEXT("Document");
		}
		else
		{
			Label = Document->Kind.IsEmpty() ? FString(TEXT("Document")) : Document->Kind;
			// Label cannot be empty here, so reading the first character is fine. Only ASCII a to
			// z is raised: "whiteboard" with the title "Plan" becomes "Whiteboard · Plan".
			if (Label[0] >= TEXT('a') && Label[0] <= TEXT('z'))
			{
				Label[0] = TCHAR(Label[0] - TEXT('a') + TEXT('A'));
			}
			if (!Document->Title.IsEmpty())
			{
				Label = FString::Printf(TEXT("%s \u00B7 %s"), *Label, *Document->Title);
			}
		}
	}
	else
	{
		Label = Surface;
	}
	if (bAway)
	{
		Label += TEXT(" (away)");
	}
	return FText::FromString(Label);
}

// Names a scene by its rank in Position order, not by the Position value. With positions 10, 20
// and 40, the scene at 40 is "Scene 3". An unknown id gives plain "Scene".
FString FZizevaSend::SceneTargetName(const FString& InSceneId) const
{
	if (!Services)
	{
		return TEXT("Scene");
	}
	// Sorts pointers so the shared Scenes array keeps its order and no scene is copied. TArray
	// dereferences pointer elements for the predicate, which is why it takes references. The
	// stable sort keeps scenes with equal positions in their original order.
	TArray<const FZizevaProjectsV1Scene*> Ordered;
	for (const FZizevaProjectsV1Scene& Scene : Services->Scenes)
	{
		Ordered.Add(&Scene);
	}
	Ordered.StableSort([](const FZizevaProjectsV1Scene& A, const FZizevaProjectsV1Scene& B) { return A.Position < B.Position; });
	for (int32 Index = 0; Index < Ordered.Num(); ++Index)
	{
		if (Ordered[Index]->Id.Equals(InSceneId, ESearchCase::IgnoreCase))
		{
			return FString::Printf(TEXT("Scene %d"), Index + 1);
		}
	}
	return TEXT("Scene");
}

// Returns the package name of the persistent level, or of the world itself when it has no
// persistent level. Empty when there is no editor or no world.
FString ZizevaSend::GetLevelName()
{
	const UWorld* World = GEditor ? GEditor->GetEditorWorldContext().World() : nullptr;
	if (!World)
	{
		return FString();
	}
	const UObject* Level = World->PersistentLevel ? static_cast<const UObject*>(World->PersistentLevel.Get()) : World;
	return Level->GetPackage()->GetName();
}

FText ZizevaSend::SendButtonLabel(const FZizevaSendTargets& Targets)
{
	if (Targets.Default.Kind == EZizevaSendTargetKind::None)
	{
		return LOCTEXT("Send", "Send");
	}
	// At most 24 characters, a letter written as a surrogate pair counting one and never split.
	FString Label = Targets.Default.Label;
	if (ZizevaOutsideText::NumCharacters(Label) > 24)
	{
		// 23 characters plus the ellipsis make exactly 24, so a 30-character label is cut to 24
		// while one of 24 stays whole. The " (last)" suffix is added afterwards and does not count
		// towards the limit.
		Label = ZizevaOutsideText::LeftCharacters(Label, 23) + TEXT("\u2026");
	}
	if (Targets.bDefaultIsLast)
	{
		Label += TEXT(" (last)");
	}
	return FText::Format(LOCTEXT("SendToTarget", "Send \u2192 {0}"), FText::FromString(Label));
}

FSlateIcon ZizevaSend::TargetIcon(const FZizevaSendTarget& Target)
{
	return FSlateIcon(FZizevaStyle::GetStyleSetName(), Target.Kind == EZizevaSendTargetKind::Scene ? "Zizeva.Icon.Scene" : "Zizeva.Icon.Send");
}

FText ZizevaSend::NoTargetsText()
{
	return LOCTEXT("NoTargets", "No targets yet. Open a whiteboard, storyboard or scene in Zizeva.");
}

FText ZizevaSend::RefreshTargetsTip()
{
	return LOCTEXT("RefreshTargetsTip", "Fetch the project's whiteboards and storyboards again.");
}

FZizevaSendTarget ZizevaSend::MakeGalleryTarget()
{
	FZizevaSendTarget Target;
	Target.Kind = EZizevaSendTargetKind::Gallery;
	Target.Label = TEXT("Gallery");
	return Target;
}

// An empty title gives the caller's fallback: ResolveTargets passes a capitalised kind,
// ListTargetEntries the kind as received.
FString ZizevaSend::DocumentLabel(const FZizevaSendDocument& Document, const FString& Fallback)
{
	return Document.Title.IsEmpty() ? Fallback : Document.Title;
}

#undef LOCTEXT_NAMESPACE
