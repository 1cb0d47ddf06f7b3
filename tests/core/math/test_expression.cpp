/*
 * Pins down the expression parser and evaluator: the tree a text parses to, the messages failures
 * leave behind, and the typed values that running a tree gives. The parser tests read inherited
 * state through a small subclass and turn the tree into text, so one string comparison covers its
 * whole shape. The evaluator tests mostly go through evaluate(), which parses, executes and
 * gathers the value, the failure flag and the error text. Order matters on the object itself:
 * execute is refused until a parse has succeeded, and a new parse replaces the result of the one
 * before.
 */
#include "core/math/expression.h"

#include "core/color.h"
#include "core/math/math_funcs.h"
#include "core/translation.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/test_utils.h"

namespace {

// Gives the tests read access to the root node, the error text and the error flag, which
// Expression keeps as inherited members.
class ExpressionProbe : public Expression {
public:
	const ENode *get_root() const { return root; }
	const String &get_error() const { return error_text; }
	bool has_error() const { return error_set; }
};

std::string str(const String &p_string) {
	const NarrowString text = p_string.encode_utf8();
	// Building a std::string from a null pointer is undefined, so a null buffer becomes an empty
	// string here.
	return text.ptr() ? std::string(text.ptr()) : std::string();
}

// Declared early because dump and dump_list call each other: lists hold nodes, and nodes hold
// lists.
std::string dump(const Expression::ENode *p_node);

std::string dump_list(const Vector<Expression::ENode *> &p_list) {
	std::string out;
	for (int i = 0; i < p_list.size(); i++) {
		out += (i ? ", " : "") + dump(p_list[i]);
	}
	return out;
}

// A compact text form of a tree: operators by number, constants by type and text.
std::string dump(const Expression::ENode *p_node) {
	// A missing node prints as text, so a comparison against a tree that was not built fails with
	// a readable difference instead of crashing.
	if (!p_node) {
		return "<null>";
	}
	switch (p_node->type) {
		case Expression::ENode::TYPE_INPUT:
			return "$" + std::to_string(static_cast<const Expression::InputNode *>(p_node)->index);
		case Expression::ENode::TYPE_CONSTANT: {
			const Variant &v = static_cast<const Expression::ConstantNode *>(p_node)->value;
			// The type name goes in front because the value alone can be ambiguous: "1." prints as
			// float:1 and "1" as int:1.
			return std::string(Variant::get_type_name(v.get_type()).encode_utf8().ptr()) + ":" + str(String(v));
		}
		case Expression::ENode::TYPE_SELF:
			return "self";
		case Expression::ENode::TYPE_OPERATOR: {
			auto *n = static_cast<const Expression::OperatorNode *>(p_node);
			std::string out = "op" + std::to_string(int(n->op)) + "(" + dump(n->operands[0]);
			// Unary operators leave the second operand null, so "-5" prints one operand and "1 -
			// 2" prints two.
			if (n->operands[1]) {
				out += ", " + dump(n->operands[1]);
			}
			return out + ")";
		}
		case Expression::ENode::TYPE_INDEX: {
			auto *n = static_cast<const Expression::IndexNode *>(p_node);
			return dump(n->base) + "[" + dump(n->index) + "]";
		}
		case Expression::ENode::TYPE_NAMED_INDEX: {
			auto *n = static_cast<const Expression::NamedIndexNode *>(p_node);
			return dump(n->base) + "." + str(String(n->name));
		}
		case Expression::ENode::TYPE_ARRAY:
			return "[" + dump_list(static_cast<const Expression::ArrayNode *>(p_node)->elements) + "]";
		case Expression::ENode::TYPE_DICTIONARY:
			// The entries form one flat list in which keys and values alternate, so {1: 2} prints
			// as {int:1, int:2}.
			return "{" + dump_list(static_cast<const Expression::DictionaryNode *>(p_node)->entries) + "}";
		case Expression::ENode::TYPE_CONSTRUCTOR: {
			auto *n = static_cast<const Expression::ConstructorNode *>(p_node);
			// The built type is printed by its Variant number, which is why Vector2(1, 2) is
			// expected as new5(int:1, int:2).
			return "new" + std::to_string(int(n->data_type)) + "(" + dump_list(n->arguments) + ")";
		}
		case Expression::ENode::TYPE_BUILTIN_FUNC: {
			auto *n = static_cast<const Expression::BuiltinFuncNode *>(p_node);
			return str(Expression::get_func_name(n->func)) + "(" + dump_list(n->arguments) + ")";
		}
		case Expression::ENode::TYPE_CALL: {
			auto *n = static_cast<const Expression::CallNode *>(p_node);
			return dump(n->base) + "." + str(String(n->method)) + "(" + dump_list(n->arguments) + ")";
		}
	}
	// Reached just when the type matches no case above; the question mark then makes the tree
	// comparison fail.
	return "?";
}

// The operator names are built from the enum values, so the expected trees stay right if the
// Variant operators are renumbered. The new5 in the constructor cases has no such protection.
const std::string ADD = "op" + std::to_string(Variant::OP_ADD);
const std::string SUB = "op" + std::to_string(Variant::OP_SUBTRACT);
const std::string DIV = "op" + std::to_string(Variant::OP_DIVIDE);
const std::string MUL = "op" + std::to_string(Variant::OP_MULTIPLY);
const std::string NEG = "op" + std::to_string(Variant::OP_NEGATE);
const std::string NOT = "op" + std::to_string(Variant::OP_NOT);
const std::string BNEG = "op" + std::to_string(Variant::OP_BIT_NEGATE);
const std::string EQ = "op" + std::to_string(Variant::OP_EQUAL);
const std::string AND = "op" + std::to_string(Variant::OP_AND);
const std::string OR = "op" + std::to_string(Variant::OP_OR);

} // namespace

