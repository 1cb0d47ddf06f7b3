#include "main/main_timer_sync.h"

#include <gtest/gtest.h>

namespace {

constexpr float STEP = 1.0f / 60;

// Runs frames of the given lengths in microseconds and sums the plans.
struct FrameRun {
	FrameStepTimer timer;
	uint64_t now = 1000000;
	int physics_steps = 0;
	double idle_time = 0;

	FrameRun() { timer.start(now); }

	FrameSteps frame(uint64_t p_usec, int p_fixed_rate = -1) {
		now += p_usec;
		timer.set_frame_start(now);
		timer.set_fixed_step_rate(p_fixed_rate);
		const FrameSteps steps = timer.next_frame_steps(STEP, 60, 0.5f);
		physics_steps += steps.physics_steps;
		idle_time += steps.idle_step;
		return steps;
	}
};

TEST(FrameStepTimerTest, FramesAtThePhysicsRateTakeOneStepEach) {
	FrameRun run;
	// The first frames settle the history.
	for (int i = 0; i < 20; i++) {
		run.frame(16667);
	}
	for (int i = 0; i < 100; i++) {
		const FrameSteps steps = run.frame(16667);
		EXPECT_EQ(steps.physics_steps, 1);
		EXPECT_NEAR(steps.idle_step, STEP, 0.0005);
		EXPECT_GE(steps.interpolation_fraction, 0.0f);
		EXPECT_LE(steps.interpolation_fraction, 1.0f);
	}
}

// Physics time may trail the idle time by less than one step, and the idle
// time the wall clock by the jitter fix (half a step here).
constexpr double PHYSICS_TOLERANCE = 1.5 * STEP + 0.0001;

TEST(FrameStepTimerTest, SimulatedTimeFollowsTheWallClock) {
	FrameRun run;
	// Uneven frames: 5 ms, 30 ms and 12 ms in turn.
	const uint64_t lengths[] = { 5000, 30000, 12000 };
	uint64_t elapsed = 0;
	for (int i = 0; i < 300; i++) {
		run.frame(lengths[i % 3]);
		elapsed += lengths[i % 3];
		EXPECT_NEAR(run.physics_steps * STEP, elapsed / 1000000.0, PHYSICS_TOLERANCE) << "frame " << i;
		EXPECT_NEAR(run.idle_time, elapsed / 1000000.0, 0.5 * STEP + 0.0001) << "frame " << i;
		EXPECT_GE(run.idle_time - run.physics_steps * STEP, -0.0001);
	}
}

TEST(FrameStepTimerTest, AFixedRateIgnoresTheWallClock) {
	FrameRun run;
	for (int i = 0; i < 50; i++) {
		// A second of wall-clock time per frame changes nothing.
		const FrameSteps steps = run.frame(1000000, 60);
		EXPECT_EQ(steps.physics_steps, 1);
		EXPECT_FLOAT_EQ(steps.idle_step, STEP);
	}
	// At 10 frames per second each frame covers six physics steps, more
	// than the per-frame limit of the frame loop would allow.
	FrameRun slow;
	for (int i = 0; i < 20; i++) {
		slow.frame(0, 10);
	}
	const FrameSteps steps = slow.frame(0, 10);
	EXPECT_EQ(steps.physics_steps, 6);
	EXPECT_NEAR(steps.idle_step, 0.1, 0.0001);
}

TEST(FrameStepTimerTest, AStallIsCoveredByManySteps) {
	FrameRun run;
	for (int i = 0; i < 20; i++) {
		run.frame(16667);
	}
	const int before = run.physics_steps;
	// 200 ms at 60 steps per second: about twelve steps at once, the jitter
	// fix may leave one for the next frame.
	const FrameSteps steps = run.frame(200000);
	EXPECT_GE(steps.physics_steps, 11);
	EXPECT_LE(steps.physics_steps, 12);
	run.frame(16667);
	EXPECT_NEAR((run.physics_steps - before) * STEP, 0.216667, PHYSICS_TOLERANCE);
}

} // namespace
