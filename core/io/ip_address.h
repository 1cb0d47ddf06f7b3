#pragma once

// A network address value: 16 bytes in network order plus a valid and a
// wildcard flag. IPv4 addresses are always held in the IPv4-mapped IPv6
// form (::ffff:a.b.c.d), so one dual-stack socket takes either kind.
//
//     IP_Address local("127.0.0.1");   // local.is_ipv4() == true
//     IP_Address any("*");             // wildcard, binds every interface
//     String text = IP_Address("::1"); // "0:0:0:0:0:0:0:1"

#include "core/ustring.h"

#include <cstdint>

class IP_Address {
	union {
		uint8_t field8[16];
		uint16_t field16[8];
		uint32_t field32[4];
	};
	bool valid;
	bool wildcard;

	// Reads four "."-separated decimal parts of the text from p_start into
	// p_ret (low 8 bits of each, no range check); the destination is left
	// as it was when there are not four parts.
	static Error _parse_ipv4(const String &p_string, int p_start, uint8_t *p_ret);
	// Fills the groups from the text; false (with a report) when the text
	// is no IPv6 address or would not fit in 16 bytes.
	bool _parse_ipv6(const String &p_string);

public:
	// Any of the two records not valid makes them unequal; the wildcard flag
	// is not compared.
	bool operator==(const IP_Address &p_ip) const;
	bool operator!=(const IP_Address &p_ip) const { return !(*this == p_ip); }

	// Back to the empty address: all bytes zero, neither valid nor wildcard.
	void clear();
	bool is_wildcard() const { return wildcard; }
	bool is_valid() const { return valid; }
	// Whether the bytes hold the IPv4-mapped form; the flags are not looked at.
	bool is_ipv4() const;
	// The four IPv4 bytes (bytes 12 to 15), reported when not in IPv4 form.
	const uint8_t *get_ipv4() const;
	void set_ipv4(const uint8_t *p_ip);
	// All 16 bytes in network order.
	const uint8_t *get_ipv6() const { return field8; }
	void set_ipv6(const uint8_t *p_buf);

	// "*" for the wildcard, the empty text when not valid, the dotted quad
	// for IPv4, else eight lower-case hexadecimal groups joined by ":".
	operator String() const;

	// Parses "*", an IPv6 text (any text holding ":") or a dotted quad.
	IP_Address(const String &p_string);
	IP_Address() { clear(); }
};
