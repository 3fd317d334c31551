#include "CentrifugeTestSupport.h"

#include "Containers/Ticker.h"
#include "StandIn/StandInGameThread.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>

namespace CentrifugeTest
{
	namespace
	{
		/** The Centrifuge schema in a libprotobuf pool, read from the descriptor the build compiled. */
		struct FSchema
		{
			google::protobuf::DescriptorPool Pool;
			google::protobuf::DynamicMessageFactory Factory{ &Pool };

			FSchema()
			{
				std::ifstream In(ZIZEVA_CENTRIFUGE_DESCRIPTOR_PATH, std::ios::binary);
				std::stringstream Data;
				Data << In.rdbuf();
				google::protobuf::FileDescriptorProto File;
				if (!File.ParseFromString(Data.str()) || !Pool.BuildFile(File))
				{
					ADD_FAILURE() << "cannot load " << ZIZEVA_CENTRIFUGE_DESCRIPTOR_PATH;
				}
			}

			std::unique_ptr<google::protobuf::Message> New(const char* Type)
			{
				const google::protobuf::Descriptor* Descriptor = Pool.FindMessageTypeByName(std::string("centrifugal.centrifuge.protocol.") + Type);
				if (!Descriptor)
				{
					ADD_FAILURE() << "no message " << Type;
					return nullptr;
				}
				return std::unique_ptr<google::protobuf::Message>(Factory.GetPrototype(Descriptor)->New());
			}

			static FSchema& Get()
			{
				static FSchema Schema;
				return Schema;
			}
		};

		std::string OneLine(const google::protobuf::Message& Message)
		{
			google::protobuf::TextFormat::Printer Printer;
			Printer.SetSingleLineMode(true);
			std::string Text;
			Printer.PrintToString(Message, &Text);
			while (!Text.empty() && Text.back() == ' ')
			{
				Text.pop_back();
			}
			return Text;
		}

		void AppendVarint(TArray<uint8>& Out, uint64 Value)
		{
			do
			{
				uint8 Byte = (uint8)(Value & 0x7F);
				Value >>= 7;
				if (Value)
				{
					Byte |= 0x80;
				}
				Out.Add(Byte);
			} while (Value);
		}
	}

	std::string Utf8(const FString& Text)
	{
		const FTCHARToUTF8 Converted(*Text, Text.Len());
		return std::string(Converted.Get(), Converted.Length());
	}

	FString FromUtf8(const std::string& Text)
	{
		return FString(UTF8_TO_TCHAR(Text.c_str()));
	}

	TArray<uint8> Bytes(const std::string& Text)
	{
		return TArray<uint8>((const uint8*)Text.data(), (int32)Text.size());
	}

	std::string Hex(TArrayView<const uint8> Data)
	{
		static const char Digits[] = "0123456789ABCDEF";
		std::string Out;
		for (int32 Index = 0; Index < Data.Num(); ++Index)
		{
			if (Index > 0)
			{
				Out += ' ';
			}
			Out += Digits[Data[Index] >> 4];
			Out += Digits[Data[Index] & 0xF];
		}
		return Out;
	}

	TArray<uint8> Encode(const char* Type, const std::string& Text)
	{
		std::unique_ptr<google::protobuf::Message> Message = FSchema::Get().New(Type);
		if (!Message || !google::protobuf::TextFormat::ParseFromString(Text, Message.get()))
		{
			ADD_FAILURE() << "bad " << Type << " text: " << Text;
			return {};
		}
		const std::string Encoded = Message->SerializeAsString();
		return Bytes(Encoded);
	}

	std::string Decode(const char* Type, TArrayView<const uint8> Data)
	{
		std::unique_ptr<google::protobuf::Message> Message = FSchema::Get().New(Type);
		if (!Message || !Message->ParseFromArray(Data.GetData(), Data.Num()))
		{
			return std::string("<undecodable ") + Type + ">";
		}
		return OneLine(*Message);
	}

	TArray<uint8> Frame(const TArray<uint8>& Body)
	{
		TArray<uint8> Out;
		AppendVarint(Out, (uint64)Body.Num());
		Out.Append(Body);
		return Out;
	}

	TArray<uint8> ReplyFrame(const std::string& ReplyText)
	{
		return Frame(ReplyText.empty() ? TArray<uint8>() : Encode("Reply", ReplyText));
	}

	std::vector<FSentCommand> DecodeCommands(const TArray<uint8>& Message)
	{
		std::vector<FSentCommand> Commands;
		int32 Pos = 0;
		while (Pos < Message.Num())
		{
			uint64 Length = 0;
			int Shift = 0;
			while (true)
			{
				if (Pos >= Message.Num() || Shift > 63)
				{
					ADD_FAILURE() << "malformed frame length in " << Hex(Message);
					return Commands;
				}
				const uint8 Byte = Message[Pos++];
				Length |= (uint64)(Byte & 0x7F) << Shift;
				Shift += 7;
				if (!(Byte & 0x80))
				{
					break;
				}
			}
			if (Pos + (int64)Length > Message.Num())
			{
				ADD_FAILURE() << "truncated frame in " << Hex(Message);
				return Commands;
			}
			FSentCommand Command;
			if (Length == 0)
			{
				Command.Text = "pong";
				Command.Method = "pong";
			}
			else
			{
				std::unique_ptr<google::protobuf::Message> Parsed = FSchema::Get().New("Command");
				if (!Parsed->ParseFromArray(Message.GetData() + Pos, (int)Length))
				{
					ADD_FAILURE() << "undecodable command in " << Hex(Message);
					return Commands;
				}
				Command.Text = OneLine(*Parsed);
				const google::protobuf::Reflection* Reflection = Parsed->GetReflection();
				const google::protobuf::Descriptor* Descriptor = Parsed->GetDescriptor();
				Command.Id = Reflection->GetUInt32(*Parsed, Descriptor->FindFieldByName("id"));
				std::vector<const google::protobuf::FieldDescriptor*> Fields;
				Reflection->ListFields(*Parsed, &Fields);
				for (const google::protobuf::FieldDescriptor* Field : Fields)
				{
					if (Field->name() != "id")
					{
						Command.Method = Field->name();
					}
				}
			}
			Commands.push_back(Command);
			Pos += (int32)Length;
		}
		return Commands;
	}

	bool PumpUntil(const TFunction<bool()>& Condition, double TimeoutSeconds)
	{
		using FClock = std::chrono::steady_clock;
		const auto Deadline = FClock::now() + std::chrono::duration<double>(TimeoutSeconds);
		auto Last = FClock::now();
		for (;;)
		{
			const auto Now = FClock::now();
			const float Delta = std::chrono::duration<float>(Now - Last).count();
			Last = Now;
			FTSTicker::GetCoreTicker().Tick(Delta);
			if (Condition())
			{
				return true;
			}
			if (FClock::now() >= Deadline)
			{
				return false;
			}
			FStandInGameThread::WaitForQueued(0.01);
		}
	}

	void PumpFor(double Seconds)
	{
		PumpUntil([] { return false; }, Seconds);
	}
}
