/*
 * Checks the binary form of Variant values in both directions, down to single bytes and reported
 * errors. The encode helper measures a value, writes it and checks that both passes agree; words
 * builds expected or deliberately broken input from 32-bit values; decode hands a byte vector to
 * the reader. Layout tests compare exact bytes, round trips compare the value that comes back, and
 * failure tests check that the target variable keeps its old content. Tests that provoke errors
 * hold a QuietReports, and where the report itself matters a ReportCapture as well.
 */
#include "core/io/marshalls.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/node_path.h"
#include "core/pool_vector.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Works in two passes, as a caller of encode_variant does: a null buffer only yields the length,
// and the second call writes. Any disagreement between the two fails the test that called it.
std::vector<uint8_t> encode(const Variant &p_value, bool p_full = false) {
	int counted = -1;
	EXPECT_EQ(encode_variant(p_value, nullptr, counted, p_full), OK);
	// Eight spare bytes with a known pattern follow the counted length, so that an overrun changes
	// them instead of foreign memory. They are cut off again before returning.
	std::vector<uint8_t> bytes(size_t(counted) + 8, 0xEE);
	int written = -1;
	EXPECT_EQ(encode_variant(p_value, bytes.data(), written, p_full), OK);
	EXPECT_EQ(written, counted);
	// Nothing is written past the counted length.
	for (size_t i = size_t(counted); i < bytes.size(); i++) {
		EXPECT_EQ(bytes[i], 0xEE);
	}
	bytes.resize(size_t(counted));
	return bytes;
}

// Each value is stored with its low byte first, so 0x00636261 becomes the bytes a, b, c and zero.
// Text in the expected layouts therefore reads backwards within each word.
std::vector<uint8_t> words(std::initializer_list<uint32_t> p_words) {
	std::vector<uint8_t> bytes(p_words.size() * 4);
	size_t i = 0;
	for (uint32_t w : p_words) {
		encode_uint32(w, &bytes[i]);
		i += 4;
	}
	return bytes;
}

String from_utf8(const char *p_text) {
	String s;
	s.decode_utf8(p_text);
	return s;
}

// Objects in full form are refused unless p_allow is set. r_len, when given, receives the number
// of bytes the value took.
Error decode(const std::vector<uint8_t> &p_bytes, Variant &r_value, int *r_len = nullptr, bool p_allow = false) {
	return decode_variant(r_value, p_bytes.data(), int(p_bytes.size()), r_len, p_allow);
}

} // namespace

// The encoders return the number of bytes they wrote, and the lowest byte comes first: 0x1234
// starts with 0x34.
TEST(Marshalls, ByteHelpersAreLittleEndian) {
	uint8_t buf[8];
	EXPECT_EQ(encode_uint16(0x1234, buf), 2u);
	EXPECT_EQ(buf[0], 0x34);
	EXPECT_EQ(decode_uint16(buf), 0x1234);
	EXPECT_EQ(encode_uint32(0x11223344, buf), 4u);
	EXPECT_EQ(buf[0], 0x44);
	EXPECT_EQ(buf[3], 0x11);
	EXPECT_EQ(decode_uint32(buf), 0x11223344u);
	EXPECT_EQ(encode_uint64(0x0102030405060708ull, buf), 8u);
	EXPECT_EQ(buf[0], 0x08);
	EXPECT_EQ(buf[7], 0x01);
	EXPECT_EQ(decode_uint64(buf), 0x0102030405060708ull);
	encode_float(0.5f, buf);
	// Reading the float back as an integer checks its bit pattern: 0.5 is 0x3F000000 in IEEE
	// single precision.
	EXPECT_EQ(decode_uint32(buf), 0x3F000000u);
	EXPECT_EQ(decode_float(buf), 0.5f);
	encode_double(-2.25, buf);
	EXPECT_EQ(decode_double(buf), -2.25);
}

