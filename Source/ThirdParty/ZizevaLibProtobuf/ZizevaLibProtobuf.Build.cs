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
			PublicSystemIncludePaths.Add(IncludeDirectory);
			PublicAdditionalLibraries.Add(Path.Combine(ModuleDirectory, "lib", "Win64", "libprotobuf.lib"));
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
