/*
 * Converts a colour of four float channels to and from packed integers, hue/saturation/value,
 * hexadecimal text and names, and does per-channel arithmetic and blending on it. Channels are
 * stored unclamped, so each conversion settles out-of-range values itself: packing wraps them,
 * while hexadecimal output clamps them. Hexadecimal parsing and name lookup report bad text and
 * fall back to the default colour instead of failing. The named colours sit in one shared table,
 * built on first use and only read afterwards.
 */
#include "core/color.h"

#include "core/error_macros.h"
#include "core/map.h"
#include "core/ustring.h"

// The packing step: channel * scale, rounded half away from zero, then the
// low bits of the integer. The value is taken through 64 bits so channels far
// out of range still wrap instead of overflowing the conversion; NaN gives 0.
static _FORCE_INLINE_ uint64_t pack_channel(float p_channel, float p_scale) {
	float v = (float)Math::round((double)(p_channel * p_scale));
	// Written as a negated "less than" so that NaN, which fails every comparison, is caught as
	// well. The bound lies just under 2^63, the limit of the signed conversion below.
	if (!(Math::abs(v) < 9.2e18f)) {
		return 0;
	}
	// Signed first: converting a negative float straight to unsigned is undefined, whereas signed
	// to unsigned wraps. A channel of -1 at scale 255 becomes -255, whose low byte is 1.
	return (uint64_t)(int64_t)v;
}

// Each channel is masked before it is merged, so a wrapped one cannot spill into its neighbours.
// Color(1, 0.5, 0, 1) gives 255, 128, 0, 255, that is 0xFF8000FF.
uint32_t Color::to_rgba32() const {
	uint32_t c = (uint32_t)(pack_channel(r, 255) & 0xFF);
	c <<= 8;
	c |= (uint32_t)(pack_channel(g, 255) & 0xFF);
	c <<= 8;
	c |= (uint32_t)(pack_channel(b, 255) & 0xFF);
	c <<= 8;
	c |= (uint32_t)(pack_channel(a, 255) & 0xFF);
	return c;
}

uint32_t Color::to_argb32() const {
	uint32_t c = (uint32_t)(pack_channel(a, 255) & 0xFF);
	c <<= 8;
	c |= (uint32_t)(pack_channel(r, 255) & 0xFF);
	c <<= 8;
	c |= (uint32_t)(pack_channel(g, 255) & 0xFF);
	c <<= 8;
	c |= (uint32_t)(pack_channel(b, 255) & 0xFF);
	return c;
}

uint32_t Color::to_abgr32() const {
	uint32_t c = (uint32_t)(pack_channel(a, 255) & 0xFF);
	c <<= 8;
	c |= (uint32_t)(pack_channel(b, 255) & 0xFF);
	c <<= 8;
	c |= (uint32_t)(pack_channel(g, 255) & 0xFF);
	c <<= 8;
	c |= (uint32_t)(pack_channel(r, 255) & 0xFF);
	return c;
}

// Same scheme with 16 bits per channel: 0.5 * 65535 = 32767.5 rounds to 0x8000.
uint64_t Color::to_rgba64() const {
	uint64_t c = pack_channel(r, 65535) & 0xFFFF;
	c <<= 16;
	c |= pack_channel(g, 65535) & 0xFFFF;
	c <<= 16;
	c |= pack_channel(b, 65535) & 0xFFFF;
	c <<= 16;
	c |= pack_channel(a, 65535) & 0xFFFF;
	return c;
}

uint64_t Color::to_argb64() const {
	uint64_t c = pack_channel(a, 65535) & 0xFFFF;
	c <<= 16;
	c |= pack_channel(r, 65535) & 0xFFFF;
	c <<= 16;
	c |= pack_channel(g, 65535) & 0xFFFF;
	c <<= 16;
	c |= pack_channel(b, 65535) & 0xFFFF;
	return c;
}

uint64_t Color::to_abgr64() const {
	uint64_t c = pack_channel(a, 65535) & 0xFFFF;
	c <<= 16;
	c |= pack_channel(b, 65535) & 0xFFFF;
	c <<= 16;
	c |= pack_channel(g, 65535) & 0xFFFF;
	c <<= 16;
	c |= pack_channel(r, 65535) & 0xFFFF;
	return c;
}

float Color::gray() const {
	// A plain process-wide flag: two threads calling at once may both warn.
	static bool warning_shown = false;
	if (!warning_shown) {
		report_error("gray", "core/color.cpp", __LINE__, "This method has been deprecated and will be removed in the future.", "'Color.gray()' is deprecated and will be removed in a future version. Use 'Color.v' for a better grayscale approximation.", ERROR_KIND_WARNING);
		warning_shown = true;
	}
	// Unweighted, so pure green and pure blue both give a third.
	return (r + g + b) / 3.0f;
}