// The low byte of the header is the type, and 0x10000 marks a 64-bit payload. Lengths include the
// four header bytes.
TEST(Marshalls, ScalarLayouts) {
	struct Case {
		Variant value;
		uint32_t header;
		size_t length;
	};
	// The integers sit on both sides of the 32-bit limits: 2147483647 takes 8 bytes, one more
	// takes 12. Likewise 0.5 is exact as a float and stays short, while 0.1 is not and needs the
	// double. Strings are padded to four bytes, so "abc" and "abcd" both take 4 + 4 + 4.
	const Case cases[] = {
		{ Variant(), 0x0, 4 },
		{ true, 0x1, 8 },
		{ int64_t(2147483647), 0x2, 8 },
		{ int64_t(-2147483648LL), 0x2, 8 },
		{ int64_t(2147483648LL), 0x10002, 12 },
		{ int64_t(-2147483649LL), 0x10002, 12 },
		{ 0.5, 0x3, 8 },
		{ 0.1, 0x10003, 12 },
		{ double(NAN), 0x10003, 12 },
		{ String(), 0x4, 8 },
		{ String("abc"), 0x4, 12 },
		{ String("abcd"), 0x4, 12 },
		{ ::RID(), 0x10, 4 },
		{ Vector2(1, 2), 0x5, 12 },
		{ Basis(), 0xC, 40 },
		{ Transform(), 0xD, 52 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(String(c.value).encode_utf8().char_ptr());
		std::vector<uint8_t> bytes = encode(c.value);
		ASSERT_EQ(bytes.size(), c.length);
		EXPECT_EQ(decode_uint32(bytes.data()), c.header);
		Variant back;
		int used = -1;
		ASSERT_EQ(decode(bytes, back, &used), OK);
		EXPECT_EQ(used, int(c.length));
		EXPECT_EQ(back.get_type(), c.value.get_type());
		// NaN is not equal to itself, so it has to be tested for separately.
		if (c.value.get_type() == Variant::REAL && std::isnan(double(c.value))) {
			EXPECT_TRUE(std::isnan(double(back)));
		} else {
			EXPECT_TRUE(back == c.value);
		}
	}
	std::vector<uint8_t> abc = encode(String("abc"));
	EXPECT_EQ(decode_uint32(&abc[4]), 3u);
	EXPECT_EQ(abc[8], 'a');
	// The fourth byte is padding, not part of the text: the stored length is 3.
	EXPECT_EQ(abc[11], 0);
}

TEST(Marshalls, RoundTripsEveryType) {
	Dictionary d;
	d["b"] = 2;
	d[1] = "one";
	d["a"] = Array();
	Array a;
	a.push_back(1);
	a.push_back("x");
	a.push_back(d);
	PoolVector<uint8_t> bytes;
	bytes.push_back(1);
	bytes.push_back(2);
	bytes.push_back(3);
	PoolVector<int> ints;
	ints.push_back(-5);
	ints.push_back(7);
	PoolVector<real_t> reals;
	reals.push_back(0.25f);
	PoolVector<String> strings;
	strings.push_back("abc");
	strings.push_back("");
	// Three characters but five bytes in UTF-8, so a length counted in characters would cut the
	// text short.
	strings.push_back(from_utf8("\xC3\xA9t\xC3\xA9"));
	PoolVector<Vector2> v2;
	v2.push_back(Vector2(1, 2));
	PoolVector<Vector3> v3;
	v3.push_back(Vector3(1, 2, 3));
	PoolVector<Color> colors;
	colors.push_back(Color(0.5f, 0.25f, 1, 0));
	Transform2D t2;
	t2.elements[0] = Vector2(1, 2);
	t2.elements[1] = Vector2(3, 4);
	t2.elements[2] = Vector2(5, 6);
	Basis basis;
	// Every element gets its own value from 0 to 8, so that swapped rows and columns cannot go
	// unnoticed.
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			basis.elements[i][j] = real_t(i * 3 + j);
		}
	}
	Transform xf;
	xf.basis = basis;
	xf.origin = Vector3(7, 8, 9);

	const Variant values[] = {
		false, int64_t(-7), 1.5, from_utf8("h\xC3\xA9llo"), Rect2(1, 2, 3, 4), Vector3(1, 2, 3), t2,
		Plane(1, 2, 3, 4), Quat(1, 2, 3, 4), ::AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), basis, xf,
		Color(0.1f, 0.2f, 0.3f, 0.4f), NodePath("/root/a:b:c"), NodePath("x"), d, a, bytes, ints, reals,
		strings, v2, v3, colors, PoolVector<int>(), PoolVector<String>()
	};
	for (const Variant &v : values) {
		SCOPED_TRACE(String(v).encode_utf8().char_ptr());
		std::vector<uint8_t> enc = encode(v);
		// Padding keeps every encoding a multiple of four bytes, so values can follow one another
		// inside containers.
		ASSERT_EQ(enc.size() % 4, 0u);
		Variant back;
		int used = -1;
		ASSERT_EQ(decode(enc, back, &used), OK);
		EXPECT_EQ(used, int(enc.size()));
		EXPECT_EQ(back.get_type(), v.get_type());
		// Containers compare by identity: compare their text.
		EXPECT_EQ(String(back), String(v));
		// Every shorter buffer fails cleanly (a byte array's last pad bytes
		// need not be there).
		QuietReports quiet;
		size_t needed = enc.size();
		if (v.get_type() == Variant::POOL_BYTE_ARRAY) {
			// Header and count take 8 bytes and the data follows. The three-byte array thus needs
			// 11 of its 12 bytes, and the loop stops short of the length that would succeed.
			needed = 8 + size_t(PoolVector<uint8_t>(v).size());
		}
		for (size_t n = 0; n < needed; n++) {
			// A fresh marker for each length shows that a failed read does not leave a partial
			// result behind.
			Variant partial = 42;
			EXPECT_NE(decode_variant(partial, enc.data(), int(n), nullptr, false), OK) << n;
			EXPECT_TRUE(partial == Variant(42));
		}
	}
}

