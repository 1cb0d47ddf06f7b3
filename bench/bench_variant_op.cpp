// Operator evaluation on values against plain C++ on the same numbers and
// against a std::variant dispatched with std::visit.

#include "core/os/os.h"
#include "core/variant.h"

#include <benchmark/benchmark.h>

#include <string>
#include <variant>

namespace {

// A small tagged value of the same types, for the std::visit reference.
typedef std::variant<int64_t, double, Vector3, std::string> StdValue;

// std::visit instantiates the call for all 16 pairings of the four alternatives, so each must
// compile and return the same type. The constexpr branches drop the sums that don't exist, such as
// a string plus a vector. Equal types keep their type, an int64_t 3 plus a double 1.5 becomes the
// double 4.5, and other pairings give integer 0.
struct StdAdd {
	template <class A, class B>
	StdValue operator()(const A &p_a, const B &p_b) const {
		if constexpr (std::is_same<A, B>::value) {
			return StdValue(p_a + p_b);
		} else if constexpr (std::is_arithmetic<A>::value && std::is_arithmetic<B>::value) {
			return StdValue(double(p_a) + double(p_b));
		} else {
			return StdValue(int64_t(0));
		}
	}
};

// Strings are excluded from the equal-type branch because std::string has no multiplication.
// Unlike StdAdd there is no mixed number branch, so an integer times a double gives integer 0.
struct StdMultiply {
	template <class A, class B>
	StdValue operator()(const A &p_a, const B &p_b) const {
		if constexpr (std::is_same<A, B>::value && !std::is_same<A, std::string>::value) {
			return StdValue(A(p_a * p_b));
		} else {
			return StdValue(int64_t(0));
		}
	}
};

// The operands are built once by the caller, and the result lives across passes, so each
// evaluation writes over the value left by the one before. Both outputs are kept alive, or the
// check behind the valid flag could be dropped.
void evaluate_loop(benchmark::State &p_state, Variant::Operator p_op, const Variant &p_a, const Variant &p_b) {
	Variant result;
	bool valid;
	for (auto _ : p_state) {
		Variant::evaluate(p_op, p_a, p_b, result, valid);
		benchmark::DoNotOptimize(result);
		benchmark::DoNotOptimize(valid);
	}
}

// The counterpart of evaluate_loop: the result is also reused, so a pass includes replacing the
// previous value, which for strings means handing over their storage.
template <class Visitor>
void visit_loop(benchmark::State &p_state, const StdValue &p_a, const StdValue &p_b) {
	StdValue result;
	for (auto _ : p_state) {
		result = std::visit(Visitor(), p_a, p_b);
		benchmark::DoNotOptimize(result);
	}
}

void BM_VariantIntAdd(benchmark::State &p_state) {
	evaluate_loop(p_state, Variant::OP_ADD, Variant(3), Variant(4));
}
BENCHMARK(BM_VariantIntAdd);

void BM_PlainIntAdd(benchmark::State &p_state) {
	int64_t a = 3;
	int64_t b = 4;
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(a);
		benchmark::DoNotOptimize(b);
		int64_t sum = a + b;
		benchmark::DoNotOptimize(sum);
	}
}
BENCHMARK(BM_PlainIntAdd);

void BM_StdVisitIntAdd(benchmark::State &p_state) {
	// The explicit int64_t names the integer alternative exactly, rather than leaving the choice
	// between int64_t and double to overload resolution.
	visit_loop<StdAdd>(p_state, StdValue(int64_t(3)), StdValue(int64_t(4)));
}
BENCHMARK(BM_StdVisitIntAdd);

void BM_VariantFloatMultiply(benchmark::State &p_state) {
	// Both factors and the product 3.75 are exact in binary, so all three float variants compute
	// the same number.
	evaluate_loop(p_state, Variant::OP_MULTIPLY, Variant(1.5), Variant(2.5));
}
BENCHMARK(BM_VariantFloatMultiply);

void BM_PlainFloatMultiply(benchmark::State &p_state) {
	double a = 1.5;
	double b = 2.5;
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(a);
		benchmark::DoNotOptimize(b);
		double product = a * b;
		benchmark::DoNotOptimize(product);
	}
}
BENCHMARK(BM_PlainFloatMultiply);

void BM_StdVisitFloatMultiply(benchmark::State &p_state) {
	visit_loop<StdMultiply>(p_state, StdValue(1.5), StdValue(2.5));
}
BENCHMARK(BM_StdVisitFloatMultiply);

void BM_VariantVector3Add(benchmark::State &p_state) {
	evaluate_loop(p_state, Variant::OP_ADD, Variant(Vector3(1, 2, 3)), Variant(Vector3(4, 5, 6)));
}
BENCHMARK(BM_VariantVector3Add);

void BM_PlainVector3Add(benchmark::State &p_state) {
	Vector3 a(1, 2, 3);
	Vector3 b(4, 5, 6);
	for (auto _ : p_state) {
		benchmark::DoNotOptimize(a);
		benchmark::DoNotOptimize(b);
		// The sum is (5, 7, 9). It stays a plain Vector3 here, so this is the cost of the
		// arithmetic without any tagged value around it.
		Vector3 sum = a + b;
		benchmark::DoNotOptimize(sum);
	}
}
BENCHMARK(BM_PlainVector3Add);

void BM_StdVisitVector3Add(benchmark::State &p_state) {
	visit_loop<StdAdd>(p_state, StdValue(Vector3(1, 2, 3)), StdValue(Vector3(4, 5, 6)));
}
BENCHMARK(BM_StdVisitVector3Add);

void BM_VariantStringAdd(benchmark::State &p_state) {
	evaluate_loop(p_state, Variant::OP_ADD, Variant("hello "), Variant("world"));
}
BENCHMARK(BM_VariantStringAdd);

void BM_PlainStringAdd(benchmark::State &p_state) {
	String a = "hello ";
	String b = "world";
	for (auto _ : p_state) {
		String sum = a + b;
		benchmark::DoNotOptimize(sum);
	}
}
BENCHMARK(BM_PlainStringAdd);

void BM_StdVisitStringAdd(benchmark::State &p_state) {
	// The joined text has 11 characters, which fits the inline buffer of the common std::string
	// implementations, so this reference may run without a heap allocation.
	visit_loop<StdAdd>(p_state, StdValue(std::string("hello ")), StdValue(std::string("world")));
}
BENCHMARK(BM_StdVisitStringAdd);

} // namespace

// Operators are chosen by an enum value and not by name, so this program sets up neither names nor
// a method table.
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