TEST(Expression, NewObjectHasNoTree) {
	ExpressionProbe e;
	// The error flag starts out set while the text is empty. That is what makes execute refuse an
	// object that has not parsed anything yet.
	EXPECT_TRUE(e.has_error());
	EXPECT_EQ(e.get_root(), nullptr);
	EXPECT_TRUE(e.get_error().empty());
}

TEST(Expression, ParsesTrees) {
	struct Case {
		const char *text;
		std::string tree;
	};
	// The cases fix precedence and leniency. Member access and indexing bind tighter than
	// negation, negation tighter than division, and "not" looser than ==, so "not a == b" negates
	// the comparison. Equal operators group to the left: 1 - 2 - 3 is (1 - 2) - 3. Parsing ends
	// after one complete expression and accepts some leftovers, so "1 2" gives int:1 and "0x1F"
	// gives int:0. The exponent letter must be lower case: "1e5" is a float, but "1E5" stops after
	// the 1. One trailing comma is accepted in calls, arrays and dictionaries.
	const Case cases[] = {
		{ "1 + 2 / 4", ADD + "(int:1, " + DIV + "(int:2, int:4))" },
		{ "1 - 2 - 3", SUB + "(" + SUB + "(int:1, int:2), int:3)" },
		{ "-5", NEG + "(int:5)" },
		{ "-a / b", DIV + "(" + NEG + "(self.a), self.b)" },
		{ "-a.b[0]", NEG + "(self.a.b[int:0])" },
		{ "not a == b", NOT + "(" + EQ + "(self.a, self.b))" },
		{ "- not a", NEG + "(" + NOT + "(self.a))" },
		{ "not not true", NOT + "(" + NOT + "(bool:True))" },
		{ "~5", BNEG + "(int:5)" },
		{ "a and not b", AND + "(self.a, " + NOT + "(self.b))" },
		{ "a && b || c", OR + "(" + AND + "(self.a, self.b), self.c)" },
		{ "(1 + 2) * 3", MUL + "(" + ADD + "(int:1, int:2), int:3)" },
		{ ".5", "float:0.5" },
		{ "1.", "float:1" },
		{ "1e5", "float:100000" },
		{ "1e-5", "float:0.00001" },
		{ "1E5", "int:1" },
		{ "0x1F", "int:0" },
		{ "1 2", "int:1" },
		{ "a.1", "self.a" },
		{ "'a\\u0041'", "String:aA" },
		{ "\"\\q\\\"\"", "String:q\"" },
		{ "null", "Nil:Null" },
		{ "$0 + $1", ADD + "($0, $1)" },
		{ "foo(1)", "self.foo(int:1)" },
		{ "f(1,)", "self.f(int:1)" },
		{ "[1,]", "[int:1]" },
		{ "{1: 2,}", "{int:1, int:2}" },
		{ "[]", "[]" },
		{ "randi()", "randi()" },
		{ "Vector2(1, 2)", "new5(int:1, int:2)" },
		{ "Vector2()", "new5()" },
		{ "a.b(1).c[2]", "self.a.b(int:1).c[int:2]" },
	};
	for (const Case &c : cases) {
		ExpressionProbe e;
		// The parser's own message is added to the output, since the error code alone would not
		// tell which rule rejected the text.
		EXPECT_EQ(e.parse(c.text), OK) << c.text << ": " << str(e.get_error());
		EXPECT_FALSE(e.has_error()) << c.text;
		EXPECT_EQ(dump(e.get_root()), c.tree) << c.text;
	}
}

