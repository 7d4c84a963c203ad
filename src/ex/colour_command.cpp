// The `color` command: the colour of each screen role, and its lines in a start-up file.
#include "ex/commands.h"
#include "ex/config_commands.h"
#include "host/console.h"
#include "screen/messages.h"
#include "screen/redraw.h"
#include "screen/terminal.h"

#include <cstring>

// Keeps one attribute byte per screen role in ex::config and passes each change on to the
// terminal. cmd_color builds such a byte from the words of its argument by way of findColourWord
// and stores it through giveRole; the first colour set also fills the other roles through
// deriveRoles. In the other direction, colourLine spells a role's byte in the same words, for the
// list on the screen and for saveColours, so that a saved line can be run as a command again. A
// zero byte for the normal role means that no colours are set.
ex::ConfigState ex::config{};

void ex::resetConfigForTests() {
    config = ConfigState{};
}

namespace {

using ex::ColourModifier;
using ex::ColourName;
using ex::ColourNoise;
using ex::ColourRole;

// Searched in this order, exact and case-sensitive.
constexpr ex::ColourWord ColourWords[] = {
    {"normal", ColourRole, 0},
    {"standout", ColourRole, 1},
    {"bold", ColourRole, 2},
    {"underlined", ColourRole, 3},
    {"italics", ColourRole, 4},
    {"popup", ColourRole, 5},
#ifndef TAMZO_REDUCED
    {"visible", ColourRole, 6},
#endif
    {"black", ColourName, 0},
    {"blue", ColourName, 1},
    {"green", ColourName, 2},
    {"cyan", ColourName, 3},
    {"red", ColourName, 4},
    {"magenta", ColourName, 5},
    {"brown", ColourName, 6},
    {"white", ColourName, 7},
    {"yellow", ColourName, 14},
    {"gray", ColourName, 8},
    {"grey", ColourName, 8},
    {"bright", ColourModifier, 0x08},
    {"light", ColourModifier, 0x08},
    {"blinking", ColourModifier, 0x80},
    {"on", ColourNoise, 0},
    {"n", ColourRole, 0},
    {"s", ColourRole, 1},
    {"b", ColourRole, 2},
    {"u", ColourRole, 3},
    {"i", ColourRole, 4},
    {"p", ColourRole, 5},
    {"menu", ColourRole, 5},
#ifndef TAMZO_REDUCED
    {"v", ColourRole, 6},
#endif
};

// Indexed by role number, so the order must match the role values in ColourWords.
constexpr const char* RoleNames[] = {"normal",  "standout", "bold",   "underlined",
                                     "italics", "popup",    "visible"};
constexpr const char* ColourNames[] = {"black", "blue",    "green", "cyan",
                                       "red",   "magenta", "brown", "white"};

constexpr uint8_t Blinking = 0x80;
constexpr uint8_t Bright = 0x08;
constexpr uint8_t BackgroundBits = 0x70;

void giveRole(int role, uint8_t attribute) {
    terminal::setColour(role, attribute);
    ex::config.colours[role] = attribute;
}

// The defaults that the first colour of the normal role brings to the other roles.
void deriveRoles(uint8_t attribute) {
    // Swaps the two colours and drops bright and blinking: 0x1F, bright white on blue, gives 0x71,
    // blue on white.
    const uint8_t standout =
        static_cast<uint8_t>(((attribute & 0x07) << 4) | ((attribute >> 4) & 0x07));
    // Bold differs from normal by brightness: 0x17 becomes 0x1F. A foreground that is bright
    // already becomes bright white, so 0x1C gives 0x1F too.
    const uint8_t bold = (attribute & Bright) ? static_cast<uint8_t>((attribute & 0xF0) | 0x0F)
                                              : static_cast<uint8_t>(attribute | Bright);
    giveRole(RoleStandout, standout);
    giveRole(RoleBold, bold);
    for (int role = RoleUnderlined; role < ex::ColourRoleCount; role++) giveRole(role, standout);
}

void showColours() {
    if (!ex::config.colours[RoleNormal]) {
        showMessage("no colors have been set");
        return;
    }
    for (int role = 0; role < ex::ColourRoleCount; role++) {
        std::string line = ex::colourLine(role) + "\n";
        putString(line.c_str());
        flushOutput();
    }
}

} // namespace

