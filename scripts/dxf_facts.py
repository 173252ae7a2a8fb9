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
  dxf_facts.py raw FILE     prints JSON read from the file's own group codes, without ezdxf
                            (which repairs a drawing silently as it reads it): the version, the
                            sections, whether the VPORT table has its "*ACTIVE" record, the
                            layouts, per layer the count of each entity type with the closed
                            and open polylines apart and the closed ones that enclose nothing
                            ("degenerate": fewer than three points apart, or all on a line),
                            and the problems found: a handle given twice or pointed to and
                            missing, $HANDSEED not past every handle, and from R2000 on an
                            OBJECTS section without ACAD_LAYOUT and its LAYOUT objects, a block
                            record without its layout (340), a layer without its plot style
                            (390 to ACAD_PLOTSTYLENAME's placeholder), or an object whose class
                            the CLASSES section does not declare.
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


def raw_tags(path):
    with open(path, "rb") as f:
        lines = f.read().decode("cp1251", "replace").splitlines()
    return [(int(lines[i].strip()), lines[i + 1].strip()) for i in range(0, len(lines) - 1, 2)]


# Object types of the OBJECTS section that the format itself knows: any other needs a CLASS.
BUILT_IN_OBJECTS = {"DICTIONARY", "GROUP", "MLINESTYLE", "XRECORD"}
POINTER_CODES = {330, 340, 350, 360, 390}


def raw(path):
    tags = raw_tags(path)
    # The file as a list of records, each starting at a group 0, with the section it is in.
    records = []
    section = None
    for code, value in tags:
        if code == 0:
            if value == "SECTION":
                section = None
            records.append({"type": value, "section": section, "tags": []})
        elif records:
            records[-1]["tags"].append((code, value))
            if records[-1]["type"] == "SECTION" and code == 2:
                section = value
    sections = [r["tags"][0][1] for r in records if r["type"] == "SECTION" and r["tags"]]
    header = {}
    for r in records:
        if r["type"] == "SECTION" and r["tags"] and r["tags"][0][1] == "HEADER":
            var = None
            for code, value in r["tags"][1:]:
                if code == 9:
                    var = value
                elif var is not None and var not in header:
                    header[var] = value
    acadver = header.get("$ACADVER")
    problems = []

    def first(r, code):
        return next((v for c, v in r["tags"] if c == code), None)

    # Markers of the file's structure, not records of it.
    records = [r for r in records if r["type"] not in ("SECTION", "ENDSEC", "EOF")]
    handles = {}
    for r in records:
        h = first(r, 105 if r["type"] == "DIMSTYLE" else 5)
        if h is None:
            continue
        if h.upper() in handles:
            problems.append("handle %s given twice" % h)
        handles[h.upper()] = r
    for r in records:
        for code, value in r["tags"]:
            if code in POINTER_CODES and value not in ("0", "") and value.upper() not in handles:
                problems.append("%s points with %d to the missing handle %s" % (r["type"], code, value))
    seed = header.get("$HANDSEED")
    if seed is None or (handles and int(seed, 16) <= max(int(h, 16) for h in handles)):
        problems.append("$HANDSEED %s is not past every handle" % seed)

    vport_active = any(r["type"] == "VPORT" and first(r, 2) == "*ACTIVE" for r in records)
    if not vport_active:
        problems.append("no VPORT *ACTIVE")

    def entries(r):
        names = [v for c, v in r["tags"] if c == 3]
        targets = [v for c, v in r["tags"] if c in (350, 360)]
        return dict(zip(names, targets))

    layouts = []
    objects = [r for r in records if r["section"] == "OBJECTS"]
    if acadver is not None and acadver >= "AC1015":
        declared = {first(r, 1) for r in records if r["type"] == "CLASS"}
        for r in objects:
            if r["type"] not in BUILT_IN_OBJECTS and r["type"] not in declared:
                problems.append("object %s without its CLASS" % r["type"])
        root = objects[0] if objects and objects[0]["type"] == "DICTIONARY" else None
        named = entries(root) if root else {}
        layout_dict = handles.get(named.get("ACAD_LAYOUT", "").upper())
        if layout_dict is None:
            problems.append("no ACAD_LAYOUT dictionary")
        else:
            for name, h in entries(layout_dict).items():
                obj = handles.get(h.upper())
                if obj is None or obj["type"] != "LAYOUT":
                    problems.append("ACAD_LAYOUT entry %s is no LAYOUT" % name)
                    continue
                owners = [v for c, v in obj["tags"] if c == 330]
                record = handles.get(owners[-1].upper()) if owners else None
                if record is None or record["type"] != "BLOCK_RECORD" or first(record, 340) is None or \
                        first(record, 340).upper() != h.upper():
                    problems.append("LAYOUT %s and its block record do not point to each other" % name)
                layouts.append(name)
        styles = handles.get(named.get("ACAD_PLOTSTYLENAME", "").upper())
        placeholders = {v.upper() for v in entries(styles).values()} if styles else set()
        if styles is None:
            problems.append("no ACAD_PLOTSTYLENAME dictionary")
        for r in records:
            if r["type"] == "BLOCK_RECORD" and first(r, 340) is None:
                problems.append("block record %s without its layout" % first(r, 2))
            if r["type"] == "LAYER":
                ps = first(r, 390)
                if ps is None or ps.upper() not in placeholders or handles[ps.upper()]["type"] != "ACDBPLACEHOLDER":
                    problems.append("layer %s without its plot style" % first(r, 2))

    layers = {}
    for r in records:
        if r["section"] != "ENTITIES":
            continue
        kinds = layers.setdefault(first(r, 8) or "0", {})
        kind = r["type"]
        if kind == "LWPOLYLINE":
            closed = int(first(r, 70) or 0) & 1
            kind = "closed" if closed else "open"
            if closed:
                xs = [float(v) for c, v in r["tags"] if c == 10]
                ys = [float(v) for c, v in r["tags"] if c == 20]
                pts = list(zip(xs, ys))
                # Encloses nothing: fewer than three points apart, or all on one line.
                flat = all(abs((b[0] - pts[0][0]) * (c[1] - pts[0][1]) - (b[1] - pts[0][1]) * (c[0] - pts[0][0]))
                           < 1e-9 for b in pts for c in pts)
                if len(set(pts)) < 3 or flat:
                    kinds["degenerate"] = kinds.get("degenerate", 0) + 1
        kinds[kind] = kinds.get(kind, 0) + 1
    print(json.dumps({"acadver": acadver, "sections": sections, "vport_active": vport_active,
                      "layouts": sorted(layouts), "layers": layers, "problems": problems}, ensure_ascii=False))


if __name__ == "__main__":
    {"facts": facts, "write": write, "export": export, "raw": raw}[sys.argv[1]](sys.argv[2])
