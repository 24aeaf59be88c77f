#!/bin/sh
# Cross-compiles qvtcard.dll for 32-bit Windows and checks its export and import tables:
# a PE32 image, the eleven exports with undecorated names at ordinals 1 to 11, imports only from
# system DLLs.
#
#   check_dll.sh QVTCARD_SOURCE_DIR BUILD_DIR [CMAKE_GENERATOR]
#
# Exits 77 (skipped) when the MinGW-w64 cross compiler is not installed.
set -eu

source_dir=$1
build_dir=$2
generator=${3:-Ninja}
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v i686-w64-mingw32-g++ >/dev/null 2>&1 || ! command -v i686-w64-mingw32-objdump >/dev/null 2>&1; then
    echo "i686-w64-mingw32-g++ is not installed (Debian package g++-mingw-w64-i686): skipped"
    exit 77
fi

rm -rf "$build_dir"
cmake -S "$source_dir" -B "$build_dir" -G "$generator" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-i686.cmake" >"$build_dir.configure.log" 2>&1 ||
    { cat "$build_dir.configure.log"; exit 1; }
cmake --build "$build_dir" || exit 1

dll=$build_dir/qvtcard.dll
dump=$build_dir/objdump.txt
i686-w64-mingw32-objdump -p "$dll" >"$dump"

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

grep -q 'file format pei-i386' "$dump" || fail "not a 32-bit x86 image"
grep -Eq '^Magic[[:space:]]+010b[[:space:]]+\(PE32\)' "$dump" || fail "not PE32"
grep -q 'DLL$' "$dump" || fail "not a DLL"

# The export names with their ordinals: index in the name table + ordinal base.
base=$(awk '/^Ordinal Base/ { print $3; exit }' "$dump")
exports=$(awk -v base="${base:-0}" '
    /^\[Ordinal\/Name Pointer\] Table/ { inTable = 1; next }
    inTable && /^[[:space:]]*$/ { exit }
    inTable { gsub(/[][]/, " "); print $1 + base, $2 }' "$dump" | sort -n)
expected='1 QvtDeviceIoControl
2 QvtGetDeviceObject
3 QvtGetMemoryObject
4 QvtReadWriteMemoryObject
5 QvtRequestPagerCommand
6 QvtRequestPagerEvent
7 QvtCancelPagerEvent
8 QvtResetDevice
9 QvtQueryDeviceStatus
10 QvtDisableDeviceObject
11 QvtEnableDeviceObject'
if [ "$exports" != "$expected" ]; then
    fail "exports differ from the table"
    echo "expected:"; echo "$expected"
    echo "found:"; echo "$exports"
fi

# Imports: system DLLs only.
imports=$(awk '/DLL Name:/ { print $3 }' "$dump")
[ -n "$imports" ] || fail "no imports found"
for name in $imports; do
    case $(echo "$name" | tr '[:upper:]' '[:lower:]') in
    kernel32.dll | ntdll.dll | advapi32.dll | user32.dll | msvcrt.dll | api-ms-win-*) ;;
    *) fail "imports from $name, which is not a system DLL" ;;
    esac
done

if [ "$failed" -ne 0 ]; then
    cat "$dump"
    exit 1
fi
echo "qvtcard.dll: PE32, exports 1-11 as the table, imports from:" $imports
