#include "HostSequence.h"
#include "HostFolders.h"
#include "HostLog.h"
#include "ZizevaOutsideText.h"
#include "ZizevaProtoWire.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/FileManager.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <cerrno>
#include <cstring>

DEFINE_LOG_CATEGORY(LogZizevaHost);

namespace
{
	// A level sequence counts ticks in 32 bits: a span ends at this tick at the latest.
	constexpr int64 MaxTick = MAX_int32;
	// Each number of a camera's location (cm) and rotation (degrees) lies within this bound either side of 0.
	constexpr double MaxVectorPart = 1.0e7;

	struct FReader
	{
		FString& Error;

		bool Fail(const FString& Where, const FString& What)
		{
			Error = FString::Printf(TEXT("%s: %s"), *Where, *What);
			return false;
		}

		bool String(const FJsonObject& Object, const TCHAR* Field, const FString& Where, FString& Out, bool bRequired, int32 MaxLength = 512)
		{
			if (!Object.HasField(Field))
			{
				return bRequired ? Fail(Where, FString::Printf(TEXT("\"%s\" is missing"), Field)) : true;
			}
			if (!Object.HasTypedField<EJson::String>(Field))
			{
				return Fail(Where, FString::Printf(TEXT("\"%s\" must be a string"), Field));
			}
			Out = Object.GetStringField(Field);
			if (ZizevaOutsideText::NumCharacters(Out) > MaxLength)
			{
				return Fail(Where, FString::Printf(TEXT("\"%s\" is longer than %d characters"), Field, MaxLength));
			}
			// A required text says something: empty or only white space, it is as good as missing.
			if (bRequired && Out.TrimStartAndEnd().IsEmpty())
			{
				return Fail(Where, FString::Printf(TEXT("\"%s\" is %s"), Field, Out.IsEmpty() ? TEXT("empty") : TEXT("blank")));
			}
			return true;
		}

		bool Integer(const FJsonObject& Object, const TCHAR* Field, const FString& Where, int64 Min, int64 Max, int64& Out, bool bRequired)
		{
			if (!Object.HasField(Field))
			{
				return bRequired ? Fail(Where, FString::Printf(TEXT("\"%s\" is missing"), Field)) : true;
			}
			if (!Object.HasTypedField<EJson::Number>(Field))
			{
				return Fail(Where, FString::Printf(TEXT("\"%s\" must be a number"), Field));
			}
			const double Value = Object.GetNumberField(Field);
			if (Value != FMath::FloorToDouble(Value) || Value < double(Min) || Value > double(Max))
			{
				return Fail(Where, FString::Printf(TEXT("\"%s\" must be a whole number from %lld to %lld"), Field, Min, Max));
			}
			Out = int64(Value);
			return true;
		}

		bool Number(const FJsonObject& Object, const TCHAR* Field, const FString& Where, double Min, double Max, float& Out)
		{
			if (!Object.HasField(Field))
			{
				return true;
			}
			if (!Object.HasTypedField<EJson::Number>(Field))
			{
				return Fail(Where, FString::Printf(TEXT("\"%s\" must be a number"), Field));
			}
			const double Value = Object.GetNumberField(Field);
			if (!(Value >= Min && Value <= Max))
			{
				return Fail(Where, FString::Printf(TEXT("\"%s\" must lie from %g to %g"), Field, Min, Max));
			}
			Out = float(Value);
			return true;
		}

		bool Guid(const FJsonObject& Object, const TCHAR* Field, const FString& Where, FGuid& Out)
		{
			FString Text;
			if (!String(Object, Field, Where, Text, true, 64))
			{
				return false;
			}
			if (!FGuid::Parse(Text, Out) || !Out.IsValid())
			{
				return Fail(Where, FString::Printf(TEXT("\"%s\" is not a non-zero GUID"), Field));
			}
			return true;
		}

