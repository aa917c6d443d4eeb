#!/usr/bin/env python3
"""Writes SAMPLE.kpg, a small ECU program image for the demo and the tests.

Vector table and code as S1 lines, calibration tables as S2, the identification block as S3,
all in ascending address order inside the 128 KiB flash, and an S9 end line.
"""
import os


def record(kind, address, address_bytes, data):
    body = address.to_bytes(address_bytes, "big") + bytes(data)
    body = bytes([len(body) + 1]) + body
    return kind + body.hex().upper() + "%02X" % (~sum(body) & 0xFF)


def lines_for(kind, address_bytes, start, data):
    return [record(kind, start + i, address_bytes, data[i:i + 16]) for i in range(0, len(data), 16)]


def code_bytes(count):
    seed = 0x2A5F
    out = []
    for _ in range(count):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        out.append((seed >> 16) & 0xFF)
    return out


vectors = []
for v in range(64):
    vectors += (0x0400 + 4 * v).to_bytes(4, "big")
code = code_bytes(0x1400 - 10)
tables = [(i * 3 + (i >> 4)) & 0xFF for i in range(0x400)]
ident = list(b"DEMO ECU 128K SAMPLE PROGRAM V1.0".ljust(64, b"\0"))

lines = [record("S0", 0, 2, b"SAMPLE.KPG DEMO PROGRAM")]
lines += lines_for("S1", 2, 0x0000, vectors)
lines += lines_for("S1", 2, 0x0400, code)
lines += lines_for("S2", 3, 0x18000, tables)
lines += lines_for("S3", 4, 0x1FF00, ident)
lines.append(record("S9", 0x0400, 2, b""))

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "SAMPLE.kpg"), "w",
          newline="\r\n") as f:
    f.write("\n".join(lines) + "\n")
