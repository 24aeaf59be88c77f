/*
 * Switches between display windows that share one feed. A request for the form already open raises
 * it; otherwise the old window is closed, then the new one is created, recorded, loaded, announced
 * through the callback and shown, in that order. The QPointer empties itself once a window is
 * deleted, so a later request builds a new one.
 */
#include "displays/DisplayWindows.h"

#include "displays/Form1.h"
#include "displays/Form2.h"
#include "displays/Form4.h"
#include "displays/Form6.h"

DisplayWindows::DisplayWindows(const Channels& channels, const Settings& settings,
                               std::function<int()> listLineCount, std::function<void(QWidget*)> opened,
                               QObject* parent)
    : QObject(parent), displays_(channels, settings, std::move(listLineCount)), opened_(std::move(opened)) {
}

DisplayWindows::~DisplayWindows() {
    // The window refers to displays_, so it is deleted here while the members still exist; close()
    // would leave the deletion to the event loop.
    delete window_.data();
}

DisplayWindow* DisplayWindows::open(Form form) {
    if (window_ && form_ == form) {
        window_->raise();
        window_->activateWindow();
        return window_;
    }
    // A window's load begins by unloading the other display windows.
    closeAll();
    DisplayWindow* window = nullptr;
    switch (form) {
    case Form::SmallBoard:
        window = new Form2(displays_);
        break;
    case Form::LargeBoard:
        window = new Form4(displays_);
        break;
    case Form::SmallPanel:
        window = new Form6(displays_);
        break;
    case Form::LargePanel:
        window = new Form1(displays_);
        break;
    }
    window_ = window;
    form_ = form;
    window->load();
    if (opened_)
        opened_(window);
    window->showDesigned();
    return window;
}

void DisplayWindows::closeAll() {
    if (!window_)
        return;
    // A window closes itself for good (it is deleted once its close event is over).
    DisplayWindow* window = window_;
    // Emptied first, so current() already returns nullptr while the close event runs.
    window_.clear();
    window->close();
}

DisplayWindow* DisplayWindows::current() const {
    return window_;
}
