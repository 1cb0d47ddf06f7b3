/*
 * Checks the Image class from its format tables up to its loading hooks: the bytes a size, format
 * and mipmap chain need, creation from nothing or from given data, locking, dictionary conversion
 * and the installable codec functions. make_image and image_bytes turn literal bytes into images
 * and back, so most results are compared byte by byte. Image data is shared between copies until
 * one is written, and a lock is what gives an image its private data. Refusals are checked twice,
 * by the captured report and by the image keeping its old contents.
 */
#include "core/image.h"

#include "test_image.h"
#include "test_utils.h"

#include <gtest/gtest.h>

// A limit of -1 asks for the chain down to 1 x 1 and 0 for the base alone; levels counts the
// mipmaps without the base. For example, 5 x 3 RGB8 takes 45 + 6 + 3 = 54 bytes with 2 levels.
TEST(ImageFormat, SizesOfLevelsAndChains) {
	struct Case {
		int width, height;
		Image::Format format;
		int limit;
		int bytes;
		int levels;
	};
	// Block formats round each side up to a multiple of 4: 6 x 6 DXT1 is stored as 8 x 8 at half a
	// byte per pixel, 32 bytes, and the small levels of the 8 x 8 chain still take a whole block
	// each, 32 + 8 + 8 + 8 = 56. The PVRTC2 chain is 256 + 64 + 16 + 4 + 4 + 4 = 348. The RGBH row
	// ends one below the largest 32-bit int, so the sum is tested right at the edge.
	const Case cases[] = {
		{ 4, 4, Image::FORMAT_RGBA8, -1, 84, 2 },
		{ 5, 3, Image::FORMAT_RGB8, -1, 54, 2 },
		{ 8, 8, Image::FORMAT_DXT1, -1, 56, 3 },
		{ 16, 8, Image::FORMAT_PVRTC2, 0, 32, 0 },
		{ 3, 3, Image::FORMAT_DXT3, 0, 16, 0 },
		{ 1, 1, Image::FORMAT_DXT1, 0, 8, 0 },
		{ 1, 1, Image::FORMAT_DXT5, 0, 16, 0 },
		{ 1, 1, Image::FORMAT_PVRTC2, 0, 4, 0 },
		{ 6, 6, Image::FORMAT_DXT1, 0, 32, 0 },
		{ 32, 32, Image::FORMAT_PVRTC2, -1, 348, 5 },
		{ 256, 1, Image::FORMAT_L8, -1, 511, 8 },
		{ 4, 4, Image::FORMAT_RGBA8, 0, 64, 0 },
		{ 16384, 16384, Image::FORMAT_RGBH, -1, 2147483646, 14 },
	};
	for (const Case &c : cases) {
		int levels = -1;
		EXPECT_EQ(Image::compute_data_size(c.width, c.height, c.format, levels, c.limit), c.bytes) << c.width << "x" << c.height << " " << c.format;
		EXPECT_EQ(levels, c.levels);
	}
	// Too large for 32 bits: seen in 64 bits.
	int levels = 0;
	// 16384 * 16384 pixels of 16 bytes make 2^32, which would wrap to 0 in 32 bits and pass for a
	// tiny size.
	EXPECT_GT(Image::compute_data_size_64(16384, 16384, Image::FORMAT_RGBAF, levels, 0), int64_t(INT32_MAX));
}

