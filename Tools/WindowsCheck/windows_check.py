#!/usr/bin/env python3
"""Compiles the plugin for Windows, syntax only, with mingw-w64's g++.

The Linux build never compiles what only a Windows build sees: code under `#if PLATFORM_WINDOWS` or in the `#else`
of a Linux/Mac condition, text literals against the Windows TCHAR, the branches of compiler conditions that only
MSVC takes, and unity files in which the Windows headers' macros reach the sources after them. This check runs,
each through x86_64-w64-mingw32-g++ with the build's own compile command of its module (include paths,
definitions, warnings as errors):

  - every unity file of every plugin module, and alone each module source that no unity file holds, so that every
    plugin source compiles for Windows;
  - alone, each plugin source and header that holds `PLATFORM_WINDOWS` code (as the one-file build compiles it);
  - alone, a copy of each plugin source and header whose preprocessor conditions ask for a compiler (`__GNUC__`,
    `__clang__`, `_MSC_VER`, `__x86_64__`, ...), with those conditions turned the way MSVC answers them, so that
    the branches only MSVC compiles are reached (the compiler here is a GNU one); messages name the file and line
    of the original. Such a compile reads every plugin header in its copy, turned too, so that a macro a header
    defines otherwise for MSVC is the MSVC one; and each file that names such a macro without asking a compiler
    anything itself is compiled so as well (a header alone, a source in a copy of its unity file);
  - per module with Windows code, one unity file of all its sources with those that hold Windows code first, as
    the engine's build tool may place them (its unity order is not documented): a Windows macro that renames an
    engine function the module calls after the Windows headers fails there;
  - each of these again in the plugin's other configurations, wherever the configuration changes what the
    preprocessor makes of it (its digest differs from the build's own and the configurations before; preprocessing
    costs a fraction of a compile): [public], the public build (ZIZEVA_PUBLIC_BUILD=1); [game], a game target
    (WITH_EDITOR=0, WITH_EDITORONLY_DATA=0), for the modules the .uplugin gives a runtime type only, since a game
    target never builds an editor module; and [public,game]. A game target's compile of a runtime module changes
    wherever it includes an engine header with editor-only declarations, so most of those compile twice.

Over the plugin, the digests of those preprocessed texts are kept in the build folder (WindowsCheck/
Preprocessed.json) with the files each text was made of; a later run takes a digest from there while those files
hold what they held and the compile's include folders hold the same files, so that the check and a listing after
it preprocess each text once. A compile still compiles the file itself, never the preprocessed text, in which g++
would no longer report misleading indentation (nor name the macros a message comes through).

The compiler's _WIN32 makes the engine stand-in's platform header give PLATFORM_WINDOWS 1, the other platform
macros 0, TCHAR as wchar_t and TEXT() as L"" literals, as the engine has them on Windows. Each module's *_API is
__declspec(dllexport) in its own sources and __declspec(dllimport) elsewhere, as for a DLL. The third-party
headers the plugin includes (OpenSSL's, which the engine ships, and protobuf's, which the studio provides) are
Debian's copies of the same libraries, reached through a folder that holds nothing else, after mingw-w64's own
headers, so that no Linux system header takes part.

Its options are those of argument_parser() below (--help describes each); --module checks one plugin module alone,
the part of the plugin's check that is that module's.

Prints what it compiles and every compiler message; exits 1 when any compile fails or nothing is found to compile,
and when a file it must read or write cannot be (in one line, naming the file). Every argument is checked before
anything is written: one refused says why in one line, with status 2. Of a fixture's folder only the files it
includes beside it are read and copied (to the build folder), so it may be any folder but the build folder, one
inside it, or one holding it.
"""
import argparse
import collections
import functools
import hashlib
import json
import os
import re
import shlex
import shutil
import stat
import subprocess
import sys
import threading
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
# How MSVC for x64 answers the compiler macros a condition may ask for: these it never defines (the other
# compilers' names of the architecture included, and __has_builtin, with which g++ and clang answer whether they
# have a builtin function: MSVC has no such macro, so both `defined(__has_builtin)` and `__has_builtin(...)` are
# false there)...
NOT_MSVC = ('__GNUC__', '__GNUC_MINOR__', '__GNUG__', '__clang__', '__clang_major__', '__INTEL_COMPILER',
            '__MINGW32__', '__MINGW64__', '__SSE2__',
            '__x86_64__', '__x86_64', '__amd64__', '__amd64', '__i386__', '__i386', '__i686__', '__aarch64__',
            '__arm__', '__has_builtin')
