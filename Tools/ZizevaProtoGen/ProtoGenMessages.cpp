// Per .proto file: the public header with the engine types and the source with the descriptors, the
// message family and the accessors that are not inline.

#include "ProtoGenEmit.h"
#include "ProtoGenWriter.h"

#include <set>

namespace ProtoGen
{
	namespace
	{
		/** Names that the message family and the engine's reflection give every struct. */
		const std::set<std::string> ReservedMemberNames = {
			"Serialize", "Deserialize", "ToJson", "FromJson", "FromProtoBytes", "ToProtoBytes", "Reset",
			"StaticProtoDesc", "ProtoFullName", "StaticStruct"};

		/** The parameters of the generated static functions. A data member of one of these names would be hidden
		 *  by them, which the editor's compiler refuses in static member functions too, so no field may take one;
		 *  the In and Out prefixes keep them clear of the names schemas use. */
		const std::set<std::string> StaticParameterNames = {"InReader", "InWireFormat", "InJson", "InBytes", "OutMessage"};

		std::string DescSymbol(const pb::Descriptor* Message)
		{
			return "G" + StructName(Message).substr(1) + "Desc";
		}

		std::string FieldsSymbol(const pb::Descriptor* Message)
		{
			return "G" + StructName(Message).substr(1) + "Fields";
		}

		std::string OneofsSymbol(const pb::Descriptor* Message)
		{
			return "G" + StructName(Message).substr(1) + "Oneofs";
		}

		/** How one field is handed to and returned by its accessors. */
		struct FAccessorTypes
		{
			std::string Param;   // parameter of a setter
			std::string Value;   // the value type (TOptional<Value>)
			bool bOutOfLine = false;
		};

		FAccessorTypes AccessorTypes(const pb::FieldDescriptor* Field)
		{
			FAccessorTypes Types;
			Types.Value = ScalarCppType(Field);
			if (IsIndirect(Field))
			{
				Types.Value = MemberCppType(Field);
				Types.Param = "const " + Types.Value + "&";
				Types.bOutOfLine = true;
			}
			else if (Field->type() == pb::FieldDescriptor::TYPE_MESSAGE)
			{
				Types.Param = "const " + Types.Value + "&";
				Types.bOutOfLine = true;
			}
			else if (Types.Value == "FString" || Types.Value == "TArray<uint8>")
			{
				Types.Param = "const " + Types.Value + "&";
			}
			else
			{
				Types.Param = Types.Value;
			}
			return Types;
		}

		/** The expression that a member is reset with: a default-constructed value, moved in. */
		std::string DefaultValueOf(const pb::FieldDescriptor* Field)
		{
			const std::string Init = DefaultInitializer(Field);
			if (!Init.empty() && !Field->is_repeated() && !Field->is_map())
			{
				return Init;
			}
			return MemberCppType(Field) + "()";
		}

		/** The number-0 enumerator of an enum, which every proto3 enum has. */
		std::string ZeroEnumerator(const pb::EnumDescriptor* Enum)
		{
			const pb::EnumValueDescriptor* Zero = Enum->FindValueByNumber(0);
			if (Zero == nullptr)
			{
				throw FGenError("enum " + Enum->full_name() + " has no value numbered 0");
			}
			return EnumName(Enum) + "::" + EnumeratorName(Zero);
		}

		void WriteBlockComment(FCodeWriter& Out, const std::vector<std::string>& Lines)
		{
			if (Lines.empty())
			{
				return;
			}
			Out.Line("/**");
			for (const std::string& Line : Lines)
			{
				Out.Line(" * " + Line);
			}
			Out.Line(" */");
		}

		void WriteLineComment(FCodeWriter& Out, const std::vector<std::string>& Lines)
		{
			std::string Joined;
			for (const std::string& Line : Lines)
			{
				size_t Begin = Line.find_first_not_of(" \t");
				if (Begin == std::string::npos)
				{
					continue;
				}
				Joined += (Joined.empty() ? "" : " ") + Line.substr(Begin);
			}
			if (!Joined.empty())
			{
				Out.Line("/** " + Joined + " */");
			}
		}

