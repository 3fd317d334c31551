#include "HostPictures.h"

#include "HAL/FileManager.h"
#include "HostLog.h"
#include "IImageWrapper.h"
#include "IImageWrapperModule.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"

#include <cerrno>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
	/**
	 * Written into the folder first, and named in it before each picture is written: the next run removes the
	 * files its mark names from a folder that holds nothing else. The first line says what the file is; each
	 * further line, ended by a line end, names one file.
	 */
	const TCHAR* const OwnerFile = TEXT(".zizeva-host-pictures");
	const TCHAR* const OwnerHeader = TEXT("Pictures of the last Zizeva host run; the next run removes the files named below, and only them.\n");
	/** Far more than the names of a long run take; a larger mark is not read. */
	constexpr int64 MaxOwnerFileBytes = 16 * 1024 * 1024;
	/** How much of a name from the folder or its mark a message repeats. */
	constexpr int32 MaxShownChars = 60;

	/** Passes in the sheet's column order; any other pass follows, by name. */
	const TCHAR* const PassOrder[] = {TEXT("beauty"), TEXT("clay"), TEXT("depth"), TEXT("object_id")};

	// The sheet's geometry, in pixels.
	constexpr int32 CellWidth = 256;
	constexpr int32 Gap = 8;
	constexpr int32 FontScale = 2;
	constexpr int32 GlyphWidth = 5;
	constexpr int32 GlyphHeight = 7;
	constexpr int32 TextHeight = GlyphHeight * FontScale;
	constexpr int32 Advance = (GlyphWidth + 1) * FontScale;
	constexpr int32 LabelHeight = TextHeight + 2 * Gap;
	/** More rows than this are left off the sheet (their files stay in the folder). */
	constexpr int32 MaxRows = 200;
	constexpr int32 MaxLabelWidth = 1200;

	const FColor Background(32, 32, 32, 255);
	const FColor EmptyCell(56, 56, 56, 255);
	const FColor Ink(235, 235, 235, 255);

	/** Written across the cell of a pass that the row's still lacks. */
	const FString NotCaptured(TEXT("not captured"));

	/**
	 * A 5 x 7 bitmap font for ' ' to '_' (lower-case letters are drawn as capitals); one byte per row, the
	 * leftmost pixel in bit 4.
	 */
	const uint8 Glyphs[][GlyphHeight] = {
		{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, // ' '
		{0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}, // !
		{0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00}, // "
		{0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}, // #
		{0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}, // $
		{0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}, // %
		{0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}, // &
		{0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}, // '
		{0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}, // (
		{0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}, // )
		{0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}, // *
		{0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}, // +
		{0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}, // ,
		{0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}, // -
		{0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}, // .
		{0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}, // /
		{0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, // 0
		{0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}, // 1
		{0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, // 2
		{0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}, // 3
		{0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, // 4
		{0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}, // 5
		{0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, // 6
		{0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}, // 7
		{0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, // 8
		{0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}, // 9
		{0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}, // :
		{0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08}, // ;
		{0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}, // <
		{0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}, // =
		{0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}, // >
		{0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}, // ?
		{0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E}, // @
		{0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, // A
		{0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}, // B
		{0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}, // C
		{0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}, // D
		{0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, // E
		{0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}, // F
		{0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}, // G
		{0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, // H
		{0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, // I
		{0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}, // J
		{0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, // K
		{0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}, // L
		{0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}, // M
		{0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}, // N
		{0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, // O
		{0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}, // P
		{0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}, // Q
		{0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}, // R
		{0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}, // S
		{0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}, // T
		{0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, // U
		{0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}, // V
		{0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}, // W
		{0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}, // X
		{0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}, // Y
		{0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}, // Z
		{0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E}, // [
		{0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00}, // backslash
		{0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E}, // ]
		{0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00}, // ^
		{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}, // _
	};

	const uint8* GlyphOf(TCHAR Char)
	{
		if (Char >= TEXT('a') && Char <= TEXT('z'))
		{
			Char = TCHAR(Char - TEXT('a') + TEXT('A'));
		}
		if (Char < TEXT(' ') || Char > TEXT('_'))
		{
			Char = TEXT('?');
		}
		return Glyphs[Char - TEXT(' ')];
	}

	/** The width of a line of text as the canvas writes it. */
	int32 TextWidth(const FString& Line)
	{
		return FMath::Max(Line.Len() * Advance - FontScale, 0);
	}

	struct FCanvas
	{
		int32 Width = 0;
		int32 Height = 0;
		TArray<FColor> Pixels;

		FCanvas(int32 InWidth, int32 InHeight)
			: Width(InWidth)
			, Height(InHeight)
		{
			Pixels.Init(Background, Width * Height);
		}

		void Fill(int32 X, int32 Y, int32 W, int32 H, FColor Color)
		{
			for (int32 Row = FMath::Max(Y, 0); Row < FMath::Min(Y + H, Height); ++Row)
			{
				for (int32 Column = FMath::Max(X, 0); Column < FMath::Min(X + W, Width); ++Column)
				{
					Pixels[Row * Width + Column] = Color;
				}
			}
		}

		/** Writes the text from (X, Y), cut short with ".." where it would pass MaxWidth. */
		void Text(int32 X, int32 Y, const FString& Line, int32 MaxWidth)
		{
			FString Shown = Line;
			const int32 Fits = FMath::Max(MaxWidth / Advance, 0);
			if (Shown.Len() > Fits)
			{
				Shown = Shown.Left(FMath::Max(Fits - 2, 0)) + TEXT("..");
			}
			for (int32 Index = 0; Index < Shown.Len(); ++Index)
			{
				const uint8* Glyph = GlyphOf(Shown[Index]);
				for (int32 Row = 0; Row < GlyphHeight; ++Row)
				{
					for (int32 Column = 0; Column < GlyphWidth; ++Column)
					{
						if (Glyph[Row] & (0x10 >> Column))
						{
							Fill(X + Index * Advance + Column * FontScale, Y + Row * FontScale, FontScale, FontScale, Ink);
						}
					}
				}
			}
		}

		/** Draws the image (B, G, R, A rows) scaled to fit the box, centred, each pixel the mean of those it covers. */
		void Image(int32 X, int32 Y, int32 BoxWidth, int32 BoxHeight, const TArray<uint8>& Bgra, int32 ImageWidth, int32 ImageHeight)
		{
			if (ImageWidth <= 0 || ImageHeight <= 0 || Bgra.Num() < ImageWidth * ImageHeight * 4)
			{
				return;
			}
			const double Scale = FMath::Min(double(BoxWidth) / ImageWidth, double(BoxHeight) / ImageHeight);
			const int32 W = FMath::Max(1, int32(ImageWidth * Scale));
			const int32 H = FMath::Max(1, int32(ImageHeight * Scale));
			const int32 Left = X + (BoxWidth - W) / 2;
			const int32 Top = Y + (BoxHeight - H) / 2;
			for (int32 Row = 0; Row < H; ++Row)
			{
				const int32 Y0 = int32(int64(Row) * ImageHeight / H);
				const int32 Y1 = FMath::Max(Y0 + 1, int32(int64(Row + 1) * ImageHeight / H));
				for (int32 Column = 0; Column < W; ++Column)
				{
					const int32 X0 = int32(int64(Column) * ImageWidth / W);
					const int32 X1 = FMath::Max(X0 + 1, int32(int64(Column + 1) * ImageWidth / W));
					uint32 Sum[3] = {0, 0, 0};
					for (int32 SourceY = Y0; SourceY < Y1; ++SourceY)
					{
						for (int32 SourceX = X0; SourceX < X1; ++SourceX)
						{
							const uint8* P = &Bgra[(SourceY * ImageWidth + SourceX) * 4];
							Sum[0] += P[0];
							Sum[1] += P[1];
							Sum[2] += P[2];
						}
					}
					const uint32 Count = uint32((Y1 - Y0) * (X1 - X0));
					const int32 OutX = Left + Column;
					const int32 OutY = Top + Row;
					if (OutX >= 0 && OutX < Width && OutY >= 0 && OutY < Height)
					{
						Pixels[OutY * Width + OutX] = FColor(uint8(Sum[2] / Count), uint8(Sum[1] / Count), uint8(Sum[0] / Count), 255);
					}
				}
			}
		}
	};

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

	/** Writes all the bytes; false when the file does not take them. */
	bool WriteAll(int Fd, const uint8* Data, int64 Size)
	{
		while (Size > 0)
		{
			const ssize_t Wrote = write(Fd, Data, size_t(Size));
			if (Wrote < 0 && errno == EINTR)
			{
				continue;
			}
			if (Wrote <= 0)
			{
				return false;
			}
			Data += Wrote;
			Size -= Wrote;
		}
		return true;
	}

	/**
	 * The bytes of the file Name of the folder when it is a regular file there (a link is not followed, a device
	 * or pipe is not read), at most MaxBytes of them; false with OutWhy otherwise.
	 */
	bool ReadFolderFile(int FolderFd, const FString& Name, int64 MaxBytes, TArray<uint8>& OutBytes, FString& OutWhy)
	{
		OutBytes.Reset();
		const int Fd = openat(FolderFd, TCHAR_TO_UTF8(*Name), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
		struct stat Info;
		if (Fd < 0 || fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode))
		{
			OutWhy = TEXT("it cannot be read");
			if (Fd >= 0)
			{
				close(Fd);
			}
			return false;
		}
		bool bRead = Info.st_size <= MaxBytes;
		OutWhy = bRead ? FString() : FString::Printf(TEXT("it is larger than %lld bytes"), static_cast<long long>(MaxBytes));
		// Read to its end (it may have grown since), up to one byte past the bound.
		uint8 Buffer[64 * 1024];
		while (bRead)
		{
			const ssize_t Got = read(Fd, Buffer, sizeof(Buffer));
			if (Got < 0 && errno == EINTR)
			{
				continue;
			}
			if (Got <= 0)
			{
				bRead = Got == 0;
				OutWhy = bRead ? FString() : FString(TEXT("it cannot be read"));
				break;
			}
			if (int64(OutBytes.Num()) + Got > MaxBytes)
			{
				bRead = false;
				OutWhy = FString::Printf(TEXT("it is larger than %lld bytes"), static_cast<long long>(MaxBytes));
				break;
			}
			OutBytes.Append(Buffer, int32(Got));
		}
		close(Fd);
		return bRead;
	}

	/** Whether anything (a file, a folder, a link) is under the name in the folder. */
	bool HoldsEntry(int FolderFd, const FString& Name)
	{
		struct stat Info;
		return fstatat(FolderFd, TCHAR_TO_UTF8(*Name), &Info, AT_SYMLINK_NOFOLLOW) == 0;
	}

	enum class ENewFile : uint8
	{
		Written,
		/** Something was under the name already; it is left as it is. */
		NameTaken,
		Failed,
	};

	/**
	 * Makes Name in the folder as a new file holding the bytes: never through a link, never over what is under the
	 * name already. OutInfo tells the file made.
	 */
	ENewFile WriteNewFile(int FolderFd, const FString& Name, const uint8* Data, int64 Size, struct stat* OutInfo = nullptr)
	{
		const int Fd = openat(FolderFd, TCHAR_TO_UTF8(*Name), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
		if (Fd < 0)
		{
			return errno == EEXIST ? ENewFile::NameTaken : ENewFile::Failed;
		}
		struct stat Info;
		const bool bWritten = WriteAll(Fd, Data, Size) && fstat(Fd, OutInfo != nullptr ? OutInfo : &Info) == 0;
		return close(Fd) == 0 && bWritten ? ENewFile::Written : ENewFile::Failed;
	}

	/** A picture file of the folder decoded to B, G, R, A rows; false when it cannot be read or decoded. */
	bool Decode(int FolderFd, const FString& Name, TArray<uint8>& OutBgra, int32& OutWidth, int32& OutHeight)
	{
		TArray<uint8> Bytes;
		FString Why;
		if (!ReadFolderFile(FolderFd, Name, MAX_int32, Bytes, Why))
		{
			return false;
		}
		const EImageFormat Format = PictureFormat(Bytes);
		const TSharedPtr<IImageWrapper> Wrapper = Format == EImageFormat::Invalid ? nullptr : ImageWrappers().CreateImageWrapper(Format);
		if (!Wrapper.IsValid() || !Wrapper->SetCompressed(Bytes.GetData(), Bytes.Num()) || !Wrapper->GetRaw(ERGBFormat::BGRA, 8, OutBgra))
		{
			return false;
		}
		OutWidth = int32(Wrapper->GetWidth());
		OutHeight = int32(Wrapper->GetHeight());
		return OutBgra.Num() >= OutWidth * OutHeight * 4;
	}

	/** The characters a part of a picture's file name keeps: letters, digits, '-' and '_'. */
	bool IsPlainChar(TCHAR Char)
	{
		return (Char >= TEXT('a') && Char <= TEXT('z')) || (Char >= TEXT('A') && Char <= TEXT('Z')) || (Char >= TEXT('0') && Char <= TEXT('9')) || Char == TEXT('-')
			|| Char == TEXT('_');
	}

	/** Characters of a part of a picture's file name (FilePart) at most. */
	constexpr int32 MaxFilePartChars = 40;

	/** Letters, digits, '-' and '_' of the text; anything else becomes '_'. At most MaxFilePartChars characters. */
	FString FilePart(const FString& Text)
	{
		FString Out;
		const FString Head = Text.Left(MaxFilePartChars);
		for (int32 Index = 0; Index < Head.Len(); ++Index)
		{
			Out.AppendChar(IsPlainChar(Head[Index]) ? Head[Index] : TEXT('_'));
		}
		return Out.IsEmpty() ? FString(TEXT("marker")) : Out;
	}

	/**
	 * Whether the name is one AddPass gives a picture: "<number>-<marker>-<tick>-<pass>.png" or ".jpg", the
	 * number of three digits or more, the rest plain characters.
	 */
	bool IsPassFileName(const FString& Name)
	{
		FString Stem = Name;
		if (!Stem.RemoveFromEnd(TEXT(".png"), ESearchCase::CaseSensitive) && !Stem.RemoveFromEnd(TEXT(".jpg"), ESearchCase::CaseSensitive))
		{
			return false;
		}
		// The number (at most ten digits), then the marker, tick and pass parts with their three dashes.
		constexpr int32 MaxStemChars = 10 + 1 + MaxFilePartChars + 1 + 20 + 1 + MaxFilePartChars;
		int32 Digits = 0;
		while (Digits < Stem.Len() && Stem[Digits] >= TEXT('0') && Stem[Digits] <= TEXT('9'))
		{
			++Digits;
		}
		if (Digits < 3 || Digits >= Stem.Len() || Stem[Digits] != TEXT('-') || Stem.Len() > MaxStemChars)
		{
			return false;
		}
		int32 Dashes = 0;
		for (int32 Index = Digits + 1; Index < Stem.Len(); ++Index)
		{
			if (!IsPlainChar(Stem[Index]))
			{
				return false;
			}
			Dashes += Stem[Index] == TEXT('-') ? 1 : 0;
		}
		return Dashes >= 2;
	}

	/** Whether the name is one the host gives a file it writes: a pass of a still or the contact sheet. */
	bool IsHostFileName(const FString& Name)
	{
		return Name.Equals(FHostPictures::SheetName, ESearchCase::CaseSensitive) || IsPassFileName(Name);
	}

	/** File names compared as the file system does, letter case included. */
	struct FCaseSensitiveNameFuncs : BaseKeyFuncs<FString, FString>
	{
		static const FString& GetSetKey(const FString& Element) { return Element; }
		static bool Matches(const FString& A, const FString& B) { return A.Equals(B, ESearchCase::CaseSensitive); }
		static uint32 GetKeyHash(const FString& Key) { return GetTypeHash(Key); }
	};
	using FNameSet = TSet<FString, FCaseSensitiveNameFuncs>;

	/**
	 * The files the mark names. A line without its line end is one the host was killed while writing: the
	 * picture it was to name was never written, so it is passed over. False with OutError when the mark cannot
	 * be read or names anything but a file the host writes (a path, "..", another kind of name).
	 */
	bool ReadOwnerFile(int FolderFd, FNameSet& OutNames, FString& OutError)
	{
		TArray<uint8> Bytes;
		if (!ReadFolderFile(FolderFd, OwnerFile, MaxOwnerFileBytes, Bytes, OutError))
		{
			return false;
		}
		FString Text;
		FFileHelper::BufferToString(Text, Bytes.GetData(), Bytes.Num());
		int32 LineStart = 0;
		bool bFirstLine = true;
		for (int32 Index = 0; Index < Text.Len(); ++Index)
		{
			if (Text[Index] != TEXT('\n'))
			{
				continue;
			}
			FString Name = Text.Mid(LineStart, Index - LineStart);
			LineStart = Index + 1;
			Name.RemoveFromEnd(TEXT("\r"), ESearchCase::CaseSensitive);
			// The first line says what the file is.
			if (bFirstLine)
			{
				bFirstLine = false;
				continue;
			}
			if (!IsHostFileName(Name))
			{
				OutError = FString::Printf(TEXT("it names \"%s\", which is no file the host writes"), *HostText::OneLine(Name, MaxShownChars));
				return false;
			}
			OutNames.Add(MoveTemp(Name));
		}
		return true;
	}

	/** Object ids are small grey values; each gets a colour of its own on the sheet (0, no object, stays black). */
	void ColourIds(TArray<uint8>& Bgra)
	{
		for (int32 Index = 0; Index + 3 < Bgra.Num(); Index += 4)
		{
			const uint32 Id = Bgra[Index + 2];
			if (Id == 0)
			{
				continue;
			}
			const uint32 Mixed = Id * 2654435761u;
			Bgra[Index] = uint8(64 + ((Mixed >> 8) & 0xBF));
			Bgra[Index + 1] = uint8(64 + ((Mixed >> 16) & 0xBF));
			Bgra[Index + 2] = uint8(64 + ((Mixed >> 24) & 0xBF));
		}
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

const TCHAR* const FHostPictures::SheetName = TEXT("contact-sheet.png");

bool FHostPictures::PassBefore(const FString& A, const FString& B)
{
	const int32 RankA = PassRank(A);
	const int32 RankB = PassRank(B);
	return RankA != RankB ? RankA < RankB : A < B;
}

FHostPictures::FHostPictures(const FString& InFolder)
	: Folder(InFolder)
{
}

FHostPictures::~FHostPictures()
{
	if (FolderFd >= 0)
	{
		close(FolderFd);
	}
}

TSharedPtr<FHostPictures> FHostPictures::Create(const FString& InFolder, FString& OutError)
{
	FString Folder = FPaths::ConvertRelativePathToFull(InFolder);
	FPaths::NormalizeDirectoryName(Folder);
	if (InFolder.IsEmpty() || Folder.IsEmpty() || Folder == TEXT("/"))
	{
		OutError = FString::Printf(TEXT("%s cannot be the pictures folder"), InFolder.IsEmpty() ? TEXT("an empty path") : *InFolder);
		return nullptr;
	}
	IFileManager& Files = IFileManager::Get();
	if (Files.FileExists(*Folder))
	{
		OutError = FString::Printf(TEXT("the pictures folder %s is a file"), *Folder);
		return nullptr;
	}
	// The folder is opened once, as the user named it; what is in it is reached through it, and no link in it is
	// followed.
	TSharedPtr<FHostPictures> Pictures(new FHostPictures(Folder));
	if (Files.MakeDirectory(*Folder, true))
	{
		Pictures->FolderFd = open(TCHAR_TO_UTF8(*Folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	}
	const int DirFd = Pictures->FolderFd;
	const int ListFd = DirFd < 0 ? -1 : dup(DirFd);
	DIR* const Listing = ListFd < 0 ? nullptr : fdopendir(ListFd);
	if (Listing == nullptr)
	{
		OutError = FString::Printf(TEXT("cannot make the pictures folder %s"), *Folder);
		if (ListFd >= 0)
		{
			close(ListFd);
		}
		return nullptr;
	}
	// Each entry, and whether it is a regular file of the folder (not a link to one, nor a second name of a file
	// that may be elsewhere).
	struct FEntry
	{
		FString Name;
		bool bRegular = false;
		bool bOwnFile = false;
	};
	TArray<FEntry> Entries;
	while (const dirent* Each = readdir(Listing))
	{
		const std::string Raw = Each->d_name;
		if (Raw == "." || Raw == "..")
		{
			continue;
		}
		struct stat Info;
		const bool bRegular = fstatat(DirFd, Raw.c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(Info.st_mode);
		Entries.Add({FString(UTF8_TO_TCHAR(Raw.c_str())), bRegular, bRegular && Info.st_nlink == 1});
	}
	closedir(Listing);

	// A folder of an earlier run holds the host's mark and the files the mark names, and nothing else; only those
	// files go. Anything else (a folder, a link, a file the mark does not name, whatever its name) is the user's,
	// and so is everything in a folder without the mark (a mark that is no file of the folder's own is none).
	const FEntry* Mark = Entries.FindByPredicate([](const FEntry& Entry) { return Entry.Name.Equals(OwnerFile, ESearchCase::CaseSensitive); });
	const bool bMarked = Mark != nullptr && Mark->bOwnFile;
	FNameSet Named;
	FString MarkError;
	if (bMarked && !ReadOwnerFile(DirFd, Named, MarkError))
	{
		OutError = FString::Printf(TEXT("the pictures folder %s has a mark %s that is not the host's (%s); nothing in it is removed: name a new or empty folder"), *Folder,
			OwnerFile, *MarkError);
		return nullptr;
	}
	TArray<FString> Foreign;
	for (const FEntry& Entry : Entries)
	{
		const bool bHostFile = Entry.Name.Equals(OwnerFile, ESearchCase::CaseSensitive) || Named.Contains(Entry.Name);
		if (!bMarked || !bHostFile || !Entry.bRegular)
		{
			Foreign.Add(Entry.Name);
		}
	}
	if (!Foreign.IsEmpty())
	{
		Foreign.Sort();
		const int32 NumShown = FMath::Min(Foreign.Num(), 3);
		TArray<FString> Names;
		for (int32 Index = 0; Index < NumShown; ++Index)
		{
			Names.Add(HostText::OneLine(Foreign[Index], MaxShownChars));
		}
		// A mark of an older host names no file; what it marked is kept, as the user's would be.
		const bool bNamesNone = bMarked && Named.IsEmpty() && Foreign.ContainsByPredicate(&IsHostFileName);
		OutError = FString::Printf(TEXT("the pictures folder %s holds files the host did not write (%s%s)%s; name a new or empty folder"), *Folder,
			*FString::Join(Names, TEXT(", ")), Foreign.Num() > NumShown ? TEXT(", ...") : TEXT(""),
			bNamesNone ? TEXT("; its mark names no file (as an older host's does), so nothing in it is removed") : TEXT(""));
		return nullptr;
	}
	// The mark goes on naming what is not removed yet, until the folder holds nothing else; then a new one is made.
	for (const FEntry& Entry : Entries)
	{
		if (!Entry.Name.Equals(OwnerFile, ESearchCase::CaseSensitive) && unlinkat(DirFd, TCHAR_TO_UTF8(*Entry.Name), 0) != 0)
		{
			OutError = FString::Printf(TEXT("cannot remove %s from the pictures folder"), *(Folder / Entry.Name));
			return nullptr;
		}
	}
	if (bMarked && unlinkat(DirFd, TCHAR_TO_UTF8(OwnerFile), 0) != 0)
	{
		OutError = FString::Printf(TEXT("cannot remove %s from the pictures folder"), *(Folder / OwnerFile));
		return nullptr;
	}
	const FTCHARToUTF8 Header(OwnerHeader);
	const ENewFile Made = WriteNewFile(DirFd, OwnerFile, reinterpret_cast<const uint8*>(Header.Get()), Header.Length());
	if (Made != ENewFile::Written)
	{
		OutError = Made == ENewFile::NameTaken ? Pictures->Appeared(OwnerFile) : FString::Printf(TEXT("cannot make the pictures folder %s"), *Folder);
		return nullptr;
	}
	return Pictures;
}

FString FHostPictures::Appeared(const FString& Name) const
{
	return FString::Printf(TEXT("%s appeared in the pictures folder %s while the host ran; the host does not write it, and leaves it as it is"), *Name, *Folder);
}

bool FHostPictures::NoteFile(const FString& Name, FString& OutError)
{
	// Named before it is written: a run stopped in between leaves a name without its file, never a file of the
	// host's that the next run would have to take for the user's. The names go only into the mark this run
	// made: a regular file of the folder, not a link nor a second name of a file elsewhere.
	const int Fd = openat(FolderFd, TCHAR_TO_UTF8(OwnerFile), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	struct stat Info;
	const FTCHARToUTF8 Line(*(Name + TEXT("\n")));
	const bool bNoted = Fd >= 0 && fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode) && Info.st_nlink == 1
		&& WriteAll(Fd, reinterpret_cast<const uint8*>(Line.Get()), Line.Length());
	if (Fd >= 0)
	{
		close(Fd);
	}
	if (!bNoted)
	{
		OutError = FString::Printf(TEXT("cannot name %s in the pictures folder's mark %s"), *Name, *(Folder / OwnerFile));
		return false;
	}
	bSheetNoted |= Name.Equals(SheetName, ESearchCase::CaseSensitive);
	return true;
}

FHostPictures::FPicture& FHostPictures::FindOrAddPicture(const FStill& Still)
{
	for (FPicture& Picture : Pictures)
	{
		if (Picture.Still.MarkerId == Still.MarkerId && Picture.Still.Tick == Still.Tick)
		{
			// A later capture of the same frame replaces the earlier one on the sheet; the name may have changed.
			Picture.Still = Still;
			return Picture;
		}
	}
	FPicture& Added = Pictures.AddDefaulted_GetRef();
	Added.Still = Still;
	return Added;
}

bool FHostPictures::AddPass(const FStill& Still, const FString& Pass, const TArray<uint8>& Bytes, FString& OutPath, FString& OutError)
{
	const EImageFormat Format = PictureFormat(Bytes);
	if (Format == EImageFormat::Invalid)
	{
		OutError = FString::Printf(TEXT("the %s pass of \"%s\" at tick %lld is neither PNG nor JPEG"), *Pass, *Still.MarkerName, static_cast<long long>(Still.Tick));
		return false;
	}
	// Numbered in capture order, so a retake of the same frame keeps the earlier files.
	const FString Name = FString::Printf(TEXT("%03d-%s-%lld-%s.%s"), Files + 1, *FilePart(Still.MarkerName), static_cast<long long>(Still.Tick), *FilePart(Pass),
		Format == EImageFormat::PNG ? TEXT("png") : TEXT("jpg"));
	const FString Path = Folder / Name;
	// Nothing should be there: the folder held only the mark when the run began.
	if (HoldsEntry(FolderFd, Name))
	{
		OutError = Appeared(Name);
		return false;
	}
	if (!NoteFile(Name, OutError))
	{
		return false;
	}
	const ENewFile Written = WriteNewFile(FolderFd, Name, Bytes.GetData(), Bytes.Num());
	if (Written != ENewFile::Written)
	{
		OutError = Written == ENewFile::NameTaken ? Appeared(Name) : FString::Printf(TEXT("cannot write %s"), *Path);
		return false;
	}
	++Files;
	FindOrAddPicture(Still).Passes.Add(Pass, Name);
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
	const int32 ShownRows = FMath::Min(Rows.Num(), MaxRows);

	// A column for every pass taken, so that a row whose still lacks one shows the gap.
	TArray<FString> Columns;
	for (const FPicture& Picture : Pictures)
	{
		for (const TPair<FString, FString>& Pass : Picture.Passes)
		{
			if (!Columns.ContainsByPredicate([&Pass](const FString& Known) { return Known.Equals(Pass.Key, ESearchCase::IgnoreCase); }))
			{
				Columns.Add(Pass.Key);
			}
		}
	}
	Columns.StableSort(&FHostPictures::PassBefore);

	// The cells take the shape of the first picture that decodes.
	struct FDecoded
	{
		TArray<uint8> Bgra;
		int32 Width = 0;
		int32 Height = 0;
		/** The row's still has a file of this pass (which may still fail to decode). */
		bool bCaptured = false;
	};
	TArray<TArray<FDecoded>> Cells;
	int32 CellHeight = 0;
	for (int32 Row = 0; Row < ShownRows; ++Row)
	{
		TArray<FDecoded>& Line = Cells.AddDefaulted_GetRef();
		Line.SetNum(Columns.Num());
		for (int32 Column = 0; Column < Columns.Num(); ++Column)
		{
			const FString* File = Rows[Row]->Passes.Find(Columns[Column]);
			FDecoded& Cell = Line[Column];
			Cell.bCaptured = File != nullptr;
			if (File == nullptr || !Decode(FolderFd, *File, Cell.Bgra, Cell.Width, Cell.Height))
			{
				continue;
			}
			if (Columns[Column].Equals(TEXT("object_id"), ESearchCase::IgnoreCase))
			{
				ColourIds(Cell.Bgra);
			}
			if (CellHeight == 0)
			{
				CellHeight = FMath::Clamp(int32(int64(CellWidth) * Cell.Height / FMath::Max(Cell.Width, 1)), 16, 4 * CellWidth);
			}
		}
	}
	if (CellHeight == 0)
	{
		CellHeight = CellWidth * 9 / 16;
	}

	TArray<FString> Labels;
	int32 LabelWidth = 0;
	for (int32 Row = 0; Row < ShownRows; ++Row)
	{
		const FStill& Still = Rows[Row]->Still;
		Labels.Add(FString::Printf(TEXT("%s - tick %lld"), *Still.MarkerName, static_cast<long long>(Still.Tick)));
		LabelWidth = FMath::Max(LabelWidth, Labels.Last().Len() * Advance);
	}
	// Wide enough for the labels too, up to a bound; longer ones are cut short.
	const int32 SheetWidth = FMath::Max(Gap + Columns.Num() * (CellWidth + Gap), FMath::Min(LabelWidth, MaxLabelWidth) + 2 * Gap);
	const int32 HeaderHeight = LabelHeight;
	const int32 RowHeight = CellHeight + LabelHeight;
	FCanvas Canvas(SheetWidth, HeaderHeight + ShownRows * RowHeight);
	for (int32 Column = 0; Column < Columns.Num(); ++Column)
	{
		Canvas.Text(Gap + Column * (CellWidth + Gap), Gap, Columns[Column], CellWidth);
	}
	for (int32 Row = 0; Row < ShownRows; ++Row)
	{
		const int32 Top = HeaderHeight + Row * RowHeight;
		for (int32 Column = 0; Column < Columns.Num(); ++Column)
		{
			const int32 Left = Gap + Column * (CellWidth + Gap);
			const FDecoded& Cell = Cells[Row][Column];
			Canvas.Fill(Left, Top, CellWidth, CellHeight, EmptyCell);
			Canvas.Image(Left, Top, CellWidth, CellHeight, Cell.Bgra, Cell.Width, Cell.Height);
			if (!Cell.bCaptured)
			{
				Canvas.Text(Left + (CellWidth - TextWidth(NotCaptured)) / 2, Top + (CellHeight - TextHeight) / 2, NotCaptured, CellWidth);
			}
		}
		Canvas.Text(Gap, Top + CellHeight + Gap, Labels[Row], SheetWidth - 2 * Gap);
	}

	const TSharedPtr<IImageWrapper> Png = ImageWrappers().CreateImageWrapper(EImageFormat::PNG);
	if (!Png.IsValid() || !Png->SetRaw(Canvas.Pixels.GetData(), int64(Canvas.Pixels.Num()) * 4, Canvas.Width, Canvas.Height, ERGBFormat::BGRA, 8))
	{
		OutError = TEXT("the image wrapper does not take the contact sheet");
		return false;
	}
	const TArray64<uint8> Compressed = Png->GetCompressed();
	TArray<uint8> Bytes;
	Bytes.Append(Compressed.GetData(), int32(Compressed.Num()));
	const FString Path = Folder / SheetName;
	// The sheet this run wrote before is replaced; anything else under its name is left as it is.
	struct stat Info;
	if (fstatat(FolderFd, TCHAR_TO_UTF8(SheetName), &Info, AT_SYMLINK_NOFOLLOW) == 0)
	{
		if (!bSheetWritten || !S_ISREG(Info.st_mode) || SheetDevice != uint64(Info.st_dev) || SheetInode != uint64(Info.st_ino))
		{
			OutError = Appeared(SheetName);
			return false;
		}
		if (unlinkat(FolderFd, TCHAR_TO_UTF8(SheetName), 0) != 0)
		{
			OutError = FString::Printf(TEXT("cannot replace %s"), *Path);
			return false;
		}
	}
	if (!bSheetNoted && !NoteFile(SheetName, OutError))
	{
		return false;
	}
	const ENewFile Written = Bytes.IsEmpty() ? ENewFile::Failed : WriteNewFile(FolderFd, SheetName, Bytes.GetData(), Bytes.Num(), &Info);
	bSheetWritten = Written == ENewFile::Written;
	SheetDevice = bSheetWritten ? uint64(Info.st_dev) : 0;
	SheetInode = bSheetWritten ? uint64(Info.st_ino) : 0;
	if (!bSheetWritten)
	{
		OutError = Written == ENewFile::NameTaken ? Appeared(SheetName) : FString::Printf(TEXT("cannot write %s"), *Path);
		return false;
	}
	OutPath = Path;
	return true;
}
