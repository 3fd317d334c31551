#!/usr/bin/env python3
"""Reads the plugin's module rules (<Module>.Build.cs) for the Linux build, as the engine's build tool would.

Each Build.cs constructor is evaluated for one target platform (Linux here): platform branches are taken or
skipped, environment variables, File.Exists and Directory.Exists are read, a BuildException the rules throw
stops the reader with its message, and what the rules add to their lists is written
out as CMake variables for cmake/ZizevaModuleRules.cmake:

    set(ZIZEVA_RULES_<Module>_FILE "<path of the Build.cs>")
    set(ZIZEVA_RULES_<Module>_DIR "<folder of the Build.cs>")
    set(ZIZEVA_RULES_<Module>_<Field> "<value or list>")

for every field the rules set (Type, bUseUnity, PublicDependencyModuleNames, PublicDefinitions, ...) and
ThirdParty for the modules named by AddEngineThirdPartyPrivateStaticDependencies. A construct this reader
does not know stops it with the file and line, so a rule is never silently dropped.

usage: ZizevaModuleRules.py --platform Linux --out <file.cmake> <Build.cs>...
"""

import argparse
import os
import re
import sys

LIST_FIELDS = {
    "PublicDependencyModuleNames", "PrivateDependencyModuleNames",
    "PublicIncludePathModuleNames", "PrivateIncludePathModuleNames",
    "DynamicallyLoadedModuleNames",
    "PublicDefinitions", "PrivateDefinitions",
    "PublicIncludePaths", "PrivateIncludePaths", "PublicSystemIncludePaths",
    "PublicAdditionalLibraries", "PublicSystemLibraries", "PublicSystemLibraryPaths",
}
# Scalar fields. PCHUsage, CppStandard, bEnableExceptions and bUseRTTI only matter to the engine's own build
# (precompiled headers, the C++ version every target of ours already uses); they are read so that a typo in
# them still fails. CppCompileWarningSettings.ShadowVariableWarningLevel becomes the compiler's shadow warning
# (see cmake/ZizevaModuleRules.cmake).
SCALAR_FIELDS = {"Type", "bUseUnity", "PCHUsage", "CppStandard", "bEnableExceptions", "bUseRTTI",
                 "CppCompileWarningSettings.ShadowVariableWarningLevel"}
# Fields the 5.6 build tool marks obsolete, with what replaces them: the rules say it the 5.6 way.
OBSOLETE_FIELDS = {"ShadowVariableWarningLevel": "CppCompileWarningSettings.ShadowVariableWarningLevel"}


class RulesError(Exception):
    pass


TOKEN = re.compile(r"""
    (?P<ws>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<string>"(?:[^"\\]|\\.)*")
  | (?P<number>\d+)
  | (?P<name>[A-Za-z_][A-Za-z0-9_]*(?:\.[A-Za-z_][A-Za-z0-9_]*)*)
  | (?P<op>==|!=|&&|\|\||[-+!?:;,(){}\[\]=<>])
""", re.VERBOSE | re.DOTALL)


def tokenize(text, path):
    tokens, pos, line = [], 0, 1
    while pos < len(text):
        match = TOKEN.match(text, pos)
        if not match:
            raise RulesError(f"{path}:{line}: cannot read {text[pos:pos + 20]!r}")
        kind = match.lastgroup
        value = match.group(kind)
        if kind not in ("ws", "comment"):
            tokens.append((kind, value, line))
        line += value.count("\n")
        pos = match.end()
    return tokens


