#!/usr/bin/env python3
"""Marks a program's WebAssembly with its name and writes it as a script that the page can
load from a file (file://), where the browser fetches nothing: the bytes in base64, under
the program's name.

The mark is a custom section "intersect-program" holding the name, at the module's end: the
page refuses another program's valid module by it (a custom section changes nothing the
module does). A module marked already keeps its one mark.

Usage: wasm_script.py WASM PROGRAM OUTPUT
"""
import base64
import sys

SECTION = b'intersect-program'


def leb128(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def mark(module, program):
    payload = leb128(len(SECTION)) + SECTION + program.encode('ascii')
    section = b'\x00' + leb128(len(payload)) + payload
    return module if module.endswith(section) else module + section


wasm, program, output = sys.argv[1:4]
with open(wasm, 'rb') as f:
    module = f.read()
if module[:4] != b'\x00asm':
    sys.exit(f'wasm_script.py: {wasm} is not WebAssembly')
marked = mark(module, program)
if marked != module:
    with open(wasm, 'wb') as f:
        f.write(marked)
text = base64.b64encode(marked).decode('ascii')
with open(output, 'w', encoding='ascii') as f:
    f.write(f"// {program}.wasm in base64, for the page opened from a file.\n"
            f"(window.intersectWasm = window.intersectWasm || {{}})['{program}'] =\n'{text}';\n")
