/*
 * qvtcard: the pager card's driver requests as plain C functions.
 *
 * Every function opens the card's device, issues one request and closes the device again; nothing
 * survives a call, so the functions may be called from any thread. Each buffer argument points to a
 * block of the caller's that the request uses as input and output, with the same size both ways.
 *
 * Results: QVTCARD_OPEN_FAILED when the device could not be opened, QVTCARD_REQUEST_FAILED when the
 * driver refused the request, otherwise the first 32-bit word of the output buffer after the request
 * (the driver's own result, passed back uninterpreted). QvtReadWriteMemoryObject returns
 * QVTCARD_BAD_TYPE for a type other than 4 to 9 without opening the device.
 *
 * On Windows the device is \\.\QVTDRV. Elsewhere it is the simulated card's driver, serving the card
 * folder that the VORLIX_DRIVES environment variable maps to one of the drives D to I
 * ("E=/home/u/card;F=/media/u/stick"); the first drive whose volume label is QVTXCARDVOL wins.
 */
#ifndef QVTCARD_H
#define QVTCARD_H

#include <stdint.h>

#if defined(_WIN32)
#define QVTCARD_CALL __cdecl
#define QVTCARD_API
#elif defined(__GNUC__)
#define QVTCARD_CALL
#define QVTCARD_API __attribute__((visibility("default")))
#else
#define QVTCARD_CALL
#define QVTCARD_API
#endif

#define QVTCARD_OPEN_FAILED 0xC0000001u
#define QVTCARD_REQUEST_FAILED 0xC0000002u
#define QVTCARD_BAD_TYPE 1u

/* Buffer sizes of the single-purpose functions, in bytes. */
#define QVTCARD_DEVICE_OBJECT_SIZE 36
#define QVTCARD_MEMORY_OBJECT_SIZE 32
#define QVTCARD_MEMORY_REQUEST_SIZE 28
#define QVTCARD_PAGER_COMMAND_SIZE 28
#define QVTCARD_PAGER_EVENT_SIZE 12
#define QVTCARD_DEVICE_STATUS_SIZE 12
#define QVTCARD_DEVICE_CONTROL_SIZE 8

#ifdef __cplusplus
extern "C" {
#endif

/* Any request: the code, the buffers and sizes, the address of a count of bytes returned and an
 * overlapped structure (Windows; ignored elsewhere) are passed to the driver unchanged. The output
 * buffer must hold at least 4 bytes. */
QVTCARD_API uint32_t QVTCARD_CALL QvtDeviceIoControl(uint32_t code, void* inBuffer, uint32_t inSize,
                                                     void* outBuffer, uint32_t outSize,
                                                     uint32_t* bytesReturned, void* overlapped);

QVTCARD_API uint32_t QVTCARD_CALL QvtGetDeviceObject(void* buffer); /* request 2, 36 bytes */
QVTCARD_API uint32_t QVTCARD_CALL QvtGetMemoryObject(void* buffer); /* request 3, 32 bytes */
QVTCARD_API uint32_t QVTCARD_CALL QvtReadWriteMemoryObject(uint32_t type, void* buffer); /* request 4-9, 28 */
QVTCARD_API uint32_t QVTCARD_CALL QvtRequestPagerCommand(void* buffer); /* request 10, 28 bytes */
QVTCARD_API uint32_t QVTCARD_CALL QvtRequestPagerEvent(void* buffer);   /* request 11, 12 bytes */
QVTCARD_API uint32_t QVTCARD_CALL QvtCancelPagerEvent(void* buffer);    /* request 12, 12 bytes */
QVTCARD_API uint32_t QVTCARD_CALL QvtResetDevice(void* buffer);         /* request 260, 8 bytes */
QVTCARD_API uint32_t QVTCARD_CALL QvtQueryDeviceStatus(void* buffer);   /* request 13, 12 bytes */
QVTCARD_API uint32_t QVTCARD_CALL QvtDisableDeviceObject(void* buffer); /* request 258, 8 bytes */
QVTCARD_API uint32_t QVTCARD_CALL QvtEnableDeviceObject(void* buffer);  /* request 259, 8 bytes */

#ifdef __cplusplus
}
#endif

#endif /* QVTCARD_H */