class Reader:
    def __init__(self, path, platform):
        self.path = path
        self.dir = os.path.dirname(os.path.abspath(path))
        self.platform = platform
        self.module = os.path.basename(path)[: -len(".Build.cs")]
        self.tokens = tokenize(open(path, encoding="utf-8").read(), path)
        self.pos = 0
        self.locals = {}
        self.fields = {}

    # Tokens

    def peek(self, offset=0):
        index = self.pos + offset
        return self.tokens[index] if index < len(self.tokens) else ("end", "", self.tokens[-1][2])

    def take(self, value=None):
        token = self.peek()
        if value is not None and token[1] != value:
            self.fail(f"expected {value!r}, found {token[1]!r}")
        self.pos += 1
        return token

    def fail(self, message):
        raise RulesError(f"{self.path}:{self.peek()[2]}: {message}")

    # The file: using lines, then the class with its constructor

    def read(self):
        while self.peek()[1] == "using":
            while self.take()[1] != ";":
                pass
        self.take("public")
        self.take("class")
        name = self.take()[1]
        if name != self.module:
            self.fail(f"the class is {name}, the file names the module {self.module}")
        self.take(":")
        self.take("ModuleRules")
        self.take("{")
        self.take("public")
        self.take(self.module)
        self.take("(")
        self.take("ReadOnlyTargetRules")
        self.take("Target")
        self.take(")")
        self.take(":")
        self.take("base")
        self.take("(")
        self.take("Target")
        self.take(")")
        self.block(True)
        self.take("}")
        if self.peek()[0] != "end":
            self.fail("only the module's rules class may be in the file")
        return self.fields

    def block(self, run):
        self.take("{")
        while self.peek()[1] != "}":
            self.statement(run)
        self.take("}")

    def statement(self, run):
        kind, value, _ = self.peek()
        if value == "if":
            self.take()
            self.take("(")
            condition = self.expression()
            self.take(")")
            self.block(run and bool(condition))
            taken = bool(condition)
            while self.peek()[1] == "else":
                self.take()
                if self.peek()[1] == "if":
                    self.take()
                    self.take("(")
                    condition = self.expression()
                    self.take(")")
                    self.block(run and not taken and bool(condition))
                    taken = taken or bool(condition)
                else:
                    self.block(run and not taken)
                    break
            return
        if value in ("bool", "string", "var"):
            self.take()
            name = self.take()[1]
            self.take("=")
            result = self.expression()
            self.take(";")
            if run:
                self.locals[name] = result
            elif name not in self.locals:
                # Declared in a branch not taken: the rest of that branch may still name it.
                self.locals[name] = None
            return
        if value == "throw":
            # throw new BuildException(message): the engine's build tool stops with the message.
            self.take()
            self.take("new")
            self.take("BuildException")
            (message,) = self.arguments()
            self.take(";")
            if run:
                raise RulesError(f"{self.path}: {message}")
            return
        if value == "AddEngineThirdPartyPrivateStaticDependencies":
            self.take()
            self.take("(")
            self.take("Target")
            names = []
            while self.peek()[1] == ",":
                self.take()
                names.append(self.expression())
            self.take(")")
            self.take(";")
            if run:
                self.fields.setdefault("ThirdParty", []).extend(names)
            return
        if kind == "name" and "." in value:
            field, method = value.rsplit(".", 1)
            if field in LIST_FIELDS and method in ("Add", "AddRange"):
                self.take()
                self.take("(")
                items = [self.expression()] if method == "Add" else self.string_array()
                self.take(")")
                self.take(";")
                if run:
                    self.fields.setdefault(field, []).extend(items)
                return
        if kind == "name" and value in OBSOLETE_FIELDS:
            self.fail(f"{value} is obsolete since Unreal Engine 5.6; say {OBSOLETE_FIELDS[value]} instead")
        if kind == "name" and value in SCALAR_FIELDS:
            self.take()
            self.take("=")
            result = self.expression()
            self.take(";")
            if run:
                self.fields[value] = result
            return
        self.fail(f"the Linux build does not read {value!r} (cmake/ZizevaModuleRules.py)")

    def string_array(self):
        self.take("new")
        self.take("string")
        self.take("[")
        self.take("]")
        return self.listed("{", "}")

    def listed(self, opening, closing):
        """Comma-separated expressions between two delimiters (a trailing comma allowed)."""
        self.take(opening)
        items = []
        while self.peek()[1] != closing:
            items.append(self.expression())
            if self.peek()[1] == ",":
                self.take()
        self.take(closing)
        return items

    # Expressions: ?:, ||, &&, == and !=, +, unary !, primaries

    def expression(self):
        condition = self.disjunction()
        if self.peek()[1] != "?":
            return condition
        self.take()
        when_true = self.expression()
        self.take(":")
        when_false = self.expression()
        return when_true if condition else when_false

    def disjunction(self):
        result = self.conjunction()
        while self.peek()[1] == "||":
            self.take()
            right = self.conjunction()
            result = bool(result) or bool(right)
        return result

    def conjunction(self):
        result = self.comparison()
        while self.peek()[1] == "&&":
            self.take()
            right = self.comparison()
            result = bool(result) and bool(right)
        return result

    def comparison(self):
        left = self.sum()
        while self.peek()[1] in ("==", "!="):
            op = self.take()[1]
            right = self.sum()
            left = (left == right) if op == "==" else (left != right)
        return left

    def sum(self):
        result = self.unary()
        while self.peek()[1] == "+":
            self.take()
            right = self.unary()
            result = f"{result}{right}"
        return result

    def unary(self):
        if self.peek()[1] == "!":
            self.take()
            return not self.unary()
        return self.primary()

    def arguments(self):
        return self.listed("(", ")")

    def primary(self):
        kind, value, _ = self.take()
        if kind == "string":
            return bytes(value[1:-1], "utf-8").decode("unicode_escape")
        if kind == "number":
            return int(value)
        if value == "(":
            result = self.expression()
            self.take(")")
            return result
        if value in ("true", "false"):
            return value == "true"
        if value == "Environment.GetEnvironmentVariable":
            (name,) = self.arguments()
            return os.environ.get(name)
        # A local of a branch not taken has no value (None); the calls on it give none either.
        if value == "Path.Combine":
            parts = self.arguments()
            return None if None in parts else os.path.join(*parts)
        if value == "File.Exists":
            (path,) = self.arguments()
            return None if path is None else os.path.isfile(path)
        if value == "Directory.Exists":
            (path,) = self.arguments()
            return None if path is None else os.path.isdir(path)
        if value == "ModuleDirectory":
            return self.dir
        if value == "Target.Platform":
            return f"UnrealTargetPlatform.{self.platform}"
        if value in self.locals:
            return self.locals[value]
        if kind == "name" and value.split(".")[0] in (
                "UnrealTargetPlatform", "ModuleType", "ModuleRules", "PCHUsageMode", "CppStandardVersion", "WarningLevel"):
            return value
        raise RulesError(f"{self.path}:{self.tokens[self.pos - 1][2]}: the Linux build does not read {value!r}"
                         " (cmake/ZizevaModuleRules.py)")


