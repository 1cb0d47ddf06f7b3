/*
 * Mounts zip archives as packs and reads their entries through minizip. try_open_pack walks an
 * archive once, stores each entry's position in the file map and lists it in the pack index. A
 * FileAccessZip then asks the ZipArchive singleton for a handle of its own, so open files do not
 * disturb each other's read position. Every handle reads through callbacks over one FileAccess,
 * which the handle deletes when it is closed. Reading is forward only, so seeking means skipping
 * ahead or starting the entry again.
 */
#include "core/io/file_access_zip.h"

#include "core/error_macros.h"
#include "core/os/file_access.h"

#include <cstring>

// Reports of this file carry the file text without extension.
#undef _ERR_REPORT
#define _ERR_REPORT(m_text) report_error(__FUNCTION__, "core/io/file_access_zip", __LINE__, m_text)
#undef _ERR_REPORT_MSG
#define _ERR_REPORT_MSG(m_text, m_msg) report_error(__FUNCTION__, "core/io/file_access_zip", __LINE__, m_text, m_msg)

ZipArchive *ZipArchive::instance = nullptr;

namespace {

// minizip reads an archive through these callbacks over one open file.

voidpf zipio_open(voidpf opaque, const char *p_fname, int mode) {
	// Archives are read-only here; a null stream makes minizip give up the open.
	if (mode & ZLIB_FILEFUNC_MODE_WRITE) {
		return nullptr;
	}
	// The name is ignored because the file is already open. The FileAccess serves as both opaque
	// and stream, so the other callbacks may use either.
	FileAccess *f = static_cast<FileAccess *>(opaque);
	return f && f->is_open() ? f : nullptr;
}

uLong zipio_read(voidpf opaque, voidpf stream, void *buf, uLong size) {
	FileAccess *f = static_cast<FileAccess *>(opaque);
	f->get_buffer(static_cast<uint8_t *>(buf), int(size));
	return size;
}

uLong zipio_write(voidpf opaque, voidpf stream, const void *buf, uLong size) {
	return 0;
}

long zipio_tell(voidpf opaque, voidpf stream) {
	FileAccess *f = static_cast<FileAccess *>(opaque);
	return long(f->get_position());
}

long zipio_seek(voidpf opaque, voidpf stream, uLong offset, int origin) {
	FileAccess *f = static_cast<FileAccess *>(opaque);
	int32_t pos = int32_t(offset);
	switch (origin) {
		case ZLIB_FILEFUNC_SEEK_CUR:
			pos = int32_t(f->get_position() + offset);
			break;
		case ZLIB_FILEFUNC_SEEK_END:
			pos = int32_t(f->get_len() + offset);
			break;
		default:
			break;
	}
	f->seek(uint64_t(uint32_t(pos)));
	return 0;
}

// The handle owns its file: closing the handle closes and deletes it.
int zipio_close(voidpf opaque, voidpf stream) {
	FileAccess *f = static_cast<FileAccess *>(opaque);
	f->close();
	memdelete(f);
	return 0;
}

int zipio_testerror(voidpf opaque, voidpf stream) {
	FileAccess *f = static_cast<FileAccess *>(opaque);
	return f->get_error() != OK ? 1 : 0;
}

zlib_filefunc_def make_io(FileAccess *p_file) {
	zlib_filefunc_def io;
	io.opaque = p_file;
	io.zopen_file = zipio_open;
	io.zread_file = zipio_read;
	io.zwrite_file = zipio_write;
	io.ztell_file = zipio_tell;
	io.zseek_file = zipio_seek;
	io.zclose_file = zipio_close;
	io.zerror_file = zipio_testerror;
	return io;
}

// Opens the archive over the file; the handle owns the file from then on,
// also when opening fails.
unzFile open_archive(const String &p_path, FileAccess *p_file) {
	// The table may be a local: minizip copies it into the handle's own state.
	zlib_filefunc_def io = make_io(p_file);
	return unzOpen2(p_path.encode_utf8().char_ptr(), &io);
}

} // namespace

ZipArchive *ZipArchive::get_singleton() {
	if (!instance) {
		instance = memnew(ZipArchive);
	}
	return instance;
}

ZipArchive::ZipArchive() {
	// Registers the object even when it was not built by get_singleton, so later calls find this
	// one.
	instance = this;
}

ZipArchive::~ZipArchive() {
	for (int i = 0; i < packages.size(); i++) {
		// These are the handles kept open since mounting. Closing each also deletes its
		// FileAccess, through zipio_close.
		unzClose(packages[i].zfile);
	}
	packages.clear();
	files.clear();
	if (instance == this) {
		instance = nullptr;
	}
}

