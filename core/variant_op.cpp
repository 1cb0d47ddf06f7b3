/*
 * Evaluates operators on Variants, steps through containers and number ranges, and blends pairs of
 * values. An evaluation picks a handler from a table by operator and left type; the handler looks
 * at the right type, writes the result and reports an unsupported pair through r_valid. Iteration
 * keeps its whole state in the caller's r_iter: iter_init has to run first, and iter_next may
 * follow only while the last call returned true. Interpolation uses neither the table nor a
 * validity flag, and chooses by the type the two values share. The parts have no mutable state in
 * common, but all of them read payloads directly, so each type check has to come before the access
 * that relies on it.
 */
#include "core/variant.h"

#include "core/core_string_names.h"
#include "core/error_macros.h"
#include "core/object.h"
#include "core/variant_internal.h"

#include <array>
#include <limits>
#include <utility>

// Operator evaluation: one handler per operator and left type, picked from a
// table; each handler then switches on the right type. Results of inline
// types are built in a temporary Variant without allocating.

namespace {

using V = Variant;
using VI = VariantInternal;
// Contract of a handler: r_valid is already true on entry, so a handler that succeeds need not
// touch it. Most handlers leave r_ret as it was when they refuse a pair, so the caller must look
// at r_valid before using the result.
typedef void (*OperatorHandler)(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid);

// Indexed by the operator number, so the order has to match that of the Operator enum and of
// operator_table further down.
const char *const operator_names[Variant::OP_MAX] = {
	"==",
	"!=",
	"<",
	"<=",
	">",
	">=",
	"+",
	"-",
	"*",
	"/",
	"- (negation)",
	"+ (positive)",
	"%",
	"+ (concatenation)",
	"<<",
	">>",
	"&",
	"|",
	"^",
	"~",
	"and",
	"or",
	"xor",
	"not",
	"in",
};

// Int arithmetic wraps modulo 2^64.
_FORCE_INLINE_ int64_t wrap_add(int64_t p_a, int64_t p_b) {
	// Signed overflow is undefined in C++, while unsigned arithmetic wraps. Adding 1 to the
	// largest int therefore gives the smallest one.
	return int64_t(uint64_t(p_a) + uint64_t(p_b));
}
_FORCE_INLINE_ int64_t wrap_sub(int64_t p_a, int64_t p_b) {
	return int64_t(uint64_t(p_a) - uint64_t(p_b));
}
_FORCE_INLINE_ int64_t wrap_mul(int64_t p_a, int64_t p_b) {
	// The low 64 bits of a product are the same for signed and unsigned factors, so -2 * 3 still
	// comes out as -6.
	return int64_t(uint64_t(p_a) * uint64_t(p_b));
}

// A bool does not count as a number, so adding true and 1 is an invalid pair.
_FORCE_INLINE_ bool is_number(Variant::Type p_type) {
	return p_type == V::INT || p_type == V::REAL;
}

_FORCE_INLINE_ void set_result(Variant &r_ret, Variant &&p_value) {
	// The argument is complete before this assignment runs, so a handler has finished reading its
	// operands when r_ret changes.
	r_ret = std::move(p_value);
}

// The ordering operators share one body; the enum picks the comparison.
enum Order {
	ORDER_LESS,
	ORDER_LESS_EQUAL,
	ORDER_GREATER,
	ORDER_GREATER_EQUAL,
};

template <Order O, class T>
_FORCE_INLINE_ bool compare_ordered(const T &p_a, const T &p_b) {
	// Each operator is spelled out and none is derived by negating its opposite: with a NaN
	// operand all four have to give false.
	if constexpr (O == ORDER_LESS) {
		return p_a < p_b;
	} else if constexpr (O == ORDER_LESS_EQUAL) {
		return p_a <= p_b;
	} else if constexpr (O == ORDER_GREATER) {
		return p_a > p_b;
	} else {
		return p_a >= p_b;
	}
}

// Strings have < and <= only: a > b is b < a, a >= b is b <= a.
template <Order O>
_FORCE_INLINE_ bool compare_strings(const String &p_a, const String &p_b) {
	if constexpr (O == ORDER_LESS) {
		return p_a < p_b;
	} else if constexpr (O == ORDER_LESS_EQUAL) {
		return p_a <= p_b;
	} else if constexpr (O == ORDER_GREATER) {
		return p_b < p_a;
	} else {
		return p_b <= p_a;
	}
}

// Vectors order lexicographically: the first differing component decides
// strictly (a NaN counts as differing); the last decides with the operator.
template <Order O, int N>
_FORCE_INLINE_ bool compare_components(const float *p_a, const float *p_b) {
	// Stops before the last component. (1, 9) <= (2, 0) is settled by 1 < 2, while (1, 5) <= (1,
	// 5) reaches the final comparison, where the equal case of the operator counts.
	for (int i = 0; i < N - 1; i++) {
		if (p_a[i] != p_b[i]) {
			return (O == ORDER_LESS || O == ORDER_LESS_EQUAL) ? p_a[i] < p_b[i] : p_a[i] > p_b[i];
		}
	}
	return compare_ordered<O>(p_a[N - 1], p_b[N - 1]);
}

void handle_invalid(const Variant &, const Variant &, Variant &, bool &r_valid) {
	// Fills the table slots of left types that an operator does not support; r_ret keeps its
	// earlier value.
	r_valid = false;
}

// ==, and != as its negation, for every pair the table defines.
template <bool NEGATE, Variant::Type TA>
struct OpEqual {
	static void eval(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		const V::Type tb = p_b.get_type();
		bool equal;
		if constexpr (TA == V::INT || TA == V::REAL) {
			if (tb == V::INT) {
				// Two ints are compared exactly. As soon as a real takes part, both sides are
				// doubles, so 9007199254740993 equals 9007199254740992.0.
				equal = TA == V::INT ? VI::get_int(p_a) == VI::get_int(p_b) : VI::get_real(p_a) == double(VI::get_int(p_b));
			} else if (tb == V::REAL) {
				equal = VI::get_number(p_a) == VI::get_real(p_b);
			} else if (tb == V::NIL) {
				// Comparing with nil is a valid question with the answer no, where other foreign
				// types make the pair invalid.
				equal = false;
			} else {
				r_valid = false;
				return;
			}
		} else if constexpr (TA == V::VECTOR2 || TA == V::VECTOR3 || TA == V::COLOR || TA == V::QUAT) {
			if (tb == TA) {
				using T = std::conditional_t<TA == V::VECTOR2, Vector2, std::conditional_t<TA == V::VECTOR3, Vector3, std::conditional_t<TA == V::COLOR, Color, Quat>>>;
				equal = VI::get<T>(p_a) == VI::get<T>(p_b);
			} else if (tb == V::NIL) {
				equal = false;
			} else {
				r_valid = false;
				return;
			}
		} else {
			// The remaining left types are left to compare_equal, which decides both the answer
			// and whether the pair may be compared.
			bool valid;
			equal = Variant::compare_equal(p_a, p_b, valid);
			if (!valid) {
				r_valid = false;
				return;
			}
		}
		// Negation happens after the validity checks, so == and != accept the same pairs. For NaN
		// the comparison is false, which makes != true.
		set_result(r_ret, Variant(NEGATE ? !equal : equal));
	}
};
template <Variant::Type TA>
using OpEqualTrue = OpEqual<false, TA>;
template <Variant::Type TA>
using OpNotEqual = OpEqual<true, TA>;

template <Order O, Variant::Type TA>
struct OpOrder {
	static void eval(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		// Bools, Arrays and the pooled arrays support just the strict operators. For <= and >=
		// their branches are compiled out and they end in the invalid case at the bottom.
		constexpr bool STRICT = O == ORDER_LESS || O == ORDER_GREATER;
		const V::Type tb = p_b.get_type();
		bool result;
		if constexpr (TA == V::BOOL && STRICT) {
			if (tb != V::BOOL) {
				r_valid = false;
				return;
			}
			result = compare_ordered<O>(VI::get_bool(p_a), VI::get_bool(p_b));
		} else if constexpr (TA == V::INT) {
			if (tb == V::INT) {
				result = compare_ordered<O>(VI::get_int(p_a), VI::get_int(p_b));
			} else if (tb == V::REAL) {
				result = compare_ordered<O>(double(VI::get_int(p_a)), VI::get_real(p_b));
			} else {
				r_valid = false;
				return;
			}
		} else if constexpr (TA == V::REAL) {
			if (!is_number(tb)) {
				r_valid = false;
				return;
			}
			result = compare_ordered<O>(VI::get_real(p_a), VI::get_number(p_b));
		} else if constexpr (TA == V::STRING) {
			if (tb == V::STRING) {
				result = compare_strings<O>(VI::get<String>(p_a), VI::get<String>(p_b));
			} else if (tb == V::NODE_PATH) {
				// The path is compared by its text. The reverse pair, with the path on the left,
				// has no branch of its own and is invalid.
				result = compare_strings<O>(VI::get<String>(p_a), String(VI::get<NodePath>(p_b)));
			} else {
				r_valid = false;
				return;
			}
		} else if constexpr (TA == V::VECTOR2) {
			if (tb != V::VECTOR2) {
				r_valid = false;
				return;
			}
			const Vector2 &a = VI::get<Vector2>(p_a);
			const Vector2 &b = VI::get<Vector2>(p_b);
			// Copied into plain arrays because compare_components walks the components by index.
			const float ca[2] = { a.x, a.y };
			const float cb[2] = { b.x, b.y };
			result = compare_components<O, 2>(ca, cb);
		} else if constexpr (TA == V::VECTOR3) {
			if (tb != V::VECTOR3) {
				r_valid = false;
				return;
			}
			const Vector3 &a = VI::get<Vector3>(p_a);
			const Vector3 &b = VI::get<Vector3>(p_b);
			const float ca[3] = { a.x, a.y, a.z };
			const float cb[3] = { b.x, b.y, b.z };
			result = compare_components<O, 3>(ca, cb);
		} else if constexpr (TA == V::_RID) {
			if (tb != V::_RID) {
				r_valid = false;
				return;
			}
			// Handles are ordered by the address they carry. That gives a consistent order for
			// sorting but says nothing about age or content, and it can differ between runs.
			result = compare_ordered<O>(uintptr_t(VI::get<::RID>(p_a).get_data()), uintptr_t(VI::get<::RID>(p_b).get_data()));
		} else if constexpr (TA == V::OBJECT) {
			if (tb != V::OBJECT) {
				r_valid = false;
				return;
			}
			result = compare_ordered<O>(uintptr_t(VI::get_object(p_a)), uintptr_t(VI::get_object(p_b)));
		} else if constexpr (STRICT && TA >= V::ARRAY && TA <= V::POOL_COLOR_ARRAY) {
			// The range test of this branch relies on Array and the pooled types lying next to
			// each other in the type enum. A type added between them would be pulled in here.
			if (tb != TA) {
				r_valid = false;
				return;
			}
			bool valid;
			result = O == ORDER_LESS ? Variant::compare_less(p_a, p_b, valid) : Variant::compare_greater(p_a, p_b, valid);
		} else {
			(void)tb;
			r_valid = false;
			return;
		}
		set_result(r_ret, Variant(result));
	}
};
template <Variant::Type TA>
using OpLess = OpOrder<ORDER_LESS, TA>;
template <Variant::Type TA>
using OpLessEqual = OpOrder<ORDER_LESS_EQUAL, TA>;
template <Variant::Type TA>
using OpGreater = OpOrder<ORDER_GREATER, TA>;
template <Variant::Type TA>
using OpGreaterEqual = OpOrder<ORDER_GREATER_EQUAL, TA>;

// A new pooled array of a's elements followed by b's.
template <class T>
Variant pool_concat(const PoolVector<T> &p_a, const PoolVector<T> &p_b) {
	// Starts as a second handle on a's data; resizing and writing give it storage of its own, so
	// the operand stays unchanged, even when both operands are the same pool.
	PoolVector<T> sum = p_a;
	int size_a = p_a.size();
	int size_b = p_b.size();
	if (size_b == 0) {
		return sum;
	}
	if (sum.resize(size_a + size_b) != OK) {
		return PoolVector<T>();
	}
	typename PoolVector<T>::Write w = sum.write();
	typename PoolVector<T>::Read r = p_b.read();
	if (!w.ptr()) {
		return PoolVector<T>();
	}
	for (int i = 0; i < size_b; i++) {
		// b's elements go after the ones taken over from a: with sizes 2 and 3 they land at
		// indices 2, 3 and 4.
		w[size_a + i] = r[i];
	}
	return sum;
}

// + and - on numbers, vectors, quaternions and colours; + also on text and
// containers.
template <bool SUBTRACT, Variant::Type TA>
struct OpAddSubtract {
	static void eval(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		const V::Type tb = p_b.get_type();
		if constexpr (TA == V::INT) {
			if (tb == V::INT) {
				int64_t a = VI::get_int(p_a);
				int64_t b = VI::get_int(p_b);
				set_result(r_ret, Variant(SUBTRACT ? wrap_sub(a, b) : wrap_add(a, b)));
			} else if (tb == V::REAL) {
				// An int beside a real is widened to double, so 2 + 0.5 is 2.5 and a large int may
				// be rounded.
				double a = double(VI::get_int(p_a));
				double b = VI::get_real(p_b);
				set_result(r_ret, Variant(SUBTRACT ? a - b : a + b));
			} else {
				r_valid = false;
			}
		} else if constexpr (TA == V::REAL) {
			if (!is_number(tb)) {
				r_valid = false;
				return;
			}
			double a = VI::get_real(p_a);
			double b = VI::get_number(p_b);
			set_result(r_ret, Variant(SUBTRACT ? a - b : a + b));
		} else if constexpr (TA == V::VECTOR2 || TA == V::VECTOR3 || TA == V::QUAT || TA == V::COLOR) {
			using T = std::conditional_t<TA == V::VECTOR2, Vector2, std::conditional_t<TA == V::VECTOR3, Vector3, std::conditional_t<TA == V::COLOR, Color, Quat>>>;
			if (tb != TA) {
				r_valid = false;
				return;
			}
			const T &a = VI::get<T>(p_a);
			const T &b = VI::get<T>(p_b);
			// The casts to T give both arms of the conditional the same type, whatever the
			// operators return.
			set_result(r_ret, Variant(SUBTRACT ? T(a - b) : T(a + b)));
		} else if constexpr (SUBTRACT) {
			(void)tb;
			// This branch has to stand before those for text and containers: subtraction stops
			// here, so the branches after it deal with addition alone.
			r_valid = false;
		} else if constexpr (TA == V::STRING) {
			if (tb == V::STRING) {
				set_result(r_ret, Variant(VI::get<String>(p_a) + VI::get<String>(p_b)));
			} else if (tb == V::NODE_PATH) {
				set_result(r_ret, Variant(VI::get<String>(p_a) + String(VI::get<NodePath>(p_b))));
			} else {
				r_valid = false;
			}
		} else if constexpr (TA == V::ARRAY) {
			if (tb != V::ARRAY) {
				r_valid = false;
				return;
			}
			const Array &a = VI::get<Array>(p_a);
			const Array &b = VI::get<Array>(p_b);
			int size_a = a.size();
			int size_b = b.size();
			// An Array is a shared reference, so appending to a would change the operand for
			// everyone who holds it. The sum is a new Array, but nested containers inside it are
			// still shared with the operands.
			Array sum;
			if (sum.resize(size_a + size_b) != OK) {
				r_valid = false;
				return;
			}
			for (int i = 0; i < size_a; i++) {
				sum[i] = a[i];
			}
			for (int i = 0; i < size_b; i++) {
				sum[size_a + i] = b[i];
			}
			set_result(r_ret, Variant(sum));
		} else if constexpr (TA >= V::POOL_BYTE_ARRAY && TA <= V::POOL_COLOR_ARRAY) {
			// Pools of different element types are not converted to each other; a byte pool plus
			// an int pool is invalid.
			if (tb != TA) {
				r_valid = false;
				return;
			}
			if constexpr (TA == V::POOL_BYTE_ARRAY) {
				set_result(r_ret, pool_concat(VI::get<PoolByteArray>(p_a), VI::get<PoolByteArray>(p_b)));
			} else if constexpr (TA == V::POOL_INT_ARRAY) {
				set_result(r_ret, pool_concat(VI::get<PoolIntArray>(p_a), VI::get<PoolIntArray>(p_b)));
			} else if constexpr (TA == V::POOL_REAL_ARRAY) {
				set_result(r_ret, pool_concat(VI::get<PoolRealArray>(p_a), VI::get<PoolRealArray>(p_b)));
			} else if constexpr (TA == V::POOL_STRING_ARRAY) {
				set_result(r_ret, pool_concat(VI::get<PoolStringArray>(p_a), VI::get<PoolStringArray>(p_b)));
			} else if constexpr (TA == V::POOL_VECTOR2_ARRAY) {
				set_result(r_ret, pool_concat(VI::get<PoolVector2Array>(p_a), VI::get<PoolVector2Array>(p_b)));
			} else if constexpr (TA == V::POOL_VECTOR3_ARRAY) {
				set_result(r_ret, pool_concat(VI::get<PoolVector3Array>(p_a), VI::get<PoolVector3Array>(p_b)));
			} else {
				set_result(r_ret, pool_concat(VI::get<PoolColorArray>(p_a), VI::get<PoolColorArray>(p_b)));
			}
		} else {
			(void)tb;
			r_valid = false;
		}
	}
};
template <Variant::Type TA>
using OpAdd = OpAddSubtract<false, TA>;
template <Variant::Type TA>
using OpSubtract = OpAddSubtract<true, TA>;

template <Variant::Type TA>
struct OpMultiply {
	static void eval(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		const V::Type tb = p_b.get_type();
		if constexpr (TA == V::INT || TA == V::REAL) {
			switch (tb) {
				case V::INT:
					// An ordinary if is enough here: both arms compile for either left type, and
					// TA picks the accessor that fits the payload.
					if (TA == V::INT) {
						set_result(r_ret, Variant(wrap_mul(VI::get_int(p_a), VI::get_int(p_b))));
					} else {
						set_result(r_ret, Variant(VI::get_real(p_a) * double(VI::get_int(p_b))));
					}
					return;
				case V::REAL:
					set_result(r_ret, Variant(VI::get_number(p_a) * VI::get_real(p_b)));
					return;
				case V::VECTOR2:
					// The scalar stands on the left, but the product is written with the vector
					// first; the order makes no difference to the value.
					set_result(r_ret, Variant(VI::get<Vector2>(p_b) * VI::get_scalar(p_a)));
					return;
				case V::VECTOR3:
					set_result(r_ret, Variant(VI::get<Vector3>(p_b) * VI::get_scalar(p_a)));
					return;
				default:
					r_valid = false;
					return;
			}
		} else if constexpr (TA == V::VECTOR2 || TA == V::VECTOR3) {
			using T = std::conditional_t<TA == V::VECTOR2, Vector2, Vector3>;
			if (is_number(tb)) {
				set_result(r_ret, Variant(VI::get<T>(p_a) * VI::get_scalar(p_b)));
			} else if (tb == TA) {
				// Component by component, not a dot product: (1, 2) * (3, 4) is (3, 8).
				set_result(r_ret, Variant(VI::get<T>(p_a) * VI::get<T>(p_b)));
			} else {
				r_valid = false;
			}
		} else if constexpr (TA == V::TRANSFORM2D) {
			const Transform2D &a = VI::get<Transform2D>(p_a);
			if (tb == V::VECTOR2) {
				set_result(r_ret, Variant(a.xform(VI::get<Vector2>(p_b))));
			} else if (tb == V::TRANSFORM2D) {
				// The product is built in a copy because *= changes its left side, and the operand
				// must stay as it is. The order matters: the combined transform applies the right
				// operand first.
				Transform2D product = a;
				product *= VI::get<Transform2D>(p_b);
				set_result(r_ret, Variant(product));
			} else {
				r_valid = false;
			}
		} else if constexpr (TA == V::QUAT) {
			const Quat &a = VI::get<Quat>(p_a);
			// Only a real scales a quaternion; an int on the right is an invalid pair, unlike with
			// vectors and colours.
			if (tb == V::REAL) {
				set_result(r_ret, Variant(a * float(VI::get_real(p_b))));
			} else if (tb == V::VECTOR3) {
				set_result(r_ret, Variant(a.xform(VI::get<Vector3>(p_b))));
			} else if (tb == V::QUAT) {
				set_result(r_ret, Variant(a * VI::get<Quat>(p_b)));
			} else {
				r_valid = false;
			}
		} else if constexpr (TA == V::BASIS) {
			const Basis &a = VI::get<Basis>(p_a);
			if (tb == V::VECTOR3) {
				set_result(r_ret, Variant(a.xform(VI::get<Vector3>(p_b))));
			} else if (tb == V::BASIS) {
				// Matrix products do not commute, so the operands keep their order: the right
				// basis acts on a vector first.
				set_result(r_ret, Variant(a * VI::get<Basis>(p_b)));
			} else {
				r_valid = false;
			}
		} else if constexpr (TA == V::TRANSFORM) {
			const Transform &a = VI::get<Transform>(p_a);
			if (tb == V::VECTOR3) {
				set_result(r_ret, Variant(a.xform(VI::get<Vector3>(p_b))));
			} else if (tb == V::TRANSFORM) {
				Transform product = a;
				product *= VI::get<Transform>(p_b);
				set_result(r_ret, Variant(product));
			} else {
				r_valid = false;
			}
		} else if constexpr (TA == V::COLOR) {
			const Color &a = VI::get<Color>(p_a);
			if (is_number(tb)) {
				set_result(r_ret, Variant(a * VI::get_scalar(p_b)));
			} else if (tb == V::COLOR) {
				set_result(r_ret, Variant(a * VI::get<Color>(p_b)));
			} else {
				r_valid = false;
			}
		} else {
			(void)tb;
			r_valid = false;
		}
	}
};

template <Variant::Type TA>
struct OpDivide {
	static void eval(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		const V::Type tb = p_b.get_type();
		if constexpr (TA == V::INT) {
			if (tb == V::INT) {
				int64_t a = VI::get_int(p_a);
				int64_t b = VI::get_int(p_b);
				// No result for a zero divisor or the one quotient that overflows.
				if (b == 0 || (b == -1 && a == INT64_MIN)) {
					r_valid = false;
					return;
				}
				// The quotient is truncated toward zero: -7 / 2 is -3.
				set_result(r_ret, Variant(a / b));
			} else if (tb == V::REAL) {
				// Only the int pair refuses a zero divisor. With a real involved the division
				// follows IEEE rules and gives an infinity or NaN as a valid result.
				set_result(r_ret, Variant(double(VI::get_int(p_a)) / VI::get_real(p_b)));
			} else {
				r_valid = false;
			}
		} else if constexpr (TA == V::REAL) {
			if (!is_number(tb)) {
				r_valid = false;
				return;
			}
			set_result(r_ret, Variant(VI::get_real(p_a) / VI::get_number(p_b)));
		} else if constexpr (TA == V::VECTOR2 || TA == V::VECTOR3 || TA == V::COLOR) {
			using T = std::conditional_t<TA == V::VECTOR2, Vector2, std::conditional_t<TA == V::VECTOR3, Vector3, Color>>;
			if (is_number(tb)) {
				set_result(r_ret, Variant(VI::get<T>(p_a) / VI::get_scalar(p_b)));
			} else if (tb == TA) {
				set_result(r_ret, Variant(VI::get<T>(p_a) / VI::get<T>(p_b)));
			} else {
				r_valid = false;
			}
		} else if constexpr (TA == V::QUAT) {
			if (tb != V::REAL) {
				r_valid = false;
				return;
			}
			// Division is done as one reciprocal followed by a scaling. As in OpMultiply, an int
			// on the right is refused.
			float reciprocal = 1.0f / float(VI::get_real(p_b));
			set_result(r_ret, Variant(VI::get<Quat>(p_a) * reciprocal));
		} else {
			(void)tb;
			r_valid = false;
		}
	}
};

template <Variant::Type TA>
struct OpNegate {
	// Unary operators share the handler signature; the right operand is passed all the same and
	// ignored.
	static void eval(const Variant &p_a, const Variant &, Variant &r_ret, bool &r_valid) {
		if constexpr (TA == V::INT) {
			// Negating the smallest int wraps around to itself, where a plain minus would
			// overflow.
			set_result(r_ret, Variant(wrap_sub(0, VI::get_int(p_a))));
		} else if constexpr (TA == V::REAL) {
			set_result(r_ret, Variant(-VI::get_real(p_a)));
		} else if constexpr (TA == V::VECTOR2) {
			set_result(r_ret, Variant(-VI::get<Vector2>(p_a)));
		} else if constexpr (TA == V::VECTOR3) {
			set_result(r_ret, Variant(-VI::get<Vector3>(p_a)));
		} else if constexpr (TA == V::PLANE) {
			set_result(r_ret, Variant(-VI::get<Plane>(p_a)));
		} else if constexpr (TA == V::QUAT) {
			set_result(r_ret, Variant(-VI::get<Quat>(p_a)));
		} else if constexpr (TA == V::COLOR) {
			set_result(r_ret, Variant(-VI::get<Color>(p_a)));
		} else {
			r_valid = false;
		}
	}
};

template <Variant::Type TA>
struct OpPositive {
	static void eval(const Variant &p_a, const Variant &, Variant &r_ret, bool &r_valid) {
		if constexpr (TA == V::INT || TA == V::REAL || TA == V::VECTOR2 || TA == V::VECTOR3 || TA == V::PLANE || TA == V::QUAT) {
			r_ret = p_a;
		} else {
			r_valid = false;
		}
	}
};

// Formats a String with a list of values: b itself when it is an Array, else
// a one-element Array of b. A failed format still gives its message.
void string_format(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	Array values;
	// An Array on the right is the list of values, so to format an Array as one value it has to be
	// wrapped in another Array.
	if (p_b.get_type() == V::ARRAY) {
		values = VI::get<Array>(p_b);
	} else {
		values.push_back(p_b);
	}
	bool error = false;
	String text = VI::get<String>(p_a).printf_format(values, &error);
	// The validity is assigned here and not just cleared, and the text is stored either way, so
	// after a failed format r_ret holds the message.
	r_valid = !error;
	set_result(r_ret, Variant(text));
}

template <Variant::Type TA>
struct OpModule {
	static void eval(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		if constexpr (TA == V::INT) {
			if (p_b.get_type() != V::INT) {
				r_valid = false;
				return;
			}
			int64_t a = VI::get_int(p_a);
			int64_t b = VI::get_int(p_b);
			// The second case would be 0 in mathematics, but the processor may compute the
			// remainder through the overflowing quotient and trap, so it is refused as in
			// OpDivide.
			if (b == 0 || (b == -1 && a == INT64_MIN)) {
				r_valid = false;
				return;
			}
			// The remainder takes the sign of the left operand: -7 % 2 is -1, which fits the
			// truncated quotient -3, since -3 * 2 - 1 is -7.
			set_result(r_ret, Variant(a % b));
		} else if constexpr (TA == V::STRING) {
			string_format(p_a, p_b, r_ret, r_valid);
		} else {
			r_valid = false;
		}
	}
};

// Concatenation of the text forms; b's text is made first.
void string_concat(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &) {
	// Works for every pair of types, because each Variant has a text form: concatenating 1 and 2
	// gives the text 12, where + gives the number 3.
	String b = p_b;
	String a = p_a;
	set_result(r_ret, Variant(a + b));
}

enum BitOp {
	BIT_SHIFT_LEFT,
	BIT_SHIFT_RIGHT,
	BIT_AND,
	BIT_OR,
	BIT_XOR,
};

template <BitOp OP>
void int_bit_op(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	// The table sends just int left operands here, so in practice this test is about the right
	// one. A real is not truncated to fit but refused.
	if (p_a.get_type() != V::INT || p_b.get_type() != V::INT) {
		r_valid = false;
		return;
	}
	int64_t a = VI::get_int(p_a);
	int64_t b = VI::get_int(p_b);
	if constexpr (OP == BIT_SHIFT_LEFT || OP == BIT_SHIFT_RIGHT) {
		// A negative count is a huge unsigned one: both are refused.
		if (uint64_t(b) > 63) {
			r_valid = false;
			return;
		}
		// The left shift runs on the unsigned value so that bits may move into the sign: 1 << 63
		// is the smallest int. The right shift keeps the sign: -8 >> 1 is -4.
		set_result(r_ret, Variant(OP == BIT_SHIFT_LEFT ? int64_t(uint64_t(a) << b) : (a >> b)));
	} else if constexpr (OP == BIT_AND) {
		set_result(r_ret, Variant(a & b));
	} else if constexpr (OP == BIT_OR) {
		set_result(r_ret, Variant(a | b));
	} else {
		set_result(r_ret, Variant(a ^ b));
	}
}

template <BitOp OP, Variant::Type TA>
struct OpBit {
	// Hands out a function pointer in place of an eval method, so all left types other than int
	// share one refusing handler.
	static constexpr OperatorHandler handler() { return TA == V::INT ? &int_bit_op<OP> : &handle_invalid; }
};

void int_bit_negate(const Variant &p_a, const Variant &, Variant &r_ret, bool &) {
	// Reads the int payload unchecked; this holds because make_int_row puts the handler in the int
	// column alone. ~5 is -6.
	set_result(r_ret, Variant(~VI::get_int(p_a)));
}

enum LogicOp {
	LOGIC_AND,
	LOGIC_OR,
	LOGIC_XOR,
	LOGIC_NOT,
};

// Both truth values are computed, a's first: nothing short-circuits.
template <LogicOp OP>
void logic_op(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &) {
	bool a = p_a.booleanize();
	if constexpr (OP == LOGIC_NOT) {
		// Negation looks at the left operand alone; p_b is not evaluated.
		set_result(r_ret, Variant(!a));
	} else {
		// Runs even when a has already settled the answer. A caller that wants to skip the right
		// side has to test the left one before it calls evaluate.
		bool b = p_b.booleanize();
		set_result(r_ret, Variant(OP == LOGIC_AND ? (a && b) : OP == LOGIC_OR ? (a || b)
																			  : (a != b)));
	}
}

template <class T, class F>
bool pool_contains(const PoolVector<T> &p_pool, F p_match) {
	int size = p_pool.size();
	if (size == 0) {
		return false;
	}
	// One read access covers the whole scan. The empty pool has returned already, so the element
	// pointer is not used without elements.
	typename PoolVector<T>::Read r = p_pool.read();
	const T *elements = r.ptr();
	for (int i = 0; i < size; i++) {
		if (p_match(elements[i])) {
			return true;
		}
	}
	return false;
}

// a in b; every pair it does not know leaves false in the result.
void op_in(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	const V::Type ta = p_a.get_type();
	bool found = false;
	switch (p_b.get_type()) {
		case V::OBJECT: {
			// A missing or deleted object holds nothing.
			Object *object = VI::get_object(p_b);
			if (object && ObjectDB::instance_validate(object)) {
				if (ta == V::STRING) {
					// A text is taken as a property name, other values as a key. The value found
					// is thrown away: only the flag that the lookup sets matters.
					object->get(StringName(VI::get<String>(p_a)), &found);
				} else {
					object->get_keyed(p_a, &found);
				}
			}
		} break;
		case V::DICTIONARY:
			// Looks among the keys, not among the values.
			found = VI::get<Dictionary>(p_b).has(p_a);
			break;
		case V::ARRAY: {
			const Array &array = VI::get<Array>(p_b);
			int size = array.size();
			for (int i = 0; i < size && !found; i++) {
				bool valid;
				// An element that cannot be compared with a counts as different and does not make
				// the search invalid, so an Array of mixed types can be searched for any value.
				found = Variant::compare_equal(array[i], p_a, valid) && valid;
			}
		} break;
		case V::STRING:
			if (ta != V::STRING) {
				r_valid = false;
				break;
			}
			// Membership in a text means substring: "ell" is in "hello".
			found = VI::get<String>(p_b).find(VI::get<String>(p_a)) != -1;
			break;
		case V::POOL_BYTE_ARRAY:
		case V::POOL_INT_ARRAY:
		case V::POOL_REAL_ARRAY: {
			if (!is_number(ta)) {
				// Leaves the switch and not the function, so the result below is still written, as
				// false, along with the cleared flag.
				r_valid = false;
				break;
			}
			if (p_b.get_type() == V::POOL_BYTE_ARRAY) {
				// Compared as int and not narrowed to a byte, so 300 does not match an element 44.
				// A real is truncated first: 2.7 is found in a pool that holds 2.
				int value = p_a;
				found = pool_contains(VI::get<PoolByteArray>(p_b), [value](uint8_t e) { return int(e) == value; });
			} else if (p_b.get_type() == V::POOL_INT_ARRAY) {
				int value = p_a;
				found = pool_contains(VI::get<PoolIntArray>(p_b), [value](int e) { return e == value; });
			} else {
				// Narrowing first lets the double 0.1 match an element that was stored from 0.1 in
				// single precision; compared as doubles the two would differ.
				float value = p_a;
				found = pool_contains(VI::get<PoolRealArray>(p_b), [value](real_t e) { return e == value; });
			}
		} break;
		case V::POOL_STRING_ARRAY: {
			if (ta != V::STRING) {
				r_valid = false;
				break;
			}
			const String &value = VI::get<String>(p_a);
			found = pool_contains(VI::get<PoolStringArray>(p_b), [&value](const String &e) { return e == value; });
		} break;
		case V::POOL_VECTOR2_ARRAY: {
			if (ta != V::VECTOR2) {
				r_valid = false;
				break;
			}
			const Vector2 value = VI::get<Vector2>(p_a);
			found = pool_contains(VI::get<PoolVector2Array>(p_b), [value](const Vector2 &e) { return e == value; });
		} break;
		case V::POOL_VECTOR3_ARRAY: {
			if (ta != V::VECTOR3) {
				r_valid = false;
				break;
			}
			const Vector3 value = VI::get<Vector3>(p_a);
			found = pool_contains(VI::get<PoolVector3Array>(p_b), [value](const Vector3 &e) { return e == value; });
		} break;
		case V::POOL_COLOR_ARRAY: {
			if (ta != V::COLOR) {
				r_valid = false;
				break;
			}
			const Color value = VI::get<Color>(p_a);
			found = pool_contains(VI::get<PoolColorArray>(p_b), [value](const Color &e) { return e == value; });
		} break;
		default:
			r_valid = false;
			break;
	}
	set_result(r_ret, Variant(found));
}

// Table construction: one row per operator, one entry per left type.
typedef std::array<OperatorHandler, Variant::VARIANT_MAX> OperatorRow;

template <template <Variant::Type> class H, size_t... I>
constexpr OperatorRow make_row(std::index_sequence<I...>) {
	// The index sequence instantiates H once for every type number in ascending order, so slot i
	// holds the handler for left type i.
	return OperatorRow{ { &H<Variant::Type(I)>::eval... } };
}
template <template <Variant::Type> class H>
constexpr OperatorRow make_row() {
	return make_row<H>(std::make_index_sequence<Variant::VARIANT_MAX>());
}

template <BitOp OP, size_t... I>
constexpr OperatorRow make_bit_row(std::index_sequence<I...>) {
	return OperatorRow{ { OpBit<OP, Variant::Type(I)>::handler()... } };
}
template <BitOp OP>
constexpr OperatorRow make_bit_row() {
	return make_bit_row<OP>(std::make_index_sequence<Variant::VARIANT_MAX>());
}

// A row with one handler for the int left type and another for the rest.
constexpr OperatorRow make_int_row(OperatorHandler p_int, OperatorHandler p_other) {
	// Value-initialised because a constexpr function must not leave the array uninitialised; the
	// loop then fills every slot.
	OperatorRow row{};
	for (int i = 0; i < Variant::VARIANT_MAX; i++) {
		row[i] = i == Variant::INT ? p_int : p_other;
	}
	return row;
}

constexpr OperatorRow make_uniform_row(OperatorHandler p_handler) {
	return make_int_row(p_handler, p_handler);
}

// A row's position is its operator number: the 14th row is concatenation, just like the 14th entry
// of operator_names. A new operator needs its row and its name at the same place. Too few rows
// would still compile and leave null handlers at the end.
const OperatorRow operator_table[Variant::OP_MAX] = {
	make_row<OpEqualTrue>(),
	make_row<OpNotEqual>(),
	make_row<OpLess>(),
	make_row<OpLessEqual>(),
	make_row<OpGreater>(),
	make_row<OpGreaterEqual>(),
	make_row<OpAdd>(),
	make_row<OpSubtract>(),
	make_row<OpMultiply>(),
	make_row<OpDivide>(),
	make_row<OpNegate>(),
	make_row<OpPositive>(),
	make_row<OpModule>(),
	make_uniform_row(&string_concat),
	make_bit_row<BIT_SHIFT_LEFT>(),
	make_bit_row<BIT_SHIFT_RIGHT>(),
	make_bit_row<BIT_AND>(),
	make_bit_row<BIT_OR>(),
	make_bit_row<BIT_XOR>(),
	make_int_row(&int_bit_negate, &handle_invalid),
	make_uniform_row(&logic_op<LOGIC_AND>),
	make_uniform_row(&logic_op<LOGIC_OR>),
	make_uniform_row(&logic_op<LOGIC_XOR>),
	make_uniform_row(&logic_op<LOGIC_NOT>),
	make_uniform_row(&op_in),
};

} // namespace

