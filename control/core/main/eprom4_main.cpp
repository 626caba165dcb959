/*
 * Entry point of the four-socket model; everything else happens in run_control_program.
 */
#include "control/core/main/control_program.h"

int main(int argc, char** argv) { return control::run_control_program(control::Model::Four, argc, argv); }