		bool Rational(const FJsonObject& Object, const TCHAR* Field, ZizevaSpanMath::FZizevaRational& Out)
		{
			FString Text;
			if (!String(Object, Field, TEXT("sequence"), Text, true, 32))
			{
				return false;
			}
			FString Num, Den = TEXT("1");
			if (!Text.Split(TEXT("/"), &Num, &Den))
			{
				Num = Text;
			}
			const auto Whole = [](const FString& Part, int64& OutValue)
			{
				if (Part.IsEmpty() || Part.Len() > 10)
				{
					return false;
				}
				for (int32 Index = 0; Index < Part.Len(); ++Index)
				{
					if (Part[Index] < TEXT('0') || Part[Index] > TEXT('9'))
					{
						return false;
					}
				}
				OutValue = FCString::Atoi64(*Part);
				// A level sequence holds each part of a rate in 32 bits.
				return OutValue >= 1 && OutValue <= MAX_int32;
			};
			int64 N = 0, D = 0;
			if (!Whole(Num, N) || !Whole(Den, D))
			{
				return Fail(TEXT("sequence"), FString::Printf(TEXT("\"%s\" must be a rate such as \"24000/1\""), Field));
			}
			Out = ZizevaSpanMath::FZizevaRational(N, D);
			return true;
		}

		bool Vector(const FJsonObject& Object, const TCHAR* Field, const FString& Where, FVector& Out, bool& bPresent)
		{
			bPresent = Object.HasField(Field);
			if (!bPresent)
			{
				return true;
			}
			const TArray<TSharedPtr<FJsonValue>>* Items = nullptr;
			if (!Object.TryGetArrayField(Field, Items) || Items->Num() != 3)
			{
				return Fail(Where, FString::Printf(TEXT("\"%s\" must be an array of three numbers"), Field));
			}
			double Values[3];
			for (int32 Index = 0; Index < 3; ++Index)
			{
				const TSharedPtr<FJsonValue>& Item = (*Items)[Index];
				if (!Item.IsValid() || Item->Type != EJson::Number)
				{
					return Fail(Where, FString::Printf(TEXT("\"%s\" must be an array of three numbers"), Field));
				}
				Values[Index] = Item->AsNumber();
				if (!(FMath::Abs(Values[Index]) <= MaxVectorPart))
				{
					return Fail(Where, FString::Printf(TEXT("\"%s\" must hold numbers from %.0f to %.0f: %.15g is past that bound"), Field, -MaxVectorPart, MaxVectorPart, Values[Index]));
				}
			}
			Out = FVector(Values[0], Values[1], Values[2]);
			return true;
		}

		bool Camera(const FJsonObject& Object, const FString& Where, FHostCamera& Out)
		{
			if (!String(Object, TEXT("name"), Where, Out.Name, false, 200)
				|| !Number(Object, TEXT("focalLength"), Where, 1.0, 2000.0, Out.FocalLengthMm)
				|| !Number(Object, TEXT("sensorWidth"), Where, 1.0, 200.0, Out.SensorWidthMm))
			{
				return false;
			}
			FVector Location, Rotation, EndLocation, EndRotation;
			bool bLocation, bRotation, bEndLocation, bEndRotation;
			if (!Vector(Object, TEXT("location"), Where, Location, bLocation) || !Vector(Object, TEXT("rotation"), Where, Rotation, bRotation)
				|| !Vector(Object, TEXT("endLocation"), Where, EndLocation, bEndLocation) || !Vector(Object, TEXT("endRotation"), Where, EndRotation, bEndRotation))
			{
				return false;
			}
			Out.Start.Location = Location;
			Out.Start.Rotation = FRotator(Rotation.X, Rotation.Y, Rotation.Z);
			Out.End.Location = bEndLocation ? EndLocation : Location;
			Out.End.Rotation = bEndRotation ? FRotator(EndRotation.X, EndRotation.Y, EndRotation.Z) : Out.Start.Rotation;
			return true;
		}

