// Variant conversions to native values and the convertibility table.

#include "core/io/ip_address.h"
#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/object.h"
#include "core/variant.h"

#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(VariantConvert, Numbers) {
	EXPECT_EQ(int(Variant("")), 0);
	EXPECT_EQ(double(Variant("")), 0.0);
	EXPECT_EQ(int64_t(Variant("")), 0);
	// Text is parsed as a number and loses its fraction when an integer is asked for.
	EXPECT_EQ(int(Variant("12.7")), 12);
	EXPECT_FLOAT_EQ(float(Variant("12.7")), 12.7f);
	EXPECT_EQ(int(Variant(3.9)), 3);
	// Truncation goes towards zero, so -3.9 gives -3; rounding down would give -4.
	EXPECT_EQ(int(Variant(-3.9)), -3);
	// Narrowing keeps the low 8 bits: 300 - 256 = 44. The real and the integer source must agree.
	EXPECT_EQ(uint8_t(Variant(300.0)), 44);
	EXPECT_EQ(uint8_t(Variant(300)), 44);
	EXPECT_EQ(int(Variant(true)), 1);
	EXPECT_EQ(double(Variant(false)), 0.0);
	// Only the low 32 bits remain: 0x100000005 is 2^32 + 5.
	EXPECT_EQ(int(Variant(int64_t(0x100000005LL))), 5);
	EXPECT_EQ(int(Variant(Vector2(1, 1))), 0);

	// Out of range and NaN truncate to the most negative value of the width.
	const double nan = std::numeric_limits<double>::quiet_NaN();
	EXPECT_EQ(int(Variant(1e10)), INT32_MIN);
	EXPECT_EQ(int(Variant(nan)), INT32_MIN);
	EXPECT_EQ(int64_t(Variant(1e30)), INT64_MIN);
	// The smallest 64-bit integer is about -9.22e18, so -9.5e18 is just out of range on the
	// negative side.
	EXPECT_EQ(int64_t(Variant(-9.5e18)), INT64_MIN);
	// Unsigned 64-bit: the upper half through the flipped top bit.
	EXPECT_EQ(uint64_t(Variant(1e19)), 10000000000000000000ULL);
	EXPECT_EQ(uint64_t(Variant(-1.0)), uint64_t(-1));
	// 4294967297 is 2^32 + 1 and wraps to 1. The signed conversion above behaves differently:
	// there a real beyond 32 bits gives INT32_MIN.
	EXPECT_EQ(uint32_t(Variant(4294967297.0)), 1u);
	// Unsigned 64-bit from text reads 32 bits and sign-extends.
	EXPECT_EQ(uint64_t(Variant("-2")), uint64_t(-2));
}

TEST(VariantConvert, MathValues) {
	EXPECT_EQ(Vector3(Variant(Vector2(1, 2))), Vector3(1, 2, 0));
	EXPECT_EQ(Vector2(Variant(Vector3(1, 2, 3))), Vector2(1, 2));
	// Types with no conversion to the target give its default value instead of an error; the two
	// lines below check the same for Quat and Basis.
	EXPECT_EQ(Vector2(Variant(Rect2(1, 2, 3, 4))), Vector2());
	EXPECT_EQ(Quat(Variant(5)), Quat());
	EXPECT_EQ(Basis(Variant("x")), Basis());

	Transform2D t2;
	// The elements of Transform2D are columns, while basis.elements are rows. Columns (1,2) and
	// (3,4) therefore read as rows (1,3,0) and (2,4,0), and the added z axis is left as in the
	// identity.
	t2.elements[0] = Vector2(1, 2);
	t2.elements[1] = Vector2(3, 4);
	t2.elements[2] = Vector2(5, 6);
	Transform t = Variant(t2);
	EXPECT_EQ(t.basis.elements[0], Vector3(1, 3, 0));
	EXPECT_EQ(t.basis.elements[1], Vector3(2, 4, 0));
	EXPECT_EQ(t.basis.elements[2], Vector3(0, 0, 1));
	EXPECT_EQ(t.origin, Vector3(5, 6, 0));
	// Nothing is lost on the way back, because the 2D transform used only the x and y parts that
	// the 3D one kept.
	EXPECT_EQ(Transform2D(Variant(t)), t2);

	Quat q(Vector3(0, 1, 0), 0.5f);
	Basis from_quat = Variant(q);
	Basis expected;
	expected.set_quat(q);
	EXPECT_EQ(from_quat, expected);
	EXPECT_EQ(Transform(Variant(q)).basis, expected);
	// Going from Transform to Basis drops the origin.
	EXPECT_EQ(Basis(Variant(Transform(expected, Vector3(1, 1, 1)))), expected);
	Basis euler;
	euler.set_euler(Vector3(0.1f, 0.2f, 0.3f));
	// A Vector3 is read as Euler angles, not as an axis or a scale.
	EXPECT_EQ(Basis(Variant(Vector3(0.1f, 0.2f, 0.3f))), euler);
	EXPECT_EQ(Quat(Variant(expected)), expected.to_quat());
}

