// The named keys installed at start-up: cursor and editing keys mapped to visual commands.
#include "control/named_keys.h"

#include "screen/keys.h"
#include "screen/terminal.h"

namespace control {

// The key sequence comes from the terminal's capability, or is the console's own "#" code.
// The "visual " prefix marks the right-hand side as a visual command, so the key also acts
// while text is being entered.
const NamedKeyMap namedKeyMaps[NamedKeyMapCount] = {
    {"<Up>", &terminal::Capabilities::ku, nullptr, "visual k", "up a line, as k"},
    {"<Down>", &terminal::Capabilities::kd, nullptr, "visual j", "down a line, as j"},
    {"<Left>", &terminal::Capabilities::kl, nullptr, "visual h", "left, as h"},
    {"<Right>", &terminal::Capabilities::kr, nullptr, "visual l", "right, as l"},
    {"<Home>", &terminal::Capabilities::kh, nullptr, "visual ^", "to the first non-blank, as ^"},
    {"<End>", &terminal::Capabilities::kH, nullptr, "visual $", "to the end of the line, as $"},
    {"<PageUp>", &terminal::Capabilities::kP, nullptr, "visual \x02", "back a page, as ^B"},
    {"<PageDn>", &terminal::Capabilities::kN, nullptr, "visual \x06", "forward a page, as ^F"},
    {"<Insert>", &terminal::Capabilities::kI, nullptr, "visual i",
     "insert before the cursor, as i"},
    {"<Delete>", nullptr, "#S", "visual x", "delete the character under the cursor, as x"},
    {"^<Left>", nullptr, "#s", "visual B", "back a blank-delimited word, as B"},
    {"^<Right>", nullptr, "#t", "visual W", "forward a blank-delimited word, as W"},
};

const char* namedKeySequence(const NamedKeyMap& row) {
    if (!row.capability) return row.fixedKeys;
    const char* keys = terminal::state.caps.*row.capability;
    return keys && keys[0] ? keys : nullptr;
}

void installNamedKeyMaps() {
    for (const NamedKeyMap& row : namedKeyMaps) {
        const char* keys = namedKeySequence(row);
        if (keys) defineKeyMap(keys, row.command, KeyVisualCommand, row.label);
    }
}

} // namespace control
