/*
 * Prints hex2bin's usage text. It covers the command-line forms, each dialogue prompt with its
 * default, the Intel and Motorola record types that are read, how damaged records and a missing
 * end record are handled, and what the two exit statuses mean.
 */
#include "hex2bin/help.h"

namespace hex2bin {

// The whole text goes out in one fputs with no format directives, so it is printed exactly as
// written.
void print_help(std::FILE* out) {
    // The defaults described here follow run_converter. For example, the BIN name is cut at the
    // first '.', so "CODE.V2.HEX" gives "CODE.BIN". Status 1 is also returned when damaged records
    // or a missing end record are reported, even though the BIN file was written.
    std::fputs(
        "Usage: hex2bin [HEX-file [BIN-file [I|M [address]]]]\n"
        "       hex2bin --help\n"
        "\n"
        "Converts one Intel extended hex file or one Motorola S1/S2/S3 record file into\n"
        "a binary image of at most 256 KB: the window of 256 KB that starts at the\n"
        "address given. Records that begin outside the window are skipped; the image is\n"
        "written from the window's first byte up to the end of the highest record\n"
        "placed, with 00 in the gaps.\n"
        "\n"
        "What the command line leaves out is asked for, in this order (Enter keeps the\n"
        "default in brackets):\n"
        "  Input HEX file name:               the file to convert; asked again if empty\n"
        "  Output BIN file name[NAME.BIN]:    NAME: the HEX name up to its first '.'\n"
        "  <I>ntel /<M>otorola [I] :          I: Intel hex, M: Motorola S-records\n"
        "  Input CODE segment address[0000]:  Intel: the window starts at segment x 16\n"
        "  Input start address[00000000]:     Motorola: the window starts there\n"
        "Five or more arguments are not taken: the run ends at once.\n"
        "\n"
        "Intel records 00 (data), 01 (end), 02 (extended segment address) and 04\n"
        "(extended linear address) are read, the later of 02 and 04 setting the base;\n"
        "Motorola records S1, S2, S3 (data) and S7, S8, S9 (end). Lines may be of any\n"
        "length; a UTF-8 byte-order mark before the first line is skipped. A record\n"
        "whose checksum does not match or whose line ends before its bytes is converted\n"
        "as it stands, and the run ends by naming how many there were and the line of\n"
        "the first. A file without its end record is converted too, and the run ends by\n"
        "saying that it may be cut short.\n"
        "\n"
        "Exit status:\n"
        "  0  the BIN file was written, every record was sound and the end record was\n"
        "     read\n"
        "  1  the HEX file could not be read, the BIN file could not be written, the\n"
        "     format was neither I nor M, damaged records were found or the end record\n"
        "     is missing (in these two cases the BIN file is written)\n",
        out);
}

}  // namespace hex2bin
