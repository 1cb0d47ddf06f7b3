// The engine's PCG32 generator against the standard library's Mersenne
// Twister, for raw draws, unit floats and bounded integers.

#include "core/math/random_pcg.h"
#include "core/os/os.h"

#include <benchmark/benchmark.h>
#include <random>

namespace {

// Compares Pcg32Generator with std::mt19937 on three jobs: a raw draw, a float between 0 and 1,
// and an integer from -100 to 100. Each generator is built before its loop, so seeding isn't
// timed, and its state carries on from one iteration to the next.
void BM_Pcg32Draw(benchmark::State &state) {
	Pcg32Generator rng;
	for (auto _ : state) {
		benchmark::DoNotOptimize(rng.draw());
	}
}
BENCHMARK(BM_Pcg32Draw);

void BM_StdMt19937Draw(benchmark::State &state) {
	// A default-constructed mt19937 has a fixed seed, so each run draws the same sequence.
	std::mt19937 rng;
	for (auto _ : state) {
		benchmark::DoNotOptimize(rng());
	}
}
BENCHMARK(BM_StdMt19937Draw);

void BM_Pcg32Randf(benchmark::State &state) {
	Pcg32Generator rng;
	for (auto _ : state) {
		benchmark::DoNotOptimize(rng.randf());
	}
}
BENCHMARK(BM_Pcg32Randf);

void BM_StdUniformFloat(benchmark::State &state) {
	std::mt19937 rng;
	// The range is half open: 0 can come up, 1 is meant to be excluded.
	std::uniform_real_distribution<float> dist(0.0f, 1.0f);
	for (auto _ : state) {
		benchmark::DoNotOptimize(dist(rng));
	}
}
BENCHMARK(BM_StdUniformFloat);

void BM_Pcg32RandiRange(benchmark::State &state) {
	Pcg32Generator rng;
	for (auto _ : state) {
		benchmark::DoNotOptimize(rng.randi_range(-100, 100));
	}
}
BENCHMARK(BM_Pcg32RandiRange);

void BM_StdUniformInt(benchmark::State &state) {
	std::mt19937 rng;
	// Both ends are included, which gives 201 possible values.
	std::uniform_int_distribution<int> dist(-100, 100);
	for (auto _ : state) {
		benchmark::DoNotOptimize(dist(rng));
	}
}
BENCHMARK(BM_StdUniformInt);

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
