#pragma once

// The one-click filters of image processing: grey level, complement,
// edge detection, binary threshold and high-pass. Each reads a 24-bit
// picture and writes a new 24-bit picture of the same size; the source is
// never changed, so filters never stack.
//
// The pixel rules, exactly:
//  - grey g = trunc(0.299 R + 0.587 G + 0.114 B), the three constants as
//    doubles and the products summed in extended precision. The constants
//    add up to just below 1, so (v, v, v) gives v - 1 for v >= 1 and white
//    gives 254.
//  - complement: each channel c becomes |255 - p - c|.
//  - binary: white where p < g, else black.
//  - edge: 8 x centre - the 8 neighbours of the grey picture, high-pass
//    9 x centre - the 8 neighbours; clamped to 0..255. Neighbours wrap
//    around: the row above the first is the last, and so are the columns.

#include <QImage>

#include <cstdint>

namespace editor {

// The numbers are the processing modes of the toolbar (4 was a low-pass
// button that never showed).
enum class ProcMode : int {
    Grey = 0,
    Complement = 1,
    Edge = 2,
    Binary = 3,
    HighPass = 5,
    None = 6
};

// The scroll-bar value the filter starts with when its button goes down.
int initialParameter(ProcMode mode);
// Whether the filter reads the scroll bar.
bool usesParameter(ProcMode mode);

// The grey value of one pixel, computed the slow, obvious way in long
// double. The fast kernels are checked against it for every colour.
int referenceGrey(int r, int g, int b);

// Runs `mode` on `source` (any format; taken as 24-bit RGB) with the
// scroll-bar value `p` (clamped to 0..255). `result` is reused when it is
// already a 24-bit picture of the source's size, so a caller that filters
// again and again (the scroll bar) does not reallocate. ProcMode::None, and
// a null source, copy the source. Large pictures are split by rows over the
// processor's cores.
void runFilter(const QImage& source, ProcMode mode, int p, QImage& result);
QImage filtered(const QImage& source, ProcMode mode, int p);

// The kernel set the filters run on: the processor's vector unit, or the
// plain loops every machine has. Tests run both and compare them.
enum class KernelSet { Best, Portable };
void useKernels(KernelSet set);
// True when this machine runs the vector kernels under KernelSet::Best.
bool vectorKernelsAvailable();

} // namespace editor
