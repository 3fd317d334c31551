#!/usr/bin/env python3
"""Tests of the Windows compile check: each refused fixture (code only a Windows build compiles) fails it with the
compiler's message at the marked line, the accepted fixtures pass, and the same fixtures compile on Linux, so only
the Windows compile can tell them apart; the plan of the check over the configured build reaches every plugin
source, and each in the configurations and the MSVC reading that change it; a digest of preprocessed text that the
check keeps for its next run stands only for an unchanged text; an argument it cannot work with is refused in one
line before anything is written. Needs a configured build folder (ZIZEVA_BINARY_DIR), inside the checkout or not."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
CHECK = os.path.join(ROOT, 'Tools', 'WindowsCheck', 'windows_check.py')
FIXTURES = os.path.join(HERE, 'WindowsCheck')
BUILD = os.environ.get('ZIZEVA_BINARY_DIR', '')
sys.path.insert(0, os.path.dirname(CHECK))
import windows_check  # noqa: E402

# (fixtures, module whose flags they take, what the compiler says (one message, or one for each line marked refused),
# the compile that refuses them)
REFUSED = [
    (('RefusedNarrowPath.cpp',), 'Zizeva', r'cannot convert .*LPCSTR|cannot convert .*const CHAR\*', 'alone'),
    (('RefusedUnpairedHide.cpp',), 'Zizeva', r'HideWindowsPlatformTypes.h without', 'alone'),
    (('RefusedShadowing.cpp',), 'Zizeva', r'shadows a parameter', 'alone'),
    # A part of <windows.h> that the engine's wrapper header leaves out (the service manager's).
    (('RefusedLeftOutWindowsApi.cpp',), 'Zizeva', r'.SC_HANDLE. does not name a type|.OpenSCManagerW. was not declared',
     'alone'),
    # Common code: TEXT() is wchar_t text on Windows.
    (('RefusedTextAsChar16.cpp',), 'ZizevaEditor', r"invalid conversion from .const wchar_t\*. to .const char16_t\*.",
     'alone'),
    # The #else of a Linux/Mac condition.
    (('RefusedNonLinuxBranch.cpp',), 'ZizevaEditor', r'expected', 'alone'),
    # The #else of a GNU compiler condition: only the compile with the condition turned reaches it.
    (('RefusedMsvcBranch.cpp',), 'ZizevaProtobuf', r'expected', 'msvc'),
    # MSVC names the architecture otherwise (_M_X64, never __x86_64__).
    (('RefusedArchitectureBranch.cpp',), 'ZizevaProtobuf', r'expected', 'msvc'),
    # The branch for the oldest MSVC the engine builds with, and the one for a compiler without __has_builtin.
    (('RefusedMsvcVersionBranch.cpp',), 'ZizevaProtobuf', r'expected', 'msvc'),
    (('RefusedBuiltinProbeBranch.cpp',), 'ZizevaProtobuf', r'expected', 'msvc'),
    # A source that asks no compiler anything, expanding a macro that a header defines otherwise for MSVC.
    (('RefusedMsvcHeaderMacro.cpp',), 'Zizeva', r"expected .\(. before", 'msvc'),
    # Code of the public build, and of a game target (a runtime module without editor code).
    (('RefusedPublicBuildText.cpp',), 'Zizeva', r"invalid conversion from .const wchar_t\*. to .const char16_t\*.",
     'alone[public]'),
    (('RefusedGameTargetText.cpp',), 'Zizeva', r"invalid conversion from .const wchar_t\*. to .const char16_t\*.",
     'alone[game]'),
    # In the order given the module's call comes first and compiles; after the Windows headers it does not.
    (('OrderModuleCall.cpp', 'OrderWindowsNames.cpp'), 'Zizeva', r"has no member named .GetUserNameW.", 'order'),
    # The Windows macros the engine's wrapper undoes: names without their W (or Rtl) form, the old names of
    # GetTickCount and of a memory query, TRUE outside a region and FALSE after one, an Interlocked name; a Windows
    # type name a region makes a macro, taken for the code's own name there; TRUE after a region, though defined
    # before it.
    (('RefusedUndoneWindowsMacros.cpp',), 'Zizeva',
     tuple(r".%s. was not declared" % name for name in (
         'DeleteFile', 'GetTempFileName', 'GetCommandLine', 'CreateDesktop', 'CreateFont', 'FindWindow',
         'GetClassInfo', 'GetClassName', 'GetMessage', 'GetProp', 'PostMessage', 'ReportEvent', 'SetProp',
         'UpdateResource', 'CaptureStackBackTrace', 'GetCurrentTime', 'GetFreeSpace', 'TRUE', 'FALSE',
         'InterlockedIncrement')) + (r"expected identifier before .::. token", r".TRUE. was not declared"),
     'alone'),
]
# (fixtures, module) that pass: among them the parts of <windows.h> that the engine's wrapper header leaves in, and
# an engine call after the Windows headers whose macro the wrapper undoes; the last because a game target never builds an editor module, so an editor module's code without the editor is
# never compiled.
ACCEPTED = [(('Accepted.cpp',), 'Zizeva'), (('AcceptedEngineWindowsSwitches.cpp',), 'Zizeva'),
            (('OrderModuleCall.cpp', 'OrderWindowsNamesUndone.cpp'), 'Zizeva'),
            (('OrderEngineCall.cpp', 'OrderWindowsNames.cpp'), 'Zizeva'),
            (('RefusedGameTargetText.cpp',), 'ZizevaEditor')]
RUNS = {}
# How many runs of the check setUpModule makes side by side (each with one job): the processors CTest gives the test.
SIDE_BY_SIDE = 2


def check_arguments(fixtures, module, *extra):
    return ['--fixture'] + [os.path.join(FIXTURES, f) for f in fixtures] + ['--module', module] + list(extra)


def run_check(*arguments):
    """The finished run of the check (made in setUpModule, side by side with the others)."""
    if arguments not in RUNS:
        RUNS[arguments] = subprocess.run([sys.executable, CHECK, '--build', BUILD, '--jobs', '1'] + list(arguments),
                                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return RUNS[arguments]


def fixture_runs():
    yield ('--list',)
    for module in windows_check.plugin_modules():
        yield ('--list', '--module', module)
    for fixtures, module, _, _ in REFUSED:
        yield tuple(check_arguments(fixtures, module))
        yield tuple(check_arguments(fixtures, module, '--linux'))
    for fixtures, module in ACCEPTED:
        yield tuple(check_arguments(fixtures, module))


def setUpModule():
    if BUILD:
        with ThreadPoolExecutor(max_workers=SIDE_BY_SIDE) as pool:
            list(pool.map(lambda arguments: run_check(*arguments), fixture_runs()))


def shown(path):
    """A path as the check prints it: from the checkout where it lies inside it, else whole (a build folder may be
    anywhere)."""
    path = os.path.normpath(path)
    return os.path.relpath(path, ROOT) if path.startswith(ROOT + os.sep) else path


def refused_lines(fixtures):
    """(file, line) of each line marked "// refused" in the fixtures."""
    found = []
    for fixture in fixtures:
        with open(os.path.join(FIXTURES, fixture)) as f:
            found += [(fixture, number) for number, text in enumerate(f, 1) if '// refused' in text]
    if not found:
        raise AssertionError('no line of %s is marked refused' % (fixtures,))
    return found


class WindowsCompileCheck(unittest.TestCase):
    def setUp(self):
        if not BUILD:
            self.fail('ZIZEVA_BINARY_DIR names no build folder')

    def test_each_windows_only_fault_is_refused_at_its_line(self):
        for fixtures, module, message, kind in REFUSED:
            with self.subTest(fixtures):
                result = run_check(*check_arguments(fixtures, module))
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn('windows-check: FAILED %s ' % kind, result.stdout)
                for said in (message,) if isinstance(message, str) else message:
                    self.assertRegex(result.stdout, said)
                for fixture, line in refused_lines(fixtures):
                    self.assertRegex(result.stdout, r'%s:%d[:,]' % (re.escape(fixture), line))

    def test_windows_code_written_as_the_plugin_writes_it_passes(self):
        for fixtures, module in ACCEPTED:
            with self.subTest(fixtures):
                result = run_check(*check_arguments(fixtures, module))
                self.assertEqual(result.returncode, 0, result.stdout)
                self.assertRegex(result.stdout, r'windows-check: 0 of \d+ compiles failed')

    def test_the_refused_fixtures_compile_on_linux(self):
        for fixtures, module, _, _ in REFUSED:
            with self.subTest(fixtures):
                result = run_check(*check_arguments(fixtures, module, '--linux'))
                self.assertEqual(result.returncode, 0, result.stdout)

    def test_the_plan_reaches_every_plugin_source(self):
        result = run_check('--list')
        self.assertEqual(result.returncode, 0, result.stdout)
        compiles = [line.split() for line in result.stdout.splitlines()]
        held = {name for kind, *names in compiles if kind in ('unity', 'alone') for name in names}
        sources = {os.path.relpath(os.path.join(parent, name), ROOT)
                   for parent, _, names in os.walk(os.path.join(ROOT, 'Source')) for name in names
                   if name.endswith('.cpp')}
        self.assertEqual(sources - held, set())
        with open(os.path.join(BUILD, 'compile_commands.json')) as f:
            unity_files = {shown(e['file']) for e in json.load(f)
                           if '/Unity/' in e['file'] and '/Source/CMakeFiles/' in e['file']}
        self.assertEqual(unity_files - {names[0] for kind, *names in compiles if kind == 'unity'}, set())
        turned = {names[0] for kind, *names in compiles if kind == 'msvc'}
        self.assertIn('Source/ZizevaProtobuf/Private/Codec/ZizevaProtoBinaryCodec.cpp', turned)
        orders = [names[1:] for kind, *names in compiles if kind == 'order']
        self.assertEqual(len(orders), 1, result.stdout)
        module_sources = {s for s in sources if s.startswith('Source/Zizeva/')}
        self.assertEqual(module_sources - set(orders[0]), set())
        self.assertEqual(set(orders[0][:2]), {'Source/Zizeva/Private/ZizevaStatePaths.cpp',
                                              'Source/Zizeva/Private/ZizevaTokenSeal.cpp'})

    def test_a_module_alone_is_the_part_of_the_plan_that_is_that_modules(self):
        # The module a listed file is of: a source or header of the plugin's, a module's unity file or generated source,
        # or the unity file of a module's order.
        owner = re.compile(r'(?:^|/)Source/(Zizeva\w*)/|/CMakeFiles/(Zizeva\w*)\.dir/|/Generated/(Zizeva\w*)/|/Order/(Zizeva\w*)\.cpp$')

        def modules_of(line):
            return {next(name for name in found.groups() if name) for found in map(owner.search, line.split()[1:]) if found}

        whole = run_check('--list')
        self.assertEqual(whole.returncode, 0, whole.stdout)
        parts = []
        for module in windows_check.plugin_modules():
            with self.subTest(module):
                result = run_check('--list', '--module', module)
                self.assertEqual(result.returncode, 0, result.stdout)
                lines = result.stdout.splitlines()
                self.assertTrue(lines)
                self.assertEqual([line for line in lines if modules_of(line) != {module}], [])
                parts += lines
        self.assertEqual(sorted(parts), sorted(whole.stdout.splitlines()))

    def test_the_plan_compiles_what_each_configuration_and_msvc_change(self):
        result = run_check('--list')
        self.assertEqual(result.returncode, 0, result.stdout)
        compiles = [line.split() for line in result.stdout.splitlines()]

        def held(*kinds):
            return {name for kind, *names in compiles if kind in kinds for name in names}

        texts = {}
        for parent, _, names in os.walk(os.path.join(ROOT, 'Source')):
            for name in names:
                if name.endswith('.cpp'):
                    with open(os.path.join(parent, name)) as f:
                        texts[os.path.relpath(os.path.join(parent, name), ROOT)] = f.read()

        def asking(pattern, sources=texts):
            return {source for source in sources if re.search(r'^\s*#\s*if.*\b%s\b' % pattern, texts[source], re.M)}

        public = asking('ZIZEVA_PUBLIC_BUILD')
        self.assertIn('Source/Zizeva/Private/ZizevaEditorPreferences.cpp', public)
        self.assertEqual(public - held('unity[public]'), set())
        editor = {source for source in texts if source.startswith('Source/ZizevaEditor/')}
        runtime = set(texts) - editor
        game = held(*{kind for kind, *_ in compiles if kind.endswith(('[game]', '[public,game]'))})
        self.assertEqual(editor & game, set())
        self.assertIn('Source/Zizeva/Private/ZizevaEditorPreferences.cpp', asking('WITH_EDITOR', runtime))
        self.assertEqual(asking('WITH_EDITOR', runtime) - game, set())
        # The generated sources expand a header's macros that MSVC gets empty.
        users = {source for source, text in texts.items() if 'ZIZEVA_PROTO_BEGIN_STRUCT_OFFSETS' in text}
        self.assertTrue(users)
        self.assertEqual(users - held('msvc'), set())

    def test_a_build_folder_without_compile_commands_is_refused_before_anything_is_written(self):
        with tempfile.TemporaryDirectory() as parent:
            # (build folder, whether it exists, what it holds after the run)
            for name, made, left in (('absent', False, None), ('empty', True, [])):
                with self.subTest(name):
                    folder = os.path.join(parent, name)
                    if made:
                        os.mkdir(folder)
                    result = subprocess.run([sys.executable, CHECK, '--build', folder, '--list'],
                                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertIn('compile_commands.json is missing', result.stdout)
                    self.assertEqual(os.listdir(folder) if os.path.exists(folder) else None, left)

    def test_a_missing_compiler_is_a_failure_not_a_pass(self):
        result = run_check(*check_arguments(('Accepted.cpp',), 'Zizeva', '--compiler', 'x86_64-w64-mingw32-g++-absent'))
        self.assertNotEqual(result.returncode, 0)
        self.assertIn('g++-mingw-w64-x86-64', result.stdout)


def files_under(root):
    return sorted(os.path.relpath(os.path.join(parent, name), root)
                  for parent, _, names in os.walk(root) for name in names)


class RefusedArguments(unittest.TestCase):
    """An argument the check cannot work with is refused in one line, before anything is written. A fixture's folder
    is a root of the headers copied into the build folder, so one that holds the build folder (a missing fixture's,
    the working folder) would copy the copies again, into themselves."""

    def test_each_refused_argument_is_one_line_and_writes_nothing(self):
        if not BUILD:
            self.fail('ZIZEVA_BINARY_DIR names no build folder')
        accepted = os.path.join(FIXTURES, 'Accepted.cpp')
        modules = windows_check.plugin_modules()
        with tempfile.TemporaryDirectory() as root:
            root = os.path.realpath(root)
            build = os.path.join(root, 'build')
            unreadable = os.path.join(root, 'unreadable')
            # JSON that is no compile database: an object, and a list with an entry that has no command.
            not_a_list, no_command = os.path.join(root, 'object'), os.path.join(root, 'no-command')
            # A compile database that is a folder, and a build folder whose WindowsCheck is a file, so that the
            # check can neither read the one nor write into the other.
            folder_database, blocked = os.path.join(root, 'folder-database'), os.path.join(root, 'blocked')
            # A fixture that includes a file a macro names: which one it is, and so what to copy, the check cannot
            # tell.
            computed = os.path.join(root, 'computed', 'Computed.cpp')
            # Fixtures that are no files: a folder, a FIFO (which a read would wait on for ever) and a link to
            # nothing; and a compile database that is a FIFO.
            kinds, fifo_database = os.path.join(root, 'kinds'), os.path.join(root, 'fifo-database')
            folder_fixture, fifo_fixture, dangling_fixture = (os.path.join(kinds, name)
                                                              for name in ('Folder.cpp', 'Fifo.cpp', 'Dangling.cpp'))
            for folder in (build, unreadable, not_a_list, no_command, folder_database,
                           os.path.join(folder_database, 'compile_commands.json'), blocked, os.path.dirname(computed),
                           kinds, folder_fixture, fifo_database):
                os.mkdir(folder)
            os.mkfifo(fifo_fixture)
            os.mkfifo(os.path.join(fifo_database, 'compile_commands.json'))
            os.symlink(os.path.join(kinds, 'Gone.cpp'), dangling_fixture)
            shutil.copy(os.path.join(BUILD, 'compile_commands.json'), build)
            shutil.copy(os.path.join(BUILD, 'compile_commands.json'), blocked)
            # Beside.h: a header next to the fixtures, which a walk of their folder into the build folder would copy
            # into it again and again.
            for path, text in ((os.path.join(root, 'Beside.h'), '#pragma once\n'),
                               (os.path.join(root, 'Present.cpp'), 'int Present;\n'),
                               (os.path.join(build, 'Inside.cpp'), 'int Inside;\n'),
                               (os.path.join(unreadable, 'compile_commands.json'), '[{"file": \n'),
                               (os.path.join(not_a_list, 'compile_commands.json'), '{"file": "a.cpp"}\n'),
                               (os.path.join(no_command, 'compile_commands.json'),
                                '[{"directory": "/", "file": "a.cpp", "command": "c++ a.cpp"}, {"file": 3}]\n'),
                               (os.path.join(blocked, 'WindowsCheck'), ''),
                               (computed, '#define BESIDE "Beside.h"\n#include BESIDE\n')):
                with open(path, 'w') as f:
                    f.write(text)
            absent, present, held = (os.path.join(root, 'Absent.cpp'), os.path.join(root, 'Present.cpp'),
                                     os.path.join(build, 'Inside.cpp'))
            # (case, build folder, arguments, working folder, the one line, status)
            cases = [
                ('a missing fixture', build, ['--fixture', absent], ROOT,
                 r'--fixture %s: no such file' % re.escape(absent), 2),
                ('a missing fixture named from the working folder', build, ['--fixture', 'Absent.cpp'], root,
                 r'--fixture %s: no such file' % re.escape(absent), 2),
                ('a fixture that is a folder', build, ['--fixture', folder_fixture], ROOT,
                 r'--fixture %s: a folder, not a file ' % re.escape(folder_fixture), 2),
                ('a fixture that is a FIFO', build, ['--fixture', accepted, fifo_fixture], ROOT,
                 r'--fixture %s: a FIFO, not a file ' % re.escape(fifo_fixture), 2),
                ('a fixture that is a link to nothing', build, ['--fixture', dangling_fixture], ROOT,
                 r'--fixture %s: a link to nothing, not a file ' % re.escape(dangling_fixture), 2),
                ('a build folder that is a file', present, ['--fixture', accepted], ROOT,
                 r'--build %s: a file, not a folder ' % re.escape(present), 2),
                ('a fixture whose folder holds the build folder', build, ['--fixture', present], ROOT,
                 r'--fixture %s: its folder holds the build folder %s, ' % (re.escape(present), re.escape(build)), 2),
                ('a fixture in the build folder', build, ['--fixture', held], ROOT,
                 r'--fixture %s: lies in the build folder %s ' % (re.escape(held), re.escape(build)), 2),
                ('no compilers', build, ['--jobs', '0', '--fixture', accepted], ROOT,
                 r'argument --jobs: 0 is not a number of compilers \(1 or more\)', 2),
                ('fewer than no compilers', build, ['--jobs', '-2', '--fixture', accepted], ROOT,
                 r'argument --jobs: -2 is not a number of compilers', 2),
                ('an unknown module', build, ['--fixture', accepted, '--module', 'ZizevaRuntime'], ROOT,
                 r'--module ZizevaRuntime: no such plugin module \(the modules are %s\)'
                 % re.escape(', '.join(modules)), 2),
                ('an unknown module of the plugin to check', build, ['--module', 'zizevaconnect'], ROOT,
                 r'--module zizevaconnect: no such plugin module \(the modules are %s\)'
                 % re.escape(', '.join(modules)), 2),
                ('a compile database that is not JSON', unreadable, ['--fixture', accepted], ROOT,
                 r'%s is not JSON \(.*line 2.*; configure the build again\)'
                 % re.escape(os.path.join(unreadable, 'compile_commands.json')), 1),
                ('a compile database that is not a list', not_a_list, ['--fixture', accepted], ROOT,
                 r'%s is not a compile database \(not a list of compile commands; configure the build again\)'
                 % re.escape(os.path.join(not_a_list, 'compile_commands.json')), 1),
                ('a compile database entry without a command', no_command, ['--fixture', accepted], ROOT,
                 r'%s is not a compile database \(entry 1 has no command, file and directory; '
                 % re.escape(os.path.join(no_command, 'compile_commands.json')), 1),
                ('a compile database that is a folder', folder_database, ['--fixture', accepted], ROOT,
                 r'%s cannot be read \(a folder, not a file\)$'
                 % re.escape(os.path.join(folder_database, 'compile_commands.json')), 1),
                ('a compile database that is a FIFO', fifo_database, ['--fixture', accepted], ROOT,
                 r'%s cannot be read \(a FIFO, not a file\)$'
                 % re.escape(os.path.join(fifo_database, 'compile_commands.json')), 1),
                ('a build folder the check cannot write in', blocked, ['--fixture', accepted], ROOT,
                 r'%s\S*: (Not a directory|File exists)$' % re.escape(os.path.join(blocked, 'WindowsCheck')), 1),
                ('a fixture that includes the file a macro names', build, ['--fixture', computed], ROOT,
                 r'--fixture %s: %s:2 includes the file a macro names \(#include BESIDE\), '
                 % (re.escape(computed), re.escape(computed)), 2),
            ]
            for case, folder, arguments, working, line, status in cases:
                with self.subTest(case):
                    before = files_under(root)
                    result = subprocess.run([sys.executable, CHECK, '--build', folder, '--list'] + arguments,
                                            cwd=working, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                    self.assertEqual(result.returncode, status, result.stdout[-4000:])
                    self.assertEqual(len(result.stdout.splitlines()), 1, result.stdout[-4000:])
                    self.assertRegex(result.stdout, r'^windows-check: %s' % line)
                    self.assertEqual(files_under(root), before)

    def test_the_copies_of_the_headers_never_come_from_the_build_folder(self):
        with tempfile.TemporaryDirectory() as root:
            build = os.path.join(root, 'build')
            os.mkdir(build)
            with open(os.path.join(root, 'Beside.h'), 'w') as f:
                f.write('#pragma once\n')
            windows_check.mirror_headers([root], build)
            self.assertEqual(files_under(os.path.join(build, 'WindowsCheck', 'Msvc')),
                             [os.path.join('External', root.lstrip(os.sep), 'Beside.h')])

    def test_only_what_a_fixture_includes_beside_it_is_copied_from_its_folder(self):
        """A fixture may lie in a large folder (/usr/include): the check copies what the fixture includes by a
        quoted name found beside the including file, at any depth and in every branch, and nothing else."""
        if not BUILD:
            self.fail('ZIZEVA_BINARY_DIR names no build folder')
        with tempfile.TemporaryDirectory() as root:
            root = os.path.realpath(root)
            build, fixtures = os.path.join(root, 'build'), os.path.join(root, 'fixtures')
            for folder in (build, fixtures, os.path.join(fixtures, 'Sub'), os.path.join(fixtures, 'Unused')):
                os.mkdir(folder)
            shutil.copy(os.path.join(BUILD, 'compile_commands.json'), build)
            for name, text in (('Fixture.cpp', '#include "Included.h"\nint Fixture = INCLUDED;\n'),
                               ('Included.h', '#pragma once\n#include "Sub/Deeper.h"\n#define INCLUDED DEEPER\n'),
                               ('Sub/Deeper.h', '#if 0\n#include "../Branch.h"\n#endif\n#define DEEPER 1\n'),
                               ('Branch.h', '#pragma once\n'), ('NotIncluded.h', '#pragma once\n'),
                               ('Unused/Other.h', '#pragma once\n')):
                with open(os.path.join(fixtures, name), 'w') as f:
                    f.write(text)
            result = subprocess.run([sys.executable, CHECK, '--build', build, '--list', '--fixture',
                                     os.path.join(fixtures, 'Fixture.cpp')],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            self.assertEqual(result.returncode, 0, result.stdout[-4000:])
            copies = os.path.join(build, 'WindowsCheck', 'Msvc', 'External', fixtures.lstrip(os.sep))
            self.assertEqual(files_under(copies), ['Branch.h', 'Included.h', os.path.join('Sub', 'Deeper.h')])

    def test_the_default_number_of_compilers_is_that_of_the_processors_the_check_may_run_on(self):
        # Fewer processors than the machine has, as a CI runner's or taskset's affinity gives them.
        allowed = sorted(os.sched_getaffinity(0))
        for count in (1, 2):
            if count > len(allowed):
                continue
            with self.subTest(processors=count):
                processors = set(allowed[:count])
                result = subprocess.run([sys.executable, CHECK, '--help'], stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True,
                                        preexec_fn=lambda: os.sched_setaffinity(0, processors))
                self.assertEqual(result.returncode, 0, result.stdout)
                default = re.search(r'default: one for each processor[^,]*, (\d+)\)', ' '.join(result.stdout.split()))
                self.assertIsNotNone(default, result.stdout)
                self.assertEqual(int(default.group(1)), count)

    def test_the_help_describes_every_option(self):
        result = subprocess.run([sys.executable, CHECK, '--help'], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True)
        self.assertEqual(result.returncode, 0, result.stdout)
        options = [action for action in windows_check.argument_parser()._actions if action.option_strings]
        self.assertEqual({name for action in options for name in action.option_strings},
                         {'-h', '--help', '--build', '--compiler', '--jobs', '--fixture', '--module', '--linux',
                          '--list'})
        for action in options:
            with self.subTest(action.option_strings[-1]):
                self.assertTrue(action.help, action.option_strings)
                self.assertIn(action.option_strings[-1], result.stdout)


class PreprocessedRecord(unittest.TestCase):
    """The check keeps the digests of what the preprocessor made of the plugin's compiles, so that the next run (a
    listing after the check) does not preprocess them again; a kept digest must never stand for a text that would
    now be different."""

    def test_a_kept_digest_is_used_only_while_the_files_and_folders_it_came_from_are_unchanged(self):
        def edit_header(root):
            write(os.path.join(root, 'second', 'Value.h'), '#define VALUE 2\n')

        def add_header_found_first(root):
            write(os.path.join(root, 'first', 'Value.h'), '#define VALUE 3\n')

        def write(path, text):
            with open(path, 'w') as f:
                f.write(text)

        # (what changes between the two runs, the second run's extra arguments, whether it preprocesses again)
        cases = [('nothing', None, [], False), ('a header it reads', edit_header, [], True),
                 ('a header added where the include folders find it first', add_header_found_first, [], True),
                 ('its definitions', None, ['-DEXTRA=1'], True)]
        for name, change, extra, again in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                for folder in ('first', 'second', 'build'):
                    os.mkdir(os.path.join(root, folder))
                write(os.path.join(root, 'second', 'Value.h'), '#define VALUE 1\n')
                write(os.path.join(root, 'Main.cpp'), '#include <Value.h>\nint Value = VALUE;\n')
                arguments = ['c++', '-I', os.path.join(root, 'first'), '-I', os.path.join(root, 'second'),
                             '-fsyntax-only']
                build = os.path.join(root, 'build')
                first = windows_check.Record(build)
                first.digest(arguments + [os.path.join(root, 'Main.cpp')], root)
                first.save()
                if change:
                    change(root)
                compile_ = arguments + extra + [os.path.join(root, 'Main.cpp')]
                made = []
                preprocessed = windows_check.preprocessed
                windows_check.preprocessed = lambda *call: made.append(call) or preprocessed(*call)
                try:
                    digest = windows_check.Record(build).digest(compile_, root)
                finally:
                    windows_check.preprocessed = preprocessed
                self.assertEqual(digest, preprocessed(compile_, root)[0])
                self.assertEqual(bool(made), again)


if __name__ == '__main__':
    unittest.main()
