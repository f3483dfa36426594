#!/usr/bin/env python3
"""Holds the module's files to its layers.

usage: check-layers.py ROOT LAYERS_JSON

LAYERS_JSON is what the build writes from the layer list of the top
CMakeLists.txt (build/layers.json): the layers bottom up, each with the
outside libraries it links, the files of its folder's target (and the public
headers it owns), and what the include folder that the build makes for it
holds: the headers of the layers whose folders it sees (sees) and the public
headers (public_sees). The build compiles each layer's files with that
folder alone, and each public header alone with its owner's public headers,
so that an include across the layers does not compile; this check reads the
same folders against the files' text, and says where. The rules:

1. every source and header under src/ and include/ is in exactly one layer's
   list, and a layer lists only files of its own folder and the public
   headers it owns;
2. a file includes, by the name the build's include folder gives it, only
   what its layer's folder holds, and a public header only the public
   headers its owner sees. (The compiler also finds a header named from the
   including file's own place, "../x.h" or a neighbour's bare name, past the
   layer's folder: here that is a fault too.)
3. an outside library's header only where the layer links that library
   itself: so curses stays inside the terminal. The outside headers lie in
   the system's include folders, which the compiler searches for every
   target, so the build cannot hold this one.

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
    "microhttpd.h": "PkgConfig::AFFINITY_MICROHTTPD",
    "librsvg": "PkgConfig::AFFINITY_RSVG",
    "libxml": "PkgConfig::AFFINITY_XML2",
    "pango": "PkgConfig::AFFINITY_PANGO",
    "hyphen.h": "hyphen",
}


def main():
    if len(sys.argv) != 3:
        print("usage: check-layers.py ROOT LAYERS_JSON", file=sys.stderr)
        return 2
    root, manifest = sys.argv[1], sys.argv[2]
    with open(manifest, encoding="utf-8") as handle:
        layers = json.load(handle)
    faults = []
    outside, owner, sees, public_sees = {}, {}, {}, {}  # owner: include name -> layer
    for entry in layers:
        layer = entry["layer"]
        outside[layer] = set(entry["outside"])
        public_sees[layer] = set(entry["public_sees"])
        sees[layer] = set(entry["sees"]) | public_sees[layer]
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
        if present[name].startswith("src/"):
            folder = present[name].split("/")[1]
            faults.append(f"{present[name]}: in no layer's list (add it to src/{folder}/CMakeLists.txt)")
        else:
            faults.append(f"{present[name]}: in no layer's list (give its owner in AFFINITY_PUBLIC_HEADERS)")
    for name in sorted(set(owner) - set(present)):
        faults.append(f"src/{owner[name]}/CMakeLists.txt: {name} is listed but not there")

    directive = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
    for name in sorted(set(present) & set(owner)):
        layer = owner[name]
        path = present[name]
        public = path.startswith("include/")
        seen = public_sees[layer] if public else sees[layer]
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as handle:
            for number, line in enumerate(handle, 1):
                match = directive.match(line)
                if not match:
                    continue
                kind, included = match.groups()
                where = f"{path}:{number}"
                if kind == '"':
                    if included in seen:
                        continue
                    to = owner.get(included)
                    what = "no header of the module" if to is None else f"of {to}"
                    if public:
                        faults.append(f"{where}: a public header of {layer} includes \"{included}\" ({what}); "
                                      f"it sees only the public headers of {layer} and of the layers it uses")
                    else:
                        faults.append(f"{where}: {layer} includes \"{included}\" ({what}), "
                                      f"which the layer's include folder does not hold")
                else:
                    library = OUTSIDE.get(included.split("/")[0])
                    if library and library not in outside[layer]:
                        faults.append(f"{where}: {layer} includes <{included}> of {library}, which it does not link")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
