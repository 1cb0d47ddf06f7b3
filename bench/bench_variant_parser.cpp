// Value text form: a mixed dictionary written and parsed back, against JSON
// of the same record as the reference; and the string builder against
// repeated String appends and std::string.

#include "core/array.h"
#include "core/core_string_names.h"
#include "core/dictionary.h"
#include "core/io/json.h"
#include "core/os/os.h"
#include "core/pool_vector.h"
#include "core/string_builder.h"
#include "core/string_name.h"
#include "core/variant_parser.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Builds 64 entries that mix integers, floats and strings, for example "key3" with [3, 1.5,
// "item3"]. The writer and both parsers start from this same record.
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

void BM_TextWriteRecord(benchmark::State &state) {
	Variant value = make_record();
	String text;
	for (auto _ : state) {
		variant_text_write_to_string(value, text);
		benchmark::DoNotOptimize(text.ptr());
	}
	// After the loop the text still holds the last output, and its length stands for the bytes of
	// one pass. The record is plain ASCII, so characters and bytes agree.
	state.SetBytesProcessed(int64_t(state.iterations()) * text.length());
}
BENCHMARK(BM_TextWriteRecord);

void BM_TextParseRecord(benchmark::State &state) {
	String text;
	variant_text_write_to_string(make_record(), text);
	for (auto _ : state) {
		// A new stream on each pass starts reading at the beginning of the text. The result, error
		// and line are fresh too, so no pass sees what the one before left.
		VariantParser::StreamString stream;
		stream.text = text;
		Variant out;
		String error;
		int line = 1;
		VariantParser::parse_stream(&stream, out, error, line);
		benchmark::DoNotOptimize(out);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * text.length());
}
BENCHMARK(BM_TextParseRecord);

void BM_JSONParseRecord(benchmark::State &state) {
	const String text = JSON::print(make_record());
	for (auto _ : state) {
		Variant out;
		String error;
		int line = 0;
		JSON::parse(text, out, error, line);
		benchmark::DoNotOptimize(out);
	}
	// The rate is based on the length of the JSON text, which is not that of the value text. To
	// compare the two parsers per record, use the time per pass.
	state.SetBytesProcessed(int64_t(state.iterations()) * text.length());
}
BENCHMARK(BM_JSONParseRecord);

void BM_TextParsePoolVector3(benchmark::State &state) {
	PoolVector<Vector3> points;
	points.resize(10000);
	{
		// The braces end the write access before the pool is turned into text below.
		PoolVector<Vector3>::Write w = points.write();
		for (int i = 0; i < points.size(); i++) {
			// The half in the second component makes the parser read fractions as well as whole
			// and negative numbers, for example (2, 2.5, -2).
			w[i] = Vector3(i, i + 0.5, -i);
		}
	}
	String text;
	variant_text_write_to_string(points, text);
	for (auto _ : state) {
		VariantParser::StreamString stream;
		stream.text = text;
		Variant out;
		String error;
		int line = 1;
		VariantParser::parse_stream(&stream, out, error, line);
		benchmark::DoNotOptimize(out);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * text.length());
}
BENCHMARK(BM_TextParsePoolVector3);

// The appends cycle through these pieces, which are 2 to 14 characters long. With the 16-character
// name after each, 1000 rounds build 22841 characters in all three append benchmarks.
const char *const piece_texts[] = { "uniform float ", "value", ";\n", "\tCOLOR = vec4(", "1.0", ");\n" };

void BM_StringBuilderAppend(benchmark::State &state) {
	const String name = "shader_parameter";
	for (auto _ : state) {
		StringBuilder sb;
		for (int i = 0; i < 1000; i++) {
			sb.append(piece_texts[i % 6]).append(name);
		}
		// Joining the pieces is part of the timed pass, since the other two benchmarks also end
		// with a finished string.
		String out = sb.to_string();
		benchmark::DoNotOptimize(out.ptr());
	}
}
BENCHMARK(BM_StringBuilderAppend);

void BM_StringPlusEqualAppend(benchmark::State &state) {
	const String name = "shader_parameter";
	for (auto _ : state) {
		// The string starts empty and nothing is reserved, so each pass pays for all of its
		// growth.
		String out;
		for (int i = 0; i < 1000; i++) {
			out += piece_texts[i % 6];
			out += name;
		}
		benchmark::DoNotOptimize(out.ptr());
	}
}
BENCHMARK(BM_StringPlusEqualAppend);

void BM_StdStringAppend(benchmark::State &state) {
	const std::string name = "shader_parameter";
	for (auto _ : state) {
		std::string out;
		for (int i = 0; i < 1000; i++) {
			out += piece_texts[i % 6];
			out += name;
		}
		benchmark::DoNotOptimize(out.data());
	}
}
BENCHMARK(BM_StdStringAppend);

} // namespace

// The pools and names are set up before any value is built and released only after the last
// benchmark. No method table is registered, as nothing here is called by name.
int main(int argc, char **argv) {
	OS os;
	MemoryPool::setup();
	StringName::setup();
	CoreStringNames::create();
	benchmark::Initialize(&argc, argv);
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	CoreStringNames::destroy();
	StringName::cleanup();
	MemoryPool::cleanup();
	return 0;
}
