using System;
using UnrealBuildTool;

public class ZizevaCentrifuge : ModuleRules
{
	public ZizevaCentrifuge(ReadOnlyTargetRules Target) : base(Target)
	{
		PCHUsage = ModuleRules.PCHUsageMode.UseExplicitOrSharedPCHs;
		CppStandard = CppStandardVersion.Cpp20;
		CppCompileWarningSettings.ShadowVariableWarningLevel = WarningLevel.Error;

		PublicDependencyModuleNames.AddRange(
			new string[]
			{
				"Core",
				"CoreUObject",
				"ZizevaProtobuf"
			});

		// Only the message logger's direction type, a header-only enum declared with the transport.
		PublicIncludePathModuleNames.Add("ZizevaConnect");

		PrivateDependencyModuleNames.AddRange(
			new string[]
			{
				"WebSockets",
				"Json"
			});

		// A public build offers only the Production and Custom environments.
		bool bPublicBuild = Environment.GetEnvironmentVariable("ZIZEVA_PUBLIC_BUILD") == "1";
		PublicDefinitions.Add("ZIZEVA_PUBLIC_BUILD=" + (bPublicBuild ? "1" : "0"));
	}
}
