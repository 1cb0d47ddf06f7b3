/*
 * Finds the battery state by reading Linux kernel text files from three sources, newest interface
 * first: the power supply class, ACPI and APM. Each query calls refresh, which stops at the first
 * source that can be read and leaves state, seconds and percentage in the members. The ACPI and
 * APM readers load a file into a local buffer and cut it up in place with the small parsers below.
 * A value of -1 stands for an unknown time or percentage.
 */
#include "platform/server/power_x11.h"

#include "core/os/dir_access.h"
#include "core/os/file_access.h"

#include <climits>
#include <cstring>

// The root is put before every path, so a directory tree with the same layout can be read in place
// of the system's own.
PowerX11::PowerX11(const String &p_root) :
		root(p_root) {}

bool PowerX11::read_power_file(const String &p_base, const String &p_node, const char *p_key, char *r_buffer, int p_size) const {
	FileAccess *fd = FileAccess::open(p_base + "/" + p_node + "/" + p_key, FileAccess::READ);
	if (!fd) {
		return false;
	}
	// One byte is held back for the terminator, so p_size must be at least 1 and a longer file is
	// cut to p_size - 1 bytes. The text keeps its newline.
	const int read = fd->get_buffer(reinterpret_cast<uint8_t *>(r_buffer), p_size - 1);
	memdelete(fd);
	if (read < 0) {
		return false;
	}
	r_buffer[read] = '\0';
	return true;
}

// Cuts one "key: value" line in place by writing terminators over the colon and the newline.
// "remaining capacity:   4000 mWh" gives the key "remaining capacity" and the value "4000 mWh".
// Both results point into the buffer, so it must outlive them. The cursor moves only on success.
bool PowerX11::next_key_value(char **p_cursor, char **r_key, char **r_value) {
	char *ptr = *p_cursor;
	while (*ptr == ' ') {
		ptr++;
	}
	if (*ptr == '\0') {
		return false;
	}
	*r_key = ptr;
	while (*ptr != ':') {
		if (*ptr == '\0') {
			return false;
		}
		ptr++;
	}
	*(ptr++) = '\0';
	while (*ptr == ' ') {
		ptr++;
	}
	if (*ptr == '\0') {
		return false;
	}
	*r_value = ptr;
	while (*ptr != '\n' && *ptr != '\0') {
		ptr++;
	}
	if (*ptr == '\n') {
		*(ptr++) = '\0';
	}
	*p_cursor = ptr;
	return true;
}

// Splits in place like next_key_value, but a word ends at a blank or a newline.
bool PowerX11::next_word(char **p_cursor, char **r_word) {
	char *ptr = *p_cursor;
	while (*ptr == ' ') {
		ptr++;
	}
	if (*ptr == '\0') {
		return false;
	}
	*r_word = ptr;
	while (*ptr != ' ' && *ptr != '\n' && *ptr != '\0') {
		ptr++;
	}
	if (*ptr != '\0') {
		*(ptr++) = '\0';
	}
	*p_cursor = ptr;
	return true;
}

// Reads leading digits and ignores what follows: "85%" gives 85, "0x03" gives 3 and "-1" gives -1.
// Only an empty word fails; a word without digits yields 0 and still succeeds.
bool PowerX11::parse_int_field(const char *p_word, int *r_value) {
	const char *ptr = p_word;
	int base = 10;
	bool negative = false;
	if (ptr[0] == '0' && ptr[1] == 'x') {
		base = 16;
		ptr += 2;
	} else if (*ptr == '-') {
		negative = true;
		ptr++;
	}
	// Clamped, so an absurd number in the file cannot overflow.
	int64_t value = 0;
	while (true) {
		int digit;
		const char c = *ptr;
		if (c >= '0' && c <= '9') {
			digit = c - '0';
		} else if (base == 16 && c >= 'a' && c <= 'f') {
			digit = c - 'a' + 10;
		} else if (base == 16 && c >= 'A' && c <= 'F') {
			digit = c - 'A' + 10;
		} else {
			break;
		}
		// Once the value has reached INT_MAX further digits are skipped, so the 64-bit product
		// stays small even in base 16.
		if (value < INT_MAX) {
			value = value * base + digit;
		}
		ptr++;
	}
	if (value > INT_MAX) {
		value = INT_MAX;
	}
	*r_value = int(negative ? -value : value);
	return *p_word != '\0';
}

// Source 1: /sys/class/power_supply

