#!/usr/bin/env bash
# Checks the application icons against their SVG source, then the Debian package end to
# end: builds it with cpack from a configured build directory, has lintian check it, unpacks it
# into a throwaway root, checks its metadata and files, validates the desktop entry and the AppStream
# metainfo, then starts the unpacked executable in a private desktop session, closes its
# window and expects exit status 0.
#   packaging/test-package.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build_dir=$(realpath "${1:-build}")

name=velmora-desktop
app_id=com.velmora.desktop
version=0.1.0
arch=$(dpkg --print-architecture)
deb_name="${name}_${version}_${arch}.deb"

work=$(mktemp -d /tmp/velmora-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
root=$work/root
failures=0
passes=0

check() { # description command...
  local what=$1; shift
  if "$@"; then
    passes=$((passes + 1)); echo "ok   $what"
  else
    failures=$((failures + 1)); echo "FAIL $what"
  fi
}

# The committed icons must be the ones the SVG source draws today.
scripts/make-icons.sh "$work/icons"
for icon in 32x32.png 128x128.png 128x128@2x.png icon.icns icon.ico; do
  check "icons/$icon is generated from icons/icon.svg" cmp -s "icons/$icon" "$work/icons/$icon"
done

# Build into the temp dir so the check leaves the build directory as it found it.
(cd "$build_dir" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log"; echo "FAIL cpack could not build the package"
  echo "$passes passed, $((failures + 1)) failed"; exit 1
}
deb=$work/out/$deb_name
check "package file is named $deb_name" test -f "$deb"
[ -f "$deb" ] || { ls "$work/out"; echo "$passes passed, $failures failed"; exit 1; }

field() { dpkg-deb --field "$deb" "$1"; }
check "Package is $name" test "$(field Package)" = "$name"
check "Version is $version" test "$(field Version)" = "$version"
check "Description is the product's" test "$(field Description | head -n 1)" = "VELMORA desktop application"
depends=$(field Depends)
for lib in libgtk-3-0 libwebkit2gtk-4.1-0 libsecret-1-0 libbrotli1 bubblewrap xdg-dbus-proxy libglib2.0-bin; do
  check "Depends names $lib" grep -qE "(^|, )$lib( |,|$)" <<<"$depends"
done

# Debian's own package check: no error and no warning.
lintian_clean() {
  local report
  if report=$(lintian --fail-on error,warning --tag-display-limit 0 "$deb" 2>&1); then return 0; fi
  grep -E '^[EW]: ' <<<"$report" || echo "$report"
  return 1
}
check "lintian reports no error or warning" lintian_clean

dpkg-deb -x "$deb" "$root"
expected=(
  "usr/bin/$name"
  "usr/share/applications/$app_id.desktop"
  "usr/share/metainfo/$app_id.metainfo.xml"
  "usr/share/dbus-1/services/$app_id.service"
  "usr/share/man/man1/$name.1.gz"
  "usr/share/doc/$name/copyright"
  "usr/share/doc/$name/changelog.gz"
)
for size in 32x32 128x128 256x256; do
  expected+=("usr/share/icons/hicolor/$size/apps/$app_id.png" "usr/share/icons/hicolor/$size/apps/$name.png")
done
expected+=("usr/share/icons/hicolor/scalable/apps/$app_id.svg" "usr/share/icons/hicolor/scalable/apps/$name.svg")
for path in "${expected[@]}"; do
  check "installs /$path" test -f "$root/$path"
done
check "executable is executable" test -x "$root/usr/bin/$name"

# Each hicolor size directory must hold an image of that size, or themes show it blurred.
png_size() { file -b "$1" | grep -oE '[0-9]+ x [0-9]+' | tr -d ' '; }
for size in 32x32 128x128 256x256; do
  check "$size icon is $size" test "$(png_size "$root/usr/share/icons/hicolor/$size/apps/$app_id.png")" = "$size"
done

entry=$root/usr/share/applications/$app_id.desktop
check "desktop-file-validate accepts the entry" desktop-file-validate "$entry"
# A key of the [Desktop Entry] group (the actions' groups have keys of the same names).
entry_key() { sed -n "/^\[Desktop Entry\]/,/^\[/s/^$1=//p" "$entry"; }
check "entry starts the installed executable" test -x "$root/usr/bin/$(entry_key Exec | cut -d' ' -f1)"
check "entry's icon is installed" test -f "$root/usr/share/icons/hicolor/256x256/apps/$(entry_key Icon).png"
# The launcher's actions reach the app over the session bus, which starts it when it is not running.
service=$root/usr/share/dbus-1/services/$app_id.service
check "D-Bus service starts /usr/bin/$name" grep -qx "Exec=/usr/bin/$name" "$service"
check "D-Bus service is named $app_id" grep -qx "Name=$app_id" "$service"
check "entry is D-Bus activatable" test "$(entry_key DBusActivatable)" = "true"
check "entry offers \"Report an emergency\"" grep -qx "Name=Report an emergency" "$entry"
# Kiswahili speakers find it in their menu too: its comment and its action in their language.
check "entry has a Kiswahili comment" test -n "$(entry_key 'Comment\[sw\]')"
check "entry offers \"Ripoti dharura\"" grep -qx "Name\[sw\]=Ripoti dharura" "$entry"
check "metainfo has a Kiswahili summary" grep -q '<summary xml:lang="sw">' "$root/usr/share/metainfo/$app_id.metainfo.xml"
check "appstreamcli validate accepts the metainfo" \
  appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml"

# Started from the unpacked root, closed the way a window manager closes it.
cc -O2 -o "$work/close-window" packaging/close-window.c -lX11
check "installed executable starts and exits 0 when its window is closed" \
  scripts/desktop-session.sh "$repo/packaging/start-and-close.sh" "$root/usr/bin/$name" "$work/close-window"

echo "$passes passed, $failures failed"
((failures == 0))
