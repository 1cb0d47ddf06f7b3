#pragma once

// The registry of image file decoders. Each format loader registers once at
// start-up; ImageLoader::load_image picks the loaders by the file's extension.
//
//     static ImageLoaderPNG png_loader;
//     ImageLoader::add_format_loader(&png_loader);
//     Ref<Image> image;
//     image.instance();
//     Error err = ImageLoader::load_image("res://icon.png", image);

#include "core/image.h"
#include "core/io/resource_loader.h"
#include "core/list.h"
#include "core/os/file_access.h"
#include "core/ustring.h"
#include "core/vector.h"

// A decoder of one family of image files. Not an Object: loaders carry no
// state and are owned by whoever registers them.
class ImageFormatLoader {
public:
	// Decodes the file's bytes from its current position into the image.
	// ERR_FILE_UNRECOGNIZED when the bytes are not of this format. May close
	// the file; never destroys it.
	virtual Error load_image(Ref<Image> p_image, FileAccess *p_fileaccess, bool p_force_linear, float p_scale) = 0;
	// Appends the extensions handled, lower case, without the dot.
	virtual void get_recognized_extensions(List<String> *p_extensions) const = 0;
	// Whether one of the extensions equals this one, ignoring case.
	bool recognize(const String &p_extension) const;

	virtual ~ImageFormatLoader() {}
};

class ImageLoader {
	static Vector<ImageFormatLoader *> loader;

public:
	// Fills the image in place from the file; the first matching loader that
	// answers anything but ERR_FILE_UNRECOGNIZED decides the result.
	static Error load_image(const String &p_file, Ref<Image> p_image);
	// The first registered loader handling the extension (any case), or null.
	static ImageFormatLoader *recognize(const String &p_extension);

	// Appends the loader; no duplicate check.
	static void add_format_loader(ImageFormatLoader *p_loader);
	// Empties the registry from the front without destroying any loader.
	static void cleanup();
};

// Loads "image" resource files: the magic "OVIM", the extension of an image
// file format as a length-prefixed string, then a file of that format.
class ResourceFormatLoaderImage : public ResourceFormatLoader {
	OVCLASS(ResourceFormatLoaderImage, ResourceFormatLoader);

public:
	Ref<Resource> load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};
