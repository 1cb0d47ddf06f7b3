// Calling built-in methods by name through the method table, against the
// same work called directly.

#include "core/core_string_names.h"
#include "core/os/os.h"
#include "core/pool_vector.h"
#include "core/string_name.h"
#include "core/variant.h"

#include <benchmark/benchmark.h>

namespace {

// String "length": one table lookup, no arguments.
void BM_CallStringLength(benchmark::State &state) {
	// The text holds 21 characters, and that count is what both this loop and the direct one below
	// store in a Variant.
	Variant text = "a text of some length";
	// Building the name before the loop keeps its construction out of the timing, so a pass pays
	// only for the call itself.
	const StringName method("length");
	Variant::CallError error;
	for (auto _ : state) {
		Variant result = text.call(method, nullptr, 0, error);
		benchmark::DoNotOptimize(result);
	}
}
BENCHMARK(BM_CallStringLength);

void BM_DirectStringLength(benchmark::State &state) {
	const String text = "a text of some length";
	for (auto _ : state) {
		Variant result = text.length();
		benchmark::DoNotOptimize(result);
		// Handing out the address as well makes the compiler treat the string as reachable from
		// outside, which keeps it from working out the length once and reusing it for each pass.
		benchmark::DoNotOptimize(&text);
	}
}
BENCHMARK(BM_DirectStringLength);

// String "find" with its default "from" completed by the dispatch.
void BM_CallStringFindWithDefault(benchmark::State &state) {
	Variant text = "a text of some length";
	const Variant what = "some";
	// Arguments go in as an array of pointers to Variants, with the count passed separately. Only
	// one is supplied here, and the match for it starts at index 10.
	const Variant *args[] = { &what };
	const StringName method("find");
	Variant::CallError error;
	for (auto _ : state) {
		Variant result = text.call(method, args, 1, error);
		benchmark::DoNotOptimize(result);
	}
}
BENCHMARK(BM_CallStringFindWithDefault);

// Array "size" and a push/pop pair that changes the array in place.
void BM_CallArraySize(benchmark::State &state) {
	Array array;
	for (int i = 0; i < 16; i++) {
		array.push_back(i);
	}
	Variant self = array;
	const StringName method("size");
	Variant::CallError error;
	for (auto _ : state) {
		Variant result = self.call(method, nullptr, 0, error);
		benchmark::DoNotOptimize(result);
	}
}
BENCHMARK(BM_CallArraySize);

void BM_DirectArraySize(benchmark::State &state) {
	Array array;
	for (int i = 0; i < 16; i++) {
		array.push_back(i);
	}
	for (auto _ : state) {
		Variant result = array.size();
		benchmark::DoNotOptimize(result);
		benchmark::DoNotOptimize(&array);
	}
}
BENCHMARK(BM_DirectArraySize);

void BM_CallArrayPushPop(benchmark::State &state) {
	Variant self = Array();
	const Variant value = 7;
	const Variant *args[] = { &value };
	const StringName push("push_back"), pop("pop_back");
	Variant::CallError error;
	for (auto _ : state) {
		// The push comes first so that the pop has an element to take. Each pass ends with the
		// array empty again, so it neither grows nor changes the work of the next pass.
		self.call(push, args, 1, error);
		Variant result = self.call(pop, nullptr, 0, error);
		benchmark::DoNotOptimize(result);
	}
	// One pass makes two calls, so the reported rate is per call rather than per push and pop
	// pair.
	state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_CallArrayPushPop);

} // namespace

// The names and the method table must be in place before a benchmark can call by name. Teardown
// runs in the reverse order, after the last benchmark has released its values.
int main(int argc, char **argv) {
	OS os;
	MemoryPool::setup();
	StringName::setup();
	CoreStringNames::create();
	register_variant_methods();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	unregister_variant_methods();
	CoreStringNames::destroy();
	StringName::cleanup();
	MemoryPool::cleanup();
	return 0;
}
