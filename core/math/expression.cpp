/*
 * Turns expression text into a tree of nodes and evaluates that tree against input values and an
 * optional base object. parse resets the shared state; _parse_expression then pulls tokens from
 * _get_token at read_pos, calls itself for nested parts and folds each flat run of operands and
 * operators by priority. execute walks the tree with evaluate_node, which hands built-in calls to
 * exec_builtin. A parsed tree can be executed repeatedly with different inputs, while a failed
 * parse makes execute refuse to run.
 */
#include "core/math/expression.h"

#include "core/class_db.h"
#include "core/color.h"
#include "core/dictionary.h"
#include "core/func_ref.h"
#include "core/io/marshalls.h"
#include "core/math/math_funcs.h"
#include "core/method_bind_ext.inc"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/translation.h"
#include "core/variant_parser.h"

#include <cmath>
#include <limits>

namespace {

// Indexed by BuiltinFunc: the tokenizer turns the position of a matching name into the function
// id, so the order must follow the enum. A new function needs an entry at the same position here
// and in func_arg_counts, plus a case in exec_builtin.
const char *const func_names[Expression::FUNC_MAX] = {
	"sin", "cos", "tan", "sinh", "cosh", "tanh", "asin", "acos", "atan", "atan2", "sqrt", "fmod", "fposmod", "posmod",
	"floor", "ceil", "round", "abs", "sign", "pow", "log", "exp", "is_nan", "is_inf", "ease", "decimals",
	"step_decimals", "stepify", "lerp", "lerp_angle", "inverse_lerp", "range_lerp", "smoothstep", "move_toward",
	"dectime", "randomize", "randi", "randf", "rand_range", "seed", "rand_seed", "deg2rad", "rad2deg", "linear2db",
	"db2linear", "polar2cartesian", "cartesian2polar", "wrapi", "wrapf", "max", "min", "clamp", "nearest_po2",
	"weakref", "funcref", "convert", "typeof", "type_exists", "char", "ord", "str", "print", "printerr", "printraw",
	"var2str", "str2var", "var2bytes", "bytes2var", "color_named"
};

// Exact argument counts in func_names order; position 9, for example, is "atan2" and takes 2. The
// parser refuses any other count, which lets exec_builtin read p_args without a length check.
const int func_arg_counts[Expression::FUNC_MAX] = {
	1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 2, 2, 2, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 2, 1, 1, 2, 3, 3, 3, 5, 3, 3, 3, 0, 0, 0, 2,
	1, 1, 1, 1, 1, 1, 2, 2, 3, 3, 2, 2, 3, 1, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2
};

// Indexed by Variant::Type: the position of a matching name is cast to the type that a
// ConstructorNode builds, so the order must match that enum.
const char *const type_names[Variant::VARIANT_MAX] = {
	"Nil", "bool", "int", "float", "String", "Vector2", "Rect2", "Vector3", "Transform2D", "Plane", "Quat", "AABB",
	"Basis", "Transform", "Color", "NodePath", "RID", "Object", "Dictionary", "Array", "PoolByteArray", "PoolIntArray",
	"PoolRealArray", "PoolStringArray", "PoolVector2Array", "PoolVector3Array", "PoolColorArray"
};

bool is_digit(CharType c) {
	return c >= '0' && c <= '9';
}

bool is_name_start(CharType c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Lower numbers bind tighter and are folded first, so 1 + 2 * 3 folds the multiplication (2)
// before the addition (3). Operators that share a number are folded left to right by the caller.
// An operator not listed gives -1, which the caller reports as an error.
int op_priority(Variant::Operator p_op) {
	switch (p_op) {
		case Variant::OP_BIT_NEGATE:
			return 0;
		case Variant::OP_NEGATE:
			return 1;
		case Variant::OP_MULTIPLY:
		case Variant::OP_DIVIDE:
		case Variant::OP_MODULE:
			return 2;
		case Variant::OP_ADD:
		case Variant::OP_SUBTRACT:
			return 3;
		case Variant::OP_SHIFT_LEFT:
		case Variant::OP_SHIFT_RIGHT:
			return 4;
		case Variant::OP_BIT_AND:
			return 5;
		case Variant::OP_BIT_XOR:
			return 6;
		case Variant::OP_BIT_OR:
			return 7;
		case Variant::OP_LESS:
		case Variant::OP_LESS_EQUAL:
		case Variant::OP_GREATER:
		case Variant::OP_GREATER_EQUAL:
		case Variant::OP_EQUAL:
		case Variant::OP_NOT_EQUAL:
			return 8;
		case Variant::OP_IN:
			return 10;
		case Variant::OP_NOT:
			return 11;
		case Variant::OP_AND:
			return 12;
		case Variant::OP_OR:
			return 13;
		default:
			return -1;
	}
}

// A prefix operator takes only the operand on its right; an operator not named here is folded as a
// binary one with an operand on both sides.
bool op_is_prefix(Variant::Operator p_op) {
	return p_op == Variant::OP_BIT_NEGATE || p_op == Variant::OP_NEGATE || p_op == Variant::OP_NOT;
}

void report_parser_bug() {
	report_error("_parse_expression", "core/math/expression", __LINE__, "Method failed. Returning: __null");
}

} // namespace

// An id out of range counts as taking no arguments, so evaluate_node tests the range itself before
// it relies on the count.
int Expression::builtin_argument_count(int p_func) {
	if (p_func < 0 || p_func >= FUNC_MAX) {
		return 0;
	}
	return func_arg_counts[p_func];
}

String Expression::get_func_name(int p_func) {
	ERR_FAIL_INDEX_V(p_func, FUNC_MAX, String());
	return func_names[p_func];
}

Expression::~Expression() {
	_free_nodes();
}

// Frees the nodes along the next list and ignores child pointers, so the parts of a half-built
// tree go too. root points into that list and has to be cleared with it.
void Expression::_free_nodes() {
	// A loop rather than chained destructors, so long texts cannot exhaust the stack.
	while (nodes) {
		ENode *next = nodes->next;
		memdelete(nodes);
		nodes = next;
	}
	root = nullptr;
}

// Keeps the first error only. While a failed parse unwinds, callers may record follow-up errors,
// and those would hide the real cause.
void Expression::record_error(const String &p_error) {
	if (error_set) {
		return;
	}
	error_text = p_error;
	error_set = true;
}

// Gives 0 at the end of the text without advancing, so callers can treat 0 as the end and may call
// again.
CharType Expression::_take_char() {
	if (read_pos >= expression.length()) {
		return 0;
	}
	return expression[read_pos++];
}

CharType Expression::_peek_char() const {
	if (read_pos >= expression.length()) {
		return 0;
	}
	return expression[read_pos];
}

// Reads one token at read_pos and leaves read_pos just past it. A caller that only wants to look
// ahead saves read_pos first and restores it afterwards. A bad token is recorded as an error as
// well as returned, so callers can test error_set or the token type and ignore the return value.
Error Expression::_get_token(Token &r_token) {
	while (true) {
		if (read_pos >= expression.length()) {
			r_token.type = TK_EOF;
			return OK;
		}
		const CharType c = _take_char();
		String error;

		switch (c) {
			// A zero character inside the text ends it just as the real end does.
			case 0:
				r_token.type = TK_EOF;
				return OK;
			case '{':
				r_token.type = TK_CURLY_BRACKET_OPEN;
				return OK;
			case '}':
				r_token.type = TK_CURLY_BRACKET_CLOSE;
				return OK;
			case '[':
				r_token.type = TK_BRACKET_OPEN;
				return OK;
			case ']':
				r_token.type = TK_BRACKET_CLOSE;
				return OK;
			case '(':
				r_token.type = TK_PARENTHESIS_OPEN;
				return OK;
			case ')':
				r_token.type = TK_PARENTHESIS_CLOSE;
				return OK;
			case ',':
				r_token.type = TK_COMMA;
				return OK;
			case ':':
				r_token.type = TK_COLON;
				return OK;
			case '+':
				r_token.type = TK_OP_ADD;
				return OK;
			case '-':
				r_token.type = TK_OP_SUB;
				return OK;
			case '*':
				r_token.type = TK_OP_MUL;
				return OK;
			case '/':
				r_token.type = TK_OP_DIV;
				return OK;
			case '%':
				r_token.type = TK_OP_MOD;
				return OK;
			case '^':
				r_token.type = TK_OP_BIT_XOR;
				return OK;
			case '~':
				r_token.type = TK_OP_BIT_INVERT;
				return OK;
			case '!':
				if (_peek_char() == '=') {
					read_pos++;
					r_token.type = TK_OP_NOT_EQUAL;
				} else {
					r_token.type = TK_OP_NOT;
				}
				return OK;
			case '<':
				if (_peek_char() == '=') {
					read_pos++;
					r_token.type = TK_OP_LESS_EQUAL;
				} else if (_peek_char() == '<') {
					read_pos++;
					r_token.type = TK_OP_SHIFT_LEFT;
				} else {
					r_token.type = TK_OP_LESS;
				}
				return OK;
			case '>':
				if (_peek_char() == '=') {
					read_pos++;
					r_token.type = TK_OP_GREATER_EQUAL;
				} else if (_peek_char() == '>') {
					read_pos++;
					r_token.type = TK_OP_SHIFT_RIGHT;
				} else {
					r_token.type = TK_OP_GREATER;
				}
				return OK;
			case '&':
				if (_peek_char() == '&') {
					read_pos++;
					r_token.type = TK_OP_AND;
				} else {
					r_token.type = TK_OP_BIT_AND;
				}
				return OK;
			case '|':
				if (_peek_char() == '|') {
					read_pos++;
					r_token.type = TK_OP_OR;
				} else {
					r_token.type = TK_OP_BIT_OR;
				}
				return OK;
			case '=':
				// A single '=' is refused, since the language compares but does not assign.
				if (_take_char() == '=') {
					r_token.type = TK_OP_EQUAL;
					return OK;
				}
				error = "Expected '='";
				break;
			// $N names an input by position, so $0 is the first one. How many inputs there will be
			// is not known here; evaluate_node tests the range.
			case '$': {
				if (!is_digit(_peek_char())) {
					error = "Expected number after '$'";
					break;
				}
				uint32_t index = 0; // Wraps on overflow, as a signed 32-bit value would.
				while (is_digit(_peek_char())) {
					index = index * 10 + uint32_t(_take_char() - '0');
				}
				r_token.type = TK_INPUT;
				r_token.value = int(index);
				return OK;
			}
			case '"':
			case '\'': {
				String str;
				bool failed = false;
				while (true) {
					CharType ch = _take_char();
					if (ch == 0) {
						error = "Unterminated String";
						failed = true;
						break;
					}
					// Only the kind of quote that opened the string closes it, so an apostrophe
					// inside double quotes needs no escape.
					if (ch == c) {
						break;
					}
					if (ch == '\\') {
						const CharType next = _take_char();
						switch (next) {
							case 0:
								error = "Unterminated String";
								failed = true;
								break;
							case 'b':
								ch = 8;
								break;
							case 't':
								ch = 9;
								break;
							case 'n':
								ch = 10;
								break;
							case 'f':
								ch = 12;
								break;
							case 'r':
								ch = 13;
								break;
							case 'u': {
								// Four hex digits make one character, each shifting in 4 bits: the
								// digits 0041 give 0, 0, 4 and then 0x41, which is 'A'.
								uint32_t code = 0;
								for (int j = 0; j < 4; j++) {
									const CharType h = _take_char();
									if (h == 0) {
										error = "Unterminated String";
										failed = true;
										break;
									}
									uint32_t v;
									if (h >= '0' && h <= '9') {
										v = uint32_t(h - '0');
									} else if (h >= 'a' && h <= 'f') {
										v = uint32_t(h - 'a' + 10);
									} else if (h >= 'A' && h <= 'F') {
										v = uint32_t(h - 'A' + 10);
									} else {
										error = "Malformed hex constant in string";
										failed = true;
										break;
									}
									code = (code << 4) | v;
								}
								ch = CharType(code);
							} break;
							// This is how an escaped quote or backslash gets into a string: an
							// escape not listed above yields the character after the backslash.
							default:
								ch = next;
								break;
						}
						// The breaks above leave only the switch or the digit loop, so failed is
						// what carries the error out of the string loop.
						if (failed) {
							break;
						}
					}
					str += ch;
				}
				if (failed) {
					break;
				}
				r_token.type = TK_CONSTANT;
				r_token.value = str;
				return OK;
			}
			default:
				break;
		}

		// Cases that broke out with a message end here. Characters without a case of their own
		// arrive with error empty and go on to the checks below.
		if (!error.empty()) {
			record_error(error);
			r_token.type = TK_ERROR;
			return ERR_PARSE_ERROR;
		}

		if (c <= 32) {
			continue; // Space and control characters separate tokens.
		}

		// A leading '.' needs a digit behind it to start a number, so .5 is a float while the '.'
		// in a.b becomes TK_PERIOD further down.
		if (is_digit(c) || (c == '.' && is_digit(_peek_char()))) {
			enum { READING_INT,
				READING_DEC,
				READING_EXP };
			const int len = expression.length();
			// _take_char has already stepped past the first character, so the scan starts one back
			// to include it.
			const int start = read_pos - 1;
			int pos = start;
			int state = READING_INT;
			bool is_real = false;
			bool exp_sign = false;
			bool exp_digit = false;
			// The state decides which characters still belong to the number; 1.5e-3 passes through
			// all three. A second '.', or a sign after an exponent digit, ends the number without
			// failing it, so 2e3-1 is a subtraction.
			while (pos < len) {
				const CharType ch = expression[pos];
				bool accept = true;
				switch (state) {
					case READING_INT:
						if (ch == '.') {
							is_real = true;
							state = READING_DEC;
						} else if (ch == 'e') {
							// An exponent always makes a float: 1e5 is 100000.0.
							is_real = true;
							state = READING_EXP;
						} else if (!is_digit(ch)) {
							accept = false;
						}
						break;
					case READING_DEC:
						if (ch == 'e') {
							state = READING_EXP;
						} else if (!is_digit(ch)) {
							accept = false;
						}
						break;
					default:
						if (is_digit(ch)) {
							exp_digit = true;
						} else if ((ch == '+' || ch == '-') && !exp_sign && !exp_digit) {
							exp_sign = true;
						} else {
							accept = false;
						}
						break;
				}
				if (!accept) {
					break;
				}
				pos++;
			}
			// The character that ended the number starts the next token.
			read_pos = pos;
			const String num = expression.substr(start, pos - start);
			r_token.type = TK_CONSTANT;
			// Text without '.' or 'e' stays an integer, so 3 and 3.0 give constants of different
			// types.
			if (is_real) {
				r_token.value = num.to_double();
			} else {
				r_token.value = num.to_int64();
			}
			return OK;
		}

		if (c == '.') {
			r_token.type = TK_PERIOD;
			return OK;
		}

		if (is_name_start(c)) {
			const int start = read_pos - 1;
			while (is_name_start(_peek_char()) || is_digit(_peek_char())) {
				read_pos++;
			}
			const String id = expression.substr(start, read_pos - start);

			// Fixed words are matched first, then type names, then function names; only what is
			// left becomes an identifier.
			if (id == "in") {
				r_token.type = TK_OP_IN;
			} else if (id == "null") {
				r_token.type = TK_CONSTANT;
				r_token.value = Variant();
			} else if (id == "true") {
				r_token.type = TK_CONSTANT;
				r_token.value = true;
			} else if (id == "false") {
				r_token.type = TK_CONSTANT;
				r_token.value = false;
			} else if (id == "PI") {
				r_token.type = TK_CONSTANT;
				r_token.value = 3.141592653589793;
			} else if (id == "TAU") {
				r_token.type = TK_CONSTANT;
				r_token.value = 6.283185307179586;
			} else if (id == "INF") {
				r_token.type = TK_CONSTANT;
				r_token.value = std::numeric_limits<double>::infinity();
			} else if (id == "NAN") {
				r_token.type = TK_CONSTANT;
				r_token.value = std::numeric_limits<double>::quiet_NaN();
			} else if (id == "not") {
				r_token.type = TK_OP_NOT;
			} else if (id == "or") {
				r_token.type = TK_OP_OR;
			} else if (id == "and") {
				r_token.type = TK_OP_AND;
			} else if (id == "self") {
				r_token.type = TK_SELF;
			} else {
				// A name taken by a type or a function does not reach the identifier branch, so an
				// input called "sign" can be read only by position, as $N.
				for (int i = 0; i < Variant::VARIANT_MAX; i++) {
					if (id == type_names[i]) {
						r_token.type = TK_BASIC_TYPE;
						r_token.value = i;
						return OK;
					}
				}
				for (int i = 0; i < FUNC_MAX; i++) {
					if (id == func_names[i]) {
						r_token.type = TK_BUILTIN_FUNC;
						r_token.value = i;
						return OK;
					}
				}
				r_token.type = TK_IDENTIFIER;
				r_token.value = id;
			}
			return OK;
		}

		record_error("Unexpected character.");
		r_token.type = TK_ERROR;
		return ERR_PARSE_ERROR;
	}
}

// Expects the '(' to be consumed already and consumes the matching ')'. An empty list and a
// trailing comma are both accepted, because the closing parenthesis is looked for before each
// argument. False means that an error has been recorded.
bool Expression::_parse_arguments(Vector<ENode *> &r_arguments) {
	Token tk;
	while (true) {
		int cofs = read_pos;
		_get_token(tk);
		if (tk.type == TK_PARENTHESIS_CLOSE) {
			return true;
		}
		read_pos = cofs;

		ENode *arg = _parse_expression();
		if (!arg) {
			return false;
		}
		r_arguments.push_back(arg);

		cofs = read_pos;
		_get_token(tk);
		if (tk.type == TK_COMMA) {
			// Another argument follows, or the closing parenthesis.
		} else if (tk.type == TK_PARENTHESIS_CLOSE) {
			// Left unread so that the top of the loop is the one place that finishes the list.
			read_pos = cofs;
		} else {
			// The loop can go on without a return here: with error_set on, the next
			// _parse_expression gives up, and if a ')' comes next the caller's own error_set test
			// stops the parse.
			record_error("Expected ',' or ')'");
		}
	}
}

// Parses one expression and stops before the first token that cannot continue it, such as ')' or
// ','. It works in two stages: collect a flat list of operands and operators, then fold that list
// by priority into one node. A null return comes with a recorded error, and the nodes made so far
// are left for _free_nodes.
Expression::ENode *Expression::_parse_expression() {
	if (parse_depth >= MAX_PARSE_DEPTH) {
		record_error("Expression is nested too deeply.");
		return nullptr;
	}
	// Counts nesting while this call is active and undoes the count on every return path.
	// Brackets, arguments and indexes recurse through this method, so the limit bounds stack use
	// for text such as a long row of '('.
	struct DepthGuard {
		int &depth;
		explicit DepthGuard(int &p_depth) :
				depth(p_depth) { depth++; }
		~DepthGuard() { depth--; }
	} guard(parse_depth);

	Vector<ParseItem> expression_items;
	int prefix_count = 0;

	while (true) {
		// An operand, with any prefix operators before it.
		ENode *expr = nullptr;
		Token tk;
		int cofs = read_pos;
		_get_token(tk);
		if (error_set) {
			return nullptr;
		}

		switch (tk.type) {
			case TK_CURLY_BRACKET_OPEN: {
				// Keys and values are stored in turn, and only once both have parsed, so
				// evaluate_node can step through entries by two. A key is a full expression: in
				// {a: 1} the a is looked up and not taken as text. A comma before the '}' is
				// allowed.
				DictionaryNode *dn = alloc_node<DictionaryNode>();
				while (true) {
					cofs = read_pos;
					_get_token(tk);
					if (tk.type == TK_CURLY_BRACKET_CLOSE) {
						break;
					}
					read_pos = cofs;

					ENode *key = _parse_expression();
					if (!key) {
						return nullptr;
					}
					_get_token(tk);
					if (tk.type != TK_COLON) {
						record_error("Expected ':'");
						return nullptr;
					}
					ENode *value = _parse_expression();
					if (!value) {
						return nullptr;
					}
					dn->entries.push_back(key);
					dn->entries.push_back(value);

					cofs = read_pos;
					_get_token(tk);
					if (tk.type == TK_COMMA) {
						// Continue.
					} else if (tk.type == TK_CURLY_BRACKET_CLOSE) {
						read_pos = cofs;
					} else {
						record_error("Expected ',' or '}'");
					}
				}
				expr = dn;
			} break;
			case TK_BRACKET_OPEN: {
				// Works like the argument list: [] is empty, a trailing comma is accepted, and the
				// ']' is put back for the top of the loop to consume.
				ArrayNode *an = alloc_node<ArrayNode>();
				while (true) {
					cofs = read_pos;
					_get_token(tk);
					if (tk.type == TK_BRACKET_CLOSE) {
						break;
					}
					read_pos = cofs;

					ENode *element = _parse_expression();
					if (!element) {
						return nullptr;
					}
					an->elements.push_back(element);

					cofs = read_pos;
					_get_token(tk);
					if (tk.type == TK_COMMA) {
						// Continue.
					} else if (tk.type == TK_BRACKET_CLOSE) {
						read_pos = cofs;
					} else {
						record_error("Expected ',' or ']'");
					}
				}
				expr = an;
			} break;
			case TK_PARENTHESIS_OPEN: {
				// Parentheses leave no node of their own. Their content becomes a single operand,
				// which shields it from the priorities outside: in (1 + 2) * 3 the list here holds
				// the finished sum, '*' and 3. Empty parentheses fail in the inner call, which
				// finds no operand.
				ENode *e = _parse_expression();
				if (error_set) {
					return nullptr;
				}
				_get_token(tk);
				if (tk.type != TK_PARENTHESIS_CLOSE) {
					record_error("Expected ')'");
					return nullptr;
				}
				expr = e;
			} break;
			case TK_IDENTIFIER: {
				// Copied out because the lookahead below overwrites tk.
				const String identifier = tk.value;
				cofs = read_pos;
				_get_token(tk);
				// The '(' is tested before the input names, so name(...) is a method call on self
				// even when an input has the same name.
				if (tk.type == TK_PARENTHESIS_OPEN) {
					CallNode *func_call = alloc_node<CallNode>();
					func_call->method = StringName(identifier);
					func_call->base = alloc_node<SelfNode>();
					if (!_parse_arguments(func_call->arguments)) {
						return nullptr;
					}
					expr = func_call;
				} else {
					read_pos = cofs;
					int input_index = -1;
					// The first match wins when input names repeat. A name that matches no input
					// is taken as a property of self, so a misspelt input shows up during
					// evaluation and not here.
					for (int i = 0; i < input_names.size(); i++) {
						if (input_names[i] == identifier) {
							input_index = i;
							break;
						}
					}
					if (input_index != -1) {
						InputNode *input = alloc_node<InputNode>();
						input->index = input_index;
						expr = input;
					} else {
						NamedIndexNode *index = alloc_node<NamedIndexNode>();
						index->base = alloc_node<SelfNode>();
						index->name = StringName(identifier);
						expr = index;
					}
				}
			} break;
			case TK_INPUT: {
				InputNode *input = alloc_node<InputNode>();
				input->index = tk.value;
				expr = input;
			} break;
			case TK_SELF: {
				expr = alloc_node<SelfNode>();
			} break;
			case TK_CONSTANT: {
				ConstantNode *constant = alloc_node<ConstantNode>();
				constant->value = tk.value;
				expr = constant;
			} break;
			case TK_BASIC_TYPE: {
				const int type = tk.value;
				_get_token(tk);
				// A type name is accepted only as a constructor call, such as Vector2(1, 2). The
				// number and types of its arguments are left to Variant::construct during
				// evaluation.
				if (tk.type != TK_PARENTHESIS_OPEN) {
					record_error("Expected '('");
					return nullptr;
				}
				ConstructorNode *constructor = alloc_node<ConstructorNode>();
				constructor->data_type = Variant::Type(type);
				if (!_parse_arguments(constructor->arguments)) {
					return nullptr;
				}
				expr = constructor;
			} break;
			case TK_BUILTIN_FUNC: {
				const int func = tk.value;
				_get_token(tk);
				if (tk.type != TK_PARENTHESIS_OPEN) {
					record_error("Expected '('");
					return nullptr;
				}
				BuiltinFuncNode *bifunc = alloc_node<BuiltinFuncNode>();
				bifunc->func = BuiltinFunc(func);
				if (!_parse_arguments(bifunc->arguments)) {
					return nullptr;
				}
				// The count comes from the table, so a call such as sin(1, 2) already fails while
				// parsing.
				const int expected = builtin_argument_count(func);
				if (bifunc->arguments.size() != expected) {
					record_error("Builtin func '" + get_func_name(func) + "' expects " + String::from_int(expected) + " arguments.");
					return nullptr;
				}
				expr = bifunc;
			} break;
			case TK_OP_SUB:
			case TK_OP_NOT:
			case TK_OP_BIT_INVERT: {
				// Bounded so the tree stays shallow enough to walk recursively.
				if (++prefix_count > MAX_PARSE_DEPTH) {
					record_error("Expression is nested too deeply.");
					return nullptr;
				}
				// The operator is queued and the loop goes back for its operand. The postfix chain
				// is attached to the operand before any folding, so -a.b negates a.b and not a.
				ParseItem e;
				e.is_op = true;
				e.op = tk.type == TK_OP_SUB ? Variant::OP_NEGATE : (tk.type == TK_OP_NOT ? Variant::OP_NOT : Variant::OP_BIT_NEGATE);
				expression_items.push_back(e);
				continue;
			}
			default: {
				record_error("Expected expression.");
				return nullptr;
			}
		}

		// Postfix chain: indexing, named indexing and method calls.
		while (true) {
			// Each step wraps expr as the base of a new node, so a[0].b(1) becomes a call whose
			// base is an index into a. A token that starts no further step is put back for the
			// operator test below.
			cofs = read_pos;
			_get_token(tk);
			if (error_set) {
				return nullptr;
			}

			if (tk.type == TK_BRACKET_OPEN) {
				IndexNode *index = alloc_node<IndexNode>();
				index->base = expr;
				ENode *what = _parse_expression();
				if (!what) {
					return nullptr;
				}
				index->index = what;
				_get_token(tk);
				if (tk.type != TK_BRACKET_CLOSE) {
					record_error("Expected ']' at end of index.");
					return nullptr;
				}
				expr = index;
			} else if (tk.type == TK_PERIOD) {
				_get_token(tk);
				if (tk.type != TK_IDENTIFIER) {
					record_error("Expected identifier after '.'");
					return nullptr;
				}
				// Read out before the lookahead replaces tk; whether a '(' follows then decides
				// between a method call and a property.
				const StringName name = StringName(String(tk.value));
				cofs = read_pos;
				_get_token(tk);
				if (tk.type == TK_PARENTHESIS_OPEN) {
					CallNode *func_call = alloc_node<CallNode>();
					func_call->method = name;
					func_call->base = expr;
					if (!_parse_arguments(func_call->arguments)) {
						return nullptr;
					}
					expr = func_call;
				} else {
					read_pos = cofs;
					NamedIndexNode *index = alloc_node<NamedIndexNode>();
					index->base = expr;
					index->name = name;
					expr = index;
				}
			} else {
				read_pos = cofs;
				break;
			}
		}

		ParseItem e;
		e.is_op = false;
		e.node = expr;
		expression_items.push_back(e);
		// The limit applies to an unbroken run of prefix operators, so an operand starts a new
		// count.
		prefix_count = 0;

		// A binary operator continues the expression; anything else ends it.
		cofs = read_pos;
		_get_token(tk);
		if (error_set) {
			return nullptr;
		}

		// OP_MAX marks a token that is no operator. Position decides what '-' means: before an
		// operand it was a negation, here it is a subtraction.
		Variant::Operator op = Variant::OP_MAX;
		switch (tk.type) {
			case TK_OP_IN:
				op = Variant::OP_IN;
				break;
			case TK_OP_EQUAL:
				op = Variant::OP_EQUAL;
				break;
			case TK_OP_NOT_EQUAL:
				op = Variant::OP_NOT_EQUAL;
				break;
			case TK_OP_LESS:
				op = Variant::OP_LESS;
				break;
			case TK_OP_LESS_EQUAL:
				op = Variant::OP_LESS_EQUAL;
				break;
			case TK_OP_GREATER:
				op = Variant::OP_GREATER;
				break;
			case TK_OP_GREATER_EQUAL:
				op = Variant::OP_GREATER_EQUAL;
				break;
			case TK_OP_AND:
				op = Variant::OP_AND;
				break;
			case TK_OP_OR:
				op = Variant::OP_OR;
				break;
			case TK_OP_NOT:
				op = Variant::OP_NOT;
				break;
			case TK_OP_ADD:
				op = Variant::OP_ADD;
				break;
			case TK_OP_SUB:
				op = Variant::OP_SUBTRACT;
				break;
			case TK_OP_MUL:
				op = Variant::OP_MULTIPLY;
				break;
			case TK_OP_DIV:
				op = Variant::OP_DIVIDE;
				break;
			case TK_OP_MOD:
				op = Variant::OP_MODULE;
				break;
			case TK_OP_SHIFT_LEFT:
				op = Variant::OP_SHIFT_LEFT;
				break;
			case TK_OP_SHIFT_RIGHT:
				op = Variant::OP_SHIFT_RIGHT;
				break;
			case TK_OP_BIT_AND:
				op = Variant::OP_BIT_AND;
				break;
			case TK_OP_BIT_OR:
				op = Variant::OP_BIT_OR;
				break;
			case TK_OP_BIT_XOR:
				op = Variant::OP_BIT_XOR;
				break;
			case TK_OP_BIT_INVERT:
				op = Variant::OP_BIT_NEGATE;
				break;
			default:
				break;
		}

		if (op == Variant::OP_MAX) {
			// Put back so that the caller finds its own ')', ']', ',' or ':'.
			read_pos = cofs;
			break;
		}

		ParseItem o;
		o.is_op = true;
		o.op = op;
		expression_items.push_back(o);
	}

	// Reduce the list to one node, the lowest priority number first.
	while (expression_items.size() > 1) {
		// Each fold scans the whole list again. The strict comparison below keeps the leftmost of
		// equal priorities, so 8 - 3 - 2 folds as (8 - 3) - 2 and gives 3.
		int next_op = -1;
		int min_priority = 0xFFFFF;
		for (int i = 0; i < expression_items.size(); i++) {
			if (!expression_items[i].is_op) {
				continue;
			}
			const int priority = op_priority(expression_items[i].op);
			if (priority < 0) {
				record_error("Parser bug, invalid operator in expression: " + String::from_int(int(expression_items[i].op)));
				return nullptr;
			}
			if (priority < min_priority) {
				min_priority = priority;
				next_op = i;
			}
		}

		// Several operands are left with no operator between them. "a not b" ends up here: folding
		// the prefix operator leaves two plain nodes and nothing to join them.
		if (next_op == -1) {
			record_error("Yet another parser bug....");
			report_parser_bug();
			return nullptr;
		}

		if (op_is_prefix(expression_items[next_op].op)) {
			// A run of prefix operators is folded in one go. In "- - 5" next_op is 0 and expr_pos
			// stops at 2; item 1 becomes the inner negation, then item 0 the outer one, and one
			// node remains.
			int expr_pos = next_op;
			while (expression_items[expr_pos].is_op) {
				expr_pos++;
				if (expr_pos == expression_items.size()) {
					record_error("Unexpected end of expression...");
					return nullptr;
				}
			}

			// Apply every prefix operator up to the operand, innermost first.
			for (int i = expr_pos - 1; i >= next_op; i--) {
				OperatorNode *op = alloc_node<OperatorNode>();
				op->op = expression_items[i].op;
				op->operands[0] = expression_items[i + 1].node;
				op->operands[1] = nullptr;
				// The operator's slot now holds an operand, so the next round finds it at i + 1.
				expression_items.write[i].is_op = false;
				expression_items.write[i].node = op;
				expression_items.remove(i + 1);
			}
		} else {
			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = expression_items[next_op].op;

			// Both neighbours are read as operands below, so each must exist and already be a
			// node.
			if (next_op < 1 || next_op >= expression_items.size() - 1) {
				record_error("Parser bug...");
				report_parser_bug();
				return nullptr;
			}
			if (expression_items[next_op - 1].is_op) {
				record_error("Parser bug...");
				report_parser_bug();
				return nullptr;
			}
			if (expression_items[next_op + 1].is_op) {
				// A prefix operator after a binary one of lower priority number: "a + not b".
				record_error("Unexpected two consecutive operators.");
				return nullptr;
			}

			op->operands[0] = expression_items[next_op - 1].node;
			op->operands[1] = expression_items[next_op + 1].node;
			// The new node takes the left operand's slot. Removing index next_op twice drops the
			// operator and then the right operand, which has moved into its place: [1, +, 2, *, 3]
			// becomes [1, +, node].
			expression_items.write[next_op - 1].node = op;
			expression_items.remove(next_op);
			expression_items.remove(next_op);
		}
	}

	// The collecting loop can end normally only after it has added an operand, so there is an item
	// here even when the text has no operators.
	return expression_items[0].node;
}

// The object can be reused: the former tree is freed first and the parser state starts afresh. The
// position of a name in p_input_names is the index its value must have in the p_inputs given to
// execute.
Error Expression::parse(const String &p_expression, const Vector<String> &p_input_names) {
	_free_nodes();

	error_text = String();
	error_set = false;
	read_pos = 0;
	parse_depth = 0;
	input_names = p_input_names;
	expression = p_expression;

	root = _parse_expression();
	// The error flag decides, not root, because an error can be recorded while nodes already
	// exist; those are freed at once.
	if (error_set) {
		_free_nodes();
		return ERR_INVALID_PARAMETER;
	}
	return OK;
}

// Evaluation

namespace {

// A bool does not count as a number, so sin(true) is refused and not read as sin(1).
bool is_number(const Variant &p_value) {
	return p_value.get_type() == Variant::INT || p_value.get_type() == Variant::REAL;
}

// Fails the call (no message) unless the argument is an int or a float.
#define VALIDATE_ARG_NUM(m_arg)                                          \
	if (!is_number(*p_args[m_arg])) {                                    \
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT; \
		r_error.argument = m_arg;                                        \
		r_error.expected = Variant::REAL;                                \
		return;                                                          \
	}

// Only fills in r_error. The caller must still return or break, or it would run on with the bad
// argument.
void fail_call(Variant::CallError &r_error, int p_arg, Variant::Type p_expected) {
	r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
	r_error.argument = p_arg;
	r_error.expected = p_expected;
}

} // namespace

// Runs one built-in function. p_args must hold the number of arguments that builtin_argument_count
// gives, which evaluate_node has checked. Failure is reported through r_error, with r_error_str
// filled in only where there is more to say. Functions without a result, such as print and seed,
// leave r_ret as it came in.
void Expression::exec_builtin(BuiltinFunc p_func, const Variant **p_args, Variant &r_ret, Variant::CallError &r_error, String &r_error_str) {
	r_error.error = Variant::CallError::CALL_OK;

	switch (p_func) {
		case MATH_SIN:
		case MATH_COS:
		case MATH_TAN:
		case MATH_SINH:
		case MATH_COSH:
		case MATH_TANH:
		case MATH_ASIN:
		case MATH_ACOS:
		case MATH_ATAN:
		case MATH_SQRT:
		case MATH_FLOOR:
		case MATH_CEIL:
		case MATH_LOG:
		case MATH_EXP: {
			// The macro returns from exec_builtin when the check fails. Values outside a
			// function's domain are not call errors: sqrt(-1) gives NaN as its result.
			VALIDATE_ARG_NUM(0);
			double x = *p_args[0];
			double r = 0;
			switch (p_func) {
				case MATH_SIN:
					r = ::sin(x);
					break;
				case MATH_COS:
					r = ::cos(x);
					break;
				case MATH_TAN:
					r = ::tan(x);
					break;
				case MATH_SINH:
					r = ::sinh(x);
					break;
				case MATH_COSH:
					r = ::cosh(x);
					break;
				case MATH_TANH:
					r = ::tanh(x);
					break;
				case MATH_ASIN:
					r = ::asin(x);
					break;
				case MATH_ACOS:
					r = ::acos(x);
					break;
				case MATH_ATAN:
					r = ::atan(x);
					break;
				case MATH_SQRT:
					r = ::sqrt(x);
					break;
				case MATH_FLOOR:
					r = ::floor(x);
					break;
				case MATH_CEIL:
					r = ::ceil(x);
					break;
				case MATH_LOG:
					r = ::log(x);
					break;
				default:
					r = ::exp(x);
					break;
			}
			r_ret = r;
		} break;
		case MATH_ATAN2: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			r_ret = ::atan2((double)*p_args[0], (double)*p_args[1]);
		} break;
		case MATH_FMOD: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			r_ret = ::fmod((double)*p_args[0], (double)*p_args[1]);
		} break;
		case MATH_FPOSMOD: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			double b = *p_args[1];
			double r = ::fmod((double)*p_args[0], b);
			// fmod takes the sign of the dividend; adding b moves the result to the sign of b, so
			// fposmod(-1, 3) goes from -1 to 2. The + 0.0 below turns a negative zero into a plain
			// one.
			if ((r < 0 && b > 0) || (r > 0 && b < 0)) {
				r += b;
			}
			r_ret = r + 0.0;
		} break;
		case MATH_POSMOD: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			int32_t a = *p_args[0];
			int32_t b = *p_args[1];
			// Division by zero and INT32_MIN % -1 would stop the program.
			if (b == 0 || (b == -1 && a == std::numeric_limits<int32_t>::min())) {
				fail_call(r_error, 1, Variant::INT);
				return;
			}
			// The 32-bit remainder follows the sign of a and is then moved to the sign of b, as in
			// fposmod: -7 % 3 is -1, and adding 3 gives 2.
			int32_t r = a % b;
			if ((r < 0 && b > 0) || (r > 0 && b < 0)) {
				r += b;
			}
			r_ret = (int64_t)r;
		} break;
		case MATH_ROUND: {
			VALIDATE_ARG_NUM(0);
			double x = *p_args[0];
			// Halves round away from zero: 2.5 gives floor(3.0) = 3, and -2.5 gives -floor(3.0) =
			// -3. A plain floor(x + 0.5) would turn -2.5 into -2.
			r_ret = x >= 0 ? ::floor(x + 0.5) : -::floor(0.5 - x);
		} break;
		case MATH_ABS: {
			if (p_args[0]->get_type() == Variant::INT) {
				int64_t i = *p_args[0];
				// The most negative value has no positive counterpart and stays.
				r_ret = i < 0 ? (int64_t)(0 - (uint64_t)i) : i;
			} else if (p_args[0]->get_type() == Variant::REAL) {
				float f = *p_args[0];
				r_ret = (double)::fabsf(f);
			} else {
				fail_call(r_error, 0, Variant::REAL);
			}
		} break;
		case MATH_SIGN: {
			if (p_args[0]->get_type() == Variant::INT) {
				int64_t i = *p_args[0];
				r_ret = (int64_t)(i < 0 ? -1 : (i > 0 ? 1 : 0));
			} else if (p_args[0]->get_type() == Variant::REAL) {
				float f = *p_args[0];
				// NaN fails both comparisons and therefore gives 0.0.
				r_ret = f < 0 ? -1.0 : (f > 0 ? 1.0 : 0.0);
			} else {
				fail_call(r_error, 0, Variant::REAL);
			}
		} break;
		case MATH_POW: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			r_ret = ::pow((double)*p_args[0], (double)*p_args[1]);
		} break;
		case MATH_ISNAN: {
			VALIDATE_ARG_NUM(0);
			r_ret = (bool)std::isnan((double)*p_args[0]);
		} break;
		case MATH_ISINF: {
			VALIDATE_ARG_NUM(0);
			// True for both infinities, since no finite double exceeds max(); NaN compares false.
			r_ret = ::fabs((double)*p_args[0]) > std::numeric_limits<double>::max();
		} break;
		case MATH_EASE: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			r_ret = Math::ease((double)*p_args[0], (double)*p_args[1]);
		} break;
		case MATH_DECIMALS:
		case MATH_STEP_DECIMALS: {
			VALIDATE_ARG_NUM(0);
			r_ret = (int64_t)Math::step_decimals((double)*p_args[0]);
		} break;
		case MATH_STEPIFY: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			r_ret = Math::snap_to_step((double)*p_args[0], (double)*p_args[1]);
		} break;
		case MATH_LERP: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			VALIDATE_ARG_NUM(2);
			double from = *p_args[0];
			double to = *p_args[1];
			double weight = *p_args[2];
			// weight is not clamped, so lerp(0, 10, 1.5) gives 15.
			r_ret = weight * (to - from) + from;
		} break;
		case MATH_LERP_ANGLE: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			VALIDATE_ARG_NUM(2);
			double from = *p_args[0];
			double to = *p_args[1];
			double weight = *p_args[2];
			// s is the shortest signed turn between the two angles. In degrees, from 350 to 10: d
			// is -340, twice that is -680, which leaves -320, and -320 + 340 gives s = 20, so the
			// path goes forward through 0 and not back by 340.
			double d = ::fmod(to - from, Math_TAU);
			double s = ::fmod(2.0 * d, Math_TAU) - d;
			r_ret = from + s * weight;
		} break;
		case MATH_INVERSE_LERP: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			VALIDATE_ARG_NUM(2);
			double from = *p_args[0];
			double to = *p_args[1];
			double value = *p_args[2];
			// The reverse of lerp: 5 between 0 and 10 gives 0.5. Equal ends divide by zero, which
			// yields an infinity or NaN and no call error.
			r_ret = (value - from) / (to - from);
		} break;
		case MATH_RANGE_LERP: {
			for (int i = 0; i < 5; i++) {
				VALIDATE_ARG_NUM(i);
			}
			double value = *p_args[0];
			double istart = *p_args[1];
			double istop = *p_args[2];
			double ostart = *p_args[3];
			double ostop = *p_args[4];
			// The position within the input range is carried over to the output range without
			// clamping: from 0..10 to 0..100, 5 gives 50 and 15 gives 150.
			r_ret = (value - istart) / (istop - istart) * (ostop - ostart) + ostart;
		} break;
		case MATH_SMOOTHSTEP: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			VALIDATE_ARG_NUM(2);
			double from = *p_args[0];
			double to = *p_args[1];
			double s = *p_args[2];
			// Nearly equal ends would make the division below meaningless, so this case answers
			// before it.
			if (Math::is_equal_approx((real_t)from, (real_t)to)) {
				r_ret = from;
				break;
			}
			double t = (s - from) / (to - from);
			// Outside the range the curve stays at 0 or 1. Inside it starts and ends flat: t =
			// 0.25 gives 2.5 * 0.0625 = 0.15625, and t = 0.5 gives 0.5.
			t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
			r_ret = (3.0 - 2.0 * t) * t * t;
		} break;
		case MATH_MOVE_TOWARD: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			VALIDATE_ARG_NUM(2);
			double from = *p_args[0];
			double to = *p_args[1];
			double delta = *p_args[2];
			// A step that would reach or pass the target lands on it exactly: from 0 to 10, a
			// delta of 3 gives 3 and a delta of 12 gives 10. A negative delta takes this branch
			// too and moves away from the target.
			if (delta < ::fabs(to - from)) {
				r_ret = from + delta * (to - from >= 0 ? 1.0 : -1.0);
			} else {
				r_ret = to;
			}
		} break;
		case MATH_DECTIME: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			VALIDATE_ARG_NUM(2);
			double value = *p_args[0];
			double amount = *p_args[1];
			double step = *p_args[2];
			// Shrinks the magnitude and puts the sign back afterwards, so the value moves towards
			// zero and stops there: -5 with amount 2 and step 0.5 gives 5 - 1 = 4, then -4.
			double v = ::fabs(value) - step * amount;
			if (v < 0) {
				v = 0;
			}
			if (value < 0) {
				v = -v;
			}
			r_ret = v;
		} break;
		case MATH_RANDOMIZE: {
			Math::randomize();
		} break;
		case MATH_RAND: {
			r_ret = (int64_t)Math::rand();
		} break;
		case MATH_RANDF: {
			// Dividing by 2^32 scales a 32-bit random integer down to the span from 0 to 1.
			float f = (float)Math::rand() * (1.0f / 4294967296.0f);
			r_ret = (double)f;
		} break;
		case MATH_RANDOM: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			r_ret = Math::random((double)*p_args[0], (double)*p_args[1]);
		} break;
		case MATH_SEED: {
			VALIDATE_ARG_NUM(0);
			Math::seed((uint64_t)*p_args[0]);
		} break;
		case MATH_RANDSEED: {
			VALIDATE_ARG_NUM(0);
			// A local copy that rand_from_seed works on through the pointer. Its final value is
			// returned as the second element, so a script can pass it to the next call and
			// continue the sequence.
			uint64_t seed = *p_args[0];
			uint32_t v = Math::rand_from_seed(&seed);
			Array pair;
			pair.push_back((int64_t)(int32_t)v);
			pair.push_back((int64_t)seed);
			r_ret = pair;
		} break;
		case MATH_DEG2RAD: {
			VALIDATE_ARG_NUM(0);
			r_ret = (double)*p_args[0] * Math_PI / 180.0;
		} break;
		case MATH_RAD2DEG: {
			VALIDATE_ARG_NUM(0);
			r_ret = (double)*p_args[0] * 180.0 / Math_PI;
		} break;
		case MATH_LINEAR2DB: {
			VALIDATE_ARG_NUM(0);
			// A factor of 10 in amplitude is 20 dB: log(10) is about 2.302585, and multiplied by
			// 8.685890 it gives 20.
			r_ret = ::log((double)*p_args[0]) * 8.6858896380650365530225783783321;
		} break;
		case MATH_DB2LINEAR: {
			VALIDATE_ARG_NUM(0);
			// Undoes linear2db: 20 * 0.115129 is about 2.302585, and exp of that is 10.
			r_ret = ::exp((double)*p_args[0] * 0.11512925464970228420089957273422);
		} break;
		case MATH_POLAR2CARTESIAN: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			double r = *p_args[0];
			double th = *p_args[1];
			r_ret = Vector2((real_t)(r * ::cos(th)), (real_t)(r * ::sin(th)));
		} break;
		case MATH_CARTESIAN2POLAR: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			double x = *p_args[0];
			double y = *p_args[1];
			// The vector carries the radius in x and the angle in radians in y; x = 0, y = 2 gives
			// radius 2 and angle pi / 2.
			r_ret = Vector2((real_t)::sqrt(x * x + y * y), (real_t)::atan2(y, x));
		} break;
		case MATH_WRAP: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			VALIDATE_ARG_NUM(2);
			int64_t value = *p_args[0];
			int64_t min = *p_args[1];
			int64_t max = *p_args[2];
			// Differences wrap instead of overflowing; a range of -1 leaves
			// every remainder 0.
			int64_t range = (int64_t)((uint64_t)max - (uint64_t)min);
			// An empty range has only min to offer, and a zero divisor must not reach the % below.
			// Stopping -1 here also avoids dividing the most negative value by -1, which
			// overflows.
			if (range == 0 || range == -1) {
				r_ret = min;
				break;
			}
			// The result runs from min up to but not including max. With 0 and 10, a value of 12
			// leaves 2; a value of -1 leaves -1, whose sign differs from the range, so 10 is added
			// and it becomes 9.
			int64_t r = (int64_t)((uint64_t)value - (uint64_t)min) % range;
			if (r != 0 && ((r < 0) != (range < 0))) {
				r = (int64_t)((uint64_t)r + (uint64_t)range);
			}
			r_ret = (int64_t)((uint64_t)min + (uint64_t)r);
		} break;
		case MATH_WRAPF: {
			VALIDATE_ARG_NUM(0);
			VALIDATE_ARG_NUM(1);
			VALIDATE_ARG_NUM(2);
			double value = *p_args[0];
			double min = *p_args[1];
			double max = *p_args[2];
			double range = max - min;
			// A range this close to zero would make the quotient below explode, so min is
			// returned.
			if (::fabsf((float)range) < 0.00001f) {
				r_ret = min;
			} else {
				// floor counts how many whole ranges the value is away from min, also below it.
				// Between 0 and 360, 370 is one range up and gives 10, while -10 counts as -1 and
				// gives 350.
				r_ret = value - range * ::floor((value - min) / range);
			}
		} break;
		case LOGIC_MAX:
		case LOGIC_MIN: {
			bool want_max = p_func == LOGIC_MAX;
			// Two ints are compared as 64-bit values and the result stays an int. With a float on
			// either side both are compared as floats and the result is a float, so max(2, 1.5)
			// gives 2.0.
			if (p_args[0]->get_type() == Variant::INT && p_args[1]->get_type() == Variant::INT) {
				int64_t a = *p_args[0];
				int64_t b = *p_args[1];
				r_ret = want_max ? (a > b ? a : b) : (a < b ? a : b);
			} else {
				VALIDATE_ARG_NUM(0);
				VALIDATE_ARG_NUM(1);
				float a = *p_args[0];
				float b = *p_args[1];
				r_ret = (double)(want_max ? (a > b ? a : b) : (a < b ? a : b));
			}
		} break;
		case LOGIC_CLAMP: {
			if (p_args[0]->get_type() == Variant::INT && p_args[1]->get_type() == Variant::INT && p_args[2]->get_type() == Variant::INT) {
				int64_t v = *p_args[0];
				int64_t lo = *p_args[1];
				int64_t hi = *p_args[2];
				// The lower bound is tested first, so with crossed bounds a value below lo gives
				// lo: clamp(5, 10, 0) is 10.
				r_ret = v < lo ? lo : (v > hi ? hi : v);
			} else {
				VALIDATE_ARG_NUM(0);
				VALIDATE_ARG_NUM(1);
				VALIDATE_ARG_NUM(2);
				float v = *p_args[0];
				float lo = *p_args[1];
				float hi = *p_args[2];
				r_ret = (double)(v < lo ? lo : (hi < v ? hi : v));
			}
		} break;
		case LOGIC_NEAREST_PO2: {
			VALIDATE_ARG_NUM(0);
			uint32_t n = (uint32_t)(uint64_t)(int64_t)*p_args[0];
			if (n == 0) {
				r_ret = (int64_t)0;
				break;
			}
			// Stepping down first keeps exact powers in place: 8 becomes 7 and returns to 8. The
			// shifts copy the highest set bit into every lower one, so 5 goes to 4, then to 7, and
			// the final increment gives 8. Above 2^31 that increment wraps to 0.
			n--;
			n |= n >> 1;
			n |= n >> 2;
			n |= n >> 4;
			n |= n >> 8;
			n |= n >> 16;
			n++;
			r_ret = (int64_t)n;
		} break;
		case OBJ_WEAKREF: {
			if (p_args[0]->get_type() != Variant::OBJECT) {
				fail_call(r_error, 0, Variant::OBJECT);
				return;
			}
			// Reference-counted objects and plain ones are handed over by different setters. In
			// both branches a null object gives a nil result and counts as a successful call.
			if (p_args[0]->is_ref()) {
				REF target = *p_args[0];
				if (target.is_null()) {
					r_ret = Variant();
					return;
				}
				Ref<WeakRef> weak;
				weak.instance();
				weak->set_ref(target);
				r_ret = weak;
			} else {
				Object *target = *p_args[0];
				if (!target) {
					r_ret = Variant();
					return;
				}
				Ref<WeakRef> weak;
				weak.instance();
				weak->set_obj(target);
				r_ret = weak;
			}
		} break;
		case FUNC_FUNCREF: {
			if (p_args[0]->get_type() != Variant::OBJECT) {
				fail_call(r_error, 0, Variant::OBJECT);
				return;
			}
			// The function name may be a String or a NodePath; both are turned into text below.
			if (p_args[1]->get_type() != Variant::STRING && p_args[1]->get_type() != Variant::NODE_PATH) {
				fail_call(r_error, 1, Variant::STRING);
				return;
			}
			Ref<FuncRef> func;
			func.instance();
			func->set_instance(*p_args[0]);
			func->set_function(StringName(String(*p_args[1])));
			r_ret = func;
		} break;
		case TYPE_CONVERT: {
			VALIDATE_ARG_NUM(1);
			int type = *p_args[1];
			if (type < 0 || type >= Variant::VARIANT_MAX) {
				r_error_str = translate_ui_text("Invalid type argument to convert(), use TYPE_* constants.");
				fail_call(r_error, 0, Variant::INT);
				return;
			}
			// Only the first argument is passed on as the value to convert; the type number has
			// served its purpose.
			r_ret = Variant::construct(Variant::Type(type), p_args, 1, r_error, true);
		} break;
		case TYPE_OF: {
			r_ret = (int64_t)p_args[0]->get_type();
		} break;
		case TYPE_EXISTS: {
			r_ret = ClassDB::class_exists(StringName(*p_args[0]));
		} break;
		case TEXT_CHAR: {
			CharType c = (int)*p_args[0];
			String text;
			// Code 0 gives an empty string, since a zero character marks the end of text elsewhere
			// in this class.
			if (c != 0) {
				text += c;
			}
			r_ret = text;
		} break;
		case TEXT_ORD: {
			if (p_args[0]->get_type() != Variant::STRING) {
				fail_call(r_error, 0, Variant::STRING);
				return;
			}
			String text = *p_args[0];
			// Neither an empty string nor a longer one has a single code to return, so both are
			// refused.
			if (text.length() != 1) {
				r_error_str = translate_ui_text("Expected a string of length 1 (a character).");
				fail_call(r_error, 0, Variant::STRING);
				return;
			}
			r_ret = (int64_t)text[0];
		} break;
		case TEXT_STR: {
			r_ret = String(*p_args[0]);
		} break;
		case TEXT_PRINT: {
			print_text_line(String(*p_args[0]));
		} break;
		case TEXT_PRINTERR: {
			print_error_text(String(*p_args[0]));
		} break;
		case TEXT_PRINTRAW: {
			// The text goes in as an argument and not as the format, so a '%' inside it is printed
			// as it stands.
			OS::get_singleton()->print("%s", String(*p_args[0]).encode_utf8().char_ptr());
		} break;
		case VAR_TO_STR: {
			String text;
			variant_text_write_to_string(*p_args[0], text);
			r_ret = text;
		} break;
		case STR_TO_VAR: {
			if (p_args[0]->get_type() != Variant::STRING) {
				fail_call(r_error, 0, Variant::STRING);
				return;
			}
			VariantParser::StreamString stream;
			stream.text = *p_args[0];
			String parse_error;
			int line = 1;
			Variant value;
			Error err = VariantParser::parse_stream(&stream, value, parse_error, line);
			if (err != OK) {
				r_ret = "Parse error at line " + String::from_int(line) + ": " + parse_error;
				fail_call(r_error, 0, Variant::STRING);
				return;
			}
			r_ret = value;
		} break;
		case VAR_TO_BYTES: {
			bool full_objects = p_args[1]->booleanize();
			int len = 0;
			// Encoding runs twice: this call has no buffer and only finds the length, the second
			// one fills an array of exactly that size.
			Error err = encode_variant(*p_args[0], nullptr, len, full_objects);
			if (err != OK || len < 0) {
				r_error_str = "Unexpected error encoding variable to bytes, likely unserializable type found (Object or RID).";
				fail_call(r_error, 0, Variant::NIL);
				return;
			}
			PoolVector<uint8_t> bytes;
			if (bytes.resize(len) != OK) {
				fail_call(r_error, 0, Variant::NIL);
				return;
			}
			{
				// The enclosing block ends write access before the array is handed to r_ret.
				PoolVector<uint8_t>::Write w = bytes.write();
				err = encode_variant(*p_args[0], w.ptr(), len, full_objects);
			}
			if (err != OK) {
				r_error_str = "Unexpected error encoding variable to bytes, likely unserializable type found (Object or RID).";
				fail_call(r_error, 0, Variant::NIL);
				return;
			}
			r_ret = bytes;
		} break;
		case BYTES_TO_VAR: {
			if (p_args[0]->get_type() != Variant::POOL_BYTE_ARRAY) {
				fail_call(r_error, 0, Variant::POOL_BYTE_ARRAY);
				return;
			}
			// Encoded objects are let through only when the second argument counts as true.
			bool allow_objects = p_args[1]->booleanize();
			PoolVector<uint8_t> bytes = *p_args[0];
			Variant value;
			Error err;
			{
				// As when encoding, the block limits how long the array is held open, here for
				// reading.
				PoolVector<uint8_t>::Read r = bytes.read();
				err = decode_variant(value, r.ptr(), bytes.size(), nullptr, allow_objects);
			}
			if (err != OK) {
				r_error_str = translate_ui_text("Not enough bytes for decoding bytes, or invalid format.");
				fail_call(r_error, 0, Variant::POOL_BYTE_ARRAY);
				return;
			}
			r_ret = value;
		} break;
		case COLORN: {
			VALIDATE_ARG_NUM(1);
			Color c = Color::named(String(*p_args[0]));
			// The second argument replaces the alpha of the named colour, and the result handed
			// back is the colour's text form.
			c.a = (float)*p_args[1];
			r_ret = String(c);
		} break;
		case FUNC_MAX: {
			// Not a function but the size of the enum; it is listed so that the switch covers each
			// value, and it fails if it is ever passed.
			fail_call(r_error, 0, Variant::NIL);
		} break;
	}
}

