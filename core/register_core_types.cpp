/*
 * Brings the core up and takes it down in a fixed order. Start-up prepares the memory pool, the
 * name table, the variant methods and the core strings, then fills the class database, adds the
 * resource loaders and the saver, and creates the wrapper objects. Publishing those objects is a
 * separate, later step because it needs a live Engine. Shut-down releases the objects kept here
 * first, then empties the tables, and frees the name table and the memory pool last. The
 * file-level variables link the phases: registration fills them, publishing reads the wrappers,
 * and unregistration clears them.
 */
#include "core/register_core_types.h"

#include "core/bind/core_bind.h"
#include "core/class_db.h"
#include "core/compressed_translation.h"
#include "core/core_string_names.h"
#include "core/crypto/crypto.h"
#include "core/crypto/hashing_context.h"
#include "core/engine.h"
#include "core/func_ref.h"
#include "core/image.h"
#include "core/input_map.h"
#include "core/io/config_file.h"
#include "core/io/http_client.h"
#include "core/io/image_loader.h"
#include "core/io/ip.h"
#include "core/io/marshalls.h"
#include "core/io/networked_multiplayer_peer.h"
#include "core/io/packed_data_container.h"
#include "core/io/packet_peer.h"
#include "core/io/packet_peer_dtls.h"
#include "core/io/packet_peer_udp.h"
#include "core/io/pck_packer.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_importer.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/io/stream_peer.h"
#include "core/io/stream_peer_ssl.h"
#include "core/io/stream_peer_tcp.h"
#include "core/io/tcp_server.h"
#include "core/io/translation_loader_po.h"
#include "core/io/udp_server.h"
#include "core/io/xml_parser.h"
#include "core/math/a_star.h"
#include "core/math/expression.h"
#include "core/math/random_number_generator.h"
#include "core/math/triangle_mesh.h"
#include "core/object.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/main_loop.h"
#include "core/pool_vector.h"
#include "core/project_settings.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/script_language.h"
#include "core/string_name.h"
#include "core/translation.h"
#include "core/undo_redo.h"
#include "core/variant.h"

namespace {

// The script-facing wrappers of the core singletons.
_Engine *engine_wrapper = nullptr;
_ClassDB *class_db_wrapper = nullptr;
_JSON *json_wrapper = nullptr;
IP *ip = nullptr;

// The core resource format plug-ins, added at start-up and removed at exit.
Ref<ResourceFormatLoaderBinary> resource_loader_binary;
Ref<ResourceFormatImporter> resource_format_importer;
Ref<ResourceFormatLoaderImage> resource_loader_image;
Ref<TranslationLoaderPO> resource_format_po;
Ref<ResourceFormatSaverBinary> resource_saver_binary;

// Takes the pointer by reference so that the caller's variable itself becomes null. A second call,
// or a call for a wrapper that was never created, then does nothing.
template <class T>
void delete_wrapper(T *&r_wrapper) {
	if (r_wrapper) {
		delete_object(r_wrapper);
		r_wrapper = nullptr;
	}
}

} // namespace

void register_core_types() {
	MemoryPool::setup();
	// The name table has to stand before the core string names and the class records are made.
	// unregister_core_types keeps to the mirror image: core string names, name table, memory pool.
	StringName::setup();
	// The global constants table does not exist yet.
	register_variant_methods();
	CoreStringNames::create();
	register_core_classes();
}

// Base classes are registered ahead of the classes built on them, for example Object, then
// Reference, then Resource; keep that order when adding a class. Types that are not meant to be
// created by name go through register_virtual_class, such as IP, whose object comes from
// IP::create() further down.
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
	ClassDB::register_class<RandomNumberGenerator>();
	ClassDB::register_class<HashingContext>();
	ClassDB::register_class<TriangleMesh>();
	ClassDB::register_class<JSONParseResult>();
	register_input_event_classes();
	ClassDB::register_virtual_class<IP>();
	ClassDB::register_virtual_class<StreamPeer>();
	ClassDB::register_class<StreamPeerBuffer>();
	ClassDB::register_virtual_class<PacketPeer>();
	ClassDB::register_class<PacketPeerStream>();
	ClassDB::register_virtual_class<NetworkedMultiplayerPeer>();
	ClassDB::register_class<PacketPeerUDP>();
	ClassDB::register_class<UDPServer>();
	ClassDB::register_class<StreamPeerTCP>();
	ClassDB::register_class<TCP_Server>();
	ClassDB::register_class<HTTPClient>();
	// Interfaces created through the hooks of the TLS module.
	ClassDB::register_custom_instance_class<StreamPeerSSL>();
	ClassDB::register_custom_instance_class<PacketPeerDTLS>();
	ClassDB::register_custom_instance_class<DTLSServer>();
	ClassDB::register_custom_instance_class<CryptoKey>();
	ClassDB::register_custom_instance_class<X509Certificate>();
	ClassDB::register_custom_instance_class<Crypto>();

	ClassDB::register_virtual_class<Script>();
	ClassDB::register_class<UndoRedo>();
	ClassDB::register_class<ConfigFile>();
	ClassDB::register_class<XMLParser>();
	ClassDB::register_class<PCKPacker>();
	ClassDB::register_class<PackedDataContainer>();
	ClassDB::register_virtual_class<PackedDataContainerRef>();
	ClassDB::register_class<Translation>();
	ClassDB::register_class<PHashTranslation>();
	ClassDB::register_virtual_class<TranslationServer>();
	ClassDB::register_class<TranslationLoaderPO>();
	ClassDB::register_class<ResourceFormatLoaderBinary>();
	ClassDB::register_class<ResourceFormatSaverBinary>();
	ClassDB::register_class<ResourceFormatImporter>();
	ClassDB::register_class<ResourceFormatLoaderImage>();
	ClassDB::register_virtual_class<Input>();

	// Message catalogues first, then binary resources, imports and images.
	resource_format_po.instance();
	// Each plug-in follows the same two steps. instance() has to come first, because until then
	// the holder is empty and the add call would be given a null plug-in.
	ResourceLoader::add_resource_format_loader(resource_format_po, true);
	resource_loader_binary.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_binary);
	resource_format_importer.instance();
	ResourceLoader::add_resource_format_loader(resource_format_importer);
	resource_loader_image.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_image);
	resource_saver_binary.instance();
	ResourceSaver::add_resource_format_saver(resource_saver_binary);

	// The resolver singleton of the platform, with its worker thread.
	ip = IP::create();

	// These objects are made before their classes have records; register_core_singletons registers
	// the three classes and only then publishes the objects.
	engine_wrapper = memnew(_Engine);
	class_db_wrapper = memnew(_ClassDB);
	json_wrapper = memnew(_JSON);
	// The other script-facing wrappers (_OS, _Marshalls, _Geometry,
	// _ResourceLoader, _ResourceSaver) and the core resource format plug-ins
	// do not exist yet.
}

