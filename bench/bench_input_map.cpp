// The per-event walk of the input map: one incoming key event tested against
// every action, as the input state does for each event it parses.

#include "core/class_db.h"
#include "core/input_map.h"
#include "core/os/os.h"

#include <benchmark/benchmark.h>

namespace {

// Times how a key event is matched against actions: once over the whole default map, and once for
// a single pair of key events. make_key() supplies pressed key events for both, built before the
// timed loops.
Ref<InputEventKey> make_key(uint32_t p_scancode) {
	Ref<InputEventKey> key;
	key.instance();
	key->set_scancode(p_scancode);
	key->set_pressed(true);
	return key;
}

void BM_InputMapWalkDefaults(benchmark::State &state) {
	InputMap map;
	map.load_default();
	const Ref<InputEvent> event = make_key(KEY_SPACE);
	for (auto _ : state) {
		int matched = 0;
		// The walk does not stop at the first match, because one event may belong to several
		// actions; each action is queried by name.
		for (const Map<StringName, InputMap::Action>::Element *E = map.get_action_map().front(); E; E = E->next()) {
			bool pressed = false;
			float strength = 0.0f;
			if (map.event_get_action_status(event, E->key(), &pressed, &strength)) {
				matched++;
			}
		}
		benchmark::DoNotOptimize(matched);
	}
}
BENCHMARK(BM_InputMapWalkDefaults);

void BM_KeyActionMatch(benchmark::State &state) {
	const Ref<InputEventKey> stored = make_key(KEY_A);
	// A separate object with the same scancode, so the match has to compare contents rather than
	// find the same pointer.
	const Ref<InputEvent> event = make_key(KEY_A);
	for (auto _ : state) {
		bool pressed = false;
		float strength = 0.0f;
		benchmark::DoNotOptimize(stored->action_match(event, &pressed, &strength, 0.5f));
	}
}
BENCHMARK(BM_KeyActionMatch);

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
	ClassDB::cleanup();
	StringName::cleanup();
	return 0;
}
