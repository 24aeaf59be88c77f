#!/usr/bin/env bash
# Installs what is missing, builds Vorlix for release and makes its Debian packages in build/package:
# vorlix, libqvtcard1 and libqvtcard-dev. Install them with  apt install ./build/package/*.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/packages.sh"
# shellcheck disable=SC2086
vorlix_ensure_packages $VORLIX_BUILD_PACKAGES dpkg-dev file

build="$root/build/package"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DVORLIX_TESTS=OFF \
    -DVORLIX_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(vorlix_jobs)"
rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/*.deb
