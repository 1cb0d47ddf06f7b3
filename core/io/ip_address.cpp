#include "core/io/ip_address.h"

#include "core/error_macros.h"

#include <cstring>

static const char *const IP_ADDRESS_FILE = "core/io/ip_address";

// The wildcard is tested first because the "*" constructor leaves valid false; with the tests
// swapped it would print as empty text.
IP_Address::operator String() const {
	if (wildcard) {
		return "*";
	}
	if (!valid) {
		return String();
	}
	String text;
	if (is_ipv4()) {
		for (int i = 12; i < 16; i++) {
			if (i > 12) {
				text += CharType('.');
			}
			text += String::from_int64(field8[i]);
		}
		return text;
	}
	for (int i = 0; i < 8; i++) {
		if (i > 0) {
			text += CharType(':');
		}
		// Bytes 0x20 and 0x01 give 0x2001 on a machine of either byte order, which reading field16
		// directly would not.
		uint16_t group = uint16_t((field8[i * 2] << 8) | field8[i * 2 + 1]);
		text += String::from_int64(group, 16);
	}
	return text;
}

// Reads the group of up to four hexadecimal digits at p_start into the two
// bytes at p_dst, big-endian; false (group left zero) on another character.
static bool parse_hex_group(const String &p_string, int p_start, uint8_t *p_dst) {
	const CharType *src = p_string.char_ptr();
	int len = p_string.length();
	uint16_t value = 0;
	for (int i = p_start; i < len && i < p_start + 4; i++) {
		CharType c = src[i];
		if (c == ':') {
			break;
		}
		int digit = hex_digit_value(c);
		if (digit < 0) {
			report_error("_parse_hex", IP_ADDRESS_FILE, __LINE__, "Method failed.");
			return false;
		}
		// Each digit shifts the earlier ones up four bits: "1a" goes from 0x1 to 0x1a and is
		// stored as the bytes 00 1a.
		value = uint16_t((value << 4) | digit);
	}
	p_dst[0] = uint8_t(value >> 8);
	p_dst[1] = uint8_t(value & 0xFF);
	return true;
}

// Works in two passes, since the length of a "::" is known only once all groups are counted. The
// first pass records part starts, the second writes the bytes.
bool IP_Address::_parse_ipv6(const String &p_string) {
	static const int GAP = -1;
	static const int MAX_PARTS = 8;

	// Scan: where each group starts, and a marker for every "::".
	int parts[MAX_PARTS];
	int part_count = 0;
	int groups = 0;
	bool gap_seen = false;
	bool ipv4_tail = false;
	bool group_open = false;

	const CharType *src = p_string.char_ptr();
	int len = p_string.length();
	for (int i = 0; i < len; i++) {
		CharType c = src[i];
		if (c == ':') {
			if (i == 0) {
				continue; // a leading "::" gives one marker, from its second colon
			}
			// A colon with no open group follows another colon, so it marks a gap. In "1::2" the
			// first colon closes the group and the second records the gap.
			if (!group_open) {
				// A second "::" would leave the gap length undefined.
				if (gap_seen || part_count == MAX_PARTS) {
					report_error("_parse_ipv6", IP_ADDRESS_FILE, __LINE__, "Method failed.");
					return false;
				}
				parts[part_count++] = GAP;
				gap_seen = true;
			}
			group_open = false;
		} else if (c == '.') {
			ipv4_tail = true;
		} else if (hex_digit_value(c) >= 0) {
			if (!group_open) {
				if (part_count == MAX_PARTS) {
					report_error("_parse_ipv6", IP_ADDRESS_FILE, __LINE__, "Method failed.");
					return false;
				}
				parts[part_count++] = i;
				groups++;
				group_open = true;
			}
		} else {
			report_error("_parse_ipv6", IP_ADDRESS_FILE, __LINE__, "Method failed.");
			return false;
		}
	}

	// The dotted tail is the last part and fills two groups.
	if (ipv4_tail && (part_count == 0 || parts[part_count - 1] == GAP)) {
		report_error("_parse_ipv6", IP_ADDRESS_FILE, __LINE__, "Method failed.");
		return false;
	}
	int filled = groups + (ipv4_tail ? 1 : 0);
	if (filled > 8) {
		report_error("_parse_ipv6", IP_ADDRESS_FILE, __LINE__, "Method failed.");
		return false;
	}
	int gap_length = gap_seen ? 8 - filled : 0;

	// Fill into a scratch record, so a failure writes nothing.
	uint8_t bytes[16] = {};
	int cursor = 0;
	for (int p = 0; p < part_count; p++) {
		if (parts[p] == GAP) {
			// The skipped bytes are already zero from the initialiser.
			cursor += gap_length;
		} else if (ipv4_tail && p == part_count - 1) {
			if (_parse_ipv4(p_string, parts[p], bytes + cursor * 2) != OK) {
				return false;
			}
			cursor += 2;
		} else {
			if (!parse_hex_group(p_string, parts[p], bytes + cursor * 2)) {
				return false;
			}
			cursor++;
		}
	}
	memcpy(field8, bytes, sizeof(bytes));
	return true;
}

