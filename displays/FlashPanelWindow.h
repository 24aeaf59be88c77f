#pragma once

#include "displays/DisplayWindow.h"

#include <QFont>

// A flash panel: each message of the feed stands still on the surface, wrapped into lines, until
// the next tick replaces it.
class FlashPanelWindow : public DisplayWindow {
    Q_OBJECT
public:
    // Clears the surface and draws the text on it, breaking the lines at the surface's width less
    // 100 twips; lines past the bottom are cut off.
    void DrawPanelMessage(const QString& text);

protected:
    FlashPanelWindow(ExternalDisplays& displays, const QColor& designedColor, const QFont& surfaceFont);

    // Builds the feed, sets FeedIndex and starts the timer (the end of both panels' loads).
    void startCycle(qint16 firstIndex);

private:
    void Timer1_Timer();

    QFont font_;
};
