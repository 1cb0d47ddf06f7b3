// Variant against std::variant of the same types, and Dictionary against
// std::unordered_map with string keys.

#include "core/dictionary.h"
#include "core/math/transform.h"
#include "core/os/os.h"
#include "core/string_name.h"
#include "core/variant.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace {

// Times building, copying and assigning a Variant against a std::variant holding comparable types,
// then filling and searching a Dictionary against std::unordered_map. Templates cover the plain
// value types through sample, while strings have their own functions because the two sides use
// different string classes. The map benchmarks take their keys from a shared prepared set. Values
// are destroyed within the timed loop wherever they are declared in it, so that cost is included.
typedef std::variant<std::monostate, int64_t, double, std::string, Vector3, Transform> StdVariant;

// Declared without a body, so only types with a specialization below can be benchmarked. To add a
// type, write its specialization, and add it to StdVariant too if it isn't there.
template <class T>
T sample();
template <>
int64_t sample<int64_t>() {
	return 42;
}
template <>
double sample<double>() {
	return 4.25;
}
template <>
Vector3 sample<Vector3>() {
	return Vector3(1, 2, 3);
}
template <>
Transform sample<Transform>() {
	return Transform(Basis(), Vector3(1, 2, 3));
}

// Texts long enough to leave the standard library's small-string buffer, as
// names and messages usually do.
const char *const sample_text = "a text of some thirty characters";

template <class T>
void BM_VariantConstruct(benchmark::State &state) {
	const T value = sample<T>();
	for (auto _ : state) {
		// v dies at the end of each pass, so this times construction and destruction together.
		Variant v(value);
		benchmark::DoNotOptimize(v);
	}
}

template <class T>
void BM_StdVariantConstruct(benchmark::State &state) {
	const T value = sample<T>();
	for (auto _ : state) {
		// The alternative is chosen by the type of value, so T has to be one that StdVariant can
		// hold.
		StdVariant v(value);
		benchmark::DoNotOptimize(v);
	}
}

template <class T>
void BM_VariantCopy(benchmark::State &state) {
	const Variant source(sample<T>());
	for (auto _ : state) {
		Variant v(source);
		benchmark::DoNotOptimize(v);
	}
}

template <class T>
void BM_StdVariantCopy(benchmark::State &state) {
	const StdVariant source(sample<T>());
	for (auto _ : state) {
		StdVariant v(source);
		benchmark::DoNotOptimize(v);
	}
}

template <class T>
void BM_VariantAssign(benchmark::State &state) {
	const Variant source(sample<T>());
	// The target already holds the same type as the source, so the loop measures assignment
	// without a change of type.
	Variant target(sample<T>());
	for (auto _ : state) {
		target = source;
		benchmark::DoNotOptimize(target);
	}
}

template <class T>
void BM_StdVariantAssign(benchmark::State &state) {
	const StdVariant source(sample<T>());
	StdVariant target(sample<T>());
	for (auto _ : state) {
		// As both sides hold the same alternative, the standard assigns the contained value
		// directly and doesn't destroy and rebuild it.
		target = source;
		benchmark::DoNotOptimize(target);
	}
}

void BM_VariantConstructString(benchmark::State &state) {
	// Converted to String here, so the loop doesn't include decoding the C text.
	const String value = sample_text;
	for (auto _ : state) {
		Variant v(value);
		benchmark::DoNotOptimize(v);
	}
}

void BM_StdVariantConstructString(benchmark::State &state) {
	const std::string value = sample_text;
	for (auto _ : state) {
		StdVariant v(value);
		benchmark::DoNotOptimize(v);
	}
}

void BM_VariantCopyString(benchmark::State &state) {
	const Variant source = String(sample_text);
	for (auto _ : state) {
		Variant v(source);
		benchmark::DoNotOptimize(v);
	}
}

void BM_StdVariantCopyString(benchmark::State &state) {
	const StdVariant source = std::string(sample_text);
	for (auto _ : state) {
		StdVariant v(source);
		benchmark::DoNotOptimize(v);
	}
}

void BM_VariantAssignString(benchmark::State &state) {
	const Variant source = String(sample_text);
	// The text "other" is replaced in the first pass; from then on the target already equals the
	// source.
	Variant target = String("other");
	for (auto _ : state) {
		target = source;
		benchmark::DoNotOptimize(target);
	}
}

void BM_StdVariantAssignString(benchmark::State &state) {
	const StdVariant source = std::string(sample_text);
	StdVariant target = std::string("other");
	for (auto _ : state) {
		// The first pass has to make room for the longer text. Later passes can reuse the string's
		// storage, so they may need no allocation.
		target = source;
		benchmark::DoNotOptimize(target);
	}
}

// Benchmarks run in the order they are registered, so pairing them here puts the two results for a
// type next to each other in the report.
BENCHMARK_TEMPLATE(BM_VariantConstruct, int64_t);
BENCHMARK_TEMPLATE(BM_StdVariantConstruct, int64_t);
BENCHMARK_TEMPLATE(BM_VariantConstruct, double);
BENCHMARK_TEMPLATE(BM_StdVariantConstruct, double);
BENCHMARK(BM_VariantConstructString);
BENCHMARK(BM_StdVariantConstructString);
BENCHMARK_TEMPLATE(BM_VariantConstruct, Vector3);
BENCHMARK_TEMPLATE(BM_StdVariantConstruct, Vector3);
BENCHMARK_TEMPLATE(BM_VariantConstruct, Transform);
BENCHMARK_TEMPLATE(BM_StdVariantConstruct, Transform);

