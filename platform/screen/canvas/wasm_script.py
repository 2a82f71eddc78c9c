#!/usr/bin/env python3
"""Marks a program's WebAssembly and its JavaScript with its name and writes the WebAssembly
as a script that the page can load from a file (file://), where the browser fetches
nothing: the bytes in base64, under the program's name.

The mark is a custom section "intersect-program" holding the name, at the module's end: the
page refuses another program's valid module by it (a custom section changes nothing the
module does). A module marked already keeps its one mark.

The JavaScript beside it (PROGRAM.js, emscripten's loader, whose factory has the same name
in every program) gets a last line that sets window.intersectScript to the name: the page
reads it after the script ran and refuses another program's loader by it.

Usage: wasm_script.py WASM PROGRAM OUTPUT
"""
import base64
import re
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


def mark_script(script, program):
    line = f"window.intersectScript = '{program}'; // the program this loader is, for the page\n".encode('ascii')
    if script.endswith(line):
        return script
    return script + (b'' if script.endswith(b'\n') else b'\n') + line


wasm, program, output = sys.argv[1:4]
if not re.fullmatch(r'[a-z0-9-]+', program):
    sys.exit(f'wasm_script.py: {program!r} is not a program name')
with open(wasm, 'rb') as f:
    module = f.read()
if module[:4] != b'\x00asm':
    sys.exit(f'wasm_script.py: {wasm} is not WebAssembly')
marked = mark(module, program)
if marked != module:
    with open(wasm, 'wb') as f:
        f.write(marked)
loader = wasm.removesuffix('.wasm') + '.js'
with open(loader, 'rb') as f:
    script = f.read()
marked_script = mark_script(script, program)
if marked_script != script:
    with open(loader, 'wb') as f:
        f.write(marked_script)
text = base64.b64encode(marked).decode('ascii')
with open(output, 'w', encoding='ascii') as f:
    f.write(f"// {program}.wasm in base64, for the page opened from a file.\n"
            f"(window.intersectWasm = window.intersectWasm || {{}})['{program}'] =\n'{text}';\n")
