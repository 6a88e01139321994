# Shared pieces of the shell tests that drive the real program under Xvfb.
# Sourced; the caller keeps its own counters through these functions.

passed=0
failed=0
check() {  # check <description> <command...>
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
    passed=$((passed + 1))
  else
    echo "FAIL: $what"
    failed=$((failed + 1))
  fi
}
finish() {
  echo "$passed passed, $failed failed"
  [[ $failed -eq 0 ]]
  exit $?
}

# Visible window whose name matches, within the given seconds; prints its id.
wait_window() {  # wait_window <regex> <seconds>
  local end=$((SECONDS + $2)) id
  while ((SECONDS < end)); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    if [[ -n "$id" ]]; then echo "$id"; return 0; fi
    sleep 0.05
  done
  return 1
}
window_gone() {  # window_gone <regex> <seconds>
  local end=$((SECONDS + $2))
  while ((SECONDS < end)); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.05
  done
  return 1
}

# A scratch folder WORK with HOME inside it, removed at exit together with
# the program (PID, set by the caller once it runs).
scratch_home() {
  export NO_AT_BRIDGE=1
  WORK=$(mktemp -d)
  export HOME="$WORK/home"
  mkdir -p "$HOME"
  PID=""
  trap '[[ -n "$PID" ]] && kill "$PID" 2>/dev/null; rm -rf "$WORK"' EXIT
}

# Ends the program (PID) with Alt+F4 on its main window and checks that it
# went with status 0.
close_program() {  # close_program <window id>
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key alt+F4
  local end=$((SECONDS + 15))
  while kill -0 "$PID" 2>/dev/null && ((SECONDS < end)); do sleep 0.1; done
  if kill -0 "$PID" 2>/dev/null; then
    check "Alt+F4 ends the program" false
  else
    local rc=0
    wait "$PID" || rc=$?
    PID=""
    check "Alt+F4 ends the program with status 0 (got $rc)" test "$rc" -eq 0
  fi
}

# True when the [Recent] group of the configuration file lists path first.
recent_first() {  # recent_first <configuration file> <path>
  awk -v f="file1=$2" '/^\[Recent\]/ { r = 1; next } /^\[/ { r = 0 } r && $0 == f { ok = 1 } END { exit !ok }' "$1"
}

# Runs the calling script again under a display of its own, once:
#   source .../gui_test_lib.sh; under_xvfb "$0" "$@"
under_xvfb() {
  if [[ -z "${PBF_GUI_TEST_INNER:-}" ]]; then
    export PBF_GUI_TEST_INNER=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  fi
}
