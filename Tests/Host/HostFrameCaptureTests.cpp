// The host's frame capture: a JPEG still of the frame that decodes at the sequence's still size, with the
// hash of its bytes, a content hash that follows the camera, and an answer on a later tick.
#include <gtest/gtest.h>

#include "Containers/StringConv.h"
#include "Dom/JsonObject.h"
#include "HostFrameCapture.h"
#include "ZizevaTestPump.h"

#include <jpeglib.h>

namespace
{
	TSharedRef<FHostSequence> LoadSample()
	{
		TSharedRef<FHostSequence> Sequence = MakeShared<FHostSequence>();
		FString Error;
		EXPECT_TRUE(FHostSequence::LoadFromFile(FString(UTF8_TO_TCHAR(ZIZEVA_SOURCE_DIR)) + TEXT("/Host/Samples/DemoSequence.json"), *Sequence, Error));
		return Sequence;
	}

	void JpegSize(const TArray<uint8>& Bytes, int& OutWidth, int& OutHeight)
	{
		jpeg_decompress_struct Info;
		jpeg_error_mgr Error;
		Info.err = jpeg_std_error(&Error);
		jpeg_create_decompress(&Info);
		jpeg_mem_src(&Info, Bytes.GetData(), static_cast<unsigned long>(Bytes.Num()));
		jpeg_read_header(&Info, TRUE);
		OutWidth = int(Info.image_width);
		OutHeight = int(Info.image_height);
		jpeg_destroy_decompress(&Info);
	}
}

TEST(HostFrameCapture, MakesAHashedJpegStillWithAContentHashOfTheCamera)
{
	TSharedRef<FHostSequence> Sequence = LoadSample();
	FZizevaCaptureOutput Output;
	FString Error;
	ASSERT_TRUE(FHostFrameCapture::CaptureNow(*Sequence, 0, Output, Error)) << TCHAR_TO_UTF8(*Error);
	const TArray<uint8>* Beauty = Output.Passes.Find(TEXT("beauty"));
	ASSERT_NE(Beauty, nullptr);
	ASSERT_GT(Beauty->Num(), 3);
	EXPECT_EQ((*Beauty)[0], 0xFF);
	EXPECT_EQ((*Beauty)[1], 0xD8);
	int Width = 0, Height = 0;
	JpegSize(*Beauty, Width, Height);
	EXPECT_EQ(Width, Sequence->StillWidth);
	EXPECT_EQ(Height, Sequence->StillHeight);
	EXPECT_EQ(Output.PassHashes.FindRef(TEXT("beauty")), FHostFrameCapture::Sha256Hex(*Beauty));
	EXPECT_EQ(Output.ContentHash.Len(), 64);
	ASSERT_TRUE(Output.Facts.IsValid());
	EXPECT_EQ(Output.Facts->GetStringField(TEXT("content_hash")), Output.ContentHash);

	// The same frame gives the same hashes; a frame where the camera moved another content hash.
	FZizevaCaptureOutput Again, Moved;
	ASSERT_TRUE(FHostFrameCapture::CaptureNow(*Sequence, 0, Again, Error));
	ASSERT_TRUE(FHostFrameCapture::CaptureNow(*Sequence, 48000, Moved, Error));
	EXPECT_EQ(Again.ContentHash, Output.ContentHash);
	EXPECT_EQ(Again.PassHashes.FindRef(TEXT("beauty")), Output.PassHashes.FindRef(TEXT("beauty")));
	EXPECT_NE(Moved.ContentHash, Output.ContentHash);

	// A known vector for the hash text form.
	const uint8 Abc[] = {'a', 'b', 'c'};
	EXPECT_EQ(FHostFrameCapture::Sha256Hex(Abc), TEXT("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(HostFrameCapture, AnswersOnceOnALaterTickAndCancelAnswersWhatWaits)
{
	TSharedRef<FHostSequence> Sequence = LoadSample();
	TSharedRef<FHostFrameCapture> Capture = FHostFrameCapture::Create(Sequence);
	int32 Records = 0;
	Capture->OnCaptured = [&Records](const FHostFrameCapture::FRecord& Record) { ++Records; };

	int32 Answers = 0;
	bool bLastOk = false;
	Capture->Capture(0, 72000, [&](bool bOk, FZizevaCaptureOutput Output) { ++Answers; bLastOk = bOk && Output.Passes.Contains(TEXT("beauty")); });
	EXPECT_EQ(Answers, 0);
	ASSERT_TRUE(ZizevaTest::PumpUntil([&] { return Answers == 1; }, 10.0));
	EXPECT_TRUE(bLastOk);
	EXPECT_EQ(Records, 1);

	Capture->Capture(0, 72000, [&](bool bOk, FZizevaCaptureOutput) { ++Answers; bLastOk = bOk; });
	Capture->CancelAll();
	EXPECT_EQ(Answers, 2);
	EXPECT_FALSE(bLastOk);
	ZizevaTest::PumpFor(0.05);
	EXPECT_EQ(Answers, 2);
}
