/*
 * Saves resources to the binary format and loads them back, and also feeds the loader files
 * assembled byte by byte. The fixture registers a loader and a saver globally and gives each test
 * its own temporary directory. Saved files are checked through the loaded objects and, where the
 * encoding matters, by walking the raw bytes to the first stored value. Hand-built files cover
 * what the saver is not asked to write here: older layouts, odd counts, bad indices and truncated
 * data. Further tests follow sub-resource ids, external dependencies, renames, save flags and
 * circular references.
 */
#include "core/io/resource_format_binary.h"

#include "core/class_db.h"
#include "core/io/marshalls.h"
#include "core/math/aabb.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/os/dir_access.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A resource whose stored properties are whatever was set on it, in the
// order they were first set; usage bits can be added per name.
class BinTestResource : public Resource {
	OVCLASS(BinTestResource, Resource);

public:
	// Keyed by plain strings. The property list is made by walking this dictionary, so insertion
	// order decides the order of the properties in a saved file.
	Dictionary values;
	// Usage bits by property name, added to the default ones; a name without an entry gets no
	// extra bits.
	Dictionary extra_usage;

protected:
	// Accepts any name, so a test can look into `values` to see which properties a file really
	// contained.
	bool _set(const StringName &p_name, const Variant &p_value) {
		values[String(p_name)] = p_value;
		return true;
	}
	bool _get(const StringName &p_name, Variant &r_value) const {
		const String name = p_name;
		// Reporting an unknown name as not handled keeps it apart from a property that is stored
		// with a null value.
		if (!values.has(name)) {
			return false;
		}
		r_value = values.get(name, Variant());
		return true;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		for (const Variant *key = values.next(); key; key = values.next(key)) {
			const uint32_t usage = PROPERTY_USAGE_DEFAULT | uint32_t(int64_t(extra_usage.get(*key, 0)));
			// The type comes from the current value, so a property set to null is still listed,
			// with type NIL.
			p_list->push_back(PropertyInfo(values.get(*key, Variant()).get_type(), *key, PROPERTY_HINT_NONE, String(), usage));
		}
	}
};

// A resource class with its own extension.
class BinTestTexture : public BinTestResource {
	OVCLASS(BinTestTexture, BinTestResource);

public:
	// The fixture adds the same extension to the class table; the two have to agree.
	String base_extension() const override { return "tex"; }
};

