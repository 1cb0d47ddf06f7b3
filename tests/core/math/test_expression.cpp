#include "core/math/expression.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/test_utils.h"

namespace {

class ExpressionProbe : public Expression {
public:
	const ENode *get_root() const { return root; }
	const String &get_error() const { return error_text; }
	bool has_error() const { return error_set; }
};

std::string str(const String &p_string) {
	const NarrowString text = p_string.encode_utf8();
	return text.ptr() ? std::string(text.ptr()) : std::string();
}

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
	if (!p_node) {
		return "<null>";
	}
	switch (p_node->type) {
		case Expression::ENode::TYPE_INPUT:
			return "$" + std::to_string(static_cast<const Expression::InputNode *>(p_node)->index);
		case Expression::ENode::TYPE_CONSTANT: {
			const Variant &v = static_cast<const Expression::ConstantNode *>(p_node)->value;
			return std::string(Variant::get_type_name(v.get_type()).encode_utf8().ptr()) + ":" + str(String(v));
		}
		case Expression::ENode::TYPE_SELF:
			return "self";
		case Expression::ENode::TYPE_OPERATOR: {
			auto *n = static_cast<const Expression::OperatorNode *>(p_node);
			std::string out = "op" + std::to_string(int(n->op)) + "(" + dump(n->operands[0]);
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
			return "{" + dump_list(static_cast<const Expression::DictionaryNode *>(p_node)->entries) + "}";
		case Expression::ENode::TYPE_CONSTRUCTOR: {
			auto *n = static_cast<const Expression::ConstructorNode *>(p_node);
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
	return "?";
}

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
	EXPECT_TRUE(e.has_error());
	EXPECT_EQ(e.get_root(), nullptr);
	EXPECT_TRUE(e.get_error().empty());
}

TEST(Expression, ParsesTrees) {
	struct Case {
		const char *text;
		std::string tree;
	};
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
		EXPECT_EQ(e.get_root(), nullptr) << c.text;
		EXPECT_EQ(str(e.get_error()), c.message) << c.text;
	}
}

TEST(Expression, StrayPrefixOperatorsAreReported) {
	for (const char *text : { "a not b", "a ~ b" }) {
		ReportCapture capture;
		ExpressionProbe e;
		QuietReports quiet;
		EXPECT_EQ(e.parse(text), ERR_INVALID_PARAMETER) << text;
		EXPECT_EQ(str(e.get_error()), "Yet another parser bug....") << text;
		ASSERT_EQ(capture.count(), 1u) << text;
		EXPECT_EQ(capture.reports[0].function, "_parse_expression");
		EXPECT_EQ(capture.reports[0].file, "core/math/expression");
		EXPECT_EQ(capture.reports[0].error, "Method failed. Returning: __null");
	}
}

TEST(Expression, DeepNestingFailsCleanly) {
	String open, close, prefix;
	for (int i = 0; i < 100000; i++) {
		open += "(";
		close += ")";
		prefix += "-";
	}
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
	EXPECT_EQ(e.parse(ok), OK);
}

TEST(Expression, LongFlatExpressionsParse) {
	String text = "1";
	for (int i = 0; i < 5000; i++) {
		text += "+1";
	}
	ExpressionProbe e;
	EXPECT_EQ(e.parse(text), OK);
}

TEST(Expression, ReparseStartsClean) {
	ExpressionProbe e;
	EXPECT_EQ(e.parse("1 +"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(e.parse("1 + 1"), OK);
	EXPECT_TRUE(e.get_error().empty());
	EXPECT_FALSE(e.has_error());
	EXPECT_EQ(dump(e.get_root()), ADD + "(int:1, int:1)");
	EXPECT_EQ(e.parse("'x"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(e.get_root(), nullptr);
}

TEST(Expression, BuiltinTable) {
	EXPECT_EQ(str(Expression::get_func_name(0)), "sin");
	EXPECT_EQ(str(Expression::get_func_name(Expression::MATH_RANDOMIZE)), "randomize");
	EXPECT_EQ(str(Expression::get_func_name(Expression::COLORN)), "color_named");
	EXPECT_EQ(Expression::builtin_argument_count(Expression::MATH_RANGE_LERP), 5);
	EXPECT_EQ(Expression::builtin_argument_count(Expression::COLORN), 2);
	EXPECT_EQ(Expression::builtin_argument_count(Expression::FUNC_MAX), 0);
	EXPECT_EQ(Expression::builtin_argument_count(-1), 0);

	ReportCapture capture;
	QuietReports quiet;
	EXPECT_TRUE(Expression::get_func_name(Expression::FUNC_MAX).empty());
	EXPECT_EQ(capture.count(), 1u);
}