// Has to run after register_core_classes. The Engine, ClassDB and JSON entries take the wrapper
// pointers as they stand, so an earlier call would publish null for them.
void register_core_singletons() {
	Engine *engine = Engine::get_singleton();
	// Without an engine the function reports and returns before it has registered a class or
	// published an object.
	ERR_FAIL_COND(!engine);
	ClassDB::register_class<_Engine>();
	ClassDB::register_class<_ClassDB>();
	ClassDB::register_class<_JSON>();
	// Singletons tested this way are published if they exist at this moment; one created after
	// this call is not picked up here.
	if (ProjectSettings::get_singleton()) {
		engine->add_singleton(Engine::Singleton("ProjectSettings", ProjectSettings::get_singleton()));
	}
	engine->add_singleton(Engine::Singleton("Engine", engine_wrapper));
	engine->add_singleton(Engine::Singleton("ClassDB", class_db_wrapper));
	engine->add_singleton(Engine::Singleton("JSON", json_wrapper));
	// InputMap gets its class record here, and just when an instance exists, whereas the record of
	// Input is made unconditionally in register_core_classes.
	if (InputMap::get_singleton()) {
		ClassDB::register_virtual_class<InputMap>();
		engine->add_singleton(Engine::Singleton("InputMap", InputMap::get_singleton()));
	}
	if (IP::get_singleton()) {
		engine->add_singleton(Engine::Singleton("IP", IP::get_singleton()));
	}
	if (TranslationServer::get_singleton()) {
		engine->add_singleton(Engine::Singleton("TranslationServer", TranslationServer::get_singleton()));
	}
	if (Input::get_singleton()) {
		engine->add_singleton(Engine::Singleton("Input", Input::get_singleton()));
	}
	// The other core singletons (Geometry, ResourceLoader, ResourceSaver,
	// OS, Marshalls) have no script-facing objects yet.
}

// The engine's singleton list was given the same wrapper pointers, so its Engine, ClassDB and JSON
// entries must not be used once this function has started.
void unregister_core_classes() {
	// Of the script-facing singletons only these exist yet; neither do the
	// core resource format plug-ins.
	delete_wrapper(engine_wrapper);
	delete_wrapper(class_db_wrapper);
	delete_wrapper(json_wrapper);
	delete_wrapper(ip);

	// The plug-ins leave in the reverse of the order in which they were added. Removal needs the
	// holder still filled, since the holder is what names the plug-in to remove; unref() therefore
	// comes second in each pair.
	ResourceSaver::remove_resource_format_saver(resource_saver_binary);
	// Emptying the holder here, rather than leaving it to static destruction, gives up its count
	// while the class database, the name table and the memory pool are still there.
	resource_saver_binary.unref();
	ResourceLoader::remove_resource_format_loader(resource_loader_image);
	resource_loader_image.unref();
	ResourceLoader::remove_resource_format_loader(resource_format_importer);
	resource_format_importer.unref();
	ResourceLoader::remove_resource_format_loader(resource_loader_binary);
	resource_loader_binary.unref();
	ResourceLoader::remove_resource_format_loader(resource_format_po);
	resource_format_po.unref();

	ResourceLoader::finalize();
	// The per-class default property values are kept with the class
	// records, which the class database's clean-up empties below.
	ObjectDB::cleanup();
	unregister_variant_methods();
	ClassDB::cleanup();
	// Comes after the class records are emptied, because a default property value could hold a
	// resource; checked earlier, such a resource would be reported as still in use.
	ResourceCache::clear();
}

void unregister_core_types() {
	// The classes go first, while the name table and the memory pool they were registered on are
	// still in place.
	unregister_core_classes();
	// The test lets the teardown pass when the core string names were not created or are already
	// gone.
	if (CoreStringNames::get_singleton()) {
		CoreStringNames::destroy();
	}
	StringName::cleanup();
	MemoryPool::cleanup();
}
