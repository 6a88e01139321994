#!/usr/bin/env bash
# Checks that dependencies point down, from what the compiler says each
# object file read (its dependency file), so an include made through any
# include folder, or through a header that includes another, is seen:
#   - no object of a windowless library reads a window, dialog or
#     message-box header of the toolkit, or a header of a window library;
#   - no object of a window library reads a header of another window
#     library (the shared dialog pieces, ui_common, excepted; they read
#     none);
#   - no object outside app/ reads a header of app/;
#   - no file of this tree that a windowless object reads opens a window
#     (a message box, a file dialog, the application object), and no file
#     of bench/ or fuzz/ includes a header of app/.
# The objects must have been built; with the Ninja generator the records
# are read with `ninja -t deps`, with the Makefile generators from the
# .d files beside the objects.
#
# Usage: check-layering.sh <source root> <build dir> <ninja program or ->
#          -- <windowless target>=<file>... -- <window library>=<file>...
#   Each file of a target (its sources and the headers beside them) is
#   tagged with the target's name. A target whose files all lie in app/
#   belongs to the application.
set -euo pipefail

ROOT=$1
BUILD=$2
NINJA=$3
shift 3
[[ "${1:-}" == "--" ]] && shift
windowless=()
while [[ $# -gt 0 && "$1" != "--" ]]; do
  windowless+=("$1")
  shift
done
[[ "${1:-}" == "--" ]] && shift
windowlibs=("$@")

deps=$(mktemp)
trap 'rm -f "$deps"' EXIT
if [[ -f "$BUILD/build.ninja" ]]; then
  [[ "$NINJA" != - ]] || NINJA=ninja
  "$NINJA" -C "$BUILD" -t deps >"$deps"
else
  # Makefile generators: the compiler's own .d files (make syntax).
  find "$BUILD" -path '*/CMakeFiles/*.dir/*' -name '*.o.d' -print0 |
    xargs -0 -r awk 'FNR == 1 { print ""; print "#file " FILENAME } { print }' >"$deps"
fi

python3 - "$ROOT" "$BUILD" "$deps" "${#windowless[@]}" "${windowless[@]}" "${windowlibs[@]}" <<'PY'
import functools, os, re, sys

root = os.path.realpath(sys.argv[1])
build = os.path.realpath(sys.argv[2])
deps_file = sys.argv[3]
n = int(sys.argv[4])
pairs_windowless = sys.argv[5:5 + n]
pairs_windowlibs = sys.argv[5 + n:]
app_dir = os.path.join(root, "app") + os.sep

def tagged(pairs):
    files = {}
    for p in pairs:
        target, _, path = p.partition("=")
        files.setdefault(target, set()).add(os.path.realpath(path))
    return files

windowless = tagged(pairs_windowless)
windowlibs = tagged(pairs_windowlibs)
is_app = {t: bool(fs) and all(f.startswith(app_dir) for f in fs) for t, fs in {**windowless, **windowlibs}.items()}
shared_ui = "ui_common"

# Headers of each window library (the ones beside its sources).
header_lib = {}
for lib, files in windowlibs.items():
    for f in files:
        if f.endswith(".h"):
            header_lib[f] = lib

# The dependency records, as object -> files read. Both forms are read:
# `ninja -t deps` ("obj: #deps ..." then indented paths, relative to the
# build folder) and make rules ("obj: dep dep \\" over several lines,
# relative to the folder the compiler ran in, the one above CMakeFiles/).
@functools.lru_cache(maxsize=None)
def norm(base, path):
    return os.path.realpath(os.path.join(base, path))

reads = []  # (object, [files read, the source first])
text = open(deps_file, encoding="utf-8", errors="replace").read()
if re.search(r"^\S.*: #deps \d+", text, re.M):
    for line in text.splitlines():
        m = re.match(r"^(\S.*): #deps \d+", line)
        if m:
            reads.append((m.group(1), []))
        elif line.startswith("    ") and reads:
            reads[-1][1].append(norm(build, line.strip()))
else:
    for rule in re.split(r"\n\s*\n", text.replace("\\\n", " ")):
        rule = rule.strip()
        m = re.match(r"#file (.*)\n", rule)
        if not m:
            continue
        base = m.group(1).split("/CMakeFiles/")[0]
        head, sep, rest = rule[m.end():].partition(": ")
        if sep and head.strip().endswith(".o"):
            reads.append((head.strip(), [norm(base, f) for f in rest.split()]))

def target_of(obj):
    m = re.search(r"CMakeFiles/([^/]+)\.dir/", obj)
    return m.group(1) if m else None

by_target = {}
for obj, files in reads:
    t = target_of(obj)
    if t is not None:
        by_target.setdefault(t, []).append((obj, files))

toolkit_window = re.compile(
    r"/wx/(wx|app|window|nonownedwnd|toplevel|frame|dialog|msgdlg|filedlg|dirdlg|colordlg|fontdlg|textdlg|"
    r"numdlg|choicdlg|progdlg|button|bmpbuttn|sizer|panel|control|stattext|statbmp|statbox|textctrl|listctrl|"
    r"menu|statusbr|toolbar|notifmsg|dcclient|dcscreen|settings|evtloop|popupwin)\.h$")
window_calls = re.compile(r"\b(wxMessageBox|wxMessageDialog|wxFileDialog|wxFileSelector|wxTheApp|"
                          r"wxGetTopLevelParent|wxSystemSettings)\b")

problems = []
missing = []

def rel(path):
    return os.path.relpath(path, root) if path.startswith(root + os.sep) else path

def check(target, kind):
    objs = by_target.get(target)
    if not objs:
        missing.append(target)
        return set()
    own = set()
    for obj, files in objs:
        src = rel(files[0]) if files else obj
        for p in files[1:]:
            if p.startswith(app_dir) and not is_app[target]:
                problems.append(f"{target} reads a header of app/: {src} -> {rel(p)}")
            lib = header_lib.get(p)
            if kind == "windowless":
                if toolkit_window.search(p):
                    problems.append(f"windowless {target} reads a window header of the toolkit: {src} -> {p}")
                elif lib is not None:
                    problems.append(f"windowless {target} reads a header of window library {lib}: {src} -> {rel(p)}")
                if p.startswith(root + os.sep):
                    own.add(p)
            elif lib is not None and lib != target and not is_app[target] and (lib != shared_ui or target == shared_ui):
                what = "ui_common" if target == shared_ui else f"window library {target}"
                problems.append(f"{what} reads a header of window library {lib}: {src} -> {rel(p)}")
        if files and kind == "windowless":
            own.add(files[0])
    return own

read_by_windowless = set()
for t in windowless:
    read_by_windowless |= check(t, "windowless")
for t in windowlibs:
    check(t, "window")

# Windowless code opens no window, in any file of this tree that it reads
# (its sources and every header, with or without a source beside it).
for path in sorted(read_by_windowless | {f for fs in windowless.values() for f in fs}):
    if not os.path.isfile(path):
        continue
    for num, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
        if window_calls.search(line) and not line.lstrip().startswith("//"):
            problems.append(f"windowless file opens windows: {rel(path)}:{num}: {line.strip()}")

# bench/ and fuzz/ belong to no target checked above.
app_headers = {f for f in os.listdir(app_dir) if f.endswith(".h")} if os.path.isdir(app_dir) else set()
for folder in ("bench", "fuzz"):
    for dirpath, _, names in os.walk(os.path.join(root, folder)):
        for name in names:
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(dirpath, name)
            for num, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
                m = re.match(r'\s*#\s*include\s*[<"](?:app/)?([^>"]+)[>"]', line)
                if m and m.group(1) in app_headers:
                    problems.append(f"includes app/: {rel(path)}:{num}: {line.strip()}")

if missing:
    print("no dependency record for the objects of: " + " ".join(sorted(missing)) +
          f"\n(build them first, with the Ninja or a Makefile generator, in {build})")
for p in problems:
    print(p)
if missing or problems:
    sys.exit(1)
objects = sum(len(v) for t, v in by_target.items() if t in windowless or t in windowlibs)
print(f"layering ok: {objects} objects of {len(windowless)} windowless targets and "
      f"{len(windowlibs)} window libraries, {len(read_by_windowless)} files of this tree read by windowless code")
PY
