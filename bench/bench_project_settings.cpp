// Reading a setting by interned name through the project settings store
// against a mutex-guarded std::unordered_map keyed by std::string.

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/os/os.h"
#include "core/pool_vector.h"
#include "core/project_settings.h"
#include "core/string_name.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Measures reading settings by key, walking round 200 prepared keys, with the settings store on
// one side and a locked standard map on the other. A third benchmark calls global_def on a key
// that already has a value. Keys are built and stored before timing starts, so text building and
// interning stay out of the results. The store needs the name table and the other core services
// that main brings up first.
const int SETTING_COUNT = 200;

std::string key_text(int p_index) {
	// Spreads the keys over ten sections by last digit: 37 gives "bench/section_7/setting_37". The
	// full index at the end keeps the keys distinct.
	return "bench/section_" + std::to_string(p_index % 10) + "/setting_" + std::to_string(p_index);
}

void BM_ProjectSettingsGet(benchmark::State &state) {
	ProjectSettings *settings = memnew(ProjectSettings);
	std::vector<StringName> keys;
	for (int i = 0; i < SETTING_COUNT; i++) {
		keys.push_back(StringName(String(key_text(i).c_str())));
		settings->set(keys.back(), i);
	}
	int i = 0;
	for (auto _ : state) {
		Variant value = settings->get(keys[i]);
		benchmark::DoNotOptimize(value);
		// Steps to the next key and wraps from 199 back to 0, so the reads don't hit one entry
		// repeatedly.
		i = (i + 1) % SETTING_COUNT;
	}
	memdelete(settings);
}
BENCHMARK(BM_ProjectSettingsGet);

void BM_StdUnorderedMapLockedGet(benchmark::State &state) {
	std::unordered_map<std::string, Variant> settings;
	std::recursive_mutex mutex;
	std::vector<std::string> keys;
	for (int i = 0; i < SETTING_COUNT; i++) {
		keys.push_back(key_text(i));
		settings[keys.back()] = i;
	}
	int i = 0;
	for (auto _ : state) {
		Variant value;
		{
			// The lock covers the copy as well as the search, because found points into the shared
			// map. It is released before DoNotOptimize.
			std::lock_guard<std::recursive_mutex> lock(mutex);
			auto found = settings.find(keys[i]);
			if (found != settings.end()) {
				value = found->second;
			}
		}
		benchmark::DoNotOptimize(value);
		i = (i + 1) % SETTING_COUNT;
	}
}
BENCHMARK(BM_StdUnorderedMapLockedGet);

void BM_ProjectSettingsGlobalDefExisting(benchmark::State &state) {
	ProjectSettings *settings = memnew(ProjectSettings);
	const String key = "bench/defined";
	settings->set(key, 1);
	for (auto _ : state) {
		// The key was set to 1 above, so the default of 2 is passed for a name already present.
		Variant value = settings->global_def(key, 2);
		benchmark::DoNotOptimize(value);
	}
	memdelete(settings);
}
BENCHMARK(BM_ProjectSettingsGlobalDefExisting);

} // namespace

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
	// Teardown mirrors the setup order, with names released before the memory pool.
	ClassDB::cleanup();
	unregister_variant_methods();
	CoreStringNames::destroy();
	StringName::cleanup();
	MemoryPool::cleanup();
	return 0;
}
