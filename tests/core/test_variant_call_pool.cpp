// The built-in methods of PoolByteArray, called by name.

#include "core/variant.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Runs the byte array methods by name through Variant::call, so argument passing and result
// conversion are tested along with the methods. Lists of ints become arrays, call_bytes runs one
// method and expects CALL_OK, and expect_bytes compares type and content. Bad input to a method is
// not a call error here: it shows in the returned value and in the reports that a ReportCapture
// counts. Tests of editing methods must keep one Variant as receiver across calls, because the
// edits land in it.
PoolByteArray bytes_of(std::initializer_list<int> p_bytes) {
	PoolByteArray bytes;
	for (int b : p_bytes) {
		bytes.push_back(uint8_t(b));
	}
	return bytes;
}

Variant call_bytes(Variant &p_self, const char *p_method, std::initializer_list<Variant> p_args) {
	// Holds pointers, not copies, for at most eight arguments; the values live in the caller's
	// braces until the call expression ends.
	const Variant *args[8];
	int count = 0;
	for (const Variant &arg : p_args) {
		args[count++] = &arg;
	}
	Variant::CallError error;
	Variant result = p_self.call(p_method, args, count, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK) << p_method;
	return result;
}

// The receiver is a local Variant, so an edit made by the method is dropped on return. Use the
// other overload to look at the receiver afterwards.
Variant call_bytes(const PoolByteArray &p_bytes, const char *p_method, std::initializer_list<Variant> p_args) {
	Variant self = p_bytes;
	return call_bytes(self, p_method, p_args);
}

void expect_bytes(const Variant &p_value, std::initializer_list<int> p_bytes) {
	// A failed ASSERT leaves only this helper; the calling test goes on with its next line.
	ASSERT_EQ(p_value.get_type(), Variant::POOL_BYTE_ARRAY);
	EXPECT_TRUE(p_value == Variant(bytes_of(p_bytes))) << String(p_value).encode_utf8().char_ptr();
}

TEST(VariantCallPoolByteArray, AppendingKeepsTheLowByte) {
	Variant self = PoolByteArray();
	// 256 is 0x100, whose low byte is 0, and -1 has the low byte 255.
	call_bytes(self, "append", { 256 });
	call_bytes(self, "push_back", { -1 });
	call_bytes(self, "append_array", { bytes_of({ 1, 2 }) });
	call_bytes(self, "append_array", { PoolByteArray() });
	expect_bytes(self, { 0, 255, 1, 2 });
	EXPECT_EQ(int(call_bytes(self, "size", {})), 4);
	EXPECT_FALSE(bool(call_bytes(self, "empty", {})));
	EXPECT_TRUE(bool(call_bytes(PoolByteArray(), "empty", {})));
}

TEST(VariantCallPoolByteArray, EditingChangesOnlyTheReceiver) {
	Variant self = bytes_of({ 1, 2, 3 });
	// Shares the array before the edits. The set gives 9, 2, 3 and the invert 3, 2, 9, while this
	// holder must still read 1, 2, 3.
	const Variant shared = self;
	call_bytes(self, "set", { 0, 9 });
	call_bytes(self, "invert", {});
	expect_bytes(self, { 3, 2, 9 });
	expect_bytes(shared, { 1, 2, 3 });

	// Position 3 equals the size, which is allowed and appends: 3, 2, 9, 4.
	EXPECT_EQ(int(call_bytes(self, "insert", { 3, 4 })), 0);
	call_bytes(self, "remove", { 0 });
	expect_bytes(self, { 2, 9, 4 });
	call_bytes(self, "resize", { 1 });
	expect_bytes(self, { 2 });
	call_bytes(self, "invert", {});
	expect_bytes(self, { 2 });
}

TEST(VariantCallPoolByteArray, BadPositionsReportAndChangeNothing) {
	QuietReports quiet;
	ReportCapture capture;
	Variant self = bytes_of({ 1, 2, 3 });
	// With three bytes, positions 0 to 3 are valid for insert, so 4 is the first bad one. For
	// remove and set it is 3.
	EXPECT_EQ(int(call_bytes(self, "insert", { 4, 7 })), 31);
	EXPECT_EQ(capture.last().function, "insert");
	EXPECT_EQ(capture.last().error, "Index p_pos = 4 is out of bounds (s + 1 = 4).");
	EXPECT_EQ(int(call_bytes(self, "insert", { -1, 7 })), 31);
	call_bytes(self, "remove", { -1 });
	call_bytes(self, "remove", { 3 });
	EXPECT_EQ(capture.last().error, "Index p_index = 3 is out of bounds (s = 3).");
	call_bytes(self, "set", { 3, 7 });
	call_bytes(self, "resize", { -1 });
	EXPECT_EQ(capture.last().error, "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER");
	// One report for each of the six bad calls: two inserts, two removes, one set and one resize.
	EXPECT_EQ(capture.count(), 6u);
	expect_bytes(self, { 1, 2, 3 });
}

