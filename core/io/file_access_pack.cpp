/*
 * Makes files stored inside pack files readable as if they stood alone and shows their paths as a
 * directory tree. PackedSourcePCK reads a pack's table and passes its entries to
 * PackIndex::add_path, which records them by path digest for opening and in the PackDir tree for
 * listing. try_open_path looks up the digest and asks the entry's source for a FileAccessPack, a
 * window onto the pack file. DirAccessPack walks the tree through plain pointers, so the PackIndex
 * must exist before packs are loaded and outlive the DirAccessPack objects.
 */
#include "core/io/file_access_pack.h"

#include "core/error_macros.h"

#include <cstring>

// Reports of this file carry the file text without extension.
#undef _ERR_REPORT
#define _ERR_REPORT(m_text) report_error(__FUNCTION__, "core/io/file_access_pack", __LINE__, m_text)

PackIndex *PackIndex::singleton = nullptr;

PackIndex::PathDigest::PathDigest(const String &p_path) {
	const Vector<uint8_t> md5 = p_path.md5_buffer();
	const uint8_t *d = md5.ptr();
	for (int i = 0; i < 8; i++) {
		// The 16 MD5 bytes go into two 64-bit words, low byte first, so the result does not depend
		// on the machine's byte order.
		a |= uint64_t(d[i]) << (i * 8);
		b |= uint64_t(d[8 + i]) << (i * 8);
	}
}

PackIndex::PackIndex() {
	singleton = this;
	root = memnew(PackDir);
	add_pack_source(memnew(PackedSourcePCK));
}

void PackIndex::_free_packed_dirs(PackDir *p_dir) {
	// Children are deleted first, while the map that holds their pointers is still filled.
	for (Map<String, PackDir *>::Element *E = p_dir->subdirs.front(); E; E = E->next()) {
		_free_packed_dirs(E->value());
	}
	p_dir->files.clear();
	p_dir->subdirs.clear();
	memdelete(p_dir);
}

PackIndex::~PackIndex() {
	for (int i = 0; i < sources.size(); i++) {
		memdelete(sources[i]);
	}
	_free_packed_dirs(root);
	root = nullptr;
	sources.clear();
	files.clear();
	// Another index may have taken over the singleton since, and it must stay registered.
	if (singleton == this) {
		singleton = nullptr;
	}
}

void PackIndex::add_pack_source(PackSource *p_source) {
	ERR_FAIL_NULL(p_source);
	sources.push_back(p_source);
}

PackSource *PackIndex::get_pack_source(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, sources.size(), nullptr);
	return sources[p_idx];
}

void PackIndex::add_path(const String &p_pack_path, const String &p_path, uint64_t p_ofs, uint64_t p_size, const uint8_t *p_md5, PackSource *p_src, bool p_replace_files) {
	const PathDigest digest(p_path);

	PackEntry pf;
	pf.pack = p_pack_path;
	pf.offset = p_ofs;
	pf.size = p_size;
	if (p_md5) {
		memcpy(pf.md5, p_md5, 16);
	}
	pf.src = p_src;

	Map<PathDigest, PackEntry>::Element *existing = files.find(digest);
	// Without replacement, the first pack to name a path keeps it.
	if (existing && !p_replace_files) {
		return;
	}
	files[digest] = pf;
	// The tree already lists this path, so only the entry had to change.
	if (existing) {
		return;
	}

	// A new path extends the directory tree.
	const String p = p_path.replace_first("res://", "");
	PackDir *cd = root;
	const int slash = p.rfind("/");
	if (slash != -1) {
		const Vector<String> ds = p.substr(0, slash).split("/");
		for (int j = 0; j < ds.size(); j++) {
			Map<String, PackDir *>::Element *sub = cd->subdirs.find(ds[j]);
			if (!sub) {
				PackDir *pd = memnew(PackDir);
				pd->name = ds[j];
				pd->parent = cd;
				cd->subdirs[pd->name] = pd;
				cd = pd;
			} else {
				cd = sub->value();
			}
		}
	}
	const String filename = p_path.get_file();
	if (!filename.empty()) {
		cd->files.insert(filename);
	}
}

