# Shared pieces of the shell tests that drive the real program under Xvfb.
# Sourced first thing:
#   source "$(dirname "$(readlink -f "$0")")/gui_test_lib.sh"
#   under_xvfb "$0" "$@"   # the script again under a display of its own
#   scratch_home           # a temporary HOME in $WORK, removed at exit
# With PBF_GUI_WM=openbox the display gets that window manager too (the
# scripts pass with it and without).
# The caller sets PID to the program's process id so that it is ended at
# exit, and keeps its counters through check and finish.

IM=convert-im6.q16  # ImageMagick's convert (a convert on PATH may be another)
# The bound, in seconds, of every wait for the program, the display or the
# window manager: generous, since a busy machine can take many times longer
# than usual. Waits end as soon as their condition holds.
WAIT=${PBF_GUI_WAIT:-120}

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
# finish, showing the program's output ($WORK/program.log) after a failure.
end_test() {
  if ((failed > 0)); then
    # Whether a window that never showed belongs to a program that hangs or
    # to one that has ended.
    if [[ -n ${PID:-} ]] && kill -0 "$PID" 2>/dev/null; then
      echo "--- the program still runs (state, elapsed, CPU): $(ps -o stat=,etime=,time= -p "$PID")"
    fi
    echo "--- program output"; cat "$WORK/program.log"
  fi
  finish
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

# Where the inside of a window lies on the screen, as shell assignments of
# X, Y, WIDTH and HEIGHT. (xdotool's getwindowgeometry counts the frame of a
# window manager in twice.)
window_geometry() {  # eval "$(window_geometry <window id>)"
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X:/ { print "X=" $NF }
    /Absolute upper-left Y:/ { print "Y=" $NF } /^ *Width:/ { print "WIDTH=" $NF }
    /^ *Height:/ { print "HEIGHT=" $NF }'
}

# True when the numbers differ by at most tolerance.
near() {  # near <a> <b> <tolerance>
  awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(a != "" && d <= t) }'
}

