// The object model's hot paths against their usual hand-made counterparts:
// a call by name (Object::call through the class database against an
// std::unordered_map of std::function), an id lookup (ObjectDB against an
// std::unordered_map under std::shared_mutex) and a counted-holder copy
// (Ref against std::shared_ptr).

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/object.h"
#include "core/os/os.h"
#include "core/pool_vector.h"
#include "core/reference.h"
#include "core/string_name.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>

namespace {

// Pairs three engine operations with standard library equivalents: calling a method by name,
// finding an object by id and copying a counted holder. This binder sums however many integer
// arguments it receives and reports success, and BenchTarget exposes it as "sum". In each pair the
// setup happens before the timed loop and the loop does a single operation, so the two figures can
// be set side by side.
class SumBind : public MethodBind {
public:
	String get_owner_class() const override { return "BenchTarget"; }
	Variant call(Object *, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override {
		r_error.error = Variant::CallError::CALL_OK;
		int64_t total = 0;
		for (int i = 0; i < p_arg_count; i++) {
			total += int64_t(*p_args[i]);
		}
		return total;
	}
};

class BenchTarget : public Object {
	OVCLASS(BenchTarget, Object);

public:
	static void register_bindings() {
		// The binder is allocated here and handed to the class database; the empty vector supplies
		// no default arguments.
		ClassDB::bind_methodfi(METHOD_FLAGS_DEFAULT, memnew(SumBind), "sum", Vector<Variant>());
	}
};

// Adds nothing to Reference, so BM_RefCopy measures only the holder and its count.
class BenchCounted : public Reference {
	OVCLASS(BenchCounted, Reference);
};

void BM_ObjectCallByName(benchmark::State &state) {
	BenchTarget *target = memnew(BenchTarget);
	const StringName method("sum");
	const Variant a = 2, b = 3;
	const Variant *args[2] = { &a, &b };
	for (auto _ : state) {
		Variant::CallError error;
		Variant result = target->call(method, args, 2, error);
		benchmark::DoNotOptimize(result);
	}
	memdelete(target);
}
BENCHMARK(BM_ObjectCallByName);

void BM_StdFunctionMapCall(benchmark::State &state) {
	std::unordered_map<std::string, std::function<int64_t(int64_t, int64_t)>> methods;
	methods["sum"] = [](int64_t p_a, int64_t p_b) { return p_a + p_b; };
	// A second entry, so that the map is not limited to the one method being called.
	methods["other"] = [](int64_t p_a, int64_t) { return p_a; };
	const std::string method = "sum";
	for (auto _ : state) {
		// Hashes the string and searches on every call, matching the by-name lookup on the engine
		// side.
		int64_t result = methods.find(method)->second(2, 3);
		benchmark::DoNotOptimize(result);
	}
}
BENCHMARK(BM_StdFunctionMapCall);

constexpr int OBJECT_COUNT = 1024;

// Keeps 1024 objects alive at once and cycles through their ids, so lookups touch different
// entries and each one finds a live object.
void BM_ObjectDBGetInstance(benchmark::State &state) {
	Object *objects[OBJECT_COUNT];
	ObjectID ids[OBJECT_COUNT];
	for (int i = 0; i < OBJECT_COUNT; i++) {
		objects[i] = memnew(Object);
		ids[i] = objects[i]->get_instance_id();
	}
	int i = 0;
	for (auto _ : state) {
		Object *found = ObjectDB::get_instance(ids[i]);
		benchmark::DoNotOptimize(found);
		i = (i + 1) % OBJECT_COUNT;
	}
	for (int j = 0; j < OBJECT_COUNT; j++) {
		memdelete(objects[j]);
	}
}
BENCHMARK(BM_ObjectDBGetInstance);

void BM_StdMapGetInstance(benchmark::State &state) {
	std::unordered_map<uint64_t, void *> registry;
	std::shared_mutex lock;
	int dummy[OBJECT_COUNT];
	for (int i = 0; i < OBJECT_COUNT; i++) {
		// Insertion and lookup use the same offset, giving keys 2 to 1025, so every search
		// succeeds. Only the addresses of dummy are used, never its values.
		registry[uint64_t(i + 2)] = &dummy[i];
	}
	int i = 0;
	for (auto _ : state) {
		// Taken and released in each iteration, so the cost of an uncontended shared lock is part
		// of the result.
		std::shared_lock<std::shared_mutex> read(lock);
		auto it = registry.find(uint64_t(i + 2));
		void *found = it == registry.end() ? nullptr : it->second;
		benchmark::DoNotOptimize(found);
		i = (i + 1) % OBJECT_COUNT;
	}
}
BENCHMARK(BM_StdMapGetInstance);

void BM_RefCopy(benchmark::State &state) {
	Ref<BenchCounted> held;
	held.instance();
	for (auto _ : state) {
		// The copy ends with the iteration, so one increment and one decrement are timed. As held
		// keeps its own reference, the object is never freed inside the loop.
		Ref<BenchCounted> copy = held;
		benchmark::DoNotOptimize(copy);
	}
}
BENCHMARK(BM_RefCopy);

void BM_SharedPtrCopy(benchmark::State &state) {
	// make_shared puts the value and its count in one allocation, made before timing starts.
	std::shared_ptr<int> held = std::make_shared<int>(1);
	for (auto _ : state) {
		std::shared_ptr<int> copy = held;
		benchmark::DoNotOptimize(copy);
	}
}
BENCHMARK(BM_SharedPtrCopy);

} // namespace

int main(int argc, char **argv) {
	OS os;
	MemoryPool::setup();
	StringName::setup();
	CoreStringNames::create();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	// Cleanup runs from the class database down to the memory pool, so each layer is released
	// before those it was built on.
	ClassDB::cleanup();
	CoreStringNames::destroy();
	StringName::cleanup();
	MemoryPool::cleanup();
	return 0;
}
