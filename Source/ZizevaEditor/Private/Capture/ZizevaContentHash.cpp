// The canonical text is written straight into UTF-8 bytes, so that hashing a scene of thousands of actors
// costs about as much as formatting its lines once.
#include "Capture/ZizevaContentHash.h"

#include "Containers/StringConv.h"
#include "Capture/ZizevaFrameCapture.h"

THIRD_PARTY_INCLUDES_START
#include <openssl/sha.h>
THIRD_PARTY_INCLUDES_END

#include <cmath>

namespace
{
	/** X as a 64-bit integer, saturated at the ends of the range; NaN reads as 0. A broken transform thus
	 *  never reaches an undefined conversion and hashes the same way every time. */
	int64 SaturateToInt64(double X)
	{
		if (X != X)
		{
			return 0;
		}
		if (X >= 9223372036854775807.0)
		{
			return MAX_int64;
		}
		if (X <= -9223372036854775808.0)
		{
			return MIN_int64;
		}
		return (int64)X;
	}

	int64 Quantise(double Value, double Step)
	{
		return SaturateToInt64(std::floor(Value * (1.0 / Step) + 0.5));
	}

	int64 AngleHundredths(double Degrees)
	{
		double Wrapped = std::fmod(Degrees, 360.0);
		if (Wrapped < 0.0)
		{
			Wrapped += 360.0;
		}
		const int64 N = SaturateToInt64(std::floor(Wrapped * 100.0 + 0.5));
		return ((N % 36000) + 36000) % 36000;
	}

	/** A float scaled by K, the half added in single precision, the floor taken in double. */
	int64 ScaledFloat(float Value, float K)
	{
		const float Shifted = Value * K + 0.5f;
		return SaturateToInt64(std::floor((double)Shifted));
	}

	/** Appends to a UTF-8 byte buffer. */
	struct FUtf8Writer
	{
		TArray<ANSICHAR>& Out;

		void Char(ANSICHAR C)
		{
			Out.Add(C);
		}

		template <int32 N>
		void Ascii(const ANSICHAR (&Text)[N])
		{
			Out.Append(Text, N - 1);
		}

		void Int(int64 Value)
		{
			ANSICHAR Digits[24];
			int32 Count = 0;
			// Work on the magnitude as unsigned so that the most negative value has one too.
			uint64 Magnitude = Value < 0 ? 0 - (uint64)Value : (uint64)Value;
			do
			{
				Digits[Count++] = (ANSICHAR)('0' + Magnitude % 10);
				Magnitude /= 10;
			} while (Magnitude != 0);
			if (Value < 0)
			{
				Digits[Count++] = '-';
			}
			const int32 Start = Out.AddUninitialized(Count);
			ANSICHAR* Dest = Out.GetData() + Start;
			while (Count > 0)
			{
				*Dest++ = Digits[--Count];
			}
		}

		void String(const FString& Text)
		{
			const int32 Len = Text.Len();
			const TCHAR* Chars = *Text;
			// Most paths are plain ASCII and are narrowed as they are; anything else goes through the converter.
			uint32 Bits = 0;
			for (int32 Index = 0; Index < Len; ++Index)
			{
				Bits |= TChar<TCHAR>::ToUnsigned(Chars[Index]);
			}
			if (Bits < 0x80)
			{
				const int32 Start = Out.AddUninitialized(Len);
				ANSICHAR* Dest = Out.GetData() + Start;
				for (int32 Index = 0; Index < Len; ++Index)
				{
					Dest[Index] = (ANSICHAR)Chars[Index];
				}
				return;
			}
			const FTCHARToUTF8 Converted(Chars, Len);
			Out.Append(Converted.Get(), Converted.Length());
		}

		void Vector(const FVector& V, double Step)
		{
			Int(Quantise(V.X, Step));
			Char(',');
			Int(Quantise(V.Y, Step));
			Char(',');
			Int(Quantise(V.Z, Step));
		}

		void Rotator(const FRotator& R)
		{
			Int(AngleHundredths(R.Pitch));
			Char(',');
			Int(AngleHundredths(R.Yaw));
			Char(',');
			Int(AngleHundredths(R.Roll));
		}
	};

	/** FString::Compare ignoring case from the character First on (the characters before it are the same in
	 *  both), passing over characters that match as they are without folding them. */
	bool LessIgnoringCase(const FString& A, const FString& B, int32 First = 0)
	{
		const TCHAR* X = *A;
		const TCHAR* Y = *B;
		const int32 Common = FMath::Min(A.Len(), B.Len());
		for (int32 Index = First; Index < Common; ++Index)
		{
			if (X[Index] != Y[Index])
			{
				const uint32 LowerX = TChar<TCHAR>::ToUnsigned(TChar<TCHAR>::ToLower(X[Index]));
				const uint32 LowerY = TChar<TCHAR>::ToUnsigned(TChar<TCHAR>::ToLower(Y[Index]));
				if (LowerX != LowerY)
				{
					return LowerX < LowerY;
				}
			}
		}
		return A.Len() < B.Len();
	}