# ... and these it defines, for x64 and as the oldest compiler the engine builds with. The engine's Windows SDK
# settings file (in its 5.5 release) asks for the MSVC toolset 14.38.33130 at least (Visual Studio 2022 17.8), whose
# compiler is version 19.38.33130: _MSC_VER is that version's major and minor number, 1938, and _MSC_FULL_VER those
# and its build number, 193833130. So a branch for that compiler or an older one is the one compiled here.
MSVC = {'_MSC_VER': '1938', '_MSC_FULL_VER': '193833130', '_M_X64': '100', '_M_AMD64': '100', '_WIN64': '1'}
# The macros of NOT_MSVC that a condition calls with an argument; under MSVC each such call is false.
PROBE_CALL = re.compile(r'\b__has_builtin\s*\([^()]*\)')
CONDITION = re.compile(r'^\s*#\s*(if|elif|ifdef|ifndef|elifdef|elifndef)\b')
COMPILER_MACRO = re.compile(r'\b(%s)\b' % '|'.join(map(re.escape, NOT_MSVC + tuple(MSVC))))
SOURCE_SUFFIXES = ('.cpp', '.cxx', '.cc')
HEADER_SUFFIXES = ('.h', '.inl')
# The configurations the plugin is built in besides the build folder's own, each as the definitions it changes and
# whether only the modules a game target builds take it: the public build (the modules' rules read
# ZIZEVA_PUBLIC_BUILD from the environment), a game target (no editor code, no editor-only data), and both.
GAME = {'WITH_EDITOR': '0', 'WITH_EDITORONLY_DATA': '0'}
CONFIGURATIONS = (('public', {'ZIZEVA_PUBLIC_BUILD': '1'}, False),
                  ('game', GAME, True),
                  ('public,game', dict(GAME, ZIZEVA_PUBLIC_BUILD='1'), True))
# The module types of a .uplugin that a game target builds and loads (an editor module it never builds).
GAME_MODULE_TYPES = ('Runtime', 'RuntimeNoCommandlet', 'RuntimeAndProgram', 'CookedOnly')


def third_party_headers(build):
    """A folder of links to the third-party headers alone (see THIRD_PARTY), made in the build folder once every
    folder they come from is there."""
    for source in (source for sources in THIRD_PARTY.values() for source in sources):
        if not os.path.isdir(source):
            sys.exit('windows-check: %s is missing (bash scripts/setup.sh installs it)' % source)
    root = os.path.join(build, 'WindowsCheck', 'ThirdParty')
    for name, sources in THIRD_PARTY.items():
        folder = os.path.join(root, name)
        os.makedirs(folder, exist_ok=True)
        for source in sources:
            for entry in os.listdir(source):
                link = os.path.join(folder, entry)
                if not os.path.lexists(link):
                    try:
                        os.symlink(os.path.join(source, entry), link)
                    except FileExistsError:
                        pass  # made meanwhile by a check running beside this one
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
        if DROPPED.match(word) or os.path.isabs(word) and word.endswith(SOURCE_SUFFIXES):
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
    """(plugin module, whether a one-file compile) of a compile command's object file
    ("Source/CMakeFiles/Zizeva.dir/...", "Source/CMakeFiles/NonUnity-Zizeva.dir/..."), or None."""
    match = re.match(r'^Source/CMakeFiles/(NonUnity-)?([A-Za-z0-9]+)\.dir/', output)
    return (match.group(2), bool(match.group(1))) if match else None


# What a path names other than a file or a folder, by the test of its mode.
OTHER_KINDS = ((stat.S_ISFIFO, 'a FIFO'), (stat.S_ISSOCK, 'a socket'), (stat.S_ISCHR, 'a character device'),
               (stat.S_ISBLK, 'a block device'))


def kind_of(path):
    """What `path` names, links followed: 'a file', 'a folder', 'a FIFO', ..., 'a link to nothing', or None where
    nothing is there."""
    try:
        mode = os.stat(path).st_mode
    except OSError:
        return 'a link to nothing' if os.path.islink(path) else None
    if stat.S_ISREG(mode):
        return 'a file'
    if stat.S_ISDIR(mode):
        return 'a folder'
    return next((name for test, name in OTHER_KINDS if test(mode)), 'not a file')


def not_a_file(path):
    """Why `path` cannot be read as a file ('no such file', 'a folder, not a file', 'a FIFO, not a file', ...), or
    None where it is one. Reading a FIFO would wait for a writer, so nothing that is not a file is opened."""
    kind = kind_of(path)
    return None if kind == 'a file' else 'no such file' if kind is None else '%s, not a file' % kind


def load_commands(build):
    """(module, file, command, directory, one-file) of each compile of a plugin module."""
    path = os.path.join(build, 'compile_commands.json')
    why = not_a_file(path)
    if why == 'no such file':
        sys.exit('windows-check: %s is missing (configure the build first)' % path)
    if why:
        sys.exit('windows-check: %s cannot be read (%s)' % (path, why))
    try:
        with open(path, encoding='utf-8') as f:
            database = json.load(f)
    except ValueError as error:
        sys.exit('windows-check: %s is not JSON (%s; configure the build again)' % (path, error))
    except OSError as error:
        sys.exit('windows-check: %s cannot be read (%s)' % (path, error.strerror or error))
    def not_a_database(why):
        sys.exit('windows-check: %s is not a compile database (%s; configure the build again)' % (path, why))

    if not isinstance(database, list):
        not_a_database('not a list of compile commands')
    entries = []
    for index, entry in enumerate(database):
        entry = entry if isinstance(entry, dict) else {}
        command, arguments = entry.get('command'), entry.get('arguments')
        if not (isinstance(command, str) or (isinstance(arguments, list) and all(isinstance(a, str) for a in arguments))) \
                or not isinstance(entry.get('file'), str) or not isinstance(entry.get('directory'), str):
            not_a_database('entry %d has no command, file and directory' % index)
        text = command or ' '.join(map(shlex.quote, arguments))
        output = re.search(r'\s-o\s+(\S+)', text)
        owner = module_of(output.group(1)) if output else None
        if owner:
            entries.append((owner[0], os.path.normpath(entry['file']), text, entry['directory'], owner[1]))
    return entries


