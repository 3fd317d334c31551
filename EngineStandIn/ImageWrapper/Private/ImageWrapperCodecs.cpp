/*
 * Turns PNG and JPEG bytes in memory into rows of raw 8-bit pixels and back, through libpng and
 * libjpeg. Each public function checks its input first, then runs the library on objects local to
 * the call, so calls share no state here. Failures come back as false with a text in OutError. PNG
 * reading uses libpng's simplified API, which returns its errors; PNG writing and both JPEG
 * directions leave the library by a long jump to a setjmp in the function that started it, which
 * then destroys the library's objects.
 */
#include "ImageWrapperCodecs.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>

namespace ImageWrapperCodecs
{
	namespace
	{
		// Widens to int64 before multiplying: 65536 x 65536 is 2^32 pixels, more than an int32
		// holds. A zero or negative side is refused, so callers can size buffers and convert to
		// size_t afterwards.
		bool RawFits(int32 Width, int32 Height, ELayout Layout)
		{
			return Width > 0 && Height > 0 && int64(Width) * int64(Height) * BytesPerPixel(Layout) <= MaxRawBytes;
		}

		// The value set here as the image's format makes libpng convert whatever the file holds,
		// palette or 16-bit samples included, to this 8-bit layout.
		uint32 PngFormat(ELayout Layout)
		{
			switch (Layout)
			{
			case ELayout::RGBA: return PNG_FORMAT_RGBA;
			case ELayout::BGRA: return PNG_FORMAT_BGRA;
			case ELayout::Gray: return PNG_FORMAT_GRAY;
			}
			return PNG_FORMAT_RGBA;
		}

		// libpng's simplified reader does its own error recovery; this keeps the size checks in one place.
		bool BeginPngRead(png_image& Image, const uint8* Data, int64 Size, FHeader& OutHeader, std::string& OutError)
		{
			// libpng's simplified API refuses an image whose version is not set or whose opaque
			// pointer is not null, so both are prepared before the first call.
			std::memset(&Image, 0, sizeof(Image));
			Image.version = PNG_IMAGE_VERSION;
			// The size test comes before png_sig_cmp, which reads all 8 signature bytes.
			if (Data == nullptr || Size < 8 || png_sig_cmp(Data, 0, 8) != 0)
			{
				OutError = "not PNG data";
				return false;
			}
			if (!png_image_begin_read_from_memory(&Image, Data, size_t(Size)))
			{
				OutError = Image.message;
				png_image_free(&Image);
				return false;
			}
			OutHeader.Width = int32(Image.width);
			OutHeader.Height = int32(Image.height);
			// Until a caller replaces it, the format describes the file. The linear flag marks
			// 16-bit samples; files of 1, 2 or 4 bits are reported as 8. A palette image counts as
			// colour even if its entries are all grey.
			OutHeader.BitDepth = (Image.format & PNG_FORMAT_FLAG_LINEAR) ? 16 : 8;
			OutHeader.bGray = (Image.format & PNG_FORMAT_FLAG_COLOR) == 0;
			// The budget is tested for RGBA whatever layout is decoded later, so a header that
			// reads successfully also decodes within the limit. OutHeader is already filled when
			// this refuses the image.
			if (Image.width > 0x7fffffffu || Image.height > 0x7fffffffu || !RawFits(OutHeader.Width, OutHeader.Height, ELayout::RGBA))
			{
				OutError = "PNG image too large";
				png_image_free(&Image);
				return false;
			}
			// On success the image still owns libpng's read state, which the caller has to release
			// with png_image_free.
			return true;
		}

		struct FPngWriteTarget
		{
			std::vector<uint8>* Bytes;
		};

		void PngWrite(png_structp Png, png_bytep Data, png_size_t Length)
		{
			FPngWriteTarget* Target = static_cast<FPngWriteTarget*>(png_get_io_ptr(Png));
			Target->Bytes->insert(Target->Bytes->end(), Data, Data + Length);
		}

