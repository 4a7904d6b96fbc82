"""Draws lines, circles and arcs with ezdxf's drawing add-on (matplotlib,
Agg) into a PNG of a given size showing a given model window, white
background, so that the host's render of the same geometry can be compared.

usage: ezdxf_render.py OUT.png WIDTH HEIGHT XMIN XMAX YMIN YMAX ITEM...
items: L x0 y0 x1 y1 | C cx cy r | A cx cy r start end (degrees)
     | E cx cy mx my ratio start end (parameters, radians)
     | S n x0 y0 ... (n control points of a cubic spline, clamped uniform knots)
     | P n x0 y0 b0 ... (n vertices with bulges of an open light polyline)
     | H n x0 y0 ... (a solid hatch of the closed polygon)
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
        elif kind == "E":
            cx, cy, mx, my, ratio, a0, a1 = (float(v) for v in items[i + 1:i + 8])
            msp.add_ellipse((cx, cy), (mx, my), ratio, a0, a1, dxfattribs=attribs)
            i += 8
        elif kind in ("S", "H"):
            n = int(items[i + 1])
            values = [float(v) for v in items[i + 2:i + 2 + 2 * n]]
            points = list(zip(values[0::2], values[1::2]))
            if kind == "S":
                msp.add_open_spline(points, degree=3, dxfattribs=attribs)
            else:
                hatch = msp.add_hatch(color=5)
                hatch.paths.add_polyline_path(points, is_closed=True)
            i += 2 + 2 * n
        elif kind == "P":
            n = int(items[i + 1])
            values = [float(v) for v in items[i + 2:i + 2 + 3 * n]]
            points = [(values[3 * k], values[3 * k + 1], 0, 0, values[3 * k + 2]) for k in range(n)]
            msp.add_lwpolyline(points, format="xyseb", dxfattribs=attribs)
            i += 2 + 3 * n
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
