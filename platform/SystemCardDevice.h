#pragma once

#include "platform/CardDevice.h"

#include <memory>

class VolumeLabels;

// The card driver of this system: on Windows the real driver through CreateFileA, DeviceIoControl
// and CloseHandle; elsewhere the simulated card's driver, for the card found on drives D to I.
class SystemCardDevice final : public CardDevice {
public:
    explicit SystemCardDevice(const VolumeLabels& labels);
    ~SystemCardDevice() override;
    bool open() override;
    bool request(quint32 code, void* buffer, quint32 size) override;
    void close() override;
    bool isOpen() const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