const ex::ColourWord* ex::findColourWord(const char* word) {
    for (const ColourWord& row : ColourWords) {
        if (std::strcmp(row.word, word) == 0) return &row;
    }
    return nullptr;
}

// These names read back to the same four bits: 12 gives "light red", and cmd_color joins 0x08 and
// 4 to 12 again.
std::string ex::foregroundName(uint8_t attribute) {
    const int foreground = attribute & 0x0F;
    if (foreground == 15) return "bright white";
    if (foreground == 8) return "gray";
    if (foreground == 14) return "yellow";
    std::string name = (foreground & Bright) ? "light " : "";
    return name + ColourNames[foreground & 0x07];
}

std::string ex::colourLine(int role) {
    const uint8_t attribute = config.colours[role];
    std::string line = "color ";
    line += RoleNames[role];
    line += ' ';
    if (attribute & Blinking) line += "blinking ";
    line += foregroundName(attribute);
    line += " on ";
    line += ColourNames[(attribute >> 4) & 0x07];
    return line;
}

// Writes nothing while no colours are set. The normal role's line comes first, so on reading back
// the roles derived from it are then replaced by their own lines.
void ex::saveColours(std::FILE* file) {
    if (!config.colours[RoleNormal]) return;
    for (int role = 0; role < ColourRoleCount; role++) {
        std::fputs(colourLine(role).c_str(), file);
        std::fputs("\r\n", file);
    }
}

void cmd_color(Position, Position, int, int, char* argument) {
    if (!*argument) {
        showColours();
        return;
    }
    auto& colours = ex::config.colours;
    // Only the normal background carries over: with normal at 0x17, "bold red" gives 0x14, red on
    // blue.
    uint8_t attribute = colours[RoleNormal] & BackgroundBits;
    int role = RoleNormal;
    bool haveForeground = false;
    // Words are separated by spaces only; a tab belongs to the word.
    for (char* word = argument; *word;) {
        char* end = std::strchr(word, ' ');
        char* next = end ? end + 1 : word + std::strlen(word);
        // Cuts the word off inside the caller's text; two spaces in a row leave an empty word,
        // which is passed over.
        if (end) *end = '\0';
        if (*word) {
            const ex::ColourWord* found = ex::findColourWord(word);
            if (!found) {
                showError("Invalid color name: %s", word);
                return;
            }
            switch (found->kind) {
            case ex::ColourRole:
                role = found->value;
                break;
            case ex::ColourModifier:
                attribute |= found->value;
                break;
            case ex::ColourName:
                if (!haveForeground) {
                    attribute |= found->value;
                    haveForeground = true;
                } else {
                    // The background has three bits, so "yellow" (14) becomes 6, brown, and "gray"
                    // (8) becomes 0, black. A further colour word replaces the background again.
                    attribute = static_cast<uint8_t>((attribute & ~BackgroundBits) |
                                                     ((found->value & 0x07) << 4));
                }
                break;
            case ex::ColourNoise:
                break;
            }
        }
        word = next;
    }
    if (!haveForeground) {
        showError("usage: color [when] [\"bright\"] [\"blinking\"] foreground [background]");
        return;
    }
    // Until normal has a colour, a role named in the command is ignored, since the other roles are
    // derived from normal. The test must come before giveRole fills that byte.
    if (!colours[RoleNormal]) role = RoleNormal;
    giveRole(role, attribute);
    if (!colours[RoleStandout]) deriveRoles(attribute);
    redraw(NoPosition);
}
