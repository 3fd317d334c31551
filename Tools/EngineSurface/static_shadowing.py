#!/usr/bin/python3
"""Lists every parameter or local of a static member function of the plugin that has the name of a data member of
its class or of one of its base classes (the plugin's classes and the engine's alike).

MSVC reports such a declaration as C4458 ("declaration hides class member") in static member functions too, and
the editor's build treats it as an error; g++ and clang report nothing there. The plugin's compiled sources (the
modules' unity files, or their sources when the build compiles them one by one) are parsed with libclang using the
build's compile commands, so class scopes, base classes and out-of-line definitions are seen as the compiler sees
them. Declarations and definitions are checked alike; a name written only inside a macro's body is not the
plugin's and is left alone.

  --build DIR   the configured and built build folder (compile_commands.json, the generated headers)
  --jobs N      parsers run side by side

Prints one line per finding (file:line: ...) and exits with status 1 when there is any.
Needs Debian's python3-clang (run it with /usr/bin/python3).
"""
import argparse
import json
import os
import re
import shlex
import sys
from multiprocessing import Pool

import clang.cindex as ci

from engine_surface import PLUGIN_MODULES, parse_arguments, usable_processors

RECORD_KINDS = {ci.CursorKind.CLASS_DECL, ci.CursorKind.STRUCT_DECL, ci.CursorKind.UNION_DECL,
                ci.CursorKind.CLASS_TEMPLATE, ci.CursorKind.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION}
# Declarations in a function body that are not of its scope: a local class's members belong to that class.
NOT_OF_THE_BODY = RECORD_KINDS | {ci.CursorKind.ENUM_DECL}


def plugin_sources(build):
    """(source, command) of every translation unit the build compiles into a plugin module."""
    commands = json.load(open(os.path.join(build, 'compile_commands.json')))
    targets = tuple(f'Source/CMakeFiles/{module}.dir/' for module in PLUGIN_MODULES)
    entries = set()
    for command in commands:
        text = command.get('command') or ' '.join(map(shlex.quote, command['arguments']))
        output = re.search(r'\s-o\s+(\S+)', text)
        if output and output.group(1).startswith(targets):
            entries.add((command['file'], text))
    return sorted(entries)


def data_members(record, seen=None):
    """{name: owning class} of the data members of a class and of its base classes, nearest first."""
    seen = set() if seen is None else seen
    record = record.get_definition() or record
    if record.hash in seen:
        return {}
    seen.add(record.hash)
    members, bases = {}, []
    for child in record.get_children():
        if child.kind == ci.CursorKind.FIELD_DECL or (child.kind == ci.CursorKind.VAR_DECL and child.spelling):
            members.setdefault(child.spelling, record.spelling)
        elif child.kind == ci.CursorKind.CXX_BASE_SPECIFIER:
            # A base that is a template's specialization shows its members on the template's definition.
            candidates = [child.referenced, child.type.get_declaration()] + [
                ref.referenced for ref in child.get_children() if ref.kind == ci.CursorKind.TEMPLATE_REF]
            candidates = [(c.get_definition() or c) for c in candidates
                          if c is not None and c.kind != ci.CursorKind.NO_DECL_FOUND]
            base = next((c for c in candidates if any(True for _ in c.get_children())), None)
            if base is not None:
                bases.append(base)
    for base in bases:
        for name, owner in data_members(base, seen).items():
            members.setdefault(name, owner)
    return members


def body_declarations(cursor):
    """The parameters of a function and the variables its body declares (lambdas' included)."""
    for child in cursor.get_children():
        if child.kind in NOT_OF_THE_BODY:
            continue
        if child.kind in (ci.CursorKind.PARM_DECL, ci.CursorKind.VAR_DECL) and child.spelling:
            yield child
        yield from body_declarations(child)


def scan(entry):
    source, command, plugin_roots = entry
    tu = ci.Index.create().parse(source, args=parse_arguments(command, source))
    errors = [str(d) for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error][:3]
    texts = {}

    def in_plugin(cursor):
        location = cursor.location
        return location.file is not None and os.path.abspath(location.file.name).startswith(plugin_roots)

    def written_here(cursor):
        """Whether the name stands in the plugin's own text where libclang places it (not in a macro's body)."""
        location = cursor.location
        path = location.file.name
        if path not in texts:
            with open(path, encoding='utf-8', errors='replace') as handle:
                texts[path] = handle.read().split('\n')
        lines = texts[path]
        return 0 < location.line <= len(lines) and \
            lines[location.line - 1][location.column - 1:].startswith(cursor.spelling)

    findings = set()
    members_of = {}

    def check(method):
        record = method.semantic_parent
        if record is None or record.kind not in RECORD_KINDS:
            return
        key = (record.get_definition() or record).hash
        if key not in members_of:
            members_of[key] = data_members(record)
        members = members_of[key]
        for declaration in body_declarations(method):
            owner = members.get(declaration.spelling)
            if owner is None or not in_plugin(declaration) or not written_here(declaration):
                continue
            if declaration.kind != ci.CursorKind.PARM_DECL:
                what = 'local'
            elif declaration.semantic_parent == method:
                what = 'parameter'
            else:
                what = "lambda's parameter"
            where = declaration.location
            findings.add((os.path.abspath(where.file.name), where.line, where.column,
                          f"{what} '{declaration.spelling}' of the static member function "
                          f"{record.spelling}::{method.spelling} hides the data member {owner}::{declaration.spelling}"))

    def visit(cursor):
        for child in cursor.get_children():
            if not in_plugin(child):
                continue
            if child.kind in (ci.CursorKind.CXX_METHOD, ci.CursorKind.FUNCTION_TEMPLATE) and child.is_static_method():
                check(child)
            elif child.kind == ci.CursorKind.NAMESPACE or child.kind in RECORD_KINDS:
                visit(child)

    visit(tu.cursor)
    return source, errors, sorted(findings)


def run(entries, roots, jobs):
    """(findings, parse errors) over translation units, (source, compile command) each; only declarations in files
    under the roots are the plugin's."""
    plugin_roots = tuple(os.path.abspath(root) + '/' for root in roots)
    with Pool(jobs) as pool:
        results = pool.map(scan, [(source, command, plugin_roots) for source, command in entries], chunksize=1)
    findings, errors = set(), []
    for source, source_errors, found in results:
        if source_errors:
            errors.append(f'{source}: does not parse: {source_errors[0]}')
        findings.update(found)
    return sorted(findings), errors


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--build', default='build')
    parser.add_argument('--jobs', type=int, default=usable_processors(), help=(
        'parsers run side by side (default: one for each processor it may run on, %(default)s)'))
    options = parser.parse_args()
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
    build = os.path.abspath(options.build)
    entries = plugin_sources(build)
    if not entries:
        print(f'{build}: no plugin sources in compile_commands.json', file=sys.stderr)
        return 1
    # The plugin's own files: its sources and the headers the header tool writes for its modules.
    roots = [os.path.join(root, 'Source')] + [os.path.join(build, 'Generated', module) for module in PLUGIN_MODULES]
    findings, errors = run(entries, roots, options.jobs)
    for error in errors:
        print(error, file=sys.stderr)
    for path, line, column, message in findings:
        print(f'{os.path.relpath(path, root)}:{line}:{column}: {message}')
    print(f'{len(entries)} translation units; {len(findings)} parameters or locals of static member functions '
          'hide a data member')
    return 1 if findings or errors else 0


if __name__ == '__main__':
    sys.exit(main())
