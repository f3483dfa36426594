#!/usr/bin/env python3
"""Holds the module's files to its layers.

usage: check-layers.py ROOT LAYERS_JSON

LAYERS_JSON is what the build writes from the layer list of the top
CMakeLists.txt (build/layers.json): the layers bottom up, each with the
layers it uses, the outside libraries it links and the files of its folder's
target. A file's layer is its folder: src/LAYER/... (a public header,
include/affinity/x.h, belongs to the layer whose target lists it). The rules:

1. every source and header under src/ and include/ is in exactly one layer's
   list, and a layer lists only files of its own folder;
2. a file includes only headers of its own layer and of the layers below it
   that its layer uses (and what those use, on down); a layer uses only
   layers listed before it, so the folders never include each other in a
   circle; public headers include only public headers;
3. an outside library's header only where the layer links that library
   itself: so curses stays inside the terminal;
4. the command line (and the headers of the program's print jobs) include
   only the public headers and the program's own headers.

Prints one line per fault and exits 1 when there is any.
"""
import json
import os
import re
import sys

# Outside headers by their first path part or name, and the link name that
# brings each in.
OUTSIDE = {
    "nlohmann": "nlohmann_json::nlohmann_json",
    "CLI": "CLI11::CLI11",
    "curses.h": "ncursesw",
    "ncurses.h": "ncursesw",
    "ncursesw": "ncursesw",
    "term.h": "ncursesw",
    "cups": "Cups::Cups",
    "cairo": "cairo",
    "cairo.h": "cairo",
    "cairo-ft.h": "cairo",
    "cairo-pdf.h": "cairo",
    "fontconfig": "fontconfig",
    "ft2build.h": "freetype",
    "paper.h": "paper",
}
# Layers that stand where a calling program stands: the module's headers they
# include are the public ones and those of the program's side.
CALLERS = {"cli"}
# The program's own print jobs beside the API: their files may use the
# module's insides, but a header of theirs includes only public headers and
# headers of the program's side, so that the command line sees no more.
PROGRAM_SIDE = {"printing"}


def usable(layer, uses):
    """What `layer`'s files may include: itself and the layers it uses, on
    down."""
    seen = {layer}
    todo = list(uses.get(layer, []))
    while todo:
        dep = todo.pop()
        if dep not in seen:
            seen.add(dep)
            todo.extend(uses.get(dep, []))
    return seen


def main():
    if len(sys.argv) != 3:
        print("usage: check-layers.py ROOT LAYERS_JSON", file=sys.stderr)
        return 2
    root, manifest = sys.argv[1], sys.argv[2]
    with open(manifest, encoding="utf-8") as handle:
        layers = json.load(handle)
    faults = []
    uses, outside, owner = {}, {}, {}  # owner: include name -> layer
    below = set()
    for entry in layers:
        layer = entry["layer"]
        for dep in entry["uses"]:
            if dep not in below:
                faults.append(f"CMakeLists.txt: layer {layer} uses {dep}, which is not below it")
        below.add(layer)
        uses[layer] = entry["uses"]
        outside[layer] = set(entry["outside"])
        for path in entry["files"]:
            if path.startswith("include/"):
                name = path[len("include/"):]
            elif path.startswith(f"src/{layer}/"):
                name = path[len("src/"):]
            else:
                faults.append(f"src/{layer}/CMakeLists.txt: {path} is not a file of the folder {layer}")
                continue
            if name in owner:
                faults.append(f"{path}: listed by the layers {owner[name]} and {layer}")
            owner[name] = layer

    present = {}  # include name -> path from the root
    for top in ("src", "include"):
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if name.endswith((".h", ".cpp", ".h.in")):
                    key = os.path.relpath(os.path.join(folder, name), os.path.join(root, top))
                    # A header the build writes from its template, X.h.in.
                    present[key.removesuffix(".in")] = os.path.join(top, key)
    for name in sorted(set(present) - set(owner)):
        folder = present[name].split("/")[1] if present[name].startswith("src/") else "the layer of its API"
        faults.append(f"{present[name]}: in no layer's list (add it to src/{folder}/CMakeLists.txt)"
                      if present[name].startswith("src/") else f"{present[name]}: in no layer's list")
    for name in sorted(set(owner) - set(present)):
        faults.append(f"src/{owner[name]}/CMakeLists.txt: {name} is listed but not there")

    directive = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
    for name in sorted(set(present) & set(owner)):
        layer = owner[name]
        allowed = usable(layer, uses)
        path = present[name]
        public = path.startswith("include/")
        caller = layer in CALLERS or (layer in PROGRAM_SIDE and name.endswith(".h"))
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as handle:
            for number, line in enumerate(handle, 1):
                match = directive.match(line)
                if not match:
                    continue
                kind, included = match.groups()
                where = f"{path}:{number}"
                if kind == '"':
                    to = owner.get(included)
                    if public and not included.startswith("affinity/"):
                        faults.append(f"{where}: the public header includes \"{included}\", which is not public")
                    elif caller and to not in CALLERS | PROGRAM_SIDE and not included.startswith("affinity/"):
                        faults.append(f"{where}: {layer} includes \"{included}\"; it uses the public headers only")
                    elif to is None:
                        faults.append(f"{where}: \"{included}\" is no file of the module")
                    elif to not in allowed:
                        faults.append(f"{where}: {layer} includes \"{included}\" of {to}, which it does not use")
                else:
                    library = OUTSIDE.get(included.split("/")[0])
                    if library and library not in outside[layer]:
                        faults.append(f"{where}: {layer} includes <{included}> of {library}, which it does not link")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
