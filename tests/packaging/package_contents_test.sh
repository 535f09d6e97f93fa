#!/bin/sh
# Checks the package made by build_package.sh in $1: its name and version ($2,
# the project's), that dependencies were computed from the programs, and that
# it holds every file a user expects, all under /usr.
set -eu
dir=$1
version=$2
set -- "$dir"/*.deb
deb=$1
fail=0
problem() { echo "$*" >&2; fail=1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zorella ] || problem "package name: $(field Package)"
[ "$(field Version)" = "$version" ] || problem "package version $(field Version), project version $version"
[ "$(field Section)" = graphics ] || problem "section: $(field Section)"
[ -n "$(field Maintainer)" ] || problem "no maintainer"
# Computed by dpkg-shlibdeps from the programs' libraries.
for library in libc6 libstdc++6 libqt6widgets6 librtmidi6; do
  field Depends | grep -q "\\b$library\\b" || problem "Depends lacks $library: $(field Depends)"
done

listing=$(dpkg-deb -c "$deb")
entry() { echo "$listing" | awk -v path="./$1" '$6 == path { print $1 }'; }
for file in \
  usr/bin/zorella usr/bin/zorella-gen \
  usr/share/man/man1/zorella.1.gz usr/share/man/man1/zorella-gen.1.gz \
  usr/share/bash-completion/completions/zorella-gen \
  usr/lib/systemd/user/zorella-daily-picture.service \
  usr/lib/systemd/user/zorella-daily-picture.timer \
  usr/share/zsh/vendor-completions/_zorella-gen \
  usr/share/fish/vendor_completions.d/zorella-gen.fish \
  usr/share/applications/org.example.zorella.desktop \
  usr/share/metainfo/org.example.zorella.metainfo.xml \
  usr/share/icons/hicolor/scalable/apps/org.example.zorella.svg \
  $(for size in 16 22 24 32 48 64 128 256; do
    echo usr/share/icons/hicolor/${size}x$size/apps/org.example.zorella.png
  done) \
  usr/share/lintian/overrides/zorella \
  usr/share/doc/zorella/copyright usr/share/doc/zorella/changelog.Debian.gz; do
  mode=$(entry "$file")
  case $file in
    usr/bin/*) expected=-rwxr-xr-x ;;
    *) expected=-rw-r--r-- ;;
  esac
  [ "$mode" = "$expected" ] || problem "$file: ${mode:-missing} (expected $expected)"
done
outside=$(echo "$listing" | awk '$6 != "./" && $6 != "./usr/" && $6 !~ /^\.\/usr\// { print $6 }')
[ -z "$outside" ] || problem "files outside /usr: $outside"
# The Debian changelog only under the name Debian's tools give it.
echo "$listing" | grep -q '/doc/zorella/changelog\.gz$' && problem "a changelog.gz beside changelog.Debian.gz"
# Each PNG icon is a picture of its own size.
for size in 16 22 24 32 48 64 128 256; do
  png=$dir/root/usr/share/icons/hicolor/${size}x$size/apps/org.example.zorella.png
  [ -f "$png" ] || continue
  got=$(file -b "$png" | sed -n 's/^PNG image data, \([0-9]*\) x \([0-9]*\),.*/\1x\2/p')
  [ "$got" = "${size}x$size" ] || problem "$png: ${got:-not a PNG}, expected ${size}x$size"
done

# The changelog's newest version is the package's, the metadata's newest
# release the project's (the package's without its Debian revision).
changelog_version=$(gzip -dc "$dir/root/usr/share/doc/zorella/changelog.Debian.gz" |
  dpkg-parsechangelog -l - -S Version)
[ "$changelog_version" = "$version" ] || problem "changelog's newest entry is $changelog_version"
release=$(grep -o '<release version="[^"]*"' "$dir/root/usr/share/metainfo/org.example.zorella.metainfo.xml" |
  head -n 1 | cut -d'"' -f2)
[ "$release" = "${version%-*}" ] || problem "metainfo's newest release is $release"

[ $fail -eq 0 ] && echo "$deb: $(echo "$listing" | grep -c '^-') files, all in place"
exit $fail
