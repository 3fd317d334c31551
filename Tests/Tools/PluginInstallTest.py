#!/usr/bin/env python3
"""The studio's install as the README gives it: exactly what the README says to copy goes into Plugins/Zizeva/ of an
empty project folder, and that copy is checked where it lies.

- The modules' rules are read from the copy for Win64: without the studio's protobuf build they stop with a message
  that names the missing file and the README's section (which exists), and with it every path they name is inside
  the plugin folder.
- The Linux build is configured on the copy (-DZIZEVA_PLUGIN_DIR), and every plugin source the build compiles is run
  through the preprocessor's dependency scan with the build's own flags: each header a plugin source includes is the
  copy's own, the engine's (here the stand-in's), a generated one or the system's. A reference to a file of this
  repository outside the plugin folder fails, and so does a header that is found nowhere.

Needs cmake, ninja and the compiler of the build (ZIZEVA_CXX, else c++); ZIZEVA_BINARY_DIR, when set, gives the
generator and compiler the main build was configured with."""

import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.realpath(os.path.join(HERE, '..', '..'))
README = os.path.join(REPO, 'README.md')
READER = os.path.join(REPO, 'cmake', 'ZizevaModuleRules.py')
PROTOBUF_SECTION = 'Protobuf for Windows'
PATH_FIELDS = ('PublicIncludePaths', 'PrivateIncludePaths', 'PublicSystemIncludePaths', 'PublicAdditionalLibraries',
               'PublicSystemLibraryPaths')


def read_text(path):
	with open(path, encoding='utf-8') as f:
		return f.read()


def readme_install_list():
	"""The entries of the README's list of what to copy into Plugins/Zizeva/: the indented block after the sentence
	that says so."""
	text = read_text(README)
	start = text.index('**Install.**')
	sentence = text.index('copy exactly these from this repository into it:', start)
	entries = []
	for line in text[sentence:].splitlines()[1:]:
		if not line.strip():
			if entries:
				break
			continue
		if not line.startswith('    '):
			break
		entries.append(line.strip())
	return entries


def copy_install(project):
	plugin = os.path.join(project, 'Plugins', 'Zizeva')
	os.makedirs(plugin)
	for entry in readme_install_list():
		source = os.path.join(REPO, entry.rstrip('/'))
		target = os.path.join(plugin, entry.rstrip('/'))
		if entry.endswith('/'):
			shutil.copytree(source, target)
		else:
			shutil.copy2(source, target)
	with open(os.path.join(project, 'NightChase.uproject'), 'w') as f:
		json.dump({'FileVersion': 3, 'EngineAssociation': '5.6', 'Plugins': [{'Name': 'Zizeva', 'Enabled': True}]}, f)
	return plugin


def read_rules(plugin, platform):
	"""(exit status, {module: {field: value}}, stderr) of the Build.cs reader over the copy's rules."""
	rules = sorted(os.path.join(root, name) for root, _, names in os.walk(os.path.join(plugin, 'Source'))
		for name in names if name.endswith('.Build.cs'))
	with tempfile.TemporaryDirectory() as scratch:
		out = os.path.join(scratch, 'Rules.cmake')
		run = subprocess.run([sys.executable, READER, '--platform', platform, '--out', out, *rules],
			capture_output=True, text=True)
		fields = {}
		if os.path.exists(out):
			for module, field, value in re.findall(r'^set\(ZIZEVA_RULES_(\w+?)_(\w[\w.]*) "(.*)"\)$', read_text(out), re.M):
				fields.setdefault(module, {})[field] = value
		return run.returncode, fields, run.stderr


def make_dependencies(text):
	"""The prerequisites of the one rule the preprocessor's -M writes, with make's escapes (a space as "\\ ") undone."""
	text = text.replace('\\\n', ' ')
	prerequisites = text.split(': ', 1)[1]
	return [re.sub(r'\\(.)', r'\1', word) for word in re.findall(r'(?:\\.|\S)+', prerequisites)]


def inside(path, folder):
	path, folder = os.path.realpath(path), os.path.realpath(folder)
	return path == folder or path.startswith(folder + os.sep)


