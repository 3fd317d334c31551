#!/usr/bin/env python3
"""Compiles the plugin's Windows-only code for Windows, syntax only, with mingw-w64's g++.

The Linux build never compiles what sits under `#if PLATFORM_WINDOWS`. This check takes every plugin source and
header that holds such code, and the unity files of the modules that hold them, and runs each through
x86_64-w64-mingw32-g++ with the build's own compile command (include paths, definitions, warnings as errors),
where the compiler's _WIN32 makes the engine stand-in's platform header give PLATFORM_WINDOWS 1, the other
platform macros 0, TCHAR as wchar_t and TEXT() as L"" literals, as the engine has them on Windows. Each
module's *_API is __declspec(dllexport) in its own sources and __declspec(dllimport) elsewhere, as for a DLL.
The third-party headers the plugin includes (OpenSSL's, which the engine ships, and protobuf's, which the studio
provides) are Debian's copies of the same libraries, reached through a folder that holds nothing else, after
mingw-w64's own headers, so that no Linux system header takes part.

  --build DIR      the configured build folder (compile_commands.json) whose generated headers are written
  --compiler CXX   the Windows compiler (default: the -posix variant of x86_64-w64-mingw32-g++, whose C++
                   library has std::thread and std::mutex)
  --jobs N         compilers run side by side
  --fixture FILE   compile FILE alone, with the flags of a source of --module (default Zizeva), instead of the
                   plugin's Windows code (the check's own tests use it)
  --linux          with --fixture: compile it as the Linux build does instead, syntax only (to show that a
                   fault is one only the Windows compile sees)

Prints what it compiles and every compiler message; exits 1 when any compile fails or nothing is found to compile.
"""
import argparse
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
WINDOWS_ONLY = re.compile(r'\bPLATFORM_WINDOWS\b')
# Options of the Linux compile that mean nothing (or something else) for a syntax-only Windows compile.
DROPPED = re.compile(r'^(-c|-g.*|-O.*|-fPIC|-fPIE|-fpic|-fpie|-fvisibility.*|-fsanitize.*|-fno-sanitize.*|'
                     r'-fprofile.*|-fcoverage.*|-pthread|-fdiagnostics.*|-MD|-MMD)$')
API = re.compile(r'^-D([A-Z0-9_]+_API)=.*$')
# The third-party header folders the plugin includes, and where Debian keeps them (several roots are merged).
THIRD_PARTY = {'openssl': ['/usr/include/openssl', '/usr/include/x86_64-linux-gnu/openssl'],
               'google': ['/usr/include/google']}


def third_party_headers(build):
    """A folder of links to the third-party headers alone (see THIRD_PARTY), made in the build folder."""
    root = os.path.join(build, 'WindowsCheck', 'ThirdParty')
    for name, sources in THIRD_PARTY.items():
        folder = os.path.join(root, name)
        os.makedirs(folder, exist_ok=True)
        for source in sources:
            if not os.path.isdir(source):
                sys.exit('windows-check: %s is missing (bash scripts/setup.sh installs it)' % source)
            for entry in os.listdir(source):
                link = os.path.join(folder, entry)
                if not os.path.lexists(link):
                    os.symlink(os.path.join(source, entry), link)
    return root


def plugin_modules():
    return sorted(name for name in os.listdir(os.path.join(ROOT, 'Source'))
                  if os.path.exists(os.path.join(ROOT, 'Source', name, name + '.Build.cs')))


THIRD_PARTY_ROOT = None


def windows_command(command, module, compiler, linux=False):
    """The Linux compile command of a source of `module`, made a syntax-only Windows compile (without the source);
    with `linux`, the Linux compile itself, syntax only."""
    words = shlex.split(command)
    arguments = [words[0] if linux else compiler]
    skip = False
    for word in words[1:]:
        if skip:
            skip = False
            continue
        if word in ('-o', '-MF', '-MT', '-MQ'):
            skip = True
            continue
        if DROPPED.match(word) or os.path.isabs(word) and word.endswith(('.cpp', '.cxx', '.cc')):
            continue
        api = None if linux else API.match(word)
        if api:
            macro = api.group(1)
            export = macro == module.upper() + '_API'
            word = '-D%s=__declspec(%s)' % (macro, 'dllexport' if export else 'dllimport')
        arguments.append(word)
    if not linux:
        arguments += ['-idirafter', THIRD_PARTY_ROOT]
    return arguments + ['-fsyntax-only']


