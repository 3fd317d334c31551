#include "StandIn/StandInLevelSequences.h"

#include "LevelSequence.h"
#include "Misc/PackageName.h"
#include "MovieScene.h"
#include "UObject/Package.h"

ULevelSequence* FStandInLevelSequences::Create(const FString& PackageName, FFrameRate TickResolution, FFrameRate DisplayRate)
{
	UPackage* Package = CreatePackage(*PackageName);
	Package->SetPackageFlags(PKG_NewlyCreated);
	ULevelSequence* Sequence = NewObject<ULevelSequence>(Package, FName(*FPackageName::GetShortName(PackageName)), RF_Public | RF_Standalone | RF_Transactional);
	Sequence->Initialize();
	Sequence->GetMovieScene()->SetTickResolutionDirectly(TickResolution);
	Sequence->GetMovieScene()->SetDisplayRate(DisplayRate);
	Sequence->GetMovieScene()->SetPlaybackRange(FFrameNumber(0), TickResolution.AsFrameNumber(5.0).Value, false);
	// A new asset is unsaved.
	Sequence->MarkPackageDirty();
	return Sequence;
}

FGuid FStandInLevelSequences::BindPossessable(ULevelSequence& Sequence, UObject& Object, UObject* Context)
{
	const FGuid Guid = Sequence.GetMovieScene()->AddPossessable(Object.GetName(), Object.GetClass());
	Sequence.BindPossessableObject(Guid, Object, Context);
	return Guid;
}
