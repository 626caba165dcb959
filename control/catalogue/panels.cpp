/*
 * Draws the two framed panels at the top right of the main screen from the settings, the socket
 * set, the per-family voltage rows and the target zone. Each call blanks and reframes its
 * rectangle before printing, so it can be called again whenever one of these values changes.
 */
#include "control/catalogue/panels.h"

#include "control/catalogue/device_catalogue.h"

namespace control {

void draw_status_panel(Console& c, const Settings& settings, const SocketSet& sockets,
                       const VppSelect& vpp_select) {
    clear_window(c, 0, 40, 4, 79);
    draw_double_frame(c, 0, 40, 4, 79);
    const std::uint16_t algorithm = current_algorithm(settings);
    print_at(c, 1, 41, "* MFR.: %s", PrefixName[settings.prefix]);
    print_at(c, 1, 60, "* Q'TY  : %hX", sockets.working_count);
    print_at(c, 2, 41, "* TYPE: %s", current_type(settings).name);
    // The master is held 0-based, so one is added to show socket numbers from 1: master 0 prints
    // NO.1.
    print_at(c, 2, 60, "* MASTER: NO.%hX", sockets.master + 1);
    // QUICK pulses want 12.75 V: the card runs them on its 13.0V row, the panel names 12.5V.
    if (algorithm == ALGO_QUICK)
        print_at(c, 3, 41, "  VPP : 12.5V");
    else
        print_at(c, 3, 41, "  VPP : %s", VoltageName[vpp_select[settings.prefix] & 3]);
    print_at(c, 3, 60, "* ALGO. : %s", AlgorithmName(algorithm));
}

void draw_zone_panel(Console& c, const TargetZone& zone) {
    clear_window(c, 5, 40, 9, 79);
    draw_double_frame(c, 5, 40, 9, 79);
    print_at(c, 5, 44, " TARGET ZONE -- VS -- EPROM ADR. ");
    // The zone addresses are printed as at least four hexadecimal digits, and a wider value widens
    // its field.
    print_at(c, 6, 41, " start adr: %04lX", zone.buffer_start);
    print_at(c, 7, 41, " end   adr: %04lX", zone.buffer_end);
    print_at(c, 6, 58, "-------- %04lX", zone.device_start);
    print_at(c, 7, 58, "-------- %04lX", zone.device_end);
    print_at(c, 8, 41, " check sum: %04hX", zone.checksum);
}

}  // namespace control
