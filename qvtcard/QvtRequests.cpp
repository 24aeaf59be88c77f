// The ten single-purpose exports: each is one request with its fixed code and size, the caller's
// buffer as input and output, and a count of bytes returned of its own. Nothing here uses a library,
// so that the Windows build needs only the system.

#include "qvtcard.h"

namespace {

uint32_t request(uint32_t code, void* buffer, uint32_t size) {
    uint32_t returned = 0;
    return QvtDeviceIoControl(code, buffer, size, buffer, size, &returned, nullptr);
}

} // namespace

extern "C" {

uint32_t QVTCARD_CALL QvtGetDeviceObject(void* buffer) {
    return request(2, buffer, QVTCARD_DEVICE_OBJECT_SIZE);
}

uint32_t QVTCARD_CALL QvtGetMemoryObject(void* buffer) {
    return request(3, buffer, QVTCARD_MEMORY_OBJECT_SIZE);
}

uint32_t QVTCARD_CALL QvtReadWriteMemoryObject(uint32_t type, void* buffer) {
    // The type is the request code; only the six memory requests are let through.
    if (type < 4 || type > 9)
        return QVTCARD_BAD_TYPE;
    return request(type, buffer, QVTCARD_MEMORY_REQUEST_SIZE);
}

uint32_t QVTCARD_CALL QvtRequestPagerCommand(void* buffer) {
    return request(10, buffer, QVTCARD_PAGER_COMMAND_SIZE);
}

uint32_t QVTCARD_CALL QvtRequestPagerEvent(void* buffer) {
    return request(11, buffer, QVTCARD_PAGER_EVENT_SIZE);
}

uint32_t QVTCARD_CALL QvtCancelPagerEvent(void* buffer) {
    return request(12, buffer, QVTCARD_PAGER_EVENT_SIZE);
}

uint32_t QVTCARD_CALL QvtResetDevice(void* buffer) {
    return request(260, buffer, QVTCARD_DEVICE_CONTROL_SIZE);
}

uint32_t QVTCARD_CALL QvtQueryDeviceStatus(void* buffer) {
    return request(13, buffer, QVTCARD_DEVICE_STATUS_SIZE);
}

uint32_t QVTCARD_CALL QvtDisableDeviceObject(void* buffer) {
    return request(258, buffer, QVTCARD_DEVICE_CONTROL_SIZE);
}

uint32_t QVTCARD_CALL QvtEnableDeviceObject(void* buffer) {
    return request(259, buffer, QVTCARD_DEVICE_CONTROL_SIZE);
}

} // extern "C"
