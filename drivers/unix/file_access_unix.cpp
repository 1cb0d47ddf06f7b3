/*
 * Turns file requests into C stdio calls on one owned stream. _open translates the path with
 * fix_path, rejects what path_escapes_user_dir reports, picks the fopen mode and may divert a
 * write to a temporary name; close ends the stream and then completes that diversion. Reading,
 * writing and seeking need a stream from a successful _open and report an error otherwise. Reads
 * feed last_error, which eof_reached and get_error return, while the permission, time and
 * existence queries work from a path alone and leave the stream untouched.
 */
#include "drivers/unix/file_access_unix.h"

#include "core/error_macros.h"
#include "core/os/dir_access.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool FileAccessUnix::save_and_swap_enabled = false;

FileAccess *FileAccessUnix::create_unix() {
	return memnew(FileAccessUnix);
}

// Const because const methods such as get_position call it, which is why last_error is mutable.
// Without the end-of-file indicator, last_error keeps its value.
void FileAccessUnix::check_errors() const {
	ERR_FAIL_COND(!f);
	if (feof(f)) {
		last_error = ERR_FILE_EOF;
	}
}

// A result of 0 can mean a refused path, a failed stat or a file with no permission bits set.
uint32_t FileAccessUnix::_get_unix_permissions(const String &p_path) {
	String file = fix_path(p_path);
	if (path_escapes_user_dir(p_path, file)) {
		return 0;
	}
	struct stat status = {};
	if (stat(file.encode_utf8().char_ptr(), &status) != 0) {
		ERR_FAIL_V(0);
	}
	// The permission, sticky and set-group-id bits; never set-user-id.
	return status.st_mode & 0x7FF;
}

Error FileAccessUnix::_set_unix_permissions(const String &p_path, uint32_t p_permissions) {
	String file = fix_path(p_path);
	if (path_escapes_user_dir(p_path, file)) {
		return FAILED;
	}
	if (chmod(file.encode_utf8().char_ptr(), p_permissions) != 0) {
		return FAILED;
	}
	return OK;
}

Error FileAccessUnix::_open(const String &p_path, int p_mode_flags) {
	if (f) {
		fclose(f);
	}
	f = nullptr;

	given_path = p_path;
	real_path = fix_path(p_path);
	// "user://" paths may not climb out of the user data directory.
	if (path_escapes_user_dir(p_path, real_path)) {
		return ERR_FILE_CANT_OPEN;
	}

	const char *mode;
	// The "rb" modes need an existing file; the "wb" modes create it or cut it to zero length.
	switch (p_mode_flags) {
		case READ:
			mode = "rb";
			break;
		case WRITE:
			mode = "wb";
			break;
		case READ_WRITE:
			mode = "rb+";
			break;
		case WRITE_READ:
			mode = "wb+";
			break;
		default:
			return ERR_INVALID_PARAMETER;
	}

	// Directories, devices, pipes and sockets are not files to open.
	struct stat status = {};
	// A failed stat passes, so a missing file reaches fopen, which creates it or reports ENOENT.
	// The check comes before the renaming below so that it examines the target and not the
	// temporary file.
	if (stat(real_path.encode_utf8().char_ptr(), &status) == 0 && !S_ISREG(status.st_mode)) {
		return ERR_FILE_CANT_OPEN;
	}

	// Only plain WRITE is diverted; WRITE_READ truncates the target itself. With "save.dat",
	// final_path keeps "save.dat" and real_path becomes "save.dat.tmp".
	if (save_and_swap_enabled && p_mode_flags == WRITE) {
		final_path = real_path;
		real_path = real_path + ".tmp";
	}

	f = fopen(real_path.encode_utf8().char_ptr(), mode);
	if (!f) {
		// A failed open must not leave a pending swap for the next close.
		final_path = String();
		last_error = errno == ENOENT ? ERR_FILE_NOT_FOUND : ERR_FILE_CANT_OPEN;
		return last_error;
	}

	// Child processes must not inherit the descriptor.
	const int fd = fileno(f);
	if (fd != -1) {
		const int flags = fcntl(fd, F_GETFD);
		if (flags != -1) {
			fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
		}
	}

	open_flags = p_mode_flags;
	last_error = OK;
	return OK;
}

uint64_t FileAccessUnix::_get_modified_time(const String &p_path) {
	String file = fix_path(p_path);
	if (path_escapes_user_dir(p_path, file)) {
		return 0;
	}
	struct stat status = {};
	if (stat(file.encode_utf8().char_ptr(), &status) != 0) {
		ERR_FAIL_V(0);
	}
	return status.st_mtime;
}

