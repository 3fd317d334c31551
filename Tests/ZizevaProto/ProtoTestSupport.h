// Helpers of the ZizevaProto suites: readable bytes and strings in assertion messages, and typed shortcuts
// over the message family. Including this header also registers, once per test program, the module's
// descriptors and structs as the module's start-up does.
#pragma once

#include "CoreMinimal.h"

#include <gtest/gtest.h>

#include <string>

namespace ZizevaProtoTest
{
	/** The UTF-8 form of an engine string. */
	std::string Utf8(const FString& Text);

	/** Bytes as upper-case hex pairs separated by spaces ("0A 00"). */
	std::string Hex(TArrayView<const uint8> Bytes);

	/** The bytes of a hex text such as "0A 00" (blanks ignored). */
	TArray<uint8> FromHex(const std::string& Text);

	/** ToProtoBytes of a message as hex; "<failed>" when it fails. */
	template <typename MessageType>
	std::string HexOf(const MessageType& Message)
	{
		TArray<uint8> Bytes;
		return Message.ToProtoBytes(Bytes) ? Hex(Bytes) : std::string("<failed>");
	}

	/** FromProtoBytes of a hex text into a fresh message; the test fails when it does not decode. */
	template <typename MessageType>
	MessageType DecodeHex(const std::string& HexText)
	{
		MessageType Message;
		const TArray<uint8> Bytes = FromHex(HexText);
		EXPECT_TRUE(MessageType::FromProtoBytes(Bytes, Message)) << HexText;
		return Message;
	}

	/** FromJson of a text into a fresh message; the test fails when it does not decode. */
	template <typename MessageType>
	MessageType DecodeJson(const char* Json)
	{
		MessageType Message;
		EXPECT_TRUE(MessageType::FromJson(UTF8_TO_TCHAR(Json), Message)) << Json;
		return Message;
	}
}
