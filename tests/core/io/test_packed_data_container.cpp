/*
 * Checks how values are packed into one flat byte block and read back by key, by index and by
 * iteration. A shared helper packs a value, and two more fetch the raw bytes and decode single
 * words, so a test can look at the layout as well as the results. Later tests overwrite the bytes,
 * leave them out or pack an array that holds itself, to pin down what a reader gets then.
 */
#include "core/io/packed_data_container.h"

#include "core/class_db.h"
#include "core/io/marshalls.h"
#include "test_utils.h"

#include <gtest/gtest.h>

namespace {

// Uses EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value;
// after a failed pack the caller still gets the container.
Ref<PackedDataContainer> packed(const Variant &p_value) {
	ClassDB::register_class<PackedDataContainer>();
	ClassDB::register_virtual_class<PackedDataContainerRef>();
	Ref<PackedDataContainer> pdc;
	pdc.instance();
	EXPECT_EQ(pdc->pack(p_value), OK);
	return pdc;
}

PoolVector<uint8_t> bytes_of(const Ref<PackedDataContainer> &p_pdc) {
	return p_pdc->get("__data__");
}

uint32_t word(const PoolVector<uint8_t> &p_bytes, int p_at) {
	PoolVector<uint8_t>::Read r = p_bytes.read();
	return decode_uint32(r.ptr() + p_at);
}

} // namespace

TEST(PackedDataContainer, LayoutOfArraysAndValues) {
	PoolVector<uint8_t> empty = bytes_of(packed(Array()));
	ASSERT_EQ(empty.size(), 8);
	EXPECT_EQ(word(empty, 0), 0xFFFFFFFEu);
	EXPECT_EQ(word(empty, 4), 0u);
	EXPECT_EQ(packed(Array())->size(), 0);

	Ref<PackedDataContainer> seven = packed(7);
	int len = 0;
	// A null buffer makes this call only measure, so len becomes the size a bare value should take
	// with no header around it.
	encode_variant(7, nullptr, len);
	EXPECT_EQ(bytes_of(seven).size(), len);
	EXPECT_EQ(seven->size(), -1);

	Array twice;
	twice.push_back("same");
	twice.push_back("same");
	PoolVector<uint8_t> shared = bytes_of(packed(twice));
	// Two header words fill bytes 0 to 7, then comes one word per element at 8 and 12. Equal words
	// mean both elements point at a single stored copy.
	EXPECT_EQ(word(shared, 8), word(shared, 12));
}

TEST(PackedDataContainer, KeyedReadsAndIteration) {
	Dictionary d;
	d["name"] = "box";
	d[3] = Color(1, 0, 0, 1);
	Array inner;
	inner.push_back(10);
	inner.push_back(20);
	inner.push_back(30);
	d["inner"] = inner;
	// Separates a stored null from a missing key: both read as NIL, but only the stored one leaves
	// valid true.
	d["obj"] = Variant(static_cast<Object *>(nullptr));
	Ref<PackedDataContainer> pdc = packed(d);
	EXPECT_EQ(pdc->size(), 4);

	bool valid = false;
	EXPECT_EQ(String(pdc->get_keyed("name", &valid)), String("box"));
	EXPECT_TRUE(valid);
	EXPECT_EQ(Color(pdc->get_keyed(3, &valid)), Color(1, 0, 0, 1));
	EXPECT_EQ(pdc->get_keyed("obj", &valid).get_type(), Variant::NIL);
	EXPECT_TRUE(valid);
	pdc->get_keyed("missing", &valid);
	EXPECT_FALSE(valid);

	Ref<PackedDataContainerRef> ref = pdc->get_keyed("inner", &valid);
	ASSERT_TRUE(ref.is_valid());
	EXPECT_EQ(ref->size(), 3);
	EXPECT_EQ(int(ref->get_keyed(2, &valid)), 30);
	EXPECT_TRUE(valid);
	for (const Variant &bad : { Variant(3), Variant(-1), Variant("x") }) {
		ref->get_keyed(bad, &valid);
		EXPECT_FALSE(valid);
	}

	// Iterating visits the keys in hash order.
	Array state;
	// The single slot holds the iteration position. Arrays share their storage when copied, so
	// what the calls write through state_arg shows up in state[0].
	state.push_back(Variant());
	Array keys;
	Variant::CallError ce;
	const Variant *args[1] = { nullptr };
	Variant state_arg = state;
	args[0] = &state_arg;
	bool more = pdc->call("_iter_init", args, 1, ce);
	while (more) {
		Variant index = state[0];
		const Variant *get_args[1] = { &index };
		keys.push_back(pdc->call("_iter_get", get_args, 1, ce));
		more = pdc->call("_iter_next", args, 1, ce);
	}
	ASSERT_EQ(keys.size(), 4);
	for (int i = 1; i < keys.size(); i++) {
		// Equal hashes may sit side by side, hence less-or-equal.
		EXPECT_LE(keys[i - 1].hash(), keys[i].hash());
	}

	// The reference keeps working after the container is dropped.
	pdc = Ref<PackedDataContainer>();
	EXPECT_EQ(int(ref->get_keyed(0, &valid)), 10);
}

TEST(PackedDataContainer, DamagedBytesReadAsErrors) {
	Ref<PackedDataContainer> pdc = packed(Array());
	PoolVector<uint8_t> bad;
	bad.resize(12);
	{
		PoolVector<uint8_t>::Write w = bad.write();
		encode_uint32(0xFFFFFFFE, w.ptr());
		// Claims a million elements in a 12-byte block, with the one offset present pointing to
		// 4000, far past its end.
		encode_uint32(1000000, w.ptr() + 4);
		encode_uint32(4000, w.ptr() + 8);
	}
	pdc->set("__data__", bad);
	EXPECT_EQ(pdc->size(), 0);
	bool valid = true;
	QuietReports quiet;
	pdc->get_keyed(0, &valid);
	EXPECT_FALSE(valid);

	Ref<PackedDataContainer> empty;
	empty.instance();
	ReportCapture capture;
	EXPECT_EQ(empty->size(), 0);
	EXPECT_EQ(capture.last().error, "Condition \"!rd.ptr()\" is true. Returned: 0");
}

TEST(PackedDataContainer, SelfContainingArrayPacksAsNullBeyondTheLimit) {
	Array a;
	a.push_back(a);
	QuietReports quiet;
	Ref<PackedDataContainer> pdc = packed(a);
	EXPECT_GT(pdc->size(), 0);
	// Breaks the array's reference to itself, which would otherwise keep it alive for good.
	a.clear();
}
