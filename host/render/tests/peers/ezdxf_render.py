"""Draws lines, circles and arcs with ezdxf's drawing add-on (matplotlib,
Agg) into a PNG of a given size showing a given model window, white
background, so that the host's render of the same geometry can be compared.

usage: ezdxf_render.py OUT.png WIDTH HEIGHT XMIN XMAX YMIN YMAX ITEM...
items: L x0 y0 x1 y1 | C cx cy r | A cx cy r start end (degrees)
"""
import sys

import matplotlib

matplotlib.use("Agg")
import ezdxf  # noqa: E402
import matplotlib.pyplot as plt  # noqa: E402
from ezdxf.addons.drawing import Frontend, RenderContext  # noqa: E402
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend  # noqa: E402


def main(argv):
    out, width, height = argv[1], int(argv[2]), int(argv[3])
    xmin, xmax, ymin, ymax = (float(v) for v in argv[4:8])
    items = argv[8:]
    doc = ezdxf.new()
    msp = doc.modelspace()
    attribs = {"color": 5, "lineweight": 0}
    i = 0
    while i < len(items):
        kind = items[i]
        if kind == "L":
            x0, y0, x1, y1 = (float(v) for v in items[i + 1:i + 5])
            msp.add_line((x0, y0), (x1, y1), dxfattribs=attribs)
            i += 5
        elif kind == "C":
            cx, cy, r = (float(v) for v in items[i + 1:i + 4])
            msp.add_circle((cx, cy), r, dxfattribs=attribs)
            i += 4
        elif kind == "A":
            cx, cy, r, a0, a1 = (float(v) for v in items[i + 1:i + 6])
            msp.add_arc((cx, cy), r, a0, a1, dxfattribs=attribs)
            i += 6
        else:
            raise SystemExit("unknown item " + kind)
    dpi = 100
    fig = plt.figure(figsize=(width / dpi, height / dpi), dpi=dpi)
    ax = fig.add_axes([0, 0, 1, 1])
    Frontend(RenderContext(doc), MatplotlibBackend(ax)).draw_layout(msp, finalize=True)
    ax.set_xlim(xmin, xmax)
    ax.set_ylim(ymin, ymax)
    ax.set_aspect("auto")
    ax.set_facecolor("white")
    fig.patch.set_facecolor("white")
    # The drawing add-on may resize the figure; the picture keeps its size.
    fig.set_size_inches(width / dpi, height / dpi)
    fig.savefig(out, dpi=dpi, facecolor="white")


if __name__ == "__main__":
    main(sys.argv)
