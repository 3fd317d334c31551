#include "HostPictures.h"

#include "HostContactSheet.h"
#include "HostPicturesFolder.h"
#include "ZizevaOutsideText.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Modules/ModuleManager.h"

namespace
{
	/** How much of a report line on the pictures (it holds paths and why a pass was not kept) is shown. */
	constexpr int32 MaxLineChars = 2000;

	/** Passes in the sheet's column order; any other pass follows, by name. */
	const TCHAR* const PassOrder[] = {TEXT("beauty"), TEXT("clay"), TEXT("depth"), TEXT("object_id")};

	IImageWrapperModule& ImageWrappers()
	{
		return FModuleManager::LoadModuleChecked<IImageWrapperModule>(FName(TEXT("ImageWrapper")));
	}

	/** The format of PNG or JPEG bytes; Invalid for anything else. */
	EImageFormat PictureFormat(const TArray<uint8>& Bytes)
	{
		const EImageFormat Format = Bytes.Num() > 0 ? ImageWrappers().DetectImageFormat(Bytes.GetData(), Bytes.Num()) : EImageFormat::Invalid;
		return Format == EImageFormat::PNG || Format == EImageFormat::JPEG ? Format : EImageFormat::Invalid;
	}

	int32 PassRank(const FString& Pass)
	{
		for (int32 Index = 0; Index < int32(UE_ARRAY_COUNT(PassOrder)); ++Index)
		{
			if (Pass.Equals(PassOrder[Index], ESearchCase::IgnoreCase))
			{
				return Index;
			}
		}
		return int32(UE_ARRAY_COUNT(PassOrder));
	}
}

bool FHostPictures::PassBefore(const FString& A, const FString& B)
{
	const int32 RankA = PassRank(A);
	const int32 RankB = PassRank(B);
	return RankA != RankB ? RankA < RankB : A < B;
}

FHostPictures::FHostPictures(const TSharedRef<FHostPicturesFolder>& InHeldFolder)
	: HeldFolder(InHeldFolder)
	, Folder(InHeldFolder->GetPath())
{
}

FHostPictures::~FHostPictures() = default;

TSharedPtr<FHostPictures> FHostPictures::Create(const FString& InFolder, FString& OutError)
{
	const TSharedPtr<FHostPicturesFolder> Taken = FHostPicturesFolder::Take(InFolder, OutError);
	if (!Taken.IsValid())
	{
		return nullptr;
	}
	return TSharedPtr<FHostPictures>(new FHostPictures(Taken.ToSharedRef()));
}

FString FHostPictures::Appeared(const FString& Name) const
{
	return FString::Printf(TEXT("%s appeared in the pictures folder %s while the host ran; the host does not write it, and leaves it as it is"), *Name, *Folder);
}

FHostPictures::FPicture& FHostPictures::FindOrAddPicture(const FStill& Still)
{
	for (FPicture& Picture : Pictures)
	{
		if (Picture.Still.MarkerId == Still.MarkerId && Picture.Still.Tick == Still.Tick)
		{
			// The name may have changed since.
			Picture.Still = Still;
			return Picture;
		}
	}
	FPicture& Added = Pictures.AddDefaulted_GetRef();
	Added.Still = Still;
	return Added;
}

void FHostPictures::BeginCapture(const FStill& Still)
{
	// A later capture of the same frame is the still the service holds now, with the passes it brought and no
	// other: the earlier capture's passes leave the sheet.
	FindOrAddPicture(Still).Passes.Reset();
}

void FHostPictures::NotKept(const FString& Why)
{
	if (FirstNotKept.IsEmpty())
	{
		FirstNotKept = Why;
	}
}