TEST(Marshalls, PooledArrayLayouts) {
	PoolVector<String> one;
	one.push_back("abc");
	// Inside a string array the length includes the terminating zero, so "abc" is stored with 4. A
	// plain string value stores 3 for the same text.
	EXPECT_EQ(encode(one), words({ 0x17, 1, 4, 0x00636261 }));
	PoolVector<String> empty;
	empty.push_back("");
	// By the same rule an empty string has length 1: a single zero byte, padded to a full word.
	EXPECT_EQ(encode(empty), words({ 0x17, 1, 1, 0 }));
	PoolVector<uint8_t> three;
	three.push_back(1);
	three.push_back(2);
	three.push_back(3);
	EXPECT_EQ(encode(three), words({ 0x14, 3, 0x00030201 }));
	// The pad after the last byte need not be there.
	std::vector<uint8_t> short_pad = words({ 0x14, 3, 0x00030201 });
	short_pad.pop_back();
	Variant back;
	int used = 0;
	ASSERT_EQ(decode(short_pad, back, &used), OK);
	// The missing pad byte is counted all the same: 12 is reported although only 11 were given.
	// Code that steps forward by this number can end up past the end of its data.
	EXPECT_EQ(used, 12);
	EXPECT_TRUE(back == Variant(three));
}

