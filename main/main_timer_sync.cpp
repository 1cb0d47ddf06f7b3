/*
 * Turns the uneven time between frames into a steady number of physics steps and an idle step that
 * agrees with it. next_frame_steps first picks a count near what the step history predicts, then
 * records it, and finally clamps the idle step by the history, the jitter fix and the physics
 * clock, in that order. Time left over stays in unconsumed_time, and what the clamps changed goes
 * into the next frame through step_deficit. The tick of each frame must be set before its plan is
 * asked for.
 */
#include "main/main_timer_sync.h"

#include <cmath>

namespace {

// The lower bound wins when the bounds cross.
float clamp_step(float p_value, float p_min, float p_max) {
	if (p_min > p_value) {
		return p_min;
	}
	return p_value < p_max ? p_value : p_max;
}

} // namespace

// Entry k starts as k steps over k+1 frames, so the first frame gets low = high = 1: a new timer
// expects one step per frame.
FrameStepTimer::FrameStepTimer() {
	for (int i = 0; i < STEP_HISTORY_LENGTH; i++) {
		taken_window_steps[i] = i;
		typical_window_steps[i] = i;
	}
}

void FrameStepTimer::start(uint64_t p_now_usec) {
	previous_frame_usec = p_now_usec;
	current_frame_usec = p_now_usec;
}

void FrameStepTimer::average_step_bounds(float &r_min, float &r_max, int &r_window) const {
	r_min = float(typical_window_steps[0]);
	r_max = r_min + 1;
	// A window of k+1 frames with n typical steps allows an average from n/(k+1) to (n+1)/(k+1).
	// The ranges are intersected until one contradicts the shorter windows.
	for (int k = 1; k < STEP_HISTORY_LENGTH; k++) {
		const float window_min = float(typical_window_steps[k]) / float(k + 1);
		if (window_min > r_max) {
			r_window = k;
			return;
		}
		r_min = MAX(r_min, window_min);
		const float window_max = float(typical_window_steps[k] + 1) / float(k + 1);
		if (r_min > window_max) {
			r_window = k;
			return;
		}
		r_max = MIN(r_max, window_max);
	}
	r_window = STEP_HISTORY_LENGTH;
}

FrameSteps FrameStepTimer::next_frame_steps(float p_step_length, int p_rate, float p_jitter_fix) {
	float raw_step;
	if (fixed_step_rate == -1) {
		raw_step = float(double(current_frame_usec - previous_frame_usec) / 1000000.0);
	} else {
		raw_step = float(1.0 / fixed_step_rate);
	}
	previous_frame_usec = current_frame_usec;

	const float wanted = raw_step + step_deficit;
	unconsumed_time += wanted;

	const float product = unconsumed_time * float(p_rate);
	int count = int(std::floor(product));

	// The bounds of a typical count, from the history of the last frames.
	int low = typical_window_steps[0];
	int high = low + 1;
	bool update_typical = false;
	for (int k = 0; k < STEP_HISTORY_LENGTH - 1; k++) {
		// The typical total of k+2 frames less the steps taken in the last k+1 leaves left or
		// left+1 for this frame.
		const int left = typical_window_steps[k + 1] - taken_window_steps[k];
		if (left > high || left + 1 < low) {
			update_typical = true;
			break;
		}
		low = MAX(low, left);
		high = MIN(high, left + 1);
	}

	// At 60 steps per second, 0.016 s gives 0.96 and floors to 0; with low at 1 and a jitter fix
	// of 0.5 the frame still takes 1 step.
	if (count < low) {
		const int jittered = int(std::floor(product + p_jitter_fix));
		if (jittered < low) {
			count = jittered;
			update_typical = true;
		} else {
			count = low;
		}
	} else if (count > high) {
		const int jittered = int(std::floor(product - p_jitter_fix));
		if (jittered > high) {
			count = jittered;
			update_typical = true;
		} else {
			count = high;
		}
	}

	unconsumed_time -= float(count) * p_step_length;

	// Runs from the longest window down, as each entry needs the old value of its shorter
	// neighbour.
	for (int k = STEP_HISTORY_LENGTH - 2; k >= 0; k--) {
		taken_window_steps[k + 1] = taken_window_steps[k] + count;
	}
	taken_window_steps[0] = count;

	if (update_typical) {
		for (int k = STEP_HISTORY_LENGTH - 1; k >= 0; k--) {
			if (typical_window_steps[k] > taken_window_steps[k]) {
				typical_window_steps[k] = taken_window_steps[k];
			} else if (typical_window_steps[k] < taken_window_steps[k] - 1) {
				typical_window_steps[k] = taken_window_steps[k] - 1;
			}
		}
	}

	float idle = wanted;
	const double offset = double(idle - unconsumed_time);

	float average_min, average_max;
	int window;
	average_step_bounds(average_min, average_max, window);
	if (window > 3) {
		idle = clamp_step(idle, average_min * p_step_length, average_max * p_step_length);
	}
	idle = clamp_step(idle, wanted - p_jitter_fix * p_step_length, wanted + p_jitter_fix * p_step_length);
	// Applied last so that it overrides the other clamps: unconsumed_time ends between 0 and one
	// step, which keeps the interpolation fraction between 0 and 1.
	idle = clamp_step(idle, float(offset), float(offset + p_step_length));

	unconsumed_time = float(double(idle) - offset);
	step_deficit = wanted - idle;

	FrameSteps steps;
	steps.idle_step = idle;
	steps.physics_steps = count;
	steps.interpolation_fraction = unconsumed_time / p_step_length;
	return steps;
}