# Types a path into the file dialog whose name matches and accepts it. The
# location field of an open dialog opens on "/" and a save dialog's name
# field has the focus already; a name without a folder (taken in the folder
# the dialog shows) needs the location field opened first (Ctrl+L, open
# dialogs only). The first Return may only close the name completion, so
# Return is pressed until the dialog goes. With "replace", the name a save
# dialog proposes is selected whole first (the toolkit selects only the part
# before the extension).
answer_file_dialog() {  # answer_file_dialog <regex> <path> [replace]
  local dlg
  dlg=$(wait_window "$1" "$WAIT") || return 1
  xdotool windowfocus --sync "$dlg" 2>/dev/null || true
  [[ ${3:-} == replace ]] && xdotool key ctrl+a
  [[ "$2" == /* ]] || xdotool key ctrl+l
  xdotool type --delay 10 "$2"
  xdotool key Return
  for _ in 1 2; do
    window_gone "$1" 2 && return 0
    # Again only while the dialog has the focus: a slow close must not
    # leave a Return to answer the window that comes next.
    [[ $(xdotool getwindowfocus 2>/dev/null) == "$dlg" ]] || break
    xdotool key Return
  done
  window_gone "$1" "$WAIT"
}

# A question the toolkit asks on its own inside a file dialog ("replace the
# file?", an error): a visible dialog window of the program (PID), without a
# title, transient for the file dialog's window (the name completion's popup
# is transient for it too, but no dialog). Prints its id.
dialog_question() {  # dialog_question <dialog window id>
  local w hex props
  hex=$(printf '0x%x' "$1")
  for w in $(xdotool search --onlyvisible --pid "$PID" 2>/dev/null); do
    [[ $w == "$1" ]] && continue
    props=$(xprop -id "$w" WM_TRANSIENT_FOR _NET_WM_WINDOW_TYPE _NET_WM_NAME 2>/dev/null) || continue
    grep -qi "^WM_TRANSIENT_FOR(WINDOW): window id # $hex\$" <<<"$props" &&
      grep -q '^_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_DIALOG' <<<"$props" &&
      grep -q '^_NET_WM_NAME(UTF8_STRING) = $' <<<"$props" && { echo "$w"; return 0; }
  done
  return 1
}
# Types a path into the save dialog (the window id given, focused) and
# accepts it, until the toolkit asks a question of its own (whether to
# replace the existing file, or an error); prints the question's id. The
# first Return may only close the name completion: Return is pressed again
# only while the dialog has the focus and no question is up (the question
# takes Return for Replace).
type_until_question() {  # type_until_question <dialog window id> <path>
  local q
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key ctrl+a
  xdotool type --delay 10 "$2"
  xdotool key Return
  for _ in 1 2; do
    wait_until 5 dialog_question "$1" >/dev/null && break
    [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]] || break
    dialog_question "$1" >/dev/null || xdotool key Return
  done
  q=$(wait_until "$WAIT" dialog_question "$1" >/dev/null && dialog_question "$1") || return 1
  echo "$q"
}

# A scratch folder WORK with HOME inside it, removed at exit together with
# the program (PID, set by the caller once it runs).
scratch_home() {
  export NO_AT_BRIDGE=1
  WORK=$(mktemp -d)
  export HOME="$WORK/home"
  mkdir -p "$HOME"
  PID=""
  # "|| true": under set -e a failed kill (the program gone) would end the
  # trap, and the script, with status 1.
  trap '{ [[ -n "$PID" ]] && kill "$PID" 2>/dev/null; } || true; rm -rf "$WORK"' EXIT
}

# Ends the program (PID) with Alt+F4 on its main window and checks that it
# went with status 0.
close_program() {  # close_program <window id>
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key alt+F4
  local end=$((SECONDS + WAIT))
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

# The viewpoint fields of the main window are the white boxes of its control
# panel at the left, top to bottom and left to right: latitude, longitude,
# zoom. A read-only field still selects its text on a triple click, which
# the selection then hands out.
fields() {  # fields <window id>: "x y width height" per field, window-relative
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(window_geometry "$1")"
  import -window root "$WORK/fields.png"
  # The panel ends at the first column (past the margin) without the
  # panel's background colour: the map view's.
  local panel
  panel=$($IM "$WORK/fields.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage \
    -fill black -opaque white -fuzz 1% -fill white -opaque '#f6f5f4' -fuzz 0 -fill black +opaque white \
    -scale "${WIDTH}x1!" -depth 16 txt:- |
    awk -F'[,:() ]+' 'NR > 1 && $1 > 40 && $3 / 65535 < 0.25 { print $1; exit }')
  $IM "$WORK/fields.png" -crop "${panel:-$((WIDTH / 3))}x${HEIGHT}+${X}+${Y}" +repage \
    -fuzz 1% -fill white -opaque white -fill black +opaque white \
    -define connected-components:verbose=true \
    -connected-components 8 null: |
    awk '$NF == "srgb(255,255,255)" { split($2, g, /[x+]/); if (g[1] >= 80 && g[2] >= 20 && g[2] <= 60) print g[4], g[3], g[1], g[2] }' |
    sort -n -k1,1 |
    # The focused field is drawn a pixel or two smaller: boxes less than
    # ten rows apart are one row of fields, ordered left to right.
    awk 'NR == 1 || $1 > top + 10 { top = $1 } { print top, $2, $1, $3, $4 }' |
    sort -n -k1,1 -k2,2 | cut -d" " -f2-
}
field_text() {  # field_text <window id> <index from 1>
  local box fx fy fw fh X Y WIDTH HEIGHT SCREEN WINDOW
  box=$(fields "$1" | sed -n "${2}p")
  [[ -n "$box" ]] || return 1
  read -r fx fy fw fh <<<"$box"
  eval "$(window_geometry "$1")"
  # A marker first (xclip takes the selection in the background), so that
  # the field's text is known to have arrived.
  printf 'no-field-text' | xclip -selection primary -i
  wait_until "$WAIT" selection_is no-field-text || return 1
  xdotool mousemove $((X + fx + fw / 2)) $((Y + fy + fh / 2)) click --repeat 3 --delay 50 1
  # The first click of three may take the selection before the text is
  # selected: wait for the text.
  wait_until "$WAIT" selection_has_text || return 1
  xclip -o -selection primary 2>/dev/null
}
selection_is() { [[ "$(xclip -o -selection primary 2>/dev/null)" == "$1" ]]; }
selection_has_text() {
  local s
  s=$(xclip -o -selection primary 2>/dev/null) && [[ -n "$s" && "$s" != no-field-text ]]
}

# True once the world image shows: the right half of the window, where the
# map lies right of the control panel, is in good part clearly blue (the
# oceans). Sets blue to that fraction; the screenshot is $WORK/screen.png.
blue=""
map_shows() {  # map_shows <window id>
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(window_geometry "$1")"
  import -window root "$WORK/screen.png"
  blue=$($IM "$WORK/screen.png" -crop "$((WIDTH / 2))x${HEIGHT}+$((X + WIDTH / 2))+${Y}" +repage \
    -resize 200x -fx '(b > r + 0.1 && b > g) ? 1 : 0' -format '%[fx:mean]' info:)
  awk -v s="$blue" 'BEGIN { exit !(s > 0.1) }'
}

# Runs the calling script again under a display of its own, once, and
# starts the window manager that PBF_GUI_WM names on it (none when empty):
#   source .../gui_test_lib.sh; under_xvfb "$0" "$@"
under_xvfb() {
  if [[ -z "${PBF_GUI_TEST_INNER:-}" ]]; then
    export PBF_GUI_TEST_INNER=1
    exec "$(dirname "${BASH_SOURCE[0]}")/../../tools/with-xvfb.sh" -s "-screen 0 1280x1024x24" "$@"
  fi
  start_window_manager
}
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
# The window manager ends with the display; its output would only hold
# ctest's pipe open, so it goes nowhere.
start_window_manager() {
  case ${PBF_GUI_WM:-} in
  "") return 0 ;;
  openbox) openbox --sm-disable >/dev/null 2>&1 </dev/null & ;;
  *) echo "FAIL: PBF_GUI_WM=$PBF_GUI_WM: only openbox is known"; exit 1 ;;
  esac
  if ! wait_until "$WAIT" wm_running; then
    echo "FAIL: $PBF_GUI_WM does not start"
    exit 1
  fi
  echo "under the window manager $PBF_GUI_WM"
}

# ---- Menus, file dialogs and screen regions ----

# True while a menu of the program is open: its popup is a second visible
# window of the program's name.
menu_open() {
  (($(xdotool search --onlyvisible --name '^Plotbook-Flat$' 2>/dev/null | wc -l) > 1))
}
menu_closed() { ! menu_open; }
# True once the window no longer shows: a menu's popup once its menu closed.
# The count of menu_closed would not do after a pick: the dialog or window
# the item opens, or a popup of its own (GTK names a window without a title
# after the program), may show before the menu's popup goes.
window_hidden() {  # window_hidden <window id>
  ! xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}
# The menu whose popup is $popup closed (by the count when no popup is known).
popup_closed() { if [[ -n $popup ]]; then window_hidden "$popup"; else menu_closed; fi; }

# The items of the main window's menus, top to bottom, as the program builds
# them (separators and accelerators left out). A menu on screen with another
# number of items fails the pick instead of picking a neighbour.
menu_items() {  # menu_items <menu title>
  case ${1//&/} in
  File) printf '%s\n' "&Save Image" "Load &Alternate Map..." "&Reload Default Map" \
    "Load Point List..." "Save Point List" "Clear Point List" \
    "Load Satellite Pattern..." "Save SatPat as Point List" "Clear Satellite Pattern" \
    "Load Map Grid Data..." "Save Contours as Point List" "Clear Map Grid Data" \
    "&Recent Files" "&Clear Recent History" "E&xit" ;;
  View) printf '%s\n' "&Location..." "Zoom In" "Zoom Out" "Max Zoom In" "Max Zoom Out" \
    "Centre Point List" "Zoom Point List" "Centre Map Grid Data" "Zoom Map Grid Data" ;;
  Options) printf '%s\n' "&Map Settings..." "&MapQuest Options..." "&Point List Settings..." \
    "&Satellite Pattern Settings..." "Map &Grid Data Settings..." ;;
  Tools) printf '%s\n' "&Satellite AzEl Contours..." "Save AzEl as Point List" "Delete AzEl Contours" \
    "Satellite &TLE Ground Track..." "Save TLE Data" "&Ground Track Settings..." \
    "Save Ground Track as Point List" "Delete TLE Ground Track" \
    "&Add Distance Circle..." "Save Distance Circles as Point List" "Delete All Circles" \
    "&Add Satellite Elliptic Beam..." "Save Satellite Beams as Point List" \
    "Save Satellite Beams as Satpat File" "Delete All Elliptic Beams" ;;
  Help) printf '%s\n' "&View Help" "&Licence" "&Check for Updates..." "&About Plotbook-Flat..." ;;
  *) return 1 ;;
  esac
}
# The letter after "&" in a label, lower case (empty when none).
mnemonic() { [[ $1 == *"&"* ]] && { local m=${1#*&}; echo "${m:0:1}" | tr '[:upper:]' '[:lower:]'; }; }

# The items of the open menu as its popup shows them, top to bottom, one
# line each: "on" (highlighted), "enabled" or "off". A highlighted row is
# mostly the selection blue; an item's text is dark, or grey while it is
# disabled; separators and the popup's rim are lighter than any text.
menu_rows() {  # menu_rows <popup id>
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(window_geometry "$1")"
  # Per row, the fractions of the row in the selection blue, darker than
  # separators (any text) and as dark as enabled text, in three columns.
  import -window "$1" miff:- | $IM miff:- -crop "$((WIDTH - 6))x${HEIGHT}+3+0" +repage \
    \( -clone 0 -fuzz 20% -fill black +opaque '#3584E4' -fill white -opaque '#3584E4' -scale "1x${HEIGHT}!" \) \
    \( -clone 0 -colorspace gray -threshold 80% -negate -scale "1x${HEIGHT}!" \) \
    \( -clone 0 -colorspace gray -threshold 43% -negate -scale "1x${HEIGHT}!" \) \
    -delete 0 +append -depth 16 txt:- |
    awk -F'[,:() ]+' -v h="$HEIGHT" '
      NR > 1 { v[$2, $1] = $3 / 65535 }
      function close_band() {
        if (kind == "H" && rows >= 8) print "on"
        else if (kind == "T" && rows >= 4) print (ink ? "enabled" : "off")
        kind = ""; rows = 0; ink = 0; gap = 0
      }
      END {
        for (y = 0; y < h; y++) {
          k = ""
          if (v[y, 0] > 0.5) k = "H"
          # Text never fills 80% of a row; the rim does.
          else if (v[y, 1] > 0 && v[y, 1] < 0.8) k = "T"
          # A gap of a few rows (an underline below the text) stays in the item.
          if (k == "" && kind == "T" && ++gap <= 3) continue
          if (k != kind) close_band()
          if (k == "") continue
          kind = k; rows++; gap = 0; if (v[y, 2] > 0) ink = 1
        }
        close_band()
      }'
}
# The open menu's popup: the visible window of the program's name that is
# not the main window.
menu_popup() {  # menu_popup <main window id>
  xdotool search --onlyvisible --name '^Plotbook-Flat$' 2>/dev/null | grep -vx "$1" | tail -1
}
# The pointer to the screen's top right corner: left where a click put it,
# it could highlight the menu item that opens below it.
pointer_aside() {
  local w
  w=$(xdotool getdisplaygeometry | cut -d' ' -f1)
  xdotool mousemove $((w - 1)) 0 2>/dev/null || true
}
# Index (from 0) of the highlighted row in menu_rows' lines; -1 when none.
highlight_index() { awk '$1 == "on" { print NR - 1; found = 1; exit } END { if (!found) print -1 }'; }

# Opens the menu <title> of the main window by its Alt key; prints the id of
# its popup. Tried twice: a menu that closes again at once (the focus taken
# away) is opened again.
open_menu() {  # open_menu <main window id> <menu title>
  local popup
  for _ in 1 2; do
    pointer_aside
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool key --clearmodifiers "alt+$(mnemonic "&${2//&/}")"
    if wait_until "$WAIT" menu_open; then
      popup=$(menu_popup "$1" || true)
      [[ -n $popup ]] && { echo "$popup"; return 0; }
    fi
    wait_until "$WAIT" menu_closed || xdotool key Escape
  done
  echo "open_menu: the $2 menu does not open" >&2
  return 1
}

# Opens the menu <title> of the main window by its Alt key once the item
# <label> is enabled in it, closing and opening it again until then (for at
# most $WAIT seconds): work the program does in the background enables some
# items. Sets popup to the popup's id, rows to its menu_rows and MENU_WANT
# to the item's index. Fails, with the menu closed and a message, when the
# item stays disabled or the menu on screen does not have the items of
# menu_items.
popup=""
rows=""
MENU_WANT=-1
open_menu_at_enabled() {  # open_menu_at_enabled <main window id> <menu title> <item label>
  local main=$1 title=$2 label=$3 items=() want=-1 i n state end
  mapfile -t items < <(menu_items "$title")
  for i in "${!items[@]}"; do [[ ${items[i]//&/} == "$label" ]] && want=$i; done
  if ((want < 0)); then
    echo "menu_select: no item \"$label\" in the $title menu" >&2
    return 1
  fi
  MENU_WANT=$want
  n=${#items[@]}
  all_rows() { rows=$(menu_rows "$popup"); (($(grep -c . <<<"$rows") == n)); }
  end=$((SECONDS + WAIT))
  while :; do
    popup=$(open_menu "$main" "$title") || return 1
    if ! wait_until "$WAIT" all_rows; then
      echo "menu_select: the $title menu shows $(grep -c . <<<"$rows") items, not the $n known:" $rows >&2
      xdotool key Escape
      return 1
    fi
    state=$(sed -n "$((want + 1))p" <<<"$rows")
    [[ $state != off ]] && return 0
    xdotool key Escape
    wait_until "$WAIT" popup_closed || true
    if ((SECONDS >= end)); then
      echo "menu_select: \"$label\" is disabled" >&2
      return 1
    fi
    sleep 0.2
  done
}

# Opens the menu <title> of the main window by its Alt key and highlights the
# item with the label given ("&" and the accelerator left out: "Save Point
# List", "Exit"). The keys pressed are found from the popup itself: how many
# enabled items lie between the highlight and the item. A disabled item is
# waited for (the menu closed and opened again) until it is enabled: work
# the program does in the background enables some. Fails, with the menu
# closed and a message, when the item stays disabled for $WAIT seconds or
# the menu on screen does not have the items of menu_items.
menu_select() {  # menu_select <main window id> <menu title> <item label>
  local main=$1 title=$2 label=$3 want on i k key
  open_menu_at_enabled "$@" || return 1
  want=$MENU_WANT
  highlighted() { rows=$(menu_rows "$popup"); (($(highlight_index <<<"$rows") == want)); }
  for _ in 1 2 3; do
    on=$(highlight_index <<<"$rows")
    ((on == want)) && return 0
    if ((on < 0)); then
      xdotool key Down  # the first enabled item
    else
      # Down (or Up) once per enabled item passed, the item itself included.
      if ((want > on)); then key=Down; else key=Up; fi
      k=$(awk -v a="$on" -v b="$want" 'NR - 1 > (a < b ? a : b) && NR - 1 <= (a < b ? b : a) && $1 != "off"' <<<"$rows" | wc -l)
      for ((i = 0; i < k; i++)); do xdotool key "$key"; done
    fi
    wait_until "$WAIT" highlighted && return 0
  done
  echo "menu_select: \"$label\" is not highlighted:" $rows >&2
  xdotool key Escape
  return 1
}

# Activates the item <label> of the menu <title> (see menu_select) and waits
# for the menu to close. An item whose "&" letter no other item of its menu
# shares is chosen by that letter; the others are highlighted and chosen
# with Return.
#   menu_pick "$MAIN" File "Save Point List"
# The older form, an Alt key and a count of Downs past enabled items, is
# still taken; it picks a neighbour as soon as one more item is enabled.
menu_pick() {  # menu_pick <main window id> <menu title> <item label>
  local main=$1 items=() letter same=0 item
  if [[ $2 =~ ^[a-z]$ && $3 =~ ^[0-9]+$ ]]; then
    echo "menu_pick: by count of Downs (alt+$2, $3); give the menu and item labels" >&2
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool key --clearmodifiers "alt+$2"
    wait_until "$WAIT" menu_open || return 1
    popup=$(menu_popup "$1" || true)
    for ((item = 0; item < $3; item++)); do xdotool key Down; done
    xdotool key Return
    wait_until "$WAIT" popup_closed
    return
  fi
  mapfile -t items < <(menu_items "$2")
  for item in "${items[@]}"; do
    [[ ${item//&/} == "$3" ]] && letter=$(mnemonic "$item")
  done
  if [[ -n ${letter:-} ]]; then
    for item in "${items[@]}"; do [[ $(mnemonic "$item") == "$letter" ]] && same=$((same + 1)); done
  fi
  if ((same == 1)); then
    open_menu_at_enabled "$main" "$2" "$3" || return 1
    xdotool key "$letter"
  else
    menu_select "$@" || return 1
    xdotool key Return
  fi
  wait_until "$WAIT" popup_closed && return 0
  echo "menu_pick: \"$3\" does not close the $2 menu" >&2
  xdotool key Escape
  return 1
}

# Activates the first entry of the submenu under the item <label> of the
# menu <title> ("File" "Recent Files"): the item highlighted (menu_select),
# Right opens the submenu and highlights its first entry, Return takes it.
# Each key waits for the menu to show what the last one did, so that none
# reaches a menu not yet ready for it.
submenu_pick_first() {  # submenu_pick_first <main window id> <menu title> <item label>
  local main=$1 parent sub=""
  menu_select "$@" || return 1
  parent=$popup
  xdotool key Right
  submenu_shows() {
    sub=$(xdotool search --onlyvisible --name '^Plotbook-Flat$' 2>/dev/null | grep -vx -e "$main" -e "$parent" | tail -1)
    [[ -n $sub ]]
  }
  first_on() { (($(menu_rows "$sub" | highlight_index) == 0)); }
  if ! wait_until "$WAIT" submenu_shows || ! wait_until "$WAIT" first_on; then
    echo "submenu_pick_first: the submenu of \"$3\" does not open at its first entry" >&2
    xdotool key Escape Escape
    return 1
  fi
  xdotool key Return
  wait_until "$WAIT" window_hidden "$parent"
}

# ---- Dialog controls ----

# Moves the focus in the window with Tab until a text field holding <text>
# has it. The toolkit selects a field's whole text when Tab brings the focus
# there, and the selection hands it out; text typed next replaces it.
tab_to_text() {  # tab_to_text <window id> <text>
  local i j before now
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  printf 'no-field-text' | xclip -selection primary -i
  wait_until "$WAIT" selection_is no-field-text || return 1
  before=no-field-text
  for ((i = 0; i < 40; i++)); do
    xdotool key Tab
    # A field takes the selection at once; a control that is no text field
    # leaves it as it was. (The field before never holds the text wanted.)
    for ((j = 0; j < 10; j++)); do
      now=$(xclip -o -selection primary 2>/dev/null || true)
      [[ $now != "$before" ]] && break
      sleep 0.1
    done
    [[ $now == "$2" ]] && return 0
    before=$now
  done
  echo "tab_to_text: no field holds \"$2\"" >&2
  return 1
}

# Check boxes and radio buttons in a screen region, ticked (blue; pale blue
# in a window without the focus) or not (grey rim): "x y" of their centres
# on the screen, top to bottom and left to right.
check_marks() {  # check_marks <x> <y> <width> <height>
  shot_region "$WORK/marks.png" "${3}x${4}+${1}+${2}"
  $IM "$WORK/marks.png" -fuzz 12% -fill black -opaque '#3584E4' -fill black -opaque '#ADCDF4' -fill black -opaque '#BFB8B1' \
    -fill white +opaque black -define connected-components:verbose=true -connected-components 8 null: |
    awk '$NF == "srgb(0,0,0)" || $NF == "gray(0)" { split($2, g, /[x+]/)
      if (g[1] >= 12 && g[1] <= 22 && g[2] >= 12 && g[2] <= 22) print g[4] + int(g[2] / 2), g[3] + int(g[1] / 2) }' |
    sort -n -k1,1 -k2,2 | awk -v x="$1" -v y="$2" '{ print x + $2, y + $1 }'
}
# The same in a window.
window_marks() {  # window_marks <window id>
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(window_geometry "$1")"
  check_marks "$X" "$Y" "$WIDTH" "$HEIGHT"
}
# The display switches of the main window's control panel, below its move
# buttons: the two map types, then the 17 check boxes in their order on the
# panel ("Cross Hairs" third, "File Legend" fifth).
panel_marks() {  # panel_marks <main window id>
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(window_geometry "$1")"
  check_marks "$X" "$((Y + 210))" "$((WIDTH / 3))" "$((HEIGHT - 210))"
}

# The move and zoom buttons of the main window's control panel, by their
# dark blue symbols: "x y" of their centres on the screen, top to bottom
# and left to right (up, left, right, down, minus, plus).
move_buttons() {  # move_buttons <main window id>
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(window_geometry "$1")"
  shot_region "$WORK/panel.png" "$((WIDTH / 3))x300+$X+$Y" || return 1
  $IM "$WORK/panel.png" -fuzz 15% -fill black -opaque '#1D5C8F' -fill white +opaque black \
    -define connected-components:verbose=true -connected-components 8 null: |
    awk '$NF == "srgb(0,0,0)" || $NF == "gray(0)" { split($2, g, /[x+]/); if (g[1] >= 15 && g[1] <= 30) print g[4] + g[2] / 2, g[3] + g[1] / 2 }' |
    sort -n -k1,1 -k2,2 | awk -v x="$X" -v y="$Y" '{ printf "%d %d\n", x + $2, y + $1 }'
}

# Position of a word in the rest of the arguments, from 0.
index_of() {  # index_of <word> <words...>
  local want=$1 i=0
  shift
  for w in "$@"; do
    [[ $w == "$want" ]] && { echo "$i"; return 0; }
    i=$((i + 1))
  done
  return 1
}

# Root-window screenshot cut to a region: <file> <w>x<h>+<x>+<y>.
shot_region() {  # shot_region <file> <geometry>
  import -window root "$WORK/root.png"
  $IM "$WORK/root.png" -crop "$2" +repage "$1"
}
# RMSE (0..1) of two images of one size.
image_difference() {  # image_difference <a> <b>
  { compare-im6.q16 -metric RMSE "$1" "$2" null: 2>&1 || true; } | sed -E 's/.*\((.*)\).*/\1/'
}
# True when the numbers compare so: above <a> <b> is a > b.
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a != "" && a > b) }'; }