void Variant::evaluate(Operator p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	// A number outside the operator set is an invalid pair, not a wild jump.
	if (unlikely(uint32_t(p_op) >= uint32_t(OP_MAX))) {
		r_valid = false;
		return;
	}
	// Has to precede the call, since most handlers report nothing on success.
	r_valid = true;
	// For 2 + 0.5 this picks the addition row and its int column, which is OpAdd for INT; that
	// handler then finds a real on the right.
	operator_table[p_op][p_a.type](p_a, p_b, r_ret, r_valid);
}

String Variant::get_operator_name(Operator p_op) {
	// The unsigned comparison catches negative numbers too, since they turn into very large ones.
	// Unlike evaluate, this reports the bad index, and it returns an empty text.
	if (unlikely(uint32_t(p_op) >= uint32_t(OP_MAX))) {
		report_index_error("get_operator_name", "core/variant_op", __LINE__, int(p_op), OP_MAX, "p_op", "OP_MAX");
		return String();
	}
	return String(operator_names[p_op]);
}

// Iteration. Range bounds are read from the container at every step, and
// the state is an int overwritten in place.

namespace {

// A single float truncated toward zero; NaN gives 0 and values beyond the
// 64-bit range give its ends.
int64_t truncate_to_int64(float p_value) {
	if (p_value != p_value) {
		return 0;
	}
	// As a float this limit rounds up to 2^63, the first value that no longer fits, so every float
	// below it can be cast.
	if (p_value >= 9223372036854775807.0f) {
		return std::numeric_limits<int64_t>::max();
	}
	if (p_value <= -9223372036854775808.0f) {
		return std::numeric_limits<int64_t>::min();
	}
	return int64_t(p_value);
}

template <class T>
_FORCE_INLINE_ int pool_size(const Variant &p_container) {
	return VI::get<PoolVector<T>>(p_container).size();
}

// The element count of the types iterated by index, or -1.
int indexed_count(const Variant &p_container) {
	switch (p_container.get_type()) {
		case V::STRING:
			return VI::get<String>(p_container).length();
		case V::ARRAY:
			return VI::get<Array>(p_container).size();
		case V::POOL_BYTE_ARRAY:
			return pool_size<uint8_t>(p_container);
		case V::POOL_INT_ARRAY:
			return pool_size<int>(p_container);
		case V::POOL_REAL_ARRAY:
			return pool_size<real_t>(p_container);
		case V::POOL_STRING_ARRAY:
			return pool_size<String>(p_container);
		case V::POOL_VECTOR2_ARRAY:
			return pool_size<Vector2>(p_container);
		case V::POOL_VECTOR3_ARRAY:
			return pool_size<Vector3>(p_container);
		case V::POOL_COLOR_ARRAY:
			return pool_size<Color>(p_container);
		default:
			// Not iterable by index has to differ from empty, which is 0: the callers treat the
			// first as an error and the second as a normal end.
			return -1;
	}
}

// Objects iterate themselves: the callback gets a one-element Array holding
// the state and may replace the element; its result's truth goes on.
bool object_iterate(const Variant &p_container, const StringName &p_method, Variant &r_iter, bool &r_valid) {
	Object *object = VI::get_object(p_container);
	if (!object || !ObjectDB::instance_validate(object)) {
		r_valid = false;
		return false;
	}
	// The Array wrapped into the argument shares its storage with state, which is how a
	// replacement made by the callback becomes visible here.
	Array state;
	state.push_back(r_iter);
	Variant argument = state;
	const Variant *args[1] = { &argument };
	Variant::CallError error;
	Variant result = object->call(p_method, args, 1, error);
	// The callback may have resized the Array, so its size is checked before element 0 is read
	// back.
	if (error.error != Variant::CallError::CALL_OK || state.size() != 1) {
		r_valid = false;
		return false;
	}
	// The state is taken over even when the callback's result then ends the loop.
	r_iter = state[0];
	return result.booleanize();
}

} // namespace

