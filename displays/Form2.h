#pragma once

#include "displays/ScrollBoardWindow.h"

// The small scrolling board: a low strip across the whole width of the screen near its bottom,
// kept above other windows and out of the task bar.
class Form2 final : public ScrollBoardWindow {
    Q_OBJECT
public:
    explicit Form2(ExternalDisplays& displays);

protected:
    void placeWindow() override;
};
