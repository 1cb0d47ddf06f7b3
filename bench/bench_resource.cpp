// Resource loading: a cached load by path against a standard hash map
// lookup, and reading a binary resource file from memory against decoding
// the same values with the binary value encoding.

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/io/file_access_memory.h"
#include "core/io/marshalls.h"
#include "core/io/resource_format_binary.h"
#include "core/os/os.h"
#include "core/pool_vector.h"
#include "core/string_name.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// A resource that stores whatever is set on it.
class BenchResource : public Resource {
	OVCLASS(BenchResource, Resource);

public:
	Dictionary values;

protected:
	// Returns true whatever the name, so any property in the test file is accepted without being
	// declared. A name set twice keeps the later value.
	bool _set(const StringName &p_name, const Variant &p_value) {
		values[String(p_name)] = p_value;
		return true;
	}
};

constexpr int PROPERTY_COUNT = 64;
constexpr int REAL_COUNT = 16384;

// Appends the value lowest byte first, whatever the byte order of the machine: 0x01020304 becomes
// 04 03 02 01.
void put32(std::vector<uint8_t> &r_bytes, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_bytes.push_back(uint8_t(p_value >> (8 * i)));
	}
}

void put_text(std::vector<uint8_t> &r_bytes, const std::string &p_text) {
	// The stored length counts the closing zero byte. "data" is written as the length 5, its four
	// letters and a zero, nine bytes in all.
	put32(r_bytes, uint32_t(p_text.size() + 1));
	r_bytes.insert(r_bytes.end(), p_text.begin(), p_text.end());
	r_bytes.push_back(0);
}

// A file of one resource with PROPERTY_COUNT int properties and a pooled
// array of REAL_COUNT reals.
std::vector<uint8_t> make_file() {
	std::vector<uint8_t> b;
	const char magic[] = "RSRC";
	// Copies four letters and leaves out the literal's terminating zero.
	b.insert(b.end(), magic, magic + 4);
	put32(b, 0);
	put32(b, 0);
	put32(b, 3);
	put32(b, 3);
	put32(b, 3);
	put_text(b, "BenchResource");
	// Sixteen zero words, 64 bytes.
	for (int i = 0; i < 2 + 14; i++) {
		put32(b, 0);
	}
	// The name table holds 65 entries: p0 to p63 at indexes 0 to 63, then "data" at index 64. The
	// property records further down refer to names by these indexes, so the order here must match.
	put32(b, PROPERTY_COUNT + 1);
	for (int i = 0; i < PROPERTY_COUNT; i++) {
		put_text(b, "p" + std::to_string(i));
	}
	put_text(b, "data");
	put32(b, 0);
	put32(b, 1);
	put_text(b, "local://1");
	// Remembers where the resource's offset goes, since the position of its body isn't known yet.
	// Two zero words hold the place, and the first is filled in below while the second stays zero.
	const size_t offset_at = b.size();
	put32(b, 0);
	put32(b, 0);
	// With the present constants the placeholder sits at byte 643 and the body starts at 651. The
	// offset is counted from the start of the file.
	const uint32_t body = uint32_t(b.size());
	memcpy(&b[offset_at], &body, 4);
	put_text(b, "BenchResource");
	put32(b, PROPERTY_COUNT + 1);
	for (int i = 0; i < PROPERTY_COUNT; i++) {
		// Each record is a name index, the word 3 and the value, so property 5 is written as 5, 3,
		// 35.
		put32(b, uint32_t(i));
		put32(b, 3);
		put32(b, uint32_t(i * 7));
	}
	// Index 64 is the "data" entry, the last one in the name table.
	put32(b, PROPERTY_COUNT);
	put32(b, 33);
	put32(b, REAL_COUNT);
	for (int i = 0; i < REAL_COUNT; i++) {
		const float value = float(i) * 0.5f;
		uint32_t word;
		// Copies the bits of the float without converting the number: 0.5 is stored as the word
		// 0x3F000000.
		memcpy(&word, &value, 4);
		put32(b, word);
	}
	b.insert(b.end(), magic, magic + 4);
	return b;
}