Error IP_Address::_parse_ipv4(const String &p_string, int p_start, uint8_t *p_ret) {
	String ip = p_start != 0 ? p_string.substr(p_start, p_string.length() - p_start) : p_string;
	int slices = ip.get_slice_count(".");
	if (slices != 4) {
		report_error("_parse_ipv4", IP_ADDRESS_FILE, __LINE__, "Condition \"slices != 4\" is true.");
		return ERR_INVALID_PARAMETER;
	}
	for (int i = 0; i < 4; i++) {
		p_ret[i] = uint8_t(ip.get_slice(".", i).to_int());
	}
	return OK;
}

void IP_Address::clear() {
	memset(field8, 0, sizeof(field8));
	valid = false;
	wildcard = false;
}

bool IP_Address::is_ipv4() const {
	// Tests bytes 0 to 9 for zero and bytes 10 and 11 for 0xFF; 0xFFFF reads the same in either
	// byte order.
	return field32[0] == 0 && field32[1] == 0 && field16[4] == 0 && field16[5] == 0xFFFF;
}

const uint8_t *IP_Address::get_ipv4() const {
	if (!is_ipv4()) {
		report_error("get_ipv4", IP_ADDRESS_FILE, __LINE__, "Condition \"!is_ipv4()\" is true. Returned: &(field8[12])");
	}
	// The pointer is returned even after the report, and it points into this object, so it must
	// not outlive it.
	return &field8[12];
}

void IP_Address::set_ipv4(const uint8_t *p_ip) {
	// Clearing first zeroes the prefix that is_ipv4() tests and drops a wildcard flag left from
	// before.
	clear();
	valid = true;
	field16[5] = 0xFFFF;
	memcpy(&field8[12], p_ip, 4);
}

void IP_Address::set_ipv6(const uint8_t *p_buf) {
	clear();
	valid = true;
	memcpy(field8, p_buf, 16);
}

bool IP_Address::operator==(const IP_Address &p_ip) const {
	// An empty address is therefore unequal even to itself; use is_valid() to test for one.
	if (!valid || !p_ip.valid) {
		return false;
	}
	for (int i = 0; i < 4; i++) {
		if (field32[i] != p_ip.field32[i]) {
			return false;
		}
	}
	return true;
}

IP_Address::IP_Address(const String &p_string) {
	clear();

	if (p_string == "*") {
		wildcard = true;
		return;
	}
	if (p_string.find(":") >= 0) {
		valid = _parse_ipv6(p_string);
		return;
	}
	if (p_string.get_slice_count(".") != 4) {
		report_error("IP_Address", IP_ADDRESS_FILE, __LINE__, "Invalid IP address.");
		return;
	}
	// The part count was checked above, so the parser cannot fail here and its result is not
	// needed.
	field16[5] = 0xFFFF;
	_parse_ipv4(p_string, 0, &field8[12]);
	valid = true;
}
