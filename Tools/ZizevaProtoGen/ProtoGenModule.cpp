// For the whole module: the embedded descriptor set and the registration list of the message structs.

#include "ProtoGenEmit.h"
#include "ProtoGenWriter.h"

#include <cstdio>

namespace ProtoGen
{
	namespace
	{
		// The array's definition and its registration call both take the name from here, so they
		// cannot drift apart. A file whose symbol is "ZizevaAuthV1ApiKeys" gives
		// "GZizevaAuthV1ApiKeysDescriptor".
		std::string BytesSymbol(const pb::FileDescriptor* File)
		{
			return "G" + FileSymbol(File) + "Descriptor";
		}

		// Writes the bytes as array elements, 20 to a line: 45 bytes give lines of 20, 20 and 5.
		// Empty input writes no line at all.
		void WriteBytes(FCodeWriter& Out, const std::string& Bytes)
		{
			const size_t PerLine = 20;
			for (size_t Start = 0; Start < Bytes.size(); Start += PerLine)
			{
				std::string Line;
				for (size_t Index = Start; Index < Bytes.size() && Index < Start + PerLine; ++Index)
				{
					char Hex[8];
					// The cast matters where char is signed: byte 0x80 would otherwise widen to a
					// negative int and print as 0xffffff80, cut short by the buffer. One byte
					// needs five characters and the terminator, which fits in 8.
					std::snprintf(Hex, sizeof(Hex), "0x%02x,", static_cast<unsigned char>(Bytes[Index]));
					Line += (Line.empty() ? "" : " ") + std::string(Hex);
				}
				Out.Line(Line);
			}
		}
	}

	// Keeps the order of Embedded for both the arrays and the registration calls and sorts
	// nothing, so the caller must pass each file after its imports for the emitted comment to
	// hold.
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
			// UE_ARRAY_COUNT needs the real array, not a pointer, so this call has to stay in the
			// same generated source as the definitions above.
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
		// The rows take addresses of static members of each struct, so the full definitions must
		// be included, not just forward declarations.
		for (const FEmbeddedFile& File : Embedded)
		{
			Out.Line("#include \"" + FileStem(File.File) + ".h\"");
		}
		Out.Line();
		Out.Line("namespace");
		Out.Open();
		// The row is filled by position, so the order here must match the members of
		// FZizevaProtoStructRow. FullName has to arrive as a string literal, because TEXT works on
		// the literal token; Quote supplies it.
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
		// Walks the same table as the registration, so exactly the names that were registered are
		// removed.
		Out.Line("void ZizevaProto_UnregisterProtoStructs()");
		Out.Open();
		Out.Line("for (const FZizevaProtoStructRow& Row : GZizevaProtoStructRows)");
		Out.Open();
		Out.Line("FProtoStructRegistry::Unregister(FString(Row.FullName));");
		Out.Close();
		Out.Close();
		return Out.Text();
	}

	// Returns Parts + 1 source texts: first the one that joins the parts, then the parts in order.
	// Callers that write them to files can rely on index 0 being the join and index N being part
	// N.
	std::vector<std::string> EmitSplitList(const std::string& RowsHeader, const std::string& Namespace, const std::string& RowType,
		const std::string& Function, const std::vector<FListRow>& Rows, int Parts)
	{
		// With no parts the loops below would not run and the rows would silently vanish from the
		// joined list.
		if (Parts < 1)
		{
			Parts = 1;
		}
		std::vector<std::string> Files;

		FCodeWriter Join;
		Join.Line(GeneratedMarker("the embedded descriptor set"));
		Join.Line("#include \"" + RowsHeader + "\"");
		Join.Line();
		Join.Line("namespace " + Namespace);
		Join.Open();
		// The part functions are defined in the other generated sources, so the join declares them
		// first, in the same namespace and with the same signature.
		for (int Part = 1; Part <= Parts; ++Part)
		{
			Join.Line("TArrayView<const " + RowType + "> " + Function + "Part" + std::to_string(Part) + "();");
		}
		Join.Line();
		Join.Line("TArrayView<const " + RowType + "> " + Function + "()");
		Join.Open();
		// The rows are copied together once, on the first call; the static array then backs each
		// view the function returns.
		Join.Line("static const TArray<" + RowType + "> Rows = []()");
		Join.Open();
		Join.Line("TArray<" + RowType + "> All;");
		for (int Part = 1; Part <= Parts; ++Part)
		{
			Join.Line("for (const " + RowType + "& Row : " + Function + "Part" + std::to_string(Part) + "())");
			Join.Open();
			Join.Line("All.Add(Row);");
			Join.Close();
		}
		Join.Line("return All;");
		Join.Close("}();");
		Join.Line("return Rows;");
		Join.Close();
		Join.Close();
		Files.push_back(Join.Text());

		const size_t Count = Rows.size();
		for (int Part = 1; Part <= Parts; ++Part)
		{
			// Multiplying before dividing spreads the remainder, and each part begins where the
			// previous one ended, so no row is lost or repeated. Ten rows in three parts give 0-3,
			// 3-6 and 6-10; two rows in three parts give 0-0, 0-1 and 1-2, leaving the first part
			// empty.
			const size_t Begin = Count * static_cast<size_t>(Part - 1) / static_cast<size_t>(Parts);
			const size_t End = Count * static_cast<size_t>(Part) / static_cast<size_t>(Parts);
			FCodeWriter Out;
			Out.Line(GeneratedMarker("the embedded descriptor set"));
			Out.Line("#include \"" + RowsHeader + "\"");
			Out.Line();
			std::string LastInclude;
			for (size_t Index = Begin; Index < End; ++Index)
			{
				// Compares only with the previous include, so rows that share a header should
				// stand next to each other; otherwise the header is listed again.
				if (Rows[Index].Include != LastInclude)
				{
					LastInclude = Rows[Index].Include;
					Out.Line("#include \"" + LastInclude + "\"");
				}
			}
			Out.Line();
			Out.Line("namespace " + Namespace);
			Out.Open();
			Out.Line("TArrayView<const " + RowType + "> " + Function + "Part" + std::to_string(Part) + "()");
			Out.Open();
			// C++ has no zero-length arrays, so a part without rows returns an empty view instead.
			if (Begin == End)
			{
				Out.Line("return TArrayView<const " + RowType + ">();");
			}
			else
			{
				// Static, because the function returns a view that must outlive the call.
				Out.Open("static const " + RowType + " Rows[] = {");
				for (size_t Index = Begin; Index < End; ++Index)
				{
					Out.Line(Rows[Index].Initialiser + ",");
				}
				Out.Close("};");
				Out.Line("return Rows;");
			}
			Out.Close();
			Out.Close();
			Files.push_back(Out.Text());
		}
		return Files;
	}

	std::vector<std::string> EmitTestList(const std::vector<FEmbeddedFile>& Embedded, int Parts)
	{
		std::vector<FListRow> Rows;
		for (const FEmbeddedFile& File : Embedded)
		{
			for (const pb::Descriptor* Message : FileMessages(File.File))
			{
				// The rows of one file are added in a run, which lets EmitSplitList write its
				// header once per part. The initialiser carries the struct as a type and again as
				// a string, beside the message's full name.
				Rows.push_back({FileStem(File.File) + ".h",
					"MakeMessageType<" + StructName(Message) + ">(" + Quote(Message->full_name()) + ", " + Quote(StructName(Message)) + ")"});
			}
		}
		return EmitSplitList("ProtoTestMessages.h", "ZizevaProtoTest", "FMessageType", "AllMessageTypes", Rows, Parts);
	}
}
