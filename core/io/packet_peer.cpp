/*
 * Moves packets and encoded values between callers and a transport, and frames packets over a byte
 * stream. The base class turns Variants and pooled arrays into calls to the virtual get_packet and
 * put_packet. PacketPeerStream implements those with a 4-byte little-endian length before the
 * payload: _poll_buffer collects stream bytes in ring_buffer, and a packet is taken out once it is
 * whole. The input buffer serves both as scratch space for polling and as the storage of the
 * packet last returned, so polling again overwrites that packet.
 */
#include "core/io/packet_peer.h"

#include "core/io/marshalls.h"
#include "core/method_bind_ext.inc"
#include "core/project_settings.h"

static const char *const PACKET_PEER_FILE = "core/io/packet_peer";

// Reports under a given function name and returns. The message is joined from adjacent literals,
// so m_text must be a string literal; it is passed separately from the condition and has to be
// kept in step by hand.
#define PP_FAIL_COND_V(m_function, m_cond, m_retval, m_text)               \
	if (unlikely(m_cond)) {                                                \
		report_error(m_function, PACKET_PEER_FILE, __LINE__,               \
				"Condition \"" m_text "\" is true. Returned: " #m_retval); \
		return m_retval;                                                   \
	}

#define PP_FAIL_COND(m_function, m_cond, m_text)                                                   \
	if (unlikely(m_cond)) {                                                                        \
		report_error(m_function, PACKET_PEER_FILE, __LINE__, "Condition \"" m_text "\" is true."); \
		return;                                                                                    \
	}

// Copies the packet because get_packet lends a pointer to storage the peer may reuse. On failure
// r_buffer is left untouched.
Error PacketPeer::get_packet_pool(PoolVector<uint8_t> &r_buffer) {
	const uint8_t *buffer = nullptr;
	int buffer_size = 0;
	const Error err = get_packet(&buffer, buffer_size);
	if (err != OK) {
		return err;
	}
	r_buffer.resize(buffer_size);
	if (buffer_size > 0) {
		PoolVector<uint8_t>::Write w = r_buffer.write();
		memcpy(w.ptr(), buffer, buffer_size);
	}
	return OK;
}

// An empty array succeeds without anything being sent.
Error PacketPeer::put_packet_pool(const PoolVector<uint8_t> &p_buffer) {
	const int len = p_buffer.size();
	if (len == 0) {
		return OK;
	}
	PoolVector<uint8_t>::Read r = p_buffer.read();
	return put_packet(r.ptr(), len);
}

// Objects are decoded if either the argument or the peer's own setting allows it. The packet has
// already been taken when decoding starts, so a decoding error does not put it back.
Error PacketPeer::get_var(Variant &r_variant, bool p_allow_objects) {
	const uint8_t *buffer = nullptr;
	int buffer_size = 0;
	const Error err = get_packet(&buffer, buffer_size);
	if (err != OK) {
		return err;
	}
	return decode_variant(r_variant, buffer, buffer_size, nullptr, p_allow_objects || allow_object_decoding);
}

Error PacketPeer::put_var(const Variant &p_packet, bool p_full_objects) {
	const bool full_objects = p_full_objects || allow_object_decoding;
	int len = 0;
	// With a null buffer this pass just measures, so the size limit is checked before memory is
	// claimed.
	Error err = encode_variant(p_packet, nullptr, len, full_objects);
	if (err != OK) {
		return err;
	}
	if (len == 0) {
		return OK;
	}
	PP_FAIL_COND_V("put_var", len > encode_buffer_max_size, ERR_OUT_OF_MEMORY, "len > encode_buffer_max_size");
	// The buffer is kept between calls and grows in powers of two: 1500 bytes need 2048. A limit
	// set through set_encode_buffer_max_size is itself a power of two, so rounding up cannot pass
	// it.
	if (encode_buffer.size() < len) {
		encode_buffer.resize(0);
		encode_buffer.resize(int(next_power_of_2(uint32_t(len))));
		PP_FAIL_COND_V("put_var", encode_buffer.size() < len, ERR_OUT_OF_MEMORY, "encode_buffer.size() < len");
	}
	PoolVector<uint8_t>::Write w = encode_buffer.write();
	err = encode_variant(p_packet, w.ptr(), len, full_objects);
	if (unlikely(err != OK)) {
		report_error("put_var", PACKET_PEER_FILE, __LINE__, "Condition \"err != OK\" is true. Returned: err");
		return err;
	}
	// The packet is sent straight from encode_buffer, so w must live until put_packet returns.
	return put_packet(w.ptr(), len);
}

// Scripts receive an empty Variant on failure, the same as for a packet holding null; the reported
// error is the difference.
Variant PacketPeer::_bnd_get_var(bool p_allow_objects) {
	Variant var;
	const Error err = get_var(var, p_allow_objects);
	if (unlikely(err != OK)) {
		report_error("_bnd_get_var", PACKET_PEER_FILE, __LINE__, "Condition \"err != OK\" is true. Returned: Variant()");
		return Variant();
	}
	return var;
}

Error PacketPeer::_put_packet(const PoolVector<uint8_t> &p_buffer) {
	return put_packet_pool(p_buffer);
}

PoolVector<uint8_t> PacketPeer::_get_packet() {
	PoolVector<uint8_t> raw;
	// The return value is taken up by the bytes, so the error is kept aside for get_packet_error.
	// The next call overwrites it, with OK as well.
	packet_error = get_packet_pool(raw);
	return raw;
}

void PacketPeer::set_encode_buffer_max_size(int p_max_size) {
	PP_FAIL_COND("set_encode_buffer_max_size", p_max_size < 1024, "p_max_size < 1024");
	PP_FAIL_COND("set_encode_buffer_max_size", p_max_size > 256 * 1024 * 1024, "p_max_size > 256 * 1024 * 1024");
	// Rounds up, so 5000 becomes 8192; the upper bound is a power of two already and stays in
	// range. Emptying the buffer makes the next put_var allocate afresh under the new limit.
	encode_buffer_max_size = int(next_power_of_2(uint32_t(p_max_size)));
	encode_buffer.resize(0);
}

void PacketPeer::register_bindings() {
	// Scripts get wrappers for get_var, get_packet and put_packet, since the native forms use
	// output parameters or raw pointers.
	ClassDB::bind_native_method("get_var", &PacketPeer::_bnd_get_var, false);
	ClassDB::bind_native_method("put_var", &PacketPeer::put_var, false);
	ClassDB::bind_native_method("get_packet", &PacketPeer::_get_packet);
	ClassDB::bind_native_method("put_packet", &PacketPeer::_put_packet);
	ClassDB::bind_native_method("get_packet_error", &PacketPeer::_get_packet_error);
	ClassDB::bind_native_method("get_available_packet_count", &PacketPeer::get_available_packet_count);
	ClassDB::bind_native_method("set_allow_object_decoding", &PacketPeer::set_allow_object_decoding);
	ClassDB::bind_native_method("is_object_decoding_allowed", &PacketPeer::is_object_decoding_allowed);
	ClassDB::bind_native_method("get_encode_buffer_max_size", &PacketPeer::get_encode_buffer_max_size);
	ClassDB::bind_native_method("set_encode_buffer_max_size", &PacketPeer::set_encode_buffer_max_size);
	ClassDB::add_property("PacketPeer", PropertyInfo(Variant::INT, "encode_buffer_max_size"), "set_encode_buffer_max_size", "get_encode_buffer_max_size");
	ClassDB::add_property("PacketPeer", PropertyInfo(Variant::BOOL, "allow_object_decoding"), "set_allow_object_decoding", "is_object_decoding_allowed");
}

// Packets over a stream.

Error PacketPeerStream::_poll_buffer() const {
	// Moves whatever the stream has ready into the ring buffer, through input_buffer. Asking for
	// no more than the free space is what lets the write below take everything read. Receiving
	// nothing is a success.
	PP_FAIL_COND_V("_poll_buffer", peer.is_null(), ERR_UNCONFIGURED, "peer.is_null()");
	int read = 0;
	PP_FAIL_COND_V("_poll_buffer", input_buffer.size() < ring_buffer.space_left(), ERR_UNAVAILABLE, "input_buffer.size() < ring_buffer.space_left()");
	const Error err = peer->get_partial_data(input_buffer.ptrw(), ring_buffer.space_left(), read);
	if (err != OK) {
		return err;
	}
	if (read == 0) {
		return OK;
	}
	const int w = ring_buffer.write(input_buffer.ptr(), read);
	PP_FAIL_COND_V("_poll_buffer", w != read, ERR_BUG, "w != read");
	return OK;
}

// Walks the length prefixes by copying, without consuming. With 21 bytes buffered, a first length
// of 10 leaves 21 - 4 - 10 = 7; a second length of 8 finds 3 bytes after its prefix and stops the
// walk, giving 1. The polling result is ignored, so packets already received still count after the
// stream fails.
int PacketPeerStream::get_available_packet_count() const {
	_poll_buffer();
	uint32_t remaining = uint32_t(ring_buffer.data_left());
	int ofs = 0;
	int count = 0;
	while (remaining >= 4) {
		uint8_t lbuf[4];
		ring_buffer.copy(lbuf, ofs, 4);
		const uint32_t len = decode_uint32(lbuf);
		remaining -= 4;
		ofs += 4;
		if (len > remaining) {
			break;
		}
		remaining -= len;
		ofs += int(len);
		count++;
	}
	return count;
}

Error PacketPeerStream::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	PP_FAIL_COND_V("get_packet", peer.is_null(), ERR_UNCONFIGURED, "peer.is_null()");
	// Polling comes first because it writes to input_buffer, which later receives the payload.
	// Having no whole packet is reported as an error, so callers should ask
	// get_available_packet_count beforehand.
	_poll_buffer();
	int remaining = ring_buffer.data_left();
	PP_FAIL_COND_V("get_packet", remaining < 4, ERR_UNAVAILABLE, "remaining < 4");
	uint8_t lbuf[4];
	// The prefix is copied, not read, so an incomplete packet stays in the ring buffer intact for
	// a later call.
	ring_buffer.copy(lbuf, 0, 4);
	remaining -= 4;
	const uint32_t len = decode_uint32(lbuf);
	// A length beyond the signed range can never be whole in the buffer.
	PP_FAIL_COND_V("get_packet", len > uint32_t(INT32_MAX) || remaining < int(len), ERR_UNAVAILABLE, "remaining < (int)len");
	PP_FAIL_COND_V("get_packet", input_buffer.size() < int(len), ERR_UNAVAILABLE, "input_buffer.size() < (int)len");
	// From here the packet is known to be whole and to fit, so prefix and payload are consumed
	// together. The pointer handed out lasts until the next poll or resize of input_buffer.
	ring_buffer.read(lbuf, 4);
	if (len > 0) {
		ring_buffer.read(input_buffer.ptrw(), int(len));
	}
	*r_buffer = input_buffer.ptr();
	r_buffer_size = int(len);
	return OK;
}

