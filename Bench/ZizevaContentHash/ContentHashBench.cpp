// ZizevaContentHash::Compute of a scene of 5,000 actors (three materials each) and 100 lights, against a
// baseline that writes the same lines with snprintf into one buffer from ready UTF-8 strings, already in
// order, and hashes them with OpenSSL's SHA-256: the formatting and hashing floor without sorting or strings.

#include "Capture/ZizevaContentHash.h"

#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{
	constexpr int32 NumActors = 5000;
	constexpr int32 NumLights = 100;

	const ZizevaContentHash::FScene& Scene()
	{
		static const ZizevaContentHash::FScene Built = []
		{
			std::mt19937 Random(7);
			std::uniform_real_distribution<double> Coord(-50000.0, 50000.0);
			std::uniform_real_distribution<double> Angle(-180.0, 180.0);
			ZizevaContentHash::FScene Out;
			Out.CameraLocation = FVector(120.0, -340.0, 180.0);
			Out.CameraRotation = FRotator(-12.0, 33.0, 0.0);
			Out.CameraFov = 55.0f;
			for (int32 Index = 0; Index < NumActors; ++Index)
			{
				ZizevaContentHash::FActor& Actor = Out.Actors.AddDefaulted_GetRef();
				Actor.Path = FString::Printf(TEXT("/Game/Maps/Main.Main:PersistentLevel.StaticMeshActor_%d"), (Index * 7919) % NumActors);
				Actor.Class = TEXT("StaticMeshActor");
				Actor.Location = FVector(Coord(Random), Coord(Random), Coord(Random));
				Actor.Rotation = FRotator(Angle(Random), Angle(Random), Angle(Random));
				Actor.Scale = FVector(1.0, 1.0, 1.5);
				Actor.Mesh = FString::Printf(TEXT("/Game/Meshes/SM_Prop_%d.SM_Prop_%d"), Index % 50, Index % 50);
				Actor.Materials = {FString::Printf(TEXT("/Game/Materials/M_Paint_%d.M_Paint_%d"), Index % 13, Index % 13), TEXT("/Game/Materials/M_Metal.M_Metal"),
					TEXT("/Game/Materials/M_Glass.M_Glass")};
			}
			for (int32 Index = 0; Index < NumLights; ++Index)
			{
				ZizevaContentHash::FLight& Light = Out.Lights.AddDefaulted_GetRef();
				Light.Path = FString::Printf(TEXT("/Game/Maps/Main.Main:PersistentLevel.PointLight_%d"), Index);
				Light.Class = TEXT("PointLight");
				Light.Location = FVector(Coord(Random), Coord(Random), Coord(Random));
				Light.Intensity = 5000.0f + Index;
				Light.Color = FLinearColor(1.0f, 0.9f, 0.8f, 1.0f);
			}
			return Out;
		}();
		return Built;
	}

	/** The scene as plain UTF-8 records, in canonical order, for the baseline. */
	struct FPlainActor
	{
		std::string Path, Class, Mesh, Materials;
		double L[3], Rot[3], S[3];
	};
	struct FPlainLight
	{
		std::string Path, Class;
		double L[3], Rot[3];
		float Intensity, C[3];
	};

	std::string Utf8(const FString& Text)
	{
		const FTCHARToUTF8 Converted(*Text, Text.Len());
		return std::string(Converted.Get(), Converted.Length());
	}

	const std::vector<FPlainActor>& PlainActors()
	{
		static const std::vector<FPlainActor> Actors = []
		{
			TArray<ZizevaContentHash::FActor> Sorted = Scene().Actors;
			Sorted.StableSort([](const ZizevaContentHash::FActor& A, const ZizevaContentHash::FActor& B) { return A.Path.Compare(B.Path, ESearchCase::IgnoreCase) < 0; });
			std::vector<FPlainActor> Out;
			for (ZizevaContentHash::FActor& Actor : Sorted)
			{
				Actor.Materials.Sort();
				Out.push_back({Utf8(Actor.Path), Utf8(Actor.Class), Utf8(Actor.Mesh), Utf8(FString::Join(Actor.Materials, TEXT(","))),
					{Actor.Location.X, Actor.Location.Y, Actor.Location.Z}, {Actor.Rotation.Pitch, Actor.Rotation.Yaw, Actor.Rotation.Roll},
					{Actor.Scale.X, Actor.Scale.Y, Actor.Scale.Z}});
			}
			return Out;
		}();
		return Actors;
	}

	const std::vector<FPlainLight>& PlainLights()
	{
		static const std::vector<FPlainLight> Lights = []
		{
			std::vector<FPlainLight> Out;
			for (const ZizevaContentHash::FLight& Light : Scene().Lights)
			{
				Out.push_back({Utf8(Light.Path), Utf8(Light.Class), {Light.Location.X, Light.Location.Y, Light.Location.Z},
					{Light.Rotation.Pitch, Light.Rotation.Yaw, Light.Rotation.Roll}, Light.Intensity, {Light.Color.R, Light.Color.G, Light.Color.B}});
			}
			return Out;
		}();
		return Lights;
	}

	long long Step(double Value, double InvStep)
	{
		return (long long)std::floor(Value * InvStep + 0.5);
	}

	long long Angle(double Degrees)
	{
		double Wrapped = std::fmod(Degrees, 360.0);
		if (Wrapped < 0.0)
		{
			Wrapped += 360.0;
		}
		const long long N = (long long)std::floor(Wrapped * 100.0 + 0.5);
		return ((N % 36000) + 36000) % 36000;
	}

	long long Scaled(float Value, float K)
	{
		return (long long)std::floor((double)(Value * K + 0.5f));
	}

	void BM_ContentHash(benchmark::State& State)
	{
		const ZizevaContentHash::FScene& Input = Scene();
		for (auto _ : State)
		{
			benchmark::DoNotOptimize(ZizevaContentHash::Compute(Input));
		}
	}
	BENCHMARK(BM_ContentHash)->Unit(benchmark::kMillisecond);

	void BM_SnprintfSha256Baseline(benchmark::State& State)
	{
		const std::vector<FPlainActor>& Actors = PlainActors();
		const std::vector<FPlainLight>& Lights = PlainLights();
		const ZizevaContentHash::FScene& Input = Scene();
		std::vector<char> Buffer(4 << 20);
		for (auto _ : State)
		{
			size_t Used = (size_t)std::snprintf(Buffer.data(), Buffer.size(), "camera|%lld,%lld,%lld|%lld,%lld,%lld|%lld", Step(Input.CameraLocation.X, 10.0),
				Step(Input.CameraLocation.Y, 10.0), Step(Input.CameraLocation.Z, 10.0), Angle(Input.CameraRotation.Pitch), Angle(Input.CameraRotation.Yaw),
				Angle(Input.CameraRotation.Roll), Scaled(Input.CameraFov, 1000.0f));
			for (const FPlainActor& A : Actors)
			{
				Used += (size_t)std::snprintf(Buffer.data() + Used, Buffer.size() - Used, "\nactor|%s|%s|%lld,%lld,%lld|%lld,%lld,%lld|%lld,%lld,%lld|%s|%s", A.Path.c_str(),
					A.Class.c_str(), Step(A.L[0], 10.0), Step(A.L[1], 10.0), Step(A.L[2], 10.0), Angle(A.Rot[0]), Angle(A.Rot[1]), Angle(A.Rot[2]),
					Step(A.S[0], 10000.0), Step(A.S[1], 10000.0), Step(A.S[2], 10000.0), A.Mesh.c_str(), A.Materials.c_str());
			}
			for (const FPlainLight& L : Lights)
			{
				Used += (size_t)std::snprintf(Buffer.data() + Used, Buffer.size() - Used, "\nlight|%s|%s|%lld,%lld,%lld|%lld,%lld,%lld|%lld|%lld,%lld,%lld", L.Path.c_str(),
					L.Class.c_str(), Step(L.L[0], 10.0), Step(L.L[1], 10.0), Step(L.L[2], 10.0), Angle(L.Rot[0]), Angle(L.Rot[1]), Angle(L.Rot[2]),
					Scaled(L.Intensity, 100.0f), Scaled(L.C[0], 1000.0f), Scaled(L.C[1], 1000.0f), Scaled(L.C[2], 1000.0f));
			}
			unsigned char Digest[SHA256_DIGEST_LENGTH];
			SHA256(reinterpret_cast<const unsigned char*>(Buffer.data()), Used, Digest);
			benchmark::DoNotOptimize(Digest);
		}
	}
	BENCHMARK(BM_SnprintfSha256Baseline)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
