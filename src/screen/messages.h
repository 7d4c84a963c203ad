// Messages and the status line: the only way the editor reports to the user.
#pragma once

#include "host/report.h"

#include <cstdarg>
#include <cstdint>

int showPending();     // 1 when a message was pending and has now been shown
void endMessageLine(); // shows a pending message, then starts a new line
// The message shown last and "[More...]" after it, on the bottom row (cut so both fit).
void showWithMore();
void finishOutput();   // after ex output: line-written flag, flushing per exrefresh
void bell();           // flash or beep, and discard type-ahead
void setCursorShape(int keyContext);

// Held by the redraw while it paints: the rows it ends with newlines are the screen image, not
// output below the screen, so the line-written flag keeps the value it had and finishOutput
// does not count those newlines.
class PaintingRows {
  public:
    PaintingRows();
    ~PaintingRows();
    PaintingRows(const PaintingRows&) = delete;
    PaintingRows& operator=(const PaintingRows&) = delete;

  private:
    bool written_;
    uint32_t newlines_;
};

namespace messages {
// Shows a message: pending on the bottom row in visual mode (a message already pending is shown
// with "[More...]" first), a line of its own otherwise. Every folder's messages come here.
void showNow(const char* format, va_list args);
// A failure a command reports stops a script as the bell does; typed keys go on.
void commandFailed(const char* reason);

// Back to the start-up state: nothing pending, no cursor shape chosen yet (tests).
void resetForTests();
} // namespace messages