		bool Marker(const FJsonObject& Object, int32 Index, FHostMarker& Out)
		{
			const FString Where = FString::Printf(TEXT("markers[%d]"), Index);
			if (!Guid(Object, TEXT("id"), Where, Out.Id) || !String(Object, TEXT("name"), Where, Out.Name, false, 200)
				|| !String(Object, TEXT("note"), Where, Out.Note, false, 4000)
				|| !Integer(Object, TEXT("start"), Where, 0, MaxTick, Out.Start, true)
				|| !Integer(Object, TEXT("end"), Where, 0, MaxTick, Out.End, true))
			{
				return false;
			}
			if (Out.End <= Out.Start)
			{
				return Fail(Where, TEXT("\"end\" must be after \"start\""));
			}
			const TArray<TSharedPtr<FJsonValue>>* Keys = nullptr;
			if (Object.HasField(TEXT("keys")) && !Object.TryGetArrayField(TEXT("keys"), Keys))
			{
				return Fail(Where, TEXT("\"keys\" must be an array"));
			}
			// The marker track holds at most this many keys per marker.
			if (Keys && Keys->Num() > FHostSequence::MaxKeysPerMarker)
			{
				return Fail(Where, FString::Printf(TEXT("more than %d keys"), FHostSequence::MaxKeysPerMarker));
			}
			for (int32 KeyIndex = 0; Keys && KeyIndex < Keys->Num(); ++KeyIndex)
			{
				const FString KeyWhere = FString::Printf(TEXT("%s.keys[%d]"), *Where, KeyIndex);
				const TSharedPtr<FJsonValue>& Item = (*Keys)[KeyIndex];
				if (!Item.IsValid() || Item->Type != EJson::Object)
				{
					return Fail(KeyWhere, TEXT("must be an object"));
				}
				const FJsonObject& KeyObject = *Item->AsObject();
				FHostKey Key;
				if (!Guid(KeyObject, TEXT("id"), KeyWhere, Key.Id) || !Integer(KeyObject, TEXT("frame"), KeyWhere, Out.Start, Out.End - 1, Key.Frame, true))
				{
					return false;
				}
				if (KeyObject.HasField(TEXT("still")) && !KeyObject.TryGetBoolField(TEXT("still"), Key.bStill))
				{
					return Fail(KeyWhere, TEXT("\"still\" must be true or false"));
				}
				for (const FHostKey& Other : Out.Keys)
				{
					if (Other.Id == Key.Id)
					{
						return Fail(KeyWhere, TEXT("the key id is used twice"));
					}
					if (Other.Frame == Key.Frame)
					{
						return Fail(KeyWhere, FString::Printf(TEXT("another key is on frame %lld"), Key.Frame));
					}
				}
				Out.Keys.Add(Key);
			}
			// The track keeps keys sorted by frame, and exactly one of them is the still key.
			Out.Keys.StableSort([](const FHostKey& A, const FHostKey& B) { return A.Frame < B.Frame; });
			int32 Stills = 0;
			for (const FHostKey& Key : Out.Keys)
			{
				Stills += Key.bStill ? 1 : 0;
			}
			if (Stills > 1)
			{
				return Fail(Where, TEXT("more than one key is the still key"));
			}
			if (Stills == 0 && Out.Keys.Num() > 0)
			{
				// As the track does: without a still key, the earliest key is the still.
				Out.Keys[0].bStill = true;
			}
			else if (Stills == 0)
			{
				FHostKey Still;
				Still.Id = FGuid::NewDeterministicGuid(Out.Id.ToString() + TEXT("/still"));
				Still.Frame = Out.Start;
				Still.bStill = true;
				Out.Keys.Insert(Still, 0);
			}
			const TSharedPtr<FJsonObject>* Camera = nullptr;
			if (Object.HasField(TEXT("camera")))
			{
				if (!Object.TryGetObjectField(TEXT("camera"), Camera))
				{
					return Fail(Where, TEXT("\"camera\" must be an object"));
				}
				Out.bHasCamera = true;
				return this->Camera(**Camera, Where + TEXT(".camera"), Out.Camera);
			}
			return true;
		}
	};

