/*
 * Finds decoders by file extension in one static list and uses them for plain image files and for
 * "image" resources that wrap one. load_image goes on to the next matching loader when one does
 * not recognize the bytes, while the resource loader takes the single loader that recognize
 * returns. Both open the file themselves and destroy it on each way out, as loaders never do.
 * Loaders must be registered before either path can succeed.
 */
#include "core/io/image_loader.h"

#include "core/print_string.h"

// Asks the subclass for its list on each call, so "PNG" matches a loader that lists "png".
bool ImageFormatLoader::recognize(const String &p_extension) const {
	List<String> extensions;
	get_recognized_extensions(&extensions);
	for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
		if (E->get().nocasecmp_to(p_extension) == 0) {
			return true;
		}
	}
	return false;
}

Vector<ImageFormatLoader *> ImageLoader::loader;

Error ImageLoader::load_image(const String &p_file, Ref<Image> p_image) {
	ERR_FAIL_COND_V(p_image.is_null(), ERR_INVALID_PARAMETER);

	Error open_err = OK;
	FileAccess *f = FileAccess::open(p_file, FileAccess::READ, &open_err);
	if (!f) {
		ERR_PRINT("Error opening file '" + p_file + "'.");
		return open_err;
	}

	const String extension = p_file.get_extension();
	for (int i = 0; i < loader.size(); i++) {
		if (!loader[i]->recognize(extension)) {
			continue;
		}
		const Error err = loader[i]->load_image(p_image, f, false, 1.0f);
		if (err != OK) {
			ERR_PRINT("Error loading image: " + p_file);
		}
		if (err != ERR_FILE_UNRECOGNIZED) {
			memdelete(f);
			return err;
		}
	}

	memdelete(f);
	return ERR_FILE_UNRECOGNIZED;
}

ImageFormatLoader *ImageLoader::recognize(const String &p_extension) {
	for (int i = 0; i < loader.size(); i++) {
		if (loader[i]->recognize(p_extension)) {
			return loader[i];
		}
	}
	return nullptr;
}

// Registration order is the order of trial. The bare pointer is kept, so the loader must outlive
// its entry.
void ImageLoader::add_format_loader(ImageFormatLoader *p_loader) {
	loader.push_back(p_loader);
}

void ImageLoader::cleanup() {
	while (loader.size()) {
		loader.remove(0);
	}
}

Ref<Resource> ResourceFormatLoaderImage::load(const String &p_path, const String &p_original_path, Error *r_error) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		if (r_error) {
			*r_error = ERR_CANT_OPEN;
		}
		return Ref<Resource>();
	}

	// Zeroed so that a file shorter than the magic is not compared against leftover stack bytes.
	uint8_t header[4] = { 0, 0, 0, 0 };
	f->get_buffer(header, 4);
	if (header[0] != 'O' || header[1] != 'V' || header[2] != 'I' || header[3] != 'M') {
		memdelete(f);
		if (r_error) {
			*r_error = ERR_FILE_UNRECOGNIZED;
		}
		ERR_FAIL_V(RES());
	}

	// Reading this string also moves the file position to the embedded image, where the decoder
	// starts.
	const String extension = f->get_pascal_string();
	// The first loader of the extension decides; later ones are not tried.
	ImageFormatLoader *loader = ImageLoader::recognize(extension);
	if (!loader) {
		memdelete(f);
		if (r_error) {
			*r_error = ERR_FILE_UNRECOGNIZED;
		}
		ERR_FAIL_V(RES());
	}

	Ref<Image> image;
	image.instance();
	const Error err = loader->load_image(image, f, false, 1.0f);
	memdelete(f);
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		return Ref<Resource>();
	}
	return image;
}

void ResourceFormatLoaderImage::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("image");
}

bool ResourceFormatLoaderImage::handles_type(const String &p_type) const {
	return p_type == "Image";
}

// Goes by the path alone, without opening the file: "a.IMAGE" gives "Image", "a.png" an empty
// string.
String ResourceFormatLoaderImage::get_resource_type(const String &p_path) const {
	return p_path.get_extension().to_lower() == "image" ? "Image" : String();
}