		template <typename DescriptorType>
		std::vector<std::string> CommentOf(const DescriptorType* Element)
		{
			pb::SourceLocation Location;
			return Element->GetSourceLocation(&Location) ? CommentLines(Location) : std::vector<std::string>();
		}

		// Header ----------------------------------------------------------------------------------------

		void WriteEnum(FCodeWriter& Out, const pb::EnumDescriptor* Enum)
		{
			WriteBlockComment(Out, CommentOf(Enum));
			Out.Line("UENUM(BlueprintType)");
			Out.Line("enum class " + EnumName(Enum) + " : uint8");
			Out.Open();
			for (int Index = 0; Index < Enum->value_count(); ++Index)
			{
				const pb::EnumValueDescriptor* Value = Enum->value(Index);
				if (Value->number() < 0 || Value->number() > 255)
				{
					throw FGenError("enum value " + Value->full_name() + " does not fit the engine enum's 8 bits");
				}
				WriteLineComment(Out, CommentOf(Value));
				Out.Line(EnumeratorName(Value) + " = " + std::to_string(Value->number()) + " UMETA(DisplayName = "
					+ Quote(Value->name()) + "),");
			}
			Out.Close("};");
			Out.Line();
		}

		void WriteCaseEnum(FCodeWriter& Out, const pb::OneofDescriptor* Oneof)
		{
			Out.Line("UENUM(BlueprintType)");
			Out.Line("enum class " + CaseEnumName(Oneof) + " : uint8");
			Out.Open();
			Out.Line("NotSet = 0,");
			for (int Index = 0; Index < Oneof->field_count(); ++Index)
			{
				const pb::FieldDescriptor* Field = Oneof->field(Index);
				if (Field->number() > 255)
				{
					throw FGenError("oneof member " + Field->full_name() + " has a number beyond the case enum's 8 bits");
				}
				Out.Line(MemberName(Field) + " = " + std::to_string(Field->number()) + ",");
			}
			Out.Close("};");
			Out.Line();
		}

		void WriteMember(FCodeWriter& Out, const pb::FieldDescriptor* Field)
		{
			WriteLineComment(Out, CommentOf(Field));
			if (Field->options().deprecated())
			{
				Out.Line("// DEPRECATED");
			}
			if (IsReflected(Field))
			{
				Out.Line("UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = \"Proto\")");
			}
			const std::string Init = Field->is_repeated() ? std::string() : DefaultInitializer(Field);
			Out.Line(MemberCppType(Field) + " " + MemberName(Field) + (Init.empty() ? "" : " = " + Init) + ";");
			Out.Line();
			const EPresence FieldPresence = Presence(Field);
			if (FieldPresence == EPresence::Optional || FieldPresence == EPresence::SubMessage)
			{
				Out.Line("UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = \"Proto\")");
				Out.Line("bool " + HasFlagName(Field) + " = false;");
				Out.Line();
			}
		}

		/** Declarations (and inline bodies) of the accessors of one field outside a oneof. */
		void WriteFieldAccessors(FCodeWriter& Out, const pb::FieldDescriptor* Field, std::vector<std::string>& Names)
		{
			const std::string Member = MemberName(Field);
			const std::string Flag = HasFlagName(Field);
			const EPresence FieldPresence = Presence(Field);
			const FAccessorTypes Types = AccessorTypes(Field);
			const bool bEnum = Field->type() == pb::FieldDescriptor::TYPE_ENUM;
			const std::string Enum = bEnum ? EnumName(Field->enum_type()) : std::string();

			if (FieldPresence == EPresence::SubMessage)
			{
				Out.Line("void Set" + Member + "(" + Types.Param + " InValue);");
				Names.push_back("Set" + Member);
			}
			else if (FieldPresence == EPresence::Optional)
			{
				Names.insert(Names.end(), {"Set" + Member, "Clear" + Member, "Get" + Member + "Opt"});
				if (Types.bOutOfLine)
				{
					Out.Line("void Set" + Member + "(" + Types.Param + " InValue);");
					Out.Line("void Clear" + Member + "();");
					Out.Line("TOptional<" + Types.Value + "> Get" + Member + "Opt() const;");
				}
				else
				{
					Out.Line("void Set" + Member + "(" + Types.Param + " InValue) { " + Member + " = InValue; " + Flag + " = true; }");
					Out.Line("void Clear" + Member + "() { " + Member + " = " + DefaultValueOf(Field) + "; " + Flag + " = false; }");
					Out.Line("TOptional<" + Types.Value + "> Get" + Member + "Opt() const { return " + Flag + " ? TOptional<"
						+ Types.Value + ">(" + Member + ") : TOptional<" + Types.Value + ">(); }");
				}
				if (HasTypedEnumAccessors(Field))
				{
					Out.Line("void Set" + Member + "(" + Enum + " InValue) { " + Member + " = static_cast<int32>(InValue); "
						+ Flag + " = true; }");
				}
			}
			if (HasTypedEnumAccessors(Field))
			{
				Names.push_back("Get" + Member);
				if (FieldPresence != EPresence::Optional)
				{
					Names.push_back("Set" + Member);
					Out.Line("void Set" + Member + "(" + Enum + " InValue) { " + Member + " = static_cast<int32>(InValue); }");
				}
				Out.Line("/** The enumerator that the member names; the zero value for a number that the enum does not name. */");
				Out.Line(Enum + " Get" + Member + "() const { return " + EnumNamesNumber(Field->enum_type(), Member)
					+ " ? static_cast<" + Enum + ">(" + Member + ") : " + ZeroEnumerator(Field->enum_type()) + "; }");
			}
		}