bool Variant::iter_init(Variant &r_iter, bool &r_valid) const {
	// Two separate answers: false with r_valid still true means there is nothing to visit, and
	// r_valid false means the value cannot be iterated at all.
	r_valid = true;
	switch (type) {
		case INT:
			VI::set_int(r_iter, 0);
			return _data._int > 0;
		case REAL:
			VI::set_int(r_iter, 0);
			// A fractional bound is not rounded: 2.5 yields 0, 1 and 2.
			return _data._real > 0.0;
		case VECTOR2: {
			const Vector2 &range = *_ptr<Vector2>();
			int64_t from = truncate_to_int64(range.x);
			int64_t to = truncate_to_int64(range.y);
			// x is the first value and y the end, which is excluded: (2, 5) yields 2, 3 and 4.
			VI::set_int(r_iter, from);
			return from < to;
		}
		case VECTOR3: {
			const Vector3 &range = *_ptr<Vector3>();
			int64_t from = truncate_to_int64(range.x);
			int64_t to = truncate_to_int64(range.y);
			int64_t step = truncate_to_int64(range.z);
			VI::set_int(r_iter, from);
			if (from == to) {
				return false;
			}
			// The step has to lead from the start toward the end, otherwise the range is empty.
			// (5, 0, -2) yields 5, 3 and 1.
			return from < to ? step > 0 : step < 0;
		}
		case DICTIONARY: {
			// A null argument asks for the first key; r_iter then holds a copy of the key itself
			// and not a position.
			const Variant *first = _ptr<Dictionary>()->next(nullptr);
			if (!first) {
				return false;
			}
			r_iter = *first;
			return true;
		}
		case OBJECT:
			return object_iterate(*this, CoreStringNames::get_singleton()->iter_init, r_iter, r_valid);
		default: {
			int count = indexed_count(*this);
			if (count < 0) {
				r_valid = false;
				return false;
			}
			if (count == 0) {
				return false;
			}
			VI::set_int(r_iter, 0);
			return true;
		}
	}
}

