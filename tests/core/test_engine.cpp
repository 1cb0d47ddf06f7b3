/*
 * Checks the engine object's timing settings, its registry of named singletons and its own global
 * pointer. Constructing an Engine makes it the current one, and destroying it clears the pointer.
 * Bad values are handled in different ways: some setters refuse and report, others clamp, and one
 * accepts anything.
 */
#include "core/engine.h"

#include "core/object.h"
#include "test_utils.h"

#include <gtest/gtest.h>

namespace {

TEST(Engine, TimingSettersClampOrRefuse) {
	Engine engine;
	EXPECT_EQ(Engine::get_singleton(), &engine);
	EXPECT_EQ(engine.get_iterations_per_second(), 60);
	EXPECT_FLOAT_EQ(engine.get_frames_per_second(), 1.0f);
	EXPECT_FLOAT_EQ(engine.get_physics_jitter_fix(), 0.5f);

	QuietReports quiet;
	ReportCapture capture;
	// Zero and negative rates are refused with one report each, and the old value of 60 stays.
	engine.set_iterations_per_second(0);
	engine.set_iterations_per_second(-5);
	EXPECT_EQ(engine.get_iterations_per_second(), 60);
	ASSERT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.last().error, "Condition \"p_ips <= 0\" is true.");
	EXPECT_EQ(capture.last().function, "set_iterations_per_second");
	EXPECT_EQ(capture.last().file, "core/engine.cpp");
	engine.set_iterations_per_second(120);
	EXPECT_EQ(engine.get_iterations_per_second(), 120);

	// Negative values here are clamped to 0 rather than refused; the time scale below keeps its
	// sign.
	engine.set_target_fps(-1);
	EXPECT_EQ(engine.get_target_fps(), 0);
	engine.set_target_fps(30);
	EXPECT_EQ(engine.get_target_fps(), 30);
	engine.set_physics_jitter_fix(-0.5f);
	EXPECT_FLOAT_EQ(engine.get_physics_jitter_fix(), 0.0f);
	engine.set_time_scale(-2.0f);
	EXPECT_FLOAT_EQ(engine.get_time_scale(), -2.0f);
	engine.set_editor_hint(true);
	// Still false although the hint was just set to true.
	EXPECT_FALSE(engine.is_editor_hint());
}

TEST(Engine, SingletonRegistry) {
	Engine engine;
	Object *first = memnew(Object);
	Object *second = memnew(Object);
	engine.add_singleton(Engine::Singleton("Thing", first));
	engine.add_singleton(Engine::Singleton("Thing", second));
	EXPECT_TRUE(engine.has_singleton("Thing"));
	// With a repeated name, the lookup gives the later object while the list keeps both in the
	// order they were added.
	EXPECT_EQ(engine.get_singleton_object("Thing"), second);
	List<Engine::Singleton> all;
	engine.get_singletons(&all);
	ASSERT_EQ(all.size(), 2);
	EXPECT_EQ(all.front()->get().ptr, first);

	QuietReports quiet;
	ReportCapture capture;
	// Asking whether a name exists is silent; fetching a missing one reports and returns null.
	EXPECT_FALSE(engine.has_singleton("Missing"));
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(engine.get_singleton_object("Missing"), nullptr);
	ASSERT_EQ(capture.count(), 1u);
	// NULL is expanded before it is turned into text, and GCC and Clang define it as __null.
	EXPECT_EQ(capture.last().error, "Condition \"!E\" is true. Returned: __null");
	EXPECT_EQ(capture.last().function, "get_singleton_object");
	// The registry holds plain pointers and does not own the objects, so the test frees them.
	memdelete(first);
	memdelete(second);
}

TEST(Engine, DestructionClearsTheSingleton) {
	Engine *engine = memnew(Engine);
	memdelete(engine);
	EXPECT_EQ(Engine::get_singleton(), nullptr);
}

} // namespace
