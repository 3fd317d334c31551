#!/usr/bin/env python3
"""Tests of the Build.cs reader: the warning settings' 5.6 member path is read and written out for the build, the
field 5.6 made obsolete is refused with the file and the replacement, a BuildException stops the reader with its
message where its branch is taken, and (given a configured build folder) every plugin module compiles with
shadowing as an error, as its rules say."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
READER = os.path.join(HERE, '..', '..', 'cmake', 'ZizevaModuleRules.py')
PLUGIN_MODULES = ('ZizevaProtobuf', 'ZizevaConnect', 'ZizevaCentrifuge', 'ZizevaProto', 'Zizeva', 'ZizevaEditor')

RULES = '''\
using UnrealBuildTool;

public class Sample : ModuleRules
{
	public Sample(ReadOnlyTargetRules Target) : base(Target)
	{
		%s
		PublicDependencyModuleNames.AddRange(new string[] { "Core" });
	}
}
'''


def read_rules(line, platform='Linux'):
	"""(exit status, the CMake text written, stderr) of the reader over a Build.cs with the line in its rules."""
	with tempfile.TemporaryDirectory() as root:
		rules = os.path.join(root, 'Sample.Build.cs')
		out = os.path.join(root, 'Rules.cmake')
		with open(rules, 'w') as f:
			f.write(RULES % line)
		run = subprocess.run([sys.executable, READER, '--platform', platform, '--out', out, rules],
			capture_output=True, text=True)
		text = open(out).read() if os.path.exists(out) else ''
		return run.returncode, text, run.stderr, rules


class WarningSettings(unittest.TestCase):
	def test_the_5_6_member_path_is_read_with_its_value(self):
		for level in ('WarningLevel.Error', 'WarningLevel.Warning', 'WarningLevel.Off'):
			with self.subTest(level):
				status, text, error, _ = read_rules('CppCompileWarningSettings.ShadowVariableWarningLevel = %s;' % level)
				self.assertEqual(status, 0, error)
				self.assertIn('set(ZIZEVA_RULES_Sample_CppCompileWarningSettings.ShadowVariableWarningLevel "%s")' % level, text)

	def test_the_obsolete_field_stops_the_reader_naming_the_file_and_the_5_6_spelling(self):
		status, text, error, rules = read_rules('ShadowVariableWarningLevel = WarningLevel.Error;')
		self.assertEqual(status, 1)
		self.assertEqual(text, '')
		self.assertIn(rules + ':7:', error)
		self.assertIn('CppCompileWarningSettings.ShadowVariableWarningLevel', error)

	def test_another_member_of_the_settings_is_not_read_silently(self):
		status, _, error, _ = read_rules('CppCompileWarningSettings.UnsafeTypeCastWarningLevel = WarningLevel.Error;')
		self.assertEqual(status, 1)
		self.assertIn('does not read', error)

	def test_a_build_exception_stops_the_reader_only_where_its_branch_is_taken(self):
		rules = '''if (Target.Platform == UnrealTargetPlatform.Win64)
		{
			string Library = Path.Combine(ModuleDirectory, "lib", "Win64", "missing.lib");
			if (!File.Exists(Library) || !Directory.Exists(ModuleDirectory))
			{
				throw new BuildException("Sample: " + Library + " is missing (see \\"Install\\").");
			}
			PublicAdditionalLibraries.Add(Library);
		}'''
		status, text, error, path = read_rules(rules)
		self.assertEqual(status, 0, error)
		self.assertNotIn('PublicAdditionalLibraries', text)
		status, text, error, path = read_rules(rules, platform='Win64')
		self.assertEqual(status, 1)
		self.assertEqual(text, '')
		library = os.path.join(os.path.dirname(path), 'lib', 'Win64', 'missing.lib')
		self.assertIn('%s: Sample: %s is missing (see "Install").' % (path, library), error)

	@unittest.skipUnless(os.environ.get('ZIZEVA_BINARY_DIR'), 'needs a configured build (ZIZEVA_BINARY_DIR)')
	def test_every_plugin_module_compiles_with_shadowing_as_an_error(self):
		commands = json.load(open(os.path.join(os.environ['ZIZEVA_BINARY_DIR'], 'compile_commands.json')))
		for module in PLUGIN_MODULES:
			with self.subTest(module):
				own = [c['command'] for c in commands if (' -o Source/CMakeFiles/%s.dir/' % module) in c['command']]
				self.assertTrue(own)
				for command in own:
					self.assertIn('-Werror=shadow', command.split())


if __name__ == '__main__':
	unittest.main()
