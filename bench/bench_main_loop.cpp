// The main loop's per-step script dispatch ("_idle" looked up by name each
// frame) against calling the script instance directly with a name made once.

#include "core/core_string_names.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "core/pool_vector.h"
#include "core/script_language.h"
#include "core/string_name.h"

#include <benchmark/benchmark.h>

namespace {

// Times a script call made through MainLoop::idle() against the same call made directly. This stub
// stands in for a script: it claims to have every method and its call() does almost nothing, so
// the measured time is dispatch and not script work. One benchmark attaches it to a loop object,
// the other calls it with a prepared name.
class CountingScript : public ScriptInstance {
public:
	int64_t calls = 0;

	bool set(const StringName &, const Variant &) override { return false; }
	bool get(const StringName &, Variant &) const override { return false; }
	void get_property_list(List<PropertyInfo> *) const override {}
	bool has_method(const StringName &) const override { return true; }
	Variant call(const StringName &, const Variant **, int, Variant::CallError &r_error) override {
		// Gives the call a visible effect without adding noticeable work.
		calls++;
		r_error.error = Variant::CallError::CALL_OK;
		// The result reaches the caller as a Variant, which the direct benchmark turns into a bool
		// with booleanize().
		return false;
	}
	void call_multilevel(const StringName &, const Variant **, int) override {}
	void call_multilevel_reversed(const StringName &, const Variant **, int) override {}
	void notification(int) override {}
	RefPtr get_script() const override { return RefPtr(); }
};

void BM_MainLoopIdleThroughScript(benchmark::State &state) {
	MainLoop *loop = memnew(MainLoop);
	// The instance is handed to the loop; the benchmark keeps no pointer to it and deletes only
	// the loop.
	loop->set_script_instance(memnew(CountingScript));
	for (auto _ : state) {
		benchmark::DoNotOptimize(loop->idle(0.016f));
	}
	memdelete(loop);
}
BENCHMARK(BM_MainLoopIdleThroughScript);

void BM_DirectScriptCall(benchmark::State &state) {
	CountingScript script;
	// Built once outside the loop, so creating the name from text is not part of the direct
	// figure.
	const StringName name("_idle");
	for (auto _ : state) {
		// The argument is wrapped in a Variant on every iteration, so the direct path still pays
		// for that conversion.
		const Variant time = 0.016;
		const Variant *args[1] = { &time };
		Variant::CallError error;
		benchmark::DoNotOptimize(script.call(name, args, 1, error).booleanize());
	}
}
BENCHMARK(BM_DirectScriptCall);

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
	CoreStringNames::destroy();
	StringName::cleanup();
	MemoryPool::cleanup();
	return 0;
}