		// Deliberately empty, as a vector has nothing to flush. Passing null instead would select
		// libpng's default flush, which treats the I/O pointer as a FILE.
		void PngFlush(png_structp)
		{
		}

		// The error pointer is EncodePng's OutError, so the text is stored there before the jump.
		// Control resumes in EncodePng's setjmp branch and never returns to libpng.
		void PngError(png_structp Png, png_const_charp Message)
		{
			std::string* Error = static_cast<std::string*>(png_get_error_ptr(Png));
			if (Error)
			{
				*Error = Message ? Message : "PNG error";
			}
			png_longjmp(Png, 1);
		}

		// Drops warnings, which libpng would otherwise print to stderr.
		void PngWarning(png_structp, png_const_charp)
		{
		}

		// libjpeg reports errors through a callback that must not return; it jumps back to the caller.
		struct FJpegError
		{
			// Must stay the first member: libjpeg knows only this part, and JpegErrorExit casts
			// its address back to the whole struct.
			jpeg_error_mgr Manager;
			std::jmp_buf Jump;
			char Message[JMSG_LENGTH_MAX];
		};

		void JpegErrorExit(j_common_ptr Info)
		{
			FJpegError* Error = reinterpret_cast<FJpegError*>(Info->err);
			(*Info->err->format_message)(Info, Error->Message);
			std::longjmp(Error->Jump, 1);
		}

		// Replaces libjpeg's default, which prints to stderr. Warnings end here too and do not
		// stop the work.
		void JpegOutputMessage(j_common_ptr)
		{
		}

		// Serves as output space when decoding and input space when encoding. The JCS_EXT values
		// are libjpeg-turbo extensions that handle four-byte pixels directly; JPEG stores no
		// alpha, so it is dropped on encoding and comes back opaque.
		J_COLOR_SPACE JpegSpace(ELayout Layout)
		{
			switch (Layout)
			{
			case ELayout::RGBA: return JCS_EXT_RGBA;
			case ELayout::BGRA: return JCS_EXT_BGRA;
			case ELayout::Gray: return JCS_GRAYSCALE;
			}
			return JCS_EXT_RGBA;
		}

		// Reads the header into Info; the caller owns the jump buffer of Info's error manager.
		bool JpegHeaderChecks(const jpeg_decompress_struct& Info, FHeader& OutHeader, std::string& OutError)
		{
			OutHeader.Width = int32(Info.image_width);
			OutHeader.Height = int32(Info.image_height);
			OutHeader.BitDepth = 8;
			OutHeader.bGray = Info.jpeg_color_space == JCS_GRAYSCALE;
			if (Info.image_width > 0x7fffffffu || Info.image_height > 0x7fffffffu || !RawFits(OutHeader.Width, OutHeader.Height, ELayout::RGBA))
			{
				OutError = "JPEG image too large";
				return false;
			}
			return true;
		}

		// Tests for the start-of-image marker FF D8 and the FF that opens the next marker.
		bool IsJpeg(const uint8* Data, int64 Size)
		{
			return Data != nullptr && Size >= 3 && Data[0] == 0xFF && Data[1] == 0xD8 && Data[2] == 0xFF;
		}
	}

	bool ReadPngHeader(const uint8* Data, int64 Size, FHeader& OutHeader, std::string& OutError)
	{
		png_image Image;
		if (!BeginPngRead(Image, Data, Size, OutHeader, OutError))
		{
			return false;
		}
		png_image_free(&Image);
		return true;
	}

