#include "core/io/image_loader.h"

#include "core/print_string.h"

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

void ImageLoader::add_format_loader(ImageFormatLoader *p_loader) {
	loader.push_back(p_loader);
}

void ImageLoader::cleanup() {
	while (loader.size()) {
		loader.remove(0);
	}
}