def cmake_value(value):
    if isinstance(value, bool):
        value = "TRUE" if value else "FALSE"
    if isinstance(value, list):
        value = ";".join(str(item) for item in value)
    text = str(value).replace("\\", "/")
    return '"' + text.replace('"', '\\"').replace("$", "\\$") + '"'


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--platform", default="Linux")
    parser.add_argument("--out", required=True)
    parser.add_argument("rules", nargs="+")
    args = parser.parse_args()
    lines = ["# Written by cmake/ZizevaModuleRules.py from the modules' Build.cs files; do not edit."]
    modules = []
    try:
        for path in args.rules:
            reader = Reader(path, args.platform)
            fields = reader.read()
            modules.append(reader.module)
            prefix = f"ZIZEVA_RULES_{reader.module}"
            lines.append(f"set({prefix}_FILE {cmake_value(os.path.abspath(path))})")
            lines.append(f"set({prefix}_DIR {cmake_value(reader.dir)})")
            for field, value in sorted(fields.items()):
                lines.append(f"set({prefix}_{field} {cmake_value(value)})")
    except RulesError as error:
        print(f"error: {error}", file=sys.stderr)
        return 1
    lines.append(f"set(ZIZEVA_RULES_MODULES {cmake_value(modules)})")
    text = "\n".join(lines) + "\n"
    if not os.path.exists(args.out) or open(args.out, encoding="utf-8").read() != text:
        with open(args.out, "w", encoding="utf-8") as out:
            out.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
