#!/usr/bin/python3
"""Decodes an image with a decoder that shares no code with the engine and writes its
pixels as a PNG, turned upright as a viewer shows them: dwebp (Pillow for animations),
avifdec, heif-convert, Pillow for TIFF (tiff2rgba or ImageMagick where Pillow cannot). Usage: peer_decode.py INPUT OUTPUT.png

With --code webp QUALITY METHOD, INPUT (a PNG) is instead coded by cwebp with libwebp's own
quality and method and decoded again: what a sound coding of the same pixels looks like;
--code avif QUANTIZER SPEED does the same with avifenc (8-bit 4:2:0, alpha lossless)."""
import os
import re
import subprocess
import sys
import tempfile

from PIL import Image, ImageOps


def kind(path):
    with open(path, "rb") as f:
        head = f.read(64)
    if head[:4] == b"RIFF" and head[8:12] == b"WEBP":
        return "webp"
    if head[:4] in (b"II*\0", b"MM\0*", b"II+\0", b"MM\0+"):
        return "tiff"
    if head[4:8] == b"ftyp":
        size = int.from_bytes(head[:4], "big")
        brands = [head[i:i + 4] for i in range(8, min(size, len(head)), 4) if i != 12]
        if b"avif" in brands or b"avis" in brands:
            return "avif"
        return "heif"
    return None


# EXIF orientation to the turn that makes the pixels upright (as ImageOps.exif_transpose).
TRANSPOSE = {
    2: Image.Transpose.FLIP_LEFT_RIGHT,
    3: Image.Transpose.ROTATE_180,
    4: Image.Transpose.FLIP_TOP_BOTTOM,
    5: Image.Transpose.TRANSPOSE,
    6: Image.Transpose.ROTATE_270,
    7: Image.Transpose.TRANSVERSE,
    8: Image.Transpose.ROTATE_90,
}


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def tiff(source, target):
    try:
        orientation = Image.open(source).tag_v2.get(0x0112, 1)
    except Exception:
        orientation = 1
    if orientation != 1:
        # Pillow turns some pages itself and leaves others: ImageMagick turns them all.
        run("convert", source + "[0]", "-auto-orient", target)
        return
    try:
        image = Image.open(source)
        image.seek(0)
        image.load()
    except Exception:
        # Pillow reads neither grey with alpha (in 16 bits, or in separate planes) nor 12-bit
        # planes. ImageMagick does, but for separate grey and alpha planes, which libtiff's
        # own RGBA reader does.
        info = subprocess.run(["tiffinfo", source], capture_output=True, text=True).stdout
        if "separate image planes" in info and "Samples/Pixel: 2" in info:
            with tempfile.TemporaryDirectory() as folder:
                rgba = os.path.join(folder, "rgba.tif")
                run("tiff2rgba", "-c", "none", source, rgba)
                Image.open(rgba).convert("RGBA").save(target)
        else:
            run("convert", source + "[0]", target)
        return
    if image.mode == "F":  # samples 0 to 1, as 16-bit grey
        image = image.point(lambda v: v * 65535 + 0.5).convert("I")
    elif image.mode not in ("1", "L", "LA", "P", "RGB", "RGBA", "I;16", "I;16B"):
        image = image.convert("RGBA" if "A" in image.mode else "RGB")
    image.save(target)


def heif(source, target):
    # heif-convert writes every top-level image, numbered, when there are several: the
    # primary one is the one heif-info marks.
    info = subprocess.run(["heif-info", source], capture_output=True, text=True).stdout
    images = [line for line in info.splitlines() if line.startswith("image:")]
    with tempfile.TemporaryDirectory() as folder:
        run("heif-convert", "--quiet", source, os.path.join(folder, "out.png"))
        if len(images) <= 1:
            written = os.path.join(folder, "out.png")
        else:
            primary = next((i for i, line in enumerate(images) if "primary" in line), 0)
            written = os.path.join(folder, "out-%d.png" % (primary + 1))
        os.replace(written, target)


def avif(source, target):
    # avifdec leaves the rotation and mirroring boxes to its caller: turn by what it reports,
    # the rotation (anticlockwise quarter turns) first.
    run("avifdec", "--jobs", "1", source, target)
    info = subprocess.run(["avifdec", "--info", source], capture_output=True, text=True).stdout
    turns = re.search(r"irot \(Rotation\)\s*:\s*(\d)", info)
    mirror = re.search(r"imir \(Mirror\)\s*:\s*Mode (\d)", info)
    if not turns and not mirror:
        return
    image = Image.open(target)
    image.load()
    if turns:
        for _ in range(int(turns.group(1)) % 4):
            image = image.transpose(Image.Transpose.ROTATE_90)
    if mirror:
        image = image.transpose(
            Image.Transpose.FLIP_LEFT_RIGHT if mirror.group(1) == "1" else Image.Transpose.FLIP_TOP_BOTTOM)
    image.save(target)


def main(source, target):
    k = kind(source)
    if k == "webp":
        image = Image.open(source)
        orientation = image.getexif().get(0x0112, 1)
        if getattr(image, "is_animated", False):
            image.seek(0)
            image.convert("RGBA").save(target)
        else:
            run("dwebp", "-quiet", source, "-o", target)
        if orientation in TRANSPOSE:
            Image.open(target).transpose(TRANSPOSE[orientation]).save(target)
    elif k == "tiff":
        tiff(source, target)
    elif k == "avif":
        avif(source, target)
    elif k == "heif":
        heif(source, target)
    else:
        sys.exit("not a format this script reads: " + source)


def code_avif(quantizer, speed, source, target):
    with tempfile.TemporaryDirectory() as folder:
        coded = os.path.join(folder, "coded.avif")
        run("avifenc", "--jobs", "1", "-d", "8", "-y", "420", "-s", speed, "--min", quantizer, "--max",
            quantizer, "--minalpha", "0", "--maxalpha", "0", source, coded)
        run("avifdec", "--jobs", "1", coded, target)


def code_webp(quality, method, source, target):
    with tempfile.TemporaryDirectory() as folder:
        coded = os.path.join(folder, "coded.webp")
        run("cwebp", "-quiet", "-q", quality, "-m", method, source, "-o", coded)
        run("dwebp", "-quiet", coded, "-o", target)


if __name__ == "__main__":
    if sys.argv[1] == "--code":
        (code_webp if sys.argv[2] == "webp" else code_avif)(*sys.argv[3:7])
    else:
        main(sys.argv[1], sys.argv[2])
