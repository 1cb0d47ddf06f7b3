// memnew/memdelete against new/delete for small objects.

#include "core/os/memory.h"
#include "core/os/os.h"

#include <benchmark/benchmark.h>

namespace {

// Times one allocation and release of a three-field object through the engine's macros and through
// plain new and delete; the field initializers make both construct the same contents.
struct Small {
	int a = 1;
	float b = 2.0f;
	void *c = nullptr;
};

void BM_MemnewMemdelete(benchmark::State &state) {
	for (auto _ : state) {
		Small *s = memnew(Small);
		// Exposes the pointer, as a compiler may otherwise remove an unused new and delete pair.
		benchmark::DoNotOptimize(s);
		memdelete(s);
	}
}
BENCHMARK(BM_MemnewMemdelete);

void BM_StdNewDelete(benchmark::State &state) {
	for (auto _ : state) {
		Small *s = new Small;
		benchmark::DoNotOptimize(s);
		delete s;
	}
}
BENCHMARK(BM_StdNewDelete);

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
