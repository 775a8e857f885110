#!/usr/bin/env bash
# Builds the Debian packages from a finished build folder:
#   mirl         the desktop application, its resources, menu entry, metadata, icons, manual
#   mirl-server  the relay and browser edition server as a systemd service
# Usage: packaging/build-deb.sh BUILD_DIR OUT_DIR
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PKG="$ROOT/packaging"
BUILD="$(cd "${1:?build folder}" && pwd)"
OUT="${2:?output folder}"
mkdir -p "$OUT"
OUT="$(cd "$OUT" && pwd)"

VERSION="$(sed -n 's/^project(mirl VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"
ARCH="$(dpkg --print-architecture)"
MAINTAINER="${MIRL_PACKAGE_MAINTAINER:-Mirl <paquets@atelier-mirl.fr>}"
WEBSITE="$(sed -n 's/^MIRL_WEBSITE_URL:STRING=//p' "$BUILD/CMakeCache.txt")"
WEBSITE="${WEBSITE:-https://atelier-mirl.fr/}"
# Files carry one fixed time, so the same build gives the same package.
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null || date +%s)}"

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

subst() { sed -e "s#@VERSION@#$VERSION#g" -e "s#@WEBSITE_URL@#$WEBSITE#g" "$1"; }
manpage() { subst "$1" | gzip -9n >"$2"; chmod 644 "$2"; }

# Libraries the programs link, as Debian package names with their versions.
shlib_depends() {
  local dir="$WORK/shlibs" out
  mkdir -p "$dir/debian"
  printf 'Source: mirl\n\nPackage: mirl\nArchitecture: any\n' >"$dir/debian/control"
  out="$(cd "$dir" && dpkg-shlibdeps -O "$@" 2>/dev/null)"
  sed -n 's/^shlibs:Depends=//p' <<<"$out"
}

