#!/usr/bin/env bash
# Checks that dependencies point down:
#   - no file outside app/ includes a header of app/;
#   - the windowless libraries' files include no window, dialog or
#     message-box header of the toolkit and open no such window.
# Usage: check-layering.sh <source root> -- <windowless files...>
set -euo pipefail

ROOT=$1
shift
[[ "${1:-}" == "--" ]] && shift

status=0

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

[[ $status -eq 0 ]] && echo "layering ok: ${#app_headers[@]} app headers, $# windowless files"
exit $status
