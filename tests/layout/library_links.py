#!/usr/bin/env python3
"""The "Links" column of docs/architecture.md's library table, made from the CMake files.

Every library the build declares (vd_library, vd_devserver_library, add_library, add_executable
of the two programs) links what its DEPS and its target_link_libraries lines name; the table
must say exactly that, so that a link added or dropped in CMake cannot leave the document
behind. `--check` (run under CTest) fails on a row that differs, a library without a row and a
row without a library; `--write` rewrites the column.
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
DOC = ROOT / "docs" / "architecture.md"
CMAKE_FILES = [
    "src/CMakeLists.txt",
    "devserver/CMakeLists.txt",
    "devserver/calc/CMakeLists.txt",
    "tests/CMakeLists.txt",
    "tests/fuzz/CMakeLists.txt",
]
# What a library links from outside the project, as the document names it. Qt's base modules are
# left out (every library stands on them); a token not listed here fails the check, so that a new
# outside library gets its name.
OUTSIDE = {
    "Qt6::Core": None,
    "Qt6::Gui": None,
    "Qt6::Widgets": None,
    "Qt6::Network": None,
    "Qt6::Sql": None,
    "Qt6::PrintSupport": None,
    "Qt6::Test": None,
    "Qt6::Charts": "Qt Charts",
    "Qt6::Svg": "Qt SVG",
    "Qt6Keychain::Qt6Keychain": "QtKeychain where found",
    "PkgConfig::SODIUM": "libsodium",
    "PkgConfig::XLSXWRITER": "libxlsxwriter",
    "PkgConfig::FREEXL": "FreeXL",
    "PkgConfig::MINIZIP": "minizip",
    "PkgConfig::EXPAT": "expat",
    "PkgConfig::DXFLIB": "dxflib",
    "${EMF2SVG_LIBRARY}": "libemf2svg",
    "${CMAKE_DL_LIBS}": "libdl (libcurl is opened at run time)",
    "nlohmann_json::nlohmann_json": "nlohmann JSON",
    "SQLite::SQLite3": "SQLite",
    "Eigen3::Eigen": "Eigen",
    "GTest::gtest": "GoogleTest",
    "GTest::gmock": "GoogleMock",
}
PROGRAMS = {"VDclient": "src/app", "devserver": "devserver"}
SCOPES = {"PUBLIC", "PRIVATE", "INTERFACE"}


def commands(text):
    """Each command of a CMake file as (name, [arguments]), comments dropped."""
    text = re.sub(r"#[^\n]*", "", text)
    for m in re.finditer(r"\b(\w+)\s*\(", text):
        depth, i = 1, m.end()
        while depth and i < len(text):
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        yield m.group(1), text[m.end() : i - 1].split()


def declared():
    """{library: (folder, [linked tokens in order])} for every library and program."""
    libs = {}
    links = []
    for rel in CMAKE_FILES:
        base = rel.rsplit("/", 1)[0]
        for name, args in commands((ROOT / rel).read_text(encoding="utf-8")):
            if name in ("vd_library", "vd_devserver_library") and args and args[0].startswith("vd_"):
                folder = args[1] if base == "src" else f"{base}/{args[1]}"
                folder = folder if folder.startswith(("devserver", "tests")) else f"src/{folder}"
                deps = args[args.index("DEPS") + 1 :] if "DEPS" in args else []
                libs[args[0]] = (folder, list(deps))
            elif name == "add_library" and args and args[0].startswith("vd_"):
                libs[args[0]] = (base, [])
            elif name == "add_executable" and args and args[0] in PROGRAMS:
                libs[args[0]] = (PROGRAMS[args[0]], [])
            elif name == "target_link_libraries" and args:
                links.append((args[0], [a for a in args[1:] if a not in SCOPES]))
    for target, deps in links:
        if target in libs:
            libs[target][1].extend(deps)
    return libs


def short(folder):
    """A library as the column names it: its folder below src/ (platform's without the prefix),
    devserver's below devserver/."""
    for prefix in ("src/platform/", "src/", "devserver/"):
        if folder.startswith(prefix):
            name = folder[len(prefix) :]
            return "app" if name == "app/wiring" else name
    return folder


def column(libs, name):
    ours, outside = [], []
    for token in libs[name][1]:
        if token in libs:
            item = short(libs[token][0])
            if item not in ours:
                ours.append(item)
        elif token in OUTSIDE:
            if OUTSIDE[token] and OUTSIDE[token] not in outside:
                outside.append(OUTSIDE[token])
        else:
            raise SystemExit(f"library_links: {name} links {token}, which has no name in OUTSIDE")
    return "; ".join(part for part in (", ".join(ours), ", ".join(outside)) if part)


ROW = re.compile(r"^\| (`(\w+)`|\(program `(\w+)`\)) \| `([^`]+)` \|(.*)\| ?([^|]*) \|$")


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else "--check"
    libs = declared()
    lines = DOC.read_text(encoding="utf-8").split("\n")
    seen, wrong = set(), []
    for i, line in enumerate(lines):
        m = ROW.match(line)
        if not m:
            continue
        name = m.group(2) or m.group(3)
        if name not in libs:
            wrong.append(f"row {name}: no such library in the CMake files")
            continue
        seen.add(name)
        want = column(libs, name)
        if m.group(6).strip() != want:
            wrong.append(f"row {name}: the table says \"{m.group(6).strip()}\", CMake links \"{want}\"")
            lines[i] = line[: m.end(5)] + "| " + want + " |"
    for name in sorted(set(libs) - seen):
        wrong.append(f"library {name} ({libs[name][0]}) has no row")
    if mode == "--write":
        DOC.write_text("\n".join(lines), encoding="utf-8")
        wrong = [w for w in wrong if not w.startswith("row ") or "no such library" in w]
    for w in wrong:
        print(f"docs/architecture.md: {w}", file=sys.stderr)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
