// --help and --version of the edition programs.
#pragma once

// When the only argument is --help or --version, prints the answer to stdout
// and returns true: the program then ends with status 0 and runs nothing. A
// caller's command line never starts with "--", so no run is lost.
bool PrintInfoOption(int argc, char** argv);