		void WriteOneofAccessors(FCodeWriter& Out, const pb::OneofDescriptor* Oneof, std::vector<std::string>& Names)
		{
			const std::string CaseEnum = CaseEnumName(Oneof);
			const std::string CaseMember = CaseMemberName(Oneof);
			std::set<int> Numbers;
			for (int Index = 0; Index < Oneof->field_count(); ++Index)
			{
				Numbers.insert(Oneof->field(Index)->number());
			}
			std::string Known;
			const int Max = *Numbers.rbegin();
			if (*Numbers.begin() == 1 && static_cast<int>(Numbers.size()) == Max)
			{
				Known = "static_cast<uint32>(" + CaseMember + ") <= " + std::to_string(Max) + "u";
			}
			else
			{
				Known = CaseMember + " == 0";
				for (int Number : Numbers)
				{
					Known += " || " + CaseMember + " == " + std::to_string(Number);
				}
			}
			Names.insert(Names.end(), {"Get" + CaseMember, "Clear" + PascalCase(Oneof->name())});
			Out.Line("/** The member that is set; NotSet also when the case member holds a number that names no member. */");
			Out.Line(CaseEnum + " Get" + CaseMember + "() const { return " + Known + " ? static_cast<" + CaseEnum + ">("
				+ CaseMember + ") : " + CaseEnum + "::NotSet; }");
			Out.Line("void Clear" + PascalCase(Oneof->name()) + "();");
			for (int Index = 0; Index < Oneof->field_count(); ++Index)
			{
				const pb::FieldDescriptor* Field = Oneof->field(Index);
				const FAccessorTypes Types = AccessorTypes(Field);
				// Members of an enum type are set by number, like any int32.
				Out.Line("void Set" + MemberName(Field) + "(" + Types.Param + " InValue);");
				Names.push_back("Set" + MemberName(Field));
			}
		}

		void WriteSpecialMembers(FCodeWriter& Out, const pb::Descriptor* Message)
		{
			const std::string Name = StructName(Message);
			if (Message->full_name() == "google.protobuf.Value")
			{
				Out.Line(Name + "() = default;");
				Out.Line("/** A deep copy: the copy gets new nested Structs and ListValues and shares none with Other. */");
				Out.Line(Name + "(const " + Name + "& Other);");
				Out.Line(Name + "(" + Name + "&& Other) = default;");
				Out.Line("/** A deep copy, as the copy constructor; Other may be held inside this value's own tree. */");
				Out.Line(Name + "& operator=(const " + Name + "& Other);");
				Out.Line("/** Takes over Other's members; Other may be held inside this value's own tree. */");
				Out.Line(Name + "& operator=(" + Name + "&& Other);");
				Out.Line("~" + Name + "() = default;");
			}
			else
			{
				Out.Line(Name + "() = default;");
				Out.Line(Name + "(const " + Name + "& Other) = default;");
				Out.Line(Name + "(" + Name + "&& Other) = default;");
				Out.Line("/** Copies Other, which may be held inside this object's own tree. */");
				Out.Line(Name + "& operator=(const " + Name + "& Other);");
				Out.Line("/** Takes over Other's members; Other may be held inside this object's own tree. */");
				Out.Line(Name + "& operator=(" + Name + "&& Other);");
				Out.Line("~" + Name + "() = default;");
			}
			Out.Line();
		}

