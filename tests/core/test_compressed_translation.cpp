/*
 * Checks a translation catalogue that finds messages through two levels of hashing and unpacks
 * Smaz-compressed text. The helpers build the three stored arrays by hand: a first-level table of
 * bucket positions, a bucket array and one run of text bytes. The tests then read through
 * get_message(), which has to agree with that layout. Further tests feed damaged tables, which
 * must give an empty or bounded result, and check the properties through which the arrays are set.
 */
#include "core/compressed_translation.h"

#include "core/class_db.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

uint32_t hash_text(uint32_t p_seed, const std::string &p_text) {
	return PHashTranslation::hash(p_seed, reinterpret_cast<const uint8_t *>(p_text.data()), int(p_text.size()));
}

// Builds the string from the returned byte count, so the unused rest of the buffer is left out.
// p_room is the output capacity that the decoder must respect.
std::string smaz(const std::vector<uint8_t> &p_codes, int p_room = 64) {
	std::vector<uint8_t> out(p_room);
	int n = PHashTranslation::smaz_decompress(p_codes.data(), int(p_codes.size()), out.data(), p_room);
	return std::string(out.begin(), out.begin() + n);
}

// The cast keeps the bit pattern, so 0xFFFFFFFF goes in as -1 and large hashes survive in a signed
// array.
PoolIntArray words(const std::vector<uint32_t> &p_words) {
	PoolIntArray array;
	for (uint32_t w : p_words) {
		array.push_back(int(w));
	}
	return array;
}

PoolByteArray bytes(const std::vector<uint8_t> &p_bytes) {
	PoolByteArray array;
	for (uint8_t b : p_bytes) {
		array.push_back(b);
	}
	return array;
}

// When decoded_size equals the number of stored bytes, the text is taken as raw; otherwise the
// bytes are Smaz codes and decoded_size is the room for the result.
struct Entry {
	std::string source;
	std::vector<uint8_t> stored;
	uint32_t decoded_size;
};

// Builds tables of one first-level slot per entry (table size chosen by the
// caller so the entries land where the test wants), one bucket per slot.
Ref<PHashTranslation> build(const std::vector<Entry> &p_entries, uint32_t p_table_size, uint32_t p_seed = 7) {
	// 0xFFFFFFFF marks a slot that has no bucket.
	std::vector<uint32_t> table(p_table_size, 0xFFFFFFFF);
	std::vector<std::vector<const Entry *>> slots(p_table_size);
	for (const Entry &e : p_entries) {
		// The first level uses seed 0 and the remainder by the table size, the same choice of slot
		// that the lookup has to make.
		slots[hash_text(0, e.source) % p_table_size].push_back(&e);
	}
	std::vector<uint32_t> buckets;
	std::vector<uint8_t> text;
	for (uint32_t i = 0; i < p_table_size; i++) {
		if (slots[i].empty()) {
			continue;
		}
		// The table holds a word index into the bucket array, not a bucket number. A bucket is a
		// count, a seed and four words per entry, so after a first bucket with one entry the next
		// starts at word 6.
		table[i] = uint32_t(buckets.size());
		buckets.push_back(uint32_t(slots[i].size()));
		buckets.push_back(p_seed);
		for (const Entry *e : slots[i]) {
			// Only this second hash is stored, not the source text, so sources sharing a slot must
			// have different hashes under p_seed.
			buckets.push_back(hash_text(p_seed, e->source));
			// The offset has to be taken before the entry's bytes are appended below.
			buckets.push_back(uint32_t(text.size()));
			buckets.push_back(uint32_t(e->stored.size()));
			buckets.push_back(e->decoded_size);
			text.insert(text.end(), e->stored.begin(), e->stored.end());
		}
	}
	Ref<PHashTranslation> t;
	t.instance();
	t->set("hash_table", words(table));
	t->set("bucket_table", words(buckets));
	t->set("strings", bytes(text));
	return t;
}