	/**
	 * "line L, column C" of the character just past Units, as the JSON reader's errors count them: lines from 1, characters
	 * within the line from 1. IsContinuation says which units continue a character (a UTF-8 trail byte, the second half
	 * of a surrogate pair), so that every character counts one column.
	 */
	template <typename UnitType, typename FIsContinuation>
	FString LineAndColumn(TConstArrayView<UnitType> Units, FIsContinuation IsContinuation)
	{
		int64 Line = 1;
		int64 Column = 1;
		for (const UnitType Unit : Units)
		{
			if (Unit == UnitType('\n'))
			{
				++Line;
				Column = 1;
			}
			else if (!IsContinuation(Unit))
			{
				++Column;
			}
		}
		return FString::Printf(TEXT("line %lld, column %lld"), Line, Column);
	}

	/** The wider Unicode form (UTF-16 or UTF-32) a file's first bytes show, null for none. bOutMark says whether they
	 *  show it by a byte order mark. Without a mark the zero bytes tell it: JSON text starts with an ASCII character,
	 *  which UTF-16 writes with one zero byte and UTF-32 with three, before or after it by the byte order. */
	const TCHAR* WideEncoding(TConstArrayView<uint8> Bytes, bool& bOutMark)
	{
		// The byte at Index, -1 past the end; "Some" is a byte that is not zero.
		const auto At = [&Bytes](int32 Index) { return Index < Bytes.Num() ? int32(Bytes[Index]) : -1; };
		const auto Some = [&At](int32 Index) { return At(Index) > 0; };
		// UTF-32's little-endian mark begins with UTF-16's, so it is looked for first.
		bOutMark = true;
		if ((At(0) == 0xFF && At(1) == 0xFE && At(2) == 0 && At(3) == 0) || (At(0) == 0 && At(1) == 0 && At(2) == 0xFE && At(3) == 0xFF))
		{
			return TEXT("UTF-32");
		}
		if ((At(0) == 0xFF && At(1) == 0xFE) || (At(0) == 0xFE && At(1) == 0xFF))
		{
			return TEXT("UTF-16");
		}
		bOutMark = false;
		if ((At(0) == 0 && At(1) == 0 && At(2) == 0 && Some(3)) || (Some(0) && At(1) == 0 && At(2) == 0 && At(3) == 0))
		{
			return TEXT("UTF-32");
		}
		if ((At(0) == 0 && Some(1) && At(2) == 0 && Some(3)) || (Some(0) && At(1) == 0 && Some(2) && At(3) == 0))
		{
			return TEXT("UTF-16");
		}
		return nullptr;
	}

	/** Whether the bytes of a sequence file are UTF-8 text; when not, OutError says at which line and column. */
	bool IsUtf8Text(TConstArrayView<uint8> Bytes, FString& OutError)
	{
		// Text in another encoding would reach the service with a replacement character in place of each byte the
		// conversion cannot read (a marker "Caf\u00E9" saved as Latin-1 is named "Caf\uFFFD" there), so the file is
		// refused, saying where the first such byte is. UTF-16 and UTF-32 are named as such.
		bool bMark = false;
		if (const TCHAR* Wide = WideEncoding(Bytes, bMark))
		{
			OutError = bMark ? FString::Printf(TEXT("not UTF-8 text: it starts with a %s byte order mark; save it as UTF-8"), Wide)
							 : FString::Printf(TEXT("not UTF-8 text: it is %s text without a byte order mark; save it as UTF-8"), Wide);
			return false;
		}
		const int32 Start = Bytes.Num() >= 3 && Bytes[0] == 0xEF && Bytes[1] == 0xBB && Bytes[2] == 0xBF ? 3 : 0;
		int32 Bad = Start + ProtoText::WellFormedUtf8Length(Bytes.Slice(Start, Bytes.Num() - Start));
		// A NUL byte is no text either: the text would end there, and what follows it would be dropped unread.
		for (int32 At = Start; At < Bad; ++At)
		{
			if (Bytes[At] == 0)
			{
				Bad = At;
				break;
			}
		}
		if (Bad == Bytes.Num())
		{
			return true;
		}
		OutError = FString::Printf(TEXT("not UTF-8 text at %s (byte 0x%02X); save it as UTF-8"),
			*LineAndColumn(Bytes.Slice(Start, Bad - Start), [](uint8 Byte) { return (Byte & 0xC0) == 0x80; }), Bytes[Bad]);
		return false;
	}

