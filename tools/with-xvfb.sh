#!/usr/bin/env bash
# Runs a command under an Xvfb server of its own and ends the server after
# it, with the command's exit status:
#
#   tools/with-xvfb.sh [-s "SERVER ARGS"] [--scratch-home] COMMAND [ARG ...]
#
# The server picks a free display itself (-displayfd), so two test runs
# started at once on one machine never meet on one display, as they can
# with `xvfb-run -a`, which takes the first number without a lock file and
# loses a race for it. SERVER ARGS default to "-screen 0 1280x1024x24".
# With --scratch-home the command runs with HOME an empty folder of its
# own, removed after it: windowed tests run side by side leave no settings
# to each other or to the user.
set -uo pipefail

server_args="-screen 0 1280x1024x24"
scratch_home=0
while (($#)); do
  case $1 in
  -s) server_args=$2; shift 2 ;;
  --scratch-home) scratch_home=1; shift ;;
  *) break ;;
  esac
done
if (($# == 0)); then
  echo "usage: with-xvfb.sh [-s \"SERVER ARGS\"] [--scratch-home] COMMAND [ARG ...]" >&2
  exit 2
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/with-xvfb.XXXXXX") || exit 1
if ((scratch_home)); then
  mkdir "$dir/home" || exit 1
  export HOME=$dir/home
fi
# -noreset: by default the server resets once its last client has gone, and
# a program started meanwhile (the next start of a test that starts the
# program again and again without a window manager) is refused ("Unable to
# initialize GTK+"), more often the busier the machine.
# shellcheck disable=SC2086 # the server's arguments are words
Xvfb -displayfd 3 -nolisten tcp -noreset $server_args 3>"$dir/display" 2>"$dir/server.log" </dev/null &
server=$!
stop_server() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap stop_server EXIT
trap 'exit 130' INT TERM

# The server writes its display number once it takes connections.
deadline=$((SECONDS + 120))
until [[ -s $dir/display ]] && grep -q $'\n' "$dir/display"; do
  if ! kill -0 "$server" 2>/dev/null || ((SECONDS >= deadline)); then
    echo "with-xvfb.sh: Xvfb did not start:" >&2
    cat "$dir/server.log" >&2
    exit 1
  fi
  sleep 0.05
done
export DISPLAY=":$(head -n 1 "$dir/display")"
"$@"
status=$?
exit "$status"
