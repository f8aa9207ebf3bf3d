// The TesseraMeridian executable.
#include "Tessera.Program.h"

int main(int argc, char **argv) { return TesseraMain(argc, argv); }
