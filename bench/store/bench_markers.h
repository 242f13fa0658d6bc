// Marks in the instruction trace: the trace tool measures what runs between
// perma_bench_begin(index) returning and perma_bench_end(index) being called.
#pragma once

extern "C" {
void perma_bench_begin(int index);
void perma_bench_end(int index);
}
