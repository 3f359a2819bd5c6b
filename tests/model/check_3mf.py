"""Checks a 3MF package with standard readers and prints what it holds.

Usage: check_3mf.py PACKAGE
Prints one line per object, "object ID vertices N triangles M", then
"items" and the build item object ids; exits non-zero on any defect.
"""
import sys
import zipfile
import xml.etree.ElementTree as ET

CORE = "{http://schemas.microsoft.com/3dmanufacturing/core/2015/02}"
TYPES = "{http://schemas.openxmlformats.org/package/2006/content-types}"
RELS = "{http://schemas.openxmlformats.org/package/2006/relationships}"


def main(path):
    with zipfile.ZipFile(path) as z:
        bad = z.testzip()
        if bad is not None:
            sys.exit("bad CRC in " + bad)
        infos = z.infolist()
        names = [i.filename for i in infos]
        if names != ["[Content_Types].xml", "_rels/.rels", "3D/3dmodel.model"]:
            sys.exit("entries: %r" % names)
        for i in infos:
            if i.compress_type != zipfile.ZIP_STORED or i.date_time != (1980, 1, 1, 0, 0, 0):
                sys.exit("entry %s: method %d date %r" % (i.filename, i.compress_type, i.date_time))
        types = ET.fromstring(z.read("[Content_Types].xml"))
        exts = {d.get("Extension"): d.get("ContentType") for d in types.iter(TYPES + "Default")}
        if exts.get("model") != "application/vnd.ms-package.3dmanufacturing-3dmodel+xml" or "rels" not in exts:
            sys.exit("content types: %r" % exts)
        rels = ET.fromstring(z.read("_rels/.rels"))
        targets = [r.get("Target") for r in rels.iter(RELS + "Relationship")]
        if targets != ["/3D/3dmodel.model"]:
            sys.exit("relationships: %r" % targets)
        model = ET.fromstring(z.read("3D/3dmodel.model"))
    if model.tag != CORE + "model" or model.get("unit") != "millimeter":
        sys.exit("model root: %s %r" % (model.tag, model.attrib))
    for obj in model.iter(CORE + "object"):
        vertices = obj.findall("./%smesh/%svertices/%svertex" % (CORE, CORE, CORE))
        tris = obj.findall("./%smesh/%striangles/%striangle" % (CORE, CORE, CORE))
        for v in vertices:
            for axis in "xyz":
                float(v.get(axis))
        for t in tris:
            idx = [int(t.get(k)) for k in ("v1", "v2", "v3")]
            if len(set(idx)) != 3 or min(idx) < 0 or max(idx) >= len(vertices):
                sys.exit("object %s: bad triangle %r" % (obj.get("id"), idx))
        if len(vertices) < 3 or not tris:
            sys.exit("object %s: empty mesh" % obj.get("id"))
        print("object %s vertices %d triangles %d" % (obj.get("id"), len(vertices), len(tris)))
    print("items " + " ".join(i.get("objectid") for i in model.iter(CORE + "item")))


if __name__ == "__main__":
    main(sys.argv[1])