// In the counted cases the new position is stored only if it is still inside, so when the loop
// ends r_iter keeps the last value visited.
bool Variant::iter_next(Variant &r_iter, bool &r_valid) const {
	r_valid = true;
	switch (type) {
		case INT: {
			int64_t next = wrap_add(int64_t(r_iter), 1);
			if (next >= _data._int) {
				return false;
			}
			VI::set_int(r_iter, next);
			return true;
		}
		case REAL: {
			int64_t next = wrap_add(int64_t(r_iter), 1);
			// Written as a negated comparison so that a NaN bound ends the loop.
			if (!(double(next) < _data._real)) {
				return false;
			}
			VI::set_int(r_iter, next);
			return true;
		}
		case VECTOR2: {
			int64_t to = truncate_to_int64(_ptr<Vector2>()->y);
			int64_t next = wrap_add(int64_t(r_iter), 1);
			if (next >= to) {
				return false;
			}
			VI::set_int(r_iter, next);
			return true;
		}
		case VECTOR3: {
			const Vector3 &range = *_ptr<Vector3>();
			int64_t to = truncate_to_int64(range.y);
			int64_t step = truncate_to_int64(range.z);
			// A zero step would never reach the end: the range ends at once.
			if (step == 0) {
				return false;
			}
			int64_t next = wrap_add(int64_t(r_iter), step);
			// The end is excluded in both directions, and it need not be hit exactly: from 1 with
			// step -2 and end 0, the next value -1 is already past it.
			if ((step > 0 && next >= to) || (step < 0 && next <= to)) {
				return false;
			}
			VI::set_int(r_iter, next);
			return true;
		}
		case DICTIONARY: {
			// The current key is the whole state; the dictionary finds its successor from it.
			const Variant *next = _ptr<Dictionary>()->next(&r_iter);
			if (!next) {
				return false;
			}
			r_iter = *next;
			return true;
		}
		case OBJECT:
			return object_iterate(*this, CoreStringNames::get_singleton()->iter_next, r_iter, r_valid);
		default: {
			// Counted anew on each step, so a container that shrinks in the loop body ends the
			// loop early and one that grows is followed to its new end.
			int count = indexed_count(*this);
			if (count < 0) {
				r_valid = false;
				return false;
			}
			int next = int(r_iter) + 1;
			if (next >= count) {
				return false;
			}
			VI::set_int(r_iter, next);
			return true;
		}
	}
}

