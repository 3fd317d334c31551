using System.IO;
using UnrealBuildTool;

// The protobuf C++ library (3.21) behind ZizevaProtobuf's descriptor pool, reflection and JSON conversion. The
// engine has no module that provides it, so the plugin declares it as an external library: the headers in
// include/ and the static library under lib/<Platform>/, built by the studio from the protobuf 3.21 sources
// with the compiler and C++ library the editor is built with (see the README). On Linux without such a build
// the system's library is used (Debian: libprotobuf-dev), as the Linux build of this repository does.
public class ZizevaLibProtobuf : ModuleRules
{
	public ZizevaLibProtobuf(ReadOnlyTargetRules Target) : base(Target)
	{
		Type = ModuleType.External;

		string IncludeDirectory = Path.Combine(ModuleDirectory, "include");
		if (Target.Platform == UnrealTargetPlatform.Win64)
		{
			// Without the studio's build of the library the editor's build would stop at the link, far from
			// the cause: stop here instead and name the file that is missing and where the recipe is.
			string Header = Path.Combine(IncludeDirectory, "google", "protobuf", "message.h");
			string Library = Path.Combine(ModuleDirectory, "lib", "Win64", "libprotobuf.lib");
			if (!File.Exists(Header))
			{
				throw new BuildException("ZizevaLibProtobuf: " + Header + " is missing. Build protobuf 3.21 and copy its include folder here, as the plugin's README says under \"Protobuf for Windows\".");
			}
			if (!File.Exists(Library))
			{
				throw new BuildException("ZizevaLibProtobuf: " + Library + " is missing. Build protobuf 3.21 (Release, /MD) and copy libprotobuf.lib here, as the plugin's README says under \"Protobuf for Windows\".");
			}
			PublicSystemIncludePaths.Add(IncludeDirectory);
			PublicAdditionalLibraries.Add(Library);
		}
		else if (Target.Platform == UnrealTargetPlatform.Linux)
		{
			string Library = Path.Combine(ModuleDirectory, "lib", "Linux", "libprotobuf.a");
			if (File.Exists(Library))
			{
				PublicSystemIncludePaths.Add(IncludeDirectory);
				PublicAdditionalLibraries.Add(Library);
			}
			else
			{
				PublicSystemLibraries.Add("protobuf");
			}
		}
	}
}
