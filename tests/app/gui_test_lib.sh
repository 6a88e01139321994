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
