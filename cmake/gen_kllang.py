#!/usr/bin/env python3
"""Writes the shipped translation file: the UTF-8 sources joined in the order
given, as UTF-16LE with a byte-order mark and CR LF line ends."""
import sys


def main():
    if len(sys.argv) < 3:
        sys.exit('usage: gen_kllang.py OUTPUT SOURCE...')
    output, sources = sys.argv[1], sys.argv[2:]
    lines = []
    for source in sources:
        with open(source, encoding='utf-8-sig') as f:
            lines += f.read().splitlines()
        lines.append('')
    text = '\r\n'.join(lines) + '\r\n'
    with open(output, 'wb') as f:
        f.write(b'\xff\xfe' + text.encode('utf-16-le'))


if __name__ == '__main__':
    main()
