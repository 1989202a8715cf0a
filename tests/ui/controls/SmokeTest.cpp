/*
 * Passes once the test program builds and runs, checking nothing else.
 */
#include <gtest/gtest.h>
TEST (UiControlsSmoke, Builds) { SUCCEED(); }
