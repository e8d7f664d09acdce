#!/usr/bin/env python3
"""Writes the damaged-file corpus that the storage and player-record tests replay.

Usage: generate.py SAVETOOL   (the built savetool program; openssl must be on the path)

packs/    folder packs: one good, the rest truncated, bit-flipped, not gzip, hostile names
binary/   binary save files of the class Tests.Progress (one Int32 member, Level)
records/  encrypted player records under the test key below
"""
import gzip
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TEST_KEY = "0123456789abcdef"
SIGNATURE = 0x6D1F3A85


def write(folder, name, data):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    with open(os.path.join(HERE, folder, name), "wb") as f:
        f.write(data)


def flip(data, at):
    data = bytearray(data)
    data[at] ^= 0x40
    return bytes(data)


def lps(text):
    raw = text.encode()
    assert len(raw) < 128
    return bytes([len(raw)]) + raw


def progress_stream(level):
    """A binary-serialized Tests.Progress with its Level member."""
    out = b"\x00" + struct.pack("<iiii", 1, -1, 1, 0)
    out += b"\x0c" + struct.pack("<i", 2) + lps("Tests")
    out += b"\x05" + struct.pack("<i", 1) + lps("Tests.Progress") + struct.pack("<i", 1)
    out += lps("Level") + b"\x00" + b"\x08" + struct.pack("<i", 2) + struct.pack("<i", level)
    return out + b"\x0b"


def binary_save(payload, signature=SIGNATURE, main=1, sub=5, length=None):
    length = len(payload) if length is None else length
    return struct.pack("<iiii", signature, main, sub, length) + payload


def binary_corpus():
    stream = progress_stream(42)
    packed = gzip.compress(stream, mtime=0)
    write("binary", "good.bin", binary_save(packed))
    write("binary", "uncompressed.bin", binary_save(stream))
    write("binary", "wrong_signature.bin", binary_save(packed, signature=0x12345678))
    write("binary", "too_old.bin", binary_save(packed, main=0))
    write("binary", "short_header.bin", binary_save(packed)[:10])
    write("binary", "huge_length.bin", binary_save(packed, length=0x7FFFFFFF))
    write("binary", "negative_length.bin", binary_save(packed, length=-16))
    write("binary", "truncated_payload.bin", binary_save(packed)[:-7])
    write("binary", "bitflip_gzip.bin", flip(binary_save(packed), 16 + len(packed) // 2))
    write("binary", "bitflip_stream.bin", flip(binary_save(stream), 16 + 30))
    write("binary", "not_a_stream.bin", binary_save(gzip.compress(b"hello, world", mtime=0)))
    write("binary", "empty.bin", b"")


def encrypt(plain, key=TEST_KEY):
    return subprocess.run(
        ["openssl", "enc", "-aes-%d-ecb" % (len(key) * 8), "-K", key.encode().hex(), "-base64",
         "-A"], input=plain, capture_output=True, check=True).stdout


RECORD = (b'{"Coin":1200,"BestScore":350,"N2OSystemLevel":2,"PropellerLevel":1,'
          b'"OfflineEarnLevel":0,"CarId":0,"LastPlayTime":0,"PlayerId":"ANDROID-test",'
          b'"PlayerName":"Player_corpus","UnlockCars":[0,15],"AlreadyWatchAdCount":'
          b'[{"Id":2,"AdCount":1}],"TutorialDone":true,"GameCount":3,"HasModifyName":false}')


def record_corpus():
    good = encrypt(RECORD)
    write("records", "good.json", good)
    write("records", "truncated.json", good[: len(good) // 2])
    write("records", "bitflip.json", flip(good, len(good) // 3))
    write("records", "wrong_key.json", encrypt(RECORD, "fedcba9876543210"))
    write("records", "not_base64.json", b"this is not base64 at all!")
    write("records", "not_json.json", encrypt(b"Coin=1200"))
    write("records", "wrong_types.json", encrypt(b'{"Coin":"many","UnlockCars":7}'))
    write("records", "huge_number.json", encrypt(b'{"CarId":99999999999999999999}'))
    write("records", "deep_nesting.json", encrypt(b"[" * 5000 + b"]" * 5000))
    write("records", "empty.json", b"")
    write("records", "empty_object.json", encrypt(b"{}"))
    write("records", "missing_member.json", encrypt(RECORD.replace(b'"UnlockCars":[0,15],', b"")))


def pack_corpus(savetool):
    work = tempfile.mkdtemp()
    try:
        folder = os.path.join(work, "in")
        os.makedirs(os.path.join(folder, "Sub"))
        with open(os.path.join(folder, "a.txt"), "w") as f:
            f.write("alpha")
        with open(os.path.join(folder, "Sub", "b.txt"), "w") as f:
            f.write("beta")
        # Names of the same length as the hostile ones swapped in below.
        with open(os.path.join(folder, "zzzzzzzzzzzzzzzz.txt"), "w") as f:
            f.write("escape")
        pack = os.path.join(work, "good.pack")
        subprocess.run([savetool, "pack", folder, pack], check=True)
        with open(pack, "rb") as f:
            good = f.read()
    finally:
        shutil.rmtree(work)
    write("packs", "good.pack", good)
    write("packs", "truncated.pack", good[: len(good) // 2])
    write("packs", "bitflip.pack", flip(good, len(good) // 2))
    write("packs", "not_gzip.pack", b"PK\x03\x04 not a gzip stream")
    write("packs", "gzip_of_garbage.pack", gzip.compress(b"\x00\x01garbage" * 10, mtime=0))
    stream = gzip.decompress(good)
    name = b"/zzzzzzzzzzzzzzzz.txt"
    for label, hostile in (("parent", b"/../../../evil_a.txt"), ("inner", b"/Sub/../../evil_b.tx")):
        swapped = stream.replace(name, hostile.ljust(len(name), b"t"))
        assert swapped != stream
        write("packs", "escape_%s.pack" % label, gzip.compress(swapped, mtime=0))
    write("packs", "nrbf_cut.pack", gzip.compress(stream[: len(stream) - 20], mtime=0))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    binary_corpus()
    record_corpus()
    pack_corpus(sys.argv[1])


if __name__ == "__main__":
    main()
