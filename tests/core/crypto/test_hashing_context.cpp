/*
 * Checks HashingContext against known MD5, SHA-1 and SHA-256 digests, and checks the order of
 * calls it accepts. A digest runs from start through any number of updates to finish, which
 * returns the raw bytes and leaves the context ready for another start. Calls out of that order
 * have to return an error or an empty array and leave a report. The last test drives the same
 * cycle through the class database, as a script would.
 */
#include "core/crypto/hashing_context.h"

#include <gtest/gtest.h>

#include <string>

#include "core/class_db.h"
#include "tests/test_utils.h"

namespace {

// Copies by size, not up to a terminator, so zero bytes inside the text are kept.
PoolVector<uint8_t> bytes_of(const std::string &p_text) {
	PoolVector<uint8_t> out;
	out.resize((int)p_text.size());
	PoolVector<uint8_t>::Write w = out.write();
	for (size_t i = 0; i < p_text.size(); i++) {
		w[i] = (uint8_t)p_text[i];
	}
	return out;
}

// The high four bits come first: 0xd4 gives index 13, 'd', and then index 4, '4'.
std::string hex_of(const PoolVector<uint8_t> &p_bytes) {
	static const char digits[] = "0123456789abcdef";
	std::string out;
	PoolVector<uint8_t>::Read r = p_bytes.read();
	for (int i = 0; i < p_bytes.size(); i++) {
		out += digits[r[i] >> 4];
		out += digits[r[i] & 15];
	}
	return out;
}

} // namespace

TEST(HashingContext, DigestsOfKnownMessages) {
	struct Case {
		HashingContext::HashType type;
		const char *text;
		const char *digest;
	};
	const Case cases[] = {
		{ HashingContext::HASH_MD5, "", "d41d8cd98f00b204e9800998ecf8427e" },
		{ HashingContext::HASH_MD5, "abc", "900150983cd24fb0d6963f7d28e17f72" },
		{ HashingContext::HASH_SHA1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709" },
		{ HashingContext::HASH_SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d" },
		{ HashingContext::HASH_SHA256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
		{ HashingContext::HASH_SHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
	};
	for (const Case &c : cases) {
		Ref<HashingContext> ctx;
		ctx.instance();
		ASSERT_EQ(ctx->start(c.type), OK);
		// An empty update is an error, so the empty message is hashed by going straight from start
		// to finish.
		if (c.text[0]) {
			ASSERT_EQ(ctx->update(bytes_of(c.text)), OK);
		}
		EXPECT_EQ(hex_of(ctx->finish()), c.digest) << c.type << " " << c.text;
	}
}

TEST(HashingContext, ChunksAndEmptyUpdatesDoNotChangeTheDigest) {
	std::string text = "The quick brown fox jumps over the lazy dog, many times over.";
	Ref<HashingContext> whole;
	whole.instance();
	ASSERT_EQ(whole->start(HashingContext::HASH_SHA256), OK);
	ASSERT_EQ(whole->update(bytes_of(text)), OK);
	std::string expected = hex_of(whole->finish());

	Ref<HashingContext> chunked;
	chunked.instance();
	ASSERT_EQ(chunked->start(HashingContext::HASH_SHA256), OK);
	{
		ReportCapture capture;
		QuietReports quiet;
		// The refused update must leave the running digest as it was; the comparison at the end of
		// the test proves it.
		EXPECT_EQ(chunked->update(PoolVector<uint8_t>()), FAILED);
		ASSERT_EQ(capture.count(), 1u);
		EXPECT_EQ(capture.last().function, "update");
		EXPECT_EQ(capture.last().error, "Condition \"len == 0\" is true. Returned: FAILED");
	}
	// The 61 characters go in as eight chunks of 7 and a last one of 5, since substr stops at the
	// end of the text.
	for (size_t at = 0; at < text.size(); at += 7) {
		ASSERT_EQ(chunked->update(bytes_of(text.substr(at, 7))), OK);
	}
	EXPECT_EQ(hex_of(chunked->finish()), expected);
}

TEST(HashingContext, StateTransitionsAreReported) {
	Ref<HashingContext> ctx;
	ctx.instance();
	ReportCapture capture;
	QuietReports quiet;

	EXPECT_EQ(ctx->update(bytes_of("x")), ERR_UNCONFIGURED);
	// __null is what GCC and Clang expand NULL to, so the expected text depends on the toolchain.
	EXPECT_EQ(capture.last().error, "Condition \"ctx == __null\" is true. Returned: ERR_UNCONFIGURED");
	EXPECT_EQ(ctx->finish().size(), 0);
	EXPECT_EQ(capture.last().error, "Condition \"ctx == __null\" is true. Returned: PoolByteArray()");

	EXPECT_EQ(ctx->start(HashingContext::HashType(3)), ERR_UNAVAILABLE);
	EXPECT_EQ(capture.last().error, "Condition \"ctx == __null\" is true. Returned: ERR_UNAVAILABLE");
	// The refused start has left the context unconfigured, so an update still fails as it did
	// before.
	EXPECT_EQ(ctx->update(bytes_of("x")), ERR_UNCONFIGURED);

	// A second start leaves the running digest alone.
	ASSERT_EQ(ctx->start(HashingContext::HASH_MD5), OK);
	EXPECT_EQ(ctx->start(HashingContext::HASH_SHA1), ERR_ALREADY_IN_USE);
	EXPECT_EQ(capture.last().error, "Condition \"ctx != __null\" is true. Returned: ERR_ALREADY_IN_USE");
	// 16 bytes is the MD5 length; had the second start taken over, SHA-1 would give 20. The next
	// finish finds no running digest and returns an empty array.
	EXPECT_EQ(ctx->finish().size(), 16);
	EXPECT_EQ(ctx->finish().size(), 0);

	ASSERT_EQ(ctx->start(HashingContext::HASH_SHA1), OK);
	EXPECT_EQ(ctx->finish().size(), 20);
	// A digest still running when the object goes is released with it.
	ASSERT_EQ(ctx->start(HashingContext::HASH_SHA256), OK);
	ctx.unref();
}

TEST(HashingContext, ScriptInterfaceIsRegistered) {
	ClassDB::register_class<HashingContext>();
	EXPECT_TRUE(ClassDB::class_exists("HashingContext"));
	bool valid = false;
	EXPECT_EQ(ClassDB::get_integer_constant("HashingContext", "HASH_SHA256", &valid), 2);
	EXPECT_TRUE(valid);
	Object *object = ClassDB::instance("HashingContext");
	ASSERT_NE(object, nullptr);
	// The reference keeps the object alive for the calls through the raw pointer below and
	// releases it when the test ends.
	Ref<HashingContext> holder = Ref<HashingContext>(object_cast<HashingContext>(object));
	Variant::CallError ce;
	// 0 selects MD5, so finishing without an update must give the same digest as the first row of
	// the known messages.
	Variant type = 0;
	const Variant *args[] = { &type };
	EXPECT_EQ(object->call("start", args, 1, ce), Variant((int)OK));
	Variant digest = object->call("finish", nullptr, 0, ce);
	ASSERT_EQ(digest.get_type(), Variant::POOL_BYTE_ARRAY);
	EXPECT_EQ(hex_of(digest), "d41d8cd98f00b204e9800998ecf8427e");
}