		void WriteFamilyDeclarations(FCodeWriter& Out, const pb::Descriptor* Message)
		{
			const std::string Name = StructName(Message);
			Out.Line("/** Appends the encoded message (binary, or the JSON text's UTF-8 bytes) to Writer. */");
			Out.Line("bool Serialize(FProtoWriter& Writer, EConnectWireFormat::Type WireFormat) const;");
			Out.Line("/** Resets OutMessage, then decodes the reader's remaining bytes into it. */");
			Out.Line("static bool Deserialize(FProtoReader& InReader, " + Name + "& OutMessage, EConnectWireFormat::Type InWireFormat);");
			Out.Line("/** The message as compact JSON text; empty when it cannot be encoded. */");
			Out.Line("FString ToJson() const;");
			Out.Line("/** Resets OutMessage, then decodes JSON text into it. */");
			Out.Line("static bool FromJson(const FString& InJson, " + Name + "& OutMessage);");
			Out.Line("/** Resets OutMessage, then decodes the whole of InBytes as protobuf binary. */");
			Out.Line("static bool FromProtoBytes(TArrayView<const uint8> InBytes, " + Name + "& OutMessage);");
			Out.Line("/** Replaces OutBytes with the protobuf binary encoding; on failure OutBytes is emptied. */");
			Out.Line("bool ToProtoBytes(TArray<uint8>& OutBytes) const;");
			Out.Line("/** Gives every member its default. */");
			Out.Line("void Reset();");
			Out.Line("static const FProtoMessageDesc& StaticProtoDesc();");
			Out.Line("/** " + Quote(Message->full_name()) + " */");
			Out.Line("static FString ProtoFullName();");
		}

		void CheckNames(const pb::Descriptor* Message, const std::vector<std::string>& Names)
		{
			std::set<std::string> Seen = ReservedMemberNames;
			for (const std::string& Name : Names)
			{
				if (StaticParameterNames.count(Name) != 0)
				{
					throw FGenError("message " + Message->full_name() + ": the name " + Name +
						" is a parameter of the generated static functions (Deserialize, FromJson, FromProtoBytes)");
				}
				if (!Seen.insert(Name).second)
				{
					throw FGenError("message " + Message->full_name() + ": the name " + Name + " is used twice");
				}
			}
		}

		void WriteStruct(FCodeWriter& Out, const pb::Descriptor* Message)
		{
			const std::string Name = StructName(Message);
			for (const pb::OneofDescriptor* Oneof : RealOneofs(Message))
			{
				WriteCaseEnum(Out, Oneof);
			}
			WriteBlockComment(Out, CommentOf(Message));
			if (Message->options().deprecated())
			{
				Out.Line("// DEPRECATED (proto [deprecated = true])");
			}
			Out.Line("USTRUCT(BlueprintType)");
			Out.Line("struct ZIZEVAPROTO_API " + Name);
			Out.Open();
			Out.Line("GENERATED_BODY()");
			Out.Line();

			std::vector<std::string> Names;
			std::set<const pb::OneofDescriptor*> CaseWritten;
			for (int Index = 0; Index < Message->field_count(); ++Index)
			{
				const pb::FieldDescriptor* Field = Message->field(Index);
				const pb::OneofDescriptor* Oneof = RealOneof(Field);
				if (Oneof != nullptr && CaseWritten.insert(Oneof).second)
				{
					Out.Line("UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = \"Proto\")");
					Out.Line("int32 " + CaseMemberName(Oneof) + " = 0;");
					Out.Line();
					Names.push_back(CaseMemberName(Oneof));
				}
				WriteMember(Out, Field);
				Names.push_back(MemberName(Field));
				const EPresence FieldPresence = Presence(Field);
				if (FieldPresence == EPresence::Optional || FieldPresence == EPresence::SubMessage)
				{
					Names.push_back(HasFlagName(Field));
				}
			}

			if (HasHandWrittenCopy(Message))
			{
				WriteSpecialMembers(Out, Message);
			}

			const size_t NamesBefore = Names.size();
			for (int Index = 0; Index < Message->field_count(); ++Index)
			{
				const pb::FieldDescriptor* Field = Message->field(Index);
				if (RealOneof(Field) == nullptr)
				{
					WriteFieldAccessors(Out, Field, Names);
				}
			}
			for (const pb::OneofDescriptor* Oneof : RealOneofs(Message))
			{
				WriteOneofAccessors(Out, Oneof, Names);
			}
			if (Names.size() != NamesBefore)
			{
				Out.Line();
			}
			CheckNames(Message, Names);

			WriteFamilyDeclarations(Out, Message);
			Out.Close("};");
			Out.Line();
		}