def read(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        return f.read()


def holds_windows_code(path):
    return WINDOWS_ONLY.search(read(path)) is not None


def directive_lines(text):
    """Indices of the lines that belong to a conditional directive (continuation lines included)."""
    lines = text.split('\n')
    found = []
    index = 0
    while index < len(lines):
        if CONDITION.match(lines[index]):
            found.append(index)
            while lines[index].endswith('\\') and index + 1 < len(lines):
                index += 1
                found.append(index)
        index += 1
    return lines, found


def asks_for_compiler(path):
    lines, found = directive_lines(read(path))
    return any(COMPILER_MACRO.search(lines[index]) for index in found)


def turn_for_msvc(line):
    """A conditional directive line with the compiler macros answered as MSVC answers them."""
    simple = re.match(r'^(\s*#\s*)(ifdef|ifndef)\s+(\w+)\s*(//.*)?$', line)
    if simple and COMPILER_MACRO.fullmatch(simple.group(3)):
        known = simple.group(3) in MSVC
        return '%sif %d' % (simple.group(1), known if simple.group(2) == 'ifdef' else not known)
    line = re.sub(r'\bdefined\s*\(\s*(\w+)\s*\)|\bdefined\s+(\w+)',
                  lambda m: (('1' if (m.group(1) or m.group(2)) in MSVC else '0')
                             if COMPILER_MACRO.fullmatch(m.group(1) or m.group(2)) else m.group(0)), line)
    line = PROBE_CALL.sub('0', line)
    return COMPILER_MACRO.sub(lambda m: MSVC.get(m.group(1), '0'), line)


def mirrored(path, build):
    """Where the MSVC copy of `path` is kept: the same layout under the build folder, so that the copies of the
    files next to it are next to it too."""
    if path.startswith(ROOT + os.sep):
        rel = os.path.relpath(path, ROOT)
    else:
        rel = os.path.join('External', path.lstrip(os.sep))
    return os.path.join(build, 'WindowsCheck', 'Msvc', rel)


def msvc_copy(path, build):
    """A copy of `path` with its compiler conditions turned for MSVC, whose messages name `path` and its lines."""
    lines, found = directive_lines(read(path))
    for index in found:
        lines[index] = turn_for_msvc(lines[index])
    copy = mirrored(path, build)
    os.makedirs(os.path.dirname(copy), exist_ok=True)
    write_if_changed(copy, '#line 1 "%s"\n' % path + '\n'.join(lines))
    return copy


def headers_under(roots, build):
    """The headers under `roots`, none of the build folder's: it holds their MSVC copies, which a walk into it would
    copy again, into itself."""
    own = os.path.realpath(build)
    for root in roots:
        for parent, folders, names in os.walk(root):
            folders[:] = [folder for folder in folders if os.path.realpath(os.path.join(parent, folder)) != own]
            for name in names:
                if name.endswith(HEADER_SUFFIXES):
                    yield os.path.join(parent, name)


def mirror_headers(roots, build):
    """MSVC copies of every header under `roots`, so that a file compiled as MSVC compiles it includes them all
    turned, as MSVC reads them."""
    for header in headers_under(roots, build):
        msvc_copy(header, build)


def msvc_include_paths(arguments, roots, build):
    """`arguments` with the MSVC copy of each include folder inside `roots` searched before the folder itself."""
    result = []
    flag = None
    for word in arguments:
        joined = re.match(r'^(-I|-iquote|-isystem)(/.+)$', word)
        if flag is None and word in ('-I', '-iquote', '-isystem'):
            flag = word
            continue
        if flag is None and not joined:
            result.append(word)
            continue
        if joined:
            flag, word = joined.groups()
        folder = os.path.normpath(word)
        if any(folder == root or folder.startswith(root + os.sep) for root in roots):
            result += [flag, mirrored(folder, build)]
        result += [flag, folder]
        flag = None
    return result


DIRECTIVE = re.compile(r'^\s*#\s*(\w+)\s*(.*)$')
DEFINE = re.compile(r'^(\w+)(.*)$', re.S)
QUOTED_NAME = re.compile(r'^"([^"]+)"')


def directives(text):
    """(line number, keyword, rest) of each preprocessor directive of `text`, continuation lines joined."""
    lines = text.split('\n')
    index = 0
    while index < len(lines):
        number = index + 1
        line = lines[index]
        while line.endswith('\\') and index + 1 < len(lines):
            index += 1
            line = line[:-1] + ' ' + lines[index]
        index += 1
        match = DIRECTIVE.match(line)
        if match:
            yield number, match.group(1), match.group(2)


def macros_of(text):
    """(the macros `text` defines or undefines inside a condition that asks for a compiler, at any depth, and the
    replacement text of each macro it defines)."""
    turned = set()
    bodies = {}
    asks = []
    for _, keyword, rest in directives(text):
        if keyword in ('if', 'ifdef', 'ifndef'):
            asks.append(COMPILER_MACRO.search(rest) is not None)
        elif keyword in ('elif', 'elifdef', 'elifndef') and asks:
            asks[-1] = asks[-1] or COMPILER_MACRO.search(rest) is not None
        elif keyword == 'endif' and asks:
            asks.pop()
        elif keyword in ('define', 'undef'):
            define = DEFINE.match(rest)
            if define:
                if any(asks):
                    turned.add(define.group(1))
                if keyword == 'define':
                    bodies.setdefault(define.group(1), []).append(define.group(2))
    return turned, bodies


def msvc_macros(headers):
    """The macros that the headers define otherwise for MSVC: those a header defines in a branch of a compiler
    condition, and those whose replacement text uses one of them."""
    turned = set()
    bodies = {}
    for header in headers:
        names, defined = macros_of(read(header))
        turned |= names
        for name, texts in defined.items():
            bodies.setdefault(name, []).extend(texts)
    grown = True
    while turned and grown:
        uses = re.compile(r'\b(%s)\b' % '|'.join(map(re.escape, sorted(turned))))
        grown = False
        for name, texts in bodies.items():
            if name not in turned and any(uses.search(text) for text in texts):
                turned.add(name)
                grown = True
    return turned


class UnfollowedInclude(Exception):
    """An include whose file the check cannot tell from the directive's text."""


def included_beside(path):
    """The files that `path` includes by a quoted name found beside the including file, and those that these include
    so, at any depth and in every branch of their conditions: what the compile of a copy of `path` looks for beside
    that copy, where only the copies are. What is included by an angled name, or found through the include folders,
    is not looked for there, so it is left out. An include of a macro's expansion raises UnfollowedInclude."""
    found = []
    pending = [path]
    while pending:
        including = pending.pop()
        for number, keyword, rest in directives(read(including)):
            if keyword not in ('include', 'include_next', 'import'):
                continue
            if not rest.startswith(('"', '<')):
                raise UnfollowedInclude('%s:%d includes the file a macro names (#%s %s), which the check cannot '
                                        'follow' % (including, number, keyword, rest.strip()))
            name = QUOTED_NAME.match(rest)
            if not name or os.path.isabs(name.group(1)):
                continue
            beside = os.path.normpath(os.path.join(os.path.dirname(including), name.group(1)))
            if os.path.isfile(beside) and beside not in found and beside != path:
                found.append(beside)
                pending.append(beside)
    return found


def expands_any(path, names):
    """Whether the file's text names one of the macros."""
    return bool(names) and re.search(r'\b(%s)\b' % '|'.join(map(re.escape, sorted(names))), read(path)) is not None


def write_if_changed(path, text):
    """Writes `text` to `path` unless it holds it already, in one step: checks run side by side over one build
    folder share these files, and a compile of one must never read another's half-written copy."""
    if not os.path.exists(path) or read(path) != text:
        temporary = '%s.%d.tmp' % (path, os.getpid())
        with open(temporary, 'w', encoding='utf-8') as f:
            f.write(text)
        os.replace(temporary, path)


def unity_sources(unity):
    """The sources a unity file includes, in its order."""
    return [os.path.normpath(match.group(1)) for match in re.finditer(r'^#include "([^"]+)"', read(unity), re.M)
            if match.group(1).endswith(SOURCE_SUFFIXES)]


def windows_first(sources, build):
    """`sources` with those that hold Windows code first (what the build generates holds none)."""
    windows = [s for s in sources if not s.startswith(build + os.sep) and holds_windows_code(s)]
    return windows + [s for s in sources if s not in windows]


INCLUDE = re.compile(r'^\s*#\s*include\s+(<[^>]+>|"[^"]+")')
OPENS = re.compile(r'^\s*#\s*if')
CLOSES = re.compile(r'^\s*#\s*endif\b')


def top_level_includes(path):
    """The headers a source includes outside any condition, quoted ones next to it made absolute."""
    found = []
    depth = 0
    for line in read(path).split('\n'):
        if OPENS.match(line):
            depth += 1
        elif CLOSES.match(line):
            depth -= 1
        elif depth == 0:
            match = INCLUDE.match(line)
            if match and not match.group(1).endswith(('.generated.h"', '.cpp"')):
                name = match.group(1)
                beside = os.path.join(os.path.dirname(path), name[1:-1])
                found.append('"%s"' % os.path.normpath(beside) if name[0] == '"' and os.path.exists(beside) else name)
    return found


def order_unity(name, sources, build):
    """A unity file of `sources` with those that hold Windows code first, and before them the headers that the
    others include, so that the engine's and the module's declarations come before the Windows macros as they
    do where other sources come first; None where no source holds Windows code."""
    ordered = windows_first(sources, build)
    windows = [s for s in ordered if not s.startswith(build + os.sep) and holds_windows_code(s)]
    if not windows:
        return None
    headers = []
    for source in ordered:
        if source not in windows and not source.startswith(build + os.sep):
            headers += [h for h in top_level_includes(source) if h not in headers]
    path = os.path.join(build, 'WindowsCheck', 'Order', name + '.cpp')
    os.makedirs(os.path.dirname(path), exist_ok=True)
    write_if_changed(path, '// The headers the sources of %s include, then its sources, those with Windows code first.\n'
                     % name + ''.join('#include %s\n' % header for header in headers)
                     + ''.join('#include "%s"\n' % source for source in ordered))
    return path


Compile = collections.namedtuple('Compile', 'kind what arguments directory holds module')


class Planner:
    """Collects the compiles, each once. A compile as MSVC compiles reads the headers under `roots`, and the files
    of `beside` (what fixtures include beside them), in their MSVC copies; `turned` are the macros those define
    otherwise for MSVC."""

    def __init__(self, compiler, build, roots, beside=()):
        self.compiler = compiler
        self.build = build
        self.roots = roots
        self.jobs = []
        self.seen = set()
        mirror_headers(roots, build)
        for path in beside:
            msvc_copy(path, build)
        self.turned = msvc_macros(list(headers_under(roots, build)) + list(beside))

    def add(self, kind, what, command, module, directory, path, header=False, linux=False, holds=None):
        if (kind, what) in self.seen:
            return
        self.seen.add((kind, what))
        arguments = windows_command(command, module, self.compiler, linux)
        if kind == 'msvc':
            arguments = msvc_include_paths(arguments, self.roots, self.build)
        if header:
            # A header compiles through a source that includes it (alone, "#pragma once" is refused).
            wrapper = os.path.join(self.build, 'WindowsCheck', 'Headers', kind, shown(what).replace(os.sep, '_') + '.cpp')
            os.makedirs(os.path.dirname(wrapper), exist_ok=True)
            write_if_changed(wrapper, '#include "%s"\n' % path)
            path = wrapper
        arguments.append(path)
        if holds is None:
            holds = unity_sources(path) if kind in ('unity', 'order') else [what]
        self.jobs.append(Compile(kind, what, arguments, directory, holds, module))

    def file_alone(self, path, command, module, directory):
        """The one-file compiles of a plugin file: with Windows code, and as MSVC compiles it where its compiler
        conditions or the macros it takes from a header can change it for MSVC. True for a source that only such
        a macro changes: it compiles as MSVC compiles it in its unity file (see msvc_unity)."""
        header = path.endswith('.h')
        if holds_windows_code(path):
            self.add('alone', path, command, module, directory, path, header)
        if asks_for_compiler(path) or header and expands_any(path, self.turned):
            self.add('msvc', path, command, module, directory, msvc_copy(path, self.build), header)
            return False
        return not header and expands_any(path, self.turned)

    def msvc_unity(self, unity, name, command, module, directory):
        """A unity file compiled as MSVC compiles it: the same file of the MSVC copies of its sources. What the
        build generates (the header tool's bodies, which include the plugin's headers by their own paths) is left
        out."""
        sources = [source for source in unity_sources(unity) if not source.startswith(self.build + os.sep)]
        path = os.path.join(self.build, 'WindowsCheck', 'Msvc', 'Unity', name + '.cpp')
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_if_changed(path, ''.join('#include "%s"\n' % msvc_copy(source, self.build) for source in sources))
        self.add('msvc', unity, command, module, directory, path, holds=sources)


def plan(build, compiler, entries, modules):
    """The compiles of the plugin modules `modules`."""
    alone = {}
    unity = {}
    any_of_module = {}
    for module, source, command, directory, one_file in entries:
        if '/Unity/' in source:
            unity.setdefault(module, []).append((source, command, directory))
        elif one_file or source not in alone:
            alone[source] = (module, command, directory)
        any_of_module.setdefault(module, (command, directory))
    planner = Planner(compiler, build, [os.path.join(ROOT, 'Source')])
    for module in modules:
        sources = []
        held_by = {}
        for unity_file, command, directory in sorted(unity.get(module, [])):
            planner.add('unity', unity_file, command, module, directory, unity_file)
            for source in unity_sources(unity_file):
                held_by[source] = (unity_file, command, directory)
                sources.append(source)
        for source, (owner, command, directory) in sorted(alone.items()):
            if owner == module and source not in sources:
                planner.add('alone', source, command, module, directory, source)
                sources.append(source)
        for parent, _, names in sorted(os.walk(os.path.join(ROOT, 'Source', module))):
            for name in sorted(names):
                path = os.path.normpath(os.path.join(parent, name))
                if name.endswith('.h'):
                    command, directory = any_of_module[module]
                elif not name.endswith(SOURCE_SUFFIXES):
                    continue
                elif path in alone:
                    _, command, directory = alone[path]
                else:
                    sys.exit('windows-check: no compile command for %s (configure the build again)' % path)
                if not planner.file_alone(path, command, module, directory):
                    continue
                if path in held_by:
                    unity_file, command, directory = held_by[path]
                    planner.msvc_unity(unity_file, module + '-' + os.path.basename(unity_file), command, module,
                                       directory)
                else:
                    planner.add('msvc', path, command, module, directory, msvc_copy(path, build))
        ordered = order_unity(module, sources, build)
        if ordered:
            command, directory = any_of_module[module]
            planner.add('order', ordered, command, module, directory, ordered)
    return planner.jobs


def plan_fixtures(build, compiler, entries, fixtures, module, linux, beside):
    """The compiles of `fixtures` as the sources of a module: their unity file in the order given, each alone where
    the plugin's would be, and their unity file with those that hold Windows code first. The files they include
    beside them (`beside`) count as the plugin's headers do; nothing else of their folders is read."""
    command, directory = next((command, directory) for owner, _, command, directory, _ in entries if owner == module)
    planner = Planner(compiler, build, [os.path.join(ROOT, 'Source')], beside)
    unity = None
    if len(fixtures) == 1:
        planner.add('alone', fixtures[0], command, module, directory, fixtures[0], linux=linux)
    else:
        name = 'Fixtures-' + hashlib.sha1('\n'.join(fixtures).encode()).hexdigest()[:12]
        unity = os.path.join(build, 'WindowsCheck', 'Fixtures', name + '.cpp')
        os.makedirs(os.path.dirname(unity), exist_ok=True)
        write_if_changed(unity, ''.join('#include "%s"\n' % source for source in fixtures))
        planner.add('unity', unity, command, module, directory, unity, linux=linux)
        ordered = order_unity(name, fixtures, build)
        if ordered:
            planner.add('order', ordered, command, module, directory, ordered, linux=linux)
    if not linux:
        for fixture in fixtures:
            if planner.file_alone(fixture, command, module, directory):
                if unity:
                    planner.msvc_unity(unity, os.path.basename(unity)[:-len('.cpp')], command, module, directory)
                else:
                    planner.add('msvc', fixture, command, module, directory, msvc_copy(fixture, build))
    return planner.jobs


def game_modules():
    """The plugin modules a game target builds, by their types in the .uplugin."""
    with open(os.path.join(ROOT, 'Zizeva.uplugin')) as f:
        return {entry['Name'] for entry in json.load(f).get('Modules', []) if entry.get('Type') in GAME_MODULE_TYPES}


def with_definitions(arguments, definitions):
    """A compile's arguments with the macros of `definitions` defined as it gives them instead of as the build
    does."""
    own = re.compile(r'^-D(%s)(=.*)?$' % '|'.join(map(re.escape, definitions)))
    return ([word for word in arguments[:-1] if not own.match(word)]
            + ['-D%s=%s' % item for item in sorted(definitions.items())] + arguments[-1:])


# A line marker of preprocessed text, which names the file the lines after it come from (the first, "# 0", is
# repeated as "# 1" on a later line).
LINE_MARKER = re.compile(rb'\n# [0-9]+ "([^"\n]+)"')
INCLUDE_FOLDER = re.compile(r'^(-I|-iquote|-isystem|-idirafter)(.*)$')


class Record:
    """What the preprocessor made of the plugin's compiles in the last run over the plugin, kept in the build folder:
    for each compile (its compiler, arguments and folder) the digest of the text, the files the text was made of
    and what its include folders held. A run takes the digest from here instead of preprocessing again wherever
    those files hold what they held then and no file was added to or taken from those folders (the compiler's own
    include folders are not looked at), so that the check and a listing after it preprocess each text once. A run
    over one module (`whole` false) takes digests from it but keeps what the last run over the plugin kept, so that
    the next run over the plugin does not preprocess the other modules again."""

    VERSION = 1

    def __init__(self, build, whole=True):
        self.whole = whole
        self.path = os.path.join(build, 'WindowsCheck', 'Preprocessed.json')
        try:
            with open(self.path) as f:
                stored = json.load(f)
        except (OSError, ValueError):
            stored = {}
        if stored.get('version') != self.VERSION:
            stored = {}
        self.paths = stored.get('paths', [])
        self.file_digests = stored.get('digests', [])
        self.entries = stored.get('entries', {})
        self.kept = {}
        self.files = {}
        self.folders = {}
        self.lock = threading.Lock()

    def memo(self, table, name, make):
        with self.lock:
            if name in table:
                return table[name]
        value = make(name)
        with self.lock:
            table[name] = value
        return value

    def file_digest(self, path):
        """The digest of a file as it is now (None where it cannot be read)."""
        def make(path):
            try:
                with open(path, 'rb') as f:
                    return hashlib.sha1(f.read()).hexdigest()
            except OSError:
                return None
        return self.memo(self.files, path, make)

    def folders_digest(self, arguments):
        """A digest of the names of the files under each include folder of a compile's arguments, in their order."""
        def make(folder):
            return sorted(os.path.relpath(os.path.join(parent, name), folder)
                          for parent, _, names in os.walk(folder) for name in names)
        folders = []
        flag = None
        for word in arguments:
            if flag:
                folders.append(word)
                flag = None
            elif word in ('-I', '-iquote', '-isystem', '-idirafter'):
                flag = word
            elif INCLUDE_FOLDER.match(word):
                folders.append(INCLUDE_FOLDER.match(word).group(2))
        listings = [[folder, self.memo(self.folders, os.path.normpath(folder), make)] for folder in folders]
        return hashlib.sha1(json.dumps(listings).encode()).hexdigest()

    @staticmethod
    @functools.lru_cache(maxsize=None)
    def compiler(name):
        """The compiler a command names, as the file it runs (path, size and time of its last change)."""
        path = os.path.realpath(shutil.which(name) or name)
        try:
            status = os.stat(path)
            return [path, status.st_size, status.st_mtime_ns]
        except OSError:
            return [path]

    def key(self, arguments, directory):
        return hashlib.sha1(json.dumps([self.compiler(arguments[0]), arguments, directory]).encode()).hexdigest()

    def digest(self, arguments, directory):
        """The digest of what the preprocessor makes of a compile's file (None where it fails): the recorded one
        where it still holds, else made now and recorded."""
        key = self.key(arguments, directory)
        folders = self.folders_digest(arguments)
        entry = self.entries.get(key)
        if self.holds(entry, folders):
            digest, paths = entry[0], {self.paths[index] for index in entry[2]}
        else:
            digest, text = preprocessed(arguments, directory)
            paths = {os.path.normpath(os.path.join(directory, os.fsdecode(name)))
                     for name in set(LINE_MARKER.findall(text or b'')) if not name.startswith(b'<')}
            for path in paths:
                self.file_digest(path)
        if digest is not None:
            with self.lock:
                self.kept[key] = (digest, folders, paths)
        return digest

    def holds(self, entry, folders):
        """Whether a recorded entry stands for the text the preprocessor would make now (a damaged one does not)."""
        try:
            return bool(entry) and entry[1] == folders and all(
                self.file_digests[index] is not None
                and self.file_digest(self.paths[index]) == self.file_digests[index] for index in entry[2])
        except (IndexError, KeyError, TypeError):
            return False

    def save(self):
        """Keeps what this run preprocessed or took from the record, for the next run (after a run over the plugin)."""
        if not self.whole:
            return
        paths = sorted({path for _, _, names in self.kept.values() for path in names})
        index = {path: number for number, path in enumerate(paths)}
        os.makedirs(os.path.dirname(self.path), exist_ok=True)
        write_if_changed(self.path, json.dumps({
            'version': self.VERSION, 'paths': paths, 'digests': [self.files[path] for path in paths],
            'entries': {key: [digest, folders, sorted(index[path] for path in names)]
                        for key, (digest, folders, names) in sorted(self.kept.items())}}))


def preprocessed(arguments, directory):
    """(a digest of what the preprocessor makes of a compile's file, that text), both None where it fails."""
    result = subprocess.run([word for word in arguments if word != '-fsyntax-only'] + ['-E'], cwd=directory,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if result.returncode != 0:
        return None, None
    return hashlib.sha1(result.stdout).hexdigest(), result.stdout


def in_configurations(jobs, workers, game, record):
    """The compiles, and each again in those configurations (see CONFIGURATIONS) that change what the preprocessor
    makes of it, as it is made in the build's own and the configurations before: a configuration compiles only
    what its macros change, the engine's headers included (a game target's compile of a runtime module differs
    wherever it includes an engine header with editor-only declarations). An editor module takes no game target's
    configuration. The digests come from the `record` where it has them (over the plugin)."""
    variants = [(job, name, with_definitions(job.arguments, definitions))
                for job in jobs for name, definitions, game_only in CONFIGURATIONS
                if not game_only or job.module in game]

    def digest(arguments, directory):
        return record.digest(arguments, directory) if record else preprocessed(arguments, directory)[0]

    with ThreadPoolExecutor(max_workers=max(1, workers)) as pool:
        own = list(pool.map(lambda job: digest(job.arguments, job.directory), jobs))
        texts = list(pool.map(lambda variant: digest(variant[2], variant[0].directory), variants))
    if record:
        record.save()
    known = {(job.kind, job.what): {text} for job, text in zip(jobs, own)}
    added = []
    for (job, name, arguments), text in zip(variants, texts):
        seen = known[(job.kind, job.what)]
        if text not in seen:
            seen.add(text)
            added.append(job._replace(kind='%s[%s]' % (job.kind, name), arguments=arguments))
    return jobs + added


def compile_one(job):
    result = subprocess.run(job.arguments, cwd=job.directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True)
    return job.kind, job.what, result.returncode, result.stdout


def shown(path):
    return os.path.relpath(path, ROOT) if path.startswith(ROOT + os.sep) else path


class OneLineParser(argparse.ArgumentParser):
    """Refuses an argument in one line (--help gives the usage)."""

    def error(self, message):
        self.exit(2, 'windows-check: %s (see --help)\n' % message)


def compiler_count(text):
    """The value of --jobs: a whole number of compilers, 1 or more."""
    try:
        count = int(text)
    except ValueError:
        count = 0
    if count < 1:
        raise argparse.ArgumentTypeError('%s is not a number of compilers (1 or more)' % text)
    return count


def usable_processors():
    """How many processors the check may run on: those of its affinity where the system keeps one (a CI runner or
    taskset may give it fewer than the machine has), else the machine's."""
    if hasattr(os, 'sched_getaffinity'):
        return len(os.sched_getaffinity(0)) or 1
    return os.cpu_count() or 1


def argument_parser():
    parser = OneLineParser(description=__doc__.split('\n')[0], epilog=(
        'Prints what it compiles and every compiler message. Exits 0 when every compile passes; 1 when one fails, '
        'nothing is found to compile, the compiler is missing, the build folder\'s compile database is missing, '
        'cannot be read or is not one, or a file the check reads or writes cannot be; 2 when an argument is refused '
        '(before anything is written).'))
    parser.add_argument('--build', required=True, metavar='DIR', help=(
        "the configured build folder: its compile_commands.json gives each module's compile command, and the "
        'check keeps what it makes (MSVC copies, unity files, the digests of its preprocessing) in its '
        'WindowsCheck folder'))
    parser.add_argument('--compiler', default='x86_64-w64-mingw32-g++-posix', metavar='CXX', help=(
        "the Windows compiler (default: %(default)s, the variant of mingw-w64's g++ whose C++ library has "
        'std::thread and std::mutex)'))
    parser.add_argument('--jobs', type=compiler_count, default=usable_processors(), metavar='N', help=(
        'how many compilers run side by side, 1 or more (default: one for each processor it may run on, '
        '%(default)s)'))
    parser.add_argument('--fixture', nargs='+', metavar='FILE', help=(
        'check these files as the sources of one module (--module) instead of the plugin: their unity file in the '
        'order given and with those that hold Windows code first, each that holds Windows code alone, each with '
        "compiler conditions turned or a header's MSVC macros, the files they include beside them (by a quoted "
        "name, at any depth) counted as the plugin's headers, and each in the configurations that change it (the "
        "check's own tests use it); nothing else of a fixture's folder is read or copied, and that folder may "
        'neither lie in the build folder nor hold it'))
    parser.add_argument('--module', metavar='NAME', help=(
        'the plugin module to check, one of %s (default: every one); with --fixture, the module whose compile '
        'command the fixtures take (default: Zizeva)' % ', '.join(plugin_modules())))
    parser.add_argument('--linux', action='store_true', help=(
        'with --fixture: compile their unity file (and its configurations) as the Linux build does instead, '
        'syntax only (to show that a fault is one only the Windows compile sees)'))
    parser.add_argument('--list', action='store_true', help=(
        'print what would be compiled, one line each (kind, then the files), and compile nothing (it preprocesses, '
        'to know what the configurations change, where the last run did not keep that)'))
    return parser


def inside(path, folder):
    """Whether `path` is `folder` or lies in it (links followed)."""
    path, folder = os.path.realpath(path), os.path.realpath(folder)
    return os.path.commonpath([path, folder]) == folder


def os_error_text(error):
    """The file and the system's words of a failed read or write (a folder where a file should be, no permission)."""
    if error.filename is None:
        return str(error)
    names = ' -> '.join(str(name) for name in (error.filename, error.filename2) if name is not None)
    return '%s: %s' % (names, error.strerror or error)


def main():
    parser = argument_parser()
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    # Every argument is checked before anything is written: a fixture's folder is a root of the headers copied into
    # the build folder, so a missing fixture's folder (the working folder, or "/") that holds the build folder would
    # copy the copies again, into themselves.
    if options.linux and not options.fixture:
        parser.error('--linux goes with --fixture')
    modules = plugin_modules()
    if options.module is not None and options.module not in modules:
        parser.error('--module %s: no such plugin module (the modules are %s)'
                     % (options.module, ', '.join(modules)))
    fixture_module = options.module or 'Zizeva'
    checked = [options.module] if options.module else modules
    beside = []
    if kind_of(build) not in (None, 'a folder'):
        parser.error('--build %s: %s, not a folder' % (build, kind_of(build)))
    for fixture in map(os.path.abspath, options.fixture or []):
        why = not_a_file(fixture)
        if why:
            parser.error('--fixture %s: %s' % (fixture, why))
        if inside(os.path.dirname(fixture), build):
            parser.error('--fixture %s: lies in the build folder %s' % (fixture, build))
        if inside(build, os.path.dirname(fixture)):
            parser.error('--fixture %s: its folder holds the build folder %s, into which the files it includes '
                         'are copied' % (fixture, build))
        # Only what the fixture includes beside it is copied, never the rest of its folder (which may be large).
        try:
            beside += [path for path in included_beside(fixture) if path not in beside]
        except UnfollowedInclude as error:
            parser.error('--fixture %s: %s' % (fixture, error))
        except OSError as error:
            parser.error('--fixture %s: %s' % (fixture, os_error_text(error)))
    if not options.linux and shutil.which(options.compiler) is None:
        sys.exit('windows-check: the compiler %s is missing (bash scripts/setup.sh installs g++-mingw-w64-x86-64)'
                 % options.compiler)
    start = time.time()
    # What the build folder must hold is checked before anything is written into it.
    entries = load_commands(build)
    compiled = {module for module, _, _, _, _ in entries}
    for module in [fixture_module] if options.fixture else checked:
        if module not in compiled:
            sys.exit('windows-check: no compile command of the module %s (configure the build again)' % module)
    global THIRD_PARTY_ROOT
    THIRD_PARTY_ROOT = third_party_headers(build)
    if options.fixture:
        jobs = plan_fixtures(build, options.compiler, entries, [os.path.abspath(f) for f in options.fixture],
                             fixture_module, options.linux, beside)
    else:
        jobs = plan(build, options.compiler, entries, checked)
        if not jobs:
            sys.exit('windows-check: no plugin source found to compile')
    # Over the plugin, the digests of the last run spare this one the preprocessing of what did not change.
    jobs = in_configurations(jobs, options.jobs, game_modules(),
                             None if options.fixture else Record(build, whole=checked == modules))
    if options.list:
        for job in jobs:
            print(' '.join([job.kind, shown(job.what)] + [shown(name) for name in job.holds if name != job.what]))
        return 0
    failed = 0
    # The largest compiles first, so that the last ones to finish are short.
    jobs.sort(key=lambda job: -len(job.holds))
    with ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        for kind, what, status, output in pool.map(compile_one, jobs):
            print('windows-check: %s %s %s' % ('FAILED' if status else 'ok', kind, shown(what)))
            if output:
                print(output, end='' if output.endswith('\n') else '\n')
            failed += status != 0
    print('windows-check: %d of %d compiles failed (%.1f s)' % (failed, len(jobs), time.time() - start))
    return 1 if failed else 0


if __name__ == '__main__':
    try:
        sys.exit(main())
    except OSError as error:
        # A file the check reads or writes that the system refuses, in one line as its other failures.
        sys.exit('windows-check: %s' % os_error_text(error))