float Color::get_h() const {
	float min = MIN(r, g);
	min = MIN(min, b);
	float max = MAX(r, g);
	max = MAX(max, b);

	float delta = max - min;

	// Greys have no hue; returning here also avoids dividing by zero below.
	if (delta == 0) {
		return 0;
	}

	float h;
	// Exact comparison works because max is a copy of one of the channels. On a tie the earlier
	// branch wins: yellow (1, 1, 0) is handled as red and gives 1, a sixth of a turn.
	if (r == max) {
		h = (g - b) / delta; // between yellow and magenta
	} else if (g == max) {
		h = 2 + (b - r) / delta; // between cyan and yellow
	} else {
		h = 4 + (r - g) / delta; // between magenta and cyan
	}

	h /= 6.0f;
	// Reds that lean to blue come out negative: (1, 0, 0.5) gives -0.5 / 6 = -0.083, which wraps
	// to 0.917.
	if (h < 0) {
		h += 1.0f;
	}
	return h;
}

float Color::get_s() const {
	float min = MIN(r, g);
	min = MIN(min, b);
	float max = MAX(r, g);
	max = MAX(max, b);

	float delta = max - min;
	// Black has a maximum of 0 and is given saturation 0 instead of a division by zero.
	return (max != 0) ? (delta / max) : 0;
}

float Color::get_v() const {
	float max = MAX(r, g);
	max = MAX(max, b);
	return max;
}

void Color::set_hsv(float p_h, float p_s, float p_v, float p_alpha) {
	// Stored before the grey shortcut, which returns early.
	a = p_alpha;

	if (p_s == 0) {
		// Achromatic (grey).
		r = g = b = p_v;
		return;
	}

	// The hue becomes a position on six sectors: i is the sector and f the fraction inside it.
	// Whole turns drop out, so a hue of 1 equals a hue of 0.
	float h = Math::fmod(p_h * 6.0f, 6.0f);
	float i = Math::floor(h);
	float f = h - i;
	// p is the lowest channel, q falls and t rises across the sector. Hue 0.25, saturation 0.5 and
	// value 0.8 give sector 1 with f = 0.5, so p = 0.4 and q = 0.6, and the colour is (0.6, 0.8,
	// 0.4).
	float p = (1.0f - p_s) * p_v;
	float q = (1.0f - f * p_s) * p_v;
	float t = (1.0f - p_s * (1.0f - f)) * p_v;

	// A negative hue gives a negative sector, which falls to the last case;
	// a NaN hue does too.
	int sector = (i >= 0 && i < 6) ? (int)i : -1;
	switch (sector) {
		case 0: // Red is the dominant color
			r = p_v;
			g = t;
			b = p;
			break;
		case 1: // Green is the dominant color
			r = q;
			g = p_v;
			b = p;
			break;
		case 2:
			r = p;
			g = p_v;
			b = t;
			break;
		case 3: // Blue is the dominant color
			r = p;
			g = q;
			b = p_v;
			break;
		case 4:
			r = t;
			g = p;
			b = p_v;
			break;
		default: // (5) Red is the dominant color
			r = p_v;
			g = p;
			b = q;
			break;
	}
}

Color Color::from_hsv(float p_h, float p_s, float p_v, float p_a) {
	Color c;
	c.set_hsv(p_h, p_s, p_v, p_a);
	return c;
}

bool Color::operator<(const Color &p_color) const {
	if (r == p_color.r) {
		if (g == p_color.g) {
			if (b == p_color.b) {
				return (a < p_color.a);
			}
			return (b < p_color.b);
		}
		return g < p_color.g;
	}
	return r < p_color.r;
}

void Color::operator+=(const Color &p_color) {
	r = r + p_color.r;
	g = g + p_color.g;
	b = b + p_color.b;
	a = a + p_color.a;
}

// Alpha takes part as in the other compound operators: subtracting one opaque colour from another
// leaves alpha 0.
void Color::operator-=(const Color &p_color) {
	r = r - p_color.r;
	g = g - p_color.g;
	b = b - p_color.b;
	a = a - p_color.a;
}

void Color::operator*=(const Color &p_color) {
	r = r * p_color.r;
	g = g * p_color.g;
	b = b * p_color.b;
	a = a * p_color.a;
}

void Color::operator*=(float p_rvalue) {
	r = r * p_rvalue;
	g = g * p_rvalue;
	b = b * p_rvalue;
	a = a * p_rvalue;
}

void Color::operator/=(const Color &p_color) {
	r = r / p_color.r;
	g = g / p_color.g;
	b = b / p_color.b;
	a = a / p_color.a;
}