		// Source ----------------------------------------------------------------------------------------

		std::string PresenceName(EPresence Value)
		{
			switch (Value)
			{
			case EPresence::None: return "None";
			case EPresence::Optional: return "Optional";
			case EPresence::Oneof: return "Oneof";
			case EPresence::SubMessage: return "SubMessage";
			}
			return "None";
		}

		/** The descriptor of a message as a constant of this file or through its struct from another file. */
		std::string DescReference(const pb::Descriptor* Referenced, const pb::FileDescriptor* File)
		{
			return Referenced->file() == File ? "&" + DescSymbol(Referenced) : "&" + StructName(Referenced) + "::StaticProtoDesc()";
		}

		void WriteFieldEntry(FCodeWriter& Out, const pb::FieldDescriptor* Field)
		{
			const pb::Descriptor* Message = Field->containing_type();
			const std::string Struct = StructName(Message);
			const pb::FieldDescriptor* Value = Field->is_map() ? MapValueField(Field) : Field;
			const EPresence FieldPresence = Presence(Field);

			Out.Open("{");
			Out.Line(".Number = " + std::to_string(Field->number()) + ",");
			Out.Line(".ProtoName = " + Quote(Field->name()) + ",");
			Out.Line(".JsonName = " + Quote(Field->json_name()) + ",");
			Out.Line(".MemberName = " + Quote(MemberName(Field)) + ",");
			Out.Line(".Kind = EProtoFieldKind::" + KindName(Value->type()) + ",");
			Out.Line(std::string(".Cardinality = EProtoFieldCardinality::")
				+ (Field->is_map() ? "Map" : Field->is_repeated() ? "Repeated" : "Single") + ",");
			Out.Line(".Presence = EProtoFieldPresence::" + PresenceName(FieldPresence) + ",");
			Out.Line(".Offset = offsetof(" + Struct + ", " + MemberName(Field) + "),");
			if (FieldPresence == EPresence::Optional || FieldPresence == EPresence::SubMessage)
			{
				Out.Line(".HasOffset = offsetof(" + Struct + ", " + HasFlagName(Field) + "),");
			}
			if (FieldPresence == EPresence::Oneof)
			{
				Out.Line(".CaseOffset = offsetof(" + Struct + ", " + CaseMemberName(RealOneof(Field)) + "),");
				Out.Line(".CaseValue = " + std::to_string(Field->number()) + ",");
			}
			if (!Field->is_map() && Field->type() == pb::FieldDescriptor::TYPE_MESSAGE)
			{
				Out.Line(".MessageType = " + DescReference(Field->message_type(), Field->file()) + ",");
				Out.Line(".MessageTypeName = " + Quote(Field->message_type()->full_name()) + ",");
			}
			if (Field->is_repeated() && !Field->is_map())
			{
				Out.Line(".ArrayOps = &TProtoArrayOps<" + ScalarCppType(Field) + ">::Table,");
			}
			if (Field->is_map())
			{
				Out.Line(".MapOps = &TProtoCaseSensitiveMapOps<" + ScalarCppType(Value) + ">::Table,");
			}
			if (IsIndirect(Field))
			{
				Out.Line(".BoxedOps = &TProtoBoxedOps<" + ScalarCppType(Field) + ">::Table,");
			}
			if (Field->is_map())
			{
				Out.Line(".MapKeyKind = EProtoFieldKind::" + KindName(MapKeyField(Field)->type()) + ",");
				Out.Line(".MapValueKind = EProtoFieldKind::" + KindName(Value->type()) + ",");
				if (Value->type() == pb::FieldDescriptor::TYPE_MESSAGE)
				{
					Out.Line(".MapValueMessageType = " + DescReference(Value->message_type(), Field->file()) + ",");
					Out.Line(".MapValueTypeName = " + Quote(Value->message_type()->full_name()) + ",");
				}
			}
			if (IsIndirect(Field))
			{
				Out.Line(".bIndirect = true,");
			}
			Out.Close("},");
		}

