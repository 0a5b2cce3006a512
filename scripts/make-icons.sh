#!/usr/bin/env bash
# Draws every application icon from the one source, icons/icon.svg.
# Usage: scripts/make-icons.sh [OUT_DIR]   (default: icons/)
# Needs rsvg-convert (librsvg2-bin), png2icns (icnsutils) and icotool (icoutils);
# none of them writes a timestamp, so the same source gives the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."

src=icons/icon.svg
out=${1:-icons}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

render() { # size file
  rsvg-convert --width "$1" --height "$1" --format png --output "$2" "$src"
}

for size in 16 24 32 48 64 128 256 512; do
  render "$size" "$work/$size.png"
done

# The host embeds 32x32.png as 4096 bytes of RGBA, so it must be exactly 32x32 with alpha.
cp "$work/32.png" "$out/32x32.png"
cp "$work/128.png" "$out/128x128.png"
cp "$work/256.png" "$out/128x128@2x.png"

png2icns "$out/icon.icns" "$work/16.png" "$work/32.png" "$work/48.png" \
  "$work/128.png" "$work/256.png" "$work/512.png" >/dev/null

# Small sizes as bitmaps for old readers; 256 stored as PNG, as Windows expects.
icotool --create --output "$out/icon.ico" "$work/16.png" "$work/24.png" "$work/32.png" \
  "$work/48.png" "$work/64.png" --raw="$work/256.png"
