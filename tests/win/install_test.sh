#!/usr/bin/env bash
# Installs the built program into a temporary prefix, as
# `cmake --install build --prefix ~/.local` would, and checks that the
# desktop then knows it: the program and its licences in place, a valid
# desktop entry that starts the installed program, the icon, and .norvale
# files of the program's own type, shown with its icon and opened with it.
#   install_test.sh BUILD_DIR
set -u
export LC_ALL=C
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  fail "cmake --install"
  exit 1
fi

program=$(readlink -f "$prefix/bin/norvale")
[ -x "$program" ] && [ -f "$program" ] || fail "bin/norvale is no program: $program"
for licence in Material-Symbols.txt Open-CASCADE.txt libsodium.txt; do
  [ -s "$(dirname "$program")/Licenses/$licence" ] || fail "Licenses/$licence is not beside the program"
done
[ -s "$prefix/share/icons/hicolor/scalable/apps/norvale.svg" ] || fail "no icon in the hicolor theme"
[ -s "$prefix/share/mime/packages/norvale.xml" ] || fail "no MIME package"

entry="$prefix/share/applications/norvale.desktop"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qx "Exec=$prefix/bin/norvale %f" "$entry" || fail "the entry does not start the installed program: $(grep ^Exec= "$entry")"

# What a file manager asks the desktop (GIO) about a model file.
echo '{}' >"$prefix/part.norvale"
type=$(XDG_DATA_HOME="$prefix/share" gio info -a standard::content-type "$prefix/part.norvale" |
  sed -n 's/^ *standard::content-type: //p')
[ "$type" = application/x-norvale ] || fail "a .norvale file is of type '$type'"
XDG_DATA_HOME="$prefix/share" gio mime application/x-norvale | grep -q '^Default application.*norvale\.desktop' ||
  fail "the desktop does not open model files with Norvale: $(XDG_DATA_HOME="$prefix/share" gio mime application/x-norvale)"
# The icon the desktop shows for a model file: the one the MIME type names,
# found in the installed hicolor theme.
icons=$(XDG_DATA_HOME="$prefix/share" gio info -a standard::icon "$prefix/part.norvale" |
  sed -n 's/^ *standard::icon: //p')
[ "${icons%%,*}" = application-x-norvale ] || fail "a model file's icons are '$icons'"
grep -qx 'application/x-norvale:application-x-norvale' "$prefix/share/mime/icons" ||
  fail "the MIME type names no icon: $(cat "$prefix/share/mime/icons" 2>&1)"
[ -s "$prefix/share/icons/hicolor/scalable/mimetypes/application-x-norvale.svg" ] ||
  fail "no model-file icon in the hicolor theme: $(ls -R "$prefix/share/icons" 2>&1)"

[ "$failures" -eq 0 ]