std::string message(const Ref<PHashTranslation> &p_t, const char *p_source) {
	return String(p_t->get_message(p_source)).encode_utf8().char_ptr();
}

} // namespace

TEST(PHashTranslationTest, Hash) {
	// Seed 0 is replaced by 16777619. With no bytes to mix in, the hash is simply the starting
	// value, as the seed 5 case below shows.
	EXPECT_EQ(hash_text(0, ""), 16777619u);
	EXPECT_EQ(hash_text(0, "abc"), 1262254061u);
	EXPECT_EQ(hash_text(5, ""), 5u);
	// High bytes enter sign-extended.
	uint32_t unsigned_form = (16777619u * 16777619u) ^ 0xE9u;
	EXPECT_NE(hash_text(0, "\xE9"), unsigned_form);
	EXPECT_EQ(hash_text(0, "\xE9"), (16777619u * 16777619u) ^ 0xFFFFFFE9u);
}

TEST(PHashTranslationTest, SmazDecoding) {
	// Code 254 is followed by one literal byte.
	EXPECT_EQ(smaz({ 254, 65 }), "A");
	// Code 255 is followed by a length byte holding the count minus one, so 2 announces three
	// literal bytes.
	EXPECT_EQ(smaz({ 255, 2, 'x', 'y', 'z' }), "xyz");
	EXPECT_EQ(smaz({ 1 }), "the");
	EXPECT_EQ(smaz({ 0 }), " ");
	EXPECT_EQ(smaz({ 253 }), ".com");
	EXPECT_EQ(smaz({ 1, 0, 5 }), "the of");
	// The room cuts at the last whole code that fits.
	EXPECT_EQ(smaz({ 1, 0, 5 }, 5), "the ");
	// Codes cut off by the end of the input stop the decoding.
	EXPECT_EQ(smaz({ 1, 254 }), "the");
	EXPECT_EQ(smaz({ 1, 255 }), "the");
	// Length 5 announces six bytes but only one follows, so nothing of that run is written.
	EXPECT_EQ(smaz({ 1, 255, 5, 'a' }), "the");
}

TEST(PHashTranslationTest, Lookup) {
	std::vector<Entry> entries = {
		{ "Hello", { 'H', 'a', 'l', 'l', 'o' }, 5 },
		// Equal sizes: taken as they are, even though the bytes are Smaz codes.
		{ "raw", { 1, 2 }, 2 },
		{ "coded", { 1, 0, 5 }, 6 },
		{ "cut", { 1, 0, 5 }, 5 },
		{ "zero", { 254, 'a', 254, 0, 254, 'b' }, 3 },
		{ "utf8", { 255, 1, 0xC3, 0xA9 }, 2 },
	};
	// Six entries in three slots force at least one bucket to hold several, so the scan within a
	// bucket is exercised too.
	Ref<PHashTranslation> t = build(entries, 3);
	EXPECT_EQ(message(t, "Hello"), "Hallo");
	EXPECT_EQ(message(t, "raw"), "\x01\x02");
	EXPECT_EQ(message(t, "coded"), "the of");
	// Same codes as "coded" but with room for 5: "the" and the space take 4, and "of" would need
	// 6.
	EXPECT_EQ(message(t, "cut"), "the ");
	// The codes decode to a, a zero byte and b, and the message ends at the zero.
	EXPECT_EQ(message(t, "zero"), "a");
	EXPECT_EQ(message(t, "utf8"), "\xC3\xA9");
	EXPECT_TRUE(t->get_message("absent").empty());

	// The server treats it like any catalogue.
	TranslationServer *server = memnew(TranslationServer);
	server->add_translation(t);
	EXPECT_EQ(String(server->translate("Hello")), "Hallo");
	// An empty message from the catalogue makes the server hand back the source text.
	EXPECT_EQ(String(server->translate("absent")), "absent");
	memdelete(server);
}