	/**
	 * Whether JSON text that the reader took means one thing. The reader takes two forms without a word that a sequence
	 * file cannot mean: a member given twice in one object, of which it keeps the last (a second "markers" array would
	 * sync in place of the first), and the escape \u0000, which puts a NUL character in a name or text, where the text
	 * ends for whatever reads it next (an asset path would lose what follows it). Member names count as the same
	 * without regard to case, as the parsed object finds them. When the text holds either, OutError says which and at
	 * what line and column.
	 */
	bool MeansOneThing(const FString& Text, FString& OutError)
	{
		// The member names of an object seen so far; an array collects none.
		struct FContainer
		{
			bool bObject = false;
			TSet<FString> Names;
		};
		TArray<FContainer> Open;
		const TConstArrayView<TCHAR> Chars(*Text, Text.Len());
		const auto Position = [&Chars](int32 At) { return LineAndColumn(Chars.Left(At), [](TCHAR Unit) { return (Unit & 0xFC00) == 0xDC00; }); };
		// Whether the next string is a member name: the first in an object, and each after a ',' there.
		bool bName = false;
		for (int32 At = 0; At < Chars.Num(); ++At)
		{
			const TCHAR Char = Chars[At];
			if (Char == TEXT('{') || Char == TEXT('['))
			{
				Open.AddDefaulted_GetRef().bObject = Char == TEXT('{');
				bName = Char == TEXT('{');
			}
			else if ((Char == TEXT('}') || Char == TEXT(']')) && !Open.IsEmpty())
			{
				Open.Pop();
				bName = false;
			}
			else if (Char == TEXT(',') || Char == TEXT(':'))
			{
				bName = Char == TEXT(',') && !Open.IsEmpty() && Open.Last().bObject;
			}
			else if (Char == TEXT('"'))
			{
				const int32 NameAt = At;
				FString Name;
				for (++At; At < Chars.Num() && Chars[At] != TEXT('"'); ++At)
				{
					TCHAR Unit = Chars[At];
					if (Unit == TEXT('\\') && At + 1 < Chars.Num())
					{
						const TCHAR Escaped = Chars[++At];
						if (Escaped == TEXT('u') && At + 4 < Chars.Num())
						{
							Unit = TCHAR(FCString::Strtoi(*FString(4, Chars.GetData() + At + 1), nullptr, 16));
							if (Unit == 0)
							{
								OutError = FString::Printf(TEXT("the escape \\u0000 at %s puts a NUL character in the text, which would end there; leave it out"), *Position(At - 1));
								return false;
							}
							At += 4;
						}
						else
						{
							Unit = Escaped == TEXT('b') ? TEXT('\b') : Escaped == TEXT('f') ? TEXT('\f') : Escaped == TEXT('n') ? TEXT('\n')
								: Escaped == TEXT('r') ? TEXT('\r') : Escaped == TEXT('t') ? TEXT('\t') : Escaped;
						}
					}
					if (bName)
					{
						Name.AppendChar(Unit);
					}
				}
				if (bName && !Open.IsEmpty())
				{
					bName = false;
					if (const FString* Earlier = Open.Last().Names.Find(Name))
					{
						const FString Shown = ZizevaOutsideText::OneLine(Name, 80);
						OutError = Earlier->Equals(Name, ESearchCase::CaseSensitive)
							? FString::Printf(TEXT("the member \"%s\" is given twice in one object (again at %s); give each member once"), *Shown, *Position(NameAt))
							: FString::Printf(TEXT("the member \"%s\" at %s is \"%s\" again: member names are read without regard to case; give each member once"), *Shown,
								*Position(NameAt), *ZizevaOutsideText::OneLine(*Earlier, 80));
						return false;
					}
					Open.Last().Names.Add(MoveTemp(Name));
				}
			}
		}
		return true;
	}
}

