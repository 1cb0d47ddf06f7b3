/*
 * Checks that monitor values follow their sources: the times written into a Performance object,
 * the live object count and the message queue's peak. The first instance created becomes the
 * singleton and keeps that role while a second one exists. The last test reaches the same data
 * through ClassDB constants and a call by name.
 */
#include "main/performance.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/message_queue.h"
#include "test_utils.h"

#include <gtest/gtest.h>

namespace {

TEST(Performance, MonitorsReadTheEngineState) {
	Engine engine;
	Performance *performance = memnew(Performance);
	EXPECT_EQ(Performance::get_singleton(), performance);

	EXPECT_FLOAT_EQ(performance->get_monitor(Performance::TIME_FPS), 1.0f);
	EXPECT_FLOAT_EQ(performance->get_monitor(Performance::TIME_PROCESS), 0.0f);
	EXPECT_FLOAT_EQ(performance->get_monitor(Performance::TIME_PHYSICS_PROCESS), 0.0f);
	performance->set_process_time(0.25f);
	performance->set_physics_process_time(0.125f);
	EXPECT_FLOAT_EQ(performance->get_monitor(Performance::TIME_PROCESS), 0.25f);
	EXPECT_FLOAT_EQ(performance->get_monitor(Performance::TIME_PHYSICS_PROCESS), 0.125f);

	// Other objects are alive already, so the count is compared with this baseline and not with a
	// fixed number.
	const float objects = performance->get_monitor(Performance::OBJECT_COUNT);
	Object *extra = memnew(Object);
	EXPECT_FLOAT_EQ(performance->get_monitor(Performance::OBJECT_COUNT), objects + 1);
	memdelete(extra);

	{
		MessageQueue queue(1);
		Object *target = memnew(Object);
		// The notification is addressed by instance id, so the target is kept alive until the
		// flush has run.
		queue.push_notification(target->get_instance_id(), 5);
		queue.flush();
		// The queue is empty by now, yet the value stays above zero because it is a peak and not
		// the current use.
		EXPECT_FLOAT_EQ(performance->get_monitor(Performance::MEMORY_MESSAGE_BUFFER_MAX), float(queue.get_peak_used_bytes()));
		EXPECT_GT(performance->get_monitor(Performance::MEMORY_MESSAGE_BUFFER_MAX), 0.0f);
		memdelete(target);
	}

	// Memory statistics are not kept; monitors without their server read
	// 0, as do values outside the monitors, without a report.
	ReportCapture capture;
	// 31 is MONITOR_MAX, the first value past the last monitor; -1 covers the other end of the
	// range.
	for (int monitor : { int(Performance::MEMORY_STATIC), int(Performance::MEMORY_DYNAMIC_MAX), int(Performance::OBJECT_NODE_COUNT), int(Performance::RENDER_DRAW_CALLS_IN_FRAME), int(Performance::AUDIO_OUTPUT_LATENCY), 31, 1000, -1 }) {
		EXPECT_FLOAT_EQ(performance->get_monitor(Performance::Monitor(monitor)), 0.0f) << monitor;
	}
	EXPECT_EQ(capture.count(), 0u);

	// A second instance reads the same sources but is not the one the
	// frame loop writes.
	Performance *scripted = memnew(Performance);
	EXPECT_EQ(Performance::get_singleton(), performance);
	// The singleton still holds 0.25 here, so a zero shows that the times are stored per instance.
	EXPECT_FLOAT_EQ(scripted->get_monitor(Performance::TIME_PROCESS), 0.0f);
	memdelete(scripted);
	memdelete(performance);
	EXPECT_EQ(Performance::get_singleton(), nullptr);
}

TEST(Performance, ScriptInterface) {
	Performance *performance = memnew(Performance);
	// TIME_FPS is itself 0, so the returned value alone would not prove that the constant is
	// registered.
	bool found = false;
	EXPECT_EQ(ClassDB::get_integer_constant("Performance", "TIME_FPS", &found), 0);
	EXPECT_TRUE(found);
	EXPECT_EQ(ClassDB::get_integer_constant("Performance", "AUDIO_OUTPUT_LATENCY", &found), 30);
	EXPECT_EQ(ClassDB::get_integer_constant("Performance", "MONITOR_MAX", &found), 31);
	const List<StringName> *monitors = ClassDB::get_enum_constants("Performance", "Monitor");
	ASSERT_NE(monitors, nullptr);
	// Monitors 0 to 30 make 31 constants, and MONITOR_MAX is listed as well, which gives 32.
	EXPECT_EQ(monitors->size(), 32);

	Variant monitor = int(Performance::TIME_PROCESS);
	const Variant *args[] = { &monitor };
	Variant::CallError error;
	performance->set_process_time(0.5f);
	// 0.5 has an exact binary form, so it passes from float through Variant to double without
	// rounding.
	EXPECT_DOUBLE_EQ(double(performance->call("get_monitor", args, 1, error)), 0.5);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	memdelete(performance);
}

} // namespace
