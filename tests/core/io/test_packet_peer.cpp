/*
 * Exercises packet peers from both sides: variants encoded into packets, and packets framed onto a
 * byte stream. Two in-memory fakes stand in for the transport, a queue of whole packets and a pipe
 * of bytes, and both loop back, so what a test writes is what it reads next. The tests build on
 * that to check buffer sizes, error codes and exact frame bytes, and a last one looks at the names
 * the multiplayer peer offers to scripts.
 */
#include "core/io/packet_peer.h"

#include "core/class_db.h"
#include "core/io/networked_multiplayer_peer.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

// Packets kept in a queue; what is put comes back out.
class QueuePacketPeer : public PacketPeer {
	OVCLASS(QueuePacketPeer, PacketPeer);

	// Owns the packet handed out last. get_packet returns a pointer into it, so that pointer is
	// good only until the next successful fetch.
	std::vector<uint8_t> current;

public:
	std::deque<std::vector<uint8_t>> queue;
	// What get_packet returns while the queue is empty; r_buffer and r_buffer_size are left
	// untouched then.
	Error fetch_error = ERR_UNAVAILABLE;

	int get_available_packet_count() const override { return int(queue.size()); }
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override {
		if (queue.empty()) {
			return fetch_error;
		}
		current = queue.front();
		queue.pop_front();
		*r_buffer = current.data();
		r_buffer_size = int(current.size());
		return OK;
	}
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override {
		queue.emplace_back(p_buffer, p_buffer + p_buffer_size);
		return OK;
	}
	int get_max_packet_size() const override { return 1 << 20; }
};

// A byte pipe: written bytes are read back in order, at most `limit` per
// partial read.
class PipeStreamPeer : public StreamPeer {
	OVCLASS(PipeStreamPeer, StreamPeer);

public:
	std::deque<uint8_t> bytes;
	int limit = 1 << 30;

	Error put_data(const uint8_t *p_data, int p_bytes) override {
		bytes.insert(bytes.end(), p_data, p_data + p_bytes);
		return OK;
	}
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override {
		r_sent = p_bytes;
		return put_data(p_data, p_bytes);
	}
	// A short read still consumes the bytes it got and then returns ERR_UNAVAILABLE, so a caller
	// that must not lose data has to check get_available_bytes first.
	Error get_data(uint8_t *p_buffer, int p_bytes) override {
		int received = 0;
		get_partial_data(p_buffer, p_bytes, received);
		return received == p_bytes ? OK : ERR_UNAVAILABLE;
	}
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		r_received = 0;
		while (r_received < p_bytes && r_received < limit && !bytes.empty()) {
			p_buffer[r_received++] = bytes.front();
			bytes.pop_front();
		}
		return OK;
	}
	int get_available_bytes() const override { return int(bytes.size()); }
};

void register_test_classes() {
	// Run at the start of the tests that use these peers, so that each also works alone under a
	// gtest filter.
	ClassDB::register_virtual_class<QueuePacketPeer>();
	ClassDB::register_virtual_class<PipeStreamPeer>();
	ClassDB::register_class<PacketPeerStream>();
}

} // namespace

TEST(PacketPeer, EncodeBufferLimits) {
	register_test_classes();
	QuietReports quiet;
	Ref<QueuePacketPeer> peer = memnew(QueuePacketPeer);
	struct Case {
		int value;
		int expected;
	} cases[] = { { 1023, 8 * 1024 * 1024 }, { 1024, 1024 }, { 1025, 2048 }, { 268435456, 268435456 }, { 268435457, 268435456 } };
	for (const Case &c : cases) {
		peer->set_encode_buffer_max_size(c.value);
		EXPECT_EQ(peer->get_encode_buffer_max_size(), c.expected) << c.value;
	}

	peer->set_encode_buffer_max_size(1024);
	// A string of n bytes encodes as 8 + n rounded up to four.
	ReportCapture capture;
	// 8 + 1016 is exactly 1024 and fits; 1017 is rounded up to 1020, which makes 1028 and is
	// refused before anything reaches the queue.
	EXPECT_EQ(peer->put_var(String("x").repeat(1016)), OK);
	EXPECT_EQ(peer->put_var(String("x").repeat(1017)), ERR_OUT_OF_MEMORY);
	EXPECT_TRUE(capture.has_error("Condition \"len > encode_buffer_max_size\" is true. Returned: ERR_OUT_OF_MEMORY"));
	EXPECT_EQ(peer->queue.size(), 1u);
	EXPECT_EQ(peer->get_encode_buffer_size(), 1024);

	// Setting a maximum drops the buffer, which then grows in powers of two as needed: 92
	// characters need 100 bytes and get 128, 112 need 120 and reuse it, 121 need 132 and get 256.
	peer->set_encode_buffer_max_size(4096);
	EXPECT_EQ(peer->get_encode_buffer_size(), 0);
	peer->put_var(String("x").repeat(92));
	EXPECT_EQ(peer->get_encode_buffer_size(), 128);
	peer->put_var(String("x").repeat(112));
	EXPECT_EQ(peer->get_encode_buffer_size(), 128);
	peer->put_var(String("x").repeat(121));
	EXPECT_EQ(peer->get_encode_buffer_size(), 256);
}