		void WriteDescriptor(FCodeWriter& Out, const pb::Descriptor* Message)
		{
			const std::string Struct = StructName(Message);
			if (Message->field_count() > 0)
			{
				Out.Open("const FProtoFieldDesc " + FieldsSymbol(Message) + "[] = {");
				for (int Index = 0; Index < Message->field_count(); ++Index)
				{
					WriteFieldEntry(Out, Message->field(Index));
				}
				Out.Close("};");
				Out.Line();
			}
			const std::vector<const pb::OneofDescriptor*> Oneofs = RealOneofs(Message);
			if (!Oneofs.empty())
			{
				Out.Open("const FProtoOneofDesc " + OneofsSymbol(Message) + "[] = {");
				for (const pb::OneofDescriptor* Oneof : Oneofs)
				{
					Out.Line("{.Name = " + Quote(Oneof->name()) + ", .Reserved = 0},");
				}
				Out.Close("};");
				Out.Line();
			}
			Out.Open("constinit const FProtoMessageDesc " + DescSymbol(Message) + " = {");
			Out.Line(".FullName = " + Quote(Message->full_name()) + ",");
			Out.Line(".Name = " + Quote(Message->name()) + ",");
			Out.Line(".Fields = " + (Message->field_count() > 0 ? FieldsSymbol(Message) : std::string("nullptr")) + ",");
			Out.Line(".NumFields = " + std::to_string(Message->field_count()) + ",");
			Out.Line(".Oneofs = " + (Oneofs.empty() ? std::string("nullptr") : OneofsSymbol(Message)) + ",");
			Out.Line(".NumOneofs = " + std::to_string(Oneofs.size()) + ",");
			Out.Line(".Size = sizeof(" + Struct + "),");
			Out.Line(".Alignment = alignof(" + Struct + "),");
			Out.Close("};");
			Out.Line();
		}

		void WriteFamilyDefinitions(FCodeWriter& Out, const pb::Descriptor* Message)
		{
			const std::string Name = StructName(Message);
			const std::string Desc = DescSymbol(Message);
			Out.Line("bool " + Name + "::Serialize(FProtoWriter& Writer, EConnectWireFormat::Type WireFormat) const");
			Out.Open().Line("return FProtoRuntime::Serialize(" + Desc + ", this, Writer, WireFormat);").Close();
			Out.Line();
			Out.Line("bool " + Name + "::Deserialize(FProtoReader& InReader, " + Name + "& OutMessage, EConnectWireFormat::Type InWireFormat)");
			Out.Open().Line("OutMessage.Reset();").Line("return FProtoRuntime::Deserialize(" + Desc + ", &OutMessage, InReader, InWireFormat);").Close();
			Out.Line();
			Out.Line("FString " + Name + "::ToJson() const");
			Out.Open().Line("return FProtoRuntime::ToJson(" + Desc + ", this);").Close();
			Out.Line();
			Out.Line("bool " + Name + "::FromJson(const FString& InJson, " + Name + "& OutMessage)");
			Out.Open().Line("OutMessage.Reset();").Line("return FProtoRuntime::FromJson(" + Desc + ", &OutMessage, InJson);").Close();
			Out.Line();
			Out.Line("bool " + Name + "::FromProtoBytes(TArrayView<const uint8> InBytes, " + Name + "& OutMessage)");
			Out.Open().Line("OutMessage.Reset();").Line("return ZizevaProtoFamily::FromProtoBytes(" + Desc + ", &OutMessage, InBytes);").Close();
			Out.Line();
			Out.Line("bool " + Name + "::ToProtoBytes(TArray<uint8>& OutBytes) const");
			Out.Open().Line("return ZizevaProtoFamily::ToProtoBytes(" + Desc + ", this, OutBytes);").Close();
			Out.Line();
			Out.Line("void " + Name + "::Reset()");
			Out.Open().Line("*this = " + Name + "();").Close();
			Out.Line();
			Out.Line("const FProtoMessageDesc& " + Name + "::StaticProtoDesc()");
			Out.Open().Line("return " + Desc + ";").Close();
			Out.Line();
			Out.Line("FString " + Name + "::ProtoFullName()");
			Out.Open().Line("return FString(TEXT(" + Quote(Message->full_name()) + "));").Close();
			Out.Line();
		}