TEST(ImageFormat, TableQueriesAndNames) {
	EXPECT_EQ(Image::get_format_pixel_size(Image::FORMAT_RGBF), 12);
	// The right shift scales the size of formats that need less than a byte per pixel: 2 divides
	// by four, for 2 bits per pixel, and 1 by two, for 4 bits.
	EXPECT_EQ(Image::get_format_pixel_rshift(Image::FORMAT_PVRTC2A), 2);
	EXPECT_EQ(Image::get_format_pixel_rshift(Image::FORMAT_ETC2_RGB8A1), 1);
	EXPECT_EQ(Image::get_format_block_size(Image::FORMAT_ETC), 4);
	EXPECT_EQ(Image::get_format_block_size(Image::FORMAT_RGBE9995), 1);
	int w = 0, h = 0;
	Image::get_format_min_pixel_size(Image::FORMAT_PVRTC2, w, h);
	EXPECT_EQ(w, 16);
	EXPECT_EQ(h, 8);
	Image::get_format_min_pixel_size(Image::FORMAT_PVRTC4A, w, h);
	EXPECT_EQ(w, 8);
	EXPECT_EQ(h, 8);
	// 40 lies beyond FORMAT_MAX, and the size query answers 0 for it.
	EXPECT_EQ(Image::get_format_pixel_size(Image::Format(40)), 0);
	EXPECT_TRUE(Image::_can_modify(Image::FORMAT_RGBE9995));
	EXPECT_FALSE(Image::_can_modify(Image::FORMAT_DXT1));

	EXPECT_EQ(Image::get_format_name(Image::FORMAT_DXT1), "DXT1 RGB8");
	EXPECT_EQ(Image::get_format_name(Image::FORMAT_RG8), "RedGreen");
	EXPECT_EQ(Image::get_format_name(Image::FORMAT_ETC2_RGB8A1), "ETC2_RGB8A1");
	QuietReports quiet;
	ReportCapture capture;
	EXPECT_EQ(Image::get_format_name(Image::FORMAT_MAX), "");
	EXPECT_EQ(Image::get_format_name(Image::Format(-1)), "");
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.last().error, "Index p_format = -1 is out of bounds (FORMAT_MAX = 37).");
}

TEST(ImageFormat, MipmapCountsAndOffsets) {
	Image one(1, 1, true, Image::FORMAT_RGBA8);
	// A 1 x 1 image cannot be halved, so asking for mipmaps adds none and the data stays at one
	// 4-byte pixel.
	EXPECT_EQ(one.get_mipmap_count(), 0);
	EXPECT_EQ(one.get_data().size(), 4);

	Image rgba(4, 4, true, Image::FORMAT_RGBA8);
	EXPECT_EQ(rgba.get_mipmap_count(), 2);
	EXPECT_EQ(rgba.get_mipmap_offset(0), 0);
	// The base takes 4 * 4 * 4 = 64 bytes and level 1 takes 16, so level 2 starts at 80.
	EXPECT_EQ(rgba.get_mipmap_offset(1), 64);
	EXPECT_EQ(rgba.get_mipmap_offset(2), 80);

	Image wide(256, 64, true, Image::FORMAT_L8);
	// The longer side sets the count: 256 reaches 1 after eight halvings, 64 already after six.
	EXPECT_EQ(wide.get_mipmap_count(), 8);

	// The offsets stop halving at the smallest PVRTC level.
	Image pvrtc(32, 32, true, Image::FORMAT_PVRTC2);
	EXPECT_EQ(pvrtc.get_data().size(), 348);
	EXPECT_EQ(pvrtc.get_mipmap_count(), 5);
	EXPECT_EQ(pvrtc.get_mipmap_offset(3), 352);

	QuietReports quiet;
	ReportCapture capture;
	// The base is level 0, so the valid indices run from 0 up to and including the mipmap count,
	// here 0 to 2.
	EXPECT_EQ(rgba.get_mipmap_offset(3), -1);
	EXPECT_EQ(capture.last().error, "Index p_mipmap = 3 is out of bounds (get_mipmap_count() + 1 = 3).");
	Image plain(4, 4, false, Image::FORMAT_RGBA8);
	EXPECT_EQ(plain.get_mipmap_offset(1), -1);
	EXPECT_EQ(plain.get_mipmap_offset(0), 0);
}

