#!/usr/bin/env bash
# Installs from Debian's packages whatever the build, the tests and the
# benchmark need and the machine lacks. Quiet when nothing is missing.
set -euo pipefail

packages=(
    cmake g++ libgtest-dev libbenchmark-dev
    qt6-base-dev libgl-dev libxkbcommon-x11-0
    # the X selections on Qt's own connection; windows shown through X shared memory
    libxcb1-dev libxcb-shm0-dev
    # Qt's session client watched (libSM's header), and the tests' session manager
    libsm-dev libice-dev
    # the font configuration read ahead of Qt
    libfontconfig-dev
    fonts-urw-base35 fonts-dejavu-core
    # headless runs, screenshots and the end-to-end tests
    xvfb xauth xdotool x11-utils xclip imagemagick openbox wmctrl
    # text beyond ASCII: CJK glyphs (DejaVu has the emoji), keyboard layouts with dead keys
    fonts-wqy-microhei x11-xkb-utils xkb-data
    # the printing end-to-end test: reading PDFs back, a private print server
    poppler-utils cups
    # bench/tools/firstmap.c: the window's damage, read back through shared memory
    libx11-dev libxext-dev libxdamage-dev
    # bench/tools/keylat.c: key presses and the window's damage
    libxtst-dev libxdamage-dev
    # the benchmarks on Wayland (weston and qt6-wayland below): the probe client's protocol glue
    libwayland-dev wayland-protocols
    # the drag-and-drop end-to-end test's drag source
    python3-xlib
    # the screen-reader end-to-end test: its own session and accessibility buses
    dbus at-spi2-core python3-pyatspi
    # the end-to-end tests on Wayland: a compositor on the Xvfb, Qt's Wayland
    # platform, Xwayland and another client's clipboard, a drag source
    weston qt6-wayland xwayland wl-clipboard python3-gi gir1.2-gtk-3.0
    # the install check and the pictures' checker
    desktop-file-utils appstream man-db groff-base python3
)

installed() {
    [[ $(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null) == ii* ]]
}

missing=()
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

echo "setup.sh: installing ${missing[*]}" >&2

sudo=()
if ((EUID != 0)); then
    command -v sudo >/dev/null || {
        echo "setup.sh: error: not root and no sudo; install as root: ${missing[*]}" >&2
        exit 1
    }
    sudo=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
if ! "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q </dev/null; then
    echo "setup.sh: error: apt-get update failed" >&2
    exit 1
fi
if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}" </dev/null; then
    echo "setup.sh: error: apt-get install failed for: ${missing[*]}" >&2
    exit 1
fi

still=()
for p in "${missing[@]}"; do
    installed "$p" || still+=("$p")
done
if ((${#still[@]} > 0)); then
    echo "setup.sh: error: still not installed after apt-get: ${still[*]}" >&2
    exit 1
fi
