#!/usr/bin/env python3
"""Generates the named UI string table from resources/strings/LocRes.tsv.

Writes two files:
  LocRes.h         the enum of keys; rewritten only when the key list changes,
                   so that editing a text does not rebuild every user of the enum;
  LocResTexts.cpp  the key names and English texts.

The TSV has one entry per line: key, a tab, the English text with the escapes
\\r \\n \\t \\\\. Lines starting with '#' and blank lines are skipped.
"""
import re
import sys


def unescape(text):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == '\\' and i + 1 < len(text):
            n = text[i + 1]
            out.append({'r': '\r', 'n': '\n', 't': '\t', '\\': '\\'}.get(n, '\\' + n))
            i += 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def cpp_literal(text):
    out = []
    for c in text:
        if c == '\\':
            out.append('\\\\')
        elif c == '"':
            out.append('\\"')
        elif c == '\r':
            out.append('\\r')
        elif c == '\n':
            out.append('\\n')
        elif c == '\t':
            out.append('\\t')
        elif c == '?':
            out.append('\\?')  # keeps "??" sequences from ever reading as trigraphs
        else:
            out.append(c)
    return 'u"' + ''.join(out) + '"'


def write_if_changed(path, content):
    try:
        with open(path, encoding='utf-8') as f:
            if f.read() == content:
                return
    except OSError:
        pass
    with open(path, 'w', encoding='utf-8', newline='\n') as f:
        f.write(content)


def main():
    if len(sys.argv) != 4:
        sys.exit('usage: gen_locres.py LocRes.tsv LocRes.h LocResTexts.cpp')
    tsv, header, source = sys.argv[1:]
    entries = []
    seen = {}
    with open(tsv, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            if '\t' not in line:
                sys.exit(f'{tsv}:{number}: no tab between key and text')
            key, text = line.split('\t', 1)
            if not re.fullmatch(r'[A-Za-z][A-Za-z0-9_]*', key):
                sys.exit(f'{tsv}:{number}: bad key "{key}"')
            if key.lower() in seen:
                sys.exit(f'{tsv}:{number}: key "{key}" repeats line {seen[key.lower()]} (case ignored)')
            seen[key.lower()] = number
            entries.append((key, unescape(text)))

    lines = ['// Generated from resources/strings/LocRes.tsv by cmake/gen_locres.py. Do not edit.',
             '#pragma once', '', 'namespace kl {', '',
             '// The named UI strings, in the order of the table.',
             'enum LocRes : int {']
    lines += [f'    {key},' for key, _ in entries]
    lines += ['};', '', f'inline constexpr int kLocResCount = {len(entries)};', '',
              '} // namespace kl', '']
    write_if_changed(header, '\n'.join(lines))

    src = ['// Generated from resources/strings/LocRes.tsv by cmake/gen_locres.py. Do not edit.',
           '#include "common/strings/LocResTable.h"', '', 'namespace kl::locres {', '',
           'namespace {', 'const char* const kKeys[] = {']
    src += [f'    "{key}",' for key, _ in entries]
    src += ['};', 'const char16_t* const kTexts[] = {']
    src += [f'    {cpp_literal(text)},' for _, text in entries]
    src += ['};', '} // namespace', '',
            f'static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == {len(entries)});', '',
            f'int count() {{ return {len(entries)}; }}',
            'const char* keyName(int index) { return kKeys[index]; }',
            'const char16_t* englishText(int index) { return kTexts[index]; }', '',
            '} // namespace kl::locres', '']
    write_if_changed(source, '\n'.join(src))


if __name__ == '__main__':
    main()
