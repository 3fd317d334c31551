#!/usr/bin/python3
"""Reads off a configured build which engine declarations the plugin's sources use.

Every plugin source (Source/, the generated module's unity files included) is parsed with libclang using the
build's compile commands. Each reference from plugin code to a declaration of the engine stand-in
(EngineStandIn/<Module>/...) is kept: included headers, types, functions, fields, enum constants, macros and
the engine virtuals the plugin overrides.

  --json FILE   writes the references (module, header, kind, name, declaration line, plugin files)
  --check       lists what no table EngineStandIn/<Module>/API.md holds; exit status 1 when anything is missing
  --surface FILE reads the references from a file --json wrote instead of parsing the sources again
  --add-missing adds a row for each of those to its module's table, under its header, with the stand-in's
                declaration and the status `unsettled` (not looked up yet), for someone to check against the
                reference

Needs Debian's python3-clang (run it with /usr/bin/python3).
"""
import argparse
import collections
import json
import os
import re
import shlex
import sys
from multiprocessing import Pool

import clang.cindex as ci

PLUGIN_MODULES = {'ZizevaProtobuf', 'ZizevaConnect', 'ZizevaCentrifuge', 'ZizevaProto', 'Zizeva', 'ZizevaEditor'}
FUNCTION_KINDS = {ci.CursorKind.CXX_METHOD, ci.CursorKind.FUNCTION_DECL, ci.CursorKind.FUNCTION_TEMPLATE,
                  ci.CursorKind.CONSTRUCTOR, ci.CursorKind.DESTRUCTOR, ci.CursorKind.CONVERSION_FUNCTION}
MEMBER_OF_TYPE_KINDS = {'CONSTRUCTOR', 'DESTRUCTOR', 'CONVERSION_FUNCTION'}

ROOT = BUILD = None


def usable_processors():
    """How many processors this process may run on: those of its affinity (a CI runner or taskset may give it fewer
    than the machine has)."""
    return len(os.sched_getaffinity(0)) or 1


def engine_location(path):
    """(module, include path) of a stand-in file, or None for anything else."""
    if not path:
        return None
    path = os.path.abspath(path)
    standin = os.path.join(ROOT, 'EngineStandIn') + '/'
    generated = os.path.join(BUILD, 'Generated') + '/'
    if path.startswith(standin):
        rel = path[len(standin):]
        match = re.match(r'([^/]+)/(?:Public|Private|Classes)/(.*)', rel)
        return (match.group(1), match.group(2)) if match else (rel.split('/')[0], rel)
    if path.startswith(generated):
        module = path[len(generated):].split('/')[0]
        return None if module in PLUGIN_MODULES else (module, os.path.basename(path))
    return None


def qualified_name(cursor):
    parts = []
    while cursor is not None and cursor.kind != ci.CursorKind.TRANSLATION_UNIT:
        if cursor.spelling:
            parts.append(cursor.spelling)
        cursor = cursor.semantic_parent
    return '::'.join(reversed(parts))


def parse_arguments(command, source):
    arguments = []
    words = shlex.split(command)[1:]
    skip = False
    for word in words:
        if skip:
            skip = False
            continue
        if word == '-o':
            skip = True
            continue
        if word in ('-c', source) or word.startswith('-W') or word.startswith('-fdiagnostics'):
            continue
        arguments.append(word)
    return arguments + ['-Wno-everything']


RECORD_KINDS = {ci.CursorKind.CLASS_DECL, ci.CursorKind.STRUCT_DECL, ci.CursorKind.CLASS_TEMPLATE,
                ci.CursorKind.ENUM_DECL, ci.CursorKind.UNION_DECL}


def written_at(lines, location, target):
    """Whether the plugin's own text names the target where the reference stands.

    A reference a macro's body makes (a log category's base class, the formatting a log line expands to) or an
    implicit conversion stands where the macro or the converted argument is written, under another name: such
    references belong to the macro or the type the plugin wrote, not to the plugin's surface."""
    name = target.spelling
    if name.startswith('operator'):
        return True
    if target.kind in (ci.CursorKind.CONSTRUCTOR, ci.CursorKind.DESTRUCTOR):
        name = name.lstrip('~')
    name = name.split('<')[0]
    if location.line < 1 or location.line > len(lines):
        return False
    return lines[location.line - 1][location.column - 1:].lstrip('~').startswith(name)


