/*
 * Checks that Image can be used through its ClassDB registration alone: method names, flags,
 * default arguments, constants and the stored data property. The fixture registers Image before
 * each test, and a helper then looks a method up by name and calls it with Variants instead of
 * through its C++ signature. Expected values are written out as literals, so a renamed binding or
 * a shifted enum value fails here.
 */
#include "core/class_db.h"
#include "core/image.h"
#include "core/method_bind.h"

#include "test_image.h"
#include "test_utils.h"

#include <gtest/gtest.h>

namespace {

class ImageBindings : public testing::Test {
protected:
	// Runs before each of the fixture's tests, so registering Image again in the same process has
	// to work.
	void SetUp() override { ClassDB::register_class<Image>(); }
};

// A bound call takes an array of pointers, so args points into p_args, which outlives the call. An
// unknown name fails the test and yields a nil Variant instead of dereferencing null.
Variant call(const Ref<Image> &p_image, const char *p_method, const std::vector<Variant> &p_args) {
	MethodBind *bind = ClassDB::get_method("Image", p_method);
	EXPECT_NE(bind, nullptr) << p_method;
	if (!bind) {
		return Variant();
	}
	std::vector<const Variant *> args;
	for (const Variant &arg : p_args) {
		args.push_back(&arg);
	}
	Variant::CallError error;
	return bind->call(p_image.ptr(), args.data(), int(args.size()), error);
}

} // namespace

TEST_F(ImageBindings, MethodsAndDefaults) {
	const char *const names[] = { "get_width", "get_height", "get_size", "has_mipmaps", "get_format", "get_data", "convert", "get_mipmap_offset", "resize_to_po2", "resize", "shrink_x2", "expand_x2_hq2x", "crop", "flip_x", "flip_y", "generate_mipmaps", "clear_mipmaps", "create", "create_from_data", "is_empty", "load", "save_png", "save_png_to_buffer", "save_exr", "detect_alpha", "is_invisible", "compress", "decompress", "is_compressed", "fix_alpha_edges", "premultiply_alpha", "srgb_to_linear", "normalmap_to_xy", "rgbe_to_srgb", "bumpmap_to_normalmap", "blit_rect", "blit_rect_mask", "blend_rect", "blend_rect_mask", "fill", "get_used_rect", "get_rect", "copy_from", "_set_data", "_get_data", "lock", "unlock", "get_pixelv", "get_pixel", "set_pixelv", "set_pixel", "load_png_from_buffer", "load_jpg_from_buffer", "load_webp_from_buffer", "load_tga_from_buffer", "load_bmp_from_buffer" };
	EXPECT_EQ(sizeof(names) / sizeof(names[0]), 56u);
	for (const char *name : names) {
		MethodBind *bind = ClassDB::get_method("Image", name);
		ASSERT_NE(bind, nullptr) << name;
		EXPECT_EQ(bind->get_method_flags(), uint32_t(METHOD_FLAGS_DEFAULT)) << name;
	}
	// Indexes count from the first argument: 2 is the third argument of resize, which the
	// two-argument call below leaves to its default.
	EXPECT_EQ(ClassDB::get_method("Image", "resize")->get_default_argument(2), Variant(1));
	EXPECT_EQ(ClassDB::get_method("Image", "resize_to_po2")->get_default_argument(0), Variant(false));
	EXPECT_EQ(ClassDB::get_method("Image", "bumpmap_to_normalmap")->get_default_argument(0), Variant(1.0));
	EXPECT_EQ(ClassDB::get_method("Image", "compress")->get_default_count(), 0);

	Ref<Image> image;
	image.instance();
	call(image, "create", { 4, 2, false, Image::FORMAT_RGBA8 });
	EXPECT_EQ(call(image, "get_size", {}), Variant(Vector2(4, 2)));
	call(image, "resize", { 8, 4 });
	EXPECT_EQ(int(call(image, "get_width", {})), 8);
	// 8 and 4 are already powers of two, so the height stays 4.
	call(image, "resize_to_po2", {});
	EXPECT_EQ(int(call(image, "get_height", {})), 4);
	EXPECT_EQ(int(call(image, "save_exr", { "user://never.exr" })), int(ERR_UNAVAILABLE));
	EXPECT_EQ(int(call(image, "generate_mipmaps", {})), int(OK));

	QuietReports quiet;
	ReportCapture capture;
	Ref<Reference> other;
	other.instance();
	// A Reference that is not an Image arrives as a null Ref, so the null check reports it.
	call(image, "blit_rect", { Variant(other), Rect2(0, 0, 1, 1), Vector2() });
	EXPECT_EQ(capture.last().error, "Condition \"p_src.is_null()\" is true.");
}

TEST_F(ImageBindings, PropertyAndConstants) {
	List<PropertyInfo> properties;
	ClassDB::get_property_list("Image", &properties);
	const PropertyInfo *found_data = nullptr;
	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		if (E->get().name == "data") {
			// Points into properties, so that list must outlive found_data.
			found_data = &E->get();
		}
	}
	ASSERT_NE(found_data, nullptr);
	const PropertyInfo &data = *found_data;
	EXPECT_EQ(data.type, Variant::DICTIONARY);
	EXPECT_EQ(data.usage, uint32_t(PROPERTY_USAGE_STORAGE));

	struct Case {
		const char *name;
		int value;
	};
	const Case cases[] = { { "FORMAT_MAX", 37 }, { "MAX_WIDTH", 16384 }, { "MAX_HEIGHT", 16384 }, { "INTERPOLATE_LANCZOS", 4 }, { "COMPRESS_SOURCE_NORMAL", 2 }, { "FORMAT_RGBE9995", 16 }, { "FORMAT_ETC2_RGB8A1", 36 }, { "ALPHA_BLEND", 2 }, { "COMPRESS_ETC2", 4 } };
	for (const Case &c : cases) {
		bool found = false;
		EXPECT_EQ(ClassDB::get_integer_constant("Image", c.name, &found), c.value) << c.name;
		EXPECT_TRUE(found);
	}
	// Starts true so that the lookup itself has to clear it for a name that is not bound.
	bool found = true;
	ClassDB::get_integer_constant("Image", "COMPRESS_BPTC", &found);
	EXPECT_FALSE(found);

	// The stored property carries the pixels.
	Ref<Image> image = make_image(1, 1, Image::FORMAT_L8, { 42 });
	bool valid = false;
	Variant stored = image->get("data", &valid);
	EXPECT_TRUE(valid);
	Ref<Image> restored;
	restored.instance();
	restored->set("data", stored);
	EXPECT_EQ(image_bytes(restored), std::vector<uint8_t>{ 42 });
}