	bool DecodePng(const uint8* Data, int64 Size, ELayout Layout, std::vector<uint8>& OutPixels, FHeader& OutHeader, std::string& OutError)
	{
		png_image Image;
		if (!BeginPngRead(Image, Data, Size, OutHeader, OutError))
		{
			return false;
		}
		Image.format = PngFormat(Layout);
		const size_t Stride = size_t(Image.width) * BytesPerPixel(Layout);
		// The zero fill matters for Gray: with no background given, libpng composites transparent
		// pixels onto what the buffer holds, here black.
		OutPixels.assign(Stride * Image.height, 0);
		if (!png_image_finish_read(&Image, nullptr, OutPixels.data(), png_int_32(Stride), nullptr))
		{
			OutError = Image.message;
			png_image_free(&Image);
			OutPixels.clear();
			return false;
		}
		png_image_free(&Image);
		return true;
	}

	bool EncodePng(const uint8* Pixels, int32 Width, int32 Height, ELayout Layout, int32 ZlibLevel, std::vector<uint8>& OutBytes, std::string& OutError)
	{
		if (Pixels == nullptr || !RawFits(Width, Height, Layout))
		{
			OutError = "no pixels to encode";
			return false;
		}
		const size_t Stride = size_t(Width) * BytesPerPixel(Layout);
		std::vector<png_bytep> Rows(static_cast<size_t>(Height));
		for (int32 Row = 0; Row < Height; ++Row)
		{
			// The cast only satisfies libpng's signature; it copies each row before transforming
			// it, so the caller's pixels stay unchanged.
			Rows[size_t(Row)] = const_cast<png_bytep>(Pixels + Stride * size_t(Row));
		}
		FPngWriteTarget Target{&OutBytes};
		OutBytes.clear();

		png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &OutError, PngError, PngWarning);
		if (!Png)
		{
			OutError = "out of memory";
			return false;
		}
		png_infop Info = png_create_info_struct(Png);
		if (!Info)
		{
			png_destroy_write_struct(&Png, nullptr);
			OutError = "out of memory";
			return false;
		}
		// Rows and Target are built above this point, so a jump back skips no destructor and both
		// pointers keep their values. Partial output is cleared.
		if (setjmp(png_jmpbuf(Png)))
		{
			png_destroy_write_struct(&Png, &Info);
			OutBytes.clear();
			return false;
		}
		png_set_write_fn(Png, &Target, PngWrite, PngFlush);
		png_set_compression_level(Png, ZlibLevel);
		png_set_IHDR(Png, Info, png_uint_32(Width), png_uint_32(Height), 8,
			Layout == ELayout::Gray ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB_ALPHA,
			PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
		png_write_info(Png, Info);
		// PNG stores red first, so libpng swaps red and blue as it writes each row.
		if (Layout == ELayout::BGRA)
		{
			png_set_bgr(Png);
		}
		png_write_image(Png, Rows.data());
		png_write_end(Png, nullptr);
		png_destroy_write_struct(&Png, &Info);
		return true;
	}

	bool ReadJpegHeader(const uint8* Data, int64 Size, FHeader& OutHeader, std::string& OutError)
	{
		if (!IsJpeg(Data, Size))
		{
			OutError = "not JPEG data";
			return false;
		}
		jpeg_decompress_struct Info;
		FJpegError Error;
		Info.err = jpeg_std_error(&Error.Manager);
		Error.Manager.error_exit = JpegErrorExit;
		Error.Manager.output_message = JpegOutputMessage;
		// Set before jpeg_create_decompress, because any libjpeg call from there on may report an
		// error by jumping here.
		if (setjmp(Error.Jump))
		{
			OutError = Error.Message;
			jpeg_destroy_decompress(&Info);
			return false;
		}
		jpeg_create_decompress(&Info);
		jpeg_mem_src(&Info, Data, static_cast<unsigned long>(Size));
		jpeg_read_header(&Info, TRUE);
		const bool bOk = JpegHeaderChecks(Info, OutHeader, OutError);
		jpeg_destroy_decompress(&Info);
		return bOk;
	}

