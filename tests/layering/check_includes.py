#!/usr/bin/env python3
"""Checks that every library includes only what it may know.

The table (written by the build, one line per library: its folder, then the
folders and Qt modules it depends on, followed through) says what each
library may use. A file of a library fails when it includes
  - a header of another library folder that is not among its dependencies,
  - a header through a relative path that leaves its folder ("../"),
  - a Qt header of a module the library does not link (a widget header in
    the database layer, say).
It also checks the README's folder table against the tree: every folder of
the tree has a row, every row names a folder that exists, and each library's
row names exactly the libraries it depends on itself.
"""
import argparse
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def read_table(path):
    table = {}
    with open(path) as f:
        for line in f:
            parts = line.split()
            if parts:
                table[parts[0]] = set(parts[1:])
    return table


def qt_modules_of_headers(qt_include_root):
    """Maps a Qt class header (QWidget) to its module (Widgets)."""
    owner = {}
    if not qt_include_root or not os.path.isdir(qt_include_root):
        return owner
    for module_dir in sorted(os.listdir(qt_include_root)):
        if not module_dir.startswith("Qt"):
            continue
        module = module_dir[2:]
        for name in os.listdir(os.path.join(qt_include_root, module_dir)):
            owner.setdefault(name, module)
    return owner


# A module brings the modules it is built on.
QT_BASES = {
    "Gui": {"Core"},
    "Widgets": {"Gui", "Core"},
    "PrintSupport": {"Widgets", "Gui", "Core"},
    "Svg": {"Gui", "Core"},
    "Sql": {"Core"},
    "Test": {"Core"},
    "Concurrent": {"Core"},
}


def allowed_qt(deps):
    modules = {d[3:] for d in deps if d.startswith("Qt:")}
    for m in list(modules):
        modules |= QT_BASES.get(m, set())
    return modules


def check(source_root, table, qt_owner):
    findings = []
    for folder, deps in sorted(table.items()):
        lib_dir = os.path.join(source_root, folder)
        may_use = {d for d in deps if not d.startswith("Qt:")} | {folder}
        qt_ok = allowed_qt(deps)
        for dirpath, _, files in os.walk(lib_dir):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, source_root)
                with open(path, encoding="utf-8") as f:
                    text = f.read()
                for kind, header in INCLUDE.findall(text):
                    if kind == '"':
                        if header.startswith("../"):
                            findings.append(f"{rel}: includes {header} through a path that leaves its folder")
                            continue
                        first = header.split("/")[0]
                        if "/" in header and first in table and first not in may_use:
                            findings.append(f"{rel}: includes {header}, but {folder} must not know {first}")
                    else:
                        base = header.split("/")[-1]
                        module = header.split("/")[0][2:] if header.startswith("Qt") and "/" in header else qt_owner.get(base)
                        if module and module not in qt_ok:
                            findings.append(f"{rel}: includes <{header}> of Qt {module}, which {folder} does not use")
    return findings


FOLDER_ROW = re.compile(r"^\|\s*(`[^|]*/`[^|]*)\|(.*)\|([^|]*)\|\s*$")
NAMED_FOLDER = re.compile(r"`([A-Za-z0-9_.-]+)/`")
NAMED_LIBRARY = re.compile(r"`([A-Za-z0-9_.-]+)`")


def check_readme(readme_text, direct, source_root):
    """The README's folder table against the tree and each library's own dependencies."""
    findings = []
    rows = {}
    for line in readme_text.splitlines():
        m = FOLDER_ROW.match(line)
        if not m:
            continue
        for folder in NAMED_FOLDER.findall(m.group(1)):
            rows[folder] = set(NAMED_LIBRARY.findall(m.group(3)))
    tree = {name for name in os.listdir(source_root)
            if os.path.isdir(os.path.join(source_root, name))
            and not name.startswith(".") and name != "build"}
    for folder in sorted(tree - rows.keys()):
        findings.append(f"README.md: the folder table has no row for {folder}/")
    for folder in sorted(rows.keys() - tree):
        findings.append(f"README.md: the folder table names {folder}/, which is not in the tree")
    for folder, deps in sorted(direct.items()):
        if folder in rows and rows[folder] != deps:
            findings.append(f"README.md: {folder}/ uses {' '.join(sorted(deps)) or 'no library'}, "
                            f"but its row says {' '.join(sorted(rows[folder])) or 'none'}")
    return findings


def self_test(qt_owner):
    """The check must be able to fail: a small tree with one fault of each kind."""
    with tempfile.TemporaryDirectory() as root:
        files = {
            "low/low.h": '#include "high/high.h"\n#include <QWidget>\n',
            "low/other.cpp": '#include "../high/high.h"\n#include "low/low.h"\n#include <QString>\n',
            "high/high.h": '#include "low/low.h"\n#include <QWidget>\n',
        }
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w") as f:
                f.write(text)
        table = {"low": {"Qt:Core"}, "high": {"low", "Qt:Widgets"}}
        owner = dict(qt_owner) or {"QWidget": "Widgets", "QString": "Core"}
        found = check(root, table, owner)
        expected = [
            "low/low.h: includes high/high.h, but low must not know high",
            "low/low.h: includes <QWidget> of Qt Widgets, which low does not use",
            "low/other.cpp: includes ../high/high.h through a path that leaves its folder",
        ]
        if sorted(found) != sorted(expected):
            print("self-test failed; found:\n  " + "\n  ".join(found))
            return False
        readme = ("| Folder | What | Uses |\n|---|---|---|\n"
                  "| `low/` | the base | Qt Core |\n| `high/` | on top | `other` |\n"
                  "| `gone/` | moved away | |\n")
        found = check_readme(readme, {"low": set(), "high": {"low"}}, root)
        expected = [
            "README.md: the folder table names gone/, which is not in the tree",
            "README.md: high/ uses low, but its row says other",
        ]
        os.makedirs(os.path.join(root, "extra"))
        found = check_readme(readme, {"low": set(), "high": {"low"}}, root)
        expected.append("README.md: the folder table has no row for extra/")
        if sorted(found) != sorted(expected):
            print("self-test of the README check failed; found:\n  " + "\n  ".join(found))
            return False
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--table", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--qt-headers", default="")
    parser.add_argument("--direct", default="")
    parser.add_argument("--readme", default="")
    args = parser.parse_args()
    qt_owner = qt_modules_of_headers(args.qt_headers)
    if not self_test(qt_owner):
        return 1
    findings = check(args.source, read_table(args.table), qt_owner)
    if args.direct and args.readme:
        with open(args.readme, encoding="utf-8") as f:
            findings += check_readme(f.read(), read_table(args.direct), args.source)
    for finding in findings:
        print(finding)
    if findings:
        return 1
    print(f"{len(read_table(args.table))} libraries include only what they may use")
    return 0


if __name__ == "__main__":
    sys.exit(main())
