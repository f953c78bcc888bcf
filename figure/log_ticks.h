// Ticks of a log axis: the axis is drawn in log10 of its values, its
// ticks at 1 to 9 times each power of ten and its labels the values.
#pragma once

#include "figure/ticks.h"

namespace figure {

// Ticks for data from 10^low to 10^high (low and high in log10 units,
// finite, low <= high), the axis `length` pixels long. Each value is a
// tick's log10; a label is empty where the tick is a mark alone. The
// decades are labelled, and where room allows 2 and 5 times them too, or
// every tick of a range under a decade; where the labels would crowd
// each other, every second decade, third... is labelled. Unless `within`,
// the first and last tick enclose the data; within, the axis runs from
// low to high exactly and the ticks inside are kept.
Ticks log_ticks(double low, double high, double length, bool within = false);

}  // namespace figure
