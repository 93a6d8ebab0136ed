# Placeholder: the font data generation is set up with the graphics layer.
set(TARNWICK_FONT_SOURCES "")
set(TARNWICK_FONT_INCLUDE_DIR "")