// A file that cannot be opened gives an empty vector rather than an error.
std::vector<uint8_t> read_bytes(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Truncates first, so a shorter file written over a longer one leaves no old tail behind.
void write_bytes(const std::string &p_path, const std::vector<uint8_t> &p_bytes) {
	std::ofstream out(p_path, std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char *>(p_bytes.data()), std::streamsize(p_bytes.size()));
}

// Builds plain little-endian files of the format by hand.
struct FileBuilder {
	std::vector<uint8_t> bytes;

	void u8(uint8_t p_value) { bytes.push_back(p_value); }
	// Low byte first: 0x8001 is written as 01 80.
	void u16(uint16_t p_value) {
		u8(uint8_t(p_value));
		u8(uint8_t(p_value >> 8));
	}
	void u32(uint32_t p_value) {
		for (int i = 0; i < 4; i++) {
			u8(uint8_t(p_value >> (8 * i)));
		}
	}
	// Low word first, to match the byte order within each word.
	void u64(uint64_t p_value) {
		u32(uint32_t(p_value));
		u32(uint32_t(p_value >> 32));
	}
	// The stored length counts the closing NUL: "value" is written as 6, five characters and a
	// zero.
	void text(const std::string &p_text) {
		u32(uint32_t(p_text.size() + 1));
		for (char c : p_text) {
			u8(uint8_t(c));
		}
		u8(0);
	}
	// Adds neither a length nor a terminator. Passing 2 for "s" therefore copies the letter and
	// the literal's own NUL.
	void raw(const char *p_bytes, size_t p_count) {
		for (size_t i = 0; i < p_count; i++) {
			u8(uint8_t(p_bytes[i]));
		}
	}

	// A file with one main resource of the type whose single property is
	// "value", encoded by the given bytes; the string table is "value"
	// plus the extra names.
	static std::vector<uint8_t> single_property(const std::vector<uint8_t> &p_value, uint32_t p_format = 3, const std::vector<std::string> &p_extra_strings = {}, const std::vector<std::pair<std::string, std::string>> &p_externals = {}) {
		FileBuilder b;
		// Magic and five words come first, which puts the format number at byte 20; the test for a
		// newer format patches that byte.
		b.raw("RSRC", 4);
		b.u32(0);
		b.u32(0);
		b.u32(3);
		b.u32(3);
		b.u32(p_format);
		b.text("BinTestResource");
		b.u64(0);
		// These 56 bytes and the 64-bit zero before them are the stretch that first_value_bytes
		// skips as 8 + 56.
		for (int i = 0; i < 14; i++) {
			b.u32(0);
		}
		b.u32(uint32_t(1 + p_extra_strings.size()));
		// "value" has to stay first in the table, because the property below refers to it as index
		// 0. Extra strings therefore start at index 1.
		b.text("value");
		for (const std::string &s : p_extra_strings) {
			b.text(s);
		}
		b.u32(uint32_t(p_externals.size()));
		for (const auto &e : p_externals) {
			b.text(e.first);
			b.text(e.second);
		}
		b.u32(1);
		b.text("local://1");
		// The body's offset is stored ahead of the body, so a zero holds its place until the
		// position is known and is then overwritten byte by byte. An offset of 300, for example,
		// becomes 2C 01 followed by six zeros.
		const size_t offset_at = b.bytes.size();
		b.u64(0);
		const uint64_t body = b.bytes.size();
		for (int i = 0; i < 8; i++) {
			b.bytes[offset_at + i] = uint8_t(body >> (8 * i));
		}
		b.text("BinTestResource");
		// One property follows: its name as index 0, then the caller's bytes, which must begin
		// with the type tag.
		b.u32(1);
		b.u32(0);
		b.bytes.insert(b.bytes.end(), p_value.begin(), p_value.end());
		b.raw("RSRC", 4);
		return b.bytes;
	}
};

// Makes encoded values short to write: words({ 3, 1 }) is tag 3 followed by the integer 1, eight
// bytes in all.
std::vector<uint8_t> words(std::initializer_list<uint32_t> p_words) {
	FileBuilder b;
	for (uint32_t w : p_words) {
		b.u32(w);
	}
	return b.bytes;
}

// Loader, saver and file access creators are global, so tests in this fixture depend on SetUp and
// TearDown running in pairs.
class ResourceFormatBinaryTest : public testing::Test {
protected:
	Ref<ResourceFormatLoaderBinary> loader;
	Ref<ResourceFormatSaverBinary> saver;
	std::string dir;

	void SetUp() override {
		// Resource and filesystem access both go to the plain Unix classes, so absolute paths
		// under the temporary directory work for the loader and the saver alike.
		FileAccess::set_creator(FileAccess::ACCESS_FILESYSTEM, &FileAccessUnix::create_unix);
		FileAccess::set_creator(FileAccess::ACCESS_RESOURCES, &FileAccessUnix::create_unix);
		DirAccess::set_creator(DirAccess::ACCESS_FILESYSTEM, &DirAccessUnix::create_unix);
		DirAccess::set_creator(DirAccess::ACCESS_RESOURCES, &DirAccessUnix::create_unix);
		ClassDB::register_class<Resource>();
		ClassDB::register_class<BinTestResource>();
		ClassDB::register_class<BinTestTexture>();
		Resource::register_base_extension();
		ClassDB::add_resource_base_extension("tex", "BinTestTexture");
		loader = Ref<ResourceFormatLoaderBinary>(memnew(ResourceFormatLoaderBinary));
		saver = Ref<ResourceFormatSaverBinary>(memnew(ResourceFormatSaverBinary));
		// The tests mostly go through ResourceLoader and ResourceSaver, which find these two by
		// way of this registration.
		ResourceLoader::add_resource_format_loader(loader);
		ResourceSaver::add_resource_format_saver(saver);
		// mkdtemp replaces the X characters in place, so this must be a writable array, and dir
		// may be copied from it only after the call.
		char tmpl[] = "/tmp/orvik_binres_XXXXXX";
		ASSERT_NE(mkdtemp(tmpl), nullptr);
		dir = tmpl;
	}
	void TearDown() override {
		// Without this, the next test would add its own pair beside this one.
		ResourceLoader::remove_resource_format_loader(loader);
		ResourceSaver::remove_resource_format_saver(saver);
		DirAccess *da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
		// The recursive erase works on the current directory, so it may run only once the change
		// into the temporary one has succeeded. Stepping back out afterwards lets the directory
		// itself be removed.
		if (da && da->change_dir(String(dir.c_str())) == OK) {
			da->erase_contents_recursive();
			da->change_dir("..");
			da->remove(String(dir.c_str()));
		}
		if (da) {
			memdelete(da);
		}
	}

	// The same file in two forms: path() for the engine's API, native() for standard and POSIX
	// calls.
	String path(const char *p_name) const { return String((dir + "/" + p_name).c_str()); }
	std::string native(const char *p_name) const { return dir + "/" + p_name; }

	// Loads a hand-built file without the cache.
	Ref<BinTestResource> load_built(const std::vector<uint8_t> &p_bytes, Error *r_error = nullptr, const char *p_name = "built.res") {
		// Calls share one default file name, so a cached load could hand back the resource of an
		// earlier case.
		write_bytes(native(p_name), p_bytes);
		return ResourceLoader::load(path(p_name), "", true, r_error);
	}

	// The encoded bytes of the main resource's first stored property of a
	// saved file, up to the trailer.
	std::vector<uint8_t> first_value_bytes(const char *p_name) {
		const std::vector<uint8_t> file = read_bytes(native(p_name));
		size_t at = 4;
		// Copies in host byte order and moves `at` along. The walk therefore suits only files
		// saved uncompressed and in the host's byte order, which is why its callers save without
		// flags.
		auto u32 = [&] {
			uint32_t v = 0;
			memcpy(&v, &file[at], 4);
			at += 4;
			return v;
		};
		// Relies on the right side being evaluated first, as C++17 guarantees: u32() steps over
		// the four-byte length, and then the text's length is added.
		auto skip_text = [&] { at += u32(); };
		// Five words sit between the magic and the type name.
		at += 20;
		skip_text();
		at += 8 + 56;
		for (uint32_t n = u32(); n > 0; n--) {
			skip_text();
		}
		// An external entry holds two texts, type and path.
		for (uint32_t n = u32(); n > 0; n--) {
			skip_text();
			skip_text();
		}
		// Overwritten for each internal resource, so the last one wins; the main resource is
		// stored after its sub-resources.
		uint64_t offset = 0;
		for (uint32_t n = u32(); n > 0; n--) {
			skip_text();
			memcpy(&offset, &file[at], 8);
			at += 8;
		}
		at = size_t(offset);
		skip_text();
		// Steps over the property count, which is not needed because only the first few properties
		// are passed.
		u32();
		// The stored properties of Resource come first: a bool and a text.
		at += 4 + 8;
		// A property is a name index, a tag and its data. The bool before took 4 + 8 bytes; here
		// the name index and tag of the text are skipped, then the text itself. The last 4 are the
		// name index of the test's own property, so the result starts at its type tag.
		at += 4 + 4;
		skip_text();
		at += 4;
		// Leaves off the closing "RSRC". Anything stored after the first value is still included,
		// so callers compare only the part they expect.
		return std::vector<uint8_t>(file.begin() + long(at), file.end() - 4);
	}
};

TEST_F(ResourceFormatBinaryTest, EveryValueTypeRoundTripsInEveryFileForm) {
	Ref<BinTestResource> source = memnew(BinTestResource);
	source->set_name("every value");
	Transform2D t2d;
	t2d.elements[2] = Vector2(5, 6);
	Basis basis;
	basis.elements[0] = Vector3(1, 2, 3);
	Transform transform(basis, Vector3(7, 8, 9));
	PoolByteArray bytes;
	for (int i = 0; i < 5; i++) {
		bytes.push_back(uint8_t(i * 40));
	}
	PoolIntArray ints;
	ints.push_back(-7);
	ints.push_back(1 << 30);
	PoolRealArray reals;
	reals.push_back(0.25f);
	PoolStringArray strings;
	strings.push_back("");
	String twelve;
	// The two escaped bytes form one character, so this text has five characters but six bytes; a
	// mix-up of the two counts would cut it short.
	twelve.decode_utf8("zw\xC3\xB6lf");
	strings.push_back(twelve);
	PoolVector2Array v2s;
	v2s.push_back(Vector2(1, -1));
	PoolVector3Array v3s;
	v3s.push_back(Vector3(1, 2, -3));
	PoolColorArray colors;
	colors.push_back(Color(0.5, 0.25, 1, 0));
	Array array;
	array.push_back(1);
	array.push_back("two");
	Dictionary dict;
	dict["key"] = Vector2(3, 4);
	dict[5] = array;

	// Neighbouring entries take different storage paths: -5 fits in 32 bits while 1 << 40 does
	// not, and 0.5 is exact as a float while 0.1 is not. Empty text, text outside ASCII and nested
	// containers are there for the same reason.
	const Variant values[] = {
		Variant(),
		true,
		int64_t(-5),
		int64_t(1) << 40,
		0.5,
		0.1,
		String(L"text \u00FCn\u00EFcode \U0001F600"),
		String(),
		Vector2(1.5, -2),
		Rect2(1, 2, 3, 4),
		Vector3(1, 2, 3),
		Plane(0, 1, 0, 4),
		Quat(0.5, 0.5, 0.5, 0.5),
		AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)),
		basis,
		transform,
		t2d,
		Color(0.1f, 0.2f, 0.3f, 0.4f),
		NodePath("/root/a/b:prop:sub"),
		NodePath("rel/path"),
		dict,
		array,
		bytes,
		ints,
		reals,
		strings,
		v2s,
		v3s,
		colors,
	};
	for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); i++) {
		// The index becomes part of the name, so a failure message that gives the value's number
		// points to one entry in the table above.
		source->set("value_" + String::from_int(int64_t(i)), values[i]);
	}

	const uint32_t forms[] = { 0, ResourceSaver::FLAG_COMPRESS, ResourceSaver::FLAG_SAVE_BIG_ENDIAN, ResourceSaver::FLAG_COMPRESS | ResourceSaver::FLAG_SAVE_BIG_ENDIAN };
	for (uint32_t flags : forms) {
		const String file = path("every.res");
		ASSERT_EQ(ResourceSaver::save(file, source, flags), OK) << flags;
		Error err = FAILED;
		// Each round rewrites the same path, so the load has to bypass the cache to read the form
		// just written.
		Ref<BinTestResource> loaded = ResourceLoader::load(file, "", true, &err);
		ASSERT_EQ(err, OK) << flags;
		ASSERT_TRUE(loaded.is_valid()) << flags;
		EXPECT_EQ(loaded->get_name(), "every value");
		for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); i++) {
			const Variant got = loaded->get("value_" + String::from_int(int64_t(i)));
			EXPECT_EQ(got.get_type(), values[i].get_type()) << "flags " << flags << " value " << i;
			// Dictionaries compare by identity: their text forms are compared.
			const bool same = values[i].get_type() == Variant::DICTIONARY ? String(got) == String(values[i]) : got == values[i];
			EXPECT_TRUE(same) << "flags " << flags << " value " << i << ": " << String(got).encode_utf8().char_ptr();
		}
		const std::vector<uint8_t> on_disk = read_bytes(native("every.res"));
		ASSERT_GE(on_disk.size(), 12u);
		EXPECT_EQ(memcmp(on_disk.data(), (flags & ResourceSaver::FLAG_COMPRESS) ? "RSCC" : "RSRC", 4), 0);
		if (flags == ResourceSaver::FLAG_SAVE_BIG_ENDIAN) {
			// The flag word after the magic reads 1 with its low byte first even in a big-endian
			// file. The words after it follow the chosen order, which is why the 3 stands in the
			// last byte of its word.
			const uint8_t flag_and_version[] = { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3 };
			EXPECT_EQ(memcmp(on_disk.data() + 4, flag_and_version, sizeof(flag_and_version)), 0);
		}
		// A compressed file does not end in the plain trailer, so the check is left to the other
		// two forms.
		if (!(flags & ResourceSaver::FLAG_COMPRESS)) {
			EXPECT_EQ(memcmp(on_disk.data() + on_disk.size() - 4, "RSRC", 4), 0);
		}
	}
}

