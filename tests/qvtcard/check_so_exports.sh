#!/bin/sh
# Checks that the shared library exports the eleven functions and nothing else.
#
#   check_so_exports.sh LIBRARY
set -eu

library=$1
found=$(nm -D --defined-only "$library" | awk '{ print $NF }' | sort)
expected=$(printf '%s\n' QvtCancelPagerEvent QvtDeviceIoControl QvtDisableDeviceObject QvtEnableDeviceObject \
    QvtGetDeviceObject QvtGetMemoryObject QvtQueryDeviceStatus QvtReadWriteMemoryObject QvtRequestPagerCommand \
    QvtRequestPagerEvent QvtResetDevice | sort)
if [ "$found" != "$expected" ]; then
    echo "FAIL: $library exports"
    echo "$found"
    exit 1
fi
echo "$library exports the eleven functions only"
