# eprom1 in a real 80x25 terminal: its own menu, quit with Q, Ctrl-C.
# Usage: eprom1_test.sh PATH-TO-eprom1
source "${0%/*}/e2e_lib.sh" || exit 1
binary=$1

check_quit "$binary" "MODEL: TP-101GS" eprom1.dat \
    "11=[R]: Read" "17=[C]: Compare" "18=" "19="
[ ! -e "$E2E_ROOT/quit/eprom4.dat" ] || fail "eprom1 wrote eprom4.dat"
check_interrupt "$binary" "MODEL: TP-101GS"

finish