// Counterpart of get_file_handle: ends the entry's decompression, then closes the archive handle
// and with it the file underneath.
void ZipArchive::close_handle(unzFile p_file) const {
	ERR_FAIL_COND(!p_file);
	unzCloseCurrentFile(p_file);
	unzClose(p_file);
}

unzFile ZipArchive::get_file_handle(String p_file) const {
	ERR_FAIL_COND_V(!file_exists(p_file), nullptr);
	// The map is const here and cannot add a missing key, which is why presence is checked first.
	const File file = files[p_file];

	FileAccess *f = FileAccess::open(packages[file.package].filename, FileAccess::READ);
	ERR_FAIL_COND_V(!f, nullptr);

	unzFile pkg = open_archive(packages[file.package].filename, f);
	ERR_FAIL_COND_V(!pkg, nullptr);
	// The position stored at mounting leads straight to the entry, without a search by name. If
	// either step fails, the handle must be closed here, since the caller only gets null.
	if (unzGoToFilePos64(pkg, &file.file_pos) != UNZ_OK || unzOpenCurrentFile(pkg) != UNZ_OK) {
		unzClose(pkg);
		ERR_FAIL_V(nullptr);
	}
	return pkg;
}

bool ZipArchive::file_exists(String p_name) const {
	return files.has(p_name);
}

bool ZipArchive::try_open_pack(const String &p_path, bool p_replace_files, uint64_t p_offset) {
	// A zip is mounted only from the start of its file, so an archive embedded at an offset is
	// refused.
	ERR_FAIL_COND_V(p_offset != 0, false);

	const String ext = p_path.get_extension().to_lower();
	// The extension alone decides, in any letter case: "Data.ZIP" passes. Other files return false
	// without an error report.
	if (ext != "zip" && ext != "pcz") {
		return false;
	}

	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		return false;
	}
	unzFile zfile = open_archive(p_path, f);
	ERR_FAIL_COND_V(!zfile, false);

	unz_global_info gi;
	if (unzGetGlobalInfo(zfile, &gi) != UNZ_OK) {
		unzClose(zfile);
		ERR_FAIL_V(false);
	}

	Package pkg;
	pkg.filename = p_path;
	pkg.zfile = zfile;
	packages.push_back(pkg);
	// Entries refer to their archive by index, so packages must not be reordered or have elements
	// removed while files holds entries.
	const int pkg_num = packages.size() - 1;

	const uint8_t zero_md5[16] = {};
	for (uLong i = 0; i < gi.number_entry; i++) {
		char filename_inzip[256];
		unz_file_info info;
		int err = unzGetCurrentFileInfo(zfile, &info, filename_inzip, sizeof(filename_inzip), nullptr, 0, nullptr, 0);
		ERR_CONTINUE(err != UNZ_OK);

		File f_entry;
		f_entry.package = pkg_num;
		unzGetFilePos64(zfile, &f_entry.file_pos);

		String fname = String("res://") + String(filename_inzip);
		files[fname] = f_entry;

		// The offset 1, size 0 and zero digest do not describe the entry. FileAccessZip ignores
		// the PackEntry and finds its data by path in the file map.
		PackIndex::get_singleton()->add_path(p_path, fname, 1, 0, zero_md5, this, p_replace_files);

		// A new handle already stands on the first entry, so the step comes after the work and is
		// left out after the last entry.
		if (i + 1 < gi.number_entry) {
			unzGoToNextFile(zfile);
		}
	}
	return true;
}

FileAccess *ZipArchive::get_file(const String &p_path, PackIndex::PackEntry *p_file) {
	return memnew(FileAccessZip(p_path, *p_file));
}

// Files inside an archive.

Error FileAccessZip::_open(const String &p_path, int p_mode_flags) {
	// Lets an object be opened again without leaking its previous handle.
	close();

	ERR_FAIL_COND_V(p_mode_flags & FileAccess::WRITE, FAILED);
	ZipArchive *arch = ZipArchive::get_singleton();
	zfile = arch->get_file_handle(p_path);
	ERR_FAIL_COND_V(!zfile, FAILED);

	// Only the sizes and method are wanted, so no name, extra field or comment buffers are passed.
	// _seek_to and get_len depend on this record.
	int err = unzGetCurrentFileInfo(zfile, &file_info, nullptr, 0, nullptr, 0, nullptr, 0);
	if (err != UNZ_OK) {
		arch->close_handle(zfile);
		zfile = nullptr;
		ERR_FAIL_COND_V(err != UNZ_OK, FAILED);
	}
	at_eof = false;
	return OK;
}

