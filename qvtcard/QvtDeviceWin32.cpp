// QvtDeviceIoControl on Windows: the card's driver \\.\QVTDRV, opened and closed around each request.
// The DLL imports nothing but KERNEL32: no C runtime, so it has its own entry point.

#include "qvtcard.h"

#include <windows.h>

namespace {

uint32_t firstWord(const void* buffer) {
    const auto* b = static_cast<const unsigned char*>(buffer);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

} // namespace

extern "C" {

uint32_t QVTCARD_CALL QvtDeviceIoControl(uint32_t code, void* inBuffer, uint32_t inSize, void* outBuffer,
                                         uint32_t outSize, uint32_t* bytesReturned, void* overlapped) {
    // Access 0, share mode 0, no security attributes, OPEN_EXISTING, no flags, no template.
    HANDLE device = CreateFileA("\\\\.\\QVTDRV", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE)
        return QVTCARD_OPEN_FAILED;
    static_assert(sizeof(DWORD) == sizeof(uint32_t), "the count of bytes returned is a DWORD");
    const BOOL done =
        DeviceIoControl(device, code, inBuffer, inSize, outBuffer, outSize,
                        reinterpret_cast<LPDWORD>(bytesReturned), static_cast<LPOVERLAPPED>(overlapped));
    const uint32_t result = done ? firstWord(outBuffer) : QVTCARD_REQUEST_FAILED;
    CloseHandle(device);
    return result;
}

// Loading and unloading do nothing.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}

} // extern "C"