TEST(VariantConvert, ColorFromInt) {
	// 4278190335 is 0xFF0000FF, read as 8 bits each of red, green, blue and alpha from the top.
	// The value does not fit a signed 32-bit int, hence the 64-bit literal.
	EXPECT_EQ(Color(Variant(int64_t(4278190335LL))), Color(1, 0, 0, 1));
	EXPECT_EQ(Color(Variant(255)), Color(0, 0, 0, 1));
	// A real is not read as a packed integer: 1 taken that way would give an alpha of 1/255, but
	// the result is the default opaque black.
	EXPECT_EQ(Color(Variant(1.5)), Color(0, 0, 0, 1));
}

TEST(VariantConvert, ColorFromHtmlText) {
	EXPECT_EQ(Color(Variant("#ff0000")), Color(1, 0, 0, 1));
	// The leading "#" may be left out, and eight digits carry the alpha as well.
	EXPECT_EQ(Color(Variant("00ff0080")), Color::html("00ff0080"));
	// Construction by type from one text argument goes through the same rule.
	const Variant text("#0000ff");
	const Variant *args[] = { &text };
	Variant::CallError err;
	EXPECT_EQ(Variant::construct(Variant::COLOR, args, 1, err).operator Color(), Color(0, 0, 1, 1));
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	PoolVector<String> texts;
	texts.push_back("#ffffff");
	// The pool conversion applies the same text rule to its elements.
	PoolVector<Color> colors = Variant(texts);
	ASSERT_EQ(colors.size(), 1);
	EXPECT_EQ(colors[0], Color(1, 1, 1, 1));
}

TEST(VariantConvert, NamesAndPaths) {
	EXPECT_EQ(StringName(Variant(NodePath("a"))), StringName("a"));
	EXPECT_EQ(StringName(Variant(NodePath("a/b"))), StringName("a/b"));
	// StringName falls back to the text of a value, so 5 becomes "5". NodePath does not do this
	// for a number and stays empty, as the last check shows.
	EXPECT_EQ(StringName(Variant(5)), StringName("5"));
	EXPECT_EQ(NodePath(Variant("x/y:z")), NodePath("x/y:z"));
	EXPECT_TRUE(NodePath(Variant(5)).is_empty());
}

TEST(VariantConvert, PoolsElementByElement) {
	PoolVector<int> ints;
	ints.push_back(1);
	ints.push_back(2);
	// 300 does not fit in a byte; it tells the narrowing conversion (44) from the textual one
	// ("300") below.
	ints.push_back(300);
	Variant v = ints;

	PoolVector<uint8_t> bytes = v;
	ASSERT_EQ(bytes.size(), 3);
	EXPECT_EQ(bytes[0], 1);
	EXPECT_EQ(bytes[2], 44);

	PoolVector<String> texts = v;
	ASSERT_EQ(texts.size(), 3);
	EXPECT_EQ(texts[2], "300");

	PoolVector<Vector3> vectors;
	vectors.resize(2);
	PoolVector<uint8_t> zeros = Variant(vectors);
	// Elements that have no numeric form become 0, and the length of the source is kept.
	ASSERT_EQ(zeros.size(), 2);
	EXPECT_EQ(zeros[1], 0);

	// One element for each kind of conversion: an int as it is, text that is parsed, a real that
	// is truncated to 3, and NIL, which becomes 0 and keeps its place.
	Array mixed;
	mixed.push_back(1);
	mixed.push_back("2");
	mixed.push_back(3.5);
	mixed.push_back(Variant());
	PoolVector<int> from_array = Variant(mixed);
	ASSERT_EQ(from_array.size(), 4);
	EXPECT_EQ(from_array[0], 1);
	EXPECT_EQ(from_array[1], 2);
	EXPECT_EQ(from_array[2], 3);
	EXPECT_EQ(from_array[3], 0);

	// A pool of its own type is shared, not copied.
	PoolVector<int> same = v;
	EXPECT_EQ(same.read().ptr(), ints.read().ptr());

	Array back = v;
	ASSERT_EQ(back.size(), 3);
	EXPECT_EQ(back[2].get_type(), Variant::INT);

	PoolVector<Vector2> v2;
	v2.push_back(Vector2(1, 2));
	PoolVector<Vector3> v3 = Variant(v2);
	EXPECT_EQ(v3[0], Vector3(1, 2, 0));
	PoolVector<Color> colors = Variant(ints);
	// The int 2 is taken as a packed colour, 0x00000002, so only the alpha is set, to 2/255.
	EXPECT_EQ(colors[1], Color(0, 0, 0, 2 / 255.0f));

	// A single value is not wrapped into a container of one; the result is empty.
	EXPECT_EQ(PoolVector<int>(Variant(5)).size(), 0);
	EXPECT_EQ(Array(Variant(5)).size(), 0);
	EXPECT_EQ(Dictionary(Variant(5)).size(), 0);
}

