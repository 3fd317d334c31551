// Turns the descriptor set that protoc writes for Proto/ into the file descriptors the plugin embeds.
//
//   DescriptorStrip embed <full set> <out set> <import to drop> <file>...
//       Writes a FileDescriptorSet holding exactly the named files, in the order given, each without
//       source info and without the dropped import. Options that belong to the dropped import's
//       extensions stay in the options as their encoded bytes (unknown fields to any reader that does
//       not import the file): each such option is first merged into one record per extension number, so
//       the bytes are canonical whatever way the .proto wrote the option. Fails when a file is missing
//       from the set, when a file imports something that does not stand before it in the list, or when
//       the dropped import is a public or weak one.
//
//   DescriptorStrip extract <set> <out> <file name>
//       Writes the one serialized FileDescriptorProto of the set whose name is <file name>, as it stands
//       (source info included).
//
// The full set must have been written with --include_imports so that every extension is known.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
	namespace pb = google::protobuf;

	bool ReadFile(const std::string& Path, std::string& Out)
	{
		std::ifstream In(Path, std::ios::binary);
		if (!In)
		{
			return false;
		}
		Out.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
		return In.good() || In.eof();
	}

	// Written next to the target and renamed over it, so an interrupted run leaves no half file behind.
	bool WriteFile(const std::string& Path, const std::string& Bytes)
	{
		const std::string Temp = Path + ".tmp";
		{
			std::ofstream Out(Temp, std::ios::binary | std::ios::trunc);
			if (!Out)
			{
				return false;
			}
			Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
			if (!Out.good())
			{
				return false;
			}
		}
		return std::rename(Temp.c_str(), Path.c_str()) == 0;
	}

	int Fail(const std::string& Message)
	{
		std::cerr << "DescriptorStrip: " << Message << "\n";
		return 1;
	}

	bool LoadSet(const std::string& Path, pb::FileDescriptorSet& Set, std::string& Error)
	{
		std::string Bytes;
		if (!ReadFile(Path, Bytes))
		{
			Error = "cannot read " + Path;
			return false;
		}
		if (!Set.ParseFromString(Bytes))
		{
			Error = Path + " is not a FileDescriptorSet";
			return false;
		}
		return true;
	}

	// Re-encodes a file descriptor through a pool that knows every extension of the set, which merges
	// repeated records of one extension (protoc writes one record per option assignment) into one.
	class FCanonicalEncoder
	{
	public:
		bool Init(const pb::FileDescriptorSet& Set, std::string& Error)
		{
			for (const pb::FileDescriptorProto& File : Set.file())
			{
				if (Pool.BuildFile(File) == nullptr)
				{
					Error = "the set does not build: " + File.name();
					return false;
				}
			}
			FileProtoType = Pool.FindMessageTypeByName("google.protobuf.FileDescriptorProto");
			if (FileProtoType == nullptr)
			{
				Error = "the set lacks google/protobuf/descriptor.proto (was it written with --include_imports?)";
				return false;
			}
			return true;
		}

		bool Encode(const std::string& In, std::string& Out)
		{
			std::unique_ptr<pb::Message> Message(Factory.GetPrototype(FileProtoType)->New());
			pb::io::ArrayInputStream Stream(In.data(), static_cast<int>(In.size()));
			pb::io::CodedInputStream Coded(&Stream);
			Coded.SetExtensionRegistry(&Pool, &Factory);
			if (!Message->MergePartialFromCodedStream(&Coded) || !Coded.ConsumedEntireMessage())
			{
				return false;
			}
			Out.clear();
			pb::io::StringOutputStream OutStream(&Out);
			pb::io::CodedOutputStream CodedOut(&OutStream);
			CodedOut.SetSerializationDeterministic(true);
			return Message->SerializePartialToCodedStream(&CodedOut) && !CodedOut.HadError();
		}

	private:
		pb::DescriptorPool Pool;
		pb::DynamicMessageFactory Factory{&Pool};
		const pb::Descriptor* FileProtoType = nullptr;
	};

	// Removes one import and renumbers the public and weak import indices behind it.
	bool DropImport(pb::FileDescriptorProto& File, const std::string& Import, std::string& Error)
	{
		const auto& Deps = File.dependency();
		const auto Found = std::find(Deps.begin(), Deps.end(), Import);
		if (Found == Deps.end())
		{
			return true;
		}
		const int Index = static_cast<int>(Found - Deps.begin());
		auto Renumber = [&](pb::RepeatedField<int32_t>* Indices, const char* Kind) {
			pb::RepeatedField<int32_t> Kept;
			for (int32_t Value : *Indices)
			{
				if (Value == Index)
				{
					Error = File.name() + " imports " + Import + " as a " + Kind + " import";
					return false;
				}
				Kept.Add(Value > Index ? Value - 1 : Value);
			}
			Indices->Swap(&Kept);
			return true;
		};
		if (!Renumber(File.mutable_public_dependency(), "public") || !Renumber(File.mutable_weak_dependency(), "weak"))
		{
			return false;
		}
		File.mutable_dependency()->erase(File.mutable_dependency()->begin() + Index);
		return true;
	}

	int Embed(const std::string& InPath, const std::string& OutPath, const std::string& DroppedImport, const std::vector<std::string>& Names)
	{
		pb::FileDescriptorSet Full;
		std::string Error;
		if (!LoadSet(InPath, Full, Error))
		{
			return Fail(Error);
		}
		FCanonicalEncoder Encoder;
		if (!Encoder.Init(Full, Error))
		{
			return Fail(Error);
		}

		std::map<std::string, const pb::FileDescriptorProto*> ByName;
		for (const pb::FileDescriptorProto& File : Full.file())
		{
			ByName[File.name()] = &File;
		}

		pb::FileDescriptorSet Embedded;
		std::set<std::string> Earlier;
		for (const std::string& Name : Names)
		{
			const auto Found = ByName.find(Name);
			if (Found == ByName.end())
			{
				return Fail(Name + " is not in " + InPath);
			}
			if (!Earlier.insert(Name).second)
			{
				return Fail(Name + " is listed twice");
			}

			std::string Canonical;
			if (!Encoder.Encode(Found->second->SerializeAsString(), Canonical))
			{
				return Fail("cannot re-encode " + Name);
			}
			pb::FileDescriptorProto* File = Embedded.add_file();
			if (!File->ParseFromString(Canonical))
			{
				return Fail("cannot parse the re-encoded " + Name);
			}
			File->clear_source_code_info();
			if (!DropImport(*File, DroppedImport, Error))
			{
				return Fail(Error);
			}
			for (const std::string& Import : File->dependency())
			{
				if (Import == Name || Earlier.count(Import) == 0)
				{
					return Fail(Name + " imports " + Import + ", which does not stand before it in the list");
				}
			}
		}

		std::string Bytes;
		if (!Embedded.SerializeToString(&Bytes))
		{
			return Fail("cannot serialize the embedded set");
		}
		if (!WriteFile(OutPath, Bytes))
		{
			return Fail("cannot write " + OutPath);
		}
		return 0;
	}

	int Extract(const std::string& InPath, const std::string& OutPath, const std::string& Name)
	{
		pb::FileDescriptorSet Set;
		std::string Error;
		if (!LoadSet(InPath, Set, Error))
		{
			return Fail(Error);
		}
		for (const pb::FileDescriptorProto& File : Set.file())
		{
			if (File.name() == Name)
			{
				if (!WriteFile(OutPath, File.SerializeAsString()))
				{
					return Fail("cannot write " + OutPath);
				}
				return 0;
			}
		}
		return Fail(Name + " is not in " + InPath);
	}

	int Usage()
	{
		std::cerr << "usage: DescriptorStrip embed <full set> <out set> <import to drop> <file>...\n"
					 "       DescriptorStrip extract <set> <out> <file name>\n";
		return 2;
	}
} // namespace

int main(int argc, char** argv)
{
	GOOGLE_PROTOBUF_VERIFY_VERSION;
	const std::vector<std::string> Args(argv + 1, argv + argc);
	if (Args.size() >= 5 && Args[0] == "embed")
	{
		return Embed(Args[1], Args[2], Args[3], std::vector<std::string>(Args.begin() + 4, Args.end()));
	}
	if (Args.size() == 4 && Args[0] == "extract")
	{
		return Extract(Args[1], Args[2], Args[3]);
	}
	return Usage();
}
