/*
 * Runs the four compression modes over sample data and checks round trips, buffer bounds, damaged
 * input, error reports and the zlib memory callbacks. The tests size the packed buffer with
 * get_max_compressed_buffer_size, compress into it, and hand the returned length to decompress.
 * FastLZ needs its own expectations because it pads sources shorter than 16 bytes. The Zstandard
 * settings are static and shared by the whole process, so the test that changes them also puts
 * them back.
 */
#include "core/io/compression.h"

#include "core/io/fastlz.h"
#include "core/os/memory.h"
#include "test_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

const Compression::Mode ALL_MODES[] = { Compression::MODE_FASTLZ, Compression::MODE_DEFLATE, Compression::MODE_ZSTD, Compression::MODE_GZIP };

// Inputs that reach the codecs' different paths: nothing, a few bytes, noise,
// long runs, and repeats farther apart than the near window of FastLZ.
std::vector<std::vector<uint8_t>> sample_inputs() {
	// The order matters to other tests: index 4 must stay the distant repeats and index 5 the word
	// text. The fixed seed makes each call return the same bytes.
	std::vector<std::vector<uint8_t>> inputs;
	inputs.push_back({});
	inputs.push_back({ 'a', 'b', 'c' });
	std::mt19937 rng(7);
	std::vector<uint8_t> noise(5000);
	for (uint8_t &b : noise) {
		b = (uint8_t)rng();
	}
	inputs.push_back(noise);
	inputs.push_back(std::vector<uint8_t>(70000, 'z'));
	std::vector<uint8_t> far(200000);
	std::vector<uint8_t> chunk(20000);
	for (uint8_t &b : chunk) {
		b = (uint8_t)rng();
	}
	// Ten copies of a 20000-byte random chunk, so a match lies 20000 bytes back.
	for (size_t i = 0; i < far.size(); i++) {
		far[i] = chunk[i % chunk.size()];
	}
	inputs.push_back(far);
	std::vector<uint8_t> text;
	const char *words[] = { "engine ", "scene ", "node ", "physics ", "render " };
	while (text.size() < 100000) {
		const char *w = words[rng() % 5];
		text.insert(text.end(), w, w + strlen(w));
	}
	inputs.push_back(text);
	return inputs;
}

TEST(Compression, EveryModeRoundTrips) {
	for (Compression::Mode mode : ALL_MODES) {
		for (const std::vector<uint8_t> &input : sample_inputs()) {
			const int size = (int)input.size();
			const int bound = Compression::get_max_compressed_buffer_size(size, mode);
			ASSERT_GT(bound, 0);
			std::vector<uint8_t> packed(bound);
			const int packed_size = Compression::compress(packed.data(), input.data(), size, mode);
			ASSERT_GT(packed_size, 0) << "mode " << mode << " size " << size;
			ASSERT_LE(packed_size, bound);

			// FastLZ pads short sources to 16 bytes.
			const int expected = (mode == Compression::MODE_FASTLZ && size < 16) ? 16 : size;
			// The extra byte keeps the vector from being empty when the expected size is 0, so
			// data() is a real address.
			std::vector<uint8_t> unpacked(expected + 1);
			const int unpacked_size = Compression::decompress(unpacked.data(), expected, packed.data(), packed_size, mode);
			ASSERT_EQ(unpacked_size, expected) << "mode " << mode << " size " << size;
			// Only the source bytes are compared, not FastLZ's padding. An empty input skips
			// memcmp, as its data() may be null.
			EXPECT_TRUE(size == 0 || memcmp(unpacked.data(), input.data(), size) == 0) << "mode " << mode << " size " << size;
		}
	}
}

