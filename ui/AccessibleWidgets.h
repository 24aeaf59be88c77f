#pragma once

// What assistive technology learns of the program's own kinds of window: a picture box reads as the
// text drawn on it, and the new-message dialog as an alert.
class AccessibleWidgets final {
public:
    AccessibleWidgets() = delete;
    // Registers the descriptions with Qt's accessibility; once per process, further calls do nothing.
    static void install();
};
