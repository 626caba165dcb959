# GTKWave view of docs/trace-intl-byte.png: one byte programmed with INTL, socket 1.
#   xvfb-run -s '-screen 0 1000x440x24' gtkwave --rcvar 'hide_sst 1' -S docs/trace-intl-byte.tcl run.vcd
# The window below is where that run's pulses fell; move it to your own run's.
set sigs [list card.counter socket1.A socket1.D socket1.CE_n socket1.OE_n socket1.PGM_n card.bus_out socket1.pin28_V socket1.pin1_V]
gtkwave::addSignalsFromList $sigs
gtkwave::/Edit/UnHighlight_All
gtkwave::highlightSignalsFromList [list socket1.pin28_V socket1.pin1_V]
gtkwave::/Edit/Data_Format/Analog/Step
gtkwave::/Edit/UnHighlight_All
gtkwave::highlightSignalsFromList [list socket1.pin1_V]
gtkwave::/Edit/Insert_Analog_Height_Extension
gtkwave::/Edit/UnHighlight_All
gtkwave::highlightSignalsFromList [list socket1.pin28_V]
gtkwave::/Edit/Insert_Analog_Height_Extension
gtkwave::/Edit/UnHighlight_All
gtkwave::setZoomRangeTimes 768300000 773300000
