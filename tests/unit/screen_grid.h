// Starts the console as if standard output were a terminal of rows x columns, so that the
// direct-video operations write the grid; nothing is sent anywhere until full-screen state.
// Shared by the screen's unit tests and the visual benches.
#pragma once

#include "host/console.h"
#include "options/options.h"
#include "screen/terminal.h"

#include <cstdio>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace screentest {

inline void startGrid(int rows = 25, int columns = 80) {
    int master = -1, other = -1;
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    if (openpty(&master, &other, nullptr, nullptr, &ws) != 0) return;
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    dup2(other, STDOUT_FILENO);
    console::resetForTests();
    console::startConsole();
    dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(other);
    ::close(master);
    terminal::resetForTests();
    terminal::state.rows = rows;
    terminal::state.columns = columns;
    options::state.pcbios = 1;
    options::state.columns.value = static_cast<uint8_t>(columns);
    options::state.lines.value = static_cast<uint8_t>(rows);
    options::state.window.value = static_cast<uint8_t>(rows - 1);
}

} // namespace screentest