// Both sides must lie within 1 to 16384 and the total must fit in 32 bits. A refused call leaves
// the image as it was: still empty at first, still 3 wide once it has been created.
TEST(ImageCreate, ChecksAndZeroedData) {
	QuietReports quiet;
	ReportCapture capture;
	Ref<Image> image;
	image.instance();
	EXPECT_TRUE(image->is_empty());
	EXPECT_EQ(image->get_format(), Image::FORMAT_L8);

	image->create(0, 10, false, Image::FORMAT_RGBA8);
	EXPECT_EQ(capture.last().error, "Condition \"p_width <= 0\" is true.");
	image->create(16385, 1, false, Image::FORMAT_RGBA8);
	EXPECT_EQ(capture.last().error, "Condition \"p_width > MAX_WIDTH\" is true.");
	image->create(1, 16385, false, Image::FORMAT_RGBA8);
	EXPECT_EQ(capture.last().error, "Condition \"p_height > MAX_HEIGHT\" is true.");
	// The byte size would not fit in 32 bits: refused, nothing allocated.
	image->create(16384, 16384, false, Image::FORMAT_RGBAF);
	EXPECT_TRUE(image->is_empty());

	image->create(3, 2, true, Image::FORMAT_RGB8);
	EXPECT_EQ(image->get_width(), 3);
	EXPECT_EQ(image->get_height(), 2);
	EXPECT_EQ(image->get_size(), Vector2(3, 2));
	EXPECT_TRUE(image->has_mipmaps());
	// Six RGB pixels take 18 bytes and the single 1 x 1 level 3 more, all zeroed.
	EXPECT_EQ(image_bytes(image), std::vector<uint8_t>(18 + 3, 0));

	// A locked image refuses the empty form and keeps its contents.
	image->lock();
	image->create(8, 8, false, Image::FORMAT_L8);
	EXPECT_EQ(capture.last().error, "Condition \"write_lock.ptr()\" is true.");
	EXPECT_EQ(image->get_width(), 3);
	image->unlock();
}

TEST(ImageCreate, LargestL8Image) {
	// Both sides are at their limit; with one byte per pixel the total of 2^28 bytes still fits.
	Image image(16384, 16384, false, Image::FORMAT_L8);
	EXPECT_EQ(image.get_data().size(), 268435456);
}

TEST(ImageCreate, FromDataSharesTheArray) {
	QuietReports quiet;
	ReportCapture capture;
	PoolVector<uint8_t> bytes;
	// 64 bytes cover the 4 x 4 base, but with mipmaps the array must hold exactly 84, so the first
	// create is refused.
	bytes.resize(64);
	Ref<Image> image;
	image.instance();
	image->create(4, 4, true, Image::FORMAT_RGBA8, bytes);
	EXPECT_EQ(capture.last().error, "Condition \"p_data.size() != size\" is true.");
	EXPECT_TRUE(image->is_empty());

	bytes.resize(84);
	image->create(4, 4, true, Image::FORMAT_RGBA8, bytes);
	// Equal pointers show that the image took the array over without copying it.
	EXPECT_EQ(image->get_data().read().ptr(), bytes.read().ptr());

	// Replacing the data of a locked image moves the lock to the new data.
	image->lock();
	image->create(2, 2, false, Image::FORMAT_L8, make_image(2, 2, Image::FORMAT_L8, { 1, 2, 3, 4 })->get_data());
	EXPECT_TRUE(image->is_locked());
	// Reads the fourth new byte; a lock left on the old array would look into the replaced data.
	EXPECT_FLOAT_EQ(image->get_pixel(1, 1).r, 4 / 255.0f);
	image->unlock();
}

TEST(ImageCreate, ClearMipmapsDuplicateAndCopy) {
	// Two base pixels followed by one mipmap pixel, the 15.
	Ref<Image> image = make_image(2, 1, Image::FORMAT_L8, { 10, 20, 15 }, true);
	Ref<Image> copy = image->duplicate();
	EXPECT_EQ(copy->get_width(), 2);
	EXPECT_TRUE(copy->has_mipmaps());
	EXPECT_FALSE(copy->is_locked());
	copy->lock();
	copy->set_pixel(0, 0, Color(1, 1, 1));
	copy->unlock();
	EXPECT_EQ(image_bytes(image), (std::vector<uint8_t>{ 10, 20, 15 }));
	// Writing through the copy's lock split the data that both images shared. set_pixel changed
	// the base level and left the mipmap byte 15 alone.
	EXPECT_EQ(image_bytes(copy), (std::vector<uint8_t>{ 255, 20, 15 }));

	image->clear_mipmaps();
	EXPECT_FALSE(image->has_mipmaps());
	EXPECT_EQ(image_bytes(image), (std::vector<uint8_t>{ 10, 20 }));
	// A second call finds no mipmaps and must not cut into the base pixels.
	image->clear_mipmaps();
	EXPECT_EQ(image->get_data().size(), 2);

	Ref<Image> target;
	target.instance();
	target->copy_internals_from(copy);
	EXPECT_EQ(target->get_format(), Image::FORMAT_L8);
	EXPECT_EQ(image_bytes(target), image_bytes(copy));
	QuietReports quiet;
	ReportCapture capture;
	target->copy_internals_from(Ref<Image>());
	EXPECT_EQ(capture.last().error, "Condition \"p_image.is_null()\" is true.");
}