		void WriteAccessorDefinitions(FCodeWriter& Out, const pb::Descriptor* Message)
		{
			const std::string Name = StructName(Message);
			for (int Index = 0; Index < Message->field_count(); ++Index)
			{
				const pb::FieldDescriptor* Field = Message->field(Index);
				if (RealOneof(Field) != nullptr)
				{
					continue;
				}
				const EPresence FieldPresence = Presence(Field);
				const FAccessorTypes Types = AccessorTypes(Field);
				if (!Types.bOutOfLine || (FieldPresence != EPresence::SubMessage && FieldPresence != EPresence::Optional))
				{
					continue;
				}
				const std::string Member = MemberName(Field);
				const std::string Flag = HasFlagName(Field);
				Out.Line("void " + Name + "::Set" + Member + "(" + Types.Param + " InValue)");
				Out.Open().Line(Member + " = InValue;").Line(Flag + " = true;").Close();
				Out.Line();
				if (FieldPresence == EPresence::Optional)
				{
					Out.Line("void " + Name + "::Clear" + Member + "()");
					Out.Open().Line(Member + " = " + DefaultValueOf(Field) + ";").Line(Flag + " = false;").Close();
					Out.Line();
					Out.Line("TOptional<" + Types.Value + "> " + Name + "::Get" + Member + "Opt() const");
					Out.Open().Line("return " + Flag + " ? TOptional<" + Types.Value + ">(" + Member + ") : TOptional<"
						+ Types.Value + ">();").Close();
					Out.Line();
				}
			}

			if (HasHandWrittenOneofAccessors(Message))
			{
				return;
			}
			for (const pb::OneofDescriptor* Oneof : RealOneofs(Message))
			{
				const std::string CaseMember = CaseMemberName(Oneof);
				Out.Line("void " + Name + "::Clear" + PascalCase(Oneof->name()) + "()");
				Out.Open();
				for (int Index = 0; Index < Oneof->field_count(); ++Index)
				{
					const pb::FieldDescriptor* Field = Oneof->field(Index);
					Out.Line(MemberName(Field) + " = " + DefaultValueOf(Field) + ";");
				}
				Out.Line(CaseMember + " = 0;");
				Out.Close();
				Out.Line();
				for (int Index = 0; Index < Oneof->field_count(); ++Index)
				{
					const pb::FieldDescriptor* Field = Oneof->field(Index);
					const FAccessorTypes Types = AccessorTypes(Field);
					Out.Line("void " + Name + "::Set" + MemberName(Field) + "(" + Types.Param + " InValue)");
					Out.Open();
					// The value first: InValue may be another member of this oneof, which is reset below.
					Out.Line(MemberName(Field) + " = InValue;");
					for (int Other = 0; Other < Oneof->field_count(); ++Other)
					{
						if (Other != Index)
						{
							Out.Line(MemberName(Oneof->field(Other)) + " = " + DefaultValueOf(Oneof->field(Other)) + ";");
						}
					}
					Out.Line(CaseMember + " = " + std::to_string(Field->number()) + ";");
					Out.Close();
					Out.Line();
				}
			}
		}
	}

	std::string GeneratedMarker(const std::string& Source)
	{
		return "// Generated by ZizevaProtoGen from " + Source + "; do not edit.";
	}