bool FHostSequence::LoadFromFile(const FString& Filename, FHostSequence& OutSequence, FString& OutError)
{
	// Only a regular file is read: a folder, a FIFO or a device such as /dev/zero is named for what it is. Where the
	// system finds nothing, it says why: not there, a loop of symbolic links, a folder on the way that may not be
	// entered, a name too long.
	TArray<uint8> Bytes;
	int Error = 0;
	switch (FHostFolders::ReadFile(Filename, MaxFileBytes, Bytes, Error))
	{
	case FHostFolders::EReadFile::Read:
		break;
	case FHostFolders::EReadFile::NotAFile:
		OutError = IFileManager::Get().DirectoryExists(*Filename) ? FString::Printf(TEXT("%s: is a folder, not a sequence file"), *Filename)
			: FString::Printf(TEXT("%s: not a regular file"), *Filename);
		return false;
	case FHostFolders::EReadFile::NotThere:
		OutError = Error == ELOOP ? FString::Printf(TEXT("%s: a loop of symbolic links, not a sequence file"), *Filename)
			: Error == ENOENT || Error == 0 ? FString::Printf(TEXT("%s: no such file"), *Filename)
			: FString::Printf(TEXT("%s: %s"), *Filename, UTF8_TO_TCHAR(std::strerror(Error)));
		return false;
	case FHostFolders::EReadFile::TooLarge:
		OutError = FString::Printf(TEXT("%s: larger than %lld bytes"), *Filename, MaxFileBytes);
		return false;
	case FHostFolders::EReadFile::Failed:
		OutError = Error != 0 ? FString::Printf(TEXT("%s: %s"), *Filename, UTF8_TO_TCHAR(std::strerror(Error))) : FString::Printf(TEXT("%s: cannot be read"), *Filename);
		return false;
	}
	if (!IsUtf8Text(Bytes, OutError))
	{
		OutError = FString::Printf(TEXT("%s: %s"), *Filename, *OutError);
		return false;
	}
	FString Text;
	FFileHelper::BufferToString(Text, Bytes.GetData(), Bytes.Num());
	if (!Parse(Text, OutSequence, OutError))
	{
		OutError = FString::Printf(TEXT("%s: %s"), *Filename, *OutError);
		return false;
	}
	return true;
}