	bool DecodeJpeg(const uint8* Data, int64 Size, ELayout Layout, std::vector<uint8>& OutPixels, FHeader& OutHeader, std::string& OutError)
	{
		if (!IsJpeg(Data, Size))
		{
			OutError = "not JPEG data";
			return false;
		}
		jpeg_decompress_struct Info;
		FJpegError Error;
		Info.err = jpeg_std_error(&Error.Manager);
		Error.Manager.error_exit = JpegErrorExit;
		Error.Manager.output_message = JpegOutputMessage;
		if (setjmp(Error.Jump))
		{
			OutError = Error.Message;
			jpeg_destroy_decompress(&Info);
			OutPixels.clear();
			return false;
		}
		jpeg_create_decompress(&Info);
		jpeg_mem_src(&Info, Data, static_cast<unsigned long>(Size));
		jpeg_read_header(&Info, TRUE);
		if (!JpegHeaderChecks(Info, OutHeader, OutError))
		{
			jpeg_destroy_decompress(&Info);
			return false;
		}
		// Has to sit between jpeg_read_header, which sets a default output space, and
		// jpeg_start_decompress, which fixes the output size and component count used below. A
		// 100-pixel RGBA row then takes 400 bytes.
		Info.out_color_space = JpegSpace(Layout);
		jpeg_start_decompress(&Info);
		const size_t Stride = size_t(Info.output_width) * size_t(Info.output_components);
		OutPixels.assign(Stride * Info.output_height, 0);
		// jpeg_read_scanlines advances output_scanline, which both ends the loop and selects the
		// next row's address.
		while (Info.output_scanline < Info.output_height)
		{
			JSAMPROW Row = OutPixels.data() + Stride * Info.output_scanline;
			jpeg_read_scanlines(&Info, &Row, 1);
		}
		jpeg_finish_decompress(&Info);
		jpeg_destroy_decompress(&Info);
		return true;
	}

	bool EncodeJpeg(const uint8* Pixels, int32 Width, int32 Height, ELayout Layout, int32 Quality, std::vector<uint8>& OutBytes, std::string& OutError)
	{
		if (Pixels == nullptr || !RawFits(Width, Height, Layout))
		{
			OutError = "no pixels to encode";
			return false;
		}
		jpeg_compress_struct Info;
		FJpegError Error;
		unsigned char* Buffer = nullptr;
		unsigned long BufferSize = 0;
		Info.err = jpeg_std_error(&Error.Manager);
		Error.Manager.error_exit = JpegErrorExit;
		Error.Manager.output_message = JpegOutputMessage;
		if (setjmp(Error.Jump))
		{
			OutError = Error.Message;
			jpeg_destroy_compress(&Info);
			std::free(Buffer);
			return false;
		}
		jpeg_create_compress(&Info);
		// With a null Buffer libjpeg allocates the output itself and grows it as needed;
		// destroying the compressor does not free it, so this function must.
		jpeg_mem_dest(&Info, &Buffer, &BufferSize);
		Info.image_width = JDIMENSION(Width);
		Info.image_height = JDIMENSION(Height);
		Info.input_components = BytesPerPixel(Layout);
		Info.in_color_space = JpegSpace(Layout);
		// Derives its defaults from the input colour space, so that is set first; it also resets
		// the quantization tables, so the quality is set after it.
		jpeg_set_defaults(&Info);
		jpeg_set_quality(&Info, Quality, TRUE);
		jpeg_start_compress(&Info, TRUE);
		const size_t Stride = size_t(Width) * BytesPerPixel(Layout);
		while (Info.next_scanline < Info.image_height)
		{
			JSAMPROW Row = const_cast<JSAMPROW>(Pixels + Stride * Info.next_scanline);
			jpeg_write_scanlines(&Info, &Row, 1);
		}
		jpeg_finish_compress(&Info);
		// Buffer and BufferSize are final only after jpeg_finish_compress. OutBytes is first
		// touched here, so a failed call leaves its former content.
		OutBytes.assign(Buffer, Buffer + BufferSize);
		jpeg_destroy_compress(&Info);
		std::free(Buffer);
		return true;
	}
}