// Interpolation, in single precision throughout.

namespace {

_FORCE_INLINE_ float lerp(float p_a, float p_b, float p_c) {
	// The weight is not clamped: 0.25 between 10 and 20 gives 12.5, and a weight of 2 goes on to
	// 30. Adding a last makes weight 0 return a itself for finite inputs, while weight 1 may miss
	// b by a rounding error.
	return (p_b - p_a) * p_c + p_a;
}

// The int blend: the 64-bit difference narrowed to a float, scaled, plus a;
// truncated toward zero to 32 bits (NaN gives 0, overflow the 32-bit ends).
int64_t lerp_int(int64_t p_a, int64_t p_b, float p_c) {
	// From 10 to 15 at 0.5 this is 12.5, returned as 12. Single precision holds every integer up
	// to 2^24 only, so larger ones can come back rounded even at weight 0.
	float value = float(wrap_sub(p_b, p_a)) * p_c + float(p_a);
	if (value != value) {
		return 0;
	}
	// The limit rounds to 2^31 as a float, so values that pass this test fit the 32-bit cast
	// below.
	if (value >= 2147483647.0f) {
		return std::numeric_limits<int32_t>::max();
	}
	if (value <= -2147483648.0f) {
		return std::numeric_limits<int32_t>::min();
	}
	return int64_t(int32_t(value));
}

// A text of the lerped length: its first half from a, the rest from b,
// each falling back to the other and then to a space.
String typewriter_blend(const String &p_a, const String &p_b, float p_c) {
	const int length_a = p_a.length();
	const int length_b = p_b.length();
	float length = lerp(float(length_a), float(length_b), p_c);
	// Covers lengths below one character, negative lengths from weights outside 0 to 1, and NaN,
	// which fails the comparison.
	if (!(length >= 1.0f)) {
		return String();
	}
	if (length > float(std::numeric_limits<int32_t>::max() - 1)) {
		return String();
	}
	const int count = int(length);
	// With "abcd", "WXYZVU" and weight 0.5 the length is 5 and the split 2: "ab" comes from a,
	// "YZV" from the same positions in b, and the result is "abYZV".
	const int split = count / 2;
	String result;
	// One character more than the text, for the terminating zero written after the loop.
	if (result.resize(count + 1) != OK) {
		return String();
	}
	CharType *dst = result.ptrw();
	const CharType *a = p_a.ptr();
	const CharType *b = p_b.ptr();
	for (int i = 0; i < count; i++) {
		CharType c = ' ';
		if (i < split) {
			// A text that is too short is filled from the other at the same index. Spaces appear
			// when the weight goes beyond 1: lengths 2 and 4 at weight 2 give 6 characters, and
			// the last two exist in neither text.
			c = i < length_a ? a[i] : (i < length_b ? b[i] : CharType(' '));
		} else {
			c = i < length_b ? b[i] : (i < length_a ? a[i] : CharType(' '));
		}
		dst[i] = c;
	}
	dst[count] = 0;
	return result;
}

// Element by element for pools of the same size; a copy of a otherwise.
template <class T, class F>
Variant blend_pools(const Variant &p_a, const Variant &p_b, F p_blend) {
	const PoolVector<T> &a = VI::get<PoolVector<T>>(p_a);
	const PoolVector<T> &b = VI::get<PoolVector<T>>(p_b);
	const int size = a.size();
	// Pools of different length have no element-wise partner, so there is no partial blend: the
	// result is a.
	if (size == 0 || size != b.size()) {
		return p_a;
	}
	PoolVector<T> result;
	if (result.resize(size) != OK) {
		return p_a;
	}
	typename PoolVector<T>::Read ra = a.read();
	typename PoolVector<T>::Read rb = b.read();
	typename PoolVector<T>::Write w = result.write();
	if (!w.ptr()) {
		return p_a;
	}
	for (int i = 0; i < size; i++) {
		w[i] = p_blend(ra[i], rb[i]);
	}
	// Assigning an empty access ends the write to the pool before it is passed on in the returned
	// Variant.
	w = typename PoolVector<T>::Write();
	return result;
}

} // namespace

