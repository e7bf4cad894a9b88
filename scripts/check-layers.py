#!/usr/bin/env python3
"""Fails on an include that runs up a layer.

Each folder of the source tree is a module; a module may include the headers of the modules it
builds on (below it) and its own, nothing else. Quoted includes are found by file name among the
tree's headers, as the build's include folders find them. Qt Widgets headers are only for the Qt
backend and the program; Qt SQL headers stay out of every public header above the data layer, and
no public header of the data layer or above names a Qt SQL class at all (a _p.h header is private).

    scripts/check-layers.py            check the tracked sources
"""
import os
import re
import subprocess
import sys

# What each module builds on, directly; the check takes the closure.
LAYERS = {
    "platform/rtl": [],
    "platform/report": ["platform/rtl"],
    "platform/vcl/classes": ["platform/rtl"],
    "platform/db": ["platform/vcl/classes"],
    "platform/vcl": ["platform/vcl/classes", "platform/report"],
    "platform/vcl/paint": ["platform/report"],
    "platform/vcl/qt": ["platform/vcl", "platform/vcl/paint"],
    "host/orv": ["platform/db", "platform/vcl"],
    "host/qr": ["host/orv", "platform/vcl/paint"],
    "host/frm": ["host/qr"],
    "host/lib": ["platform/rtl"],
    "host/ger": ["platform/rtl"],
    "package": ["host/frm", "host/lib", "host/ger"],
    "app/database": ["platform/rtl"],
    "app/datamodule": ["platform/db", "platform/vcl", "app/database"],
    "app": ["app/datamodule", "host/frm", "platform/vcl/qt"],
}
# Above every layer: they may include anything.
FREE = ("tests", "bench")
WIDGETS_ALLOWED = ("platform/vcl/qt", "app")
SQL_ALLOWED = ("platform/db", "app")
SQL_NAME = re.compile(r"\bQSql[A-Z]\w*")


def closure(module, seen=None):
    seen = set() if seen is None else seen
    for below in LAYERS[module]:
        if below not in seen:
            seen.add(below)
            closure(below, seen)
    return seen


def module_of(path):
    folder = os.path.dirname(path)
    # A folder inside a module (platform/db/drivers/firebird) belongs to it.
    while folder and folder not in LAYERS:
        folder = os.path.dirname(folder)
    return folder or None


def names_qt_sql(path, module):
    """Whether a public header of the data layer or a layer above it may name Qt SQL classes."""
    if not path.endswith(".h") or path.endswith("_p.h"):
        return False
    return module == "platform/db" or "platform/db" in closure(module)


def qt_headers(module_name):
    for root in ("/usr/include/x86_64-linux-gnu/qt6", "/usr/include/qt6"):
        folder = os.path.join(root, module_name)
        if os.path.isdir(folder):
            return set(os.listdir(folder))
    return set()


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    files = subprocess.run(["git", "-C", root, "ls-files", "*.h", "*.cpp"], check=True,
                           capture_output=True, text=True).stdout.split()
    headers = {}
    for f in files:
        if f.endswith(".h") and not f.startswith(FREE):
            headers.setdefault(os.path.basename(f), []).append(f)
    widgets = qt_headers("QtWidgets") | qt_headers("QtPrintSupport")
    sql = qt_headers("QtSql")
    if not widgets or not sql:
        print("check-layers: Qt's headers are not installed", file=sys.stderr)
        return 2
    include = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
    faults = []
    for f in files:
        if f.startswith(FREE):
            continue
        module = module_of(f)
        if module is None:
            faults.append(f"{f}: in no layer; add its folder to scripts/check-layers.py")
            continue
        allowed = closure(module) | {module}
        check_names = names_qt_sql(f, module)
        with open(os.path.join(root, f), encoding="utf-8") as source:
            for number, line in enumerate(source, 1):
                if check_names and (name := SQL_NAME.search(line)):
                    faults.append(f"{f}:{number}: {line.strip()}: Qt SQL's {name.group()} in a public header "
                                  "of the data layer or above; keep it in a _p.h header")
                m = include.match(line)
                if not m:
                    continue
                kind, name = m.groups()
                base = os.path.basename(name)
                where = f"{f}:{number}: {line.strip()}"
                if kind == "<":
                    if base in widgets and not module.startswith(WIDGETS_ALLOWED):
                        faults.append(f"{where}: Qt Widgets outside the Qt backend")
                    if base in sql and f.endswith(".h") and not module.startswith(SQL_ALLOWED):
                        faults.append(f"{where}: Qt SQL in a public header above the data layer")
                    continue
                if os.path.exists(os.path.join(root, os.path.dirname(f), name)):
                    continue  # beside the file
                owners = headers.get(base, [])
                if not owners:
                    continue  # generated (resources) or not ours
                targets = {module_of(h) for h in owners}
                if not targets & allowed:
                    faults.append(f"{where}: {module} includes {', '.join(sorted(targets))}, "
                                  "which is not below it")
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} fault(s): an include running up a layer or Qt SQL in a "
              "public header", file=sys.stderr)
        return 1
    print(f"check-layers: {len(files)} files, no include runs up a layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