TEST(Expression, InputNamesBecomeInputs) {
	ExpressionProbe e;
	Vector<String> names;
	names.push_back("x");
	names.push_back("y");
	// A name becomes an input by its position in the list, so x is $0 and y is $1. The unlisted z
	// falls back to a member of self.
	ASSERT_EQ(e.parse("x + y + z", names), OK);
	EXPECT_EQ(dump(e.get_root()), ADD + "(" + ADD + "($0, $1), self.z)");
}

TEST(Expression, ReportsFirstParseError) {
	struct Case {
		const char *text;
		const char *message;
	};
	const Case cases[] = {
		{ "", "Expected expression." },
		{ ")", "Expected expression." },
		{ "+1", "Expected expression." },
		{ "a = b", "Expected '='" },
		{ "a => b", "Expected '='" },
		{ "$", "Expected number after '$'" },
		{ "'abc", "Unterminated String" },
		{ "'abc\\", "Unterminated String" },
		{ "'\\u12", "Unterminated String" },
		{ "'\\u12G4'", "Malformed hex constant in string" },
		{ "1 # 2", "Unexpected character." },
		{ "sin(1, 2)", "Builtin func 'sin' expects 1 arguments." },
		{ "range_lerp(1)", "Builtin func 'range_lerp' expects 5 arguments." },
		{ "sin", "Expected '('" },
		{ "int", "Expected '('" },
		{ "f(1 2)", "Expected ',' or ')'" },
		{ "[1 2]", "Expected ',' or ']'" },
		{ "{1: 2 3}", "Expected ',' or '}'" },
		{ "{1 2}", "Expected ':'" },
		{ "(1", "Expected ')'" },
		{ "a[1", "Expected ']' at end of index." },
		{ "a.sin", "Expected identifier after '.'" },
		{ "a.(", "Expected identifier after '.'" },
		{ "a + not b", "Unexpected two consecutive operators." },
		{ "a == not b", "Unexpected two consecutive operators." },
		{ "1 +", "Expected expression." },
		{ "-", "Expected expression." },
	};
	for (const Case &c : cases) {
		ExpressionProbe e;
		EXPECT_EQ(e.parse(c.text), ERR_INVALID_PARAMETER) << c.text;
		EXPECT_TRUE(e.has_error()) << c.text;
		// A failed parse must leave no partial tree, because a caller could otherwise walk nodes
		// that lack operands.
		EXPECT_EQ(e.get_root(), nullptr) << c.text;
		EXPECT_EQ(str(e.get_error()), c.message) << c.text;
	}
}

