/*
 * Turns images between PNG or JPEG bytes and 8-bit pixels through the codec functions, behind the
 * engine's image wrapper interface. The module creates a wrapper tied to one format; the caller
 * then fills it with SetCompressed or SetRaw and reads the other side with GetRaw or
 * GetCompressed. Both setters clear the wrapper first, so at most one of the two byte buffers is
 * filled, and the getters decide what to do by which one is not empty. Failures come back as
 * false, an empty array, a null pointer or an Invalid format.
 */
#include "IImageWrapperModule.h"

#include "ImageWrapperCodecs.h"
#include "Modules/ModuleManager.h"

DEFINE_LOG_CATEGORY_STATIC(LogImageWrapper, Log, All);

namespace
{
	using namespace ImageWrapperCodecs;

	// The gate for pixel formats: just the three 8-bit layouts the codecs handle pass, and
	// OutLayout is left unset on false, so callers test the result before using it.
	bool LayoutOf(ERGBFormat Format, ELayout& OutLayout)
	{
		switch (Format)
		{
		case ERGBFormat::RGBA: OutLayout = ELayout::RGBA; return true;
		case ERGBFormat::BGRA: OutLayout = ELayout::BGRA; return true;
		case ERGBFormat::Gray: OutLayout = ELayout::Gray; return true;
		default: return false;
		}
	}

	/**
	 * One image, compressed or raw. Setting one side forgets the other; the raw side is decoded from the
	 * compressed bytes on request, in the layout asked for.
	 */
	class FStandInImageWrapper : public IImageWrapper
	{
	public:
		explicit FStandInImageWrapper(EImageFormat InFormat)
			: Format(InFormat)
		{
		}

		// Parses only the header here, so damage further into the data shows up later, when GetRaw
		// decodes.
		virtual bool SetCompressed(const void* InCompressedData, int64 InCompressedSize) override
		{
			// Clearing before the checks means a refused call leaves an empty wrapper, not the
			// previous image.
			Reset();
			if (InCompressedData == nullptr || InCompressedSize <= 0)
			{
				return false;
			}
			const uint8* Data = static_cast<const uint8*>(InCompressedData);
			FHeader Header;
			std::string Error;
			const bool bRead = IsPng() ? ReadPngHeader(Data, InCompressedSize, Header, Error) : ReadJpegHeader(Data, InCompressedSize, Header, Error);
			if (!bRead)
			{
				UE_LOG(LogImageWrapper, Warning, TEXT("%s data refused: %s"), FormatName(), UTF8_TO_TCHAR(Error.c_str()));
				return false;
			}
			// The bytes are copied, so the caller may free its buffer once this returns.
			Compressed.assign(Data, Data + InCompressedSize);
			Width = Header.Width;
			Height = Header.Height;
			BitDepth = Header.BitDepth;
			// This is the format GetFormat reports, not a limit: GetRaw still decodes into
			// whichever of the three layouts is asked for.
			RawFormat = Header.bGray ? ERGBFormat::Gray : (IsPng() ? ERGBFormat::RGBA : ERGBFormat::BGRA);
			return true;
		}

		virtual bool SetRaw(const void* InRawData, int64 InRawSize, const int32 InWidth, const int32 InHeight, const ERGBFormat InFormat, const int32 InBitDepth, const int32 InBytesPerRow) override
		{
			Reset();
			ELayout Layout;
			if (InRawData == nullptr || !CanSetRawFormat(InFormat, InBitDepth) || !LayoutOf(InFormat, Layout) || InWidth <= 0 || InHeight <= 0)
			{
				return false;
			}
			// Widened to 64 bits before multiplying, since a large width times 4 can exceed 32
			// bits.
			const int64 RowBytes = int64(InWidth) * BytesPerPixel(Layout);
			const int64 Pitch = InBytesPerRow > 0 ? int64(InBytesPerRow) : RowBytes;
			// The last row needs no padding. For 3 x 2 RGBA pixels with 16 bytes per row, RowBytes
			// is 12 and the source must hold 16 * 1 + 12 = 28 bytes, not 32.
			if (Pitch < RowBytes || RowBytes * InHeight > MaxRawBytes || InRawSize < Pitch * (InHeight - 1) + RowBytes)
			{
				return false;
			}
			const uint8* Source = static_cast<const uint8*>(InRawData);
			Raw.resize(size_t(RowBytes * InHeight));
			for (int32 Row = 0; Row < InHeight; ++Row)
			{
				// Drops the row padding, because the encoders and GetRaw expect tight rows.
				std::memcpy(Raw.data() + RowBytes * Row, Source + Pitch * Row, size_t(RowBytes));
			}
			Width = InWidth;
			Height = InHeight;
			BitDepth = InBitDepth;
			RawFormat = InFormat;
			return true;
		}