TEST_F(ResourceFormatBinaryTest, NumbersAndTextPickTheirSmallestExactTag) {
	// Integers switch from tag 3 to tag 40 right outside the signed 32-bit range, and tag 40
	// stores the low word first: 2147483648 is 0x80000000 then 0, and -2147483649 is 0x7FFFFFFF
	// then 0xFFFFFFFF. 0.5 survives as a float, so four bytes under tag 4 are enough.
	struct Case {
		Variant value;
		std::vector<uint8_t> encoded;
	} cases[] = {
		{ int64_t(2147483647), words({ 3, 0x7FFFFFFF }) },
		{ int64_t(-2147483647 - 1), words({ 3, 0x80000000 }) },
		{ int64_t(2147483648LL), words({ 40, 0x80000000, 0 }) },
		{ int64_t(-2147483649LL), words({ 40, 0x7FFFFFFF, 0xFFFFFFFF }) },
		{ 0.5, words({ 4, 0x3F000000 }) },
		// The empty text is count 1 and a single NUL.
		{ String(), { 5, 0, 0, 0, 1, 0, 0, 0, 0 } },
	};
	for (const Case &c : cases) {
		Ref<BinTestResource> res = memnew(BinTestResource);
		res->set("value", c.value);
		ASSERT_EQ(ResourceSaver::save(path("tags.res"), res), OK);
		std::vector<uint8_t> got = first_value_bytes("tags.res");
		// More data may follow the value, so only the expected length is compared. Taking the
		// smaller size matters: plain resizing would fill a result that is too short with zeros,
		// which could hide missing bytes.
		got.resize(std::min(got.size(), c.encoded.size()));
		EXPECT_EQ(got, c.encoded) << String(c.value).encode_utf8().char_ptr();
	}

	// 0.1 changes when narrowed to a float, and NaN is not equal even to itself; both are expected
	// under tag 41, not 4.
	for (double value : { 0.1, double(NAN) }) {
		Ref<BinTestResource> res = memnew(BinTestResource);
		res->set("value", value);
		ASSERT_EQ(ResourceSaver::save(path("tags.res"), res), OK);
		EXPECT_EQ(first_value_bytes("tags.res")[0], 41);
	}

	// One length that needs padding to reach a multiple of four and one that does not.
	for (int length : { 5, 4 }) {
		Ref<BinTestResource> res = memnew(BinTestResource);
		PoolByteArray bytes;
		for (int i = 0; i < length; i++) {
			bytes.push_back(0xAB);
		}
		res->set("value", bytes);
		ASSERT_EQ(ResourceSaver::save(path("tags.res"), res), OK);
		const std::vector<uint8_t> got = first_value_bytes("tags.res");
		// Tag, length, bytes, padding to 4, then the next resource's data.
		ASSERT_GE(got.size(), 16u);
		EXPECT_EQ(got[8 + length - 1], 0xAB);
		// Tag and length take bytes 0 to 7 and the data 8 to 12, so three zeros at 13 to 15 fill
		// up to 16.
		if (length == 5) {
			EXPECT_EQ(got[13], 0);
			EXPECT_EQ(got[14], 0);
			EXPECT_EQ(got[15], 0);
		}
	}
}

