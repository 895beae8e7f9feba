// The start-up code of each of the seven programs: hands the command line to QVMAIN.
#include "shell/qvmain.h"

int main(int argc, char** argv) { program_main(argc, argv); }