TEST(VariantConvert, Vectors) {
	Vector<int> ints;
	ints.push_back(4);
	ints.push_back(5);
	Variant v = ints;
	EXPECT_EQ(v.get_type(), Variant::POOL_INT_ARRAY);
	Vector<int> back = v;
	EXPECT_EQ(back, ints);
	Vector<String> texts = v;
	EXPECT_EQ(texts[1], "5");

	Array planes;
	planes.push_back(Plane(Vector3(0, 1, 0), 2));
	// An entry that is not a plane turns into a default plane, so the list keeps its length of
	// two.
	planes.push_back(3);
	Vector<Plane> as_planes = Variant(planes);
	ASSERT_EQ(as_planes.size(), 2);
	EXPECT_EQ(as_planes[0].d, 2);
	EXPECT_EQ(as_planes[1].normal, Vector3());

	Vector<Variant> values = Variant(planes);
	EXPECT_EQ(values.size(), 2);
	Variant as_array = values;
	EXPECT_EQ(Array(as_array).size(), 2);
}

TEST(VariantConvert, Objects) {
	Object *plain = memnew(Object);
	Variant v = plain;
	EXPECT_EQ((Object *)v, plain);
	// A plain Object is not reference counted, so no RefPtr can be made from it. For the same
	// reason the test has to delete it by hand.
	EXPECT_TRUE(RefPtr(v).is_null());
	EXPECT_EQ((Object *)Variant(5), nullptr);
	memdelete(plain);
}

// Gives a fixed handle through "get_rid".
class HandleOwner : public Object {
	OVCLASS(HandleOwner, Object);

public:
	RID rid;