void Variant::interpolate(const Variant &p_a, const Variant &p_b, float p_c, Variant &r_dst) {
	if (p_a.type != p_b.type) {
		// Two different number types blend as floats into a real, so int 1 and real 2.0 give 1.5
		// at the midpoint. Other mixed pairs cannot be blended and give a.
		if (is_number(p_a.type) && is_number(p_b.type)) {
			r_dst = double(lerp(float(p_a), float(p_b), p_c));
		} else {
			r_dst = p_a;
		}
		return;
	}
	switch (p_a.type) {
		case INT:
			// Two ints stay an int, so an animated int moves in whole steps.
			r_dst = lerp_int(p_a._data._int, p_b._data._int, p_c);
			return;
		case REAL:
			// Both ends are narrowed to single precision first, so about seven significant digits
			// of a real survive.
			r_dst = double(lerp(float(p_a._data._real), float(p_b._data._real), p_c));
			return;
		case STRING:
			r_dst = typewriter_blend(*p_a._ptr<String>(), *p_b._ptr<String>(), p_c);
			return;
		case VECTOR2: {
			const Vector2 &a = *p_a._ptr<Vector2>();
			const Vector2 &b = *p_b._ptr<Vector2>();
			r_dst = Vector2(lerp(a.x, b.x, p_c), lerp(a.y, b.y, p_c));
			return;
		}
		case VECTOR3: {
			const Vector3 &a = *p_a._ptr<Vector3>();
			const Vector3 &b = *p_b._ptr<Vector3>();
			r_dst = Vector3(lerp(a.x, b.x, p_c), lerp(a.y, b.y, p_c), lerp(a.z, b.z, p_c));
			return;
		}
		case RECT2: {
			const Rect2 &a = *p_a._ptr<Rect2>();
			const Rect2 &b = *p_b._ptr<Rect2>();
			// Position and size are blended separately and linearly, which makes the far corner
			// move on a straight line as well.
			r_dst = Rect2(lerp(a.position.x, b.position.x, p_c), lerp(a.position.y, b.position.y, p_c),
					lerp(a.size.x, b.size.x, p_c), lerp(a.size.y, b.size.y, p_c));
			return;
		}
		case COLOR:
			r_dst = p_a._ptr<Color>()->linear_interpolate(*p_b._ptr<Color>(), p_c);
			return;
		case TRANSFORM2D:
			r_dst = p_a._data._transform2d->interpolate_with(*p_b._data._transform2d, p_c);
			return;
		case QUAT:
			// Follows the arc between the two rotations; blending the components linearly would
			// not keep a unit quaternion at unit length.
			r_dst = p_a._ptr<Quat>()->slerp(*p_b._ptr<Quat>(), p_c);
			return;
		case _AABB: {
			const ::AABB &a = *p_a._data._aabb;
			const ::AABB &b = *p_b._data._aabb;
			Vector3 position(lerp(a.position.x, b.position.x, p_c), lerp(a.position.y, b.position.y, p_c), lerp(a.position.z, b.position.z, p_c));
			Vector3 size(lerp(a.size.x, b.size.x, p_c), lerp(a.size.y, b.size.y, p_c), lerp(a.size.z, b.size.z, p_c));
			r_dst = ::AABB(position, size);
			return;
		}
		case BASIS:
			// The bases are wrapped in Transforms to use their interpolation, and just the basis
			// of the result is kept.
			r_dst = Transform(*p_a._data._basis).interpolate_with(Transform(*p_b._data._basis), p_c).basis;
			return;
		case TRANSFORM:
			r_dst = p_a._data._transform->interpolate_with(*p_b._data._transform, p_c);
			return;
		case DICTIONARY:
			// Leaves r_dst as it was, unlike the other types that do not blend, which copy a.
			return;
		case POOL_INT_ARRAY:
			// The cast back to int loses nothing, because lerp_int has already limited its result
			// to 32 bits.
			r_dst = blend_pools<int>(p_a, p_b, [p_c](int a, int b) { return int(lerp_int(a, b, p_c)); });
			return;
		case POOL_REAL_ARRAY:
			r_dst = blend_pools<real_t>(p_a, p_b, [p_c](real_t a, real_t b) { return lerp(a, b, p_c); });
			return;
		case POOL_VECTOR2_ARRAY:
			r_dst = blend_pools<Vector2>(p_a, p_b, [p_c](const Vector2 &a, const Vector2 &b) {
				return Vector2(lerp(a.x, b.x, p_c), lerp(a.y, b.y, p_c));
			});
			return;
		case POOL_VECTOR3_ARRAY:
			r_dst = blend_pools<Vector3>(p_a, p_b, [p_c](const Vector3 &a, const Vector3 &b) {
				return Vector3(lerp(a.x, b.x, p_c), lerp(a.y, b.y, p_c), lerp(a.z, b.z, p_c));
			});
			return;
		case POOL_COLOR_ARRAY:
			r_dst = blend_pools<Color>(p_a, p_b, [p_c](const Color &a, const Color &b) { return a.linear_interpolate(b, p_c); });
			return;
		default:
			// Nil, bool, Plane, NodePath, RID, Object, Array and the byte and
			// text pools do not blend.
			r_dst = p_a;
			return;
	}
}
