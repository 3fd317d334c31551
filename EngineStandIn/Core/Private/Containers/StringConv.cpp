#include "Containers/StringConv.h"

namespace UE::Core::Private
{
	namespace
	{
		constexpr uint32 BogusChar = '?';

		void AppendCodepointAsUtf8(uint32 Codepoint, TArray<ANSICHAR>& Out)
		{
			if (Codepoint < 0x80u)
			{
				Out.Add(static_cast<ANSICHAR>(Codepoint));
			}
			else if (Codepoint < 0x800u)
			{
				Out.Add(static_cast<ANSICHAR>(0xC0u | (Codepoint >> 6)));
				Out.Add(static_cast<ANSICHAR>(0x80u | (Codepoint & 0x3Fu)));
			}
			else if (Codepoint < 0x10000u)
			{
				Out.Add(static_cast<ANSICHAR>(0xE0u | (Codepoint >> 12)));
				Out.Add(static_cast<ANSICHAR>(0x80u | ((Codepoint >> 6) & 0x3Fu)));
				Out.Add(static_cast<ANSICHAR>(0x80u | (Codepoint & 0x3Fu)));
			}
			else
			{
				Out.Add(static_cast<ANSICHAR>(0xF0u | (Codepoint >> 18)));
				Out.Add(static_cast<ANSICHAR>(0x80u | ((Codepoint >> 12) & 0x3Fu)));
				Out.Add(static_cast<ANSICHAR>(0x80u | ((Codepoint >> 6) & 0x3Fu)));
				Out.Add(static_cast<ANSICHAR>(0x80u | (Codepoint & 0x3Fu)));
			}
		}

		void AppendCodepointAsUtf16(uint32 Codepoint, TArray<TCHAR>& Out)
		{
			if (Codepoint >= 0xD800u && Codepoint <= 0xDFFFu)
			{
				Out.Add(static_cast<TCHAR>(BogusChar));
			}
			else if (Codepoint < 0x10000u)
			{
				Out.Add(static_cast<TCHAR>(Codepoint));
			}
			else if (Codepoint <= 0x10FFFFu)
			{
				Codepoint -= 0x10000u;
				Out.Add(static_cast<TCHAR>(0xD800u + (Codepoint >> 10)));
				Out.Add(static_cast<TCHAR>(0xDC00u + (Codepoint & 0x3FFu)));
			}
			else
			{
				Out.Add(static_cast<TCHAR>(BogusChar));
			}
		}

		// Reads one code point from UTF-16; lone surrogates give the bogus character.
		uint32 ReadUtf16(const TCHAR* Src, int32 SrcLen, int32& Index)
		{
			const uint32 First = Src[Index++];
			if (First >= 0xD800u && First <= 0xDBFFu)
			{
				if (Index < SrcLen)
				{
					const uint32 Second = Src[Index];
					if (Second >= 0xDC00u && Second <= 0xDFFFu)
					{
						++Index;
						return 0x10000u + ((First - 0xD800u) << 10) + (Second - 0xDC00u);
					}
				}
				return BogusChar;
			}
			if (First >= 0xDC00u && First <= 0xDFFFu)
			{
				return BogusChar;
			}
			return First;
		}
	}

	void AppendUtf16AsUtf8(const TCHAR* Src, int32 SrcLen, TArray<ANSICHAR>& Out)
	{
		Out.Reserve(Out.Num() + SrcLen);
		for (int32 Index = 0; Index < SrcLen;)
		{
			AppendCodepointAsUtf8(ReadUtf16(Src, SrcLen, Index), Out);
		}
	}

	void AppendUtf8AsUtf16(const ANSICHAR* InSrc, int32 SrcLen, TArray<TCHAR>& Out)
	{
		const uint8* Src = reinterpret_cast<const uint8*>(InSrc);
		Out.Reserve(Out.Num() + SrcLen);
		int32 Index = 0;
		while (Index < SrcLen)
		{
			const uint32 Lead = Src[Index];
			if (Lead < 0x80u)
			{
				Out.Add(static_cast<TCHAR>(Lead));
				++Index;
				continue;
			}

			int32 NumTrail;
			uint32 Codepoint;
			uint32 MinCodepoint;
			if (Lead >= 0xC2u && Lead <= 0xDFu)
			{
				NumTrail = 1;
				Codepoint = Lead & 0x1Fu;
				MinCodepoint = 0x80u;
			}
			else if (Lead >= 0xE0u && Lead <= 0xEFu)
			{
				NumTrail = 2;
				Codepoint = Lead & 0x0Fu;
				MinCodepoint = 0x800u;
			}
			else if (Lead >= 0xF0u && Lead <= 0xF4u)
			{
				NumTrail = 3;
				Codepoint = Lead & 0x07u;
				MinCodepoint = 0x10000u;
			}
			else
			{
				// A stray continuation byte or a lead byte that can never start a valid sequence.
				Out.Add(static_cast<TCHAR>(BogusChar));
				++Index;
				continue;
			}

			int32 Consumed = 1;
			bool bValid = true;
			for (; Consumed <= NumTrail; ++Consumed)
			{
				if (Index + Consumed >= SrcLen || (Src[Index + Consumed] & 0xC0u) != 0x80u)
				{
					bValid = false;
					break;
				}
				Codepoint = (Codepoint << 6) | (Src[Index + Consumed] & 0x3Fu);
			}
			if (!bValid || Codepoint < MinCodepoint || Codepoint > 0x10FFFFu || (Codepoint >= 0xD800u && Codepoint <= 0xDFFFu))
			{
				// One bogus character for the malformed sequence; resume at the first byte not part of it.
				Out.Add(static_cast<TCHAR>(BogusChar));
				Index += Consumed;
				continue;
			}
			AppendCodepointAsUtf16(Codepoint, Out);
			Index += Consumed;
		}
	}

	void AppendUtf16AsAnsi(const TCHAR* Src, int32 SrcLen, TArray<ANSICHAR>& Out)
	{
		Out.Reserve(Out.Num() + SrcLen);
		for (int32 Index = 0; Index < SrcLen;)
		{
			const uint32 Codepoint = ReadUtf16(Src, SrcLen, Index);
			Out.Add(static_cast<ANSICHAR>(Codepoint < 0x80u ? Codepoint : BogusChar));
		}
	}

	void AppendAnsiAsUtf16(const ANSICHAR* Src, int32 SrcLen, TArray<TCHAR>& Out)
	{
		Out.Reserve(Out.Num() + SrcLen);
		for (int32 Index = 0; Index < SrcLen; ++Index)
		{
			Out.Add(static_cast<TCHAR>(static_cast<uint8>(Src[Index])));
		}
	}

	void AppendUtf32AsUtf16(const char32_t* Src, int32 SrcLen, TArray<TCHAR>& Out)
	{
		Out.Reserve(Out.Num() + SrcLen);
		for (int32 Index = 0; Index < SrcLen; ++Index)
		{
			AppendCodepointAsUtf16(static_cast<uint32>(Src[Index]), Out);
		}
	}

	void AppendUtf16AsUtf32(const TCHAR* Src, int32 SrcLen, TArray<char32_t>& Out)
	{
		Out.Reserve(Out.Num() + SrcLen);
		for (int32 Index = 0; Index < SrcLen;)
		{
			Out.Add(static_cast<char32_t>(ReadUtf16(Src, SrcLen, Index)));
		}
	}
}