#undef VALIDATE_ARG_NUM

// Evaluates the arguments in order and stops at the first failure, returning true for it as
// evaluate_node does. r_values holds the results and r_pointers only points into it, so the caller
// must keep r_values alive and unchanged until its call is done.
bool Expression::_evaluate_arguments(const Array &p_inputs, Object *p_base, const Vector<ENode *> &p_nodes, Vector<Variant> &r_values, Vector<const Variant *> &r_pointers, String &r_error_str, int p_depth) {
	int count = p_nodes.size();
	r_values.resize(count);
	r_pointers.resize(count);
	for (int i = 0; i < count; i++) {
		Variant value;
		if (evaluate_node(p_inputs, p_base, p_nodes[i], value, r_error_str, p_depth)) {
			return true;
		}
		r_values.write[i] = value;
	}
	// Pointers are taken once the values no longer move.
	for (int i = 0; i < count; i++) {
		r_pointers.write[i] = &r_values[i];
	}
	return false;
}

// Evaluates one node and, through recursion, the nodes below it. The result is inverted: true
// means failure, with the reason in r_error_str, and r_ret is to be used only after false. Callers
// pass a fresh Variant, which is why a built-in without a result evaluates to nil.
bool Expression::evaluate_node(const Array &p_inputs, Object *p_base, ENode *p_node, Variant &r_ret, String &r_error_str, int p_depth) {
	if (!p_node) {
		// Only a hand-built or partly built tree has holes.
		r_error_str = translate_ui_text("Expression has no node to evaluate.");
		return true;
	}
	// The parser's depth limit does not cover this. 1 + 1 + 1 and a.b.c are parsed in a loop
	// without nesting, yet each operator or step adds a tree level that has to be recursed into
	// here.
	if (p_depth >= MAX_EVAL_DEPTH) {
		r_error_str = vformat(translate_ui_text("Expression nested too deeply to evaluate (more than %d levels)."), MAX_EVAL_DEPTH);
		return true;
	}
	int depth = p_depth + 1;

	switch (p_node->type) {
		case ENode::TYPE_INPUT: {
			const InputNode *in = static_cast<const InputNode *>(p_node);
			// Both $N and named inputs are checked here, since the array may be shorter than the
			// list of names given to parse.
			if (in->index < 0 || in->index >= p_inputs.size()) {
				r_error_str = vformat(translate_ui_text("Invalid input %d (not passed) in expression"), in->index);
				return true;
			}
			r_ret = p_inputs[in->index];
		} break;
		case ENode::TYPE_CONSTANT: {
			r_ret = static_cast<const ConstantNode *>(p_node)->value;
		} break;
		case ENode::TYPE_SELF: {
			// Bare names and bare calls arrive here as well, because the parser gives them a
			// SelfNode as base; without a base object they fail too.
			if (!p_base) {
				r_error_str = translate_ui_text("self can't be used because instance is null (not passed)");
				return true;
			}
			r_ret = p_base;
		} break;
		case ENode::TYPE_OPERATOR: {
			const OperatorNode *op = static_cast<const OperatorNode *>(p_node);
			Variant a;
			if (evaluate_node(p_inputs, p_base, op->operands[0], a, r_error_str, depth)) {
				return true;
			}
			Variant b;
			// A prefix operator has no second operand, and b then stays nil. Otherwise both sides
			// are evaluated before the operator is applied, so "and" and "or" do not skip their
			// right side.
			if (op->operands[1] && evaluate_node(p_inputs, p_base, op->operands[1], b, r_error_str, depth)) {
				return true;
			}
			bool valid = true;
			Variant::evaluate(op->op, a, b, r_ret, valid);
			if (!valid) {
				r_error_str = vformat(translate_ui_text("Invalid operands to operator %s, %s and %s."), Variant::get_operator_name(op->op), Variant::get_type_name(a.get_type()), Variant::get_type_name(b.get_type()));
				return true;
			}
		} break;
		case ENode::TYPE_INDEX: {
			const IndexNode *index = static_cast<const IndexNode *>(p_node);
			Variant base;
			if (evaluate_node(p_inputs, p_base, index->base, base, r_error_str, depth)) {
				return true;
			}
			Variant idx;
			if (evaluate_node(p_inputs, p_base, index->index, idx, r_error_str, depth)) {
				return true;
			}
			bool valid = false;
			r_ret = base.get(idx, &valid);
			if (!valid) {
				r_error_str = vformat(translate_ui_text("Invalid index of type %s for base type %s"), Variant::get_type_name(idx.get_type()), Variant::get_type_name(base.get_type()));
				return true;
			}
		} break;
		case ENode::TYPE_NAMED_INDEX: {
			const NamedIndexNode *index = static_cast<const NamedIndexNode *>(p_node);
			Variant base;
			if (evaluate_node(p_inputs, p_base, index->base, base, r_error_str, depth)) {
				return true;
			}
			bool valid = false;
			r_ret = base.get_named(index->name, &valid);
			if (!valid) {
				r_error_str = vformat(translate_ui_text("Invalid named index '%s' for base type %s"), String(index->name), Variant::get_type_name(base.get_type()));
				return true;
			}
		} break;
		case ENode::TYPE_ARRAY: {
			const ArrayNode *array_node = static_cast<const ArrayNode *>(p_node);
			Array array;
			// Sized first because the results are stored by index.
			array.resize(array_node->elements.size());
			for (int i = 0; i < array_node->elements.size(); i++) {
				Variant value;
				if (evaluate_node(p_inputs, p_base, array_node->elements[i], value, r_error_str, depth)) {
					return true;
				}
				array[i] = value;
			}
			r_ret = array;
		} break;
		case ENode::TYPE_DICTIONARY: {
			const DictionaryNode *dict_node = static_cast<const DictionaryNode *>(p_node);
			Dictionary dict;
			// Entries hold key, value, key, value. Pairs are stored in text order, so a repeated
			// key keeps its last value: {1: 2, 1: 3} maps 1 to 3.
			for (int i = 0; i + 1 < dict_node->entries.size(); i += 2) {
				Variant key;
				if (evaluate_node(p_inputs, p_base, dict_node->entries[i], key, r_error_str, depth)) {
					return true;
				}
				Variant value;
				if (evaluate_node(p_inputs, p_base, dict_node->entries[i + 1], value, r_error_str, depth)) {
					return true;
				}
				dict[key] = value;
			}
			r_ret = dict;
		} break;
		case ENode::TYPE_CONSTRUCTOR: {
			const ConstructorNode *constructor = static_cast<const ConstructorNode *>(p_node);
			Vector<Variant> values;
			Vector<const Variant *> pointers;
			// The same depth is passed on, since _evaluate_arguments adds no tree level of its
			// own.
			if (_evaluate_arguments(p_inputs, p_base, constructor->arguments, values, pointers, r_error_str, depth)) {
				return true;
			}
			Variant::CallError ce;
			r_ret = Variant::construct(constructor->data_type, pointers.ptrw(), pointers.size(), ce, true);
			if (ce.error != Variant::CallError::CALL_OK) {
				r_error_str = vformat(translate_ui_text("Invalid arguments to construct '%s'"), Variant::get_type_name(constructor->data_type));
				return true;
			}
		} break;
		case ENode::TYPE_BUILTIN_FUNC: {
			const BuiltinFuncNode *builtin = static_cast<const BuiltinFuncNode *>(p_node);
			Vector<Variant> values;
			Vector<const Variant *> pointers;
			if (_evaluate_arguments(p_inputs, p_base, builtin->arguments, values, pointers, r_error_str, depth)) {
				return true;
			}
			// The parser checks the count; a hand-built node is refused here.
			if (builtin->func < 0 || builtin->func >= FUNC_MAX || pointers.size() != builtin_argument_count(builtin->func)) {
				r_error_str = "Builtin Call Failed. ";
				return true;
			}
			Variant::CallError ce;
			exec_builtin(builtin->func, pointers.ptrw(), r_ret, ce, r_error_str);
			if (ce.error != Variant::CallError::CALL_OK) {
				// exec_builtin may have left details in r_error_str, so the general text goes in
				// front and does not replace them.
				r_error_str = "Builtin Call Failed. " + r_error_str;
				return true;
			}
		} break;
		case ENode::TYPE_CALL: {
			const CallNode *call = static_cast<const CallNode *>(p_node);
			Variant base;
			// The base is evaluated before the arguments, so when it fails no argument is
			// evaluated.
			if (evaluate_node(p_inputs, p_base, call->base, base, r_error_str, depth)) {
				return true;
			}
			Vector<Variant> values;
			Vector<const Variant *> pointers;
			if (_evaluate_arguments(p_inputs, p_base, call->arguments, values, pointers, r_error_str, depth)) {
				return true;
			}
			Variant::CallError ce;
			r_ret = base.call(call->method, pointers.ptrw(), pointers.size(), ce);
			if (ce.error != Variant::CallError::CALL_OK) {
				r_error_str = vformat(translate_ui_text("On call to '%s':"), String(call->method));
				return true;
			}
		} break;
	}
	return false;
}

