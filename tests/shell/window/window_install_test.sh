#!/bin/sh
# Installs the build tree $1 into a temporary prefix and checks that the
# program (and zorella-gen beside it), its desktop entry, its metadata and
# its icon land where a desktop looks for them ($2 the binary folder, $3 the
# data folder, both relative).
set -eu
build=$1
bindir=$2
datadir=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in \
  "$bindir/zorella" \
  "$bindir/zorella-gen" \
  "$datadir/applications/org.example.zorella.desktop" \
  "$datadir/metainfo/org.example.zorella.metainfo.xml" \
  "$datadir/icons/hicolor/scalable/apps/org.example.zorella.svg"; do
  [ -f "$prefix/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
[ -x "$prefix/$bindir/zorella" ]
[ -x "$prefix/$bindir/zorella-gen" ]
