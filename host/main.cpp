// The zethra program.
#include "host/host.h"

int main(int argc, char** argv) { return host::runProgram(argc, argv); }