TEST(Expression, StrayPrefixOperatorsAreReported) {
	for (const char *text : { "a not b", "a ~ b" }) {
		ReportCapture capture;
		ExpressionProbe e;
		QuietReports quiet;
		// Here a prefix operator stands where an infix one is due, after a complete operand. The
		// parser answers with a fixed text and also raises one engine report, so both are checked.
		EXPECT_EQ(e.parse(text), ERR_INVALID_PARAMETER) << text;
		EXPECT_EQ(str(e.get_error()), "Yet another parser bug....") << text;
		ASSERT_EQ(capture.count(), 1u) << text;
		EXPECT_EQ(capture.reports[0].function, "_parse_expression");
		EXPECT_EQ(capture.reports[0].file, "core/math/expression");
		// The report quotes the source text of the returned value after macro expansion. GCC and
		// Clang headers define NULL as __null, so this string depends on the toolchain.
		EXPECT_EQ(capture.reports[0].error, "Method failed. Returning: __null");
	}
}

TEST(Expression, DeepNestingFailsCleanly) {
	String open, close, prefix;
	// One hundred thousand levels would exhaust the stack of a recursive parser that had no depth
	// limit.
	for (int i = 0; i < 100000; i++) {
		open += "(";
		close += ")";
		prefix += "-";
	}
	// Three ways to recurse: parentheses, parentheses inside an array, and a run of prefix
	// operators. The second text has no closing brackets, which does not matter because the depth
	// error comes before the end is reached.
	const String texts[] = { open + "1" + close, String("[") + open, prefix + "1" };
	for (const String &text : texts) {
		ExpressionProbe e;
		EXPECT_EQ(e.parse(text), ERR_INVALID_PARAMETER);
		EXPECT_EQ(str(e.get_error()), "Expression is nested too deeply.");
	}

	String ok;
	for (int i = 0; i < 100; i++) {
		ok += "(";
	}
	ok += "1";
	for (int i = 0; i < 100; i++) {
		ok += ")";
	}
	ExpressionProbe e;
	// One hundred levels must still pass, so the limit has to stay above ordinary nesting.
	EXPECT_EQ(e.parse(ok), OK);
}

TEST(Expression, LongFlatExpressionsParse) {
	String text = "1";
	for (int i = 0; i < 5000; i++) {
		text += "+1";
	}
	ExpressionProbe e;
	// The parser's limit concerns nesting, not length, so 5000 additions in a row are accepted.
	// Running such a long chain is another matter, as LongChainsFailInsteadOfOverflowing shows.
	EXPECT_EQ(e.parse(text), OK);
}

TEST(Expression, ReparseStartsClean) {
	ExpressionProbe e;
	EXPECT_EQ(e.parse("1 +"), ERR_INVALID_PARAMETER);
	// This parse follows a failed one, so the old message and flag must be cleared, or a good tree
	// would look broken.
	EXPECT_EQ(e.parse("1 + 1"), OK);
	EXPECT_TRUE(e.get_error().empty());
	EXPECT_FALSE(e.has_error());
	EXPECT_EQ(dump(e.get_root()), ADD + "(int:1, int:1)");
	EXPECT_EQ(e.parse("'x"), ERR_INVALID_PARAMETER);
	// The tree of the earlier successful parse must be gone too; keeping it would let stale nodes
	// pass for the new text.
	EXPECT_EQ(e.get_root(), nullptr);
}

TEST(Expression, BuiltinTable) {
	EXPECT_EQ(str(Expression::get_func_name(0)), "sin");
	EXPECT_EQ(str(Expression::get_func_name(Expression::MATH_RANDOMIZE)), "randomize");
	EXPECT_EQ(str(Expression::get_func_name(Expression::COLORN)), "color_named");
	EXPECT_EQ(Expression::builtin_argument_count(Expression::MATH_RANGE_LERP), 5);
	EXPECT_EQ(Expression::builtin_argument_count(Expression::COLORN), 2);
	// FUNC_MAX is one past the last function and -1 lies below the first. Both count as taking no
	// arguments instead of reading outside the table.
	EXPECT_EQ(Expression::builtin_argument_count(Expression::FUNC_MAX), 0);
	EXPECT_EQ(Expression::builtin_argument_count(-1), 0);

	// Capturing starts after the count lookups, so the one report expected below belongs to the
	// name lookup with an index out of range.
	ReportCapture capture;
	QuietReports quiet;
	EXPECT_TRUE(Expression::get_func_name(Expression::FUNC_MAX).empty());
	EXPECT_EQ(capture.count(), 1u);
}

