# The ezdxf side of the DXF peer tests.
#   check FILE   audit FILE and list what ezdxf reads from it
#   write FILE   write a drawing with every entity kind the host models, then list it
# Listing lines: "error|fix MESSAGE", "layer NAME", "image X Y FILENAME",
# "entity BLOCK TYPE LAYER COLOUR X Y" with X, Y the entity's key point.
import sys
import math
import ezdxf


def key_point(e):
    t = e.dxftype()
    if t == "LINE":
        p = e.dxf.start
    elif t == "POINT":
        p = e.dxf.location
    elif t in ("CIRCLE", "ARC", "ELLIPSE"):
        p = e.dxf.center
    elif t in ("TEXT", "ATTDEF", "SHAPE", "MTEXT", "INSERT", "TOLERANCE", "IMAGE"):
        p = e.dxf.insert
    elif t in ("RAY", "XLINE"):
        p = e.dxf.start
    elif t in ("SOLID", "TRACE"):
        p = e.dxf.vtx0
    elif t == "LWPOLYLINE":
        p = e.get_points()[0]
    elif t == "POLYLINE":
        p = e.vertices[0].dxf.location
    elif t == "SPLINE":
        p = e.control_points[0] if len(e.control_points) else e.fit_points[0]
    elif t == "HATCH":
        path = e.paths[0]
        p = path.vertices[0] if hasattr(path, "vertices") else path.edges[0].start
    elif t == "LEADER":
        p = e.vertices[0]
    elif t == "DIMENSION":
        p = e.dxf.defpoint
    else:
        p = (math.nan, math.nan)
    return p[0], p[1]


def listing(doc):
    for layer in doc.layers:
        print("layer", layer.dxf.name)
    blocks = [("*Model_Space", doc.modelspace())]
    blocks += [(b.name, b) for b in doc.blocks if not b.name.lower().startswith(("*model_space", "*paper_space"))]
    for name, layout in blocks:
        for e in layout:
            x, y = key_point(e)
            print("entity", name, e.dxftype(), e.dxf.layer, e.dxf.color, "%.6f" % x, "%.6f" % y)
    for img in doc.modelspace().query("IMAGE"):
        print("image", "%.6f" % img.dxf.insert.x, "%.6f" % img.dxf.insert.y, img.image_def.dxf.filename)


def write(path):
    doc = ezdxf.new("R2000")
    doc.layers.add("PEN", color=1, linetype="DASHED")
    doc.layers.add("IMAGES", color=5)
    msp = doc.modelspace()
    a = {"layer": "PEN"}
    msp.add_point((1, 2), dxfattribs=a)
    msp.add_line((0, 0), (10, 5), dxfattribs={"layer": "PEN", "color": 3})
    msp.add_ray((1, 1), (0, 1))
    msp.add_xline((2, 1), (0.6, 0.8))
    msp.add_arc((3, 4), 2, 30, 150)
    msp.add_circle((5, 6), 7, dxfattribs={"color": 2})
    msp.add_ellipse((7, 8), (4, 0), 0.5, 0.2, 3.0)
    msp.add_spline([(0, 0), (1, 2), (3, 2), (4, 0)])
    msp.add_solid([(10, 0), (11, 0), (10, 1), (11, 1)])
    msp.add_trace([(20, 0), (22, 0), (20, 1), (22, 1)])
    msp.add_text("Size 5 mm", dxfattribs={"height": 2.5, "insert": (11, 12), "rotation": 17})
    msp.add_mtext("first line\\Psecond line", dxfattribs={"insert": (13, 14), "char_height": 3, "width": 40})
    frame = doc.blocks.new("FRAME", base_point=(1, 1))
    frame.add_line((0, 0), (100, 0))
    frame.add_attdef("TITLE", (5, 5), dxfattribs={"height": 2.5, "prompt": "Title"})
    ref = msp.add_blockref("FRAME", (15, 16), dxfattribs={"rotation": 40, "xscale": 2})
    ref.add_attrib("TITLE", "Ground floor", (5, 5))
    msp.add_polyline2d([(17, 18), (27, 18), (27, 28)], dxfattribs={"closed": True})
    msp.add_polyline3d([(19, 20, 0), (20, 21, 3)])
    msp.add_lwpolyline([(21, 22, 0.1, 0.2, 0.5), (26, 22, 0, 0, 0), (26, 27, 0, 0, -1)], format="xyseb")
    hatch = msp.add_hatch(color=4)
    hatch.paths.add_polyline_path([(23, 24), (33, 24), (33, 34)], is_closed=True)
    msp.add_leader([(25, 26), (30, 31), (33, 31)])
    msp.add_shape("BOX", (27, 28), 3)
    msp.new_entity("TOLERANCE", {"insert": (29, 30), "content": "{\\Fgdt;j}%%v0.1", "dimstyle": "Standard"})
    dim = msp.add_linear_dim(base=(31, 40), p1=(31, 32), p2=(41, 32))
    dim.render()
    idef = doc.add_image_def("scans/plan.tif", size_in_pixel=(640, 480))
    msp.add_image(idef, insert=(33, 34), size_in_units=(64, 48), dxfattribs={"layer": "IMAGES"})
    doc.saveas(path)
    listing(ezdxf.readfile(path))


def check(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    for e in auditor.errors:
        print("error", e.code, e.message)
    for f in auditor.fixes:
        print("fix", f.code, f.message)
    listing(doc)


if __name__ == "__main__":
    {"check": check, "write": write}[sys.argv[1]](sys.argv[2])
