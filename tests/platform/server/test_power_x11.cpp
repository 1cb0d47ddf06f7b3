/*
 * Feeds the power reader fake system files and checks the state, seconds and percentage it
 * reports. Each test writes files under a test root, or leaves it bare, and query() then builds a
 * reader on that root. The sources covered are sysfs, ACPI and the APM line, with sysfs winning
 * over APM where both exist.
 */
#include "platform/server/power_x11.h"

#include "tests/drivers/unix/unix_test_os.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

// A fixture tree in place of the system's power-supply files.
class PowerX11Test : public testing::Test {
protected:
	TestUnixOS os;

	// Creates each leading part of the path in turn: "proc/acpi/battery" makes proc, then
	// proc/acpi, then proc/acpi/battery. The result of mkdir is ignored because an earlier put may
	// already have made some of them.
	void make_dirs(const std::string &p_path) {
		std::string partial;
		size_t from = 0;
		while (from != std::string::npos) {
			const size_t slash = p_path.find('/', from);
			partial = p_path.substr(0, slash);
			if (!partial.empty()) {
				mkdir(os.path(partial).c_str(), 0700);
			}
			from = slash == std::string::npos ? slash : slash + 1;
		}
	}
	// The path needs a slash, as everything before the last one becomes directories. An existing
	// file is overwritten.
	void put(const std::string &p_path, const std::string &p_content) {
		const size_t slash = p_path.rfind('/');
		make_dirs(p_path.substr(0, slash));
		FILE *f = fopen(os.path(p_path).c_str(), "wb");
		ASSERT_NE(f, nullptr);
		fwrite(p_content.data(), 1, p_content.size(), f);
		fclose(f);
	}
	void sys_battery(const std::string &p_name, const std::string &p_type, const char *p_status, const char *p_capacity, const char *p_time) {
		const std::string dir = "sys/class/power_supply/" + p_name + "/";
		put(dir + "type", p_type);
		if (p_status) {
			put(dir + "status", p_status);
		}
		if (p_capacity) {
			put(dir + "capacity", p_capacity);
		}
		if (p_time) {
			put(dir + "time_to_empty_now", p_time);
		}
	}

	struct Answer {
		PowerState state;
		int seconds;
		int percent;
	};
	Answer query() {
		// A new reader for every query, so no answer can be left over from an earlier set of
		// files.
		PowerX11 power(String(os.root.c_str()));
		Answer answer;
		answer.state = power.get_power_state();
		answer.seconds = power.get_power_seconds_left();
		answer.percent = power.get_power_percent_left();
		return answer;
	}
};

TEST_F(PowerX11Test, SysfsChoosesTheBestBattery) {
	sys_battery("AC", "Mains\n", nullptr, nullptr, nullptr);
	// An APM line that would answer differently is never read.
	put("proc/apm", "1.16 1.2 0x03 0x01 0x00 0x08 99% 10 min\n");
	Answer a = query();
	EXPECT_EQ(a.state, POWERSTATE_NO_BATTERY);
	EXPECT_EQ(a.seconds, -1);
	EXPECT_EQ(a.percent, -1);

	sys_battery("BAT0", "Battery", "Charging\n", "90\n", "9000\n");
	a = query();
	EXPECT_EQ(a.state, POWERSTATE_NO_BATTERY) << "a type without its newline is not a battery";

	// BAT2 wins on its longer time, 7200 against 3600 seconds, although its charge is lower. "Not
	// charging" reads as charged.
	sys_battery("BAT1", "Battery\n", "Discharging\n", "40\n", "3600\n");
	sys_battery("BAT2", "Battery\n", "Not charging\n", "10\n", "7200\n");
	a = query();
	EXPECT_EQ(a.state, POWERSTATE_CHARGED);
	EXPECT_EQ(a.seconds, 7200);
	EXPECT_EQ(a.percent, 10);
}

