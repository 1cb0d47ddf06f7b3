// Lookups in the engine's HashMap and Map against std::unordered_map and
// std::map, with the same keys in the same order.

#include "core/hash_map.h"
#include "core/map.h"
#include "core/os/os.h"
#include "core/string_name.h"
#include "core/ustring.h"

#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Times successful lookups, and insert-erase rounds, in the engine's containers and their standard
// counterparts. All keys derive from shuffled_keys(), whose fixed seed returns the same order for
// the same count, so paired benchmarks do identical work. string_keys() turns those integers into
// text and name_keys() turns the text into interned names. The lookup benchmarks fill their map
// before the timed loop and then step through the keys in a circle.
std::vector<int> shuffled_keys(int p_n) {
	std::vector<int> keys(p_n);
	for (int i = 0; i < p_n; i++) {
		// Multiples of 7919 are distinct and spread out: 0, 7919, 15838 and so on. The largest
		// count used, 100000, ends at 791892081, which still fits a 32-bit int.
		keys[i] = i * 7919;
	}
	std::shuffle(keys.begin(), keys.end(), std::mt19937(2));
	return keys;
}

// Looks up one key per iteration. As the keys were inserted in this same shuffled order, each
// lookup finds its entry, and misses are not measured.
void BM_HashMapFindInt(benchmark::State &state) {
	std::vector<int> keys = shuffled_keys(int(state.range(0)));
	HashMap<int, int> map;
	for (int k : keys) {
		map[k] = k;
	}
	size_t i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(map.getptr(keys[i]));
		// Wraps to the first key after the last, since the library may run far more iterations
		// than there are keys.
		i = (i + 1) % keys.size();
	}
}
BENCHMARK(BM_HashMapFindInt)->Arg(1000)->Arg(100000);

void BM_StdUnorderedMapFindInt(benchmark::State &state) {
	std::vector<int> keys = shuffled_keys(int(state.range(0)));
	std::unordered_map<int, int> map;
	for (int k : keys) {
		map[k] = k;
	}
	size_t i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(map.find(keys[i]));
		i = (i + 1) % keys.size();
	}
}
BENCHMARK(BM_StdUnorderedMapFindInt)->Arg(1000)->Arg(100000);

std::vector<std::string> string_keys(int p_n) {
	std::vector<std::string> keys;
	for (int k : shuffled_keys(p_n)) {
		// The shared prefix "node_name_" means that comparing two keys must get past ten equal
		// characters before they can differ.
		keys.push_back("node_name_" + std::to_string(k));
	}
	return keys;
}

// The conversion from std::string to String happens while filling, so the timed loop only hashes
// and compares engine strings.
void BM_HashMapFindString(benchmark::State &state) {
	std::vector<std::string> raw = string_keys(int(state.range(0)));
	std::vector<String> keys;
	HashMap<String, int> map;
	for (const std::string &k : raw) {
		keys.push_back(String(k.c_str()));
		map[keys.back()] = 1;
	}
	size_t i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(map.getptr(keys[i]));
		i = (i + 1) % keys.size();
	}
}
BENCHMARK(BM_HashMapFindString)->Arg(1000)->Arg(100000);

void BM_StdUnorderedMapFindString(benchmark::State &state) {
	std::vector<std::string> keys = string_keys(int(state.range(0)));
	std::unordered_map<std::string, int> map;
	for (const std::string &k : keys) {
		map[k] = 1;
	}
	size_t i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(map.find(keys[i]));
		i = (i + 1) % keys.size();
	}
}
BENCHMARK(BM_StdUnorderedMapFindString)->Arg(1000)->Arg(100000);

// Interned names: both maps hash through the name's stored hash and compare
// names by identity.
struct StringNameStdHash {
	// std::unordered_map needs a hash functor for StringName; this one forwards to the name's own
	// hash, so the characters are not hashed again here.
	size_t operator()(const StringName &p_name) const { return p_name.hash(); }
};

std::vector<StringName> name_keys(int p_n) {
	std::vector<StringName> keys;
	for (const std::string &k : string_keys(p_n)) {
		keys.push_back(StringName(String(k.c_str())));
	}
	return keys;
}

// Comparing this with BM_HashMapFindString shows what interned names save over hashing and
// comparing text.
void BM_HashMapFindStringName(benchmark::State &state) {
	std::vector<StringName> keys = name_keys(int(state.range(0)));
	HashMap<StringName, int> map;
	for (const StringName &k : keys) {
		map[k] = 1;
	}
	size_t i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(map.getptr(keys[i]));
		i = (i + 1) % keys.size();
	}
}
BENCHMARK(BM_HashMapFindStringName)->Arg(100)->Arg(1000)->Arg(100000);

void BM_StdUnorderedMapFindStringName(benchmark::State &state) {
	std::vector<StringName> keys = name_keys(int(state.range(0)));
	std::unordered_map<StringName, int, StringNameStdHash> map;
	for (const StringName &k : keys) {
		map[k] = 1;
	}
	size_t i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(map.find(keys[i]));
		i = (i + 1) % keys.size();
	}
}
BENCHMARK(BM_StdUnorderedMapFindStringName)->Arg(100)->Arg(1000)->Arg(100000);

void BM_MapFind(benchmark::State &state) {
	std::vector<int> keys = shuffled_keys(int(state.range(0)));
	Map<int, int> map;
	for (int k : keys) {
		map[k] = k;
	}
	size_t i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(map.find(keys[i]));
		i = (i + 1) % keys.size();
	}
}
BENCHMARK(BM_MapFind)->Arg(1000)->Arg(100000);

void BM_StdMapFind(benchmark::State &state) {
	std::vector<int> keys = shuffled_keys(int(state.range(0)));
	std::map<int, int> map;
	for (int k : keys) {
		map[k] = k;
	}
	size_t i = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(map.find(keys[i]));
		i = (i + 1) % keys.size();
	}
}
BENCHMARK(BM_StdMapFind)->Arg(1000)->Arg(100000);

// Each iteration builds a map from empty and removes every key again, in insertion order, so node
// allocation and release are part of the measured time.
void BM_MapInsertErase(benchmark::State &state) {
	std::vector<int> keys = shuffled_keys(int(state.range(0)));
	for (auto _ : state) {
		Map<int, int> map;
		for (int k : keys) {
			map[k] = k;
		}
		for (int k : keys) {
			map.erase(k);
		}
	}
	// One item is an insert and erase pair, so an iteration over 10000 keys counts as 10000 items,
	// not 20000.
	state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}
BENCHMARK(BM_MapInsertErase)->Arg(10000);

void BM_StdMapInsertErase(benchmark::State &state) {
	std::vector<int> keys = shuffled_keys(int(state.range(0)));
	for (auto _ : state) {
		std::map<int, int> map;
		for (int k : keys) {
			map[k] = k;
		}
		for (int k : keys) {
			map.erase(k);
		}
	}
	state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}
BENCHMARK(BM_StdMapInsertErase)->Arg(10000);

} // namespace

int main(int argc, char **argv) {
	OS os;
	// The name table has to exist before the benchmarks run, because name_keys() creates
	// StringName values inside them.
	StringName::setup();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
