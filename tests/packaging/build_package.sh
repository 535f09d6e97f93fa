#!/bin/sh
# Makes the Debian package of a build tree into $3 with cpack $1 and the
# tree's CPack configuration $2, then unpacks it into $3/root. Nothing is
# compiled: the tree must be built already.
set -eu
cpack=$1
config=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
"$cpack" --config "$config" -G DEB -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
rm -rf "$out/_CPack_Packages"
set -- "$out"/*.deb
[ $# -eq 1 ] && [ -f "$1" ] || { echo "expected one package in $out, found: $*" >&2; exit 1; }
dpkg-deb -x "$1" "$out/root"
echo "built $1"
