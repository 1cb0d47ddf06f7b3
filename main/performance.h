#pragma once

// The state of the running engine as one number per monitor: frame rate and
// times, object counts, render, physics and audio statistics.
//
//     Performance *performance = Performance::get_singleton();
//     float fps = performance->get_monitor(Performance::TIME_FPS);
//
// Set-up makes one instance and publishes it as the "Performance" singleton;
// the frame loop writes its two frame times once a second.

#include "core/object.h"

class Performance : public Object {
	OVCLASS(Performance, Object);

	// The instance set-up made, the one the frame loop writes.
	static Performance *singleton;

	// Seconds: the longest idle step and the longest single physics step of
	// the last measured second.
	float _process_time = 0;
	float _physics_process_time = 0;

protected:
	static void register_bindings();

public:
	// Fixed width, so any integer a script passes is a valid value to test.
	enum Monitor : int32_t {
		TIME_FPS,
		TIME_PROCESS,
		TIME_PHYSICS_PROCESS,
		MEMORY_STATIC,
		MEMORY_DYNAMIC,
		MEMORY_STATIC_MAX,
		MEMORY_DYNAMIC_MAX,
		MEMORY_MESSAGE_BUFFER_MAX,
		OBJECT_COUNT,
		OBJECT_RESOURCE_COUNT,
		OBJECT_NODE_COUNT,
		OBJECT_ORPHAN_NODE_COUNT,
		RENDER_OBJECTS_IN_FRAME,
		RENDER_VERTICES_IN_FRAME,
		RENDER_MATERIAL_CHANGES_IN_FRAME,
		RENDER_SHADER_CHANGES_IN_FRAME,
		RENDER_SURFACE_CHANGES_IN_FRAME,
		RENDER_DRAW_CALLS_IN_FRAME,
		RENDER_2D_ITEMS_IN_FRAME,
		RENDER_2D_DRAW_CALLS_IN_FRAME,
		RENDER_VIDEO_MEM_USED,
		RENDER_TEXTURE_MEM_USED,
		RENDER_VERTEX_MEM_USED,
		RENDER_USAGE_VIDEO_MEM_TOTAL,
		PHYSICS_2D_ACTIVE_OBJECTS,
		PHYSICS_2D_COLLISION_PAIRS,
		PHYSICS_2D_ISLAND_COUNT,
		PHYSICS_3D_ACTIVE_OBJECTS,
		PHYSICS_3D_COLLISION_PAIRS,
		PHYSICS_3D_ISLAND_COUNT,
		AUDIO_OUTPUT_LATENCY,
		MONITOR_MAX
	};

	// The first instance made, normally set-up's; null when none lives.
	static Performance *get_singleton() { return singleton; }

	// The monitor's value; 0 for a value outside the monitors.
	float get_monitor(Monitor p_monitor) const;

	// Written by the frame loop once a second.
	void set_process_time(float p_seconds) { _process_time = p_seconds; }
	void set_physics_process_time(float p_seconds) { _physics_process_time = p_seconds; }

	Performance();
	~Performance() override;
};