# The map of the main window: right of the control panel, below the menu
# bar, above the status bar, with a margin. Sets MAPREGION for map_shot.
MAPREGION=""
map_region() {  # map_region <window id>
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(window_geometry "$1")"
  MAPREGION="$((WIDTH * 62 / 100))x$((HEIGHT - 70))+$((X + WIDTH * 37 / 100))+$((Y + 35))"
}
map_shot() { shot_region "$1" "$MAPREGION"; }
# Waits until the map differs from <image> by more than (or, with "same",
# at most) the tolerance; prints the last difference.
wait_map() {  # wait_map <image> changed|same <tolerance>
  local end=$((SECONDS + WAIT)) d
  while :; do
    map_shot "$WORK/now.png"
    d=$(image_difference "$WORK/now.png" "$1")
    if [[ $2 == changed ]]; then above "$d" "$3" && break; else above "$3" "$d" && break; fi
    ((SECONDS < end)) || break
    sleep 0.2
  done
  echo "$d"
}

# The program's own report, written to $PROBE when it runs with
# PBF_UI_PROBE=$PROBE (start_program does): its status fields, busy cursor
# and paints. It is rewritten at least once a second; fresh_report asks for
# one at once (SIGUSR1) and waits until the UI thread has written it.
probe_value() { awk -v k="$1" 'index($0, k "=") == 1 { print substr($0, length(k) + 2); exit }' "$PROBE" 2>/dev/null; }
answered_past() { [[ $(probe_value answered) != "$1" ]]; }
fresh_report() {
  local before
  before=$(probe_value answered)
  kill -USR1 "$PID" 2>/dev/null || return 1
  wait_until "$WAIT" answered_past "$before"
}
status_is() { [[ $(probe_value status0) =~ $1 ]]; }  # status_is <regex>
# At rest: a fresh report with no busy cursor and no "..." working text in
# the status bar (reads, traces and the layers drawn on workers show one).
at_rest() { fresh_report && [[ $(probe_value busy) == 0 && $(probe_value status0) != *... ]]; }
# The start-up has ended: the world image is read and the files named on
# the command line are opened (a read may still run; at_rest waits for it).
startup_ended() { fresh_report && [[ $(probe_value startup_done) == 1 ]]; }

