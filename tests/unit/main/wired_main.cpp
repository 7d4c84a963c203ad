// The main of the unit tests that link the whole editor: the folders are wired as the program
// wires them, then every test runs.
#include "control/wiring.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    control::wireLayers();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
