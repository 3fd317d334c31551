#!/usr/bin/env python3
"""Modules export what their *_API marks and nothing else, as a Windows DLL does, so that a cross-module use of a
symbol without its module's *_API fails the Linux link as it fails on Windows.

A fixture (Fixtures/Exports) builds a provider module and one user module per kind of use with the build's own
zizeva_module_exports: the user of marked symbols links, each user of an unmarked function, member function, static
data member or inline function calling an unmarked member fails with the undefined reference named, and the
provider's dynamic symbol table holds exactly the marked symbols. Given a configured build (ZIZEVA_BINARY_DIR), the
stand-in's modules and the plugin modules' exports check libraries are checked to build that way too (hidden, and
linked with --no-undefined unless the build says it leaves that out, as a sanitizer build with clang does)."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.realpath(os.path.join(HERE, '..', '..'))
FIXTURE = os.path.join(HERE, 'Fixtures', 'Exports')
VISIBILITY = ['-fvisibility-ms-compat', '-fvisibility-inlines-hidden']


class FixtureExports(unittest.TestCase):
	@classmethod
	def setUpClass(cls):
		cls.build = tempfile.mkdtemp(prefix='zizeva-exports-')
		# Nothing of the fixture is run, only linked: no run path, which the linker could not take from a folder
		# whose name holds a comma (-Wl, splits on it).
		run = subprocess.run(['cmake', '-S', FIXTURE, '-B', cls.build, '-G', 'Ninja', '-DZIZEVA_SOURCE_DIR=' + REPO,
			'-DCMAKE_SKIP_BUILD_RPATH=ON'],
			capture_output=True, text=True)
		if run.returncode != 0:
			raise AssertionError('the fixture does not configure:\n' + run.stdout + run.stderr)

	@classmethod
	def tearDownClass(cls):
		shutil.rmtree(cls.build, ignore_errors=True)

	def build_target(self, target):
		return subprocess.run(['cmake', '--build', self.build, '--target', target], capture_output=True, text=True)

	def test_a_use_without_the_api_macro_fails_the_link_naming_the_symbol(self):
		cases = [
			('MARKED', None),
			('UNMARKED_FUNCTION', 'UnmarkedFunction()'),
			('UNMARKED_MEMBER', 'FModuleCounter::UnmarkedNext()'),
			('UNMARKED_VARIABLE', 'FModuleCounter::UnmarkedTotal'),
			('UNMARKED_INLINE_OF_CLASS', 'FModuleCounter::UnmarkedNext()'),
		]
		for use, missing in cases:
			with self.subTest(use):
				run = self.build_target('ExportsUse_' + use)
				output = run.stdout + run.stderr
				if missing is None:
					self.assertEqual(run.returncode, 0, output)
				else:
					self.assertNotEqual(run.returncode, 0, output)
					self.assertIn("undefined reference to `%s'" % missing, output)

	def test_the_provider_exports_exactly_what_its_api_marks(self):
		run = self.build_target('ExportsProvider')
		self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
		library = os.path.join(self.build, 'libExportsProvider.so')
		symbols = subprocess.run(['nm', '-D', '-C', '--defined-only', library], capture_output=True, text=True, check=True).stdout
		names = {line.split(' ', 2)[2] for line in symbols.splitlines() if line.count(' ') >= 2}
		for exported in ('MarkedFunction()', 'FExportedCounter::Next()', 'FModuleCounter::MarkedNext()', 'FModuleCounter::MarkedTotal'):
			self.assertIn(exported, names)
		for hidden in ('UnmarkedFunction()', 'FModuleCounter::UnmarkedNext()', 'FModuleCounter::UnmarkedTotal'):
			self.assertNotIn(hidden, names)


@unittest.skipUnless(os.environ.get('ZIZEVA_BINARY_DIR'), 'needs a configured build (ZIZEVA_BINARY_DIR)')
class BuildExports(unittest.TestCase):
	"""The stand-in's modules build hidden; the plugin's modules are linked hidden in their exports check libraries
	(ZizevaNonUnityCheck), since the tests reach the plugin's private code in the modules themselves."""

	@classmethod
	def setUpClass(cls):
		build = os.environ['ZIZEVA_BINARY_DIR']
		with open(os.path.join(build, 'compile_commands.json')) as f:
			cls.commands = [c['command'] for c in json.load(f)]
		with open(os.path.join(build, 'build.ninja')) as f:
			cls.ninja = f.read()
		# Whether the build links its modules with --no-undefined, as it says (cmake/ZizevaBuild.cmake).
		cls.no_undefined = os.environ.get('ZIZEVA_NO_UNDEFINED', 'ON').upper() in ('ON', '1', 'TRUE', 'YES')

	def assert_hidden_and_linked_without_undefined(self, objects, library):
		own = [c for c in self.commands if (' -o %s' % objects) in c]
		self.assertTrue(own, objects)
		for command in own:
			for flag in VISIBILITY:
				self.assertIn(flag, command.split())
		link = re.search(r'^build %s: CXX_SHARED_LIBRARY_LINKER[^\n]*\n(?:  [^\n]*\n)*' % re.escape(library), self.ninja, re.M)
		self.assertIsNotNone(link, library)
		if self.no_undefined:
			self.assertIn('--no-undefined', link.group(0))
		else:
			# A clang sanitizer build: an unmarked use links there and fails only when a program loads.
			self.assertNotIn('--no-undefined', link.group(0))

	def test_the_stand_in_modules_build_hidden(self):
		for module in ('Core', 'CoreUObject', 'Slate', 'MovieScene', 'UnrealEd'):
			with self.subTest(module):
				self.assert_hidden_and_linked_without_undefined(
					'EngineStandIn/CMakeFiles/StandIn%s.dir/' % module, 'lib/libStandIn-%s.so' % module)

	# The stand-in's MinimalAPI classes, by module: the members each exports besides its StaticClass, which are those a
	# public source shows linking from other modules (a class of another module derives from it), those its inline
	# members call, and those still open (EngineStandIn/API.md). A plugin module that called any other member directly
	# would fail its --no-undefined link.
	MINIMAL_API = {
		'DeveloperSettings': {
			'UDeveloperSettings': {'UDeveloperSettings', '~UDeveloperSettings', 'GetContainerName', 'GetCategoryName',
				'GetSectionName', 'GetSectionText', 'GetSectionDescription', 'PostEditChangeProperty'},
		},
		'MovieScene': {
			'UMovieSceneTrack': {'UMovieSceneTrack', '~UMovieSceneTrack', 'IsRowEvalDisabled'},
			'UMovieSceneNameableTrack': {'UMovieSceneNameableTrack', '~UMovieSceneNameableTrack', 'GetDisplayName',
				'SetDisplayName', 'ValidateDisplayName'},
			'UMovieSceneSubSection': {'UMovieSceneSubSection', 'GetSequenceID', 'OuterToInnerTransform'},
		},
		'MovieSceneTracks': {
			'UMovieSceneCameraCutTrack': set(),
			'UMovieSceneCameraCutSection': set(),
			'UMovieSceneCinematicShotSection': set(),
		},
		'LevelSequence': {
			'ULevelSequence': {'ULevelSequence', 'Initialize', 'BindPossessableObject', 'CanPossessObject',
				'LocateBoundObjects', 'UnbindPossessableObjects', 'GetAssetRegistryTags', 'FindMetaDataOfClass',
				'FindOrAddMetaDataOfClass', 'RemoveMetaDataOfClass'},
		},
		'ToolMenus': {
			'UToolMenus': {'RegisterStartupCallback', 'UnRegisterStartupCallback', 'UnregisterOwnerInternal', 'Singleton'},
			'UToolMenu': {'AddSection', 'AddDynamicSection', 'FindOrAddSection'},
		},
		'UnrealEd': {
			'USelection': {'SelectionChangedEvent', 'SelectNoneEvent', 'BeginBatchSelectOperation', 'EndBatchSelectOperation'},
			'UAssetEditorSubsystem': {'OpenEditorForAsset'},
		},
		'Engine': {
			'USceneCaptureComponent': {'USceneCaptureComponent'},
			'USceneCaptureComponent2D': {'USceneCaptureComponent2D'},
			'UTextureRenderTarget2D': set(),
		},
		'MovieRenderPipelineCore': {
			'UMovieGraphSubgraphNode': set(),
			'UMovieGraphConfig': {'ConstructNodeOfClass'},
			'UMovieGraphPin': set(),
			'UMovieGraphBlueprintLibrary': set(),
			'UMoviePipelineConfigBase': {'FindSettingOfClass'},
			'UMoviePipelineQueue': set(),
		},
		'MovieRenderPipelineSettings': {
			'UMoviePipelineConsoleVariableSetting': set(),
		},
		'MovieRenderPipelineRenderPasses': {
			'UMoviePipelineImageSequenceOutputBase': {'UMoviePipelineImageSequenceOutputBase',
				'~UMoviePipelineImageSequenceOutputBase', 'OnReceiveImageDataImpl'},
		},
	}

	def test_a_minimal_api_class_of_the_stand_in_exports_its_type_and_only_the_members_shown(self):
		for module, classes in self.MINIMAL_API.items():
			library = os.path.join(os.environ['ZIZEVA_BINARY_DIR'], 'lib', 'libStandIn-%s.so' % module)
			symbols = subprocess.run(['nm', '-D', '-C', '--defined-only', library], capture_output=True, text=True, check=True).stdout
			names = {line.split(' ', 2)[2] for line in symbols.splitlines() if line.count(' ') >= 2}
			for cls, shown in classes.items():
				with self.subTest(cls):
					self.assertIn('%s::StaticClass()' % cls, names)
					members = {name[len(cls) + 2:].split('(')[0] for name in names if name.startswith(cls + '::')}
					self.assertEqual(members - {'StaticClass'}, shown)

	def test_every_plugin_module_has_an_exports_check_built_hidden(self):
		for module in ('ZizevaProtobuf', 'ZizevaConnect', 'ZizevaCentrifuge', 'ZizevaProto', 'Zizeva', 'ZizevaEditor'):
			with self.subTest(module):
				self.assert_hidden_and_linked_without_undefined(
					'Source/CMakeFiles/NonUnity-%s.dir/' % module, 'exports-check/libExportsCheck-%s.so' % module)


if __name__ == '__main__':
	unittest.main()
