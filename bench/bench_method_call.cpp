// A bound two-argument method called by name through Object::call, through
// its binder with Variant arguments and with raw slots, against a direct
// virtual call of the same method.

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/method_bind_ext.inc"
#include "core/os/os.h"
#include "core/pool_vector.h"

#include <benchmark/benchmark.h>

namespace {

// Times one method through four routes of decreasing generality: lookup by name on the object, its
// binder with Variant arguments, the binder with raw argument slots, and a plain virtual call.
// Every route adds 20 and 22, so the differences are call overhead. The first three depend on
// Adder being registered in main() before the benchmarks run.
class Adder : public Object {
	OVCLASS(Adder, Object);

public:
	virtual int add(int p_a, int p_b) { return p_a + p_b; }

	static void register_bindings() { ClassDB::bind_native_method("add", &Adder::add); }
};

void BM_ObjectCallByName(benchmark::State &state) {
	Adder *adder = memnew(Adder);
	const StringName name = "add";
	const Variant a = 20, b = 22;
	const Variant *args[2] = { &a, &b };
	for (auto _ : state) {
		Variant::CallError error;
		Variant result = adder->call(name, args, 2, error);
		benchmark::DoNotOptimize(result);
	}
	memdelete(adder);
}
BENCHMARK(BM_ObjectCallByName);

void BM_MethodBindCall(benchmark::State &state) {
	Adder *adder = memnew(Adder);
	// Fetched once, so unlike BM_ObjectCallByName this loop does not include finding the method.
	MethodBind *bind = ClassDB::get_method("Adder", "add");
	const Variant a = 20, b = 22;
	const Variant *args[2] = { &a, &b };
	for (auto _ : state) {
		Variant::CallError error;
		Variant result = bind->call(adder, args, 2, error);
		benchmark::DoNotOptimize(result);
	}
	memdelete(adder);
}
BENCHMARK(BM_MethodBindCall);

void BM_MethodBindPtrcall(benchmark::State &state) {
	Adder *adder = memnew(Adder);
	MethodBind *bind = ClassDB::get_method("Adder", "add");
	// Raw integer slots are 64 bits wide although add() takes int; the result slot below has the
	// same width.
	int64_t a = 20, b = 22;
	const void *args[2] = { &a, &b };
	for (auto _ : state) {
		int64_t result;
		bind->ptrcall(adder, args, &result);
		benchmark::DoNotOptimize(result);
	}
	memdelete(adder);
}
BENCHMARK(BM_MethodBindPtrcall);

void BM_DirectVirtualCall(benchmark::State &state) {
	Adder *adder = memnew(Adder);
	// The volatile pointer is read again on each iteration, so the compiler cannot infer the
	// object's type and replace the virtual call with an inlined one.
	Adder *volatile target = adder;
	int a = 20, b = 22;
	for (auto _ : state) {
		// Makes the value of a unknown to the compiler, so that the sum cannot be folded to 42 in
		// advance.
		benchmark::DoNotOptimize(a);
		int result = target->add(a, b);
		benchmark::DoNotOptimize(result);
	}
	memdelete(adder);
}
BENCHMARK(BM_DirectVirtualCall);

} // namespace

int main(int argc, char **argv) {
	OS os;
	MemoryPool::setup();
	StringName::setup();
	CoreStringNames::create();
	// Follows the StringName and core name setup, as registration stores names, and precedes the
	// benchmarks that look up "add".
	ClassDB::register_class<Adder>();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	ClassDB::cleanup();
	CoreStringNames::destroy();
	StringName::cleanup();
	MemoryPool::cleanup();
	return 0;
}