# Starts the program with the arguments given, its output in
# $WORK/program.log (or the file START_LOG names) and its report in $PROBE,
# and waits for its main window (MAIN, empty when none came) and the world
# image on it. A program that ends before its window shows fails the wait
# at once.
start_program() {  # start_program [arguments...]
  PROBE=$WORK/probe.txt
  PBF_UI_PROBE=$PROBE "$PROGRAM" "$@" >"${START_LOG:-$WORK/program.log}" 2>&1 &
  PID=$!
  MAIN=$(main_window_shows || true)
  [[ -n $MAIN ]] || return 1
  wait_until "$WAIT" map_shows "$MAIN" || true
  map_region "$MAIN"
}
# The main window of the program (PID) once it shows, within WAIT seconds;
# fails as soon as the program has ended.
main_window_shows() {
  local end=$((SECONDS + WAIT)) id
  while ((SECONDS < end)); do
    id=$(xdotool search --onlyvisible --name '^Plotbook-Flat$' 2>/dev/null | head -1 || true)
    if [[ -n "$id" ]]; then echo "$id"; return 0; fi
    kill -0 "$PID" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
# What a program (PID) whose main window did not show is doing: whether it
# still runs (state, elapsed and CPU time) or how it ended, the windows on
# the display, and, while it runs and gdb is there, the stacks of its
# threads. Ends it when it still runs.
startup_failure_report() {
  local rc
  if kill -0 "$PID" 2>/dev/null; then
    echo "--- the program still runs (state, elapsed, CPU): $(ps -o stat=,etime=,time= -p "$PID")"
    echo "--- visible windows:"
    # (Each "|| true": under set -e an empty search would end the script.)
    { xdotool search --onlyvisible --name '.' 2>/dev/null || true; } | while read -r w; do
      echo "  $w \"$(xdotool getwindowname "$w" 2>/dev/null)\""
    done
    if command -v gdb >/dev/null; then
      echo "--- its threads' stacks"
      { timeout 60 gdb -q -batch -p "$PID" -ex 'thread apply all bt 30' 2>&1 || true; } |
        { grep -E '^(Thread|#)' || true; } | cut -c1-220
    fi
    kill "$PID" 2>/dev/null || true
    wait "$PID" 2>/dev/null || true
  else
    rc=0
    wait "$PID" 2>/dev/null || rc=$?
    echo "--- the program ended with status $rc before its window showed"
  fi
  PID=""
}
# finish, after the program's output and the settings file (CONF, when
# set) when something failed.
finish_with_logs() {
  if ((failed > 0)); then
    echo "--- program output"; cat "$WORK/program.log"
    [[ -n ${CONF:-} && -f $CONF ]] && { echo "--- $CONF"; cat "$CONF"; }
  fi
  finish
}