// The FastLZ rows fit 6 percent growth, rounded down, with a floor of 66: 1000 gives 1060, and
// 65536 gives 69468. For Zstandard, 1000 gives 1000 + 3 + 63 = 1066; the last term shrinks as the
// size grows and is gone at 131072, where only size / 256 = 512 is added.
TEST(Compression, BoundsFollowTheCodecs) {
	struct Case {
		Compression::Mode mode;
		int size;
		int bound;
	} cases[] = {
		{ Compression::MODE_FASTLZ, 0, 66 },
		{ Compression::MODE_FASTLZ, 63, 66 },
		{ Compression::MODE_FASTLZ, 1000, 1060 },
		{ Compression::MODE_FASTLZ, 65536, 69468 },
		{ Compression::MODE_ZSTD, 0, 64 },
		{ Compression::MODE_ZSTD, 1000, 1066 },
		{ Compression::MODE_ZSTD, 131072, 131584 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Compression::get_max_compressed_buffer_size(c.size, c.mode), c.bound) << c.mode << " " << c.size;
	}
	EXPECT_GT(Compression::get_max_compressed_buffer_size(1000, Compression::MODE_DEFLATE), 1000);
	// The gzip header and trailer are longer than those of zlib, so the same size needs a larger
	// bound.
	EXPECT_GT(Compression::get_max_compressed_buffer_size(1000, Compression::MODE_GZIP), Compression::get_max_compressed_buffer_size(1000, Compression::MODE_DEFLATE));
}

TEST(Compression, FastlzShortSourcesDecodeToSixteenBytes) {
	const uint8_t src[3] = { 1, 2, 3 };
	uint8_t packed[66];
	const int packed_size = Compression::compress(packed, src, 3, Compression::MODE_FASTLZ);
	ASSERT_GT(packed_size, 0);
	// The top three bits of the first byte hold the level minus one, so 0 here is level 1 and 1
	// below is level 2.
	EXPECT_EQ(packed[0] >> 5, 0); // level 1

	// The sixth byte lies past the capacity of 5 given below and must keep its 9.
	uint8_t out[6] = { 9, 9, 9, 9, 9, 9 };
	// The result is the padded size, not the number of bytes stored: three source bytes and 13
	// zeros make 16, though only five fit in the output.
	EXPECT_EQ(Compression::decompress(out, 5, packed, packed_size, Compression::MODE_FASTLZ), 16);
	EXPECT_EQ(out[2], 3);
	EXPECT_EQ(out[4], 0);
	EXPECT_EQ(out[5], 9);

	// Large sources use level 2, named in the first byte.
	std::vector<uint8_t> big(70000, 'q');
	std::vector<uint8_t> big_packed(Compression::get_max_compressed_buffer_size(70000, Compression::MODE_FASTLZ));
	ASSERT_GT(Compression::compress(big_packed.data(), big.data(), 70000, Compression::MODE_FASTLZ), 0);
	EXPECT_EQ(big_packed[0] >> 5, 1);
}

TEST(Compression, DamagedStreamsNeverWritePastTheCapacity) {
	std::mt19937 rng(11);
	std::vector<uint8_t> input = sample_inputs()[5];
	for (Compression::Mode mode : ALL_MODES) {
		std::vector<uint8_t> packed(Compression::get_max_compressed_buffer_size((int)input.size(), mode));
		const int packed_size = Compression::compress(packed.data(), input.data(), (int)input.size(), mode);
		ASSERT_GT(packed_size, 0);
		QuietReports quiet;
		for (int trial = 0; trial < 200; trial++) {
			// Each trial starts from an intact copy, so damage does not add up.
			std::vector<uint8_t> damaged(packed.begin(), packed.begin() + packed_size);
			// Odd trials cut the stream to a random shorter length, possibly 0; even trials
			// overwrite eight random positions and keep the length.
			if (trial % 2) {
				damaged.resize(rng() % damaged.size());
			} else {
				for (int k = 0; k < 8; k++) {
					damaged[rng() % damaged.size()] = (uint8_t)rng();
				}
			}
			// Less than the full input size, so even a stream that survived its damage meets a
			// destination that is too small.
			const int capacity = (int)(rng() % input.size());
			// Exactly sized so the sanitizers catch any write past it.
			std::vector<uint8_t> out(capacity);
			const int result = Compression::decompress(out.data(), capacity, damaged.data(), (int)damaged.size(), mode);
			// Negative error results pass as well. The 16 allows for FastLZ, which can return its
			// padded size for a smaller capacity.
			EXPECT_LE(result, MAX(capacity, 16));
		}
	}
}

