// String formatting and case conversion against the C library and the
// standard library: printf_format against snprintf, to_lower against
// towlower over a std::wstring, format against repeated std::wstring
// replacement.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/os/os.h"
#include "core/ustring.h"
#include "core/variant.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cwctype>
#include <string>

namespace {

// Sets String's text operations beside C and standard library code that yields comparable output:
// formatting with printf-style codes, lowering case, and filling named placeholders. Capitalizing
// is timed alone, with no counterpart. Inputs are prepared before each loop, while result strings
// are made and destroyed inside it, so their allocation is counted.
void BM_PrintfFormat(benchmark::State &state) {
	String format("%d items at %8.2f each: %s (%05x)");
	Array values;
	// The values must follow the order of the format codes: integer, real, text, integer.
	values.push_back(42);
	values.push_back(3.14159);
	values.push_back("sword");
	values.push_back(48879);
	for (auto _ : state) {
		bool error = false;
		String text = format.printf_format(values, &error);
		benchmark::DoNotOptimize(text);
	}
}
BENCHMARK(BM_PrintfFormat);

void BM_Snprintf(benchmark::State &state) {
	for (auto _ : state) {
		char buf[128];
		// Gives "42 items at     3.14 each: sword (0beef)": the real is padded to 8 places, and
		// 48879 is beef in hex, padded to 5 digits.
		int n = snprintf(buf, sizeof(buf), "%d items at %8.2f each: %s (%05x)", 42, 3.14159, "sword", 48879);
		// snprintf returns the length without the closing zero, 40 here. That is below the 128
		// bytes of buf, so the text is complete.
		std::string text(buf, size_t(n));
		benchmark::DoNotOptimize(text);
	}
}
BENCHMARK(BM_Snprintf);

const char *const MIXED_CASE = "The Quick Brown Fox Jumps Over The Lazy Dog; ";

void BM_StringToLower(benchmark::State &state) {
	String text;
	for (int i = 0; i < state.range(0); i++) {
		// The phrase has 45 characters, so an argument of 100 gives a text of 4500.
		text += MIXED_CASE;
	}
	for (auto _ : state) {
		String lower = text.to_lower();
		benchmark::DoNotOptimize(lower);
	}
	// Bytes are counted at the width of CharType; the std::wstring version uses the width of
	// wchar_t, so the two rates match in meaning only where those widths are equal.
	state.SetBytesProcessed(state.iterations() * int64_t(text.length()) * int64_t(sizeof(CharType)));
}
BENCHMARK(BM_StringToLower)->Arg(1)->Arg(100);

void BM_WstringTowlower(benchmark::State &state) {
	std::wstring text;
	for (int i = 0; i < state.range(0); i++) {
		for (const char *c = MIXED_CASE; *c; c++) {
			// Widening one char at a time works because the phrase is plain ASCII.
			text += wchar_t(*c);
		}
	}
	for (auto _ : state) {
		// Lowers a fresh copy so the source keeps its capitals for the next iteration, and so a
		// new string is produced as with to_lower.
		std::wstring lower = text;
		for (wchar_t &c : lower) {
			c = wchar_t(towlower(wint_t(c)));
		}
		benchmark::DoNotOptimize(lower);
	}
	state.SetBytesProcessed(state.iterations() * int64_t(text.size()) * int64_t(sizeof(wchar_t)));
}
BENCHMARK(BM_WstringTowlower)->Arg(1)->Arg(100);

void BM_StringFormatDictionary(benchmark::State &state) {
	String text("Hello {name}, you have {count} new {things} in {place}.");
	Dictionary values;
	values["name"] = "Ada";
	// Stored as a number, so format has to turn it into text; the std::wstring version starts with
	// the text "3".
	values["count"] = 3;
	values["things"] = "messages";
	values["place"] = "your inbox";
	for (auto _ : state) {
		String result = text.format(values);
		benchmark::DoNotOptimize(result);
	}
}
BENCHMARK(BM_StringFormatDictionary);

void BM_WstringReplaceEach(benchmark::State &state) {
	const std::wstring text = L"Hello {name}, you have {count} new {things} in {place}.";
	const std::wstring keys[] = { L"{name}", L"{count}", L"{things}", L"{place}" };
	const std::wstring values[] = { L"Ada", L"3", L"messages", L"your inbox" };
	for (auto _ : state) {
		std::wstring result = text;
		for (int k = 0; k < 4; k++) {
			size_t at = 0;
			while ((at = result.find(keys[k], at)) != std::wstring::npos) {
				result.replace(at, keys[k].size(), values[k]);
				// Moves past the inserted value so it isn't searched again. This also guarantees
				// an end to the loop if a value were to contain its own key.
				at += values[k].size();
			}
		}
		benchmark::DoNotOptimize(result);
	}
}
BENCHMARK(BM_WstringReplaceEach);

void BM_StringCapitalize(benchmark::State &state) {
	String name("get_HTTPServerConfig2dPosition");
	for (auto _ : state) {
		String words = name.capitalize();
		benchmark::DoNotOptimize(words);
	}
}
BENCHMARK(BM_StringCapitalize);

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