TEST_F(ResourceFormatBinaryTest, ReaderEdgeCases) {
	QuietReports quiet;
	// Node path of format 2: one more subname than counted.
	{
		// Two names and a subname count of 0, yet three indices follow. They point to "a", "b" and
		// "c", as index 0 is "value". In this format the third is still read as a subname, which
		// gives a, b and one subname c.
		FileBuilder v;
		v.u32(22);
		v.u16(2);
		v.u16(0);
		v.u32(1);
		v.u32(2);
		v.u32(3);
		Ref<BinTestResource> res = load_built(FileBuilder::single_property(v.bytes, 2, { "a", "b", "c" }));
		ASSERT_TRUE(res.is_valid());
		const NodePath np = res->get("value");
		ASSERT_EQ(np.get_name_count(), 2);
		EXPECT_EQ(np.get_name(0), StringName("a"));
		EXPECT_EQ(np.get_name(1), StringName("b"));
		ASSERT_EQ(np.get_subname_count(), 1);
		EXPECT_EQ(np.get_subname(0), StringName("c"));
	}
	// Subname word 0x8001: absolute with one inline subname.
	{
		FileBuilder v;
		v.u32(22);
		v.u16(0);
		v.u16(0x8001);
		// With bit 31 set, the word is a text length rather than a table index: two bytes follow,
		// "s" and its NUL. In the 0x8001 before it, bit 15 means absolute and the low bits give
		// one subname.
		v.u32(0x80000002);
		v.raw("s", 2);
		Ref<BinTestResource> res = load_built(FileBuilder::single_property(v.bytes));
		ASSERT_TRUE(res.is_valid());
		const NodePath np = res->get("value");
		EXPECT_TRUE(np.is_absolute());
		ASSERT_EQ(np.get_subname_count(), 1);
		EXPECT_EQ(np.get_subname(0), StringName("s"));
	}
	// The same word reads as -1 under tag 3 and as 4294967295 under tag 23. The array count
	// 0x80000001 has its top bit masked off, leaving one element, which is tag 2 with value 1. In
	// the last two rows the external table is empty, so even index 0 is out of range; the property
	// becomes null and the load goes on.
	struct Case {
		std::vector<uint8_t> value;
		Variant expected;
	} cases[] = {
		{ words({ 3, 0xFFFFFFFF }), int64_t(-1) },
		{ words({ 23, 0xFFFFFFFF }), int64_t(4294967295LL) },
		{ words({ 30, 0x80000001, 2, 1 }), Variant() },
		{ words({ 24, 0 }), Variant() },
		{ words({ 24, 3, 0xFFFFFFFF }), Variant() },
		{ words({ 24, 3, 0 }), Variant() },
	};
	for (const Case &c : cases) {
		Ref<BinTestResource> res = load_built(FileBuilder::single_property(c.value));
		ASSERT_TRUE(res.is_valid());
		const Variant got = res->get("value");
		// The array row is checked by its content, so its expected column is not used. Looking at
		// one byte is enough because the tags here are below 256.
		if (c.value[0] == 30) {
			const Array array = got;
			ASSERT_EQ(array.size(), 1);
			EXPECT_TRUE(bool(array[0]));
			continue;
		}
		EXPECT_EQ(got.get_type(), c.expected.get_type());
		EXPECT_TRUE(got == c.expected);
	}
	{
		ReportCapture capture;
		// Reading null must not be silent: the same index that gave null above also has to leave
		// an error report.
		load_built(FileBuilder::single_property(words({ 24, 3, 0xFFFFFFFF })));
		EXPECT_TRUE(capture.has_error("Broken external resource! (index out of size)"));
	}
	// Dictionary count with bit 31 set.
	{
		// Masking the top bit leaves one pair: key 7 and value 8, both under tag 3.
		Ref<BinTestResource> res = load_built(FileBuilder::single_property(words({ 26, 0x80000001, 3, 7, 3, 8 })));
		ASSERT_TRUE(res.is_valid());
		const Dictionary dict = res->get("value");
		ASSERT_EQ(dict.size(), 1);
		EXPECT_EQ(int(dict.get(7, 0)), 8);
	}
}

