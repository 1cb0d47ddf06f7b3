#include "core/ustring.h"

#include "core/translation.h"

// Byte counts as short text with a binary unit.

String String::humanize_size(uint64_t p_size) {
	static const char *const units[] = { "B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB" };
	uint64_t divisor = 1;
	int unit = 0;
	// A unit is taken only for a size above 1024 of it.
	while (unit < 6 && p_size > divisor * 1024) {
		divisor *= 1024;
		unit++;
	}
	int decimals = 0;
	double real_divisor = 1.0;
	if (unit > 0) {
		int quotient = int(p_size / divisor);
		decimals = quotient <= 99 ? 2 : (quotient <= 1023 ? 1 : 0);
		real_divisor = double(divisor);
	}
	// The unit names are interface text: a loaded translation can rename them.
	return String::num(double(p_size) / real_divisor).pad_decimals(decimals) + " " + translate_ui_text(units[unit]);
}
