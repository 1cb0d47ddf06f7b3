// String appends against std::u32string, the standard 32-bit text.

#include "core/os/os.h"
#include "core/ustring.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Times appending, copying and searching on String and on std::u32string, each pair doing the same
// work on the same text. The append cases start from an empty string in each iteration, so growing
// the storage and freeing it are included. The copy and search cases prepare their text before the
// loop.
void BM_StringAppendChar(benchmark::State &state) {
	const int count = int(state.range(0));
	for (auto _ : state) {
		String s;
		for (int i = 0; i < count; i++) {
			// The mask cycles through sixteen letters, 'a' to 'p', then starts again.
			s += CharType('a' + (i & 15));
		}
		benchmark::DoNotOptimize(s.ptr());
	}
	// An item is one appended character, so the rates for 16 and 65536 can be compared directly.
	state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_StringAppendChar)->Arg(16)->Arg(1024)->Arg(65536);

void BM_U32StringAppendChar(benchmark::State &state) {
	const int count = int(state.range(0));
	for (auto _ : state) {
		std::u32string s;
		for (int i = 0; i < count; i++) {
			s += char32_t('a' + (i & 15));
		}
		benchmark::DoNotOptimize(s.data());
	}
	state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_U32StringAppendChar)->Arg(16)->Arg(1024)->Arg(65536);

void BM_StringAppendString(benchmark::State &state) {
	const int count = int(state.range(0));
	const String piece = "some_words/";
	for (auto _ : state) {
		String s;
		// The piece has 11 characters, so 1024 appends build a text of 11264.
		for (int i = 0; i < count; i++) {
			s += piece;
		}
		benchmark::DoNotOptimize(s.ptr());
	}
	// Here an item is one appended piece, not one character.
	state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_StringAppendString)->Arg(16)->Arg(1024);

void BM_U32StringAppendString(benchmark::State &state) {
	const int count = int(state.range(0));
	const std::u32string piece = U"some_words/";
	for (auto _ : state) {
		std::u32string s;
		for (int i = 0; i < count; i++) {
			s += piece;
		}
		benchmark::DoNotOptimize(s.data());
	}
	state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_U32StringAppendString)->Arg(16)->Arg(1024);

void BM_StringCopy(benchmark::State &state) {
	const String text = "res://scenes/levels/level_01/enemies/enemy.tscn";
	for (auto _ : state) {
		String copy = text;
		benchmark::DoNotOptimize(copy.ptr());
	}
}
BENCHMARK(BM_StringCopy);

void BM_U32StringCopy(benchmark::State &state) {
	const std::u32string text = U"res://scenes/levels/level_01/enemies/enemy.tscn";
	for (auto _ : state) {
		// Copies all 47 characters into new storage in each iteration.
		std::u32string copy = text;
		benchmark::DoNotOptimize(copy.data());
	}
}
BENCHMARK(BM_U32StringCopy);

void BM_StringFind(benchmark::State &state) {
	String text;
	for (int i = 0; i < 100; i++) {
		// Builds 1000 characters with no 'n' among them, so the search can't start a match until
		// it reaches the needle at index 1000.
		text += "abcdefghij";
	}
	text += "needle";
	const String needle = "needle";
	for (auto _ : state) {
		benchmark::DoNotOptimize(text.find(needle));
	}
}
BENCHMARK(BM_StringFind);

void BM_U32StringFind(benchmark::State &state) {
	std::u32string text;
	for (int i = 0; i < 100; i++) {
		text += U"abcdefghij";
	}
	// The needle sits at the very end, so the search has to pass over the whole text, as in the
	// String case.
	text += U"needle";
	const std::u32string needle = U"needle";
	for (auto _ : state) {
		benchmark::DoNotOptimize(text.find(needle));
	}
}
BENCHMARK(BM_U32StringFind);

} // namespace

int main(int argc, char **argv) {
	OS os;
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