		virtual bool CanSetRawFormat(const ERGBFormat InFormat, const int32 InBitDepth) const override
		{
			ELayout Layout;
			if (InBitDepth != 8 || !LayoutOf(InFormat, Layout))
			{
				return false;
			}
			// A grey JPEG wrapper takes only grey pixels.
			return Format != EImageFormat::GrayscaleJPEG || InFormat == ERGBFormat::Gray;
		}

		// Works only from pixels given to SetRaw; after SetCompressed the raw buffer is empty and
		// so is the result.
		virtual TArray64<uint8> GetCompressed(int32 Quality) override
		{
			TArray64<uint8> Out;
			ELayout Layout;
			if (Raw.empty() || !LayoutOf(RawFormat, Layout))
			{
				return Out;
			}
			std::vector<uint8> Bytes;
			std::string Error;
			bool bOk = false;
			if (IsPng())
			{
				// -1 asks for the library's default level and stays in force for 0 and for
				// qualities above 1.
				int32 Level = -1;
				if (Quality == int32(EImageCompressionQuality::Uncompressed))
				{
					Level = 0;
				}
				else if (Quality < 0)
				{
					// A negative quality is the level with its sign turned: -6 gives level 6, and
					// -20 is held at 9.
					Level = FMath::Clamp(-Quality, 1, 9);
				}
				bOk = EncodePng(Raw.data(), int32(Width), int32(Height), Layout, Level, Bytes, Error);
			}
			else
			{
				// 0 means 85; other values are clamped, so -5 becomes 1 and 250 becomes 100.
				const int32 JpegQuality = Quality == 0 ? 85 : FMath::Clamp(Quality, 1, 100);
				bOk = EncodeJpeg(Raw.data(), int32(Width), int32(Height), Layout, JpegQuality, Bytes, Error);
			}
			if (!bOk)
			{
				UE_LOG(LogImageWrapper, Warning, TEXT("%s encode failed: %s"), FormatName(), UTF8_TO_TCHAR(Error.c_str()));
				return Out;
			}
			Out.Append(Bytes.data(), int32(Bytes.size()));
			return Out;
		}

