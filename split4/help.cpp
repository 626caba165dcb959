/*
 * Prints the usage text of split4 to the given stream in one fputs.
 */
#include "split4/help.h"

namespace split4 {

// The text must match run_splitter. For example, source "data.bin.x" defaults to outputs
// "data.1st" to "data.4th", since NAME stops at the first '.'. Write errors are not checked here;
// main() checks the output afterwards.
void print_help(std::FILE* out) {
    std::fputs(
        "Usage: split4 [source [1st [2nd [3rd [4th]]]]]\n"
        "       split4 --help\n"
        "\n"
        "Splits one file four ways, byte by byte in turn: bytes 0, 4, 8, ... go to the\n"
        "1st output, bytes 1, 5, 9, ... to the 2nd, and so on (for a 32-bit bus built of\n"
        "four 8-bit chips). The outputs differ in length by one byte at most; nothing is\n"
        "padded.\n"
        "\n"
        "What the command line leaves out is asked for, in this order (Enter keeps the\n"
        "default in brackets):\n"
        "  Input source file name:            the file to split; asked again if empty\n"
        "  Output 1st file name[NAME.1st]:    NAME: the source name up to its first '.'\n"
        "  Output 2nd file name[NAME.2nd]:\n"
        "  Output 3rd file name[NAME.3rd]:\n"
        "  Output 4th file name[NAME.4th]:\n"
        "Six or more arguments are not taken: the run ends at once.\n"
        "An output that is the source, or two outputs that are one file, are refused\n"
        "before any output is created.\n"
        "\n"
        "Exit status:\n"
        "  0  all four outputs were written\n"
        "  1  the source could not be read, an output could not be created or written,\n"
        "     or the names were refused\n",
        out);
}

}  // namespace split4