namespace {

// What one run leaves behind, copied out so that it outlives the Expression that produced it.
struct Evaluated {
	Variant value;
	bool failed = false;
	std::string error;
};

Evaluated evaluate(const String &p_text, const Array &p_inputs = Array(), const Vector<String> &p_names = Vector<String>(), Object *p_base = nullptr) {
	Ref<Expression> expr;
	expr.instance();
	Evaluated out;
	// This has to be EXPECT and not ASSERT: the fatal googletest macros return without a value and
	// so do not compile in a function that returns one. After a failed parse the steps below
	// therefore still run.
	EXPECT_EQ(expr->parse(p_text, p_names), OK) << str(p_text) << ": " << str(expr->get_error_text());
	// The last argument is p_show_error. With false, a failure comes back through the flag and the
	// text instead of being raised as an engine report.
	out.value = expr->execute(p_inputs, p_base, false);
	out.failed = expr->has_execute_failed();
	out.error = str(expr->get_error_text());
	return out;
}

} // namespace

TEST(ExpressionExecute, BuiltinsAndOperatorsGiveTypedResults) {
	struct Case {
		const char *text;
		Variant expected;
	};
	// The values are picked for result types and edges. max(1, 2.5) is a float and max(1, 2) an
	// int. abs(-1.1) is expected as single-precision 1.1 widened to double, which differs from the
	// double 1.1. An empty range gives its lower bound, as in wrapi(5, 2, 2). The smallest 64-bit
	// integer is written as a subtraction because its digits do not fit a positive literal, and
	// its remainder by -1 overflows in C++, so wrapi must avoid that division. For a repeated
	// dictionary key the later value wins.
	const Case cases[] = {
		{ "1 + 2 * 3", Variant(7) },
		{ "abs(-3)", Variant(3) },
		{ "abs(-1.1)", Variant((double)1.1f) },
		{ "sign(0.0)", Variant(0.0) },
		{ "sign(-2)", Variant(-1) },
		{ "max(1, 2)", Variant(2) },
		{ "max(1, 2.5)", Variant(2.5) },
		{ "min(3, 2.5)", Variant(2.5) },
		{ "clamp(5, 0, 3)", Variant(3) },
		{ "clamp(5.0, 0, 3)", Variant(3.0) },
		{ "nearest_po2(5)", Variant(8) },
		{ "nearest_po2(0)", Variant(0) },
		{ "wrapi(-1, 0, 3)", Variant(2) },
		{ "wrapi(5, 2, 2)", Variant(2) },
		{ "wrapi(-9223372036854775807 - 1, 0, -1)", Variant(0) },
		{ "wrapf(1.5, 1.0, 1.0)", Variant(1.0) },
		{ "posmod(-1, 3)", Variant(2) },
		{ "fposmod(-1.0, 3.0)", Variant(2.0) },
		{ "round(-2.5)", Variant(-3.0) },
		{ "ord('A')", Variant(65) },
		{ "char(65)", Variant(String("A")) },
		{ "char(0)", Variant(String()) },
		{ "str(12)", Variant(String("12")) },
		{ "typeof(1.5)", Variant((int)Variant::REAL) },
		{ "type_exists('Expression')", Variant(true) },
		{ "type_exists('NoSuchClass')", Variant(false) },
		{ "convert('12', 2)", Variant(12) },
		{ "str2var('Vector2(1, 2)')", Variant(Vector2(1, 2)) },
		{ "var2str([1, 'a'])", Variant(String("[ 1, \"a\" ]")) },
		{ "bytes2var(var2bytes(42, false), false)", Variant(42) },
		{ "lerp(0, 10, 0.25)", Variant(2.5) },
		{ "inverse_lerp(0, 10, 5)", Variant(0.5) },
		{ "range_lerp(5, 0, 10, 100, 200)", Variant(150.0) },
		{ "smoothstep(0, 1, 0.5)", Variant(0.5) },
		{ "smoothstep(1, 1, 0.5)", Variant(1.0) },
		{ "move_toward(0, 10, 3)", Variant(3.0) },
		{ "move_toward(0, -10, 30)", Variant(-10.0) },
		{ "dectime(-5, 2, 1)", Variant(-3.0) },
		{ "dectime(1, 2, 1)", Variant(0.0) },
		{ "deg2rad(180)", Variant(Math_PI) },
		{ "is_nan(0.0)", Variant(false) },
		{ "decimals(0.01)", Variant(2) },
		{ "stepify(7, 5)", Variant(5.0) },
		{ "polar2cartesian(2, 0)", Variant(Vector2(2, 0)) },
		{ "cartesian2polar(0, 3)", Variant(Vector2(3, (real_t)(Math_PI / 2))) },
		{ "'ab' in 'xaby'", Variant(true) },
		{ "[1, 2][1]", Variant(2) },
		{ "{'a': 1, 'a': 2}['a']", Variant(2) },
		{ "Vector2(3, 4).length()", Variant(5.0) },
		{ "Vector2(3, 4).x", Variant(3.0) },
	};
	for (const Case &c : cases) {
		Evaluated result = evaluate(c.text);
		EXPECT_FALSE(result.failed) << c.text << ": " << result.error;
		// The type is checked on its own, so an int 3 cannot stand in for a float 3.0, whatever
		// the == below accepts.
		EXPECT_EQ(result.value.get_type(), c.expected.get_type()) << c.text;
		EXPECT_TRUE(result.value == c.expected) << c.text << " gave " << str(String(result.value));
	}
}

