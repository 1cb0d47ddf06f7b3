// Expression: executing an already parsed tree, and parsing plus executing.

#include "core/core_string_names.h"
#include "core/math/expression.h"
#include "core/os/os.h"
#include "core/pool_vector.h"
#include "core/string_name.h"

#include <benchmark/benchmark.h>

namespace {

// Times the evaluation of four expressions, first with parsing done beforehand and then with
// parsing inside the loop. The benchmark argument is an index into this table, so the DenseRange
// bounds must follow its length. With x = 3 and y = 4 the results are 5, 5, 5.5 and true. The
// difference between the two benchmarks for one index is the cost of parsing.
const char *const texts[] = {
	"1 + 2 * 3 - 4 / 2",
	"sqrt(x * x + y * y)",
	"clamp(x * 0.5 + y, 0.0, 10.0)",
	"[x, y, x + y][2] > 3 and not (x == y)",
};

Array make_inputs() {
	Array inputs;
	inputs.push_back(3.0);
	inputs.push_back(4.0);
	return inputs;
}

Vector<String> input_names() {
	Vector<String> names;
	names.push_back("x");
	names.push_back("y");
	return names;
}

void BM_ExpressionExecute(benchmark::State &state) {
	Ref<Expression> expr;
	expr.instance();
	expr->parse(texts[state.range(0)], input_names());
	Array inputs = make_inputs();
	for (auto _ : state) {
		Variant result = expr->execute(inputs, nullptr, false);
		benchmark::DoNotOptimize(result);
	}
	state.SetLabel(texts[state.range(0)]);
}
BENCHMARK(BM_ExpressionExecute)->DenseRange(0, 3);

void BM_ExpressionParseExecute(benchmark::State &state) {
	Array inputs = make_inputs();
	Vector<String> names = input_names();
	// Converted to String once, so that building it from the literal is not timed with the parse.
	String text = texts[state.range(0)];
	Ref<Expression> expr;
	expr.instance();
	for (auto _ : state) {
		expr->parse(text, names);
		Variant result = expr->execute(inputs, nullptr, false);
		benchmark::DoNotOptimize(result);
	}
	state.SetLabel(texts[state.range(0)]);
}
BENCHMARK(BM_ExpressionParseExecute)->DenseRange(0, 3);

} // namespace

int main(int argc, char **argv) {
	OS os;
	MemoryPool::setup();
	StringName::setup();
	CoreStringNames::create();
	register_variant_methods();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	// Teardown mirrors setup in reverse: the core names are released while the StringName table
	// still exists, and the memory pool goes last.
	unregister_variant_methods();
	CoreStringNames::destroy();
	StringName::cleanup();
	MemoryPool::cleanup();
	return 0;
}
