#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (run by hand; the seeds are kept in git)."""
import os
import struct
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))


def ext_bytes(value):
    """The 80-bit encoding (significand, sign and exponent) of a finite decimal or Fraction."""
    f = Fraction(value)
    if f == 0:
        return bytes(10)
    sign = 0x8000 if f < 0 else 0
    f = abs(f)
    e = f.numerator.bit_length() - f.denominator.bit_length()
    while Fraction(2) ** e > f:
        e -= 1
    while Fraction(2) ** (e + 1) <= f:
        e += 1
    sig = f / Fraction(2) ** (e - 63)
    n = round(sig)  # ties to even, as Python's round does
    if n == 1 << 64:
        n >>= 1
        e += 1
    return struct.pack('<QH', n, sign | (e + 16383))


def scaled_bytes(hexfloat):
    """A value as the clip target's scaled encoding: significand, exponent offset, sign."""
    text = hexfloat.rstrip('L')
    negative = text.startswith('-')
    mantissa, p = text.lstrip('-')[2:].split('p')
    whole, frac = mantissa.split('.') if '.' in mantissa else (mantissa, '')
    sig = int(whole + frac, 16)
    e = int(p) - 4 * len(frac) + 63
    while sig >= 1 << 64:
        sig >>= 1
        e += 1
    return struct.pack('<QbB', sig, e, 1 if negative else 0)


def write(target, name, data):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


# real_to_text: the report's examples, width 5, max_len 10, and a few odd arguments.
examples = [('-20', 1), ('34.0940581542', 1), ('19.4', 1), ('0.5', 3), ('0.7071067812', 2), ('0', 2),
            ('0.125', 2), ('-0.004', 2), ('9.996', 2), ('-11.2500171761', 2), ('12345678.9', 2),
            ('1e36', 2), ('2.675', 2), ('-0.005', 2)]
for i, (v, dec) in enumerate(examples):
    write('real_to_text', 'example%02d' % i, ext_bytes(v) + struct.pack('<hhh', 5, dec, 10))
write('real_to_text', 'wide', ext_bytes('123.456') + struct.pack('<hhh', 300, 0, 300))
write('real_to_text', 'decimals_negative', ext_bytes('-2.4') + struct.pack('<hhh', 0, -32768, 10))
write('real_to_text', 'largest', bytes.fromhex('ffffffffffffffff') + struct.pack('<H', 0x7ffe) +
      struct.pack('<hhh', 5, 18, 255))
write('real_to_text', 'subnormal', bytes.fromhex('0100000000000000') + struct.pack('<H', 0) +
      struct.pack('<hhh', 5, 18, 255))


# clip_segment: the documented cases on (0, 0)-(10, 10) and the segments through a corner.
def ints(*values):
    out = b''
    for v in values:
        out += scaled_bytes(float(v).hex()) if v != 0 else bytes(10)
    return out


window = ints(0, 0, 10, 10)
cases = [(1, 1, 9, 5), (-5, 20, 15, 20), (-5, 5, 15, 5), (-5, 8, 3, 20), (-2, 12, 12, -2), (0, 10, 10, 10),
          (3, 3, 3, 3), (-3, -3, -3, -3)]
for i, seg in enumerate(cases):
    write('clip_segment', 'case%d' % i, b'\0' + ints(*seg) + window)
corners = [
    ('-0xe.896dd2934bb1ecep+0', '0xc.4ac6f2d522f5f68p+1', '0x9.3b6f997a0a4d8e1p-1', '0xa.bcdd0a02cddf6f6p-1'),
    ('0xc.44b6e949a5d8f67p+1', '0xc.4ac6f2d522f5f68p+1', '0xa.c4906685f5b271fp-1', '0xa.bcdd0a02cddf6f6p-1'),
    ('-0xe.03e52f4a0643ec3p+0', '-0xe.117d9a3a1f56103p-3', '0xa.56a554bbe3dce6cp+0', '0xa.60acb1e9c6cea5p-3'),
    ('0xc.1253bc7e6aa3ec9p+1', '-0xf.ca2c570c9914aabp+0', '0xf.5e54e9477bc03f9p-1', '0xa.5768c47659be329p-2'),
    ('0xe.a2653c92bf6c1b7p+0', '-0xd.0718a7c14928032p+0', '-0xf.e13ffbdc20313f1p-1', '0xb.3f34dd610142b36p+1'),
    ('-0x9.44ca79257ed836ep-1', '-0xd.0718a7c14928032p+0', '0x8.f84ffef7080c4fcp+1', '0xb.3f34dd610142b36p+1'),
    ('0xe.a2653c92bf6c1b7p+0', '0xb.838c53e0a494019p+1', '-0xf.e13ffbdc20313f1p-1', '-0xc.7e69bac2028566dp+0'),
    ('-0x9.44ca79257ed836ep-1', '0xb.838c53e0a494019p+1', '0x8.f84ffef7080c4fcp+1', '-0xc.7e69bac2028566dp+0'),
]
for i, seg in enumerate(corners):
    write('clip_segment', 'corner%d' % i, b'\0' + b''.join(scaled_bytes(v) for v in seg) + window)
# The driver's two lines on its window, as plain encodings.
driver_window = b''.join(ext_bytes(v) for v in ('-20', '-20', '34.0940581542351454', '19.4'))
write('clip_segment', 'driver_line1', b'\1' + b''.join(ext_bytes(v) for v in
      ('-5', '-144.221359', '-5', '138.621359')) + driver_window)

# The plot-file prompt's line reading.
for name, text in [('name', b'plot.plt\n'), ('empty', b''), ('empty_line', b'\n'), ('no_line_end', b'a:\\x.dat'),
                   ('crlf', b'plot.plt\r\n'), ('two_lines', b'first\nsecond\n'), ('long', b'x' * 300 + b'\nnext'),
                   ('bytes', bytes(range(256)))]:
    write('read_line', name, text)

# The viewer's writers: the golden plots, and the streams whose drawing grows with a
# number (a wide pen, a large character size, a long label, coordinates far off the sheet).
GOLDEN = os.path.join(HERE, '..', 'golden')
for name in ('o0', 'o1'):
    with open(os.path.join(GOLDEN, 'intersect-plot-%s.plt' % name), 'rb') as f:
        write('plot_writers', 'golden-' + name, f.read())
for name, text in [('wide_pen', b'IN;SP1;PW1000;PD0,0,5000,5000;SP0;'),
                   ('large_characters', b'IN;SP2;SI10,20;LBABC\x03;SP0;'),
                   ('long_label', b'IN;SP3;LB' + b'intersect ' * 800 + b'\x03;SP0;'),
                   ('far_off', b'IN;SP1;PD0,0,1000000,1000000,-1073741823,1073741823;SP0;')]:
    write('plot_writers', name, text)

# The viewer's command line: arguments separated by zero bytes.
for name, words in [('draw', [b'plot.plt', b'plot.pdf']), ('dpi', [b'--dpi', b'300', b'plot.plt', b'plot.PNG']),
                    ('dpi_equals', [b'--dpi=72', b'p', b'o.svg']), ('format', [b'--format=png', b'-', b'-']),
                    ('info', [b'--info', b'plot.plt']), ('help', [b'--help', b'plot.plt']),
                    ('end_of_options', [b'--', b'-x', b'-.pdf']), ('bad_dpi', [b'--dpi', b'150x', b'a', b'b.png']),
                    ('control', [b'a\nb', b'\x1b[2J.eps'])]:
    write('plot_view_command_line', name, b'\0'.join(words))