TEST(Compression, FailuresAreReportedWhereTheyShouldBe) {
	QuietReports quiet;
	ReportCapture capture;
	uint8_t buffer[64] = {};
	EXPECT_EQ(Compression::get_max_compressed_buffer_size(10, (Compression::Mode)4), -1);
	EXPECT_EQ(Compression::compress(buffer, buffer, 10, (Compression::Mode)4), -1);
	EXPECT_EQ(Compression::decompress(buffer, 10, buffer, 10, (Compression::Mode)4), -1);
	// One report for each of the three calls with an unknown mode.
	ASSERT_EQ(capture.count(), 3u);
	EXPECT_EQ(capture.last().error, "Method failed. Returning: -1");
	EXPECT_EQ(capture.last().function, "decompress");

	const uint8_t text[] = "hello hello hello hello";
	uint8_t gz[128];
	// sizeof counts the terminating zero, so 24 bytes are packed and must come back.
	const int gz_size = Compression::compress(gz, text, sizeof(text), Compression::MODE_GZIP);
	ASSERT_GT(gz_size, 0);
	EXPECT_EQ(gz[0], 0x1F);
	uint8_t out[64];
	// A gzip member is not a zlib stream; a too small destination fails too.
	EXPECT_EQ(Compression::decompress(out, 64, gz, gz_size, Compression::MODE_DEFLATE), -1);
	// The 1 is zlib's Z_STREAM_END, so anything short of a complete stream counts as a failure.
	EXPECT_EQ(capture.last().error, "Condition \"err != 1\" is true. Returned: -1");
	EXPECT_EQ(Compression::decompress(out, 4, gz, gz_size, Compression::MODE_GZIP), -1);
	EXPECT_EQ(Compression::decompress(out, 64, gz, gz_size, Compression::MODE_GZIP), (int)sizeof(text));

	EXPECT_LT(Compression::decompress(out, 64, text, sizeof(text), Compression::MODE_ZSTD), 0);
	// 0xE0 >> 5 is 7, which names neither level, and FastLZ answers with 0 instead of a negative
	// value.
	EXPECT_EQ(fastlz_decompress("\xE0", 1, out, 64), 0);
}

TEST(Compression, LongDistanceMatchingSettingsRoundTrip) {
	Compression::zstd_long_distance_matching = true;
	// A window of 2^20 bytes covers the whole 200000-byte input, including its repeats 20000 bytes
	// apart.
	Compression::zstd_window_log_size = 20;
	std::vector<uint8_t> input = sample_inputs()[4];
	std::vector<uint8_t> packed(Compression::get_max_compressed_buffer_size((int)input.size(), Compression::MODE_ZSTD));
	const int packed_size = Compression::compress(packed.data(), input.data(), (int)input.size(), Compression::MODE_ZSTD);
	std::vector<uint8_t> out(input.size());
	const int out_size = Compression::decompress(out.data(), (int)out.size(), packed.data(), packed_size, Compression::MODE_ZSTD);
	// Restored before the first ASSERT, which would leave the function on failure and pass the
	// changed settings on to later tests.
	Compression::zstd_long_distance_matching = false;
	Compression::zstd_window_log_size = 27;
	ASSERT_GT(packed_size, 0);
	EXPECT_EQ(out_size, (int)input.size());
	EXPECT_EQ(out, input);
}

TEST(Compression, ZlibCallbacksZeroFillFromTheEngineAllocator) {
	const uint64_t before = Memory::get_allocation_count();
	// zlib asks for a count and an item size: 4 items of 8 bytes are the 32 bytes checked below.
	uint8_t *block = (uint8_t *)Compression::zlib_alloc(nullptr, 4, 8);
	ASSERT_NE(block, nullptr);
	EXPECT_EQ(Memory::get_allocation_count(), before + 1);
	for (int i = 0; i < 32; i++) {
		EXPECT_EQ(block[i], 0);
	}
	Compression::zlib_free(nullptr, block);
	// The count returning to its start shows that the block was released through the allocator
	// that provided it.
	EXPECT_EQ(Memory::get_allocation_count(), before);
}

} // namespace