def module_of(output):
    """The plugin module a compile command builds into, from its object file ("Source/CMakeFiles/Zizeva.dir/...",
    "Source/CMakeFiles/NonUnity-Zizeva.dir/..."), or None."""
    match = re.match(r'^Source/CMakeFiles/(?:NonUnity-)?([A-Za-z0-9]+)\.dir/', output)
    return match.group(1) if match else None


def load_commands(build):
    path = os.path.join(build, 'compile_commands.json')
    if not os.path.exists(path):
        sys.exit('windows-check: %s is missing (configure the build first)' % path)
    entries = []
    for entry in json.load(open(path)):
        text = entry.get('command') or ' '.join(map(shlex.quote, entry['arguments']))
        output = re.search(r'\s-o\s+(\S+)', text)
        module = module_of(output.group(1)) if output else None
        if module:
            entries.append((module, os.path.normpath(entry['file']), text, entry['directory']))
    return entries


def holds_windows_code(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        return WINDOWS_ONLY.search(f.read()) is not None


def plan(build, compiler):
    """(what, arguments, directory) of every compile the check runs."""
    entries = load_commands(build)
    by_file = {}
    unity = {}
    any_of_module = {}
    for module, source, command, directory in entries:
        if '/Unity/' in source:
            unity.setdefault(module, []).append((source, command, directory))
        else:
            by_file[source] = (module, command, directory)
        any_of_module.setdefault(module, (command, directory))
    jobs = []
    windows_modules = set()
    for module in plugin_modules():
        folder = os.path.join(ROOT, 'Source', module)
        for parent, _, names in sorted(os.walk(folder)):
            for name in sorted(names):
                path = os.path.normpath(os.path.join(parent, name))
                if not name.endswith(('.cpp', '.h')) or not holds_windows_code(path):
                    continue
                windows_modules.add(module)
                if name.endswith('.cpp'):
                    if path not in by_file:
                        sys.exit('windows-check: no compile command for %s (configure the build again)' % path)
                    _, command, directory = by_file[path]
                    jobs.append((path, windows_command(command, module, compiler) + [path], directory))
                else:
                    command, directory = any_of_module[module]
                    jobs.append((path, windows_command(command, module, compiler) + ['-x', 'c++', path], directory))
    for module in sorted(windows_modules):
        for source, command, directory in sorted(unity.get(module, [])):
            jobs.append((source, windows_command(command, module, compiler) + [source], directory))
    return jobs


def compile_one(job):
    what, arguments, directory = job
    result = subprocess.run(arguments, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return what, result.returncode, result.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--build', required=True)
    parser.add_argument('--compiler', default='x86_64-w64-mingw32-g++-posix')
    parser.add_argument('--jobs', type=int, default=os.cpu_count() or 1)
    parser.add_argument('--fixture')
    parser.add_argument('--module', default='Zizeva')
    parser.add_argument('--linux', action='store_true')
    options = parser.parse_args()
    if options.linux and not options.fixture:
        parser.error('--linux goes with --fixture')
    if not options.linux and shutil.which(options.compiler) is None:
        sys.exit('windows-check: the compiler %s is missing (bash scripts/setup.sh installs g++-mingw-w64-x86-64)'
                 % options.compiler)
    build = os.path.abspath(options.build)
    global THIRD_PARTY_ROOT
    THIRD_PARTY_ROOT = third_party_headers(build)
    if options.fixture:
        commands = [(command, directory) for module, _, command, directory in load_commands(build)
                    if module == options.module]
        if not commands:
            sys.exit('windows-check: no compile command of the module %s' % options.module)
        command, directory = commands[0]
        fixture = os.path.abspath(options.fixture)
        jobs = [(fixture, windows_command(command, options.module, options.compiler, options.linux) + [fixture], directory)]
    else:
        jobs = plan(build, options.compiler)
        if not jobs:
            sys.exit('windows-check: no plugin source holds Windows-only code, so nothing was compiled')
    start = time.time()
    failed = 0
    with ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        for what, status, output in pool.map(compile_one, jobs):
            print('windows-check: %s %s' % ('FAILED' if status else 'ok', os.path.relpath(what, ROOT)))
            if output:
                print(output, end='' if output.endswith('\n') else '\n')
            failed += status != 0
    print('windows-check: %d of %d compiles failed (%.1f s)' % (failed, len(jobs), time.time() - start))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