TEST(Marshalls, NodePathLayout) {
	NodePath path(Vector<StringName>({ "a", "b" }), Vector<StringName>({ "c" }), true);
	std::vector<uint8_t> enc = encode(path);
	// After the header come the name count with its top bit set, the subname count and the flags,
	// where bit 0 means absolute. Each name follows as a length and its padded bytes, so 'a' fills
	// a whole word.
	std::vector<uint8_t> expected = words({ 0xF, 0x80000002, 1, 1, 1, 'a', 1, 'b', 1, 'c' });
	EXPECT_EQ(enc, expected);

	// Flag bit 1 carries one more subname.
	Variant back;
	// The subname count is 0 but the flags hold 2, so one string more is read than the counts
	// announce, and "p" becomes a subname. Bit 0 is clear, which makes the path relative.
	ASSERT_EQ(decode(words({ 0xF, 0x80000001, 0, 2, 1, 'a', 1, 'p' }), back), OK);
	NodePath read = back;
	EXPECT_EQ(read.get_name_count(), 1);
	ASSERT_EQ(read.get_subname_count(), 1);
	EXPECT_TRUE(read.get_subname(0) == StringName("p"));
	EXPECT_FALSE(read.is_absolute());
}

TEST(Marshalls, HeaderBitsAndFlags) {
	Variant back;
	// Only the low byte picks the type: 0x0102 still reads as the integer type 2, followed by its
	// value 9.
	ASSERT_EQ(decode(words({ 0x0102, 9 }), back), OK);
	EXPECT_TRUE(back == Variant(9));
	// The flag means nothing for other types.
	ASSERT_EQ(decode(words({ 0x10001, 2 }), back), OK);
	EXPECT_TRUE(back == Variant(true));
	ASSERT_EQ(decode(words({ 0xFF000014, 0 }), back), OK);
	EXPECT_EQ(back.get_type(), Variant::POOL_BYTE_ARRAY);
}

TEST(Marshalls, DictionaryKeepsOrderAndFirstPositionOfDuplicates) {
	// The count word has its top bit set, which is not part of the number: three pairs follow, 1
	// to 10, 2 to 20 and 1 to 30. Each key and value carries its own header 2.
	std::vector<uint8_t> enc = words({ 0x12, 0x80000003, 2, 1, 2, 10, 2, 2, 2, 20, 2, 1, 2, 30 });
	Variant back;
	int used = 0;
	ASSERT_EQ(decode(enc, back, &used), OK);
	EXPECT_EQ(used, int(enc.size()));
	Dictionary d = back;
	ASSERT_EQ(d.size(), 2);
	// The repeated key 1 takes the later value 30 but stays in first place, so the walk must still
	// begin with it.
	const Variant *first = d.next();
	ASSERT_NE(first, nullptr);
	EXPECT_TRUE(*first == Variant(1));
	EXPECT_TRUE(d[1] == Variant(30));
	EXPECT_TRUE(d[2] == Variant(20));
}

