#!/usr/bin/env python3
"""Compares two renders of the same input sample by sample and prints how far apart they are.

usage: compare_renders.py A.wav B.wav

Reads 16/24-bit PCM and 32-bit float WAV files (render with --bits 32 to compare the engine's own floats). Prints
'identical' when every sample is bit-equal, otherwise the largest difference in dBFS and relative to the larger peak.
Exit status 0 when the files are identical or differ by less than -100 dB relative to the peak, 1 otherwise.
"""
import array
import math
import struct
import sys


def read_wav(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a WAV file")
    pos, fmt, channels, bits, samples = 12, None, None, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt, channels = struct.unpack("<HH", body[:4])
            bits = struct.unpack("<H", body[14:16])[0]
            if fmt == 0xFFFE:
                fmt = struct.unpack("<H", body[24:26])[0]
        elif cid == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if samples is None or fmt is None:
        raise SystemExit(f"{path}: no fmt or data chunk")
    if fmt == 3 and bits == 32:
        out = array.array("f")
        out.frombytes(samples[: len(samples) // 4 * 4])
        return list(out), samples
    if fmt == 1 and bits == 16:
        out = array.array("h")
        out.frombytes(samples[: len(samples) // 2 * 2])
        return [v / 32768.0 for v in out], samples
    if fmt == 1 and bits == 24:
        n = len(samples) // 3
        return [int.from_bytes(samples[3 * i:3 * i + 3], "little", signed=True) / 8388608.0 for i in range(n)], samples
    raise SystemExit(f"{path}: unsupported format {fmt}/{bits} bits")


def db(x):
    return 20.0 * math.log10(x) if x > 0 else -math.inf


def main():
    if sys.argv[1:] in (["-h"], ["--help"]):
        print(__doc__.strip())
        return 0
    if len(sys.argv) != 3 or any(arg.startswith("-") for arg in sys.argv[1:]):
        raise SystemExit(__doc__.strip())
    a, raw_a = read_wav(sys.argv[1])
    b, raw_b = read_wav(sys.argv[2])
    if raw_a == raw_b:
        print("identical")
        return 0
    if len(a) != len(b):
        print(f"different lengths: {len(a)} and {len(b)} samples")
        return 1
    diff = max(abs(x - y) for x, y in zip(a, b))
    peak = max(max(abs(x) for x in a), max(abs(y) for y in b))
    rel = db(diff) - db(peak) if peak > 0 else db(diff)
    print(f"max difference {db(diff):.1f} dBFS, {rel:.1f} dB below the peak ({db(peak):.1f} dBFS)")
    return 0 if rel < -100.0 else 1


if __name__ == "__main__":
    sys.exit(main())
