// A screen that exercises the console's rules (wrap, scroll, intensity, clearing, every
// code page 437 glyph), written by the probe on a terminal and by the test on the model.
#pragma once

// Writes the pattern through the console operations.
void WriteProbePattern();
