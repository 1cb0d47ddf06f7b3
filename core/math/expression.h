/*
 * Compiles a short text expression into a tree of typed nodes and evaluates that tree to a
 * Variant. A call to parse() supplies the text and the input names; execute() then supplies the
 * input values and an optional base object. Characters become Tokens, tokens become nodes made by
 * alloc_node(), and evaluate_node() works from a node down through its children. Parsing and
 * running share the members of one Expression, among them the tree root, the node list and the
 * error state, so parse() has to come before execute().
 */
#pragma once

// One-line expressions turned into a tree of nodes: a tokenizer and a
// recursive-descent parser that reduces operators by priority.

#include "core/array.h"
#include "core/reference.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"

class Expression : public Reference {
	OVCLASS(Expression, Reference);

public:
	enum BuiltinFunc {
		MATH_SIN,
		MATH_COS,
		MATH_TAN,
		MATH_SINH,
		MATH_COSH,
		MATH_TANH,
		MATH_ASIN,
		MATH_ACOS,
		MATH_ATAN,
		MATH_ATAN2,
		MATH_SQRT,
		MATH_FMOD,
		MATH_FPOSMOD,
		MATH_POSMOD,
		MATH_FLOOR,
		MATH_CEIL,
		MATH_ROUND,
		MATH_ABS,
		MATH_SIGN,
		MATH_POW,
		MATH_LOG,
		MATH_EXP,
		MATH_ISNAN,
		MATH_ISINF,
		MATH_EASE,
		MATH_DECIMALS,
		MATH_STEP_DECIMALS,
		MATH_STEPIFY,
		MATH_LERP,
		MATH_LERP_ANGLE,
		MATH_INVERSE_LERP,
		MATH_RANGE_LERP,
		MATH_SMOOTHSTEP,
		MATH_MOVE_TOWARD,
		MATH_DECTIME,
		MATH_RANDOMIZE,
		MATH_RAND,
		MATH_RANDF,
		MATH_RANDOM,
		MATH_SEED,
		MATH_RANDSEED,
		MATH_DEG2RAD,
		MATH_RAD2DEG,
		MATH_LINEAR2DB,
		MATH_DB2LINEAR,
		MATH_POLAR2CARTESIAN,
		MATH_CARTESIAN2POLAR,
		MATH_WRAP,
		MATH_WRAPF,
		LOGIC_MAX,
		LOGIC_MIN,
		LOGIC_CLAMP,
		LOGIC_NEAREST_PO2,
		OBJ_WEAKREF,
		FUNC_FUNCREF,
		TYPE_CONVERT,
		TYPE_OF,
		TYPE_EXISTS,
		TEXT_CHAR,
		TEXT_ORD,
		TEXT_STR,
		TEXT_PRINT,
		TEXT_PRINTERR,
		TEXT_PRINTRAW,
		VAR_TO_STR,
		STR_TO_VAR,
		VAR_TO_BYTES,
		BYTES_TO_VAR,
		COLORN,
		// Numbering starts at 0 without gaps, so this equals the number of functions above it, 69.
		// New functions must go before it.
		FUNC_MAX
	};

	// Deepest nesting of brackets and prefix operators a parse accepts.
	enum { MAX_PARSE_DEPTH = 256 };
	// Deepest node chain an evaluation follows; long operator or member
	// chains build trees deeper than the parse nesting.
	enum { MAX_EVAL_DEPTH = 1024 };

	static int builtin_argument_count(int p_func);
	static String get_func_name(int p_func);

	enum TokenType {
		TK_CURLY_BRACKET_OPEN,
		TK_CURLY_BRACKET_CLOSE,
		TK_BRACKET_OPEN,
		TK_BRACKET_CLOSE,
		TK_PARENTHESIS_OPEN,
		TK_PARENTHESIS_CLOSE,
		TK_IDENTIFIER,
		TK_BUILTIN_FUNC,
		TK_SELF,
		TK_CONSTANT,
		TK_BASIC_TYPE,
		TK_COLON,
		TK_COMMA,
		TK_PERIOD,
		TK_OP_IN,
		TK_OP_EQUAL,
		TK_OP_NOT_EQUAL,
		TK_OP_LESS,
		TK_OP_LESS_EQUAL,
		TK_OP_GREATER,
		TK_OP_GREATER_EQUAL,
		TK_OP_AND,
		TK_OP_OR,
		TK_OP_NOT,
		TK_OP_ADD,
		TK_OP_SUB,
		TK_OP_MUL,
		TK_OP_DIV,
		TK_OP_MOD,
		TK_OP_SHIFT_LEFT,
		TK_OP_SHIFT_RIGHT,
		TK_OP_BIT_AND,
		TK_OP_BIT_OR,
		TK_OP_BIT_XOR,
		TK_OP_BIT_INVERT,
		TK_INPUT,
		TK_EOF,
		TK_ERROR,
		TK_MAX
	};

	struct Token {
		TokenType type = TK_EOF;
		Variant value;
	};

	// Child pointers in the derived nodes do not own their targets: no node deletes its children.
	// Lifetime hangs on the next chain, which links nodes in order of allocation and says nothing
	// about tree shape.
	struct ENode {
		enum Type {
			TYPE_INPUT,
			TYPE_CONSTANT,
			TYPE_SELF,
			TYPE_OPERATOR,
			TYPE_INDEX,
			TYPE_NAMED_INDEX,
			TYPE_ARRAY,
			TYPE_DICTIONARY,
			TYPE_CONSTRUCTOR,
			TYPE_BUILTIN_FUNC,
			TYPE_CALL
		};

