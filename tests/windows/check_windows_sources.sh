#!/bin/sh
# Compiles every source of the program that has a Windows branch (_WIN32 or Q_OS_WIN), and every
# file of Windows' own (Foo_win.cpp, chosen by the build where Foo_posix.cpp is elsewhere), with the
# MinGW-w64 cross compiler for 32-bit Windows, so that the code only Windows runs is compiled too:
# - cardsim/ needs only the Win32 API and the standard library: every file is compiled and the whole,
#   with the card connection's low-memory allocation (Win32 and the standard library too), is linked
#   as a DLL, which resolves every Win32 import;
# - the other files need Qt: each is checked (-fsyntax-only) against Qt's headers, with _WIN32 set
#   by the compiler, so Qt's own Windows branches and ours are the ones read.
# - the keyring module (the Credential Manager through QtKeychain on Windows) is checked the same
#   way against QtKeychain's headers, copied alone into the build folder so that no other header of
#   the host's is read.
# qvtcard/ has its own cross build (tests/qvtcard/check_dll.sh); the tests' own sources are not
# part of the program.
#
#   check_windows_sources.sh SOURCE_DIR BUILD_DIR QT_INCLUDE_DIRS(colon-separated) "FLAGS" KEYCHAIN_INCLUDE_DIR
#
# Exits 77 (skipped) when the cross compiler is not installed.
set -eu

source_dir=$1
build_dir=$2
qt_dirs=$3
flags=$4
keychain_dir=$5
cxx=i686-w64-mingw32-g++

if ! command -v "$cxx" >/dev/null 2>&1; then
    echo "$cxx is not installed (Debian package g++-mingw-w64-i686): skipped"
    exit 77
fi

rm -rf "$build_dir"
mkdir -p "$build_dir"
[ -f "$keychain_dir/qt6keychain/keychain.h" ] || { echo "FAIL: no qt6keychain/keychain.h in $keychain_dir"; exit 1; }
mkdir -p "$build_dir/keychain"
cp -R "$keychain_dir/qt6keychain" "$build_dir/keychain/"
qt_flags=$(printf '%s' "$qt_dirs" | tr ':' '\n' | sed 's/^/-isystem /' | tr '\n' ' ')
# shellcheck disable=SC2086
set -- -std=c++20 -Werror $flags -I"$source_dir"
jobs=$(nproc 2>/dev/null || echo 2)

cd "$source_dir"
folders="app card cardsim channels displays editors history mail mainwindow outbox platform print push settings
    store text tools ui viewer"
# The files with a Windows branch, and every file of Windows' own (Foo_win.cpp beside Foo_posix.cpp,
# and the Windows-only helpers WinLaunch.cpp and WinDispatch.cpp).
# shellcheck disable=SC2086
windows_files=$({
    grep -rlE '_WIN32|Q_OS_WIN' --include='*.cpp' $folders || true
    find $folders -name '*_win.cpp' -o -name 'Win[A-Z]*.cpp'
} 2>/dev/null | sort -u)
# What the simulated card links with besides its own files: standard library and Win32 only.
native_files="platform/LowMemory_win.cpp platform/RegularFile.cpp"
qt_files=$(printf '%s\n' $windows_files | grep -v -e '^cardsim/' -e '^platform/LowMemory_win.cpp$' -e '^platform/RegularFile.cpp$' || true)
# The keyring module's files, checked against Qt's and QtKeychain's headers.
keychain_files="platform/KeychainSecretStore.cpp platform/DesktopKeyring.cpp"
qt_files="$qt_files $keychain_files"
[ -n "$windows_files" ] || { echo "FAIL: no source with a Windows branch found"; exit 1; }

failed=0

# The simulated card, built and linked whole; its files and the files that need Qt are compiled in
# parallel.
compile_one() {
    f=$1
    shift
    case "$f" in
    cardsim/* | platform/LowMemory_win.cpp | platform/RegularFile.cpp) "$cxx" "$@" -c "$f" -o "$build_dir/$(basename "$f" .cpp).o" ;;
    *) check_qt "$@" "$f" ;;
    esac || { echo "FAIL: $f"; return 1; }
}
check_qt() {
    # shellcheck disable=SC2086
    "$cxx" "$@" $qt_flags -isystem "$build_dir/keychain" -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB -DQT_NETWORK_LIB -fsyntax-only
}
# At most $jobs at once: when that many run, the oldest is waited for before the next starts (a
# subshell such as $(jobs -p) sees no jobs of this shell in dash, so they are counted here).
running=
count=0
wait_oldest() {
    set -- $running
    wait "$1" || failed=1
    shift
    running="$*"
    count=$((count - 1))
}
for f in cardsim/*.cpp $native_files $qt_files; do
    [ "$count" -lt "$jobs" ] || wait_oldest
    compile_one "$f" "$@" &
    running="$running $!"
    count=$((count + 1))
done
while [ -n "$running" ]; do wait_oldest; done
if [ "$failed" -eq 0 ]; then
    "$cxx" -shared -o "$build_dir/cardsim.dll" "$build_dir"/*.o ||
        { echo "FAIL: cardsim does not link for Windows"; failed=1; }
fi

# The check must see a fault that lies only in a Windows branch: a misspelt Win32 call in the
# card device's Windows code fails it.
probe=$build_dir/probe.cpp
sed 's/CloseHandle(/CloseHandel(/' platform/SystemCardDevice_win.cpp >"$probe"
if cmp -s platform/SystemCardDevice_win.cpp "$probe"; then
    echo "FAIL: the probe found no Windows call to spoil in platform/SystemCardDevice_win.cpp"
    failed=1
elif check_qt "$@" "$probe" >/dev/null 2>&1; then
    echo "FAIL: a fault in a Windows branch went unnoticed"
    failed=1
fi

[ "$failed" -eq 0 ] || exit 1
echo "Compiled for Windows: cardsim/ (linked) and" $(printf '%s\n' $qt_files | wc -l) "files checked against Qt:" $qt_files
