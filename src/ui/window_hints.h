#pragma once
// Window-manager hints that Qt has no flag for.

class QWidget;

namespace vexa {

// Asks the window manager to give the window no taskbar or pager entry. Call before the window
// is first shown; Qt keeps these states when it writes its own at mapping. X11 only; elsewhere
// it does nothing.
void keepOffTaskbar(QWidget& window);

}  // namespace vexa