TEST(PacketPeer, ScriptFetchAndErrors) {
	register_test_classes();
	QuietReports quiet;
	Ref<QueuePacketPeer> peer = memnew(QueuePacketPeer);
	// The script form returns just the bytes, so an empty result is ambiguous and the error has to
	// be asked for separately.
	PoolVector<uint8_t> got = peer->call("get_packet");
	EXPECT_EQ(got.size(), 0);
	EXPECT_EQ(int(peer->call("get_packet_error")), ERR_UNAVAILABLE);
	// An empty array counts as success but never gets to the queue.
	EXPECT_EQ(int(peer->call("put_packet", PoolVector<uint8_t>())), OK);
	EXPECT_TRUE(peer->queue.empty());

	peer->put_var(Vector2(1, 2));
	EXPECT_EQ(Vector2(peer->call("get_var")), Vector2(1, 2));
	PoolVector<uint8_t> one;
	one.push_back(9);
	peer->call("put_packet", one);
	got = peer->call("get_packet");
	EXPECT_EQ(got.size(), 1);
	EXPECT_EQ(int(peer->call("get_packet_error")), OK);

	ReportCapture capture;
	EXPECT_EQ(peer->call("get_var").get_type(), Variant::NIL);
	EXPECT_TRUE(capture.has_error("Condition \"err != OK\" is true. Returned: Variant()"));
}

TEST(PacketPeerStream, FramesAndDelivers) {
	register_test_classes();
	QuietReports quiet;
	Ref<PipeStreamPeer> pipe = memnew(PipeStreamPeer);
	Ref<PacketPeerStream> stream;
	stream.instance();
	// The usable size leaves out the four-byte length prefix: 65532 + 4 = 65536.
	// get_max_packet_size, by contrast, includes it.
	EXPECT_EQ(stream->get_output_buffer_max_size(), 65532);
	EXPECT_EQ(stream->get_input_buffer_max_size(), 65532);
	EXPECT_EQ(stream->get_max_packet_size(), 65536);

	const uint8_t five[5] = { 1, 2, 3, 4, 5 };
	EXPECT_EQ(stream->put_packet(five, 5), ERR_UNCONFIGURED);
	stream->set_stream_peer(pipe);
	EXPECT_EQ(stream->put_packet(five, 0), OK);
	EXPECT_TRUE(pipe->bytes.empty());
	ASSERT_EQ(stream->put_packet(five, 5), OK);
	// The length goes first as four little-endian bytes, then the payload.
	EXPECT_EQ(std::vector<uint8_t>(pipe->bytes.begin(), pipe->bytes.end()), (std::vector<uint8_t>{ 5, 0, 0, 0, 1, 2, 3, 4, 5 }));

	std::vector<uint8_t> big(65533, 7);
	EXPECT_EQ(stream->put_packet(big.data(), 65533), ERR_INVALID_PARAMETER);

	// The pipe loops back: four whole packets and half of a fifth.
	stream->put_packet(five, 5);
	stream->put_packet(five, 3);
	stream->put_packet(five, 1);
	// Two bytes are less than a length prefix, so they are not counted as a packet and make the
	// fifth get_packet below fail.
	pipe->put_data(five, 2);
	EXPECT_EQ(stream->get_available_packet_count(), 4);
	const uint8_t *r = nullptr;
	int size = 0;
	// The first 5 is the frame whose raw bytes were compared above; it was never taken out of the
	// pipe.
	for (int expected : { 5, 5, 3, 1 }) {
		ASSERT_EQ(stream->get_packet(&r, size), OK);
		EXPECT_EQ(size, expected);
		EXPECT_EQ(r[0], 1);
	}
	ReportCapture capture;
	EXPECT_EQ(stream->get_packet(&r, size), ERR_UNAVAILABLE);
	EXPECT_TRUE(capture.has_error("Condition \"remaining < 4\" is true. Returned: ERR_UNAVAILABLE"));

	// A length beyond any buffer is never delivered and never counted.
	Ref<PipeStreamPeer> hostile = memnew(PipeStreamPeer);
	const uint8_t huge[8] = { 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4 };
	hostile->put_data(huge, 8);
	stream->set_stream_peer(hostile);
	EXPECT_EQ(stream->get_available_packet_count(), 0);
	EXPECT_EQ(stream->get_packet(&r, size), ERR_UNAVAILABLE);
}

