#!/usr/bin/env python3
"""Writes text/Cp932Table.cpp, the decoding table of code page 932, from the C library's converter
(iconv's CP932), with the bytes it refuses but Windows defines added. The program then reads its
texts without loading the converter or building a table at start.

    scripts/make-cp932-table.py > text/Cp932Table.cpp
"""
import ctypes
import ctypes.util
import sys

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                       ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
libc.iconv_close.argtypes = [ctypes.c_void_p]

NONE = 0xFFFF
cd = libc.iconv_open(b"UTF-16LE", b"CP932")
if cd in (None, ctypes.c_void_p(-1).value):
    sys.exit("the C library has no CP932 converter")


def decode_one(code: bytes) -> int:
    """The one UTF-16 unit the converter makes of `code`, or NONE."""
    libc.iconv(cd, None, None, None, None)
    inbuf = ctypes.create_string_buffer(code, len(code))
    outbuf = ctypes.create_string_buffer(8)
    in_ptr = ctypes.c_char_p(ctypes.addressof(inbuf))
    out_ptr = ctypes.c_char_p(ctypes.addressof(outbuf))
    in_left = ctypes.c_size_t(len(code))
    out_left = ctypes.c_size_t(8)
    r = libc.iconv(cd, ctypes.byref(in_ptr), ctypes.byref(in_left), ctypes.byref(out_ptr), ctypes.byref(out_left))
    if r == ctypes.c_size_t(-1).value or in_left.value != 0 or 8 - out_left.value != 2:
        return NONE
    return outbuf.raw[0] | outbuf.raw[1] << 8


def lead_byte(b: int) -> bool:
    return 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC


LEADS = [b for b in range(0x81, 0xFD) if lead_byte(b)]
TRAILS = range(0x40, 0xFD)

single = [b if b < 0x80 else (NONE if lead_byte(b) else decode_one(bytes([b]))) for b in range(256)]
# Bytes the converter refuses but the Windows table defines.
single[0x80] = 0x0080
single[0xA0] = 0xF8F0
single[0xFD], single[0xFE], single[0xFF] = 0xF8F1, 0xF8F2, 0xF8F3
pairs = [NONE if t == 0x7F else decode_one(bytes([lead, t])) for lead in LEADS for t in TRAILS]
libc.iconv_close(cd)


def rows(values, per_line):
    out = []
    for i in range(0, len(values), per_line):
        out.append("    " + " ".join(f"0x{v:04X}," for v in values[i:i + per_line]))
    return "\n".join(out)


print(f"""// Made by scripts/make-cp932-table.py from the C library's CP932 converter; not edited by hand.
#include "text/Cp932Table.h"

namespace cp932::table {{

const std::array<char16_t, 256> kSingle = {{{{
{rows(single, 12)}
}}}};

const std::array<char16_t, kLeadBytes * kTrailBytes> kPairs = {{{{
{rows(pairs, 12)}
}}}};

}} // namespace cp932::table""")
