"""The drawing of the burn peer test and its independent render.

make DXF          writes a drawing with lines, circles, arcs, blocks,
                  rotated and scaled references, a block array of rows and
                  columns, nested blocks, a user-defined hatch and a linear
                  dimension drawn with ticks.
cycle DXF         writes a drawing whose two blocks reference each other.
colours DXF       writes horizontal lines 4 units long at y = 0.5, 1 ... 3 whose
                  colours come from the entity, its layer, its block
                  reference and no pen.
render DXF PBM W H DPI WIDTH
                  renders model space with the library's drawing add-on into
                  a W x H picture of DPI pixels per drawing unit (origin at
                  the bottom left), antialiasing off, every line WIDTH
                  drawing units wide.
"""
import sys

import ezdxf


def make(path):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    cell = doc.blocks.new("CELL", base_point=(0.5, 0.5))
    cell.add_lwpolyline([(0, 0), (1, 0), (1, 1), (0, 1)], close=True)
    cell.add_circle((0.5, 0.5), 0.3)
    pair = doc.blocks.new("PAIR")
    pair.add_blockref("CELL", (0.5, 0.5))
    pair.add_blockref("CELL", (2.0, 0.5), dxfattribs={"rotation": 45})
    pair.add_line((0, 0), (2.5, 0))

    msp.add_line((0.3, 0.3), (7.7, 0.6))
    msp.add_arc((6.5, 4.8), 0.8, 20, 200)
    msp.add_circle((1.2, 5.0), 0.7)
    msp.add_blockref("CELL", (4.0, 5.1), dxfattribs={"xscale": 1.4, "yscale": 1.4, "rotation": 30})
    array = msp.add_blockref("CELL", (0.9, 1.3))
    array.grid(size=(2, 3), spacing=(1.4, 1.3))
    msp.add_blockref("PAIR", (4.4, 1.4), dxfattribs={"rotation": 10})
    msp.add_blockref("PAIR", (4.6, 3.2), dxfattribs={"xscale": 0.8, "yscale": 0.8})

    hatch = msp.add_hatch()
    hatch.set_pattern_fill("_USER", angle=30, scale=0.35, pattern_type=0,
                           definition=[[0, (0, 0), (0, 1), []]])
    hatch.paths.add_polyline_path([(0.3, 6.0), (3.1, 6.0), (3.1, 7.6), (0.3, 7.6)], is_closed=True)

    dim = msp.add_linear_dim(base=(4.5, 7.4), p1=(4.0, 6.6), p2=(7.6, 6.6), text=" ",
                             override={"dimtsz": 0.12, "dimexe": 0.1, "dimexo": 0.1, "dimtxt": 0.2})
    dim.render()
    doc.saveas(path)


def cycle(path):
    doc = ezdxf.new("R2000")
    a = doc.blocks.new("LOOPA")
    b = doc.blocks.new("LOOPB")
    a.add_line((0, 0), (1, 0))
    a.add_blockref("LOOPB", (0.2, 0.2))
    b.add_blockref("LOOPA", (0.2, 0.2))
    doc.modelspace().add_blockref("LOOPA", (1, 1))
    doc.saveas(path)


def colours(path):
    doc = ezdxf.new("R2000")
    doc.layers.add("FIVE", color=5)
    bb = doc.blocks.new("BB")
    bb.add_line((0, 0), (4, 0), dxfattribs={"color": 0})
    msp = doc.modelspace()
    msp.add_line((0, 0.5), (4, 0.5), dxfattribs={"color": 3})
    msp.add_line((0, 1.0), (4, 1.0), dxfattribs={"layer": "FIVE"})
    msp.add_blockref("BB", (0, 1.5), dxfattribs={"color": 4})
    msp.add_blockref("BB", (0, 2.0), dxfattribs={"layer": "FIVE"})
    msp.add_line((0, 2.5), (4, 2.5), dxfattribs={"color": 0})
    msp.add_line((0, 3.0), (4, 3.0), dxfattribs={"color": 20})
    doc.saveas(path)


def render(path, pbm, width, height, dpi, line_width):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.config import Configuration, HatchPolicy
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
    from ezdxf.addons.drawing.properties import LayoutProperties

    matplotlib.rcParams["lines.antialiased"] = False
    matplotlib.rcParams["patch.antialiased"] = False
    doc = ezdxf.readfile(path)
    msp = doc.modelspace()
    fig = plt.figure(figsize=(width / dpi, height / dpi), dpi=dpi)
    ax = fig.add_axes([0, 0, 1, 1])
    ax.set_axis_off()
    # Lines are drawn (line weight in mm) x scaling points wide; the default
    # weight is 0.25 mm and a drawing unit is one inch (72 points).
    config = Configuration.defaults().with_changes(
        lineweight_scaling=line_width * 72.0 / 0.25, min_lineweight=0,
        hatch_policy=HatchPolicy.SHOW_APPROXIMATE_PATTERN)
    props = LayoutProperties.from_layout(msp)
    props.set_colors("#ffffff")
    Frontend(RenderContext(doc), MatplotlibBackend(ax, adjust_figure=False), config=config).draw_layout(
        msp, finalize=False, layout_properties=props)
    ax.set_xlim(0, width / dpi)
    ax.set_ylim(0, height / dpi)
    ax.set_aspect("equal")
    png = pbm + ".png"
    fig.savefig(png, dpi=dpi, facecolor="white")
    from PIL import Image
    Image.open(png).convert("L").point(lambda v: 255 if v >= 128 else 0).convert("1").save(pbm, format="PPM")


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "cycle":
        cycle(sys.argv[2])
    elif sys.argv[1] == "colours":
        colours(sys.argv[2])
    else:
        render(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), float(sys.argv[6]), float(sys.argv[7]))
