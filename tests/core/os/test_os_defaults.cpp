/*
 * Checks the answers OS gives when a platform overrides little or nothing: driver names, frame
 * pacing, date text, exit code and neutral defaults. PacedOS replaces the clock, sleep and date
 * sources with plain fields, so delays can be compared to the microsecond without waiting. The
 * last test uses the Unix class and a real temporary directory to see missing folders created.
 */
#include "core/os/dir_access.h"
#include "core/os/os.h"
#include "drivers/unix/os_unix.h"

#include "test_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// A clock that only moves when told, and sleeps that are recorded.
class PacedOS : public OS {
public:
	// Mutable because the overrides that read and move the clock are const.
	mutable uint64_t ticks = 0;
	mutable std::vector<uint32_t> sleeps;
	DateInfo date;
	TimeInfo time;
	// Offset from UTC in minutes.
	int bias = 0;

	uint64_t get_ticks_usec() const override { return ticks; }
	// Moves the clock by exactly the time asked for, so the next delay starts from a known tick.
	void delay_usec(uint32_t p_usec) const override {
		sleeps.push_back(p_usec);
		ticks += p_usec;
	}
	DateInfo get_date(bool) const override { return date; }
	TimeInfo get_time(bool) const override { return time; }
	TimeZoneInfo get_time_zone_info() const override {
		TimeZoneInfo info;
		info.bias = bias;
		return info;
	}
};

TEST(OSDefaultsTest, DriverNames) {
	OS os;
	EXPECT_EQ(os.get_video_driver_count(), 2);
	EXPECT_STREQ(os.get_video_driver_name(0), "GLES3");
	// A video index out of range falls back to the first name without failing, unlike the audio
	// lookup below.
	EXPECT_STREQ(os.get_video_driver_name(5), "GLES3");
	EXPECT_STREQ(os.get_video_driver_name(1), "GLES2");
	EXPECT_STREQ(os.get_audio_driver_name(0), "Dummy");

	QuietReports quiet;
	ReportCapture capture;
	EXPECT_STREQ(os.get_audio_driver_name(1), "");
	// Two reports from one call: the index check in get_driver, then the null driver it returned.
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.reports[0].function, "get_driver");
	EXPECT_EQ(capture.reports[1].error, "Condition \"!driver\" is true. Returned: \"\"");
}

// Each call moves a target tick on by the delay and sleeps only if the target is then ahead of the
// clock. The target is read through a static function, so it is not tied to this one object.
TEST(OSDefaultsTest, TheDynamicDelayPacesFramesAgainstATargetTick) {
	PacedOS os;
	os.ticks = 1000000;
	os.set_low_processor_usage_mode_sleep_usec(6900);

	// Not drawn, target 60: the larger of the two, 16666 microseconds.
	const uint64_t target_before = OS::get_frame_delay_target_tick();
	os.add_frame_delay(false, 0, 60);
	// A target far behind the clock is pulled back to one delay before now.
	ASSERT_EQ(os.sleeps.size(), 0u);
	EXPECT_EQ(OS::get_frame_delay_target_tick(), os.ticks - 16666);
	(void)target_before;

	// The target goes from 983334 to 1000000, which is exactly now, so there is no sleep. The next
	// call moves it to 1016666 and sleeps the 16666 difference.
	os.add_frame_delay(false, 0, 60);
	EXPECT_TRUE(os.sleeps.empty());
	os.add_frame_delay(false, 0, 60);
	ASSERT_EQ(os.sleeps.size(), 1u);
	EXPECT_EQ(os.sleeps[0], 16666u);

	// No target rate: the low-processor sleep alone.
	os.sleeps.clear();
	// Clock and target both stand at 1016666, so the new target is 6900 ahead and the sleep is
	// exact.
	os.add_frame_delay(false, 0, 0);
	ASSERT_EQ(os.sleeps.size(), 1u);
	EXPECT_EQ(os.sleeps[0], 6900u);

	// Drawn, not in low-processor mode, no target: only the fixed delay.
	os.sleeps.clear();
	// The fixed delay is given in milliseconds, so 3 becomes 3000 microseconds.
	os.add_frame_delay(true, 3, 0);
	ASSERT_EQ(os.sleeps.size(), 1u);
	EXPECT_EQ(os.sleeps[0], 3000u);

	// Target 30 with the default 6900: 33333 microseconds.
	os.sleeps.clear();
	os.ticks += 1000000;
	// The clock has jumped a second past the target. The first call pulls the target to one delay
	// before now, the second brings it level, and only the third sleeps: 1000000 / 30 = 33333.
	os.add_frame_delay(false, 0, 30);
	os.add_frame_delay(false, 0, 30);
	os.add_frame_delay(false, 0, 30);
	ASSERT_FALSE(os.sleeps.empty());
	EXPECT_EQ(os.sleeps.back(), 33333u);
}

