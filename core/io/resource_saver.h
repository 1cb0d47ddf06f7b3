#pragma once

// Writing resources to files: the format saver contract and the
// ResourceSaver front door with its ordered saver table.
//
//     Error err = ResourceSaver::save("res://level.res", level, ResourceSaver::FLAG_COMPRESS);

#include "core/list.h"
#include "core/resource.h"

// One file format's writer. A script attached to a plain instance provides
// the operations by name.
class ResourceFormatSaver : public Reference {
	OVCLASS(ResourceFormatSaver, Reference);

protected:
	static void register_bindings();

public:
	virtual Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0);
	// Whether this saver can write the resource at all.
	virtual bool recognize(const Ref<Resource> &p_resource) const;
	// The extensions this saver writes the resource with.
	virtual void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const;

	ResourceFormatSaver() {}
};

class ResourceSaver {
public:
	static constexpr int MAX_SAVERS = 64;

	// Handed unchanged to the chosen saver; only FLAG_CHANGE_PATH is acted on
	// here.
	enum SaverFlags {
		FLAG_RELATIVE_PATHS = 1,
		FLAG_BUNDLE_RESOURCES = 2,
		FLAG_CHANGE_PATH = 4,
		FLAG_OMIT_EDITOR_PROPERTIES = 8,
		FLAG_SAVE_BIG_ENDIAN = 16,
		FLAG_COMPRESS = 32,
		FLAG_REPLACE_SUBRESOURCE_PATHS = 64,
	};

private:
	static Ref<ResourceFormatSaver> savers[MAX_SAVERS];
	static int saver_count;

public:
	static void add_resource_format_saver(const Ref<ResourceFormatSaver> &p_format_saver, bool p_at_front = false);
	static void remove_resource_format_saver(const Ref<ResourceFormatSaver> &p_format_saver);

	// Saves through the first saver that recognizes the resource, knows the
	// path's extension and succeeds; ERR_FILE_UNRECOGNIZED when none fits.
	static Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0);
	// The extensions of every saver, in table order.
	static void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions);

	static bool add_custom_resource_format_saver(const String &p_script_path);
	static void add_script_defined_savers();
	static void remove_script_defined_savers();

	static int get_saver_count() { return saver_count; }
	static Ref<ResourceFormatSaver> get_saver(int p_index);
};