void FileAccessUnix::close() {
	if (!f) {
		return;
	}
	fclose(f);
	f = nullptr;

	if (!final_path.empty()) {
		// The stream is closed before this so that its buffered data has left the process when the
		// file is moved.
		const int rename_error = rename((final_path + ".tmp").encode_utf8().char_ptr(), final_path.encode_utf8().char_ptr());
		// Cleared before the check because ERR_FAIL_COND returns, and a later close must not
		// repeat the rename.
		final_path = String();
		ERR_FAIL_COND(rename_error != 0);
	}
}

bool FileAccessUnix::is_open() const {
	return f != nullptr;
}

String FileAccessUnix::get_path() const {
	return given_path;
}

String FileAccessUnix::get_path_absolute() const {
	return real_path;
}

void FileAccessUnix::seek(uint64_t p_position) {
	ERR_FAIL_COND(!f);
	// Drops an earlier end-of-file state, so eof_reached turns false after a seek back.
	last_error = OK;
	// Offsets above INT64_MAX would turn negative in the cast to long, so they never reach fseek.
	if (p_position > (uint64_t)INT64_MAX || fseek(f, (long)p_position, SEEK_SET) != 0) {
		check_errors();
	}
}

void FileAccessUnix::seek_end(int64_t p_position) {
	ERR_FAIL_COND(!f);
	if (fseek(f, (long)p_position, SEEK_END) != 0) {
		check_errors();
	}
}

uint64_t FileAccessUnix::get_position() const {
	ERR_FAIL_COND_V(!f, 0);
	const long pos = ftell(f);
	if (pos < 0) {
		check_errors();
		ERR_FAIL_V(0);
	}
	return pos;
}

uint64_t FileAccessUnix::get_len() const {
	ERR_FAIL_COND_V(!f, 0);

	// long is 64 bits here, so the plain calls reach every offset. The whence
	// values are written as numbers (2 end, 0 start) as the reports name them.
	const long pos = ftell(f);
	ERR_FAIL_COND_V(pos < 0, 0);
	// The length is the offset of the end, so the position is moved and then restored: at 10 in a
	// 100-byte file, pos is 10, size is 100 and the last fseek returns to 10.
	ERR_FAIL_COND_V(fseek(f, 0, 2), 0);
	const long size = ftell(f);
	ERR_FAIL_COND_V(size < 0, 0);
	ERR_FAIL_COND_V(fseek(f, pos, 0), 0);
	return size;
}

// Turns true once a read has tried to pass the end. In a 4-byte file, reading 4 bytes leaves it
// false and the next get_8 sets it.
bool FileAccessUnix::eof_reached() const {
	return last_error == ERR_FILE_EOF;
}

uint8_t FileAccessUnix::get_8() {
	ERR_FAIL_COND_V(!f, 0);
	uint8_t b;
	if (fread(&b, 1, 1, f) == 0) {
		check_errors();
		b = 0;
	}
	return b;
}

// Returns the bytes actually read, which may be fewer than asked for, or -1 for bad arguments or
// no stream. A null buffer is accepted for length 0.
int FileAccessUnix::get_buffer(uint8_t *p_dst, int p_length) {
	ERR_FAIL_COND_V(!p_dst && p_length > 0, -1);
	ERR_FAIL_COND_V(p_length < 0, -1);
	ERR_FAIL_COND_V(!f, -1);
	const int read = (int)fread(p_dst, 1, p_length, f);
	check_errors();
	return read;
}

Error FileAccessUnix::get_error() const {
	return last_error;
}

void FileAccessUnix::flush() {
	ERR_FAIL_COND(!f);
	fflush(f);
}

void FileAccessUnix::store_8(uint8_t p_dest) {
	ERR_FAIL_COND(!f);
	ERR_FAIL_COND(fwrite(&p_dest, 1, 1, f) != 1);
}

void FileAccessUnix::store_buffer(const uint8_t *p_src, int p_length) {
	ERR_FAIL_COND(!f);
	ERR_FAIL_COND(!p_src);
	ERR_FAIL_COND(p_length < 0);
	ERR_FAIL_COND((int)fwrite(p_src, 1, p_length, f) != p_length);
}

bool FileAccessUnix::file_exists(const String &p_path) {
	String file = fix_path(p_path);
	if (path_escapes_user_dir(p_path, file)) {
		return false;
	}
	NarrowString utf8 = file.encode_utf8();
	struct stat status = {};
	if (stat(utf8.char_ptr(), &status) != 0 || access(utf8.char_ptr(), F_OK) != 0) {
		return false;
	}
	return S_ISREG(status.st_mode);
}

FileAccessUnix::~FileAccessUnix() {
	close();
}