finish() {  # stage package-name depends section summary description
  local stage="$1" name="$2" depends="$3" section="$4" summary="$5" description="$6"
  find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  (cd "$stage" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum >DEBIAN/md5sums)
  local size
  size="$(du -sk --exclude=DEBIAN "$stage" | cut -f1)"
  {
    echo "Package: $name"
    echo "Version: $VERSION"
    echo "Architecture: $ARCH"
    echo "Maintainer: $MAINTAINER"
    echo "Installed-Size: $size"
    echo "Depends: $depends"
    echo "Section: $section"
    echo "Priority: optional"
    echo "Homepage: $WEBSITE"
    echo "Description: $summary"
    sed 's/^/ /; s/^ $/ ./' <<<"$description"
  } >"$stage/DEBIAN/control"
  chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
  touch -d "@$SOURCE_DATE_EPOCH" "$stage/DEBIAN"/*
  dpkg-deb --root-owner-group -Zxz --build "$stage" "$OUT/${name}_${VERSION}_${ARCH}.deb" >/dev/null
  echo "$OUT/${name}_${VERSION}_${ARCH}.deb"
}

copyright() {  # name
  cat <<EOT
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: $1

Files: *
Copyright: the Mirl authors
Comment: The open-source components, fonts and example texts this package
 carries, with their licences, are listed in THIRD_PARTY_NOTICES.txt beside
 this file.
EOT
}

# --- mirl -------------------------------------------------------------------
S="$WORK/mirl"
install -D -m 755 "$BUILD/mirl" "$S/usr/bin/mirl"
# Debug information stays in the build folder; the relay marker lives in data and is kept.
strip --strip-debug --strip-unneeded "$S/usr/bin/mirl"
install -D -m 644 "$BUILD/web/recovery/index.html" "$S/usr/share/mirl/recovery/index.html"
# The assistance program as the build bundles it (one script) and the runtime that runs it.
if [ -f "$BUILD/assistance/native-assistance.mjs" ]; then
  install -D -m 644 "$BUILD/assistance/native-assistance.mjs" "$S/usr/share/mirl/assistance/native-assistance.mjs"
  install -m 755 "$BUILD/assistance/bun" "$S/usr/share/mirl/assistance/bun"
fi
install -D -m 644 "$PKG/mirl/app.mirl.writer.desktop" "$S/usr/share/applications/app.mirl.writer.desktop"
install -d -m 755 "$S/usr/share/metainfo"
subst "$PKG/mirl/app.mirl.writer.metainfo.xml" >"$S/usr/share/metainfo/app.mirl.writer.metainfo.xml"
for size in 16 24 32 48 64 128 256 512; do
  dir="$S/usr/share/icons/hicolor/${size}x${size}/apps"
  install -d -m 755 "$dir"
  convert "$ROOT/assets/icons/icon-512.png" -strip -filter Lanczos -resize "${size}x${size}" "PNG32:$dir/app.mirl.writer.png"
done
install -D -m 644 "$ROOT/assets/icons/icon.svg" "$S/usr/share/icons/hicolor/scalable/apps/app.mirl.writer.svg"
install -d -m 755 "$S/usr/share/man/man1" "$S/usr/share/doc/mirl"
manpage "$PKG/mirl/mirl.1" "$S/usr/share/man/man1/mirl.1.gz"
copyright mirl >"$S/usr/share/doc/mirl/copyright"
install -m 644 "$BUILD/web/THIRD_PARTY_NOTICES.txt" "$S/usr/share/doc/mirl/THIRD_PARTY_NOTICES.txt"
find "$S" -type d -exec chmod 755 {} +
install -d -m 755 "$S/DEBIAN"
finish "$S" mirl "$(shlib_depends -e"$S/usr/bin/mirl")" editors \
  "writing workshop for novels and screenplays, kept on this device" \
  "Mirl is a local-first writing workshop for one author or a few co-authors:
novels in chapters and scenes or screenplays in Fountain, series, reference
cards, versions and comparison, search and replace, import of text, Markdown,
Fountain and Word files, export to Markdown, Word, Fountain and a paginated
screenplay reading copy.

Everything the author writes stays on the device, encrypted at rest, with
encrypted archives, automatic encrypted copies and end-to-end encrypted sync
through a relay. The interface is in French first, English too."

# --- mirl-server --------------------------------------------------------------
[ -x "$BUILD/mirl-server" ] || { echo "no mirl-server in $BUILD: build it first" >&2; exit 1; }
S="$WORK/mirl-server"
install -D -m 755 "$BUILD/mirl-server" "$S/usr/bin/mirl-server"
strip --strip-debug --strip-unneeded "$S/usr/bin/mirl-server"
install -d -m 755 "$S/usr/share/mirl-server"
cp -R "$BUILD/web" "$S/usr/share/mirl-server/web"
find "$S/usr/share/mirl-server/web" -type f -exec chmod 644 {} +
install -D -m 644 "$PKG/mirl-server/mirl-server.conf" "$S/etc/mirl-server/mirl-server.conf"
install -D -m 644 "$PKG/mirl-server/mirl-server.service" "$S/lib/systemd/system/mirl-server.service"
install -d -m 755 "$S/usr/share/man/man8" "$S/usr/share/doc/mirl-server"
manpage "$PKG/mirl-server/mirl-server.8" "$S/usr/share/man/man8/mirl-server.8.gz"
install -m 644 "$PKG/mirl-server/README.reverse-proxy" "$S/usr/share/doc/mirl-server/README.reverse-proxy"
copyright mirl-server >"$S/usr/share/doc/mirl-server/copyright"
install -m 644 "$BUILD/web/THIRD_PARTY_NOTICES.txt" "$S/usr/share/doc/mirl-server/THIRD_PARTY_NOTICES.txt"
find "$S" -type d -exec chmod 755 {} +
install -d -m 755 "$S/DEBIAN"
echo /etc/mirl-server/mirl-server.conf >"$S/DEBIAN/conffiles"
for script in postinst prerm postrm; do install -m 755 "$PKG/mirl-server/$script" "$S/DEBIAN/$script"; done
finish "$S" mirl-server "adduser, init-system-helpers, $(shlib_depends -e"$S/usr/bin/mirl-server")" net \
  "relay and browser edition server of Mirl" \
  "mirl-server forwards the end-to-end encrypted frames of shared Mirl works
between devices, and serves the browser edition of Mirl, which keeps itself
available offline. It runs as a systemd service under its own user, behind a
reverse proxy or with its own TLS certificate; several nodes share their
rooms through Redis."