TEST(ExpressionExecute, ColorNamedGivesTextOfTheColour) {
	Evaluated result = evaluate("color_named('red', 0.5)");
	// The function returns a string, not a Color, so the expected colour is converted to text as
	// well. Its second argument replaces the alpha of the named colour.
	ASSERT_EQ(result.value.get_type(), Variant::STRING);
	Color red = Color::named("red");
	red.a = 0.5f;
	EXPECT_EQ(str(result.value), str(String(red)));
}

TEST(ExpressionExecute, FailuresCarryTheirMessages) {
	struct Case {
		const char *text;
		const char *error;
	};
	// Built-in failures start with a fixed prefix, followed by the function's own text if it has
	// one; sin('x') has none, so its message ends in a space. An operand that fails is reported
	// unwrapped: sin(1 + 'a') gives the message of the addition, because sin is not reached. A
	// bare z or foo() needs an instance, since both parse as members of self. Negation names Nil
	// as its second type because it has just one operand. posmod(1, 0) must fail instead of
	// dividing by zero.
	const Case cases[] = {
		{ "$1", "Invalid input 1 (not passed) in expression" },
		{ "self", "self can't be used because instance is null (not passed)" },
		{ "z", "self can't be used because instance is null (not passed)" },
		{ "foo()", "self can't be used because instance is null (not passed)" },
		{ "1 + 'a'", "Invalid operands to operator +, int and String." },
		{ "-'a'", "Invalid operands to operator - (negation), String and Nil." },
		{ "[1][1.5]", "Invalid index of type float for base type Array" },
		{ "Vector2().nothing", "Invalid named index 'nothing' for base type Vector2" },
		{ "Vector2('a', [])", "Invalid arguments to construct 'Vector2'" },
		{ "Vector2().no_method()", "On call to 'no_method':" },
		{ "sin('x')", "Builtin Call Failed. " },
		{ "sin(1 + 'a')", "Invalid operands to operator +, int and String." },
		{ "convert(1, 99)", "Builtin Call Failed. Invalid type argument to convert(), use TYPE_* constants." },
		{ "ord('ab')", "Builtin Call Failed. Expected a string of length 1 (a character)." },
		{ "bytes2var(PoolByteArray([1]), false)", "Builtin Call Failed. Not enough bytes for decoding bytes, or invalid format." },
		{ "posmod(1, 0)", "Builtin Call Failed. " },
		{ "abs('a')", "Builtin Call Failed. " },
		{ "max(1, 'a')", "Builtin Call Failed. " },
		{ "weakref(1)", "Builtin Call Failed. " },
	};
	QuietReports quiet;
	for (const Case &c : cases) {
		Evaluated result = evaluate(c.text, Array());
		EXPECT_TRUE(result.failed) << c.text;
		EXPECT_EQ(result.error, c.error) << c.text;
	}
}

