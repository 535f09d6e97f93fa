#!/bin/sh
# Installs the build tree $1 with cmake --install under the prefix
# /opt/zorella (inside a temporary DESTDIR) and checks that the programs,
# their manual pages and the completion land below that prefix, where man and
# bash-completion look, and that nothing is installed outside it.
set -eu
build=$1
destdir=$(mktemp -d)
trap 'rm -rf "$destdir"' EXIT
prefix=/opt/zorella
root=$destdir$prefix
DESTDIR=$destdir cmake --install "$build" --prefix "$prefix" >/dev/null
fail=0
for file in bin/zorella bin/zorella-gen share/man/man1/zorella.1.gz share/man/man1/zorella-gen.1.gz \
  share/bash-completion/completions/zorella-gen share/zsh/vendor-completions/_zorella-gen \
  share/fish/vendor_completions.d/zorella-gen.fish share/icons/hicolor/48x48/apps/org.example.zorella.png \
  lib/systemd/user/zorella-daily-picture.service lib/systemd/user/zorella-daily-picture.timer; do
  [ -f "$root/$file" ] || { echo "not installed: $prefix/$file" >&2; fail=1; }
done
outside=$(find "$destdir" ! -type d | grep -v "^$root/" || true)
[ -z "$outside" ] || { echo "installed outside $prefix: $outside" >&2; fail=1; }
# man finds the page through the prefix's man folder.
MANPATH=$root/share/man man -w zorella-gen | grep -q "^$root/" ||
  { echo "man -w zorella-gen does not find the installed page" >&2; fail=1; }
"$root/bin/zorella-gen" --version >/dev/null || fail=1
[ $fail -eq 0 ] && echo "installed under $prefix: $(find "$root" ! -type d | wc -l) files"
exit $fail
