/*
 * Answers monitor queries by reading the engine, the message queue and the object and resource
 * registries at the moment of the call, while the two frame times are values stored earlier
 * through the setters. Monitors with no source read 0. The binding step exposes get_monitor and
 * the monitor numbers to scripts, so names and enum have to stay in step.
 */
#include "main/performance.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/message_queue.h"
#include "core/method_bind_ext.inc"
#include "core/resource.h"

Performance *Performance::singleton = nullptr;

Performance::Performance() {
	// The first instance keeps the singleton; a later one works but is not published, and its
	// destructor leaves the pointer alone.
	if (!singleton) {
		singleton = this;
	}
}

Performance::~Performance() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

float Performance::get_monitor(Monitor p_monitor) const {
	switch (p_monitor) {
		case TIME_FPS: {
			const Engine *engine = Engine::get_singleton();
			return engine ? engine->get_frames_per_second() : 0;
		}
		case TIME_PROCESS:
			return _process_time;
		case TIME_PHYSICS_PROCESS:
			return _physics_process_time;
		case MEMORY_STATIC:
		case MEMORY_DYNAMIC:
		case MEMORY_STATIC_MAX:
		case MEMORY_DYNAMIC_MAX:
			// The allocator keeps no memory statistics.
			return 0;
		case MEMORY_MESSAGE_BUFFER_MAX: {
			// The peak use of the queue, not its current fill; 0 while there is no queue.
			const MessageQueue *queue = MessageQueue::get_singleton();
			return queue ? float(queue->get_peak_used_bytes()) : 0;
		}
		case OBJECT_COUNT:
			return float(ObjectDB::get_object_count());
		case OBJECT_RESOURCE_COUNT:
			return float(ResourceCache::cached_count());
		// Scene tree, visual server, physics servers and audio server are not
		// part of the engine yet: their monitors read 0, as for a missing
		// server.
		default:
			return 0;
	}
}

void Performance::register_bindings() {
	ClassDB::bind_native_method("get_monitor", &Performance::get_monitor);

	// The position in this table is the constant's value, so the order must match the Monitor
	// enum: "OBJECT_COUNT" is at index 8. A new monitor needs its name at the same place, since a
	// table left one short would end in a null pointer.
	static const char *const names[MONITOR_MAX + 1] = {
		"TIME_FPS",
		"TIME_PROCESS",
		"TIME_PHYSICS_PROCESS",
		"MEMORY_STATIC",
		"MEMORY_DYNAMIC",
		"MEMORY_STATIC_MAX",
		"MEMORY_DYNAMIC_MAX",
		"MEMORY_MESSAGE_BUFFER_MAX",
		"OBJECT_COUNT",
		"OBJECT_RESOURCE_COUNT",
		"OBJECT_NODE_COUNT",
		"OBJECT_ORPHAN_NODE_COUNT",
		"RENDER_OBJECTS_IN_FRAME",
		"RENDER_VERTICES_IN_FRAME",
		"RENDER_MATERIAL_CHANGES_IN_FRAME",
		"RENDER_SHADER_CHANGES_IN_FRAME",
		"RENDER_SURFACE_CHANGES_IN_FRAME",
		"RENDER_DRAW_CALLS_IN_FRAME",
		"RENDER_2D_ITEMS_IN_FRAME",
		"RENDER_2D_DRAW_CALLS_IN_FRAME",
		"RENDER_VIDEO_MEM_USED",
		"RENDER_TEXTURE_MEM_USED",
		"RENDER_VERTEX_MEM_USED",
		"RENDER_USAGE_VIDEO_MEM_TOTAL",
		"PHYSICS_2D_ACTIVE_OBJECTS",
		"PHYSICS_2D_COLLISION_PAIRS",
		"PHYSICS_2D_ISLAND_COUNT",
		"PHYSICS_3D_ACTIVE_OBJECTS",
		"PHYSICS_3D_COLLISION_PAIRS",
		"PHYSICS_3D_ISLAND_COUNT",
		"AUDIO_OUTPUT_LATENCY",
		"MONITOR_MAX",
	};
	// The bound is inclusive because MONITOR_MAX itself is bound as a constant too.
	for (int i = 0; i <= MONITOR_MAX; i++) {
		ClassDB::bind_integer_constant(get_class_static(), "Monitor", names[i], i);
	}
}