TEST(ImageLock, LockUnlock) {
	QuietReports quiet;
	ReportCapture capture;
	Ref<Image> empty;
	empty.instance();
	// Without data there is nothing for a lock to point at, so the image reports and stays
	// unlocked.
	empty->lock();
	EXPECT_EQ(capture.last().error, "Condition \"data.size() == 0\" is true.");
	EXPECT_FALSE(empty->is_locked());

	Ref<Image> image = make_image(1, 1, Image::FORMAT_L8, { 7 });
	Ref<Image> shared = image->duplicate();
	image->lock();
	// Locks do not nest: after two calls a single unlock releases the image, and unlocking it once
	// more is accepted.
	image->lock();
	EXPECT_TRUE(image->is_locked());
	image->set_pixel(0, 0, Color(0, 0, 0));
	image->unlock();
	EXPECT_FALSE(image->is_locked());
	image->unlock();
	// The lock made the data private: the copy keeps its byte.
	EXPECT_EQ(image_bytes(shared), std::vector<uint8_t>{ 7 });
	EXPECT_EQ(image_bytes(image), std::vector<uint8_t>{ 0 });
}

TEST(ImageData, DictionaryRoundTrip) {
	Ref<Image> image = make_image(2, 2, Image::FORMAT_RGBA8, std::vector<uint8_t>(16 + 4, 9), true);
	Dictionary d = image->_get_data();
	ASSERT_EQ(d.size(), 5);
	Array keys = d.keys();
	// The order of the keys is part of the check, with width first and data last.
	EXPECT_EQ(String(keys[0]), "width");
	EXPECT_EQ(String(keys[4]), "data");
	EXPECT_EQ(String(d["format"]), "RGBA8");

	Ref<Image> restored;
	restored.instance();
	restored->_set_data(d);
	EXPECT_EQ(restored->get_width(), 2);
	EXPECT_TRUE(restored->has_mipmaps());
	EXPECT_EQ(image_bytes(restored), image_bytes(image));

	// Compressed formats round-trip too.
	PoolVector<uint8_t> blocks;
	blocks.resize(16);
	Ref<Image> dxt;
	dxt.instance();
	dxt->create(4, 4, false, Image::FORMAT_DXT5, blocks);
	// restored still holds the first image, so this also shows that _set_data replaces earlier
	// contents and format.
	restored->_set_data(dxt->_get_data());
	EXPECT_EQ(restored->get_format(), Image::FORMAT_DXT5);
}

TEST(ImageData, DictionaryRefusals) {
	QuietReports quiet;
	ReportCapture capture;
	Ref<Image> empty;
	empty.instance();
	Dictionary d = empty->_get_data();
	EXPECT_EQ(int(d["width"]), 0);
	EXPECT_EQ(String(d["format"]), "Lum8");
	Ref<Image> image = make_image(1, 1, Image::FORMAT_L8, { 5 });
	// An empty image can be written to a dictionary but not read back, because its width of 0
	// fails the size check of create.
	image->_set_data(d);
	EXPECT_EQ(capture.last().error, "Condition \"p_width <= 0\" is true.");

	Dictionary bad = image->_get_data();
	bad["format"] = "Lum9";
	image->_set_data(bad);
	EXPECT_EQ(capture.last().error, "Condition \"ddformat == FORMAT_MAX\" is true.");
	// Formats are stored by name, so a number in that place is not recognised.
	bad["format"] = 0;
	image->_set_data(bad);
	EXPECT_EQ(capture.last().error, "Condition \"ddformat == FORMAT_MAX\" is true.");
	// The format is still the bad 0, yet the report names mipmaps: the keys are checked before the
	// format is looked up.
	bad.erase("mipmaps");
	image->_set_data(bad);
	EXPECT_EQ(capture.last().error, "Condition \"!p_data.has(\"mipmaps\")\" is true.");
	// None of the four refused dictionaries touched the pixel.
	EXPECT_EQ(image_bytes(image), std::vector<uint8_t>{ 5 });
}

