// The engine's introsort against std::sort on the usual input shapes.

#include "core/os/os.h"
#include "core/sort_array.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Sorts 100000 ints in four input shapes with ArraySorter and with std::sort. The shape travels as
// an integer benchmark argument and is cast back to this enum, and one template covers both
// sorters so that they share the same setup and copying.
enum Shape {
	RANDOM,
	SORTED,
	REVERSED,
	EQUAL,
};

std::vector<int> make_input(Shape p_shape, int p_n) {
	// The fixed seed gives both sorters the same random input on each run.
	std::mt19937 rng(1);
	std::vector<int> v(p_n);
	for (int i = 0; i < p_n; i++) {
		switch (p_shape) {
			case RANDOM:
				v[i] = int(rng());
				break;
			case SORTED:
				v[i] = i;
				break;
			case REVERSED:
				// Counts down from p_n to 1.
				v[i] = p_n - i;
				break;
			case EQUAL:
				v[i] = 7;
				break;
		}
	}
	return v;
}

template <bool Engine>
void BM_Sort(benchmark::State &state) {
	const std::vector<int> input = make_input(Shape(state.range(0)), int(state.range(1)));
	std::vector<int> work(input.size());
	ArraySorter<int> sorter;
	for (auto _ : state) {
		state.PauseTiming();
		// Sorting leaves work in order, so the input is restored before each pass; otherwise all
		// passes after the first would sort sorted data. The copy is kept out of the timing.
		work = input;
		state.ResumeTiming();
		if (Engine) {
			sorter.sort(work.data(), int(work.size()));
		} else {
			std::sort(work.begin(), work.end());
		}
		benchmark::DoNotOptimize(work.data());
	}
	state.SetItemsProcessed(state.iterations() * int64_t(input.size()));
}

void shapes(benchmark::internal::Benchmark *b) {
	for (int shape : { RANDOM, SORTED, REVERSED, EQUAL }) {
		// BM_Sort reads these by position: range(0) is the shape, range(1) the length.
		b->Args({ shape, 100000 });
	}
}

BENCHMARK_TEMPLATE(BM_Sort, true)->Apply(shapes)->ArgNames({ "shape", "n" });
BENCHMARK_TEMPLATE(BM_Sort, false)->Apply(shapes)->ArgNames({ "shape", "n" });

} // namespace

int main(int argc, char **argv) {
	OS os;
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
