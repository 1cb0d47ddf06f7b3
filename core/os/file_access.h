#pragma once

// The one interface through which the engine reads and writes files. Callers
// own what open() and create() return; deleting an object closes its file.
//
//     Error err;
//     FileAccess *f = FileAccess::open("user://settings.cfg", FileAccess::READ, &err);
//     if (f) {
//         String line = f->get_line();
//         memdelete(f);
//     }
//
// The base composes every multi-byte and text operation from the byte
// operations of the concrete kinds, little-endian unless endian swap is on.

#include "core/error_list.h"
#include "core/os/memory.h"
#include "core/typedefs.h"
#include "core/ustring.h"
#include "core/vector.h"

class FileAccess {
public:
	enum AccessKind {
		ACCESS_RESOURCES,
		ACCESS_USERDATA,
		ACCESS_FILESYSTEM,
		ACCESS_MAX
	};

	enum ModeFlags {
		READ = 1,
		WRITE = 2,
		READ_WRITE = 3,
		WRITE_READ = 7,
	};

	typedef FileAccess *(*CreateFunc)();

private:
	bool endian_swap = false;
	AccessKind access_kind = ACCESS_FILESYSTEM;

	static CreateFunc create_func[ACCESS_MAX];

protected:
	// The real path behind "res://" and "user://" for this object's kind.
	String fix_path(const String &p_path) const;

public:
	virtual uint32_t _get_unix_permissions(const String &p_path) = 0;
	virtual Error _set_unix_permissions(const String &p_path, uint32_t p_permissions) = 0;
	virtual Error _open(const String &p_path, int p_mode_flags) = 0;
	virtual uint64_t _get_modified_time(const String &p_path) = 0;
	virtual void _set_access_kind(AccessKind p_access);

	virtual void close() = 0;
	virtual bool is_open() const = 0;

	// The path as given to the open call, and the real path behind it.
	virtual String get_path() const;
	virtual String get_path_absolute() const;

	virtual void seek(uint64_t p_position) = 0;
	virtual void seek_end(int64_t p_position = 0) = 0;
	virtual uint64_t get_position() const = 0;
	virtual uint64_t get_len() const = 0;
	virtual bool eof_reached() const = 0;

	virtual uint8_t get_8() = 0;
	virtual uint16_t get_16();
	virtual uint32_t get_32();
	virtual uint64_t get_64();
	virtual float get_float();
	virtual double get_double();
	virtual real_t get_real();

	// Reads up to p_length bytes; the count read, -1 on bad arguments.
	virtual int get_buffer(uint8_t *p_dst, int p_length);
	// One line without its terminator (newline or 0 byte); carriage returns
	// are dropped.
	virtual String get_line();
	// The next run of bytes above the space character.
	virtual String get_token();
	// One record of delimiter-separated fields, quoted fields may span lines.
	virtual Vector<String> get_csv_line(const String &p_delim = ",");
	// The rest of the file decoded as UTF-8; empty when it is not valid.
	virtual String get_as_utf8_string();

	// True: multi-byte values are big-endian.
	virtual void set_endian_swap(bool p_swap);
	bool get_endian_swap() const { return endian_swap; }

	virtual Error get_error() const = 0;

	virtual void flush() = 0;
	virtual void store_8(uint8_t p_dest) = 0;
	virtual void store_16(uint16_t p_dest);
	virtual void store_32(uint32_t p_dest);
	virtual void store_64(uint64_t p_dest);
	virtual void store_float(float p_dest);
	virtual void store_double(double p_dest);
	virtual void store_real(real_t p_real);

	virtual void store_string(const String &p_string);
	virtual void store_line(const String &p_line);
	virtual void store_csv_line(const Vector<String> &p_values, const String &p_delim = ",");

	virtual void store_pascal_string(const String &p_string);
	virtual String get_pascal_string();

	virtual void store_buffer(const uint8_t *p_src, int p_length);

	virtual bool file_exists(const String &p_name) = 0;

	virtual Error reopen(const String &p_path, int p_mode_flags);

	// A new object of the kind the path's prefix selects, not yet open.
	static FileAccess *create_for_path(const String &p_path);
	// Opens the path; null on failure with the reason in r_error.
	static FileAccess *open(const String &p_path, int p_mode_flags, Error *r_error = nullptr);
	static FileAccess *create(AccessKind p_access);
	static void set_creator(AccessKind p_access, CreateFunc p_func);

	static bool exists(const String &p_name);
	static uint64_t get_modified_time(const String &p_file);
	static Error set_unix_permissions(const String &p_file, uint32_t p_permissions);

	// The whole file, empty when it cannot be opened.
	static Vector<uint8_t> get_file_as_array(const String &p_path);
	// Digests of the whole file as lower-case hexadecimal text; empty when
	// the file cannot be opened.
	static String get_md5(const String &p_path);
	static String get_sha256(const String &p_path);

	virtual ~FileAccess() {}
};
