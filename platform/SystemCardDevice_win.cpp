/*
 * Passes requests to the card driver through a Windows handle. open obtains it, request needs it
 * and close gives it back, with INVALID_HANDLE_VALUE as the closed state.
 */
#include "platform/SystemCardDevice.h"

#include <windows.h>

struct SystemCardDevice::Impl {
    HANDLE handle = INVALID_HANDLE_VALUE;
};

SystemCardDevice::SystemCardDevice(const VolumeLabels&) : impl_(std::make_unique<Impl>()) {}
SystemCardDevice::~SystemCardDevice() { close(); }

bool SystemCardDevice::open() {
    impl_->handle = CreateFileA("\\\\.\\QVTDRV", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    return impl_->handle != INVALID_HANDLE_VALUE;
}

bool SystemCardDevice::request(quint32 code, void* buffer, quint32 size) {
    if (impl_->handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD returned = 0;
    // With no OVERLAPPED the call waits for the driver, whose answer goes into the request's own
    // buffer.
    return DeviceIoControl(impl_->handle, code, buffer, size, buffer, size, &returned, nullptr) != 0;
}

void SystemCardDevice::close() {
    if (impl_->handle != INVALID_HANDLE_VALUE)
        CloseHandle(impl_->handle);
    // Reset so that a second close(), such as the destructor's, does nothing.
    impl_->handle = INVALID_HANDLE_VALUE;
}

bool SystemCardDevice::isOpen() const { return impl_->handle != INVALID_HANDLE_VALUE; }