// The divisor is not checked; zero gives infinities or NaN by the float rules.
void Color::operator/=(float p_rvalue) {
	r = r / p_rvalue;
	g = g / p_rvalue;
	b = b / p_rvalue;
	a = a / p_rvalue;
}

bool Color::is_equal_approx(const Color &p_color) const {
	return Math::is_equal_approx(r, p_color.r) && Math::is_equal_approx(g, p_color.g) && Math::is_equal_approx(b, p_color.b) && Math::is_equal_approx(a, p_color.a);
}

// Alpha is left alone, unlike in unary minus, which flips it too.
void Color::invert() {
	r = 1.0f - r;
	g = 1.0f - g;
	b = 1.0f - b;
}

void Color::contrast() {
	// 0.25 becomes 0.75, and 0.75 becomes 1.25 and wraps to 0.25. A channel of exactly 1 gives
	// 0.5.
	r = (float)::fmod(r + 0.5, 1.0);
	g = (float)::fmod(g + 0.5, 1.0);
	b = (float)::fmod(b + 0.5, 1.0);
}

Color Color::inverted() const {
	Color c = *this;
	c.invert();
	return c;
}

Color Color::contrasted() const {
	Color c = *this;
	c.contrast();
	return c;
}

// The weight is not clamped, so values outside 0..1 extrapolate. From 0.2 to 0.6 at 0.25 gives
// 0.3.
Color Color::linear_interpolate(const Color &p_to, float p_weight) const {
	Color res = *this;
	res.r = (p_to.r - r) * p_weight + r;
	res.g = (p_to.g - g) * p_weight + g;
	res.b = (p_to.b - b) * p_weight + b;
	res.a = (p_to.a - a) * p_weight + a;
	return res;
}

Color Color::blend(const Color &p_over) const {
	Color res;
	float sa = 1.0f - p_over.a;
	res.a = a * sa + p_over.a;
	// Both colours are fully transparent here, and the divisions below would be by zero.
	if (res.a == 0) {
		return Color(0, 0, 0, 0);
	}
	// Channels are not premultiplied: each is weighted by its alpha, then divided by the resulting
	// one. Half-transparent red over opaque blue gives alpha 1 and (0.5, 0, 0.5).
	res.r = (r * a * sa + p_over.r * p_over.a) / res.a;
	res.g = (g * a * sa + p_over.g * p_over.a) / res.a;
	res.b = (b * a * sa + p_over.b * p_over.a) / res.a;
	return res;
}

Color Color::lightened(float p_amount) const {
	Color res = *this;
	// Covers the given share of the distance to 1: 0.2 lightened by 0.5 is 0.6, while darkened()
	// turns it into 0.1.
	res.r = (1.0f - res.r) * p_amount + res.r;
	res.g = (1.0f - res.g) * p_amount + res.g;
	res.b = (1.0f - res.b) * p_amount + res.b;
	return res;
}

Color Color::darkened(float p_amount) const {
	Color res = *this;
	res.r = res.r * (1.0f - p_amount);
	res.g = res.g * (1.0f - p_amount);
	res.b = res.b * (1.0f - p_amount);
	return res;
}

Color::operator String() const {
	return String::num(r) + ", " + String::num(g) + ", " + String::num(b) + ", " + String::num(a);
}

// Text forms.

namespace {

struct NamedColor {
	const char *name;
	float r;
	float g;
	float b;
	float a;
};

// Names are used as keys exactly as written, while named() looks up a lower-case text without
// separators. An entry with capitals or separators would never be found.
const NamedColor named_colors[] = {
#include "core/color_names.inc"
};

// Filled once, on first use; the static initialisation is thread-safe.
const Map<String, Color> &name_table() {
	static const Map<String, Color> table = [] {
		Map<String, Color> names;
		for (const NamedColor &entry : named_colors) {
			names[String(entry.name)] = Color(entry.r, entry.g, entry.b, entry.a);
		}
		return names;
	}();
	return table;
}

} // namespace

// -1 marks failure because 0 is a valid value. Both positions are checked before either is read;
// "8f" gives 8 * 16 + 15 = 143.
int Color::parse_hex_pair(const String &p_text, int p_position) {
	if (p_position < 0 || p_position + 2 > p_text.length()) {
		return -1;
	}
	int high = hex_digit_value(p_text[p_position]);
	int low = hex_digit_value(p_text[p_position + 1]);
	if (high < 0 || low < 0) {
		return -1;
	}
	return high * 16 + low;
}

