/*
 * Runs the four-socket model through run_eprom, returning its status as the program's exit status.
 */
#include "control/main/command_program.h"

int main(int argc, char** argv) { return control::run_eprom(control::Model::Four, argc, argv); }
