#include "core/register_core_types.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/engine.h"
#include "core/func_ref.h"
#include "core/image.h"
#include "core/io/marshalls.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/math/a_star.h"
#include "core/math/expression.h"
#include "core/math/triangle_mesh.h"
#include "core/object.h"
#include "core/os/main_loop.h"
#include "core/pool_vector.h"
#include "core/project_settings.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/string_name.h"
#include "core/variant.h"

void register_core_types() {
	MemoryPool::setup();
	StringName::setup();
	// The global constants table does not exist yet.
	register_variant_methods();
	CoreStringNames::create();
	register_core_classes();
}

void register_core_classes() {
	ClassDB::register_class<Object>();
	ClassDB::register_class<Reference>();
	ClassDB::register_class<WeakRef>();
	ClassDB::register_class<FuncRef>();
	ClassDB::register_class<Resource>();
	ClassDB::register_class<Image>();
	ClassDB::register_virtual_class<ResourceInteractiveLoader>();
	ClassDB::register_class<ResourceFormatLoader>();
	ClassDB::register_class<ResourceFormatSaver>();
	ClassDB::register_class<MainLoop>();
	ClassDB::register_virtual_class<ProjectSettings>();
	ClassDB::register_class<EncodedObjectAsID>();
	ClassDB::register_class<AStar>();
	ClassDB::register_class<AStar2D>();
	ClassDB::register_class<Expression>();
	ClassDB::register_class<TriangleMesh>();
	// The script-facing wrappers (_OS, _Engine, _ClassDB, _Marshalls, _JSON,
	// _Geometry, _ResourceLoader, _ResourceSaver) and the core resource
	// format plug-ins do not exist yet.
}

void register_core_singletons() {
	Engine *engine = Engine::get_singleton();
	ERR_FAIL_COND(!engine);
	if (ProjectSettings::get_singleton()) {
		engine->add_singleton(Engine::Singleton("ProjectSettings", ProjectSettings::get_singleton()));
	}
	// The other core singletons (IP, Geometry, ResourceLoader, ResourceSaver,
	// OS, Engine, ClassDB, Marshalls, TranslationServer, Input, InputMap,
	// JSON) have no script-facing objects yet.
}

void unregister_core_classes() {
	// The script-facing singletons, the core resource format plug-ins and
	// the IP singleton do not exist yet.
	ResourceLoader::finalize();
	// The per-class default property values are kept with the class
	// records, which the class database's clean-up empties below.
	ObjectDB::cleanup();
	unregister_variant_methods();
	ClassDB::cleanup();
	ResourceCache::clear();
}

void unregister_core_types() {
	unregister_core_classes();
	if (CoreStringNames::get_singleton()) {
		CoreStringNames::destroy();
	}
	StringName::cleanup();
	MemoryPool::cleanup();
}
