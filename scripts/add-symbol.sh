#!/usr/bin/env bash
# Bundles one more symbol for the views: copies an icon of the Bootstrap Icons set (MIT, Debian
# package bootstrap-icons) into Vellomark/UI/icons/ and maps the symbol name to it in
# Vellomark/UI/VellomarkUi.qrc.
#   scripts/add-symbol.sh SYMBOL_NAME ICON_FILE_NAME      e.g.  scripts/add-symbol.sh tray inbox
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 2 ]; then
  echo "usage: $0 SYMBOL_NAME ICON_FILE_NAME (without .svg)" >&2
  exit 2
fi
name="$1"
icon="$2"
case "$name$icon" in
  */*|*'"'*|*'<'*|*'>'*|*'&'*) echo "add-symbol: names may not contain / \" < > &" >&2; exit 2 ;;
esac
source_dir=/usr/share/bootstrap-icons/svg
if [ ! -d "$source_dir" ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get install -y -qq --no-install-recommends bootstrap-icons >/dev/null
fi
if [ ! -f "$source_dir/$icon.svg" ]; then
  echo "add-symbol: no icon $icon in $source_dir" >&2
  exit 1
fi
qrc=Vellomark/UI/VellomarkUi.qrc
if grep -q "alias=\"$name.svg\"" "$qrc"; then
  echo "add-symbol: $name is already mapped" >&2
  exit 1
fi
cp "$source_dir/$icon.svg" Vellomark/UI/icons/
sed -i "s|</qresource>|  <file alias=\"$name.svg\">icons/$icon.svg</file>\n</qresource>|" "$qrc"
echo "add-symbol: $name -> icons/$icon.svg"
