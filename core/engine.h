#pragma once

// The process-wide record of frame timing and engine-wide switches, and the
// registry of named singleton objects that script languages publish.
//
//     Engine *engine = memnew(Engine);       // once, first thing in set-up
//     engine->add_singleton(Engine::Singleton("Performance", performance));
//     Object *p = Engine::get_singleton()->get_singleton_object("Performance");
//
// Engine is a plain record, not an Object: it is freed with memdelete.

#include "core/list.h"
#include "core/map.h"
#include "core/string_name.h"
#include "core/typedefs.h"

class Array;
class Dictionary;
class Object;

class Engine {
public:
	// One published singleton; the object is not owned.
	struct Singleton {
		StringName name;
		Object *ptr = nullptr;

		Singleton(const StringName &p_name = StringName(), Object *p_ptr = nullptr) :
				name(p_name), ptr(p_ptr) {}
	};

private:
	// Set-up and the frame loop write the timing fields directly.
	friend class Main;

	uint64_t frames_drawn = 0;
	uint32_t _frame_delay = 0;
	uint64_t _frame_ticks = 0;
	float _frame_step = 0;
	int ips = 60;
	float physics_jitter_fix = 0.5;
	float _fps = 1;
	int _target_fps = 0;
	float _time_scale = 1.0;
	bool _pixel_snap = false;
	uint64_t _physics_frames = 0;
	float _physics_interpolation_fraction = 0.0f;
	uint64_t _idle_frames = 0;
	bool _in_physics = false;

	List<Singleton> singletons;
	Map<StringName, Object *> singleton_ptrs;

	bool editor_hint = false;

	static Engine *singleton;

public:
	static Engine *get_singleton();

	// Physics steps per second; 0 or below is refused.
	virtual void set_iterations_per_second(int p_ips);
	virtual int get_iterations_per_second() const;

	// Frames per second to aim for; 0 means no target, negative becomes 0.
	virtual void set_target_fps(int p_fps);
	virtual int get_target_fps() const;

	// The frames counted in the last measured second.
	virtual float get_frames_per_second() const { return _fps; }

	// In physics steps; negative becomes 0.
	void set_physics_jitter_fix(float p_threshold);
	float get_physics_jitter_fix() const;

	// Stored as given: zero and negative scales are allowed.
	void set_time_scale(float p_scale);
	float get_time_scale() const;

	uint64_t get_frames_drawn() const { return frames_drawn; }
	uint64_t get_idle_frames() const { return _idle_frames; }
	uint64_t get_physics_frames() const { return _physics_frames; }
	float get_physics_interpolation_fraction() const { return _physics_interpolation_fraction; }
	bool is_in_physics_frame() const { return _in_physics; }
	// Whether 2D positions snap to whole pixels.
	bool get_use_pixel_snap() const { return _pixel_snap; }

	// The engine runs without an editor: the hint is always false.
	void set_editor_hint(bool p_enabled) {}
	bool is_editor_hint() const { return false; }

	// Appends the record and maps its name to the object, replacing an
	// earlier object of the same name.
	void add_singleton(const Singleton &p_singleton);
	// Every record added, in order (a replaced name appears twice).
	void get_singletons(List<Singleton> *p_singletons) const;
	// The mapped object; null with a report for an unknown name.
	Object *get_singleton_object(const String &p_name) const;
	bool has_singleton(const String &p_name) const;

	Engine();
	virtual ~Engine();
};

// New records describing the build, made on every call: the version numbers
// and text, the donor lists and the copyright table.
Dictionary engine_version_info();
Dictionary engine_donor_info();
Array engine_copyright_info();