def scan(entry):
    source, command = entry
    tu = ci.Index.create().parse(source, args=parse_arguments(command, source),
                                 options=ci.TranslationUnit.PARSE_DETAILED_PROCESSING_RECORD)
    errors = [str(d) for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error][:5]
    found = {}
    plugin_root = os.path.join(ROOT, 'Source') + '/'
    texts = {}

    def text_of(path):
        if path not in texts:
            with open(path, encoding='utf-8', errors='replace') as handle:
                texts[path] = handle.read().split('\n')
        return texts[path]

    def keep(kind, module, header, name, line, user):
        found.setdefault((kind, module, header, name, line), set()).add(user)

    for cursor in tu.cursor.walk_preorder():
        location = cursor.location
        if not location.file or not os.path.abspath(location.file.name).startswith(plugin_root):
            continue
        user = os.path.relpath(location.file.name, ROOT)
        if cursor.kind == ci.CursorKind.INCLUSION_DIRECTIVE:
            included = cursor.get_included_file()
            where = engine_location(included.name if included else None)
            if where:
                keep('include', where[0], where[1], where[1], 0, user)
            continue
        if cursor.kind == ci.CursorKind.MACRO_INSTANTIATION:
            target = cursor.referenced
            where = engine_location(target.location.file.name) if target is not None and target.location.file else None
            if where:
                keep('MACRO', where[0], where[1], cursor.spelling, target.location.line, user)
            continue
        if cursor.kind == ci.CursorKind.CXX_METHOD and any(
                child.kind in (ci.CursorKind.CXX_OVERRIDE_ATTR, ci.CursorKind.CXX_FINAL_ATTR) for child in cursor.get_children()):
            for base_method in overridden_engine_methods(cursor):
                where = engine_location(base_method.location.file.name)
                keep('OVERRIDE', where[0], where[1], qualified_name(base_method), base_method.location.line, user)
            continue
        target = cursor.referenced
        if target is None or cursor.kind == ci.CursorKind.MACRO_DEFINITION or not target.location.file:
            continue
        if target.kind == ci.CursorKind.NAMESPACE:
            continue
        if target.kind in RECORD_KINDS:
            # A type this file knows only by a forward declaration is listed where it is defined.
            target = target.get_definition()
            if target is None or not target.location.file:
                continue
        if not written_at(text_of(location.file.name), location, target):
            continue
        where = engine_location(target.location.file.name)
        if where:
            keep(target.kind.name, where[0], where[1], qualified_name(target), target.location.line, user)
    return source, errors, [list(key) + [sorted(users)] for key, users in found.items()]


def overridden_engine_methods(method):
    """The engine base-class methods of the same name that a plugin override overrides."""
    pending, seen, result = [method.semantic_parent], set(), []
    while pending:
        cls = pending.pop()
        for child in cls.get_children():
            if child.kind != ci.CursorKind.CXX_BASE_SPECIFIER or child.referenced is None:
                continue
            base = child.referenced.get_definition() or child.referenced
            if base.hash in seen:
                continue
            seen.add(base.hash)
            if base.location.file and engine_location(base.location.file.name):
                result += [m for m in base.get_children()
                           if m.kind in (ci.CursorKind.CXX_METHOD, ci.CursorKind.DESTRUCTOR) and m.spelling == method.spelling]
            pending.append(base)
    return result


def read_surface(jobs):
    commands = json.load(open(os.path.join(BUILD, 'compile_commands.json')))
    plugin_root = os.path.join(ROOT, 'Source') + '/'
    entries = []
    for command in commands:
        source = command['file']
        generated_unity = source.startswith(BUILD) and '/ZizevaProto.dir/' in source and 'Unity' in source
        if source.startswith(plugin_root) or generated_unity:
            entries.append((source, command.get('command') or ' '.join(map(shlex.quote, command['arguments']))))
    with Pool(jobs) as pool:
        results = pool.map(scan, sorted(set(entries)), chunksize=1)
    surface = {}
    for source, errors, found in results:
        if errors:
            print(f'{os.path.relpath(source, ROOT)}: does not parse: {errors[0]}', file=sys.stderr)
        for kind, module, header, name, line, users in found:
            entry = surface.setdefault((kind, module, header, name, line), set())
            entry.update(users)
    return surface


def table_rows(module):
    """The rows of a module's table: (header section, API cell, whole row)."""
    path = os.path.join(ROOT, 'EngineStandIn', module, 'API.md')
    if not os.path.exists(path):
        return None
    rows, header = [], ''
    for line in open(path, encoding='utf-8'):
        heading = re.match(r'##\s+`([^`]+)`', line)
        if heading:
            header = heading.group(1)
        elif line.startswith('|') and not re.match(r'\|\s*-', line):
            cells = [cell.strip().replace('\\|', '|') for cell in re.split(r'(?<!\\)\|', line.strip().strip('|'))]
            rows.append((header, cells[0] if cells else '', line))
    return rows


def words(text):
    # Operators first: otherwise `operator` alone would be taken as a word and `operator+` never found.
    return set(re.findall(r'operator\s*[^\sA-Za-z0-9_]+?(?=[`(,\s])|[A-Za-z_~][A-Za-z0-9_]*', text))


def covered(kind, header, name, rows):
    headers = {row[0] for row in rows}
    if kind == 'include':
        return header in headers
    parts = [part for part in name.split('::') if part]
    # A member of a nested type (a widget's FArguments, a slot's arguments) is listed under any enclosing type.
    member, owners = parts[-1], set(parts[:-1]) - {'UE', 'Math', 'Core', 'Slate', 'FArguments'}
    for _, api, line in rows:
        api_words, row_words = words(api), words(line)
        if member in api_words and (not owners or owners & row_words or kind in ('MACRO',)):
            return True
        if owners & api_words and (kind in MEMBER_OF_TYPE_KINDS or member in row_words
                                   or kind == 'ENUM_CONSTANT_DECL' or member.startswith('operator')):
            return True
    return False


