/*
 * Connects the layers' callbacks first, then runs the editor for its status.
 */
#include "control/startup.h"
#include "control/wiring.h"

int main(int argc, char** argv) {
    control::wireLayers();
    return tamzoMain(argc, argv);
}