TEST_F(ResourceFormatBinaryTest, BrokenFilesFailCleanly) {
	QuietReports quiet;
	const std::vector<uint8_t> good = FileBuilder::single_property(words({ 3, 1 }));
	std::vector<uint8_t> bad_magic = good;
	// Changes the last letter of the leading "RSRC".
	bad_magic[3] = 'X';
	std::vector<uint8_t> newer = good;
	// Byte 20 is the low byte of the format number, so this turns 3 into 4, a format newer than
	// the loader accepts.
	newer[20] = 4;

	// The first three rows are turned away at the header, so they count as unrecognized. The later
	// ones have a good header and fail inside the value; counts such as 0x7FFFFFFF claim far more
	// data than the few bytes left in the file, and the load has to end with an error.
	struct Case {
		std::vector<uint8_t> bytes;
		Error error;
	} cases[] = {
		{ bad_magic, ERR_FILE_UNRECOGNIZED },
		{ {}, ERR_FILE_UNRECOGNIZED },
		{ newer, ERR_FILE_UNRECOGNIZED },
		{ FileBuilder::single_property(words({ 6 })), ERR_FILE_CORRUPT },
		{ FileBuilder::single_property(words({ 24, 9 })), ERR_FILE_CORRUPT },
		{ FileBuilder::single_property(words({ 30, 0x7FFFFFFF })), ERR_FILE_CORRUPT },
		{ FileBuilder::single_property(words({ 34, 0x10000000 })), ERR_FILE_CORRUPT },
		{ FileBuilder::single_property(words({ 5, 0x7FFFFFF0 })), ERR_FILE_CORRUPT },
		{ FileBuilder::single_property(words({ 21, 1, 2, 2, 0, 0x01000005, 0 })), ERR_PARSE_ERROR },
	};
	for (const Case &c : cases) {
		Error err = OK;
		EXPECT_TRUE(load_built(c.bytes, &err).is_null());
		EXPECT_EQ(err, c.error);
	}
	// Asking for the type applies the same format check as loading does, so a newer file reports
	// no type while the good one gives the name from its header.
	write_bytes(native("newer.res"), newer);
	EXPECT_EQ(loader->get_resource_type(path("newer.res")), "");
	write_bytes(native("good.res"), good);
	EXPECT_EQ(loader->get_resource_type(path("good.res")), "BinTestResource");

	// Every cut of a valid file is refused without reading out of bounds.
	for (size_t length = 0; length < good.size() - 4; length++) {
		Error err = OK;
		EXPECT_TRUE(load_built(std::vector<uint8_t>(good.begin(), good.begin() + long(length)), &err).is_null()) << length;
		EXPECT_NE(err, OK) << length << " of " << good.size();
	}
}