Error PacketPeerStream::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	PP_FAIL_COND_V("put_packet", peer.is_null(), ERR_UNCONFIGURED, "peer.is_null()");
	// Polling here can overwrite input_buffer, so p_buffer must not be a pointer obtained from
	// this peer's get_packet. A stream error found while polling stops the send.
	const Error err = _poll_buffer();
	if (err != OK) {
		return err;
	}
	if (p_buffer_size == 0) {
		return OK;
	}
	PP_FAIL_COND_V("put_packet", p_buffer_size < 0, ERR_INVALID_PARAMETER, "p_buffer_size < 0");
	// Subtracting from the buffer size avoids overflowing p_buffer_size + 4. A 1024-byte buffer
	// takes payloads up to 1020.
	PP_FAIL_COND_V("put_packet", p_buffer_size > output_buffer.size() - 4, ERR_INVALID_PARAMETER, "p_buffer_size + 4 > output_buffer.size()");
	uint8_t *w = output_buffer.ptrw();
	// Prefix and payload go out in one call: a 10-byte payload becomes 14 bytes, starting with 10,
	// 0, 0, 0.
	encode_uint32(uint32_t(p_buffer_size), w);
	memcpy(&w[4], p_buffer, p_buffer_size);
	return peer->put_data(w, p_buffer_size + 4);
}