bool FHostPictures::AddPass(const FStill& Still, const FString& Pass, const TArray<uint8>& Bytes, FString& OutPath, FString& OutError)
{
	++Captured;
	// The picture's size as its header gives it: the sheet decodes no picture of another size.
	const EImageFormat Format = PictureFormat(Bytes);
	const TSharedPtr<IImageWrapper> Header = Format == EImageFormat::Invalid ? nullptr : ImageWrappers().CreateImageWrapper(Format);
	if (!Header.IsValid() || !Header->SetCompressed(Bytes.GetData(), Bytes.Num()) || Header->GetWidth() <= 0 || Header->GetHeight() <= 0
		|| Header->GetWidth() > MAX_int32 || Header->GetHeight() > MAX_int32)
	{
		OutError = FString::Printf(TEXT("the %s pass of \"%s\" at tick %lld is neither PNG nor JPEG"), *Pass, *Still.MarkerName, static_cast<long long>(Still.Tick));
		NotKept(OutError);
		return false;
	}
	FPassFile File;
	File.Width = int32(Header->GetWidth());
	File.Height = int32(Header->GetHeight());
	// Numbered in capture order, so a retake of the same frame keeps the earlier files.
	File.Name = FHostPicturesFolder::PassFileName(Files + 1, Still.MarkerName, Still.Tick, Pass, Format == EImageFormat::PNG ? TEXT("png") : TEXT("jpg"));
	const FString Path = Folder / File.Name;
	// The earlier run's files go before this run writes its first; then nothing should be under the name, as the
	// folder holds only the mark and what this run wrote.
	if (!HeldFolder->ClearEarlierRun(OutError))
	{
		NotKept(OutError);
		return false;
	}
	FHostPicturesFolder::FFileState There;
	if (HeldFolder->FindFile(File.Name, There))
	{
		OutError = Appeared(File.Name);
		NotKept(OutError);
		return false;
	}
	if (!HeldFolder->NoteFile(File.Name, OutError))
	{
		NotKept(OutError);
		return false;
	}
	FString Why;
	const FHostPicturesFolder::ENewFile Written = HeldFolder->WriteNewFile(File.Name, Bytes, File.State, Why);
	if (Written != FHostPicturesFolder::ENewFile::Written)
	{
		OutError = Written == FHostPicturesFolder::ENewFile::NameTaken ? Appeared(File.Name) : FString::Printf(TEXT("cannot write %s: %s"), *Path, *Why);
		NotKept(OutError);
		return false;
	}
	++Files;
	FilesWritten.Add(File);
	FindOrAddPicture(Still).Passes.Add(Pass, MoveTemp(File));
	OutPath = Path;
	return true;
}

void FHostPictures::MarkStill(const FGuid& MarkerId, int64 Tick, const FString& MarkerName)
{
	if (!Pictures.ContainsByPredicate([&](const FPicture& Picture) { return Picture.Still.MarkerId == MarkerId && Picture.Still.Tick == Tick; }))
	{
		return;
	}
	for (FPicture& Picture : Pictures)
	{
		if (Picture.Still.MarkerId == MarkerId)
		{
			Picture.Still.bMarkerStill = Picture.Still.Tick == Tick;
			Picture.Still.MarkerName = MarkerName;
		}
	}
}

bool FHostPictures::ReadPass(const FPassFile& File, TArray<uint8>& OutBgra) const
{
	// The very file this run wrote, as it wrote it: no link, no other file put under its name, its bytes those
	// written; and then only a picture of the size written is decoded, whatever its bytes declare.
	TArray<uint8> Bytes;
	if (File.Name.IsEmpty() || !HeldFolder->IsAsWritten(File.Name, File.State, &Bytes))
	{
		return false;
	}
	const EImageFormat Format = PictureFormat(Bytes);
	const TSharedPtr<IImageWrapper> Wrapper = Format == EImageFormat::Invalid ? nullptr : ImageWrappers().CreateImageWrapper(Format);
	return Wrapper.IsValid() && Wrapper->SetCompressed(Bytes.GetData(), Bytes.Num()) && Wrapper->GetWidth() == File.Width && Wrapper->GetHeight() == File.Height
		&& Wrapper->GetRaw(ERGBFormat::BGRA, 8, OutBgra) && int64(OutBgra.Num()) == int64(File.Width) * File.Height * 4;
}