TEST_F(ResourceFormatBinaryTest, SubresourcesGetIdsAndAreSharedThroughTheCache) {
	Ref<BinTestResource> main = memnew(BinTestResource);
	Ref<BinTestResource> first = memnew(BinTestResource);
	Ref<BinTestResource> second = memnew(BinTestResource);
	Ref<BinTestResource> third = memnew(BinTestResource);
	first->set("n", 1);
	second->set("n", 2);
	third->set("n", 3);
	main->set("a", first);
	main->set("b", second);
	main->set("list", Array());
	Array list;
	list.push_back(third);
	// `first` is now reachable twice, as "a" and through the list, which later shows whether both
	// places load as one object.
	list.push_back(first);
	main->set("list", list);

	ASSERT_EQ(ResourceSaver::save(path("ids.res"), main), OK);
	// Numbers are given in the order in which the resources are met: "a", then "b", then the list,
	// where only `third` is new.
	EXPECT_EQ(first->get_subindex(), 1);
	EXPECT_EQ(second->get_subindex(), 2);
	EXPECT_EQ(third->get_subindex(), 3);

	// The main resource has no file of its own yet: it was numbered too.
	EXPECT_EQ(main->get_subindex(), 4);

	// A repeated id is renumbered after the largest one in use.
	main->set_subindex(0);
	first->set_subindex(3);
	third->set_subindex(3);
	second->set_subindex(0);
	ASSERT_EQ(ResourceSaver::save(path("ids.res"), main), OK);
	EXPECT_EQ(first->get_subindex(), 3);
	EXPECT_EQ(second->get_subindex(), 4);
	EXPECT_EQ(third->get_subindex(), 5);

	// Loaded through the cache this time, so the sub-resources are entered under the file's path
	// plus "::" and their id. The second read below finds them there.
	Ref<BinTestResource> loaded = ResourceLoader::load(path("ids.res"));
	ASSERT_TRUE(loaded.is_valid());
	Ref<BinTestResource> loaded_first = loaded->get("a");
	ASSERT_TRUE(loaded_first.is_valid());
	EXPECT_EQ(int(loaded_first->get("n")), 1);
	EXPECT_EQ(loaded_first->get_path(), path("ids.res") + "::3");
	EXPECT_EQ(loaded_first->get_subindex(), 3);
	const Array loaded_list = loaded->get("list");
	EXPECT_EQ(Ref<BinTestResource>(loaded_list[1]), loaded_first);

	// A second read while the first result lives: the main resource has no
	// path and its sub-resources are the cached ones.
	Ref<ResourceInteractiveLoader> step = loader->load_interactive(path("ids.res"));
	ASSERT_TRUE(step.is_valid());
	// Three sub-resources and the main one, a stage for each.
	EXPECT_EQ(step->get_stage_count(), 4);
	// ERR_FILE_EOF is the normal end of a stepwise load, not a failure.
	EXPECT_EQ(step->wait(), ERR_FILE_EOF);
	Ref<BinTestResource> again = step->get_resource();
	ASSERT_TRUE(again.is_valid());
	EXPECT_NE(again, loaded);
	EXPECT_EQ(again->get_path(), "");
	EXPECT_EQ(Ref<BinTestResource>(again->get("a")), loaded_first);
}