BENCHMARK_TEMPLATE(BM_VariantCopy, int64_t);
BENCHMARK_TEMPLATE(BM_StdVariantCopy, int64_t);
BENCHMARK_TEMPLATE(BM_VariantCopy, double);
BENCHMARK_TEMPLATE(BM_StdVariantCopy, double);
BENCHMARK(BM_VariantCopyString);
BENCHMARK(BM_StdVariantCopyString);
BENCHMARK_TEMPLATE(BM_VariantCopy, Vector3);
BENCHMARK_TEMPLATE(BM_StdVariantCopy, Vector3);
BENCHMARK_TEMPLATE(BM_VariantCopy, Transform);
BENCHMARK_TEMPLATE(BM_StdVariantCopy, Transform);

BENCHMARK_TEMPLATE(BM_VariantAssign, int64_t);
BENCHMARK_TEMPLATE(BM_StdVariantAssign, int64_t);
BENCHMARK_TEMPLATE(BM_VariantAssign, double);
BENCHMARK_TEMPLATE(BM_StdVariantAssign, double);
BENCHMARK(BM_VariantAssignString);
BENCHMARK(BM_StdVariantAssignString);
BENCHMARK_TEMPLATE(BM_VariantAssign, Vector3);
BENCHMARK_TEMPLATE(BM_StdVariantAssign, Vector3);
BENCHMARK_TEMPLATE(BM_VariantAssign, Transform);
BENCHMARK_TEMPLATE(BM_StdVariantAssign, Transform);

// String keys "key0" .. "keyN", made once outside the timed loops.
struct Keys {
	std::vector<Variant> variants;
	std::vector<std::string> strings;

	// Fills both lists from the same text, so index i means the same key in each. A count of 16
	// gives "key0" to "key15".
	explicit Keys(int p_count) {
		for (int i = 0; i < p_count; i++) {
			std::string key = "key" + std::to_string(i);
			strings.push_back(key);
			variants.push_back(Variant(String(key.c_str())));
		}
	}
};

void BM_DictionaryInsert(benchmark::State &state) {
	const Keys keys(int(state.range(0)));
	for (auto _ : state) {
		// Starts empty in each pass, so growth during the inserts and the final destruction are
		// part of the time.
		Dictionary d;
		for (size_t i = 0; i < keys.variants.size(); i++) {
			// The index is cast so the stored value is an int64_t, the type the find benchmarks
			// read back.
			d[keys.variants[i]] = int64_t(i);
		}
		benchmark::DoNotOptimize(d);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdUnorderedMapInsert(benchmark::State &state) {
	const Keys keys(int(state.range(0)));
	for (auto _ : state) {
		std::unordered_map<std::string, StdVariant> m;
		for (size_t i = 0; i < keys.strings.size(); i++) {
			// The cast selects the int64_t alternative; size_t isn't one of StdVariant's types.
			m[keys.strings[i]] = int64_t(i);
		}
		benchmark::DoNotOptimize(m);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DictionaryFind(benchmark::State &state) {
	const Keys keys(int(state.range(0)));
	Dictionary d;
	for (size_t i = 0; i < keys.variants.size(); i++) {
		// Filled before the loop, so only lookups are timed.
		d[keys.variants[i]] = int64_t(i);
	}
	for (auto _ : state) {
		int64_t sum = 0;
		for (const Variant &key : keys.variants) {
			// The pointer is used without a null check, which holds because each key searched for
			// was inserted above.
			sum += int64_t(*d.getptr(key));
		}
		// The sum makes each lookup count: 120 for 16 keys, 523776 for 1024.
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdUnorderedMapFind(benchmark::State &state) {
	const Keys keys(int(state.range(0)));
	std::unordered_map<std::string, StdVariant> m;
	for (size_t i = 0; i < keys.strings.size(); i++) {
		m[keys.strings[i]] = int64_t(i);
	}
	for (auto _ : state) {
		int64_t sum = 0;
		for (const std::string &key : keys.strings) {
			// std::get throws if another alternative is held, but only int64_t values were stored.
			// The iterator is likewise valid because all the keys are present.
			sum += std::get<int64_t>(m.find(key)->second);
		}
		benchmark::DoNotOptimize(sum);
	}
	// An item is one lookup, so the rates for 16 and 1024 keys can be compared.
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_DictionaryInsert)->Arg(16)->Arg(1024);
BENCHMARK(BM_StdUnorderedMapInsert)->Arg(16)->Arg(1024);
BENCHMARK(BM_DictionaryFind)->Arg(16)->Arg(1024);
BENCHMARK(BM_StdUnorderedMapFind)->Arg(16)->Arg(1024);

} // namespace

int main(int argc, char **argv) {
	OS os;
	StringName::setup();
	benchmark::Initialize(&argc, argv);
	// Initialize takes out the flags it knows. Anything left over is reported and ends the program
	// before a benchmark runs.
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	// The name table is closed only after the run, when the benchmarks' local values are gone.
	StringName::cleanup();
	return 0;
}