TEST(ExpressionExecute, MessagesGoThroughTheTranslation) {
	// The server is not handed to evaluate(); the evaluator finds it globally, so it has to exist
	// until the last evaluation below is done.
	TranslationServer *server = memnew(TranslationServer);
	Ref<Translation> fr;
	fr.instance();
	fr->set_locale("fr");
	// The key is the message with its placeholder still in it. Lookup therefore comes before
	// formatting: $2 finds this entry, and the 2 is filled into the translated text afterwards.
	fr->add_message("Invalid input %d (not passed) in expression", "Entree %d invalide");
	fr->add_message("Expected a string of length 1 (a character).", "Un seul caractere.");
	server->add_translation(fr);
	server->set_locale("fr");
	QuietReports quiet;
	EXPECT_EQ(evaluate("$2", Array()).error, "Entree 2 invalide");
	// The prefix has no entry in this translation and stays as it is; the function's own text is
	// looked up separately.
	EXPECT_EQ(evaluate("ord('ab')", Array()).error, "Builtin Call Failed. Un seul caractere.");
	// The checks above are non-fatal, so this line is reached and the server freed even when one
	// of them fails.
	memdelete(server);
}

TEST(ExpressionExecute, RefusedExecuteReportsAndKeepsState) {
	Ref<Expression> expr;
	expr.instance();
	{
		// The enclosing block ends this capture before the next one begins, so the counts do not
		// mix.
		ReportCapture capture;
		QuietReports quiet;
		EXPECT_EQ(expr->execute(), Variant());
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.last().function, "execute");
		EXPECT_EQ(capture.last().error, "Condition \"error_set\" is true. Returned: Variant()");
	}
	// A failed execute, then a failed parse: the execute flag survives.
	ASSERT_EQ(expr->parse("$0"), OK);
	{
		ReportCapture capture;
		QuietReports quiet;
		// The expression wants input 0 and gets an empty array. With p_show_error true, the
		// failure is raised as a report on top of setting the flag.
		EXPECT_EQ(expr->execute(Array(), nullptr, true), Variant());
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.last().error, "Condition \"p_show_error\" is true. Returned: Variant()");
		EXPECT_EQ(capture.last().message, "");
	}
	EXPECT_TRUE(expr->has_execute_failed());
	EXPECT_NE(expr->parse("1 +"), OK);
	{
		QuietReports quiet;
		// This call is refused because the parse before it failed. A refusal returns before the
		// execute flag is touched, so the flag still tells of the earlier run.
		expr->execute();
	}
	EXPECT_TRUE(expr->has_execute_failed());
}

TEST(ExpressionExecute, StrToVarFailureReturnsParseMessage) {
	Evaluated result = evaluate("str2var('')");
	EXPECT_TRUE(result.failed);
	// The parser's message travels in the returned value, not in the error text, which holds just
	// the prefix.
	EXPECT_EQ(result.error, "Builtin Call Failed. ");
	ASSERT_EQ(result.value.get_type(), Variant::STRING);
	// rfind limited to position 0 is a starts-with test. The rest of the message is left open.
	EXPECT_EQ(str(result.value).rfind("Parse error at line ", 0), 0u) << str(result.value);
}

TEST(ExpressionExecute, InputsAndBaseObject) {
	Vector<String> names;
	names.push_back("a");
	names.push_back("b");
	Array inputs;
	inputs.push_back(4);
	inputs.push_back(Vector2(1, 2));
	// The name a and $0 refer to the same input: 4 * 2 + 4 = 12. The result is a float because the
	// vector's y is one.
	Evaluated result = evaluate("a * b.y + $0", inputs, names);
	EXPECT_FALSE(result.failed) << result.error;
	EXPECT_EQ(result.value, Variant(12.0));

	Ref<Expression> base;
	base.instance();
	ASSERT_EQ(base->parse("2 + 3"), OK);
	// The base object is itself an Expression, so a bare execute() runs it and gives 5, which is
	// then doubled. The base Ref must stay alive during the call, since a raw pointer is passed.
	result = evaluate("execute() * 2", Array(), Vector<String>(), base.ptr());
	EXPECT_FALSE(result.failed) << result.error;
	EXPECT_EQ(result.value, Variant(10));
	result = evaluate("self.has_execute_failed()", Array(), Vector<String>(), base.ptr());
	EXPECT_EQ(result.value, Variant(false));
}