TEST_F(ResourceFormatBinaryTest, ExternalResourcesAndDependencies) {
	QuietReports quiet;
	Ref<BinTestTexture> texture = memnew(BinTestTexture);
	texture->set("pixels", 7);
	ASSERT_EQ(ResourceSaver::save(path("a.tex"), texture), OK);
	// Reloading gives the texture a path. Without one, the saver would treat it as a sub-resource
	// and write it into the file instead of referring to it.
	texture = ResourceLoader::load(path("a.tex"));
	ASSERT_TRUE(texture.is_valid());

	Ref<BinTestResource> main = memnew(BinTestResource);
	main->set("texture", texture);
	// Used by two properties, but expected only once in the dependency list.
	main->set("again", texture);
	ASSERT_EQ(ResourceSaver::save(path("uses.res"), main), OK);

	List<String> dependencies;
	// The last argument asks for types, which are appended after "::".
	ResourceLoader::get_dependencies(path("uses.res"), &dependencies, true);
	ASSERT_EQ(dependencies.size(), 1);
	EXPECT_EQ(dependencies.front()->get(), path("a.tex") + "::BinTestTexture");

	Ref<ResourceInteractiveLoader> step = loader->load_interactive(path("uses.res"));
	EXPECT_EQ(step->get_stage_count(), 2);
	// The first poll loads the external texture, the second the main resource, and the third
	// merely reports the end.
	EXPECT_EQ(step->poll(), OK);
	EXPECT_EQ(step->get_stage(), 1);
	EXPECT_EQ(step->poll(), OK);
	EXPECT_EQ(step->poll(), ERR_FILE_EOF);
	Ref<BinTestResource> loaded = step->get_resource();
	EXPECT_EQ(Ref<BinTestTexture>(loaded->get("texture")), texture);
	// From here the test lets go of each reference to the texture. While one lived, the cache
	// could supply it and the deleted file would go unnoticed.
	step.unref();
	loaded.unref();

	// A missing external file fails the load, or reads as null when missing
	// resources are let through.
	main.unref();
	texture.unref();
	unlink(native("a.tex").c_str());
	Error err = OK;
	EXPECT_TRUE(ResourceLoader::load(path("uses.res"), "", true, &err).is_null());
	EXPECT_EQ(err, ERR_FILE_MISSING_DEPENDENCIES);
	ResourceLoader::set_abort_on_missing_resources(false);
	Ref<BinTestResource> partial = ResourceLoader::load(path("uses.res"), "", true, &err);
	// The setting is global and is restored before the ASSERT below, which would leave the test
	// early on failure and keep it switched off for later tests.
	ResourceLoader::set_abort_on_missing_resources(true);
	ASSERT_TRUE(partial.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_TRUE(Ref<Resource>(partial->get("texture")).is_null());
}

TEST_F(ResourceFormatBinaryTest, RenamedDependencyKeepsTheFileReadable) {
	// An object value that refers to entry 0 of the external table, the one entry passed to the
	// builder.
	FileBuilder v;
	v.u32(24);
	v.u32(3);
	v.u32(0);
	const std::vector<uint8_t> file = FileBuilder::single_property(v.bytes, 3, {}, { { "BinTestTexture", "../old.tex" } });
	ASSERT_EQ(mkdir((dir + "/dir").c_str(), 0700), 0);
	write_bytes(native("dir/uses.res"), file);

	Map<String, String> renames;
	// Keys and values are full paths, though the file stores "../old.tex". The loader has to
	// resolve that against the file's own directory to find a match, and then store the new path
	// in relative form again.
	renames[String(dir.c_str()) + "/old.tex"] = String(dir.c_str()) + "/new.tex";
	ASSERT_EQ(loader->rename_dependencies(path("dir/uses.res"), renames), OK);

	List<String> dependencies;
	loader->get_dependencies(path("dir/uses.res"), &dependencies, false);
	ASSERT_EQ(dependencies.size(), 1);
	EXPECT_EQ(dependencies.front()->get(), "../new.tex");
	// The rewritten copy is made under this name next to the original and must be gone when the
	// call returns.
	EXPECT_FALSE(FileAccess::exists(path("dir/uses.res.depren")));

	// The body moved with the grown table and still reads.
	Ref<BinTestTexture> texture = memnew(BinTestTexture);
	// Only now does a texture file exist, so the rename worked purely on paths, with neither the
	// old nor the new target on disk.
	ASSERT_EQ(ResourceSaver::save(path("new.tex"), texture), OK);
	Error err = FAILED;
	Ref<BinTestResource> loaded = ResourceLoader::load(path("dir/uses.res"), "", true, &err);
	EXPECT_EQ(err, OK);
	ASSERT_TRUE(loaded.is_valid());
	EXPECT_TRUE(Ref<BinTestTexture>(loaded->get("value")).is_valid());
}

TEST_F(ResourceFormatBinaryTest, SaveFlagsAndDefaults) {
	QuietReports quiet;
	// Gives the class a known default, so a property that holds exactly this value need not be
	// stored.
	ClassDB::set_property_default_value("BinTestResource", "defaulted", 5);

	Ref<BinTestResource> res = memnew(BinTestResource);
	res->set("defaulted", 5);
	res->set("__editor_state", 1);
	// The control: it has no registered default and no "__editor" prefix, so it has to survive the
	// save.
	res->set("kept", 2);
	ASSERT_EQ(ResourceSaver::save(path("flags.res"), res, ResourceSaver::FLAG_OMIT_EDITOR_PROPERTIES), OK);
	Ref<BinTestResource> loaded = ResourceLoader::load(path("flags.res"), "", true);
	ASSERT_TRUE(loaded.is_valid());
	EXPECT_FALSE(loaded->values.has("defaulted"));
	EXPECT_FALSE(loaded->values.has("__editor_state"));
	EXPECT_TRUE(loaded->values.has("kept"));
	// The dropped names are still in the string table.
	const std::vector<uint8_t> bytes = read_bytes(native("flags.res"));
	EXPECT_NE(std::search(bytes.begin(), bytes.end(), "defaulted", "defaulted" + 9), bytes.end());

	// The same resource without the flag: the editor property now has to be in the file.
	ASSERT_EQ(ResourceSaver::save(path("flags.res"), res), OK);
	loaded = ResourceLoader::load(path("flags.res"), "", true);
	EXPECT_TRUE(loaded->values.has("__editor_state"));

	// Relative external paths, and sub-resource paths left alone outside
	// "res://".
	ASSERT_EQ(mkdir((dir + "/textures").c_str(), 0700), 0);
	ASSERT_EQ(mkdir((dir + "/scenes").c_str(), 0700), 0);
	Ref<BinTestTexture> texture = memnew(BinTestTexture);
	ASSERT_EQ(ResourceSaver::save(path("textures/a.tex"), texture), OK);
	// The path makes the texture an external dependency of the scene; `sub` has none and is stored
	// inside the file.
	texture->set_path(path("textures/a.tex"));
	Ref<BinTestResource> sub = memnew(BinTestResource);
	Ref<BinTestResource> scene = memnew(BinTestResource);
	scene->set("texture", texture);
	scene->set("sub", sub);
	ASSERT_EQ(ResourceSaver::save(path("scenes/b.res"), scene, ResourceSaver::FLAG_RELATIVE_PATHS | ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS), OK);
	EXPECT_EQ(sub->get_path(), "");
	List<String> dependencies;
	loader->get_dependencies(path("scenes/b.res"), &dependencies, false);
	ASSERT_EQ(dependencies.size(), 1);
	EXPECT_EQ(dependencies.front()->get(), "../textures/a.tex");
	texture->set_path("");
}

TEST_F(ResourceFormatBinaryTest, CircularReferenceIsReportedAndReadsAsNull) {
	QuietReports quiet;
	Ref<BinTestResource> main = memnew(BinTestResource);
	// The same path as the save target, so when the saver comes to "back" inside `sub`, it meets
	// the very resource it is writing.
	main->set_path(path("circle.res"));
	Ref<BinTestResource> sub = memnew(BinTestResource);
	sub->set("back", main);
	main->set("sub", sub);

	ReportCapture capture;
	ASSERT_EQ(ResourceSaver::save(path("circle.res"), main), OK);
	int circular = 0;
	for (const ReportCapture::Report &r : capture.reports) {
		// Matches only the start of the message, since the rest depends on the temporary path. The
		// save itself still returns OK, so this report is the one sign that a reference was
		// dropped.
		if (r.error.find("Circular reference to resource being saved found: '") == 0) {
			circular++;
		}
	}
	EXPECT_EQ(circular, 1);

	Ref<BinTestResource> loaded = ResourceLoader::load(path("circle.res"), "", true);
	ASSERT_TRUE(loaded.is_valid());
	Ref<BinTestResource> loaded_sub = loaded->get("sub");
	ASSERT_TRUE(loaded_sub.is_valid());
	EXPECT_TRUE(Ref<Resource>(loaded_sub->get("back")).is_null());
	// `main` and `sub` hold counted references to each other; unless one is cut, neither would be
	// freed.
	sub->set("back", Variant());
	main->set_path("");
}

TEST_F(ResourceFormatBinaryTest, ExtensionsFollowTheClassTable) {
	List<String> extensions;
	loader->get_recognized_extensions_for_type("BinTestTexture", &extensions);
	bool has_res = false;
	bool has_tex = false;
	// Collected as flags, since the list may hold other extensions and its order is not part of
	// the check. For the saver below the order does count: the class's own extension comes ahead
	// of the general "res".
	for (const List<String>::Element *e = extensions.front(); e; e = e->next()) {
		has_res = has_res || e->get() == "res";
		has_tex = has_tex || e->get() == "tex";
	}
	EXPECT_TRUE(has_res);
	EXPECT_TRUE(has_tex);

	Ref<BinTestTexture> texture = memnew(BinTestTexture);
	List<String> saver_extensions;
	saver->get_recognized_extensions(texture, &saver_extensions);
	ASSERT_EQ(saver_extensions.size(), 2);
	EXPECT_EQ(saver_extensions.front()->get(), "tex");
	EXPECT_EQ(saver_extensions.back()->get(), "res");
}

} // namespace
