#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into the folders beside this script.

conversion_fuzzer: each small JPEG and PNG fixture of tests/fixtures, behind nine
bytes of settings (maximum width, maximum height, quality; each a tag byte and a
16-bit value, tag 0 reading the value as a signed 16-bit number, tag 3 choosing a
special value). flags_fuzzer: argument vectors, NUL-separated. tsout_fuzzer:
file names, NUL-separated. paths_fuzzer: a folder and a name, NUL-separated.
profile_fuzzer: a choice byte, then the small profiles of tests/fixtures/colour
as APP2 payloads (each behind a 16-bit length, split in chunks), or the colour
PNG fixtures after their signature.
The files named crash-* are inputs that once crashed a target, kept as seeds.
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
FIXTURES = HERE.parent.parent / "tests" / "fixtures"


def setting(tag, value):
    return bytes([tag]) + struct.pack(">H", value & 0xFFFF)


# (width, height, quality): shrink to 4 wide, to 3 high, keep the size (a big
# limit), a negative width, and the special values 0 / 16383 / INT64_MAX.
SETTINGS = [
    setting(0, 4) + setting(0, 0) + setting(0, 80),
    setting(0, 0) + setting(0, 3) + setting(0, 50),
    setting(0, 800) + setting(0, 0) + setting(0, 100),
    setting(0, -5) + setting(0, 0) + setting(0, 1),
    setting(3, 6) + setting(3, 0) + setting(3, 3),
    setting(3, 10) + setting(0, 0) + setting(0, 80),
]

FLAGS = [
    [b"imgb64", b"-dir", b"fotos"],
    [b"imgb64", b"--width=0x320", b"-dir=x", b"-ts"],
    [b"imgb64", b"-quality", b"101", b"-dir", b"a"],
    [b"imgb64", b"-h"],
    [b"imgb64", b"-tsgroup=false", b"-height", b"1_240", b"-dir", b"d", b"--", b"rest"],
    [b"imgb64", b"-width", b"-0b101", b"-dir", "é\x01\"\\".encode() + b"\xff", b"-tsgrouparray=T"],
    [b"imgb64", b"-width", b"0o17", b"-height", b"9223372036854775808", b"-dir", b"x"],
]

NAMES = [
    [b"Foto-1.jpg", b"logo.png", b"Foto_1.JPG", b"class.png", b"1.jpg"],
    ["árbol.jpeg".encode(), b".png", b"a\\b.c", b"\xed\xa0\x80x.png", b"images.png"],
    [b"default.jpg", b"default_.jpg", b"default_2.png", b"await.PNG", b"yield.jpg"],
]

PATHS = [
    (b"C:\\fotos\\..\\x", b"a.jpg"),
    (b"/home/u/./fotos//", b"Foto.png"),
    (b"\\\\srv\\share\\dir", b"n.jpeg"),
    (b"../../a/..", b"...x"),
    (b"C:", b"b"),
    (b"//srv/share/", b".."),
]


def write(folder, index, data):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / f"seed{index:02d}").write_bytes(data)


def main():
    # Only the seeds are remade; the inputs of fixed crashes (crash-*) stay.
    for seed in HERE.glob("*_fuzzer/seed*"):
        seed.unlink()
    images = sorted((FIXTURES / "jpeg").glob("*.jpg")) + sorted((FIXTURES / "png").glob("*.png"))
    for i, image in enumerate(images):
        write(HERE / "conversion_fuzzer", i, SETTINGS[i % len(SETTINGS)] + image.read_bytes())
    for i, args in enumerate(FLAGS):
        write(HERE / "flags_fuzzer", i, b"\0".join(args))
    for i, names in enumerate(NAMES):
        write(HERE / "tsout_fuzzer", i, b"\0".join(names))
    for i, (folder, name) in enumerate(PATHS):
        write(HERE / "paths_fuzzer", i, folder + b"\0" + name)
    colour = FIXTURES / "colour"
    seeds = []
    for i, name in enumerate(["display-p3.icc", "adobe-rgb.icc", "gray-18.icc", "srgb-lcms.icc"]):
        profile = (colour / name).read_bytes()
        count = 1 + i % 3
        size = -(-len(profile) // count)
        payloads = b""
        for n in range(count):
            chunk = b"ICC_PROFILE\0" + bytes([n + 1, count]) + profile[n * size:(n + 1) * size]
            payloads += struct.pack(">H", len(chunk)) + chunk
        # Even choices: JPEG chunks; the layouts RGBA, YCbCr, grey, paletted.
        seeds.append(bytes([[8, 4 | 0x40, 0x80, 12][i]]) + payloads)
    for i, name in enumerate(["rgb-p3.png", "gray-gray18.png", "palette-p3.png", "rgba-p3.png"]):
        seeds.append(bytes([[9, 1 | 0x80 | 0x40, 13, 9 | 0x40][i]]) + (colour / name).read_bytes()[8:])
    for i, seed in enumerate(seeds):
        write(HERE / "profile_fuzzer", i, seed)


if __name__ == "__main__":
    main()
