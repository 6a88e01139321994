#!/usr/bin/env bash
# The layering check's own test: builds the small tree of
# tests/data/layering (with Ninja, and with Make when it is installed) and
# checks that the check passes on its good targets and fails, naming each
# fault, on the bad ones.
#   tools/check-layering-selftest.sh <work folder>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fx=$root/tests/data/layering
work=$1
check=$root/tools/check-layering.sh
status=0

generators=()
command -v ninja >/dev/null && generators+=(Ninja)
command -v make >/dev/null && generators+=("Unix Makefiles")
((${#generators[@]})) || { echo "neither ninja nor make found"; exit 1; }

tag() { local t=$1; shift; for f in "$@"; do printf '%s=%s\n' "$t" "$fx/$f"; done; }
mapfile -t good < <(tag good_core core/Good.cpp core/Good.h)
mapfile -t bad < <(tag bad_core core/ThroughFolder.cpp core/ThroughInline.cpp core/ReadsApp.cpp)
mapfile -t libs < <(tag dlg dlg/Dialog.cpp dlg/Dialog.h; tag app app/App.cpp app/App.h)
mapfile -t lib2 < <(tag dlg2 dlg2/Other.cpp)

expect() {  # expect <what> <exit code wanted> <output> <lines it must hold...>
  local what=$1 want=$2 out=$3 rc=$4
  shift 4
  if [[ $rc != "$want" ]]; then
    echo "FAIL $what: exit $rc, wanted $want"; echo "$out"; status=1; return
  fi
  for line in "$@"; do
    if ! grep -qF -- "$line" <<<"$out"; then
      echo "FAIL $what: no line \"$line\" in:"; echo "$out"; status=1
    fi
  done
  echo "ok $what"
}

for gen in "${generators[@]}"; do
  build=$work/${gen// /-}
  rm -rf "$build"
  cmake -S "$fx" -B "$build" -G "$gen" >/dev/null
  ninja_prog=-
  [[ $gen == Ninja ]] && ninja_prog=$(command -v ninja)

  # Before the build there is nothing to judge by.
  rc=0; out=$("$check" "$fx" "$build" "$ninja_prog" -- "${good[@]}" -- "${libs[@]}" 2>&1) || rc=$?
  expect "$gen, not built" 1 "$out" $rc "no dependency record for the objects of: app dlg good_core"

  cmake --build "$build" >/dev/null
  rc=0; out=$("$check" "$fx" "$build" "$ninja_prog" -- "${good[@]}" -- "${libs[@]}" 2>&1) || rc=$?
  expect "$gen, good tree" 0 "$out" $rc "layering ok"

  rc=0; out=$("$check" "$fx" "$build" "$ninja_prog" -- "${good[@]}" "${bad[@]}" -- "${libs[@]}" "${lib2[@]}" 2>&1) || rc=$?
  expect "$gen, bad includes" 1 "$out" $rc \
    "windowless bad_core reads a header of window library dlg: core/ThroughFolder.cpp -> dlg/Dialog.h" \
    "windowless bad_core reads a window header of the toolkit: core/ThroughFolder.cpp -> $fx/toolkit/wx/dialog.h" \
    "windowless bad_core reads a window header of the toolkit: core/ThroughInline.cpp -> $fx/toolkit/wx/msgdlg.h" \
    "windowless file opens windows: core/Inline.h:4:" \
    "bad_core reads a header of app/: core/ReadsApp.cpp -> app/App.h" \
    "window library dlg2 reads a header of window library dlg: dlg2/Other.cpp -> dlg/Dialog.h"
done
exit $status
