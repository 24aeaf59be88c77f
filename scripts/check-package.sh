#!/usr/bin/env bash
# Makes the Debian packages in a built folder (configured with CMAKE_INSTALL_PREFIX=/usr) and checks
# them: the desktop entry and the metainfo validate, lintian finds no errors, and unpacked into a
# scratch root the card tool makes a demo card, and a program builds against the library through
# pkg-config and reaches that card. Usage: check-package.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/vorlix_*.deb "$build"/libqvtcard1_*.deb "$build"/libqvtcard-dev_*.deb)

desktop-file-validate "$root/resources/desktop/org.vorlix.Vorlix.desktop"
appstreamcli validate --no-net --pedantic "$build/resources/org.vorlix.Vorlix.metainfo.xml" >/dev/null

# lintian prints errors as "E: "; the warnings that remain are listed in the README.
report="$(lintian --tag-display-limit 0 "${debs[@]}" 2>&1 | grep -v 'running with root privileges' || true)"
[ -n "$report" ] && echo "$report"
if grep -q '^E: ' <<<"$report"; then
    echo "lintian found errors" >&2
    exit 1
fi

# The package's fields: the version with its Debian revision; the X11 platform plugin comes with
# libqt6gui6 (qt6-qpa-plugins holds only VNC), Wayland's is recommended.
field() { dpkg-deb -f "$build"/vorlix_*.deb "$1"; }
[[ "$(field Version)" =~ ^[0-9]+\.[0-9]+\.[0-9]+-[0-9]+$ ]] || { echo "version $(field Version) has no Debian revision" >&2; exit 1; }
if grep -q 'qt6-qpa-plugins' <<<"$(field Depends)"; then echo "Depends names qt6-qpa-plugins" >&2; exit 1; fi
grep -q 'qt6-wayland' <<<"$(field Recommends)" || { echo "Recommends lacks qt6-wayland" >&2; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for deb in "${debs[@]}"; do dpkg -x "$deb" "$scratch/root"; done
usr="$scratch/root/usr"
multiarch="$(gcc -print-multiarch)"
"$usr/bin/vorlix-card" demo "$scratch/card" >/dev/null
[ -f "$usr/share/icons/hicolor/48x48/apps/org.vorlix.Vorlix.png" ]
[ -f "$usr/share/man/man1/vorlix-card.1.gz" ]
# The modules the program loads at their first mail, print, password and webhook or broker delivery,
# where it looks for them.
for module in mailsocket print keyring push; do
    [ -f "$usr/lib/$multiarch/vorlix/libvorlix-$module.so" ] || { echo "module $module is missing" >&2; exit 1; }
done

# The licence, machine-readable, in every package and in the metainfo.
for package in vorlix libqvtcard1 libqvtcard-dev; do
    grep -qx 'License: Expat' "$usr/share/doc/$package/copyright" || { echo "$package: no Expat licence" >&2; exit 1; }
done
grep -q '<project_license>MIT</project_license>' "$usr/share/metainfo/org.vorlix.Vorlix.metainfo.xml"
grep -q '<metadata_license>CC0-1.0</metadata_license>' "$usr/share/metainfo/org.vorlix.Vorlix.metainfo.xml"
# Every module names only the libraries it calls (OpenGL and GLX come with Qt Gui's link interface).
for module in "$usr/lib/$multiarch/vorlix/"libvorlix-*.so; do
    unused="$(LD_LIBRARY_PATH="$usr/lib/$multiarch/vorlix" ldd -u "$module" 2>/dev/null | grep -E 'libGLX|libOpenGL' || true)"
    [ -z "$unused" ] || { echo "$(basename "$module") links what it does not use: $unused" >&2; exit 1; }
done

export PKG_CONFIG_SYSROOT_DIR="$scratch/root" PKG_CONFIG_LIBDIR="$usr/lib/$multiarch/pkgconfig"
libs="$(pkg-config --libs qvtcard)"
[ "${libs% }" = "-L$usr/lib/$multiarch -lqvtcard" ]
cat >"$scratch/demo.c" <<'C'
#include <qvtcard.h>
#include <stdio.h>

int main(void) {
    unsigned char device[QVTCARD_DEVICE_OBJECT_SIZE] = {0}, status[QVTCARD_DEVICE_STATUS_SIZE] = {0};
    uint32_t r = QvtGetDeviceObject(device);
    if (r == QVTCARD_OPEN_FAILED) { puts("no card"); return 1; }
    printf("device %08x, status %08x\n", (unsigned)r, (unsigned)QvtQueryDeviceStatus(status));
    return 0;
}
C
# shellcheck disable=SC2046
cc "$scratch/demo.c" -o "$scratch/demo" $(pkg-config --cflags --libs qvtcard)
reply="$(LD_LIBRARY_PATH="$usr/lib/$multiarch" VORLIX_DRIVES="E=$scratch/card" "$scratch/demo")"
[[ "$reply" == device* ]]
# The card received the two requests (2: device object, 13: device status).
[ "$(grep -c 'accepted=1' "$scratch/card/.card/requests.log")" -eq 2 ]
echo "Packages checked: $(basename -a "${debs[@]}" | tr '\n' ' ')"
