// Messages and the status line: the only way the editor reports to the user.
#pragma once

#include <cstdint>

// Builds the text from the format and shows it: pending on the bottom row in visual mode,
// written at the cursor with a newline otherwise.
void showMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

int showPending();     // 1 when a message was pending and has now been shown
void endMessageLine(); // shows a pending message, then starts a new line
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
// When set, showMessage builds the text (cut at 80 characters, as shown) and hands it here
// instead of showing it; nothing is left pending and nothing is written (tests).
extern void (*captureHook)(const char* text);
// Back to the start-up state: nothing pending, no cursor shape chosen yet (tests).
void resetForTests();
} // namespace messages