	std::string EmitMessageHeader(const pb::FileDescriptor* File, const std::vector<FEmbeddedFile>& Embedded)
	{
		FCodeWriter Out;
		Out.Line(GeneratedMarker(File->name()));
		Out.Line("#pragma once");
		Out.Line();
		Out.Line("#include \"CoreMinimal.h\"");
		Out.Line("#include \"UObject/ObjectMacros.h\"");
		Out.Line("#include \"ZizevaProtoDesc.h\"");

		bool bHasMap = false;
		for (const pb::Descriptor* Message : FileMessages(File))
		{
			for (int Index = 0; Index < Message->field_count(); ++Index)
			{
				bHasMap |= Message->field(Index)->is_map();
			}
		}
		if (bHasMap)
		{
			Out.Line("#include \"ZizevaProtoMapKeys.h\"");
		}
		for (int Index = 0; Index < File->dependency_count(); ++Index)
		{
			const pb::FileDescriptor* Dependency = File->dependency(Index);
			for (const FEmbeddedFile& Candidate : Embedded)
			{
				if (Candidate.File == Dependency)
				{
					Out.Line("#include \"" + FileStem(Dependency) + ".h\"");
				}
			}
		}
		for (const std::string& Include : ClientHeaderIncludes(File))
		{
			Out.Line("#include \"" + Include + "\"");
		}
		Out.Line("#include \"" + FileBaseName(File) + ".generated.h\"");
		Out.Line();
		Out.Line("class FProtoReader;");
		Out.Line("class FProtoWriter;");

		// Types that a struct holds through a shared pointer before they are declared.
		std::set<std::string> Forward;
		for (const pb::Descriptor* Message : FileMessages(File))
		{
			for (int Index = 0; Index < Message->field_count(); ++Index)
			{
				if (IsIndirect(Message->field(Index)) && Message->field(Index)->message_type()->file() == File)
				{
					Forward.insert(StructName(Message->field(Index)->message_type()));
				}
			}
		}
		for (const std::string& Name : Forward)
		{
			Out.Line("struct " + Name + ";");
		}
		Out.Line();

		for (int Index = 0; Index < File->enum_type_count(); ++Index)
		{
			WriteEnum(Out, File->enum_type(Index));
		}
		for (const pb::Descriptor* Message : FileMessages(File))
		{
			for (int Index = 0; Index < Message->enum_type_count(); ++Index)
			{
				WriteEnum(Out, Message->enum_type(Index));
			}
		}
		for (const pb::Descriptor* Message : DeclarationOrder(File))
		{
			WriteStruct(Out, Message);
		}

		std::string Text = Out.Text() + EmitClientDeclarations(File);
		while (Text.size() >= 2 && Text[Text.size() - 1] == '\n' && Text[Text.size() - 2] == '\n')
		{
			Text.pop_back();
		}
		return Text;
	}

	std::string EmitMessageSource(const pb::FileDescriptor* File)
	{
		const std::vector<const pb::Descriptor*> Messages = FileMessages(File);
		FCodeWriter Out;
		Out.Line(GeneratedMarker(File->name()));
		Out.Line("#include \"" + FileStem(File) + ".h\"");
		Out.Line();
		Out.Line("#include \"ZizevaProtoFamily.h\"");
		Out.Line("#include \"ZizevaProtoOps.h\"");
		Out.Line("#include \"ZizevaProtoRuntime.h\"");
		Out.Line();
		Out.Line("#include <cstddef>");
		Out.Line();
		Out.Line("ZIZEVA_PROTO_BEGIN_STRUCT_OFFSETS");
		Out.Line();
		Out.Line("namespace");
		Out.Open();
		for (const pb::Descriptor* Message : Messages)
		{
			Out.Line("extern const FProtoMessageDesc " + DescSymbol(Message) + ";");
		}
		Out.Line();
		for (const pb::Descriptor* Message : Messages)
		{
			WriteDescriptor(Out, Message);
		}
		Out.Close();
		Out.Line();
		Out.Line("ZIZEVA_PROTO_END_STRUCT_OFFSETS");
		Out.Line();
		for (const pb::Descriptor* Message : Messages)
		{
			Out.Line("// " + StructName(Message));
			Out.Line();
			WriteFamilyDefinitions(Out, Message);
			WriteAccessorDefinitions(Out, Message);
		}
		std::string Text = Out.Text();
		while (Text.size() >= 2 && Text[Text.size() - 1] == '\n' && Text[Text.size() - 2] == '\n')
		{
			Text.pop_back();
		}
		return Text;
	}
}
