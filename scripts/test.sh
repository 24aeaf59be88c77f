#!/usr/bin/env bash
# Installs what is missing, builds Vorlix and runs the whole test suite, then again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then runs every fuzz target for 30 seconds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/packages.sh"
# shellcheck disable=SC2086
vorlix_ensure_packages $VORLIX_BUILD_PACKAGES $VORLIX_RUN_PACKAGES $VORLIX_TEST_PACKAGES $VORLIX_PACKAGE_PACKAGES

jobs="$(vorlix_jobs)"
export QT_QPA_PLATFORM=offscreen

dev="$root/build/dev"
# Installed under /usr, as the Debian packages made from this build lay it out.
cmake -S "$root" -B "$dev" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$dev" -j "$jobs"
ctest --test-dir "$dev" --output-on-failure -j "$jobs"
# The Debian packages of this build, checked and unpacked into a scratch root.
"$root/scripts/check-package.sh" "$dev"

asan="$root/build/asan"
cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORLIX_SANITIZE=ON -DVORLIX_BENCH=OFF >/dev/null
cmake --build "$asan" -j "$jobs"
ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$asan" --output-on-failure -j "$jobs"

# Every fuzz target for 30 seconds from its corpus, built with clang in build/fuzz; any finding fails.
"$root/scripts/fuzz.sh" 30
echo "All tests passed (dev and sanitizer builds, fuzz targets)."
