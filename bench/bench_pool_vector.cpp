// Pooled arrays against std::vector: making and dropping a small array,
// sharing one (a reference count against a full copy), and summing through a
// read access.

#include "core/os/os.h"
#include "core/pool_vector.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times pooled arrays and std::vector in pairs, one benchmark of each kind for making, sharing or
// copying, and summing. Each function prepares its data before the state loop, so only the loop
// body is measured, and passes a result to DoNotOptimize so the compiler can't drop the work. The
// pooled cases depend on main having set up the memory pool first.
void BM_PoolVectorMakeAndDrop(benchmark::State &state) {
	for (auto _ : state) {
		PoolVector<int> values;
		values.resize(16);
		benchmark::DoNotOptimize(values.read().ptr());
	}
}
BENCHMARK(BM_PoolVectorMakeAndDrop);

void BM_StdVectorMakeAndDrop(benchmark::State &state) {
	for (auto _ : state) {
		// This form also zero-fills the 16 ints, so the fill is part of the measured cost.
		std::vector<int> values(16);
		benchmark::DoNotOptimize(values.data());
	}
}
BENCHMARK(BM_StdVectorMakeAndDrop);

void BM_PoolVectorShare(benchmark::State &state) {
	PoolVector<int> source;
	source.resize(1024);
	for (auto _ : state) {
		PoolVector<int> copy = source;
		benchmark::DoNotOptimize(copy.size());
	}
}
BENCHMARK(BM_PoolVectorShare);

void BM_StdVectorCopy(benchmark::State &state) {
	std::vector<int> source(1024);
	for (auto _ : state) {
		std::vector<int> copy = source;
		benchmark::DoNotOptimize(copy.data());
	}
}
BENCHMARK(BM_StdVectorCopy);

void BM_PoolVectorReadSum(benchmark::State &state) {
	PoolVector<int> values;
	values.resize(1024);
	{
		// The braces end the write access before the timed loop takes its first read access.
		PoolVector<int>::Write w = values.write();
		for (int i = 0; i < 1024; i++) {
			w[i] = i;
		}
	}
	for (auto _ : state) {
		PoolVector<int>::Read r = values.read();
		int sum = 0;
		for (int i = 0; i < 1024; i++) {
			// The total is 0 + 1 + ... + 1023 = 523776, well inside int.
			sum += r[i];
		}
		benchmark::DoNotOptimize(sum);
	}
}
BENCHMARK(BM_PoolVectorReadSum);

void BM_StdVectorReadSum(benchmark::State &state) {
	std::vector<int> values(1024);
	for (int i = 0; i < 1024; i++) {
		values[i] = i;
	}
	for (auto _ : state) {
		int sum = 0;
		for (int i = 0; i < 1024; i++) {
			sum += values[i];
		}
		benchmark::DoNotOptimize(sum);
	}
}
BENCHMARK(BM_StdVectorReadSum);

} // namespace

int main(int argc, char **argv) {
	OS os;
	MemoryPool::setup();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	// Arrays made by the benchmarks are locals that are gone once the run returns, so none
	// outlives the pool.
	MemoryPool::cleanup();
	return 0;
}
