#!/usr/bin/env python3
"""An independent reading of DXF drawings for the tests of the vector underlay, with ezdxf.

  dxf_facts.py facts FILE   prints JSON: the extents with and without texts ([xmin, ymin,
                            xmax, ymax], block references expanded), the layers (name, colour
                            index, frozen, off) and the texts (TEXT, MTEXT and ATTRIB, plain).
  dxf_facts.py export FILE  prints JSON for the scheme's export: the version as the file
                            says it ($ACADVER), its code page, the layers (name, colour), per
                            layer the count of each entity type, the texts, the extents
                            of the entities without texts, the extents the header states
                            ($EXTMIN, $EXTMAX) and what ezdxf's audit found (errors and
                            fixes).
  dxf_facts.py write FILE   writes a small drawing with every entity kind the underlay draws:
                            lines, a polyline with a bulge, an arc, a circle, texts, a block
                            reference, a hatch, and a polyline carrying a MUID in its extended
                            data (application "VDMUID").
"""
import json
import sys

import ezdxf
from ezdxf import bbox, disassemble

TEXTS = {"TEXT", "MTEXT", "ATTRIB"}


def facts(path):
    doc = ezdxf.readfile(path)
    msp = doc.modelspace()
    prims = list(disassemble.recursive_decompose(msp))
    geometry = [e for e in prims if e.dxftype() not in TEXTS]
    texts = []
    for e in prims:
        if e.dxftype() == "MTEXT":
            texts.append(e.plain_text().split("\n")[0])
        elif e.dxftype() in ("TEXT", "ATTRIB"):
            texts.append(e.dxf.text)

    def box(entities):
        b = bbox.extents(entities)
        if not b.has_data:
            return None
        return [b.extmin.x, b.extmin.y, b.extmax.x, b.extmax.y]

    # ezdxf adds the layer "Defpoints" to a drawing that has none; only the file's own count.
    with open(path, "rb") as f:
        own_defpoints = b"defpoints" in f.read().lower()
    layers = [{"name": l.dxf.name, "color": l.dxf.color, "frozen": l.is_frozen(), "off": l.is_off()}
              for l in doc.layers if own_defpoints or l.dxf.name.lower() != "defpoints"]
    print(json.dumps({"extents": box(prims), "geometry": box(geometry), "layers": layers,
                      "texts": [t for t in texts if t.strip()]}, ensure_ascii=False))


def write(path):
    doc = ezdxf.new("R2000")
    doc.layers.add("Строения", color=1)
    doc.layers.add("Участки", color=5)
    doc.layers.add("Hidden", color=3).off()
    doc.appids.new("VDMUID")
    blk = doc.blocks.new("MARK", base_point=(1, 1))
    blk.add_circle((1, 1), 1)
    blk.add_line((0, 1), (2, 1))
    msp = doc.modelspace()
    msp.add_line((0, 0), (100, 0), dxfattribs={"layer": "Участки"})
    msp.add_line((0, 0), (0, 50))
    msp.add_lwpolyline([(10, 10, 0, 0, 1), (30, 10), (30, 30), (10, 30)], format="xyseb", close=True,
                       dxfattribs={"layer": "Строения"})
    bld = msp.add_lwpolyline([(40, 10), (60, 10), (60, 25), (40, 25)], close=True, dxfattribs={"layer": "Строения"})
    bld.set_xdata("VDMUID", [(1000, "muid-42")])
    msp.add_text("Дом 5", dxfattribs={"layer": "Строения", "height": 2, "insert": (45, 15)})
    msp.add_arc((80, 30), 10, 0, 90)
    msp.add_circle((80, 30), 5, dxfattribs={"layer": "Hidden"})
    msp.add_blockref("MARK", (90, 40), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 90})
    hatch = msp.add_hatch(color=2)
    hatch.paths.add_polyline_path([(70, 0), (80, 0), (80, 5), (70, 5)], is_closed=True)
    msp.add_mtext("Первая строка\\PВторая", dxfattribs={"char_height": 3, "insert": (0, 60)})
    doc.saveas(path)


def file_acadver(path):
    # ezdxf upgrades an R13 or R14 drawing as it reads it: the version the file itself says.
    with open(path, "rb") as f:
        lines = [l.strip() for l in f.read(4096).split(b"\n")]
    for i, l in enumerate(lines):
        if l == b"$ACADVER" and i + 2 < len(lines):
            return lines[i + 2].decode("ascii", "replace")
    return None


def export(path):
    acadver = file_acadver(path)
    doc = ezdxf.readfile(path)
    msp = doc.modelspace()
    per_layer = {}
    texts = []
    for e in msp:
        layer = per_layer.setdefault(e.dxf.layer, {})
        layer[e.dxftype()] = layer.get(e.dxftype(), 0) + 1
        if e.dxftype() == "TEXT":
            texts.append(e.dxf.text)
    b = bbox.extents(e for e in msp if e.dxftype() not in TEXTS)
    auditor = doc.audit()
    lo = doc.header.get("$EXTMIN")
    hi = doc.header.get("$EXTMAX")
    print(json.dumps({
        "acadver": acadver,
        "codepage": doc.header.get("$DWGCODEPAGE"),
        "layers": [{"name": l.dxf.name, "color": l.dxf.color} for l in doc.layers],
        "entities": per_layer,
        "texts": texts,
        "extents": [b.extmin.x, b.extmin.y, b.extmax.x, b.extmax.y] if b.has_data else None,
        "header_extents": [lo[0], lo[1], hi[0], hi[1]] if lo is not None and hi is not None else None,
        "errors": [str(err.message) for err in auditor.errors],
        "fixes": len(auditor.fixes),
    }, ensure_ascii=False))


if __name__ == "__main__":
    {"facts": facts, "write": write, "export": export}[sys.argv[1]](sys.argv[2])
