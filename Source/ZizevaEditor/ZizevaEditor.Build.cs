using System;
using UnrealBuildTool;

public class ZizevaEditor : ModuleRules
{
	public ZizevaEditor(ReadOnlyTargetRules Target) : base(Target)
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
				"MovieScene",
				"Sequencer",
				"Slate",
				"SlateCore",
				"Zizeva",
				"ZizevaProto",
				"ZizevaProtobuf"
			});

		PrivateDependencyModuleNames.AddRange(
			new string[]
			{
				"Projects",
				"Json",
				"HTTP",
				"ToolMenus",
				"PropertyEditor",
				"LevelEditor",
				"Settings",
				"InputCore",
				"ApplicationCore",
				"AssetRegistry",
				"UnrealEd",
				"SequencerCore",
				"MovieSceneTracks",
				"LevelSequence",
				"CinematicCamera",
				"AnimGraphRuntime",
				"MovieRenderPipelineCore",
				"MovieRenderPipelineEditor",
				"MovieRenderPipelineRenderPasses",
				"MovieRenderPipelineSettings",
				"RenderCore",
				"RHI",
				"ImageWrapper",
				"ImageWriteQueue",
				"DeveloperSettings",
				"WorkspaceMenuStructure",
				"ZizevaConnect"
			});

		// SHA-256 of delivered pictures and of the scene content hash.
		AddEngineThirdPartyPrivateStaticDependencies(Target, "OpenSSL");

		// A public build offers only the Production and Custom environments.
		bool bPublicBuild = Environment.GetEnvironmentVariable("ZIZEVA_PUBLIC_BUILD") == "1";
		PublicDefinitions.Add("ZIZEVA_PUBLIC_BUILD=" + (bPublicBuild ? "1" : "0"));
	}
}