int PacketPeerStream::get_max_packet_size() const {
	return output_buffer.size();
}

// Leftover bytes could end in the middle of a packet, and the new stream's first bytes would then
// be taken for the rest of it. Setting the same stream again keeps the buffered input.
void PacketPeerStream::set_stream_peer(const Ref<StreamPeer> &p_peer) {
	if (p_peer.ptr() != peer.ptr()) {
		// Input of the old stream is dropped.
		ring_buffer.advance_read(ring_buffer.data_left());
	}
	peer = p_peer;
}

// The smallest power of two holding the payload and its prefix, as a
// power for the ring buffer; sizes above 2^30 are refused.
static int power_for(uint32_t p_size) {
	int power = 0;
	// For 65540 the loop passes 2^16 = 65536 and stops at 17; sizes 0 and 1 give 0.
	while ((1u << power) < p_size) {
		power++;
	}
	return power;
}

void PacketPeerStream::set_input_buffer_max_size(int p_max_size) {
	PP_FAIL_COND("set_input_buffer_max_size", p_max_size < 0, "p_max_size < 0");
	PP_FAIL_COND("set_input_buffer_max_size", p_max_size > (1 << 30) - 4, "p_max_size > (1 << 30) - 4");
	// Refused while received bytes are waiting, so resizing does not touch unread packets.
	PP_FAIL_COND("set_input_buffer_max_size", ring_buffer.data_left(), "ring_buffer.data_left()");
	const int power = power_for(uint32_t(p_max_size) + 4);
	ring_buffer.resize(power);
	// Kept as large as the ring buffer, because _poll_buffer refuses to run when input_buffer is
	// smaller than the free space.
	input_buffer.resize(1 << power);
}

