/*
 * Hands the process arguments to tamzoMain and returns its status.
 */
#include "control/startup.h"

int main(int argc, char** argv) {
    return tamzoMain(argc, argv);
}
