// zorella: the window of Zorella-1 with the platform's real services.
#include "shell/window/program.h"

int main(int argc, char** argv) { return zorella::RunProgram(argc, argv); }