bool FHostSequence::Parse(const FString& Text, FHostSequence& OutSequence, FString& OutError)
{
	TSharedPtr<FJsonObject> Root;
	const TSharedRef<TJsonReader<TCHAR>> JsonReader = TJsonReaderFactory<TCHAR>::Create(Text);
	if (!FJsonSerializer::Deserialize(JsonReader, Root) || !Root.IsValid())
	{
		const FString& Why = JsonReader->GetErrorMessage();
		OutError = Why.IsEmpty() ? FString(TEXT("not a JSON object")) : FString::Printf(TEXT("not a JSON object (%s)"), *Why);
		return false;
	}
	if (!MeansOneThing(Text, OutError))
	{
		return false;
	}
	FHostSequence Sequence;
	FReader Reader{OutError};
	const FString Where = TEXT("sequence");
	if (!Reader.String(*Root, TEXT("name"), Where, Sequence.Name, true, 200) || !Reader.String(*Root, TEXT("path"), Where, Sequence.Path, true)
		|| !Reader.String(*Root, TEXT("level"), Where, Sequence.Level, false) || !Reader.Rational(*Root, TEXT("tickResolution"), Sequence.TickResolution)
		|| !Reader.Rational(*Root, TEXT("displayRate"), Sequence.DisplayRate))
	{
		return false;
	}
	// Every display frame is at least one tick (both rates hold 32-bit parts, so the products fit).
	if (Sequence.TickResolution.Numerator * Sequence.DisplayRate.Denominator < Sequence.DisplayRate.Numerator * Sequence.TickResolution.Denominator)
	{
		return Reader.Fail(Where, TEXT("\"tickResolution\" must be at least as fine as \"displayRate\""));
	}
	FGuid Guid;
	if (!Reader.Guid(*Root, TEXT("guid"), Where, Guid))
	{
		return false;
	}
	Sequence.Guid = Guid.ToString(EGuidFormats::DigitsWithHyphens);
	// The asset is made at that path: a long package name and the asset named after it, as a new asset is.
	FString PackageName, AssetName;
	if (!Sequence.Path.Split(TEXT("."), &PackageName, &AssetName) || !FPackageName::IsValidLongPackageName(PackageName)
		|| AssetName != FPackageName::GetShortName(PackageName))
	{
		return Reader.Fail(Where, TEXT("\"path\" must be an object path such as \"/Game/Seq.Seq\", the asset named after its package"));
	}
	if (!Sequence.Level.IsEmpty() && !FPackageName::IsValidLongPackageName(Sequence.Level))
	{
		return Reader.Fail(Where, TEXT("\"level\" must be a map package such as \"/Game/Maps/Main\""));
	}
	const TSharedPtr<FJsonObject>* Still = nullptr;
	if (Root->HasField(TEXT("still")))
	{
		int64 Width = Sequence.StillWidth, Height = Sequence.StillHeight;
		if (!Root->TryGetObjectField(TEXT("still"), Still))
		{
			return Reader.Fail(Where, TEXT("\"still\" must be an object"));
		}
		if (!Reader.Integer(**Still, TEXT("width"), TEXT("still"), 16, MaxStillEdge, Width, false)
			|| !Reader.Integer(**Still, TEXT("height"), TEXT("still"), 16, MaxStillEdge, Height, false))
		{
			return false;
		}
		Sequence.StillWidth = int32(Width);
		Sequence.StillHeight = int32(Height);
	}
	const TArray<TSharedPtr<FJsonValue>>* Markers = nullptr;
	if (!Root->TryGetArrayField(TEXT("markers"), Markers))
	{
		return Reader.Fail(Where, TEXT("\"markers\" must be an array"));
	}
	if (Markers->Num() > MaxMarkers)
	{
		return Reader.Fail(Where, FString::Printf(TEXT("more than %d markers"), MaxMarkers));
	}
	for (int32 Index = 0; Index < Markers->Num(); ++Index)
	{
		const TSharedPtr<FJsonValue>& Item = (*Markers)[Index];
		if (!Item.IsValid() || Item->Type != EJson::Object)
		{
			return Reader.Fail(FString::Printf(TEXT("markers[%d]"), Index), TEXT("must be an object"));
		}
		FHostMarker Marker;
		if (!Reader.Marker(*Item->AsObject(), Index, Marker))
		{
			return false;
		}
		for (const FHostMarker& Other : Sequence.Markers)
		{
			if (Other.Id == Marker.Id)
			{
				return Reader.Fail(FString::Printf(TEXT("markers[%d]"), Index), TEXT("the marker id is used twice"));
			}
		}
		Sequence.Markers.Add(MoveTemp(Marker));
	}
	// The marker track's spans never overlap.
	TArray<int32> ByStart;
	for (int32 Index = 0; Index < Sequence.Markers.Num(); ++Index)
	{
		ByStart.Add(Index);
	}
	ByStart.StableSort([&Sequence](int32 A, int32 B) { return Sequence.Markers[A].Start < Sequence.Markers[B].Start; });
	for (int32 Place = 1; Place < ByStart.Num(); ++Place)
	{
		const int32 Earlier = ByStart[Place - 1];
		const int32 Later = ByStart[Place];
		if (Sequence.Markers[Later].Start < Sequence.Markers[Earlier].End)
		{
			const int32 Named = FMath::Max(Earlier, Later);
			const int32 Other = FMath::Min(Earlier, Later);
			return Reader.Fail(FString::Printf(TEXT("markers[%d] (\"%s\")"), Named, *Sequence.Markers[Named].Name),
				FString::Printf(TEXT("its span overlaps the span of markers[%d] (\"%s\")"), Other, *Sequence.Markers[Other].Name));
		}
	}
	OutSequence = MoveTemp(Sequence);
	return true;
}

int64 FHostSequence::GetEndFrame() const
{
	int64 End = 0;
	for (const FHostMarker& Marker : Markers)
	{
		End = FMath::Max(End, Marker.End);
	}
	return End;
}