TEST(PHashTranslationTest, EmptyAndDamagedTables) {
	Ref<PHashTranslation> empty;
	empty.instance();
	EXPECT_TRUE(empty->get_message("x").empty());

	// An empty slot never reaches the bucket table.
	Ref<PHashTranslation> t;
	t.instance();
	t->set("hash_table", words({ 0xFFFFFFFF }));
	EXPECT_TRUE(t->get_message("x").empty());

	struct Case {
		const char *what;
		std::vector<uint32_t> buckets;
		uint32_t start;
	};
	// The key is correct for seed 3, so cases that reach the entry fail because of their damaged
	// field and not because of a mismatch.
	uint32_t key = hash_text(3, "x");
	const Case cases[] = {
		{ "count 0", { 0, 3 }, 0 },
		{ "negative count", { 0xFFFFFFFF, 3, key, 0, 1, 1 }, 0 },
		{ "start past the end", { 1, 3, key, 0, 1, 1 }, 100 },
		{ "count past the end", { 9, 3, key, 0, 1, 1 }, 0 },
		{ "text past the end", { 1, 3, key, 1, 1, 1 }, 0 },
		{ "size past the end", { 1, 3, key, 0, 0xFFFFFFFF, 0xFFFFFFFF }, 0 },
		{ "huge decoded size", { 1, 3, key, 0, 1, 0xFFFFFFFF }, 0 },
	};
	for (const Case &c : cases) {
		// With a single slot, any hash has remainder 0, so the lookup must start at c.start.
		t->set("hash_table", words({ c.start }));
		t->set("bucket_table", words(c.buckets));
		t->set("strings", bytes({ 'y' }));
		String result = t->get_message("x");
		// One stored byte claims to decode to 0xFFFFFFFF bytes, so the claimed size cannot be used
		// as it stands for the buffer.
		if (std::string(c.what) == "huge decoded size") {
			// Decoded within the bound of what one code can produce.
			EXPECT_LE(result.length(), 7) << c.what;
			EXPECT_FALSE(result.empty()) << c.what;
		} else {
			EXPECT_TRUE(result.empty()) << c.what;
		}
	}
}

TEST(PHashTranslationTest, PropertiesAndGenerate) {
	Ref<PHashTranslation> t = build({ { "a", { 'b' }, 1 } }, 1);
	Ref<Translation> source;
	source.instance();
	source->add_message("other", "autre");
	t->set("load_from", source);
	// Neither setting load_from nor calling generate changes the tables: "a" is still found and
	// "other" is not.
	t->call("generate", source);
	EXPECT_EQ(message(t, "a"), "b");
	EXPECT_TRUE(t->get_message("other").empty());
	PoolIntArray table = t->get("hash_table");
	EXPECT_EQ(table.size(), 1);
	PoolByteArray text = t->get("strings");
	EXPECT_EQ(text.size(), 1);

	List<PropertyInfo> props;
	t->get_property_list(&props);
	std::vector<std::string> names;
	const PropertyInfo *load_from = nullptr;
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		names.push_back(String(e->get().name).encode_utf8().char_ptr());
		if (e->get().name == "load_from") {
			// Points into the list's own element, which is valid as long as props lives unchanged.
			load_from = &e->get();
		}
	}
	// The four come in this order after the base classes' entries.
	auto first = std::find(names.begin(), names.end(), "hash_table");
	// Guards the first + 4 below, which would run past the end if fewer names followed.
	ASSERT_GE(std::distance(first, names.end()), 4);
	EXPECT_EQ(std::vector<std::string>(first, first + 4), (std::vector<std::string>{ "hash_table", "bucket_table", "strings", "load_from" }));
	// The search stops at first, so getting first back would mean that "locale" is not among the
	// earlier entries.
	EXPECT_NE(std::find(names.begin(), first, "locale"), first);
	ASSERT_NE(load_from, nullptr);
	EXPECT_EQ(load_from->usage, uint32_t(PROPERTY_USAGE_EDITOR));
	EXPECT_EQ(load_from->hint_string, "Translation");
}