	/** The records in path order. The actors of a level share a long path prefix, which every comparison
	 *  would walk again; it is measured once and skipped. */
	template <typename RecordType>
	TArray<const RecordType*> SortedByPath(const TArray<RecordType>& Records)
	{
		TArray<const RecordType*> Sorted;
		Sorted.Reserve(Records.Num());
		int32 Shared = Records.Num() > 0 ? Records[0].Path.Len() : 0;
		for (const RecordType& Record : Records)
		{
			Sorted.Add(&Record);
			const TCHAR* First = *Records[0].Path;
			const TCHAR* Path = *Record.Path;
			int32 Same = 0;
			const int32 Limit = FMath::Min(Shared, Record.Path.Len());
			while (Same < Limit && First[Same] == Path[Same])
			{
				++Same;
			}
			Shared = Same;
		}
		Sorted.StableSort([Shared](const RecordType& A, const RecordType& B) { return LessIgnoringCase(A.Path, B.Path, Shared); });
		return Sorted;
	}

	void WriteCanonical(const ZizevaContentHash::FScene& Scene, TArray<ANSICHAR>& Out)
	{
		Out.Reserve(128 + Scene.Actors.Num() * 256 + Scene.Lights.Num() * 128);
		FUtf8Writer W{Out};

		W.Ascii("camera|");
		W.Vector(Scene.CameraLocation, 0.1);
		W.Char('|');
		W.Rotator(Scene.CameraRotation);
		W.Char('|');
		W.Int(ScaledFloat(Scene.CameraFov, 1000.0f));

		TArray<const FString*> Materials;
		for (const ZizevaContentHash::FActor* Actor : SortedByPath(Scene.Actors))
		{
			W.Ascii("\nactor|");
			W.String(Actor->Path);
			W.Char('|');
			W.String(Actor->Class);
			W.Char('|');
			W.Vector(Actor->Location, 0.1);
			W.Char('|');
			W.Rotator(Actor->Rotation);
			W.Char('|');
			W.Vector(Actor->Scale, 0.0001);
			W.Char('|');
			W.String(Actor->Mesh);
			W.Char('|');
			Materials.Reset();
			for (const FString& Material : Actor->Materials)
			{
				Materials.Add(&Material);
			}
			Materials.StableSort([](const FString& A, const FString& B) { return LessIgnoringCase(A, B); });
			for (int32 Index = 0; Index < Materials.Num(); ++Index)
			{
				if (Index > 0)
				{
					W.Char(',');
				}
				W.String(*Materials[Index]);
			}
		}

		for (const ZizevaContentHash::FLight* Light : SortedByPath(Scene.Lights))
		{
			W.Ascii("\nlight|");
			W.String(Light->Path);
			W.Char('|');
			W.String(Light->Class);
			W.Char('|');
			W.Vector(Light->Location, 0.1);
			W.Char('|');
			W.Rotator(Light->Rotation);
			W.Char('|');
			W.Int(ScaledFloat(Light->Intensity, 100.0f));
			W.Char('|');
			W.Int(ScaledFloat(Light->Color.R, 1000.0f));
			W.Char(',');
			W.Int(ScaledFloat(Light->Color.G, 1000.0f));
			W.Char(',');
			W.Int(ScaledFloat(Light->Color.B, 1000.0f));
		}
	}

	FString FromUtf8(const TArray<ANSICHAR>& Bytes)
	{
		const FUTF8ToTCHAR Text(Bytes.GetData(), Bytes.Num());
		return FString(Text.Length(), Text.Get());
	}
}

namespace ZizevaContentHash
{
	FString VectorText(const FVector& Vector, double Step)
	{
		TArray<ANSICHAR> Bytes;
		FUtf8Writer{Bytes}.Vector(Vector, Step);
		return FromUtf8(Bytes);
	}

	FString RotatorText(const FRotator& Rotator)
	{
		TArray<ANSICHAR> Bytes;
		FUtf8Writer{Bytes}.Rotator(Rotator);
		return FromUtf8(Bytes);
	}

	FString AngleText(double Degrees)
	{
		TArray<ANSICHAR> Bytes;
		FUtf8Writer{Bytes}.Int(AngleHundredths(Degrees));
		return FromUtf8(Bytes);
	}

	FString CanonicalText(const FScene& Scene)
	{
		TArray<ANSICHAR> Bytes;
		WriteCanonical(Scene, Bytes);
		return FromUtf8(Bytes);
	}

	FString Compute(const FScene& Scene)
	{
		TArray<ANSICHAR> Bytes;
		WriteCanonical(Scene, Bytes);
		return ZizevaFrameCapture::Sha256Hex(TConstArrayView<uint8>(reinterpret_cast<const uint8*>(Bytes.GetData()), Bytes.Num()));
	}
}

namespace ZizevaFrameCapture
{
	FString Sha256Hex(TConstArrayView<uint8> Bytes)
	{
		uint8 Digest[SHA256_DIGEST_LENGTH];
		SHA256(Bytes.GetData(), (size_t)Bytes.Num(), Digest);
		return BytesToHexLower(Digest, SHA256_DIGEST_LENGTH);
	}
}
