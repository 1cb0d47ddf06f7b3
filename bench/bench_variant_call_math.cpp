// Built-in methods of the math types called by name, against the same math
// called directly and stored in a Variant.

#include "core/core_string_names.h"
#include "core/math/transform.h"
#include "core/os/os.h"
#include "core/pool_vector.h"
#include "core/string_name.h"
#include "core/variant.h"

#include <benchmark/benchmark.h>

namespace {

// Vector2 "length": no arguments, a float result.
void BM_CallVector2Length(benchmark::State &state) {
	// The components 3 and 4 give a length of exactly 5.
	Variant self = Vector2(3, 4);
	const StringName method("length");
	Variant::CallError error;
	for (auto _ : state) {
		Variant result = self.call(method, nullptr, 0, error);
		benchmark::DoNotOptimize(result);
	}
}
BENCHMARK(BM_CallVector2Length);

void BM_DirectVector2Length(benchmark::State &state) {
	Vector2 self(3, 4);
	for (auto _ : state) {
		// The operand is made opaque again on each pass. Without this the compiler could compute
		// the length of (3, 4) while compiling and leave only the store into the Variant to be
		// timed.
		benchmark::DoNotOptimize(self);
		Variant result = self.length();
		benchmark::DoNotOptimize(result);
	}
}
BENCHMARK(BM_DirectVector2Length);

// Vector3 "cross": one converted argument.
void BM_CallVector3Cross(benchmark::State &state) {
	Variant self = Vector3(1, 2, 3);
	const Variant other = Vector3(4, 5, 6);
	// The array holds a pointer to the Variant, not to a Vector3, so reading the vector out of it
	// is part of the timed call.
	const Variant *args[] = { &other };
	const StringName method("cross");
	Variant::CallError error;
	for (auto _ : state) {
		Variant result = self.call(method, args, 1, error);
		benchmark::DoNotOptimize(result);
	}
}
BENCHMARK(BM_CallVector3Cross);

void BM_DirectVector3Cross(benchmark::State &state) {
	Vector3 self(1, 2, 3);
	Vector3 other(4, 5, 6);
	for (auto _ : state) {
		benchmark::DoNotOptimize(self);
		benchmark::DoNotOptimize(other);
		// With (1, 2, 3) and (4, 5, 6) the result is (-3, 6, -3). Both operands are made opaque
		// above, because a known value on either side would let part of the products be folded.
		Variant result = self.cross(other);
		benchmark::DoNotOptimize(result);
	}
}
BENCHMARK(BM_DirectVector3Cross);

// Transform "xform": a heap-held receiver and a result typed by the argument.
void BM_CallTransformXform(benchmark::State &state) {
	// The transform is built once, so the trigonometry of the rotation and the storing of the
	// receiver stay outside the loop.
	Variant self = Transform(Basis(Vector3(0, 1, 0), 0.5f), Vector3(1, 2, 3));
	const Variant point = Vector3(4, 5, 6);
	const Variant *args[] = { &point };
	const StringName method("xform");
	Variant::CallError error;
	for (auto _ : state) {
		Variant result = self.call(method, args, 1, error);
		benchmark::DoNotOptimize(result);
	}
}
BENCHMARK(BM_CallTransformXform);

void BM_DirectTransformXform(benchmark::State &state) {
	Transform self(Basis(Vector3(0, 1, 0), 0.5f), Vector3(1, 2, 3));
	Vector3 point(4, 5, 6);
	for (auto _ : state) {
		benchmark::DoNotOptimize(self);
		benchmark::DoNotOptimize(point);
		// The product is stored in a Variant as in the call by name, so the two timings differ by
		// the dispatch and not by the form of the result.
		Variant result = self.xform(point);
		benchmark::DoNotOptimize(result);
	}
}
BENCHMARK(BM_DirectTransformXform);

// Transform "xform" of 1024 points: one new pool per call.
void BM_CallTransformXformPool(benchmark::State &state) {
	Variant self = Transform(Basis(Vector3(0, 1, 0), 0.5f), Vector3(1, 2, 3));
	PoolVector<Vector3> points;
	for (int i = 0; i < 1024; i++) {
		// The points all differ, for example i = 4 gives (4, -4, 2), and the pool is filled before
		// timing starts.
		points.push_back(Vector3(i, -i, 0.5f * i));
	}
	const Variant pool = points;
	const Variant *args[] = { &pool };
	const StringName method("xform");
	Variant::CallError error;
	for (auto _ : state) {
		Variant result = self.call(method, args, 1, error);
		benchmark::DoNotOptimize(result);
	}
	// A pass counts as 1024 items, so the rate is points per second and the cost of one call is
	// spread over all its points.
	state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_CallTransformXformPool);

} // namespace

// Initialize takes out the flags it knows from argv, so whatever remains is reported and ends the
// program before a benchmark runs. The method table is registered after the names it is looked up
// by and removed before them.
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