		ENode *next = nullptr;
		// Tells which derived struct this is. Each derived constructor passes its own tag, which
		// must match the struct for a downcast based on it to be valid.
		Type type;

		explicit ENode(Type p_type) :
				type(p_type) {}
		// Virtual because nodes are held as ENode pointers, while derived ones carry Variant,
		// StringName or Vector members that need destroying.
		virtual ~ENode() {}
	};

	struct InputNode : public ENode {
		int index = 0;
		InputNode() :
				ENode(TYPE_INPUT) {}
	};

	struct ConstantNode : public ENode {
		Variant value;
		ConstantNode() :
				ENode(TYPE_CONSTANT) {}
	};

	// Carries no object: the base arrives as p_base at evaluation, so the tree is not tied to one
	// instance.
	struct SelfNode : public ENode {
		SelfNode() :
				ENode(TYPE_SELF) {}
	};

	struct OperatorNode : public ENode {
		Variant::Operator op = Variant::OP_ADD;
		ENode *operands[2] = { nullptr, nullptr };
		OperatorNode() :
				ENode(TYPE_OPERATOR) {}
	};

	// The index is a node of its own, with a value known only at evaluation; NamedIndexNode stores
	// a fixed name instead.
	struct IndexNode : public ENode {
		ENode *base = nullptr;
		ENode *index = nullptr;
		IndexNode() :
				ENode(TYPE_INDEX) {}
	};

	struct NamedIndexNode : public ENode {
		ENode *base = nullptr;
		StringName name;
		NamedIndexNode() :
				ENode(TYPE_NAMED_INDEX) {}
	};

	struct ArrayNode : public ENode {
		Vector<ENode *> elements;
		ArrayNode() :
				ENode(TYPE_ARRAY) {}
	};

	struct DictionaryNode : public ENode {
		// Key, value, key, value ...
		Vector<ENode *> entries;
		DictionaryNode() :
				ENode(TYPE_DICTIONARY) {}
	};

	struct ConstructorNode : public ENode {
		Variant::Type data_type = Variant::NIL;
		Vector<ENode *> arguments;
		ConstructorNode() :
				ENode(TYPE_CONSTRUCTOR) {}
	};

	struct BuiltinFuncNode : public ENode {
		// The default is a real function, not an unset marker, so a node left unassigned would
		// pass for MATH_SIN.
		BuiltinFunc func = MATH_SIN;
		Vector<ENode *> arguments;
		BuiltinFuncNode() :
				ENode(TYPE_BUILTIN_FUNC) {}
	};

	struct CallNode : public ENode {
		ENode *base = nullptr;
		StringName method;
		Vector<ENode *> arguments;
		CallNode() :
				ENode(TYPE_CALL) {}
	};

	// One entry of the flat operand and operator sequence before reduction; is_op tells whether op
	// or node counts. For 1 + 2 * 3 there are five items, and reducing the product first leaves
	// three.
	struct ParseItem {
		bool is_op = false;
		Variant::Operator op = Variant::OP_ADD;
		ENode *node = nullptr;
	};

	Error parse(const String &p_expression, const Vector<String> &p_input_names = Vector<String>());
	Variant execute(const Array &p_inputs = Array(), Object *p_base = nullptr, bool p_show_error = true);
	// A null Variant can be a legitimate result, so callers should ask here after execute()
	// instead of testing the returned value.
	bool has_execute_failed() const { return execution_failed; }
	String get_error_text() const { return error_text; }

	// Runs one built-in function on its arguments; a message of its own, if
	// any, goes to r_error_str.
	static void exec_builtin(BuiltinFunc p_func, const Variant **p_args, Variant &r_ret, Variant::CallError &r_error, String &r_error_str);

	Expression() {}
	~Expression() override;

protected:
	String expression;
	int read_pos = 0;
	String error_text;
	bool error_set = true;
	ENode *root = nullptr;
	ENode *nodes = nullptr;
	Vector<String> input_names;
	bool execution_failed = false;

	// Current nesting of _parse_expression and prefix operators.
	int parse_depth = 0;

	static void register_bindings();

	void record_error(const String &p_error);
	// True on failure, with the first message in r_error_str.
	bool evaluate_node(const Array &p_inputs, Object *p_base, ENode *p_node, Variant &r_ret, String &r_error_str, int p_depth = 0);
	Error _get_token(Token &r_token);
	ENode *_parse_expression();

private:
	CharType _take_char();
	// Being const, it cannot advance read_pos, which makes it suitable for lookahead.
	CharType _peek_char() const;
	bool _parse_arguments(Vector<ENode *> &r_arguments);
	// The pointers give the argument form exec_builtin() takes. They refer to storage in r_values,
	// which must stay alive and keep its size while they are in use.
	bool _evaluate_arguments(const Array &p_inputs, Object *p_base, const Vector<ENode *> &p_nodes, Vector<Variant> &r_values, Vector<const Variant *> &r_pointers, String &r_error_str, int p_depth);
	void _free_nodes();

	template <class T>
	T *alloc_node() {
		// Pushes at the head: after A, B and C, nodes is C and C->next is B. Registering at once
		// keeps a node reachable for cleanup even if parsing stops before it gets a parent.
		T *node = memnew(T);
		node->next = nodes;
		nodes = node;
		return node;
	}
};