// Objects have two encodings: by default just an identifier, with header 0x10011, and on request
// the class name and stored properties, with header 0x11.
TEST(Marshalls, Objects) {
	// Identifier form, whatever objects are allowed.
	Ref<EncodedObjectAsID> held;
	held.instance();
	held->set_object_id(77);
	std::vector<uint8_t> enc = encode(Variant(held));
	ASSERT_EQ(enc.size(), 12u);
	EXPECT_EQ(decode_uint32(enc.data()), 0x10011u);
	// What is written is the instance id of the encoded object itself, not the 77 it carries as a
	// property.
	EXPECT_EQ(decode_uint64(&enc[4]), held->get_instance_id());

	Variant back;
	// Reading an identifier needs no permission, because the result is only a holder object with
	// the number 1234 in it. The low word of the 64-bit id comes first.
	ASSERT_EQ(decode(words({ 0x10011, 1234, 0 }), back), OK);
	Ref<EncodedObjectAsID> id = back;
	ASSERT_TRUE(id.is_valid());
	EXPECT_EQ(id->get_object_id(), 1234u);
	EXPECT_EQ(int64_t(id->get("object_id")), 1234);
	id->set("object_id", 5);
	EXPECT_EQ(id->get_object_id(), 5u);

	std::vector<uint8_t> null_id = encode(Variant(static_cast<Object *>(nullptr)));
	EXPECT_EQ(null_id, words({ 0x10011, 0, 0 }));
	// Starts from an integer, so that the type check below proves the null object was really
	// stored.
	back = 1;
	ASSERT_EQ(decode(null_id, back), OK);
	EXPECT_EQ(back.get_type(), Variant::OBJECT);
	EXPECT_EQ(static_cast<Object *>(back), nullptr);

	// Full form.
	std::vector<uint8_t> null_full = encode(Variant(static_cast<Object *>(nullptr)), true);
	// A null object in full form is the header and a class name of length zero.
	EXPECT_EQ(null_full, words({ 0x11, 0 }));
	ASSERT_EQ(decode(null_full, back, nullptr, true), OK);
	EXPECT_EQ(static_cast<Object *>(back), nullptr);

	// Full form: class name, stored properties (the id, then the script slot
	// every object has), each name and value.
	ClassDB::register_class<EncodedObjectAsID>();
	std::vector<uint8_t> full = encode(Variant(held), true);
	// The class name has 17 bytes and fills five words. Two properties follow: the 9-byte name
	// object_id with the integer 77, then the 6-byte name script with a null object, itself in
	// full form.
	std::vector<uint8_t> expected = words({ 0x11, 17, 0x6F636E45, 0x4F646564, 0x63656A62, 0x49734174, 0x44, 2, 9, 0x656A626F, 0x695F7463, 0x64, 2, 77, 6, 0x69726373, 0x7470, 0x11, 0 });
	EXPECT_EQ(full, expected);
	int used = 0;
	ASSERT_EQ(decode(full, back, &used, true), OK);
	EXPECT_EQ(used, int(full.size()));
	Ref<EncodedObjectAsID> rebuilt = back;
	ASSERT_TRUE(rebuilt.is_valid());
	// The decoder must build a new object and not find its way back to the one that was encoded.
	EXPECT_NE(rebuilt.ptr(), held.ptr());
	EXPECT_EQ(rebuilt->get_object_id(), 77u);

	QuietReports quiet;
	ReportCapture capture;
	// Even a null object is refused when objects are not allowed, as the permission depends on the
	// form and not on the content.
	EXPECT_EQ(decode(null_full, back), ERR_UNAUTHORIZED);
	EXPECT_TRUE(capture.has_error("Condition \"!p_allow_objects\" is true. Returned: ERR_UNAUTHORIZED"));
	// The permission is given here, but the four name bytes spell "None", for which no object can
	// be made.
	EXPECT_EQ(decode(words({ 0x11, 4, 0x656E6F4E }), back, nullptr, true), ERR_UNAVAILABLE);
	EXPECT_TRUE(capture.has_error("Condition \"!obj\" is true. Returned: ERR_UNAVAILABLE"));
	// A property cut short fails; the half-built object is released.
	std::vector<uint8_t> cut(full.begin(), full.end() - 4);
	Variant kept = 3;
	// Without its last word the data ends just after the header of the script value, so the
	// failure happens inside a nested value.
	EXPECT_EQ(decode(cut, kept, nullptr, true), ERR_INVALID_DATA);
	EXPECT_TRUE(kept == Variant(3));
}