FileAccess *PackIndex::try_open_path(const String &p_path) {
	Map<PathDigest, PackEntry>::Element *E = files.find(PathDigest(p_path));
	if (!E || E->value().offset == 0) {
		return nullptr;
	}
	return E->value().src->get_file(p_path, &E->value());
}

bool PackIndex::has_path(const String &p_path) {
	return files.has(PathDigest(p_path));
}

bool PackIndex::has_directory(const String &p_path) {
	DirAccessPack da;
	return da.change_dir(p_path) == OK;
}

bool PackedSourcePCK::try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return false;
	}

	f->seek(p_offset);
	uint32_t magic = f->get_32();
	if (magic != PACK_HEADER_MAGIC) {
		// A caller that gives an offset expects the pack exactly there, so the end of the file is
		// searched only for offset 0.
		if (p_offset != 0) {
			f->close();
			memdelete(f);
			ERR_FAIL_V(false);
		}
		// A pack appended to another file: length and magic at the end.
		f->seek_end();
		f->seek(f->get_position() - 4);
		magic = f->get_32();
		if (magic != PACK_HEADER_MAGIC) {
			f->close();
			memdelete(f);
			return false;
		}
		// The last 12 bytes are a 64-bit pack size and the magic. In a 1000-byte file with a size
		// of 600, the size is read at 988, which leaves the position at 996, and the pack starts
		// at 996 - 600 - 8 = 388.
		f->seek(f->get_position() - 12);
		const uint64_t ds = f->get_64();
		if (ds + 8 > f->get_position()) {
			f->close();
			memdelete(f);
			return false;
		}
		f->seek(f->get_position() - ds - 8);
		magic = f->get_32();
		if (magic != PACK_HEADER_MAGIC) {
			f->close();
			memdelete(f);
			return false;
		}
	}

	const uint32_t version = f->get_32();
	const uint32_t ver_major = f->get_32();
	const uint32_t ver_minor = f->get_32();
	f->get_32(); // Patch, not checked.

	// Versions up to 3.3 pass: 2.9 is let through, 3.4 and 4.0 are refused.
	if (version != PACK_FORMAT_VERSION || ver_major > 3 || (ver_major == 3 && ver_minor > 3)) {
		f->close();
		memdelete(f);
		ERR_FAIL_V(false);
	}

	for (int i = 0; i < 16; i++) {
		f->get_32();
	}

	const int file_count = int(f->get_32());
	const uint64_t file_len = f->get_len();
	Vector<char> name;
	for (int i = 0; i < file_count; i++) {
		const uint32_t sl = f->get_32();
		// A count larger than the entries held ends at the end of the file.
		if (f->eof_reached()) {
			break;
		}
		// A path that cannot fit in what is left rejects the pack here.
		if (sl >= uint32_t(INT32_MAX) || uint64_t(sl) > file_len - f->get_position()) {
			f->close();
			memdelete(f);
			ERR_FAIL_V(false);
		}
		name.resize(int(sl));
		if (sl > 0) {
			f->get_buffer(reinterpret_cast<uint8_t *>(name.ptrw()), int(sl));
		}
		String path;
		path.decode_utf8(name.ptr(), int(sl));

		const uint64_t ofs = f->get_64();
		const uint64_t size = f->get_64();
		uint8_t md5[16];
		f->get_buffer(md5, 16);
		// An entry cut off by the end of the file is not added; those before it stay, and the call
		// still returns true.
		if (f->eof_reached()) {
			break;
		}
		// Table offsets count from p_offset. For a pack found at the end p_offset is 0, so they
		// are taken as positions in the whole file.
		PackIndex::get_singleton()->add_path(p_path, path, ofs + p_offset, size, md5, this, p_replace_files);
	}

	f->close();
	memdelete(f);
	return true;
}

