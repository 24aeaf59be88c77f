#pragma once

#include <QtGlobal>

// The card's driver, the device \\.\QVTDRV: opened once, then synchronous requests in which one
// buffer is both input and output, of the same size both ways.
class CardDevice {
public:
    virtual ~CardDevice() = default;
    // Opens \\.\QVTDRV with access 0, share mode 0, no security attributes, OPEN_EXISTING, no flags and
    // no template. False when there is no driver (the handle is then invalid).
    virtual bool open() = 0;
    // One request; false when it failed or the device is not open.
    virtual bool request(quint32 code, void* buffer, quint32 size) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

namespace DriverRequest {
inline constexpr quint32 GetDeviceObject = 2;
inline constexpr quint32 PagerCommand = 10;
} // namespace DriverRequest
