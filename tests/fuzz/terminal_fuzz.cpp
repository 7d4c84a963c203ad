// Fuzz target: the terminal-entry reader. The input is a terminal description in the form
// TERMCAP gives it (bit 0 of the first byte chooses the direct-video path, the rest is the
// entry). The capabilities are read, the named keys installed from them, and every screen
// primitive of the capability path is sent with them.
#include "control/named_keys.h"
#include "fuzz_support.h"
#include "screen/terminal.h"

namespace {

// Every string the reader decoded lies whole inside its buffer.
void checkDecoded() {
    const terminal::State& s = terminal::state;
    if (s.bufferFill < 0 || s.bufferFill > static_cast<int>(s.buffer.size())) std::abort();
    const char* start = s.buffer.data();
    const char* end = start + s.bufferFill;
    const terminal::Capabilities& c = s.caps;
    for (const char* text : {c.up, c.vb, c.cm, c.so, c.se, c.ti, c.te, c.us, c.ue, c.md, c.me,
                             c.as, c.ae, c.al, c.dl, c.ce, c.cd, c.sr, c.im, c.ei, c.ic, c.dc,
                             c.ks, c.ke, c.ku, c.kd, c.kl, c.kr, c.kP, c.kN, c.kh, c.kH, c.kI}) {
        if (text < start || text >= end) continue; // absent, or a fixed empty string
        if (std::memchr(text, '\0', static_cast<size_t>(end - text)) == nullptr) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    fuzz::resetEditor();
    terminal::resetForTests();
    bool directVideo = data[0] & 1;
    std::string entry = fuzz::withoutNul(data + 1, size - 1);
    options::state.pcbios = directVideo;
    terminal::readCapabilities(entry.c_str());
    checkDecoded();
    terminal::state.rows = 25;
    terminal::state.columns = 80;
    control::installNamedKeyMaps();
    for (int slot = 0; slot < 40; slot++)
        if (terminal::functionKey(slot) == nullptr) std::abort();
    terminal::cursorMotion(79, 24);
    terminal::moveTo(3, 7);
    terminal::clearToEndOfLine();
    terminal::clearScreen();
    if (terminal::canInsertLine()) terminal::insertLine();
    if (terminal::canDeleteLine()) terminal::deleteLine();
    if (terminal::canReverseScroll()) terminal::reverseScroll();
    terminal::cursorUp();
    if (terminal::canInsertCharacter()) terminal::insertCharacter('x');
    if (terminal::canDeleteCharacter()) terminal::deleteCharacter();
    for (int role = 0; role < 7; role++) {
        terminal::attributeStart(role);
        terminal::attributeEnd();
        terminal::setRoleColour(role, static_cast<uint8_t>(0x1F + role));
    }
    terminal::standoutOn();
    terminal::standoutOff();
    for (int shape = 0; shape < 5; shape++) terminal::setShape(shape);
    flushOutput();
    terminal::resetForTests();
    return 0;
}
