#!/usr/bin/env bash
# Checks that dependencies point down:
#   - no file outside app/ includes a header of app/;
#   - the windowless libraries' files include no window, dialog or
#     message-box header of the toolkit and open no such window;
#   - the shared dialog pieces (ui_common, ui/) include no header of a
#     window library, and no window library includes a header of another.
# Usage: check-layering.sh <source root> -- <windowless files...> [-- <library>=<file>...]
#   (the files of ui_common and of each window library, tagged with its name)
set -euo pipefail

ROOT=$1
shift
[[ "${1:-}" == "--" ]] && shift

status=0

windowless=()
while [[ $# -gt 0 && "$1" != "--" ]]; do
  windowless+=("$1")
  shift
done
[[ "${1:-}" == "--" ]] && shift
tagged=("$@")
set -- "${windowless[@]}"

# Headers of app/, matched by name (every folder's headers are on the
# include path by name alone).
mapfile -t app_headers < <(cd "$ROOT/app" && ls -- *.h)
pattern=$(printf '%s|' "${app_headers[@]}" | sed 's/\./\\./g; s/|$//')
while IFS= read -r hit; do
  echo "includes app/: $hit"
  status=1
done < <(cd "$ROOT" && grep -rEn "#include [\"<](app/)?($pattern)[\">]" \
           --include='*.cpp' --include='*.h' \
           platform geodata griddata satellite online resources ui mapview overlays fuzz bench \
           2>/dev/null || true)

# Window, dialog and message-box headers, and the calls that open windows.
window_headers='wx/(wx|app|window|nonownedwnd|toplevel|frame|dialog|msgdlg|filedlg|dirdlg|colordlg|fontdlg|textdlg|numdlg|choicdlg|progdlg|button|bmpbuttn|sizer|panel|control|stattext|statbmp|statbox|textctrl|listctrl|menu|statusbr|toolbar|notifmsg|dcclient|dcscreen|settings|evtloop|popupwin)\.h'
window_calls='wxMessageBox|wxMessageDialog|wxFileDialog|wxFileSelector|wxTheApp|wxGetTopLevelParent|wxSystemSettings'
for f in "$@"; do
  [[ -f "$f" ]] || continue
  while IFS= read -r hit; do
    echo "windowless file opens windows: $f:$hit"
    status=1
  done < <(grep -En "#include <$window_headers>|\\b($window_calls)\\b" "$f" | grep -v '^[0-9]*: *//' || true)
done

# Window libraries: which library each header belongs to (by name, as they
# are included).
declare -A header_lib=()
for pair in "${tagged[@]}"; do
  lib=${pair%%=*}
  file=${pair#*=}
  [[ "$file" == *.h && "$lib" != ui_common ]] && header_lib[${file##*/}]=$lib
done
for pair in "${tagged[@]}"; do
  lib=${pair%%=*}
  file=${pair#*=}
  [[ -f "$file" ]] || continue
  while IFS= read -r line; do
    num=${line%%:*}
    inc=${line#*#include }
    inc=${inc:1}
    inc=${inc%%[\">]*}
    other=${header_lib[${inc##*/}]:-}
    [[ -z "$other" || "$other" == "$lib" ]] && continue
    if [[ "$lib" == ui_common ]]; then
      echo "ui/ includes window library $other: $file:$num: $inc"
    else
      echo "window library $lib includes window library $other: $file:$num: $inc"
    fi
    status=1
  done < <(grep -En '^[[:space:]]*#include [<"]' "$file" || true)
done

[[ $status -eq 0 ]] && echo "layering ok: ${#app_headers[@]} app headers, $# windowless files, ${#tagged[@]} window-library files"
exit $status
