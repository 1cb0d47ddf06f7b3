// Interning a name that is already in the table: StringName against a
// mutex-guarded std::unordered_set<std::string>, the usual hand-made intern
// pool.

#include "core/os/os.h"
#include "core/string_name.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>
#include <unordered_set>

namespace {

const char *const texts[] = { "position", "rotation_degrees", "_physics_process", "global_transform", "x", "collision_layer", "get_node", "visible" };
constexpr int TEXT_COUNT = sizeof(texts) / sizeof(texts[0]);

void BM_StringNameInternHit(benchmark::State &state) {
	// Held names keep every record alive, so each lookup hits.
	StringName held[TEXT_COUNT];
	for (int i = 0; i < TEXT_COUNT; i++) {
		held[i] = StringName(texts[i]);
	}
	int i = 0;
	for (auto _ : state) {
		StringName name(texts[i]);
		benchmark::DoNotOptimize(name);
		i = (i + 1) % TEXT_COUNT;
	}
}
BENCHMARK(BM_StringNameInternHit);

void BM_StdUnorderedSetInternHit(benchmark::State &state) {
	std::mutex mutex;
	std::unordered_set<std::string> table;
	for (const char *text : texts) {
		table.insert(text);
	}
	int i = 0;
	for (auto _ : state) {
		const std::string *interned;
		{
			std::lock_guard<std::mutex> lock(mutex);
			interned = &*table.find(std::string(texts[i]));
		}
		benchmark::DoNotOptimize(interned);
		i = (i + 1) % TEXT_COUNT;
	}
}
BENCHMARK(BM_StdUnorderedSetInternHit);

} // namespace

int main(int argc, char **argv) {
	OS os;
	StringName::setup();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	StringName::cleanup();
	return 0;
}
