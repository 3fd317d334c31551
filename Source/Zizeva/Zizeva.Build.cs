using System;
using UnrealBuildTool;

public class Zizeva : ModuleRules
{
	public Zizeva(ReadOnlyTargetRules Target) : base(Target)
	{
		PCHUsage = ModuleRules.PCHUsageMode.UseExplicitOrSharedPCHs;
		CppStandard = CppStandardVersion.Cpp20;
		CppCompileWarningSettings.ShadowVariableWarningLevel = WarningLevel.Error;

		PublicDependencyModuleNames.AddRange(
			new string[]
			{
				"Core",
				"CoreUObject",
				"Engine",
				"DeveloperSettings",
				"ZizevaProtobuf",
				"ZizevaProto",
				"ZizevaConnect",
				"ZizevaCentrifuge"
			});

		PrivateDependencyModuleNames.AddRange(
			new string[]
			{
				"Projects",
				"Json",
				"HTTP",
				"ImageWrapper",
				"Sockets",
				"Networking"
			});

		// Random bytes and SHA-256 for the sign-in; sealing of the stored sign-in token outside Windows.
		AddEngineThirdPartyPrivateStaticDependencies(Target, "OpenSSL");

		// Windows data protection (CryptProtectData) seals the stored sign-in token.
		if (Target.Platform == UnrealTargetPlatform.Win64)
		{
			PublicSystemLibraries.Add("crypt32.lib");
		}

		// A public build offers only the Production and Custom environments.
		bool bPublicBuild = Environment.GetEnvironmentVariable("ZIZEVA_PUBLIC_BUILD") == "1";
		PublicDefinitions.Add("ZIZEVA_PUBLIC_BUILD=" + (bPublicBuild ? "1" : "0"));
	}
}
