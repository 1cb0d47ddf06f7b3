#pragma once

// A colour of four single-precision channels, nominally 0..1 and never
// clamped on input. The default is opaque black.
//
//     Color c = Color::from_hsv(0.5f, 1, 1);
//     Color faded = c.linear_interpolate(Color(1, 1, 1, 0), 0.25f);
//     uint32_t packed = c.to_rgba32();

#include "core/math/math_funcs.h"

class String;

struct Color {
	union {
		struct {
			float r;
			float g;
			float b;
			float a;
		};
		float components[4] = { 0, 0, 0, 1.0 };
	};

	// Packed channels from the most significant end in the order of the
	// name. Each channel is scaled (255 or 65535), rounded half away from
	// zero and keeps its low 8 or 16 bits, so out-of-range channels wrap.
	uint32_t to_rgba32() const;
	uint32_t to_argb32() const;
	uint32_t to_abgr32() const;
	uint64_t to_rgba64() const;
	uint64_t to_argb64() const;
	uint64_t to_abgr64() const;

	// The mean of r, g and b; deprecated, warns on its first call.
	float gray() const;

	// Hue in [0, 1), saturation and value of the colour.
	float get_h() const;
	float get_s() const;
	float get_v() const;
	// Sets r, g, b from hue (a fraction of a turn), saturation and value,
	// and stores the alpha.
	void set_hsv(float p_h, float p_s, float p_v, float p_alpha = 1.0);
	static Color from_hsv(float p_h, float p_s, float p_v, float p_a = 1.0);

	_FORCE_INLINE_ float &operator[](int idx) { return components[idx]; }
	_FORCE_INLINE_ const float &operator[](int idx) const { return components[idx]; }

	bool operator==(const Color &p_color) const { return (r == p_color.r && g == p_color.g && b == p_color.b && a == p_color.a); }
	bool operator!=(const Color &p_color) const { return (r != p_color.r || g != p_color.g || b != p_color.b || a != p_color.a); }
	// Ordered by r, then g, b and a.
	bool operator<(const Color &p_color) const;

	Color operator+(const Color &p_color) const { return Color(r + p_color.r, g + p_color.g, b + p_color.b, a + p_color.a); }
	void operator+=(const Color &p_color);
	Color operator-() const { return Color(1.0f - r, 1.0f - g, 1.0f - b, 1.0f - a); }
	Color operator-(const Color &p_color) const { return Color(r - p_color.r, g - p_color.g, b - p_color.b, a - p_color.a); }
	void operator-=(const Color &p_color);
	Color operator*(const Color &p_color) const { return Color(r * p_color.r, g * p_color.g, b * p_color.b, a * p_color.a); }
	Color operator*(float p_rvalue) const { return Color(r * p_rvalue, g * p_rvalue, b * p_rvalue, a * p_rvalue); }
	void operator*=(const Color &p_color);
	void operator*=(float p_rvalue);
	Color operator/(const Color &p_color) const { return Color(r / p_color.r, g / p_color.g, b / p_color.b, a / p_color.a); }
	Color operator/(float p_rvalue) const { return Color(r / p_rvalue, g / p_rvalue, b / p_rvalue, a / p_rvalue); }
	void operator/=(const Color &p_color);
	void operator/=(float p_rvalue);

	bool is_equal_approx(const Color &p_color) const;

	// (1 - r, 1 - g, 1 - b, a).
	Color inverted() const;
	// Each of r, g, b moved by half a turn: fmod(c + 0.5, 1).
	Color contrasted() const;
	void invert();
	void contrast();

	// Per channel, alpha included: (to - this) * t + this.
	Color linear_interpolate(const Color &p_to, float p_weight) const;
	// Over composited on top of this colour.
	Color blend(const Color &p_over) const;
	// Towards white or black by amount; alpha kept.
	Color lightened(float p_amount) const;
	Color darkened(float p_amount) const;

	// "r, g, b, a", each number in its shortest text.
	operator String() const;

	// Text forms: hexadecimal "#rgb", "#argb", "#rrggbb" or "#aarrggbb"
	// (alpha first, "#" optional) and colour names.
	//
	//     Color orange = Color::html("#ff8000");
	//     String text = orange.to_html(false); // "ff8000"
	//     Color sky = Color::named("Sky Blue");

	// Parses hexadecimal text; bad text is reported and gives the default.
	static Color html(const String &p_rgba);
	// Whether the text is six or eight hexadecimal digits after one
	// optional "#".
	static bool is_valid_html(const String &p_color);
	// Lower-case hexadecimal digits without "#", alpha first when asked.
	String to_html(bool p_alpha = true) const;
	// The colour of a name; spaces, "-", "_", "'" and "." are ignored, and
	// case too. An unknown name is reported and gives the default.
	static Color named(const String &p_name);
	// Fills the named-colour table when it is still empty; the first use of
	// the table fills it too.
	static void populate_named_colors();
	// Calls p_visit for every named colour, in text order of the names.
	static void for_each_named_color(void (*p_visit)(const String &p_name, const Color &p_color, void *p_userdata), void *p_userdata);
	// The value 0..255 of the two hexadecimal digits at a position, or -1.
	static int parse_hex_pair(const String &p_text, int p_position);
	// The channel times 255, rounded and clamped, as two hexadecimal digits.
	static String channel_to_hex(float p_channel);

	_FORCE_INLINE_ Color(float p_r, float p_g, float p_b, float p_a = 1.0) :
			r(p_r), g(p_g), b(p_b), a(p_a) {}
	_FORCE_INLINE_ Color() {}
};