TEST(Marshalls, MalformedInputFails) {
	struct Case {
		std::vector<uint8_t> bytes;
		Error error;
		// The function that made the last report. A bad string is reported by _decode_string
		// itself, while a bad array or dictionary element ends with a report from decode_variant.
		const char *function;
		const char *text;
	};
	// Counts are chosen to break the size arithmetic as well as the data. 0x40000000 integers of 4
	// bytes would need 2^32 bytes, and 0x10000000 vectors of 8 bytes need 2^31, one more than a
	// signed 32-bit integer holds. A string length of 0x7FFFFFFF overflows as soon as its one pad
	// byte is added.
	const Case cases[] = {
		{ {}, ERR_INVALID_DATA, "decode_variant", "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA" },
		{ words({ 0x1B }), ERR_INVALID_DATA, "decode_variant", "Condition \"(type & 0xFF) >= Variant::VARIANT_MAX\" is true. Returned: ERR_INVALID_DATA" },
		{ words({ 0x10002, 1 }), ERR_INVALID_DATA, "decode_variant", "Condition \"len < 8\" is true. Returned: ERR_INVALID_DATA" },
		{ words({ 0x5, 1 }), ERR_INVALID_DATA, "decode_variant", "Condition \"len < 4 * 2\" is true. Returned: ERR_INVALID_DATA" },
		{ words({ 0xD, 1 }), ERR_INVALID_DATA, "decode_variant", "Condition \"len < 4 * 12\" is true. Returned: ERR_INVALID_DATA" },
		{ words({ 0x4, 5, 0 }), ERR_FILE_EOF, "_decode_string", "Condition \"strlen < 0 || strlen + pad > len\" is true. Returned: ERR_FILE_EOF" },
		{ words({ 0x4, 0x80000000 }), ERR_FILE_EOF, "_decode_string", "Condition \"((int32_t)pad) < 0 || ((int32_t)strlen) < 0 || ((int32_t)strlen) > 0x7fffffff - ((int32_t)pad)\" is true. Returned: ERR_FILE_EOF" },
		{ words({ 0x4, 0x7FFFFFFF }), ERR_FILE_EOF, "_decode_string", "Condition \"((int32_t)pad) < 0 || ((int32_t)strlen) < 0 || ((int32_t)strlen) > 0x7fffffff - ((int32_t)pad)\" is true. Returned: ERR_FILE_EOF" },
		{ words({ 0x4, 1, 0xFF }), ERR_INVALID_DATA, "_decode_string", "Condition \"str.parse_utf8((const char *)buf, strlen)\" is true. Returned: ERR_INVALID_DATA" },
		{ words({ 0xF, 2, 0, 0 }), ERR_INVALID_DATA, "decode_variant", "Method failed. Returning: ERR_INVALID_DATA" },
		{ words({ 0xF, 0x80000000, 0 }), ERR_INVALID_DATA, "decode_variant", "Condition \"len < 12\" is true. Returned: ERR_INVALID_DATA" },
		{ words({ 0xF, 0xFFFFFFFF, 0xFFFFFFFF, 0 }), ERR_INVALID_DATA, "_decode_string", "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA" },
		{ words({ 0x10011, 1 }), ERR_INVALID_DATA, "decode_variant", "Condition \"len < 8\" is true. Returned: ERR_INVALID_DATA" },
		{ words({ 0x13, 2, 0 }), ERR_INVALID_DATA, "decode_variant", "Condition \"err != OK\" is true. Returned: err" },
		{ words({ 0x12, 0x7FFFFFFF }), ERR_INVALID_DATA, "decode_variant", "Condition \"err != OK\" is true. Returned: err" },
		{ words({ 0x14, 5, 0 }), ERR_INVALID_DATA, "decode_variant", "Condition \"count < 0 || count > len\" is true. Returned: ERR_INVALID_DATA" },
		{ words({ 0x14, 0xFFFFFFFF }), ERR_INVALID_DATA, "decode_variant", "Condition \"count < 0 || count > len\" is true. Returned: ERR_INVALID_DATA" },
		{ words({ 0x15, 0x40000000 }), ERR_INVALID_DATA, "decode_variant", "Condition \"((int32_t)count) < 0 || ((int32_t)4) <= 0 || ((int32_t)count) > 0x7fffffff / ((int32_t)4)\" is true. Returned: ERR_INVALID_DATA" },
		{ words({ 0x16, 2, 0 }), ERR_INVALID_DATA, "decode_variant", "Condition \"count < 0 || count * 4 > len\" is true. Returned: ERR_INVALID_DATA" },
		{ words({ 0x18, 0x10000000 }), ERR_INVALID_DATA, "decode_variant", "Condition \"((int32_t)count) < 0 || ((int32_t)4 * 2) <= 0 || ((int32_t)count) > 0x7fffffff / ((int32_t)4 * 2)\" is true. Returned: ERR_INVALID_DATA" },
		{ words({ 0x19, 1, 0, 0 }), ERR_INVALID_DATA, "decode_variant", "Condition \"count < 0 || count * 4 * 3 > len\" is true. Returned: ERR_INVALID_DATA" },
		{ words({ 0x1A, 0xFFFFFFFF }), ERR_INVALID_DATA, "decode_variant", "Condition \"((int32_t)count) < 0 || ((int32_t)4 * 4) <= 0 || ((int32_t)count) > 0x7fffffff / ((int32_t)4 * 4)\" is true. Returned: ERR_INVALID_DATA" },
		{ words({ 0x17, 0x7FFFFFFF, 0 }), ERR_INVALID_DATA, "_decode_string", "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA" },
		{ words({ 0x17, 2, 1, 0 }), ERR_INVALID_DATA, "_decode_string", "Condition \"len < 4\" is true. Returned: ERR_INVALID_DATA" },
	};
	QuietReports quiet;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		// Created anew for each case, so that the count and the last report belong to this input
		// alone.
		ReportCapture capture;
		Variant value = "kept";
		int used = -1;
		EXPECT_EQ(decode(c.bytes, value, &used), c.error);
		EXPECT_TRUE(value == Variant("kept"));
		// Must hold before last() is used below, which needs at least one report.
		ASSERT_GE(capture.count(), 1u);
		// Nested failures are reported inside out.
		EXPECT_EQ(capture.last().error, c.text);
		EXPECT_EQ(capture.last().function, c.function);
		EXPECT_EQ(capture.last().file, "core/io/marshalls");
	}
	// An empty or negative string array count reads nothing.
	Variant value;
	// The word is -1 when read as a signed count. A byte array with the same count is an error in
	// the table above, but here the result is a valid empty array.
	ASSERT_EQ(decode(words({ 0x17, 0xFFFFFFFF }), value), OK);
	EXPECT_EQ(PoolVector<String>(value).size(), 0);
}