FileAccess *PackedSourcePCK::get_file(const String &p_path, PackIndex::PackEntry *p_file) {
	return memnew(FileAccessPack(p_path, *p_file));
}

// Packed files.

FileAccessPack::FileAccessPack(const String &p_path, const PackIndex::PackEntry &p_file) :
		pf(p_file) {
	// Each packed file opens the pack anew, so several can be read in turn without moving each
	// other's position. If opening fails, f stays null, which the later methods check.
	f = FileAccess::open(pf.pack, FileAccess::READ);
	if (!f) {
		report_error("FileAccessPack", "core/io/file_access_pack", __LINE__, "Condition \"!f\" is true.");
		return;
	}
	f->seek(pf.offset);
}

Error FileAccessPack::_open(const String &p_path, int p_mode_flags) {
	ERR_FAIL_V(ERR_UNAVAILABLE);
}

void FileAccessPack::close() {
	if (f) {
		f->close();
	}
}

bool FileAccessPack::is_open() const {
	return f && f->is_open();
}

void FileAccessPack::seek(uint64_t p_position) {
	eof = p_position > pf.size;
	if (f) {
		// For an entry at 1000 in the pack, position 20 is byte 1020 of the pack file.
		f->seek(pf.offset + p_position);
	}
	pos = p_position;
}

void FileAccessPack::seek_end(int64_t p_position) {
	seek(uint64_t(int64_t(pf.size) + p_position));
}

uint64_t FileAccessPack::get_position() const {
	return pos;
}

uint64_t FileAccessPack::get_len() const {
	return pf.size;
}

bool FileAccessPack::eof_reached() const {
	return eof;
}

uint8_t FileAccessPack::get_8() {
	// The size check keeps reads from running into whatever follows the entry in the pack.
	if (pos >= pf.size || !f) {
		eof = true;
		return 0;
	}
	pos++;
	return f->get_8();
}

int FileAccessPack::get_buffer(uint8_t *p_dst, int p_length) {
	ERR_FAIL_COND_V(!p_dst && p_length > 0, -1);
	ERR_FAIL_COND_V(p_length < 0, -1);

	if (eof) {
		return 0;
	}

	uint64_t to_read = uint64_t(p_length);
	// With a size of 100 and pos at 90, asking for 20 reads 10 and sets eof; pos still moves by
	// 20, to 110.
	if (to_read + pos > pf.size) {
		eof = true;
		to_read = pos < pf.size ? pf.size - pos : 0;
	}
	pos += uint64_t(p_length);

	if (to_read == 0 || !f) {
		return 0;
	}
	f->get_buffer(p_dst, int(to_read));
	return int(to_read);
}

void FileAccessPack::set_endian_swap(bool p_swap) {
	FileAccess::set_endian_swap(p_swap);
	if (f) {
		f->set_endian_swap(p_swap);
	}
}

Error FileAccessPack::get_error() const {
	return eof ? ERR_FILE_EOF : OK;
}

void FileAccessPack::flush() {
	ERR_FAIL();
}

void FileAccessPack::store_8(uint8_t p_dest) {
	ERR_FAIL();
}

void FileAccessPack::store_buffer(const uint8_t *p_src, int p_length) {
	ERR_FAIL();
}

bool FileAccessPack::file_exists(const String &p_name) {
	return false;
}

FileAccessPack::~FileAccessPack() {
	if (f) {
		memdelete(f);
	}
}

// The directory tree.

DirAccess *DirAccessPack::create() {
	return memnew(DirAccessPack);
}

DirAccessPack::DirAccessPack() {
	// Without an index current is null, and listing and lookups then fail instead of following it.
	current = PackIndex::get_singleton() ? PackIndex::get_singleton()->root : nullptr;
}

DirAccessPack::~DirAccessPack() {
	list_dirs.clear();
	list_files.clear();
}

