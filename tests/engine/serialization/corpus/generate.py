#!/usr/bin/env python3
"""Writes the damaged streams of this folder from the real serializer output in
tests/data/nrbf (run from anywhere: python3 generate.py). CorpusTest.cpp lists the error
each one must give; keep the two in step."""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
REAL = HERE.parents[3] / "tests" / "data" / "nrbf"

sealed = (REAL / "wf_sealed_int_null_string.bin").read_bytes()
strings = (REAL / "tv_string_array_nulls_refs.bin").read_bytes()


def i32(value):
    return struct.pack("<i", value)


def header(root=1, major=1, minor=0):
    return b"\x00" + i32(root) + i32(-1) + i32(major) + i32(minor)


def patched(data, offset, new, old_length=None):
    old_length = len(new) if old_length is None else old_length
    return data[:offset] + new + data[offset + old_length:]


END = b"\x0b"

corpus = {
    "truncated_header.bin": sealed[:10],
    "truncated_class_name.bin": sealed[:150],
    "truncated_before_end.bin": sealed[:-1],
    "unknown_record.bin": patched(sealed, 217, b"\x2a"),
    "bitflip_binary_type.bin": patched(sealed, 206, b"\x81"),
    "bitflip_primitive_type.bin": patched(sealed, 208, b"\x04"),
    "missing_library.bin": patched(sealed, 209, i32(9)),
    "huge_member_count.bin": patched(sealed, 177, i32(0x7FFFFFFF)),
    "huge_string_length.bin": patched(sealed, 112, b"\xff\xff\xff\xff\x07", 1),
    "null_run_in_class.bin": patched(sealed, 217, b"\x0d\x02", 1),
    "missing_reference.bin": patched(strings, 0x50, i32(99)),
    "duplicate_id.bin": patched(strings, 0x2C, i32(2)),
    "missing_root.bin": header(root=5) + b"\x10" + i32(1) + i32(0) + END,
    "bad_version.bin": header(major=2) + END,
    "not_nrbf.bin": b"\x1f\x8b\x08\x00not a stream",
    "huge_primitive_array.bin": header() + b"\x0f" + i32(1) + i32(0x7FFFFFFF) + b"\x08" + END,
    "huge_null_run.bin": header() + b"\x10" + i32(1) + i32(1) + b"\x0e" + i32(0x7FFFFFFF) + END,
    "huge_object_array.bin": header() + b"\x10" + i32(1) + i32(0x7FFFFFFF) + b"\x0e"
    + i32(0x7FFFFFFF) + END,
    "unknown_metadata.bin": header() + b"\x01" + i32(1) + i32(77) + END,
    "invalid_char.bin": header() + b"\x10" + i32(1) + i32(1) + b"\x08\x03\xff" + END,
    "method_call.bin": header() + b"\x15" + END,
    "rank_too_big.bin": header() + b"\x07" + i32(1) + b"\x00" + i32(33) + END,
    "deep_nesting.bin": header()
    + b"".join(b"\x10" + i32(level + 1) + i32(1) for level in range(300))
    + b"\x0a" + END,
}

for name, data in corpus.items():
    (HERE / name).write_bytes(data)