	// Both branches set r_error, since that is how the caller tells an answer from a refusal. The
	// arguments are ignored, and names other than "get_rid" are refused here without asking the
	// base class.
	Variant call(const StringName &p_method, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override {
		if (p_method == StringName("get_rid")) {
			r_error.error = Variant::CallError::CALL_OK;
			return rid;
		}
		r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
		return Variant();
	}
};

struct TestRecord : public RID_Data {};

TEST(VariantConvert, RidOfObjects) {
	RID_Owner<TestRecord> owner;
	TestRecord record;
	HandleOwner *object = memnew(HandleOwner);
	const RID rid = owner.make_rid(&record);
	object->rid = rid;
	Variant v = static_cast<Object *>(object);
	EXPECT_EQ(RID(v), rid);
	Object *plain = memnew(Object);
	// This object offers no "get_rid", so the conversion ends in an empty handle.
	EXPECT_FALSE(RID(Variant(plain)).is_valid());
	memdelete(plain);
	// The deletion has to come between the two reads of v. The handle is still registered with its
	// owner until the end of the test, so the empty result of the second read is due to the
	// missing object.
	memdelete(object);
	// A deleted object is not asked.
	EXPECT_FALSE(RID(v).is_valid());
	EXPECT_FALSE(RID(Variant(5)).is_valid());
	owner.free(rid);
}

TEST(VariantConvert, CanConvert) {
	// The table has a direction and is checked both ways where the answers differ: NIL passes for
	// an object but not for a number.
	EXPECT_TRUE(Variant::can_convert(Variant::NIL, Variant::OBJECT));
	EXPECT_FALSE(Variant::can_convert(Variant::NIL, Variant::INT));
	EXPECT_FALSE(Variant::can_convert(Variant::OBJECT, Variant::STRING));
	EXPECT_TRUE(Variant::can_convert(Variant::INT, Variant::COLOR));
	EXPECT_TRUE(Variant::can_convert(Variant::VECTOR3, Variant::NIL));
	// The table is stricter than the conversion operators. Vector2 read from a Vector3 yields its
	// x and y, yet the pair is not listed as convertible.
	EXPECT_FALSE(Variant::can_convert(Variant::VECTOR3, Variant::VECTOR2));
	EXPECT_TRUE(Variant::can_convert(Variant::ARRAY, Variant::POOL_COLOR_ARRAY));
	EXPECT_TRUE(Variant::can_convert(Variant::POOL_BYTE_ARRAY, Variant::ARRAY));
	// Pools go to and from Array but not directly to each other here, although the operators do
	// convert them element by element.
	EXPECT_FALSE(Variant::can_convert(Variant::POOL_BYTE_ARRAY, Variant::POOL_INT_ARRAY));
	EXPECT_TRUE(Variant::can_convert(Variant::DICTIONARY, Variant::STRING));
	EXPECT_FALSE(Variant::can_convert(Variant::STRING, Variant::DICTIONARY));
	// VARIANT_MAX is the count of types and not a type, so it must be refused as a source.
	EXPECT_FALSE(Variant::can_convert(Variant::VARIANT_MAX, Variant::STRING));
	EXPECT_TRUE(Variant::can_convert(Variant::OBJECT, Variant::_RID));
}

TEST(VariantConvert, IPAddress) {
	// Four numbers of a numeric pooled array are the IPv4 bytes, low 8 bits each.
	PoolVector<int> ints;
	// 256 + 1 is there to show the masking: its low 8 bits are 1, which gives the third number of
	// 192.168.1.7.
	for (int v : { 192, 168, 256 + 1, 7 }) {
		ints.push_back(v);
	}
	IP_Address from_ints = Variant(ints);
	EXPECT_TRUE(from_ints.is_valid());
	EXPECT_TRUE(from_ints.is_ipv4());
	EXPECT_EQ(String(from_ints), String("192.168.1.7"));

	PoolVector<uint8_t> bytes;
	for (int v : { 10, 0, 0, 1 }) {
		bytes.push_back(uint8_t(v));
	}
	EXPECT_EQ(String(IP_Address(Variant(bytes))), String("10.0.0.1"));

	// Other lengths and other types go through the text form.
	EXPECT_EQ(String(IP_Address(Variant("127.0.0.1"))), String("127.0.0.1"));
	// The IPv6 text is written out with its eight groups, not in the shortened form that was read.
	EXPECT_EQ(String(IP_Address(Variant("::1"))), String("0:0:0:0:0:0:0:1"));
	QuietReports quiet;
	// A fifth element makes the length differ from four, so the same pool is now read as text,
	// which is no valid address.
	ints.push_back(9);
	EXPECT_FALSE(IP_Address(Variant(ints)).is_valid());
}

} // namespace

TEST(VariantConvert, PlaneListsBecomeFreshArrays) {
	Vector<Plane> planes;
	planes.push_back(Plane(Vector3(1, 0, 0), 2));
	planes.push_back(Plane(Vector3(0, 1, 0), -3));
	PoolVector<Plane> pooled;
	pooled.push_back(planes[0]);
	pooled.push_back(planes[1]);
	// Both sources run through the same checks, so the plain and the pooled vector must give equal
	// arrays.
	for (const Variant &v : { Variant::from_plane_vector(planes), Variant::from_plane_pool_vector(pooled) }) {
		ASSERT_EQ(v.get_type(), Variant::ARRAY);
		Array a = v;
		ASSERT_EQ(a.size(), 2);
		EXPECT_EQ(a[0].get_type(), Variant::PLANE);
		EXPECT_EQ(Plane(a[1]), planes[1]);
		// The array is its own: changing it leaves the source alone.
		a[0] = 5;
		EXPECT_EQ(planes[0], Plane(Vector3(1, 0, 0), 2));
	}
	const Variant empty = Variant::from_plane_vector(Vector<Plane>());
	EXPECT_EQ(empty.get_type(), Variant::ARRAY);
	EXPECT_EQ(Array(empty).size(), 0);
	// An empty pool gives an empty Array too, so callers need not handle NIL.
	EXPECT_EQ(Variant::from_plane_pool_vector(PoolVector<Plane>()).get_type(), Variant::ARRAY);
}
