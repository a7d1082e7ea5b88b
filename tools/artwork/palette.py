"""The colours of the face: a dark, warm channel strip with cream print and
amber light."""

PANEL = "#1f1b18"          # main face
PANEL_LIGHT = "#2b2520"    # raised section plates
PANEL_EDGE = "#3e352d"     # plate edges and rules
RECESS = "#100e0d"         # wells: preset display, meters
PRINT = "#ebdfc4"          # main legend print
PRINT_DIM = "#c4b597"      # scale numbers and minor print (7:1 on the plates)
TICK = "#c9b99a"
AMBER = "#f2a33a"
AMBER_DEEP = "#b8661c"
RED = "#e0432c"
RED_PRINT = "#f2654b"      # red print: the clip lamp's name
RED_DEEP = "#6a1a12"
COPPER = "#b87a4b"
STEEL_LIGHT = "#d9d4cc"
STEEL_DARK = "#5b5752"
KNOB_BLACK = "#161412"
KNOB_EDGE = "#2d2926"
OXBLOOD = "#6b2320"
SLATE = "#33373a"
BAKELITE = "#4a3a30"
METER_LOW = "#8fbf4f"
METER_MID = "#f2b233"
METER_HIGH = "#e8452e"
