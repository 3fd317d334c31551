#!/usr/bin/env python3
r"""Lists every non-ASCII byte of the plugin's source text that is not in a comment: in a string or character
literal above all, where it would become part of the program's text.

MSVC reads a source file without a byte order mark in the user's code page unless told otherwise, so an
ellipsis (U+2026) written straight into a TEXT or LOCTEXT literal in UTF-8 shows as three other characters on a Western Windows.
The plugin writes such characters as universal character names instead (TEXT("\u2026")), which every compiler
reads the same way whatever the file's encoding. Comments may keep theirs: no compiler turns them into text.

The C++ sources are read token by token as far as literals and comments go: // and /* */ comments (a line
comment continued by a backslash at its end included), string and character literals with their encoding
prefixes (u8, u, U, L), raw strings (R"delim(...)delim") and the digit separators of numbers (1'000), which are
not character literals. C# sources (Build.cs) have the same comments and literals, and verbatim strings (@"...").

  ascii_literals.py PATH...   the files to check, or folders whose sources (.h .hpp .inl .cpp .c .cs) are
                              checked; prints file:line:column and what was found for each finding, and exits
                              with status 1 when there is any, 2 when a path cannot be read.
"""
import os
import sys

SOURCE_SUFFIXES = ('.h', '.hpp', '.inl', '.cpp', '.c', '.cs')
LITERAL_PREFIXES = {'u8', 'u', 'U', 'L', 'R', 'u8R', 'uR', 'UR', 'LR'}


def starts_character(data, offset):
    """Whether the byte at offset is non-ASCII and begins a character: a UTF-8 lead byte, or any other non-ASCII
    byte that does not continue one (so that each character is reported once, and a stray byte too)."""
    byte = data[offset]
    if byte < 0x80:
        return False
    if byte >= 0xC0 or offset == 0:
        return True
    return data[offset - 1] < 0x80