bool FHostPictures::WriteContactSheet(FString& OutPath, FString& OutError)
{
	// One row per marker: its own still where one was taken (the latest), else its earliest picture.
	TArray<const FPicture*> Rows;
	for (const FPicture& Picture : Pictures)
	{
		const int32 Index = Rows.IndexOfByPredicate([&Picture](const FPicture* Row) { return Row->Still.MarkerId == Picture.Still.MarkerId; });
		if (Index == INDEX_NONE)
		{
			Rows.Add(&Picture);
		}
		else if (Picture.Still.bMarkerStill || (!Rows[Index]->Still.bMarkerStill && Picture.Still.Tick < Rows[Index]->Still.Tick))
		{
			Rows[Index] = &Picture;
		}
	}
	if (Rows.IsEmpty())
	{
		OutError = TEXT("no still was captured");
		return false;
	}
	Rows.StableSort([](const FPicture& A, const FPicture& B) { return A.Still.Tick < B.Still.Tick; });

	// A column for every pass taken, so that a row whose still lacks one shows the gap.
	TArray<FString> Columns;
	for (const FPicture& Picture : Pictures)
	{
		for (const TPair<FString, FPassFile>& Pass : Picture.Passes)
		{
			if (!Columns.ContainsByPredicate([&Pass](const FString& Known) { return Known.Equals(Pass.Key, ESearchCase::IgnoreCase); }))
			{
				Columns.Add(Pass.Key);
			}
		}
	}
	Columns.StableSort(&FHostPictures::PassBefore);

	TArray<FHostContactSheet::FRow> SheetRows;
	TArray<TArray<const FPassFile*>> RowFiles;
	for (const FPicture* Picture : Rows)
	{
		FHostContactSheet::FRow& Row = SheetRows.AddDefaulted_GetRef();
		TArray<const FPassFile*>& Cells = RowFiles.AddDefaulted_GetRef();
		// A name too long for the sheet is cut short; its tick stays.
		Row.Label = Picture->Still.MarkerName;
		Row.LabelEnd = FString::Printf(TEXT(" - tick %lld"), static_cast<long long>(Picture->Still.Tick));
		for (const FString& Column : Columns)
		{
			const FPassFile* File = Picture->Passes.Find(Column);
			FHostContactSheet::FCell& Cell = Row.Cells.AddDefaulted_GetRef();
			Cell.bCaptured = File != nullptr;
			Cell.Width = File != nullptr && !File->Name.IsEmpty() ? File->Width : 0;
			Cell.Height = File != nullptr && !File->Name.IsEmpty() ? File->Height : 0;
			Cells.Add(File);
		}
	}
	SheetMarkers = FMath::Min(SheetRows.Num(), FHostContactSheet::MaxRows);
	MarkersOffSheet = SheetRows.Num() - SheetMarkers;
	TArray<uint8> Bytes;
	if (!FHostContactSheet::Draw(Columns, SheetRows, [this, &RowFiles](int32 Row, int32 Column, TArray<uint8>& OutBgra)
			{ return RowFiles[Row][Column] != nullptr && ReadPass(*RowFiles[Row][Column], OutBgra); },
			Bytes, OutError))
	{
		return false;
	}
	const TCHAR* const SheetName = FHostPicturesFolder::SheetName;
	const FString Path = Folder / SheetName;
	// The sheet this run wrote before is replaced; anything else under its name is left as it is, once the earlier
	// run's files are gone.
	if (!HeldFolder->ClearEarlierRun(OutError))
	{
		return false;
	}
	FHostPicturesFolder::FFileState There;
	if (HeldFolder->FindFile(SheetName, There))
	{
		if (!bSheetWritten || !There.bRegular || !There.IsSameFile(SheetFile))
		{
			OutError = Appeared(SheetName);
			return false;
		}
		if (!HeldFolder->RemoveFile(SheetName))
		{
			OutError = FString::Printf(TEXT("cannot replace %s"), *Path);
			return false;
		}
	}
	if (!bSheetNoted)
	{
		if (!HeldFolder->NoteFile(SheetName, OutError))
		{
			return false;
		}
		bSheetNoted = true;
	}
	FString Why;
	const FHostPicturesFolder::ENewFile Written = HeldFolder->WriteNewFile(SheetName, Bytes, SheetFile, Why);
	bSheetWritten = Written == FHostPicturesFolder::ENewFile::Written;
	if (!bSheetWritten)
	{
		OutError = Written == FHostPicturesFolder::ENewFile::NameTaken ? Appeared(SheetName) : FString::Printf(TEXT("cannot write %s: %s"), *Path, *Why);
		return false;
	}
	OutPath = Path;
	return true;
}

