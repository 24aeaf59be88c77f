#pragma once

#include "displays/FlashPanelWindow.h"

// The small flash panel: a small window that, unlike the other display windows, is not kept on
// top. Every repaint of the window draws the newest message of the feed, in the colour that
// "Color" gives at that moment; so does every uncover, which the desktop reports as an exposure.
class Form6 final : public FlashPanelWindow {
    Q_OBJECT
public:
    explicit Form6(ExternalDisplays& displays);
    void load() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