TEST_F(PowerX11Test, SysfsWithoutTimesUsesTheCharge) {
	// A time of 0 counts as unknown, so charge decides: 150 is capped to 100 and beats 40. The
	// unrecognized status gives the unknown state.
	sys_battery("BAT1", "Battery\n", "Full\n", "40\n", "0\n");
	sys_battery("BAT2", "Battery\n", "Weird\n", "150\n", nullptr);
	Answer a = query();
	EXPECT_EQ(a.state, POWERSTATE_UNKNOWN);
	EXPECT_EQ(a.seconds, -1);
	EXPECT_EQ(a.percent, 100);

	// BAT2 is still chosen, as 70 beats 40, but being marked absent now overrides its status.
	put("sys/class/power_supply/BAT2/present", "0\n");
	put("sys/class/power_supply/BAT2/capacity", "70\n");
	a = query();
	EXPECT_EQ(a.state, POWERSTATE_NO_BATTERY);
	EXPECT_EQ(a.percent, 70);
}

TEST_F(PowerX11Test, AcpiBatteriesAndAdapters) {
	// 2200 of 4400 mAh gives 50 percent.
	put("proc/acpi/battery/BAT0/state", "present: yes\ncharging state: discharging\nremaining capacity: 2200 mAh\n");
	put("proc/acpi/battery/BAT0/info", "present: yes\ndesign capacity: 4400 mAh\n");
	put("proc/acpi/ac_adapter/AC/state", "state: off-line\n");
	Answer a = query();
	EXPECT_EQ(a.state, POWERSTATE_ON_BATTERY);
	EXPECT_EQ(a.seconds, -1);
	EXPECT_EQ(a.percent, 50);

	// The adapter being on-line outweighs the battery's "discharging", and the extra spaces before
	// the value are skipped.
	put("proc/acpi/ac_adapter/AC/state", "state:   on-line\n");
	EXPECT_EQ(query().state, POWERSTATE_CHARGED);

	put("proc/acpi/battery/BAT0/state", "present: yes\ncharging state: charging\nremaining capacity: 2200 mAh\n");
	// A design capacity of zero cannot be divided by; the expected percentage is 0.
	put("proc/acpi/battery/BAT0/info", "design capacity: 0 mAh\n");
	a = query();
	EXPECT_EQ(a.state, POWERSTATE_CHARGING);
	EXPECT_EQ(a.percent, 0);

	put("proc/acpi/battery/BAT0/state", "present: no\n");
	EXPECT_EQ(query().state, POWERSTATE_NO_BATTERY);
}

TEST_F(PowerX11Test, ApmLine) {
	// The fourth and sixth words decide the state. 95 min becomes 95 * 60 = 5700 seconds, 150% is
	// capped to 100, and a negative time or percentage comes back as -1.
	struct Case {
		const char *line;
		PowerState state;
		int seconds;
		int percent;
	} cases[] = {
		{ "1.16 1.2 0x03 0x01 0x00 0xff 87% 95 min\n", POWERSTATE_UNKNOWN, -1, -1 },
		{ "1.16 1.2 0x03 0x01 0x00 0x80 87% 95 min\n", POWERSTATE_NO_BATTERY, -1, -1 },
		{ "1.16 1.2 0x03 0x00 0x00 0x08 87% 95 min\n", POWERSTATE_CHARGING, 5700, 87 },
		{ "1.16 1.2 0x03 0x01 0x00 0x01 87% 95 min\n", POWERSTATE_CHARGED, 5700, 87 },
		{ "1.16 1.2 0x03 0x00 0x00 0x01 150% -1 sec\n", POWERSTATE_ON_BATTERY, -1, 100 },
		{ "1.16 1.2 0x03 0x00 0x00 0x01 -1% 300 sec\n", POWERSTATE_ON_BATTERY, 300, -1 },
		// Eight words: no answer, so the neutral values.
		{ "1.16 1.2 0x03 0x01 0x00 0x01 87% 95\n", POWERSTATE_UNKNOWN, -1, -1 },
	};
	for (const Case &c : cases) {
		put("proc/apm", c.line);
		const Answer a = query();
		EXPECT_EQ(a.state, c.state) << c.line;
		EXPECT_EQ(a.seconds, c.seconds) << c.line;
		EXPECT_EQ(a.percent, c.percent) << c.line;
	}
}

TEST_F(PowerX11Test, NoSourceGivesNeutralValues) {
	const Answer a = query();
	EXPECT_EQ(a.state, POWERSTATE_UNKNOWN);
	EXPECT_EQ(a.seconds, -1);
	EXPECT_EQ(a.percent, -1);
	PowerX11 power(String(os.root.c_str()));
	// With no source to read, refresh() itself returns false, while the getters above still
	// answer.
	EXPECT_FALSE(power.refresh());
}

} // namespace
