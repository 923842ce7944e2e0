/*
 * Passes the command line to run and returns its result as the exit code.
 */
#include "src/start/run.h"

int main(int argc, char** argv) { return velmora::lib::run(argc, argv); }
