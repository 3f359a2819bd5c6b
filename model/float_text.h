// Fast text of single-precision coordinates for the export writers.
#pragma once

namespace nv {

// Writes `v` widened to double exactly as printf "%.9g" does in the "C"
// locale (nine significant digits, trailing zeros removed) at `out`, which
// must have room for 24 bytes; returns the end of the text. Never looks at
// the locale.
char* formatFloat9(char* out, float v);

}  // namespace nv