static Ref<Image> fake_png_loader(const uint8_t *p_data, int p_size) {
	if (p_data[0] != 'I') {
		return Ref<Image>();
	}
	return make_image(1, 1, Image::FORMAT_L8, { uint8_t(p_size) });
}

// Counts the hook's calls, since the fake leaves the image unchanged. It is not reset, so another
// test using the fake would alter the expected count of 1.
static int compress_calls = 0;
static void fake_compressor(Image *p_image) {
	compress_calls++;
}

// The hooks are static function pointers shared by all images in the process. The first half needs
// them unset and checks the errors for that; the second half installs two fakes and follows data
// through them.
TEST(ImageHooks, MissingAndInstalledHooks) {
	QuietReports quiet;
	ReportCapture capture;
	Ref<Image> image = make_image(1, 1, Image::FORMAT_RGBA8, { 1, 2, 3, 4 });
	EXPECT_EQ(image->decompress(), ERR_UNAVAILABLE);
	EXPECT_EQ(image->compress(Image::COMPRESS_ETC, Image::COMPRESS_SOURCE_GENERIC, 0.7f), ERR_UNAVAILABLE);
	EXPECT_EQ(capture.last().error, "Condition \"!_image_compress_etc1_func\" is true. Returned: ERR_UNAVAILABLE");
	EXPECT_EQ(image->compress(Image::CompressMode(9), Image::COMPRESS_SOURCE_GENERIC, 0.7f), OK);
	EXPECT_EQ(image->save_exr("user://x.exr", false), ERR_UNAVAILABLE);
	EXPECT_EQ(image->save_png_to_buffer().size(), 0);
	EXPECT_EQ(image->save_png("user://x.png"), ERR_UNAVAILABLE);

	// The PNG path refuses an empty buffer before it looks at the loader, while the TGA path below
	// asks for its hook first, so the same empty input gives different errors.
	EXPECT_EQ(image->load_png_from_buffer(PoolVector<uint8_t>()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last().error, "Condition \"buffer_size == 0\" is true. Returned: ERR_INVALID_PARAMETER");
	PoolVector<uint8_t> bytes;
	bytes.push_back('I');
	bytes.push_back('x');
	EXPECT_EQ(image->load_webp_from_buffer(bytes), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last().error, "Condition \"!p_loader\" is true. Returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(image->load_tga_from_buffer(PoolVector<uint8_t>()), ERR_UNAVAILABLE);
	EXPECT_EQ(capture.last().error, "Parameter \"_tga_mem_loader_func\" is null.");

	// The fakes stay installed until they are reset at the end. The checks in between are EXPECTs,
	// which do not leave the test early, so the reset is reached even when one fails.
	Image::_png_mem_loader_func = &fake_png_loader;
	Image::_image_compress_pvrtc4_func = &fake_compressor;
	EXPECT_EQ(image->load_png_from_buffer(bytes), OK);
	EXPECT_EQ(image->get_format(), Image::FORMAT_L8);
	// Two bytes went in, so the decoded pixel is 2, and the former RGBA8 contents are gone.
	EXPECT_EQ(image_bytes(image), std::vector<uint8_t>{ 2 });
	// The changed first byte makes the fake return null, which becomes ERR_PARSE_ERROR, and the
	// image keeps its last good contents.
	bytes.set(0, 'X');
	EXPECT_EQ(image->load_png_from_buffer(bytes), ERR_PARSE_ERROR);
	EXPECT_EQ(image_bytes(image), std::vector<uint8_t>{ 2 });
	EXPECT_EQ(image->compress(Image::COMPRESS_PVRTC4, Image::COMPRESS_SOURCE_GENERIC, 0.7f), OK);
	EXPECT_EQ(compress_calls, 1);

	// The constructor from encoded bytes goes through the PNG hook.
	const uint8_t encoded[] = { 'I', 0 };
	Ref<Image> decoded = memnew(Image(encoded));
	// The pixel is the low byte of the length the hook received; the constructor was given no
	// length, and a value of -1 gives 255.
	EXPECT_EQ(image_bytes(decoded), std::vector<uint8_t>{ 255 });
	Image::_png_mem_loader_func = nullptr;
	Image::_image_compress_pvrtc4_func = nullptr;
}
