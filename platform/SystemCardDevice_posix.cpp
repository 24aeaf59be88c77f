/*
 * Reaches the simulated card through cardsim::Driver. open finds the card's drive letter and opens
 * a driver on that drive's root path; request needs that driver, and a null pointer stands for the
 * closed state.
 */
#include "platform/SystemCardDevice.h"

#include "cardsim/SimDriver.h"
#include "platform/VolumeLabels.h"

struct SystemCardDevice::Impl {
    // Held by reference, so the labels given to the constructor must outlive this object.
    const VolumeLabels& labels;
    std::unique_ptr<cardsim::Driver> driver;
};

SystemCardDevice::SystemCardDevice(const VolumeLabels& labels)
    : impl_(std::make_unique<Impl>(Impl{labels, nullptr})) {}
SystemCardDevice::~SystemCardDevice() = default;

bool SystemCardDevice::open() {
    // The simulated driver serves the card whose volume is on one of the drives D to I.
    const char letter = findCardDrive(impl_->labels);
    if (letter == 0)
        return false;
    impl_->driver = cardsim::Driver::open(std::filesystem::path(impl_->labels.rootPath(letter).toStdString()));
    return impl_->driver != nullptr;
}

bool SystemCardDevice::request(quint32 code, void* buffer, quint32 size) {
    if (!impl_->driver)
        return false;
    std::uint32_t returned = 0;
    // The same buffer is input and output, so an answer overwrites the request.
    return impl_->driver->request(code, buffer, size, buffer, size, &returned);
}

void SystemCardDevice::close() { impl_->driver.reset(); }

bool SystemCardDevice::isOpen() const { return impl_->driver != nullptr; }