// With true the text ends in Z and no offset is added. Otherwise the bias is split into hours and
// minutes: 330 gives +0530 and -300 gives -0500. A zero bias is written +0000, not Z.
TEST(OSDefaultsTest, IsoDateTimeText) {
	PacedOS os;
	os.date.year = 2024;
	os.date.month = OS::MONTH_MARCH;
	os.date.day = 5;
	os.time.hour = 7;
	os.time.min = 8;
	os.time.sec = 9;
	EXPECT_EQ(os.get_iso_datetime_text(true), "2024-03-05T07:08:09Z");
	os.bias = 330;
	EXPECT_EQ(os.get_iso_datetime_text(false), "2024-03-05T07:08:09+0530");
	os.bias = -300;
	EXPECT_EQ(os.get_iso_datetime_text(false), "2024-03-05T07:08:09-0500");
	os.bias = 0;
	EXPECT_EQ(os.get_iso_datetime_text(false), "2024-03-05T07:08:09+0000");
}

TEST(OSDefaultsTest, ExitCodeAndNeutralAnswers) {
	OS os;
	EXPECT_FALSE(os.is_custom_exit_code());
	EXPECT_EQ(os.get_exit_code(), 0);
	// Setting a code also raises the custom flag, which tells a chosen code from the default 0.
	os.set_exit_code(3);
	EXPECT_TRUE(os.is_custom_exit_code());
	EXPECT_EQ(os.get_exit_code(), 3);

	EXPECT_EQ(os.get_low_processor_usage_mode_sleep_usec(), 10000);
	EXPECT_EQ(os.get_model_name(), "GenericDevice");
	EXPECT_EQ(os.get_joy_guid(0), "Default Joypad");
	EXPECT_EQ(os.get_power_state(), POWERSTATE_UNKNOWN);
	EXPECT_EQ(os.get_power_seconds_left(), -1);
	EXPECT_EQ(os.get_system_dir(OS::SYSTEM_DIR_MUSIC), ".");
	EXPECT_TRUE(os.can_use_threads());

	QuietReports quiet;
	// One capture serves the calls below, so last() must be checked right after the call it
	// belongs to.
	ReportCapture capture;
	EXPECT_EQ(os.get_unique_id(), "");
	EXPECT_EQ(capture.last().error, "Method failed. Returning: \"\"");
	EXPECT_EQ(os.get_connected_midi_inputs().size(), 0);
	EXPECT_EQ(capture.last().error, "Method failed. Returning: list");
	EXPECT_EQ(os.dialog_input_text("t", "d", "p", nullptr, "cb"), FAILED);
	EXPECT_EQ(capture.last().error, "Condition \"!p_obj\" is true. Returned: FAILED");
	os.vibrate_handheld();
	EXPECT_EQ(capture.last().error, "vibrate_handheld() only works with Android and iOS");
	EXPECT_EQ(capture.last().kind, ERROR_KIND_WARNING);
}

} // namespace

namespace {

class UserDirOS : public OS_Unix {
public:
	String dir;
	String get_user_data_dir() const override { return dir; }
};

TEST(OSDefaultsTest, EnsureUserDataDirCreatesTheMissingParents) {
	// mkdtemp writes the final name over the X characters, so this must be a writable array and
	// not a pointer to a literal.
	char base_template[] = "/tmp/orvik_user_dir_XXXXXX";
	ASSERT_NE(mkdtemp(base_template), nullptr);
	UserDirOS os;
	os.initialize_core();
	String base;
	base.decode_utf8(base_template);
	// The base was only just created and is empty, so a, b and c must each be made.
	os.dir = base.plus_file("a/b/c");
	os.ensure_user_data_dir();
	// A non-null result proves the directory exists. The caller owns the object and has to delete
	// it.
	DirAccess *da = DirAccess::open(os.dir);
	ASSERT_NE(da, nullptr);
	memdelete(da);
	// A second call finds it and changes nothing.
	os.ensure_user_data_dir();
	const String cleanup = "rm -rf '" + base + "'";
	EXPECT_EQ(system(cleanup.encode_utf8().char_ptr()), 0);
}

} // namespace
