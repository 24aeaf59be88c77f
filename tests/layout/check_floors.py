#!/usr/bin/env python3
"""The folders and their floors, as the README's layout table gives them, against the code: every
folder of the tree has its row and every row its folder; a file includes only folders on its own
floor or below; nothing outside app/ includes app/ (but the tests and the benchmarks, which drive it);
the program's Windows branches are in platform/ (one file per system) or in the folders that are
per system by nature, cardsim/ and qvtcard/.

Usage: check_floors.py SOURCE_DIR
"""
import os
import re
import subprocess
import sys

FLOORS = ["ground", "1", "2", "3", "top"]
NO_FLOOR = "—"  # folders of no code the program is built from: scripts, build files
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_ENDINGS = (".h", ".hpp", ".c", ".cpp")
DRIVERS = ("tests", "bench")
WINDOWS_BRANCH = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b(_WIN32|Q_OS_WIN)\b")
PER_SYSTEM = ("platform", "cardsim", "qvtcard")


def layout_table(readme):
    """{folder: floor} from the rows of the README's Layout table; the floor is an index into FLOORS,
    or None for a folder of no floor."""
    text = open(readme, encoding="utf-8").read()
    section = text.split("\n## Layout\n", 1)[1].split("\n## ", 1)[0]
    folders = {}
    for line in section.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if not line.startswith("|") or len(cells) < 3 or cells[0] not in FLOORS + [NO_FLOOR]:
            continue
        for name in re.findall(r"`([^`/]+)/`", cells[1]):
            folders[name] = FLOORS.index(cells[0]) if cells[0] in FLOORS else None
    return folders


def tracked_files(root):
    """The files of the source tree: those git tracks, or outside a checkout every file but a build's."""
    try:
        out = subprocess.run(["git", "-C", root, "ls-files"], capture_output=True, text=True, check=True).stdout
        return [f for f in out.splitlines() if f]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for top, dirs, names in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
            files += [os.path.relpath(os.path.join(top, n), root) for n in names]
        return files


def problems(root):
    table = layout_table(os.path.join(root, "README.md"))
    files = tracked_files(root)
    found = []
    folders = {f.split("/", 1)[0] for f in files if "/" in f and not f.startswith(".")}
    found += [f"{d}/ has no row in the README's layout table" for d in sorted(folders - table.keys())]
    found += [f"the README's layout table names {d}/, which is not in the tree" for d in sorted(table.keys() - folders)]
    for path in files:
        source = path.split("/", 1)[0]
        if "/" not in path or not path.endswith(SOURCE_ENDINGS) or table.get(source) is None:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                if WINDOWS_BRANCH.match(line) and source not in PER_SYSTEM + DRIVERS:
                    found.append(f"{path}:{number}: a Windows branch outside platform/ (a Foo_win.cpp there)")
                m = INCLUDE.match(line)
                if not m or "/" not in m.group(1):
                    continue
                target = m.group(1).split("/", 1)[0]
                if target == source or table.get(target) is None:
                    continue
                where = f"{path}:{number} includes {m.group(1)}"
                if target == "app" and source not in DRIVERS:
                    found.append(f"{where}: nothing outside app/ includes app/")
                elif table[target] > table[source]:
                    found.append(f"{where}: {target}/ ({FLOORS[table[target]]}) stands above {source}/ "
                                 f"({FLOORS[table[source]]})")
    return found


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    found = problems(os.path.abspath(sys.argv[1]))
    for p in found:
        print(f"FAILED: {p}")
    print(f"{len(found)} failed" if found else "every folder has its floor, no include runs up a floor, "
          "and the Windows branches are in platform/")
    sys.exit(1 if found else 0)