TEST(VariantCallPoolByteArray, Subarray) {
	const PoolByteArray bytes = bytes_of({ 1, 2, 3 });
	// Both ends are inclusive and negative ones count from the end: -2 and -1 mean indices 1 and
	// 2.
	expect_bytes(call_bytes(bytes, "subarray", { -2, -1 }), { 2, 3 });
	expect_bytes(call_bytes(bytes, "subarray", { 0, 0 }), { 1 });
	{
		ReportCapture capture;
		// An end just one below the start is a quiet empty range; two below, as in 2 to 0 further
		// down, is reported.
		expect_bytes(call_bytes(bytes, "subarray", { 2, 1 }), {});
		EXPECT_EQ(capture.count(), 0u);
	}
	QuietReports quiet;
	ReportCapture capture;
	expect_bytes(call_bytes(bytes, "subarray", { 3, 1 }), {});
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Index p_from = 3 is out of bounds (size() = 3).");
	expect_bytes(call_bytes(bytes, "subarray", { 2, 0 }), {});
	EXPECT_EQ(capture.count(), 2u);
}

TEST(VariantCallPoolByteArray, Text) {
	EXPECT_EQ(String(call_bytes(bytes_of({ 0, 255, 16 }), "hex_encode", {})), "00ff10");
	EXPECT_EQ(String(call_bytes(PoolByteArray(), "hex_encode", {})), "");
	EXPECT_EQ(String(call_bytes(bytes_of({ 72, 105, 0, 33 }), "get_string_from_ascii", {})), "Hi");
	const String high = call_bytes(bytes_of({ 200 }), "get_string_from_ascii", {});
	ASSERT_EQ(high.length(), 1);
	// The byte is widened with its sign: 200 - 256 = -56.
	EXPECT_EQ(high[0], -56);
	// The first three bytes are the UTF-8 byte order mark, which is dropped from the text.
	EXPECT_EQ(String(call_bytes(bytes_of({ 239, 187, 191, 65 }), "get_string_from_utf8", {})), "A");
	EXPECT_EQ(String(call_bytes(PoolByteArray(), "get_string_from_utf8", {})), "");
}

TEST(VariantCallPoolByteArray, CompressionRoundTrips) {
	PoolByteArray data;
	for (int i = 0; i < 3000; i++) {
		// The values repeat every 13 bytes, which gives each mode something to shrink.
		data.push_back(uint8_t((i * 7) % 13));
	}
	for (int mode = 0; mode <= 3; mode++) {
		expect_bytes(call_bytes(PoolByteArray(), "compress", { mode }), {});
		const PoolByteArray packed = call_bytes(data, "compress", { mode });
		EXPECT_GT(packed.size(), 0) << mode;
		EXPECT_LT(packed.size(), data.size()) << mode;
		// A larger buffer is trimmed to the real size.
		const Variant unpacked = call_bytes(packed, "decompress", { 4096, mode });
		EXPECT_TRUE(unpacked == Variant(data)) << mode;
	}
	// The default mode is FastLZ.
	EXPECT_TRUE(call_bytes(data, "compress", {}) == call_bytes(data, "compress", { 0 }));
}

TEST(VariantCallPoolByteArray, CompressionFailuresGiveEmptyArrays) {
	QuietReports quiet;
	ReportCapture capture;
	const PoolByteArray data = bytes_of({ 1, 2, 3, 4, 5, 6, 7, 8 });
	for (int size : { 0, -5 }) {
		expect_bytes(call_bytes(data, "decompress", { size }), {});
		EXPECT_EQ(capture.last().function, "_call_PoolByteArray_decompress");
		EXPECT_EQ(capture.last().error, "Method failed.");
	}
	expect_bytes(call_bytes(data, "compress", { 4 }), {});
	expect_bytes(call_bytes(data, "decompress", { 100, 4 }), {});

	// Too small a buffer: an empty result, never unwritten bytes.
	PoolByteArray data_long;
	for (int i = 0; i < 200; i++) {
		data_long.push_back(uint8_t(i));
	}
	for (int mode = 0; mode <= 3; mode++) {
		const PoolByteArray packed = call_bytes(data_long, "compress", { mode });
		const PoolByteArray cut = call_bytes(packed, "decompress", { 10, mode });
		// An empty result passes, and so does a correct beginning of the data; any other byte
		// fails the loop below.
		EXPECT_LE(cut.size(), 10) << mode;
		for (int i = 0; i < cut.size(); i++) {
			EXPECT_EQ(cut[i], data_long[i]) << mode;
		}
	}
}

} // namespace
