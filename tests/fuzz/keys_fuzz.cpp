// Fuzz target: the key-sequence decoder. The first byte chooses the reading (bit 0: a UTF-8
// locale; bits 1-6: the room each read offers, 1 to 64 bytes; bit 7: a bracketed paste is given
// back as typed keys rather than read as a paste); the rest is what the terminal sends, read
// through a pipe that stands in for the terminal until its end.
#include "fuzz_support.h"

#include <csignal>
#include <fcntl.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    static int savedInput = ::dup(STDIN_FILENO);
    // The pipe's end reads as a terminal that hung up, which raises SIGHUP: ignored here, the
    // reader then reports the end of keyboard input.
    static const bool hangUpIgnored = std::signal(SIGHUP, SIG_IGN) != SIG_ERR;
    (void)hangUpIgnored;
    bool utf8 = data[0] & 1;
    int room = ((data[0] >> 1) & 0x3F) + 1;
    bool releasePastes = data[0] & 0x80;
    std::string sent(reinterpret_cast<const char*>(data + 1), size - 1);

    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    if (::write(fds[1], sent.data(), sent.size()) != static_cast<ssize_t>(sent.size()))
        std::abort();
    ::close(fds[1]);
    ::dup2(fds[0], STDIN_FILENO);
    ::close(fds[0]);
    keyboard::resetForTests();
    console::assumeKeyboardForTests(true, utf8);
    host::callbacks.captureOutput = fuzz::dropOutput; // the bell of a character with no glyph

    std::string keys;
    char buffer[64];
    for (;;) {
        int n = readKeys(buffer, room, 0);
        if (n == EndOfKeyboardInput) break;
        if (n == keyboard::PasteWaiting) {
            // A paste began: its text is taken whole, or the rest of it comes as keys.
            if (releasePastes) {
                keyboard::releasePaste();
                continue;
            }
            char pasted[64];
            int got;
            while ((got = keyboard::readPaste(pasted, static_cast<int>(sizeof pasted))) > 0) {
                if (got > static_cast<int>(sizeof pasted)) std::abort();
                keys.append(pasted, static_cast<size_t>(got));
            }
            if (got < 0) std::abort();
            if (keys.size() > sent.size()) std::abort();
            continue;
        }
        if (n < 0 || n > room) std::abort();
        keys.append(buffer, static_cast<size_t>(n));
        // Every key takes at least as many bytes as it gives, so the keys never outgrow what
        // was sent.
        if (keys.size() > sent.size()) std::abort();
    }
    // Without Escape, the erase key and bytes that may start a UTF-8 character, the bytes are
    // the keys as they were sent.
    bool plain = true;
    for (unsigned char c : sent)
        if (c == 0x1B || c == 0x7F || (utf8 && c >= 0x80)) plain = false;
    if (plain && keys != sent) std::abort();

    ::dup2(savedInput, STDIN_FILENO);
    keyboard::resetForTests();
    console::resetForTests();
    return 0;
}