void BM_BinaryResourceRead(benchmark::State &state) {
	std::vector<uint8_t> file = make_file();
	for (auto _ : state) {
		// The file access and the loader are made anew in each iteration, so their creation is
		// timed along with the parsing.
		FileAccessMemory *f = memnew(FileAccessMemory);
		f->open_buffer(file.data(), int(file.size()));
		Ref<ResourceInteractiveLoaderBinary> loader = memnew(ResourceInteractiveLoaderBinary);
		loader->assign_local_path("res://bench.res");
		loader->open(f);
		Error err = loader->wait();
		benchmark::DoNotOptimize(err);
		Ref<Resource> res = loader->get_resource();
		benchmark::DoNotOptimize(res.ptr());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_BinaryResourceRead);

// The same values as one dictionary in the binary value encoding.
void BM_DecodeVariantSameValues(benchmark::State &state) {
	Dictionary d;
	for (int i = 0; i < PROPERTY_COUNT; i++) {
		// Uses the same names and values as make_file, p0 = 0, p1 = 7 and so on, to keep the two
		// benchmarks comparable.
		d[String("p") + int_to_string(i)] = i * 7;
	}
	PoolRealArray reals;
	reals.resize(REAL_COUNT);
	{
		PoolRealArray::Write w = reals.write();
		for (int i = 0; i < REAL_COUNT; i++) {
			w[i] = float(i) * 0.5f;
		}
	}
	d["data"] = reals;
	int len = 0;
	// Encoding takes two passes: with a null buffer the call only reports the length in len, then
	// the second call fills a buffer of that size.
	encode_variant(d, nullptr, len);
	std::vector<uint8_t> buf(size_t(len), 0);
	encode_variant(d, buf.data(), len);
	for (auto _ : state) {
		Variant out;
		decode_variant(out, buf.data(), len, nullptr);
		benchmark::DoNotOptimize(out);
	}
	// Throughput is based on this encoding's own length, not on the size of the resource file.
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(len));
}
BENCHMARK(BM_DecodeVariantSameValues);

void BM_CachedLoad(benchmark::State &state) {
	// This reference keeps the resource alive under its path for the whole loop, so load has a
	// cached object to find.
	Ref<Resource> held = memnew(Resource);
	held->set_path("res://textures/cached_resource.bench");
	for (auto _ : state) {
		Ref<Resource> res = ResourceLoader::load("res://textures/cached_resource.bench");
		benchmark::DoNotOptimize(res.ptr());
	}
	held.unref();
}
BENCHMARK(BM_CachedLoad);

// The reference: a path lookup in a standard hash map of plain pointers.
void BM_StdUnorderedMapPathLookup(benchmark::State &state) {
	std::unordered_map<std::string, void *> cache;
	int value = 0;
	cache["res://textures/cached_resource.bench"] = &value;
	for (auto _ : state) {
		// The key is built inside the loop, so the cost of making a 36-character string counts
		// towards the lookup.
		const std::string path = "res://textures/cached_resource.bench";
		auto it = cache.find(path);
		benchmark::DoNotOptimize(it->second);
	}
}
BENCHMARK(BM_StdUnorderedMapPathLookup);

} // namespace

int main(int argc, char **argv) {
	OS os;
	MemoryPool::setup();
	StringName::setup();
	CoreStringNames::create();
	ClassDB::register_class<Resource>();
	// The test file names its class as text, so the class has to be registered before the loader
	// meets that name.
	ClassDB::register_class<BenchResource>();
	Resource::register_base_extension();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	// The resource cache is emptied while classes, names and the memory pool still exist; those go
	// afterwards, in reverse order of setup.
	ResourceCache::clear();
	ClassDB::cleanup();
	CoreStringNames::destroy();
	StringName::cleanup();
	MemoryPool::cleanup();
	return 0;
}