TEST(ExpressionExecute, RandSeedLeavesGlobalGeneratorAlone) {
	// The first draw after seed 77 is recorded, then the generator is put back. If rand_seed used
	// the global generator, the draw at the end would no longer match.
	Math::seed(77);
	uint32_t expected = Math::rand();
	Math::seed(77);
	Evaluated result = evaluate("rand_seed(1)");
	ASSERT_EQ(result.value.get_type(), Variant::ARRAY);
	Array pair = result.value;
	ASSERT_EQ(pair.size(), 2);
	EXPECT_EQ(pair[0].get_type(), Variant::INT);
	EXPECT_EQ(pair[1].get_type(), Variant::INT);
	EXPECT_EQ(Math::rand(), expected);

	// The same seed draws the same numbers through the script functions.
	Evaluated first = evaluate("[seed(5), randi(), randf(), rand_range(2, 3)]");
	// Array elements are evaluated from left to right, so seed(5) takes effect before the three
	// draws that follow it.
	Evaluated second = evaluate("[seed(5), randi(), randf(), rand_range(2, 3)]");
	EXPECT_TRUE(first.value == second.value);
	double ranged = Array(first.value)[3];
	EXPECT_GE(ranged, 2.0);
	EXPECT_LE(ranged, 3.0);
}

TEST(ExpressionExecute, OperandsAreAllEvaluated) {
	// Neither "and" nor "or" short-circuits: the failing right side is reached.
	Evaluated result = evaluate("false and ord('ab')");
	// ord fails on any string that is not one character long, so the failure flag proves that the
	// right side ran, although the left side already settles the result.
	EXPECT_TRUE(result.failed);
	result = evaluate("true or ord('ab')");
	EXPECT_TRUE(result.failed);
}

TEST(ExpressionExecute, LongChainsFailInsteadOfOverflowing) {
	String text = "1";
	// The chain parses, but its tree leans left and gains one level per addition. Evaluation
	// recurses into it and must stop at a limit before the stack runs out.
	for (int i = 0; i < 3000; i++) {
		text += "+1";
	}
	Evaluated result = evaluate(text);
	EXPECT_TRUE(result.failed);
	EXPECT_NE(result.error.find("nested too deeply"), std::string::npos) << result.error;

	String shallow = "1";
	for (int i = 0; i < 500; i++) {
		shallow += "+1";
	}
	result = evaluate(shallow);
	EXPECT_FALSE(result.failed) << result.error;
	// One plus 500 additions gives 501. Together with the chain above, this places the evaluation
	// limit somewhere between 500 and 3000 additions.
	EXPECT_EQ(result.value, Variant(501));
}

TEST(ExpressionExecute, BoundMethodsReachTheEvaluator) {
	Ref<Expression> expr;
	expr.instance();
	Variant::CallError ce;
	Variant text = String("6 * 7");
	// Arguments are passed as an array of pointers, so the Variant they point to must outlive the
	// call. One argument is enough here; the bound default supplies the input names.
	const Variant *parse_args[] = { &text };
	Variant err = expr->call("parse", parse_args, 1, ce);
	ASSERT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(err, Variant((int)OK));
	// With a count of zero no argument is read, so a null array is fine and the defaults of
	// execute apply.
	Variant value = expr->call("execute", nullptr, 0, ce);
	ASSERT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(value, Variant(42));
	EXPECT_EQ(expr->call("has_execute_failed", nullptr, 0, ce), Variant(false));
	EXPECT_EQ(expr->call("get_error_text", nullptr, 0, ce), Variant(String()));
}