void PacketPeerStream::set_output_buffer_max_size(int p_max_size) {
	PP_FAIL_COND("set_output_buffer_max_size", p_max_size > (1 << 30) - 4, "p_max_size > (1 << 30) - 4");
	const uint32_t size = uint32_t(p_max_size) + 4;
	// A maximum of 1000 needs 1004 bytes with the prefix and gets 1024, so put_packet then accepts
	// somewhat more than was asked for.
	output_buffer.resize(size == 0 ? 0 : int(next_power_of_2(size)));
}

void PacketPeerStream::register_bindings() {
	ClassDB::bind_native_method("set_stream_peer", &PacketPeerStream::set_stream_peer);
	ClassDB::bind_native_method("get_stream_peer", &PacketPeerStream::get_stream_peer);
	ClassDB::bind_native_method("set_input_buffer_max_size", &PacketPeerStream::set_input_buffer_max_size);
	ClassDB::bind_native_method("set_output_buffer_max_size", &PacketPeerStream::set_output_buffer_max_size);
	ClassDB::bind_native_method("get_input_buffer_max_size", &PacketPeerStream::get_input_buffer_max_size);
	ClassDB::bind_native_method("get_output_buffer_max_size", &PacketPeerStream::get_output_buffer_max_size);
	ClassDB::add_property("PacketPeerStream", PropertyInfo(Variant::INT, "input_buffer_max_size"), "set_input_buffer_max_size", "get_input_buffer_max_size");
	ClassDB::add_property("PacketPeerStream", PropertyInfo(Variant::INT, "output_buffer_max_size"), "set_output_buffer_max_size", "get_output_buffer_max_size");
	ClassDB::add_property("PacketPeerStream", PropertyInfo(Variant::OBJECT, "stream_peer", PROPERTY_HINT_RESOURCE_TYPE, "StreamPeer", 0), "set_stream_peer", "get_stream_peer");
}

PacketPeerStream::PacketPeerStream() {
	// Without project settings the registered default applies.
	int power = 16;
	if (ProjectSettings::get_singleton()) {
		power = int(ProjectSettings::get_singleton()->get_setting("network/limits/packet_peer_stream/max_buffer_po2"));
	}
	// The setting is an exponent, so it is clamped before use: a negative shift is undefined, and
	// the ring buffer has its own upper limit. The default of 16 gives three buffers of 65536
	// bytes.
	if (power < 0) {
		power = 0;
	} else if (power > RingBuffer<uint8_t>::MAX_POWER) {
		power = RingBuffer<uint8_t>::MAX_POWER;
	}
	ring_buffer.resize(power);
	input_buffer.resize(1 << power);
	output_buffer.resize(1 << power);
}
