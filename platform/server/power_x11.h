#pragma once

// Reads the battery state from the Linux power-supply information: the
// sysfs class directory, then the ACPI directories, then the APM status
// line. The first source that answers decides; among several batteries the
// one with the most time left (or, without times, the highest charge) wins.
//
//     PowerX11 *power = memnew(PowerX11);
//     int percent = power->get_power_percent_left(); // -1 when unknown
//
// Nothing is cached: every query reads the files again.

#include "core/os/os.h"
#include "core/ustring.h"

class PowerX11 {
	// Prefix of every path read; empty for the real system.
	String root;

	int seconds_left = -1;
	int percent_left = -1;
	PowerState power_state = POWERSTATE_UNKNOWN;

	// Reads at most p_size - 1 bytes of base/node/key, followed by a 0 byte.
	bool read_power_file(const String &p_base, const String &p_node, const char *p_key, char *r_buffer, int p_size) const;
	// Takes the next "key: value" line of the text in place.
	static bool next_key_value(char **p_cursor, char **r_key, char **r_value);
	// Takes the next word of the text in place.
	static bool next_word(char **p_cursor, char **r_word);
	// A hexadecimal ("0x") or decimal integer; false for an empty word.
	static bool parse_int_field(const char *p_word, int *r_value);

	void scan_acpi_battery(const String &p_base, const String &p_node, bool &r_have_battery, bool &r_charging);
	void scan_acpi_ac_adapter(const String &p_base, const String &p_node, bool &r_have_ac);

	bool scan_power_supply_class();
	bool scan_acpi();
	bool scan_apm();

public:
	// Reads the sources again; false when none answers.
	bool refresh();

	PowerState get_power_state();
	// -1 when unknown.
	int get_power_seconds_left();
	// 0 to 100; -1 when unknown.
	int get_power_percent_left();

	// p_root is put in front of every path, so a fixture tree can stand in
	// for the system's.
	explicit PowerX11(const String &p_root = String());
	virtual ~PowerX11() {}
};
