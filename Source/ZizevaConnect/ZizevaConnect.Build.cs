using System;
using UnrealBuildTool;

public class ZizevaConnect : ModuleRules
{
	public ZizevaConnect(ReadOnlyTargetRules Target) : base(Target)
	{
		PCHUsage = ModuleRules.PCHUsageMode.UseExplicitOrSharedPCHs;
		CppStandard = CppStandardVersion.Cpp20;
		CppCompileWarningSettings.ShadowVariableWarningLevel = WarningLevel.Error;

		PublicDependencyModuleNames.AddRange(
			new string[]
			{
				"Core",
				"CoreUObject",
				"ZizevaProtobuf",
				"HTTP"
			});

		PrivateDependencyModuleNames.AddRange(
			new string[]
			{
				"Json"
			});

		// A public build offers only the Production and Custom environments.
		bool bPublicBuild = Environment.GetEnvironmentVariable("ZIZEVA_PUBLIC_BUILD") == "1";
		PublicDefinitions.Add("ZIZEVA_PUBLIC_BUILD=" + (bPublicBuild ? "1" : "0"));
	}
}