bool PowerX11::scan_power_supply_class() {
	const String base = root + "/sys/class/power_supply";
	DirAccess *dirp = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	if (!dirp) {
		return false;
	}
	if (dirp->change_dir(base) != OK || dirp->list_dir_begin() != OK) {
		memdelete(dirp);
		return false;
	}

	// Reset only after the directory could be opened. If no battery turns up, this state stands
	// and the scan still succeeds, so refresh does not try the other sources.
	power_state = POWERSTATE_NO_BATTERY;
	seconds_left = -1;
	percent_left = -1;

	for (String name = dirp->get_next(); !name.empty(); name = dirp->get_next()) {
		if (name == "." || name == "..") {
			continue;
		}
		// These files end in a newline, which is why the texts compared below include one.
		char str[64];
		// Adapters such as mains supplies are not batteries.
		if (!read_power_file(base, name, "type", str, sizeof(str)) || String(str) != "Battery\n") {
			continue;
		}

		PowerState state;
		// Only an explicit 0 means the battery is absent; if the file is missing, the status
		// decides.
		if (read_power_file(base, name, "present", str, sizeof(str)) && String(str) == "0\n") {
			state = POWERSTATE_NO_BATTERY;
		} else if (!read_power_file(base, name, "status", str, sizeof(str))) {
			state = POWERSTATE_UNKNOWN;
		} else {
			const String status = str;
			if (status == "Charging\n") {
				state = POWERSTATE_CHARGING;
			} else if (status == "Discharging\n") {
				state = POWERSTATE_ON_BATTERY;
			} else if (status == "Full\n" || status == "Not charging\n") {
				state = POWERSTATE_CHARGED;
			} else {
				state = POWERSTATE_UNKNOWN;
			}
		}

		int percent = -1;
		if (read_power_file(base, name, "capacity", str, sizeof(str))) {
			percent = String(str).to_int();
			if (percent > 100) {
				percent = 100;
			}
		}
		int seconds = -1;
		if (read_power_file(base, name, "time_to_empty_now", str, sizeof(str))) {
			seconds = String(str).to_int();
			if (seconds <= 0) {
				seconds = -1;
			}
		}

		bool choose;
		// The battery with the longest known time wins. Without a time, the higher percentage
		// wins, but only while no time has been found: 50% without a time gives way to 20% with
		// 3600 s, and a later 90% without a time does not replace that. A battery with neither
		// number is still taken if nothing better is known, so that its state counts.
		if (seconds > 0) {
			choose = seconds > seconds_left;
		} else {
			choose = seconds_left < 0 && ((percent < 0 && percent_left < 0) || (percent >= 0 && percent > percent_left));
		}
		if (choose) {
			seconds_left = seconds;
			percent_left = percent;
			power_state = state;
		}
	}

	dirp->list_dir_end();
	memdelete(dirp);
	return true;
}

// Source 2: /proc/acpi

void PowerX11::scan_acpi_battery(const String &p_base, const String &p_node, bool &r_have_battery, bool &r_charging) {
	char info[1024];
	char state[1024];
	// Both files are needed; a battery lacking one changes neither the flags nor the numbers.
	if (!read_power_file(p_base, p_node, "state", state, sizeof(state)) || !read_power_file(p_base, p_node, "info", info, sizeof(info))) {
		return;
	}

	int remaining = -1;
	int maximum = -1;
	bool charge = false;
	char *ptr = state;
	char *key = nullptr;
	char *value = nullptr;
	while (next_key_value(&ptr, &key, &value)) {
		if (strcmp(key, "present") == 0) {
			if (strcmp(value, "yes") == 0) {
				r_have_battery = true;
			}
		} else if (strcmp(key, "charging state") == 0) {
			if (strcmp(value, "charging/discharging") == 0 || strcmp(value, "charging") == 0) {
				charge = true;
			}
		} else if (strcmp(key, "remaining capacity") == 0) {
			remaining = String(value).to_int();
		}
	}

	ptr = info;
	while (next_key_value(&ptr, &key, &value)) {
		if (strcmp(key, "design capacity") == 0) {
			maximum = String(value).to_int();
		}
	}

	if (seconds_left >= 0) {
		return;
	}
	// Without both capacities no percentage can be worked out, so the charging flag of this
	// battery counts only while no other has given a percentage.
	if (maximum < 0 || remaining < 0) {
		if (percent_left < 0) {
			seconds_left = -1;
			percent_left = -1;
			r_charging = charge;
		}
		return;
	}
	// A design capacity of 0 gives 0 rather than a division by zero.
	int percent = 0;
	if (maximum > 0) {
		// 2000 remaining of a design capacity of 4000 gives 50. A remaining value above the design
		// capacity is held at 100.
		const float ratio = (float(remaining) / float(maximum)) * 100.0f;
		percent = ratio >= 100.0f ? 100 : int(ratio);
	}
	if (percent < 0) {
		percent = 0;
	}
	// The fullest battery supplies both the percentage and the charging flag. Starting from -1,
	// even a battery at 0% is accepted.
	if (percent > percent_left) {
		seconds_left = -1;
		percent_left = percent;
		r_charging = charge;
	}
}

void PowerX11::scan_acpi_ac_adapter(const String &p_base, const String &p_node, bool &r_have_ac) {
	char state[256];
	if (!read_power_file(p_base, p_node, "state", state, sizeof(state))) {
		return;
	}
	char *ptr = state;
	char *key = nullptr;
	char *value = nullptr;
	while (next_key_value(&ptr, &key, &value)) {
		// One adapter on line is enough; others that are off do not clear the flag.
		if (strcmp(key, "state") == 0 && strcmp(value, "on-line") == 0) {
			r_have_ac = true;
		}
	}
}

