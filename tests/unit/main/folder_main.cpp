// The main of every unit test: the callbacks answered by the test's own folder and those below
// it are wired as the program wires them, then every test runs. TAMZO_TEST_WIRING says how far:
// 0 for a folder that answers no call from below (options, host, textstore, regex), 1 screen,
// 2 ex, 3 visual, 4 control (everything).
#include "control/wiring.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
#if TAMZO_TEST_WIRING >= 4
    control::wireLayers();
#else
#if TAMZO_TEST_WIRING >= 1
    control::wireScreen();
#endif
#if TAMZO_TEST_WIRING >= 2
    control::wireEx();
#endif
#if TAMZO_TEST_WIRING >= 3
    control::wireVisual();
#endif
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
