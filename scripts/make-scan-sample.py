#!/usr/bin/python3
"""Makes data/samples/scan.tif, the clean-up showcase, from our own sample
drawing: the sheet as a careless scan gives it, turned by a few degrees, with
specks of dust and toner and the dark border of the scanner bed around it.
Seeded, so every run writes the same page. Needs numpy, OpenCV and
ImageMagick (scripts/setup.sh installs them).

With --pictures CLEANED, it writes instead the README's two small pictures,
data/samples/scan-before.png from scan.tif and scan-after.png from CLEANED
(imgclean's output for it)."""
import os
import subprocess
import sys
import tempfile

import cv2
import numpy as np

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SOURCE = os.path.join(ROOT, "data", "samples", "drawing.tif")
TARGET = os.path.join(ROOT, "data", "samples", "scan.tif")
DEGREES = 3.0  # counter-clockwise on the page
MARGIN = 60

def picture(source, target):
    subprocess.run(["/usr/bin/convert", source, "-resize", "600x", "-colorspace", "Gray",
                    "-depth", "4", target], check=True)


if len(sys.argv) == 3 and sys.argv[1] == "--pictures":
    picture(TARGET, os.path.join(ROOT, "data", "samples", "scan-before.png"))
    picture(sys.argv[2], os.path.join(ROOT, "data", "samples", "scan-after.png"))
    sys.exit(0)
if len(sys.argv) != 1:
    sys.exit("usage: make-scan-sample.py [--pictures CLEANED.tif]")

sheet = cv2.imread(SOURCE, cv2.IMREAD_GRAYSCALE)
if sheet is None:
    sys.exit("cannot read " + SOURCE)
ink = np.pad(sheet < 128, MARGIN)
rows, columns = ink.shape
turn = cv2.getRotationMatrix2D((columns / 2, rows / 2), DEGREES, 1.0)
page = cv2.warpAffine(ink.astype(np.uint8), turn, (columns, rows), flags=cv2.INTER_NEAREST) > 0

rng = np.random.default_rng(39)
# Dust: single pixels and small clumps anywhere on the page.
for _ in range(2500):
    y, x = rng.integers(0, rows - 3), rng.integers(0, columns - 3)
    h, w = rng.integers(1, 4, size=2)
    page[y:y + h, x:x + w] = True
# The scanner bed around a sheet laid on it askew: a ragged black border on
# every side.
def ragged(length, base, period):
    wave = 6 * np.sin(np.arange(length) / period) + rng.integers(0, 5, length)
    return (base + wave).astype(int)
top, bottom = ragged(columns, 20, 37.0), ragged(columns, 16, 29.0)
left, right = ragged(rows, 18, 23.0), ragged(rows, 14, 31.0)
for x in range(columns):
    page[:top[x], x] = True
    page[rows - bottom[x]:, x] = True
for y in range(rows):
    page[y, :left[y]] = True
    page[y, columns - right[y]:] = True

with tempfile.TemporaryDirectory() as folder:
    pbm = os.path.join(folder, "scan.pbm")
    with open(pbm, "wb") as out:
        out.write(b"P4\n%d %d\n" % (columns, rows) + np.packbits(page, axis=1).tobytes())
    subprocess.run(["/usr/bin/convert", pbm, "-units", "PixelsPerInch", "-density", "200",
                    "-compress", "Group4", TARGET], check=True)
print("wrote", TARGET)
