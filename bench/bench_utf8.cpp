// UTF-8 decoding and encoding of String against the C library's multibyte
// conversion (mbstowcs in a UTF-8 locale).

#include "core/os/os.h"
#include "core/ustring.h"

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Measures UTF-8 conversion on about one mebibyte of generated text: plain ASCII, ASCII with some
// two-byte characters, and mostly three-byte characters. The String decoders share one timed
// helper, the C library versions run mbstowcs on the same kinds of text, and a last case times
// encoding back. The mbstowcs cases rely on the locale main selects. All rates are given in UTF-8
// bytes.
const size_t TEXT_BYTES = 1 << 20;

// Source-code-like text: ASCII with one two-byte character in about every
// 64 bytes when p_mixed is set.
std::string make_text(bool p_mixed) {
	const char *line = "\tfor (int i = 0; i < count; i++) { total += values[i]; }\n";
	std::string text;
	while (text.size() < TEXT_BYTES) {
		// Whole lines are added, so the text ends slightly past the target: 18397 lines of 57
		// bytes make 1048629.
		text += line;
		if (p_mixed) {
			text += "\xC3\xA9";
		}
	}
	return text;
}

std::string make_cjk_text() {
	std::string text;
	while (text.size() < TEXT_BYTES) {
		// Four three-byte characters and a space, 13 bytes for 5 characters.
		text += "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE6\x9C\xAC ";
	}
	return text;
}

void decode(benchmark::State &state, const std::string &p_text) {
	// Kept outside the loop, so every pass after the first decodes into a string that already
	// holds a result.
	String s;
	for (auto _ : state) {
		bool failed = s.decode_utf8(p_text.data(), int(p_text.size()));
		benchmark::DoNotOptimize(failed);
		benchmark::DoNotOptimize(s.ptr());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p_text.size()));
}

void BM_DecodeUtf8Ascii(benchmark::State &state) {
	decode(state, make_text(false));
}
BENCHMARK(BM_DecodeUtf8Ascii);

void BM_DecodeUtf8Mixed(benchmark::State &state) {
	decode(state, make_text(true));
}
BENCHMARK(BM_DecodeUtf8Mixed);

void BM_DecodeUtf8Cjk(benchmark::State &state) {
	decode(state, make_cjk_text());
}
BENCHMARK(BM_DecodeUtf8Cjk);

void BM_MbstowcsAscii(benchmark::State &state) {
	std::string text = make_text(false);
	// A multibyte character takes at least one byte, so one slot per byte plus one for the
	// terminator is always enough.
	std::vector<wchar_t> out(text.size() + 1);
	for (auto _ : state) {
		size_t n = mbstowcs(out.data(), text.c_str(), out.size());
		benchmark::DoNotOptimize(n);
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_MbstowcsAscii);

void BM_MbstowcsMixed(benchmark::State &state) {
	std::string text = make_text(true);
	std::vector<wchar_t> out(text.size() + 1);
	for (auto _ : state) {
		size_t n = mbstowcs(out.data(), text.c_str(), out.size());
		benchmark::DoNotOptimize(n);
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_MbstowcsMixed);

void BM_EncodeUtf8Mixed(benchmark::State &state) {
	std::string text = make_text(true);
	String s;
	// Decoded once ahead of the loop, which leaves only the encoding to be timed.
	s.decode_utf8(text.data(), int(text.size()));
	for (auto _ : state) {
		NarrowString n = s.encode_utf8();
		benchmark::DoNotOptimize(n.ptr());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_EncodeUtf8Mixed);

} // namespace

int main(int argc, char **argv) {
	OS os;
	// mbstowcs follows LC_CTYPE, and a program starts in the "C" locale, where multibyte UTF-8
	// isn't decoded as such. If this locale name isn't available, the one from the environment is
	// used.
	if (!setlocale(LC_CTYPE, "C.UTF-8")) {
		setlocale(LC_CTYPE, "");
	}
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
