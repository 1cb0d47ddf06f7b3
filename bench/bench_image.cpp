// Image resizing, format conversion and mipmap generation on a 1024 x 1024
// RGBA8 image, with a plain byte loop of the RGBA8 to RGB8 conversion as the
// reference for memory speed.

#include "core/class_db.h"
#include "core/image.h"
#include "core/os/os.h"
#include "core/string_name.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times image operations that change an image in place. make_source() builds one pseudo-random
// image per benchmark run, and each iteration works on a duplicate of it, made while the timer is
// paused, so that every pass starts from the same unmodified pixels. Resizing goes through a
// shared helper that takes the filter and the target size. The plain loop uses its own vectors and
// gives the conversion a baseline.
const int SIZE = 1024;

Ref<Image> make_source() {
	Ref<Image> image;
	image.instance();
	image->create(SIZE, SIZE, false, Image::FORMAT_RGBA8);
	// The blank image serves to obtain a buffer of the right length, 1024 * 1024 * 4 = 4194304
	// bytes.
	PoolVector<uint8_t> data = image->get_data();
	{
		// The inner scope ends write access before the buffer is passed to create() below.
		PoolVector<uint8_t>::Write w = data.write();
		uint32_t seed = 12345;
		for (int i = 0; i < data.size(); i++) {
			seed = seed * 1103515245u + 12345u;
			// Takes the top byte, as the low bits of such a generator repeat with short periods.
			// The first step from 12345 yields 3554416254, whose top byte is 211.
			w[i] = uint8_t(seed >> 24);
		}
	}
	image->create(SIZE, SIZE, false, Image::FORMAT_RGBA8, data);
	return image;
}

void resize_benchmark(benchmark::State &state, Image::Interpolation p_interpolation, int p_target) {
	const Ref<Image> source = make_source();
	for (auto _ : state) {
		state.PauseTiming();
		// Without a fresh copy, the second iteration would resize an image that already has the
		// target size.
		Ref<Image> image = source->duplicate();
		state.ResumeTiming();
		image->resize(p_target, p_target, p_interpolation);
		benchmark::DoNotOptimize(image->get_data().size());
	}
}

void BM_ResizeBilinearDown(benchmark::State &state) {
	// The target is 1024 / 2 + 17 = 529, so the scale is not an exact half and sample positions
	// fall unevenly between source pixels.
	resize_benchmark(state, Image::INTERPOLATE_BILINEAR, SIZE / 2 + 17);
}
BENCHMARK(BM_ResizeBilinearDown)->Unit(benchmark::kMillisecond);

void BM_ResizeBilinearUp(benchmark::State &state) {
	// The target is 1024 * 3 / 2 = 1536 pixels a side.
	resize_benchmark(state, Image::INTERPOLATE_BILINEAR, SIZE * 3 / 2);
}
BENCHMARK(BM_ResizeBilinearUp)->Unit(benchmark::kMillisecond);

void BM_ResizeLanczosDown(benchmark::State &state) {
	resize_benchmark(state, Image::INTERPOLATE_LANCZOS, SIZE / 2 + 17);
}
BENCHMARK(BM_ResizeLanczosDown)->Unit(benchmark::kMillisecond);

void BM_ResizeLanczosUp(benchmark::State &state) {
	resize_benchmark(state, Image::INTERPOLATE_LANCZOS, SIZE * 3 / 2);
}
BENCHMARK(BM_ResizeLanczosUp)->Unit(benchmark::kMillisecond);

void BM_ConvertRGBA8ToRGB8(benchmark::State &state) {
	const Ref<Image> source = make_source();
	for (auto _ : state) {
		state.PauseTiming();
		Ref<Image> image = source->duplicate();
		state.ResumeTiming();
		image->convert(Image::FORMAT_RGB8);
		benchmark::DoNotOptimize(image->get_data().size());
	}
	// Counts the four source bytes per pixel, not the three written; the reference loop counts the
	// same way, so the rates compare directly.
	state.SetBytesProcessed(int64_t(state.iterations()) * SIZE * SIZE * 4);
}
BENCHMARK(BM_ConvertRGBA8ToRGB8)->Unit(benchmark::kMillisecond);

// The reference: the same conversion as a plain loop over std::vector.
void BM_ReferenceRGBA8ToRGB8Loop(benchmark::State &state) {
	std::vector<uint8_t> src(size_t(SIZE) * SIZE * 4, 7);
	for (auto _ : state) {
		// Allocated inside the loop, so the reference also pays for obtaining and zeroing its
		// output.
		std::vector<uint8_t> dst(size_t(SIZE) * SIZE * 3);
		for (size_t i = 0; i < size_t(SIZE) * SIZE; i++) {
			// Pixel 2 copies source bytes 8 to 10 to output bytes 6 to 8 and drops the alpha at
			// byte 11.
			dst[i * 3] = src[i * 4];
			dst[i * 3 + 1] = src[i * 4 + 1];
			dst[i * 3 + 2] = src[i * 4 + 2];
		}
		benchmark::DoNotOptimize(dst.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * SIZE * SIZE * 4);
}
BENCHMARK(BM_ReferenceRGBA8ToRGB8Loop)->Unit(benchmark::kMillisecond);

void BM_GenerateMipmaps(benchmark::State &state) {
	const Ref<Image> source = make_source();
	for (auto _ : state) {
		state.PauseTiming();
		Ref<Image> image = source->duplicate();
		state.ResumeTiming();
		image->generate_mipmaps();
		benchmark::DoNotOptimize(image->get_data().size());
	}
}
BENCHMARK(BM_GenerateMipmaps)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
	OS os;
	MemoryPool::setup();
	StringName::setup();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	// Class data is cleaned up while the StringName table and the memory pool still exist.
	ClassDB::cleanup();
	StringName::cleanup();
	MemoryPool::cleanup();
	return 0;
}
