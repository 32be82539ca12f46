#pragma once
// Saving a picture of the main window, for running the program where nobody looks at a display.

#include <QString>

namespace vexa {

// Once the open main window has been painted for the first time: saves it as a PNG to path,
// prints the path on standard output, closes the window and ends the event loop with 0
// (1, with a message on standard error, when the file cannot be written).
void saveScreenshotOnceShown(const QString& path);

}  // namespace vexa
