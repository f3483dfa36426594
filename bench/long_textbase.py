#!/usr/bin/env python3
"""A text base that makes the printed sample record a long PDF.

    bench/long_textbase.py AFFINITY RECORD SOURCES OUT PAGES

The sample report prints five sheets. This makes the same record print at
least PAGES sheets: the sources of the sample text base (SOURCES, the
samples/textbase folder) are copied to OUT/sources with every line of each
passage the record's report reads (`affinity explain --json`: its keys)
written N times over, the chapter headings left alone, and compiled with
`affinity textbase build` into OUT/textbase; N is the smallest that gives
PAGES sheets. Prints "N SHEETS".
"""
import json
import pathlib
import re
import shutil
import subprocess
import sys


def keys_read(affinity, record, textbase):
    explained = subprocess.run([affinity, "explain", record, "--textbase", textbase, "--today", "06-15-2026",
                                "--json"], check=True, capture_output=True, text=True).stdout
    keys = set()

    def walk(value):
        if isinstance(value, dict):
            for name, member in value.items():
                if name == "key" and isinstance(member, str):
                    keys.add(member)
                walk(member)
        elif isinstance(value, list):
            for member in value:
                walk(member)
    walk(json.loads(explained))
    return keys


def write_sources(sources, out, keys, times):
    if out.exists():
        shutil.rmtree(out)
    out.mkdir(parents=True)
    for path in sorted(sources.glob("*.txt")):
        lines, passage, repeat = [], [], 1

        def flush():
            lines.extend(passage * repeat)
            passage.clear()
        for line in path.read_text(encoding="latin-1").splitlines():
            if line.startswith("@"):
                flush()
                key = line[1:].strip()
                repeat = times if key in keys and not key.startswith("H") else 1
                lines.append(line)
            elif line.startswith("#") or not line.strip():
                flush()
                lines.append(line)
            else:
                passage.append(line)
        flush()
        (out / path.name).write_text("\n".join(lines) + "\n", encoding="latin-1")


def sheets(affinity, record, textbase, work):
    pdf, handed_back = work / "long.pdf", work / "long.json"
    subprocess.run([affinity, "report", record, "--textbase", textbase, "--keys", "", "--today", "06-15-2026",
                    "--printer", str(pdf), "--out", str(handed_back)], check=True, capture_output=True)
    return len(re.findall(rb"/Type\s*/Page\b(?!s)", pdf.read_bytes()))


def main():
    affinity, record, sources, out, pages = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3]), \
        pathlib.Path(sys.argv[4]), int(sys.argv[5])
    out.mkdir(parents=True, exist_ok=True)
    textbase = out / "textbase"
    write_sources(sources, out / "sources", set(), 1)
    subprocess.run([affinity, "textbase", "build", str(out / "sources"), str(textbase)], check=True,
                   capture_output=True)
    keys = keys_read(affinity, record, str(textbase))
    for times in range(1, 200):
        write_sources(sources, out / "sources", keys, times)
        if textbase.exists():
            shutil.rmtree(textbase)
        subprocess.run([affinity, "textbase", "build", str(out / "sources"), str(textbase)], check=True,
                       capture_output=True)
        count = sheets(affinity, record, str(textbase), out)
        if count >= pages:
            print(times, count)
            return
    sys.exit(f"long_textbase.py: no text base of the sources gives {pages} sheets")


if __name__ == "__main__":
    main()
