/*
 * Saves image textures, or bare images, as PNG. For a texture, the class is checked by name and
 * the image fetched through script calls; from there it takes the same route as a bare image,
 * which is encoded in memory and then stored. The constructor installs the two static save
 * functions as Image's hooks.
 */
#include "drivers/png/resource_saver_png.h"

#include "core/os/file_access.h"
#include "drivers/png/png_driver_common.h"

namespace {

// An image texture reached through its script methods: the texture classes
// live in the scene layer, above the drivers.
class TextureByName {
	Ref<Resource> resource;

public:
	bool is_valid() const { return resource.is_valid(); }
	// Returns the wrapper itself, so that texture->get_width() reads like a call on a real
	// texture.
	const TextureByName *operator->() const { return this; }
	int get_width() const { return resource->call("get_width"); }
	Ref<Image> get_data() const { return Ref<Image>(resource->call("get_data")); }

	explicit TextureByName(const Ref<Resource> &p_resource) {
		// Another class leaves the reference null, which is_valid() reports; the accessors must
		// not be called in that state.
		if (p_resource.is_valid() && p_resource->is_class("ImageTexture")) {
			resource = p_resource;
		}
	}
};

} // namespace

Error ResourceSaverPNG::save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags) {
	const TextureByName texture(p_resource);
	ERR_FAIL_COND_V(!texture.is_valid(), ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!texture->get_width(), ERR_INVALID_PARAMETER);
	return save_image(p_path, texture->get_data());
}

Error ResourceSaverPNG::save_image(const String &p_path, const Ref<Image> &p_img) {
	PoolVector<uint8_t> buffer;
	// Encoding comes before opening, so a null or unencodable image fails without touching the
	// target file.
	Error err = PNGDriverCommon::image_to_png(p_img, buffer);
	ERR_FAIL_COND_V(err, err);
	FileAccess *file = FileAccess::open(p_path, FileAccess::WRITE, &err);
	ERR_FAIL_COND_V(err, err);
	ERR_FAIL_NULL_V(file, ERR_CANT_OPEN);

	{
		const PoolVector<uint8_t>::Read reader = buffer.read();
		file->store_buffer(reader.ptr(), buffer.size());
	}
	const Error write_error = file->get_error();
	// End of file does not count as a write failure; other errors become ERR_CANT_CREATE.
	if (write_error != OK && write_error != ERR_FILE_EOF) {
		memdelete(file);
		return ERR_CANT_CREATE;
	}
	file->close();
	memdelete(file);
	return OK;
}

PoolVector<uint8_t> ResourceSaverPNG::save_image_to_buffer(const Ref<Image> &p_img) {
	PoolVector<uint8_t> buffer;
	const Error err = PNGDriverCommon::image_to_png(p_img, buffer);
	ERR_FAIL_COND_V(err, PoolVector<uint8_t>());
	return buffer;
}

bool ResourceSaverPNG::recognize(const Ref<Resource> &p_resource) const {
	return p_resource.is_valid() && p_resource->is_class("ImageTexture");
}

void ResourceSaverPNG::get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const {
	if (recognize(p_resource)) {
		p_extensions->push_back("png");
	}
}

ResourceSaverPNG::ResourceSaverPNG() {
	Image::save_png_func = &save_image;
	Image::save_png_buffer_func = &save_image_to_buffer;
}
