#!/usr/bin/env python3
"""Each layer's include folder (build/layers/LAYER) holds what the layer may
include and nothing else: a header of a layer it does not use, or of one
above it, is not there for the compiler to find.

usage: include_folders.py COMPILER ROOT LAYER_FOLDERS
"""
import os
import subprocess
import sys

# (layer, include name, whether the layer's files find it)
CASES = [
    ("cli", "affinity/report.h", True),
    ("cli", "printing/printing.h", True),
    ("cli", "base/cp437.h", False),          # the front end sees no insides of the module
    ("cli", "pdf/pdf_device.h", False),      # nor of the layers below the print jobs
    ("printing", "pdf/pdf_device.h", True),
    ("printing", "base/cp437.h", True),
    ("printing", "cli/arguments.h", False),  # a layer above
    ("textbase", "record/record_file.h", True),
    ("textbase", "report/run.h", False),     # a layer above
    ("console", "record/record_file.h", False),  # a layer beside it, not used
    ("record", "affinity/record.h", True),
    ("base", "affinity/record.h", False),    # the public header of a layer above
    ("pdf", "affinity/report.h", False),     # pdf uses the console, not the API
    ("pdf", "affinity/printer.h", True),
]


def finds(compiler, folders, layer, name, public_only):
    source = f'#if !__has_include("{name}")\n#error not there\n#endif\n'
    places = [f"{folders}/{layer}/public"] + ([] if public_only else [f"{folders}/{layer}/folders"])
    command = [compiler, "-std=c++20", "-fsyntax-only", "-x", "c++", "-"] + [f"-I{p}" for p in places]
    return subprocess.run(command, input=source, text=True, capture_output=True).returncode == 0


def main():
    compiler, root, folders = sys.argv[1], sys.argv[2], sys.argv[3]
    faults = []
    for layer, name, want in CASES:
        if not any(os.path.exists(os.path.join(root, top, name)) for top in ("src", "include")):
            faults.append(f"\"{name}\" is no header of the module: the case shows nothing")
        if finds(compiler, folders, layer, name, False) != want:
            faults.append(f"{layer} {'does not find' if want else 'finds'} \"{name}\"")
    # A public header is compiled with its owner's public headers alone.
    if finds(compiler, folders, "api", "report/run.h", True):
        faults.append("the public headers of api find \"report/run.h\"")
    if not finds(compiler, folders, "api", "affinity/version.h", True):
        faults.append("the public headers of api do not find \"affinity/version.h\"")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