// Evaluates the parsed tree. After a failed parse it returns nil at once and leaves
// execution_failed untouched. If parse was never called, root is null and evaluate_node reports
// the missing node.
Variant Expression::execute(const Array &p_inputs, Object *p_base, bool p_show_error) {
	ERR_FAIL_COND_V(error_set, Variant());

	execution_failed = false;
	Variant output;
	String error_str;
	if (evaluate_node(p_inputs, p_base, root, output, error_str)) {
		execution_failed = true;
		// Written directly and not through record_error, so error_set stays off and the same tree
		// can be executed again with other inputs.
		error_text = error_str;
		// With p_show_error set, this prints the failure and returns nil. Without it the failure
		// is silent, and execution_failed and error_text are where it can be seen.
		ERR_FAIL_COND_V(p_show_error, Variant());
		return output;
	}
	return output;
}

void Expression::register_bindings() {
	// The values after the method pointers are defaults for the last parameters: parse can be
	// called without input names, and execute without inputs, with a null base and with errors
	// shown.
	ClassDB::bind_native_method("parse", &Expression::parse, PoolStringArray());
	ClassDB::bind_native_method("execute", &Expression::execute, Array(), Variant((Object *)nullptr), true);
	ClassDB::bind_native_method("has_execute_failed", &Expression::has_execute_failed);
	ClassDB::bind_native_method("get_error_text", &Expression::get_error_text);
}
