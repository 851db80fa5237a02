#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks every file the desktop
# looks for: the program, the .desktop entry (valid, and naming the icon and
# the program that are installed), the icon theme's sizes and SVG, the manual
# page (rendering without a warning) and the AppStream metainfo (valid, and
# naming the installed entry).
# Usage: check_install.sh BUILD_DIR APP_ID
set -uo pipefail
build=$1 id=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
faults=0
fault() { echo "check_install: $*" >&2; faults=$((faults + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null || { fault "cmake --install failed"; exit 1; }

bin=$prefix/bin/quillet
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
manpage=$prefix/share/man/man1/quillet.1
icons=$prefix/share/icons/hicolor

[[ -x $bin ]] || fault "no program at bin/quillet"
for f in "$desktop" "$metainfo" "$manpage" "$icons/scalable/apps/$id.svg"; do
    [[ -s $f ]] || fault "missing: ${f#"$prefix"/}"
done
for size in 16 24 32 48 64 128 256; do
    png=$icons/${size}x$size/apps/$id.png
    if [[ ! -s $png ]]; then
        fault "missing: ${png#"$prefix"/}"
        continue
    fi
    # The size in the PNG header is the size of the folder it lies in.
    read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [[ "$w $h" == "$size $size" ]] || fault "${size}x$size icon is ${w}x$h"
done

if [[ -s $desktop ]]; then
    out=$(desktop-file-validate "$desktop" 2>&1) || fault "desktop-file-validate: $out"
    [[ -z $out ]] || fault "desktop-file-validate says: $out"
    field() { sed -n "s/^$1=//p" "$desktop"; }
    [[ $(field Icon) == "$id" ]] || fault "the entry's icon '$(field Icon)' is not the installed $id"
    [[ $(field Exec) == "quillet %f" ]] || fault "the entry runs '$(field Exec)'"
    [[ $(field MimeType) == "text/plain;" ]] || fault "the entry's types are '$(field MimeType)'"
    for key in Name GenericName Comment Categories; do
        [[ -n $(field "$key") ]] || fault "the entry has no $key"
    done
fi
if [[ -s $metainfo ]]; then
    out=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fault "appstreamcli validate: $out"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fault "the metainfo does not launch $id.desktop"
    grep -q '<screenshot type="default">' "$metainfo" || fault "the metainfo has no screenshot"
fi
if [[ -s $manpage ]]; then
    warnings=$(MANWIDTH=80 man --warnings -l "$manpage" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fault "man page warnings: $warnings"
    text=$(MANWIDTH=80 man -l "$manpage" 2>/dev/null)
    for word in '/p file' '--help' '--version' 'XDG_CONFIG_HOME/quillet/user.reg' '~/.config/quillet/user.reg'; do
        [[ $text == *"$word"* ]] || fault "the man page does not mention '$word'"
    done
fi

((faults == 0)) || exit 1
echo "check_install: every file installed and valid under a fresh prefix"
