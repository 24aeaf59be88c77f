#pragma once

#include "channels/BusyIndicator.h"

// The busy cursor over the program's windows while the card works.
class BusyCursor final : public BusyIndicator {
public:
    void begin() override;
    void end() override;
};