def findings(data, csharp=False):
    """(line, column, offset, what) of every non-ASCII byte of a file's bytes outside its comments, in order;
    what is 'string literal', 'character literal' or 'code'. Columns count bytes from 1."""
    found = []
    line, line_start = 1, 0
    i, end = 0, len(data)

    def report(start, stop, what):
        nonlocal line, line_start
        k = start
        while k < stop:
            byte = data[k]
            if byte == 0x0A:
                line, line_start = line + 1, k + 1
            elif starts_character(data, k):
                found.append((line, k - line_start + 1, k, what))
            k += 1

    def skip_counting(start, stop):
        nonlocal line, line_start
        newlines = data.count(b'\n', start, stop)
        if newlines:
            line += newlines
            line_start = data.rindex(b'\n', start, stop) + 1

    def quoted_end(start, quote):
        """The offset after the closing quote of a literal whose opening quote is at start."""
        k = start + 1
        while k < end:
            byte = data[k]
            if byte == 0x5C:  # backslash: the next byte is escaped
                k += 2
                continue
            if byte == quote or byte == 0x0A:
                return k + 1
            k += 1
        return end

    while i < end:
        byte = data[i]
        # Comments
        if data.startswith(b'//', i):
            k = i
            while True:
                k = data.find(b'\n', k)
                if k < 0:
                    k = end
                    break
                # A backslash at the end of the line continues the comment on the next one.
                body = data[i:k].rstrip(b'\r')
                if not csharp and body.endswith(b'\\'):
                    k += 1
                    continue
                break
            skip_counting(i, k)
            i = k
            continue
        if data.startswith(b'/*', i):
            k = data.find(b'*/', i + 2)
            k = end if k < 0 else k + 2
            skip_counting(i, k)
            i = k
            continue
        # Identifiers, and the encoding prefixes of literals
        if byte == 0x5F or 0x41 <= byte <= 0x5A or 0x61 <= byte <= 0x7A or (csharp and byte == 0x40):
            k = i + 1
            while k < end and (data[k] == 0x5F or chr(data[k]).isalnum()) and data[k] < 0x80:
                k += 1
            word = data[i:k].decode('ascii')
            if csharp and word == '@' and k < end and data[k] == 0x22:
                # A verbatim string: "" is a quote, nothing else is escaped.
                m = k + 1
                while m < end:
                    if data[m] == 0x22:
                        if m + 1 < end and data[m + 1] == 0x22:
                            m += 2
                            continue
                        break
                    m += 1
                report(i, min(m + 1, end), 'string literal')
                i = min(m + 1, end)
                continue
            if not csharp and word in LITERAL_PREFIXES and k < end and data[k] in (0x22, 0x27):
                if word.endswith('R') and data[k] == 0x22:
                    opening = data.find(b'(', k + 1)
                    if opening >= 0:
                        delimiter = data[k + 1:opening]
                        closing = data.find(b')' + delimiter + b'"', opening + 1)
                        stop = end if closing < 0 else closing + len(delimiter) + 2
                        report(i, stop, 'string literal')
                        i = stop
                        continue
                stop = quoted_end(k, data[k])
                report(i, stop, 'string literal' if data[k] == 0x22 else 'character literal')
                i = stop
                continue
            i = k
            continue
        # Numbers: a quote between digits is a separator (1'000'000), not a character literal.
        if 0x30 <= byte <= 0x39 or (byte == 0x2E and i + 1 < end and 0x30 <= data[i + 1] <= 0x39):
            k = i + 1
            while k < end:
                c = data[k]
                if c in (0x2B, 0x2D) and data[k - 1] in b'eEpP':
                    k += 1
                elif c == 0x27 and not csharp and k + 1 < end and chr(data[k + 1]).isalnum() and data[k + 1] < 0x80:
                    k += 1
                elif c < 0x80 and (chr(c).isalnum() or c in (0x5F, 0x2E)):
                    k += 1
                else:
                    break
            i = k
            continue
        if byte == 0x22 or byte == 0x27:
            stop = quoted_end(i, byte)
            report(i, stop, 'string literal' if byte == 0x22 else 'character literal')
            i = stop
            continue
        if byte == 0x0A:
            line, line_start = line + 1, i + 1
        elif starts_character(data, i):
            found.append((line, i - line_start + 1, i, 'code'))
        i += 1
    return found


def character_at(data, offset):
    """The character a UTF-8 sequence at offset spells, and its universal character name; or None."""
    for length in (2, 3, 4):
        try:
            character = data[offset:offset + length].decode('utf-8')
        except UnicodeDecodeError:
            continue
        if len(character) == 1:
            code = ord(character)
            return character, ('\\u%04X' % code) if code <= 0xFFFF else ('\\U%08X' % code)
    return None


def sources(paths):
    for path in paths:
        if os.path.isdir(path):
            for root, dirs, files in os.walk(path):
                dirs.sort()
                for name in sorted(files):
                    if name.endswith(SOURCE_SUFFIXES):
                        yield os.path.join(root, name)
        else:
            yield path


def main(argv):
    if not argv or argv[0] in ('-h', '--help'):
        print(__doc__.strip())
        return 0 if argv else 2
    count = 0
    for path in sources(argv):
        try:
            with open(path, 'rb') as source:
                data = source.read()
        except OSError as error:
            print(f'{path}: cannot be read: {error.strerror}', file=sys.stderr)
            return 2
        for line, column, offset, what in findings(data, csharp=path.endswith('.cs')):
            count += 1
            character = character_at(data, offset)
            if character is None:
                detail = 'a byte 0x%02X that is not UTF-8' % data[offset]
            else:
                detail = "U+%04X '%s'; write it as %s" % (ord(character[0]), character[0], character[1])
            if what == 'code':
                print(f'{path}:{line}:{column}: non-ASCII text outside a comment or literal: {detail}')
            else:
                print(f'{path}:{line}:{column}: non-ASCII byte in a {what}: {detail}')
    if count:
        sys.stdout.flush()
        print(f'{count} non-ASCII character(s) outside comments; the sources hold ASCII only there', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