Error DirAccessPack::list_dir_begin() {
	list_dirs.clear();
	list_files.clear();
	ERR_FAIL_NULL_V(current, ERR_UNCONFIGURED);
	for (Map<String, PackIndex::PackDir *>::Element *E = current->subdirs.front(); E; E = E->next()) {
		list_dirs.push_back(E->key());
	}
	for (Set<String>::Element *E = current->files.front(); E; E = E->next()) {
		list_files.push_back(E->get());
	}
	return OK;
}

String DirAccessPack::get_next() {
	// Directories come before files, and an empty string marks the end. cdir describes the name
	// just returned, so current_is_dir must be asked before the next call.
	if (list_dirs.size()) {
		cdir = true;
		String d = list_dirs.front()->get();
		list_dirs.pop_front();
		return d;
	}
	if (list_files.size()) {
		cdir = false;
		String f = list_files.front()->get();
		list_files.pop_front();
		return f;
	}
	return String();
}

bool DirAccessPack::current_is_dir() const {
	return cdir;
}

bool DirAccessPack::current_is_hidden() const {
	return false;
}

void DirAccessPack::list_dir_end() {
	list_dirs.clear();
	list_files.clear();
}

int DirAccessPack::get_drive_count() {
	return 0;
}

String DirAccessPack::get_drive(int p_drive) {
	return String();
}

PackIndex::PackDir *DirAccessPack::_find_dir(String p_dir) {
	if (!current) {
		return nullptr;
	}
	String nd = p_dir.replace("\\", "/");

	if (nd == "..") {
		// A lone .. where there is no parent gives null, so change_dir fails at the root. In the
		// loop below, .. at the root stays there.
		return current->parent;
	}

	bool absolute = false;
	if (nd.begins_with("res://")) {
		nd = nd.replace_first("res://", "");
		absolute = true;
	}

	nd = nd.collapse_path();
	if (nd.empty()) {
		nd = ".";
	}
	if (nd.begins_with("/")) {
		nd = nd.replace_first("/", "");
		absolute = true;
	}

	const Vector<String> paths = nd.split("/");
	PackIndex::PackDir *pd = absolute ? PackIndex::get_singleton()->root : current;

	for (int i = 0; i < paths.size(); i++) {
		const String &p = paths[i];
		if (p == ".") {
			continue;
		}
		if (p == "..") {
			if (pd->parent) {
				pd = pd->parent;
			}
			continue;
		}
		// subdirs holds directories only, so a path that ends in a file name gives null.
		Map<String, PackIndex::PackDir *>::Element *sub = pd->subdirs.find(p);
		if (!sub) {
			return nullptr;
		}
		pd = sub->value();
	}
	return pd;
}

Error DirAccessPack::change_dir(String p_dir) {
	PackIndex::PackDir *pd = _find_dir(p_dir);
	if (!pd) {
		return ERR_INVALID_PARAMETER;
	}
	current = pd;
	return OK;
}

String DirAccessPack::get_current_dir() {
	String p;
	for (PackIndex::PackDir *pd = current; pd && pd->parent; pd = pd->parent) {
		p = p.empty() ? pd->name : pd->name.plus_file(p);
	}
	return "res://" + p;
}

bool DirAccessPack::file_exists(String p_file) {
	p_file = fix_path(p_file);
	PackIndex::PackDir *pd = _find_dir(p_file.get_base_dir());
	return pd && pd->files.has(p_file.get_file());
}

bool DirAccessPack::dir_exists(String p_dir) {
	p_dir = fix_path(p_dir);
	return _find_dir(p_dir) != nullptr;
}

Error DirAccessPack::make_dir(String p_dir) {
	// The tree grows only through add_path, so making, renaming and removing are refused.
	return ERR_UNAVAILABLE;
}

Error DirAccessPack::rename(String p_from, String p_to) {
	return ERR_UNAVAILABLE;
}

Error DirAccessPack::remove(String p_name) {
	return ERR_UNAVAILABLE;
}

uint64_t DirAccessPack::get_space_left() {
	return 0;
}

String DirAccessPack::get_filesystem_type() const {
	return "PCK";
}
