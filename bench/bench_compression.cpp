// Compression and decompression throughput of each mode on a fixed 1 MB
// buffer of mixed text-like and noisy data.

#include "core/io/compression.h"
#include "core/os/os.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Times each compression mode on one shared buffer, which input() builds on first use and then
// hands out by reference. Both benchmarks take the mode from the benchmark argument and size the
// packed buffer by the mode's worst case. Decompression packs the data once before its timed loop,
// so only unpacking is measured.
const int INPUT_SIZE = 1 << 20;

const std::vector<uint8_t> &input() {
	static std::vector<uint8_t> data = [] {
		std::vector<uint8_t> bytes;
		bytes.reserve(INPUT_SIZE);
		// The fixed seed gives the same bytes on every run, so results can be compared.
		std::mt19937 rng(42);
		const char *words[] = { "node ", "scene ", "physics ", "render ", "transform ", "vector ", "signal ", "resource " };
		while ((int)bytes.size() < INPUT_SIZE) {
			// One pick in eight adds 16 random bytes, the others add a word of 5 to 10 characters,
			// so about a quarter of the buffer is noise.
			if (rng() % 8 == 0) {
				for (int i = 0; i < 16; i++) {
					bytes.push_back((uint8_t)rng());
				}
			} else {
				const char *w = words[rng() % 8];
				bytes.insert(bytes.end(), w, w + strlen(w));
			}
		}
		// The last append can overshoot by up to 15 bytes; this cuts the buffer to exactly
		// 1048576.
		bytes.resize(INPUT_SIZE);
		return bytes;
	}();
	return data;
}

void BM_Compress(benchmark::State &state) {
	const Compression::Mode mode = (Compression::Mode)state.range(0);
	const std::vector<uint8_t> &src = input();
	std::vector<uint8_t> dst(Compression::get_max_compressed_buffer_size(INPUT_SIZE, mode));
	int size = 0;
	for (auto _ : state) {
		size = Compression::compress(dst.data(), src.data(), INPUT_SIZE, mode);
		benchmark::DoNotOptimize(size);
	}
	// Throughput counts uncompressed bytes here and in BM_Decompress, so the two rates share a
	// scale.
	state.SetBytesProcessed(state.iterations() * INPUT_SIZE);
	// Packed size over original size: 0.25 means the output is a quarter of the input.
	state.counters["ratio"] = (double)size / INPUT_SIZE;
}

void BM_Decompress(benchmark::State &state) {
	const Compression::Mode mode = (Compression::Mode)state.range(0);
	const std::vector<uint8_t> &src = input();
	std::vector<uint8_t> packed(Compression::get_max_compressed_buffer_size(INPUT_SIZE, mode));
	const int packed_size = Compression::compress(packed.data(), src.data(), INPUT_SIZE, mode);
	std::vector<uint8_t> dst(INPUT_SIZE);
	for (auto _ : state) {
		int size = Compression::decompress(dst.data(), INPUT_SIZE, packed.data(), packed_size, mode);
		benchmark::DoNotOptimize(size);
	}
	state.SetBytesProcessed(state.iterations() * INPUT_SIZE);
}

// 0 FastLZ, 1 deflate, 2 Zstandard, 3 gzip.
BENCHMARK(BM_Compress)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decompress)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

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
