// For the whole module: the embedded descriptor set and the registration list of the message structs.

#include "ProtoGenEmit.h"
#include "ProtoGenWriter.h"

#include <cstdio>

namespace ProtoGen
{
	namespace
	{
		std::string BytesSymbol(const pb::FileDescriptor* File)
		{
			return "G" + FileSymbol(File) + "Descriptor";
		}

		void WriteBytes(FCodeWriter& Out, const std::string& Bytes)
		{
			const size_t PerLine = 20;
			for (size_t Start = 0; Start < Bytes.size(); Start += PerLine)
			{
				std::string Line;
				for (size_t Index = Start; Index < Bytes.size() && Index < Start + PerLine; ++Index)
				{
					char Hex[8];
					std::snprintf(Hex, sizeof(Hex), "0x%02x,", static_cast<unsigned char>(Bytes[Index]));
					Line += (Line.empty() ? "" : " ") + std::string(Hex);
				}
				Out.Line(Line);
			}
		}
	}

	std::string EmitDescriptorSet(const std::vector<FEmbeddedFile>& Embedded)
	{
		FCodeWriter Out;
		Out.Line(GeneratedMarker("the embedded descriptor set"));
		Out.Line("// The serialized FileDescriptorProto of every .proto file of the protocol, registered in the");
		Out.Line("// descriptor pool in this order: each file after the files it imports.");
		Out.Line("#include \"ZizevaProtoRegistration.h\"");
		Out.Line();
		Out.Line("#include \"ZizevaUpbProtocolRegistry.h\"");
		Out.Line();
		Out.Line("namespace");
		Out.Open();
		for (const FEmbeddedFile& File : Embedded)
		{
			Out.Line("// " + File.File->name());
			Out.Open("const uint8 " + BytesSymbol(File.File) + "[] = {");
			WriteBytes(Out, File.Bytes);
			Out.Close("};");
			Out.Line();
		}
		Out.Close();
		Out.Line();
		Out.Line("void ZizevaProto_RegisterUpbDescriptors()");
		Out.Open();
		for (const FEmbeddedFile& File : Embedded)
		{
			Out.Line("ZizevaProtobuf_RegisterFileDescriptor(" + BytesSymbol(File.File) + ", UE_ARRAY_COUNT(" + BytesSymbol(File.File)
				+ "), " + Quote(File.File->name()) + ");");
		}
		Out.Close();
		return Out.Text();
	}

	std::string EmitStructRegistration(const std::vector<FEmbeddedFile>& Embedded)
	{
		FCodeWriter Out;
		Out.Line(GeneratedMarker("the embedded descriptor set"));
		Out.Line("// Every message struct of the module in the struct registry, under its message's full name, in the");
		Out.Line("// order of the descriptor set and of the messages within each file.");
		Out.Line("#include \"ZizevaProtoRegistration.h\"");
		Out.Line();
		Out.Line("#include \"ZizevaProtoFamily.h\"");
		Out.Line("#include \"ZizevaProtoStructRegistry.h\"");
		for (const FEmbeddedFile& File : Embedded)
		{
			Out.Line("#include \"" + FileStem(File.File) + ".h\"");
		}
		Out.Line();
		Out.Line("namespace");
		Out.Open();
		Out.Line("#define ZIZEVA_PROTO_STRUCT_ROW(Struct, FullName) \\");
		Out.Line("\t{TEXT(FullName), &Struct::StaticStruct, &TZizevaProtoStructAdapters<Struct>::ToProtoBytes, \\");
		Out.Line("\t\t&TZizevaProtoStructAdapters<Struct>::FromProtoBytes, &TZizevaProtoStructAdapters<Struct>::ToJson, \\");
		Out.Line("\t\t&TZizevaProtoStructAdapters<Struct>::FromJson}");
		Out.Line();
		Out.Open("const FZizevaProtoStructRow GZizevaProtoStructRows[] = {");
		for (const FEmbeddedFile& File : Embedded)
		{
			Out.Line("// " + File.File->name());
			for (const pb::Descriptor* Message : FileMessages(File.File))
			{
				Out.Line("ZIZEVA_PROTO_STRUCT_ROW(" + StructName(Message) + ", " + Quote(Message->full_name()) + "),");
			}
		}
		Out.Close("};");
		Out.Line();
		Out.Line("#undef ZIZEVA_PROTO_STRUCT_ROW");
		Out.Close();
		Out.Line();
		Out.Line("void ZizevaProto_RegisterProtoStructs()");
		Out.Open();
		Out.Line("for (const FZizevaProtoStructRow& Row : GZizevaProtoStructRows)");
		Out.Open();
		Out.Line("FProtoStructEntry Entry;");
		Out.Line("Entry.Struct = Row.StaticStruct();");
		Out.Line("Entry.ToProtoBytes = Row.ToProtoBytes;");
		Out.Line("Entry.FromProtoBytes = Row.FromProtoBytes;");
		Out.Line("Entry.ToJson = Row.ToJson;");
		Out.Line("Entry.FromJson = Row.FromJson;");
		Out.Line("FProtoStructRegistry::Register(FString(Row.FullName), Entry);");
		Out.Close();
		Out.Close();
		Out.Line();
		Out.Line("void ZizevaProto_UnregisterProtoStructs()");
		Out.Open();
		Out.Line("for (const FZizevaProtoStructRow& Row : GZizevaProtoStructRows)");
		Out.Open();
		Out.Line("FProtoStructRegistry::Unregister(FString(Row.FullName));");
		Out.Close();
		Out.Close();
		return Out.Text();
	}

	std::string EmitTestList(const std::vector<FEmbeddedFile>& Embedded)
	{
		FCodeWriter Out;
		Out.Line(GeneratedMarker("the embedded descriptor set"));
		Out.Line("#include \"ProtoTestMessages.h\"");
		Out.Line();
		for (const FEmbeddedFile& File : Embedded)
		{
			Out.Line("#include \"" + FileStem(File.File) + ".h\"");
		}
		Out.Line();
		Out.Line("namespace ZizevaProtoTest");
		Out.Open();
		Out.Line("namespace");
		Out.Open();
		Out.Open("const FMessageType GMessageTypes[] = {");
		for (const FEmbeddedFile& File : Embedded)
		{
			for (const pb::Descriptor* Message : FileMessages(File.File))
			{
				Out.Line("MakeMessageType<" + StructName(Message) + ">(" + Quote(Message->full_name()) + ", "
					+ Quote(StructName(Message)) + "),");
			}
		}
		Out.Close("};");
		Out.Close();
		Out.Line();
		Out.Line("TArrayView<const FMessageType> AllMessageTypes()");
		Out.Open();
		Out.Line("return GMessageTypes;");
		Out.Close();
		Out.Close();
		return Out.Text();
	}
}
