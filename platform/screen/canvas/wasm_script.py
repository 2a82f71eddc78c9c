#!/usr/bin/env python3
"""Writes a program's WebAssembly as a script that the page can load from a file (file://),
where the browser fetches nothing: the bytes in base64, under the program's name.

Usage: wasm_script.py WASM PROGRAM OUTPUT
"""
import base64
import sys

wasm, program, output = sys.argv[1:4]
with open(wasm, 'rb') as f:
    text = base64.b64encode(f.read()).decode('ascii')
with open(output, 'w', encoding='ascii') as f:
    f.write(f"// {program}.wasm in base64, for the page opened from a file (page.js).\n"
            f"(window.intersectWasm = window.intersectWasm || {{}})['{program}'] =\n'{text}';\n")
