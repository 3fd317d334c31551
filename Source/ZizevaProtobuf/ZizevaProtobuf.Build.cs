using System;
using UnrealBuildTool;

public class ZizevaProtobuf : ModuleRules
{
	public ZizevaProtobuf(ReadOnlyTargetRules Target) : base(Target)
	{
		PCHUsage = ModuleRules.PCHUsageMode.UseExplicitOrSharedPCHs;
		CppStandard = CppStandardVersion.Cpp20;
		CppCompileWarningSettings.ShadowVariableWarningLevel = WarningLevel.Error;

		PublicDependencyModuleNames.AddRange(
			new string[]
			{
				"Core",
				"CoreUObject"
			});

		PrivateDependencyModuleNames.AddRange(
			new string[]
			{
				"Json",
				"ZizevaLibProtobuf"
			});

		// A public build offers only the Production and Custom environments.
		bool bPublicBuild = Environment.GetEnvironmentVariable("ZIZEVA_PUBLIC_BUILD") == "1";
		PublicDefinitions.Add("ZIZEVA_PUBLIC_BUILD=" + (bPublicBuild ? "1" : "0"));
	}
}
