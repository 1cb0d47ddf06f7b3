// Binary value encoding and JSON: a mixed dictionary and a large pooled
// array, counted, written and read back.

#include "core/array.h"
#include "core/core_string_names.h"
#include "core/dictionary.h"
#include "core/io/json.h"
#include "core/io/marshalls.h"
#include "core/os/os.h"
#include "core/pool_vector.h"
#include "core/string_name.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times binary encoding, decoding and a JSON round trip on generated values. The record holds 64
// entries, each an array mixing an integer, a real and a string; entry 3 is "key3" with 3, 1.5 and
// "item3". Encoding works in two passes: a call with a null buffer only reports the length, and a
// second call writes into a buffer of that size. The decode benchmarks do both passes before their
// loop, so only reading is timed.
Variant make_record() {
	Dictionary d;
	for (int i = 0; i < 64; i++) {
		Array a;
		a.push_back(i);
		a.push_back(i * 0.5);
		a.push_back(String("item") + int_to_string(i));
		d[String("key") + int_to_string(i)] = a;
	}
	return d;
}

void BM_EncodeRecord(benchmark::State &state) {
	Variant value = make_record();
	int len = 0;
	encode_variant(value, nullptr, len);
	std::vector<uint8_t> buf(static_cast<size_t>(len));
	for (auto _ : state) {
		// The counting pass is repeated inside the loop, so the figure covers the full cost of
		// encoding a value of unknown size.
		int counted = 0;
		encode_variant(value, nullptr, counted);
		encode_variant(value, buf.data(), counted);
		benchmark::DoNotOptimize(buf.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * len);
}
BENCHMARK(BM_EncodeRecord);

void BM_DecodeRecord(benchmark::State &state) {
	Variant value = make_record();
	int len = 0;
	encode_variant(value, nullptr, len);
	std::vector<uint8_t> buf(static_cast<size_t>(len));
	encode_variant(value, buf.data(), len);
	for (auto _ : state) {
		// A new Variant per iteration means that building and destroying the decoded value are
		// both timed.
		Variant out;
		decode_variant(out, buf.data(), len);
		benchmark::DoNotOptimize(out);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * len);
}
BENCHMARK(BM_DecodeRecord);

void BM_DecodePoolVector3(benchmark::State &state) {
	PoolVector<Vector3> points;
	points.resize(100000);
	{
		// Write access ends with this scope, before the array is stored in a Variant. Element 2 is
		// (2, 3, 4).
		PoolVector<Vector3>::Write w = points.write();
		for (int i = 0; i < points.size(); i++) {
			w[i] = Vector3(i, i + 1, i + 2);
		}
	}
	Variant value = points;
	int len = 0;
	encode_variant(value, nullptr, len);
	std::vector<uint8_t> buf(static_cast<size_t>(len));
	encode_variant(value, buf.data(), len);
	for (auto _ : state) {
		Variant out;
		decode_variant(out, buf.data(), len);
		benchmark::DoNotOptimize(out);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * len);
}
BENCHMARK(BM_DecodePoolVector3);

void BM_JSONRoundTrip(benchmark::State &state) {
	String text = JSON::print(make_record());
	for (auto _ : state) {
		Variant out;
		String err;
		int line;
		JSON::parse(text, out, err, line);
		// Printing the parsed value completes the round trip, so each iteration parses once and
		// prints once.
		benchmark::DoNotOptimize(JSON::print(out));
	}
	// length() counts characters, which equals bytes here because the keys and items are plain
	// ASCII.
	state.SetBytesProcessed(int64_t(state.iterations()) * text.length());
}
BENCHMARK(BM_JSONRoundTrip);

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
	// Core names go before the StringName table they depend on, and the pool goes last.
	CoreStringNames::destroy();
	StringName::cleanup();
	MemoryPool::cleanup();
	return 0;
}
