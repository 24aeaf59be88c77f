#pragma once

// Whether the program is started where no display can be opened (no X11 or Wayland display and no
// Qt platform asked for), where Qt would abort at the first window.
bool noDisplay();