class PluginInstall(unittest.TestCase):
	@classmethod
	def setUpClass(cls):
		cls.scratch = tempfile.mkdtemp(prefix='zizeva-install-')
		# A project folder with a space in its name, as studios' folders often have.
		cls.project = os.path.join(cls.scratch, 'Night Chase')
		cls.plugin = copy_install(cls.project)

	@classmethod
	def tearDownClass(cls):
		shutil.rmtree(cls.scratch, ignore_errors=True)

	def test_the_readme_names_the_descriptor_and_the_plugin_folders_only(self):
		entries = readme_install_list()
		self.assertEqual(entries, ['Zizeva.uplugin', 'Resources/', 'Source/'])
		descriptor = json.loads(read_text(os.path.join(self.plugin, 'Zizeva.uplugin')))
		for module in descriptor['Modules']:
			with self.subTest(module['Name']):
				self.assertTrue(os.path.isfile(os.path.join(self.plugin, 'Source', module['Name'], module['Name'] + '.Build.cs')))
		# Nothing of the stand-in, the tests or the tools came along.
		copied = {os.path.relpath(os.path.join(root, name), self.plugin) for root, _, names in os.walk(self.plugin) for name in names}
		self.assertFalse([path for path in copied if path.split(os.sep)[0] not in ('Zizeva.uplugin', 'Resources', 'Source')])

	def test_the_windows_rules_stop_naming_each_missing_protobuf_file_and_the_readme_section(self):
		readme = read_text(README)
		self.assertIn('**%s.**' % PROTOBUF_SECTION, readme)
		library_module = os.path.join(self.plugin, 'Source', 'ThirdParty', 'ZizevaLibProtobuf')
		header = os.path.join(library_module, 'include', 'google', 'protobuf', 'message.h')
		library = os.path.join(library_module, 'lib', 'Win64', 'libprotobuf.lib')
		try:
			for missing in (header, library):
				with self.subTest(os.path.relpath(missing, library_module)):
					status, _, error = read_rules(self.plugin, 'Win64')
					self.assertEqual(status, 1)
					self.assertIn(missing + ' is missing', error)
					self.assertIn('"%s"' % PROTOBUF_SECTION, error)
					os.makedirs(os.path.dirname(missing))
					open(missing, 'w').close()
			status, fields, error = read_rules(self.plugin, 'Win64')
			self.assertEqual(status, 0, error)
			self.assertEqual(fields['ZizevaLibProtobuf']['PublicAdditionalLibraries'], library)
			self.assert_paths_inside_the_plugin(fields)
		finally:
			shutil.rmtree(os.path.join(library_module, 'include'), ignore_errors=True)
			shutil.rmtree(os.path.join(library_module, 'lib'), ignore_errors=True)

	def assert_paths_inside_the_plugin(self, fields):
		for module, values in fields.items():
			for field in PATH_FIELDS:
				for path in filter(None, values.get(field, '').split(';')):
					with self.subTest(module=module, field=field):
						self.assertTrue(inside(path, self.plugin), path)

	def test_the_copy_configures_and_its_sources_include_only_the_plugin_the_engine_and_the_system(self):
		status, fields, error = read_rules(self.plugin, 'Linux')
		self.assertEqual(status, 0, error)
		self.assert_paths_inside_the_plugin(fields)

		build = os.path.join(self.scratch, 'build')
		main_build = os.environ.get('ZIZEVA_BINARY_DIR')
		configure = ['cmake', '-S', REPO, '-B', build, '-G', 'Ninja', '-DZIZEVA_PLUGIN_DIR=' + self.plugin,
			'-DZIZEVA_BUILD_TESTS=OFF', '-DZIZEVA_BUILD_BENCH=OFF', '-DZIZEVA_FUZZ_CLANGXX=']
		cache = os.path.join(main_build, 'CMakeCache.txt') if main_build else ''
		if os.path.exists(cache):
			compiler = re.search(r'^CMAKE_CXX_COMPILER:\w+=(.*)$', read_text(cache), re.M)
			if compiler:
				configure.append('-DCMAKE_CXX_COMPILER=' + compiler.group(1))
		run = subprocess.run(configure, capture_output=True, text=True)
		self.assertEqual(run.returncode, 0, run.stdout[-4000:] + run.stderr[-4000:])

		commands = json.loads(read_text(os.path.join(build, 'compile_commands.json')))
		units = [c for c in commands if re.search(r' -o Source/CMakeFiles/Zizeva\w*\.dir/', c['command'])]
		self.assertTrue(units)
		with ThreadPoolExecutor(max_workers=min(4, len(os.sched_getaffinity(0)) or 1)) as pool:
			problems = [p for found in pool.map(lambda unit: self.include_problems(unit, build), units) for p in found]
		self.assertEqual(problems, [])

		# Each kind of reference the check exists for, added to one copied source, is found and named.
		source = os.path.join(self.plugin, 'Source', 'Zizeva', 'Private', 'ZizevaSpanMath.cpp')
		unit = next(u for u in units if source in read_text(u['file']))
		original = read_text(source)
		cases = [
			('a file of the repository by its absolute path', os.path.join(REPO, 'Tests', 'Support', 'ZizevaNodePeer.h'),
				'outside the plugin folder'),
			('a path that leaves the plugin folder', '../../../../../Tests/Support/ZizevaNodePeer.h',
				'neither in the plugin folder nor the engine'),
		]
		try:
			for name, include, expected in cases:
				with self.subTest(name):
					with open(source, 'w', encoding='utf-8') as f:
						f.write(original + '#include "%s"\n' % include)
					problems = self.include_problems(unit, build)
					self.assertEqual(len(problems), 1, problems)
					self.assertIn(expected, problems[0])
		finally:
			with open(source, 'w', encoding='utf-8') as f:
				f.write(original)

	def include_problems(self, unit, build):
		"""What is wrong with the headers a compiled plugin unit includes, by the preprocessor's dependency scan."""
		arguments = shlex.split(unit['command'])
		output = arguments.index('-o')
		del arguments[output:output + 2]
		run = subprocess.run(arguments + ['-M', '-MG'], cwd=unit['directory'], capture_output=True, text=True)
		if run.returncode != 0:
			return ['%s: the dependency scan failed: %s' % (unit['file'], run.stderr.strip()[-2000:])]
		# What a plugin source may include: its own headers, the engine's (the stand-in's), what the build
		# generates (the header tool's X.generated.h, the unity files) and the system's.
		engine = os.path.join(REPO, 'EngineStandIn')
		problems = []
		for dependency in make_dependencies(run.stdout):
			if not os.path.isabs(dependency):
				# Found nowhere (-MG lists it as written): only the header tool's output may be missing here.
				if not dependency.endswith('.generated.h'):
					problems.append('%s: includes %s, which is neither in the plugin folder nor the engine\'s' % (unit['file'], dependency))
			elif inside(dependency, REPO) and not any(inside(dependency, folder) for folder in (self.plugin, engine, build)):
				problems.append('%s: includes %s, outside the plugin folder' % (unit['file'], dependency))
		return problems


if __name__ == '__main__':
	unittest.main()
