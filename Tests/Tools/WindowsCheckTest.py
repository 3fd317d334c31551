#!/usr/bin/env python3
"""Tests of the Windows compile check: each refused fixture (Windows-only code that the Linux build never sees)
fails it with the compiler's message at the marked line, the accepted fixture passes, and the same fixtures
compile on Linux, so only the Windows compile can tell them apart. Needs a configured build folder
(ZIZEVA_BINARY_DIR)."""

import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, '..', '..', 'Tools', 'WindowsCheck', 'windows_check.py')
FIXTURES = os.path.join(HERE, 'WindowsCheck')
BUILD = os.environ.get('ZIZEVA_BINARY_DIR', '')


REFUSED = ('RefusedNarrowPath.cpp', 'RefusedUnpairedHide.cpp', 'RefusedShadowing.cpp')
RUNS = {}


def start_check(fixture, *extra):
    return subprocess.Popen([sys.executable, CHECK, '--build', BUILD, '--fixture', os.path.join(FIXTURES, fixture)]
                            + list(extra), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def run_check(fixture, *extra):
    """The finished run of the check (started side by side with the others in setUpModule)."""
    key = (fixture,) + extra
    if key not in RUNS:
        RUNS[key] = start_check(fixture, *extra)
    run = RUNS[key]
    if not hasattr(run, 'stdout_text'):
        run.stdout_text, _ = run.communicate()
    return subprocess.CompletedProcess(run.args, run.returncode, run.stdout_text)


def setUpModule():
    if BUILD:
        for fixture in REFUSED + ('Accepted.cpp',):
            RUNS[(fixture,)] = start_check(fixture)
        for fixture in REFUSED:
            RUNS[(fixture, '--linux')] = start_check(fixture, '--linux')


def refused_line(fixture):
    with open(os.path.join(FIXTURES, fixture)) as f:
        return next(number for number, text in enumerate(f, 1) if '// refused' in text)


class WindowsCompileCheck(unittest.TestCase):
    def setUp(self):
        if not BUILD:
            self.fail('ZIZEVA_BINARY_DIR names no build folder')

    def test_each_windows_only_fault_is_refused_at_its_line(self):
        cases = [
            ('RefusedNarrowPath.cpp', r'cannot convert .*LPCSTR|cannot convert .*const CHAR\*'),
            ('RefusedUnpairedHide.cpp', r'HideWindowsPlatformTypes.h without'),
            ('RefusedShadowing.cpp', r'shadows a parameter'),
        ]
        for fixture, message in cases:
            with self.subTest(fixture):
                result = run_check(fixture)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn('windows-check: FAILED', result.stdout)
                self.assertRegex(result.stdout, message)
                self.assertRegex(result.stdout, r'%s:%d[:,]' % (re.escape(fixture), refused_line(fixture)))

    def test_windows_code_written_as_the_plugin_writes_it_passes(self):
        result = run_check('Accepted.cpp')
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn('windows-check: 0 of 1 compiles failed', result.stdout)

    def test_the_refused_fixtures_compile_on_linux(self):
        for fixture in REFUSED:
            with self.subTest(fixture):
                result = run_check(fixture, '--linux')
                self.assertEqual(result.returncode, 0, result.stdout)

    def test_a_missing_compiler_is_a_failure_not_a_pass(self):
        result = run_check('Accepted.cpp', '--compiler', 'x86_64-w64-mingw32-g++-absent')
        self.assertNotEqual(result.returncode, 0)
        self.assertIn('g++-mingw-w64-x86-64', result.stdout)


if __name__ == '__main__':
    unittest.main()
