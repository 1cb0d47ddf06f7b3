#include "core/math/expression.h"

#include <cmath>
#include <limits>

namespace {

const char *const func_names[Expression::FUNC_MAX] = {
	"sin", "cos", "tan", "sinh", "cosh", "tanh", "asin", "acos", "atan", "atan2", "sqrt", "fmod", "fposmod", "posmod",
	"floor", "ceil", "round", "abs", "sign", "pow", "log", "exp", "is_nan", "is_inf", "ease", "decimals",
	"step_decimals", "stepify", "lerp", "lerp_angle", "inverse_lerp", "range_lerp", "smoothstep", "move_toward",
	"dectime", "randomize", "randi", "randf", "rand_range", "seed", "rand_seed", "deg2rad", "rad2deg", "linear2db",
	"db2linear", "polar2cartesian", "cartesian2polar", "wrapi", "wrapf", "max", "min", "clamp", "nearest_po2",
	"weakref", "funcref", "convert", "typeof", "type_exists", "char", "ord", "str", "print", "printerr", "printraw",
	"var2str", "str2var", "var2bytes", "bytes2var", "color_named"
};

const int func_arg_counts[Expression::FUNC_MAX] = {
	1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 2, 2, 2, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 2, 1, 1, 2, 3, 3, 3, 5, 3, 3, 3, 0, 0, 0, 2,
	1, 1, 1, 1, 1, 1, 2, 2, 3, 3, 2, 2, 3, 1, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2
};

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

bool op_is_prefix(Variant::Operator p_op) {
	return p_op == Variant::OP_BIT_NEGATE || p_op == Variant::OP_NEGATE || p_op == Variant::OP_NOT;
}

void report_parser_bug() {
	report_error("_parse_expression", "core/math/expression", __LINE__, "Method failed. Returning: __null");
}

} // namespace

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

void Expression::_free_nodes() {
	// A loop rather than chained destructors, so long texts cannot exhaust the stack.
	while (nodes) {
		ENode *next = nodes->next;
		memdelete(nodes);
		nodes = next;
	}
	root = nullptr;
}

void Expression::record_error(const String &p_error) {
	if (error_set) {
		return;
	}
	error_text = p_error;
	error_set = true;
}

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

Error Expression::_get_token(Token &r_token) {
	while (true) {
		if (read_pos >= expression.length()) {
			r_token.type = TK_EOF;
			return OK;
		}
		const CharType c = _take_char();
		String error;

		switch (c) {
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
				if (_take_char() == '=') {
					r_token.type = TK_OP_EQUAL;
					return OK;
				}
				error = "Expected '='";
				break;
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
							default:
								ch = next;
								break;
						}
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

		if (!error.empty()) {
			record_error(error);
			r_token.type = TK_ERROR;
			return ERR_PARSE_ERROR;
		}

		if (c <= 32) {
			continue; // Space and control characters separate tokens.
		}

		if (is_digit(c) || (c == '.' && is_digit(_peek_char()))) {
			enum { READING_INT,
				READING_DEC,
				READING_EXP };
			const int len = expression.length();
			const int start = read_pos - 1;
			int pos = start;
			int state = READING_INT;
			bool is_real = false;
			bool exp_sign = false;
			bool exp_digit = false;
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
			read_pos = cofs;
		} else {
			record_error("Expected ',' or ')'");
		}
	}
}

Expression::ENode *Expression::_parse_expression() {
	if (parse_depth >= MAX_PARSE_DEPTH) {
		record_error("Expression is nested too deeply.");
		return nullptr;
	}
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
				const String identifier = tk.value;
				cofs = read_pos;
				_get_token(tk);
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
		prefix_count = 0;

		// A binary operator continues the expression; anything else ends it.
		cofs = read_pos;
		_get_token(tk);
		if (error_set) {
			return nullptr;
		}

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

		if (next_op == -1) {
			record_error("Yet another parser bug....");
			report_parser_bug();
			return nullptr;
		}

		if (op_is_prefix(expression_items[next_op].op)) {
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
				expression_items.write[i].is_op = false;
				expression_items.write[i].node = op;
				expression_items.remove(i + 1);
			}
		} else {
			OperatorNode *op = alloc_node<OperatorNode>();
			op->op = expression_items[next_op].op;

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
			expression_items.write[next_op - 1].node = op;
			expression_items.remove(next_op);
			expression_items.remove(next_op);
		}
	}

	return expression_items[0].node;
}

Error Expression::parse(const String &p_expression, const Vector<String> &p_input_names) {
	_free_nodes();

	error_text = String();
	error_set = false;
	read_pos = 0;
	parse_depth = 0;
	input_names = p_input_names;
	expression = p_expression;

	root = _parse_expression();
	if (error_set) {
		_free_nodes();
		return ERR_INVALID_PARAMETER;
	}
	return OK;
}