TEST(PacketPeerStream, BufferSizesAndPeerChanges) {
	register_test_classes();
	QuietReports quiet;
	Ref<PipeStreamPeer> pipe = memnew(PipeStreamPeer);
	Ref<PacketPeerStream> stream;
	stream.instance();
	// Room for the prefix is added, the sum is rounded up to a power of two, and the prefix is
	// taken off again: 100 + 4 = 104 becomes 128, reported as 124. In the same way -4 gives a
	// buffer of 0, and 10 gives 16.
	stream->set_input_buffer_max_size(100);
	EXPECT_EQ(stream->get_input_buffer_max_size(), 124);
	stream->set_output_buffer_max_size(-4);
	EXPECT_EQ(stream->get_output_buffer_max_size(), -4);
	stream->set_output_buffer_max_size(10);
	EXPECT_EQ(stream->get_max_packet_size(), 16);

	stream->set_stream_peer(pipe);
	const uint8_t half[3] = { 9, 0, 0 };
	pipe->put_data(half, 3);
	// Called for its side effect: it moves the three bytes from the pipe into the ring buffer, and
	// the resize below is refused because of them.
	stream->get_available_packet_count();
	ReportCapture capture;
	stream->set_input_buffer_max_size(200);
	EXPECT_TRUE(capture.has_error("Condition \"ring_buffer.data_left()\" is true."));
	EXPECT_EQ(stream->get_input_buffer_max_size(), 124);

	// The same peer keeps the half packet; another drops it.
	stream->set_stream_peer(pipe);
	// Nine initialisers for ten elements, so the last byte is 0. The first byte completes the
	// prefix 9, 0, 0, 0, and the other nine are exactly the payload it announces.
	const uint8_t rest[10] = { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
	pipe->put_data(rest, 10);
	EXPECT_EQ(stream->get_available_packet_count(), 1);
	// By now the whole packet has been pulled into the ring buffer; changing the peer discards
	// that too.
	stream->set_stream_peer(Ref<PipeStreamPeer>(memnew(PipeStreamPeer)));
	EXPECT_EQ(stream->get_available_packet_count(), 0);
}

TEST(NetworkedMultiplayerPeer, ScriptInterface) {
	ClassDB::register_virtual_class<NetworkedMultiplayerPeer>();
	bool valid = false;
	// Looks the constants up by their script names, where a lost binding would show as valid being
	// false.
	EXPECT_EQ(ClassDB::get_integer_constant("NetworkedMultiplayerPeer", "TRANSFER_MODE_RELIABLE", &valid), 2);
	EXPECT_TRUE(valid);
	EXPECT_EQ(ClassDB::get_integer_constant("NetworkedMultiplayerPeer", "TARGET_PEER_SERVER", &valid), 1);
	EXPECT_FALSE(ClassDB::has_method("NetworkedMultiplayerPeer", "is_server"));
	EXPECT_TRUE(ClassDB::has_method("NetworkedMultiplayerPeer", "get_packet_peer"));
	EXPECT_TRUE(ClassDB::has_signal("NetworkedMultiplayerPeer", "peer_connected"));
}