void FileAccessZip::close() {
	if (!zfile) {
		return;
	}
	ZipArchive::get_singleton()->close_handle(zfile);
	zfile = nullptr;
}

bool FileAccessZip::is_open() const {
	return zfile != nullptr;
}

// Moves to a position in the decompressed data, clamped to between 0 and the entry's size. Going
// forward from 0 to 1200 discards chunks of 512, 512 and 176 bytes; going back from 1000 to 200
// reopens the entry and discards 200.
void FileAccessZip::_seek_to(int64_t p_position) {
	int64_t target = p_position < 0 ? 0 : p_position;
	if (target > int64_t(file_info.uncompressed_size)) {
		target = int64_t(file_info.uncompressed_size);
	}
	// bzip2 entries cannot seek.
	if (file_info.compression_method == 12) {
		return;
	}
	int64_t delivered = int64_t(unztell(zfile));
	if (target < delivered) {
		// Start the entry over and skip forward.
		unzCloseCurrentFile(zfile);
		// Closing the entry leaves it selected in the archive, so it can be reopened without
		// locating it again.
		if (unzOpenCurrentFile(zfile) != UNZ_OK) {
			ERR_FAIL();
		}
		delivered = 0;
	}
	uint8_t discard[512];
	while (delivered < target) {
		const int64_t chunk = target - delivered < int64_t(sizeof(discard)) ? target - delivered : int64_t(sizeof(discard));
		const int got = unzReadCurrentFile(zfile, discard, unsigned(chunk));
		if (got <= 0) {
			break;
		}
		delivered += got;
	}
	// Cleared even when the target is the end; the next read sets it again.
	at_eof = false;
}

void FileAccessZip::seek(uint64_t p_position) {
	ERR_FAIL_COND(!zfile);
	_seek_to(int64_t(int32_t(p_position)));
}

void FileAccessZip::seek_end(int64_t p_position) {
	ERR_FAIL_COND(!zfile);
	// The offset counts from the end, so -10 in an entry of 100 bytes gives position 90.
	_seek_to(int64_t(int32_t(int64_t(file_info.uncompressed_size) + p_position)));
}

uint64_t FileAccessZip::get_position() const {
	ERR_FAIL_COND_V(!zfile, 0);
	return uint64_t(unztell(zfile));
}

uint64_t FileAccessZip::get_len() const {
	ERR_FAIL_COND_V(!zfile, 0);
	return file_info.uncompressed_size;
}

bool FileAccessZip::eof_reached() const {
	ERR_FAIL_COND_V(!zfile, true);
	return at_eof;
}

uint8_t FileAccessZip::get_8() {
	uint8_t ret = 0;
	// At the end of the entry nothing is written to ret, so the result is 0; eof_reached tells it
	// from a real zero byte.
	get_buffer(&ret, 1);
	return ret;
}

// The end is noticed only by a read that goes past it. Reading 10 bytes of a 10-byte entry leaves
// at_eof false; the next call returns 0 and sets it. A short read sets it at once.
int FileAccessZip::get_buffer(uint8_t *p_dst, int p_length) {
	ERR_FAIL_COND_V(!p_dst && p_length > 0, -1);
	ERR_FAIL_COND_V(p_length < 0, -1);
	ERR_FAIL_COND_V(!zfile, -1);

	at_eof = unzeof(zfile) != 0;
	if (at_eof) {
		return 0;
	}
	int read = unzReadCurrentFile(zfile, p_dst, unsigned(p_length));
	ERR_FAIL_COND_V(read < 0, read);
	if (read < p_length) {
		at_eof = true;
	}
	return read;
}

Error FileAccessZip::get_error() const {
	if (!zfile) {
		return ERR_UNCONFIGURED;
	}
	if (eof_reached()) {
		return ERR_FILE_EOF;
	}
	return OK;
}

void FileAccessZip::flush() {
	ERR_FAIL();
}

void FileAccessZip::store_8(uint8_t p_dest) {
	ERR_FAIL();
}

bool FileAccessZip::file_exists(const String &p_name) {
	return false;
}

FileAccessZip::FileAccessZip(const String &p_path, const PackIndex::PackEntry &p_file) {
	// Zeroed first so that the size and method are defined even if _open fails. A failed open
	// shows only as is_open() being false.
	memset(&file_info, 0, sizeof(file_info));
	_open(p_path, FileAccess::READ);
}

FileAccessZip::~FileAccessZip() {
	close();
}