UNSETTLED_ROW = 'unsettled: not looked up (search budget); the row was read off the build, its declaration is the stand-in\'s'


def stand_in_declaration(module, header, line):
    """The stand-in's declaration at a line of one of its headers, on one line."""
    for folder in ('Public', 'Classes', 'Private', ''):
        path = os.path.join(ROOT, 'EngineStandIn', module, folder, header)
        if os.path.exists(path):
            lines = open(path, encoding='utf-8').read().split('\n')
            text = lines[line - 1].strip() if 0 < line <= len(lines) else ''
            # Declarations spread over several lines are joined up to their end.
            index = line
            while text and not re.search(r'[;{]\s*$|\)\s*(const)?\s*(override)?\s*$', text) and index < len(lines) and index < line + 4:
                text += ' ' + lines[index].strip()
                index += 1
            return re.sub(r'\s*\{.*$', '', text).replace('|', '\\|')
    return ''


def add_rows(module, items):
    """Adds one row per unlisted use to the module's table, inside the section of its header."""
    path = os.path.join(ROOT, 'EngineStandIn', module, 'API.md')
    text = open(path, encoding='utf-8').read() if os.path.exists(path) else f'# {module}\n'
    sections = re.split(r'(?m)^(?=## )', text)
    by_header = {}
    for index, section in enumerate(sections):
        heading = re.match(r'##\s+`([^`]+)`', section)
        if heading:
            by_header[heading.group(1)] = index
    for kind, header, name, line in items:
        declaration = '' if kind == 'include' else stand_in_declaration(module, header, line)
        if kind == 'ENUM_CONSTANT_DECL':
            declaration = 'enumerator ' + name.split('::')[-1] + ' of ' + '::'.join(name.split('::')[:-1])
        if re.match(r'(class|struct)\s+(\w+_API\s+)?\w+\s*;$', declaration):
            continue  # known here by a forward declaration only; listed where it is defined
        if kind == 'include':
            row = f'| `{header}` (included) | the header | {UNSETTLED_ROW} |'
        else:
            row = f'| `{name.replace("|", chr(92) + "|")}` | `{declaration}` | {UNSETTLED_ROW} |'
        if header not in by_header:
            sections.append(f'## `{header}`\n| API | 5.6 declaration the plugin relies on | Status |\n|---|---|---|\n')
            by_header[header] = len(sections) - 1
        index = by_header[header]
        body = sections[index].rstrip('\n')
        if row not in body:
            sections[index] = body + '\n' + row + '\n\n'
    with open(path, 'w', encoding='utf-8') as out:
        out.write(''.join(sections).rstrip('\n') + '\n')


def main():
    global ROOT, BUILD
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--build', default='build', help='the configured build folder (compile_commands.json)')
    parser.add_argument('--json', help='write the references to this file')
    parser.add_argument('--check', action='store_true', help='list what no module table holds')
    parser.add_argument('--surface', help='read the references from a file written by --json')
    parser.add_argument('--add-missing', action='store_true', help='add rows for what no module table holds')
    parser.add_argument('--jobs', type=int, default=usable_processors(), help=(
        'parsers run side by side (default: one for each processor it may run on, %(default)s)'))
    options = parser.parse_args()
    ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
    BUILD = os.path.abspath(options.build)
    if options.surface:
        surface = {(e['kind'], e['module'], e['header'], e['name'], e['line']): set(e['users'])
                   for e in json.load(open(options.surface))}
    else:
        surface = read_surface(options.jobs)
    if options.json:
        with open(options.json, 'w') as out:
            json.dump([{'kind': k, 'module': m, 'header': h, 'name': n, 'line': l, 'users': sorted(u)}
                       for (k, m, h, n, l), u in sorted(surface.items())], out, indent=1)
    if not options.check and not options.add_missing:
        return 0
    missing = collections.defaultdict(list)
    unlisted = collections.defaultdict(list)
    tables = {}
    for (kind, module, header, name, line), users in sorted(surface.items()):
        if module not in tables:
            tables[module] = table_rows(module)
        rows = tables[module]
        if rows is None or not covered(kind, header, name, rows):
            missing[module].append(f'{kind.lower()} {name} ({header}:{line}) used by {sorted(users)[0]}')
            unlisted[module].append((kind, header, name, line))
    if options.add_missing:
        for module, items in sorted(unlisted.items()):
            add_rows(module, items)
        return 0
    for module, lines in sorted(missing.items()):
        state = 'no table' if tables.get(module) is None else f'{len(lines)} not in the table'
        print(f'{module}: {state}')
        for line in lines:
            print('  ' + line)
    print(f'{sum(len(v) for v in surface.values() if v)} uses of {len(surface)} declarations; '
          f'{sum(len(v) for v in missing.values())} not in a table')
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main())
