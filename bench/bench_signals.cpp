// Emitting signals to native methods, and connecting and disconnecting.

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/method_bind_ext.inc"
#include "core/object.h"
#include "core/os/os.h"
#include "core/pool_vector.h"
#include "core/string_name.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times signal delivery from an emitter to receivers through connections made by method name, and
// the cost of making and breaking those connections. Receivers add what they get to a running
// total, which gives each call a small real effect. Objects are created and deleted outside the
// timed loops. The bindings tie the names used in connect to the C++ methods, so the two spellings
// must agree.
class BenchEmitter : public Object {
	OVCLASS(BenchEmitter, Object);

public:
	static void register_bindings() { ClassDB::add_signal("BenchEmitter", MethodDescriptor("fired")); }
};

class BenchReceiver : public Object {
	OVCLASS(BenchReceiver, Object);

public:
	int64_t total = 0;
	void on_fired(int p_value) { total += p_value; }
	// The emitted argument comes first and the bound one after it. Emitting 1 with 2 bound adds 3
	// to the total.
	void on_fired_bound(int p_value, int p_bound) { total += p_value + p_bound; }

	static void register_bindings() {
		// These strings are the names the benchmarks pass to connect; renaming one means changing
		// it there too.
		ClassDB::bind_native_method("on_fired", &BenchReceiver::on_fired);
		ClassDB::bind_native_method("on_fired_bound", &BenchReceiver::on_fired_bound);
	}
};

// One emission with one argument to `state.range(0)` targets.
void BM_EmitToTargets(benchmark::State &state) {
	BenchEmitter *emitter = memnew(BenchEmitter);
	std::vector<BenchReceiver *> receivers;
	for (int i = 0; i < state.range(0); i++) {
		receivers.push_back(memnew(BenchReceiver));
		emitter->connect("fired", receivers.back(), "on_fired");
	}
	// Built once here, so interning the name isn't part of each emission.
	const StringName signal("fired");
	const Variant value = 1;
	// Arguments are passed as pointers to Variants, so value must stay alive for as long as args
	// is in use.
	const Variant *args[1] = { &value };
	for (auto _ : state) {
		benchmark::DoNotOptimize(emitter->emit_signal(signal, args, 1));
	}
	// Counts deliveries, not emissions: with 64 targets one emission is 64 items, which makes the
	// rates per target comparable.
	state.SetItemsProcessed(state.iterations() * state.range(0));
	// The emitter goes first, so no live emitter is left with connections to deleted receivers.
	memdelete(emitter);
	for (BenchReceiver *r : receivers) {
		memdelete(r);
	}
}
BENCHMARK(BM_EmitToTargets)->Arg(1)->Arg(8)->Arg(64);

// The same with one bound value appended to each call.
void BM_EmitWithBinds(benchmark::State &state) {
	BenchEmitter *emitter = memnew(BenchEmitter);
	BenchReceiver *receiver = memnew(BenchReceiver);
	Vector<Variant> binds;
	binds.push_back(2);
	emitter->connect("fired", receiver, "on_fired_bound", binds);
	const StringName signal("fired");
	const Variant value = 1;
	const Variant *args[1] = { &value };
	for (auto _ : state) {
		benchmark::DoNotOptimize(emitter->emit_signal(signal, args, 1));
	}
	// One receiver is connected, so an emission counts as one item.
	state.SetItemsProcessed(state.iterations());
	memdelete(emitter);
	memdelete(receiver);
}
BENCHMARK(BM_EmitWithBinds);

// Emitting a signal nothing is connected to.
void BM_EmitUnconnected(benchmark::State &state) {
	BenchEmitter *emitter = memnew(BenchEmitter);
	const StringName signal("fired");
	for (auto _ : state) {
		// With a count of 0 there are no arguments to read, hence the null array.
		benchmark::DoNotOptimize(emitter->emit_signal(signal, nullptr, 0));
	}
	memdelete(emitter);
}
BENCHMARK(BM_EmitUnconnected);

// Connecting and then disconnecting 64 targets.
void BM_ConnectDisconnect64(benchmark::State &state) {
	BenchEmitter *emitter = memnew(BenchEmitter);
	std::vector<BenchReceiver *> receivers;
	for (int i = 0; i < 64; i++) {
		receivers.push_back(memnew(BenchReceiver));
	}
	const StringName signal("fired");
	const StringName method("on_fired");
	for (auto _ : state) {
		for (BenchReceiver *r : receivers) {
			emitter->connect(signal, r, method);
		}
		// Removes the connections in the order they were made. Each iteration has to end with none
		// left, because the next one connects the same 64 pairs again.
		for (BenchReceiver *r : receivers) {
			emitter->disconnect(signal, r, method);
		}
	}
	// One item is a connect together with its disconnect.
	state.SetItemsProcessed(state.iterations() * 64);
	memdelete(emitter);
	for (BenchReceiver *r : receivers) {
		memdelete(r);
	}
}
BENCHMARK(BM_ConnectDisconnect64);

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
	// The classes and core names go before the StringName table they draw on, and the memory pool
	// goes last.
	ClassDB::cleanup();
	CoreStringNames::destroy();
	StringName::cleanup();
	MemoryPool::cleanup();
	return 0;
}
