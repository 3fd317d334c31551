// The names every engine knows from the start (EName), each with a fixed place in the name table.
#pragma once

#include "CoreTypes.h"

enum class EName : uint32
{
	None = 0,
	Zlib,
	Gzip,
	LZ4,
	Oodle,
	Game,
	Engine,
	Editor,

	MaxHardcodedNameIndex,
};

inline constexpr EName NAME_None = EName::None;
inline constexpr EName NAME_Zlib = EName::Zlib;
inline constexpr EName NAME_Gzip = EName::Gzip;
inline constexpr EName NAME_LZ4 = EName::LZ4;
inline constexpr EName NAME_Oodle = EName::Oodle;
inline constexpr EName NAME_Game = EName::Game;
inline constexpr EName NAME_Engine = EName::Engine;
inline constexpr EName NAME_Editor = EName::Editor;
