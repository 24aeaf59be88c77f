# Debian 12 packages the build, the program and the tests need. Sourced by run.sh and test.sh.
VORLIX_BUILD_PACKAGES="build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools \
qt6-translations-l10n qt6-svg-dev libgl-dev libcanberra-dev qtkeychain-qt6-dev libmosquitto-dev libsqlite3-dev"
VORLIX_RUN_PACKAGES="qt6-qpa-plugins libcanberra0 sound-theme-freedesktop fonts-ipafont-gothic fonts-ipafont-mincho \
fonts-motoya-l-maruberi xvfb xauth"
VORLIX_TEST_PACKAGES="libgtest-dev libgmock-dev libbenchmark-dev g++-mingw-w64-i686 binutils-mingw-w64-i686 poppler-utils \
multimon-ng sox clang libclang-rt-14-dev python3-pyatspi at-spi2-core dbus-daemon xdg-utils python3-aiosmtpd openssl gnome-keyring dbus \
openbox xdotool x11-utils tzdata mosquitto mosquitto-clients libxcb-damage0-dev"
# Making and checking the Debian packages.
VORLIX_PACKAGE_PACKAGES="dpkg-dev file lintian desktop-file-utils appstream"

# Installs what is missing of the packages given, as root or through sudo; otherwise prints the
# apt line to run and fails.
vorlix_ensure_packages() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local runner=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            runner=(sudo)
        else
            echo "Please run as root:  apt-get install -y ${missing[*]}" >&2
            return 1
        fi
    fi
    export DEBIAN_FRONTEND=noninteractive
    if ! "${runner[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
        "${runner[@]}" apt-get update && "${runner[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

vorlix_jobs() { nproc 2>/dev/null || echo 2; }
