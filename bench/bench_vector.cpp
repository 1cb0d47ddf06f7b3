// Vector appends and copy-on-write copies against std::vector.

#include "core/os/os.h"
#include "core/vector.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The vector starts empty on each pass with no space reserved, so the time includes every
// reallocation on the way to the requested count, and freeing the block at the end.
void BM_VectorPushBack(benchmark::State &state) {
	const int count = int(state.range(0));
	for (auto _ : state) {
		Vector<int> v;
		for (int i = 0; i < count; i++) {
			v.push_back(i);
		}
		// Passing out the pointer makes the stored elements count as used, so the pushes can't be
		// removed as dead writes.
		benchmark::DoNotOptimize(v.ptr());
	}
	// Counting each push as an item makes the rates for 16, 1024 and 65536 elements comparable.
	state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_VectorPushBack)->Arg(16)->Arg(1024)->Arg(65536);

void BM_StdVectorPushBack(benchmark::State &state) {
	const int count = int(state.range(0));
	for (auto _ : state) {
		std::vector<int> v;
		for (int i = 0; i < count; i++) {
			v.push_back(i);
		}
		benchmark::DoNotOptimize(v.data());
	}
	state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_StdVectorPushBack)->Arg(16)->Arg(1024)->Arg(65536);

// A copy shares the block; std::vector copies every element.
void BM_VectorCopy(benchmark::State &state) {
	Vector<int> source;
	source.resize(int(state.range(0)));
	for (auto _ : state) {
		Vector<int> copy = source;
		benchmark::DoNotOptimize(copy.ptr());
	}
}
BENCHMARK(BM_VectorCopy)->Arg(1024);

void BM_StdVectorCopy(benchmark::State &state) {
	// The parentheses ask for that many zeroed elements; braces would make a list holding the
	// count as its one element.
	std::vector<int> source(size_t(state.range(0)));
	for (auto _ : state) {
		std::vector<int> copy = source;
		benchmark::DoNotOptimize(copy.data());
	}
}
BENCHMARK(BM_StdVectorCopy)->Arg(1024);

// Copy then write one element: the write pays for the copy.
void BM_VectorCopyThenWrite(benchmark::State &state) {
	Vector<int> source;
	source.resize(int(state.range(0)));
	for (auto _ : state) {
		Vector<int> copy = source;
		// The source still holds the block, so this first write must copy all 1024 elements before
		// changing one. The source keeps its own block, and the next pass meets the same shared
		// state.
		copy.write[0] = 1;
		benchmark::DoNotOptimize(copy.ptr());
	}
}
BENCHMARK(BM_VectorCopyThenWrite)->Arg(1024);

void BM_StdVectorCopyThenWrite(benchmark::State &state) {
	std::vector<int> source(size_t(state.range(0)));
	for (auto _ : state) {
		std::vector<int> copy = source;
		copy[0] = 1;
		benchmark::DoNotOptimize(copy.data());
	}
}
BENCHMARK(BM_StdVectorCopyThenWrite)->Arg(1024);

} // namespace

// The vectors need neither names nor pools, so only the OS object is created, and it outlives the
// benchmarks.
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
