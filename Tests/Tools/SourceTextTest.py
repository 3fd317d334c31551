#!/usr/bin/env python3
"""Tests of the check that the plugin's literals hold ASCII only (Tools/SourceText/ascii_literals.py): what it
finds in literals, what it leaves to comments, how it tells a literal from a comment or a digit separator, and
how the command names a file's finding and fails."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL_DIR = os.path.join(HERE, '..', '..', 'Tools', 'SourceText')
CHECK = os.path.join(TOOL_DIR, 'ascii_literals.py')
FIXTURE = os.path.join(HERE, 'Fixtures', 'SourceText', 'NonAsciiLiterals.cpp')
sys.path.insert(0, TOOL_DIR)

import ascii_literals  # noqa: E402

ELLIPSIS = '\u2026'


def found(text, csharp=False):
	"""(line, column, kind) of each finding in a source text."""
	return [(line, column, what) for line, column, _, what in ascii_literals.findings(text.encode('utf-8'), csharp)]


class Findings(unittest.TestCase):
	def test_a_character_in_a_literal_is_found_with_its_line_and_column(self):
		cases = [
			('a wide literal', 'auto A = TEXT("Loading scenes%s");' % ELLIPSIS, [(1, 30, 'string literal')]),
			('a localized text', 'LOCTEXT("NoIdDash", "\u2014")', [(1, 22, 'string literal')]),
			('two characters side by side', 'TEXT("\u2191\u2193")', [(1, 7, 'string literal'), (1, 10, 'string literal')]),
			('every encoding prefix', 'u8"\u00B7" u"\u00B7" U"\u00B7" L"\u00B7" "\u00B7"',
				[(1, 4, 'string literal'), (1, 10, 'string literal'), (1, 16, 'string literal'),
				 (1, 22, 'string literal'), (1, 27, 'string literal')]),
			('a character literal', "auto C = u'\u2192';", [(1, 12, 'character literal')]),
			('a raw string, across lines and past a quote and //',
				'R"x(one "quoted" // part\n\u2248)x"', [(2, 1, 'string literal')]),
			('an escaped quote does not end the literal', 'TEXT("say \\"%s\\"")' % ELLIPSIS, [(1, 13, 'string literal')]),
			('after a block comment holding a quote', "/* it's */ TEXT(\"%s\")" % ELLIPSIS, [(1, 18, 'string literal')]),
			('after a number with digit separators', "int32 N = 1'000'000; auto C = U'\u2192';",
				[(1, 33, 'character literal')]),
			('outside any literal or comment', 'int32 Gr\u00F6\u00DFe = 0;', [(1, 9, 'code'), (1, 11, 'code')]),
			('on a later line, with CR LF line ends', 'int32 A = 0;\r\n\r\nTEXT("%s")' % ELLIPSIS, [(3, 7, 'string literal')]),
			('a C# string', 'string Text = "\u00B7";', [(1, 16, 'string literal')]),
		]
		for name, text, expected in cases:
			with self.subTest(name):
				self.assertEqual(found(text, csharp=name.startswith('a C#')), expected)

	def test_comments_escapes_and_plain_text_pass(self):
		cases = [
			('a line comment', '// Rendering clip 1/2%s' % ELLIPSIS),
			('a block comment over lines', '/* one \u00B7\n two \u2014 */ int32 A = 0;'),
			('a line comment continued by a backslash', '// first \\\n second \u2192\nint32 A = 0;'),
			('a comment after code on the line', 'auto A = TEXT("ok"); // \u2248 about'),
			('universal character names', 'TEXT("Rendering clip {0}/{1}\\u2026 \\u00B7 \\U0001F600")'),
			('a quote in a comment', "// don't\nTEXT(\"ok\")"),
			('a C# verbatim string with a doubled quote', 'string Path = @"C:\\Tools\\""quoted"""; // \u00B7'),
		]
		for name, text in cases:
			with self.subTest(name):
				self.assertEqual(found(text, csharp=name.startswith('a C#')), [])

	def test_a_verbatim_string_is_read_to_its_end(self):
		# The backslash before the quote does not escape it in C#, so the literal ends there.
		self.assertEqual(found('string A = @"C:\\"; string B = "\u00B7";', csharp=True), [(1, 32, 'string literal')])


class Command(unittest.TestCase):
	def run_check(self, *paths):
		return subprocess.run([sys.executable, CHECK, *paths], capture_output=True, text=True, encoding='utf-8')

	def test_the_fixture_is_refused_naming_each_file_line_and_character(self):
		run = self.run_check(FIXTURE)
		self.assertEqual(run.returncode, 1, run.stderr)
		lines = run.stdout.splitlines()
		self.assertEqual([line.split(': ', 1)[0] for line in lines],
			['%s:%s' % (FIXTURE, where) for where in ('6:60', '7:48', '7:51', '7:62', '8:33', '9:60')])
		self.assertIn('non-ASCII byte in a string literal: U+2026', lines[0])
		self.assertIn('write it as \\u2026', lines[0])
		self.assertIn('non-ASCII byte in a character literal: U+2192', lines[4])
		self.assertIn('6 non-ASCII', run.stderr)

	def test_a_folder_is_walked_for_sources_and_other_files_are_left_alone(self):
		with tempfile.TemporaryDirectory() as root:
			os.makedirs(os.path.join(root, 'Module', 'Private'))
			clean = os.path.join(root, 'Module', 'Private', 'Clean.cpp')
			with open(clean, 'w', encoding='utf-8') as f:
				f.write('// \u00B7 a comment\nauto A = TEXT("\\u00B7");\n')
			with open(os.path.join(root, 'Module', 'Notes.txt'), 'w', encoding='utf-8') as f:
				f.write('"\u00B7"\n')
			run = self.run_check(root)
			self.assertEqual((run.returncode, run.stdout), (0, ''))

			rules = os.path.join(root, 'Module', 'Module.Build.cs')
			with open(rules, 'w', encoding='utf-8') as f:
				f.write('string A = "\u2014";\n')
			run = self.run_check(root)
			self.assertEqual(run.returncode, 1)
			self.assertTrue(run.stdout.startswith(rules + ':1:13: '), run.stdout)

	def test_a_byte_that_is_not_utf8_is_named_by_its_value(self):
		with tempfile.TemporaryDirectory() as root:
			path = os.path.join(root, 'Latin1.cpp')
			with open(path, 'wb') as f:
				f.write(b'auto A = TEXT("caf\xe9");\n')
			run = self.run_check(path)
			self.assertEqual(run.returncode, 1)
			self.assertIn(':1:19: non-ASCII byte in a string literal: a byte 0xE9 that is not UTF-8', run.stdout)

	def test_a_path_that_cannot_be_read_is_an_error_of_its_own(self):
		run = self.run_check(os.path.join(HERE, 'NoSuchFile.cpp'))
		self.assertEqual(run.returncode, 2)
		self.assertIn('NoSuchFile.cpp: cannot be read', run.stderr)


if __name__ == '__main__':
	unittest.main()