bool PowerX11::scan_acpi() {
	DirAccess *dirp = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	if (!dirp) {
		return false;
	}
	power_state = POWERSTATE_UNKNOWN;
	seconds_left = -1;
	percent_left = -1;
	bool have_battery = false;
	bool charging = false;
	bool have_ac = false;

	const String battery_base = root + "/proc/acpi/battery";
	if (dirp->change_dir(battery_base) != OK || dirp->list_dir_begin() != OK) {
		memdelete(dirp);
		return false;
	}
	for (String name = dirp->get_next(); !name.empty(); name = dirp->get_next()) {
		if (name != "." && name != "..") {
			scan_acpi_battery(battery_base, name, have_battery, charging);
		}
	}
	dirp->list_dir_end();

	const String adapter_base = root + "/proc/acpi/ac_adapter";
	// A missing adapter directory fails the whole source, even after batteries were read, and
	// refresh moves on to APM.
	if (dirp->change_dir(adapter_base) != OK || dirp->list_dir_begin() != OK) {
		memdelete(dirp);
		return false;
	}
	for (String name = dirp->get_next(); !name.empty(); name = dirp->get_next()) {
		if (name != "." && name != "..") {
			scan_acpi_ac_adapter(adapter_base, name, have_ac);
		}
	}
	dirp->list_dir_end();

	// The order sets the priority: a battery must be present before charging counts, and charging
	// comes before mains power. On mains without charging, the battery is taken as full.
	if (!have_battery) {
		power_state = POWERSTATE_NO_BATTERY;
	} else if (charging) {
		power_state = POWERSTATE_CHARGING;
	} else if (have_ac) {
		power_state = POWERSTATE_CHARGED;
	} else {
		power_state = POWERSTATE_ON_BATTERY;
	}

	memdelete(dirp);
	return true;
}

// Source 3: /proc/apm

bool PowerX11::scan_apm() {
	FileAccess *fd = FileAccess::open(root + "/proc/apm", FileAccess::READ);
	if (!fd) {
		return false;
	}
	char buf[128];
	const int read = fd->get_buffer(reinterpret_cast<uint8_t *>(buf), sizeof(buf) - 1);
	memdelete(fd);
	if (read < 0) {
		return false;
	}
	buf[read] = '\0';

	char *ptr = buf;
	char *word = nullptr;
	int ac_status = 0;
	int battery_status = 0;
	int battery_flag = 0;
	int battery_percent = 0;
	int battery_time = 0;
	// Driver version, BIOS version and APM flags are not used.
	for (int i = 0; i < 3; i++) {
		if (!next_word(&ptr, &word)) {
			return false;
		}
	}
	// The order of the pointers is the order of the fields in the file. The battery status is read
	// only to keep that order.
	int *const numbers[] = { &ac_status, &battery_status, &battery_flag, &battery_percent, &battery_time };
	for (int *number : numbers) {
		if (!next_word(&ptr, &word) || !parse_int_field(word, number)) {
			return false;
		}
	}
	if (!next_word(&ptr, &word)) {
		return false;
	}
	// The last word is the unit of the time. 90 with "min" becomes 5400 seconds; a product that
	// would overflow becomes INT_MAX.
	if (strcmp(word, "min") == 0) {
		battery_time = battery_time > INT_MAX / 60 ? INT_MAX : battery_time * 60;
	}

	// Must come before the bit tests, because 0xFF also has bits 7 and 3 set and would otherwise
	// read as no battery.
	if (battery_flag == 0xFF) {
		power_state = POWERSTATE_UNKNOWN;
		seconds_left = -1;
		percent_left = -1;
	} else if (battery_flag & (1 << 7)) {
		power_state = POWERSTATE_NO_BATTERY;
		seconds_left = -1;
		percent_left = -1;
	} else {
		if (battery_flag & (1 << 3)) {
			power_state = POWERSTATE_CHARGING;
		} else if (ac_status == 1) {
			power_state = POWERSTATE_CHARGED;
		} else {
			power_state = POWERSTATE_ON_BATTERY;
		}
		percent_left = battery_percent < 0 ? -1 : (battery_percent > 100 ? 100 : battery_percent);
		seconds_left = battery_time < 0 ? -1 : battery_time;
	}
	return true;
}

bool PowerX11::refresh() {
	// The short-circuit keeps later sources from overwriting the values of the first one that
	// succeeds.
	return scan_power_supply_class() || scan_acpi() || scan_apm();
}

PowerState PowerX11::get_power_state() {
	// Each getter scans afresh, so state, time and percentage asked for one after the other may
	// come from different moments. If every source fails, leftovers in the members are not
	// returned.
	return refresh() ? power_state : POWERSTATE_UNKNOWN;
}

int PowerX11::get_power_seconds_left() {
	return refresh() ? seconds_left : -1;
}

int PowerX11::get_power_percent_left() {
	return refresh() ? percent_left : -1;
}
