// QvtDeviceIoControl on systems without the card: the simulated card's driver, serving the card that
// VORLIX_DRIVES maps to one of the drives D to I. Nothing is kept between calls: the drive map is read
// and the driver opened anew for each request and closed after it.

#include "qvtcard.h"

#include "cardsim/DriveMap.h"
#include "cardsim/SimDriver.h"

#include <memory>

extern "C" {

uint32_t QVTCARD_CALL QvtDeviceIoControl(uint32_t code, void* inBuffer, uint32_t inSize, void* outBuffer,
                                         uint32_t outSize, uint32_t* bytesReturned, void* /*overlapped*/) {
    // No exception may cross into a C caller: a failure to open is an open failure, any other a
    // failed request.
    std::unique_ptr<cardsim::Driver> driver;
    try {
        if (const auto folder = cardsim::findCardFolder(cardsim::driveMapFromEnvironment()))
            driver = cardsim::Driver::open(*folder);
    } catch (...) {
        driver.reset();
    }
    if (!driver)
        return QVTCARD_OPEN_FAILED;
    try {
        if (!driver->request(code, inBuffer, inSize, outBuffer, outSize, bytesReturned))
            return QVTCARD_REQUEST_FAILED;
    } catch (...) {
        return QVTCARD_REQUEST_FAILED;
    }
    const auto* b = static_cast<const unsigned char*>(outBuffer);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

} // extern "C"
