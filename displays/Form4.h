#pragma once

#include "displays/ScrollBoardWindow.h"

// The large scrolling board: a maximised window with very large lettering, kept above other
// windows.
class Form4 final : public ScrollBoardWindow {
    Q_OBJECT
public:
    explicit Form4(ExternalDisplays& displays);
    void showDesigned() override;

protected:
    void placeWindow() override;
};
