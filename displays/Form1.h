#pragma once

#include "displays/FlashPanelWindow.h"

// The large flash panel: a maximised window with very large lettering, kept above other windows.
// It draws only on its ticks, so its surface is empty until the first one.
class Form1 final : public FlashPanelWindow {
    Q_OBJECT
public:
    explicit Form1(ExternalDisplays& displays);
    void load() override;
    void showDesigned() override;
};