String Color::channel_to_hex(float p_channel) {
	float scaled = p_channel * 255.0f;
	// Rounds half away from zero, so 0.5 scales to 127.5 and writes "80".
	double rounded = scaled >= 0 ? Math::floor(double(scaled) + 0.5) : -Math::floor(0.5 - double(scaled));
	// NaN writes 00; anything beyond the ends writes 00 or ff.
	int value = 0;
	// NaN fails both tests and keeps 0. The value therefore stays within 0..255, and both digit
	// lookups within the table.
	if (rounded >= 255.0) {
		value = 255;
	} else if (rounded > 0.0) {
		value = int(float(rounded));
	}
	static const char digits[] = "0123456789abcdef";
	const char text[3] = { digits[value >> 4], digits[value & 15], 0 };
	return String(text);
}

Color Color::html(const String &p_rgba) {
	String color = p_rgba;
	// Empty text gives the default without a report, unlike other bad text.
	if (color.length() == 0) {
		return Color();
	}
	if (color[0] == '#') {
		color = color.substr(1);
	}
	// The short forms stand for each digit written twice.
	if (color.length() == 3 || color.length() == 4) {
		// "f80" becomes "ff8800", so the code below only has to handle six or eight digits.
		String expanded;
		for (int i = 0; i < color.length(); i++) {
			expanded += color[i];
			expanded += color[i];
		}
		color = expanded;
	}
	bool alpha;
	if (color.length() == 8) {
		alpha = true;
	} else if (color.length() == 6) {
		alpha = false;
	} else {
		report_error("html", "core/color", __LINE__, "Method failed. Returning: Color()");
		return Color();
	}
	int a = 255;
	if (alpha) {
		a = parse_hex_pair(color, 0);
		if (a < 0) {
			report_error("html", "core/color", __LINE__, "Condition \"a < 0\" is true. Returned: Color()");
			return Color();
		}
	}
	// Alpha takes the first pair when present, which shifts the colour pairs by two digits.
	const int from = alpha ? 2 : 0;
	int r = parse_hex_pair(color, from + 0);
	if (r < 0) {
		report_error("html", "core/color", __LINE__, "Condition \"r < 0\" is true. Returned: Color()");
		return Color();
	}
	int g = parse_hex_pair(color, from + 2);
	if (g < 0) {
		report_error("html", "core/color", __LINE__, "Condition \"g < 0\" is true. Returned: Color()");
		return Color();
	}
	int b = parse_hex_pair(color, from + 4);
	if (b < 0) {
		report_error("html", "core/color", __LINE__, "Condition \"b < 0\" is true. Returned: Color()");
		return Color();
	}
	return Color(float(r / 255.0), float(g / 255.0), float(b / 255.0), float(a / 255.0));
}

// Reports nothing, so it suits testing text beforehand. It is narrower than html(): empty text and
// the three- and four-digit forms are refused here.
bool Color::is_valid_html(const String &p_color) {
	String color = p_color;
	if (color.length() == 0) {
		return false;
	}
	if (color[0] == '#') {
		color = color.substr(1);
	}
	if (color.length() != 8 && color.length() != 6) {
		return false;
	}
	for (int i = 0; i < color.length(); i += 2) {
		if (parse_hex_pair(color, i) < 0) {
			return false;
		}
	}
	return true;
}

String Color::to_html(bool p_alpha) const {
	String text;
	// Alpha goes first to match what html() reads: opaque (1, 0.5, 0) gives "ffff8000".
	if (p_alpha) {
		text += channel_to_hex(a);
	}
	text += channel_to_hex(r);
	text += channel_to_hex(g);
	text += channel_to_hex(b);
	return text;
}

Color Color::named(const String &p_name) {
	const Map<String, Color> &table = name_table();
	String name;
	const int length = p_name.length();
	for (int i = 0; i < length; i++) {
		CharType c = p_name[i];
		// Separators are dropped before lowering the case, so "Sky Blue" and "sky_blue" both look
		// up "skyblue".
		if (c != ' ' && c != '-' && c != '_' && c != '\'' && c != '.') {
			name += c;
		}
	}
	name = name.to_lower();
	const Map<String, Color>::Element *entry = table.find(name);
	if (!entry) {
		report_error("named", "core/color", __LINE__, "Parameter \"color\" is null.");
		return Color();
	}
	return entry->value();
}

void Color::populate_named_colors() {
	// The result is dropped; the call only forces the table to be built now instead of at the
	// first lookup.
	name_table();
}

// p_visit is called without a null check. It receives references into the shared table, and
// p_userdata is handed through untouched.
void Color::for_each_named_color(void (*p_visit)(const String &p_name, const Color &p_color, void *p_userdata), void *p_userdata) {
	const Map<String, Color> &table = name_table();
	for (const Map<String, Color>::Element *e = table.front(); e; e = e->next()) {
		p_visit(e->key(), e->value(), p_userdata);
	}
}
