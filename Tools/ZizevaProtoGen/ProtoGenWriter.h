// Text output of the generator: lines indented with tabs, as the engine's sources are.
#pragma once

#include <string>

namespace ProtoGen
{
	class FCodeWriter
	{
	public:
		/** Appends one line at the current indentation; an empty line gets no indentation. */
		FCodeWriter& Line(const std::string& Text = std::string())
		{
			if (!Text.empty())
			{
				Out.append(Indent, '\t');
				Out += Text;
			}
			Out += '\n';
			return *this;
		}

		/** Appends a line, then indents the lines that follow by one more tab. */
		FCodeWriter& Open(const std::string& Text = "{")
		{
			Line(Text);
			++Indent;
			return *this;
		}

		/** Appends a line one tab to the left of the current indentation (an access specifier). */
		FCodeWriter& Label(const std::string& Text)
		{
			--Indent;
			Line(Text);
			++Indent;
			return *this;
		}

		/** Outdents by one tab, then appends a line. */
		FCodeWriter& Close(const std::string& Text = "}")
		{
			--Indent;
			return Line(Text);
		}

		const std::string& Text() const { return Out; }

	private:
		std::string Out;
		int Indent = 0;
	};

	/** A C++ string literal of Text (which holds no characters that need escaping in the schema's names). */
	inline std::string Quote(const std::string& Text)
	{
		std::string Result = "\"";
		for (char Ch : Text)
		{
			if (Ch == '"' || Ch == '\\')
			{
				Result += '\\';
			}
			Result += Ch;
		}
		return Result + "\"";
	}
}
