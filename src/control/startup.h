// The editor's entry point: start-up, the main mode loop and shutdown.
#pragma once

int tamzoMain(int argc, char** argv);
