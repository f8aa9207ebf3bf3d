/*
 * Runs this test program through the shared RunAllTests and returns its status.
 */
#include "TestSupport.h"

int main(int argc, char **argv) { return TestSupport::RunAllTests(argc, argv); }