void FHostPictures::Finish(FString& OutLine, FString& OutFailure)
{
	OutFailure.Reset();
	// A folder made for pictures that never came does not stay behind.
	TArray<FString> RemovedFolders;
	const bool bRemoved = Files == 0 && !bSheetWritten && HeldFolder->RemoveIfMadeAndEmpty(RemovedFolders);
	FString Removed;
	if (bRemoved)
	{
		const FString Outermost = RemovedFolders.Pop();
		Removed = RemovedFolders.IsEmpty() ? FString::Printf(TEXT("; %s, which this run made, is removed again"), *Outermost)
			: FString::Printf(TEXT("; %s and %s, which this run made, are removed again"), *FString::Join(RemovedFolders, TEXT(", ")), *Outermost);
	}
	// A run that wrote nothing leaves the pictures of the run before it as they were.
	const FString Left = HeldFolder->KeepsEarlierRun() ? FString::Printf(TEXT("; the earlier run's pictures in %s are left as they were"), *Folder) : FString();
	if (Captured == 0)
	{
		const FString Said = bRemoved ? Removed : !Left.IsEmpty() ? Left : FString::Printf(TEXT("; %s holds no picture"), *Folder);
		OutLine = ZizevaOutsideText::OneLine(TEXT("Pictures: none captured") + Said, MaxLineChars);
		return;
	}
	if (Files == 0)
	{
		// Nothing to show: what was asked for is not there.
		OutLine = ZizevaOutsideText::OneLine(FString::Printf(TEXT("Pictures: %d pass(es) captured, none kept in %s%s%s"), Captured, *Folder, *Removed, *Left), MaxLineChars);
		OutFailure = ZizevaOutsideText::OneLine(FString::Printf(TEXT("none of the %d pass(es) captured was kept in %s; the first was not: %s"), Captured, *Folder, *FirstNotKept), MaxLineChars);
		return;
	}
	// Only the pictures still there as this run wrote them are counted, as the sheet shows only those: another run or
	// program may have removed, replaced or changed one since.
	int32 Gone = 0;
	FString FirstGone;
	for (const FPassFile& File : FilesWritten)
	{
		if (!HeldFolder->IsAsWritten(File.Name, File.State))
		{
			if (Gone == 0)
			{
				FirstGone = File.Name;
			}
			++Gone;
		}
	}
	FString Kept = FString::Printf(TEXT("%d file(s) in %s"), Files - Gone, *Folder);
	if (Files < Captured)
	{
		Kept += FString::Printf(TEXT(", %d of the %d pass(es) captured not kept (the first: %s)"), Captured - Files, Captured, *FirstNotKept);
	}
	if (Gone > 0)
	{
		Kept += FString::Printf(TEXT(", %d of the %d written gone from it or changed since (the first: %s)"), Gone, Files, *FirstGone);
		OutFailure = ZizevaOutsideText::OneLine(
			FString::Printf(TEXT("%d of the %d picture(s) written in %s went from it or changed before the run ended (the first: %s)"), Gone, Files, *Folder, *FirstGone), MaxLineChars);
	}
	FString SheetPath, SheetError;
	if (WriteContactSheet(SheetPath, SheetError))
	{
		const FString LeftOff = MarkersOffSheet == 0 ? FString()
			: FString::Printf(TEXT(" (the first %d of the %d markers by tick: a sheet holds %d rows; the pictures of the other %d are in the folder only)"), SheetMarkers, SheetMarkers + MarkersOffSheet,
				  FHostContactSheet::MaxRows, MarkersOffSheet);
		OutLine = ZizevaOutsideText::OneLine(FString::Printf(TEXT("Pictures: %s; contact sheet %s%s"), *Kept, *SheetPath, *LeftOff), MaxLineChars);
		return;
	}
	OutLine = ZizevaOutsideText::OneLine(FString::Printf(TEXT("Pictures: %s; no contact sheet: %s"), *Kept, *SheetError), MaxLineChars);
	if (OutFailure.IsEmpty())
	{
		OutFailure = ZizevaOutsideText::OneLine(FString::Printf(TEXT("no contact sheet: %s"), *SheetError), MaxLineChars);
	}
}
