#pragma once

// Plans the physics steps of each frame so that simulated time follows the
// wall clock without jitter: the step count stays close to what the last
// frames took, and the idle step is clamped so that the two never drift
// apart by more than one physics step.
//
//     timer.set_frame_start(now_usec);
//     FrameSteps steps = timer.next_frame_steps(1.0f / 60, 60, 0.5f);
//     for (int i = 0; i < steps.physics_steps; i++) { /* one physics step */ }

#include "core/typedefs.h"

// The plan of one frame.
struct FrameSteps {
	float idle_step = 0;
	int physics_steps = 0;
	float interpolation_fraction = 0;
};

class FrameStepTimer {
public:
	static constexpr int STEP_HISTORY_LENGTH = 12;

private:
	uint64_t previous_frame_usec = 0;
	uint64_t current_frame_usec = 0;
	// Simulated seconds not yet covered by physics steps.
	float unconsumed_time = 0;
	// Seconds the clamps took from (or added to) the last idle step.
	float step_deficit = 0;
	// Entry k: steps taken over the last k+1 frames, and the typical count.
	int taken_window_steps[STEP_HISTORY_LENGTH];
	int typical_window_steps[STEP_HISTORY_LENGTH];
	// -1 follows the wall clock; otherwise each frame lasts 1/rate seconds.
	int fixed_step_rate = 0;

	// The range of the average steps per frame the history allows; the
	// window length over which it holds goes to r_window.
	void average_step_bounds(float &r_min, float &r_max, int &r_window) const;

public:
	// Both ticks of the clock; done once before the first frame.
	void start(uint64_t p_now_usec);
	void set_frame_start(uint64_t p_now_usec) { current_frame_usec = p_now_usec; }
	void set_fixed_step_rate(int p_rate) { fixed_step_rate = p_rate; }

	// The idle step, physics step count and interpolation fraction of the
	// frame that starts at the tick given to set_frame_start. The jitter fix
	// is in physics steps.
	FrameSteps next_frame_steps(float p_step_length, int p_rate, float p_jitter_fix);

	FrameStepTimer();
};