		// Decoded pixels are not kept, so each call on a compressed image decodes it again.
		// OutRawData is changed only once success is certain.
		virtual bool GetRaw(const ERGBFormat InFormat, int32 InBitDepth, TArray64<uint8>& OutRawData) override
		{
			ELayout Layout;
			if (InBitDepth != 8 || !LayoutOf(InFormat, Layout))
			{
				return false;
			}
			if (!Compressed.empty())
			{
				std::vector<uint8> Pixels;
				FHeader Header;
				std::string Error;
				const bool bOk = IsPng() ? DecodePng(Compressed.data(), int64(Compressed.size()), Layout, Pixels, Header, Error)
										 : DecodeJpeg(Compressed.data(), int64(Compressed.size()), Layout, Pixels, Header, Error);
				if (!bOk)
				{
					UE_LOG(LogImageWrapper, Warning, TEXT("%s decode failed: %s"), FormatName(), UTF8_TO_TCHAR(Error.c_str()));
					return false;
				}
				OutRawData.Reset();
				OutRawData.Append(Pixels.data(), int32(Pixels.size()));
				return true;
			}
			if (Raw.empty())
			{
				return false;
			}
			// Raw pixels set by the caller are handed back in the layout asked for.
			OutRawData.Reset();
			OutRawData.Reserve(int32(Width * Height * BytesPerPixel(Layout)));
			ELayout Held;
			// The result needs no check: SetRaw stores a format only after LayoutOf has accepted
			// it, and Raw is not empty here.
			LayoutOf(RawFormat, Held);
			const int32 From = BytesPerPixel(Held);
			for (size_t Index = 0; Index < Raw.size(); Index += size_t(From))
			{
				const uint8* P = Raw.data() + Index;
				uint8 R, G, B, A;
				if (Held == ELayout::Gray)
				{
					// Grey spreads to three equal channels and gets full opacity, as it has no
					// alpha of its own.
					R = G = B = P[0];
					A = 255;
				}
				else if (Held == ELayout::RGBA)
				{
					R = P[0]; G = P[1]; B = P[2]; A = P[3];
				}
				else
				{
					B = P[0]; G = P[1]; R = P[2]; A = P[3];
				}
				switch (Layout)
				{
				case ELayout::RGBA: OutRawData.Add(R); OutRawData.Add(G); OutRawData.Add(B); OutRawData.Add(A); break;
				case ELayout::BGRA: OutRawData.Add(B); OutRawData.Add(G); OutRawData.Add(R); OutRawData.Add(A); break;
				// The weights add up to 1000 and the 500 rounds to nearest. Pure red gives (255 *
				// 299 + 500) / 1000 = 76, and equal channels keep their value. Alpha is dropped.
				case ELayout::Gray: OutRawData.Add(uint8((R * 299 + G * 587 + B * 114 + 500) / 1000)); break;
				}
			}
			return true;
		}

		virtual int64 GetWidth() const override { return Width; }
		virtual int64 GetHeight() const override { return Height; }
		virtual int32 GetBitDepth() const override { return BitDepth; }
		virtual ERGBFormat GetFormat() const override { return RawFormat; }

	private:
		// False covers both JPEG formats, since CreateImageWrapper makes wrappers for PNG, JPEG
		// and GrayscaleJPEG alone.
		bool IsPng() const { return Format == EImageFormat::PNG; }
		const TCHAR* FormatName() const { return IsPng() ? TEXT("PNG") : TEXT("JPEG"); }

		void Reset()
		{
			Compressed.clear();
			Raw.clear();
			Width = 0;
			Height = 0;
			BitDepth = 0;
			RawFormat = ERGBFormat::Invalid;
		}

		EImageFormat Format;
		std::vector<uint8> Compressed;
		std::vector<uint8> Raw;
		int64 Width = 0;
		int64 Height = 0;
		int32 BitDepth = 0;
		ERGBFormat RawFormat = ERGBFormat::Invalid;
	};

	class FImageWrapperModule : public IImageWrapperModule
	{
	public:
		virtual TSharedPtr<IImageWrapper> CreateImageWrapper(const EImageFormat InFormat, const TCHAR* DebugImageName) override
		{
			switch (InFormat)
			{
			case EImageFormat::PNG:
			case EImageFormat::JPEG:
			case EImageFormat::GrayscaleJPEG:
				return MakeShared<FStandInImageWrapper>(InFormat);
			default:
				return nullptr;
			}
		}

		// Looks at the leading bytes only, so a match does not promise that the image decodes. A
		// grey JPEG is reported as JPEG.
		virtual EImageFormat DetectImageFormat(const void* InCompressedData, int64 InCompressedSize) override
		{
			static const uint8 PngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
			const uint8* Data = static_cast<const uint8*>(InCompressedData);
			if (Data == nullptr)
			{
				return EImageFormat::Invalid;
			}
			// The size is tested first so that the comparison never reads past a short buffer; a
			// bare signature with nothing after it does not match.
			if (InCompressedSize > 8 && std::memcmp(Data, PngSignature, 8) == 0)
			{
				return EImageFormat::PNG;
			}
			if (InCompressedSize > 4 && Data[0] == 0xFF && Data[1] == 0xD8 && Data[2] == 0xFF)
			{
				return EImageFormat::JPEG;
			}
			return EImageFormat::Invalid;
		}
	};
}

IMPLEMENT_MODULE(FImageWrapperModule, ImageWrapper)
