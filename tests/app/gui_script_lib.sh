# Shared by the scripts that drive the real program under Xvfb. Source it
# first thing; it re-runs the calling script under xvfb-run (1280x1024) and
# gives it a temporary HOME in $WORK, removed at exit with the program.
#   PID      set it to the program's process id so that it is ended at exit
#   IM       ImageMagick's convert

if [[ -z "${PBF_GUI_SCRIPT_INNER:-}" ]]; then
  export PBF_GUI_SCRIPT_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

export NO_AT_BRIDGE=1
WORK=$(mktemp -d)
export HOME="$WORK/home"
mkdir -p "$HOME"
PID=""
IM=convert-im6.q16
gui_cleanup() {
  [[ -n "$PID" ]] && kill "$PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap gui_cleanup EXIT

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

# Runs the command until it succeeds, for at most the given seconds.
wait_until() {  # wait_until <seconds> <command...>
  local end=$((SECONDS + $1))
  shift
  while ((SECONDS < end)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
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

# True when the numbers differ by at most tolerance.
near() {  # near <a> <b> <tolerance>
  awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(a != "" && d <= t) }'
}

# Ends the program with Alt+F4 on its window; checks that it ends with status 0.
close_program() {  # close_program <window id>
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key alt+F4
  local end=$((SECONDS + 15)) rc=0
  while kill -0 "$PID" 2>/dev/null && ((SECONDS < end)); do sleep 0.1; done
  if kill -0 "$PID" 2>/dev/null; then
    check "Alt+F4 ends the program" false
  else
    wait "$PID" || rc=$?
    PID=""
    check "Alt+F4 ends the program with status 0 (got $rc)" test "$rc" -eq 0
  fi
}
