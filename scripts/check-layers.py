#!/usr/bin/env python3
"""Holds the module's files to the layers that src/CMakeLists.txt states.

Every source and header under src/ and every public header under include/
must be in the list of exactly one target (a public header by its include
name, affinity/x.h). Public headers include only public headers.
A file may include the headers of its own target and of the targets its
target links (and what those link PUBLIC), and an outside library's headers
only when its target links that library: so curses stays inside the terminal.
Prints one line per fault and exits 1 when there is any.
"""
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
VISIBILITY = {"PUBLIC", "PRIVATE", "INTERFACE"}
# Targets that stand where a calling program stands: the module's headers they
# include are the public ones, their own and those of the program's side.
CALLERS = {"affinity_cli", "affinity", "affinity-print"}
# The program's own devices beside the API (its print jobs): their files may
# use the module's insides, but a header of theirs includes only public
# headers and headers of the program's side, so that callers see no more.
PROGRAM_SIDE = {"affinity_print_jobs"}


def commands(text, name):
    """The argument lists of every `name(...)` call in a CMake file."""
    text = re.sub(r"#[^\n]*", "", text)
    for match in re.finditer(r"\b" + name + r"\s*\(([^)]*)\)", text):
        yield match.group(1).split()


def read_targets(cmake_file):
    text = open(cmake_file, encoding="utf-8").read()
    files = {}  # path below src/ -> target
    links = {}  # target -> [(visibility, dependency)]
    faults = []
    # A program's own file may be built into more than one program (affinity
    # and affinity-print share main.cpp); a library's file is in one list.
    executables = {args[0] for args in commands(text, "add_executable")}
    for args in list(commands(text, "add_library")) + list(commands(text, "add_executable")):
        target, rest = args[0], args[1:]
        links.setdefault(target, [])
        for item in rest:
            if item in ("STATIC", "SHARED", "OBJECT", "INTERFACE") or item.startswith("$<"):
                continue  # a generator expression: another target's objects
            item = item.replace("${AFFINITY_INCLUDE}/", "affinity/")
            if item in files:
                if target in executables and files[item] in executables:
                    continue
                faults.append(f"{cmake_file}: {item} is listed in {files[item]} and {target}")
            files[item] = target
    for args in commands(text, "target_link_libraries"):
        target, visibility = args[0], "PUBLIC"
        for item in args[1:]:
            if item in VISIBILITY:
                visibility = item
            else:
                links.setdefault(target, []).append((visibility, item))
    return files, links, faults


def usable(target, links):
    """What `target`'s own files may use: itself, what it links, and what
    those link PUBLIC or INTERFACE, on down."""
    seen = {target}
    todo = [dep for _, dep in links.get(target, [])]
    while todo:
        dep = todo.pop()
        if dep in seen:
            continue
        seen.add(dep)
        todo.extend(d for v, d in links.get(dep, []) if v != "PRIVATE")
    return seen


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    src = os.path.join(root, "src")
    files, links, faults = read_targets(os.path.join(src, "CMakeLists.txt"))
    include = os.path.join(root, "include")
    present = {}  # include name -> path from the root
    for top, prefix in ((src, "src"), (include, "include")):
        for folder, _, names in os.walk(top):
            for name in names:
                if name.endswith((".h", ".cpp")):
                    key = os.path.relpath(os.path.join(folder, name), top)
                    present[key] = os.path.join(prefix, key)
    for path in sorted(set(present) - set(files)):
        faults.append(f"{present[path]}: in no target's list in src/CMakeLists.txt")
    for path in sorted(set(files) - set(present)):
        faults.append(f"src/CMakeLists.txt: {path} is listed but not there")

    directive = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
    for path in sorted(set(present) & set(files)):
        target = files[path]
        allowed = usable(target, links)
        public = present[path].startswith("include")
        with open(os.path.join(root, present[path]), encoding="utf-8", errors="replace") as handle:
            for number, line in enumerate(handle, 1):
                match = directive.match(line)
                if not match:
                    continue
                kind, name = match.groups()
                where = f"{present[path]}:{number}"
                if kind == '"':
                    owner = files.get(name)
                    if public and not name.startswith("affinity/"):
                        faults.append(f"{where}: the public header includes \"{name}\", which is not public")
                    elif (target in CALLERS or (target in PROGRAM_SIDE and path.endswith(".h"))) and \
                            owner not in CALLERS | PROGRAM_SIDE and not name.startswith("affinity/"):
                        faults.append(f"{where}: {target} includes \"{name}\"; it uses the public headers only")
                    elif owner is None:
                        faults.append(f"{where}: \"{name}\" is no file of the module")
                    elif owner not in allowed:
                        faults.append(f"{where}: {target} includes \"{name}\" of {owner}, which it does not link")
                else:
                    library = OUTSIDE.get(name.split("/")[0])
                    if library and library not in allowed:
                        faults.append(f"{where}: {target} includes <{name}> of {library}, which it does not link")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