TEST(Marshalls, NestingDepthIsBounded) {
	// Arrays nested far deeper than any real value: one header and count each.
	std::vector<uint8_t> deep;
	// Each level is 8 bytes, the header 0x13 and a count of 1, laid out flat with the outermost
	// first. The point is that the reader returns an error instead of recursing until the stack is
	// used up.
	for (int i = 0; i < 100000; i++) {
		std::vector<uint8_t> level = words({ 0x13, 1 });
		deep.insert(deep.end(), level.begin(), level.end());
	}
	QuietReports quiet;
	ReportCapture capture;
	Variant value;
	EXPECT_EQ(decode(deep, value), ERR_INVALID_DATA);
	EXPECT_EQ(value.get_type(), Variant::NIL);

	// An array holding itself.
	Array self;
	self.push_back(self);
	int len = 0;
	// The measuring pass walks the whole value too, so the depth limit has to work even with no
	// buffer.
	EXPECT_EQ(encode_variant(self, nullptr, len), ERR_INVALID_DATA);
	// Ends the self-reference before the array goes out of scope.
	self.clear();

	// Moderate nesting still works.
	Variant nested = 1;
	// Each round wraps the previous value in a new array, which puts the integer 1 under 100
	// levels. This keeps the limit from being set too low for real data.
	for (int i = 0; i < 100; i++) {
		Array a;
		a.push_back(nested);
		nested = a;
	}
	std::vector<uint8_t> enc = encode(nested);
	EXPECT_EQ(decode(enc, value), OK);
	EXPECT_TRUE(value == nested);
}
